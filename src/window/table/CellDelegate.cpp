#include "window/table/CellDelegate.h"

#include "window/Marks.h"
#include "window/table/BookTableModel.h"
#include "window/text/Utf8.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QValidator>

#include <utility>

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

// Draws an item as Qt's common item drawing does, which Qt's own styles but one use, when its text
// fits on its line or shows its first line and an ellipsis: laid out once, where that drawing lays a
// text out three times (for the text's size, to see whether it must be cut, and to draw it), which is
// most of the cost of painting a screen of new cells. Anything else (a text cut another way or shown
// on more lines, an icon, a check box, an open editor, another style) is left to Qt: false.
bool PaintInOneLayout(QPainter* painter, QStyleOptionViewItem& option, QStyle& style)
{
    const QWidget* widget = option.widget;
    const QString styleName = style.name();
    if ((styleName != QLatin1String("fusion") && styleName != QLatin1String("windows")) ||
        option.features.testAnyFlags(QStyleOptionViewItem::HasCheckIndicator |
                                     QStyleOptionViewItem::HasDecoration) ||
        option.state.testFlag(QStyle::State_Editing) || option.text.contains(QChar::LineSeparator) ||
        option.textElideMode == Qt::ElideNone)
        return false;
    // The text's room: the item's, less a margin on each side.
    const int margin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
    QTextOption layoutOption;
    layoutOption.setWrapMode(option.features.testFlag(QStyleOptionViewItem::WrapText)
                                 ? QTextOption::WordWrap
                                 : QTextOption::ManualWrap);
    layoutOption.setTextDirection(option.direction);
    layoutOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout layout(option.text, option.font);
    layout.setTextOption(layoutOption);
    // The first line in the text's room; whether the text goes on past it.
    const auto layOutFirstLine = [&](QTextLine& line) {
        layout.beginLayout();
        line = layout.createLine();
        bool more = false;
        if (line.isValid()) {
            line.setLineWidth(room.width());
            line.setPosition(QPointF(0, 0));
            more = layout.createLine().isValid();
        }
        layout.endLayout();
        return more;
    };
    QTextLine line;
    const bool cut = layOutFirstLine(line);
    if (!line.isValid() || line.naturalTextWidth() > room.width())
        return false;
    if (cut) {
        // A text on more lines where one fits shows its first line and an ellipsis, or as much of
        // that line as fits beside the ellipsis.
        if (layoutOption.wrapMode() != QTextOption::WordWrap || option.textElideMode != Qt::ElideRight ||
            2 * line.height() <= room.height())
            return false;
        const QFontMetrics metrics(option.font);
        QString shown = option.text.left(line.textLength()) + QChar(0x2026);
        if (metrics.horizontalAdvance(shown) > room.width())
            shown = metrics.elidedText(option.text, Qt::ElideRight, room.width());
        layout.setText(shown);
        layOutFirstLine(line);
    }

    // Everything but the text as the style draws it, then the text in the pen it would take.
    const QString text = std::exchange(option.text, QString());
    style.drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
    option.text = text;
    QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !option.state.testFlag(QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(option.palette.color(
        group, option.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                             layout.boundingRect().size().toSize(), room);
    layout.draw(painter, QPointF(room.x(), placed.top()));
    painter->restore();
    return true;
}

// An item drawn in one layout where it can be, else as the style draws it.
void PaintItem(QPainter* painter, QStyleOptionViewItem& option)
{
    QStyle& style = option.widget != nullptr ? *option.widget->style() : *QApplication::style();
    if (!PaintInOneLayout(painter, option, style))
        style.drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
}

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
    // As Qt's own delegate paints, with the item's options read once for either way.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    PaintItem(painter, item);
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

void CellDelegate::paintAhead(QPainter* painter, QStyleOptionViewItem option, const QString& shown) const
{
    option.text = displayText(shown, option.locale);
    option.features |= QStyleOptionViewItem::HasDisplay;
    PaintItem(painter, option);
}

void CellDelegate::storeTypedText()
{
    if (auto* editor = qobject_cast<QWidget*>(sender())) {
        storing_ = true;
        emit commitData(editor);
        storing_ = false;
    }
}
