#pragma once

// The terms a survey is judged by, kept in its details file: its start,
// its own criteria and the periods set for its sensors.

#include "analysis/SurveyText.h"
#include "analysis/VerdictSettings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The survey's start, local time "yyyy-mm-dd hh:nn:ss"; without it the
// survey starts at the record file's first line.
constexpr const char* SurveyStartKey = "Start";
// In CriteriaSection: periods set for sensors, "100-110:300,131:60" (IDs or
// ranges, a colon, whole seconds from 1 to MaxSetPeriod).
constexpr const char* SurveyPeriodsKey = "Periods";
constexpr std::int32_t MaxSetPeriod = 86400;

// A reporting period set for the IDs from FirstID to LastID.
struct TSensorPeriodSetting {
    std::int32_t FirstID = 0;
    std::int32_t LastID = 0;
    std::int32_t Seconds = 0;
    bool operator==(const TSensorPeriodSetting&) const = default;
};

struct TSurveyTerms {
    // Record seconds; -1: the record file's first line.
    std::int64_t Start = -1;
    // The survey's own criteria; HaveCriteria false when the file holds
    // none (the defaults of tm.ini then apply, and are written with the
    // details when they are saved).
    TVerdictSettings Criteria;
    bool HaveCriteria = false;
    // The first setting naming an ID wins.
    std::vector<TSensorPeriodSetting> Periods;

    bool operator==(const TSurveyTerms&) const = default;
};

// The criteria to judge by: the details' own, else defaults.
TVerdictSettings SurveyCriteria(const TSurveyTerms& terms, const TVerdictSettings& defaults);
// The period set for a sensor, 0 when none is.
std::int32_t SetPeriodOf(const std::vector<TSensorPeriodSetting>& periods, std::int32_t sensorID);
// "100-110:300,131:60" and back; bad entries are left out and told.
std::vector<TSensorPeriodSetting> ParsePeriodSettings(std::string_view text, std::vector<std::string>* problems = nullptr);
std::string PeriodSettingsText(const std::vector<TSensorPeriodSetting>& periods);
// "2026-03-02 07:00:00" (local time) and back; false/"" for none.
bool ParseSurveyStart(std::string_view text, std::int64_t& start);
std::string SurveyStartText(std::int64_t start);
// The start, criteria and periods of a details file's content, into
// terms; problems each name fileName.
void ReadSurveyTerms(std::string_view content, const std::string& fileName, TSurveyTerms& terms,
                     std::vector<std::string>* problems);
// content with the start, criteria and periods of terms set.
std::string WithSurveyTerms(std::string_view content, const TSurveyTerms& terms);
