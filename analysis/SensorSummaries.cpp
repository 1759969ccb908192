#include "analysis/SensorSummaries.h"

#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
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

std::vector<TSensorSummaryRecord> Summaries;
std::array<std::size_t, DirectIDs> DirectIndex = [] {
    std::array<std::size_t, DirectIDs> index{};
    index.fill(NoEntry);
    return index;
}();
std::unordered_map<std::int32_t, std::size_t> OtherIndex;

struct TDataSpan {
    std::int32_t First = -1;
    std::int32_t Last = -1;
    std::int64_t Lines = 0;
};
TDataSpan Span;

std::size_t IndexOf(std::int32_t sensorID)
{
    if (static_cast<std::uint32_t>(sensorID) < DirectIDs)
        return DirectIndex[static_cast<std::uint32_t>(sensorID)];
    const auto found = OtherIndex.find(sensorID);
    return found == OtherIndex.end() ? NoEntry : found->second;
}

// The entry of sensorID, appended fresh when the ID is new.
inline TSensorSummaryRecord& EntryFor(std::int32_t sensorID, bool& isNew)
{
    std::size_t* slot = nullptr;
    if (static_cast<std::uint32_t>(sensorID) < DirectIDs) {
        slot = &DirectIndex[static_cast<std::uint32_t>(sensorID)];
    } else {
        slot = &OtherIndex.try_emplace(sensorID, NoEntry).first->second;
    }
    isNew = *slot == NoEntry;
    if (isNew) {
        *slot = Summaries.size();
        Summaries.emplace_back().SensorID = sensorID;
    }
    return Summaries[*slot];
}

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

void EnterDataSpan(std::int32_t time)
{
    // The first and the last line in file order, whatever their times.
    if (Span.Lines == 0)
        Span.First = time;
    Span.Last = time;
    ++Span.Lines;
}

// Any line, field by field with the strict number parser. The span takes
// the line's time as soon as it is read, so it stays even when the RSSI
// then turns out to be bad.
void ReadLineStrictly(std::string_view line, std::int64_t lineNumber, TLineValues& values)
{
    TRecordFields fields(line, lineNumber);
    values.ID = fields.NextNumber();
    values.Time = fields.NextNumber();
    EnterDataSpan(values.Time);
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

void SummariseLine(std::string_view line, std::int64_t lineNumber, const TLoadParameters& load)
{
    TLineValues values;
    if (ReadWrittenLine(line, values))
        EnterDataSpan(values.Time);
    else
        ReadLineStrictly(line, lineNumber, values);
    const std::int32_t id = values.ID;
    const std::int32_t time = values.Time;
    // Negative values never come from the writer; they are held at 0 so that
    // no histogram is indexed outside its bins.
    const std::int32_t rssi = std::clamp(values.RSSI, 0, 199);

    bool isNew = false;
    TSensorSummaryRecord& s = EntryFor(id, isNew);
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

} // namespace

const std::vector<TSensorSummaryRecord>& SensorSummaries()
{
    return Summaries;
}

void ClearSensorSummaries()
{
    // Swapped with empty ones so that a large file's memory is given back.
    std::vector<TSensorSummaryRecord>().swap(Summaries);
    std::unordered_map<std::int32_t, std::size_t>().swap(OtherIndex);
    DirectIndex.fill(NoEntry);
}

std::int32_t FirstRecordTime()
{
    return Span.First;
}

std::int32_t LastRecordTime()
{
    return Span.Last;
}

std::int64_t RecordLinesRead()
{
    return Span.Lines;
}

void ResetDataSpan()
{
    Span = TDataSpan{};
}

TSensorSummaryRecord FindSensorSummary(std::int32_t sensorID)
{
    const std::size_t index = IndexOf(sensorID);
    if (index != NoEntry)
        return Summaries[index];
    TSensorSummaryRecord fresh;
    fresh.SensorID = sensorID;
    return fresh;
}

void StoreSensorSummary(std::int32_t sensorID, const TSensorSummaryRecord& summary)
{
    bool isNew = false;
    TSensorSummaryRecord& entry = EntryFor(sensorID, isNew);
    entry = summary;
    entry.SensorID = sensorID;
}

bool LoadRecordFile(const std::string& fileName, const TLoadProgress& progress)
{
    ClearSensorSummaries();
    // Fixed for the whole load, even if a handler run during a retry wait
    // changes the settings.
    const TLoadParameters load{GapSeconds, IgnoreRepeatedSignals};
    const TDataSpan spanBefore = Span;
    std::int64_t lineNumber = 0;
    auto startAgain = [&] {
        ClearSensorSummaries();
        Span = spanBefore;
        lineNumber = 0;
    };

    TFileLineCallbacks callbacks;
    callbacks.OnLine = [&](std::string_view line) { SummariseLine(line, ++lineNumber, load); };
    callbacks.OnRestart = startAgain;
    callbacks.OnProgress = progress;
    if (!ForEachFileLine(fileName, callbacks))
        startAgain();
    return true;
}
