#pragma once

#include <QStyledItemDelegate>

// Edits a book cell in place and stores every change in the cell at once, so that whatever is on
// screen is what the book logic reads, even while the cell is still being edited. Escape gives the
// cell back the text it had when the edit began.
class CellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void storeTypedText();
};
