// Comparing from the coverage report window: File, "Compare with..." The
// report shown is the "before" survey (A); the file chosen is loaded with
// the same gap and repeat settings as the "after" survey (B), and the two
// are shown in the comparison window.

#include "windows/report/ReportFeatureList.h"

#include "analysis/Comparison.h"
#include "analysis/GapSettings.h"
#include "analysis/RecordLoading.h"
#include "analysis/VerdictSettings.h"
#include "records/ReadProblems.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/ui/Application.h"
#include "support/ui/KestrixDialogs.h"
#include "support/ui/LocalText.h"
#include "windows/CompareWindow.h"
#include "windows/report/ReportFeature.h"

#include <utility>
#include <QAction>
#include <QMenu>
#include <QMessageBox>

#include <cerrno>
#include <cstring>

namespace {

class TCompareFeature final : public TReportFeature {
public:
    explicit TCompareFeature(TReportHost& host) : FHost(host)
    {
        QMenu* file = host.FileMenu();
        auto* item = new QAction("&Compare with...", file);
        item->setObjectName("mnuCompareWith");
        // Among the commands on the whole report, before printing.
        QAction* before = host.ExitItem();
        for (QAction* action : file->actions()) {
            if (action->objectName() == QLatin1String("mnuPrint")) {
                before = action;
                break;
            }
        }
        file->insertAction(before, item);
        QObject::connect(item, &QAction::triggered, host.Window(), [this] { RunHandler([this] { CompareWith(); }); });
    }

private:
    void CompareWith()
    {
        QWidget* window = FHost.Window();
        TOpenDialog dialog(window);
        std::string fileName;
        if (!ExecuteOpenDialog(dialog, RecordFileDialogExtension, FolderOf(FHost.RecordFile()), fileName, {},
                               "Select Record File to Compare With", RecordFileFilter))
            return;

        // The report's words, with the file named: the user has two in mind.
        if (const int error = FileReadError(fileName); error != 0) {
            const QString text = FromLocal(RecordFileReadProblem(error));
            QMessageBox::critical(window, ApplicationTitle(),
                                  QStringLiteral("%1\n%2").arg(text, FromLocal(fileName)));
            return;
        }

        // Loaded as the report loads.
        TRecordLoader after;
        const TGapSettings settings = CurrentGapSettings();
        QString badLine;
        const bool loaded = FHost.RunLoad([&](const TLoadProgress& progress) {
            try {
                return after.Load(fileName, settings, progress);
            } catch (const ERecordLineError& error) {
                badLine = QStringLiteral("Line %1 of %2: %3")
                              .arg(error.LineNumber())
                              .arg(FromLocal(NameOf(fileName)))
                              .arg(FromLocal(error.what()));
                return true;
            }
        });
        // Closed meanwhile (which cancels the load): nothing more to show.
        if (!loaded)
            return;
        if (!badLine.isEmpty()) {
            QMessageBox::critical(window, ApplicationTitle(), badLine);
            return;
        }

        const TComparedSurvey before{FHost.RecordFile(),
                                     TSurveySpan{FirstRecordTime(), LastRecordTime(), RecordLinesRead()}};
        const TComparedSurvey chosen{
            fileName, TSurveySpan{after.FirstRecordTime(), after.LastRecordTime(), after.LinesRead()}};
        TComparison comparison = CompareSummaries(before, SensorSummaries(), chosen, after.Summaries(), settings);
        // Each survey judged by the details beside it, as its report is.
        TVerdictSettings defaults = ReadVerdictSettings(FHost.SettingsFile());
        defaults.GapSeconds = settings.GapSeconds;
        JudgeComparedFiles(comparison, defaults);
        TfrmCompare compare(std::move(comparison), FHost.TimeFormat(), window);
        compare.exec();
    }

    TReportHost& FHost;
};

} // namespace

std::unique_ptr<TReportFeature> MakeCompareFeature(TReportHost& host)
{
    return std::make_unique<TCompareFeature>(host);
}
