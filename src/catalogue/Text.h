#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace catalogue {

// An immutable UTF-8 text, shared by reference count: copying one costs a count, not its bytes, and a
// text is never changed once made, so a copy keeps its value whatever becomes of the original. A text
// may also be a part of another (a slice), sharing its bytes; the book table keeps a row's four cells
// in one text that way. The count is not atomic: texts live on the window's one thread.
class Text {
    struct Block;

public:
    Text() noexcept = default;
    Text(std::string_view bytes) : Text(Make(bytes.size(), [&](char* out) { Copy(bytes, out); })) {}
    Text(const char* bytes) : Text(std::string_view(bytes)) {}
    Text(const std::string& bytes) : Text(std::string_view(bytes)) {}

    // A text of `size` bytes that `fill(char* out)` writes, in one allocation.
    template <class Fill> static Text Make(std::size_t size, Fill&& fill)
    {
        return MakeAtMost(size, [&](char* out) {
            fill(out);
            return size;
        });
    }
    // A text of at most `capacity` bytes in one allocation: `fill(char* out)` writes them and returns how
    // many it wrote; the room past them is given back.
    template <class Fill> static Text MakeAtMost(std::size_t capacity, Fill&& fill)
    {
        if (capacity == 0)
            return {};
        Block* block = Allocate(capacity);
        std::size_t size = 0;
        try {
            size = std::min<std::size_t>(fill(block->bytes()), capacity);
        } catch (...) {
            Free(block);
            throw;
        }
        if (size == 0) {
            Free(block);
            return {};
        }
        return Text(Fit(block, size), 0, Size(size));
    }

    // A text written part by part as the parts come, into room taken ahead: its bytes are moved only
    // when the parts outgrow that room, and the room they leave unused is given back at the end.
    class Writer {
    public:
        Writer() noexcept = default;
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        ~Writer()
        {
            if (block_ != nullptr)
                Free(block_);
        }

        // Room for `capacity` bytes in all, taken now.
        void reserve(std::size_t capacity)
        {
            if (capacity <= capacity_)
                return;
            Block* block = Allocate(capacity);
            if (block_ != nullptr) {
                Copy(std::string_view(block_->bytes(), size_), block->bytes());
                Free(block_);
            }
            block_ = block;
            capacity_ = capacity;
        }
        void append(std::string_view bytes)
        {
            if (bytes.empty())
                return;
            if (bytes.size() > capacity_ - size_)
                reserve(std::max(size_ + bytes.size(), std::min<std::size_t>(2 * capacity_, UINT32_MAX)));
            Copy(bytes, block_->bytes() + size_);
            size_ += bytes.size();
        }
        [[nodiscard]] std::size_t size() const noexcept { return size_; }
        // The room taken, written or not, for a caller that prepares its pages ahead of the writing;
        // it moves when the room grows.
        [[nodiscard]] char* room() noexcept { return block_ == nullptr ? nullptr : block_->bytes(); }
        [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }

        // The text written, holding no room past it; the writer starts anew.
        [[nodiscard]] Text finish() noexcept
        {
            Block* block = std::exchange(block_, nullptr);
            const std::size_t size = std::exchange(size_, 0);
            capacity_ = 0;
            if (block == nullptr)
                return {};
            if (size == 0) {
                Free(block);
                return {};
            }
            return Text(Fit(block, size), 0, Size(size));
        }

    private:
        Block* block_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    // Copies of texts made on helper threads while the texts' own thread waits for them. A count is not
    // atomic, so a helper changes none: it notes here each copy it makes and each text it overwrites,
    // and the texts' own thread adds and takes the counts once the helper is done (settle, or the
    // destructor). Until then a copy lives on the text it was made from, and an overwritten text lives.
    class OffThreadCopies {
    public:
        OffThreadCopies() = default;
        OffThreadCopies(const OffThreadCopies&) = delete;
        OffThreadCopies& operator=(const OffThreadCopies&) = delete;
        OffThreadCopies(OffThreadCopies&&) noexcept = default;
        OffThreadCopies& operator=(OffThreadCopies&&) = delete;
        // On the texts' own thread.
        ~OffThreadCopies() { settle(); }

        // Room, taken on the texts' own thread, for the copies of `storages` storages in turn and as
        // many overwritten (a run of texts of one storage is noted once): the helper then takes no
        // memory of its own, which its thread would keep.
        void reserve(std::size_t storages)
        {
            holds_.reserve(storages);
            releases_.reserve(storages);
        }

        // Makes `text` the bytes [offset, offset + size) of `whole`, as text = whole.slice(...) would.
        void assign(Text& text, const Text& whole, std::size_t offset, std::size_t size)
        {
            Block* block = size == 0 ? nullptr : whole.block_;
            // The room first: a text is changed only once all of it is noted.
            MakeRoom(releases_, text.block_);
            MakeRoom(holds_, block);
            Note(releases_, text.block_);
            Note(holds_, block);
            text.block_ = block;
            text.offset_ = block == nullptr ? 0 : whole.offset_ + Size(offset);
            text.size_ = block == nullptr ? 0 : Size(size);
        }

        // On the texts' own thread, once no helper makes copies any more.
        void settle() noexcept
        {
            for (const Count& hold : holds_)
                hold.block->count += hold.count;
            for (const Count& release : releases_)
                if ((release.block->count -= release.count) == 0)
                    Free(release.block);
            holds_.clear();
            releases_.clear();
        }

