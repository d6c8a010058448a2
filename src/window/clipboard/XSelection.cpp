#include "window/clipboard/XSelection.h"

#ifdef BOOKLIST_X_SELECTION

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// How long the owner may take to hand over its whole text, from the request to the last part: one
// deadline, so that an owner that stalls, or trickles its parts, holds the window no longer.
constexpr std::chrono::milliseconds ReadDeadline{3000};
std::chrono::milliseconds readDeadline = ReadDeadline; // unless a test sets a shorter one
// How much of a property one request reads, in 32-bit units: 4 MB.
constexpr std::uint32_t PartLength = std::uint32_t{1} << 20;
// The room taken ahead for a text that comes in parts: owners announce less than they send, and a
// text that outgrows its room is copied. Only the pages written are ever made real, so the room costs
// address space, not memory, and the finished text gives back what it does not use; a larger text
// still grows, by copying.
constexpr std::size_t ReservedForParts = std::size_t{1} << 27;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The program's own connection to the X server for reading the clipboard, with what every read
// needs from the server asked once.
struct ClipboardConnection {
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t clipboard = XCB_NONE, utf8 = XCB_NONE, incr = XCB_NONE, property = XCB_NONE;
    // Windows of reads that gave up while their owner may still answer. They are kept until it has:
    // an owner whose answer meets no window may fail and quit, taking its text off the clipboard for
    // every program.
    struct Abandoned {
        xcb_window_t window;
        bool inParts; // the owner has said its text comes in parts
    };
    std::vector<Abandoned> abandoned;
    // Serves their late answers between reads; on only while there are any.
    QPointer<QSocketNotifier> watch;

    [[nodiscard]] bool usable() const
    {
        return connection && xcb_connection_has_error(connection.get()) == 0 && root != XCB_NONE;
    }
};

ClipboardConnection OpenClipboardConnection()
{
    ClipboardConnection opened;
    int screenNumber = 0;
    opened.connection.reset(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* const connection = opened.connection.get();
    if (xcb_connection_has_error(connection) != 0)
        return opened;
    constexpr std::array<std::string_view, 4> names = {"CLIPBOARD", "UTF8_STRING", "INCR",
                                                       "BOOKLIST_CLIPBOARD"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data());
    std::array<xcb_atom_t, names.size()> atoms{};
    bool interned = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        interned = interned && reply;
        atoms[i] = reply ? reply->atom : XCB_NONE;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (!interned || screens.rem == 0)
        return opened;
    opened.clipboard = atoms[0];
    opened.utf8 = atoms[1];
    opened.incr = atoms[2];
    opened.property = atoms[3];
    opened.root = screens.data->root;
    return opened;
}

// A late answer to a read that gave up is taken off its window unread, so that its owner goes on to
// the end of its text rather than wait; the window goes once the owner is done with it.
void ServeLateAnswer(ClipboardConnection& kept, const xcb_generic_event_t& event)
{
    xcb_connection_t* const connection = kept.connection.get();
    const auto late = [&](xcb_window_t window) {
        return std::find_if(kept.abandoned.begin(), kept.abandoned.end(),
                            [window](const ClipboardConnection::Abandoned& a) { return a.window == window; });
    };
    const auto forget = [&](std::vector<ClipboardConnection::Abandoned>::iterator at) {
        xcb_destroy_window(connection, at->window);
        xcb_flush(connection);
        kept.abandoned.erase(at);
    };
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        const auto at = late(changed.window);
        if (at == kept.abandoned.end() || changed.atom != kept.property ||
            changed.state != XCB_PROPERTY_NEW_VALUE)
            return;
        // Its kind and size, without its bytes.
        const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, changed.window, kept.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        xcb_delete_property(connection, changed.window, kept.property);
        xcb_flush(connection);
        if (reply && reply->type == kept.incr)
            at->inParts = true;
        else if (at->inParts && (!reply || reply->bytes_after == 0))
            forget(at); // the empty part that ends a text
    } else if (type == XCB_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        const auto at = late(notify.requestor);
        // A refusal, or a text whole in one property, taken off already as it came.
        if (at != kept.abandoned.end() && (notify.property == XCB_NONE || !at->inParts))
            forget(at);
    }
}

// Late answers waiting on the connection, each served; errors and other events are not wanted.
// The watch between reads is on while windows wait for late answers.
void ServeLateAnswers(ClipboardConnection& kept)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(kept.connection.get())) {
        ServeLateAnswer(kept, *event);
        std::free(event);
    }
    if (kept.abandoned.empty()) {
        if (kept.watch)
            kept.watch->setEnabled(false);
        return;
    }
    if (!kept.watch) {
        // Owned by the application, which outlives every read.
        kept.watch =
            new QSocketNotifier(xcb_get_file_descriptor(kept.connection.get()), QSocketNotifier::Read, qApp);
        QObject::connect(kept.watch, &QSocketNotifier::activated, kept.watch,
                         [&kept] { ServeLateAnswers(kept); });
    }
    kept.watch->setEnabled(true);
}

