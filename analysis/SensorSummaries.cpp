#include "analysis/SensorSummaries.h"

#include "analysis/GapSettings.h"
#include "support/KestrixBasicLibrary.h"
#include "support/FileDescriptor.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The line reader has a second build for processors with AVX2 and BMI2,
// chosen when the load starts.
#define TELMORA_WIDE_SCAN 1
#define TELMORA_WIDE_TARGET gnu::target("avx2,bmi,bmi2")
#endif

std::int32_t GapSeconds = DefaultGapSeconds;
bool IgnoreRepeatedSignals = DefaultIgnoreRepeats;

namespace {

constexpr std::size_t NoEntry = std::numeric_limits<std::size_t>::max();
// The receiver reports one-byte IDs, so these get a direct index; any other
// ID a file may hold goes through the hash map.
constexpr std::size_t DirectIDs = 256;

struct TDataSpan {
    std::int32_t First = -1;
    std::int32_t Last = -1;
    std::int64_t Lines = 0;
};

struct TKeptFirstLine {
    std::int32_t Time;
    std::int32_t RSSI;
    // Some line of the part set the serial number.
    bool SetsSerial;
    // The sensor has more lines in the part.
    bool MoreLines;
};

// Asks for the pages of [from, from + bytes) at once, ready to be written:
// one call costs far less than a fault per page. Only the whole pages inside
// the range; without the call (an older system) the pages come one by one as
// they are touched.
void PopulateForWriting(void* from, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    static const auto pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(from) + pageBytes - 1) & ~(pageBytes - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(from) + bytes) & ~(pageBytes - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    static_cast<void>(from);
    static_cast<void>(bytes);
#endif
}

// Asks for large pages for [from, from + bytes), all of which will be used:
// a table probed at random places then misses the processor's page cache
// (TLB) far less often. Where the system gives none, nothing changes.
void AskForLargePages(void* from, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::size_t LargePageBytes = std::size_t{2} << 20;
    if (bytes >= LargePageBytes)
        ::madvise(from, bytes, MADV_HUGEPAGE);
#else
    static_cast<void>(from);
    static_cast<void>(bytes);
#endif
}

// Summaries added during a load, in blocks of memory that never move: a
// file of millions of sensors must not hold them twice while a vector
// grows. The blocks are mapped directly so that each goes back to the
// system as soon as its records have moved on.
class TRecordBlocks {
public:
    TRecordBlocks() = default;
    TRecordBlocks(const TRecordBlocks&) = delete;
    TRecordBlocks& operator=(const TRecordBlocks&) = delete;
    ~TRecordBlocks() { Clear(); }

    std::size_t Size() const { return FSize; }
    TSensorSummaryRecord& operator[](std::size_t i) { return FBlocks[i / PerBlock][i % PerBlock]; }
    const TSensorSummaryRecord& operator[](std::size_t i) const
    {
        return FBlocks[i / PerBlock][i % PerBlock];
    }

    TSensorSummaryRecord& EmplaceBack()
    {
        const std::size_t inBlock = FSize % PerBlock;
        if (inBlock == 0) {
            FBlocks.reserve(FBlocks.size() + 1);
            FBlocks.push_back(NewBlock());
        }
        if (inBlock % PerPopulate == 0)
            Populate(FBlocks.back() + inBlock);
        TSensorSummaryRecord* const record =
            new (&FBlocks.back()[inBlock]) TSensorSummaryRecord();
        ++FSize;
        return *record;
    }

    void PopBack()
    {
        --FSize;
        (*this)[FSize].~TSensorSummaryRecord();
        if (FSize % PerBlock == 0) {
            FreeBlock(FBlocks.back());
            FBlocks.pop_back();
        }
    }

    // Moves every record to the end of records, which has room for them.
    // The pages of a block go back to the system as soon as their records
    // have moved, so that the records are held twice for a few pages only.
    void MoveTo(std::vector<TSensorSummaryRecord>& records)
    {
        static const std::size_t pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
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
                    ::munmap(bytes + released, pages);
                    released += pages;
                }
            }
            ::munmap(bytes + released, BlockBytes - released);
        }
        FBlocks.clear();
        FSize = 0;
    }

    void Clear()
    {
        for (std::size_t i = 0; i < FSize; ++i)
            (*this)[i].~TSensorSummaryRecord();
        for (TSensorSummaryRecord* block : FBlocks)
            FreeBlock(block);
        std::vector<TSensorSummaryRecord*>().swap(FBlocks);
        FSize = 0;
    }

private:
    static constexpr std::size_t PerBlock = 16384;
    static constexpr std::size_t BlockBytes = PerBlock * sizeof(TSensorSummaryRecord);
    // Moved records give their pages back this many bytes at a time.
    static constexpr std::size_t MoveReleaseBytes = 256 * 1024;

    static TSensorSummaryRecord* NewBlock()
    {
        void* const block =
            ::mmap(nullptr, BlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<TSensorSummaryRecord*>(block);
    }
    static void FreeBlock(TSensorSummaryRecord* block) { ::munmap(block, BlockBytes); }
    // Fresh pages are asked for PerPopulate records at a time, in one call:
    // one fault per page costs far more, and the last block holds only few
    // pages more than it uses.
    static constexpr std::size_t PerPopulate = 1024;
    static void Populate(TSensorSummaryRecord* from)
    {
        PopulateForWriting(from, PerPopulate * sizeof(TSensorSummaryRecord));
    }

    std::vector<TSensorSummaryRecord*> FBlocks;
    std::size_t FSize = 0;
};

// A zeroed array mapped directly: the index of millions of sensors and the
// read buffers go back to the system whole when freed, and are never left
// behind in the heap (where a large block freed by one thread makes the
// allocator keep the next ones).
template <class T>
class TMappedArray {
public:
    TMappedArray() = default;
    explicit TMappedArray(std::size_t size)
    {
        if (size == 0)
            return;
        void* const data = ::mmap(nullptr, size * sizeof(T), PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        FData = static_cast<T*>(data);
        FSize = size;
    }
    TMappedArray(TMappedArray&& other) noexcept
        : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0))
    {
    }
    TMappedArray& operator=(TMappedArray&& other) noexcept
    {
        if (this != &other) {
            Free();
            FData = std::exchange(other.FData, nullptr);
            FSize = std::exchange(other.FSize, 0);
        }
        return *this;
    }
    ~TMappedArray() { Free(); }

    bool empty() const { return FSize == 0; }
    std::size_t size() const { return FSize; }
    T* data() { return FData; }
    T& operator[](std::size_t i) { return FData[i]; }
    T operator[](std::size_t i) const { return FData[i]; }

private:
    void Free()
    {
        if (FData != nullptr)
            ::munmap(FData, FSize * sizeof(T));
    }

    T* FData = nullptr;
    std::size_t FSize = 0;
};
using TSlots = TMappedArray<std::uint32_t>;

// Entry numbers by sensor ID for the IDs beyond the direct index: open
// addressing with linear probing, four bytes a slot, at most 80 % full, the
// table growing by a quarter at a time so that millions of sensors cost
// about five bytes each. A slot holds the entry number plus one (0 is free)
// in its low bits and, in the bits the table's size leaves over, more bits
// of the ID's hash, so that a probe seldom reads an entry that is not the
// one looked for. The ID itself is read from the entry.
class TIDIndex {
public:
    // The IDs this index holds; the smaller ones have a direct index.
    static bool Holds(std::int32_t sensorID)
    {
        return static_cast<std::uint32_t>(sensorID) >= DirectIDs;
    }

