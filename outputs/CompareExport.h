#pragma once

// The comparison of two surveys as a CSV file. The comparison window and
// telmora-cli compare write it through these routines.
//
// The file: lines joined by CR LF, no line end after the last, as the
// report's table export.
//   1  "A: " + the before survey's file, two blanks and its data span
//   2  "B: " + the same of the after survey
//   3  "Gaps at or above N s, repeated signals ignored" (or "counted")
//   4  the column titles (ComparisonColumnDefinitions)
//   5+ one line per sensor in the order given, cells as ComparisonRowCells
// Lines 1 to 3 are one cell each, put in double quotes (quotes inside
// doubled) when they hold a comma or a quote, as a file name may. No cell
// of the table is quoted: a serial number is a field of a record line,
// which cannot hold a comma.

#include "analysis/Comparison.h"
#include "support/DateTimeUtils.h"
#include "support/KestrixBasicLibrary.h"

#include <string>
#include <string_view>
#include <vector>

TStringList ComparisonLines(const TComparison& comparison,
                            const std::vector<const TComparisonRow*>& rows,
                            std::string_view timeFormat, const TFormatSettings& settings);

// Writes ComparisonLines to fileName whole or not at all. Raises
// EInOutError when it cannot be written, and EInputFileTarget (nothing
// written) when fileName is either compared record file.
void WriteComparisonCsv(const std::string& fileName, const TComparison& comparison,
                        const std::vector<const TComparisonRow*>& rows,
                        std::string_view timeFormat, const TFormatSettings& settings);