// The connection is opened at the first read and kept, and opened again at the next read after it
// breaks. Between reads, late answers to a read that gave up are served as they come.
ClipboardConnection* Kept()
{
    static ClipboardConnection kept;
    if (!kept.usable()) {
        delete kept.watch; // watches a connection no longer there
        kept = OpenClipboardConnection();
    }
    return kept.usable() ? &kept : nullptr;
}

// One read of the clipboard, on a window of its own, made for it and destroyed after it, or kept when
// the owner may still answer: what comes late for a read that gave up never reaches the next.
class SelectionReader {
public:
    explicit SelectionReader(ClipboardConnection& kept)
        : kept_(kept), connection_(kept.connection.get()), window_(xcb_generate_id(connection_))
    {
        // Events left by earlier reads (changes to their windows, errors) are not this one's.
        ServeLateAnswers(kept_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, kept.root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;
    ~SelectionReader()
    {
        if (answered_)
            xcb_destroy_window(connection_, window_);
        else
            kept_.abandoned.push_back({window_, inParts_});
        xcb_flush(connection_);
        // What came meanwhile for earlier reads, which the watch between reads would not see.
        ServeLateAnswers(kept_);
    }

    // `qtConnection` is Qt's own, and `qtClipboard` the clipboard's atom there.
    OtherProgramsText read(xcb_connection_t* qtConnection, xcb_atom_t qtClipboard, TextInParts* parts)
    {
        deadline_ = std::chrono::steady_clock::now() + readDeadline;
        // The same clipboard as Qt's: one owner seen on both connections (a program started on
        // another display than this one's default reads that display's clipboard through Qt). Both
        // are asked, and the text asked for, before any answer is awaited: one round trip. When the
        // owners differ, or there is none, what answers the request is served late.
        const xcb_get_selection_owner_cookie_t ownAsked =
            xcb_get_selection_owner(connection_, kept_.clipboard);
        const xcb_get_selection_owner_cookie_t qtAsked = xcb_get_selection_owner(qtConnection, qtClipboard);
        xcb_convert_selection(connection_, window_, kept_.clipboard, kept_.utf8, kept_.property,
                              XCB_CURRENT_TIME);
        xcb_flush(connection_);
        answered_ = false;
        const ReplyPtr<xcb_get_selection_owner_reply_t> qtOwner(
            xcb_get_selection_owner_reply(qtConnection, qtAsked, nullptr));
        const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection_, ownAsked, nullptr));
        if (!owner || !qtOwner || owner->owner == XCB_NONE || owner->owner != qtOwner->owner)
            return {};

        const ReplyPtr<xcb_generic_event_t> notified = waitFor([this](const xcb_generic_event_t& event) {
            return (event.response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<const xcb_selection_notify_event_t&>(event).requestor == window_;
        });
        if (!notified)
            return stalled();
        const auto& notify = *reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get());
        if (notify.property == XCB_NONE) {
            answered_ = true; // refused
            return {};
        }
        if (notify.target != kept_.utf8) {
            answered_ = true; // with another kind of text, none of this read's
            return {};
        }

        catalogue::Text::Writer text;
        xcb_atom_t type = XCB_NONE;
        TextInParts* none = nullptr;
        if (!takeProperty(text, type, none))
            return {};
        // Whole, unless it comes in parts.
        answered_ = type != kept_.incr;
        inParts_ = !answered_;
        if (type == kept_.utf8)
            return {text.finish(), false};
        if (type != kept_.incr)
            return {};
        // In parts: taking the property (deleting it) asks for the next, an empty part ends the text.
        // Whoever follows the parts is told of them until the text is finished or the read ends.
        struct Followed {
            TextInParts* parts;
            ~Followed()
            {
                if (parts != nullptr)
                    parts->stopped();
            }
            void stop() { std::exchange(parts, nullptr)->stopped(); }
        } followed{text.room() != nullptr ? parts : nullptr};
        if (followed.parts != nullptr)
            followed.parts->started(text.room());
        for (;;) {
            const auto isNextPart = [this](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                return property.window == window_ && property.atom == kept_.property &&
                       property.state == XCB_PROPERTY_NEW_VALUE;
            };
            const ReplyPtr<xcb_generic_event_t> changed = waitFor(isNextPart);
            if (!changed)
                return stalled();
            const std::size_t before = text.size();
            if (!takeProperty(text, type, followed.parts))
                return {};
            if (text.size() == before) {
                answered_ = true;
                if (followed.parts != nullptr)
                    followed.stop();
                return {text.finish(), false};
            }
            if (type != kept_.utf8)
                return {};
        }
    }

private:
    // Appends the window's property to `text` and deletes it; false on an error or a property that is
    // neither bytes nor the note that the text comes in parts.
    // `parts`, when given, is told of each part written, and that the room moves before it grows.
    bool takeProperty(catalogue::Text::Writer& text, xcb_atom_t& type, TextInParts*& parts)
    {
        for (std::uint32_t offset = 0;;) {
            const ReplyPtr<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 1, window_, kept_.property,
                                                        XCB_GET_PROPERTY_TYPE_ANY, offset, PartLength),
                                       nullptr));
            if (!reply)
                return false;
            type = reply->type;
            if (type == kept_.incr && reply->format == 32) {
                try {
                    text.reserve(ReservedForParts);
                } catch (const std::bad_alloc&) {
                    // No such room to spare: the text grows as its parts come.
                }
                return reply->bytes_after == 0;
            }
            if (type != XCB_NONE && reply->format != 8)
                return false;
            const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
            const std::size_t needed =
                text.size() + length + (offset == 0 ? static_cast<std::size_t>(reply->bytes_after) : 0);
            if (parts != nullptr && needed > text.capacity())
                std::exchange(parts, nullptr)->stopped();
            if (offset == 0 && reply->bytes_after > 0)
                text.reserve(needed);
            text.append(
                std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())), length));
            if (parts != nullptr)
                parts->written(text.size());
            // The server deletes the property once its last part is read.
            if (reply->bytes_after == 0)
                return true;
            offset += static_cast<std::uint32_t>(length) / 4;
        }
    }

    // The read gave up waiting for the owner, which is not asked again.
    [[nodiscard]] static OtherProgramsText stalled() { return {std::nullopt, true}; }

    // The next event that `wanted` accepts; nothing on an error, a broken connection or no such event
    // before the read's deadline.
    template <class Wanted> ReplyPtr<xcb_generic_event_t> waitFor(Wanted wanted)
    {
        for (;;) {
            while (xcb_generic_event_t* next = xcb_poll_for_event(connection_)) {
                ReplyPtr<xcb_generic_event_t> event(next);
                if (event->response_type == 0)
                    return nullptr; // an error
                if (wanted(*event))
                    return event;
                ServeLateAnswer(kept_, *event);
            }
            if (xcb_connection_has_error(connection_) != 0)
                return nullptr;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return nullptr;
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            if (::poll(&socket, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
                return nullptr;
        }
    }

    ClipboardConnection& kept_;
    xcb_connection_t* connection_;
    xcb_window_t window_;
    bool answered_ = true; // nothing asked of the owner, or its answer is all in
    bool inParts_ = false; // the owner has said its text comes in parts
    std::chrono::steady_clock::time_point deadline_;
};

// Qt's own connection, and the clipboard's atom there, asked once; nothing when they cannot be had.
std::optional<std::pair<xcb_connection_t*, xcb_atom_t>> QtClipboard()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return std::nullopt;
    static xcb_atom_t clipboard = XCB_NONE;
    if (clipboard == XCB_NONE) {
        const ReplyPtr<xcb_intern_atom_reply_t> interned(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, 9, "CLIPBOARD"), nullptr));
        if (!interned || interned->atom == XCB_NONE)
            return std::nullopt;
        clipboard = interned->atom;
    }
    return std::pair{connection, clipboard};
}

} // namespace

