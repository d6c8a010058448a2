// The measurements, each run in a fresh child process of run-benchmarks, through the window as a user
// drives it: the clipboard and Ctrl+V, a click on the Show button, a key typed into a cell's editor.
#include "BookTexts.h"
#include "Harness.h"
#include "TightLoop.h"
#include "window/CommandButton.h"
#include "window/Unit1.h"
#include "window/YearsField.h"
#include "window/result/ResultList.h"
#include "window/result/ResultModel.h"
#include "window/table/BookTable.h"
#include "window/table/BookTableModel.h"
#include "window/table/UndoHistory.h"
#include "window/text/Utf8.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <memory>

double MedianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Milliseconds(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

namespace {

struct Window {
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    int messages = 0;

    Window()
    {
        form->setMessageHandler([this](const QString&, bool) {
            ++messages;
            return MessageAnswer::Ok;
        });
        form->show();
        settle();
    }
    BookTable& table() const { return *form->StringGrid1; }
    BookTableModel& model() const { return form->StringGrid1->cells(); }
    // Until every pending event, the layout of the lists among them, has run and the window is painted.
    void settle() const
    {
        QCoreApplication::processEvents();
        form->repaint();
    }
    // Ctrl+V with the current cell at (row, 0), as a user pastes.
    void pasteAt(int row) const
    {
        table().setFocus();
        table().setCurrentIndex(model().index(row, 0));
        QTest::keyClick(&table(), Qt::Key_V, Qt::ControlModifier);
        settle();
    }
    void clickShow() const
    {
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        settle();
    }
};

QString ToQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void SetClipboard(const std::string& utf8)
{
    QGuiApplication::clipboard()->setText(ToQString(utf8));
}

const QString Utf8Form = QStringLiteral("text/plain;charset=utf-8");

// The clipboard as a program that offers its text as UTF-8 fills it.
void OfferUtf8(const std::string& utf8)
{
    auto* data = new QMimeData;
    data->setData(Utf8Form, QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

double Mebibytes(long long bytes)
{
    return static_cast<double>(bytes) / (1 << 20);
}

// The rows as the clipboard texts of pastes of at most 10^5 rows each, the most one paste takes.
std::vector<QString> ClipboardParts(const std::vector<BookRow>& rows)
{
    const std::size_t chunk = BookTable::MaxPastedRows;
    std::vector<QString> parts;
    for (std::size_t first = 0; first < rows.size(); first += chunk) {
        const std::vector<BookRow> part(
            rows.begin() + static_cast<std::ptrdiff_t>(first),
            rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), first + chunk)));
        parts.push_back(ToQString(ClipboardText(part)));
    }
    return parts;
}

// Fills the table as users must past the paste limit: one paste after another, each below the last
// row, which Add row makes.
void PasteParts(Window& window, const std::vector<QString>& parts)
{
    int row = 0;
    for (const QString& part : parts) {
        if (row == window.model().rowCount())
            QTest::mouseClick(window.form->Button1, Qt::LeftButton);
        QGuiApplication::clipboard()->setText(part);
        window.pasteAt(row);
        row = window.model().rowCount();
    }
    QGuiApplication::clipboard()->clear();
}

// The listed titles agree with the floor's: as many, the same first and last.
bool SameTitles(const ResultModel& result, std::string_view floor)
{
    const TitlesSeen seen = SeeTitles(floor);
    if (result.rowCount() != seen.count)
        return false;
    return seen.count == 0 || (ToUtf8(result.title(0)) == seen.first &&
                               ToUtf8(result.title(result.rowCount() - 1)) == seen.last);
}

void Report(const char* work, long long size, const char* unit, double value, const char* floorName,
            double floor, double goal, bool right)
{
    std::printf("row\t%s\t%lld\t%s\t%.3f\t%s\t%.3f\t%.2f\t%d\n", work, size, unit, value, floorName, floor,
                goal, right ? 1 : 0);
}

void Show(long long rows)
{
    const auto texts = MakeBookRows(static_cast<std::size_t>(rows), false);
    const std::vector<QString> parts = ClipboardParts(texts);
    // The floor's text: the same books in one piece, as the clipboard held them.
    const std::string whole = ClipboardText(texts);
    Window window;
    PasteParts(window, parts);
    window.form->Edit1->setText(QStringLiteral("15"));
    const double first = Milliseconds([&] { window.clickShow(); });
    // A floor of its own, whose first pass writes its titles into fresh memory as the first Show does.
    TightShow tight;
    std::string_view floor;
    const double firstFloor = Milliseconds([&] { floor = tight.recentTitles(whole, 15); });
    // The floor itself is checked against a search for each separator in turn.
    const bool right = window.messages == 0 && window.model().rowCount() == rows &&
                       floor == RecentTitlesOfTextByMemchr(whole, 15) &&
                       SameTitles(window.form->Label1->result(), floor);
    // The goals hold for a million rows; below that, the window's fixed costs weigh more than the rows.
    const bool million = rows >= 1'000'000;
    Report("first Show", rows, "ms", first, "one tight pass over the text: check years, collect titles",
           firstFloor, million ? 4 : 0, right);
    const double repeated = MedianMilliseconds(5, [&] { window.clickShow(); });
    const double repeatedFloor = MedianMilliseconds(5, [&] { floor = tight.recentTitles(whole, 15); });
    Report("repeated Show", rows, "ms", repeated, "the same pass, repeated", repeatedFloor, million ? 3 : 0,
           right && SameTitles(window.form->Label1->result(), floor));

    // A repeated Show whose titles are not those shown (the first listed one edited before each): the
    // list measures them anew rather than keep the width of the same titles.
    const auto first15 =
        std::find_if(texts.begin(), texts.end(), [](const BookRow& row) { return row[2] >= "1999"; });
    const int edited = static_cast<int>(first15 - texts.begin());
    int edits = 0;
    QString title;
    std::vector<double> changed;
    for (int run = 0; run < 5 && first15 != texts.end(); ++run) {
        title = QStringLiteral("Изменённое название %1").arg(++edits);
        window.model().setData(window.model().index(edited, 0), title, Qt::EditRole);
        changed.push_back(Milliseconds([&] { window.clickShow(); }));
    }
    std::sort(changed.begin(), changed.end());
    const ResultModel& result = window.form->Label1->result();
    Report("repeated Show, a listed title edited before it", rows, "ms",
           changed.empty() ? 0 : changed[changed.size() / 2], "the same pass, repeated", repeatedFloor, 0,
           !changed.empty() && result.rowCount() == SeeTitles(floor).count && result.title(0) == title);
}

// The table painted a page further down each time, as a user scrolls it: cells never painted before,
// in letters drawn before. The floor draws the same cells' texts once each, cut to their cells.
void TableRepaint(const Window& window, const std::vector<BookRow>& texts)
{
    BookTable& table = window.table();
    QWidget& viewport = *table.viewport();
    const int page = std::max(1, table.rowAt(viewport.height() - 1) - table.rowAt(0));
    QImage canvas(viewport.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> repaints, floors;
    bool right = true;
    for (int step = 1; step <= 21; ++step) {
        table.scrollTo(table.model()->index(step * page, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const int top = table.rowAt(0);
        const int bottom = table.rowAt(viewport.height() - 1);
        right = right && top == step * page && bottom > top;
        repaints.push_back(Milliseconds([&] { viewport.repaint(); }));
        floors.push_back(Milliseconds([&] {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            painter.setFont(table.font());
            for (int row = top; row <= bottom; ++row)
                for (int column = 0; column < BookTableModel::ColumnCount; ++column) {
                    const QRect cell = table.visualRect(table.model()->index(row, column));
                    painter.setClipRect(cell);
                    painter.drawText(
                        cell, Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromStdString(
                            texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]));
                }
        }));
    }
    std::sort(repaints.begin(), repaints.end());
    std::sort(floors.begin(), floors.end());
    Report("table repaint, a page further down each time", static_cast<long long>(texts.size()), "ms",
           repaints[repaints.size() / 2], "the same cells' texts drawn once each", floors[floors.size() / 2],
           0, right);
}

void Paste(long long rows)
{
    const auto texts = MakeBookRows(static_cast<std::size_t>(rows));
    const auto last = static_cast<std::size_t>(rows - 1);
    const auto pasted = [&](const Window& window) {
        return window.form->RowCount() == rows + 1 && window.model().cellText(0, 0) == texts[0][0] &&
               window.model().cellText(static_cast<int>(last), 3) == texts[last][3];
    };
    {
        SetClipboard(ClipboardText(texts));
        Window window;
        const double paste = Milliseconds([&] { window.pasteAt(0); });
        QByteArray read;
        const double floor = Milliseconds([&] { read = QGuiApplication::clipboard()->text().toUtf8(); });
        Report("paste by Ctrl+V", rows, "ms", paste, "read the clipboard text once, as UTF-8", floor,
               rows >= 100'000 ? 2 : 0, pasted(window) && !read.isEmpty());
        if (rows >= 100'000) {
            // The header's repaint with the pasted block selected, beside one cell selected.
            QWidget& header = *window.table().horizontalHeader()->viewport();
            const bool selected = window.table().selectionModel()->isSelected(
                window.model().index(static_cast<int>(rows - 1), 3));
            const double many = MedianMilliseconds(5, [&] { header.repaint(); });
            window.table().setCurrentIndex(window.model().index(0, 0));
            const double one = MedianMilliseconds(5, [&] { header.repaint(); });
            Report("header repaint, the pasted rows selected", rows, "ms", many,
                   "the same, one cell selected", one, 2,
                   selected && window.table().selectionModel()->selectedIndexes().size() == 1);
            TableRepaint(window, texts);
        }
    }
    if (rows < 100'000)
        return;
    // The same offered as UTF-8, as many programs offer it: in this process reading it is a copy.
    OfferUtf8(ClipboardText(texts));
    Window window;
    const double paste = Milliseconds([&] { window.pasteAt(0); });
    QByteArray read;
    const double floor = Milliseconds([&] {
        read = QGuiApplication::clipboard()->mimeData()->data(Utf8Form);
        read.detach();
    });
    Report("paste by Ctrl+V, offered as UTF-8", rows, "ms", paste, "copy the offered UTF-8 once", floor, 0,
           pasted(window) && !read.isEmpty());
}

void Memory(long long rows)
{
    const auto texts = MakeBookRows(static_cast<std::size_t>(rows), false);
    long long textBytes = 0;
    for (const BookRow& row : texts)
        for (const std::string& text : row)
            textBytes += static_cast<long long>(text.size());
    // The clipboard's texts are there before the paste, as when copied from another program: the growth
    // is what the window makes of them.
    const std::vector<QString> parts = ClipboardParts(texts);
    Window window;
    const long long start = StatusBytes("VmRSS");
    PasteParts(window, parts);
    window.form->Edit1->setText(QStringLiteral("15"));
    window.clickShow();
    const long long growth = StatusBytes("VmHWM") - start;
    const bool right = window.model().rowCount() == rows && window.form->Label1->result().rowCount() > 0;
    Report("peak memory growth, paste and Show", rows, "MiB", Mebibytes(growth), "the texts pasted (UTF-8)",
           Mebibytes(textBytes), 2.5, right);

    // Half the cells rewritten, as finished edits write them (each row then keeps a text of its own),
    // and Show again: what is held now, the pasted texts freed once nothing refers to them.
    for (int row = 0; row < rows; ++row)
        for (int column : {0, 1})
            window.model().setData(
                window.model().index(row, column),
                FromUtf8(texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]) +
                    QLatin1Char('!'),
                Qt::EditRole);
    window.clickShow();
    const long long held = StatusBytes("VmRSS") - start;
    Report("memory held after editing half the cells and Show", rows, "MiB", Mebibytes(held),
           "the texts pasted (UTF-8)", Mebibytes(textBytes), 0,
           window.model().cellText(rows - 1, 0) == texts[static_cast<std::size_t>(rows - 1)][0] + "!");
}

// What the C library has handed out and not had back, from its heap and in blocks of their own.
long long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Empties the history: what emptying it freed, beside what it counted. Freed within the C library's
// rounding of what was counted is a budget kept in memory, not only in the history's own count.
void ReportEmptied(const std::string& work, long long size, UndoHistory& history, bool right)
{
    const double counted = Mebibytes(static_cast<long long>(history.bytes()));
    const long long before = HeapInUse();
    history.clear();
    Report((work + ": history, freed when emptied").c_str(), size, "MiB", Mebibytes(before - HeapInUse()),
           "what the history counted", counted, 1.01, right);
}

// The undo history after many pastes over the same cells, and after all of them are undone: its own
// count of bytes beside its budget, and the process's memory beside the budget and the table; then
// what emptying it frees beside what it counted. `emptiedWhenDone` empties it after the pastes
// instead, in a process of its own, and tells only that.
void UndoMemory(const char* work, long long size, const std::string& clipboard, int expectedRows,
                bool emptiedWhenDone = false)
{
    Window window;
    UndoHistory& history = window.table().undoStack();
    OfferUtf8(clipboard);
    const long long start = StatusBytes("VmRSS");
    constexpr int pastes = 100;
    for (int paste = 0; paste < pastes; ++paste)
        window.pasteAt(0);
    QGuiApplication::clipboard()->clear();
    const double budget = Mebibytes(static_cast<long long>(history.budget()));
    const double table = Mebibytes(static_cast<long long>(window.model().storedBytes()));
    const bool right = window.model().rowCount() == expectedRows && history.count() > 0;
    const auto report = [&](const std::string& when) {
        Report((std::string(work) + when + ": history").c_str(), size, "MiB",
               Mebibytes(static_cast<long long>(history.bytes())), "its budget", budget, 1, right);
        Report((std::string(work) + when + ": memory growth").c_str(), size, "MiB",
               Mebibytes(StatusBytes("VmRSS") - start), "the budget and the table's texts", budget + table, 0,
               right);
    };
    if (emptiedWhenDone) {
        ReportEmptied(work, size, history, right);
        return;
    }
    report("");
    while (history.canUndo())
        window.table().undoStack().undo();
    window.settle();
    report(", all undone");
    ReportEmptied(std::string(work) + ", all undone", size, history, right);
} // A paste of text that the table cannot take whole: rejected past the row limit, or cut to the columns.
void BoundedPaste(const char* work, const std::string& text, bool rejected)
{
    const long long textBytes = static_cast<long long>(text.size());
    Window window;
    window.model().setData(window.model().index(0, 0), QStringLiteral("keep"), Qt::EditRole);
    const long long start = StatusBytes("VmRSS");
    SetClipboard(text);
    const long long clipboard = StatusBytes("VmRSS") - start;
    const double paste = Milliseconds([&] { window.pasteAt(0); });
    const long long growth = StatusBytes("VmHWM") - start;
    QByteArray read;
    const double floor = Milliseconds([&] { read = QGuiApplication::clipboard()->text().toUtf8(); });
    const bool right = !read.isEmpty() && (rejected ? window.messages == 1 && window.form->RowCount() == 2 &&
                                                          window.model().cellText(0, 0) == "keep"
                                                    : window.messages == 0 && window.form->RowCount() == 2);
    Report(work, textBytes, "ms", paste, "read the clipboard text once, as UTF-8", floor, 0, right);
    Report(work, textBytes, "MiB", static_cast<double>(growth) / (1 << 20), "2x the clipboard text",
           2.0 * static_cast<double>(clipboard) / (1 << 20), 1, right);
}

// A full cell: as many characters as a cell holds.
void LongCell(long long characters)
{
    const QString big(static_cast<qsizetype>(characters), QChar(u'Ж'));
    Window window;
    window.model().setData(window.model().index(0, 0), QStringLiteral("Мастер и Маргарита"), Qt::EditRole);
    const double floor = MedianMilliseconds(5, [&] { window.table().viewport()->repaint(); });
    window.model().setData(window.model().index(0, 0), big, Qt::EditRole);
    const double repaint = MedianMilliseconds(5, [&] { window.table().viewport()->repaint(); });
    const bool right = window.model().cellText(0, 0).size() == static_cast<std::size_t>(characters * 2);
    Report("table repaint, one full cell", characters, "ms", repaint, "the same with a short cell", floor, 0,
           right);

    window.model().setData(window.model().index(0, 2), QStringLiteral("2010"), Qt::EditRole);
    window.form->Edit1->setText(QStringLiteral("10"));
    window.clickShow();
    const double listRepaint = MedianMilliseconds(5, [&] { window.form->Label1->viewport()->repaint(); });
    window.model().setData(window.model().index(0, 0), QStringLiteral("Мастер и Маргарита"), Qt::EditRole);
    window.clickShow();
    const double listFloor = MedianMilliseconds(5, [&] { window.form->Label1->viewport()->repaint(); });
    Report("result repaint, one long title", characters, "ms", listRepaint, "the same with a short title",
           listFloor, 0, window.form->Label1->result().rowCount() == 1);
}

// Opening the editor on a cell (F2 until it is painted) and closing it again, the median of several.
double OpenEditor(Window& window, int row, bool& opened)
{
    return MedianMilliseconds(5, [&] {
        window.table().setFocus();
        window.table().setCurrentIndex(window.model().index(row, 0));
        QTest::keyClick(&window.table(), Qt::Key_F2);
        window.settle();
        opened = opened && qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        window.settle();
    });
}

// The largest cell the table holds, edited: the editor opened, and keys typed at its end (the last
// one fills the cell).
void Keystroke(long long characters)
{
    constexpr int keys = 5;
    const QString big(static_cast<qsizetype>(characters - keys), QChar(u'Ж'));
    Window window;
    window.model().setDataRowCount(2);
    window.model().setData(window.model().index(0, 0), big, Qt::EditRole);
    window.model().setData(window.model().index(1, 0), QStringLiteral("Мастер и Маргарита"), Qt::EditRole);
    bool opened = true;
    const double open = OpenEditor(window, 0, opened);
    const double openShort = OpenEditor(window, 1, opened);
    Report("opening the editor of a full cell", characters, "ms", open, "the same on a short cell", openShort,
           -100, opened && window.model().cellText(0, 0).size() == static_cast<std::size_t>(big.size()) * 2);

    window.table().setFocus();
    window.table().setCurrentIndex(window.model().index(0, 0));
    QTest::keyClick(&window.table(), Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_End);
    const double typed = MedianMilliseconds(keys, [&] {
        QTest::keyClick(editor, Qt::Key_B);
        window.settle();
    });
    const bool right =
        window.model().cellText(0, 0).size() == static_cast<std::size_t>(big.size()) * 2 + keys;

    QLineEdit bare;
    bare.setMaxLength(std::numeric_limits<int>::max());
    bare.setText(big);
    bare.resize(130, 24);
    bare.show();
    bare.setFocus();
    QTest::keyClick(&bare, Qt::Key_End);
    QCoreApplication::processEvents();
    const double floor = MedianMilliseconds(keys, [&] {
        QTest::keyClick(&bare, Qt::Key_B);
        QCoreApplication::processEvents();
        bare.repaint();
    });
    Report("keystroke in a full cell's editor", characters, "ms", typed, "a bare line edit, same text", floor,
           -100, right);
}

// The window's conversion of a Qt text to the logic's UTF-8, beside Qt's own: they must agree on
// ordinary text, and cost about the same.
void Convert(long long rows)
{
    const QString text = ToQString(ClipboardText(MakeBookRows(static_cast<std::size_t>(rows))));
    std::string ours;
    QByteArray qts;
    const double converted = MedianMilliseconds(5, [&] { ours = ToUtf8(text); });
    const double floor = MedianMilliseconds(5, [&] { qts = text.toUtf8(); });
    const bool right = ours == std::string_view(qts.constData(), static_cast<std::size_t>(qts.size()));
    Report("UTF-16 to UTF-8 (ToUtf8)", rows, "ms", converted, "Qt's QString::toUtf8", floor, 0, right);
}

} // namespace

void RunScenario(const std::string& name, long long size, int& status)
{
    status = 0;
    if (name == "show")
        Show(size);
    else if (name == "paste")
        Paste(size);
    else if (name == "memory")
        Memory(size);
    else if (name == "paste-breaks")
        BoundedPaste("paste of line breaks only", std::string(static_cast<std::size_t>(size), '\n'), true);
    else if (name == "paste-tabs")
        BoundedPaste("paste of tabs only", std::string(static_cast<std::size_t>(size), '\t'), false);
    else if (name == "paste-rows")
        BoundedPaste("paste of 10^6 rows", ClipboardText(MakeBookRows(static_cast<std::size_t>(size))), true);
    else if (name == "undo-cell" || name == "undo-cell-emptied") {
        // The largest cell in bytes: every character three bytes long.
        std::string cell;
        for (long long i = 0; i < size; ++i)
            cell += "書";
        UndoMemory("100 pastes of a full cell over one", size, cell, 1, name == "undo-cell-emptied");
    } else if (name == "undo-rows" || name == "undo-rows-emptied")
        UndoMemory("100 pastes of 10^5 rows over the same", size,
                   ClipboardText(MakeBookRows(static_cast<std::size_t>(size))), static_cast<int>(size),
                   name == "undo-rows-emptied");
    else if (name == "long-cell")
        LongCell(size);
    else if (name == "keystroke")
        Keystroke(size);
    else if (name == "convert")
        Convert(size);
    else
        status = 2;
}
