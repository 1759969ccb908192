// The figures and texts of the distribution charts: percentages, headings,
// axis captions and bin labels, the printed chart's place on the page, and
// the CSV lines of telmora-cli chart.

#include "outputs/Distribution.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace {

// Bins not listed stay at zero. The tests only name bins 0 to 19.
TDistributionCounts Counts(std::initializer_list<std::pair<int, std::int32_t>> bins)
{
    TDistributionCounts counts{};
    for (const auto& [bin, count] : bins)
        counts[static_cast<std::size_t>(bin)] = count;
    return counts;
}

} // namespace

TEST(Distribution, PercentagesOfTheCountedReadings)
{
    // 3 of the 4 readings fall in bin 0, giving 75%, and 1 falls in bin 1, giving 25%.
    const auto percentages = DistributionPercentages(Counts({{0, 3}, {1, 1}}));
    ASSERT_TRUE(percentages.has_value());
    EXPECT_EQ((*percentages)[0], 75.0);
    EXPECT_EQ((*percentages)[1], 25.0);
    for (std::size_t i = 2; i < 20; ++i)
        EXPECT_EQ((*percentages)[i], 0.0) << "bin " << i;

    // Unrounded: thirds stay thirds, and the bins add up to 100.
    const auto thirds = DistributionPercentages(Counts({{4, 1}, {10, 1}, {19, 1}}));
    ASSERT_TRUE(thirds.has_value());
    // Compared exactly, so one reading out of three must give the same double as 1.0 / 3.0 *
    // 100.0.
    EXPECT_EQ((*thirds)[4], 1.0 / 3.0 * 100.0);
    EXPECT_EQ((*thirds)[19], 1.0 / 3.0 * 100.0);
    EXPECT_NEAR(std::accumulate(thirds->begin(), thirds->end(), 0.0), 100.0, 1e-9);
}

TEST(Distribution, CountsBeyondThirtyTwoBitsStillAddUp)
{
    // Two full bins: their sum does not fit in 32 bits.
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    // Each bin holds 2147483647, so the total of 4294967294 needs more than 32 bits. Each bin is
    // still half of it.
    const auto percentages = DistributionPercentages(Counts({{2, most}, {3, most}}));
    ASSERT_TRUE(percentages.has_value());
    EXPECT_EQ((*percentages)[2], 50.0);
    EXPECT_EQ((*percentages)[3], 50.0);
}

TEST(Distribution, AllZeroCountsHaveNoPercentages)
{
    // With a total of zero there is nothing to divide by, so no array is returned at all.
    EXPECT_FALSE(DistributionPercentages(TDistributionCounts{}).has_value());
}

TEST(Distribution, HeadingsAndAxisCaptions)
{
    // The ID is printed as a signed decimal, so a negative ID keeps its minus sign.
    EXPECT_EQ(DistributionHeading(dkRSSI, 123), "RSSI Distribution for ID=123");
    EXPECT_EQ(DistributionHeading(dkTxInterval, 123), "Tx interval Distribution for ID=123");
    EXPECT_EQ(DistributionHeading(dkRSSI, 7), "RSSI Distribution for ID=7");
    EXPECT_EQ(DistributionHeading(dkTxInterval, -4), "Tx interval Distribution for ID=-4");
    EXPECT_EQ(DistributionAxisCaption(dkRSSI), "Signal Strength (/10)");
    EXPECT_EQ(DistributionAxisCaption(dkTxInterval), "Intervals of 30 sec");
    EXPECT_STREQ(PercentageAxisCaption, "Readings (%)");
}

TEST(Distribution, BinLabelsInBinOrder)
{
    struct TCase {
        TDistributionKind Kind;
        int Bin;
        const char* Label;
    };
    // RSSI bins span 10 units each, and the last one, 190+, has no upper end. Interval bins span
    // 30 seconds each, up to 599 s. Bins -1 and 20 lie outside the 20 bins and give empty labels.
    const TCase cases[] = {
        {dkRSSI, 0, "0-9"},          {dkRSSI, 1, "10-19"},
        {dkRSSI, 18, "180-189"},     {dkRSSI, 19, "190+"},
        {dkTxInterval, 0, "0-29 s"}, {dkTxInterval, 1, "30-59 s"},
        {dkTxInterval, 19, "570-599 s"},
        {dkRSSI, -1, ""},            {dkTxInterval, 20, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DistributionBinLabel(c.Kind, c.Bin), c.Label) << c.Kind << " bin " << c.Bin;
}

TEST(Distribution, PrintRectangleIsNinetyPercentOfThePage)
{
    struct TCase {
        int Width;
        int Height;
        TChartRect Rect;
    };
    // The rectangle's width and height are 0.9 of the page's: for example 5940 by 4590 from 6600
    // by 5100. A negative width gives a zero-width rectangle, while the height of 100 still gives
    // 90 rows, from 4 to 94.
    const TCase cases[] = {
        // Letter landscape at 600 dpi.
        {6600, 5100, {297, 229, 6237, 4819}},
        // A4 landscape at 1200 dpi, as the application's printer gives it.
        {13699, 9583, {616, 431, 12945, 9056}},
        // 0.9 x 5 = 4.5 and 0.9 x 15 = 13.5: halves go to the even neighbour.
        {5, 15, {0, 0, 4, 14}},
        {0, 0, {0, 0, 0, 0}},
        {-10, 100, {0, 4, 0, 94}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ChartPrintRect(c.Width, c.Height), c.Rect) << c.Width << " x " << c.Height;
    }
}

TEST(Distribution, PercentageTextKeepsTheChartsValue)
{
    // At least two decimals are printed, but 0.0000001 keeps its digits instead of showing as
    // 0.00.
    EXPECT_EQ(PercentageText(75.0), "75.00");
    EXPECT_EQ(PercentageText(0.0), "0.00");
    EXPECT_EQ(PercentageText(12.5), "12.50");
    EXPECT_EQ(PercentageText(100.0), "100.00");
    EXPECT_EQ(PercentageText(0.0000001), "0.0000001");
    const double third = 1.0 / 3.0 * 100.0;
    const std::string text = PercentageText(third);
    EXPECT_EQ(text.rfind("33.3333", 0), 0u) << text;
    // Reads back as the very value the chart got.
    double back = 0;
    // Parsing the text back must give the exact double, so the text carries enough digits for a
    // third.
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(back, third);
}

TEST(Distribution, CsvLinesGiveLabelCountAndPercentage)
{
    // A heading line comes first, then one "label,count,percentage" line for each of the 20 bins
    // in bin order.
    const TStringList lines = DistributionCsvLines(dkRSSI, 123, Counts({{0, 3}, {1, 1}}));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "RSSI Distribution for ID=123");
    EXPECT_EQ(lines[1], "0-9,3,75.00");
    EXPECT_EQ(lines[2], "10-19,1,25.00");
    EXPECT_EQ(lines[3], "20-29,0,0.00");
    EXPECT_EQ(lines[20], "190+,0,0.00");

    // Even with no readings all 21 lines are written, and each percentage prints as 0.00.
    const TStringList empty = DistributionCsvLines(dkTxInterval, 9, TDistributionCounts{});
    ASSERT_EQ(empty.size(), 21u);
    EXPECT_EQ(empty[0], "Tx interval Distribution for ID=9");
    EXPECT_EQ(empty[1], "0-29 s,0,0.00");
    EXPECT_EQ(empty[20], "570-599 s,0,0.00");
}
