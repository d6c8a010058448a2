// Another program's clipboard read straight from the X server (XSelection.h), under a display server
// of the test's own: the bytes come back exactly as offered, whether the owner hands them over in one
// property or in parts, and nothing comes back where Qt's reading must decide.
#include "WindowFixture.h"

#include "catalogue/Text.h"
#include "window/clipboard/PastedText.h"
#include "window/clipboard/XSelection.h"
#include "window/table/BookTableModel.h"
#include "window/text/TabularText.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// The test program started again with this argument and a file is another Qt program that owns the
// clipboard with the file's text.
constexpr std::string_view OfferAsQtProgram = "--offer-as-qt-program";

// Who offers the text. xclip hands over up to 1 MB - 1 in one property, a larger text in parts of
// 1 MB - 1; a Qt program up to 16 MB - 32 in one property, a larger text in parts of that size, so
// that the reader's requests of 4 MB end inside a property.
enum class Owner { Xclip, QtProgram };

constexpr qsizetype MB = qsizetype{1} << 20;

// The owner in parts (OwnerInParts) hands its text over in parts of an odd size, so that where one
// ends cuts a character in two; seven of them, the last short.
constexpr qsizetype PartSize = (qsizetype{128} << 10) + 7;
constexpr qsizetype InPartsSize = 6 * PartSize + 1001;
constexpr int InParts = static_cast<int>((InPartsSize + PartSize - 1) / PartSize);
// A read meant to give up does so sooner than the program's would.
constexpr std::chrono::milliseconds StallDeadline{1000};
// What a paste says when the owner did not hand its text over in time.
const QString StalledPaste =
    QStringLiteral("Программа, из которой скопирован текст, не отдала его вовремя. Ничего не вставлено.");

// `size` bytes of numbered lines ("0000042\t<word>\n"), so that a part lost, doubled or put in the
// wrong place shows as bytes that differ. A character the end cuts becomes ASCII: the text stays
// UTF-8, as a Qt program offers only UTF-8.
QByteArray Numbered(qsizetype size, const QByteArray& word)
{
    QByteArray text;
    text.reserve(size + 32);
    for (int line = 0; text.size() < size; ++line)
        text += QByteArray::number(line).rightJustified(7, '0') + '\t' + word + '\n';
    text.truncate(size);
    for (qsizetype at = text.size(); at > 0 && (static_cast<uchar>(text[at - 1]) & 0x80) != 0; --at)
        text[at - 1] = '~';
    return text;
}

// Rows of four distinct cells up to `size` bytes, one of them padded so that its line break, CR LF,
// begins at `crAt`: where xclip ends a part, the CR ends one part and the LF begins the next.
QByteArray BookRows(qsizetype size, qsizetype crAt)
{
    QByteArray text;
    for (int row = 0; text.size() < size; ++row) {
        QByteArray line = "Книга " + QByteArray::number(row) + "\tАвтор " + QByteArray::number(row % 97) +
                          '\t' + QByteArray::number(1900 + row % 115) + "\tИздатель";
        if (text.size() < crAt && text.size() + line.size() + 2 > crAt - 40)
            line += QByteArray(crAt - text.size() - line.size(), 'x');
        text += line + (text.size() + line.size() == crAt ? "\r\n" : "\n");
    }
    return text;
}

// A paste's limits from the table's first column, at most `maxRows` rows.
PastedText::Limits PasteLimits(std::size_t maxRows)
{
    return {maxRows, static_cast<std::size_t>(BookTableModel::ColumnCount), 100'000,
            static_cast<std::size_t>(BookTableModel::MaxCellCharacters)};
}

// The cells a paste read, row by row.
CellRange PastedCells(PastedText& pasted)
{
    const CellBlock cells = pasted.takeCells();
    CellRange rows(static_cast<std::size_t>(cells.rows));
    for (int r = 0; r < cells.rows; ++r)
        for (int column = 0; column < cells.columns; ++column)
            rows[static_cast<std::size_t>(r)].emplace_back(cells.at(r, column).view());
    return rows;
}

// Empty when `read` holds exactly `wanted`; else where it first differs, rather than megabytes of both.
// What the C library has handed out and not had back, from its heap and in blocks of their own.
long long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Whether that count sees this program's blocks: a sanitizer hands out its own.
bool HeapIsCounted()
{
    const long long before = HeapInUse();
    // Kept where the compiler must write it, so that the block is really taken.
    void* volatile block = std::malloc(std::size_t{1} << 20);
    const bool counted = HeapInUse() >= before + (1LL << 20);
    std::free(block);
    return counted;
}

