#pragma once

// The gap settings dialog "Missed Transmissions": the gap threshold in
// seconds and whether repeated signals are ignored, and below them after
// how many seconds a sensor or the receiver is quiet during a test. The
// report window's SetGapTime opens it with Edit.

#include <QDialog>

#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class TSpinEdit;

class TfrmGaps : public QDialog {
    Q_OBJECT

public:
    explicit TfrmGaps(QWidget* parent = nullptr);

    QFrame* pnlPanel;
    QLabel* Label1;
    // 1 to 30000, at most 5 characters; text that is no number counts as 1.
    TSpinEdit* speGapDuration;
    QCheckBox* chkIgnoreRepeatedSignals;
    // Below the gap settings: the quiet threshold, 1 to 30000 seconds.
    QFrame* pnlQuiet;
    QLabel* lblQuietDuration;
    TSpinEdit* speQuietDuration;
    // The default button (Enter): closes with QDialog::Accepted.
    QPushButton* btnOk;
    // Also Esc: closes with QDialog::Rejected.
    QPushButton* btnCancel;
    // The help topic F1 shows: the one of the report window that opens it.
    int HelpContextID = 5;

    // Fills the fields from settingsFile, never from the values in memory,
    // and shows the dialog modally with help topic helpContextID. On OK the
    // gap settings chosen are put in force (GapSeconds,
    // IgnoreRepeatedSignals) and stored in settingsFile with the quiet
    // threshold, and Edit returns true; otherwise nothing changes.
    bool Edit(const std::string& settingsFile, int helpContextID);

protected:
    // Each opening starts in the gap field, its number selected.
    void showEvent(QShowEvent* event) override;
};

extern TfrmGaps* frmGaps;
// Creates frmGaps, with owner as its parent, unless it exists already; the
// one place that makes the gap settings dialog, at start or on first use.
TfrmGaps& EnsureGaps(QWidget* owner);
