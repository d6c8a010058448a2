#include "Books.h"

#include "NumberCheck.h"
#include "SideBySide.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

std::optional<std::int32_t> ReadYear(std::string_view text) noexcept
{
    return CheckNumber(text, 4, YearLengthMessage, YearNumberMessage).value;
}

namespace {

// Tables from this many data rows on are read side by side, when the window allows it: below, the
// threads would cost more than they save.
#ifndef BOOKLIST_NO_LOAD_SIDE_BY_SIDE
constexpr std::size_t SideBySideFrom = std::size_t{1} << 15;
#else
constexpr std::size_t SideBySideFrom = SIZE_MAX; // switched off: one row at a time
#endif

// One thread's share of a load side by side: the rows [begin, end) of the list. Each part has cache
// lines of its own: its thread notes its copies there.
struct alignas(64) LoadPart {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t loaded = 0;     // the rows loaded are [begin, loaded): up to the first rejected year
    std::size_t titleBytes = 0; // the titles of the loaded rows from the threshold on, in bytes
    std::size_t titles = 0;     // and in number
    bool rejected = false;      // whether a rejected year stopped it
    Text::OffThreadCopies copies;
};

// Loads a part's rows until a year is rejected (that row's message is the window's thread's to show,
// and the rows from there on are loaded after it), counting the titles from the threshold on.
void LoadRowsOf(const CatalogueWindow& window, TBookList& books, std::optional<std::int32_t> threshold,
                LoadPart& part) noexcept
{
    std::size_t i = part.begin;
    std::size_t titleBytes = 0;
    std::size_t titles = 0;
    try {
        for (; i < part.end; ++i) {
            TBooks& book = books[i];
            const std::string_view yearText = window.ReadRowSideBySide(
                static_cast<int>(i) + 1, book.Title, book.Author, book.Publisher, part.copies);
            const auto year = CheckNumber(yearText, 4, YearLengthMessage, YearNumberMessage);
            if (!year.value) {
                part.rejected = true;
                break;
            }
            if (book.Year != *year.value)
                book.Year = *year.value;
            if (threshold && *year.value >= *threshold) {
                titleBytes += book.Title.size() + 1;
                ++titles;
            }
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the window's thread loads the rest, one row at a time, and meets it itself.
    }
    part.loaded = i;
    part.titleBytes = titleBytes;
    part.titles = titles;
}

// Lists the titles a part counted, from byte `at` and title `index` of the list on.
void PlaceTitlesOf(const TBookList& books, std::int32_t threshold, const LoadPart& part, TTitleList& list,
                   std::size_t at, std::size_t index) noexcept
{
    for (std::size_t i = part.begin; i < part.loaded; ++i)
        if (books[i].Year >= threshold)
            at = list.place(at, index++, books[i].Title.view());
}

// Loads the rows on several threads until a year is rejected, and lists into `titles` those from the
// threshold on, when there is one. Returns how many rows, from the first on, are loaded and listed.
std::size_t LoadSideBySide(const CatalogueWindow& window, TBookList& books,
                           std::optional<std::int32_t> threshold, TTitleList& titles)
{
    const std::size_t readers = SideBySideThreads();
    if (readers < 2)
        return 0;
    std::vector<LoadPart> parts;
    try {
        parts.resize(readers);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            parts[p].begin = books.size() * p / parts.size();
            parts[p].end = books.size() * (p + 1) / parts.size();
            // A row's texts lie in one storage: at most one run of copies a row, one of texts let go.
            parts[p].copies.reserve(parts[p].end - parts[p].begin);
        }
    } catch (const std::bad_alloc&) {
        return 0; // the rows are loaded one at a time
    }
    ForEachPart(parts.size(), [&](std::size_t p) { LoadRowsOf(window, books, threshold, parts[p]); });
    for (LoadPart& part : parts)
        part.copies.settle();

    // The rows loaded are those of each part in turn, up to the first part that stopped short.
    std::size_t last = 0;
    while (last + 1 < parts.size() && parts[last].loaded == parts[last].end)
        ++last;
    // Past a rejected year, FilterBooks lists the titles itself.
    if (threshold && !parts[last].rejected) {
        // Each part's titles are listed where the parts before it end.
        std::vector<std::pair<std::size_t, std::size_t>> starts(last + 1);
        for (std::size_t p = 1; p <= last; ++p)
            starts[p] = {starts[p - 1].first + parts[p - 1].titleBytes,
                         starts[p - 1].second + parts[p - 1].titles};
        titles.resizeForPlacing(starts[last].first + parts[last].titleBytes,
                                starts[last].second + parts[last].titles);
        ForEachPart(last + 1, [&](std::size_t p) {
            PlaceTitlesOf(books, *threshold, parts[p], titles, starts[p].first, starts[p].second);
        });
    }
    return parts[last].loaded;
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
    if (books.size() >= SideBySideFrom && window.ReadsRowsSideBySide()) {
        TTitleList unlisted;
        i = LoadSideBySide(window, books, threshold, threshold ? ahead->titles : unlisted);
    }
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
    reserve(joined.size() + 1, 0);
    // A last title whose carriage return is missing is a title still.
    for (std::size_t begin = 0; begin < joined.size();) {
        const std::size_t end = std::min(joined.find('\r', begin), joined.size());
        append(joined.substr(begin, end - begin));
        begin = end + 1;
    }
}

TTitleList::TTitleList(const TTitleList& other) : ends_(other.ends_)
{
    reserve(other.size_, 0);
    if (other.size_ != 0)
        std::memcpy(text_.get(), other.text_.get(), other.size_);
    size_ = other.size_;
}

void TTitleList::resizeForPlacing(std::size_t bytes, std::size_t titles)
{
    if (bytes > capacity_)
        grow(bytes);
    ends_.resize(titles);
    size_ = bytes;
}

void TTitleList::reserve(std::size_t bytes, std::size_t titles)
{
    if (bytes > capacity_)
        grow(bytes);
    ends_.reserve(titles);
}

// Growths of titles' memory from this size on are written ahead.
constexpr std::size_t WrittenAheadFrom = std::size_t{4} << 20;

void TTitleList::grow(std::size_t bytes)
{
    const std::size_t capacity = std::max({bytes, capacity_ + capacity_ / 2, std::size_t{64}});
    char* grown = static_cast<char*>(std::realloc(text_.get(), capacity));
    if (grown == nullptr)
        throw std::bad_alloc();
    static_cast<void>(text_.release());
    text_.reset(grown);
    // A large growth is written ahead, as the titles of a long list will be written there at once.
    if (capacity - capacity_ >= WrittenAheadFrom)
        WriteAhead(reinterpret_cast<unsigned char*>(grown) + capacity_, capacity - capacity_);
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
