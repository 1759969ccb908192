// The main window's way to the survey details: those of the file being
// recorded, or, before a test, of the record file the test is to use.

#include "windows/main/TmMain.h"

#include "windows/SurveyDetailsDialog.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/ui/KestrixDialogs.h"

void TfrmMain::btnSurveyDetailsClick()
{
    std::string fileName;
    if (IsRecording() && !CoverageFileName().empty()) {
        fileName = CoverageFileName();
    } else {
        const std::string reports = ReportsFolder();
        ForceDirectories(reports);
        // Nothing is written to the record file: only its details beside it.
        if (!ExecuteSaveDialog(dlgSave, RecordFileDialogExtension, reports, fileName, {},
                               "Survey details for the record file", RecordFileFilter))
            return;
    }
    // A list changed during a test is watched from now on.
    if (EditSurveyDetails(this, fileName, SettingsFileName()) && IsRecording() && fileName == CoverageFileName()) {
        ExpectSurveySensors();
        CheckQuietSensors();
    }
}
