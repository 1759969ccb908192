// Comparing from the coverage report window: File, Compare with... The
// report shown is the "before" survey (A); the file chosen is loaded with
// the same gap and repeat settings as the "after" survey (B).

#include "windows/report/TmAnalysis.h"

#include "windows/CompareWindow.h"
#include "analysis/Comparison.h"
#include "analysis/loader/RecordLoader.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/ui/Application.h"
#include "support/ui/LocalText.h"

#include <QApplication>
#include <QMessageBox>

#include <cerrno>
#include <cstring>

namespace {

// The hourglass while the second file loads, put back however it ends.
struct TWaitCursorScope {
    TWaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursorScope() { QApplication::restoreOverrideCursor(); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

} // namespace

void TdlgAnalysis::CompareWith()
{
    TOpenDialog dialog(this);
    std::string fileName;
    if (!ExecuteOpenDialog(dialog, RecordFileDialogExtension, RecordFolder, fileName, {},
                           "Select Record File to Compare With", RecordFileFilter))
        return;

    // The report's words, with the file named: the user has two in mind.
    if (const int error = FileReadError(fileName); error != 0) {
        const QString text = error == ENOENT || error == ENOTDIR
                                 ? NotFoundText
                                 : QStringLiteral("%1: %2").arg(UnreadableText,
                                                                FromLocal(std::strerror(error)));
        QMessageBox::critical(this, ApplicationTitle(),
                              QStringLiteral("%1\n%2").arg(text, FromLocal(fileName)));
        return;
    }

    // Loaded as the report loads: the acquisition and the window go on,
    // a reload asked for meanwhile waits, and closing the window cancels.
    TRecordLoader after;
    const TGapSettings settings{GapSeconds, IgnoreRepeatedSignals};
    const QString panel = PanelText(1);
    bool finished = false;
    QString badLine;
    {
        const TWaitCursorScope wait;
        FLoadState = TLoadState::Loading;
        FProgressClock.start();
        struct TLoadScope {
            TdlgAnalysis& window;
            ~TLoadScope() { window.FLoadState = TLoadState::Idle; }
        } scope{*this};
        try {
            finished = after.Load(fileName, settings, [this](std::uint64_t done, std::uint64_t total) {
                return ShowLoadProgress(done, total);
            });
        } catch (const ERecordLineError& error) {
            badLine = QStringLiteral("Line %1 of %2: %3")
                          .arg(error.LineNumber())
                          .arg(FromLocal(NameOf(fileName)))
                          .arg(FromLocal(error.what()));
        }
    }
    // Closed meanwhile (which cancels the load): nothing more to show.
    if (!isVisible() || (badLine.isEmpty() && !finished))
        return;
    SetPanelText(1, panel);
    LoadFinished();
    if (!badLine.isEmpty()) {
        QMessageBox::critical(this, ApplicationTitle(), badLine);
        return;
    }

    const TComparedSurvey before{RecordFileName,
                                 TSurveySpan{FirstRecordTime(), LastRecordTime(), RecordLinesRead()}};
    const TComparedSurvey chosen{
        fileName, TSurveySpan{after.FirstRecordTime(), after.LastRecordTime(), after.LinesRead()}};
    TfrmCompare window(CompareSummaries(before, SensorSummaries(), chosen, after.Summaries(), settings),
                       ReportTimeFormat, this);
    window.exec();
}
