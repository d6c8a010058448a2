/*
 * Decides, before any window exists, whether one should open and on which display. HandleArguments
 * answers or refuses the command line with a short-lived core application, which is gone on return
 * so that the window's application can be created. ChooseDisplay tries the displays by really
 * connecting to them and hands its decision to Qt through QT_QPA_PLATFORM, so it has to run before
 * QApplication is constructed. Wayland counts as usable only if its display answers and a Qt
 * plugin for it is on disk.
 */
#include "StartUp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A variable set to nothing, as in DISPLAY= on a command line, counts as not set.
bool IsSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

// The user's language for texts on the terminal: Russian where the locale asks for it and Qt's own
// Russian texts, loaded into `qtTexts`, are there to go with ours.
bool SpeaksRussian(QTranslator& qtTexts)
{
    // The order matters: Qt's texts are loaded only for a Russian locale, and if they are missing
    // the answer is false, so that Russian and English are not mixed. Loading does not install
    // them; that is left to the caller.
    return QLocale::system().language() == QLocale::Russian &&
           qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void SayInOneLine(const QString& text)
{
    // The converted bytes are a temporary that lives until the end of this statement, long enough
    // for fprintf.
    std::fprintf(stderr, "booklist: %s\n", text.toLocal8Bit().constData());
}

bool XDisplayAnswers()
{
    if (!IsSet(std::getenv("DISPLAY")))
        return false;
    // A connection checks what Qt's would: the server is there and lets this user in.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so failure shows only here, and
    // the object must be released either way.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// Owns one Unix socket descriptor and closes it on destruction. Copying is ruled out because two
// owners would close the same descriptor twice.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool connectTo(std::string_view path) const
    {
        sockaddr_un address{};
        // A path as long as sun_path is refused too, because the last byte must stay zero to end
        // the string: with 108 bytes of room, 107 is the longest path. A socket that could not be
        // created also ends here.
        if (fd_ < 0 || path.size() >= sizeof address.sun_path)
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

private:
    int fd_;
};

bool WaylandDisplayAnswers()
{
    // A compositor that starts the program may hand it a connected socket instead of a name.
    if (IsSet(std::getenv("WAYLAND_SOCKET")))
        return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!IsSet(name))
        return false;
    std::string path = name;
    // A plain name is looked up in the runtime folder: wayland-0 with /run/user/1000 becomes
    // /run/user/1000/wayland-0. An absolute path is taken as it is. The name is not empty here, as
    // front() requires.
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!IsSet(runtime))
            return false;
        path = std::string(runtime) + '/' + path;
    }
    // The temporary socket closes at the end of the statement, so the trial leaves no connection
    // behind.
    return Socket().connectTo(path);
}

// Whether Qt can draw on Wayland here: its Wayland platform is a separate package.
bool WaylandPlatformInstalled()
{
    // Empty entries are skipped, since one would turn into /platforms/ at the root: /a::/b gives
    // just /a and /b. Qt's own plugin folder is looked at last.
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    for (const QString& folder : folders)
        for (const char* plugin : {"libqwayland-generic.so", "libqwayland-egl.so"})
            if (QFileInfo::exists(folder + QLatin1String("/platforms/") + QLatin1String(plugin)))
                return true;
    return false;
}

QString NoDisplayText(bool russian)
{
    return russian ? QStringLiteral("нет дисплея для окна: ни DISPLAY, ни WAYLAND_DISPLAY не указывают на "
                                    "доступный дисплей")
                   : QStringLiteral("no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY "
                                    "names one that answers");
}

} // namespace

