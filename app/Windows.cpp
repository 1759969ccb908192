/*
 * Creates the program's global windows and serial data module in a fixed order and deletes them
 * again. The main window comes first because the port's resolver takes its settings file name and
 * the report window's callbacks call it. Deletion goes the other way, report windows first and the
 * main window last.
 */
#include "app/Windows.h"

#include "acquisition/AsyncDm.h"
#include "acquisition/PortNames.h"
#include "windows/report/TmAnalysis.h"
#include "windows/TmGaps.h"
#include "support/ui/ProgramFolder.h"
#include "windows/main/TmMain.h"
#include "windows/PrnProg.h"
#include "windows/TmGraph.h"

void CreateApplicationWindows()
{
    frmMain = new TfrmMain;
    AsyncSerialPort = new TAsyncSerialPort(SettingsFileComPortResolver(frmMain->SettingsFileName()));
    AsyncSerialPort->ApdComPort.SetTraceFileName(TraceFilePath());
    frmMain->WatchSerialPort(AsyncSerialPort);
    EnsurePrintProgress();
    dlgAnalysis = new TdlgAnalysis(frmMain);
    // Both lambdas reach frmMain at call time, so they work only while frmMain exists; dlgAnalysis
    // is deleted before it.
    dlgAnalysis->SetTest([] { return frmMain->RecordingState(); }, [] { frmMain->StopTest(); });
    EnsureGaps(dlgAnalysis);
    EnsureTmGraph(dlgAnalysis);
}

void DestroyReportWindows()
{
    // The chart and gap windows are the report window's children: deleted
    // first, so that no pointer to them is left dangling.
    delete frmTmGraph;
    frmTmGraph = nullptr;
    delete frmGaps;
    frmGaps = nullptr;
    delete dlgAnalysis;
    dlgAnalysis = nullptr;
    delete frmPrintProgress;
    frmPrintProgress = nullptr;
}

void DestroyApplicationWindows()
{
    DestroyReportWindows();
    // Deleted after the report windows and before the main window, which watches it.
    delete AsyncSerialPort;
    AsyncSerialPort = nullptr;
    delete frmMain;
    frmMain = nullptr;
}
