// The painting half of telmora-cli survey-report: the survey report's PDF,
// written by the same routine as the report window's File menu.

#include "tools/cli/SurveyReportCommand.h"

#include "tools/cli/Commands.h"
#include "tools/cli/PaintingSession.h"

#include "outputs/SurveyReport.h"
#include "support/Errors.h"
#include "support/WholeFile.h"

namespace {

int WritePdf(const TSurveyPdfJob& job)
{
    if (!LoadReportFile(*job.Input, job.GapSettings))
        return ExitFailure;
    const TSurveyReport report =
        LoadedSurveyReport(job.RecordName, job.Details, job.GapSettings, job.Defaults, job.Input->Path());
    const TPaintingSession session;
    try {
        RefuseRecordFileTarget(job.Pdf, job.Input->Name());
        WriteSurveyReport(job.Pdf, report, LocaleReportPaper(), SurveyTimelinePainter(job.Input->Path(), report));
    } catch (const EInOutError& failure) {
        TellWriteFailure(job.Pdf, failure);
        return ExitFailure;
    }
    return ExitOk;
}

const bool Painter = (SurveyPdfWriter = WritePdf, true);

} // namespace
