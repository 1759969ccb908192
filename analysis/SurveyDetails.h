#pragma once

// What a survey is about, kept beside its record file: the site, the
// customer, the technician, the receiver and its position, notes, and the
// sensors that should be heard.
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
//     Receiver="RX-2 serial 40123"
//     ReceiverPosition="Gatehouse roof, mast 4 m"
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
#include "analysis/SurveyTerms.h"
#include "analysis/SurveyText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* SurveySiteKey = "Site";
constexpr const char* SurveyCustomerKey = "Customer";
constexpr const char* SurveyTechnicianKey = "Technician";
constexpr const char* SurveyNotesKey = "Notes";
// Which receiver listened, and where it stood.
constexpr const char* SurveyReceiverKey = "Receiver";
constexpr const char* SurveyReceiverPositionKey = "ReceiverPosition";
constexpr const char* SurveyExpectedIDsKey = "ExpectedIDs";
// What follows the record file's name without its extension.
constexpr const char* SurveyDetailsExtension = ".survey.ini";

// A details file holds a few hundred bytes; a larger one than this is
// no details file (or a link to a device without end) and is not read.
constexpr std::size_t MaxSurveyDetailsBytes = 4u << 20;
// More expected sensors than any survey has: a range typed by mistake
// (1-2000000000) is refused rather than filling the memory.
constexpr std::size_t MaxExpectedSensors = 100000;

struct TSurveyDetails : TSurveyTerms {
    std::string Site;
    std::string Customer;
    std::string Technician;
    std::string Receiver;
    std::string ReceiverPosition;
    std::string Notes;
    // Ascending, each once.
    std::vector<std::int32_t> ExpectedIDs;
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

// The details of a survey file. A missing file gives empty details and no
// problem. What else is wrong is told in problems, each naming the file
// (and the line, "FILE:LINE: ..."): a file that cannot be read or is larger
// than MaxSurveyDetailsBytes (empty details then), one without the
// [Survey] section, lines that are no section, comment or key=value, and
// expected IDs that cannot be read (left out).
TSurveyDetails ReadSurveyDetails(const std::string& fileName, std::vector<std::string>* problems = nullptr);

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
