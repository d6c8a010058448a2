#include "CellDelegate.h"

#include <QLineEdit>

#include <limits>

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* lineEdit = qobject_cast<QLineEdit*>(editor)) {
        lineEdit->setMaxLength(std::numeric_limits<int>::max());
        connect(lineEdit, &QLineEdit::textChanged, this, &CellDelegate::storeTypedText);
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

void CellDelegate::storeTypedText()
{
    if (auto* editor = qobject_cast<QWidget*>(sender()))
        emit commitData(editor);
}
