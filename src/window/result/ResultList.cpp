/*
 * Shows the titles in a read-only list and puts the selected ones on the clipboard. The
 * constructor makes the model and the commands; the same actions answer the shortcuts and fill the
 * context menu, whether the mouse or a key opens it. New titles go straight to the model, whose
 * reset drops the selection and the current row, so gaining the focus picks a current title again
 * when there is none.
 */
#include "window/result/ResultList.h"

#include "window/MenuEntry.h"
#include "window/result/ResultModel.h"
#include "window/text/TabularText.h"
#include "window/text/Utf8.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

ResultList::ResultList(QWidget* parent) : QListView(parent), result_(new ResultModel(this))
{
    setModel(result_);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAccessibleName(QStringLiteral("Результат"));
    setAccessibleDescription(QStringLiteral("Названия книг, изданных за последние N лет"));
    // The base colour is what the view fills its background with; taking the window's makes the
    // list blend in as a label does.
    QPalette labelLike = palette();
    labelLike.setColor(QPalette::Base, labelLike.color(QPalette::Window));
    setPalette(labelLike);

    const auto addCommand = [this](const QString& text, QKeySequence::StandardKey key, auto command) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        // The keys work only while the list itself has the focus, so other widgets in the window
        // can use the same ones.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, command);
        addAction(action);
        menu_.append(action);
    };
    addCommand(QStringLiteral("Копировать"), QKeySequence::Copy, &ResultList::copy);
    addCommand(QStringLiteral("Выделить всё"), QKeySequence::SelectAll, &ResultList::selectAll);
}

catalogue::TTitleList ResultList::setTitles(catalogue::TTitleList titles)
{
    return result_->setTitles(std::move(titles), font());
}

// Rows are written from the model's full UTF-8 titles, not from the display text, which is cut and
// has marks for line breaks.
void ResultList::copy()
{
    QModelIndexList selected = selectionModel()->selectedIndexes();
    // With nothing selected the clipboard keeps what it had, and the text below has a last
    // character to drop.
    if (selected.isEmpty())
        return;
    // The selection follows the order of selecting: row 5 clicked before row 2 would otherwise be
    // copied first.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    CellRange rows;
    rows.reserve(static_cast<std::size_t>(selected.size()));
    for (const QModelIndex& index : std::as_const(selected))
        rows.push_back({std::string(result_->list()[static_cast<std::size_t>(index.row())])});
    std::string text = WriteTabularText(rows);
    text.pop_back(); // titles are separated by line breaks; the last one ends none
    QGuiApplication::clipboard()->setText(FromUtf8(text));
}

void ResultList::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

void ResultList::showContextMenu(const QPoint& globalPos, bool fromKeyboard)
{
    QMenu menu(this);
    for (QAction* action : std::as_const(menu_))
        menu.addAction(MenuEntry(*action, menu));
    if (fromKeyboard)
        SelectFirstEntry(menu);
    menu.exec(globalPos);
}

void ResultList::keyPressEvent(QKeyEvent* event)
{
    if (OpensContextMenu(*event)) {
        showContextMenu(KeyboardMenuPosition(*this), true);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ResultList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // The first title is the current one from the start, so that the first arrow goes to the second.
    // Assistive technology hears of the list's focus only after this returns, and of the current
    // title after that.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This runs from the event loop, by when the focus may have moved on; an empty list
            // has no row to make current.
            if (!hasFocus() || result_->rowCount() == 0)
                return;
            // NoUpdate makes the title current without selecting it, so Copy still finds nothing
            // selected.
            if (!currentIndex().isValid())
                selectionModel()->setCurrentIndex(result_->index(0), QItemSelectionModel::NoUpdate);
            if (!QAccessible::isActive())
                return;
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
            QAccessibleInterface* title = list->tableInterface() != nullptr
                                              ? list->tableInterface()->cellAt(currentIndex().row(), 0)
                                              : nullptr;
            if (title == nullptr)
                return;
            QAccessibleEvent focus(this, QAccessible::Focus);
            // Without a child the event would speak of the list as a whole rather than of the
            // title.
            focus.setChild(list->indexOfChild(title));
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}
