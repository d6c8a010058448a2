#pragma once

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>

// A context menu's entry for a command, drawn and read with its shortcut, as Qt's own menus give
// theirs: screen readers read the entry's text, and the shortcut is in it after a tab.
inline QAction* MenuEntry(QAction& command, QMenu& menu)
{
    QString text = command.text();
    if (!command.shortcut().isEmpty())
        text += QLatin1Char('\t') + command.shortcut().toString(QKeySequence::NativeText);
    auto* entry = new QAction(text, &menu);
    entry->setEnabled(command.isEnabled());
    QObject::connect(entry, &QAction::triggered, &command, &QAction::trigger);
    return entry;
}

// A menu opened from the keyboard starts on its first entry that can be chosen, which a screen reader
// then reads; one opened by the mouse starts on none.
inline void SelectFirstEntry(QMenu& menu)
{
    QMetaObject::invokeMethod(
        &menu,
        [&menu] {
            for (QAction* action : menu.actions())
                if (action->isEnabled() && !action->isSeparator()) {
                    menu.setActiveAction(action);
                    return;
                }
        },
        Qt::QueuedConnection);
}

// Shift+F10 opens a context menu as the Menu key does, on keyboards that lack one.
inline bool OpensContextMenu(const QKeyEvent& event)
{
    return event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier;
}

// Where a context menu opened from the keyboard stands: on the view's current item, or at its top left.
inline QPoint KeyboardMenuPosition(const QAbstractItemView& view)
{
    const QRect current = view.visualRect(view.currentIndex());
    return view.viewport()->mapToGlobal(current.isValid() ? current.center() : QPoint(0, 0));
}
