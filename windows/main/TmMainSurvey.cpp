// The survey details from the main window, carried into Start.

#include "windows/main/TmMainSurvey.h"

#include "analysis/SurveyDetails.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/WholeFile.h"
#include "support/ui/KestrixDialogs.h"
#include "support/ui/LocalText.h"
#include "windows/SurveyDetailsDialog.h"

#include <filesystem>

bool TMainSurvey::Edit(TSaveDialog& save, const std::string& reportsFolder, const std::string& settingsFile)
{
    std::string fileName;
    // During a test the dialog edits the details of the file being recorded; otherwise the user
    // names a record file first.
    if (IsRecording() && !CoverageFileName().empty()) {
        fileName = CoverageFileName();
    } else {
        // The folder is made so that the dialog can open in it.
        ForceDirectories(reportsFolder);
        // Nothing is written to the record file: only its details beside it.
        if (!ExecuteSaveDialog(save, RecordFileDialogExtension, reportsFolder, fileName, {},
                               "Survey details for the record file", RecordFileFilter))
            return false;
    }
    // A cancelled dialog changes nothing.
    if (!EditSurveyDetails(FWindow, fileName, settingsFile))
        return false;
    // Checked again after the dialog: true only if the file edited is still the one being
    // recorded.
    if (IsRecording())
        return fileName == CoverageFileName();
    // Before a test the file is remembered for ProposeRecordFile and CarryInto, and no recorded
    // file has changed.
    FBeforeTest = fileName;
    return false;
}

void TMainSurvey::ProposeRecordFile(std::string& folder, std::string& fileName) const
{
    // With no details entered before the test, the caller's folder and name stay as they were.
    if (FBeforeTest.empty())
        return;
    fileName = FBeforeTest;
    folder = FolderOf(FBeforeTest);
}

void TMainSurvey::CarryInto(const std::string& chosen)
{
    const std::string entered = FBeforeTest;
    // No question is asked when nothing was entered, when the chosen file is the same file (by
    // name or on disk), or when no details file was saved for it.
    if (entered.empty() || entered == chosen || IsSameFile(entered, chosen)
        || !std::filesystem::exists(SurveyDetailsFileName(entered)))
        return;
    // Only the wording of the question depends on this.
    const bool replaces = std::filesystem::exists(SurveyDetailsFileName(chosen));
    const QString question =
        QStringLiteral("Survey details were entered for %1, but the test is to record into %2.\n\n"
                       "Carry the details over to %2?%3")
            .arg(FromLocal(NameOf(entered)), FromLocal(NameOf(chosen)),
                 replaces ? QStringLiteral(" (The details it has now are replaced.)") : QString());
    // The details are copied only on Yes; FBeforeTest stays set until TestStarted clears it.
    if (ConfirmYesNo(FWindow, question))
        CopySurveyDetails(entered, chosen);
}
