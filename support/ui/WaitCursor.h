#pragma once

// The hourglass while the program is busy in the event loop's thread, put
// back however the work ends. Scopes nest: the hourglass stays until the
// outermost one ends.

#include <QApplication>

class TWaitCursor {
public:
    // shown false: no hourglass (work too short to show one).
    explicit TWaitCursor(bool shown = true) : FShown(shown)
    {
        if (FShown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (FShown)
            QApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool FShown;
};