std::optional<int> HandleArguments(int argc, char* argv[])
{
    if (argc <= 1)
        return std::nullopt;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // No display is needed to answer: a core application is enough for Qt's texts. It is named as
    // the command is, wherever it was started from.
    char name[] = "booklist";
    // QCoreApplication keeps a reference to the count and the pointer to the names, so both are
    // declared before it and outlive it. It sees only the name, so Qt cannot take any of the
    // user's arguments for itself.
    int nameOnly = 1;
    char* names[] = {name, nullptr};
    QCoreApplication application(nameOnly, names);
    QTranslator qtTexts;
    const bool russian = SpeaksRussian(qtTexts);
    if (russian)
        QCoreApplication::installTranslator(&qtTexts);

    // The descriptions are translated at this moment, so the translator has to be installed
    // already.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("QCommandLineParser", "Displays help on commandline options."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("QCommandLineParser", "Displays version information."));
    bool helpAsked = false;
    // Every argument is checked before anything is printed: --version followed by an unknown word
    // gives 2 and no version. Help wins over version in either order.
    for (const QString& argument : arguments) {
        const auto is = [&](const QCommandLineOption& option) {
            // One-letter names take one dash and longer ones two, so -h and --help match while --h
            // and -help are refused.
            for (const QString& name : option.names())
                if (argument == (name.size() == 1 ? QLatin1String("-") : QLatin1String("--")) + name)
                    return true;
            return false;
        };
        if (is(help)) {
            helpAsked = true;
        } else if (!is(version)) {
            SayInOneLine(
                russian ? QStringLiteral("неизвестный аргумент «%1»; параметры перечисляет booklist --help")
                              .arg(argument)
                        : QStringLiteral("unknown argument '%1'; booklist --help lists the options")
                              .arg(argument));
            return 2;
        }
    }
    if (!helpAsked) {
        std::printf("booklist %s\n", BOOKLIST_VERSION);
        return EXIT_SUCCESS;
    }

    // The parser only composes the help text; the arguments were already judged above.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        russian ? QStringLiteral(
                      "Открывает окно с таблицей книг (название, автор, год издания, издательство) и "
                      "показывает названия книг, изданных за последние N лет: в 2014 − N году и позже. "
                      "Ничего не сохраняется.\n\n"
                      "Окну нужен дисплей: X (DISPLAY) или Wayland (WAYLAND_DISPLAY), либо платформа Qt, "
                      "заданная в QT_QPA_PLATFORM.")
                : QStringLiteral("Opens a window with a table of books (title, author, year, publisher) and "
                                 "lists the titles of those published in the last N years: in 2014 − N or "
                                 "later. Nothing is saved.\n\n"
                                 "The window needs a display: X (DISPLAY) or Wayland (WAYLAND_DISPLAY), or a "
                                 "Qt platform named in QT_QPA_PLATFORM."));
    parser.addOption(help);
    parser.addOption(version);
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return EXIT_SUCCESS;
}

bool ChooseDisplay()
{
    // Reports and returns false, so that a caller can refuse in one statement. An empty text
    // stands for the general message that no display answers.
    const auto refuse = [](const QString& text) {
        QTranslator qtTexts;
        SayInOneLine(text.isEmpty() ? NoDisplayText(SpeaksRussian(qtTexts)) : text);
        return false;
    };
    const QString named = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (named.isEmpty()) {
        const bool x = XDisplayAnswers();
        const bool wayland = WaylandDisplayAnswers();
        const bool drawsOnWayland = wayland && WaylandPlatformInstalled();
        if (x && drawsOnWayland)
            return true; // Qt picks between them, as it does for every program of the desktop
        if (x || drawsOnWayland) {
            // Only one of the two can be used, so it is named outright; otherwise Qt might try the
            // other and abort.
            qputenv("QT_QPA_PLATFORM", x ? "xcb" : "wayland");
            return true;
        }
        // X did not answer if this point is reached, so a Wayland display that does can only be
        // lacking its plugin.
        if (wayland) {
            QTranslator qtTexts;
            return refuse(
                SpeaksRussian(qtTexts)
                    ? QStringLiteral("дисплей Wayland работает, но поддержка Wayland для Qt не "
                                     "установлена (пакет qt6-wayland)")
                    : QStringLiteral("the Wayland display answers, but Qt's Wayland platform is not "
                                     "installed (package qt6-wayland)"));
        }
        return refuse({});
    }

    // A platform list, tried in its order; entries for a display that does not answer are dropped,
    // so that Qt never aborts on one.
    QStringList usable;
    const QStringList entries = named.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        // The platform is the part before the first colon; options after it stay in the entry that
        // is kept.
        const QString platform = entry.section(QLatin1Char(':'), 0, 0);
        // Only xcb and names starting with wayland, such as wayland-egl, are tried. Others, such
        // as offscreen, are kept untested.
        if (platform == QLatin1String("xcb") ? XDisplayAnswers()
            : platform.startsWith(QLatin1String("wayland"))
                ? WaylandDisplayAnswers() && WaylandPlatformInstalled()
                : true)
            usable.append(entry);
    }
    // Also reached when the variable holds nothing but semicolons.
    if (usable.isEmpty())
        return refuse({});
    // Written back only if something was dropped: wayland;xcb with just X answering becomes xcb.
    if (usable.size() != entries.size())
        qputenv("QT_QPA_PLATFORM", usable.join(QLatin1Char(';')).toLocal8Bit());
    return true;
}
