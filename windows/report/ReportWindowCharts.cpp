// The report window's chart commands: the selected sensor's distribution
// in the chart window.

#include "windows/report/TmAnalysis.h"

#include "analysis/SensorSummaries.h"
#include "windows/TmGraph.h"

namespace {

void ShowDistribution(TdlgAnalysis* owner, TDistributionKind kind)
{
    const TSensorSummaryRecord summary = FindSensorSummary(SelectedSensorID);
    EnsureTmGraph(owner);
    // Only the array of this kind changes; the other keeps what it held.
    if (kind == dkRSSI)
        frmTmGraph->RSSICounts = summary.RSSIHistogram;
    else
        frmTmGraph->IntervalCounts = summary.IntervalHistogram;
    frmTmGraph->DistributionKind = kind;
    frmTmGraph->ChartSensorID = SelectedSensorID;
    frmTmGraph->RecordFileName = owner->RecordFileName;
    frmTmGraph->exec();
}

} // namespace

void TdlgAnalysis::RSSIDistribution()
{
    ShowDistribution(this, dkRSSI);
}

void TdlgAnalysis::XIntervalDistribution()
{
    ShowDistribution(this, dkTxInterval);
}
