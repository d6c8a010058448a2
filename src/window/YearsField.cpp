#include "YearsField.h"

#include "Marks.h"

#include <QKeyEvent>

#include <limits>

YearsField::YearsField(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setAccessibleName(QStringLiteral("Количество лет"));
    description_ = QStringLiteral("Число лет N: показать книги, изданные в 2014 − N году и позже");
    setAccessibleDescription(description_);
    connect(this, &QLineEdit::textChanged, this, [this] { setMark({}); });
}

void YearsField::setMark(const QString& message)
{
    if (message == mark_)
        return;
    mark_ = message;
    setPalette(message.isEmpty() ? QPalette() : MarkedPalette(QPalette()));
    setToolTip(message);
    setAccessibleDescription(message.isEmpty() ? description_ : message);
}

void YearsField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat())
            emit showRequested();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
