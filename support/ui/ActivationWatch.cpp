/*
 * Records which program window was active before the current one. An application-wide event filter
 * updates the record on every window activation. TakeActivatedFrom reads that previous window once
 * and then clears it.
 */
#include "support/ui/ActivationWatch.h"

#include <QApplication>
#include <QEvent>

void TActivationWatch::Start()
{
    qApp->installEventFilter(this);
    FActiveWindow = QApplication::activeWindow();
    FActivatedFrom = nullptr;
}

void TActivationWatch::Stop()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

QWidget* TActivationWatch::TakeActivatedFrom()
{
    NoteActiveWindow();
    QWidget* from = FActivatedFrom;
    FActivatedFrom = nullptr;
    return from;
}

bool TActivationWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        NoteActiveWindow();
    return QObject::eventFilter(watched, event);
}

void TActivationWatch::NoteActiveWindow()
{
    QWidget* now = QApplication::activeWindow();
    // A null active window (the application losing focus) or the same window again leaves the
    // record unchanged.
    if (now != nullptr && now != FActiveWindow) {
        FActivatedFrom = FActiveWindow;
        FActiveWindow = now;
    }
}
