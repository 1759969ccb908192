#pragma once

// The thresholds of the survey verdicts kept in tm.ini, in a section of
// their own. Their section, keys, defaults and limits live here only; the
// report window, the survey report and telmora-cli read them through these
// routines.

#include <cstdint>
#include <string>

constexpr const char* VerdictSettingsSection = "Verdicts";
constexpr const char* WeakRSSIKey = "WeakRSSI";
constexpr const char* GapsAllowedKey = "GapsAllowed";

// A sensor whose RSSI average is below this is "Weak". Records hold RSSI
// 0 to 199. A sensor's readings scatter by some 15 either side of its
// average as people, vehicles and weather come and go; with an average
// below 50, a quarter of the scale, its weaker readings fall into the two
// lowest bands (below about 35), where a receiver begins to miss
// transmissions altogether. Such a sensor works today and fails on a bad
// day. A site whose receiver reads differently sets its own threshold.
constexpr std::int32_t DefaultWeakRSSI = 50;
constexpr std::int32_t MinWeakRSSI = 0;
constexpr std::int32_t MaxWeakRSSI = 199;

// A sensor with more gaps than this is "Gaps": by default a single gap.
constexpr std::int32_t DefaultGapsAllowed = 0;
constexpr std::int32_t MinGapsAllowed = 0;
constexpr std::int32_t MaxGapsAllowed = 100000;

struct TVerdictSettings {
    std::int32_t WeakRSSI = DefaultWeakRSSI;
    std::int32_t GapsAllowed = DefaultGapsAllowed;
    bool operator==(const TVerdictSettings&) const = default;
};

// The settings as stored; a missing value, or one outside its limits (a
// threshold that would make every sensor weak, say), gives the default.
TVerdictSettings ReadVerdictSettings(const std::string& settingsFile);
// Stores both keys; raises EIniFileException when the file cannot be written.
void WriteVerdictSettings(const std::string& settingsFile, const TVerdictSettings& settings);
