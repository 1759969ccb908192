#pragma once

// The verdicts on a survey: every finding of each sensor, its verdict, a
// site result, and the counts that add up. The rules live here only: the
// report window, the survey report and telmora-cli all judge through
// JudgeSurvey, on what SurveyReception gathered of the record file and
// with the criteria of VerdictSettings.
//
// Receiver silences (no sensor heard for longer than the gap setting) are
// left out of every sensor's judgement. A sensor's findings, worst first:
//   "Not heard"    expected, and no transmission heard;
//   "Lost"         not heard for longer than its allowed silence before
//                  the survey's end;
//   "Late"         first heard longer than its allowed silence after the
//                  survey's start;
//   "Gaps"         a silence of its own, between two transmissions, longer
//                  than the gap setting and than GapPeriods of its periods;
//   "Low delivery" transmissions heard below MinDeliveryPercent of those
//                  expected from its period over the survey;
//   "Weak"         the WeakPercentile-th percentile of its RSSI below
//                  WeakRSSI;
//   "Low battery"  some transmission carried the low-battery flag;
//   "Unexpected"   heard, but not in a list of expected sensors that is
//                  not empty (its only finding: it is no part of the
//                  survey's subject).
// The allowed silences of Lost and Late are LostSeconds and LateSeconds,
// or GapPeriods of its periods when that is longer. The verdict is the
// worst finding, or "Good" without any. The first six fail the site;
// "Low battery" and "Unexpected" are remarks.
//
// The period of a sensor: set in the survey details for its ID, or
// inferred from its intervals (InferPeriod); unknown with too few.

#include "analysis/ReceiverSilences.h"
#include "analysis/ReportTable.h"
#include "analysis/SurveyDetails.h"
#include "analysis/SurveyReception.h"
#include "analysis/VerdictSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TFinding : std::uint8_t { NotHeard, Lost, Late, Gaps, LowDelivery, Weak, LowBattery, Unexpected };
constexpr int FindingCount = 8;

// "Not heard", "Lost", "Late", "Gaps", "Low delivery", "Weak",
// "Low battery", "Unexpected".
const char* FindingText(TFinding finding);
// What a technician does about it, one line: "Replace the battery".
const char* FindingAction(TFinding finding);
// Whether it fails the site (the others are remarks).
bool FindingFailsSite(TFinding finding);

// A set of findings.
class TFindings {
public:
    void Add(TFinding finding) { FBits = static_cast<std::uint8_t>(FBits | Bit(finding)); }
    bool Has(TFinding finding) const { return (FBits & Bit(finding)) != 0; }
    bool Empty() const { return FBits == 0; }
    bool FailsSite() const;
    // In worst-first order.
    std::vector<TFinding> List() const;
    // "Gaps; Weak" (worst first); "" without findings.
    std::string Text(std::string_view separator = "; ") const;
    bool operator==(const TFindings&) const = default;

private:
    static std::uint8_t Bit(TFinding finding) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(finding)); }
    std::uint8_t FBits = 0;
};

// The worst finding, or Good.
enum class TVerdict : std::uint8_t { NotHeard, Lost, Late, Gaps, LowDelivery, Weak, LowBattery, Unexpected, Good };
constexpr int VerdictCount = 9;
const char* VerdictText(TVerdict verdict);
// Larger for a worse verdict: "Not heard" highest, "Good" lowest, so that
// sorting descending puts the worst first.
int VerdictSeverity(TVerdict verdict);
// The sensor's verdict fails the site.
bool NeedsAttention(TVerdict verdict);
TVerdict VerdictOf(const TFindings& findings);

// A sensor's period as judged: from the survey details (Set), inferred
// (Known), or unknown (Seconds 0).
struct TPeriod {
    double Seconds = 0;
    bool Set = false;
    bool Known() const { return Seconds > 0; }
};
// Too few intervals give no period.
constexpr std::size_t MinPeriodIntervals = 4;
// An interval counts towards the period when it lies within this share of
// a whole multiple (1 to MaxPeriodMultiple) of the intervals' median.
constexpr double PeriodTolerance = 0.15;
constexpr int MaxPeriodMultiple = 4;
// The median m of the intervals (0 s ones left out); then each interval i
// within PeriodTolerance of k x m, for k = round(i / m) from 1 to
// MaxPeriodMultiple, gives i / k, and the period is the median of those.
// Missed reports (intervals of two or three periods) and an outage (one
// long interval) do not move it; jitter averages out. Unknown with fewer
// than MinPeriodIntervals intervals, or as few within the tolerance.
TPeriod InferPeriod(const std::vector<std::uint16_t>& intervals);

// One sensor of the survey: expected, heard, or both, with its figures.
struct TSurveySensor {
    std::int32_t SensorID = 0;
    // In the list of expected sensors (false without a list).
    bool Expected = false;
    bool Heard = false;
    TFindings Findings;
    TVerdict Verdict = TVerdict::Good;
    // Record seconds; -1 when never heard.
    std::int64_t FirstHeard = -1;
    std::int64_t LastHeard = -1;
    // Transmissions heard, repeats counted once.
    std::int64_t Transmissions = 0;
    TPeriod Period;
    // From the period over the survey less receiver silences, in the
    // sensor's own phase: the whole periods before its first transmission
    // heard and after its last, and the periods from one to the other
    // (rounded) and one. -1 (and DeliveryPercent -1) without a period.
    std::int64_t ExpectedTransmissions = -1;
    double DeliveryPercent = -1;
    // The criteria's percentile of its RSSI and the truncated average; -1
    // when never heard.
    std::int32_t RSSIPercentile = -1;
    std::int32_t RSSIAverage = -1;
    // The 10th percentile, whatever the criteria's, for the table.
    std::int32_t RSSIP10 = -1;
    // Its longest silence between two transmissions, receiver silences
    // left out; -1 with fewer than two.
    std::int64_t LongestSilence = -1;
    // When the low-battery flag was first seen; -1 when never.
    std::int64_t LowBatterySince = -1;
};

