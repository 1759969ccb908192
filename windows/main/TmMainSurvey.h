#pragma once

// The main window's way to the survey details: those of the file being
// recorded, or, before a test, of the record file the test is to use.
// Details entered before a test are not lost when the test starts: Start
// proposes their file, and asks before it records into another without
// them.

#include <string>

class QWidget;
struct TSaveDialog;

class TMainSurvey {
public:
    // window: the parent of the dialogs and questions.
    explicit TMainSurvey(QWidget* window) : FWindow(window) {}

    // "Survey details...": the dialog for the file being recorded; before
    // a test, for the record file the user names in save (in
    // reportsFolder). True when the details of the file being recorded
    // were changed (the quiet watch then takes them up).
    bool Edit(TSaveDialog& save, const std::string& reportsFolder, const std::string& settingsFile);
    // Start's save dialog proposes the record file that details were last
    // entered for before the test (its name and folder).
    void ProposeRecordFile(std::string& folder, std::string& fileName) const;
    // When the test records into chosen, another file than the one details
    // were entered for, asks whether to copy the details beside it.
    void CarryInto(const std::string& chosen);
    // The test has started: the details entered before it are its own now.
    void TestStarted() { FBeforeTest.clear(); }

private:
    QWidget* FWindow;
    // The record file that details were entered for before a test.
    std::string FBeforeTest;
};
