// The one list of the report window's features, in the order they add
// their menu items and lines.

#include "windows/report/ReportFeature.h"
#include "windows/report/ReportFeatureList.h"

#include "windows/report/ChartsFeature.h"
#include "windows/report/ExportsFeature.h"
#include "windows/report/PrintingFeature.h"
#include "windows/report/RecentFilesFeature.h"
#include "windows/report/RecordingFeature.h"

namespace {

template <typename TFeature>
TFeature* Add(TReportFeatures& features, TReportHost& host)
{
    auto feature = std::make_unique<TFeature>(host);
    TFeature* made = feature.get();
    features.push_back(std::move(feature));
    return made;
}

} // namespace

TReportFeatures MakeReportFeatures(TReportHost& host, TReportCommands& commands)
{
    TReportFeatures features;
    commands.Recording = Add<TReportRecording>(features, host);
    commands.Exports = Add<TReportExports>(features, host);
    commands.Printing = Add<TReportPrinting>(features, host);
    commands.Charts = Add<TReportCharts>(features, host);
    commands.RecentFiles = Add<TReportRecentFiles>(features, host);
    features.push_back(MakeCompareFeature(host));
    features.push_back(MakeTimelineFeature(host));
    features.push_back(MakeMapFeature(host));
    features.push_back(MakeSurveyFeature(host));
    return features;
}
