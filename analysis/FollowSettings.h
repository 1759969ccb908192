#pragma once

// Following a record file that is still being written: whether the report
// window follows it (kept in tm.ini), how often the file is looked at, and
// which sensors have gone quiet, after how long (kept in tm.ini too). The
// sections, keys, defaults and limits of these settings live here only.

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

constexpr const char* QuietSecondsKey = "QuietSecs";
// The quiet threshold takes the gap threshold's limits and digits.
constexpr std::int32_t MinQuietSeconds = 1;
constexpr std::int32_t MaxQuietSeconds = 30000;

// After how many seconds without a line a sensor, or the receiver, is
// quiet, during a test and in a followed report. Not stored: the gap
// threshold, as it has always been. A stored value outside the limits is
// taken as the nearer limit.
std::int32_t ReadQuietSeconds(const std::string& settingsFile);
// Raises EInOutError when the file cannot be written.
void WriteQuietSeconds(const std::string& settingsFile, std::int32_t seconds);

// A sensor has gone quiet when nothing was heard from it for longer than
// gapSeconds before referenceTime (both record times): its latest line,
// repeats included, lies more than gapSeconds back. A summary without
// transmissions is never quiet; neither is one whose latest line lies after
// referenceTime.
bool SensorIsQuiet(const TSensorSummaryRecord& summary, std::int32_t referenceTime,
                   std::int32_t gapSeconds);
