#include "Books.h"

#include "NumberCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>

namespace catalogue {

TBookList Books;

namespace {

// The value of a text that must be `length` characters long and a number, or the message that
// rejects it.
struct CheckedNumber {
    std::optional<std::int32_t> value;
    std::string_view message;
};

CheckedNumber CheckNumber(std::string_view text, std::size_t length, std::string_view lengthMessage,
                          std::string_view numberMessage)
{
    // Four ASCII digits, a year as typed, are read at once, without counting characters.
    if (length == 4)
        if (const auto year = FourDigits(text))
            return {year, {}};
    if (CountCharacters(text) != length)
        return {std::nullopt, lengthMessage};
    // A valid text whose value is 404 is a number like any other: taking 404 as "not a number" would
    // reject years such as 0404 or $194 that the user typed correctly.
    if (const auto value = ParseInteger(text))
        return {value, {}};
    return {std::nullopt, numberMessage};
}

} // namespace

void LoadBooks(CatalogueWindow& window, TBookList& books, TListedAhead* ahead)
{
    const int dataRows = window.RowCount() - 1;
    books.resize(static_cast<std::size_t>(std::max(dataRows, 0)));

    // The titles are listed ahead, when the years text is accepted already, into the room of `ahead`
    // (grown in place as needed): the years message, if any, is FilterBooks' to show.
    std::optional<std::int32_t> threshold;
    if (ahead != nullptr) {
        ahead->threshold.reset();
        ahead->titles.clear();
        const auto years = CheckNumber(window.YearsText(), 2, YearsLengthMessage, YearsNumberMessage);
        if (years.value)
            threshold = ReferenceYear - *years.value;
    }

    // A message lets the window run while it is open, so no reference into the table or into `books`
    // is held across one, and the loop stops if the list was cut short meanwhile.
    std::size_t i = 0;
    for (; i < books.size() && i < static_cast<std::size_t>(dataRows); ++i) {
        const int row = static_cast<int>(i) + 1;
        TBooks& book = books[i];
        // The publisher is read with the rest whether or not the year is accepted.
        const Text yearText = window.ReadRow(row, book.Title, book.Author, book.Publisher);
        const auto year = CheckNumber(yearText, 4, YearLengthMessage, YearNumberMessage);
        // A rejected year must not leave the year of an earlier run in place. A record that holds its
        // row already is not written at all.
        const std::int32_t value = year.value.value_or(0);
        if (book.Year != value)
            book.Year = value;
        if (threshold && value >= *threshold)
            ahead->titles.append(book.Title.view());
        if (!year.value) {
            // Past a message, FilterBooks lists the titles itself.
            threshold.reset();
            window.ShowYearMessage(row, year.message);
        }
    }
    if (threshold && i == books.size())
        ahead->threshold = threshold;
}

TTitleList::TTitleList(std::string_view joined)
{
    // A last title whose carriage return is missing is a title still.
    const bool endless = !joined.empty() && joined.back() != '\r';
    reserve(joined.size() + (endless ? 1 : 0), 0);
    if (!joined.empty())
        std::memcpy(text_.get(), joined.data(), joined.size());
    size_ = joined.size();
    for (std::size_t end = 0; (end = joined.find('\r', end)) != std::string_view::npos; ++end)
        ends_.push_back(end);
    if (endless) {
        ends_.push_back(size_);
        text_.get()[size_++] = '\r';
    }
}

TTitleList::TTitleList(const TTitleList& other) : ends_(other.ends_)
{
    reserve(other.size_, 0);
    if (other.size_ != 0)
        std::memcpy(text_.get(), other.text_.get(), other.size_);
    size_ = other.size_;
}

void TTitleList::reserve(std::size_t bytes, std::size_t titles)
{
    if (bytes > capacity_)
        grow(bytes);
    ends_.reserve(titles);
}

void TTitleList::grow(std::size_t bytes)
{
    const std::size_t capacity = std::max({bytes, capacity_ + capacity_ / 2, std::size_t{64}});
    char* grown = static_cast<char*>(std::realloc(text_.get(), capacity));
    if (grown == nullptr)
        throw std::bad_alloc();
    static_cast<void>(text_.release());
    text_.reset(grown);
    capacity_ = capacity;
}

std::ostream& operator<<(std::ostream& out, const TTitleList& titles)
{
    return out << titles.text();
}

TTitleList FilterBooks(const TBookList& books, CatalogueWindow& window, TListedAhead ahead)
{
    TTitleList titles = std::move(ahead.titles);
    const auto years = CheckNumber(window.YearsText(), 2, YearsLengthMessage, YearsNumberMessage);
    if (!years.value) {
        window.ShowMessage(years.message);
        titles.clear();
        return titles;
    }
    const std::int32_t threshold = ReferenceYear - *years.value;
    if (ahead.threshold == threshold)
        return titles;
    titles.clear();
    // With less room than a byte a book, as on a first run, the titles are counted first, so that
    // their text is written once where it stays instead of grown by copying into ever new memory.
    if (titles.capacity() < books.size()) {
        std::size_t size = 0;
        std::size_t count = 0;
        for (const TBooks& book : books) {
            if (book.Year >= threshold) {
                size += book.Title.size() + 1;
                ++count;
            }
        }
        titles.reserve(size, count);
    }
    for (const TBooks& book : books)
        if (book.Year >= threshold)
            titles.append(book.Title.view());
    return titles;
}

} // namespace catalogue