struct TVerdictCounts {
    // Sensors in the expected list; 0 without one.
    int Expected = 0;
    // Of the expected sensors (every sensor heard without a list): heard,
    // and not heard; HeardOfExpected + NotHeard == Expected with a list.
    int HeardOfExpected = 0;
    int NotHeard = 0;
    // Heard, not in the list.
    int Unexpected = 0;
    // Of HeardOfExpected: without any finding, and with some;
    // Good + WithFindings == HeardOfExpected.
    int Good = 0;
    int WithFindings = 0;
    // Sensors with each finding (a sensor may have several).
    std::array<int, FindingCount> Findings{};
    bool operator==(const TVerdictCounts&) const = default;
};

enum class TSiteResult : std::uint8_t { Pass, PassWithRemarks, Fail };
// "PASS", "PASS with remarks", "FAIL".
const char* SiteResultText(TSiteResult result);

struct TSurveyVerdicts {
    // The sensors heard, in the order of their first lines, then the
    // expected sensors never heard, ascending.
    std::vector<TSurveySensor> Sensors;
    // Left out of every sensor's judgement, in time order; a survey start
    // set in the details before the first line adds one from it.
    std::vector<TReceiverSilence> ReceiverSilences;
    TVerdictCounts Counts;
    bool HaveExpectedList = false;
    TSiteResult Site = TSiteResult::Fail;
    TVerdictSettings Criteria;
    // The span judged, record seconds; -1 without lines.
    std::int64_t Start = -1;
    std::int64_t End = -1;
};

// Judges every sensor of reception (read with criteria.GapSeconds) and
// every expected sensor of details, from details' start when it has one
// (else the first line) to the last line, with details' periods.
TSurveyVerdicts JudgeSurvey(const TSurveyReception& reception, const TSurveyDetails& details,
                            const TVerdictSettings& criteria);

// Reads the record file and judges it: details' own criteria when it has
// them, else defaults. A line that cannot be read ends the reading there:
// what came before it is judged, and problem (when given) says so.
TSurveyVerdicts JudgeRecordFile(const std::string& recordFile, const TSurveyDetails& details,
                                const TVerdictSettings& defaults, std::string* problem = nullptr);

// "Site result: FAIL (12 of 150 expected sensors fail the criteria)",
// "Site result: PASS with remarks (low battery 1, unexpected 3)",
// "Site result: PASS".
std::string SiteResultLine(const TSurveyVerdicts& verdicts);
// "Sensors expected 150, heard 147, not heard 3, unexpected 3; good 125,
// with findings 22: lost 3, late 1, gaps 5, low delivery 10, weak 8, low
// battery 1"; "Sensors expected: no list, heard 40; good ..." without a
// list. Findings with a count of 0 are left out.
std::string VerdictSummaryLine(const TSurveyVerdicts& verdicts);
// The criteria as judged with, one line each: every finding with its
// threshold, how the period is found, the site result's rule, and the
// receiver silences left out.
std::vector<std::string> VerdictRuleTexts(const TSurveyVerdicts& verdicts);
// "Receiver silent from <from> to <to> (1142 s)", times in timeFormat.
std::string ReceiverSilenceText(const TReceiverSilence& silence, std::string_view timeFormat);
// "Weak: Move the receiver closer or add a repeater", one per finding kind
// present among the sensors, worst first.
std::vector<std::string> FindingActionTexts(const TSurveyVerdicts& verdicts);

// What a technician does about the sensor: the action of each of its
// findings, worst first, each action once.
std::vector<std::string> SensorActionTexts(const TSurveySensor& sensor);
// The same in one sentence: "Replace the battery; move the receiver ...".
std::string SensorActionText(const TSurveySensor& sensor);
// The figures behind one of the sensor's findings, times in timeFormat:
// "last heard 14:37:09, 30 min 00 s before the end", "delivery 50.8 %
// (31 of 61 expected)", "RSSI p10 30, below 35".
std::string FindingFigureText(TFinding finding, const TSurveySensor& sensor, const TSurveyVerdicts& verdicts,
                              std::string_view timeFormat);
// The longest silence of its own the sensor may have without "Gaps": the
// gap setting, or GapPeriods of its periods when longer.
std::int64_t AllowedGapSeconds(const TSurveySensor& sensor, const TVerdictSettings& criteria);
// What the RSSI figures mean and what the weak threshold says, for a
// reader who has not met them.
std::string RSSIScaleText(const TVerdictSettings& criteria);
// "2 h 05 min 09 s", "5 min 00 s", "9 s".
std::string DurationText(std::int64_t seconds);

// The sensors that need attention (a finding that fails the site), worst
// first, then by ascending ID.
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
