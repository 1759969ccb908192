#include "testing/InstantRetries.h"
#include "testing/LoadedSummaries.h"
#include "testing/TempFolder.h"
#include "analysis/SensorSummaries.h"

#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Line(int id, long long time, int rssi, const std::string& serial = "0")
{
    return RecordLine(id, time, rssi, serial);
}

// Every case runs with lines as short as the examples, and with the same
// lines lengthened by unused text at the end (as long as real record lines
// are), which the loader reads by another, faster road; and each of those
// with the reader that uses AVX2 where the processor has it and with the
// one for every x86-64 processor.
struct TLoaderCase {
    bool LongLines;
    bool WideScan;
};

class SensorSummariesTest : public ::testing::TestWithParam<TLoaderCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        TLoaderTuning tuning;
        tuning.WideScan = GetParam().WideScan;
        loader.SetTuning(tuning);
    }
    void TearDown() override { ResetLoaderState(); }

    std::string WriteRecords(const std::vector<std::string>& lines)
    {
        const std::string path = folder + "/records.crf";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) {
            out << line;
            if (GetParam().LongLines && std::count(line.begin(), line.end(), ',') >= 6)
                out << std::string(40, 'F');
            out << "\r\n";
        }
        return path;
    }
    // Loads the lines as the report window does: span reset first.
    void Load(const std::vector<std::string>& lines)
    {
        const std::string path = WriteRecords(lines);
        loader.ResetDataSpan();
        ASSERT_TRUE(loader.Load(path, settings));
    }
    std::vector<std::int32_t> IDs()
    {
        std::vector<std::int32_t> ids;
        for (const TSensorSummaryRecord& s : loader.Summaries())
            ids.push_back(s.SensorID);
        return ids;
    }

    // The gap settings of every load.
    TGapSettings settings;
    TRecordLoader loader;
    TTempFolder temp{"telmora-summaries"};
    const std::string folder = temp.Path();
    TInstantRetries retries;
};

} // namespace

TEST_P(SensorSummariesTest, EmptyOrMissingFileGivesNoSummariesAndNoSpan)
{
    const std::string empty = folder + "/empty.crf";
    std::ofstream(empty, std::ios::binary).flush();
    for (const std::string& path : {empty, folder + "/missing.crf", folder + "/no/such.crf"}) {
        Load({Line(1, 100, 50)}); // a previous load must not linger
        loader.ResetDataSpan();
        EXPECT_TRUE(loader.Load(path, settings)) << path;
        EXPECT_TRUE(loader.Summaries().empty()) << path;
        EXPECT_EQ(loader.FirstRecordTime(), -1);
        EXPECT_EQ(loader.LastRecordTime(), -1);
        EXPECT_EQ(loader.LinesRead(), 0);
    }
}

TEST_P(SensorSummariesTest, RepeatedSignalsStillMoveTheIntervalStart)
{
    struct Case {
        bool ignoreRepeats;
        int transmissions, intervalCount, intervalTotal, bin0, bin1, maxInterval, rssiTotal,
            minRSSI;
    };
    const Case cases[] = {
        // The repeat at 101 is not counted, but the next interval runs from it.
        {true, 2, 1, 59, 0, 1, 59, 160, 70},
        {false, 3, 2, 60, 1, 1, 59, 240, 70},
    };
    for (const Case& c : cases) {
        settings.IgnoreRepeats = c.ignoreRepeats;
        Load({Line(5, 100, 90), Line(5, 101, 80), Line(5, 160, 70)});
        ASSERT_EQ(loader.Summaries().size(), 1u);
        const TSensorSummaryRecord s = loader.Find(5);
        SCOPED_TRACE(c.ignoreRepeats ? "repeats ignored" : "repeats counted");
        EXPECT_EQ(s.Transmissions, c.transmissions);
        EXPECT_EQ(s.IntervalCount, c.intervalCount);
        EXPECT_EQ(s.IntervalTotal, c.intervalTotal);
        EXPECT_EQ(s.IntervalHistogram[0], c.bin0);
        EXPECT_EQ(s.IntervalHistogram[1], c.bin1);
        EXPECT_EQ(s.MaxInterval, c.maxInterval);
        EXPECT_EQ(s.GapCount, 0);
        EXPECT_EQ(s.RSSITotal, c.rssiTotal);
        EXPECT_EQ(s.MinRSSI, c.minRSSI);
        EXPECT_EQ(s.MaxRSSI, 90);
        EXPECT_EQ(s.LastTime, 160);
        EXPECT_EQ(s.PreviousTime, 101);
        EXPECT_EQ(loader.FirstRecordTime(), 100);
        EXPECT_EQ(loader.LastRecordTime(), 160);
    }
}

