/*
 * Destroys a text's block and frees its one allocation, header and bytes together.
 */
#include "Text.h"

namespace catalogue {

void Text::Free(Block* block) noexcept
{
    block->~Block();
    ::operator delete(block);
}

} // namespace catalogue
