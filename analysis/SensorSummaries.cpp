#include "analysis/SensorSummaries.h"

#include "support/KestrixBasicLibrary.h"
#include "support/ReadOnlyFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::int32_t GapSeconds = 600;
bool IgnoreRepeatedSignals = true;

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

// Summaries in order of first appearance, with their index by ID, and the
// data span of the lines summarised.
class TSummaryTable {
public:
    TSummaryTable() { FDirect.fill(NoEntry); }

    std::vector<TSensorSummaryRecord> Records;
    TDataSpan Span;

    std::size_t IndexOf(std::int32_t sensorID) const
    {
        if (static_cast<std::uint32_t>(sensorID) < DirectIDs)
            return FDirect[static_cast<std::uint32_t>(sensorID)];
        const auto found = FOther.find(sensorID);
        return found == FOther.end() ? NoEntry : found->second;
    }

    // The entry of sensorID, appended fresh when the ID is new.
    TSensorSummaryRecord& EntryFor(std::int32_t sensorID, bool& isNew)
    {
        std::size_t* slot = nullptr;
        if (static_cast<std::uint32_t>(sensorID) < DirectIDs) {
            slot = &FDirect[static_cast<std::uint32_t>(sensorID)];
        } else {
            slot = &FOther.try_emplace(sensorID, NoEntry).first->second;
        }
        isNew = *slot == NoEntry;
        if (isNew) {
            *slot = Records.size();
            Records.emplace_back().SensorID = sensorID;
        }
        return Records[*slot];
    }

    // Takes back the entry appended last.
    void RemoveLast()
    {
        const std::int32_t sensorID = Records.back().SensorID;
        if (static_cast<std::uint32_t>(sensorID) < DirectIDs)
            FDirect[static_cast<std::uint32_t>(sensorID)] = NoEntry;
        else
            FOther.erase(sensorID);
        Records.pop_back();
    }

    // Empties the table, giving a large file's memory back.
    void Clear()
    {
        std::vector<TSensorSummaryRecord>().swap(Records);
        std::unordered_map<std::int32_t, std::size_t>().swap(FOther);
        FDirect.fill(NoEntry);
    }

private:
    std::array<std::size_t, DirectIDs> FDirect;
    std::unordered_map<std::int32_t, std::size_t> FOther;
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
struct TLineValues {
    std::int32_t ID = 0;
    std::int32_t Time = 0;
    std::int32_t RSSI = 0;
    std::string_view Serial;
};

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
}

#if defined(__SSE2__)

// The value of 1 to 8 decimal digits at text, known to be digits; reads 8
// bytes. Little-endian: the first digit is the lowest byte.
inline std::uint64_t EightDigitValue(const char* text, unsigned length)
{
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text, 8);
    constexpr std::uint64_t Zeros = 0x3030303030303030u;
    const std::uint64_t keep =
        length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
    // Bytes past the field become zero digits, then move to the front as
    // leading zeros.
    std::uint64_t digits = (((bytes & keep) | (Zeros & ~keep)) - Zeros) << (8 * (8 - length));
    digits = (digits * 10) + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFu) * (100 + (1000000ull << 32)))
              + (((digits >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))))
             >> 32;
    return digits;
}

// A line as the writer writes it: fields 0 to 4 within the first 32 bytes,
// fields 0 to 2 of 1 to 10 plain digits that fit 32 bits. Read in one pass
// over those bytes; false for anything else, which then goes through
// ReadLineStrictly with the same results and its error messages.
inline bool ReadWrittenLine(std::string_view line, TLineValues& values)
{
    // Every read below stays inside the first 40 bytes.
    if (line.size() < 40 || std::endian::native != std::endian::little)
        return false;
    const char* const text = line.data();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i belowZero = _mm_set1_epi8('0' - 1);
    const __m128i aboveNine = _mm_set1_epi8('9' + 1);
    auto digitMask = [&](__m128i block) {
        // Signed compares: bytes of 128 and up are negative, so no digits.
        return static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(block, belowZero), _mm_cmplt_epi8(block, aboveNine))));
    };
    auto commaMask = [&](__m128i block) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma)));
    };
    std::uint32_t commas = commaMask(low) | commaMask(high) << 16;
    const std::uint32_t digits = digitMask(low) | digitMask(high) << 16;
    unsigned ends[5];
    for (unsigned& end : ends) {
        if (commas == 0)
            return false;
        end = static_cast<unsigned>(std::countr_zero(commas));
        commas &= commas - 1;
    }

    std::int32_t numbers[3];
    unsigned start = 0;
    for (int i = 0; i < 3; ++i) {
        const unsigned length = ends[i] - start;
        if (length < 1 || length > 10)
            return false;
        const std::uint32_t field =
            ((std::uint32_t{1} << ends[i]) - 1) & ~((std::uint32_t{1} << start) - 1);
        if ((digits & field) != field)
            return false;
        std::uint64_t value = 0;
        if (length <= 8) {
            value = EightDigitValue(text + start, length);
        } else {
            value = EightDigitValue(text + start, length - 8) * 100'000'000u
                    + EightDigitValue(text + start + length - 8, 8);
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return false;
        }
        numbers[i] = static_cast<std::int32_t>(value);
        start = ends[i] + 1;
    }
    values.ID = numbers[0];
    values.Time = numbers[1];
    values.RSSI = numbers[2];

    const char* const serial = text + ends[4] + 1;
    const char* const end = text + line.size();
    if (serial[0] == '0' && serial[1] == ',') {
        values.Serial = std::string_view(serial, 1);
    } else {
        const char* const serialEnd = NextComma(serial, end);
        values.Serial = std::string_view(serial, static_cast<std::size_t>(serialEnd - serial));
    }
    return true;
}

