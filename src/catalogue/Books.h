#pragma once

#include "CatalogueWindow.h"
#include "FreshMemory.h"
#include "Text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace catalogue {

// One book, as typed into one row of the table (the field order is not the column order). Its texts
// share the table's: loading a row copies no bytes.
struct TBooks {
    Text Title;            // column 0
    Text Author;           // column 1
    Text Publisher;        // column 3
    std::int32_t Year = 0; // column 2; 0 while no valid year is known
};

using TBookList = std::vector<TBooks, FreshMemory<TBooks>>;

// The program-wide book list: row r of the table is Books[r - 1].
extern TBookList Books;

// The year that the "last N years" are counted back from.
inline constexpr std::int32_t ReferenceYear = 2014;

inline constexpr std::string_view YearLengthMessage = "Введите год (например: 2000)";
inline constexpr std::string_view YearNumberMessage = "Год должен иметь числовое значение (например: 2010)";
inline constexpr std::string_view YearsLengthMessage = "Введите количество лет (например: 20)";
inline constexpr std::string_view YearsNumberMessage = "Количество лет должно быть числом (например: 15)";

// The year a Show reads from a year cell's text: four characters that read as a number; nothing for a
// text that Show rejects.
[[nodiscard]] std::optional<std::int32_t> ReadYear(std::string_view text) noexcept;

// Titles as one text, each followed by a carriage return, that also knows where each title ends: a
// title may hold carriage returns and line feeds of its own (a pasted cell can), and stays one title.
// Whoever shows the titles takes them from here; nothing splits the text again.
class TTitleList {
public:
    TTitleList() = default;
    // Titles that each end at a carriage return, none holding one (the last one's may be missing).
    explicit TTitleList(std::string_view joined);
    TTitleList(const TTitleList& other);
    TTitleList(TTitleList&& other) noexcept
        : text_(std::move(other.text_)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)), ends_(std::move(other.ends_))
    {
    }
    TTitleList& operator=(const TTitleList& other)
    {
        TTitleList(other).swap(*this);
        return *this;
    }
    TTitleList& operator=(TTitleList&& other) noexcept
    {
        TTitleList(std::move(other)).swap(*this);
        return *this;
    }
    ~TTitleList() = default;
    void swap(TTitleList& other) noexcept
    {
        std::swap(text_, other.text_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(ends_, other.ends_);
    }

    // Room for titles of `bytes` in all, carriage returns included.
    void reserve(std::size_t bytes, std::size_t titles);
    // How many bytes of titles fit in the room it has.
    [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
    // Drops every title, keeping the room they took.
    void clear() noexcept
    {
        size_ = 0;
        ends_.clear();
    }
    void append(std::string_view title)
    {
        if (capacity_ - size_ <= title.size())
            grow(size_ + title.size() + 1);
        // Its end first: a list that cannot note it is left as it was.
        ends_.push_back(size_ + title.size());
        if (!title.empty())
            std::memcpy(text_.get() + size_, title.data(), title.size());
        size_ += title.size();
        text_.get()[size_++] = '\r';
    }
    // Makes the list `titles` titles of `bytes` in all, carriage returns included, for `place` to
    // write, each in its own place; several threads may place titles at once, each its own.
    void resizeForPlacing(std::size_t bytes, std::size_t titles);
    // Writes title number `index` at byte `at`; returns where the next one begins.
    std::size_t place(std::size_t at, std::size_t index, std::string_view title) noexcept
    {
        if (!title.empty())
            std::memcpy(text_.get() + at, title.data(), title.size());
        at += title.size();
        ends_[index] = at;
        text_.get()[at] = '\r';
        return at + 1;
    }

    // Every title followed by a carriage return.
    [[nodiscard]] std::string_view text() const noexcept { return {text_.get(), size_}; }
    [[nodiscard]] std::size_t size() const noexcept { return ends_.size(); }
    [[nodiscard]] bool empty() const noexcept { return ends_.empty(); }
    [[nodiscard]] std::string_view operator[](std::size_t index) const noexcept
    {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1] + 1;
        return text().substr(begin, ends_[index] - begin);
    }

    friend bool operator==(const TTitleList& titles, std::string_view text) noexcept
    {
        return titles.text() == text;
    }
    // The same titles: the same text, divided the same way.
    friend bool operator==(const TTitleList& a, const TTitleList& b) noexcept
    {
        return a.text() == b.text() && a.ends_ == b.ends_;
    }
    friend std::ostream& operator<<(std::ostream& out, const TTitleList& titles);

private:
    struct Free {
        void operator()(char* bytes) const noexcept { std::free(bytes); }
    };
    // Makes room for at least `bytes`. The text lives in memory of its own, grown in place where the
    // system can (a large block is moved by its pages, not copied), so that titles appended one by
    // one, without their size known ahead, are written once.
    void grow(std::size_t bytes);

    std::unique_ptr<char, Free> text_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    // Where each title's carriage return is in the text.
    std::vector<std::size_t, FreshMemory<std::size_t, std::size_t{1} << 20>> ends_;
};

// What LoadBooks may list ahead for FilterBooks, in the same pass over the rows: when the years field
// holds an accepted number already, the titles of the books from its threshold on, as they are loaded.
struct TListedAhead {
    TTitleList titles; // those titles; before the load, the room they are written into
    // The threshold they were listed from, once a load ran to its end with no message.
    std::optional<std::int32_t> threshold;
};

// Rewrites `books` from the data rows of the window's table, one record per row, and shows one
// message for each row whose year is rejected; such a row keeps its texts and gets Year 0. Given
// `ahead`, it also lists the titles FilterBooks will, if it can.
void LoadBooks(CatalogueWindow& window, TBookList& books, TListedAhead* ahead = nullptr);

// The titles of the books published in ReferenceYear - N or later, in list order; N is read from the
// window's years field. A rejected years text shows a message and gives no titles. The titles LoadBooks
// listed ahead from the same threshold are taken as they are; else they are listed here, into the
// memory of `ahead`'s titles: given the list of the last run, a run over about as many books writes
// where that one did, instead of touching new memory.
[[nodiscard]] TTitleList FilterBooks(const TBookList& books, CatalogueWindow& window,
                                     TListedAhead ahead = {});

} // namespace catalogue
