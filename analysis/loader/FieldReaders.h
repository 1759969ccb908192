#pragma once

// Reading the fields a summary needs (0: ID, 1: time, 2: RSSI, 5: serial
// number) from the bytes of one record line. Two roads with the same
// results: a line as the writer writes it is read straight from the masks
// of its first bytes (ReadWrittenLine), anything else field by field with
// the strict number parser (ReadLineStrictly), whose messages a bad line
// raises. Plain functions on bytes, so that each can be tested by itself;
// the straight road inline, so that the line scan's wide build takes it in.

#include "analysis/SensorSummaries.h"
#include "analysis/loader/SummaryTable.h"
#include "support/KestrixBasicLibrary.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loader {


// The first comma in [p, end), or end.
inline const char* NextComma(const char* p, const char* end)
{
    const void* const comma = std::memchr(p, ',', static_cast<std::size_t>(end - p));
    return comma != nullptr ? static_cast<const char*>(comma) : end;
}

// Walks the comma-separated fields of one record line from the left. A field
// beyond the last one is empty text, as GetField gives it.
class TStrictFieldReader {
public:
    TStrictFieldReader(std::string_view line, std::int64_t lineNumber)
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


// Any line, field by field with the strict number parser. The span takes
// the line's time as soon as it is read, so it stays even when the RSSI
// then turns out to be bad.
void ReadLineStrictly(std::string_view line, std::int64_t lineNumber, TLineValues& values,
                      TDataSpan& span);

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

} // namespace loader
