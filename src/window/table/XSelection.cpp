#include "window/table/XSelection.h"

#ifdef BOOKLIST_X_SELECTION

#include <QClipboard>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <poll.h>
#include <sys/mman.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// How long the owner may take to answer, each time it is asked (the request, then each part).
constexpr std::chrono::milliseconds AnswerTimeout{1000};
// How much of a property one request reads, in 32-bit units: 4 MB.
constexpr std::uint32_t PartLength = std::uint32_t{1} << 20;
// The room taken ahead for a text that comes in parts: owners announce less than they send, and a
// text that outgrows its room is copied. Only the pages written are ever made real, so the room costs
// address space, not memory; a larger text still grows, by copying.
constexpr std::size_t ReservedForParts = std::size_t{1} << 27;

// Makes the pages of a text's room ready ahead of the parts written into it, on a thread of its own,
// while this one waits on the X server and copies the parts: the first write to each fresh page waits
// on the system longer than the copy takes. It keeps at most PagesAhead::Ahead bytes ahead of what is
// written, so that little is made ready that the text does not use.
class PagesAhead {
public:
    static constexpr std::size_t Ahead = std::size_t{2} << 20;

    PagesAhead(char* room, std::size_t capacity) : room_(room), capacity_(capacity)
    {
        try {
            helper_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to spare: the pages are made ready as they are written.
        }
    }
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;
    ~PagesAhead() { stop(); }

    // The text is whole at `size` bytes: the pages made ready past it are given back.
    void finish(std::size_t size) noexcept
    {
        stop();
        const std::uintptr_t from = (begin() + size + Page - 1) & ~(Page - 1);
        if (from < ready_)
            ::madvise(reinterpret_cast<void*>(from), ready_ - from, MADV_DONTNEED);
    }

    // How much of the room is written now.
    void written(std::size_t size) { written_.store(size); }

private:
    static constexpr std::uintptr_t Page = 4096;

    [[nodiscard]] std::uintptr_t begin() const { return reinterpret_cast<std::uintptr_t>(room_); }

    void stop() noexcept
    {
        done_.store(true);
        if (helper_.joinable())
            helper_.join();
    }