TEST_P(SensorSummariesTest, GapThresholdAndIntervalRange)
{
    struct Case {
        int interval, gapSeconds;
        int gapCount, intervalCount, intervalTotal, histogramBin;
    };
    const Case cases[] = {
        {600, 600, 1, 0, 0, -1},     // equal to the threshold: a gap
        {599, 600, 0, 1, 599, 19},   // just below
        {700, 1000, 0, 1, 0, -1},    // ordinary, but beyond the histogram
        {400, 300, 1, 0, 400, 13},   // a gap, yet inside the histogram
        {0, 600, 0, 1, 0, 0},        // same second, repeats counted below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + ", gap "
                     + std::to_string(c.gapSeconds));
        settings.GapSeconds = c.gapSeconds;
        settings.IgnoreRepeats = c.interval > 2;
        Load({Line(8, 1000, 50), Line(8, 1000 + c.interval, 50)});
        const TSensorSummaryRecord s = loader.Find(8);
        EXPECT_EQ(s.GapCount, c.gapCount);
        EXPECT_EQ(s.IntervalCount, c.intervalCount);
        EXPECT_EQ(s.IntervalTotal, c.intervalTotal);
        EXPECT_EQ(s.MaxInterval, c.interval);
        std::array<std::int32_t, 20> histogram{};
        if (c.histogramBin >= 0)
            histogram[static_cast<std::size_t>(c.histogramBin)] = 1;
        EXPECT_EQ(s.IntervalHistogram, histogram);
    }
}

TEST_P(SensorSummariesTest, RSSIIsHeldBetween0And199)
{
    Load({Line(1, 100, 250), Line(1, 200, 120), Line(2, 100, -5), Line(2, 200, 30)});
    const TSensorSummaryRecord high = loader.Find(1);
    EXPECT_EQ(high.MaxRSSI, 199);
    EXPECT_EQ(high.MinRSSI, 120);
    EXPECT_EQ(high.RSSITotal, 199 + 120);
    EXPECT_EQ(high.RSSIHistogram[19], 1);
    EXPECT_EQ(high.RSSIHistogram[12], 1);
    const TSensorSummaryRecord low = loader.Find(2);
    EXPECT_EQ(low.MinRSSI, 0);
    EXPECT_EQ(low.MaxRSSI, 30);
    EXPECT_EQ(low.RSSITotal, 30);
    EXPECT_EQ(low.RSSIHistogram[0], 1);
    EXPECT_EQ(low.RSSIHistogram[3], 1);
}

TEST_P(SensorSummariesTest, SerialNumberIsReplacedByAnythingButZero)
{
    struct Case {
        std::vector<std::string> serials;
        std::string expected;
    };
    const Case cases[] = {
        {{"12345", "0", "0"}, "12345"},
        {{"12345", "0", "0", "23456"}, "23456"},
        {{"12345", ""}, ""},        // the empty text replaces it too
        {{"0", "0"}, ""},
        {{"12345", "00"}, "00"},    // only exactly "0" means none
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        long long time = 100;
        for (const std::string& serial : c.serials)
            lines.push_back(Line(3, time += 60, 50, serial));
        Load(lines);
        EXPECT_EQ(loader.Find(3).SerialNumber, c.expected)
            << testing::PrintToString(c.serials);
    }
    // A line that ends before field 5 has an empty serial number.
    Load({Line(3, 100, 50, "777"), "3,200,50"});
    EXPECT_EQ(loader.Find(3).SerialNumber, "");
}

