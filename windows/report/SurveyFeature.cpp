// The survey in the coverage report window: the survey details beside the
// record file (expected sensors, start, periods, criteria; the settings
// file's criteria where the details have none), the record file read for
// the verdicts, the site result, the summary line and the receiver
// silences above the table, and File, "Survey details..." and "Survey report
// (PDF)...". The "Last heard" and "Verdict" columns and the rows of
// expected sensors never heard are the model's; none of it reaches the
// table's CSV export or its print, which keep the report's own nine
// columns and the sensors heard.

#include "windows/report/ReportFeatureList.h"

#include "analysis/GapSettings.h"
#include "analysis/SurveyDetails.h"
#include "analysis/SurveyReception.h"
#include "analysis/VerdictSettings.h"
#include "analysis/Verdicts.h"
#include "outputs/SurveyReport.h"
#include "support/FileStamp.h"
#include "support/WholeFile.h"
#include "support/ui/Application.h"
#include "support/ui/KestrixDialogs.h"
#include "support/ui/LocalText.h"
#include "windows/SurveyDetailsDialog.h"
#include "windows/report/ReportFeature.h"
#include "windows/report/ReportModel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

#include <memory>

namespace {

const std::string PdfExtension = "pdf";
const std::string SurveyReportDialogTitle = "Save Survey Report";

class TSurveyFeature final : public TReportFeature {
public:
    explicit TSurveyFeature(TReportHost& host) : FHost(host), FSave(host.Window())
    {
        QMenu* file = host.FileMenu();
        auto* details = new QAction("Survey &details...", file);
        details->setObjectName("mnuSurveyDetails");
        auto* report = new QAction("Survey &report (PDF)...", file);
        report->setObjectName("mnuSurveyReport");
        file->insertAction(host.ExitItem(), details);
        file->insertAction(host.ExitItem(), report);
        QObject::connect(details, &QAction::triggered, host.Window(), [this] { RunHandler([this] { EditDetails(); }); });
        QObject::connect(report, &QAction::triggered, host.Window(), [this] { RunHandler([this] { WriteReport(); }); });

        FSummary = new QLabel(host.Window());
        FSummary->setObjectName("lblSurveySummary");
        FSummary->setTextFormat(Qt::PlainText);
        FSummary->setIndent(4);
        FSummary->setContentsMargins(0, 2, 0, 2);
        host.AddAboveTable(FSummary);
    }

    void AddSettings(TReportSettings& settings) override
    {
        ReadDetailsIfChanged();
        settings.Survey = true;
        settings.Thresholds = CriteriaInForce();
        settings.ExpectedIDs = FDetails.ExpectedIDs;
        settings.SurveyStart = FDetails.Start;
        settings.Periods = FDetails.Periods;
        ReadReceptionIfChanged(settings.Thresholds.GapSeconds);
        settings.Reception = FReception;
    }

    void Opening() override { FWidened = false; }

    // The site result, the summary line and the receiver silences; the
    // first fill of a survey (a record file with its details) widens the
    // window to show the verdicts.
    void Filled() override
    {
        if (!FWidened && FStamp.Exists) {
            FWidened = true;
            FHost.ShowColumnsWhole(VerdictColumn);
        }
        const TSurveyVerdicts& verdicts = FHost.Model().Snapshot().Verdicts();
        QString summary = FromLocal(SiteResultLine(verdicts)) + QStringLiteral(". ")
                          + FromLocal(VerdictSummaryLine(verdicts));
        for (const std::string& problem : {FProblem, FReceptionProblem}) {
            if (!problem.empty())
                summary += QStringLiteral("  (") + FromLocal(problem) + QStringLiteral(")");
        }
        for (const TReceiverSilence& silence : verdicts.ReceiverSilences)
            summary += QStringLiteral("\n") + FromLocal(ReceiverSilenceText(silence, FHost.TimeFormat()))
                       + QStringLiteral(", left out of the verdicts");
        FSummary->setText(summary);
    }

private:
    // The survey details as last read, and the file they came from as it was.
    void ReadDetailsIfChanged()
    {
        const std::string file = SurveyDetailsFileName(FHost.RecordFile());
        const TFileStamp stamp = ReadFileStamp(file);
        if (file == FFile && stamp == FStamp)
            return;
        FFile = file;
        FStamp = stamp;
        std::vector<std::string> problems;
        FDetails = ReadSurveyDetails(file, &problems);
        FProblem = problems.empty() ? std::string() : problems.front();
    }

