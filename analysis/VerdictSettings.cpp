#include "analysis/VerdictSettings.h"

#include "support/IniFiles.h"

namespace {

std::int32_t ReadWithin(const std::string& settingsFile, const char* key, std::int32_t fallback,
                        std::int32_t lowest, std::int32_t highest)
{
    const std::int32_t value = IniReadInteger(settingsFile, VerdictSettingsSection, key, fallback);
    return value >= lowest && value <= highest ? value : fallback;
}

} // namespace

TVerdictSettings ReadVerdictSettings(const std::string& settingsFile)
{
    TVerdictSettings settings;
    settings.WeakRSSI = ReadWithin(settingsFile, WeakRSSIKey, DefaultWeakRSSI, MinWeakRSSI, MaxWeakRSSI);
    settings.GapsAllowed =
        ReadWithin(settingsFile, GapsAllowedKey, DefaultGapsAllowed, MinGapsAllowed, MaxGapsAllowed);
    return settings;
}

void WriteVerdictSettings(const std::string& settingsFile, const TVerdictSettings& settings)
{
    IniWriteInteger(settingsFile, VerdictSettingsSection, WeakRSSIKey, settings.WeakRSSI);
    IniWriteInteger(settingsFile, VerdictSettingsSection, GapsAllowedKey, settings.GapsAllowed);
}
