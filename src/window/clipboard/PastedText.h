#pragma once

#include "catalogue/Text.h"
#include "window/clipboard/XSelection.h"
#include "window/table/CellBlock.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A tab-separated text read as a block of cells for the table, before the table changes. Each cell is
// a slice of the text where it stands in it (a quoted cell, whose quotes are dropped, has a text of its
// own), so a large paste copies nothing; a text made mostly of separators, or of cells past the
// last column, has its cells copied out instead, so that the table keeps no more than it shows.
// Reading is bounded by what may be written: it stops at the first row past the limit, and cells past
// the last column are skipped.
class PastedText {
public:
    enum class Outcome { Empty, Read, TooManyRows, CellTooLong, PastTheTable };

    struct Limits {
        std::size_t maxRows = 0;    // the most rows one paste writes
        std::size_t columns = 0;    // from where it lands to the table's last column
        std::size_t rowRoom = 0;    // rows the table has room for below where it lands
        std::size_t cellLength = 0; // the most UTF-16 code units a cell holds
    };

    // The rows of a text read while it still comes in parts, on a thread of their own, so that reading
    // them costs no more than the wait for the parts: the rows up to the last line break written, as
    // long as no quote comes before it (a quoted cell may hold line breaks). The text read whole goes on
    // from there.
    class Ahead final : public TextInParts {
    public:
        explicit Ahead(const Limits& limits);
        Ahead(const Ahead&) = delete;
        Ahead& operator=(const Ahead&) = delete;
        ~Ahead();

        void started(const char* room) override;
        void written(std::size_t size) override;
        void stopped() override;
        // What was read is not of the text that the paste reads.
        void forget();

    private:
        friend class PastedText;
        struct Rows; // what is read, and where the next row starts
        void run();

        const char* room_ = nullptr;
        std::unique_ptr<Rows> rows_;
        std::mutex mutex_;
        std::condition_variable moved_;
        std::size_t written_ = 0;
        bool done_ = false;
        std::thread helper_;
    };

    // `text` is UTF-8, or the program's own UTF-8 that may keep a lone surrogate. `ahead`, when given,
    // holds the rows read of this very text while it came.
    PastedText(const catalogue::Text& text, const Limits& limits, Ahead* ahead = nullptr);

    [[nodiscard]] Outcome outcome() const { return outcome_; }
    // The cells read, as many columns as the widest row; empty unless the outcome is Read.
    [[nodiscard]] CellBlock takeCells() { return std::move(cells_); }

private:
    Outcome outcome_ = Outcome::Empty;
    CellBlock cells_;
};

// The clipboard's text as it stands, in UTF-8: another program's as it offers it, else as Qt reads it.
// A byte order mark at the start is not part of it. Nothing when the program that owns the clipboard
// did not hand its text over in time. `ahead`, when given, reads the rows of a text in parts as they
// come, and is told to forget them when the text returned is another.
[[nodiscard]] std::optional<catalogue::Text> ClipboardText(PastedText::Ahead* ahead = nullptr);
