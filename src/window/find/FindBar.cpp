/*
 * Turns the edits, buttons and keys of the bar into calls on the book table, which holds the
 * search and its results. An edited text or option goes through searchAnew, which hands the table
 * a new TextMatch; a step goes through find. The table's searchStatusChanged signal brings the
 * outcome back to showStatus, which writes the count and the controls' descriptions. While frozen_
 * is set, commands return early, and texts and options that change are put back from the copies
 * setFrozen took.
 */
#include "window/find/FindBar.h"

#include "window/CommandButton.h"
#include "window/ReadAgain.h"
#include "window/table/BookTableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// A count as the bar writes it, its thousands apart: 1 000 000.
QString Grouped(int count)
{
    QString digits = QString::number(count);
    // Goes from the right, so a space put in does not shift the places still to come: 1234567 has
    // 7 digits, gets spaces at 4 and then at 1, and becomes 1 234 567. With three digits or fewer
    // the loop does not run.
    for (auto at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

} // namespace

FindBar::FindBar(BookTable& table, QWidget* parent)
    : QFrame(parent), table_(table), field_(new QLineEdit(this)),
      next_(new CommandButton(QStringLiteral("Далее"), this)),
      previous_(new CommandButton(QStringLiteral("Назад"), this)), close_(new QToolButton(this)),
      matchCase_(new QCheckBox(QStringLiteral("С учётом регистра"), this)),
      wholeCell_(new QCheckBox(QStringLiteral("Ячейка целиком"), this)), status_(new QLabel(this)),
      replacementLabel_(new QLabel(QStringLiteral("Заменить на:"), this)), replacement_(new QLineEdit(this)),
      replace_(new CommandButton(QStringLiteral("Заменить"), this)),
      replaceAll_(new CommandButton(QStringLiteral("Заменить все"), this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAccessibleName(QStringLiteral("Поиск в таблице"));
    auto* findLabel = new QLabel(QStringLiteral("Найти:"), this);
    findLabel->setBuddy(field_);
    replacementLabel_->setBuddy(replacement_);
    field_->setAccessibleName(QStringLiteral("Найти"));
    replacement_->setAccessibleName(QStringLiteral("Заменить на"));
    close_->setText(QStringLiteral("✕"));
    close_->setAutoRaise(true);
    close_->setAccessibleName(QStringLiteral("Закрыть поиск"));
    close_->setToolTip(QStringLiteral("Закрыть поиск (Escape)"));
    next_->setToolTip(QStringLiteral("Следующее совпадение (Enter, F3)"));
    previous_->setToolTip(QStringLiteral("Предыдущее совпадение (Shift+Enter, Shift+F3)"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(4);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(field_, 0, 1);
    grid->addWidget(next_, 0, 2);
    grid->addWidget(previous_, 0, 3);
    grid->addWidget(close_, 0, 4);
    auto* options = new QHBoxLayout;
    options->addWidget(matchCase_);
    options->addWidget(wholeCell_);
    options->addWidget(status_, 1);
    // Spans the five columns of the first line, so the options do not widen the column of the
    // labels.
    grid->addLayout(options, 1, 0, 1, 5);
    grid->addWidget(replacementLabel_, 2, 0);
    grid->addWidget(replacement_, 2, 1);
    grid->addWidget(replace_, 2, 2);
    grid->addWidget(replaceAll_, 2, 3, 1, 2);
    // The column of the two text fields takes the spare width; the buttons keep theirs.
    grid->setColumnStretch(1, 1);

    setTabOrder(field_, next_);
    setTabOrder(next_, previous_);
    setTabOrder(previous_, matchCase_);
    setTabOrder(matchCase_, wholeCell_);
    setTabOrder(wholeCell_, replacement_);
    setTabOrder(replacement_, replace_);
    setTabOrder(replace_, replaceAll_);
    // The close button comes last in the tab order although it stands in the first line, so Tab
    // goes from the text through the options and the replacement before it.
    setTabOrder(replaceAll_, close_);

    for (QLineEdit* edit : {field_, replacement_})
        edit->installEventFilter(this);
    // A read-only field still takes a text set by code, so a change while frozen is undone here.
    // setText emits textChanged once more; that second call finds the texts equal and stops, and
    // no search is started.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        if (frozen_) {
            if (field_->text() != frozenText_)
                field_->setText(frozenText_);
            return;
        }
        searchAnew();
    });
    // The replacement is no part of the search, so an edit of it starts none; it is read when a
    // replace button is pressed.
    connect(replacement_, &QLineEdit::textChanged, this, [this] {
        if (frozen_ && replacement_->text() != frozenReplacement_)
            replacement_->setText(frozenReplacement_);
    });
    for (QCheckBox* option : {matchCase_, wholeCell_})
        connect(option, &QCheckBox::toggled, this, [this, option] { optionToggled(option); });
    connect(next_, &QPushButton::clicked, this, [this] { find(true); });
    connect(previous_, &QPushButton::clicked, this, [this] { find(false); });
    connect(close_, &QToolButton::clicked, this, &FindBar::close);
    connect(replace_, &QPushButton::clicked, this, [this] {
        // The buttons stay enabled while frozen, so the handler itself must refuse. find has this
        // check inside; the two replace handlers call the table directly and need their own.
        if (!frozen_) {
            table_.replaceCurrent(replacement_->text());
            readAgain();
        }
    });
    connect(replaceAll_, &QPushButton::clicked, this, [this] {
        if (!frozen_) {
            table_.replaceAll(replacement_->text());
            readAgain();
        }
    });
    connect(&table_, &BookTable::searchStatusChanged, this, &FindBar::showStatus);

    // Keys of the whole bar, whichever of its controls has the focus.
    const auto key = [this](const QKeySequence& sequence, auto handler) {
        auto* action = new QAction(this);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    key(QKeySequence(Qt::Key_F3), [this] { find(true); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { find(false); });
    key(QKeySequence(Qt::Key_Escape), [this] { close(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { request(BookTable::FindRequest::Find); });
    key(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { request(BookTable::FindRequest::Replace); });

    for (QWidget* widget :
         std::initializer_list<QWidget*>{replacementLabel_, replacement_, replace_, replaceAll_})
        widget->setVisible(false);
    // Hidden explicitly, so that showing the parent does not show the bar with it. isHidden is
    // then the test for a closed bar throughout, and it does not depend on whether the window
    // itself is on screen.
    hide();
}

// Find and Replace open the bar in the shape asked for, so Find on an open bar with a replace line
// takes that line away. Next and Previous leave an open bar's shape alone and reopen a closed one
// in its last shape; open starts the search before find steps through it.
void FindBar::request(BookTable::FindRequest request)
{
    if (frozen_)
        return;
    switch (request) {
    case BookTable::FindRequest::Find:
    case BookTable::FindRequest::Replace:
        open(request == BookTable::FindRequest::Replace);
        field_->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing replaces it, while Enter searches for it again.
        field_->selectAll();
        return;
    case BookTable::FindRequest::Next:
    case BookTable::FindRequest::Previous:
        if (isHidden())
            open(replacing_);
        // With nothing to find yet, the field is where to type it.
        if (field_->text().isEmpty())
            field_->setFocus(Qt::ShortcutFocusReason);
        else
            find(request == BookTable::FindRequest::Next);
        return;
    }
}

void FindBar::open(bool replacing)
{
    // Read before show() changes it: only a bar that was closed needs a new search, as an open one
    // has kept its search up with each edit.
    const bool shown = !isHidden();
    replacing_ = replacing;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{replacementLabel_, replacement_, replace_, replaceAll_})
        widget->setVisible(replacing);
    if (!shown) {
        // Must come before searchAnew, which does nothing while the bar is hidden.
        show();
        searchAnew();
    }
    emit shapeChanged();
}

void FindBar::close()
{
    if (frozen_ || isHidden())
        return;
    hide();
    // The search ends while the bar is already hidden, and the focus moves last, once the window
    // has been told of the new shape.
    table_.endSearch();
    emit shapeChanged();
    table_.setFocus(Qt::OtherFocusReason);
}

void FindBar::setFrozen(bool frozen)
{
    // The copies below are taken on unfreezing too; that does no harm, since they are read only
    // while frozen_ is set.
    frozen_ = frozen;
    // Read-only stops typing but leaves the fields able to take the focus. Check boxes have no
    // such state, so optionToggled reverses their toggles instead.
    for (QLineEdit* edit : {field_, replacement_})
        edit->setReadOnly(frozen);
    frozenText_ = field_->text();
    frozenReplacement_ = replacement_->text();
    frozenCase_ = matchCase_->isChecked();
    frozenWholeCell_ = wholeCell_->isChecked();
}

void FindBar::optionToggled(QCheckBox* option)
{
    if (frozen_) {
        const bool kept = option == matchCase_ ? frozenCase_ : frozenWholeCell_;
        // setChecked emits toggled and so comes back here; the comparison ends that second call. A
        // box kept unchecked and clicked goes on, is set off again, and the nested call finds
        // nothing to do.
        if (option->isChecked() != kept)
            option->setChecked(kept);
        return;
    }
    searchAnew();
}

// A hidden bar starts no search, whatever its fields are set to; open calls this once the bar is
// shown. An empty text is passed on as well, so clearing the field replaces the former search.
void FindBar::searchAnew()
{
    if (!isHidden())
        table_.setSearch(TextMatch(field_->text(), matchCase_->isChecked(), wholeCell_->isChecked()));
}

void FindBar::find(bool forward)
{
    if (frozen_)
        return;
    table_.findNext(forward);
    readAgain();
}

void FindBar::readAgain()
{
    // The match and the count are in the description of the control that has the focus, which a
    // screen reader reads only when that control is told to have the focus anew.
    if (QWidget* focused = focusWidget(); focused != nullptr && isAncestorOf(focused))
        ReadFocusedAgain(*focused, *this);
}

bool FindBar::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (object == field_ || object == replacement_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter is consumed even when find refuses because the bar is frozen, so it does not
            // travel on to the field or to a parent that would act on it.
            find(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QFrame::eventFilter(object, event);
}

void FindBar::showStatus()
{
    const BookTable::SearchStatus& status = table_.searchStatus();
    QString text;
    // With nothing to find there is no count to give, and "Не найдено" would mislead; a replaced
    // count may still follow.
    if (!table_.search().match().empty()) {
        if (status.total == 0)
            text = QStringLiteral("Не найдено");
        else if (status.ordinal > 0)
            text = QStringLiteral("%1 из %2").arg(Grouped(status.ordinal), Grouped(status.total));
        else
            text = QStringLiteral("Найдено: %1").arg(Grouped(status.total));
        if (status.wrapped)
            text += status.forward ? QStringLiteral(", продолжено с начала")
                                   : QStringLiteral(", продолжено с конца");
    }
    // Zero counts as an outcome and is shown as "Заменено: 0."; a negative value means there is no
    // replacement to report.
    if (status.replaced >= 0)
        text = QStringLiteral("Заменено: %1. %2").arg(Grouped(status.replaced), text);
    status_->setText(text);
    // What a screen reader says with it: the match now current, which the table, not having the focus,
    // does not tell.
    QString spoken = text;
    const QModelIndex current = table_.currentIndex();
    if (status.ordinal > 0 && current.isValid()) {
        QString shown = current.data(Qt::DisplayRole).toString();
        // The cell's text goes in last, because each arg call searches the whole string for
        // markers: a cell holding "%3" would otherwise have it filled in by a later call.
        spoken += QStringLiteral(". %1, строка %2: %3")
                      .arg(table_.model()->headerData(current.column(), Qt::Horizontal).toString())
                      .arg(current.row() + 1)
                      .arg(shown);
    }
    status_->setAccessibleName(spoken);
    // Each control gets the description, since the focus may be on any of them when readAgain
    // runs.
    for (QWidget* control : std::initializer_list<QWidget*>{field_, next_, previous_, matchCase_, wholeCell_,
                                                            replacement_, replace_, replaceAll_, close_})
        control->setAccessibleDescription(spoken);
}
