#include "testing/InstantRetries.h"
#include "testing/LoadedSummaries.h"
#include "testing/TempFolder.h"

#include "analysis/Timeline.h"
#include "analysis/loader/RecordLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A bin edge: a whole number of minutes after the record epoch.
constexpr long long T0 = 1326809220;
static_assert(T0 % 60 == 0);
constexpr int Gap = 100;

struct TLineAt {
    long long Time;
    int ID;
    int RSSI;
};

// A small survey, 15 minutes long:
// - sensor 1 every 30 s, with a repeat 1 s after one line, and a gap from
//   T0+600 to T0+750 that crosses the bin edges at T0+660 and T0+720;
// - sensor 2 every 40 s, with a repeat 2 s after one line;
// - sensor 3 heard once;
// - nothing at all from T0+270 to T0+450: the receiver was silent, so
//   sensors 1 and 2 have a gap there too (sensor 1 is heard at both ends).
struct TFixture {
    std::vector<TLineAt> Lines;
    long long SilenceFrom = T0 + 270;
    long long SilenceTo = T0 + 450;
    long long GapFrom = T0 + 600;
    long long GapTo = T0 + 750;
    int Repeats = 2;

    TFixture()
    {
        auto heard = [this](long long t) { return t <= SilenceFrom || t >= SilenceTo; };
        for (long long t = T0; t <= T0 + 900; t += 30)
            if (heard(t) && (t <= GapFrom || t >= GapTo))
                Lines.push_back({t, 1, 60 + static_cast<int>((t - T0) / 30)});
        Lines.push_back({T0 + 61, 1, 50});
        for (long long t = T0; t <= T0 + 900; t += 40)
            if (heard(t))
                Lines.push_back({t, 2, 120});
        Lines.push_back({T0 + 162, 2, 30});
        Lines.push_back({T0 + 500, 3, 77});
        std::stable_sort(Lines.begin(), Lines.end(),
                         [](const TLineAt& a, const TLineAt& b) { return a.Time < b.Time; });
    }
};

class TimelineTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        settings.GapSeconds = Gap;
        settings.IgnoreRepeats = std::get<0>(GetParam());
        TLoaderTuning tuning;
        tuning.WideScan = std::get<1>(GetParam());
        SetLoaderTuning(tuning);
        loader.SetTuning(tuning);
    }
    void TearDown() override { ResetLoaderState(); }

    std::string Write(const std::vector<TLineAt>& lines, const std::string& extra = {})
    {
        const std::string path = temp.Path() + "/survey.crf";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const TLineAt& line : lines)
            out << RecordLine(line.ID, line.Time, line.RSSI) << "\r\n";
        out << extra;
        return path;
    }

    // The report's summaries of the file, as the report loads them.
    std::vector<TSensorSummaryRecord> Report(const std::string& path)
    {
        loader.ResetDataSpan();
        EXPECT_TRUE(loader.Load(path, settings));
        return CopySummaries(loader.Summaries());
    }

    // Every sensor of the report has a row whose bins add up to its
    // Transmissions, lowest RSSI and RSSI total, and whose gaps add up to
    // its Gaps.
    void ExpectMatchesReport(const TTimeline& timeline,
                             const std::vector<TSensorSummaryRecord>& report)
    {
        ASSERT_EQ(timeline.RowCount(), report.size());
        for (const TSensorSummaryRecord& s : report) {
            SCOPED_TRACE("sensor " + std::to_string(s.SensorID));
            const std::size_t row = timeline.RowOf(s.SensorID);
            ASSERT_LT(row, timeline.RowCount());
            std::int64_t fromBins = 0;
            std::size_t first = timeline.BinCount();
            std::size_t last = timeline.BinCount();
            for (std::size_t b = 0; b < timeline.BinCount(); ++b) {
                const std::int64_t heard = timeline.Cell(row, b).Transmissions;
                fromBins += heard;
                if (heard > 0) {
                    first = std::min(first, b);
                    last = b;
                }
            }
            EXPECT_EQ(fromBins, s.Transmissions);
            EXPECT_EQ(timeline.FirstHeldBin(row), first);
            EXPECT_EQ(timeline.LastHeldBin(row), last);
            const TTimelineCell total = timeline.RowTotal(row);
            EXPECT_EQ(total.Transmissions, s.Transmissions);
            EXPECT_EQ(total.MinRSSI, s.MinRSSI);
            EXPECT_EQ(total.RSSITotal, s.RSSITotal);
            std::int64_t marked = 0;
            for (const TTimelineSpan& gap : timeline.Gaps(row))
                marked += gap.Count;
            EXPECT_EQ(marked, s.GapCount);
            EXPECT_EQ(timeline.GapCount(row), s.GapCount);
        }
    }

    TGapSettings settings;
    TRecordLoader loader;
    TTempFolder temp{"telmora-timeline"};
    TInstantRetries retries;
    TFixture fixture;
};

