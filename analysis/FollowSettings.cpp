#include "analysis/FollowSettings.h"

#include "support/KestrixBasicLibrary.h"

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
    if (summary.Transmissions <= 0)
        return false;
    // 64-bit: the difference of two record times can exceed 32 bits.
    const std::int64_t silence =
        static_cast<std::int64_t>(referenceTime) - static_cast<std::int64_t>(summary.LastTime);
    return silence > gapSeconds;
}
