#pragma once

// The "Survey details" dialog: site, customer, technician, receiver and
// its position, notes and the expected sensor IDs of a record file's
// survey on its Details tab, and on
// its Criteria tab what the survey is judged by (its start, the verdict
// criteria, periods set for sensors), kept in the survey file beside it
// (SurveyDetails.h). Reached from the report window and from the main
// window, before or during a test.

#include "analysis/SurveyDetails.h"

#include <QDialog>
#include <QString>

#include <array>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TdlgSurveyDetails : public QDialog {
    Q_OBJECT

public:
    explicit TdlgSurveyDetails(QWidget* parent = nullptr);

    // The survey file the dialog saves to on OK.
    std::string FileName;

    // The name of the record file whose survey it is.
    QLabel* lblRecordFile;
    QLineEdit* edtSite;
    QLineEdit* edtCustomer;
    QLineEdit* edtTechnician;
    // Which receiver listened (model, serial number) and where it stood.
    QLineEdit* edtReceiver;
    QLineEdit* edtReceiverPosition;
    QPlainTextEdit* memNotes;
    // Typed or pasted: IDs and ranges separated by commas, blanks or lines.
    QPlainTextEdit* memExpectedIDs;
    QPushButton* btnReadCsv;
    // How many sensors the expected IDs name, or what is wrong with them.
    QLabel* lblExpectedCount;
    QDialogButtonBox* btnsOkCancel;
    QTabWidget* tabPages;
    // The Criteria tab: the survey's start (empty: the record file's first
    // line), one spin box per criterion (in the order of VerdictCriteria()),
    // and the periods set for sensors ("100-110:300, 131:60").
    QLineEdit* edtStart;
    std::array<QSpinBox*, VerdictCriterionCount> speCriteria{};
    QLineEdit* edtPeriods;

    // Shows details; criteria they lack show defaults, which OK saves with
    // them.
    void SetDetails(const TSurveyDetails& details, const TVerdictSettings& defaults = {});
    // The fields as details; the expected IDs, start and periods as far as
    // they can be read. A text not edited since SetDetails gives back the
    // very bytes it was set from, whatever their encoding (Latin-1 shown as
    // such); an edited one keeps Latin-1 where it was and fits, and is
    // UTF-8 otherwise.
    TSurveyDetails Details() const;
    // "Read from CSV...": the first column of a CSV file the user picks
    // into the expected IDs.
    void ReadCsv();
    // Reads csvFile's first column into the expected IDs. When some are
    // typed already, asks whether the file's replace them or are added to
    // them (Cancel keeps them as typed). False when the user cancelled, or,
    // with the bad entries told, when some could not be read (the others
    // are taken).
    bool LoadCsv(const std::string& csvFile);

    // OK: refused, with the bad entries named, while an expected ID cannot
    // be read; otherwise the details are saved to FileName, and a file that
    // cannot be written is told and the dialog stays open.
    void accept() override;

private:
    void UpdateExpectedCount();
    // The texts of site, customer, technician, receiver, its position and
    // notes.
    std::array<QString, 6> FieldTexts() const;

    // The details as set, and the texts the fields showed of them.
    TSurveyDetails FSet;
    std::array<QString, 6> FShown;
    // What the start and periods fields hold that cannot be read.
    std::vector<std::string> CriteriaProblems() const;
};

// The survey details of recordFile in the dialog, modal over owner; true
// when the user saved them. Criteria the details lack are shown, and saved
// with them, from settingsFile's defaults (tm.ini).
bool EditSurveyDetails(QWidget* owner, const std::string& recordFile, const std::string& settingsFile);