    template <class TIDOf>
    std::size_t Find(std::int32_t sensorID, const TIDOf& idOf) const
    {
        if (FSlots.empty())
            return NoEntry;
        const std::uint64_t hash = Hash(sensorID);
        const std::uint32_t tag = Tag(hash);
        for (std::size_t i = Home(hash);; i = Next(i)) {
            const std::uint32_t slot = FSlots[i];
            if (slot == 0)
                return NoEntry;
            if ((slot & ~FEntryMask) == tag && idOf((slot & FEntryMask) - 1) == sensorID)
                return (slot & FEntryMask) - 1;
        }
    }

    // The entry of sensorID, or newEntry, then taken for it, when it has
    // none. newEntry is the number of entries there are, held here or not.
    template <class TIDOf>
    std::size_t FindOrAdd(std::int32_t sensorID, std::size_t newEntry, const TIDOf& idOf)
    {
        if ((FCount + 1) * 5 > FSlots.size() * 4)
            Grow(newEntry, idOf);
        const std::uint64_t hash = Hash(sensorID);
        const std::uint32_t tag = Tag(hash);
        for (std::size_t i = Home(hash);; i = Next(i)) {
            const std::uint32_t slot = FSlots[i];
            if (slot == 0) {
                FSlots[i] = tag | static_cast<std::uint32_t>(newEntry + 1);
                ++FCount;
                return newEntry;
            }
            if ((slot & ~FEntryMask) == tag && idOf((slot & FEntryMask) - 1) == sensorID)
                return (slot & FEntryMask) - 1;
        }
    }

    // Forgets the entry with the highest number (sensorID's). It was put in
    // last (a growth puts the entries in again in their order), into the
    // first free slot of its probe run: no other ID's run passes that slot,
    // so it is simply freed.
    template <class TIDOf>
    void RemoveLast(std::int32_t sensorID, const TIDOf& idOf)
    {
        std::size_t i = Home(Hash(sensorID));
        while (FSlots[i] == 0 || idOf((FSlots[i] & FEntryMask) - 1) != sensorID)
            i = Next(i);
        FSlots[i] = 0;
        --FCount;
    }

    void Clear()
    {
        FSlots = TSlots();
        FCount = 0;
        FEntryMask = 0;
    }

private:
    static std::uint64_t Hash(std::int32_t sensorID)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(sensorID))
               * 0x9E3779B97F4A7C15u;
    }
    // The high half of the hash picks the home slot, scaled to the size.
    std::size_t Home(std::uint64_t hash) const
    {
        return static_cast<std::size_t>(((hash >> 32) * FSlots.size()) >> 32);
    }
    // Bits of the low half, where the slot has room beside the entry number.
    std::uint32_t Tag(std::uint64_t hash) const
    {
        return static_cast<std::uint32_t>(hash) & ~FEntryMask;
    }
    std::size_t Next(std::size_t i) const { return i + 1 == FSlots.size() ? 0 : i + 1; }
    // A quarter larger (a size of 4, 5, 6 or 7 times a power of two), the
    // entries put in again in their order, which reads them front to back.
    template <class TIDOf>
    void Grow(std::size_t entries, const TIDOf& idOf)
    {
        std::size_t size = 1024;
        if (!FSlots.empty())
            size = FSlots.size() + std::bit_floor(FSlots.size()) / 4;
        FSlots = TSlots(size);
        AskForLargePages(FSlots.data(), size * sizeof(std::uint32_t));
        PopulateForWriting(FSlots.data(), size * sizeof(std::uint32_t));
        // Entry numbers plus one stay below the size: they take the low bits
        // that the size needs, the tag the bits above.
        const unsigned entryBits = static_cast<unsigned>(std::bit_width(size));
        FEntryMask = entryBits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << entryBits) - 1;
        for (std::size_t entry = 0; entry < entries; ++entry) {
            const std::int32_t sensorID = idOf(entry);
            if (!Holds(sensorID))
                continue;
            const std::uint64_t hash = Hash(sensorID);
            std::size_t i = Home(hash);
            while (FSlots[i] != 0)
                i = Next(i);
            FSlots[i] = Tag(hash) | static_cast<std::uint32_t>(entry + 1);
        }
    }

    TSlots FSlots;
    std::size_t FCount = 0;
    std::uint32_t FEntryMask = 0;
};

// Summaries in order of first appearance, with their index by ID, and the
// data span of the lines summarised. Entries added by a load wait in blocks
// until the list is asked for (Settled).
class TSummaryTable {
public:
    TSummaryTable() = default;
    TSummaryTable(const TSummaryTable&) = delete;
    TSummaryTable& operator=(const TSummaryTable&) = delete;

private:
    // The ID of entry i, for the index.
    auto IDOf() const
    {
        return [this](std::size_t i) { return At(i).SensorID; };
    }

public:
    TDataSpan Span;
    // Only in a table of a later part of a file: for each entry, its first
    // line there, held back (see AddLine).
    std::vector<TKeptFirstLine> Kept;

    std::size_t Count() const { return FSettled.size() + FAdded.Size(); }
    TSensorSummaryRecord& At(std::size_t i)
    {
        return i < FSettled.size() ? FSettled[i] : FAdded[i - FSettled.size()];
    }
    const TSensorSummaryRecord& At(std::size_t i) const
    {
        return i < FSettled.size() ? FSettled[i] : FAdded[i - FSettled.size()];
    }

    std::size_t IndexOf(std::int32_t sensorID) const
    {
        if (static_cast<std::uint32_t>(sensorID) < DirectIDs)
            return FDirect[static_cast<std::uint32_t>(sensorID)].Index;
        return FOther.Find(sensorID, IDOf());
    }

    // The entry of sensorID and its index, appended fresh when the ID is new.
    [[gnu::always_inline]] TSensorSummaryRecord& EntryFor(std::int32_t sensorID, bool& isNew,
                                                          std::size_t& index)
    {
        if (static_cast<std::uint32_t>(sensorID) < DirectIDs) {
            TDirectEntry& direct = FDirect[static_cast<std::uint32_t>(sensorID)];
            if (direct.Record != nullptr) [[likely]] {
                isNew = false;
                index = direct.Index;
                return *direct.Record;
            }
            isNew = direct.Index == NoEntry;
            if (isNew) {
                direct.Index = Count();
                FAdded.EmplaceBack().SensorID = sensorID;
            }
            index = direct.Index;
            direct.Record = &At(index);
            return *direct.Record;
        }
        const std::size_t count = Count();
        index = FOther.FindOrAdd(sensorID, count, IDOf());
        isNew = index == count;
        if (!isNew)
            return At(index);
        TSensorSummaryRecord& added = FAdded.EmplaceBack();
        added.SensorID = sensorID;
        return added;
    }
    std::size_t EntryFor(std::int32_t sensorID, bool& isNew)
    {
        std::size_t index = NoEntry;
        EntryFor(sensorID, isNew, index);
        return index;
    }

    // Takes back the entry appended last.
    void RemoveLast()
    {
        const std::int32_t sensorID = At(Count() - 1).SensorID;
        if (static_cast<std::uint32_t>(sensorID) < DirectIDs)
            FDirect[static_cast<std::uint32_t>(sensorID)] = TDirectEntry{};
        else
            FOther.RemoveLast(sensorID, IDOf());
        if (FAdded.Size() > 0)
            FAdded.PopBack();
        else
            FSettled.pop_back();
    }

