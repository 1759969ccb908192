#pragma once

// The verdict on each sensor of a survey, and the counts of a survey's
// verdicts. The rules live here only: the report window, the survey report
// and telmora-cli all judge through JudgeSurvey.
//
// In worst-first order:
//   "Not heard"   expected, and no transmission heard;
//   "Lost"        heard, but not for longer than the gap setting before the
//                 end of the data span (as a followed file's quiet sensors);
//   "Gaps"        more gaps than GapsAllowed (one or more, by default);
//   "Weak"        RSSI average (as the table shows it) below WeakRSSI;
//   "Good"        none of these;
//   "Unexpected"  heard, but not in a list of expected sensors that is not
//                 empty. Such a sensor is no part of the survey's subject,
//                 so it gets this verdict whatever its figures.
// Without a list of expected sensors there is no "Not heard" and no
// "Unexpected": every sensor heard is judged on its figures.

#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "analysis/VerdictSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TVerdict : std::uint8_t { NotHeard, Lost, Gaps, Weak, Good, Unexpected };
constexpr int VerdictCount = 6;

// "Not heard", "Lost", "Gaps", "Weak", "Good", "Unexpected".
const char* VerdictText(TVerdict verdict);
// Larger for a worse verdict: "Not heard" highest, "Unexpected" lowest, so
// that sorting descending puts the worst first.
int VerdictSeverity(TVerdict verdict);
// The sensor needs the customer's attention: not heard, lost, gaps, weak.
bool NeedsAttention(TVerdict verdict);

// What the verdicts are judged with.
struct TVerdictRules {
    // The gap setting: a sensor silent for longer than this before the end
    // of the data is lost (and an interval of this or longer is a gap,
    // counted by the loader).
    std::int32_t GapSeconds = 600;
    TVerdictSettings Thresholds;
};

// One sensor of the survey: expected, heard, or both.
struct TSurveySensor {
    std::int32_t SensorID = 0;
    // The loaded summary; nullptr for an expected sensor never heard.
    const TSensorSummaryRecord* Summary = nullptr;
    TVerdict Verdict = TVerdict::Good;
};

struct TVerdictCounts {
    // Sensors in the expected list; 0 without one.
    int Expected = 0;
    // Sensors with transmissions, expected or not.
    int Heard = 0;
    int NotHeard = 0;
    int Lost = 0;
    int Gaps = 0;
    int Weak = 0;
    int Good = 0;
    int Unexpected = 0;
    bool operator==(const TVerdictCounts&) const = default;
};

struct TSurveyVerdicts {
    // The sensors heard, in the order of heard, then the expected sensors
    // never heard, in ascending ID order.
    std::vector<TSurveySensor> Sensors;
    TVerdictCounts Counts;
    // Whether a list of expected sensors was given.
    bool HaveExpectedList = false;
};

// The verdict of one sensor with transmissions (see above). dataEnd is the
// record time of the data span's end (LastRecordTime).
TVerdict HeardSensorVerdict(const TSensorSummaryRecord& summary, std::int32_t dataEnd,
                            const TVerdictRules& rules);

// Judges every sensor: the summaries with transmissions in heard (as the
// report's rows, any order) and the expected IDs (ascending, each once).
// The pointers are into the summaries heard points to.
TSurveyVerdicts JudgeSurvey(const std::vector<const TSensorSummaryRecord*>& heard,
                            const std::vector<std::int32_t>& expectedIDs, std::int32_t dataEnd,
                            const TVerdictRules& rules);

// "Sensors expected 5, heard 5, not heard 1, lost 1, with gaps 1, weak 1,
// good 1, unexpected 1"; "Sensors expected: no list, heard 4, ..." without
// a list of expected sensors.
std::string VerdictSummaryLine(const TVerdictCounts& counts, bool haveExpectedList);

// The rules as judged with, one line per verdict in worst-first order, e.g.
// "Lost: not heard for more than 600 s before the end of the data".
std::vector<std::string> VerdictRuleTexts(const TVerdictRules& rules);

// The sensors that need attention, worst first, then by ascending ID.
std::vector<TSurveySensor> SensorsNeedingAttention(const TSurveyVerdicts& verdicts);

// The report's two survey columns, beside its own nine.
inline constexpr const char* LastHeardTitle = "Last heard";
inline constexpr const char* VerdictTitle = "Verdict";
// What "Last heard" shows for a sensor never heard.
inline constexpr const char* NeverHeardText = "Never";
enum class TSurveyColumn { LastHeard, Verdict };
// Where the report window shows them: right of the report's own columns.
inline constexpr int LastHeardColumn = ReportColumnCount;
inline constexpr int VerdictColumn = ReportColumnCount + 1;

// The sensor's last record time in timeFormat; NeverHeardText when never heard.
std::string LastHeardText(const TSurveySensor& sensor, std::string_view timeFormat);

// The sensors in the order of a survey column: by last record time (a
// sensor never heard before every other) or by verdict severity (so
// descending puts the worst first); equal keys by ascending ID.
std::vector<TSurveySensor> SortedSurveySensors(const std::vector<TSurveySensor>& sensors,
                                               TSurveyColumn column, bool ascending);
