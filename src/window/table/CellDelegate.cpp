#include "window/table/CellDelegate.h"

#include "window/Marks.h"
#include "window/table/BookTableModel.h"
#include "window/text/Utf8.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>
#include <QValidator>

namespace {

// Where an open editor keeps the cell's text from before the edit.
constexpr const char* TextBeforeEdit = "textBeforeEdit";
// ... and the cell it edits with the mark it had, which Escape gives back with the text.
constexpr const char* EditedCell = "editedCell";
constexpr const char* MarkBeforeEdit = "markBeforeEdit";

// A text as a tool tip: on one line while it is short, wrapped at a readable width when it is long.
QString ToolTipText(const QString& text, const QFontMetrics& metrics)
{
    constexpr int ReadableCharacters = 60;
    if (text.size() <= ReadableCharacters && !text.contains(QLatin1Char('\n')))
        return text;
    const QString escaped = text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
        .arg(metrics.averageCharWidth() * ReadableCharacters)
        .arg(escaped);
}

// Refuses a change that would make the editor's text longer than a cell holds, whole (typed, pasted
// or dropped), and says why at the editor. A length limit of the editor itself would cut a pasted
// text instead.
class CellLength final : public QValidator {
public:
    explicit CellLength(QLineEdit* editor) : QValidator(editor), editor_(editor) {}

    State validate(QString& input, int&) const override
    {
        if (input.size() <= BookTableModel::MaxCellCharacters)
            return Acceptable;
        QToolTip::showText(editor_->mapToGlobal(QPoint(0, editor_->height())),
                           BookTableModel::CellLimitMessage() + QStringLiteral(" Текст не вставлен."),
                           editor_);
        return Invalid;
    }

private:
    QLineEdit* editor_;
};

// An open cell editor as an editable text whose parent is its cell.
class CellEditorAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
public:
    explicit CellEditorAccessible(QLineEdit* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    [[nodiscard]] QAccessibleInterface* parent() const override
    {
        const auto cell = editor()->property(EditedCell).value<QPersistentModelIndex>();
        auto* view = qobject_cast<QAbstractItemView*>(editor()->parentWidget()->parentWidget());
        QAccessibleInterface* table = view != nullptr ? QAccessible::queryAccessibleInterface(view) : nullptr;
        if (cell.isValid() && table != nullptr && table->tableInterface() != nullptr)
            if (QAccessibleInterface* item = table->tableInterface()->cellAt(cell.row(), cell.column()))
                return item;
        return QAccessibleWidget::parent();
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return editor()->text();
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !editor()->isReadOnly();
        state.readOnly = editor()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text, its cursor and selection, as the line edit has them.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && editor()->hasSelectedText()) {
            *startOffset = editor()->selectionStart();
            *endOffset = *startOffset + static_cast<int>(editor()->selectedText().size());
        }
    }
    [[nodiscard]] int selectionCount() const override { return editor()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            editor()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            editor()->setSelection(startOffset, endOffset - startOffset);
    }
    [[nodiscard]] int cursorPosition() const override { return editor()->cursorPosition(); }
    void setCursorPosition(int position) override { editor()->setCursorPosition(position); }
    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        return editor()->text().mid(startOffset, endOffset - startOffset);
    }
    [[nodiscard]] int characterCount() const override { return static_cast<int>(editor()->text().size()); }
    [[nodiscard]] QRect characterRect(int offset) const override
    {
        // Where the character lies in the unscrolled text: a long text scrolled sideways is a rare case.
        const QFontMetrics metrics = editor()->fontMetrics();
        const QRect room = editor()->contentsRect();
        const QRect local(room.x() + metrics.horizontalAdvance(editor()->text().left(offset)), room.y(),
                          metrics.horizontalAdvance(editor()->text().mid(offset, 1)), room.height());
        return QRect(editor()->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override
    {
        return editor()->cursorPositionAt(editor()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int endIndex) override { editor()->setCursorPosition(endIndex); }
    [[nodiscard]] QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Changes as if typed, so that the cell stores them as every keystroke.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (editor()->isReadOnly())
            return;
        editor()->setSelection(startOffset, endOffset - startOffset);
        editor()->insert(text);
    }

private:
    [[nodiscard]] QLineEdit* editor() const { return static_cast<QLineEdit*>(widget()); }
};

} // namespace

