// The end-to-end benchmark: the program as users get it, under a display server of its own (Xvfb),
// each scenario in a fresh process of the program, the clipboard owned by another process (xclip, or
// as BENCH_OWNER chooses a GTK program or LibreOffice Calc),
// real key and click events sent through the XTest extension, every figure timed idle to idle: from
// the moment the event is sent until the program has done its work, painted, and waits again. The
// program tells when it waits (booklist-watched); the harness reads its clock stamps, so the figure
// does not depend on how often the harness looks. Floors are measured in the same run: reading the
// clipboard once from the X server, and one tight pass over the same text in memory.
#include "BookTexts.h"
#include "TightLoop.h"
#include "catalogue/Books.h"
#include "window/find/TextMatch.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// How long the program must stay waiting before its work counts as done. Nothing in it runs on a
// timer while it is left alone (the pointer is moved off the window, so no tool tip wakes it).
constexpr int QuietMilliseconds = 250;

long long Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// With BENCH_EACH set, each run's figures of a scenario on standard error, to take medians and ranges
// over several sittings.
void PrintEach(const std::string& scenario,
               const std::vector<std::pair<std::string, std::vector<double>>>& figures)
{
    if (std::getenv("BENCH_EACH") == nullptr)
        return;
    for (const auto& [name, values] : figures) {
        std::fprintf(stderr, "each\t%s\t%s", scenario.c_str(), name.c_str());
        for (const double value : values)
            std::fprintf(stderr, "\t%.2f", value);
        std::fprintf(stderr, "\n");
    }
}

[[noreturn]] void Fail(const std::string& why)
{
    throw std::runtime_error(why);
}

// A child process with its standard input and output on pipes (when asked), ended with its owner.
class Child {
public:
    // A piped child talks to this process on its standard input and output; any other's output goes
    // to `output` when given, else nowhere.
    Child(const std::vector<std::string>& command, const std::vector<std::string>& environment, bool piped,
          int output = -1)
    {
        std::vector<char*> argv;
        for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // This process's environment, but for the variables `environment` sets.
        std::vector<std::string> variables = environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view name = std::string_view(*variable).substr(0, std::strcspn(*variable, "="));
            if (std::none_of(environment.begin(), environment.end(), [&](const std::string& set) {
                    return set.size() > name.size() && set.compare(0, name.size(), name) == 0 &&
                           set[name.size()] == '=';
                }))
                variables.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        std::array<int, 2> in{-1, -1}, out{-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (piped) {
            if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0)
                Fail("no pipe");
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        } else {
            // A helper (the display server, xclip) talks of its work on its outputs: not the table's.
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
            if (output >= 0)
                posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
            else
                posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
        const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (piped) {
            ::close(in[0]);
            ::close(out[1]);
            toChild_ = in[1];
            fromChild_ = out[0];
        }
        if (spawned != 0)
            Fail("cannot start " + command[0] + ": " + std::strerror(spawned));
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { end(); }

    // Ends the child: its input closed first, which ends the watched program on its own; a signal if not.
    void end()
    {
        if (toChild_ >= 0)
            ::close(std::exchange(toChild_, -1));
        if (pid_ > 0) {
            for (int waited = 0; waited < 200; ++waited) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                if (waited == 100)
                    ::kill(pid_, SIGTERM);
                ::usleep(10'000);
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
            }
        }
        if (fromChild_ >= 0)
            ::close(std::exchange(fromChild_, -1));
    }
    // Waits for the child to end of itself; true when it succeeded.
    bool succeeded()
    {
        int status = 0;
        const bool ended = pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_;
        if (ended)
            pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    void endNow()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
        end();
    }
    // Whether it is still running: false once it has ended of itself.
    bool running()
    {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ > 0;
    }

    void send(const std::string& line) const
    {
        const std::string text = line + '\n';
        if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            Fail("the program does not listen");
    }
    // The next line it writes, or none within `milliseconds`.
    std::optional<std::string> line(int milliseconds)
    {
        const long long deadline = Now() + static_cast<long long>(milliseconds) * 1'000'000;
        for (;;) {
            if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            const long long left = (deadline - Now()) / 1'000'000;
            if (left < 0)
                return std::nullopt;
            pollfd ready{fromChild_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left) + 1) <= 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fromChild_, buffer, sizeof buffer);
            if (got <= 0)
                Fail("the program ended");
            buffered_.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffered_;
};

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (std::size_t end; (end = line.find('\t', begin)) != std::string::npos; begin = end + 1)
        fields.push_back(line.substr(begin, end - begin));
    fields.push_back(line.substr(begin));
    return fields;
}

// Room for a text taken once, ahead, as a careful reader takes it (owners announce less than they
// send, and a text grown as its parts come is copied again and again), in pages never touched
// before: memory that the C library hands back again may be written already, and a program that has
// just started has none such. Only the pages written become memory.
class FreshText {
public:
    static constexpr std::size_t Room = std::size_t{128} << 20;

    FreshText()
        : room_(static_cast<char*>(::mmap(nullptr, Room, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)))
    {
        if (room_ == MAP_FAILED)
            Fail("no room for the clipboard's text");
    }
    FreshText(const FreshText&) = delete;
    FreshText& operator=(const FreshText&) = delete;
    ~FreshText() { ::munmap(room_, Room); }

