#pragma once

// What a survey is about, kept beside its record file: the site, the
// customer, the technician, notes, and the sensors that should be heard.
// "site-a.crf" has its details in "site-a.survey.ini", an INI file of one
// section, so that they travel with the record file while its format stays
// as it is.
//
// The file:
//
//     [Survey]
//     Site="North yard"
//     Customer="Kestrel \"Ltd\""
//     Technician="A. Jones"
//     Notes="Gate 3 closed.\nReceiver on the mast."
//     ExpectedIDs=100-120,131,140
//     Start="2026-03-02 07:00:00"
//
//     [Criteria]
//     GapSeconds=600
//     ...                        (every key of VerdictCriteria())
//     Periods=100-110:300,131:60
//
//     [Map]                      (plans and positions: see SurveyMap.h)
//     Plan1=ground.png
//     ...
//
// A UTF-8 byte-order mark before "[Survey]" is taken. The texts are kept
// byte for byte as the file holds them, whatever their encoding (UTF-8, or
// Latin-1 as older editors save it); windows show text that is no UTF-8
// as Latin-1.
//
// Texts are written between double quotes with these escapes: "\\" for a
// backslash, "\n" and "\r" for the line breaks, "\t" for a tab and "\xHH"
// (two hex digits) for any other control character. Quotes inside need no
// escape: only the outer pair is taken off. Other bytes, UTF-8 included,
// stand as they are. A value written by hand without the quotes is read as
// it stands (its outer blanks dropped), escapes still applied.
//
// The expected IDs are written in the form they are typed in: ascending,
// runs of consecutive IDs as ranges.

#include "analysis/SurveyMap.h"
#include "analysis/VerdictSettings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* SurveyDetailsSection = "Survey";
constexpr const char* SurveySiteKey = "Site";
constexpr const char* SurveyCustomerKey = "Customer";
constexpr const char* SurveyTechnicianKey = "Technician";
constexpr const char* SurveyNotesKey = "Notes";
constexpr const char* SurveyExpectedIDsKey = "ExpectedIDs";
// The survey's start, local time "yyyy-mm-dd hh:nn:ss"; without it the
// survey starts at the record file's first line.
constexpr const char* SurveyStartKey = "Start";
// In CriteriaSection: periods set for sensors, "100-110:300,131:60" (IDs or
// ranges, a colon, whole seconds from 1 to MaxSetPeriod).
constexpr const char* SurveyPeriodsKey = "Periods";
constexpr std::int32_t MaxSetPeriod = 86400;
// What follows the record file's name without its extension.
constexpr const char* SurveyDetailsExtension = ".survey.ini";

// The highest sensor ID a record can hold; IDs are never negative.
constexpr std::int32_t MaxSensorID = 2147483647;
// A details file holds a few hundred bytes; a larger one than this is
// no details file (or a link to a device without end) and is not read.
constexpr std::size_t MaxSurveyDetailsBytes = 4u << 20;
// More expected sensors than any survey has: a range typed by mistake
// (1-2000000000) is refused rather than filling the memory.
constexpr std::size_t MaxExpectedSensors = 100000;

// A reporting period set for the IDs from FirstID to LastID.
struct TSensorPeriodSetting {
    std::int32_t FirstID = 0;
    std::int32_t LastID = 0;
    std::int32_t Seconds = 0;
    bool operator==(const TSensorPeriodSetting&) const = default;
};

struct TSurveyDetails {
    std::string Site;
    std::string Customer;
    std::string Technician;
    std::string Notes;
    // Ascending, each once.
    std::vector<std::int32_t> ExpectedIDs;
    // Record seconds; -1: the record file's first line.
    std::int64_t Start = -1;
    // The survey's own criteria; HaveCriteria false when the file holds
    // none (the defaults of tm.ini then apply, and are written with the
    // details when they are saved).
    TVerdictSettings Criteria;
    bool HaveCriteria = false;
    // The first setting naming an ID wins.
    std::vector<TSensorPeriodSetting> Periods;
    // The floor plans and positions; HaveMap false when the file has no
    // [Map] section (none is then written, and one there is kept).
    TSurveyMap Map;
    bool HaveMap = false;

    bool operator==(const TSurveyDetails&) const = default;
};

// "<folder>/<name without extension>.survey.ini" for a record file:
// "/data/site-a.crf" gives "/data/site-a.survey.ini"; a name without an
// extension keeps its whole name ("/data/log" gives "/data/log.survey.ini").
std::string SurveyDetailsFileName(const std::string& recordFile);