TEST_P(SensorSummariesTest, SensorsKeepTheOrderOfTheirFirstLine)
{
    Load({Line(9, 100, 50), Line(70000, 110, 50), Line(9, 120, 50), Line(4, 130, 50),
          Line(-3, 140, 50), Line(70000, 150, 50), Line(4, 160, 50)});
    EXPECT_EQ(IDs(), (std::vector<std::int32_t>{9, 70000, 4, -3}));
    EXPECT_EQ(loader.Find(70000).Transmissions, 2);
    EXPECT_EQ(loader.Find(-3).Transmissions, 1);
}

TEST_P(SensorSummariesTest, DataSpanIsFirstAndLastLineInFileOrder)
{
    Load({Line(1, 500, 50), Line(2, 100, 50), Line(1, 300, 50)});
    EXPECT_EQ(loader.FirstRecordTime(), 500);
    EXPECT_EQ(loader.LastRecordTime(), 300);
    EXPECT_EQ(loader.LinesRead(), 3);
    // -1 is a real time, one second before the epoch, not "no line yet".
    Load({Line(1, -1, 50), Line(1, 50, 50)});
    EXPECT_EQ(loader.FirstRecordTime(), -1);
    EXPECT_EQ(loader.LastRecordTime(), 50);
    EXPECT_EQ(loader.LinesRead(), 2);
}

// Lines in a row mostly share the first digits of their times; every
// digit of each time still counts.
TEST_P(SensorSummariesTest, TimesDifferingInAnyDigitAreReadWhole)
{
    const std::vector<std::int32_t> times = {1326809229, 1326809230, 1326809330, 1326819330,
                                             1326909330, 1336909330, 1426909330, 1326809229,
                                             999999999,  1326809229, 2147483647, 2147483640};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < times.size(); ++i)
        lines.push_back(Line(static_cast<int>(i + 1), times[i], 50));
    Load(lines);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(loader.Find(static_cast<std::int32_t>(i + 1)).LastTime, times[i]) << i;
}

TEST_P(SensorSummariesTest, NumbersAreStrictWholeNumbers)
{
    // Leading zeros and a plus sign are whole numbers; the extremes of the
    // 32-bit range are times like any other.
    Load({"007,0100,+050,False,False,0,,x", Line(7, 2147483647, 60),
          Line(8, -2147483647 - 1, 70)});
    ASSERT_EQ(IDs(), (std::vector<std::int32_t>{7, 8}));
    const TSensorSummaryRecord s = loader.Find(7);
    EXPECT_EQ(s.RSSITotal, 110);
    EXPECT_EQ(s.MaxInterval, 2147483647 - 100);
    EXPECT_EQ(s.GapCount, 1);
    EXPECT_EQ(loader.FirstRecordTime(), 100);
    EXPECT_EQ(loader.LastRecordTime(), -2147483647 - 1);
}

TEST_P(SensorSummariesTest, FieldsOfEveryLengthAreRead)
{
    struct Case {
        std::string id;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"0", 0},         {"7", 7},          {"42", 42},
        {"999", 999},     {"9999", 9999},    {"0042", 42},
        {"12345", 12345}, {"2147483647", 2147483647},
        {"-5", -5},       {"+9", 9},         {"00000000000012", 12},
    };
    for (const Case& c : cases) {
        Load({c.id + ",100,50,False,False,0,,x", c.id + ",1326809229,7,False,False,0,,x",
              c.id + ",1326809300,0"});
        ASSERT_EQ(IDs(), (std::vector<std::int32_t>{c.expected})) << c.id;
        // The RSSI at the very end of the last line is read as well.
        EXPECT_EQ(loader.Find(c.expected).RSSITotal, 57) << c.id;
        EXPECT_EQ(loader.LastRecordTime(), 1326809300);
    }
    const std::vector<std::string> badIDs = {":", "/", "1:", "9/", "12a4", "\xfa" "1"};
    for (const std::string& bad : badIDs) {
        const std::string path = WriteRecords({bad + ",100,50,False,False,0,,x"});
        EXPECT_THROW(loader.Load(path, settings), ERecordLineError) << bad;
    }
}

