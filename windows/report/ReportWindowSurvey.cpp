// The survey in the coverage report window: the settings its verdicts are
// judged with, the summary line above the table, and File, "Survey
// details..." and "Survey report (PDF)...". The "Last heard" and "Verdict"
// columns and the rows of expected sensors never heard are the model's.
// None of it reaches the table's CSV export or its print: those keep the
// report's own nine columns and the sensors heard.

#include "windows/report/TmAnalysis.h"

#include "analysis/GapSettings.h"
#include "windows/report/ReportModel.h"
#include "analysis/SensorSummaries.h"
#include "windows/SurveyDetailsDialog.h"
#include "analysis/VerdictSettings.h"
#include "outputs/SurveyReport.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/Application.h"
#include "support/ui/LocalText.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>


namespace {

const std::string PdfExtension = "pdf";
const std::string SurveyReportDialogTitle = "Save Survey Report";

} // namespace

void TdlgAnalysis::InitSurvey()
{
    mnuSurveyDetails = new QAction("Survey &details...", mnuFile);
    mnuSurveyDetails->setObjectName("mnuSurveyDetails");
    mnuSurveyReport = new QAction("Survey &report (PDF)...", mnuFile);
    mnuSurveyReport->setObjectName("mnuSurveyReport");
    mnuFile->insertAction(mnuExit, mnuSurveyDetails);
    mnuFile->insertAction(mnuExit, mnuSurveyReport);
    connect(mnuSurveyDetails, &QAction::triggered, this, [this] { RunHandler([this] { SurveyDetails(); }); });
    connect(mnuSurveyReport, &QAction::triggered, this, [this] { RunHandler([this] { SurveyReport(); }); });

    lblSurveySummary = new QLabel(this);
    lblSurveySummary->setObjectName("lblSurveySummary");
    lblSurveySummary->setTextFormat(Qt::PlainText);
    lblSurveySummary->setIndent(4);
    lblSurveySummary->setContentsMargins(0, 2, 0, 2);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(0, lblSurveySummary);
}

void TdlgAnalysis::ReadSurveyDetailsIfChanged()
{
    const std::string file = SurveyDetailsFileName(RecordFileName);
    const TFileStamp stamp = ReadFileStamp(file);
    if (file == FSurveyFile && stamp == FSurveyStamp)
        return;
    FSurveyFile = file;
    FSurveyStamp = stamp;
    std::vector<std::string> problems;
    FSurveyDetails = ReadSurveyDetails(file, &problems);
    FSurveyProblem = problems.empty() ? std::string() : problems.front();
}

TVerdictSettings TdlgAnalysis::SurveyCriteriaInForce() const
{
    return SurveyCriteria(FSurveyDetails, ReadVerdictSettings(SettingsFileName));
}

const TSurveyReception& TdlgAnalysis::SurveyReception()
{
    // Read again only when the file or the gap changed; a file that only
    // grew (followed during a test) from where the last read stopped.
    const TVerdictSettings criteria = SurveyCriteriaInForce();
    const TFileStamp stamp = ReadFileStamp(RecordFileName);
    if (RecordFileName != FReceptionFile || !(stamp == FReceptionStamp) || criteria.GapSeconds != FReceptionGap) {
        FReceptionFile = RecordFileName;
        FReceptionStamp = stamp;
        FReceptionGap = criteria.GapSeconds;
        FReceptionProblem.clear();
        try {
            ReadSurveyReceptionOnwards(RecordFileName, criteria.GapSeconds, FSurveyReception);
        } catch (const ERecordLineError& error) {
            FReceptionProblem = error.what();
        }
    }
    return FSurveyReception;
}

TReportSettings TdlgAnalysis::ReportSettings()
{
    ReadSurveyDetailsIfChanged();
    TReportSettings settings;
    settings.Gap = TGapSettings{GapSeconds, IgnoreRepeatedSignals};
    settings.Survey = true;
    settings.Thresholds = SurveyCriteriaInForce();
    settings.ExpectedIDs = FSurveyDetails.ExpectedIDs;
    settings.SurveyStart = FSurveyDetails.Start;
    settings.Periods = FSurveyDetails.Periods;
    return settings;
}

void TdlgAnalysis::ShowSurveySummary()
{
    const TSurveyVerdicts& verdicts = Model().Snapshot().Verdicts();
    QString summary = FromLocal(SiteResultLine(verdicts)) + QStringLiteral(". ")
                      + FromLocal(VerdictSummaryLine(verdicts));
    for (const std::string& problem : {FSurveyProblem, FReceptionProblem})
        if (!problem.empty())
            summary += QStringLiteral("  (") + FromLocal(problem) + QStringLiteral(")");
    for (const TReceiverSilence& silence : verdicts.ReceiverSilences)
        summary += QStringLiteral("\n") + FromLocal(ReceiverSilenceText(silence, ReportTimeFormat))
                   + QStringLiteral(", left out of the verdicts");
    lblSurveySummary->setText(summary);
}

void TdlgAnalysis::SurveyDetails()
{
    if (!EditSurveyDetails(this, RecordFileName, SettingsFileName))
        return;
    // The new expected sensors and verdicts, in the order chosen.
    FillReportGrid(FSortColumn, FSortAscending);
}

void TdlgAnalysis::SurveyReport()
{
    const std::string folder = ExportFolder();
    if (folder.empty())
        return;
    std::string fileName = SurveyReportFileName(RecordFileName);
    if (!ExecuteSaveDialog(dlgSave, PdfExtension, folder, fileName, {ofOverwritePrompt},
                           SurveyReportDialogTitle, PdfFileFilter))
        return;
    RefuseRecordFileTarget(fileName, RecordFileName);
    ReadSurveyDetailsIfChanged();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TCursorScope {
        ~TCursorScope() { QApplication::restoreOverrideCursor(); }
    } cursorScope;
    SetPanelText(1, QStringLiteral("Writing ") + FromLocal(fileName));
    // The file read once more, as it is now, for the report alone.
    const TSurveyReport report =
        ReadSurveyReport(RecordFileName, RecordFileName, FSurveyDetails,
                         TGapSettings{GapSeconds, IgnoreRepeatedSignals}, SurveyCriteriaInForce());
    WriteSurveyReport(fileName, report, LocaleReportPaper());
    SetPanelText(1, QStringLiteral("Finished ") + FromLocal(fileName));
}
