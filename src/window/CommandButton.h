#pragma once

#include <QKeyEvent>
#include <QPushButton>

// A push button that Return and Enter press as well as Space, when it has the focus; a key held
// down presses it once.
class CommandButton final : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            QPushButton::keyPressEvent(event);
            return;
        }
        event->accept();
        if (!event->isAutoRepeat())
            click();
    }
};
