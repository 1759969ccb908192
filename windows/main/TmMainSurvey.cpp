// The main window's way to the survey details: those of the file being
// recorded, or, before a test, of the record file the test is to use. Details
// entered before a test are not lost when the test starts: Start proposes
// their file, and asks before it records into another without them.

#include "windows/main/TmMain.h"

#include "windows/main/TmMainQuietWatch.h"

#include "analysis/SurveyDetails.h"
#include "windows/SurveyDetailsDialog.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/WholeFile.h"
#include "support/ui/KestrixDialogs.h"
#include "support/ui/LocalText.h"

#include <filesystem>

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
    if (!EditSurveyDetails(this, fileName, SettingsFileName()))
        return;
    // A list changed during a test is watched from now on.
    if (IsRecording() && fileName == CoverageFileName()) {
        FQuietWatch->ExpectSurveySensors(fileName);
        CheckQuietSensors();
    } else if (!IsRecording()) {
        FDetailsBeforeTest = fileName;
    }
}

void TfrmMain::ProposeRecordFile(std::string& folder, std::string& fileName) const
{
    if (FDetailsBeforeTest.empty())
        return;
    fileName = FDetailsBeforeTest;
    folder = FolderOf(FDetailsBeforeTest);
}

void TfrmMain::CarrySurveyDetails(const std::string& chosen)
{
    const std::string entered = FDetailsBeforeTest;
    if (entered.empty() || entered == chosen || IsSameFile(entered, chosen)
        || !std::filesystem::exists(SurveyDetailsFileName(entered)))
        return;
    const bool replaces = std::filesystem::exists(SurveyDetailsFileName(chosen));
    const QString question =
        QStringLiteral("Survey details were entered for %1, but the test is to record into %2.\n\n"
                       "Carry the details over to %2?%3")
            .arg(FromLocal(NameOf(entered)), FromLocal(NameOf(chosen)),
                 replaces ? QStringLiteral(" (The details it has now are replaced.)") : QString());
    if (ConfirmYesNo(this, question))
        CopySurveyDetails(entered, chosen);
}