// The expected IDs read from text, and what could not be read.
struct TExpectedIDsParse {
    // Ascending, duplicates merged.
    std::vector<std::int32_t> IDs;
    // One message per bad entry, naming it ("'12a' is not a sensor ID").
    std::vector<std::string> Problems;
};

// Entries separated by commas, semicolons, blanks, tabs or line breaks:
// a sensor ID (0 to MaxSensorID) or a range "100-120" of every ID from one
// to the other. A range given the wrong way round ("120-100") is taken as
// the same range (100 to 120). Bad entries are left out and told; the good
// ones are kept. An entry that would bring the IDs past MaxExpectedSensors
// is left out and told.
TExpectedIDsParse ParseExpectedIDs(std::string_view text);

// The first column of CSV text: each line's first field (up to a comma or
// semicolon, outer blanks and double quotes taken off) read as an entry of
// ParseExpectedIDs. Empty first fields are skipped, and so is a first line
// whose first field holds no digit (a title such as "Sensor ID"); every
// other field that is no ID or range is told with its line number.
TExpectedIDsParse ParseExpectedIDsCsv(std::string_view text);
// The same from a file; a file that cannot be read gives one problem
// naming it and why.
TExpectedIDsParse ReadExpectedIDsCsv(const std::string& fileName);

// Both lists of IDs (ascending, each once) in one, ascending, each once.
std::vector<std::int32_t> JoinExpectedIDs(const std::vector<std::int32_t>& a,
                                          const std::vector<std::int32_t>& b);

// IDs (ascending, each once) as ParseExpectedIDs reads them: "100-120,131".
std::string ExpectedIDsText(const std::vector<std::int32_t>& ids);

// A text as the details file holds it: quoted and escaped as above.
std::string EscapeSurveyText(std::string_view text);
// Back again; the inverse of EscapeSurveyText for every text.
std::string UnescapeSurveyText(std::string_view stored);

// The details of a survey file. A missing file gives empty details and no
// problem. What else is wrong is told in problems, each naming the file
// (and the line, "FILE:LINE: ..."): a file that cannot be read or is larger
// than MaxSurveyDetailsBytes (empty details then), one without the
// [Survey] section, lines that are no section, comment or key=value, and
// expected IDs that cannot be read (left out).
TSurveyDetails ReadSurveyDetails(const std::string& fileName, std::vector<std::string>* problems = nullptr);

// The criteria to judge by: the details' own, else defaults.
TVerdictSettings SurveyCriteria(const TSurveyDetails& details, const TVerdictSettings& defaults);
// The period set for a sensor, 0 when none is.
std::int32_t SetPeriodOf(const std::vector<TSensorPeriodSetting>& periods, std::int32_t sensorID);
// "100-110:300,131:60" and back; bad entries are left out and told.
std::vector<TSensorPeriodSetting> ParsePeriodSettings(std::string_view text, std::vector<std::string>* problems = nullptr);
std::string PeriodSettingsText(const std::vector<TSensorPeriodSetting>& periods);
// Digits only (at most 10), from low to high; false for anything else.
bool ReadWholeNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value);
// "2026-03-02 07:00:00" (local time) and back; false/"" for none.
bool ParseSurveyStart(std::string_view text, std::int64_t& start);
std::string SurveyStartText(std::int64_t start);
// The start, criteria and periods of a details file's content, into
// details; problems each name fileName.
void ReadSurveyTerms(std::string_view content, const std::string& fileName, TSurveyDetails& details,
                     std::vector<std::string>* problems);
// content with the start, criteria and periods of details set.
std::string WithSurveyTerms(std::string_view content, const TSurveyDetails& details);

// Writes the details into fileName, keeping any other sections, keys and
// comments it holds, whole or not at all (the old file stays on failure).
// Raises EInOutError naming the file and the cause (a file that cannot be
// read or is too large is not replaced: what else it holds would be lost).
void WriteSurveyDetails(const std::string& fileName, const TSurveyDetails& details);

// The details beside fromRecordFile copied byte for byte beside
// toRecordFile, replacing any there. False when fromRecordFile has none.
// Raises EInOutError naming the file and the cause when either cannot be
// read or written.
bool CopySurveyDetails(const std::string& fromRecordFile, const std::string& toRecordFile);