    void append(const char* data, std::size_t bytes)
    {
        if (bytes > Room - size_)
            Fail("a clipboard text larger than the room taken for it");
        std::memcpy(room_ + size_, data, bytes);
        size_ += bytes;
    }
    [[nodiscard]] std::string_view view() const { return {room_, size_}; }
    // Empty again, its pages kept: written before, from then on.
    void clear() { size_ = 0; }

private:
    char* room_;
    std::size_t size_ = 0;
};

// A display server of our own, on the first free display number.
class XServer {
public:
    XServer()
    {
        std::array<int, 2> number{};
        if (::pipe(number.data()) != 0)
            Fail("no pipe");
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(number[1]), "-screen",
                                                 "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                        std::vector<std::string>{}, false);
        ::close(number[1]);
        std::string digits;
        char c = 0;
        while (::read(number[0], &c, 1) == 1 && c != '\n')
            digits += c;
        ::close(number[0]);
        if (digits.empty())
            Fail("Xvfb did not start (make bench installs it)");
        name_ = ":" + digits;
        display_ = XOpenDisplay(name_.c_str());
        if (display_ == nullptr)
            Fail("cannot open " + name_);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
            Fail("the display has no XTest");
        reader_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, reader_, PropertyChangeMask);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        incr_ = XInternAtom(display_, "INCR", False);
        property_ = XInternAtom(display_, "BENCH_READ", False);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
        server_->endNow();
    }

    [[nodiscard]] const std::string& name() const { return name_; }

    void move(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XFlush(display_);
    }
    void click()
    {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }
    // A key pressed and released with `modifier` (a key symbol, or 0) held.
    void key(KeySym symbol, KeySym modifier = 0)
    {
        if (modifier != 0)
            fakeKey(modifier, true);
        fakeKey(symbol, true);
        fakeKey(symbol, false);
        if (modifier != 0)
            fakeKey(modifier, false);
        XFlush(display_);
    }
    // A key pressed, or released, alone.
    void press(KeySym symbol, bool down)
    {
        fakeKey(symbol, down);
        XFlush(display_);
    }
    // Key and button events that `key` without a modifier, or `click`, sends.
    static int Events() { return 2; }

    [[nodiscard]] Window clipboardOwner() const { return XGetSelectionOwner(display_, clipboard_); }

    // The window that has the keyboard now, and the keyboard given to a window.
    [[nodiscard]] Window focus() const
    {
        Window window = None;
        int revert = 0;
        XGetInputFocus(display_, &window, &revert);
        return window;
    }
    void focus(Window window)
    {
        XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }
    // A shown top-level window whose title holds `part`, or None. A window may go while it is looked
    // at: errors are ignored meanwhile.
    [[nodiscard]] Window shownWindowTitled(const std::string& part) const
    {
        XSync(display_, False);
        const auto handler = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        const Window found = findShownWindowTitled(part);
        XSync(display_, False);
        XSetErrorHandler(handler);
        return found;
    }
    // The window put under every other, where it covers none.
    void lower(Window window)
    {
        XLowerWindow(display_, window);
        XSync(display_, False);
    }

    // The clipboard's text read once into `text`, as a program asks for it: UTF-8, in parts when it is
    // large.
    void readClipboard(FreshText& text)
    {
        text.clear();
        XConvertSelection(display_, clipboard_, utf8_, property_, reader_, CurrentTime);
        XFlush(display_);
        XEvent event;
        do
            XNextEvent(display_, &event);
        while (event.type != SelectionNotify);
        if (event.xselection.property == None)
            return;
        Atom type = None;
        if (!takeProperty(text, type) || type != incr_)
            return;
        for (;;) {
            do
                XNextEvent(display_, &event);
            while (event.type != PropertyNotify || event.xproperty.atom != property_ ||
                   event.xproperty.state != PropertyNewValue);
            const std::size_t before = text.view().size();
            if (!takeProperty(text, type) || text.view().size() == before)
                return;
        }
    }

private:
    [[nodiscard]] Window findShownWindowTitled(const std::string& part) const
    {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = None;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0)
            return None;
        for (unsigned int i = 0; i < count && found == None; ++i) {
            XWindowAttributes attributes{};
            char* name = nullptr;
            if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable && XFetchName(display_, children[i], &name) != 0 &&
                name != nullptr) {
                if (std::string_view(name).find(part) != std::string_view::npos)
                    found = children[i];
            }
            if (name != nullptr)
                XFree(name);
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }
    void fakeKey(KeySym symbol, bool down)
    {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        if (code == 0)
            Fail("a key missing from the keymap");
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    }
    // Appends the reading window's property to `text` and deletes it, which asks for the next part.
    bool takeProperty(FreshText& text, Atom& type)
    {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, reader_, property_, 0, 0x1FFFFFFF, True, AnyPropertyType, &type,
                               &format, &items, &after, &data) != Success)
            return false;
        if (data != nullptr) {
            if (type != incr_)
                text.append(reinterpret_cast<const char*>(data),
                            items * static_cast<unsigned long>(format / 8));
            XFree(data);
        }
        return true;
    }

    std::optional<Child> server_;
    std::string name_;
    ::Display* display_ = nullptr;
    Window reader_ = 0;
    Atom clipboard_ = None, utf8_ = None, incr_ = None, property_ = None;
};

// Which program owns the clipboard (BENCH_OWNER): xclip, which offers the text as UTF8_STRING only
// (the default); gtk, a GTK 3 program (gtk-owner), and calc, LibreOffice Calc with the rows opened as a
// sheet and copied, which both offer text/plain;charset=utf-8 beside UTF8_STRING.
enum class OwnerKind { Xclip, Gtk, Calc };

OwnerKind ChosenOwner()
{
    const char* chosen = std::getenv("BENCH_OWNER");
    const std::string_view name = chosen != nullptr ? chosen : "xclip";
    if (name == "xclip")
        return OwnerKind::Xclip;
    if (name == "gtk")
        return OwnerKind::Gtk;
    if (name == "calc")
        return OwnerKind::Calc;
    Fail("no clipboard owner " + std::string(name) + " (xclip, gtk or calc)");
}

// Where the benchmark's own helpers are (gtk-owner): beside it.
std::string& HelperFolder()
{
    static std::string folder;
    return folder;
}

