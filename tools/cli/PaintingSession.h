#pragma once

// The commands that paint (a chart, a printed report) need Qt's application
// object; the others run without one, so that they work where there is no
// display. A painting command creates a TPaintingSession before it paints.

#include <memory>

class QApplication;
class QPageSize;

class TPaintingSession {
public:
    // Creates the application object. Without a QT_QPA_PLATFORM of the
    // user's, Qt draws offscreen: no display is needed.
    TPaintingSession();
    ~TPaintingSession();
    TPaintingSession(const TPaintingSession&) = delete;
    TPaintingSession& operator=(const TPaintingSession&) = delete;

private:
    std::unique_ptr<QApplication> FApplication;
};

// A4, unless the user's locale measures in inches (then Letter).
QPageSize LocalePaperSize();
