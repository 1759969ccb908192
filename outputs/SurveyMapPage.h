#pragma once

// The survey report's map pages: one page per floor plan of the survey's
// details, its sensors coloured by verdict with the legend, after page 1.

#include <QRect>

#include <functional>

class QPainter;
struct TSurveyReport;

// Paints a page per plan of report's map (none without one): newPage
// starts each page (its header and foot) and gives the room left on it.
// Without a painter the pages are only counted, through newPage.
void PaintSurveyMapPages(const TSurveyReport& report, QPainter* painter,
                         const std::function<QRect()>& newPage);
