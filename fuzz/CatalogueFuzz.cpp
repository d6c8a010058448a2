// Both stages over a table built from the input: its first line is the years text, every further line a
// row whose cells are split at tabs. Nothing may crash, and what comes out must follow from what went in.
#include "FakeWindow.h"
#include "catalogue/Books.h"
#include "catalogue/NumberCheck.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FakeWindow window;
    std::size_t lineStart = 0;
    for (bool first = true; lineStart <= input.size(); first = false) {
        std::size_t lineEnd = input.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = input.size();
        const std::string_view line = input.substr(lineStart, lineEnd - lineStart);
        if (first) {
            window.years = line;
        } else {
            auto& row = window.rows.emplace_back();
            std::size_t cellStart = 0;
            for (std::size_t column = 0; column < row.size() && cellStart <= line.size(); ++column) {
                std::size_t cellEnd = line.find('\t', cellStart);
                if (cellEnd == std::string_view::npos)
                    cellEnd = line.size();
                row[column] = line.substr(cellStart, cellEnd - cellStart);
                cellStart = cellEnd + 1;
            }
        }
        lineStart = lineEnd + 1;
    }

    // Records kept from an earlier, longer table must not leak into this run.
    catalogue::TBookList books(window.rows.size() + 3, catalogue::TBooks{"stale", "stale", "stale", 2014});
    catalogue::LoadBooks(window, books);
    Check(books.size() == window.rows.size());
    for (std::size_t i = 0; i < books.size(); ++i) {
        Check(books[i].Title == window.rows[i][0] && books[i].Author == window.rows[i][1] &&
              books[i].Publisher == window.rows[i][3]);
    }
    for (const std::string& message : window.messages)
        Check(message == catalogue::YearLengthMessage || message == catalogue::YearNumberMessage);
    const std::size_t rowMessages = window.messages.size();
    Check(rowMessages <= books.size());

    const catalogue::TTitleList titles = catalogue::FilterBooks(books, window);
    Check(window.messages.size() <= rowMessages + 1);
    const auto years = catalogue::ParseInteger(window.years);
    if (window.messages.size() == rowMessages + 1) {
        Check(window.messages.back() == catalogue::YearsLengthMessage ||
              window.messages.back() == catalogue::YearsNumberMessage);
        Check(titles.empty());
        return 0;
    }
    Check(years.has_value());
    // Every listed title is a table row's, in row order, each followed by a carriage return, and each
    // is one entry of the list whatever it holds.
    std::string expected;
    std::size_t listed = 0;
    for (const catalogue::TBooks& book : books) {
        if (book.Year >= catalogue::ReferenceYear - *years) {
            expected += std::string(book.Title.view()) + '\r';
            Check(listed < titles.size() && titles[listed++] == book.Title.view());
        }
    }
    Check(titles == expected && listed == titles.size());
    return 0;
}