QString Difference(const std::optional<catalogue::Text>& read, const QByteArray& wanted)
{
    if (!read)
        return QStringLiteral("nothing read, %1 bytes offered").arg(wanted.size());
    const std::string_view got = read->view();
    const std::string_view expected(wanted.constData(), static_cast<std::size_t>(wanted.size()));
    const auto differs = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first;
    const auto at = static_cast<std::size_t>(differs - got.begin());
    if (got.size() == expected.size() && at == got.size())
        return {};
    const auto byteAt = [](std::string_view bytes, std::size_t offset) {
        return offset < bytes.size()
                   ? QStringLiteral("0x%1").arg(static_cast<uchar>(bytes[offset]), 2, 16, QLatin1Char('0'))
                   : QStringLiteral("the end");
    };
    return QStringLiteral("%1 bytes read, %2 offered; first difference at byte %3: %4 read, %5 offered")
        .arg(got.size())
        .arg(expected.size())
        .arg(at)
        .arg(byteAt(got, at), byteAt(expected, at));
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// The test's own view of the display: who owns the clipboard.
struct ClipboardView {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t clipboard = XCB_NONE;

    [[nodiscard]] xcb_window_t owner() const
    {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> reply(xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, clipboard), nullptr));
        return reply ? reply->owner : XCB_NONE;
    }
};

// Waits for `done`, giving up after a while: a helper that never gets there has failed, not just
// been slow.
template <class Done> bool WaitUntil(Done done)
{
    const QDeadlineTimer deadline(20'000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        ::usleep(2'000);
    }
    return true;
}

// The deadline of the reads made while it lives; the program's own again after.
class DeadlineForReads {
public:
    explicit DeadlineForReads(std::chrono::milliseconds deadline)
        : before_(SetClipboardReadDeadline(deadline))
    {
    }
    DeadlineForReads(const DeadlineForReads&) = delete;
    DeadlineForReads& operator=(const DeadlineForReads&) = delete;
    ~DeadlineForReads() { SetClipboardReadDeadline(before_); }

private:
    std::chrono::milliseconds before_;
};

// Notes that Qt has heard of a change to `window`, and with it the server's time: it handles the event
// once the filter has seen it.
struct TimeHeard : QAbstractNativeEventFilter {
    explicit TimeHeard(xcb_window_t window) : window(window) {}
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        heard = heard || ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                          reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == window);
        return false;
    }
    xcb_window_t window;
    bool heard = false;
};

// A display server of the test's own, on a display number it picks itself, so that tests run side by
// side do not meet.
class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The display's name (":N"); empty, with `failed` told why, when it does not start.
    std::string start(std::string& failed)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            failed = "Xvfb is not installed (make test installs the xvfb package)";
            return {};
        }
        int number[2] = {-1, -1};
        if (::pipe(number) != 0) {
            failed = "no pipe for Xvfb's display number";
            return {};
        }
        const std::string fd = std::to_string(number[1]);
        const pid_t parent = ::getpid();
        // Forked rather than spawned, to be ended with the test even when it crashes: xclip and the
        // helpers then end with their display. Nothing runs on other threads yet.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(number[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO); // its notes on fonts and keymaps are not the test's
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "640x480x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(number[1]);
        if (pid_ < 0) {
            ::close(number[0]);
            failed = "cannot start Xvfb: no process to spare";
            return {};
        }
        std::string digits;
        char c = 0;
        while (::read(number[0], &c, 1) == 1 && c != '\n')
            digits += c;
        ::close(number[0]);
        if (digits.empty()) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_)
                pid_ = -1;
            failed = "Xvfb did not start (exit status " + std::to_string(WEXITSTATUS(status)) +
                     "); try: Xvfb -displayfd 1 -nolisten tcp";
            return {};
        }
        return ":" + digits;
    }

private:
    pid_t pid_ = -1;
};

// Another program that owns the clipboard with a text, ended with this object.
class OtherOwner {
public:
    OtherOwner() = default;
    OtherOwner(const OtherOwner&) = delete;
    OtherOwner& operator=(const OtherOwner&) = delete;
    ~OtherOwner() { end(); }

    // Starts it and waits until it has taken the clipboard; empty, or why it did not.
    QString start(Owner owner, const QByteArray& bytes, const ClipboardView& display)
    {
        if (!file_.open() || file_.write(bytes) != bytes.size() || !file_.flush())
            return QStringLiteral("cannot write %1").arg(file_.fileName());
        const std::string path = QFile::encodeName(file_.fileName()).toStdString();
        const std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
        const char* const name = owner == Owner::Xclip ? "xclip" : "this test as a Qt program";
        std::string command[] = {"xclip", "-selection", "clipboard", "-quiet", "-i", path};
        if (owner == Owner::QtProgram) {
            command[0] = self;
            command[1] = OfferAsQtProgram;
            command[2] = path;
        }
        char* argv[] = {command[0].data(),
                        command[1].data(),
                        command[2].data(),
                        owner == Owner::Xclip ? command[3].data() : nullptr,
                        owner == Owner::Xclip ? command[4].data() : nullptr,
                        owner == Owner::Xclip ? command[5].data() : nullptr,
                        nullptr};

        const xcb_window_t before = display.owner();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // xclip tells of every request it answers, even when quiet.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            return QStringLiteral("cannot start %1: %2 (make test installs xclip)")
                .arg(QLatin1String(name), QString::fromLocal8Bit(std::strerror(spawned)));
        }
        int status = 0;
        bool exited = false;
        const bool owns = WaitUntil([&] {
            exited = exited || ::waitpid(pid_, &status, WNOHANG) == pid_;
            const xcb_window_t now = display.owner();
            return exited || (now != XCB_NONE && now != before);
        });
        if (exited) {
            pid_ = -1;
            return QStringLiteral("%1 exited (status %2) before it took the clipboard")
                .arg(QLatin1String(name))
                .arg(WEXITSTATUS(status));
        }
        if (!owns)
            return QStringLiteral("%1 did not take the clipboard").arg(QLatin1String(name));
        // Qt hears that the test's program no longer owns it, as the window would before a paste.
        if (!WaitUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); }))
            return QStringLiteral("Qt still owns the clipboard after %1 took it").arg(QLatin1String(name));
        return {};
    }

    // Stops it answering, and lets it go on.
    void pause() const { ::kill(pid_, SIGSTOP); }
    void resume() const { ::kill(pid_, SIGCONT); }

    void end()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL); // ends it even when paused
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    QTemporaryFile file_;
    pid_t pid_ = -1;
};

