#pragma once

// Loading a coverage record file into one running summary per sensor, and
// the state of the loaded report shared by the report window, its exports,
// charts and printout and telmora-cli.

#include "records/SummaryLimits.h"
#include "support/Errors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// The running summary of one sensor; a plain value, copied in and out whole.
struct TSensorSummaryRecord {
    std::int32_t SensorID = 0;
    // Lines counted as transmissions.
    std::int32_t Transmissions = 0;
    // Intervals at or above GapSeconds.
    std::int32_t GapCount = 0;
    // Intervals below GapSeconds.
    std::int32_t IntervalCount = 0;
    // Longest interval, gaps included, in seconds.
    std::int32_t MaxInterval = 0;
    std::int32_t MinRSSI = NoRSSIYet;
    std::int32_t MaxRSSI = 0;
    // 64-bit: a long survey of one sensor overflows 32 bits, and the
    // averages shown are taken from these totals.
    std::int64_t RSSITotal = 0;
    // Sum of the intervals shorter than IntervalRangeSeconds (the interval
    // histogram's range).
    std::int64_t IntervalTotal = 0;
    // Record times of the sensor's latest line and of the line before it.
    std::int32_t LastTime = -1;
    std::int32_t PreviousTime = -1;
    // Bin k: counted RSSI values 10k..10k+9 (bin 19 takes 190 and up).
    std::array<std::int32_t, SummaryHistogramBins> RSSIHistogram{};
    // Bin k: intervals of 30k..30k+29 s.
    std::array<std::int32_t, SummaryHistogramBins> IntervalHistogram{};
    // Empty until a line carries one.
    std::string SerialNumber;

    bool operator==(const TSensorSummaryRecord&) const = default;
};

// A record line could not be read as numbers. what() is exactly the number
// parser's message ("'abc' is not a valid integer value"); LineNumber() is
// the 1-based line of the file, so the user can be told where.
class ERecordLineError : public EConvertError {
public:
    ERecordLineError(const std::string& message, std::int64_t lineNumber)
        : EConvertError(message), FLineNumber(lineNumber)
    {
    }
    std::int64_t LineNumber() const { return FLineNumber; }

private:
    std::int64_t FLineNumber;
};

// ------------------------------------------------------ analysis state ----

// Gap threshold in seconds (settings key GapIntervalSecs). Read by the load
// and by BuildColumnDefinitions; set by the report window and the gap
// settings dialog.
extern std::int32_t GapSeconds;
// Skip a line that follows the same sensor's previous line by less than
// 3 s (settings key IgnoreRepeats).
extern bool IgnoreRepeatedSignals;

// Where the loader keeps its summaries: in blocks of SummaryBlockRecords
// that never move, so that a list of a million sensors is never held twice,
// neither while it grows nor when it is handed over.
inline constexpr std::size_t SummaryBlockRecords = 16384;
struct TSummaryBlocks {
    std::vector<TSensorSummaryRecord*> Blocks;
    std::size_t Size = 0;

    const TSensorSummaryRecord& At(std::size_t i) const
    {
        return Blocks[i / SummaryBlockRecords][i % SummaryBlockRecords];
    }
};

// The loader's summary list, read in place. It shows what the loader holds
// at each moment (as a reference to the list would): a later load or store
// changes what it shows, and it is valid as long as the loader is.
class TSensorSummaryList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TSensorSummaryRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const TSensorSummaryRecord*;
        using reference = const TSensorSummaryRecord&;

        const_iterator() = default;
        const_iterator(const TSummaryBlocks* blocks, std::size_t index)
            : FBlocks(blocks), FIndex(index)
        {
        }
        reference operator*() const { return FBlocks->At(FIndex); }
        pointer operator->() const { return &FBlocks->At(FIndex); }
        const_iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++FIndex;
            return before;
        }
        bool operator==(const const_iterator& other) const { return FIndex == other.FIndex; }

    private:
        const TSummaryBlocks* FBlocks = nullptr;
        std::size_t FIndex = 0;
    };
    using iterator = const_iterator;
    using value_type = TSensorSummaryRecord;
    using size_type = std::size_t;

    explicit TSensorSummaryList(const TSummaryBlocks& blocks) : FBlocks(&blocks) {}

    std::size_t size() const { return FBlocks->Size; }
    bool empty() const { return FBlocks->Size == 0; }
    const TSensorSummaryRecord& operator[](std::size_t i) const { return FBlocks->At(i); }
    const TSensorSummaryRecord& front() const { return FBlocks->At(0); }
    const TSensorSummaryRecord& back() const { return FBlocks->At(FBlocks->Size - 1); }
    const_iterator begin() const { return {FBlocks, 0}; }
    const_iterator end() const { return {FBlocks, FBlocks->Size}; }

private:
    const TSummaryBlocks* FBlocks;
};

