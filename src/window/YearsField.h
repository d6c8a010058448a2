#pragma once

#include <QLineEdit>

#include <optional>

// The field for the number of years. Enter in it asks for Show, but an Enter held down does not ask
// again: its repeats would otherwise start a new Show as soon as the last message closed. A rejected
// text is marked until the field changes. While frozen the text cannot change from any side: read-only
// stops the keyboard, and a text set by assistive technology (which ignores read-only) is put back.
class YearsField final : public QLineEdit {
    Q_OBJECT

public:
    explicit YearsField(QWidget* parent = nullptr);

    // Marks the field with the message its text was rejected with; an empty message clears the mark.
    void setMark(const QString& message);
    [[nodiscard]] QString mark() const { return mark_; }
    void setFrozen(bool frozen);
    // What the last Show gave, said after what the field is for or its mark.
    void setOutcome(const QString& outcome);

signals:
    void showRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void textChangedWhileFrozen();
    void describe();

    QString mark_;
    QString outcome_;
    std::optional<QString> frozenText_; // the text to keep while frozen
};
