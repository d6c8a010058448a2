#include "window/result/ResultList.h"

#include "window/result/ResultModel.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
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
    QPalette labelLike = palette();
    labelLike.setColor(QPalette::Base, labelLike.color(QPalette::Window));
    setPalette(labelLike);

    const auto addCommand = [this](const QString& text, QKeySequence::StandardKey key, auto command) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, command);
        addAction(action);
        menu_.append(action);
    };
    addCommand(QStringLiteral("Копировать"), QKeySequence::Copy, &ResultList::copy);
    addCommand(QStringLiteral("Выделить всё"), QKeySequence::SelectAll, &ResultList::selectAll);
}

void ResultList::setTitles(std::string titles)
{
    result_->setTitles(std::move(titles), font());
}

void ResultList::copy()
{
    QModelIndexList selected = selectionModel()->selectedIndexes();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList titles;
    titles.reserve(selected.size());
    for (const QModelIndex& index : std::as_const(selected))
        titles.append(result_->title(index.row()));
    if (!titles.isEmpty())
        QGuiApplication::clipboard()->setText(titles.join(QLatin1Char('\n')));
}

void ResultList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addActions(menu_);
    menu.exec(event->globalPos());
}
