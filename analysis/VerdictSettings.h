#pragma once

// The criteria the survey verdicts are judged by: their keys, defaults and
// limits live here only. A survey keeps its own criteria in its details
// file (section CriteriaSection), so that the same record and details give
// the same verdicts on any machine; tm.ini's section VerdictSettingsSection
// (the same keys) holds the defaults that new survey details start from.
// The report window, the survey report, telmora-cli and the Survey details
// dialog all read and write them through these routines.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* VerdictSettingsSection = "Verdicts";
constexpr const char* CriteriaSection = "Criteria";

struct TVerdictSettings {
    // A stretch of more than this in which no sensor at all was heard is a
    // receiver silence; a sensor's own silence is a gap when longer than
    // this and than GapPeriods of its periods. Taken from the gap setting
    // (tm.ini's GapIntervalSecs) when the criteria are first made.
    std::int32_t GapSeconds = 600;
    // A sensor may miss this many reports in a row, one short: an own
    // silence of up to GapPeriods periods is no gap.
    std::int32_t GapPeriods = 3;
    // "Low delivery" below this many transmissions heard in a hundred
    // expected.
    std::int32_t MinDeliveryPercent = 95;
    // "Weak" when this percentile of a sensor's RSSI lies below WeakRSSI:
    // the margin of its weaker readings, not the average. Records hold RSSI
    // 0 to 199; readings scatter by some 15 either side of a sensor's
    // average as people, vehicles and weather come and go, and below about
    // 35 a receiver begins to miss transmissions altogether.
    std::int32_t WeakPercentile = 10;
    std::int32_t WeakRSSI = 35;
    // "Late" when first heard more than this (and than GapPeriods periods)
    // after the survey's start; "Lost" when not heard for more than
    // LostSeconds (and GapPeriods periods) before its end. Receiver
    // silences are left out of both.
    std::int32_t LateSeconds = 600;
    std::int32_t LostSeconds = 600;
    // Two surveys compared: a sensor passing in both is "better" or
    // "worse" only when its RSSI percentile (the one Weak judges) moved by
    // more than CompareRSSIPoints, or its delivery by more than
    // CompareDeliveryPoints percentage points; less is "same", the noise
    // of any two surveys.
    std::int32_t CompareRSSIPoints = 3;
    std::int32_t CompareDeliveryPoints = 2;

    bool operator==(const TVerdictSettings&) const = default;
};

// One criterion: its key, default, limits and where it lives in the struct.
struct TVerdictCriterion {
    const char* Key;
    std::int32_t TVerdictSettings::*Field;
    std::int32_t Default;
    std::int32_t Min;
    std::int32_t Max;
    // What it is, for the dialog and the messages: "Gap setting (s)".
    const char* Caption;
};
constexpr std::size_t VerdictCriterionCount = 9;
const std::array<TVerdictCriterion, VerdictCriterionCount>& VerdictCriteria();

// The defaults as tm.ini holds them, with the gap setting's gap: a missing
// value, or one outside its limits, gives the default.
TVerdictSettings ReadVerdictSettings(const std::string& settingsFile);
// Stores every key; raises EIniFileException when the file cannot be written.
void WriteVerdictSettings(const std::string& settingsFile, const TVerdictSettings& settings);

// The criteria of an INI text's section (a survey details file's
// CriteriaSection). Keys missing take fallback's values; a value that is no
// whole number or lies outside its limits takes fallback's value too and
// is told in problems ("GapPeriods=0 is outside 1 to 100"). Returns
// whether the section held any of the keys.
bool ParseVerdictCriteria(std::string_view content, const char* section, const TVerdictSettings& fallback,
                          TVerdictSettings& criteria, std::string* problems = nullptr);
// content with every key of the criteria set in section.
std::string WithVerdictCriteria(std::string_view content, const char* section,
                                const TVerdictSettings& criteria);
