#include "analysis/loader/SummaryTable.h"

namespace loader {

// Moves every record to the end of records, which has room for them.
// The pages of a block go back to the system as soon as their records
// have moved, so that the records are held twice for a few pages only.
void TRecordBlocks::MoveTo(std::vector<TSensorSummaryRecord>& records)
{
    const std::size_t pageBytes = SystemPageBytes();
    for (std::size_t b = 0; b < FBlocks.size(); ++b) {
        const std::size_t count = std::min(PerBlock, FSize - b * PerBlock);
        char* const bytes = reinterpret_cast<char*>(FBlocks[b]);
        std::size_t released = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (k % PerPopulate == 0) {
                const std::size_t room = records.capacity() - records.size();
                PopulateForWriting(records.data() + records.size(),
                                   std::min({PerPopulate, count - k, room})
                                       * sizeof(TSensorSummaryRecord));
            }
            records.push_back(std::move(FBlocks[b][k]));
            FBlocks[b][k].~TSensorSummaryRecord();
            const std::size_t moved = (k + 1) * sizeof(TSensorSummaryRecord);
            if (moved - released >= MoveReleaseBytes) {
                const std::size_t pages = (moved - released) / pageBytes * pageBytes;
                UnmapMemory(bytes + released, pages);
                released += pages;
            }
        }
        UnmapMemory(bytes + released, BlockBytes - released);
    }
    FBlocks.clear();
    FSize = 0;
}

void TRecordBlocks::Clear()
{
    for (std::size_t i = 0; i < FSize; ++i)
        (*this)[i].~TSensorSummaryRecord();
    for (TSensorSummaryRecord* block : FBlocks)
        FreeBlock(block);
    std::vector<TSensorSummaryRecord*>().swap(FBlocks);
    FSize = 0;
}

} // namespace loader
