/*
 * Sends accessibility focus events in two steps, 150 ms apart, while the real keyboard focus stays
 * put.
 */
#include "window/ReadAgain.h"

#include <QAccessible>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

void ReadFocusedAgain(QWidget& control, QWidget& around)
{
    // So a caller can pass several controls in turn, and those without the focus do nothing.
    if (!QAccessible::isActive() || !control.hasFocus())
        return;
    QAccessibleEvent away(&around, QAccessible::Focus);
    QAccessible::updateAccessibility(&away);
    QTimer::singleShot(std::chrono::milliseconds(150), &control, [read = QPointer<QWidget>(&control)] {
        // The focus may have moved during the wait; reporting `control` then would contradict the
        // real focus.
        if (read != nullptr && read->hasFocus()) {
            QAccessibleEvent back(read.data(), QAccessible::Focus);
            QAccessible::updateAccessibility(&back);
        }
    });
}
