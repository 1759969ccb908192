#pragma once

// The survey table: one row per sensor expected or heard, with its
// verdict, every finding and the figures they were judged on. The same
// table is written as CSV by telmora-cli survey-report and printed in the
// survey report; its columns live here only.

#include "analysis/Verdicts.h"
#include "support/DateTimeUtils.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t SurveyTableColumnCount = 12;
// The CSV's titles, as its first line gives them.
const std::array<const char*, SurveyTableColumnCount>& SurveyTableCsvTitles();
// The same columns' titles as the printed table shows them.
const std::array<const char*, SurveyTableColumnCount>& SurveyTableTitles();

// The sensors in the table's order, ascending ID: pointers into verdicts.
std::vector<const TSurveySensor*> SurveyTableSensors(const TSurveyVerdicts& verdicts);

// A sensor's cells: ID, verdict, findings ("; " between), first and last
// heard (in timeFormat), transmissions, expected transmissions, delivery %
// (one decimal), period s (one decimal), RSSI's 10th percentile,
// RSSI average, longest silence s. Empty where a figure does not apply
// (never heard, period unknown, fewer than two transmissions).
std::vector<std::string> SurveyTableCells(const TSurveySensor& sensor, std::string_view timeFormat,
                                          const TFormatSettings& format);

// ISO 8601 local time, "yyyy-mm-dd"T"hh:nn:ss".
inline constexpr const char* IsoLocalTimeFormat = "yyyy-mm-dd\"T\"hh:nn:ss";

// The whole table as CSV: the titles' line, then one line per sensor,
// times in ISO 8601 local time, the findings in one quoted field; CR LF
// after every line.
std::string SurveyTableCsv(const TSurveyVerdicts& verdicts);
