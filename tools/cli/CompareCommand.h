#pragma once

// telmora-cli compare: two record files side by side. telmora-cli does the
// text table and the CSV file itself; a PDF needs Qt, so telmora-cli hands
// a compare with --pdf over to telmora-cli-painting, which does all of it.

#include "analysis/Comparison.h"
#include "analysis/GapSettings.h"
#include "tools/cli/Commands.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TCompareOptions {
    std::string FileA;
    std::string FileB;
    std::string CsvFile;
    std::string PdfFile;
    TGapSettings GapSettings;
    std::int32_t Column = 0;
    bool Ascending = true;
};

inline constexpr const char* CompareCommandName = "compare";

// Writes the PDF of a comparison, its rows in the order given; false after
// telling standard error why it could not.
using TComparePdfWriter =
    std::function<bool(const TComparison& comparison, const std::vector<const TComparisonRow*>& rows)>;

// Loads and compares the two files; without a CSV or PDF file prints the
// comparison on standard output, otherwise writes the files asked for
// (pdf writes the PDF). Returns the command's exit status.
int CompareSurveys(const TCompareOptions& options, const TComparePdfWriter& pdf);

// What compare does when a PDF is asked for: telmora-cli hands the whole
// command over to telmora-cli-painting; that program paints. Each program
// links its own.
int RunComparePdf(const std::vector<std::string>& args, const TCompareOptions& options);