OtherProgramsText ReadOtherProgramsClipboardAsUtf8(TextInParts* parts)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QGuiApplication::clipboard()->ownsClipboard())
        return {};
    const auto qt = QtClipboard();
    ClipboardConnection* const kept = qt ? Kept() : nullptr;
    if (kept == nullptr)
        return {};
    OtherProgramsText read;
    try {
        read = SelectionReader(*kept).read(qt->first, qt->second, parts);
    } catch (const std::length_error&) {
        return {}; // more than a text holds: Qt's reading decides
    }
    // As Qt reads a text: a null byte at its end is not part of it.
    if (read.text && read.text->view().ends_with('\0'))
        *read.text = read.text->slice(0, read.text->size() - 1);
    return read;
}

std::chrono::milliseconds SetClipboardReadDeadline(std::chrono::milliseconds deadline)
{
    return std::exchange(readDeadline, deadline);
}

bool ClipboardReadsLeftUnanswered()
{
    const ClipboardConnection* kept =
        QGuiApplication::platformName() == QLatin1String("xcb") ? Kept() : nullptr;
    return kept != nullptr && !kept->abandoned.empty();
}

#else

OtherProgramsText ReadOtherProgramsClipboardAsUtf8(TextInParts*)
{
    return {};
}

std::chrono::milliseconds SetClipboardReadDeadline(std::chrono::milliseconds deadline)
{
    return deadline;
}

bool ClipboardReadsLeftUnanswered()
{
    return false;
}

#endif
