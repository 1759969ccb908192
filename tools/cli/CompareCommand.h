#pragma once

// telmora-cli compare: two record files side by side. telmora-cli does the
// text table and the CSV file itself; a PDF needs Qt, so telmora-cli hands
// a compare with --pdf over to telmora-cli-painting, which does all of it.

#include "analysis/Comparison.h"
#include "analysis/GapSettings.h"
#include "tools/cli/Commands.h"

#include <cstdint>
#include <string>
#include <vector>

struct TCompareOptions {
    std::string FileA;
    std::string FileB;
    std::string CsvFile;
    std::string PdfFile;
    TGapSettings GapSettings;
    // The criteria a survey without its own is judged by.
    TVerdictSettings Criteria;
    std::int32_t Column = 0;
    bool Ascending = true;
};

inline constexpr const char* CompareCommandName = "compare";

// Writes the PDF of a comparison, its rows in the order given; false after
// telling standard error why it could not.
using TComparePdfWriter = bool (*)(const TCompareOptions& options, const TComparison& comparison,
                                   const std::vector<const TComparisonRow*>& rows);

// The compare command. pdf writes the PDF; telmora-cli has none, and hands
// a compare with --pdf over before it runs.
int RunCompareCommand(const std::vector<std::string>& args, TComparePdfWriter pdf);

// The PDF writer of telmora-cli-painting.
bool WriteComparisonPdf(const TCompareOptions& options, const TComparison& comparison,
                        const std::vector<const TComparisonRow*>& rows);
