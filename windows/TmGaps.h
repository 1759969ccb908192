#pragma once

// The gap settings dialog "Missed Transmissions": the gap threshold in
// seconds and whether repeated signals are ignored. The report window fills
// it from the settings file, shows it modally and stores what the user
// confirms (TdlgAnalysis::SetGapTime).

#include <QDialog>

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
    // The default button (Enter): closes with QDialog::Accepted.
    QPushButton* btnOk;
    // Also Esc: closes with QDialog::Rejected.
    QPushButton* btnCancel;
    // The help topic F1 shows: the one of the report window that opens it.
    int HelpContextID = 5;

protected:
    // Each opening starts in the gap field, its number selected.
    void showEvent(QShowEvent* event) override;
};

extern TfrmGaps* frmGaps;
// Creates frmGaps, with owner as its parent, unless it exists already; the
// one place that makes the gap settings dialog, at start or on first use.
TfrmGaps& EnsureGaps(QWidget* owner);
