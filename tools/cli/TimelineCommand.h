#pragma once

// telmora-cli timeline is one command in both programs: the counting and
// the CSV need no Qt, the PNG and the PDF do. telmora-cli-painting sets
// TimelinePainter; telmora-cli sets TimelineHandOver instead, and hands a
// command that asks for a picture over whole.

#include "analysis/Timeline.h"

#include <cstddef>
#include <string>
#include <vector>

struct TTimelineFiles {
    std::string RecordFile;
    std::string Png;
    std::string Pdf;
};

// Writes the PNG and PDF files asked for, the rows in the order given;
// tells standard error of a file that could not be written. Returns the
// command's exit status.
extern int (*TimelinePainter)(const TTimeline& timeline, const std::vector<std::size_t>& rows,
                              const TTimelineFiles& files);
// Runs the whole command in telmora-cli-painting; returns only on failure.
extern int (*TimelineHandOver)(const std::vector<std::string>& args);

inline constexpr const char* TimelineCommandName = "timeline";
