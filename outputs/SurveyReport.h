#pragma once

// The survey report: one vector PDF a customer can be handed. Page 1 holds
// the decision: the site result in large type, the summary line, what the
// survey was (site, customer, technician, receiver and its position,
// record file, span, time zone, settings, notes), the receiver events,
// the sensors that need attention worst first (each finding with its
// figures, and the action), the criteria judged by with what RSSI means,
// and a sign-off block. Then the survey table (SurveyTable), the reception
// timeline (of a file that could be read), and the evidence pages: two
// heard sensors that need attention to a page, Good sensors none. Every
// page has the site and survey date at the top and "Page p of n" at the
// foot; every time is in one style. The pages live in SurveyReport*.cpp
// over one layout (SurveyReportLayout.h).
//
// The report window's File menu and telmora-cli survey-report both write it
// through WriteSurveyReport.

#include "analysis/GapSettings.h"
#include "analysis/ReportSnapshot.h"
#include "analysis/SurveyDetails.h"
#include "analysis/SurveyReading.h"
#include "analysis/Timeline.h"
#include "support/DateTimeUtils.h"

#include <QPageSize>

#include <cstdint>
#include <memory>
#include <string>

struct TSurveyReport {
    // The record file's path; the report shows its name.
    std::string RecordFileName;
    TSurveyDetails Details;
    // One row per sensor heard or expected, with its verdict; the settings
    // (gap, repeats, thresholds) and the data span. Its figures are the
    // timeline's summaries.
    TReportSnapshot Snapshot;
    // The reception timeline, read with the summaries in the one pass over
    // the file; it holds the summaries the snapshot reads. Without
    // FileRead (the file could not be read) there is no timeline page.
    std::shared_ptr<const TTimeline> Timeline;
    // What the verdicts judged, read from the same file: each sensor's
    // silences for its evidence page.
    std::shared_ptr<const TSurveyReception> Reception;
    bool FileRead = false;
    // A line that stopped the reading (0 when none) and what was wrong with
    // it; the report then holds the lines before it.
    std::int64_t BadLine = 0;
    std::string BadLineMessage;
    // Record times in the report's one style of dates and times.
    std::string TimeFormat;
    TFormatSettings Format;
    // The moment the report is written, for page 1.
    TDateTime Written = 0;
};

// The report of the record file readable at recordPath (recordFile itself,
// or the copy a stream was read into; recordFile is the name shown), read
// once (ReadSurvey) with gapSettings for the table and the timeline and the
// criteria's gap for the verdicts, judged with details (their criteria,
// else defaults), written now.
TSurveyReport ReadSurveyReport(const std::string& recordPath, const std::string& recordFile,
                               const TSurveyDetails& details, const TGapSettings& gapSettings,
                               const TVerdictSettings& defaults);
// The same of a survey read already.
TSurveyReport SurveyReportOf(TSurveyReading reading, const std::string& recordFile,
                             const TSurveyDetails& details);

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
                       const QPageSize& paper = LocaleReportPaper());