    // Every entry in one list. A load from the start gives it exactly the
    // room it needs; entries added to a list that is there already make it
    // grow by a quarter at least.
    const std::vector<TSensorSummaryRecord>& Settled()
    {
        if (FAdded.Size() > 0) {
            if (FSettled.capacity() < Count())
                FSettled.reserve(std::max(Count(), FSettled.size() + FSettled.size() / 4));
            FAdded.MoveTo(FSettled);
            // The entries have moved.
            for (TDirectEntry& direct : FDirect)
                direct.Record = nullptr;
        }
        return FSettled;
    }

    // Empties the table, giving a large file's memory back.
    void Clear()
    {
        std::vector<TSensorSummaryRecord>().swap(FSettled);
        FAdded.Clear();
        std::vector<TKeptFirstLine>().swap(Kept);
        FOther.Clear();
        FDirect.fill(TDirectEntry{});
    }

private:
    std::vector<TSensorSummaryRecord> FSettled;
    TRecordBlocks FAdded;
    // The entry of each small ID, with its address while that stays put
    // (entries added by a load never move until Settled).
    struct TDirectEntry {
        std::size_t Index = NoEntry;
        TSensorSummaryRecord* Record = nullptr;
    };
    std::array<TDirectEntry, DirectIDs> FDirect{};
    TIDIndex FOther;
};

// The first comma in [p, end), or end.
inline const char* NextComma(const char* p, const char* end)
{
    const void* const comma = std::memchr(p, ',', static_cast<std::size_t>(end - p));
    return comma != nullptr ? static_cast<const char*>(comma) : end;
}

// Walks the comma-separated fields of one record line from the left. A field
// beyond the last one is empty text, as GetField gives it.
class TRecordFields {
public:
    TRecordFields(std::string_view line, std::int64_t lineNumber)
        : FPos(line.data()), FEnd(line.data() + line.size()), FLineNumber(lineNumber)
    {
    }

    std::string_view Next()
    {
        if (!FMore)
            return {};
        const char* const comma = NextComma(FPos, FEnd);
        const std::string_view field(FPos, static_cast<std::size_t>(comma - FPos));
        Advance(comma);
        return field;
    }

    // The next field as a whole number, or ERecordLineError naming its text.
    std::int32_t NextNumber()
    {
        const std::string_view field = Next();
        std::int32_t value = 0;
        if (!TryStrToInt(field, value))
            throw ERecordLineError(InvalidIntegerMessage(field), FLineNumber);
        return value;
    }

private:
    void Advance(const char* fieldEnd)
    {
        if (fieldEnd == FEnd) {
            FPos = FEnd;
            FMore = false;
        } else {
            FPos = fieldEnd + 1;
        }
    }

    const char* FPos;
    const char* const FEnd;
    const std::int64_t FLineNumber;
    bool FMore = true;
};

// The fields of a line that the loader uses.
// Each reader sets every field.
struct TLineValues {
    std::int32_t ID;
    std::int32_t Time;
    std::int32_t RSSI;
    std::string_view Serial;
    // Serial is a serial number, not "0" (no number).
    bool SetsSerial;
};

inline bool SetsSerialNumber(std::string_view serial)
{
    return !(serial.size() == 1 && serial.front() == '0');
}

void EnterDataSpan(TDataSpan& span, std::int32_t time)
{
    // The first and the last line in file order, whatever their times.
    if (span.Lines == 0)
        span.First = time;
    span.Last = time;
    ++span.Lines;
}

// Any line, field by field with the strict number parser. The span takes
// the line's time as soon as it is read, so it stays even when the RSSI
// then turns out to be bad.
void ReadLineStrictly(std::string_view line, std::int64_t lineNumber, TLineValues& values,
                      TDataSpan& span)
{
    TRecordFields fields(line, lineNumber);
    values.ID = fields.NextNumber();
    values.Time = fields.NextNumber();
    EnterDataSpan(span, values.Time);
    values.RSSI = fields.NextNumber();
    fields.Next(); // low battery
    fields.Next(); // digital alarm
    values.Serial = fields.Next();
    values.SetsSerial = SetsSerialNumber(values.Serial);
}

// Bytes that must be readable from the start of a line handed to ReadLine,
// whatever the line's length.
constexpr std::size_t LineReadAhead = 64;

// What the first 64 bytes from a line's start hold, found with one load of
// them: the line breaks (CR or LF) among all 64, the commas and the digits
// among the first 32. The line reader finds the line's end with it, and the
// fast field reader its fields.
struct TLineMasks {
    std::uint64_t Breaks;
    std::uint32_t Commas;
    std::uint32_t Digits;
};

[[gnu::always_inline]] inline TLineMasks LineMasks(const char* p)
{
    TLineMasks masks{};
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i belowZero = _mm_set1_epi8('0' - 1);
    const __m128i aboveNine = _mm_set1_epi8('9' + 1);
    auto load = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)); };
    auto breakBits = [&](__m128i block) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)))));
    };
    auto commaBits = [&](__m128i block) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma)));
    };
    auto digitBits = [&](__m128i block) {
        // Signed compares: bytes of 128 and up are negative, so no digits.
        return static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(block, belowZero), _mm_cmplt_epi8(block, aboveNine))));
    };
    const __m128i b0 = load(0), b1 = load(1), b2 = load(2), b3 = load(3);
    masks.Breaks = breakBits(b0) | breakBits(b1) << 16 | breakBits(b2) << 32 | breakBits(b3) << 48;
    masks.Commas = commaBits(b0) | commaBits(b1) << 16;
    masks.Digits = digitBits(b0) | digitBits(b1) << 16;
#else
    for (int i = 0; i < 64; ++i) {
        if (p[i] == '\r' || p[i] == '\n')
            masks.Breaks |= std::uint64_t{1} << i;
        if (i < 32 && p[i] == ',')
            masks.Commas |= std::uint32_t{1} << i;
        if (i < 32 && p[i] >= '0' && p[i] <= '9')
            masks.Digits |= std::uint32_t{1} << i;
    }
#endif
    return masks;
}

// The first eight digits of the latest 10-digit record time read, and their
// value: the lines of a file mostly share them (they change every 100 s),
// so a time is then read from its last two digits. Bytes 0 matches no digits.
struct TTimeDigits {
    std::uint64_t Bytes = 0;
    std::uint64_t Value = 0;
};

// How the line reader looks at a line's start: with 16-byte registers, which
// every x86-64 processor has, or with 32-byte ones.
struct TPlainScan {
    [[gnu::always_inline]] static TLineMasks Masks(const char* p) { return LineMasks(p); }
};

#if defined(TELMORA_WIDE_SCAN)
struct TWideScan {
    // Not forced inline: code built for AVX2 can only be inlined into code
    // built for it too. It is inlined into ReadLinesWide, which is.
    [[TELMORA_WIDE_TARGET]] static TLineMasks Masks(const char* p)
    {
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i comma = _mm256_set1_epi8(',');
        const __m256i belowZero = _mm256_set1_epi8('0' - 1);
        const __m256i aboveNine = _mm256_set1_epi8('9' + 1);
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const auto lowBreaks = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf))));
        const auto highBreaks = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf))));
        TLineMasks masks;
        masks.Breaks = lowBreaks | static_cast<std::uint64_t>(highBreaks) << 32;
        masks.Commas = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, comma)));
        // Signed compares: bytes of 128 and up are negative, so no digits.
        masks.Digits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpgt_epi8(low, belowZero), _mm256_cmpgt_epi8(aboveNine, low))));
        return masks;
    }
};