// Lines that look almost like the writer's: each is read with the values,
// or stopped with the message, of the strict number parser, whichever road
// the loader takes.
TEST_P(SensorSummariesTest, LookalikesOfWrittenLinesReadAsStrictly)
{
    struct Case {
        std::string line;
        std::int32_t id;
        std::int32_t time;
        std::int32_t rssiTotal;
        std::string message; // empty: no error
    };
    const std::string rest = ",False,False,0,,x";
    const Case cases[] = {
        {"123456,1326809229,50" + rest, 123456, 1326809229, 50, ""},
        {"1234567,1326809229,50" + rest, 1234567, 1326809229, 50, ""},
        {"12345678,1326809229,50" + rest, 12345678, 1326809229, 50, ""},
        {"123456789,1326809229,50" + rest, 123456789, 1326809229, 50, ""},
        {"0012,999999999,5" + rest, 12, 999999999, 5, ""},
        {"12,01326809229,50" + rest, 12, 1326809229, 50, ""},
        {"12,+1326809229,50" + rest, 12, 1326809229, 50, ""},
        {"12,-1326809229,50" + rest, 12, -1326809229, 50, ""},
        {"12,1326809229,0050" + rest, 12, 1326809229, 50, ""},
        {"12,1326809229,250" + rest, 12, 1326809229, 199, ""},
        {"12,1326809229,1000" + rest, 12, 1326809229, 199, ""},
        {"12,1326809229,4294967295" + rest, 0, 0, 0, "'4294967295' is not a valid integer value"},
        {"12,13268092290,50" + rest, 0, 0, 0, "'13268092290' is not a valid integer value"},
        {"12,2147483648,50" + rest, 0, 0, 0, "'2147483648' is not a valid integer value"},
        {"12,2147483647,50" + rest, 12, 2147483647, 50, ""},
        {"12, 1326809229,50" + rest, 0, 0, 0, "' 1326809229' is not a valid integer value"},
        {"12,1326809229 ,50" + rest, 0, 0, 0, "'1326809229 ' is not a valid integer value"},
        {"12,1326809229,5 0" + rest, 0, 0, 0, "'5 0' is not a valid integer value"},
        {"1 2,1326809229,50" + rest, 0, 0, 0, "'1 2' is not a valid integer value"},
        {"12,1326809229,,False,False,0,,x", 0, 0, 0, "'' is not a valid integer value"},
        {",1326809229,50" + rest, 0, 0, 0, "'' is not a valid integer value"},
        // Fields 3 and 4 far longer than the writer writes them.
        {"12,1326809229,50,FalseFalseFalseFalseFalse,False,0,,x", 12, 1326809229, 50, ""},
        // Short lines: the line ends at or before field 5.
        {"12,1326809229,50,True,True,", 12, 1326809229, 50, ""},
        {"12,1326809229,50,True,True", 12, 1326809229, 50, ""},
        {"12,1326809229,50", 12, 1326809229, 50, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string path = WriteRecords({c.line});
        loader.ResetDataSpan();
        try {
            EXPECT_TRUE(loader.Load(path, settings));
            EXPECT_EQ(c.message, "") << "no error raised";
        } catch (const ERecordLineError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.LineNumber(), 1);
            continue;
        }
        ASSERT_EQ(IDs(), (std::vector<std::int32_t>{c.id}));
        const TSensorSummaryRecord s = loader.Find(c.id);
        EXPECT_EQ(s.Transmissions, 1);
        EXPECT_EQ(s.RSSITotal, c.rssiTotal);
        EXPECT_EQ(s.LastTime, c.time);
        EXPECT_EQ(loader.FirstRecordTime(), c.time);
    }

    // A short line's fields never run on into the next line.
    Load({"12,1326809229,50,True", "13,1326809230,60,False,False,777,,x",
          "14,1326809231,70,True,True", "15,1326809232,80,False,False,888,,x"});
    EXPECT_EQ(loader.Find(12).SerialNumber, "");
    EXPECT_EQ(loader.Find(13).SerialNumber, "777");
    EXPECT_EQ(loader.Find(14).SerialNumber, "");
    EXPECT_EQ(loader.Find(14).RSSITotal, 70);
}

