#include "window/YearsField.h"

#include "window/Marks.h"

#include <QKeyEvent>

#include <limits>

namespace {

// What the field is for, as assistive technology tells it while no mark says otherwise.
QString Description()
{
    return QStringLiteral("Число лет N: показать книги, изданные в 2014 − N году и позже");
}

} // namespace

YearsField::YearsField(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setAccessibleName(QStringLiteral("Количество лет"));
    setAccessibleDescription(Description());
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (frozenText_)
            textChangedWhileFrozen();
        else
            setMark({});
    });
}

void YearsField::setFrozen(bool frozen)
{
    setReadOnly(frozen);
    frozenText_ = frozen ? std::optional<QString>(text()) : std::nullopt;
}

void YearsField::textChangedWhileFrozen()
{
    // Setting the text back changes it once more, to the kept text, and ends there.
    if (text() != *frozenText_)
        setText(*frozenText_);
}

void YearsField::setMark(const QString& message)
{
    if (message == mark_)
        return;
    mark_ = message;
    setPalette(message.isEmpty() ? QPalette() : MarkedPalette(QPalette()));
    setToolTip(message);
    describe();
}

void YearsField::setOutcome(const QString& outcome)
{
    outcome_ = outcome;
    describe();
}

void YearsField::describe()
{
    // A rejected text lists nothing: its mark says all.
    setAccessibleDescription(mark_.isEmpty() ? Description() + outcome_ : mark_);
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