TEST_P(TimelineTest, CountsAndGapsAddUpToTheReport)
{
    const std::string path = Write(fixture.Lines);
    const auto report = Report(path);
    for (const std::int32_t width : {0, 1, 60, 45, 7200}) {
        SCOPED_TRACE("bin " + std::to_string(width));
        TTimelineOptions options;
        options.BinSeconds = width;
        options.KeepSummaries = true;
        TTimeline timeline;
        ASSERT_TRUE(BuildTimeline(path, settings, options, timeline));
        ExpectMatchesReport(timeline, report);
        EXPECT_EQ(timeline.FirstTime(), fixture.Lines.front().Time);
        EXPECT_EQ(timeline.LastTime(), fixture.Lines.back().Time);
        EXPECT_EQ(timeline.Lines(), static_cast<std::int64_t>(fixture.Lines.size()));
        // The timeline's own summaries are the report's.
        EXPECT_EQ(CopySummaries(timeline.Summaries()), report);
    }
}

TEST_P(TimelineTest, RepeatsCountOnlyWhenTheReportCountsThem)
{
    const std::string path = Write(fixture.Lines);
    TTimeline timeline;
    ASSERT_TRUE(BuildTimeline(path, settings, {}, timeline));
    std::int64_t heard = 0;
    for (std::size_t row = 0; row < timeline.RowCount(); ++row)
        heard += timeline.RowTotal(row).Transmissions;
    const auto lines = static_cast<std::int64_t>(fixture.Lines.size());
    EXPECT_EQ(heard, settings.IgnoreRepeats ? lines - fixture.Repeats : lines);
}

TEST_P(TimelineTest, ReceiverSilenceIsTheStretchWithoutAnyLine)
{
    const std::string path = Write(fixture.Lines);
    TTimeline timeline;
    ASSERT_TRUE(BuildTimeline(path, settings, {}, timeline));
    ASSERT_EQ(timeline.Silences().size(), 1u);
    EXPECT_EQ(timeline.Silences()[0].From, fixture.SilenceFrom);
    EXPECT_EQ(timeline.Silences()[0].To, fixture.SilenceTo);
    EXPECT_EQ(timeline.Silences()[0].Count, 1);
}

TEST_P(TimelineTest, GapAcrossBinEdgesIsMarkedAndItsBinsAreEmpty)
{
    const std::string path = Write(fixture.Lines);
    TTimelineOptions options;
    options.BinSeconds = 60;
    TTimeline timeline;
    ASSERT_TRUE(BuildTimeline(path, settings, options, timeline));
    ASSERT_EQ(timeline.BinSeconds(), 60);
    const std::size_t row = timeline.RowOf(1);
    ASSERT_LT(row, timeline.RowCount());
    const auto& gaps = timeline.Gaps(row);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0].From, fixture.SilenceFrom);
    EXPECT_EQ(gaps[0].To, fixture.SilenceTo);
    EXPECT_EQ(gaps[1].From, fixture.GapFrom);
    EXPECT_EQ(gaps[1].To, fixture.GapTo);
    // Nothing heard in the bins that start inside the gap, something in
    // those holding its ends.
    EXPECT_EQ(timeline.Cells(row, fixture.GapFrom + 1, fixture.GapTo - 30).Transmissions, 0);
    EXPECT_GT(timeline.Cells(row, fixture.GapFrom, fixture.GapFrom + 1).Transmissions, 0);
    EXPECT_GT(timeline.Cells(row, T0 + 720, T0 + 780).Transmissions, 0);
    // The bin starts are on the minute.
    EXPECT_EQ(timeline.BinStart(0), T0);
}