    void run() noexcept
    {
        std::uintptr_t ready = (begin() + Page - 1) & ~(Page - 1);
        const std::uintptr_t end = (begin() + capacity_) & ~(Page - 1);
        while (!done_.load()) {
            const std::uintptr_t wanted = std::min(end, (begin() + written_.load() + Ahead) & ~(Page - 1));
            if (ready < wanted) {
                // The pages as if written, without changing what they hold.
                if (::madvise(reinterpret_cast<void*>(ready), wanted - ready, MADV_POPULATE_WRITE) != 0)
                    break;
                ready = wanted;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        ready_ = ready; // read once the thread is joined
    }

    char* room_;
    std::size_t capacity_;
    std::atomic<std::size_t> written_{0};
    std::atomic<bool> done_{false};
    std::uintptr_t ready_ = 0; // how far pages were made ready
    std::thread helper_;
};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

class SelectionReader {
public:
    SelectionReader() : connection_(xcb_connect(nullptr, &screenNumber_)) {}

    std::optional<catalogue::Text> read(xcb_window_t expectedOwner)
    {
        if (xcb_connection_has_error(connection_.get()) != 0 || !internAtoms())
            return std::nullopt;
        // The same clipboard as Qt's: one owner seen on both connections (a program started on
        // another display than this one's default reads that display's clipboard through Qt).
        const ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            connection_.get(), xcb_get_selection_owner(connection_.get(), clipboard_), nullptr));
        if (!owner || owner->owner == XCB_NONE || owner->owner != expectedOwner || !createWindow())
            return std::nullopt;

        xcb_convert_selection(connection_.get(), window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
        xcb_flush(connection_.get());
        const ReplyPtr<xcb_generic_event_t> notified = waitFor([](const xcb_generic_event_t& event) {
            return (event.response_type & 0x7F) == XCB_SELECTION_NOTIFY;
        });
        if (!notified)
            return std::nullopt;
        const auto& notify = *reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get());
        if (notify.property == XCB_NONE || notify.target != utf8_)
            return std::nullopt;

        catalogue::Text::Writer text;
        std::optional<PagesAhead> ahead; // ended before the text it prepares
        xcb_atom_t type = XCB_NONE;
        if (!takeProperty(text, type, ahead))
            return std::nullopt;
        if (type == utf8_)
            return text.finish();
        if (type != incr_)
            return std::nullopt;
        // In parts: taking the property (deleting it) asks for the next, an empty part ends the text.
        for (;;) {
            const ReplyPtr<xcb_generic_event_t> changed = waitFor([this](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                return property.atom == property_ && property.state == XCB_PROPERTY_NEW_VALUE;
            });
            const std::size_t before = text.size();
            if (!changed || !takeProperty(text, type, ahead))
                return std::nullopt;
            if (text.size() == before) {
                if (ahead)
                    ahead->finish(text.size());
                return text.finish();
            }
            if (type != utf8_)
                return std::nullopt;
        }
    }

private:
    bool internAtoms()
    {
        constexpr std::array<std::string_view, 4> names = {"CLIPBOARD", "UTF8_STRING", "INCR",
                                                           "BOOKLIST_CLIPBOARD"};
        std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
        for (std::size_t i = 0; i < names.size(); ++i)
            cookies[i] = xcb_intern_atom(connection_.get(), 0, static_cast<std::uint16_t>(names[i].size()),
                                         names[i].data());
        std::array<xcb_atom_t, names.size()> atoms{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const ReplyPtr<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(connection_.get(), cookies[i], nullptr));
            if (!reply)
                return false;
            atoms[i] = reply->atom;
        }
        clipboard_ = atoms[0];
        utf8_ = atoms[1];
        incr_ = atoms[2];
        property_ = atoms[3];
        return true;
    }

    // An unmapped window to receive the text on, told of changes to its properties (for the parts).
    bool createWindow()
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_.get());
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem == 0)
            return false;
        window_ = xcb_generate_id(connection_.get());
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        const xcb_void_cookie_t created = xcb_create_window_checked(
            connection_.get(), XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        const ReplyPtr<xcb_generic_error_t> error(xcb_request_check(connection_.get(), created));
        return !error;
    }

    // Appends the window's property to `text` and deletes it; false on an error or a property that is
    // neither bytes nor the note that the text comes in parts.
    bool takeProperty(catalogue::Text::Writer& text, xcb_atom_t& type, std::optional<PagesAhead>& ahead)
    {
        for (std::uint32_t offset = 0;;) {
            const ReplyPtr<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(connection_.get(),
                                       xcb_get_property(connection_.get(), 1, window_, property_,
                                                        XCB_GET_PROPERTY_TYPE_ANY, offset, PartLength),
                                       nullptr));
            if (!reply)
                return false;
            type = reply->type;
            if (type == incr_ && reply->format == 32) {
                try {
                    text.reserve(ReservedForParts);
                } catch (const std::bad_alloc&) {
                    // No such room to spare: the text grows as its parts come.
                }
                if (!ahead && text.capacity() > 0)
                    ahead.emplace(text.room(), text.capacity());
                return reply->bytes_after == 0;
            }
            if (type != XCB_NONE && reply->format != 8)
                return false;
            const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
            const std::size_t needed =
                text.size() + length + (offset == 0 ? static_cast<std::size_t>(reply->bytes_after) : 0);
            // Room that grows moves: nothing is made ready in it any more, and the helper is stopped
            // before it moves.
            if (ahead && needed > text.capacity())
                ahead.reset();
            if (offset == 0 && reply->bytes_after > 0)
                text.reserve(needed);
            if (ahead)
                ahead->written(text.size());
            text.append(
                std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())), length));
            // The server deletes the property once its last part is read.
            if (reply->bytes_after == 0)
                return true;
            offset += static_cast<std::uint32_t>(length) / 4;
        }
    }

    // The next event that `wanted` accepts; nothing on an error, a broken connection or no such event
    // in time.
    template <class Wanted> ReplyPtr<xcb_generic_event_t> waitFor(Wanted wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
        for (;;) {
            while (xcb_generic_event_t* next = xcb_poll_for_event(connection_.get())) {
                ReplyPtr<xcb_generic_event_t> event(next);
                if (event->response_type == 0)
                    return nullptr; // an error
                if (wanted(*event))
                    return event;
            }
            if (xcb_connection_has_error(connection_.get()) != 0)
                return nullptr;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return nullptr;
            pollfd socket{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
            if (::poll(&socket, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
                return nullptr;
        }
    }

    int screenNumber_ = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE, utf8_ = XCB_NONE, incr_ = XCB_NONE, property_ = XCB_NONE;
};

// The clipboard's owner as Qt's own connection sees it; nothing when that cannot be asked.
std::optional<xcb_window_t> QtSeenOwner()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return std::nullopt;
    const ReplyPtr<xcb_intern_atom_reply_t> clipboard(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, 9, "CLIPBOARD"), nullptr));
    if (!clipboard || clipboard->atom == XCB_NONE)
        return std::nullopt;
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, clipboard->atom), nullptr));
    if (!owner)
        return std::nullopt;
    return owner->owner;
}

} // namespace

std::optional<catalogue::Text> ReadOtherProgramsClipboardAsUtf8()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QGuiApplication::clipboard()->ownsClipboard())
        return std::nullopt;
    const std::optional<xcb_window_t> owner = QtSeenOwner();
    if (!owner || *owner == XCB_NONE)
        return std::nullopt;
    std::optional<catalogue::Text> text;
    try {
        text = SelectionReader().read(*owner);
    } catch (const std::length_error&) {
        return std::nullopt; // more than a text holds: Qt's reading decides
    }
    // As Qt reads a text: a null byte at its end is not part of it.
    if (text && text->view().ends_with('\0'))
        *text = text->slice(0, text->size() - 1);
    return text;
}

#else

std::optional<catalogue::Text> ReadOtherProgramsClipboardAsUtf8()
{
    return std::nullopt;
}

#endif