// The processor and the system let the reader use AVX2 and BMI2.
bool WideScanAvailable()
{
    static const bool available =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return available;
}
#endif

#if defined(__SSE2__)

// Decimal digits known to be digits, read a few bytes at a time
// (little-endian: the first digit is the lowest byte). '0' is taken from
// every byte, then the field is shifted to the top, which drops the bytes
// past it and brings in zeros as leading zero digits. A byte past the field
// may borrow from the bytes above it, but never from the digits below it,
// and all of those bytes are shifted out.

// 1 to 8 digits at text; reads 8 bytes.
[[gnu::always_inline]] inline std::uint64_t EightDigitValue(const char* text, unsigned length)
{
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text, 8);
    std::uint64_t digits = (bytes - 0x3030303030303030u) << (8 * (8 - length));
    digits = (digits * 10) + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFu) * (100 + (1000000ull << 32)))
              + (((digits >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))))
             >> 32;
    return digits;
}

// 1 to 4 digits at text; reads 4 bytes.
[[gnu::always_inline]] inline std::uint32_t FourDigitValue(const char* text, unsigned length)
{
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, text, 4);
    std::uint32_t digits = (bytes - 0x30303030u) << (8 * (4 - length));
    // Bytes 0 and 2 take the two-digit pairs, then the pairs are joined.
    digits = ((digits * 10) + (digits >> 8)) & 0x00FF00FFu;
    return ((digits * 100) + (digits >> 16)) & 0xFFFFu;
}

// A field of 1 to 10 digits at text; false when its value exceeds 32 bits.
// Reads up to 8 bytes from text.
[[gnu::always_inline]] inline bool DigitFieldValue(const char* text, unsigned length, std::int32_t& value)
{
    std::uint64_t number = 0;
    if (length <= 4) {
        number = FourDigitValue(text, length);
    } else if (length <= 8) {
        number = EightDigitValue(text, length);
    } else if (length == 10) [[likely]] {
        // A record time since 2001.
        number = FourDigitValue(text, 2) * std::uint64_t{100'000'000} + EightDigitValue(text + 2, 8);
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
    } else {
        // 9 digits always fit.
        number = FourDigitValue(text, 1) * std::uint64_t{100'000'000} + EightDigitValue(text + 1, 8);
    }
    value = static_cast<std::int32_t>(number);
    return true;
}

// A record time of 1 to 10 digits at text, as DigitFieldValue reads it, the
// first eight of ten digits taken from timeDigits when they are the same.
[[gnu::always_inline]] inline bool TimeFieldValue(const char* text, unsigned length,
                                                  TTimeDigits& timeDigits, std::int32_t& value)
{
    if (length != 10) [[unlikely]]
        return DigitFieldValue(text, length, value);
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text, 8);
    if (bytes != timeDigits.Bytes) [[unlikely]] {
        timeDigits.Bytes = bytes;
        timeDigits.Value = EightDigitValue(text, 8);
    }
    const std::uint64_t number = timeDigits.Value * 100 + FourDigitValue(text + 8, 2);
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

// A line as the writer writes it: fields 0 to 4 within the first 32 bytes,
// fields 0 to 2 of 1 to 10 plain digits that fit 32 bits. Read without
// splitting the line into fields; false for anything else, which then goes
// through ReadLineStrictly with the same results and its error messages.
// masks are those of the line's start; LineReadAhead bytes from line.data()
// must be readable; the bytes past the line's end are looked at but never
// taken for a field.
[[gnu::always_inline]] inline bool ReadWrittenLine(std::string_view line, const TLineMasks& masks,
                                                   TTimeDigits& timeDigits, TLineValues& values)
{
    if (std::endian::native != std::endian::little)
        return false;
    // Every read below stays inside the first 40 bytes.
    static_assert(LineReadAhead >= 40);
    const char* const text = line.data();
    // Where fields 0 to 4 end; 32 or more when the first 32 bytes have
    // fewer commas: the five bits above them stand in for the missing ones,
    // so the bits never run out (and no zero needs a test of its own).
    std::uint64_t commas = masks.Commas | std::uint64_t{0x1F} << 32;
    const std::uint32_t digits = masks.Digits;
    auto nextComma = [&commas] {
        const auto at = static_cast<unsigned>(__builtin_ctzll(commas));
        commas &= commas - 1;
        return at;
    };
    const unsigned end0 = nextComma();
    const unsigned end1 = nextComma();
    const unsigned end2 = nextComma();
    nextComma();
    const unsigned end4 = nextComma();
    // The commas must be the line's own.
    if (end4 >= 32 || end4 >= line.size())
        return false;
    const unsigned length0 = end0;
    const unsigned length1 = end1 - end0 - 1;
    const unsigned length2 = end2 - end1 - 1;
    // Unsigned: an empty field gives a huge length.
    if (length0 - 1 > 9 || length1 - 1 > 9 || length2 - 1 > 9)
        return false;
    // Every byte of fields 0 to 2 is a digit: before end2, the only bytes
    // that are not are the commas at end0 and end1.
    const std::uint32_t fields = (std::uint32_t{1} << end2) - 1;
    if (((digits | masks.Commas) & fields) != fields)
        return false;
    if (!DigitFieldValue(text, length0, values.ID)
        || !TimeFieldValue(text + end0 + 1, length1, timeDigits, values.Time)
        || !DigitFieldValue(text + end1 + 1, length2, values.RSSI))
        return false;

    const char* const serial = text + end4 + 1;
    const char* const end = text + line.size();
    std::uint16_t serialStart = 0;
    std::memcpy(&serialStart, serial, 2);
    // "0," within the line: no serial number, as the writer mostly writes.
    if (end4 + 2 < line.size() && serialStart == ('0' | ',' << 8)) {
        values.Serial = std::string_view(serial, 1);
        values.SetsSerial = false;
    } else {
        const char* const serialEnd = NextComma(serial, end);
        values.Serial = std::string_view(serial, static_cast<std::size_t>(serialEnd - serial));
        values.SetsSerial = SetsSerialNumber(values.Serial);
    }
    return true;
}

#else

inline bool ReadWrittenLine(std::string_view, const TLineMasks&, TTimeDigits&, TLineValues&)
{
    return false;
}

#endif


struct TLoadParameters {
    std::int32_t GapSeconds;
    bool IgnoreRepeats;
};

// Reads the fields of one line (LineReadAhead bytes readable from its
// start) with the masks of its start and the reader's latest time digits;
// the span takes the line's time as soon as it is read.
[[gnu::always_inline]] inline void ReadLine(std::string_view line, const TLineMasks& masks,
                                            TTimeDigits& timeDigits, std::int64_t lineNumber,
                                            TLineValues& values, TDataSpan& span)
{
    if (ReadWrittenLine(line, masks, timeDigits, values))
        EnterDataSpan(span, values.Time);
    else
        ReadLineStrictly(line, lineNumber, values, span);
}

