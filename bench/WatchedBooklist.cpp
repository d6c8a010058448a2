// The program as users run it, with what the end-to-end benchmark needs to watch it from outside and
// nothing that changes its work: each time its event loop is about to wait, a line on standard output
//   idle <monotonic clock, ns> <input events received so far>
// and, for a line on standard input, an answer on standard output:
//   place <what> [row]  the centre of a control or of a table cell (scrolled to), in screen coordinates
//   state               what the window shows: rows, results, messages, first and last title and cell,
//                       and a digest of every cell and one of every title listed
//   find                what the find bar says, and the current cell's row and column
//   history             the bytes the undo history keeps, and its steps
// Messages are counted and answered as if OK were pressed, so that a wrong entry shows up in the
// state instead of a box that would wait for a click.
#include "BookTexts.h"
#include "window/CommandButton.h"
#include "window/QtTexts.h"
#include "window/Unit1.h"
#include "window/YearsField.h"
#include "window/find/FindBar.h"
#include "window/result/ResultList.h"
#include "window/result/ResultModel.h"
#include "window/table/BookTable.h"
#include "window/table/BookTableModel.h"
#include "window/text/Utf8.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTranslator>

#include <ctime>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

void Say(const std::string& line)
{
    const std::string text = line + '\n';
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return;
        done += static_cast<std::size_t>(wrote);
    }
}

long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Counts the key and mouse button events that come from the X server, as the program handles them,
// whether they end up in a widget or in a shortcut.
class InputCounter final : public QAbstractNativeEventFilter {
public:
    long long received = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & 0x7F;
        // Qt takes the pointer, and may take the keyboard, through the X input extension, whose
        // events come as generic events that number key and button presses as the core ones do.
        const int input = kind == XCB_GE_GENERIC
                              ? reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type
                              : kind;
        if (input >= XCB_KEY_PRESS && input <= XCB_BUTTON_RELEASE)
            ++received;
        return false;
    }
};

// Tabs and line breaks in a text as escapes, so that an answer stays one line of fields.
std::string OneField(std::string_view text)
{
    std::string field;
    for (const char c : text) {
        if (c == '\t')
            field += "\\t";
        else if (c == '\n')
            field += "\\n";
        else if (c == '\r')
            field += "\\r";
        else if (c == '\\')
            field += "\\\\";
        else
            field += c;
    }
    return field;
}

std::string Place(const QWidget* widget, QPoint local)
{
    const QPoint global = widget->mapToGlobal(local);
    return "place\t" + std::to_string(global.x()) + '\t' + std::to_string(global.y());
}

std::string Answer(TForm1& form, const std::string& request, int messages)
{
    if (request.rfind("place ", 0) == 0) {
        const std::string what = request.substr(6);
        if (what == "add")
            return Place(form.Button1, form.Button1->rect().center());
        if (what == "show")
            return Place(form.Button3, form.Button3->rect().center());
        if (what == "years")
            return Place(form.Edit1, form.Edit1->rect().center());
        if (what.rfind("header ", 0) == 0) {
            const QHeaderView& header = *form.StringGrid1->horizontalHeader();
            const int column = std::stoi(what.substr(7));
            return Place(header.viewport(),
                         QPoint(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                                header.height() / 2));
        }
        if (what == "replacement")
            return Place(form.findBar->replacementField(), form.findBar->replacementField()->rect().center());
        if (what == "replace-all")
            return Place(form.findBar->replaceAllButton(), form.findBar->replaceAllButton()->rect().center());
        if (what.rfind("cell ", 0) == 0) {
            const QModelIndex index = form.StringGrid1->cells().index(std::stoi(what.substr(5)), 0);
            form.StringGrid1->scrollTo(index);
            return Place(form.StringGrid1->viewport(), form.StringGrid1->visualRect(index).center());
        }
        return "place\t-1\t-1";
    }
    if (request == "state") {
        const BookTableModel& cells = form.StringGrid1->cells();
        const ResultModel& result = form.Label1->result();
        const int listed = result.rowCount();
        const int rows = cells.rowCount();
        Digest cellsDigest, titlesDigest;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < BookTableModel::ColumnCount; ++column)
                cellsDigest.add(cells.cellText(row, column),
                                column + 1 < BookTableModel::ColumnCount ? '\t' : '\n');
        for (int title = 0; title < listed; ++title)
            titlesDigest.add(ToUtf8(result.title(title)), '\n');
        return "state\t" + std::to_string(rows) + '\t' + std::to_string(listed) + '\t' +
               std::to_string(messages) + '\t' + OneField(listed > 0 ? ToUtf8(result.title(0)) : "") + '\t' +
               OneField(listed > 0 ? ToUtf8(result.title(listed - 1)) : "") + '\t' +
               OneField(rows > 0 ? cells.cellText(0, 0) : "") + '\t' +
               OneField(rows > 0 ? cells.cellText(rows - 1, 3) : "") + '\t' +
               std::to_string(cellsDigest.value()) + '\t' + std::to_string(titlesDigest.value());
    }
    if (request == "find") {
        const QModelIndex current = form.StringGrid1->currentIndex();
        return "find\t" + OneField(ToUtf8(form.findBar->status()->text())) + '\t' +
               std::to_string(current.row()) + '\t' + std::to_string(current.column());
    }
    if (request == "history")
        return "history\t" + std::to_string(form.StringGrid1->undoStack().bytes()) + '\t' +
               std::to_string(form.StringGrid1->undoStack().count());
    return "unknown";
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTranslator qtTexts;
    InstallRussianQtTexts(qtTexts);

    InputCounter inputs;
    application.installNativeEventFilter(&inputs);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
        Say("idle\t" + std::to_string(MonotonicNanoseconds()) + '\t' + std::to_string(inputs.received));
    });

    TForm1 Form1;
    int messages = 0;
    Form1.setMessageHandler([&](const QString&, bool) {
        ++messages;
        return MessageAnswer::Ok;
    });

    std::string pending;
    QSocketNotifier requests(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&requests, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            requests.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            Say(Answer(Form1, pending.substr(0, end), messages));
            pending.erase(0, end + 1);
        }
    });

    Form1.show();
    Form1.activateWindow();
    return QApplication::exec();
}
