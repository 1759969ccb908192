/*
 * Clears a record block list by destroying each summary in place, then unmapping the blocks that
 * held them.
 */
#include "analysis/loader/SummaryTable.h"

namespace loader {

void TRecordBlocks::Clear()
{
    for (std::size_t i = 0; i < FData.Size; ++i)
        (*this)[i].~TSensorSummaryRecord();
    for (TSensorSummaryRecord* block : FData.Blocks)
        FreeBlock(block);
    // Swapping with an empty vector frees the pointer list's capacity, not just its size.
    std::vector<TSensorSummaryRecord*>().swap(FData.Blocks);
    FData.Size = 0;
}

} // namespace loader
