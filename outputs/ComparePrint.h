#pragma once

// The printed comparison of two surveys: the printed report's pages (ruled
// cells, bold underlined header, time of printing, page numbers) with the
// comparison's table, and a header naming both files and their spans. The
// comparison window and telmora-cli compare print through PrintReport.
// Its sixteen columns are printed across a landscape page.

#include "analysis/Comparison.h"
#include "outputs/ReportPrint.h"

#include <string_view>
#include <vector>

// The columns (widths as given, one per column, or the screen widths of
// ComparisonColumnDefinitions when empty), the titles and the rows in the
// order given.
TPrintTable ComparisonPrintTable(const std::vector<const TComparisonRow*>& rows,
                                 const std::vector<int>& columnWidths = {});

// Title line the conclusion (ComparisonConclusion), second line "A: <site>,
// <file name>  <span>     B: ..." (SurveyShortTitle), under them on the
// first page the counts (ComparisonCountsText) and, when judged, the
// tolerances (ComparisonToleranceText), the time of printing now; one copy
// in reading order, the table right under the notes.
TPrintJob ComparisonPrintJob(const TComparison& comparison, std::string_view timeFormat,
                             const TFormatSettings& settings, TDateTime now);
