#include "window/table/CellDelegate.h"

#include "window/Marks.h"
#include "window/table/BookTableModel.h"
#include "window/text/Utf8.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGlyphRun>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QValidator>

#include <memory>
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

// Lays a text out as Qt's common item drawing shows it in `room`, which Qt's own styles but one use,
// when it shows one line: whole where it fits, else cut with an ellipsis. That drawing lays a text out
// three times for it, and again on every paint; this once, for as long as the text is kept laid out.
// A text shown on more lines is left to Qt: not drawn.
LaidOutText LayOut(const QStyleOptionViewItem& option, const QRect& room)
{
    QTextOption layoutOption;
    layoutOption.setWrapMode(option.features.testFlag(QStyleOptionViewItem::WrapText)
                                 ? QTextOption::WordWrap
                                 : QTextOption::ManualWrap);
    layoutOption.setTextDirection(option.direction);
    layoutOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout layout(option.text, option.font);
    layout.setTextOption(layoutOption);
    // The first line in the text's room, and the rest of the text on one more, as Qt lays out a
    // vertically centred text where a second line does not fit; whether there is a rest.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(room.width());
    line.setPosition(QPointF(0, 0));
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more && (!option.displayAlignment.testFlag(Qt::AlignVCenter) || 2 * line.height() <= room.height()))
        return {};
    // Placed by that layout, whatever is drawn of it.
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                             layout.boundingRect().size().toSize(), room);
    if (more || line.naturalTextWidth() > room.width()) {
        // The first line, with an ellipsis when the text goes on, cut to the room as Qt cuts it, and
        // laid out again.
        QString shown = option.text.left(line.textLength());
        if (more)
            shown += QChar(0x2026);
        shown = QFontMetrics(option.font).elidedText(shown, option.textElideMode, room.width());
        if (more)
            shown += QChar::LineSeparator;
        layout.setText(shown);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine next = layout.createLine(); next.isValid(); next = layout.createLine()) {
            next.setLineWidth(room.width());
            next.setPosition(QPointF(0, height));
            height += next.height();
        }
        layout.endLayout();
    }
    return {true, layout.glyphRuns(), placed.top() - room.top()};
}

// What a laid-out text keeps in memory, roughly: its glyphs with their places, and its key's text.
qsizetype BytesOf(const LaidOutText& laidOut, const QString& text)
{
    qsizetype bytes = 64 + text.size() * qsizetype{sizeof(QChar)};
    for (const QGlyphRun& run : laidOut.runs)
        bytes += 64 + run.glyphIndexes().size() * qsizetype{sizeof(quint32) + sizeof(QPointF)};
    return bytes;
}

// What of an item is drawn: all of it, or its text alone (ahead of a paint, to lay it out).
enum class Drawn { Item, Text };

// Draws an item as Qt's common item drawing does, its text laid out by LayOut, or as laid out before
// in the same room; false when it is left to Qt (as well as a text LayOut leaves, an icon, a check box,
// an open editor, another style).
bool PaintInOneLayout(QPainter* painter, QStyleOptionViewItem& option, QStyle& style, LaidOutTexts& laidOut,
                      Drawn drawn)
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
    LaidOutTextKey key{option.text,         option.font,
                       room.size(),         option.features.testFlag(QStyleOptionViewItem::WrapText),
                       option.direction,    option.displayAlignment.toInt(),
                       option.textElideMode};
    const LaidOutText* text = laidOut.object(key);
    if (text == nullptr) {
        auto made = std::make_unique<LaidOutText>(LayOut(option, room));
        const qsizetype bytes = BytesOf(*made, option.text);
        text = made.get();
        // The cache owns it from here; it would let go at once of one larger than it holds, which
        // Qt then draws.
        if (!laidOut.insert(key, made.release(), bytes))
            return false;
    }
    if (!text->drawn)
        return false;

    // Everything but the text and the focus frame as the style draws it, then the text in the pen it
    // would take, then the frame over it.
    const QStyle::State state = option.state;
    if (drawn == Drawn::Item) {
        const QString shown = std::exchange(option.text, QString());
        option.state &= ~QStyle::State_HasFocus;
        style.drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        option.text = shown;
        option.state = state;
    }
    QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !option.state.testFlag(QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(option.palette.color(
        group, option.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const QPointF at(room.x(), room.top() + text->top);
    for (const QGlyphRun& run : text->runs)
        painter->drawGlyphRun(at, run);
    if (drawn == Drawn::Item && state.testFlag(QStyle::State_HasFocus)) {
        // As Qt's item drawing frames the current item.
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style.subElementRect(QStyle::SE_ItemViewItemFocusRect, &option, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(
            state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled,
            state.testFlag(QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
    return true;
}

// An item drawn in one layout where it can be, else as the style draws it, whole.
void PaintItem(QPainter* painter, QStyleOptionViewItem& option, LaidOutTexts& laidOut,
               Drawn drawn = Drawn::Item)
{
    QStyle& style = option.widget != nullptr ? *option.widget->style() : *QApplication::style();
    if (!PaintInOneLayout(painter, option, style, laidOut, drawn))
        style.drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
}

} // namespace

size_t qHash(const LaidOutTextKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.text, key.font, key.room.width(), key.room.height(), key.wrapped,
                      static_cast<int>(key.direction), key.alignment, static_cast<int>(key.elide));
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
    // As Qt's own delegate paints, with the item's options read once for either way.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    PaintItem(painter, item, laidOut_);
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
    PaintItem(painter, option, laidOut_, Drawn::Text);
}

void CellDelegate::storeTypedText()
{
    if (auto* editor = qobject_cast<QWidget*>(sender())) {
        storing_ = true;
        emit commitData(editor);
        storing_ = false;
    }
}