TEST_P(TimelineTest, BinsWidenToStayWithinTheLimitAndStillAddUp)
{
    const std::string path = Write(fixture.Lines);
    const auto report = Report(path);
    TTimelineOptions options;
    options.MaxBins = 4;
    TTimeline timeline;
    ASSERT_TRUE(BuildTimeline(path, settings, options, timeline));
    EXPECT_LE(timeline.BinCount(), 4u);
    EXPECT_EQ(timeline.BinSeconds(), TimelineBinWidthAtLeast(timeline.BinSeconds()));
    ExpectMatchesReport(timeline, report);
    // Few cells allowed for many rows: the bins widen as rows come.
    options.MaxBins = TimelineMaxBins;
    options.MaxCells = 6;
    ASSERT_TRUE(BuildTimeline(path, settings, options, timeline));
    EXPECT_LE(timeline.BinCount() * timeline.RowCount(), 6u);
    ExpectMatchesReport(timeline, report);
}

TEST_P(TimelineTest, RowsAreBoundedAndChosenByTheCaller)
{
    const std::string path = Write(fixture.Lines);
    TTimelineOptions options;
    options.MaxRows = 2;
    options.KeepSummaries = true;
    TTimeline timeline;
    ASSERT_TRUE(BuildTimeline(path, settings, options, timeline));
    EXPECT_EQ(timeline.RowCount(), 2u);
    EXPECT_EQ(timeline.SensorsWithoutRow(), 1u);
    EXPECT_EQ(timeline.RowOf(3), timeline.RowCount());
    // The summaries and the list of sensors still hold every sensor, in
    // order of first appearance.
    EXPECT_EQ(timeline.Summaries().size(), 3u);
    ASSERT_EQ(timeline.SensorCount(), 3u);
    EXPECT_EQ(timeline.Sensor(0), 1);
    EXPECT_EQ(timeline.Sensor(2), 3);

    options.RowSensors = {3, 1, 2};
    ASSERT_TRUE(BuildTimeline(path, settings, options, timeline));
    EXPECT_LT(timeline.RowOf(3), timeline.RowCount());
    EXPECT_LT(timeline.RowOf(1), timeline.RowCount());
    EXPECT_EQ(timeline.RowOf(2), timeline.RowCount());
    // The table's order cut to the rows there are: its first sensors; an
    // order shorter than that keeps every sensor.
    EXPECT_EQ(TimelineRowSensors({3, 1, 2}, options), (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(TimelineRowSensors({2}, options), (std::vector<std::int32_t>{2}));
}

TEST_P(TimelineTest, ClockSetBackAndLastLineWithoutBreakStillAddUp)
{
    std::vector<TLineAt> lines = fixture.Lines;
    lines.push_back({T0 - 5000, 2, 10});
    lines.push_back({T0 + 905, 2, 11});
    const std::string path = Write(lines, RecordLine(1, T0 + 1000, 12));
    const auto report = Report(path);
    TTimeline timeline;
    ASSERT_TRUE(BuildTimeline(path, settings, {}, timeline));
    ExpectMatchesReport(timeline, report);
    EXPECT_EQ(timeline.FirstTime(), T0 - 5000);
    EXPECT_EQ(timeline.LastTime(), T0 + 1000);
}

TEST_P(TimelineTest, BadLineStopsAsTheLoaderDoesAndMissingFileIsEmpty)
{
    const std::string path = Write(fixture.Lines, "5,abc,3\r\n");
    TTimeline timeline;
    try {
        BuildTimeline(path, settings, {}, timeline);
        ADD_FAILURE() << "no error raised";
    } catch (const ERecordLineError& error) {
        EXPECT_EQ(error.LineNumber(), static_cast<std::int64_t>(fixture.Lines.size()) + 1);
    }
    EXPECT_FALSE(BuildTimeline(temp.Path() + "/none.crf", settings, {}, timeline));
    EXPECT_EQ(timeline.RowCount(), 0u);
    EXPECT_EQ(timeline.BinCount(), 0u);
}

// Everything a timeline shows, to compare two of them.
std::string Described(const TTimeline& timeline)
{
    std::string text = std::to_string(timeline.BinSeconds()) + " s x " + std::to_string(timeline.BinCount())
                       + " from " + std::to_string(timeline.BinCount() > 0 ? timeline.BinStart(0) : 0) + "; "
                       + std::to_string(timeline.FirstTime()) + ".." + std::to_string(timeline.LastTime()) + "\n";
    for (const TTimelineSpan& silence : timeline.Silences())
        text += "silent " + std::to_string(silence.From) + "-" + std::to_string(silence.To) + "x"
                + std::to_string(silence.Count) + "\n";
    for (std::size_t row = 0; row < timeline.RowCount(); ++row) {
        text += std::to_string(timeline.RowSensor(row)) + ":";
        for (std::size_t b = 0; b < timeline.BinCount(); ++b) {
            const TTimelineCell cell = timeline.Cell(row, b);
            if (cell.Transmissions > 0)
                text += " " + std::to_string(b) + "=" + std::to_string(cell.Transmissions) + "/"
                        + std::to_string(cell.MinRSSI) + "/" + std::to_string(cell.RSSITotal);
        }
        for (const TTimelineSpan& gap : timeline.Gaps(row))
            text += " gap " + std::to_string(gap.From) + "-" + std::to_string(gap.To) + "x"
                    + std::to_string(gap.Count);
        text += " heard " + std::to_string(timeline.FirstHeard(row)) + "-" + std::to_string(timeline.LastHeard(row))
                + " period " + std::to_string(timeline.RowPeriod(row));
        text += "\n";
    }
    return text;
}

TEST_P(TimelineTest, TwoThreadsGiveWhatOneGivesWhereverTheFileIsCut)
{
    std::vector<TLineAt> lines = fixture.Lines;
    lines.push_back({T0 - 50, 2, 10}); // the clock set back
    const std::string path = Write(lines, RecordLine(1, T0 + 1000, 12));
    TTimelineOptions options;
    options.KeepSummaries = true;
    TTimeline whole;
    ASSERT_TRUE(BuildTimeline(path, settings, options, whole));
    const std::string expected = Described(whole);
    const auto summaries = CopySummaries(whole.Summaries());
    const std::string text = ReadFileBytes(path);
    TLoaderTuning tuning;
    tuning.Threads = 2;
    tuning.ParallelFromBytes = 1;
    tuning.WideScan = std::get<1>(GetParam());
    for (std::size_t at = 1; at < text.size(); at = text.find('\n', at) + 1) {
        SCOPED_TRACE("cut after byte " + std::to_string(at));
        tuning.SplitAt = at;
        SetLoaderTuning(tuning);
        TTimeline parts;
        ASSERT_TRUE(BuildTimeline(path, settings, options, parts));
        EXPECT_EQ(Described(parts), expected);
        EXPECT_EQ(CopySummaries(parts.Summaries()), summaries);
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    // A later part with more sensors than it may hold is read on the
    // caller's thread instead: the same again.
    tuning.SplitAt = text.size() / 2;
    tuning.LaterPartSensors = 1;
    SetLoaderTuning(tuning);
    TTimeline again;
    ASSERT_TRUE(BuildTimeline(path, settings, {}, again));
    EXPECT_EQ(Described(again), expected);
}

INSTANTIATE_TEST_SUITE_P(RepeatsAndReaders, TimelineTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// A million sensor IDs must not cost the timeline a summary each: without
// KeepSummaries a sensor without a row holds its ID, its last time and its
// row, and a slot of the index.
TEST(TimelineMemory, SensorsWithoutARowCostAFewBytesEach)
{
    TTempFolder temp{"telmora-timeline"};
    ASSERT_TRUE(temp.IsValid());
    constexpr int Sensors = 20000;
    const std::string path = temp.Path() + "/distinct.crf";
    {
        std::ofstream out(path, std::ios::binary);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < Sensors; ++i)
                out << RecordLine(1000 + i, T0 + round * 60 + i / 100, 50) << "\r\n";
    }
    TTimelineOptions options;
    options.MaxRows = 10;
    TTimeline lean;
    ASSERT_TRUE(BuildTimeline(path, TGapSettings{}, options, lean));
    EXPECT_EQ(lean.SensorCount(), static_cast<std::size_t>(Sensors));
    EXPECT_EQ(lean.Sensor(Sensors - 1), 1000 + Sensors - 1);
    EXPECT_EQ(lean.SensorsWithoutRow(), static_cast<std::size_t>(Sensors) - 10);
    EXPECT_TRUE(lean.Summaries().empty());
    EXPECT_LT(lean.MemoryBytes(), std::size_t{40} * Sensors);

    options.KeepSummaries = true;
    TTimeline full;
    ASSERT_TRUE(BuildTimeline(path, TGapSettings{}, options, full));
    EXPECT_EQ(full.Summaries().size(), static_cast<std::size_t>(Sensors));
    EXPECT_GE(full.MemoryBytes(), lean.MemoryBytes() + sizeof(TSensorSummaryRecord) * Sensors);
}

// Delivery is judged against each sensor's own period: a sensor that loses
// half its reports delivers half, however often it reports, and one that
// reports seldom but steadily delivers all. Its period inferred from the
// intervals when the losses come in bursts (three heard, three lost), or
// given (as the survey details give it) when they fall at random, one in
// two, which leaves no period to infer.
TEST(TimelineDelivery, HalfTheReportsLostIsHalfDeliveredWhateverTheRate)
{
    TTempFolder temp{"telmora-timeline"};
    ASSERT_TRUE(temp.IsValid());
    struct TCase {
        int SteadyPeriod;
        int LossyPeriod;
        bool Bursts;
    };
    for (const TCase c : {TCase{300, 60, true}, TCase{60, 300, true}, TCase{120, 120, true}, TCase{300, 60, false},
                          TCase{60, 300, false}}) {
        SCOPED_TRACE(std::to_string(c.SteadyPeriod) + " s steady, " + std::to_string(c.LossyPeriod) + " s lossy"
                     + (c.Bursts ? " in bursts" : " at random"));
        constexpr long long Hours = 8;
        std::vector<TLineAt> lines;
        for (long long t = T0; t < T0 + Hours * 3600; t += c.SteadyPeriod)
            lines.push_back({t, 1, 80});
        std::uint32_t coin = 12345;
        int report = 0;
        for (long long t = T0 + 7; t < T0 + Hours * 3600; t += c.LossyPeriod, ++report) {
            coin = coin * 1103515245u + 12345u;
            if (c.Bursts ? report % 6 < 3 : (coin >> 16) % 2 == 0)
                lines.push_back({t, 2, 80});
        }
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TLineAt& a, const TLineAt& b) { return a.Time < b.Time; });
        const std::string path = temp.Path() + "/delivery.crf";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            for (const TLineAt& line : lines)
                out << RecordLine(line.ID, line.Time, line.RSSI) << "\r\n";
        }
        TTimeline timeline;
        ASSERT_TRUE(BuildTimeline(path, TGapSettings{3600, true}, {}, timeline));
        const std::size_t steady = timeline.RowOf(1);
        const std::size_t lossy = timeline.RowOf(2);
        ASSERT_LT(steady, timeline.RowCount());
        ASSERT_LT(lossy, timeline.RowCount());
        EXPECT_NEAR(timeline.RowPeriod(steady), c.SteadyPeriod, 1);
        if (c.Bursts) {
            EXPECT_NEAR(timeline.RowPeriod(lossy), c.LossyPeriod, 1);
        }
        const double period = c.Bursts ? timeline.RowPeriod(lossy) : c.LossyPeriod;
        // Each hour in the middle of the survey, and the survey whole.
        for (long long from = T0 + 3600; from < T0 + (Hours - 1) * 3600; from += 3600) {
            SCOPED_TRACE(from - T0);
            EXPECT_GE(TimelineDelivery(timeline, steady, from, from + 3600, timeline.RowPeriod(steady)), 0.95);
            const double half = TimelineDelivery(timeline, lossy, from, from + 3600, period);
            EXPECT_GT(half, 0.25);
            EXPECT_LT(half, 0.75);
        }
        EXPECT_NEAR(TimelineDelivery(timeline, lossy, T0, T0 + Hours * 3600, period), 0.5, 0.1);
        // Nothing known of a period: nothing judged.
        EXPECT_EQ(TimelineDelivery(timeline, steady, T0, T0 + 3600, 0), -1);
    }
}

TEST(TimelineBins, ShownWidthsAreMultiplesOfTheHeldOnes)
{
    struct TCase {
        std::int64_t Span;
        std::size_t Bins;
        std::int64_t AtLeast;
        std::int64_t Expected;
    };
    for (const TCase& c : std::vector<TCase>{{3600, 100, 1, 60},
                                             {86400, 100, 1, 900},
                                             {86400, 100, 600, 1800},
                                             {86400, 100, 45, 1440},
                                             {86400, 10, 7, 14336},
                                             {604800 * 3, 2, 1, 1209600},
                                             {10, 100, 30, 30}}) {
        const std::int64_t w = TimelineShownBinSeconds(c.Span, c.Bins, c.AtLeast);
        EXPECT_EQ(w, c.Expected) << c.Span << " " << c.Bins << " " << c.AtLeast;
        EXPECT_EQ(w % c.AtLeast, 0);
    }
}

} // namespace
