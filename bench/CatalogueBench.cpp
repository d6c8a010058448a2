#include "BookTexts.h"
#include "catalogue/Books.h"

#include <benchmark/benchmark.h>

namespace {

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (const int rows : {1'000, 10'000, 100'000, 1'000'000})
        bench->Arg(rows);
    bench->Unit(benchmark::kMicrosecond);
}

// The least any loading can do: copy the texts out of the same table, through the same window
// operations, into the same records. Kept out of line, as the real loading is, so that the compiler
// cannot see through the window to the table behind it.
[[gnu::noinline]] void CopyOnly(const catalogue::CatalogueWindow& window, catalogue::TBookList& books)
{
    books.resize(static_cast<std::size_t>(window.RowCount() - 1));
    for (int row = 1; row < window.RowCount(); ++row) {
        catalogue::TBooks& book = books[static_cast<std::size_t>(row - 1)];
        book.Title.assign(window.Cell(0, row));
        book.Author.assign(window.Cell(1, row));
        book.Publisher.assign(window.Cell(3, row));
    }
}

void BM_CopyFloor(benchmark::State& state)
{
    TableOfTexts table;
    table.rows = MakeBookRows(static_cast<std::size_t>(state.range(0)));
    catalogue::TBookList books;
    for (auto _ : state) {
        CopyOnly(table, books);
        benchmark::DoNotOptimize(books.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyFloor)->Apply(Sizes);

// One Show: load the rows with their checks, then list the recent titles.
void BM_LoadAndFilter(benchmark::State& state)
{
    TableOfTexts table;
    table.rows = MakeBookRows(static_cast<std::size_t>(state.range(0)));
    catalogue::TBookList books;
    for (auto _ : state) {
        catalogue::LoadBooks(table, books);
        benchmark::DoNotOptimize(catalogue::FilterBooks(books, table));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["messages"] =
        static_cast<double>(table.messages) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadAndFilter)->Apply(Sizes);

} // namespace