    private:
        struct Count {
            Block* block;
            std::uint32_t count;
        };
        static void MakeRoom(std::vector<Count>& counts, const Block* block)
        {
            if (block != nullptr && (counts.empty() || counts.back().block != block) &&
                counts.size() == counts.capacity())
                counts.reserve(std::max<std::size_t>(64, 2 * counts.capacity()));
        }
        static void Note(std::vector<Count>& counts, Block* block) noexcept
        {
            if (block == nullptr)
                return;
            if (!counts.empty() && counts.back().block == block)
                ++counts.back().count;
            else
                counts.push_back({block, 1}); // within the room made
        }

        std::vector<Count> holds_;    // copies made
        std::vector<Count> releases_; // texts overwritten
    };

    Text(const Text& other) noexcept : block_(other.block_), offset_(other.offset_), size_(other.size_)
    {
        hold();
    }
    Text(Text&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), offset_(std::exchange(other.offset_, 0)),
          size_(std::exchange(other.size_, 0))
    {
    }
    Text& operator=(const Text& other) noexcept
    {
        Text(other).swap(*this);
        return *this;
    }
    Text& operator=(Text&& other) noexcept
    {
        Text(std::move(other)).swap(*this);
        return *this;
    }
    ~Text() { release(); }

    void swap(Text& other) noexcept
    {
        std::swap(block_, other.block_);
        std::swap(offset_, other.offset_);
        std::swap(size_, other.size_);
    }

    [[nodiscard]] std::string_view view() const noexcept
    {
        return block_ == nullptr ? std::string_view() : std::string_view(block_->bytes() + offset_, size_);
    }
    operator std::string_view() const noexcept { return view(); }
    [[nodiscard]] const char* data() const noexcept { return view().data(); }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

    // The bytes [offset, offset + size) of this text, sharing them.
    [[nodiscard]] Text slice(std::size_t offset, std::size_t size) const noexcept
    {
        if (size == 0)
            return {};
        return Text(block_, offset_ + Size(offset), Size(size), true);
    }
    // The `size` bytes of the storage from where this text begins, sharing them: this text and what lies
    // after it. Nothing when they would pass the storage's end.
    [[nodiscard]] Text extendedTo(std::size_t size) const noexcept
    {
        if (block_ == nullptr || offset_ + size > block_->size)
            return {};
        return Text(block_, offset_, Size(size), true);
    }
    // The whole text this one is a slice of (itself when it is no slice).
    [[nodiscard]] Text whole() const noexcept
    {
        return block_ == nullptr ? Text() : Text(block_, 0, block_->size, true);
    }
    // Whether `part` is this text's slice at `offset`: the same bytes, not an equal copy of them.
    [[nodiscard]] bool holds(const Text& part, std::size_t offset) const noexcept
    {
        return part.empty() || (part.block_ == block_ && part.offset_ == offset_ + offset);
    }

    // The allocation this text's bytes lie in, shared by all its slices, and that allocation's size in
    // bytes: what keeping the text costs, however small the slice.
    [[nodiscard]] const void* storage() const noexcept { return block_; }
    [[nodiscard]] std::size_t storageBytes() const noexcept
    {
        return block_ == nullptr ? 0 : sizeof(Block) + block_->size;
    }

    friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }

private:
    struct Block {
        std::uint32_t count;
        std::uint32_t size;
        char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
    };

    Text(Block* block, std::uint32_t offset, std::uint32_t size, bool shared = false) noexcept
        : block_(block), offset_(offset), size_(size)
    {
        if (shared)
            hold();
    }
    // Texts are at most 4 GiB (Make refuses more); a row of the table holds at most that much in all.
    static std::uint32_t Size(std::size_t size) noexcept { return static_cast<std::uint32_t>(size); }
    static void Copy(std::string_view bytes, char* out) noexcept
    {
        if (!bytes.empty())
            std::memcpy(out, bytes.data(), bytes.size());
    }
    void hold() const noexcept
    {
        if (block_ != nullptr)
            ++block_->count;
    }
    void release() noexcept
    {
        if (block_ != nullptr && --block_->count == 0)
            Free(block_);
        block_ = nullptr;
    }
    // Room for `capacity` bytes, from the C library rather than operator new, so that Fit can give
    // back what a text leaves unused without moving its bytes.
    static Block* Allocate(std::size_t capacity)
    {
        if (capacity > UINT32_MAX)
            throw std::length_error("a text of more than 4 GiB");
        void* memory = std::malloc(sizeof(Block) + capacity);
        if (memory == nullptr)
            throw std::bad_alloc();
        return new (memory) Block{1, static_cast<std::uint32_t>(capacity)};
    }
    // The block cut to its first `size` bytes, the room past them given back: what a text counts
    // (storageBytes) is then what it holds, however much room it was written in. Cutting a block
    // leaves it in place or moves it with its bytes; should the library refuse, the room stays.
    static Block* Fit(Block* block, std::size_t size) noexcept
    {
        if (size < block->size) {
            if (void* fitted = std::realloc(block, sizeof(Block) + size))
                block = static_cast<Block*>(fitted);
        }
        block->size = Size(size);
        return block;
    }
    // Out of line: a compiler that sees the deletion beside the count of another copy of the same
    // text warns of a use after free that the count rules out.
    static void Free(Block* block) noexcept;

    Block* block_ = nullptr;
    std::uint32_t offset_ = 0;
    std::uint32_t size_ = 0;
};

} // namespace catalogue