TEST_P(SensorSummariesTest, BadNumberStopsTheLoadAtItsLine)
{
    struct Case {
        std::string badLine;
        std::string message;
        std::int32_t lastTime; // the span after the failed load
        std::int64_t linesRead;
    };
    const Case cases[] = {
        {"abc,300,50,False,False,0,,x", "'abc' is not a valid integer value", 200, 2},
        {"5,3O0,50,False,False,0,,x", "'3O0' is not a valid integer value", 200, 2},
        // Only the RSSI is bad: the line's own time has entered the span.
        {"5,300,5x,False,False,0,,x", "'5x' is not a valid integer value", 300, 3},
        {"5,300", "'' is not a valid integer value", 300, 3},
        {"", "'' is not a valid integer value", 200, 2},
        {"2147483648,300,50,False,False,0,,x", "'2147483648' is not a valid integer value", 200, 2},
        {"5,4294967296,50,False,False,0,,x", "'4294967296' is not a valid integer value", 200, 2},
        {"5,99999999999,50,False,False,0,,x", "'99999999999' is not a valid integer value", 200, 2},
        {"5,-2147483649,50,False,False,0,,x", "'-2147483649' is not a valid integer value", 200, 2},
        {" 5,300,50,False,False,0,,x", "' 5' is not a valid integer value", 200, 2},
        {"5,1.5,50,False,False,0,,x", "'1.5' is not a valid integer value", 200, 2},
        {"5,300,,False,False,0,,x", "'' is not a valid integer value", 300, 3},
        // What the message cannot show plainly is shown visibly, and a huge
        // field is cut.
        {std::string("5,3\0\x01" "0,50", 9), "'3\\x00\\x010' is not a valid integer value", 200, 2},
        {"5," + std::string(1'000'000, '9') + ",50",
         "'" + std::string(60, '9') + "...' is not a valid integer value", 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badLine);
        const std::string path =
            WriteRecords({Line(1, 100, 50), Line(2, 200, 60), c.badLine, Line(3, 400, 70)});
        loader.ResetDataSpan();
        try {
            loader.Load(path, settings);
            ADD_FAILURE() << "no error raised";
        } catch (const ERecordLineError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.LineNumber(), 3);
            // It is the number parser's conversion error.
            EXPECT_NE(dynamic_cast<const EConvertError*>(&error), nullptr);
        }
        EXPECT_EQ(IDs(), (std::vector<std::int32_t>{1, 2}));
        EXPECT_EQ(loader.FirstRecordTime(), 100);
        EXPECT_EQ(loader.LastRecordTime(), c.lastTime);
        EXPECT_EQ(loader.LinesRead(), c.linesRead);
    }
}

TEST_P(SensorSummariesTest, ClockSetBackGivesNoInterval)
{
    struct Case {
        bool ignoreRepeats;
        int transmissions;
    };
    // 1000, then the clock goes back to 900 (no interval; with repeats ignored
    // not counted either, as anything under 3 s), then 960: 60 s from 900.
    for (const Case& c : {Case{true, 2}, Case{false, 3}}) {
        settings.IgnoreRepeats = c.ignoreRepeats;
        Load({Line(6, 1000, 50), Line(6, 900, 50), Line(6, 960, 50)});
        const TSensorSummaryRecord s = loader.Find(6);
        SCOPED_TRACE(c.ignoreRepeats ? "repeats ignored" : "repeats counted");
        EXPECT_EQ(s.Transmissions, c.transmissions);
        EXPECT_EQ(s.IntervalCount, 1);
        EXPECT_EQ(s.GapCount, 0);
        EXPECT_EQ(s.IntervalTotal, 60);
        EXPECT_EQ(s.MaxInterval, 60);
        std::array<std::int32_t, 20> histogram{};
        histogram[2] = 1;
        EXPECT_EQ(s.IntervalHistogram, histogram);
    }
}

