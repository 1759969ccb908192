/*
 * Reads and writes the report window's follow choice and quiet threshold in the settings ini file,
 * and tells whether a sensor has gone quiet. The quiet threshold falls back to the stored gap
 * threshold when none of its own is stored, and either value is clamped into the quiet limits.
 * SensorIsQuiet measures the silence from a sensor's last line to a reference time and leaves the
 * threshold test to IsQuietSilence.
 */
#include "analysis/FollowSettings.h"

#include "analysis/GapSettings.h"
#include "records/QuietSensors.h"
#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <limits>

bool ReadFollowSetting(const std::string& settingsFile)
{
    return IniReadBool(settingsFile, ReportSettingsSection, FollowKey, DefaultFollow);
}

void WriteFollowSetting(const std::string& settingsFile, bool follow)
{
    IniWriteBool(settingsFile, ReportSettingsSection, FollowKey, follow);
}

bool SensorIsQuiet(const TSensorSummaryRecord& summary, std::int32_t referenceTime,
                   std::int32_t gapSeconds)
{
    // A summary without transmissions has no meaningful last time to measure from.
    if (summary.Transmissions <= 0)
        return false;
    // 64-bit: the difference of two record times can exceed 32 bits.
    const std::int64_t silence =
        static_cast<std::int64_t>(referenceTime) - static_cast<std::int64_t>(summary.LastTime);
    return IsQuietSilence(silence, gapSeconds);
}

std::int32_t ReadQuietSeconds(const std::string& settingsFile)
{
    // Missing, or no number: the gap threshold.
    constexpr int NotStored = std::numeric_limits<int>::min();
    int stored = IniReadInteger(settingsFile, ReportSettingsSection, QuietSecondsKey, NotStored);
    if (stored == NotStored)
        stored = ReadGapSettings(settingsFile).GapSeconds;
    // The fallback gap value is clamped too. Example: a stored 0 becomes 1, and 40000 becomes
    // 30000.
    return std::clamp(stored, MinQuietSeconds, MaxQuietSeconds);
}

void WriteQuietSeconds(const std::string& settingsFile, std::int32_t seconds)
{
    IniWriteInteger(settingsFile, ReportSettingsSection, QuietSecondsKey, seconds);
}