// Calc's profiles, one for each Calc that runs at once (two at most: an owner and a fresh one beside
// it), made on first use and removed when the benchmark ends.
class CalcProfiles {
public:
    ~CalcProfiles()
    {
        if (!folder_.empty())
            std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    std::string take()
    {
        if (folder_.empty()) {
            char folder[] = "/tmp/booklist-bench-calc-XXXXXX";
            if (::mkdtemp(folder) == nullptr)
                Fail("no folder for Calc's profiles");
            folder_ = folder;
        }
        return "file://" + folder_ + "/" + std::to_string(running_++);
    }
    void give() { --running_; }

private:
    std::string folder_;
    int running_ = 0;
};

CalcProfiles& Profiles()
{
    static CalcProfiles profiles;
    return profiles;
}

// The clipboard owned by another program (BENCH_OWNER) that holds `text` until it is ended.
class ClipboardOwner {
public:
    ClipboardOwner(XServer& display, const std::string& text) : kind_(ChosenOwner())
    {
        // Calc opens a file by its name: a table of tab-separated columns, each read as text.
        char path[] = "/tmp/booklist-bench-XXXXXX.csv";
        const int file = ::mkstemps(path, 4);
        if (file < 0)
            Fail("no temporary file");
        path_ = path;
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t wrote = ::write(file, text.data() + done, text.size() - done);
            if (wrote <= 0)
                Fail("cannot write " + path_);
            done += static_cast<std::size_t>(wrote);
        }
        ::close(file);
        const Window before = display.clipboardOwner();
        // The display alone: an owner's accessibility bridge, which GTK loads, may wake the program at
        // a time of its own after the paste (about 150 ms later, here), which is no part of the paste.
        const std::vector<std::string> environment{"DISPLAY=" + display.name(), "NO_AT_BRIDGE=1"};
        if (kind_ == OwnerKind::Xclip)
            owner_.emplace(
                std::vector<std::string>{"xclip", "-selection", "clipboard", "-quiet", "-i", path_},
                environment, false);
        else if (kind_ == OwnerKind::Gtk)
            owner_.emplace(std::vector<std::string>{HelperFolder() + "gtk-owner", path_}, environment, false);
        else
            copyInCalc(display, environment);
        const auto owned = [&] {
            return display.clipboardOwner() != before && display.clipboardOwner() != None;
        };
        for (int waited = 0; !owned(); ++waited) {
            if (waited > 1000)
                Fail("the clipboard's owner did not take the clipboard (make bench installs it)");
            ::usleep(2'000);
        }
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;
    ~ClipboardOwner()
    {
        owner_->endNow();
        if (kind_ == OwnerKind::Calc)
            Profiles().give();
        ::unlink(path_.c_str());
    }

private:
    // Calc started on the file, its rows selected from the first cell to the last and copied by keys
    // (Ctrl+Home, Ctrl+Shift+End, Ctrl+C), then put under the program's window, which gets the keyboard
    // back.
    void copyInCalc(XServer& display, const std::vector<std::string>& environment)
    {
        const Window keyboard = display.focus();
        const std::string profile = Profiles().take();
        const std::string name = path_.substr(path_.rfind('/') + 1);
        const auto start = [&] {
            owner_.emplace(
                std::vector<std::string>{
                    "/usr/lib/libreoffice/program/soffice.bin", "-env:UserInstallation=" + profile, "--calc",
                    "--norestore", "--nologo", "--nolockcheck",
                    "--infilter=Text - txt - csv (StarCalc):9,34,76,1,1/2/2/2/3/2/4/2", path_},
                environment, false);
        };
        start();
        Window calc = None;
        for (int waited = 0; (calc = display.shownWindowTitled(name)) == None; ++waited) {
            // A profile's first start ends at once, to start again with it made.
            if (!owner_->running())
                start();
            if (waited > 1200)
                Fail("Calc did not show the rows (make bench installs it)");
            ::usleep(50'000);
        }
        const Window before = display.clipboardOwner();
        for (int tries = 0; display.clipboardOwner() == before; ++tries) {
            if (tries > 20)
                Fail("Calc did not copy the rows");
            display.focus(calc);
            display.key(XK_Home, XK_Control_L);
            display.press(XK_Control_L, true);
            display.key(XK_End, XK_Shift_L);
            display.press(XK_Control_L, false);
            display.key(XK_c, XK_Control_L);
            for (int waited = 0; waited < 100 && display.clipboardOwner() == before; ++waited)
                ::usleep(10'000);
        }
        display.lower(calc);
        display.focus(keyboard);
    }

    OwnerKind kind_;
    std::string path_;
    std::optional<Child> owner_;
};

// Another program reading the clipboard once, as a user would: `xclip -o` started afresh, its output
// into memory (a file of the memory's own). Its time from the start to its end, in milliseconds, and
// what it read; nothing if it failed.
std::optional<std::pair<double, std::string>> ReadByAnotherProgram(const XServer& display)
{
    const int output = ::memfd_create("booklist-bench-read", MFD_CLOEXEC);
    if (output < 0)
        Fail("no memory file");
    const long long start = Now();
    Child reader({"xclip", "-selection", "clipboard", "-o", "-target", "UTF8_STRING"},
                 {"DISPLAY=" + display.name()}, false, output);
    const bool succeeded = reader.succeeded();
    const double took = static_cast<double>(Now() - start) / 1e6;
    std::string read(static_cast<std::size_t>(std::max<off_t>(0, ::lseek(output, 0, SEEK_END))), '\0');
    const bool whole = ::pread(output, read.data(), read.size(), 0) == static_cast<ssize_t>(read.size());
    ::close(output);
    if (!succeeded || !whole)
        return std::nullopt;
    return std::pair{took, std::move(read)};
}

struct Shown {
    long long rows = 0, listed = 0, messages = 0;
    std::string firstTitle, lastTitle, firstCell, lastCell;
    std::uint64_t cells = 0, titles = 0; // digests of every cell and every title listed
};

std::string Unescaped(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const char c = field[++i];
        text += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return text;
}

// The program under test, started fresh on the display, and what it tells of itself.
class Program {
public:
    Program(const std::string& path, XServer& display)
        : display_(display),
          process_({path}, {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY="}, true)
    {
        settle(0);
        moveAway();
    }

    // Sends `gesture`, which makes `events` key or button events, and returns the milliseconds until the
    // program waits again with all of them received.
    double timed(int events, const std::function<void()>& gesture)
    {
        const long long start = Now();
        gesture();
        inputs_ += events;
        return static_cast<double>(settle(start) - start) / 1e6;
    }
    // Sends a gesture whose time does not count.
    void untimed(int events, const std::function<void()>& gesture) { timed(events, gesture); }

    std::pair<int, int> place(const std::string& what)
    {
        const std::vector<std::string> fields = ask("place " + what, "place");
        if (fields.size() != 3 || std::stoi(fields[1]) < 0)
            Fail("no place for " + what);
        return {std::stoi(fields[1]), std::stoi(fields[2])};
    }
    // The fields of the program's answer to a request that names its kind.
    std::vector<std::string> query(const std::string& request) { return ask(request, request); }
    // Takes the program's count of the input events it has received as the count sent, once it has
    // settled: a pointer's button events can reach it twice (from the pointer and from its device), and
    // a count ahead of the one sent would end the wait for a long action before the action does.
    void resync()
    {
        settle(Now());
        inputs_ = std::max(inputs_, seen_);
    }
    void clickOn(const std::string& what)
    {
        const auto [x, y] = place(what);
        untimed(XServer::Events(), [&] {
            display_.move(x, y);
            display_.click();
        });
        moveAway();
    }
    // The pointer off the window, where no tool tip waits for it to rest.
    void moveAway()
    {
        display_.move(1279, 1023);
        settle(Now());
    }
    Shown state()
    {
        const std::vector<std::string> fields = ask("state", "state");
        if (fields.size() != 10)
            Fail("a state of " + std::to_string(fields.size()) + " fields");
        return {std::stoll(fields[1]), std::stoll(fields[2]),  std::stoll(fields[3]),
                Unescaped(fields[4]),  Unescaped(fields[5]),   Unescaped(fields[6]),
                Unescaped(fields[7]),  std::stoull(fields[8]), std::stoull(fields[9])};
    }

private:
    // Reads the program's lines until it has received every input sent and stayed waiting for the quiet
    // time; the clock stamp of its last wait after `since`, or `since` when it did nothing after it (a
    // pointer moved outside the window may not wake it at all).
    long long settle(long long since)
    {
        long long last = since;
        bool waited = seen_ >= inputs_;
        for (;;) {
            const std::optional<std::string> line = process_.line(waited ? QuietMilliseconds : 60'000);
            if (!line) {
                if (waited)
                    return last;
                Fail("the program did not become idle within a minute");
            }
            if (std::getenv("BENCH_TRACE") != nullptr)
                std::fprintf(stderr, "%lld expecting %lld: %s\n", (Now() - since) / 1000, inputs_,
                             line->c_str());
            const std::vector<std::string> fields = Fields(*line);
            if (fields.size() == 3 && fields[0] == "idle") {
                last = std::max(last, std::stoll(fields[1]));
                seen_ = std::stoll(fields[2]);
                waited = seen_ >= inputs_;
            }
        }
    }
    std::vector<std::string> ask(const std::string& request, const std::string& kind)
    {
        process_.send(request);
        for (;;) {
            const std::optional<std::string> line = process_.line(60'000);
            if (!line)
                Fail("no answer to " + request);
            std::vector<std::string> fields = Fields(*line);
            if (fields[0] == kind)
                return fields;
        }
    }

    XServer& display_;
    Child process_;
    long long inputs_ = 0; // key and button events sent
    long long seen_ = 0;   // and received, as the program last said
};

struct Row {
    std::string work;
    long long rows = 0;
    double value = 0;
    std::string floorName;
    double floor = 0;
    double goal = 0;
    bool right = true;
    std::string unit = "ms"; // what the figure and its floor count
};

struct Bench {
    XServer& display;
    std::string program;
    int runs;
    std::vector<Row> rows;
};

struct PasteTimes {
    double control = 0, paste = 0;
};

// Ctrl+V as a person presses it: Ctrl goes down well before V, so the paste's wait starts at V. A
// fresh program's first key press also loads its input method's tables, which the Ctrl press pays.
PasteTimes PasteByKeys(Program& program, XServer& display)
{
    PasteTimes times;
    times.control = program.timed(1, [&] { display.press(XK_Control_L, true); });
    times.paste = program.timed(3, [&] {
        display.key(XK_v);
        display.press(XK_Control_L, false);
    });
    return times;
}

// Pastes `text` by Ctrl+V with the current cell in column 0 of data row `row`.
void PasteAt(Program& program, XServer& display, int row, const std::string& text)
{
    const ClipboardOwner owner(display, text);
    program.clickOn("cell " + std::to_string(row));
    PasteByKeys(program, display);
}

void PasteScenario(Bench& bench, long long count)
{
    const std::vector<BookRow> books = MakeBookRows(static_cast<std::size_t>(count));
    const std::string text = ClipboardText(books);
    const std::uint64_t cells = RowsDigest(books);
    std::vector<double> controls, pastes, reads, freshReads, firstReads, firstFreshReads, otherReads;
    // The program reads the first answer of an owner that has just taken the clipboard, into memory
    // that it has never touched, as any program just started has: the goal's floor is that read. The
    // same read into memory written before, and an owner's later answers, are shown beside it.
    FreshText written;
    bool right = true;
    for (int run = 0; run < bench.runs; ++run) {
        Program program(bench.program, bench.display);
        const ClipboardOwner owner(bench.display, text);
        program.clickOn("cell 0");
        const PasteTimes times = PasteByKeys(program, bench.display);
        controls.push_back(times.control);
        pastes.push_back(times.paste);
        FreshText fresh;
        long long start = Now();
        bench.display.readClipboard(fresh);
        freshReads.push_back(static_cast<double>(Now() - start) / 1e6);
        bench.display.readClipboard(written);
        start = Now();
        bench.display.readClipboard(written);
        reads.push_back(static_cast<double>(Now() - start) / 1e6);
        const Shown shown = program.state();
        // Each of these is the first answer of an owner of its own, as the program's is.
        const auto firstAnswer = [&](FreshText& into) {
            const ClipboardOwner another(bench.display, text);
            const long long asked = Now();
            bench.display.readClipboard(into);
            return static_cast<double>(Now() - asked) / 1e6;
        };
        FreshText firstFresh;
        firstFreshReads.push_back(firstAnswer(firstFresh));
        firstReads.push_back(firstAnswer(written));
        std::optional<std::pair<double, std::string>> byXclip;
        {
            const ClipboardOwner another(bench.display, text);
            byXclip = ReadByAnotherProgram(bench.display);
            if (byXclip)
                otherReads.push_back(byXclip->first);
        }
        right = right && fresh.view() == text && firstFresh.view() == text && written.view() == text &&
                byXclip && byXclip->second == text && shown.rows == count && shown.messages == 0 &&
                shown.cells == cells && shown.firstCell == books.front()[0] &&
                shown.lastCell == books.back()[3];
    }
    PrintEach("paste:" + std::to_string(count) + (right ? "" : " WRONG"), {{"paste", pastes},
                                                                           {"read", reads},
                                                                           {"fresh", freshReads},
                                                                           {"first", firstReads},
                                                                           {"firstfresh", firstFreshReads},
                                                                           {"xclip", otherReads},
                                                                           {"ctrl", controls}});
    bench.rows.push_back(
        {"Ctrl pressed before it (a fresh program's first key)", count, Median(controls), "", 0, 0, true});
    bench.rows.push_back({"paste by Ctrl+V, from the V", count, Median(pastes),
                          "read the clipboard once, from the X server, into memory written before",
                          Median(reads), 0, right});
    bench.rows.push_back({"the same paste", count, Median(pastes), "the same read into memory never touched",
                          Median(freshReads), 0, right});
    bench.rows.push_back({"the same paste", count, Median(pastes),
                          "the same read, the first from a fresh owner, into memory written before",
                          Median(firstReads), 0, right});
    // The goals: within 2.5 times the read a fresh owner answers, into fresh memory, as the program's
    // own is, and faster than another program reading the clipboard once from a fresh owner.
    const bool large = count >= 100'000;
    bench.rows.push_back({"the same paste", count, Median(pastes),
                          "the same read, the first from a fresh owner, into memory never touched",
                          Median(firstFreshReads), large ? 2.5 : 0, right});
    bench.rows.push_back({"the same paste", count, Median(pastes),
                          "another program reading it once from a fresh owner: `xclip -o` started afresh, "
                          "into memory",
                          Median(otherReads), large ? 1.0 : 0, right});
}

// The rows as the pastes that fill a table past the paste limit: 10^5 rows each.
std::vector<std::string> PastedParts(const std::vector<BookRow>& books)
{
    constexpr std::size_t Part = 100'000;
    std::vector<std::string> parts;
    for (std::size_t first = 0; first < books.size(); first += Part)
        parts.push_back(ClipboardText(
            {books.begin() + static_cast<std::ptrdiff_t>(first),
             books.begin() + static_cast<std::ptrdiff_t>(std::min(books.size(), first + Part))}));
    return parts;
}

void ShowScenario(Bench& bench, long long count)
{
    constexpr int Years = 15;
    const std::vector<BookRow> books = MakeBookRows(static_cast<std::size_t>(count), false);
    const std::uint64_t cells = RowsDigest(books);
    // The table filled as users must past the paste limit: one paste after another below the last row,
    // which Add row makes.
    const std::vector<std::string> parts = PastedParts(books);
    // The floors' text: all of it in one piece, as it would be in memory at its best.
    std::string whole;
    for (const std::string& part : parts)
        whole += part;

    std::vector<double> firsts, repeats, firstFloors, floors;
    bool right = true;
    for (int run = 0; run < bench.runs; ++run) {
        Program program(bench.program, bench.display);
        long long row = 0;
        for (const std::string& part : parts) {
            if (row > 0)
                program.clickOn("add");
            PasteAt(program, bench.display, static_cast<int>(row), part);
            row += static_cast<long long>(std::count(part.begin(), part.end(), '\n'));
        }
        program.clickOn("years");
        program.untimed(2 * XServer::Events(), [&] {
            bench.display.key(XK_1);
            bench.display.key(XK_5);
        });
        const auto [x, y] = program.place("show");
        const auto clickShow = [&] {
            const double ms = program.timed(XServer::Events(), [&] {
                bench.display.move(x, y);
                bench.display.click();
            });
            program.moveAway();
            return ms;
        };
        firsts.push_back(clickShow());
        const auto check = [&](std::string_view floor) {
            const Shown shown = program.state();
            const TitlesSeen seen = SeeTitles(floor);
            return shown.rows == count && shown.messages == 0 && shown.cells == cells &&
                   shown.listed == seen.count && shown.titles == seen.digest &&
                   shown.firstTitle == seen.first && shown.lastTitle == seen.last;
        };
        // A floor of its own each run, whose first pass writes its titles into fresh memory as the
        // program's first Show does; the later ones reuse it, as a repeated Show may.
        TightShow tight;
        std::string_view floor;
        for (int pass = 0; pass < 4; ++pass) {
            const long long start = Now();
            floor = tight.recentTitles(whole, Years);
            (pass == 0 ? firstFloors : floors).push_back(static_cast<double>(Now() - start) / 1e6);
        }
        // The floor itself is checked against a search for each separator in turn.
        right = right && floor == RecentTitlesOfTextByMemchr(whole, Years) && check(floor);
        for (int again = 0; again < 3; ++again)
            repeats.push_back(clickShow());
        right = right && check(floor);
    }
    PrintEach("show:" + std::to_string(count) + (right ? "" : " WRONG"),
              {{"first", firsts}, {"repeated", repeats}, {"firstfloor", firstFloors}, {"floor", floors}});
    const bool million = count >= 1'000'000;
    bench.rows.push_back({"first Show", count, Median(firsts),
                          "one tight pass over the text: check years, collect titles", Median(firstFloors),
                          million ? 4.0 : 0, right});
    bench.rows.push_back({"repeated Show", count, Median(repeats), "the same pass, repeated", Median(floors),
                          million ? 3.0 : 0, right});
}

void TypeKeys(Program& program, XServer& display, const std::vector<KeySym>& keys)
{
    for (const KeySym key : keys)
        program.untimed(XServer::Events(), [&] { display.key(key); });
}

// Fills the table as users must past the paste limit: one paste after another below the last row,
// which Add row makes.
void FillTable(Program& program, XServer& display, const std::vector<std::string>& parts)
{
    long long row = 0;
    for (const std::string& part : parts) {
        if (row > 0)
            program.clickOn("add");
        PasteAt(program, display, static_cast<int>(row), part);
        row += static_cast<long long>(std::count(part.begin(), part.end(), '\n'));
    }
}

double Milliseconds(long long since)
{
    return static_cast<double>(Now() - since) / 1e6;
}

std::vector<BookRow> InOrder(const std::vector<BookRow>& books, const std::vector<std::uint32_t>& order)
{
    std::vector<BookRow> sorted;
    sorted.reserve(books.size());
    for (const std::uint32_t row : order)
        sorted.push_back(books[row]);
    return sorted;
}

// The sort floors. Titles: the same collation's sort keys made once, then a stable sort of the rows by
// them. Years: each read with the program's number check, then a stable sort of the rows by them, the
// texts that are no year after every year.
std::vector<std::uint32_t> TightTitleSort(const std::vector<BookRow>& books, double& milliseconds)
{
    const long long start = Now();
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setNumericMode(true);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(books.size());
    for (const BookRow& book : books)
        keys.push_back(
            collator.sortKey(QString::fromUtf8(book[0].data(), static_cast<qsizetype>(book[0].size()))));
    std::vector<std::uint32_t> order(books.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    milliseconds = Milliseconds(start);
    return order;
}

std::vector<std::uint32_t> TightYearSort(const std::vector<BookRow>& books, double& milliseconds)
{
    const long long start = Now();
    std::vector<std::pair<std::int64_t, std::uint32_t>> years(books.size());
    for (std::uint32_t i = 0; i < years.size(); ++i) {
        const auto year = catalogue::ReadYear(books[i][2]);
        years[i] = {year ? *year : std::int64_t{1} << 32, i};
    }
    std::stable_sort(years.begin(), years.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint32_t> order(books.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = years[i].second;
    milliseconds = Milliseconds(start);
    return order;
}

// The undo floor: rows of 32 bytes, as the table keeps them, put back through the sort's order into
// memory of their own.
double TightUnorder(const std::vector<BookRow>& books, const std::vector<std::uint32_t>& order)
{
    struct Row {
        std::string_view title, rest;
    };
    static_assert(sizeof(Row) == 32);
    std::vector<Row> sorted(books.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = {books[order[i]][0], books[order[i]][1]};
    const long long start = Now();
    std::vector<Row> rows(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        rows[order[i]] = sorted[i];
    const double milliseconds = Milliseconds(start);
    if (rows.back().title != books.back()[0])
        Fail("the undo floor put a row in the wrong place");
    return milliseconds;
}

// Sorts the rows by title with Ctrl+Shift+A, undoes it by Ctrl+Z, and sorts them by year; the undo
// step's memory is read from the history.
void SortScenario(Bench& bench, long long count)
{
    const std::vector<BookRow> books = MakeBookRows(static_cast<std::size_t>(count));
    const std::vector<std::string> parts = PastedParts(books);
    const std::uint64_t unsorted = RowsDigest(books);
    double ms = 0;
    const std::vector<std::uint32_t> titleOrder = TightTitleSort(books, ms);
    const std::uint64_t byTitle = RowsDigest(InOrder(books, titleOrder));
    const std::uint64_t byYear = RowsDigest(InOrder(books, TightYearSort(books, ms)));
    std::vector<double> titles, titleFloors, undos, undoFloors, years, yearFloors, stepBytes;
    bool right = true;
    for (int run = 0; run < bench.runs; ++run) {
        Program program(bench.program, bench.display);
        FillTable(program, bench.display, parts);
        const long long historyBefore = std::stoll(program.query("history")[1]);
        // Ctrl+Shift+A sorts by the current cell's column; the key is timed from the A.
        const auto sortByKeys = [&] {
            program.untimed(2, [&] {
                bench.display.press(XK_Control_L, true);
                bench.display.press(XK_Shift_L, true);
            });
            program.resync();
            return program.timed(4, [&] {
                bench.display.key(XK_a);
                bench.display.press(XK_Shift_L, false);
                bench.display.press(XK_Control_L, false);
            });
        };
        program.clickOn("cell 0");
        titles.push_back(sortByKeys());
        right = right && program.state().cells == byTitle;
        stepBytes.push_back(static_cast<double>(std::stoll(program.query("history")[1]) - historyBefore) /
                            static_cast<double>(count));
        program.untimed(1, [&] { bench.display.press(XK_Control_L, true); });
        program.resync();
        undos.push_back(program.timed(3, [&] {
            bench.display.key(XK_z);
            bench.display.press(XK_Control_L, false);
        }));
        right = right && program.state().cells == unsorted;
        // Undo left the current cell in the first row; two Tabs take it to the year.
        TypeKeys(program, bench.display, {XK_Tab, XK_Tab});
        years.push_back(sortByKeys());
        right = right && program.state().cells == byYear;
        TightTitleSort(books, ms);
        titleFloors.push_back(ms);
        TightYearSort(books, ms);
        yearFloors.push_back(ms);
        undoFloors.push_back(TightUnorder(books, titleOrder));
    }
    bench.rows.push_back({"sort by title, Ctrl+Shift+A", count, Median(titles),
                          "the titles' sort keys made once with the same collation, then a stable sort",
                          Median(titleFloors), 2.0, right});
    bench.rows.push_back({"undo of that sort, Ctrl+Z", count, Median(undos),
                          "the rows of 32 bytes put back through its order, into fresh memory",
                          Median(undoFloors), 2.0, right});
    bench.rows.push_back({"sort by year, Ctrl+Shift+A", count, Median(years),
                          "the years read by the program's number check, then a stable sort",
                          Median(yearFloors), 2.0, right});
    bench.rows.push_back({"memory the sort's undo step keeps", count, Median(stepBytes),
                          "the goal, 8 bytes a row", 8.0, 1.0, right, "bytes a row"});
}

// The find floor: every cell folded to one case with the program's folding, and searched.
double TightSearch(const std::vector<BookRow>& books, const std::string& needle, std::size_t& found)
{
    const long long start = Now();
    std::string folded;
    found = 0;
    for (const BookRow& book : books)
        for (const std::string& cell : book) {
            FoldCase(cell, folded);
            found += folded.find(needle) != std::string::npos;
        }
    return Milliseconds(start);
}

// Ctrl+F, then a text found only in the last row typed: the count of all matches is timed from its last
// key, then Enter, which finds it from the first row.
void FindScenario(Bench& bench, long long count)
{
    std::vector<BookRow> books = MakeBookRows(static_cast<std::size_t>(count), false);
    // The books' Latin letters have no z nor q.
    books.back()[0] += " ZQ";
    const std::vector<std::string> parts = PastedParts(books);
    std::vector<double> counts, nexts, floors;
    bool right = true;
    for (int run = 0; run < bench.runs; ++run) {
        Program program(bench.program, bench.display);
        FillTable(program, bench.display, parts);
        program.clickOn("cell 0");
        program.untimed(4, [&] { bench.display.key(XK_f, XK_Control_L); });
        TypeKeys(program, bench.display, {XK_z});
        program.resync();
        counts.push_back(program.timed(XServer::Events(), [&] { bench.display.key(XK_q); }));
        right = right && program.query("find")[1] == "Найдено: 1";
        program.resync();
        nexts.push_back(program.timed(XServer::Events(), [&] { bench.display.key(XK_Return); }));
        const std::vector<std::string> found = program.query("find");
        right = right && found[1] == "1 из 1" && std::stoll(found[2]) == count - 1 && found[3] == "0";
        std::size_t matches = 0;
        floors.push_back(TightSearch(books, "zq", matches));
        right = right && matches == 1;
    }
    const char* floor = "one tight search of every cell, folded to one case, for the same text";
    bench.rows.push_back({"count of all matches, from the last key of the text", count, Median(counts), floor,
                          Median(floors), 2.0, right});
    bench.rows.push_back({"find next, Enter, to the only match in the last row", count, Median(nexts), floor,
                          Median(floors), 2.0, right});
}

// The replace floor: the matching cells' texts written anew, each into a text of its own, the match
// replaced.
double TightRewrite(const std::vector<BookRow>& books, const std::string& from, const std::string& to)
{
    std::vector<const std::string*> cells;
    for (const BookRow& book : books)
        if (book[0].find(from) != std::string::npos)
            cells.push_back(&book[0]);
    const long long start = Now();
    std::vector<std::string> written;
    written.reserve(cells.size());
    for (const std::string* cell : cells) {
        const std::size_t at = cell->find(from);
        std::string text;
        text.reserve(cell->size() - from.size() + to.size());
        text.append(*cell, 0, at).append(to).append(*cell, at + from.size());
        written.push_back(std::move(text));
    }
    const double milliseconds = Milliseconds(start);
    if (written.size() != cells.size())
        Fail("the rewrite floor lost a cell");
    return milliseconds;
}

// A count as the program writes it, its thousands apart: 100 000.
std::string Spaced(long long count)
{
    std::string digits = std::to_string(count);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

// Ctrl+H with a text found in one title in ten, a replacement typed, and "Заменить все" clicked.
void ReplaceScenario(Bench& bench, long long count)
{
    std::vector<BookRow> books = MakeBookRows(static_cast<std::size_t>(count), false);
    std::vector<BookRow> replaced = books;
    for (std::size_t row = 0; row < books.size(); row += 10) {
        books[row][0] += " zq";
        replaced[row][0] += " ok";
    }
    const std::vector<std::string> parts = PastedParts(books);
    const std::uint64_t after = RowsDigest(replaced);
    std::vector<double> times, floors;
    bool right = true;
    for (int run = 0; run < bench.runs; ++run) {
        Program program(bench.program, bench.display);
        FillTable(program, bench.display, parts);
        program.clickOn("cell 0");
        program.untimed(4, [&] { bench.display.key(XK_h, XK_Control_L); });
        TypeKeys(program, bench.display, {XK_z, XK_q});
        program.clickOn("replacement");
        TypeKeys(program, bench.display, {XK_o, XK_k});
        const auto [x, y] = program.place("replace-all");
        program.resync();
        times.push_back(program.timed(XServer::Events(), [&] {
            bench.display.move(x, y);
            bench.display.click();
        }));
        program.moveAway();
        right = right && program.state().cells == after;
        right = right && program.query("find")[1] ==
                             "Заменено: " + Spaced(count / 10 + (count % 10 != 0)) + ". Не найдено";
        floors.push_back(TightRewrite(books, "zq", "ok"));
    }
    bench.rows.push_back({"replace all, a click on «Заменить все»", count, Median(times),
                          "the matching cells' texts written anew in a tight loop", Median(floors), 3.0,
                          right});
}

// What the harness itself adds: a key that the program does nothing with.
void IdleKeyScenario(Bench& bench)
{
    std::vector<double> times;
    Program program(bench.program, bench.display);
    // The first key a program gets also loads the keyboard's tables: not the harness's cost.
    program.untimed(XServer::Events(), [&] { bench.display.key(XK_Shift_L); });
    for (int run = 0; run < bench.runs; ++run)
        times.push_back(program.timed(XServer::Events(), [&] { bench.display.key(XK_Shift_L); }));
    bench.rows.push_back({"a key that does nothing (the harness)", 0, Median(times), "", 0, 0, true});
}

std::string Count(long long count)
{
    if (count == 0)
        return "";
    std::string digits = std::to_string(count);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " rows";
}

// The figures as one table beside their floors and goals; false when any result was wrong.
bool PrintTable(const std::vector<Row>& rows, int runs)
{
    std::printf(
        "| work | size | end to end, median of %d | floor, measured in the same run | ratio | goal |\n"
        "|---|---|---|---|---|---|\n",
        runs);
    bool allRight = true;
    for (const Row& row : rows) {
        allRight = allRight && row.right;
        const double ratio = row.floor > 0 ? row.value / row.floor : 0;
        char goal[64] = "";
        if (row.goal > 0)
            std::snprintf(goal, sizeof goal, "≤ %.1f×%s", row.goal, ratio > row.goal ? " (missed)" : "");
        if (row.floor > 0)
            std::printf("| %s | %s | %.1f %s | %.1f %s: %s | %.2f× | %s |%s\n", row.work.c_str(),
                        Count(row.rows).c_str(), row.value, row.unit.c_str(), row.floor, row.unit.c_str(),
                        row.floorName.c_str(), ratio, goal, row.right ? "" : " WRONG RESULT");
        else
            std::printf("| %s | | %.1f ms | | | |\n", row.work.c_str(), row.value);
    }
    for (const char* work : {"first Show", "repeated Show"}) {
        double small = 0, large = 0;
        for (const Row& row : rows) {
            if (row.work == work && row.rows == 10'000)
                small = row.value / 1e4;
            if (row.work == work && row.rows == 1'000'000)
                large = row.value / 1e6;
        }
        if (small > 0 && large > 0)
            std::printf(
                "\n%s per row, end to end: %.0f ns at 10^4 rows, %.0f ns at 10^6 (%.2f×; goal ≤ 1.5×%s)",
                work, small * 1e6, large * 1e6, large / small, large / small > 1.5 ? ", missed" : "");
    }
    std::printf("\n");
    if (!allRight)
        std::printf("\nSome results were wrong: the figures above measure a broken program.\n");
    return allRight;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string self(argv[0]);
    const char* runs = std::getenv("BENCH_RUNS");
    std::vector<Row> rows;
    int figures = 0;
    try {
        XServer display;
        Bench bench{display,
                    self.substr(0, self.rfind('/') + 1) + "booklist-watched",
                    runs != nullptr ? std::max(1, std::atoi(runs)) : 5,
                    {}};
        figures = bench.runs;
        HelperFolder() = self.substr(0, self.rfind('/') + 1);
        ChosenOwner();
        // Every scenario, or those named as NAME:ROWS (idle, paste, show, sort, find, replace), to look at
        // one alone.
        std::vector<std::string> chosen(argv + 1, argv + argc);
        if (chosen.empty())
            chosen = {"idle:0",     "paste:1000",  "paste:10000", "paste:100000",
                      "show:10000", "show:100000", "show:1000000"};
        if (argc == 1)
            chosen.insert(chosen.end(), {"sort:1000000", "find:1000000", "replace:1000000"});
        for (const std::string& scenario : chosen) {
            const std::string name = scenario.substr(0, scenario.find(':'));
            const long long count = std::atoll(scenario.substr(name.size() + 1).c_str());
            if (name == "idle")
                IdleKeyScenario(bench);
            else if (name == "paste")
                PasteScenario(bench, count);
            else if (name == "show")
                ShowScenario(bench, count);
            else if (name == "sort")
                SortScenario(bench, count);
            else if (name == "find")
                FindScenario(bench, count);
            else if (name == "replace")
                ReplaceScenario(bench, count);
            else
                Fail("no scenario " + scenario);
        }
        rows = std::move(bench.rows);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "end-to-end benchmark: %s\n", error.what());
        return EXIT_FAILURE;
    }
    const char* owner = std::getenv("BENCH_OWNER");
    std::printf("The clipboard's owner: %s\n\n", owner != nullptr ? owner : "xclip");
    return PrintTable(rows, figures) ? EXIT_SUCCESS : EXIT_FAILURE;
}
