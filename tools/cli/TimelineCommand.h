#pragma once

// telmora-cli timeline is one command in both programs: the counting and
// the CSV need no Qt, the PNG and the PDF do, and only
// telmora-cli-painting paints them.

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
using TTimelinePainter = int (*)(const TTimeline& timeline, const std::vector<std::size_t>& rows,
                                 const TTimelineFiles& files);

// The timeline command. painter paints the pictures; telmora-cli has none,
// and hands a command that asks for a picture over before it runs.
int RunTimelineCommand(const std::vector<std::string>& args, TTimelinePainter painter);

// The painter of telmora-cli-painting.
int PaintTimelineFiles(const TTimeline& timeline, const std::vector<std::size_t>& rows,
                       const TTimelineFiles& files);

inline constexpr const char* TimelineCommandName = "timeline";
