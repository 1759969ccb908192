#pragma once

// Following a record file that is still being written: whether the report
// window follows it (kept in tm.ini), how often the file is looked at, and
// which sensors have gone quiet. The section, key and default of the setting
// live here only.

#include "analysis/SensorSummaries.h"

#include <cstdint>
#include <string>

constexpr const char* ReportSettingsSection = "Report";
constexpr const char* FollowKey = "Follow";
constexpr bool DefaultFollow = false;

// How often a followed record file is looked at for new lines.
constexpr int FollowIntervalMs = 1000;

// The stored choice; DefaultFollow when it is missing.
bool ReadFollowSetting(const std::string& settingsFile);
// Raises EInOutError when the file cannot be written.
void WriteFollowSetting(const std::string& settingsFile, bool follow);

// A sensor has gone quiet when nothing was heard from it for longer than
// gapSeconds before referenceTime (both record times): its latest line,
// repeats included, lies more than gapSeconds back. A summary without
// transmissions is never quiet; neither is one whose latest line lies after
// referenceTime.
bool SensorIsQuiet(const TSensorSummaryRecord& summary, std::int32_t referenceTime,
                   std::int32_t gapSeconds);