[[gnu::always_inline]] inline void CountTransmission(TSensorSummaryRecord& s, std::int32_t rssi)
{
    ++s.Transmissions;
    s.RSSITotal += rssi;
    if (rssi < s.MinRSSI)
        s.MinRSSI = rssi;
    if (rssi > s.MaxRSSI)
        s.MaxRSSI = rssi;
    // rssi is held at 0 to 199.
    ++s.RSSIHistogram[static_cast<std::uint32_t>(rssi) / 10];
}

// A line of a sensor that has had a line before: counts it and its interval
// from that line (at previousTime) as the rules say.
[[gnu::always_inline]] inline void AddFollowingLine(TSensorSummaryRecord& s, std::int32_t time, std::int32_t rssi,
                             std::int32_t previousTime, const TLoadParameters& load)
{
    // An interval is measured from the sensor's previous line, counted or
    // not. 64-bit, as the difference of two record times can exceed 32 bits.
    const std::int64_t interval =
        static_cast<std::int64_t>(time) - static_cast<std::int64_t>(previousTime);
    const bool counted = !load.IgnoreRepeats || interval > 2;
    if (counted)
        CountTransmission(s, rssi);
    // The clock was set back: there is no meaningful interval.
    if (!counted || interval < 0)
        return;
    if (interval > s.MaxInterval)
        s.MaxInterval = static_cast<std::int32_t>(
            std::min<std::int64_t>(interval, std::numeric_limits<std::int32_t>::max()));
    if (interval < 600) {
        ++s.IntervalHistogram[static_cast<std::uint32_t>(interval) / 30];
        s.IntervalTotal += interval;
    }
    if (interval < load.GapSeconds)
        ++s.IntervalCount;
    else
        ++s.GapCount;
}

// Negative values never come from the writer; they are held at 0 so that
// no histogram is indexed outside its bins.
inline std::int32_t HeldRSSI(std::int32_t rssi)
{
    return std::clamp(rssi, 0, 199);
}

// Adds one line to the table. A sensor's first line is its first
// transmission, whatever its time: it is counted and forms no interval.
// In a later part of a file (laterPart) a sensor's first line there may
// follow a line of the part before, not known yet: it is kept back, with
// the sensor's LastTime set and nothing counted, for MergeLaterPart.
// Returns whether the line was the sensor's first in the table.
template <bool LaterPart>
[[gnu::always_inline]] inline bool AddLine(TSummaryTable& table, const TLineValues& values, const TLoadParameters& load)
{
    const std::int32_t time = values.Time;
    const std::int32_t rssi = HeldRSSI(values.RSSI);
    bool isNew = false;
    std::size_t index = NoEntry;
    TSensorSummaryRecord& s = table.EntryFor(values.ID, isNew, index);
    const std::int32_t previousTime = s.LastTime;
    s.PreviousTime = previousTime;
    s.LastTime = time;
    const bool setsSerial = values.SetsSerial;
    if (setsSerial)
        s.SerialNumber.assign(values.Serial);
    if constexpr (LaterPart) {
        if (isNew) {
            table.Kept.push_back({time, rssi, setsSerial, false});
            return true;
        }
        TKeptFirstLine& kept = table.Kept[index];
        kept.MoreLines = true;
        kept.SetsSerial = kept.SetsSerial || setsSerial;
    }
    if (isNew)
        CountTransmission(s, rssi);
    else
        AddFollowingLine(s, time, rssi, previousTime, load);
    return isNew;
}

// Adds the summaries of the part of a file that follows the lines summarised
// in into, as if its lines had been added to into one by one.
void MergeLaterPart(TSummaryTable& into, TSummaryTable& later, const TLoadParameters& load)
{
    for (std::size_t i = 0; i < later.Count(); ++i) {
        TSensorSummaryRecord& b = later.At(i);
        const TKeptFirstLine& kept = later.Kept[i];
        bool isNew = false;
        TSensorSummaryRecord& a = into.At(into.EntryFor(b.SensorID, isNew));
        if (isNew) {
            a = std::move(b);
            CountTransmission(a, kept.RSSI);
            continue;
        }
        const std::int32_t lastTimeBefore = a.LastTime;
        AddFollowingLine(a, kept.Time, kept.RSSI, lastTimeBefore, load);
        a.Transmissions += b.Transmissions;
        a.GapCount += b.GapCount;
        a.IntervalCount += b.IntervalCount;
        a.MaxInterval = std::max(a.MaxInterval, b.MaxInterval);
        a.MinRSSI = std::min(a.MinRSSI, b.MinRSSI);
        a.MaxRSSI = std::max(a.MaxRSSI, b.MaxRSSI);
        a.RSSITotal += b.RSSITotal;
        a.IntervalTotal += b.IntervalTotal;
        for (std::size_t k = 0; k < a.RSSIHistogram.size(); ++k) {
            a.RSSIHistogram[k] += b.RSSIHistogram[k];
            a.IntervalHistogram[k] += b.IntervalHistogram[k];
        }
        a.LastTime = b.LastTime;
        a.PreviousTime = kept.MoreLines ? b.PreviousTime : lastTimeBefore;
        if (kept.SetsSerial)
            a.SerialNumber = std::move(b.SerialNumber);
    }
    if (later.Span.Lines > 0) {
        if (into.Span.Lines == 0)
            into.Span.First = later.Span.First;
        into.Span.Last = later.Span.Last;
        into.Span.Lines += later.Span.Lines;
    }
    later.Clear();
}

// ------------------------------------------------------------ reading ----

// Room after the data in a read buffer, so that whole 64-byte windows can be
// loaded at its end, and a line read with ReadWrittenLine at its very end.
constexpr std::size_t BufferPadding = 64;
static_assert(BufferPadding >= LineReadAhead);
// The cheap check that a file was only appended to hashes this much before
// the kept position.
constexpr std::uint64_t CheckBytes = 64 * 1024;
constexpr std::uint64_t ProgressStep = std::uint64_t{4} << 20;

// The offset of the first CR or LF in data[from, end), or end. Reads whole
// 64-byte windows: the buffer has BufferPadding bytes after end.
[[gnu::always_inline]] inline std::size_t NextLineBreak(const char* data, std::size_t from, std::size_t end)
{
    for (std::size_t window = from; window < end; window += 64) {
        std::uint64_t breaks = LineMasks(data + window).Breaks;
        if (end - window < 64)
            breaks &= (std::uint64_t{1} << (end - window)) - 1;
        if (breaks != 0)
            return window + static_cast<std::size_t>(std::countr_zero(breaks));
    }
    return end;
}