QAccessibleInterface* AccessibleCellEditor(const QString&, QObject* object)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    QWidget* viewport = editor != nullptr ? editor->parentWidget() : nullptr;
    QWidget* view = viewport != nullptr ? viewport->parentWidget() : nullptr;
    auto* table = qobject_cast<QAbstractItemView*>(view);
    if (table == nullptr || table->viewport() != viewport ||
        qobject_cast<CellDelegate*>(table->itemDelegate()) == nullptr)
        return nullptr;
    return new CellEditorAccessible(editor);
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* lineEdit = qobject_cast<QLineEdit*>(editor)) {
        // One character past the limit: a longer insert is cut to that, so the validator never sees a
        // huge text, and then refused whole.
        lineEdit->setMaxLength(BookTableModel::MaxCellCharacters + 1);
        lineEdit->setValidator(new CellLength(lineEdit));
        lineEdit->setProperty(TextBeforeEdit, index.data(Qt::EditRole));
        lineEdit->setProperty(EditedCell, QVariant::fromValue(QPersistentModelIndex(index)));
        lineEdit->setProperty(MarkBeforeEdit, index.data(Qt::AccessibleDescriptionRole));
        // Screen readers say which cell is being edited.
        lineEdit->setAccessibleName(
            QStringLiteral("%1, строка %2")
                .arg(index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString())
                .arg(index.row() + 1));
        // Edits by the user only: the text the view puts into a new editor is already stored.
        connect(lineEdit, &QLineEdit::textEdited, this, &CellDelegate::storeTypedText);
    }
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Each stored keystroke echoes back here; rewriting the same text would move the cursor.
    if (storing_)
        return;
    const auto* lineEdit = qobject_cast<const QLineEdit*>(editor);
    if (lineEdit != nullptr && lineEdit->text() == index.data(Qt::EditRole).toString())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (index.isValid()) {
        const QString before = editor->property(TextBeforeEdit).toString();
        if (before != index.data(Qt::EditRole).toString())
            emit editFinished(index, before, editor->property(MarkBeforeEdit).toString());
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool CellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (event == nullptr || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty()) {
        const QString shown = index.data(Qt::DisplayRole).toString();
        const int room = option.rect.width() - 2 * option.fontMetrics.averageCharWidth();
        if (shown.contains(QLatin1Char('\n')) || option.fontMetrics.horizontalAdvance(shown) > room)
            tip = ToolTipText(shown, view->fontMetrics());
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (auto* lineEdit = qobject_cast<QLineEdit*>(object)) {
            lineEdit->setText(lineEdit->property(TextBeforeEdit).toString());
            emit commitData(lineEdit);
            restoreMark(*lineEdit);
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void CellDelegate::restoreMark(const QLineEdit& editor) const
{
    const QString mark = editor.property(MarkBeforeEdit).toString();
    const auto cell = editor.property(EditedCell).value<QPersistentModelIndex>();
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    auto* model = view != nullptr ? qobject_cast<BookTableModel*>(view->model()) : nullptr;
    if (!mark.isEmpty() && cell.isValid() && model != nullptr)
        model->markYear(cell.row(), ToUtf8(mark));
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    // A cell found is highlighted under its own background, which a mark lays over it.
    if (found_ && found_(index))
        painter->fillRect(option.rect, FoundColor());
    QStyledItemDelegate::paint(painter, option, index);
    // The selection colour covers the mark's background: a selected marked cell gets a frame in the
    // mark's colour instead.
    if ((option.state & QStyle::State_Selected) && index.data(Qt::BackgroundRole).isValid()) {
        painter->save();
        painter->setPen(QPen(MarkFrameColor(), MarkFrameWidth));
        painter->setBrush(Qt::NoBrush);
        const int inset = MarkFrameWidth / 2;
        painter->drawRect(option.rect.adjusted(inset, inset, -inset - 1, -inset - 1));
        painter->restore();
    }
}

void CellDelegate::storeTypedText()
{
    if (auto* editor = qobject_cast<QWidget*>(sender())) {
        storing_ = true;
        emit commitData(editor);
        storing_ = false;
    }
}
