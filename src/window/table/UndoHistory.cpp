/*
 * Keeps done and undone steps in one row split by index_: those below it can be undone, the rest
 * redone. Pushing, undoing and redoing run inside changing(), which signals only when either
 * ability flips, and end in trim(). steps_ and stepBytes_ grow and shrink together, with bytes_
 * the sum of the latter.
 */
#include "window/table/UndoHistory.h"

#include <algorithm>

UndoHistory::UndoHistory(std::function<std::size_t()> tableBytes, QObject* parent)
    : QObject(parent), tableBytes_(std::move(tableBytes))
{
}

UndoHistory::~UndoHistory() = default;

std::size_t UndoHistory::budget() const
{
    // Asked anew at each call, so the limit follows the table's size; without a callback the
    // minimum alone holds.
    return std::max(minimumBudget_, tableBytes_ ? tableBytes_() : 0);
}

void UndoHistory::changing(const std::function<void()>& change)
{
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();
    change();
    if (canUndo() != couldUndo)
        emit canUndoChanged(canUndo());
    if (canRedo() != couldRedo)
        emit canRedoChanged(canRedo());
}

void UndoHistory::push(std::unique_ptr<UndoStep> step)
{
    changing([&] {
        while (canRedo())
            forgetNewest();
        step->redo();
        // Counted after redo(), which can change what the step keeps, and before the move empties
        // the pointer.
        const std::size_t size = step->bytes();
        steps_.push_back(std::move(step));
        stepBytes_.push_back(size);
        bytes_ += size;
        ++index_;
        trim();
    });
}

void UndoHistory::undo()
{
    if (!canUndo())
        return;
    changing([&] {
        // With index_ at 3, step 2 is undone and index_ becomes 2.
        const auto at = static_cast<std::size_t>(--index_);
        steps_[at]->undo();
        recount(at);
        trim();
    });
}

void UndoHistory::redo()
{
    if (!canRedo())
        return;
    changing([&] {
        const auto at = static_cast<std::size_t>(index_++);
        steps_[at]->redo();
        recount(at);
        trim();
    });
}

void UndoHistory::recount(std::size_t at)
{
    bytes_ -= stepBytes_[at];
    stepBytes_[at] = steps_[at]->bytes();
    bytes_ += stepBytes_[at];
}

void UndoHistory::clear()
{
    changing([&] {
        steps_.clear();
        stepBytes_.clear();
        index_ = 0;
        bytes_ = 0;
    });
}

void UndoHistory::trim()
{
    while (count() > StepLimit && index_ > 0)
        forgetOldest();
    const std::size_t limit = budget();
    // The oldest done steps go first; when only undone ones are left, those farthest from now.
    while (bytes_ > limit && count() > 1) {
        // Three 40 MiB steps, one done, against 64 MiB: the oldest goes (80 left, index_ 0), then
        // the newest (40 left).
        if (index_ > 0)
            forgetOldest();
        else
            forgetNewest();
    }
}

void UndoHistory::forgetOldest()
{
    bytes_ -= stepBytes_.front();
    steps_.pop_front();
    stepBytes_.pop_front();
    // The remaining steps moved down one place; trim() calls this only with index_ above 0.
    --index_;
}

void UndoHistory::forgetNewest()
{
    bytes_ -= stepBytes_.back();
    steps_.pop_back();
    stepBytes_.pop_back();
    index_ = std::min(index_, count());
}
