#pragma once

// The application object and its standard error report. Handlers let file,
// port and conversion errors fly; the application catches them at the event
// that raised them, tells the user in a message box and goes on.

#include <QApplication>
#include <QString>
#include <QStringList>

#include "support/ProductInfo.h"

#include <functional>
#include <string>

class QMessageBox;

// DefaultApplicationTitle, the caption of the main window and the title of
// every error report, comes with the product's facts.

class TApplication : public QApplication {
    Q_OBJECT

public:
    // Lets the file helpers' retry waits process window events, so the
    // windows stay alive while a file is retried.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Catches whatever an event handler throws and shows it with the error
    // report; the event counts as handled and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // The running TApplication, or nullptr (e.g. under a plain QApplication).
    static TApplication* Instance();
};

// Runs teardown when the running TApplication ends, before its own
// teardown (windows that live outside every other window must go first);
// the last one added runs first. Without a TApplication, nothing is run.
void RunAtApplicationEnd(std::function<void()> teardown);

// Title of the error report boxes; DefaultApplicationTitle until set.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Shows message in a critical message box titled ApplicationTitle(), for
// errors that the caller caught itself; works under any QApplication. The
// box opens once control is back in the event loop and does not block the
// caller. Reports never stack up: while a box is open, the same message is
// dropped and a different one waits (once) until the box closes. Each
// report taken is also written as one line to stderr.
void ShowErrorReport(const QString& message);
void ShowErrorReport(const std::string& message);

// The message of the exception being handled: what() of a std::exception,
// a fixed text for anything else. Call inside a catch block only.
QString CurrentExceptionMessage();

// Runs an event handler. An error it raises goes to the standard error
// report here, instead of unwinding through Qt's own code on its way to
// TApplication::notify (Qt's widget code is not built to be unwound).
template <typename Handler>
void RunHandler(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        ShowErrorReport(CurrentExceptionMessage());
    }
}

// For tests and diagnostics: the error report box now open (nullptr when
// none) and the messages still waiting behind it, in order.
QMessageBox* ErrorReportBox();
QStringList PendingErrorReports();
