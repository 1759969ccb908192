#pragma once

// Where the report window's exports go: the record file's folder, or, when
// nothing can be written there (a record file on a read-only medium), a
// folder the user chooses, asked once for each such record folder.

#include <string>

class QWidget;

class TExportFolder {
public:
    // The folder for the exports of recordFile; empty when the user
    // cancelled the choice. parent owns the question.
    std::string For(QWidget* parent, const std::string& recordFile);

private:
    // The folder chosen, and the record folder it was chosen for.
    std::string FChosen;
    std::string FChosenFor;
};
