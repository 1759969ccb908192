#pragma once

// Opening the report window as the main window's analyse button does: the
// record file and the settings file handed over, the window shown, and the
// wait until its first load has ended (the data span panel filled).

#include "windows/report/TmAnalysis.h"
#include "testing/WindowTestSupport.h"

#include <QTest>

#include <string>

namespace testsupport {

// dlgAnalysis exists. Help fields a test wants set are set before the call.
inline void OpenReportWindow(const QString& recordFile, const std::string& settingsFile)
{
    dlgAnalysis->RecordFileName = Local(recordFile);
    dlgAnalysis->SettingsFileName = settingsFile;
    dlgAnalysis->SetPanelText(1, QString());
    dlgAnalysis->show();
    QVERIFY(QTest::qWaitForWindowActive(dlgAnalysis));
    QTRY_VERIFY(!dlgAnalysis->PanelText(1).isEmpty()
                && !dlgAnalysis->PanelText(1).startsWith("Loading"));
}

} // namespace testsupport
