/*
 * Moves the two gap settings between the settings file, the globals the loader reads, and text the
 * user types. Read and Write use the same section and keys, so a pair that is written reads back
 * the same. Apply copies a pair into the globals, and Current copies it back out, so Current after
 * Apply returns that pair.
 */
#include "analysis/GapSettings.h"

#include "analysis/SensorSummaries.h"
#include "support/KestrixBasicLibrary.h"

TGapSettings ReadGapSettings(const std::string& settingsFile)
{
    TGapSettings settings;
    settings.GapSeconds =
        IniReadInteger(settingsFile, GapSettingsSection, GapSecondsKey, DefaultGapSeconds);
    settings.IgnoreRepeats =
        IniReadBool(settingsFile, GapSettingsSection, IgnoreRepeatsKey, DefaultIgnoreRepeats);
    return settings;
}

void WriteGapSettings(const std::string& settingsFile, const TGapSettings& settings)
{
    IniWriteInteger(settingsFile, GapSettingsSection, GapSecondsKey, settings.GapSeconds);
    IniWriteBool(settingsFile, GapSettingsSection, IgnoreRepeatsKey, settings.IgnoreRepeats);
}

void ApplyGapSettings(const TGapSettings& settings)
{
    GapSeconds = settings.GapSeconds;
    IgnoreRepeatedSignals = settings.IgnoreRepeats;
}

TGapSettings CurrentGapSettings()
{
    return TGapSettings{GapSeconds, IgnoreRepeatedSignals};
}

bool ParseGapSeconds(const std::string& text, std::int32_t& seconds)
{
    std::int32_t value = 0;
    // Both parse and range are checked before seconds is touched, so on failure the caller's
    // variable keeps its old value; "0" and "30001" both fail.
    if (!TryStrToInt(text, value) || value < MinGapSeconds || value > MaxGapSeconds)
        return false;
    seconds = value;
    return true;
}

bool ParseOnOff(const std::string& text, bool& value)
{
    // An exact, case-sensitive match: "On" or " on" returns false and leaves value unchanged.
    if (text == "on")
        value = true;
    else if (text == "off")
        value = false;
    else
        return false;
    return true;
}
