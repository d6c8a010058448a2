#include "window/table/CellDelegate.h"

#include "window/Marks.h"
#include "window/table/BookTableModel.h"
#include "window/text/Utf8.h"

#include <QAbstractItemView>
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

} // namespace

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
