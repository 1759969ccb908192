#pragma once

// A whole survey made up in simulated time, with its truth known: a record
// file of some hours written in a moment, its survey details beside it
// (the expected sensors and the survey's start) and a truth file of what
// each sensor sent and which faults were planted. For demonstrations,
// training, and the tests that judge the verdicts against the truth. The
// same seed, hours and sensor count always give the same files.
//
// The site: Sensors expected sensors with IDs from FirstExpectedID up, each
// reporting with a period of 60, 300 or 900 s and a jitter of up to 3 %
// either side, a few in a hundred through a repeater (a second copy heard
// 1 or 2 s later), losing 1 % of their transmissions to chance. Planted
// among them (one of each at least, as far as half the sensors go): weak
// sensors, lossy ones (8 % lost), one switched on late, some lost part-way,
// some never heard, one with a low battery, some with an outage of their
// own; besides them the neighbours' sensors (IDs from FirstNeighbourID),
// and one receiver silence of about 20 minutes in which nothing is heard.

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t FirstExpectedID = 1001;
constexpr std::int32_t FirstNeighbourID = 9001;
constexpr int MaxSurveySensors = 10000;
constexpr double MaxSurveyHours = 24 * 14;

struct TSurveySimOptions {
    double Hours = 16;
    int Sensors = 150;
    std::uint64_t Seed = 1;
};

// What one sensor did, as the truth file tells it.
struct TSimulatedSensor {
    std::int32_t ID = 0;
    bool Expected = true;
    // Seconds between transmissions, before jitter.
    double PeriodSeconds = 0;
    // Transmissions made during the survey, repeats aside; those of them
    // made outside the receiver silence; those heard at least once.
    std::int64_t Sent = 0;
    std::int64_t SentOutsideSilence = 0;
    std::int64_t Heard = 0;
    // The planted faults, by the names of the findings they should give:
    // "Not heard", "Lost", "Late", "Gaps", "Low delivery", "Weak",
    // "Low battery", "Unexpected". None for a steady sensor.
    std::vector<std::string> Faults;
    // Outage of its own, seconds from the survey's start (none: From < 0).
    double OutageFrom = -1;
    double OutageTo = -1;
};

struct TSimulatedSurvey {
    // Record time of the survey's start and end.
    std::int64_t Start = 0;
    std::int64_t End = 0;
    // The receiver silence, record times.
    std::int64_t SilenceFrom = 0;
    std::int64_t SilenceTo = 0;
    std::vector<TSimulatedSensor> Sensors;
    std::vector<std::int32_t> ExpectedIDs;
    // The record file's lines (each without its line break), in time order.
    std::vector<std::string> Lines;
};

TSimulatedSurvey SimulateSurvey(const TSurveySimOptions& options);

// "<folder>/<name without extension>.truth.csv" beside the record file.
std::string SurveyTruthFileName(const std::string& recordFile);

// The truth file's text: a first line of titles
//   sensor,expected,period s,sent,sent outside receiver silence,heard,faults
// one line per sensor (faults separated by "; ", quoted), then a blank line
// and "receiver silence from,receiver silence to" with one line of ISO 8601
// local times.
std::string SurveyTruthText(const TSimulatedSurvey& survey);

// Writes the record file (CR LF lines), the survey details beside it and
// the truth file, each whole or not at all; raises EInOutError naming the
// file that could not be written.
void WriteSimulatedSurvey(const std::string& recordFile, const TSimulatedSurvey& survey,
                          const TSurveySimOptions& options);
