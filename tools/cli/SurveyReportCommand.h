#pragma once

// telmora-cli survey-report is one command in both programs: the verdicts,
// the survey table's CSV and the site result need no Qt, the PDF does.
// telmora-cli-painting sets SurveyPdfWriter; telmora-cli sets
// SurveyReportHandOver instead, and hands a command that asks for a PDF
// over whole.

#include "tools/cli/Commands.h"

#include "analysis/GapSettings.h"
#include "analysis/SurveyDetails.h"
#include "analysis/VerdictSettings.h"

#include <string>
#include <vector>

struct TSurveyPdfJob {
    // The record file as named, its readable path, and the PDF to write.
    const TRecordInput* Input = nullptr;
    std::string RecordName;
    std::string Pdf;
    TSurveyDetails Details;
    TGapSettings GapSettings;
    TVerdictSettings Defaults;
};

// Loads the record file and writes the survey report's PDF; tells standard
// error of a file that could not be written. Returns the exit status.
extern int (*SurveyPdfWriter)(const TSurveyPdfJob& job);
// Runs the whole command in telmora-cli-painting; returns only on failure.
extern int (*SurveyReportHandOver)(const std::vector<std::string>& args);
