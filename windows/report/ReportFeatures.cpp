// The one list of the report window's features, in the order they add
// their menu items and lines.

#include "windows/report/ReportFeature.h"
#include "windows/report/ReportFeatureList.h"

TReportFeatures MakeReportFeatures(TReportHost& host)
{
    TReportFeatures features;
    features.push_back(MakeCompareFeature(host));
    features.push_back(MakeTimelineFeature(host));
    features.push_back(MakeSurveyFeature(host));
    return features;
}