// The helper: a Qt program that owns the clipboard with the text of `path` until it is ended.
int OfferAsQtProgramMain(int argc, char** argv, const char* path)
{
    QGuiApplication application(argc, argv);
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
    return QGuiApplication::exec();
}

// A program that owns the clipboard with a text it always hands over in parts of a size of its
// choosing, on a connection and a thread of its own, so that the test can stop it partway through
// the text and let it go on, or have it trickle its parts. Each request is served apart from the
// others, as it comes. It fails as a careless owner does: an error from the server, such as a part
// put on a window no longer there, makes it give the clipboard up.
class OwnerInParts {
public:
    OwnerInParts(QByteArray text, qsizetype partSize) : text_(std::move(text)), partSize_(partSize) {}
    OwnerInParts(const OwnerInParts&) = delete;
    OwnerInParts& operator=(const OwnerInParts&) = delete;
    ~OwnerInParts()
    {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                quit_ = true;
            }
            wake();
            thread_.join();
        }
        if (connection_ != nullptr)
            xcb_disconnect(connection_);
        if (wake_ >= 0)
            ::close(wake_);
    }

    // Takes the clipboard and waits until Qt has heard; empty, or why it did not.
    QString start(const ClipboardView& display)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (xcb_connection_has_error(connection_) != 0 || wake_ < 0)
            return QStringLiteral("the owner in parts cannot reach the display");
        const std::array<std::string_view, 4> names = {"CLIPBOARD", "UTF8_STRING", "INCR", "TARGETS"};
        std::array<xcb_atom_t*, 4> atoms = {&clipboard_, &utf8_, &incr_, &targets_};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data()),
                nullptr));
            if (!atom)
                return QStringLiteral("the owner in parts cannot intern %1").arg(QLatin1String(names[i]));
            *atoms[i] = atom->atom;
        }
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_,
                          xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        if (!WaitUntil([&] { return display.owner() == window_; }))
            return QStringLiteral("the owner in parts did not take the clipboard");
        thread_ = std::thread([this] { serve(); });
        if (!WaitUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); }))
            return QStringLiteral("Qt still owns the clipboard after the owner in parts took it");
        return {};
    }

    // The parts of text the whole text comes in, the empty one that ends it not counted.
    [[nodiscard]] int parts() const { return static_cast<int>((text_.size() + partSize_ - 1) / partSize_); }
    [[nodiscard]] xcb_window_t window() const { return window_; }

    // The next request for the text is held once the reader has taken `part` parts (0: once it has
    // taken the note that the text comes in parts), until goOn(); then it goes on to the end.
    void stopAfter(int part)
    {
        const std::lock_guard lock(mutex_);
        stopAfter_ = part;
        goOn_ = false;
    }
    void goOn()
    {
        {
            const std::lock_guard lock(mutex_);
            goOn_ = true;
        }
        wake();
    }
    // The part a request is held after; -1 while none is.
    [[nodiscard]] int stoppedAfter() const
    {
        const std::lock_guard lock(mutex_);
        return stoppedAfter_;
    }
    // How long it waits after a part is taken before it puts the next.
    void trickle(std::chrono::milliseconds gap)
    {
        {
            const std::lock_guard lock(mutex_);
            gap_ = gap;
        }
        wake();
    }
    // Parts of text taken by their readers, and texts handed over to the end, over all requests.
    [[nodiscard]] int partsTaken() const
    {
        const std::lock_guard lock(mutex_);
        return partsTaken_;
    }
    [[nodiscard]] int textsHandedOver() const
    {
        const std::lock_guard lock(mutex_);
        return textsHandedOver_;
    }
    // Why it gave the clipboard up; empty while it holds it.
    [[nodiscard]] QString failure() const
    {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    using Clock = std::chrono::steady_clock;

    // One request for the text, handed over in parts.
    struct Transfer {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        qsizetype offset = 0;
        int sent = 0;            // parts of text put
        bool putAwaiting = true; // what it put has not been taken yet
        Clock::time_point taken; // when it was
        std::optional<int> stopAfter;
    };

    void wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    }

    void serve()
    {
        for (;;) {
            const int timeout = advance();
            pollfd waits[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_, POLLIN, 0}};
            ::poll(waits, 2, timeout);
            std::uint64_t woken = 0;
            [[maybe_unused]] const auto read = ::read(wake_, &woken, sizeof woken);
            {
                const std::lock_guard lock(mutex_);
                if (quit_)
                    return;
            }
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                handle(*event);
                std::free(event);
            }
            if (xcb_connection_has_error(connection_) != 0)
                fail(QStringLiteral("its connection broke"));
        }
    }

    void handle(const xcb_generic_event_t& event)
    {
        const std::uint8_t type = event.response_type & 0x7F;
        if (event.response_type == 0) {
            const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
            fail(QStringLiteral("error %1 from the server, on resource 0x%2")
                     .arg(error.error_code)
                     .arg(error.resource_id, 0, 16));
        } else if (type == XCB_SELECTION_REQUEST) {
            request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (changed.state != XCB_PROPERTY_DELETE)
                return;
            for (Transfer& transfer : transfers_) {
                if (transfer.requestor == changed.window && transfer.property == changed.atom &&
                    transfer.putAwaiting) {
                    transfer.putAwaiting = false;
                    transfer.taken = Clock::now();
                    const std::lock_guard lock(mutex_);
                    partsTaken_ += transfer.sent > 0 ? 1 : 0;
                }
            }
        }
    }

    void request(const xcb_selection_request_event_t& asked)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = asked.time;
        notify.requestor = asked.requestor;
        notify.selection = asked.selection;
        notify.target = asked.target;
        notify.property = asked.property == XCB_NONE ? asked.target : asked.property;
        if (failed_ || asked.selection != clipboard_) {
            notify.property = XCB_NONE;
        } else if (asked.target == targets_) {
            const std::array<xcb_atom_t, 2> offered = {targets_, utf8_};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, asked.requestor, notify.property,
                                XCB_ATOM_ATOM, 32, offered.size(), offered.data());
        } else if (asked.target == utf8_) {
            // Told of the reader taking each part before the first is put.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection_, asked.requestor, XCB_CW_EVENT_MASK, &events);
            const auto size = static_cast<std::uint32_t>(text_.size());
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, asked.requestor, notify.property, incr_,
                                32, 1, &size);
            Transfer transfer;
            transfer.requestor = asked.requestor;
            transfer.property = notify.property;
            const std::lock_guard lock(mutex_);
            transfer.stopAfter = std::exchange(stopAfter_, std::nullopt);
            transfers_.push_back(transfer);
        } else {
            notify.property = XCB_NONE;
        }
        xcb_send_event(connection_, 0, asked.requestor, 0, reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
    }

    // Puts the next part of each request whose last one was taken, unless it is held or waits out
    // the gap; gives how long until the next is due, -1 for none.
    int advance()
    {
        const std::unique_lock lock(mutex_);
        const Clock::time_point now = Clock::now();
        int due = -1;
        for (auto at = transfers_.begin(); at != transfers_.end();) {
            Transfer& transfer = *at;
            if (transfer.putAwaiting || failed_) {
                ++at;
                continue;
            }
            if (transfer.stopAfter && *transfer.stopAfter == transfer.sent) {
                if (!goOn_) {
                    stoppedAfter_ = transfer.sent;
                    ++at;
                    continue;
                }
                transfer.stopAfter.reset();
                stoppedAfter_ = -1;
            }
            if (now < transfer.taken + gap_) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(transfer.taken + gap_ - now).count();
                due = due < 0 ? static_cast<int>(left) : std::min(due, static_cast<int>(left));
                ++at;
                continue;
            }
            const qsizetype length = std::min(partSize_, text_.size() - transfer.offset);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                                utf8_, 8, static_cast<std::uint32_t>(length),
                                text_.constData() + transfer.offset);
            xcb_flush(connection_);
            if (length == 0) {
                ++textsHandedOver_; // the empty part: the reader is done
                at = transfers_.erase(at);
                continue;
            }
            transfer.offset += length;
            ++transfer.sent;
            transfer.putAwaiting = true;
            ++at;
        }
        return due;
    }

    // Gives the clipboard up, as an owner that quits does.
    void fail(const QString& why)
    {
        if (failed_)
            return;
        failed_ = true;
        transfers_.clear();
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
        const std::lock_guard lock(mutex_);
        failure_ = why;
    }

    const QByteArray text_;
    const qsizetype partSize_;
    xcb_connection_t* connection_ = nullptr;
    int wake_ = -1;
    xcb_atom_t clipboard_ = XCB_NONE, utf8_ = XCB_NONE, incr_ = XCB_NONE, targets_ = XCB_NONE;
    xcb_window_t window_ = XCB_NONE;
    std::thread thread_;
    // The serving thread's own.
    std::vector<Transfer> transfers_;
    bool failed_ = false;
    // Shared with the test.
    mutable std::mutex mutex_;
    bool quit_ = false;
    std::optional<int> stopAfter_;
    bool goOn_ = false;
    int stoppedAfter_ = -1;
    std::chrono::milliseconds gap_{0};
    int partsTaken_ = 0;
    int textsHandedOver_ = 0;
    QString failure_;
};

} // namespace