#else

inline bool ReadWrittenLine(std::string_view, TLineValues&)
{
    return false;
}

#endif


struct TLoadParameters {
    std::int32_t GapSeconds;
    bool IgnoreRepeats;
};

// Reads the fields of one line; the span takes the line's time as soon as
// it is read.
inline void ReadLine(std::string_view line, std::int64_t lineNumber, TLineValues& values,
                     TDataSpan& span)
{
    if (ReadWrittenLine(line, values))
        EnterDataSpan(span, values.Time);
    else
        ReadLineStrictly(line, lineNumber, values, span);
}

inline void AddLine(TSummaryTable& table, const TLineValues& values, const TLoadParameters& load)
{
    const std::int32_t id = values.ID;
    const std::int32_t time = values.Time;
    // Negative values never come from the writer; they are held at 0 so that
    // no histogram is indexed outside its bins.
    const std::int32_t rssi = std::clamp(values.RSSI, 0, 199);

    bool isNew = false;
    TSensorSummaryRecord& s = table.EntryFor(id, isNew);
    s.PreviousTime = s.LastTime;
    s.LastTime = time;

    const std::string_view serial = values.Serial;
    if (!(serial.size() == 1 && serial.front() == '0'))
        s.SerialNumber.assign(serial);

    // A sensor's first line is its first transmission, whatever its time: it
    // is counted and forms no interval. After that an interval is measured
    // from the sensor's previous line, counted or not. 64-bit, as the
    // difference of two record times can exceed 32 bits.
    const std::int64_t interval =
        static_cast<std::int64_t>(s.LastTime) - static_cast<std::int64_t>(s.PreviousTime);
    bool counted = true;
    bool formsInterval = !isNew;
    if (!isNew && load.IgnoreRepeats) {
        counted = interval > 2;
        formsInterval = counted;
    }
    // The clock was set back: there is no meaningful interval.
    if (interval < 0)
        formsInterval = false;

    if (counted) {
        ++s.Transmissions;
        s.RSSITotal += rssi;
        if (rssi < s.MinRSSI)
            s.MinRSSI = rssi;
        if (rssi > s.MaxRSSI)
            s.MaxRSSI = rssi;
        ++s.RSSIHistogram[static_cast<std::size_t>(rssi / 10)];
    }
    if (formsInterval) {
        if (interval > s.MaxInterval)
            s.MaxInterval = static_cast<std::int32_t>(
                std::min<std::int64_t>(interval, std::numeric_limits<std::int32_t>::max()));
        const std::int64_t bin = interval / 30;
        if (bin < 20) {
            ++s.IntervalHistogram[static_cast<std::size_t>(bin)];
            s.IntervalTotal += interval;
        }
        if (interval < load.GapSeconds)
            ++s.IntervalCount;
        else
            ++s.GapCount;
    }
}

// ------------------------------------------------------------ reading ----

// Room after the data in a read buffer, so that whole 64-byte windows can be
// loaded at its end.
constexpr std::size_t BufferPadding = 64;
// The cheap check that a file was only appended to hashes this much before
// the kept position.
constexpr std::uint64_t CheckBytes = 64 * 1024;
constexpr std::uint64_t ProgressStep = std::uint64_t{4} << 20;

// Bit i set when p[i] is a CR or a LF, for 64 bytes.
inline std::uint64_t LineBreakMask(const char* p)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)))
                << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) {
        if (p[i] == '\r' || p[i] == '\n')
            mask |= std::uint64_t{1} << i;
    }
    return mask;
