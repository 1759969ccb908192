#pragma once

// telmora-cli survey-report: the verdicts, the survey table's CSV and the
// site result need no Qt, the PDF does. telmora-cli runs the command
// without a PDF writer and hands a command with --pdf over to
// telmora-cli-painting (see CommandTable.cpp), which gives it one.

#include "tools/cli/Commands.h"

#include "analysis/GapSettings.h"
#include "analysis/SurveyDetails.h"
#include "analysis/SurveyReading.h"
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
    // The survey read already (its one pass over the file), taken by the
    // writer; the writer reads it itself when there is none.
    TSurveyReading* Reading = nullptr;
};

// Writes the survey report's PDF; tells standard error of a file that
// could not be written. Returns the exit status.
using TSurveyPdfWriter = int (*)(const TSurveyPdfJob& job);

// The survey-report command; pdf writes the PDF (telmora-cli has none).
int RunSurveyReportCommand(const std::vector<std::string>& args, TSurveyPdfWriter pdf);

// The PDF writer of telmora-cli-painting.
int WriteSurveyPdf(const TSurveyPdfJob& job);
