/*
 * Times the window within this process, and times whole programs by spawning them. The in-process
 * benchmarks fill a TForm1, click its buttons and run the event loop, so that work queued by a
 * click is counted with it. The others start a program lying beside this executable and use its
 * running time or the figures it prints. A program that fails comes back as a negative time, which
 * the benchmarks turn into a skip with an error. QApplication must exist before the benchmarks
 * run, as they create widgets and ask for the application's folder.
 */
#include "BookTexts.h"
#include "window/BookTableModel.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. Passing it on gives a spawned program the same
// environment, display settings included.
extern char** environ;

namespace {

// A shown window whose table holds `rows` typed rows and whose years field says 15.
std::unique_ptr<TForm1> FilledWindow(std::size_t rows)
{
    auto form = std::make_unique<TForm1>();
    form->setMessageHandler([](const QString&) {});
    const std::vector<BookRow> texts = MakeBookRows(rows);
    BookTableModel& table = form->bookTable();
    // The row count is set before the cells, so that the indexes made below name rows that exist.
    table.setDataRowCount(static_cast<int>(rows));
    for (std::size_t row = 0; row < rows; ++row)
        for (int column = 0; column < BookTableModel::ColumnCount; ++column)
            table.setData(table.index(static_cast<int>(row), column),
                          QString::fromStdString(texts[row][static_cast<std::size_t>(column)]), Qt::EditRole);
    // With 15 years, Show lists the books from 2014 - 15 = 1999 on.
    form->Edit1->setText(QStringLiteral("15"));
    form->show();
    // Events queued by filling and showing are handled here, so that the first timed iteration
    // does not pay for them.
    QCoreApplication::processEvents();
    return form;
}

// Show pressed, until the window with the new result has been painted.
void BM_WindowShow(benchmark::State& state)
{
    const auto form = FilledWindow(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        form->Button3->click();
        QCoreApplication::processEvents();
        // Paints at once, so that each iteration includes a full paint even if no paint event was
        // waiting.
        form->repaint();
    }
    // Counts rows, not clicks: 10 iterations over 10'000 rows make 100'000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowShow)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// One row command timed, then its opposite untimed, so that the table keeps its size.
void RowCommand(benchmark::State& state, QPushButton* TForm1::*timed, QPushButton* TForm1::*undo)
{
    const auto form = FilledWindow(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        (form.get()->*timed)->click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        (form.get()->*undo)->click();
        // What the opposite command queued must be handled while the clock stands still, or the
        // next iteration would pay for it.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(RowCommand, AddRow, &TForm1::Button1, &TForm1::Button2)
    ->Arg(10)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RowCommand, DeleteRow, &TForm1::Button2, &TForm1::Button1)
    ->Arg(10)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);

std::string Beside(const char* program)
{
    // An absolute path, so that the working directory does not matter; posix_spawn does not search
    // PATH.
    const std::string self = QCoreApplication::applicationDirPath().toStdString();
    return self + "/" + program;
}

// Runs a program to its end and returns how long it took.
double SecondsToRun(const std::string& program, const std::vector<std::string>& arguments = {},
                    std::string* output = nullptr)
{
    // posix_spawn wants pointers to non-const characters but does not write through them. They
    // point into the caller's strings, which outlive the call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::array<int, 2> pipe{};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr && ::pipe(pipe.data()) == 0)
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipe[1]);
        std::array<char, 256> buffer{};
        // Reading ends once every write end is closed, hence the parent closes its own first.
        // Reading comes before waitpid because a child facing a full pipe would never exit.
        for (ssize_t got; (got = ::read(pipe[0], buffer.data(), buffer.size())) > 0;)
            output->append(buffer.data(), static_cast<std::size_t>(got));
        ::close(pipe[0]);
    }
    int status = 0;
    // A failed spawn, a death by signal and a non-zero exit code all give -1, which no real
    // duration can be.
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// From the program's start to its window's first frame, beside a Qt program with one empty window.
void StartUp(benchmark::State& state, const char* program, const char* argument)
{
    const std::string path = Beside(program);
    // An empty argument means none at all; the program is not handed an empty string.
    const std::vector<std::string> arguments =
        *argument != '\0' ? std::vector<std::string>{argument} : std::vector<std::string>{};
    for (auto _ : state) {
        const double seconds = SecondsToRun(path, arguments);
        if (seconds < 0) {
            state.SkipWithError("the program did not run");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK_CAPTURE(StartUp, booklist, "first-frame-booklist", "")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUp, minimal_qt, "first-frame-minimal", "")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Qt loads its font database the first time a window shows text: the floor for any window with text.
BENCHMARK_CAPTURE(StartUp, minimal_qt_with_text, "first-frame-minimal", "text")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Peak resident memory after typing in 10^5 rows and one Show, beside the window at start-up.
void BM_MemoryAfterShow(benchmark::State& state)
{
    long long startup = 0;
    long long peak = 0;
    long long typed = 0;
    for (auto _ : state) {
        std::string output;
        // The probe prints three byte counts in this order: at start-up, at the peak, and typed.
        if (SecondsToRun(Beside("memory-probe"), {std::to_string(state.range(0))}, &output) < 0 ||
            std::sscanf(output.c_str(), "%lld %lld %lld", &startup, &peak, &typed) != 3) {
            state.SkipWithError("the memory probe did not run");
            return;
        }
    }
    state.counters["typed_MiB"] = static_cast<double>(typed) / (1 << 20);
    state.counters["growth_MiB"] = static_cast<double>(peak - startup) / (1 << 20);
    // With 50 MiB at start-up, a peak of 90 and 10 typed, growth is 40 MiB, or 4 bytes per typed
    // byte.
    state.counters["growth_per_typed"] = static_cast<double>(peak - startup) / static_cast<double>(typed);
}
BENCHMARK(BM_MemoryAfterShow)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    // Qt takes its own options out of argv first, then the benchmark library takes its flags;
    // whatever is left is reported as unrecognized.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
