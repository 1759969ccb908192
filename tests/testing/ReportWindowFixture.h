#pragma once

// The report window as every widget test of it starts: a folder of the
// test's own, the report window with its gap dialog and the print progress
// window made afresh, and a clock that stands still until the test moves
// it. Cleanup closes what a test left open and takes the windows down.
//
//     TReportWindowFixture F;
//     void init() { F.Init(); }
//     void cleanup() { F.Cleanup(); }

#include "analysis/SensorSummaries.h"
#include "windows/report/TmAnalysis.h"
#include "windows/TmGaps.h"
#include "app/Windows.h"
#include "windows/PrnProg.h"
#include "support/DateTimeUtils.h"
#include "support/ui/Application.h"
#include "support/ui/HelpViewer.h"
#include "testing/ReportWindowOpen.h"
#include "testing/TestFiles.h"
#include "testing/WindowTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

namespace testsupport {

class TReportWindowFixture {
public:
    void Init()
    {
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        frmPrintProgress = new TfrmPrintProgress;
        dlgAnalysis = new TdlgAnalysis;
        frmGaps = new TfrmGaps(dlgAnalysis);
        FNow = std::make_shared<TDateTime>(Now());
        dlgAnalysis->SetClock([now = FNow] { return *now; });
    }

    void Cleanup()
    {
        CloseErrorReport();
        if (HelpViewer() != nullptr)
            HelpViewer()->hide();
        DestroyReportWindows();
        ClearSensorSummaries();
        ResetDataSpan();
        SelectedSensorID = 0;
    }

    QString Path(const QString& name) const { return FFolder->filePath(name); }
    QString Folder() const { return FFolder->path(); }
    std::string SettingsFile() const { return Local(Path("tm.ini")); }

    // Shows the report of recordFile as the main window does (help file
    // report.hlp, topic 5), without the modal loop, and waits for the table.
    void Open(const QString& recordFile)
    {
        dlgAnalysis->HelpFileName = Local(Path("report.hlp"));
        dlgAnalysis->HelpContextID = 5;
        OpenReportWindow(recordFile, SettingsFile());
    }

    // The window's time of day; it moves only when the test moves it.
    TDateTime Time() const { return *FNow; }
    void SetTime(TDateTime time) { *FNow = time; }
    void AddSeconds(int seconds) { *FNow += seconds / 86400.0; }

    // One look of the follow timer, as its tick gives it.
    static void FollowTick() { dlgAnalysis->tmrFollowTimer(); }

    static void CloseErrorReport()
    {
        if (QMessageBox* box = ErrorReportBox())
            box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(ErrorReportBox() == nullptr);
    }

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    std::shared_ptr<TDateTime> FNow;
};

} // namespace testsupport
