// The report window's chart commands: the selected sensor's distribution
// in the chart window.

#include "windows/report/ChartsFeature.h"

#include "analysis/SensorSummaries.h"
#include "windows/TmGraph.h"

bool TReportCharts::Run(TReportCommand command)
{
    if (command == TReportCommand::RSSIDistribution)
        ShowDistribution(dkRSSI);
    else if (command == TReportCommand::IntervalDistribution)
        ShowDistribution(dkTxInterval);
    else
        return false;
    return true;
}

void TReportCharts::ShowDistribution(TDistributionKind kind)
{
    const std::int32_t sensorID = FHost.SelectedSensor();
    const TSensorSummaryRecord summary = FindSensorSummary(sensorID);
    EnsureTmGraph(FHost.Window());
    // Only the array of this kind changes; the other keeps what it held.
    if (kind == dkRSSI)
        frmTmGraph->RSSICounts = summary.RSSIHistogram;
    else
        frmTmGraph->IntervalCounts = summary.IntervalHistogram;
    frmTmGraph->DistributionKind = kind;
    frmTmGraph->ChartSensorID = sensorID;
    frmTmGraph->RecordFileName = FHost.RecordFile();
    frmTmGraph->exec();
}
