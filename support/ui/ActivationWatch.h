#pragma once

// Where the focus came from: while started, every window activation of the
// program passes the watch first, so that a window getting the focus back
// can tell which of the program's windows had it before. Only a change from
// one window of the program to another counts; the application losing the
// focus and getting it back changes nothing.

#include <QObject>
#include <QPointer>
#include <QWidget>

class TActivationWatch : public QObject {
public:
    explicit TActivationWatch(QObject* parent) : QObject(parent) {}
    ~TActivationWatch() override { Stop(); }

    // From the window active now, which came from nowhere.
    void Start();
    void Stop();
    // The window that was active before the one active now (null when
    // none, or when told already), told once.
    QWidget* TakeActivatedFrom();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NoteActiveWindow();

    QPointer<QWidget> FActiveWindow;
    QPointer<QWidget> FActivatedFrom;
};
