#include "windows/PrnProg.h"

#include "support/ui/Fonts.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

TfrmPrintProgress* frmPrintProgress = nullptr;

TfrmPrintProgress& EnsurePrintProgress()
{
    if (frmPrintProgress == nullptr)
        frmPrintProgress = new TfrmPrintProgress;
    return *frmPrintProgress;
}

namespace {

// The window's type, and the smallest a panel's text may shrink to.
constexpr int WindowFontPixels = 13;
constexpr int SmallestPanelFontPixels = 8;

QLabel* InnerPanel(QWidget* parent, const char* name, const QRect& place, const char* caption)
{
    auto* panel = new QLabel(QString::fromLatin1(caption), parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(place);
    panel->setTextFormat(Qt::PlainText);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Raised inside, lowered outside.
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    return panel;
}

} // namespace

TfrmPrintProgress::TfrmPrintProgress(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmPrintProgress");
    setWindowTitle("-");
    // A dialog frame without the title bar's buttons: the job is ended by
    // Abort, never by closing the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont windowFont = font();
    windowFont.setFamilies(SansFontFamilies() + windowFont.families());
    windowFont.setPixelSize(WindowFontPixels);
    setFont(windowFont);
    setFixedSize(318, 174);

    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, 318, 174);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel5 = InnerPanel(Panel1, "Panel5", {10, 4, 291, 27}, "   Printing");
    Panel2 = InnerPanel(Panel1, "Panel2", {10, 35, 291, 25}, "   Copy");
    Panel3 = InnerPanel(Panel1, "Panel3", {11, 64, 135, 25}, "   Page :-");
    Panel4 = InnerPanel(Panel1, "Panel4", {165, 64, 135, 25}, "   Total Pages :-");
    Panel6 = InnerPanel(Panel1, "Panel6", {11, 95, 135, 25}, "   Line :-");
    Panel7 = InnerPanel(Panel1, "Panel7", {165, 95, 135, 25}, "   Total Lines :-");

    btnAbort = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Abort", Panel1);
    btnAbort->setObjectName("btnAbort");
    btnAbort->setGeometry(123, 131, 69, 27);
    btnAbort->setAutoDefault(false);
    connect(btnAbort, &QPushButton::clicked, this, [this] { btnAbortClick(); });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmPrintProgress::SetPanelText(QLabel* panel, const QString& text)
{
    // A long count (a million lines) gets a smaller type rather than
    // losing its last digits at the panel's edge.
    QFont font = panel->parentWidget() != nullptr ? panel->parentWidget()->font() : panel->font();
    const int room = panel->contentsRect().width() - 2;
    for (int pixels = font.pixelSize(); pixels > SmallestPanelFontPixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            break;
    }
    panel->setFont(font);
    panel->setText(text);
    if (panel->isVisible())
        panel->repaint();
}

void TfrmPrintProgress::FormShow()
{
    AbortRequested = false;
}

void TfrmPrintProgress::FormActivate()
{
    btnAbort->setText("Abort");
}

void TfrmPrintProgress::btnAbortClick()
{
    AbortRequested = true;
}

void TfrmPrintProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmPrintProgress::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        emit Closed();
}

void TfrmPrintProgress::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmPrintProgress::keyPressEvent(QKeyEvent* event)
{
    // Esc requests the abort as the button does; it never just hides the
    // window while the job goes on.
    if (event->key() == Qt::Key_Escape) {
        btnAbortClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPrintProgress::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager (Alt+F4): the same as Abort.
    if (event->spontaneous()) {
        btnAbortClick();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