TEST_P(SensorSummariesTest, FirstLineCountsWhateverItsTime)
{
    // Record times at and before the epoch are real times: a sensor's first
    // line is never a repeat, and its later lines form intervals.
    Load({Line(1, 0, 50), Line(1, 1, 50), Line(2, -100, 60), Line(2, -40, 60),
          Line(3, 2147483647, 70)});
    EXPECT_EQ(loader.Find(1).Transmissions, 1);
    EXPECT_EQ(loader.Find(1).IntervalCount, 0);
    const TSensorSummaryRecord before = loader.Find(2);
    EXPECT_EQ(before.Transmissions, 2);
    EXPECT_EQ(before.IntervalCount, 1);
    EXPECT_EQ(before.IntervalTotal, 60);
    EXPECT_EQ(loader.Find(3).Transmissions, 1);
}

TEST_P(SensorSummariesTest, FindAndStoreKeepOneEntryPerID)
{
    const TSensorSummaryRecord fresh = loader.Find(42);
    EXPECT_EQ(fresh.SensorID, 42);
    EXPECT_EQ(fresh.Transmissions, 0);
    EXPECT_EQ(fresh.MinRSSI, 255);
    EXPECT_EQ(fresh.LastTime, -1);
    EXPECT_EQ(fresh.PreviousTime, -1);
    EXPECT_TRUE(loader.Summaries().empty()) << "finding must not add";

    TSensorSummaryRecord s = fresh;
    s.Transmissions = 3;
    loader.Store(42, s);
    s.SensorID = 99; // the key wins over a stray ID inside the record
    s.Transmissions = 5;
    loader.Store(1000, s);
    s.Transmissions = 7;
    loader.Store(42, s);
    EXPECT_EQ(IDs(), (std::vector<std::int32_t>{42, 1000}));
    EXPECT_EQ(loader.Find(42).Transmissions, 7);
    EXPECT_EQ(loader.Find(1000).Transmissions, 5);
    EXPECT_EQ(loader.Find(99).Transmissions, 0);

    loader.ClearSummaries();
    EXPECT_TRUE(loader.Summaries().empty());
    EXPECT_EQ(loader.Find(42).Transmissions, 0);
}

