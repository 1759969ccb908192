#pragma once

// The analysis settings kept in tm.ini: the gap threshold and whether
// repeated signals are ignored. Their section, keys, defaults and limits
// live here only; the report window, the gap dialog and every telmora-cli
// command read and write them through these routines.

#include <cstdint>
#include <string>

constexpr const char* GapSettingsSection = "SignalStrength";
constexpr const char* GapSecondsKey = "GapIntervalSecs";
constexpr const char* IgnoreRepeatsKey = "IgnoreRepeats";

constexpr std::int32_t DefaultGapSeconds = 600;
constexpr std::int32_t MinGapSeconds = 1;
constexpr std::int32_t MaxGapSeconds = 30000;
// The gap field takes at most this many digits.
constexpr int GapSecondsDigits = 5;
constexpr bool DefaultIgnoreRepeats = true;

struct TGapSettings {
    std::int32_t GapSeconds = DefaultGapSeconds;
    bool IgnoreRepeats = DefaultIgnoreRepeats;

    bool operator==(const TGapSettings&) const = default;
};

// The settings as stored, defaults for what is missing. A stored gap
// outside the limits is returned as it stands, as the loader has always
// taken it; only the dialog corrects it.
TGapSettings ReadGapSettings(const std::string& settingsFile);
// Stores both keys; raises EInOutError when the file cannot be written.
void WriteGapSettings(const std::string& settingsFile, const TGapSettings& settings);

// Makes settings the ones the loader and the report columns use
// (GapSeconds, IgnoreRepeatedSignals).
void ApplyGapSettings(const TGapSettings& settings);
// Those settings as they are now: what a load of the report takes.
TGapSettings CurrentGapSettings();

// Whole seconds from MinGapSeconds to MaxGapSeconds; false for anything else.
bool ParseGapSeconds(const std::string& text, std::int32_t& seconds);
// "on" or "off"; false for anything else.
bool ParseOnOff(const std::string& text, bool& value);
