#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

// One undoable change of the table.
class UndoStep {
public:
    explicit UndoStep(QString name) : name_(std::move(name)) {}
    virtual ~UndoStep() = default;
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

    virtual void undo() = 0;
    virtual void redo() = 0;
    // What the step keeps now, in bytes: the texts it holds (a shared text counts whole) and its own
    // bookkeeping.
    [[nodiscard]] virtual std::size_t bytes() const = 0;
    [[nodiscard]] const QString& name() const { return name_; }

private:
    QString name_;
};

// The table's undo history: at most StepLimit steps, and at most a budget of bytes, the larger of
// MinimumBudget and what the table itself holds. Past either, the oldest steps are forgotten; the
// newest step is always kept, however large, so that the last change can be undone.
//
// Why that budget: a table's worth of undo lets the user take back one change of the whole table (a
// paste over it, a clear of it) whatever its size, and 64 MiB is many thousands of ordinary edits and
// pastes; beyond that, history would cost more than the table it serves.
class UndoHistory final : public QObject {
    Q_OBJECT

public:
    static constexpr int StepLimit = 100;
    static constexpr std::size_t MinimumBudget = std::size_t{64} << 20;

    // `tableBytes` tells what the table holds now.
    explicit UndoHistory(std::function<std::size_t()> tableBytes, QObject* parent = nullptr);
    ~UndoHistory() override;

    // Does the step (its redo) and keeps it above the current one; the steps undone before are gone.
    void push(std::unique_ptr<UndoStep> step);
    void undo();
    void redo();
    void clear();

    [[nodiscard]] int count() const { return static_cast<int>(steps_.size()); }
    // How many steps are done: the next undo takes back step index() - 1.
    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] bool canUndo() const { return index_ > 0; }
    [[nodiscard]] bool canRedo() const { return index_ < count(); }
    [[nodiscard]] std::size_t bytes() const { return bytes_; }
    [[nodiscard]] std::size_t budget() const;
    // Lowers or raises the least budget (tests use a small one).
    void setMinimumBudget(std::size_t bytes) { minimumBudget_ = bytes; }

signals:
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);

private:
    // Runs a change of the history and tells the views when what can be undone or redone changed.
    void changing(const std::function<void()>& change);
    // Forgets the oldest steps while the history is over its limits.
    void trim();
    // Counts step `at` anew: undoing or redoing it changes which texts it keeps.
    void recount(std::size_t at);
    void forgetOldest();
    void forgetNewest();

    std::function<std::size_t()> tableBytes_;
    std::deque<std::unique_ptr<UndoStep>> steps_;
    std::deque<std::size_t> stepBytes_; // each step's bytes() as last counted
    int index_ = 0;
    std::size_t bytes_ = 0;
    std::size_t minimumBudget_ = MinimumBudget;
};
