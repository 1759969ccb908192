#include "analysis/loader/FieldReaders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

using namespace loader;

namespace {

// A line with LineReadAhead bytes readable from its start, followed by
// bytes the readers may look at but must never take for a field.
class TPaddedLine {
public:
    explicit TPaddedLine(const std::string& line, char after = '9')
        : FBytes(line + std::string(LineReadAhead, after)), FSize(line.size())
    {
    }
    std::string_view Line() const { return {FBytes.data(), FSize}; }
    const char* Data() const { return FBytes.data(); }

private:
    std::string FBytes;
    std::size_t FSize;
};

} // namespace

TEST(FieldReadersTest, DigitFieldsOfEveryLengthUpTo32Bits)
{
    struct Case {
        std::string digits;
        bool fits;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"42", true, 42},
        {"1234", true, 1234},
        {"12345", true, 12345},
        {"12345678", true, 12345678},
        {"123456789", true, 123456789},
        {"999999999", true, 999999999},
        {"0000000001", true, 1},
        {"1326809229", true, 1326809229},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"4294967295", false, 0},
        {"9999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Digits right after the field must not join it.
        const TPaddedLine padded(c.digits);
        std::int32_t value = -1;
        EXPECT_EQ(DigitFieldValue(padded.Data(), static_cast<unsigned>(c.digits.size()), value),
                  c.fits)
            << c.digits;
        if (c.fits) {
            EXPECT_EQ(value, c.value) << c.digits;
        }
    }
}

// A time whose first eight of ten digits are those of the time before is
// read from its last two; any other digit that differs is read whole.
TEST(FieldReadersTest, TimesInARowAreReadWholeWhateverDigitDiffers)
{
    struct Case {
        std::string digits;
        bool fits;
        std::int32_t value;
    };
    const Case cases[] = {
        {"1326809229", true, 1326809229}, {"1326809230", true, 1326809230},
        {"1326809330", true, 1326809330}, {"1426809330", true, 1426809330},
        {"1326809229", true, 1326809229}, {"999999999", true, 999999999},
        {"1326809229", true, 1326809229}, {"2147483647", true, 2147483647},
        {"2147483648", false, 0},         {"2147483640", true, 2147483640},
        {"12", true, 12},                 {"2147483641", true, 2147483641},
    };
    TTimeDigits timeDigits;
    for (const Case& c : cases) {
        const TPaddedLine padded(c.digits);
        std::int32_t value = -1;
        EXPECT_EQ(TimeFieldValue(padded.Data(), static_cast<unsigned>(c.digits.size()), timeDigits,
                                 value),
                  c.fits)
            << c.digits;
        if (c.fits) {
            EXPECT_EQ(value, c.value) << c.digits;
        }
    }
}

// Lines as the writer writes them are read straight from their masks; any
// other is left to the strict reader. Whichever road, the values are those
// of the strict reader.
TEST(FieldReadersTest, WrittenLinesAreReadStraightAndAgreeWithTheStrictReader)
{
    struct Case {
        std::string line;
        bool straight; // read by ReadWrittenLine
        std::int32_t id, time, rssi;
        std::string serial;
        bool setsSerial;
    };
    const Case cases[] = {
        {"12,1326809229,50,False,False,0,,123456FFFFFF", true, 12, 1326809229, 50, "0", false},
        {"12,1326809229,50,False,False,777,,x", true, 12, 1326809229, 50, "777", true},
        {"12,1326809229,50,False,False,00,,x", true, 12, 1326809229, 50, "00", true},
        {"12,1326809229,50,False,False,,,x", true, 12, 1326809229, 50, "", true},
        // The line ends right after the serial number: the bytes after it
        // are not the serial number's.
        {"12,1326809229,50,False,False,0", true, 12, 1326809229, 50, "0", false},
        {"12,1326809229,50,False,False,4", true, 12, 1326809229, 50, "4", true},
        {"0,0,0,False,False,0,,x", true, 0, 0, 0, "0", false},
        {"2147483647,1,250,True,True,9,,x", true, 2147483647, 1, 250, "9", true},
        // Left to the strict reader, with the same values.
        {"12,1326809229,50,True,True", false, 12, 1326809229, 50, "", true},
        {"12,1326809229,50", false, 12, 1326809229, 50, "", true},
        {"+12,1326809229,50,False,False,0,,x", false, 12, 1326809229, 50, "0", false},
        {"12,-1326809229,50,False,False,0,,x", false, 12, -1326809229, 50, "0", false},
        {"12,01326809229,50,False,False,0,,x", false, 12, 1326809229, 50, "0", false},
        {"12,1326809229,50,FalseFalseFalseFalse,False,5,,x", false, 12, 1326809229, 50, "5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Commas and digits after the line must not be taken for its own.
        const TPaddedLine padded(c.line, ',');
        TLineValues strict{};
        TDataSpan span;
        ReadLineStrictly(padded.Line(), 1, strict, span);
        EXPECT_EQ(strict.ID, c.id);
        EXPECT_EQ(strict.Time, c.time);
        EXPECT_EQ(strict.RSSI, c.rssi);
        EXPECT_EQ(strict.Serial, c.serial);
        EXPECT_EQ(strict.SetsSerial, c.setsSerial);
        EXPECT_EQ(span.First, c.time);
        EXPECT_EQ(span.Lines, 1);

        TTimeDigits timeDigits;
        TLineValues straight{};
        const bool readStraight =
            ReadWrittenLine(padded.Line(), LineMasks(padded.Data()), timeDigits, straight);
#if defined(__SSE2__)
        EXPECT_EQ(readStraight, c.straight);
#endif
        if (readStraight) {
            EXPECT_EQ(straight.ID, strict.ID);
            EXPECT_EQ(straight.Time, strict.Time);
            EXPECT_EQ(straight.RSSI, strict.RSSI);
            EXPECT_EQ(straight.Serial, strict.Serial);
            EXPECT_EQ(straight.SetsSerial, strict.SetsSerial);
        }
    }
}

TEST(FieldReadersTest, StrictReaderNamesTheBadFieldAndItsLine)
{
    struct Case {
        std::string line;
        std::string message;
        std::int64_t spanLines; // lines whose time entered the span
    };
    const Case cases[] = {
        {"abc,100,50", "'abc' is not a valid integer value", 0},
        {"5,1.5,50", "'1.5' is not a valid integer value", 0},
        {"5,100,5x", "'5x' is not a valid integer value", 1},
        {"5,100", "'' is not a valid integer value", 1},
        {"", "'' is not a valid integer value", 0},
        {"5,2147483648,50", "'2147483648' is not a valid integer value", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TLineValues values{};
        TDataSpan span;
        try {
            ReadLineStrictly(c.line, 42, values, span);
            ADD_FAILURE() << "no error raised";
        } catch (const ERecordLineError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.LineNumber(), 42);
        }
        EXPECT_EQ(span.Lines, c.spanLines);
    }
}

TEST(FieldReadersTest, MasksMarkBreaksCommasAndDigits)
{
    const TPaddedLine padded("7,12\r\n", 'x');
    const TLineMasks masks = LineMasks(padded.Data());
    EXPECT_EQ(masks.Breaks, 0b110000u);
    EXPECT_EQ(masks.Commas, 0b10u);
    EXPECT_EQ(masks.Digits, 0b1101u);
}
