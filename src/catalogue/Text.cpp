/*
 * Ends a text block's life and frees its storage.
 */
#include "Text.h"

namespace catalogue {

void Text::Free(Block* block) noexcept
{
    block->~Block();
    // Allocate used malloc, so delete would be undefined.
    std::free(block);
}

} // namespace catalogue