// Reads exactly size bytes at offset; false on an error or an early end.
bool ReadExactly(int fd, char* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// FNV-1a over [from, to) of the file; false when it cannot be read.
bool HashFileBytes(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t& hash)
{
    std::vector<char> bytes(static_cast<std::size_t>(to - from));
    if (!ReadExactly(fd, bytes.data(), bytes.size(), from))
        return false;
    hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return true;
}

enum class TReadResult { Done, Failed, Cancelled };

// Splits the bytes [from, to) of a file into lines and hands each to the
// sink: CR LF, a lone CR and a lone LF each end one line. Each line's break
// is found from its start, 64 bytes at a time, in the block read (no call
// through a function object per line). skipLineFeed: the byte before from
// was a CR, so a LF at from belongs to it. At the file's end (atFileEnd),
// text after the last line break is the last line.
//   sink.Line(text, the masks of the text's start)
//   sink.Reached(offset after the last line break handed on (after the LF
//                of a CR LF), that break was a CR whose LF may still follow),
//                after each block read
//   sink.LastLine(text)
//   sink.Progress(bytes read so far) -> false to stop
// TScan looks at each line's start.
template <class TScan, class TSink>
[[gnu::always_inline]] inline TReadResult ReadLinesWith(int fd, std::uint64_t from, std::uint64_t to,
                                                        bool atFileEnd, bool skipLineFeed, TSink& sink)
{
    const std::size_t block = std::max<std::size_t>(LoaderTuning().BlockBytes, 64);
    std::size_t capacity = block + BufferPadding;
    TMappedArray<char> buffer(capacity);
    std::size_t carried = 0; // the start of an unfinished line, at the buffer's start
    std::uint64_t offset = from;
    bool pendingLineFeed = skipLineFeed;
    while (offset < to) {
        if (carried + block + BufferPadding > capacity) {
            // A line longer than a block.
            capacity = 2 * carried + block + BufferPadding;
            TMappedArray<char> larger(capacity);
            std::memcpy(larger.data(), buffer.data(), carried);
            buffer = std::move(larger);
        }
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(block, to - offset));
        ssize_t got = 0;
        do {
            got = ::pread(fd, buffer.data() + carried, wanted, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        // An error, or a file that shrank under us.
        if (got <= 0)
            return TReadResult::Failed;
        offset += static_cast<std::uint64_t>(got);
        const char* const data = buffer.data();
        const std::size_t dataEnd = carried + static_cast<std::size_t>(got);
        const std::uint64_t dataOffset = offset - dataEnd; // file offset of data[0]
        std::size_t lineStart = 0;
        // The carried bytes hold no line break.
        std::size_t scanFrom = carried;
        for (;;) {
            // Most lines end within the 64 bytes looked at here, and the
            // fields of a line starting there are read with the same masks.
            const TLineMasks masks = TScan::Masks(data + scanFrom);
            std::uint64_t breaks = masks.Breaks;
            if (dataEnd - scanFrom < 64)
                breaks &= (std::uint64_t{1} << (dataEnd - scanFrom)) - 1;
            const std::size_t at = breaks != 0
                                       ? scanFrom + static_cast<std::size_t>(__builtin_ctzll(breaks))
                                       : NextLineBreak(data, scanFrom + 64, dataEnd);
            if (at == dataEnd)
                break;
            const bool isCR = data[at] == '\r';
            if (pendingLineFeed) {
                pendingLineFeed = false;
                if (at == lineStart && !isCR) {
                    lineStart = scanFrom = at + 1;
                    continue;
                }
            }
            const std::string_view text(data + lineStart, at - lineStart);
            // Only a line carried over from the block before starts before
            // the bytes looked at.
            const TLineMasks lineMasks =
                scanFrom == lineStart ? masks : TScan::Masks(data + lineStart);
            if (isCR && at + 1 < dataEnd && data[at + 1] == '\n') {
                // CR LF, as the writer ends every line: the line and its LF
                // at once.
                lineStart = at + 2;
            } else {
                lineStart = at + 1;
                pendingLineFeed = isCR;
            }
            sink.Line(text, lineMasks);
            scanFrom = lineStart;
        }
        sink.Reached(dataOffset + lineStart, pendingLineFeed);
        carried = dataEnd - lineStart;
        std::memmove(buffer.data(), data + lineStart, carried);
        if (!sink.Progress(offset - from))
            return TReadResult::Cancelled;
    }
    if (carried > 0 && atFileEnd)
        sink.LastLine(std::string_view(buffer.data(), carried));
    return TReadResult::Done;
}

template <class TSink>
TReadResult ReadLinesPlainly(int fd, std::uint64_t from, std::uint64_t to, bool atFileEnd,
                             bool skipLineFeed, TSink& sink)
{
    return ReadLinesWith<TPlainScan>(fd, from, to, atFileEnd, skipLineFeed, sink);
}

#if defined(TELMORA_WIDE_SCAN)
// The same reader built for AVX2 and BMI2: everything it inlines, the field
// reading and the summing included, takes their shorter instructions.
template <class TSink>
[[TELMORA_WIDE_TARGET]] TReadResult ReadLinesWide(int fd, std::uint64_t from, std::uint64_t to,
                                                  bool atFileEnd, bool skipLineFeed, TSink& sink)
{
    return ReadLinesWith<TWideScan>(fd, from, to, atFileEnd, skipLineFeed, sink);
}
#endif

template <class TSink>
TReadResult ReadLines(int fd, std::uint64_t from, std::uint64_t to, bool atFileEnd,
                      bool skipLineFeed, TSink& sink)
{
#if defined(TELMORA_WIDE_SCAN)
    if (LoaderReadsWide())
        return ReadLinesWide(fd, from, to, atFileEnd, skipLineFeed, sink);
#endif
    return ReadLinesPlainly(fd, from, to, atFileEnd, skipLineFeed, sink);
}

// ------------------------------------------------------- module state ----

// The table a load writes at every line starts a cache line pair of its own:
// a second thread reading anything that shared one with it would stall both.
alignas(128) TSummaryTable Loaded;
TRecordFilePosition Position;
TLoaderTuning Tuning;

// What the last line of the file, summarised without a line break, changed:
// the next load takes it back and reads it again.
struct TLastLineUndo {
    bool Active = false;
    TDataSpan Span;
    std::size_t Index = NoEntry;
    bool WasNew = false;
    TSensorSummaryRecord Before;
};
TLastLineUndo LastLineUndo;

void TakeBackLastLine()
{
    if (!LastLineUndo.Active)
        return;
    Loaded.Span = LastLineUndo.Span;
    if (LastLineUndo.WasNew)
        Loaded.RemoveLast();
    else if (LastLineUndo.Index != NoEntry)
        Loaded.At(LastLineUndo.Index) = LastLineUndo.Before;
    LastLineUndo = TLastLineUndo{};
}

void ForgetPosition()
{
    Position = TRecordFilePosition{};
    LastLineUndo = TLastLineUndo{};
}

// Hands the caller's progress every ProgressStep bytes; the end is told
// by Finish, once everything has been summarised.
class TProgressPacer {
public:
    TProgressPacer(std::uint64_t total, const TLoadProgress& progress)
        : FTotal(total), FProgress(progress)
    {
    }
    bool Report(std::uint64_t done)
    {
        if (!FProgress || done < FNext || done >= FTotal)
            return true;
        FNext = done + ProgressStep;
        return FProgress(done, FTotal);
    }
    bool Finish() const { return !FProgress || FTotal == 0 || FProgress(FTotal, FTotal); }

private:
    const std::uint64_t FTotal;
    std::uint64_t FNext = ProgressStep;
    const TLoadProgress& FProgress;
};

// Summarises lines into the module's table, on the caller's thread, and
// follows the position.
class TLoadSink {
public:
    TLoadSink(const TLoadParameters& load, std::int64_t linesBefore, TProgressPacer& pacer)
        : Lines(linesBefore), FLoad(load), FPacer(pacer)
    {
    }

    [[gnu::always_inline]] void Line(std::string_view text, const TLineMasks& masks)
    {
        TLineValues values;
        ReadLine(text, masks, FTimeDigits, ++Lines, values, Loaded.Span);
        AddLine<false>(Loaded, values, FLoad);
    }
    void Reached(std::uint64_t offset, bool endsInCR)
    {
        Offset = offset;
        EndsInCR = endsInCR;
    }
    void LastLine(std::string_view text)
    {
        TLastLineUndo undo;
        undo.Span = Loaded.Span;
        TLineValues values;
        // The text may lie anywhere: read it from a copy with room after it.
        std::string copy(text.size() + LineReadAhead, '\0');
        text.copy(copy.data(), text.size());
        ReadLine(std::string_view(copy.data(), text.size()), LineMasks(copy.data()), FTimeDigits,
                 Lines + 1, values, Loaded.Span);
        undo.Index = Loaded.IndexOf(values.ID);
        undo.WasNew = undo.Index == NoEntry;
        if (!undo.WasNew)
            undo.Before = Loaded.At(undo.Index);
        undo.Active = true;
        AddLine<false>(Loaded, values, FLoad);
        LastLineUndo = std::move(undo);
    }
    // done: bytes of this sink's present read; the progress takes the bytes
    // read before it and by the other thread too.
    bool Progress(std::uint64_t done)
    {
        std::uint64_t all = DoneBefore + done;
        if (OtherDone != nullptr)
            all += OtherDone->load(std::memory_order_relaxed);
        return FPacer.Report(all);
    }

    // Complete lines so far, counted from the file's start.
    std::int64_t Lines;
    std::uint64_t Offset = 0;
    bool EndsInCR = false;
    std::uint64_t DoneBefore = 0;
    const std::atomic<std::uint64_t>* OtherDone = nullptr;

private:
    const TLoadParameters FLoad;
    TTimeDigits FTimeDigits;
    TProgressPacer& FPacer;
};

// A part of the file after a line feed, summarised on a thread of its own
// into a table of its own. It stops at a bad line, keeping the line's number
// within the part and the message, and hands back the unfinished last line
// of the file unread. In cache lines of its own (size and place rounded to
// 128 bytes): the other thread writes its line count and offset at every
// line, and sharing a cache line with this thread's own counters would make
// both threads wait on it.
class alignas(128) TLaterPartSink {
    struct TTooManySensors {};

public:
    TLaterPartSink(const TLoadParameters& load, std::uint64_t from)
        : Offset(from), FLoad(load), FSensorLimit(Tuning.LaterPartSensors)
    {
    }

    [[gnu::always_inline]] void Line(std::string_view text, const TLineMasks& masks)
    {
        TLineValues values;
        ReadLine(text, masks, FTimeDigits, ++Lines, values, Table.Span);
        // Sensors by the hundred thousand: merging the parts would hold
        // their summaries twice, so the caller's thread reads this part
        // itself instead. Stopped at once, before the table grows further.
        if (AddLine<true>(Table, values, FLoad) && Table.Count() > FSensorLimit) [[unlikely]]
            throw TTooManySensors{};
    }
    void Reached(std::uint64_t offset, bool endsInCR)
    {
        Offset = offset;
        EndsInCR = endsInCR;
    }
    void LastLine(std::string_view text) { UnfinishedLine = std::string(text); }
    bool Progress(std::uint64_t done)
    {
        Done.store(done, std::memory_order_relaxed);
        return !Stop.load(std::memory_order_relaxed);
    }

    void Run(int fd, std::uint64_t from, std::uint64_t to) noexcept
    {
        try {
            Result = ReadLines(fd, from, to, true, false, *this);
        } catch (const TTooManySensors&) {
            TooManySensors = true;
            Table.Clear();
        } catch (const ERecordLineError& error) {
            Result = TReadResult::Done;
            ErrorLine = error.LineNumber();
            ErrorMessage = error.what();
        } catch (...) {
            Failure = std::current_exception();
        }
    }

    TSummaryTable Table;
    std::int64_t Lines = 0;
    std::uint64_t Offset;
    bool EndsInCR = false;
    std::optional<std::string> UnfinishedLine;
    bool TooManySensors = false;
    std::int64_t ErrorLine = 0;
    std::string ErrorMessage;
    TReadResult Result = TReadResult::Failed;
    std::exception_ptr Failure;
    std::atomic<std::uint64_t> Done{0};
    std::atomic<bool> Stop{false};

private:
    const TLoadParameters FLoad;
    TTimeDigits FTimeDigits;
    const std::size_t FSensorLimit;
};

// One thread per processor this process may run on, two at most.
unsigned LoaderThreadCount()
{
    if (Tuning.Threads > 0)
        return Tuning.Threads;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    return CPU_COUNT(&cpus) >= 2 ? 2 : 1;
}

// The offset just after the first line feed at or after the middle of
// [from, to) (or Tuning.SplitAt); to when there is none.
std::uint64_t LaterPartStart(int fd, std::uint64_t from, std::uint64_t to)
{
    std::uint64_t at = Tuning.SplitAt > 0 ? std::clamp(Tuning.SplitAt, from, to)
                                          : from + (to - from) / 2;
    char bytes[4096];
    while (at < to) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, to - at));
        const ssize_t got = ::pread(fd, bytes, wanted, static_cast<off_t>(at));
        if (got <= 0)
            return to;
        const void* const lineFeed = std::memchr(bytes, '\n', static_cast<std::size_t>(got));
        if (lineFeed != nullptr)
            return at + static_cast<std::uint64_t>(static_cast<const char*>(lineFeed) - bytes) + 1;
        at += static_cast<std::uint64_t>(got);
    }
    return to;
}

