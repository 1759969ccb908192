#include "windows/TmGaps.h"

#include "support/ui/HelpViewer.h"

#include "analysis/GapSettings.h"

#include "support/ui/SpinEdit.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

TfrmGaps* frmGaps = nullptr;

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
    setFont(windowFont);
    setFixedSize(236, 122);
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
    Label1->setBuddy(speGapDuration);

    chkIgnoreRepeatedSignals = new QCheckBox("Ignore Repeated Signals", pnlPanel);
    chkIgnoreRepeatedSignals->setObjectName("chkIgnoreRepeatedSignals");
    chkIgnoreRepeatedSignals->setGeometry(10, 38, 206, 20);

    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(76, 84, 75, 26);
    btnOk->setDefault(true);

    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(156, 84, 75, 26);

    setTabOrder(speGapDuration, chkIgnoreRepeatedSignals);
    setTabOrder(chkIgnoreRepeatedSignals, btnOk);
    setTabOrder(btnOk, btnCancel);
    speGapDuration->setFocus();

    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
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
