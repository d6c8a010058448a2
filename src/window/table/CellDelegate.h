#pragma once

#include <QString>
#include <QStyledItemDelegate>

class QAccessibleInterface;
#include <functional>

class QLineEdit;

// What assistive technology is told of an open cell editor: an editable text inside the cell it
// edits, so that it is in the table, though its widget lies in the view's viewport, which is none of
// the table's accessible children. For QAccessible::installFactory.
QAccessibleInterface* AccessibleCellEditor(const QString& className, QObject* object);

// Edits a book cell in place and stores every change in the cell at once, so that whatever is on
// screen is what the book logic reads, even while the cell is still being edited. Escape gives the
// cell back the text it had when the edit began. A cell whose text does not fit, or that carries a
// mark, tells it in a tool tip. The editor is named after the cell it edits, and a marked cell keeps
// showing its mark while it is selected.
class CellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Tells which cells an open search finds, to highlight them.
    void setFound(std::function<bool(const QModelIndex&)> found) { found_ = std::move(found); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    // An edit has ended with the cell changed from `before`, the text it held when the edit began, and
    // `markBefore`, its mark's message then (empty when it had none).
    void editFinished(const QModelIndex& index, const QString& before, const QString& markBefore) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void storeTypedText();

private:
    void restoreMark(const QLineEdit& editor) const;

    bool storing_ = false; // a keystroke is being stored: its echo needs no new editor text
    std::function<bool(const QModelIndex&)> found_;
};