// Reads [from, cut) on this thread and [cut, to) on another, then merges the
// later part into the module's table.
TReadResult ReadInTwoParts(int fd, std::uint64_t from, std::uint64_t cut, std::uint64_t to,
                           bool skipLineFeed, const TLoadParameters& load, TLoadSink& sink)
{
    TLaterPartSink later(load, cut);
    std::promise<void> finished;
    std::future<void> whenFinished = finished.get_future();
    std::thread worker([&] {
        later.Run(fd, cut, to);
        finished.set_value();
    });
    // Whatever way this thread leaves, the other stops at its next block.
    struct TJoin {
        std::thread& Worker;
        std::atomic<bool>& Stop;
        ~TJoin()
        {
            Stop.store(true, std::memory_order_relaxed);
            if (Worker.joinable())
                Worker.join();
        }
    } join{worker, later.Stop};

    sink.OtherDone = &later.Done;
    TReadResult result = ReadLines(fd, from, cut, false, skipLineFeed, sink);
    if (result != TReadResult::Done)
        return result;
    while (whenFinished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (!sink.Progress(cut - from))
            return TReadResult::Cancelled;
    }
    worker.join();
    sink.OtherDone = nullptr;
    if (later.Failure)
        std::rethrow_exception(later.Failure);
    if (later.TooManySensors) {
        later.Table.Clear();
        sink.DoneBefore = cut - from;
        return ReadLines(fd, cut, to, true, false, sink);
    }
    if (later.Result != TReadResult::Done)
        return later.Result;

    MergeLaterPart(Loaded, later.Table, load);
    const std::int64_t linesBefore = sink.Lines;
    if (later.ErrorLine > 0)
        throw ERecordLineError(later.ErrorMessage, linesBefore + later.ErrorLine);
    sink.Lines += later.Lines;
    sink.Offset = later.Offset;
    sink.EndsInCR = later.EndsInCR;
    if (later.UnfinishedLine)
        sink.LastLine(*later.UnfinishedLine);
    return TReadResult::Done;
}

