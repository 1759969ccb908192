// The painting half of telmora-cli survey-report: the survey report's PDF,
// written by the same routine as the report window's File menu.

#include "tools/cli/SurveyReportCommand.h"

#include "tools/cli/Commands.h"
#include "tools/cli/PaintingSession.h"

#include "outputs/SurveyReport.h"
#include "support/Errors.h"
#include "support/WholeFile.h"

#include <cstdio>
#include <utility>

int WriteSurveyPdf(const TSurveyPdfJob& job)
{
    // The survey as the command read it, else read here.
    const TSurveyReport report =
        job.Reading != nullptr
            ? SurveyReportOf(std::move(*job.Reading), job.RecordName, job.Details)
            : ReadSurveyReport(job.Input->Path(), job.RecordName, job.Details, job.GapSettings, job.Defaults);
    if (report.BadLine > 0) {
        std::fprintf(stderr, "%s:%lld: %s\n", job.Input->Name().c_str(),
                     static_cast<long long>(report.BadLine), report.BadLineMessage.c_str());
        return ExitFailure;
    }
    const TPaintingSession session;
    try {
        RefuseRecordFileTarget(job.Pdf, job.Input->Name());
        WriteSurveyReport(job.Pdf, report, LocaleReportPaper());
    } catch (const EInOutError& failure) {
        TellWriteFailure(job.Pdf, failure);
        return ExitFailure;
    }
    return ExitOk;
}
