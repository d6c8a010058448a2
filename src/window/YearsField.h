#pragma once

#include <QLineEdit>

// The field for the number of years. Enter in it asks for Show, but an Enter held down does not ask
// again: its repeats would otherwise start a new Show as soon as the last message closed. A rejected
// text is marked until the field changes.
class YearsField final : public QLineEdit {
    Q_OBJECT

public:
    explicit YearsField(QWidget* parent = nullptr);

    // Marks the field with the message its text was rejected with; an empty message clears the mark.
    void setMark(const QString& message);
    [[nodiscard]] QString mark() const { return mark_; }

signals:
    void showRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString mark_;
};