Q_DECLARE_METATYPE(Owner)

class XClipboardTest : public WindowFixture {
    Q_OBJECT

private:
    ClipboardView display_;

    // Where an owner that hands its text over in parts stops answering: once the reader has taken
    // the note that the text comes in parts, its first part, one in the middle, or the last one, before
    // the empty part that ends the text.
    static void whereTheOwnerStops()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::newRow("after the note that it comes in parts") << 0;
        QTest::newRow("after the first part") << 1;
        QTest::newRow("after a middle part") << InParts / 2;
        QTest::newRow("before the empty part that ends it") << InParts;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty(),
                 "xclip is not installed (make test installs it)");
        display_.connection = xcb_connect(nullptr, nullptr);
        QVERIFY2(xcb_connection_has_error(display_.connection) == 0,
                 "cannot reach the test's display server");
        const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
            display_.connection, xcb_intern_atom(display_.connection, 0, 9, "CLIPBOARD"), nullptr));
        QVERIFY(atom);
        display_.clipboard = atom->atom;
    }
    void cleanupTestCase() { xcb_disconnect(display_.connection); }
    void cleanup()
    {
        closeWindow();
        if (QGuiApplication::clipboard()->ownsClipboard())
            QGuiApplication::clipboard()->clear();
    }

    void readGivesTheOwnersBytes_data()
    {
        QTest::addColumn<Owner>("owner");
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<QByteArray>("expected");
        const auto row = [](const char* name, Owner owner, const QByteArray& offered,
                            std::optional<QByteArray> expected = std::nullopt) {
            QTest::newRow(name) << owner << offered << expected.value_or(offered);
        };
        row("xclip, short Cyrillic and Latin, tabs, line breaks", Owner::Xclip,
            "Мастер и Маргарита\tБулгаков М. А.\t1967\r\nThe Name of the Rose\tEco\t1980\n\tЁж");
        row("xclip, bytes that are not UTF-8", Owner::Xclip,
            QByteArray("\xFF\xFE Книга \x80\xC0\xAF\t\xED\xA0\x80 Автор \xF4\x90\x80\x80\n\xE2\x82"));
        row("xclip, a NUL at the end is dropped, one inside kept", Owner::Xclip,
            QByteArray("Книга\0Автор\0", 22), QByteArray("Книга\0Автор", 21));

        row("xclip, one property, its largest (1 MB - 1)", Owner::Xclip, Numbered(MB - 1, "Книга"));
        row("xclip, parts, the last one byte (1 MB)", Owner::Xclip, Numbered(MB, "Книга"));
        row("xclip, parts, 1 MB + 1", Owner::Xclip, Numbered(MB + 1, "Книга"));
        row("xclip, two whole parts (2 MB - 2)", Owner::Xclip, Numbered(2 * MB - 2, "Книга"));
        row("xclip, six parts (5 MB + 3)", Owner::Xclip, Numbered(5 * MB + 3, "Книга"));
        row("xclip, parts, the NUL at the end the last part alone", Owner::Xclip,
            Numbered(MB - 1, "Книга") + '\0', Numbered(MB - 1, "Книга"));

        row("Qt program, one request whole (4 MB)", Owner::QtProgram, Numbered(4 * MB, "Автор"));
        row("Qt program, one byte past a request (4 MB + 1)", Owner::QtProgram,
            Numbered(4 * MB + 1, "Автор"));
        row("Qt program, parts past a request (17 MB + 3)", Owner::QtProgram, Numbered(17 * MB + 3, "Автор"));
    }
    void readGivesTheOwnersBytes()
    {
        QFETCH(Owner, owner);
        QFETCH(QByteArray, offered);
        QFETCH(QByteArray, expected);
        OtherOwner other;
        QCOMPARE(other.start(owner, offered, display_), QString());
        const long long before = HeapInUse();
        const std::optional<catalogue::Text> read = ReadOtherProgramsClipboardAsUtf8().text;
        const long long held = HeapInUse() - before;
        QCOMPARE(Difference(read, expected), QString());
        // The text holds no more than its bytes, however much room its parts were read into: what
        // the table and its undo count of it is what it costs. The connection's own bookkeeping may
        // grow a little meanwhile.
        if (HeapIsCounted())
            QVERIFY2(
                held <= static_cast<long long>(read->storageBytes()) + (64 << 10),
                qPrintable(QStringLiteral("%1 bytes held for a text of %2").arg(held).arg(read->size())));
    }

    void aTextInPartsIsPastedAsItsRows_data()
    {
        QTest::addColumn<QByteArray>("offered");
        const QByteArray rows = BookRows(3 * MB + 5, MB - 2);
        QTest::newRow("CR LF split between two parts") << rows;
        QTest::newRow("a row without a line break at the end") << rows + "Последняя\tстрока";
        QTest::newRow("a byte order mark first") << "\xEF\xBB\xBF" + rows + "Последняя\tстрока";
        QTest::newRow("a quoted cell in the last part") << rows + "\"В кавычках\tи с табуляцией\"\tкнига\n";
        // A quoted cell whose line break is the first part's last byte: the rows after it are read as
        // the whole text's, not from that line break on.
        QByteArray quoted = BookRows(MB - 64, 0);
        const QByteArray open = "\"В кавычках";
        quoted += open + QByteArray(MB - 2 - quoted.size() - open.size(), 'x') + "\nи дальше\"\tкнига\n";
        QTest::newRow("a quoted line break where the first part ends") << quoted + rows;
    }
    // A paste reads the rows of a text that comes in parts: they are those of the whole text.
    void aTextInPartsIsPastedAsItsRows()
    {
        QFETCH(QByteArray, offered);
        OtherOwner owner;
        QCOMPARE(owner.start(Owner::Xclip, offered, display_), QString());
        std::string_view text(offered.constData(), static_cast<std::size_t>(offered.size()));
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        CellRange expected = ReadTabularText(text);
        for (CellRow& row : expected)
            row.resize(BookTableModel::ColumnCount);

        // The rows read while the parts come, as a paste reads them, and then those of the text read
        // whole once more: the same.
        const PastedText::Limits limits = PasteLimits(100'000);
        PastedText::Ahead ahead(limits);
        const catalogue::Text clipboard = ClipboardText(&ahead).value_or(catalogue::Text());
        PastedText pasted(clipboard, limits, &ahead);
        QCOMPARE(pasted.outcome(), PastedText::Outcome::Read);
        const CellRange cells = PastedCells(pasted);
        QCOMPARE(cells.size(), expected.size());
        const auto differs = std::mismatch(cells.begin(), cells.end(), expected.begin()).first;
        QVERIFY2(differs == cells.end(),
                 qPrintable(QStringLiteral("row %1 differs").arg(differs - cells.begin())));
        PastedText again(clipboard, limits);
        QCOMPARE(PastedCells(again), cells);

        // Too many rows for a paste: refused, however many were read while the parts came.
        const PastedText::Limits fewer = PasteLimits(expected.size() - 1);
        PastedText::Ahead aheadOfFewer(fewer);
        const catalogue::Text clipboardAgain = ClipboardText(&aheadOfFewer).value_or(catalogue::Text());
        const PastedText tooMany(clipboardAgain, fewer, &aheadOfFewer);
        QCOMPARE(tooMany.outcome(), PastedText::Outcome::TooManyRows);
        QCOMPARE(PastedText(clipboard, fewer).outcome(), PastedText::Outcome::TooManyRows);
    }

    void bytesNotUtf8InAPartAreReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("offered");
        const QByteArray rows = BookRows(3 * MB + 5, 0);
        const QByteArray wrong = "Книга \xC3\x28\tАвтор\n";
        QTest::newRow("in the first part") << wrong + rows;
        QTest::newRow("in the last part, after its last line break") << rows + wrong.chopped(1);
        QTest::newRow("a character's bytes split by a line break") << rows.left(MB) + "\xD0\n\x9A" + rows;
    }
    // Bytes that are not UTF-8 anywhere in a text that comes in parts: the text read as the parts come
    // is the text read whole, with replacement characters where Qt puts them.
    void bytesNotUtf8InAPartAreReadAsQtReadsThem()
    {
        QFETCH(QByteArray, offered);
        OtherOwner owner;
        QCOMPARE(owner.start(Owner::Xclip, offered, display_), QString());
        const PastedText::Limits limits = PasteLimits(100'000);
        PastedText::Ahead ahead(limits);
        const catalogue::Text asTheyCame = ClipboardText(&ahead).value_or(catalogue::Text());
        const catalogue::Text whole = ClipboardText().value_or(catalogue::Text());
        QVERIFY(whole.view().find("\xEF\xBF\xBD") != std::string_view::npos);
        QVERIFY(asTheyCame.view() == whole.view());
        PastedText pasted(asTheyCame, limits, &ahead);
        PastedText again(whole, limits);
        QCOMPARE(pasted.outcome(), PastedText::Outcome::Read);
        QCOMPARE(PastedCells(pasted), PastedCells(again));
    }

    // The connection is kept from read to read, each on a window of its own: a read has the text of
    // the owner it asks, and nothing of an earlier read's.
    void eachReadHasItsOwnersText()
    {
        const QByteArray first = Numbered(MB + 1, "Книга"), second = Numbered(MB + 1, "Автор");
        {
            OtherOwner owner;
            QCOMPARE(owner.start(Owner::Xclip, first, display_), QString());
            QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, first), QString());
            QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, first), QString());
        }
        OtherOwner owner;
        QCOMPARE(owner.start(Owner::Xclip, second, display_), QString());
        QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, second), QString());
    }

    void noOwnerGivesNothingAndTheNextOwnerIsRead()
    {
        {
            OtherOwner owner;
            QCOMPARE(owner.start(Owner::Xclip, "Первая книга", display_), QString());
            QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, "Первая книга"), QString());
        }
        // Its owner gone, the clipboard has none.
        QVERIFY(WaitUntil([this] { return display_.owner() == XCB_NONE; }));
        QVERIFY(!ReadOtherProgramsClipboardAsUtf8().text);

        OtherOwner owner;
        QCOMPARE(owner.start(Owner::Xclip, "Вторая\tкнига", display_), QString());
        QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, "Вторая\tкнига"), QString());
    }

    void ownerThatDoesNotAnswerGivesNothing_data()
    {
        QTest::addColumn<Owner>("kind");
        QTest::newRow("xclip") << Owner::Xclip;
        QTest::newRow("qt program") << Owner::QtProgram;
    }

    // An owner that does not answer gives nothing, and is said to have stalled, not to be asked again.
    // Its late answer, to the read that gave up, neither ends it (its text stays on the clipboard, read
    // whole once it answers again) nor reaches the next read, of another owner's text of the same
    // size. The late answer is taken while the program waits for its user, so that the next paste
    // finds the owner free.
    void ownerThatDoesNotAnswerGivesNothing()
    {
        QFETCH(Owner, kind);
        const QByteArray late = Numbered(MB + 1, "Книга"), next = Numbered(MB + 1, "Автор");
        OtherOwner paused;
        QCOMPARE(paused.start(kind, late, display_), QString());
        const xcb_window_t pausedOwner = display_.owner();
        paused.pause();
        const OtherProgramsText stalled = ReadOtherProgramsClipboardAsUtf8();
        QVERIFY(!stalled.text && stalled.stalled);
        paused.resume();
        QTRY_VERIFY(!ClipboardReadsLeftUnanswered());
        QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, late), QString());
        QCOMPARE(display_.owner(), pausedOwner);

        OtherOwner owner;
        QCOMPARE(owner.start(Owner::Xclip, next, display_), QString());
        QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, next), QString());
    }

    void aReadStoppedMidTextKeepsNothingAndTheNextIsWhole_data() { whereTheOwnerStops(); }
    // A read whose owner stops partway through its text gives nothing and says it stalled, and keeps
    // none of the parts it took. Its window waits for the owner, whose late parts are taken off while
    // the program waits for its user: the owner goes on to the end, still owns the clipboard, and
    // hands the next read every byte.
    void aReadStoppedMidTextKeepsNothingAndTheNextIsWhole()
    {
        QFETCH(int, stopAfter);
        const QByteArray text = Numbered(InPartsSize, "Книга");
        OwnerInParts owner(text, PartSize);
        QCOMPARE(owner.start(display_), QString());
        QCOMPARE(owner.parts(), InParts);
        owner.stopAfter(stopAfter);
        {
            const DeadlineForReads soon(StallDeadline);
            const bool counted = HeapIsCounted();
            const long long before = HeapInUse();
            const OtherProgramsText read = ReadOtherProgramsClipboardAsUtf8();
            const long long held = HeapInUse() - before;
            QVERIFY(!read.text);
            QVERIFY(read.stalled);
            if (counted)
                QVERIFY2(held <= (64 << 10),
                         qPrintable(QStringLiteral("%1 bytes held after the read gave up").arg(held)));
        }
        // The read had taken every part up to where the owner stopped.
        QTRY_COMPARE(owner.stoppedAfter(), stopAfter);
        QCOMPARE(owner.partsTaken(), stopAfter);
        QVERIFY(ClipboardReadsLeftUnanswered());

        owner.goOn();
        QTRY_VERIFY(!ClipboardReadsLeftUnanswered());
        QTRY_COMPARE(owner.textsHandedOver(), 1);
        QCOMPARE(owner.partsTaken(), InParts);
        QCOMPARE(owner.failure(), QString());
        QCOMPARE(display_.owner(), owner.window());
        QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, text), QString());
        QCOMPARE(owner.textsHandedOver(), 2);
    }

    void aPasteStoppedMidTextWritesNothingAndTheNextIsWhole_data() { whereTheOwnerStops(); }
    // Through the window: a paste whose owner stops partway writes nothing, says so once, and does
    // not ask the owner again; once the owner has gone on to the end, the next paste writes every row.
    void aPasteStoppedMidTextWritesNothingAndTheNextIsWhole()
    {
        QFETCH(int, stopAfter);
        openWindow();
        if (QTest::currentTestFailed())
            return;
        fill({{QStringLiteral("Мастер и Маргарита"), QStringLiteral("Булгаков М. А.")},
              {QStringLiteral("Имя розы"), QStringLiteral("Эко У.")}});
        const QList<QStringList> before = shownRows();
        const QByteArray text = Numbered(InPartsSize, "Книга");
        OwnerInParts owner(text, PartSize);
        QCOMPARE(owner.start(display_), QString());
        owner.stopAfter(stopAfter);
        {
            const DeadlineForReads soon(StallDeadline);
            clickCell(0, 0);
            press(Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(messages, QStringList{StalledPaste});
        QCOMPARE(shownRows(), before);
        QTRY_COMPARE(owner.stoppedAfter(), stopAfter);

        owner.goOn();
        QTRY_VERIFY(!ClipboardReadsLeftUnanswered());
        QTRY_COMPARE(owner.textsHandedOver(), 1);
        QCOMPARE(owner.failure(), QString());
        QCOMPARE(display_.owner(), owner.window());
        messages.clear();
        clickCell(0, 0);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messages, QStringList());
        QCOMPARE(owner.textsHandedOver(), 2);
        QList<QStringList> expected;
        for (const CellRow& row : ReadTabularText(std::string_view(text.constData(), text.size()))) {
            QStringList cells;
            for (const std::string& cell : row)
                cells.append(QString::fromStdString(cell));
            while (cells.size() < BookTableModel::ColumnCount)
                cells.append(QString());
            expected.append(cells);
        }
        const QList<QStringList> shown = shownRows();
        QCOMPARE(shown.size(), expected.size());
        const auto differs = std::mismatch(shown.begin(), shown.end(), expected.begin()).first;
        QVERIFY2(differs == shown.end(),
                 qPrintable(QStringLiteral("row %1 differs").arg(differs - shown.begin())));
    }

    // The deadline is for the whole read: an owner that puts each part in good time after the last
    // was taken, but needs longer than the deadline for all of them, has stalled. Once it goes on at
    // once, its late parts are taken off to the end and the next read is whole.
    void anOwnerThatTricklesItsPartsStalls()
    {
        const QByteArray text = Numbered(InPartsSize, "Автор");
        OwnerInParts owner(text, PartSize);
        QCOMPARE(owner.start(display_), QString());
        owner.trickle(StallDeadline / 4);
        {
            const DeadlineForReads soon(StallDeadline);
            const OtherProgramsText read = ReadOtherProgramsClipboardAsUtf8();
            QVERIFY(!read.text);
            QVERIFY(read.stalled);
        }
        // No one wait was too long: the read had taken parts past the first.
        const int taken = owner.partsTaken();
        QVERIFY2(taken >= 2 && taken < InParts,
                 qPrintable(QStringLiteral("%1 parts of %2 taken").arg(taken).arg(InParts)));

        owner.trickle(std::chrono::milliseconds{0});
        QTRY_VERIFY(!ClipboardReadsLeftUnanswered());
        QTRY_COMPARE(owner.textsHandedOver(), 1);
        QCOMPARE(owner.failure(), QString());
        QCOMPARE(display_.owner(), owner.window());
        QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, text), QString());
    }

    // The program's own text is read as Qt holds it; once another program takes the clipboard, that
    // one's is read.
    void ownClipboardGivesNothing()
    {
        // Qt takes the clipboard at the last server time it has heard of, and the server refuses a
        // time before the clipboard's last change, an earlier case's owner's. The program hears the
        // time with each key press; here with a property changed on a window of Qt's.
        QWindow window;
        window.create();
        TimeHeard heard(static_cast<xcb_window_t>(window.winId()));
        QCoreApplication::instance()->installNativeEventFilter(&heard);
        xcb_change_property(display_.connection, XCB_PROP_MODE_REPLACE, heard.window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, 4, "time");
        xcb_flush(display_.connection);
        QVERIFY(WaitUntil([&] { return heard.heard; }));
        QCoreApplication::instance()->removeNativeEventFilter(&heard);

        const xcb_window_t before = display_.owner();
        QGuiApplication::clipboard()->setText(QStringLiteral("Своя книга"));
        // Owned on the server too, so that nothing is read for that and not for want of an owner.
        QVERIFY(WaitUntil([&] { return display_.owner() != before && display_.owner() != XCB_NONE; }));
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        QVERIFY(!ReadOtherProgramsClipboardAsUtf8().text);

        OtherOwner owner;
        QCOMPARE(owner.start(Owner::Xclip, "Чужая книга", display_), QString());
        QCOMPARE(Difference(ReadOtherProgramsClipboardAsUtf8().text, "Чужая книга"), QString());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && argv[1] == OfferAsQtProgram)
        return OfferAsQtProgramMain(argc, argv, argv[2]);
    // Listing the test functions (as ctest does) needs no display.
    const bool listing = std::any_of(argv + 1, argv + argc, [](std::string_view argument) {
        return argument == "-functions" || argument == "-datatags";
    });
    XServer server;
    if (!listing) {
        std::string failed;
        const std::string display = server.start(failed);
        if (display.empty()) {
            std::fprintf(stderr, "XClipboardTest: %s\n", failed.c_str());
            return 1;
        }
        // The reading works on X only, on the display started here.
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    int result = 0;
    {
        // The program's own application object, for the window's pastes.
        Application application(argc, argv);
        XClipboardTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result; // the server ends once the application has left it
}

#include "XClipboardTest.moc"
