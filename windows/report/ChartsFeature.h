#pragma once

// The report window's charts: the pop-up menu's "RSSI distribution" and
// "Tx interval distribution" of the selected sensor in the chart window,
// handed over by the window's handlers RSSIDistribution and
// XIntervalDistribution.

#include "outputs/Distribution.h"
#include "windows/report/ReportFeature.h"

class TReportCharts final : public TReportFeature {
public:
    explicit TReportCharts(TReportHost& host) : FHost(host) {}

    bool Run(TReportCommand command) override;

    // The chart window for the selected sensor's signal strengths or
    // intervals, as loaded.
    void ShowDistribution(TDistributionKind kind);

private:
    TReportHost& FHost;
};
