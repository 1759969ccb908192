#pragma once

// The survey report: one vector PDF a customer can be handed. Page 1 holds
// what the survey was (site, customer, technician, notes, record file, data
// span, settings), the site result, the summary line, the criteria judged
// by, the receiver silences, an action per finding and the sensors that
// need attention, worst first; then the survey table (SurveyTable); then,
// where one is given, the reception timeline;
// then the RSSI and interval charts of every heard sensor that is not
// "Good", one sensor (two charts) to a page. Every page has the site and
// survey date at the top and "Page p of n" at the foot.
//
// The report window's File menu and telmora-cli survey-report both write it
// through WriteSurveyReport.

#include "analysis/GapSettings.h"
#include "analysis/SurveyDetails.h"
#include "analysis/Verdicts.h"
#include "support/DateTimeUtils.h"

#include <QPageSize>

#include <cstdint>
#include <functional>
#include <string>

class QPainter;
class QRect;

struct TSurveyReport {
    // The record file's path; the report shows its name.
    std::string RecordFileName;
    TSurveyDetails Details;
    TGapSettings GapSettings;
    // Judged on the record file with the survey's criteria (in Verdicts);
    // every figure held by value.
    TSurveyVerdicts Verdicts;
    // "" or why the verdicts judge only part of the file.
    std::string Problem;
    // The data span; HaveData false when no line set it.
    bool HaveData = false;
    std::int32_t FirstTime = -1;
    std::int32_t LastTime = -1;
    // Record times as the report window shows them (ReportTimeFormat).
    std::string TimeFormat;
    TFormatSettings Format;
    // The moment the report is written, for page 1.
    TDateTime Written = 0;
};

// The report of the record file loaded now (SensorSummaries and the data
// span, loaded with gapSettings), judged by JudgeRecordFile on the file
// readable at readFrom (recordFile when empty) with details and their
// criteria (defaults when they have none), in the locale's time format,
// written now.
TSurveyReport LoadedSurveyReport(const std::string& recordFile, const TSurveyDetails& details,
                                 const TGapSettings& gapSettings, const TVerdictSettings& defaults,
                                 const std::string& readFrom = {});

// Paints the reception timeline of the loaded record file into a page's
// body. Given by whoever has one; without it the report has no timeline
// page.
using TSurveyTimelinePainter = std::function<void(QPainter& painter, const QRect& body)>;

// The reception timeline of the record file readable at recordPath (the
// report's file, or the copy a stream was read into), its rows in the order
// of the report's sensors heard. Empty when the file cannot be read; a bad
// line ends it there, as it ends the table.
TSurveyTimelinePainter SurveyTimelinePainter(const std::string& recordPath,
                                             const TSurveyReport& report);

// The paper of the user's locale: Letter where it measures in inches, A4
// elsewhere. The survey report's, and that of telmora-cli print.
QPageSize LocaleReportPaper();

// "<record name> survey report.pdf": "site-a survey report.pdf" for
// ".../site-a.crf".
std::string SurveyReportFileName(const std::string& recordFile);

// Writes the report to pdfFile (its name used byte for byte) whole or not
// at all. The PDF's title is "Survey report: <site>" (the record file's
// name when no site is given), its author the technician (or "Telmora").
// Raises EInOutError naming the file and the cause; an existing file then
// keeps its content. Needs the application object (charts are widgets).
void WriteSurveyReport(const std::string& pdfFile, const TSurveyReport& report,
                       const QPageSize& paper = LocaleReportPaper(),
                       const TSurveyTimelinePainter& timeline = {});
