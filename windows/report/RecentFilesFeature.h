#pragma once

// The report window's recent files: the last record files opened, newest
// first, above "Exit" in the File menu, set apart by lines; each reopens
// its file in the window.

#include "windows/report/ReportFeature.h"

#include <QList>

class TReportRecentFiles final : public TReportFeature {
public:
    explicit TReportRecentFiles(TReportHost& host);

    void Loaded() override;
    // The menu's entries, filled each time the File menu opens.
    QList<QAction*> Actions() const { return FActions; }

private:
    void UpdateMenu();

    TReportHost& FHost;
    QList<QAction*> FActions;
    QAction* FStart = nullptr;
    QAction* FEnd = nullptr;
};
