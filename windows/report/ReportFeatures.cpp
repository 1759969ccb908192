// The one list of the report window's features, in the order they add
// their menu items and lines.

#include "windows/report/ReportFeature.h"
#include "windows/report/ReportFeatureList.h"

#include "windows/report/ChartsFeature.h"
#include "windows/report/ExportsFeature.h"
#include "windows/report/PrintingFeature.h"
#include "windows/report/RecentFilesFeature.h"
#include "windows/report/RecordingFeature.h"

// Builds a new list on each call; TReportRecording keeps the host by reference, so host must
// outlive the features returned.
TReportFeatures MakeReportFeatures(TReportHost& host)
{
    TReportFeatures features;
    features.push_back(std::make_unique<TReportRecording>(host));
    features.push_back(std::make_unique<TReportExports>(host));
    features.push_back(std::make_unique<TReportPrinting>(host));
    features.push_back(std::make_unique<TReportCharts>(host));
    features.push_back(std::make_unique<TReportRecentFiles>(host));
    // These four come from the factories in ReportFeatureList.h, which return the base type, so
    // their classes need not be included here.
    features.push_back(MakeCompareFeature(host));
    features.push_back(MakeTimelineFeature(host));
    features.push_back(MakeMapFeature(host));
    features.push_back(MakeSurveyFeature(host));
    return features;
}
