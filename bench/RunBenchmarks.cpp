// `make bench`: every scenario in a fresh process of its own, so that first runs are first runs and
// peak memory is the scenario's own; one table of the figures beside their floors, with the ratios.
// Exits non-zero when any scenario's result was wrong (a goal missed is shown, not failed).
#include "Harness.h"
#include "window/table/BookTableModel.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Works as both parent and child. The parent starts its own executable again for each scenario and
// size, reads the tab-separated "row" lines that Report prints on the child's standard output, and
// turns them into Row records. It then times two separate start-up programs, prints all the
// records as a Markdown table, and compares the two Show timings per row. Scenarios run one after
// another, because RunProgram returns only when its child has ended, so they do not compete for
// the processor.
extern char** environ;

namespace {

// Runs a program to its end; its standard output, and whether it ended well.
bool RunProgram(const std::vector<std::string>& command, std::string& output)
{
    // These pointers borrow from `command`, which must outlive the spawn; the list ends in a null
    // pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::array<int, 2> pipe{};
    if (::pipe(pipe.data()) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::array<char, 4096> buffer{};
    // Reading ends only when no write end of the pipe is open, which is why the parent closes its
    // own first. Reading comes before waiting: a child that filled the pipe would block on its
    // write and never exit.
    for (ssize_t got; (got = ::read(pipe[0], buffer.data(), buffer.size())) > 0;)
        output.append(buffer.data(), static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    // The order matters: after a failed spawn `child` is still 0, and waitpid must not be called
    // with it.
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The path of a program in the same directory as this one: "build/run-benchmarks" gives
// "build/first-frame-minimal". With no slash, rfind returns npos, adding 1 wraps to 0, and the
// bare program name is left.
std::string Beside(const char* argv0, const char* program)
{
    std::string self(argv0);
    return self.substr(0, self.rfind('/') + 1) + program;
}

// Whole multiples of 2^20 become MiB, so 104857600 gives "100 MiB". Other sizes get commas from
// the right: 1000000 becomes 1000,000 and then 1,000,000. The unit is that of the measured figure
// and only decides whether " rows" follows.
std::string Size(long long size, const std::string& unit)
{
    if (size >= (1LL << 20) && size % (1LL << 20) == 0)
        return std::to_string(size >> 20) + " MiB";
    std::string digits = std::to_string(size);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return unit == "ms" || unit == "MiB" ? digits + " rows" : digits;
}

// Filled by position in main, so the order of the fields matters. `count` keeps the reported size
// as a number for the per-row check, while `size` is only its printed form. `goal` is a largest
// ratio when positive, a bound on the value itself when negative, and no goal when zero.
struct Row {
    long long count = 0;
    std::string work, size, unit, floorName;
    double value = 0, floor = 0, goal = 0;
    bool right = false;
};

} // namespace

int main(int argc, char* argv[])
{
    // Only the child creates a QApplication. An unknown scenario name sets status 2, which the
    // parent sees as a run that failed.
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        QApplication application(argc, argv);
        int status = 0;
        RunScenario(argv[2], std::atoll(argv[3]), status);
        return status;
    }

    // The names must match those RunScenario compares. The number beside each is rows, bytes or
    // characters, depending on the scenario.
    const std::vector<std::pair<std::string, std::vector<long long>>> scenarios{
        {"show", {1'000, 10'000, 100'000, 1'000'000}},
        {"paste", {1'000, 10'000, 100'000}},
        {"memory", {100'000, 1'000'000}},
        {"paste-breaks", {100LL << 20}},
        {"paste-tabs", {100LL << 20}},
        {"paste-rows", {1'000'000}},
        {"undo-cell", {BookTableModel::MaxCellCharacters}},
        {"undo-cell-emptied", {BookTableModel::MaxCellCharacters}},
        {"undo-rows", {100'000}},
        {"undo-rows-emptied", {100'000}},
        {"long-cell", {BookTableModel::MaxCellCharacters}},
        {"keystroke", {BookTableModel::MaxCellCharacters}},
        {"convert", {100'000}},
    };
    std::vector<Row> rows;
    bool allRight = true;
    for (const auto& [name, sizes] : scenarios) {
        for (const long long size : sizes) {
            std::string output;
            // A failed child marks the whole run wrong, but any rows it managed to print are still
            // read below.
            if (!RunProgram({argv[0], "--child", name, std::to_string(size)}, output)) {
                std::fprintf(stderr, "the scenario %s at %lld did not run to its end\n", name.c_str(), size);
                allRight = false;
            }
            std::istringstream lines(output);
            for (std::string line; std::getline(lines, line);) {
                // Other output on the same stream is skipped.
                if (line.rfind("row\t", 0) != 0)
                    continue;
                std::vector<std::string> fields;
                std::istringstream cells(line);
                for (std::string cell; std::getline(cells, cell, '\t');)
                    fields.push_back(cell);
                // Nine fields, in Report's order: the "row" mark, work, size, unit, value, floor
                // name, floor, goal, right. The value comes before the floor's name here but after
                // it in Row.
                if (fields.size() != 9)
                    continue;
                Row row{std::stoll(fields[2]),
                        fields[1],
                        Size(std::stoll(fields[2]), fields[3]),
                        fields[3],
                        fields[5],
                        std::stod(fields[4]),
                        std::stod(fields[6]),
                        std::stod(fields[7]),
                        fields[8] == "1"};
                // Sizes in bytes where the scenario's size is a text's; in rows where it is a table's.
                if (name == "paste-breaks" || name == "paste-tabs")
                    row.size = Size(size, "");
                if (name == "long-cell" || name == "keystroke" || name == "undo-cell" ||
                    name == "undo-cell-emptied")
                    row.size = Size(size, "") + " characters";
                // A bounded paste reports its text's bytes, so the scenario's row count replaces
                // them: 1000000 prints as "1,000,000 rows". The "ms" serves only to select that
                // suffix.
                if (name == "paste-rows" || name == "undo-rows" || name == "undo-rows-emptied")
                    row.size = Size(size, "ms");
                allRight = allRight && row.right;
                rows.push_back(row);
            }
        }
    }

    // Start-up to the first painted frame, beside a bare Qt window holding the same table.
    {
        std::vector<double> booklist, bare;
        // The two programs take turns, so that a change in the machine's load falls on both. An
        // odd number of runs leaves one middle value, at index 5 once sorted.
        for (int run = 0; run < 11; ++run) {
            std::string output;
            const auto timed = [&](const char* program, std::vector<double>& into) {
                const double ms = Milliseconds([&] { RunProgram({Beside(argv[0], program)}, output); });
                into.push_back(ms);
            };
            timed("first-frame-booklist", booklist);
            timed("first-frame-minimal", bare);
        }
        std::sort(booklist.begin(), booklist.end());
        std::sort(bare.begin(), bare.end());
        rows.push_back({0, "start-up to the first frame", "", "ms", "a bare Qt window with a 4-column table",
                        booklist[booklist.size() / 2], bare[bare.size() / 2], 1.1, true});
    }

    std::printf("| work | size | booklist | floor, measured in the same run | ratio | goal |\n"
                "|---|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        // A floor of zero gives a ratio of 0 instead of a division by zero.
        const double ratio = row.floor > 0 ? row.value / row.floor : 0;
        char goal[64] = "";
        // A goal below zero is a bound on the figure itself, not on its ratio to the floor.
        if (row.goal > 0)
            std::snprintf(goal, sizeof goal, "≤ %.1f×%s", row.goal, ratio > row.goal ? " (missed)" : "");
        else if (row.goal < 0)
            std::snprintf(goal, sizeof goal, "≤ %.0f %s%s", -row.goal, row.unit.c_str(),
                          row.value > -row.goal ? " (missed)" : "");
        std::printf("| %s | %s | %.2f %s | %.2f %s: %s | %.2f× | %s |%s\n", row.work.c_str(),
                    row.size.c_str(), row.value, row.unit.c_str(), row.floor, row.unit.c_str(),
                    row.floorName.c_str(), ratio, goal, row.right ? "" : " WRONG RESULT");
    }
    // Show must be linear from 10^4 rows up: the time per row at 10^6 within 1.5 times that at 10^4.
    for (const char* work : {"first Show", "repeated Show"}) {
        // Zero stands for a row not found, and then no line is printed. Values are milliseconds
        // per row, and 1e6 turns them into nanoseconds: 20 ms at 10^4 rows is 2000 ns, 2500 ms at
        // 10^6 is 2500 ns, a ratio of 1.25. A miss is only printed and leaves the exit status
        // alone.
        double small = 0;
        double large = 0;
        for (const Row& row : rows) {
            if (row.work == work && row.count == 10'000)
                small = row.value / 1e4;
            if (row.work == work && row.count == 1'000'000)
                large = row.value / 1e6;
        }
        if (small > 0 && large > 0)
            std::printf("\n%s per row: %.0f ns at 10^4 rows, %.0f ns at 10^6 (%.2f×; goal ≤ 1.5×%s)", work,
                        small * 1e6, large * 1e6, large / small, large / small > 1.5 ? ", missed" : "");
    }
    std::printf("\n");
    if (!allRight)
        std::printf("\nSome results were wrong: the figures above measure a broken program.\n");
    return allRight ? EXIT_SUCCESS : EXIT_FAILURE;
}
