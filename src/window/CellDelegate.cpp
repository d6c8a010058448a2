#include "CellDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <limits>

namespace {

// Where an open editor keeps the cell's text from before the edit.
constexpr const char* TextBeforeEdit = "textBeforeEdit";

} // namespace

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* lineEdit = qobject_cast<QLineEdit*>(editor)) {
        lineEdit->setMaxLength(std::numeric_limits<int>::max());
        lineEdit->setProperty(TextBeforeEdit, index.data(Qt::EditRole));
        // Edits by the user only: the text the view puts into a new editor is already stored.
        connect(lineEdit, &QLineEdit::textEdited, this, &CellDelegate::storeTypedText);
    }
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Each stored keystroke echoes back here; rewriting the same text would move the cursor.
    const auto* lineEdit = qobject_cast<const QLineEdit*>(editor);
    if (lineEdit != nullptr && lineEdit->text() == index.data(Qt::EditRole).toString())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (auto* lineEdit = qobject_cast<QLineEdit*>(object)) {
            lineEdit->setText(lineEdit->property(TextBeforeEdit).toString());
            emit commitData(lineEdit);
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void CellDelegate::storeTypedText()
{
    if (auto* editor = qobject_cast<QWidget*>(sender()))
        emit commitData(editor);
}
