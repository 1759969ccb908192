#pragma once

// Where a survey's sensors and its receiver stand: floor plans (PNG, JPEG or
// SVG images, each with a name) and a position on one of them for the
// receiver and for each sensor placed, kept in the survey details file:
//
//     [Map]
//     Plan1=ground.png
//     Plan1Name=Ground floor
//     Plan2=first.png
//     Plan2Name=First floor
//     Receiver=1,0.500,0.500
//     Sensor1001=1,0.200,0.300
//
// A position is the plan's number, then x from the left edge and y from the
// top edge as fractions (0 to 1) of the image's width and height, so that
// it survives a rescaled image. Plan file names are relative to the record
// file's folder (an absolute name is kept as it is). Names and file names
// are written as they stand, or quoted and escaped as the details file's
// texts are when they hold what a bare value cannot (outer blanks, line
// breaks, quotes around them, backslashes).
//
// Which colour a sensor's marker gets is decided here too, for the map
// window, the painted map and the survey report alike.

#include "analysis/VerdictSettings.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TSurveySensor;

constexpr const char* MapSection = "Map";
// The most plans a survey can have: Plan1 to Plan99.
constexpr int MaxMapPlans = 99;

struct TMapPlan {
    // From 1, as in "Plan1".
    int Number = 0;
    // As stored: relative to the record file's folder, or absolute.
    std::string File;
    std::string Name;
    bool operator==(const TMapPlan&) const = default;
};

struct TMapPosition {
    int Plan = 0;
    double X = 0;
    double Y = 0;
    bool operator==(const TMapPosition&) const = default;
};

struct TSurveyMap {
    // Ascending by number, each number once.
    std::vector<TMapPlan> Plans;
    bool HaveReceiver = false;
    TMapPosition Receiver;
    // By sensor ID.
    std::map<std::int32_t, TMapPosition> Sensors;

    bool Empty() const { return Plans.empty() && !HaveReceiver && Sensors.empty(); }
    // The plan of that number; nullptr when the map names none.
    const TMapPlan* Plan(int number) const;
    // Every plan number named or used by a position, ascending.
    std::vector<int> PlanNumbers() const;
    bool operator==(const TSurveyMap&) const = default;
};

// The plan's name as a window or a page titles it: its own name, else its
// file's name, else "Plan 3".
std::string MapPlanTitle(const TSurveyMap& map, int number);
// The plan's image file for the record file recordFile: its name joined to
// the record's folder unless absolute; "" when the map names no file.
std::string MapPlanPath(const TSurveyMap& map, int number, const std::string& recordFile);

// Positions are written with this many decimals (0.001 of the plan).
constexpr int MapPositionDecimals = 3;
// "1,0.500,0.500" and back; false for anything else (a fraction outside 0
// to 1, a plan number outside 1 to MaxMapPlans, other text).
std::string MapPositionText(const TMapPosition& position);
bool ParseMapPosition(std::string_view text, TMapPosition& position);

// The [Map] section of a details file's content, into map; problems each
// name fileName and the line ("FILE:LINE: ..."); a bad line is left out and
// the others kept. A position on a plan that the map names no file for is
// kept, and told.
void ReadSurveyMap(std::string_view content, const std::string& fileName, TSurveyMap& map,
                   std::vector<std::string>* problems);
// content with its [Map] section holding map: every key of the section
// replaced, its comments kept.
std::string WithSurveyMap(std::string_view content, const TSurveyMap& map);

// What a marker's colour tells.
enum class TMapColouring : std::uint8_t { Verdict, Delivery, Margin };
// "verdict", "delivery", "margin" (the command line's words) and back.
const char* MapColouringWord(TMapColouring colouring);
bool ParseMapColouring(std::string_view word, TMapColouring& colouring);
// "Verdict", "Delivery", "RSSI margin": as a window offers them.
const char* MapColouringTitle(TMapColouring colouring);

// A marker's colour: green, amber, red, grey; NeverHeard is grey with a cross.
enum class TMarkerShade : std::uint8_t { Green, Amber, Red, Grey, NeverHeard };
constexpr int MarkerShadeCount = 5;

// Delivery within this many points above the criteria's least delivery,
// and an RSSI margin (the criteria's percentile less the weak level) below
// this, are amber: passing, near the limit.
constexpr double DeliveryNearPoints = 2.0;
constexpr std::int32_t MarginNearRSSI = 5;

// By verdict: Good green; only remarks (low battery, unexpected) amber; a
// finding that fails the site red; never heard grey with a cross. By
// delivery: at least the least delivery plus DeliveryNearPoints green, at
// least the least delivery amber, below red, a period unknown grey. By
// margin: MarginNearRSSI or more green, 0 or more amber, below red. A
// sensor never heard is grey with a cross whatever the colouring; one with
// no judgement (nullptr) grey.
TMarkerShade MarkerShadeOf(const TSurveySensor* sensor, TMapColouring colouring, const TVerdictSettings& criteria);

// The legend: each shade the colouring uses with its words, in order.
struct TMapLegendEntry {
    TMarkerShade Shade;
    std::string Text;
};
std::vector<TMapLegendEntry> MapLegend(TMapColouring colouring, const TVerdictSettings& criteria);

// A sensor's figures and findings, one line each, for a marker's tooltip:
// "Sensor 1001", "Verdict: Gaps", "Findings: Gaps; Weak", "Delivery: 91.3 %",
// "RSSI 10th percentile: 31 (margin -4)", "Last heard: ...".
std::vector<std::string> MapSensorLines(std::int32_t sensorID, const TSurveySensor* sensor,
                                        const TVerdictSettings& criteria, std::string_view timeFormat);

// A sensor's colour while a test records, by the time since it was last
// heard: quiet (by the quiet rule) red, past half the quiet threshold
// amber, else green; expected and not heard yet (nor quiet) grey.
TMarkerShade LiveMarkerShade(bool everHeard, bool quiet, std::int64_t silence, std::int64_t thresholdSeconds);
