#pragma once

// The signals that ask a program to end in an orderly way (SIGTERM at
// logout or from kill, SIGHUP when the terminal goes, SIGINT from Ctrl+C)
// would otherwise end the window at once, taking records that wait for the
// file with it. A signal handler may do almost nothing, so the handler only
// writes the signal's number to a socket pair; the event loop reads it and
// runs the orderly quit there.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TQuitSignals : public QObject {
public:
    // From now until destruction, each of the three signals calls onSignal
    // (with the signal's number) in the event loop. Only one may exist.
    explicit TQuitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    // Gives the signals their default action back.
    ~TQuitSignals() override;

private:
    void Received();

    std::function<void(int signal)> FOnSignal;
    QSocketNotifier* FNotifier = nullptr;
};
