/*
 * Measures and trims the memory behind a block of cells, whose texts may be slices of larger
 * shared allocations. One method sums what those allocations cost, another copies texts out of the
 * ones the block barely uses, and the last drops lists that hold nothing. The two that change the
 * block leave it alone when its cells are offsets into one shared text.
 */
#include "window/table/CellBlock.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t CopiedAhead = 8;

} // namespace

std::size_t CellBlock::bytes() const
{
    std::vector<std::pair<const void*, std::size_t>> storages;
    const void* last = nullptr;
    for (const catalogue::Text& text : texts) {
        // A row's cells, and a paste's rows, lie side by side in one allocation: count it once.
        if (!text.empty() && text.storage() != last) {
            last = text.storage();
            storages.emplace_back(last, text.storageBytes());
        }
    }
    // The check above only catches neighbours. Storages met in the order A, B, A give three
    // entries, and sorting brings the equal ones together so that A is counted once.
    std::sort(storages.begin(), storages.end());
    storages.erase(std::unique(storages.begin(), storages.end()), storages.end());
    // Capacity rather than size, since reserved room is paid for too.
    std::size_t bytes = texts.capacity() * sizeof(catalogue::Text) + marks.capacity() +
                        bounds.capacity() * sizeof(std::uint32_t) + shared.storageBytes();
    for (const auto& storage : storages)
        bytes += storage.second;
    return bytes;
}

void CellBlock::keepOnlyOwnTexts()
{
    if (!bounds.empty())
        return;
    // How much of each allocation the block holds.
    std::vector<std::pair<const void*, std::size_t>> used;
    for (const catalogue::Text& text : texts) {
        if (text.empty())
            continue;
        if (!used.empty() && used.back().first == text.storage())
            used.back().second += text.size();
        else
            used.emplace_back(text.storage(), text.size());
    }
    // Sorted by allocation, so that parts of one that lay apart add up: A 10, B 5, A 20 becomes A
    // 30, B 5.
    std::sort(used.begin(), used.end());
    std::vector<std::pair<const void*, std::size_t>> merged;
    for (const auto& part : used) {
        if (!merged.empty() && merged.back().first == part.first)
            merged.back().second += part.second;
        else
            merged.push_back(part);
    }
    const auto wasteful = [&](const catalogue::Text& text) {
        if (text.empty())
            return false;
        // Each allocation has one entry, with a size above 0, so searching with 0 lands exactly on
        // it.
        const auto found = std::lower_bound(merged.begin(), merged.end(),
                                            std::pair<const void*, std::size_t>(text.storage(), 0));
        // 100 bytes held of a 1 MiB allocation are copied out (1048576 > 4296), while 3000 held of
        // 10000 stay (10000 <= 10096).
        return text.storageBytes() > 2 * found->second + 4096;
    };
    std::vector<std::size_t> moved;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (wasteful(texts[i]))
            moved.push_back(i);
    // Into texts of their own, as few as fit: each at most 1 GiB, far below what one text can hold.
    constexpr std::size_t MaxCopy = std::size_t{1} << 30;
    for (std::size_t first = 0; first < moved.size();) {
        std::size_t size = 0;
        std::size_t last = first;
        for (; last < moved.size() && size + texts[moved[last]].size() <= MaxCopy; ++last)
            size += texts[moved[last]].size();
        const catalogue::Text own = catalogue::Text::Make(size, [&](char* out) {
            for (std::size_t k = first; k < last; ++k) {
                // Texts far apart, as a replace's cells, come sooner asked for a few ahead.
                if (k + CopiedAhead < last)
                    __builtin_prefetch(texts[moved[k + CopiedAhead]].data());
                out = std::copy(texts[moved[k]].data(), texts[moved[k]].data() + texts[moved[k]].size(), out);
            }
        });
        // Same order as the copying, so lengths 3 and 5 become slices at offsets 0 and 3.
        for (std::size_t k = first, offset = 0; k < last; ++k) {
            const std::size_t length = texts[moved[k]].size();
            texts[moved[k]] = own.slice(offset, length);
            offset += length;
        }
        first = last;
    }
}

void CellBlock::compact()
{
    if (!bounds.empty())
        return;
    // Reading a cell or mark from a dropped list still gives an empty text or 0.
    if (std::all_of(texts.begin(), texts.end(), [](const catalogue::Text& text) { return text.empty(); }))
        std::vector<catalogue::Text>().swap(texts);
    if (std::all_of(marks.begin(), marks.end(), [](std::uint8_t mark) { return mark == 0; }))
        std::vector<std::uint8_t>().swap(marks);
}