enum class TLoadOutcome { Done, Failed, Cancelled };

// Reads the file from position.Offset (0: from the start) to its present
// size into the module's table, then keeps the new position. An error in a
// line propagates with the position forgotten.
TLoadOutcome ReadFrom(int fd, const struct stat& info, TRecordFilePosition position,
                      const TLoadParameters& load, const TLoadProgress& progress)
{
    // Only the bytes the file holds now are read: a recording that goes on
    // appending meanwhile does not keep the read going.
    const std::uint64_t size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    const std::uint64_t from = position.Offset;
    TProgressPacer pacer(size - from, progress);
    TLoadSink sink(load, position.Lines, pacer);
    sink.Offset = from;
    sink.EndsInCR = position.EndsInCR;
    ForgetPosition();
    std::uint64_t cut = size;
    if (LoaderThreadCount() >= 2
        && size - from >= std::max<std::uint64_t>(Tuning.ParallelFromBytes, 1))
        cut = LaterPartStart(fd, from, size);
    const TReadResult result =
        cut < size ? ReadInTwoParts(fd, from, cut, size, position.EndsInCR, load, sink)
                   : ReadLines(fd, from, size, true, position.EndsInCR, sink);
    if (result == TReadResult::Failed)
        return TLoadOutcome::Failed;
    if (result == TReadResult::Cancelled || !pacer.Finish())
        return TLoadOutcome::Cancelled;

    position.Device = static_cast<std::uint64_t>(info.st_dev);
    position.Inode = static_cast<std::uint64_t>(info.st_ino);
    position.Offset = sink.Offset;
    position.Lines = sink.Lines;
    position.EndsInCR = sink.EndsInCR;
    position.CheckFrom = position.Offset - std::min(position.Offset, CheckBytes);
    position.GapSeconds = load.GapSeconds;
    position.IgnoreRepeats = load.IgnoreRepeats;
    if (!S_ISREG(info.st_mode)
        || !HashFileBytes(fd, position.CheckFrom, position.Offset, position.CheckHash))
        position.Valid = false;
    const TLastLineUndo undo = LastLineUndo;
    Position = position;
    LastLineUndo = undo;
    return TLoadOutcome::Done;
}

// Goes on from the kept position when the file has only grown since;
// false when it has not, or cannot be read now, with nothing changed.
bool TryGoOn(const std::string& fileName, const TLoadParameters& load,
             const TLoadProgress& progress, TLoadOutcome& outcome)
{
    if (!Position.Valid || Position.GapSeconds != load.GapSeconds
        || Position.IgnoreRepeats != load.IgnoreRepeats)
        return false;
    const TFileDescriptor file = OpenForReading(fileName);
    struct stat info{};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::uint64_t>(info.st_dev) != Position.Device
        || static_cast<std::uint64_t>(info.st_ino) != Position.Inode
        || static_cast<std::uint64_t>(info.st_size) < Position.Offset)
        return false;
    std::uint64_t hash = 0;
    if (!HashFileBytes(file.Get(), Position.CheckFrom, Position.Offset, hash)
        || hash != Position.CheckHash)
        return false;
    TakeBackLastLine();
    outcome = ReadFrom(file.Get(), info, Position, load, progress);
    return outcome != TLoadOutcome::Failed;
}

void CancelLoad()
{
    Loaded.Clear();
    Loaded.Span = TDataSpan{};
    ForgetPosition();
}

// The whole file, with the retries of the file helpers.
bool LoadFromStart(const std::string& fileName, const TLoadParameters& load,
                   const TLoadProgress& progress)
{
    Loaded.Clear();
    ForgetPosition();
    const TDataSpan spanBefore = Loaded.Span;
    const bool freshSpan = spanBefore.Lines == 0 && spanBefore.First == -1 && spanBefore.Last == -1;
    if (!PathMayExist(fileName))
        return true;
    for (int attempt = 1; attempt <= FileAccessAttempts; ++attempt) {
        {
            const TFileDescriptor file = OpenForReading(fileName);
            struct stat info{};
            if (file.Get() >= 0 && ::fstat(file.Get(), &info) == 0 && !S_ISDIR(info.st_mode)) {
#if defined(POSIX_FADV_SEQUENTIAL)
                ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
                switch (ReadFrom(file.Get(), info, TRecordFilePosition{true}, load, progress)) {
                case TLoadOutcome::Done:
                    // Going on later must give what a load from the start
                    // gives, so the span must have started empty.
                    Position.Valid = Position.Valid && freshSpan;
                    return true;
                case TLoadOutcome::Cancelled:
                    CancelLoad();
                    return false;
                case TLoadOutcome::Failed:
                    // What was summarised may not be what the file holds.
                    Loaded.Clear();
                    Loaded.Span = spanBefore;
                    ForgetPosition();
                    break;
                }
            }
        }
        WaitProcessingMessages(FileRetryDelayMs);
    }
    return true;
}

} // namespace

const std::vector<TSensorSummaryRecord>& SensorSummaries()
{
    return Loaded.Settled();
}

void ClearSensorSummaries()
{
    Loaded.Clear();
    ForgetPosition();
}

std::int32_t FirstRecordTime()
{
    return Loaded.Span.First;
}

std::int32_t LastRecordTime()
{
    return Loaded.Span.Last;
}

std::int64_t RecordLinesRead()
{
    return Loaded.Span.Lines;
}

void ResetDataSpan()
{
    Loaded.Span = TDataSpan{};
    ForgetPosition();
}

TSensorSummaryRecord FindSensorSummary(std::int32_t sensorID)
{
    const std::size_t index = Loaded.IndexOf(sensorID);
    if (index != NoEntry)
        return Loaded.At(index);
    TSensorSummaryRecord fresh;
    fresh.SensorID = sensorID;
    return fresh;
}

void StoreSensorSummary(std::int32_t sensorID, const TSensorSummaryRecord& summary)
{
    bool isNew = false;
    TSensorSummaryRecord& entry = Loaded.At(Loaded.EntryFor(sensorID, isNew));
    entry = summary;
    entry.SensorID = sensorID;
    ForgetPosition();
}

const TRecordFilePosition& LoadedRecordFilePosition()
{
    return Position;
}

bool LoadRecordFile(const std::string& fileName, const TLoadProgress& progress)
{
    // Fixed for the whole load, even if a handler run during a retry wait
    // changes the settings.
    const TLoadParameters load{GapSeconds, IgnoreRepeatedSignals};
    return LoadFromStart(fileName, load, progress);
}

bool ReloadRecordFile(const std::string& fileName, const TLoadProgress& progress)
{
    const TLoadParameters load{GapSeconds, IgnoreRepeatedSignals};
    TLoadOutcome outcome = TLoadOutcome::Done;
    if (TryGoOn(fileName, load, progress, outcome)) {
        if (outcome == TLoadOutcome::Cancelled) {
            CancelLoad();
            return false;
        }
        return true;
    }
    Loaded.Span = TDataSpan{};
    return LoadFromStart(fileName, load, progress);
}

void SetLoaderTuning(const TLoaderTuning& tuning)
{
    Tuning = tuning;
}

bool LoaderReadsWide()
{
#if defined(TELMORA_WIDE_SCAN)
    return LoaderTuning().WideScan && WideScanAvailable();
#else
    return false;
#endif
}

const TLoaderTuning& LoaderTuning()
{
    return Tuning;
}
