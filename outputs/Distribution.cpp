/*
 * Derives a distribution chart's texts and numbers from its 20 bin counts. It gives the heading,
 * axis caption and bin labels by kind, each bin's percentage of the counts' total, the printed
 * chart's rectangle, and CSV lines. DistributionCsvLines combines the heading, the labels and
 * PercentageText of DistributionPercentages. No state is kept between calls.
 */
#include "outputs/Distribution.h"

#include <charconv>
#include <cmath>

std::string DistributionHeading(TDistributionKind kind, std::int32_t sensorID)
{
    const char* prefix = kind == dkRSSI ? "RSSI Distribution for ID=" : "Tx interval Distribution for ID=";
    return prefix + std::to_string(sensorID);
}

std::string DistributionAxisCaption(TDistributionKind kind)
{
    return kind == dkRSSI ? "Signal Strength (/10)" : "Intervals of 30 sec";
}

std::string DistributionBinLabel(TDistributionKind kind, int bin)
{
    // A bin outside 0..DistributionBins-1 gets an empty label instead of a range.
    if (bin < 0 || bin >= DistributionBins)
        return {};
    if (kind == dkRSSI) {
        // The loader counts every RSSI above MaxRecordRSSI as MaxRecordRSSI:
        // the last bin is open.
        const std::int32_t low = bin * RSSIBinWidth;
        // The last bin has no upper end, so it gets "low+" instead of a range.
        if (bin == DistributionBins - 1)
            return std::to_string(low) + "+";
        return std::to_string(low) + "-" + std::to_string(low + RSSIBinWidth - 1);
    }
    // With IntervalBinSeconds at 30, bin 2 gives 60 and the label "60-89 s".
    const std::int32_t low = bin * IntervalBinSeconds;
    return std::to_string(low) + "-" + std::to_string(low + IntervalBinSeconds - 1) + " s";
}

std::optional<TDistributionPercentages> DistributionPercentages(const TDistributionCounts& counts)
{
    std::int64_t total = 0;
    for (const std::int32_t count : counts)
        total += count;
    // A zero total would divide by zero, and a negative one (from negative counts) gives no
    // percentages either.
    if (total <= 0)
        return std::nullopt;
    TDistributionPercentages percentages{};
    for (int i = 0; i < DistributionBins; ++i) {
        const auto bin = static_cast<std::size_t>(i);
        percentages[bin] = static_cast<double>(counts[bin]) / static_cast<double>(total) * 100.0;
    }
    return percentages;
}

namespace {

// size * 9 / 10 to the nearest integer, halves to even, without floating
// point, so that no page size lands on the wrong side of a half.
int NinetyPercent(int size)
{
    if (size <= 0)
        return 0;
    // For a size of 5, tenths is 45, so whole is 4 and rest is 5. Since 4 is even it stays 4. For
    // a size of 15, tenths is 135, giving whole 13 and rest 5, and odd 13 becomes 14.
    const std::int64_t tenths = static_cast<std::int64_t>(size) * 9;
    std::int64_t whole = tenths / 10;
    const std::int64_t rest = tenths % 10;
    if (rest > 5 || (rest == 5 && whole % 2 != 0))
        ++whole;
    return static_cast<int>(whole);
}

} // namespace

TChartRect ChartPrintRect(int pageWidth, int pageHeight)
{
    const int w9 = NinetyPercent(pageWidth);
    const int h9 = NinetyPercent(pageHeight);
    // For 6600 x 5100, w9 is 5940 and h9 is 4590, so the margins are 297 and 229 and the edges
    // 6237 and 4819.
    return TChartRect{w9 / 20, h9 / 20, w9 + w9 / 20, h9 + h9 / 20};
}

std::string PercentageText(double percentage)
{
    // NaN or infinity is written as 0.00.
    if (!std::isfinite(percentage))
        percentage = 0.0;
    // Fixed notation of the largest double needs 309 integer digits, so 400 bytes hold any finite
    // value.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, percentage, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    const std::size_t point = text.find('.');
    // A whole number such as "75" gets ".00", and "12.5" becomes "12.50". Longer decimals are kept
    // as they are.
    if (point == std::string::npos)
        text += ".00";
    else if (text.size() - point - 1 < 2)
        text.append(2 - (text.size() - point - 1), '0');
    return text;
}

TStringList DistributionCsvLines(TDistributionKind kind, std::int32_t sensorID,
                                 const TDistributionCounts& counts)
{
    const auto percentages = DistributionPercentages(counts);
    TStringList lines;
    lines.reserve(DistributionBins + 1);
    lines.push_back(DistributionHeading(kind, sensorID));
    for (int i = 0; i < DistributionBins; ++i) {
        const auto bin = static_cast<std::size_t>(i);
        // With a zero total every line shows 0.00, while the counts are still written as they are.
        const double percentage = percentages ? (*percentages)[bin] : 0.0;
        lines.push_back(DistributionBinLabel(kind, i) + "," + std::to_string(counts[bin]) + ","
                        + PercentageText(percentage));
    }
    return lines;
}
