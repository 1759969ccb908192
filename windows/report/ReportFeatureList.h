#pragma once

// The features of the report window, each made in its own file.

#include <memory>

class TReportFeature;
class TReportHost;

std::unique_ptr<TReportFeature> MakeSurveyFeature(TReportHost& host);
std::unique_ptr<TReportFeature> MakeTimelineFeature(TReportHost& host);
std::unique_ptr<TReportFeature> MakeCompareFeature(TReportHost& host);
std::unique_ptr<TReportFeature> MakeMapFeature(TReportHost& host);