TEST_P(SensorSummariesTest, FileRewrittenDuringTheLoadIsLoadedAgainFromTheStart)
{
    // Large enough for a progress report part-way; at that moment another
    // program replaces the file, so the read fails and starts again. One
    // thread: with two, the other may have read the rest before the first
    // report, which then comes only at the end.
    TLoaderTuning tuning = loader.Tuning();
    tuning.Threads = 1;
    loader.SetTuning(tuning);
    std::vector<std::string> lines;
    for (int i = 0; i < 160000; ++i)
        lines.push_back(Line(1, 100 + 60 * i, 50));
    const std::string path = WriteRecords(lines);
    loader.ResetDataSpan();
    bool replaced = false;
    ASSERT_TRUE(loader.Load(path, settings, [&](std::uint64_t done, std::uint64_t total) {
        if (!replaced && done < total) {
            replaced = true;
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << Line(2, 50, 60) << "\r\n" << Line(2, 110, 60) << "\r\n";
        }
        return true;
    }));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(IDs(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(loader.Find(2).Transmissions, 2);
    EXPECT_EQ(loader.FirstRecordTime(), 50);
    EXPECT_EQ(loader.LastRecordTime(), 110);
    EXPECT_EQ(loader.LinesRead(), 2);
}

// The list is read where the loader keeps it, across its blocks, and shows
// what the loader holds now: a store or a later load is seen through a list
// taken before.
TEST_P(SensorSummariesTest, SummaryListReadsTheLoadersOwnEntriesAcrossBlocks)
{
    const int sensors = static_cast<int>(2 * SummaryBlockRecords + 3);
    std::vector<std::string> lines;
    for (int i = 0; i < sensors; ++i)
        lines.push_back(Line(100000 + i, 1000 + i, i % 200));
    // Every sensor again, so that each summary holds an interval.
    for (int i = 0; i < sensors; ++i)
        lines.push_back(Line(100000 + i, 2000 + sensors + i, 50));
    const std::string path = WriteRecords(lines);
    loader.ResetDataSpan();
    ASSERT_TRUE(loader.Load(path, settings));

    const TSensorSummaryList list = loader.Summaries();
    ASSERT_EQ(list.size(), static_cast<std::size_t>(sensors));
    std::size_t index = 0;
    for (const TSensorSummaryRecord& s : list) {
        const int i = static_cast<int>(index);
        ASSERT_EQ(s.SensorID, 100000 + i) << "entry " << index;
        ASSERT_EQ(s.Transmissions, 2) << "entry " << index;
        ASSERT_EQ(s.MaxInterval, 1000 + sensors) << "entry " << index;
        ASSERT_EQ(&list[index], &s);
        ++index;
    }
    EXPECT_EQ(index, list.size());
    EXPECT_EQ(list.front().SensorID, 100000);
    EXPECT_EQ(list.back().SensorID, 100000 + sensors - 1);
    EXPECT_EQ(&loader.Summaries()[SummaryBlockRecords], &list[SummaryBlockRecords])
        << "the list must not be copied when handed over";

    TSensorSummaryRecord added;
    added.Transmissions = 4;
    loader.Store(7, added);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(sensors) + 1);
    EXPECT_EQ(list.back().SensorID, 7);
    EXPECT_EQ(list.back().Transmissions, 4);

    const std::string small = WriteRecords({Line(3, 10, 40), Line(4, 20, 40)});
    loader.ResetDataSpan();
    ASSERT_TRUE(loader.Load(small, settings));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].SensorID, 3);
    EXPECT_EQ(list[1].SensorID, 4);
}

// The free functions the program calls reach a loader of the program's own,
// which loads with GapSeconds and IgnoreRepeatedSignals.
TEST_P(SensorSummariesTest, FreeFunctionsLoadWithTheProgramsSettings)
{
    const std::string path =
        WriteRecords({Line(5, 100, 90), Line(5, 101, 80), Line(5, 260, 70), Line(6, 300, 10)});
    SetLoaderTuning(loader.Tuning());
    GapSeconds = 100;
    IgnoreRepeatedSignals = false;
    ResetDataSpan();
    const TLoadedSummaries program = LoadAndTake([&] { return LoadRecordFile(path); });
    settings = TGapSettings{100, false};
    EXPECT_TRUE(SameSummaries(LoadAndTake(loader, [&] { return loader.Load(path, settings); }),
                              program));
    EXPECT_EQ(FindSensorSummary(5).Transmissions, 3);
    EXPECT_EQ(FindSensorSummary(5).GapCount, 1);
    EXPECT_EQ(FindSensorSummary(5).IntervalCount, 1);
    // The test's own loader is another.
    loader.ClearSummaries();
    EXPECT_EQ(SensorSummaries().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(LineLengthAndReader, SensorSummariesTest,
                         ::testing::Values(TLoaderCase{false, true}, TLoaderCase{true, true},
                                           TLoaderCase{false, false}, TLoaderCase{true, false}),
                         [](const ::testing::TestParamInfo<TLoaderCase>& info) {
                             return std::string(info.param.LongLines ? "Long" : "Short")
                                    + (info.param.WideScan ? "Wide" : "Plain");
                         });