// One summary per sensor ID, in the order in which the IDs first appeared.
TSensorSummaryList SensorSummaries();
// Empties SensorSummaries (the report window does so when it closes).
void ClearSensorSummaries();

// Record time of the first line and of the last line read, in file order;
// -1 after ResetDataSpan. -1 is also a real time (one second before the
// epoch): RecordLinesRead tells whether any line set them.
std::int32_t FirstRecordTime();
std::int32_t LastRecordTime();
// Lines whose time entered the data span since ResetDataSpan.
std::int64_t RecordLinesRead();
// Forgets the data span: both times -1, no lines read.
void ResetDataSpan();

// A copy of the summary of sensorID, or a fresh one (SensorID set, every
// other field at its starting value) when there is none. Never adds one.
TSensorSummaryRecord FindSensorSummary(std::int32_t sensorID);
// Overwrites the summary of sensorID with a copy of summary, or appends the
// copy when there is none. The stored copy takes SensorID = sensorID, so
// that the list keeps at most one entry per ID.
void StoreSensorSummary(std::int32_t sensorID, const TSensorSummaryRecord& summary);

// Called on the loading thread with the bytes read so far and the bytes to
// read, every few megabytes and once at the end; the report window shows
// progress and lets events run. Returning false cancels the load.
using TLoadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Rebuilds SensorSummaries from the record file, using GapSeconds and
// IgnoreRepeatedSignals, and extends the data span (call ResetDataSpan
// first). A file that does not exist or stays unreadable gives no lines.
// Returns true once every line has been summarised. A line whose field 0,
// 1 or 2 is not a whole number raises ERecordLineError and ends the load
// there: the summaries of the lines before it stay, and so does the span
// they set (with that line's own time when only field 2 was bad).
// When progress returns false the load stops there and returns false: the
// summaries are cleared and the span is reset, as after ClearSensorSummaries
// and ResetDataSpan; nothing of a cancelled load is kept.
bool LoadRecordFile(const std::string& fileName, const TLoadProgress& progress = {});

// Where the last load of the summaries held now has got to in its file, so
// that a later load of the same file, grown meanwhile, can go on from there.
// Valid only after a load that started with a reset span and went through
// every line; a bad line, a cancelled load, ResetDataSpan,
// ClearSensorSummaries and StoreSensorSummary make it invalid.
struct TRecordFilePosition {
    bool Valid = false;
    // The file's identity.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    // The byte after the line break of the last complete line, and the
    // number of complete lines before it. A last line without a line break
    // is summarised too, but it is taken back and read again by the next
    // load, which may find it longer.
    std::uint64_t Offset = 0;
    std::int64_t Lines = 0;
    // The last line break was a CR: a LF right at Offset belongs to it.
    bool EndsInCR = false;
    // A hash of the bytes [CheckFrom, Offset), the last block read before
    // Offset: the cheap check that the file was only appended to.
    std::uint64_t CheckFrom = 0;
    std::uint64_t CheckHash = 0;
    // The settings the summaries were made with.
    std::int32_t GapSeconds = 0;
    bool IgnoreRepeats = false;
};
const TRecordFilePosition& LoadedRecordFilePosition();

// Brings SensorSummaries and the data span up to date with the record file,
// with the same result as ResetDataSpan followed by LoadRecordFile (and the
// same errors, line numbers, progress and cancelling). When the summaries
// held now come from a complete load of the same file (same device and
// inode) with the same GapSeconds and IgnoreRepeatedSignals, and the file has
// only grown since (its size is at least the kept Offset and the block
// before Offset hashes the same), only the lines from the kept position on
// are read and added to the kept summaries. Otherwise the file is loaded
// from the start, the span reset first.
bool ReloadRecordFile(const std::string& fileName, const TLoadProgress& progress = {});

// How the loader reads: for tests and benchmarks; the defaults are right for
// the program.
struct TLoaderTuning {
    // Bytes read at a time (at least 64).
    std::size_t BlockBytes = std::size_t{1} << 20;
    // Threads: 0 gives one for each processor this process may run on, at
    // most two (so `taskset -c 0` makes a load use one thread).
    unsigned Threads = 0;
    // With two threads, a read of at least this many bytes is cut in two
    // parts after a line feed; below, a thread costs more than it saves.
    std::uint64_t ParallelFromBytes = std::uint64_t{4} << 20;
    // The later part starts after the first line feed at or after this
    // offset of the file; 0 puts it after the middle of the read.
    std::uint64_t SplitAt = 0;
    // A later part that meets more sensors than this is read again on the
    // caller's thread: merging would hold that many summaries twice.
    std::size_t LaterPartSensors = 4096;
    // Read with the AVX2 instructions where the processor has them; false
    // reads with those every x86-64 processor has (same results).
    bool WideScan = true;
};
void SetLoaderTuning(const TLoaderTuning& tuning);
const TLoaderTuning& LoaderTuning();
// Loads read with AVX2: the tuning allows it and the processor has it.
bool LoaderReadsWide();
