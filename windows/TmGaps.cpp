/*
 * Builds the "Missed Transmissions" dialog from fixed pixel rectangles and runs it. Edit loads the
 * stored gap settings and quiet threshold from a settings file into the two spin edits and the
 * check box, then shows the dialog modally. On OK it clamps both numbers, puts the gap settings in
 * force and writes all three values back to the file. EnsureGaps makes the dialog once and keeps
 * it in the global frmGaps, so every later Edit reuses the same widgets. F1 opens the help topic
 * that the latest Edit stored.
 */
#include "windows/TmGaps.h"

#include "support/ui/HelpViewer.h"

#include "analysis/FollowSettings.h"
#include "analysis/GapSettings.h"

#include "support/ui/SpinEdit.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

// The single instance; null until EnsureGaps first runs.
TfrmGaps* frmGaps = nullptr;

// Only the first call creates the dialog; the owner passed on later calls is ignored, and the
// dialog keeps its first parent.
TfrmGaps& EnsureGaps(QWidget* owner)
{
    if (frmGaps == nullptr)
        frmGaps = new TfrmGaps(owner);
    return *frmGaps;
}

TfrmGaps::TfrmGaps(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmGaps");
    setWindowTitle("Missed Transmissions");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    // The widgets below are placed at fixed pixel coordinates sized for this 11-pixel font.
    setFont(windowFont);
    // Taller than the gap settings alone by the quiet threshold's panel.
    setFixedSize(236, 162);
    move(347, 362);

    pnlPanel = new QFrame(this);
    pnlPanel->setObjectName("pnlPanel");
    pnlPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlPanel->setGeometry(5, 6, 226, 66);

    Label1 = new QLabel("Gap Duration (Seconds)", pnlPanel);
    Label1->setObjectName("Label1");
    Label1->setGeometry(10, 10, 136, 22);

    speGapDuration = new TSpinEdit(MinGapSeconds, MaxGapSeconds, DefaultGapSeconds, pnlPanel);
    speGapDuration->setObjectName("speGapDuration");
    speGapDuration->SetMaxLength(GapSecondsDigits);
    speGapDuration->setGeometry(150, 10, 66, 22);
    // Label1's text has no "&", so this buddy gives it no key; lblQuietDuration's "&Quiet" does
    // act as one, and Alt+Q moves to its spin edit.
    Label1->setBuddy(speGapDuration);

    chkIgnoreRepeatedSignals = new QCheckBox("Ignore Repeated Signals", pnlPanel);
    chkIgnoreRepeatedSignals->setObjectName("chkIgnoreRepeatedSignals");
    chkIgnoreRepeatedSignals->setGeometry(10, 38, 206, 20);

    pnlQuiet = new QFrame(this);
    pnlQuiet->setObjectName("pnlQuiet");
    pnlQuiet->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlQuiet->setGeometry(5, 78, 226, 40);

    lblQuietDuration = new QLabel("&Quiet After (Seconds)", pnlQuiet);
    lblQuietDuration->setObjectName("lblQuietDuration");
    lblQuietDuration->setGeometry(10, 9, 136, 22);
    lblQuietDuration->setToolTip("During a test, and in a report that follows a file being written: "
                                 "a sensor, or the receiver, not heard for longer than this is quiet");

    speQuietDuration = new TSpinEdit(MinQuietSeconds, MaxQuietSeconds, DefaultGapSeconds, pnlQuiet);
    speQuietDuration->setObjectName("speQuietDuration");
    speQuietDuration->SetMaxLength(GapSecondsDigits);
    speQuietDuration->setGeometry(150, 9, 66, 22);
    speQuietDuration->setToolTip(lblQuietDuration->toolTip());
    lblQuietDuration->setBuddy(speQuietDuration);

    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(76, 126, 75, 26);
    btnOk->setDefault(true);

    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(156, 126, 75, 26);

    // Tab runs gap, check box, quiet, OK, Cancel, whatever the order in which the widgets were
    // created.
    setTabOrder(speGapDuration, chkIgnoreRepeatedSignals);
    setTabOrder(chkIgnoreRepeatedSignals, speQuietDuration);
    setTabOrder(speQuietDuration, btnOk);
    setTabOrder(btnOk, btnCancel);
    speGapDuration->setFocus();

    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    // HelpContextID is read when the key is pressed, not when it is connected, so each opening
    // shows the topic its Edit set.
    connect(helpKey, &QShortcut::activated, this, [this] { ShowHelpTopic(HelpContextID); });

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmGaps::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    speGapDuration->setFocus(Qt::OtherFocusReason);
    speGapDuration->selectAll();
}

bool TfrmGaps::Edit(const std::string& settingsFile, int helpContextID)
{
    const TGapSettings stored = ReadGapSettings(settingsFile);
    speGapDuration->SetValue(stored.GapSeconds);
    chkIgnoreRepeatedSignals->setChecked(stored.IgnoreRepeats);
    // The quiet threshold has its own reader and writer but lives in the same settings file as the
    // gap settings.
    speQuietDuration->SetValue(ReadQuietSeconds(settingsFile));
    // Set before exec so that F1 during this opening already shows the caller's topic.
    HelpContextID = helpContextID;
    // Cancel, Esc or closing the window returns before any field is read, so neither the settings
    // in force nor the file change.
    if (exec() != QDialog::Accepted)
        return false;
    // A field is corrected when it loses the focus; an OK that never took
    // the focus from it must not store a number outside the range.
    speGapDuration->CorrectValue();
    speQuietDuration->CorrectValue();
    TGapSettings chosen;
    chosen.GapSeconds = speGapDuration->Value();
    chosen.IgnoreRepeats = chkIgnoreRepeatedSignals->isChecked();
    // Only the gap settings are put in force here; the quiet threshold is just written, and a
    // running test reads it from the file.
    ApplyGapSettings(chosen);
    WriteGapSettings(settingsFile, chosen);
    // A test in progress takes it up at its next look.
    WriteQuietSeconds(settingsFile, speQuietDuration->Value());
    return true;
}