#endif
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
// sink: CR LF, a lone CR and a lone LF each end one line. The line breaks of
// a whole block are found first, 64 bytes at a time. skipLineFeed: the byte
// before from was a CR, so a LF at from belongs to it. At the file's end
// (atFileEnd), text after the last line break is the last line.
//   sink.Line(text, offset after its line break, the break was a CR)
//   sink.LineFeedSkipped(offset after it)
//   sink.LastLine(text)
//   sink.Progress(bytes read so far) -> false to stop
template <class TSink>
TReadResult ReadLines(int fd, std::uint64_t from, std::uint64_t to, bool atFileEnd,
                      bool skipLineFeed, TSink& sink)
{
    const std::size_t block = std::max<std::size_t>(LoaderTuning().BlockBytes, 64);
    std::vector<char> buffer(block + BufferPadding);
    std::size_t carried = 0; // the start of an unfinished line, at the buffer's start
    std::uint64_t offset = from;
    bool pendingLineFeed = skipLineFeed;
    while (offset < to) {
        if (carried + block + BufferPadding > buffer.size())
            buffer.resize(carried + block + BufferPadding);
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
        for (std::size_t window = carried; window < dataEnd; window += 64) {
            std::uint64_t breaks = LineBreakMask(data + window);
            if (dataEnd - window < 64)
                breaks &= (std::uint64_t{1} << (dataEnd - window)) - 1;
            while (breaks != 0) {
                const std::size_t at = window + static_cast<std::size_t>(std::countr_zero(breaks));
                breaks &= breaks - 1;
                const bool isCR = data[at] == '\r';
                if (pendingLineFeed) {
                    pendingLineFeed = false;
                    if (at == lineStart && !isCR) {
                        lineStart = at + 1;
                        sink.LineFeedSkipped(dataOffset + lineStart);
                        continue;
                    }
                }
                sink.Line(std::string_view(data + lineStart, at - lineStart), dataOffset + at + 1,
                          isCR);
                lineStart = at + 1;
                pendingLineFeed = isCR;
            }
        }
        carried = dataEnd - lineStart;
        std::memmove(buffer.data(), data + lineStart, carried);
        if (!sink.Progress(offset - from))
            return TReadResult::Cancelled;
    }
    if (carried > 0 && atFileEnd)
        sink.LastLine(std::string_view(buffer.data(), carried));
    return TReadResult::Done;
}

// ------------------------------------------------------- module state ----

TSummaryTable Loaded;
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
        Loaded.Records[LastLineUndo.Index] = LastLineUndo.Before;
    LastLineUndo = TLastLineUndo{};
}

void ForgetPosition()
{
    Position = TRecordFilePosition{};
    LastLineUndo = TLastLineUndo{};
}

// Summarises lines into the module's table and follows the position.
class TLoadSink {
public:
    TLoadSink(const TLoadParameters& load, std::int64_t linesBefore, std::uint64_t total,
              const TLoadProgress& progress)
        : FLoad(load), FLines(linesBefore), FTotal(total), FProgress(progress)
    {
    }

    void Line(std::string_view text, std::uint64_t endOffset, bool endsInCR)
    {
        TLineValues values;
        ReadLine(text, ++FLines, values, Loaded.Span);
        AddLine(Loaded, values, FLoad);
        Offset = endOffset;
        EndsInCR = endsInCR;
    }
    void LineFeedSkipped(std::uint64_t endOffset)
    {
        Offset = endOffset;
        EndsInCR = false;
    }
    void LastLine(std::string_view text)
    {
        TLastLineUndo undo;
        undo.Span = Loaded.Span;
        TLineValues values;
        ReadLine(text, FLines + 1, values, Loaded.Span);
        undo.Index = Loaded.IndexOf(values.ID);
        undo.WasNew = undo.Index == NoEntry;
        if (!undo.WasNew)
            undo.Before = Loaded.Records[undo.Index];
        undo.Active = true;
        AddLine(Loaded, values, FLoad);
        LastLineUndo = std::move(undo);
    }
    bool Progress(std::uint64_t done)
    {
        if (!FProgress || done < FNextProgress || done >= FTotal)
            return true;
        FNextProgress = done + ProgressStep;
        return FProgress(done, FTotal);
    }
    bool Finished()
    {
        return !FProgress || FTotal == 0 || FProgress(FTotal, FTotal);
    }

    std::int64_t CompleteLines() const { return FLines; }

    std::uint64_t Offset = 0;
    bool EndsInCR = false;

private:
    const TLoadParameters FLoad;
    std::int64_t FLines;
    const std::uint64_t FTotal;
    std::uint64_t FNextProgress = ProgressStep;
    const TLoadProgress& FProgress;
};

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
    TLoadSink sink(load, position.Lines, size - from, progress);
    sink.Offset = from;
    sink.EndsInCR = position.EndsInCR;
    ForgetPosition();
    const TReadResult result = ReadLines(fd, from, size, true, position.EndsInCR, sink);
    if (result == TReadResult::Failed)
        return TLoadOutcome::Failed;
    if (result == TReadResult::Cancelled || !sink.Finished())
        return TLoadOutcome::Cancelled;

    position.Device = static_cast<std::uint64_t>(info.st_dev);
    position.Inode = static_cast<std::uint64_t>(info.st_ino);
    position.Offset = sink.Offset;
    position.Lines = sink.CompleteLines();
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
    const TReadOnlyFile file(fileName);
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
            const TReadOnlyFile file(fileName);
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
    return Loaded.Records;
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
        return Loaded.Records[index];
    TSensorSummaryRecord fresh;
    fresh.SensorID = sensorID;
    return fresh;
}

void StoreSensorSummary(std::int32_t sensorID, const TSensorSummaryRecord& summary)
{
    bool isNew = false;
    TSensorSummaryRecord& entry = Loaded.EntryFor(sensorID, isNew);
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

const TLoaderTuning& LoaderTuning()
{
    return Tuning;
}
