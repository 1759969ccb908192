/*
 * Keeps one table of the verdict criteria and moves a TVerdictSettings to and from INI storage
 * through it. Each table entry pairs a key with a pointer to its member and its limits, so
 * reading, writing, parsing and rewriting all loop over the same entries instead of naming fields.
 * ReadVerdictSettings and WriteVerdictSettings work on the settings file, while
 * ParseVerdictCriteria and WithVerdictCriteria work on INI text held in memory. A value outside
 * its limits keeps a fallback instead of failing.
 */
#include "analysis/VerdictSettings.h"

#include "analysis/GapSettings.h"
#include "support/IniFiles.h"
#include "support/TextHelpers.h"

namespace {

// A default-constructed struct, so each entry's Default column always equals the member
// initializers in TVerdictSettings.
constexpr TVerdictSettings Defaults{};

std::string Trimmed(std::string_view text)
{
    // Strips spaces, tabs and double quotes from both ends, so ` "42" ` gives "42"; text made only
    // of those characters gives an empty string.
    const std::size_t first = text.find_first_not_of(" \t\"");
    if (first == std::string_view::npos)
        return {};
    // find_last_not_of cannot return npos here, because a character to keep was already found at
    // first.
    return std::string(text.substr(first, text.find_last_not_of(" \t\"") - first + 1));
}

} // namespace

const std::array<TVerdictCriterion, VerdictCriterionCount>& VerdictCriteria()
{
    // Built once, on the first call; the entry order is the order keys are read, written and
    // reported in problems.
    static const std::array<TVerdictCriterion, VerdictCriterionCount> criteria = {{
        {"GapSeconds", &TVerdictSettings::GapSeconds, Defaults.GapSeconds, MinGapSeconds, MaxGapSeconds,
         "Gap setting (s)"},
        {"GapPeriods", &TVerdictSettings::GapPeriods, Defaults.GapPeriods, 1, 100, "Gaps: silence allowed (periods)"},
        {"MinDeliveryPercent", &TVerdictSettings::MinDeliveryPercent, Defaults.MinDeliveryPercent, 0, 100,
         "Lowest delivery (%)"},
        {"WeakPercentile", &TVerdictSettings::WeakPercentile, Defaults.WeakPercentile, 1, 100,
         "Weak: percentile of RSSI"},
        {"WeakRSSI", &TVerdictSettings::WeakRSSI, Defaults.WeakRSSI, 0, 199, "Weak: below RSSI"},
        {"LateSeconds", &TVerdictSettings::LateSeconds, Defaults.LateSeconds, 0, 864000,
         "Late: first heard after (s)"},
        {"LostSeconds", &TVerdictSettings::LostSeconds, Defaults.LostSeconds, 0, 864000,
         "Lost: not heard before the end for (s)"},
        {"CompareRSSIPoints", &TVerdictSettings::CompareRSSIPoints, Defaults.CompareRSSIPoints, 0, 199,
         "Comparison: RSSI change that counts"},
        {"CompareDeliveryPoints", &TVerdictSettings::CompareDeliveryPoints, Defaults.CompareDeliveryPoints, 0, 100,
         "Comparison: delivery change that counts (%)"},
    }};
    return criteria;
}

TVerdictSettings ReadVerdictSettings(const std::string& settingsFile)
{
    TVerdictSettings settings;
    // The gap setting in force, unless the section sets its own.
    const std::int32_t gap = ReadGapSettings(settingsFile).GapSeconds;
    // The gap setting replaces the struct's 600 only within the gap limits; the section's own
    // GapSeconds key, read in the loop below, can still override it, because its fallback is the
    // value set here.
    if (gap >= MinGapSeconds && gap <= MaxGapSeconds)
        settings.GapSeconds = gap;
    for (const TVerdictCriterion& criterion : VerdictCriteria()) {
        const std::int32_t fallback = settings.*criterion.Field;
        const std::int32_t value = IniReadInteger(settingsFile, VerdictSettingsSection, criterion.Key, fallback);
        // A value outside the limits keeps the fallback, e.g. GapPeriods=0 with limits 1 to 100
        // keeps 3.
        settings.*criterion.Field = value >= criterion.Min && value <= criterion.Max ? value : fallback;
    }
    return settings;
}

void WriteVerdictSettings(const std::string& settingsFile, const TVerdictSettings& settings)
{
    for (const TVerdictCriterion& criterion : VerdictCriteria())
        IniWriteInteger(settingsFile, VerdictSettingsSection, criterion.Key, settings.*criterion.Field);
}

bool ParseVerdictCriteria(std::string_view content, const char* section, const TVerdictSettings& fallback,
                          TVerdictSettings& criteria, std::string* problems)
{
    // Starting from fallback is what lets missing keys keep fallback's values.
    criteria = fallback;
    bool any = false;
    for (const TVerdictCriterion& criterion : VerdictCriteria()) {
        std::string stored;
        if (!IniTextValue(content, section, criterion.Key, stored))
            continue;
        // Set as soon as the key is present, even when its value is rejected below.
        any = true;
        std::int32_t value = 0;
        const std::string text = Trimmed(stored);
        // Text that is no whole number and a number outside the limits are treated alike: the
        // field keeps fallback's value.
        if (TryStrToInt(text, value) && value >= criterion.Min && value <= criterion.Max) {
            criteria.*criterion.Field = value;
        } else if (problems != nullptr) {
            // Messages are appended to what problems already holds, joined by "; ".
            if (!problems->empty())
                *problems += "; ";
            *problems += std::string(criterion.Key) + "=" + ShownText(text) + " is outside "
                         + std::to_string(criterion.Min) + " to " + std::to_string(criterion.Max)
                         + ", so " + std::to_string(fallback.*criterion.Field) + " is used";
        }
    }
    return any;
}

std::string WithVerdictCriteria(std::string_view content, const char* section,
                                const TVerdictSettings& criteria)
{
    std::string result(content);
    // Each pass rewrites the previous result, so every key is written, including those equal to
    // the defaults.
    for (const TVerdictCriterion& criterion : VerdictCriteria())
        result = IniTextWithValue(result, section, criterion.Key, std::to_string(criteria.*criterion.Field));
    return result;
}