    // The criteria the survey is judged by: its details' own, else the
    // settings file's.
    TVerdictSettings CriteriaInForce() const
    {
        return SurveyCriteria(FDetails, ReadVerdictSettings(FHost.SettingsFile()));
    }

    // What the verdicts judge, read again only when the record file or the
    // gap changed; a file that only grew (followed during a test) from
    // where the last read stopped.
    void ReadReceptionIfChanged(std::int32_t gapSeconds)
    {
        const std::string& file = FHost.RecordFile();
        const TFileStamp stamp = ReadFileStamp(file);
        if (FReception && file == FReceptionFile && stamp == FReceptionStamp && gapSeconds == FReceptionGap)
            return;
        FReceptionFile = file;
        FReceptionStamp = stamp;
        FReceptionGap = gapSeconds;
        FReceptionProblem.clear();
        // Read on in place unless a load being judged still holds it.
        std::shared_ptr<TSurveyReception> reception = FReception;
        if (!reception || reception.use_count() > 1)
            reception = reception ? std::make_shared<TSurveyReception>(*reception)
                                  : std::make_shared<TSurveyReception>();
        try {
            ReadSurveyReceptionOnwards(file, gapSeconds, *reception);
        } catch (const ERecordLineError& error) {
            FReceptionProblem = error.what();
        }
        FReception = std::move(reception);
    }

    // "Survey details...": the new details judged at once, in the order
    // chosen.
    void EditDetails()
    {
        if (EditSurveyDetails(FHost.Window(), FHost.RecordFile(), FHost.SettingsFile()))
            FHost.Refill();
    }

    // "Survey report (PDF)...": to a file the user names ("<record name>
    // survey report.pdf" proposed).
    void WriteReport()
    {
        const std::string folder = FHost.ExportFolder();
        if (folder.empty())
            return;
        const std::string& recordFile = FHost.RecordFile();
        std::string fileName = SurveyReportFileName(recordFile);
        if (!ExecuteSaveDialog(FSave, PdfExtension, folder, fileName, {ofOverwritePrompt},
                               SurveyReportDialogTitle, PdfFileFilter))
            return;
        RefuseRecordFileTarget(fileName, recordFile);
        ReadDetailsIfChanged();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct TCursorScope {
            ~TCursorScope() { QApplication::restoreOverrideCursor(); }
        } cursorScope;
        FHost.SetStatus(QStringLiteral("Writing ") + FromLocal(fileName));
        // The file read once more, as it is now, for the report alone.
        const TSurveyReport report = ReadSurveyReport(recordFile, recordFile, FDetails,
                                                      CurrentGapSettings(),
                                                      ReadVerdictSettings(FHost.SettingsFile()));
        WriteSurveyReport(fileName, report, LocaleReportPaper());
        FHost.SetStatus(QStringLiteral("Finished ") + FromLocal(fileName));
    }

    TReportHost& FHost;
    TSaveDialog FSave;
    bool FWidened = false;
    QLabel* FSummary = nullptr;
    TSurveyDetails FDetails;
    std::string FFile;
    TFileStamp FStamp;
    std::string FProblem;
    std::shared_ptr<TSurveyReception> FReception;
    std::string FReceptionFile;
    TFileStamp FReceptionStamp;
    std::int32_t FReceptionGap = -1;
    std::string FReceptionProblem;
};

} // namespace

std::unique_ptr<TReportFeature> MakeSurveyFeature(TReportHost& host)
{
    return std::make_unique<TSurveyFeature>(host);
}
