// telmora-cli timeline: when each sensor of a record file was heard, in
// bins of time, as CSV, and painted as the report window's timeline into a
// PNG or a one-page landscape PDF.

#include "tools/cli/TimelineCommand.h"

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"

#include "analysis/ReportColumns.h"
#include "analysis/ReportTable.h"
#include "analysis/Timeline.h"
#include "records/Coverage.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ProcessControl.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <unordered_map>

namespace {

// Without --bin, the CSV's bins are chosen so that the span takes at most
// this many.
constexpr std::size_t CsvBins = 500;
// --bin takes whole seconds up to a week.
constexpr std::int32_t MaxBinSeconds = 604800;
// A given bin is kept for spans of up to this many bins.
constexpr std::size_t MaxGivenBins = 1000000;

// The field order here matches the fields that CsvLines joins for each line.
const char* const CsvTitle = "sensor,bin start (ISO 8601 local),bin seconds,transmissions,rssi min,rssi average";

std::string IsoLocalTime(std::int64_t seconds)
{
    // DefaultFormatSettings keeps the text independent of the locale; the quoted T is a literal,
    // giving text such as 2024-01-31T08:05:00.
    return RecordTimeToText("yyyy-mm-dd\"T\"hh:nn:ss", seconds, DefaultFormatSettings());
}

// The report table's first column, the sensor ID: an order the
// timeline's own list of sensors gives, without their summaries.
constexpr std::int32_t SensorColumn = 0;

// The sensors of the report table (those heard at all), in its order:
// by sensor from the timeline's list, by any other column from the
// summaries kept with it (KeepSummaries).
std::vector<std::int32_t> TableOrder(const TTimeline& timeline, std::int32_t column, bool ascending)
{
    // For the sensor column the timeline's own sensor list is enough. OrderReportRows returns
    // indices into ids, which are then mapped back to sensor numbers.
    std::vector<std::int32_t> ids;
    if (column == SensorColumn) {
        ids.reserve(timeline.SensorCount());
        for (std::size_t i = 0; i < timeline.SensorCount(); ++i)
            ids.push_back(timeline.Sensor(i));
        const std::vector<std::uint32_t> order = OrderReportRows(
            ids.size(), [&ids](std::size_t i) { return TRowView{ids[i], nullptr}; }, column, ascending);
        std::vector<std::int32_t> sorted;
        sorted.reserve(order.size());
        for (const std::uint32_t i : order)
            sorted.push_back(ids[i]);
        return sorted;
    }
    // Any other column needs the summaries, which the timeline keeps only when KeepSummaries was
    // set.
    for (const TSensorSummaryRecord* row : SortedReportRows(timeline.Summaries(), column, ascending))
        ids.push_back(row->SensorID);
    return ids;
}

std::vector<std::size_t> RowsFor(const TTimeline& timeline, const std::vector<std::int32_t>& ids)
{
    std::vector<std::size_t> rows;
    for (const std::int32_t id : ids) {
        // RowOf gives a value of RowCount or more for a sensor without a row. Such sensors are
        // dropped, so the result may hold fewer entries than ids.
        const std::size_t row = timeline.RowOf(id);
        if (row < timeline.RowCount())
            rows.push_back(row);
    }
    return rows;
}

// One line per sensor and bin of binSeconds that holds a transmission.
TStringList CsvLines(const TTimeline& timeline, const std::vector<std::size_t>& rows,
                     std::int64_t binSeconds)
{
    TStringList lines;
    lines.push_back(CsvTitle);
    // With no bins the CSV is the title line alone.
    if (timeline.BinCount() == 0)
        return lines;
    // The timeline's own bin width; it can differ from the binSeconds the CSV is cut into.
    const std::int64_t width = timeline.BinSeconds();
    // Every sensor's bins start at the same times: each is written once.
    std::unordered_map<std::int64_t, std::string> startTexts;
    // Bin start texts are cached by start time. The map is node-based, so the returned reference
    // stays valid as entries are added.
    const auto startText = [&startTexts](std::int64_t start) -> const std::string& {
        auto [at, added] = startTexts.try_emplace(start);
        if (added)
            at->second = IsoLocalTime(start);
        return at->second;
    };
    for (const std::size_t row : rows) {
        const std::size_t firstBin = timeline.FirstHeldBin(row);
        // A row with no held bin gives no lines.
        if (firstBin >= timeline.BinCount())
            continue;
        const std::int64_t first = timeline.BinStart(firstBin);
        // last is the end of the row's last held bin, its start plus the width.
        const std::int64_t last = timeline.BinStart(timeline.LastHeldBin(row)) + width;
        // Rounds first down to a multiple of binSeconds, also for negative times. With binSeconds
        // 60, first 125 gives 120 and first -5 gives -60, where plain first % binSeconds would
        // give -5.
        std::int64_t start = first - (first % binSeconds + binSeconds) % binSeconds;
        const std::string sensor = std::to_string(timeline.RowSensor(row)) + ",";
        const std::string seconds = "," + std::to_string(binSeconds) + ",";
        for (; start < last; start += binSeconds) {
            // Each CSV bin is summed from the timeline over [start, start + binSeconds); bins
            // without a transmission are left out.
            const TTimelineCell cell = timeline.Cells(row, start, start + binSeconds);
            if (cell.Transmissions == 0)
                continue;
            lines.push_back(sensor + startText(start) + seconds
                            + std::to_string(cell.Transmissions) + "," + std::to_string(cell.MinRSSI)
                            + "," + std::to_string(cell.AverageRSSI()));
        }
    }
    return lines;
}

// What the timeline holds, in short: the bins, each sensor's transmissions
// and gaps in table order, and the receiver's silences.
void PrintSummary(const TTimeline& timeline, const std::vector<std::size_t>& rows,
                  std::int64_t binSeconds)
{
    // A file with no record lines gets this one line instead of the summary.
    if (timeline.Lines() == 0) {
        std::printf("No records in this file\n");
        return;
    }
    std::printf("Timeline from %s to %s in bins of %lld s\n",
                IsoLocalTime(timeline.FirstTime()).c_str(), IsoLocalTime(timeline.LastTime()).c_str(),
                static_cast<long long>(binSeconds));
    std::printf("sensor,transmissions,gaps\n");
    for (const std::size_t row : rows)
        std::printf("%d,%lld,%lld\n", static_cast<int>(timeline.RowSensor(row)),
                    static_cast<long long>(timeline.RowTotal(row).Transmissions),
                    static_cast<long long>(timeline.GapCount(row)));
    for (const TTimelineSpan& silence : timeline.Silences()) {
        std::printf("receiver silent %s to %s", IsoLocalTime(silence.From).c_str(),
                    IsoLocalTime(silence.To).c_str());
        // Count above 1 marks a span that stands for several silences.
        if (silence.Count > 1)
            std::printf(" (%lld silences)", static_cast<long long>(silence.Count));
        std::printf("\n");
    }
}

} // namespace

// Parses the options and builds the timeline from the record input. It then writes the CSV file or
// the CSV on standard output, prints a summary when files are asked for, and hands any painting to
// painter. A bad record line in either build ends the command with FILE:LINE.
int RunTimelineCommand(const std::vector<std::string>& args, TTimelinePainter painter)
{
    std::string fileName;
    TTimelineFiles files;
    std::string csvFile;
    TGapSettings gapSettings;
    std::int32_t column = 0;
    bool ascending = true;
    // 0 means no --bin was given; the option's check lets through only 1 to MaxBinSeconds.
    std::int32_t binSeconds = 0;
    TCommandOptions parser(TimelineCommandName);
    parser.RecordFile(fileName);
    parser.GapOptions(gapSettings);
    parser.SortOptions(column, ascending);
    parser.Value("--bin", "seconds", [&](const std::string& value) -> std::string {
        if (!TryStrToInt(value, binSeconds) || binSeconds < 1 || binSeconds > MaxBinSeconds)
            return "--bin wants whole seconds from 1 to " + std::to_string(MaxBinSeconds)
                   + ", not '" + value + "'";
        return {};
    });
    parser.OutputFile("--png", files.Png);
    parser.OutputFile("--pdf", files.Pdf);
    parser.OutputFile("--csv", csvFile);
    if (!parser.Parse(args))
        return parser.ParseStatus();
    // Worked out before loading, but painter is checked only after the text output is done.
    const bool paints = !files.Png.empty() || !files.Pdf.empty();

    TRecordInput input;
    if (!input.Open(fileName))
        return ExitFailure;
    // The painter gets the name as the user gave it, not the path of a stream's copy.
    files.RecordFile = fileName;
    TTimelineOptions options;
    options.BinSeconds = binSeconds;
    // Summaries are kept only when TableOrder needs them, that is when sorting by a column other
    // than the sensor.
    options.KeepSummaries = column != SensorColumn;
    // A given bin width may use up to MaxGivenBins bins; without one, the timeline's own limit
    // applies.
    if (binSeconds > 0)
        options.MaxBins = MaxGivenBins;
    TTimeline timeline;
    try {
        BuildTimeline(input.Path(), gapSettings, options, timeline);
        std::vector<std::int32_t> order = TableOrder(timeline, column, ascending);
        // Some sensors got no row. The rows go to the first sensors in table order, and the file
        // is read a second time with that fixed list, so summaries are not needed again.
        if (timeline.SensorsWithoutRow() > 0) {
            // Too many sensors for a row each: the first rows of the table
            // get them, which a second reading finds.
            order = TimelineRowSensors(order, options);
            options.RowSensors = order;
            options.KeepSummaries = false;
            BuildTimeline(input.Path(), gapSettings, options, timeline);
            std::fprintf(stderr,
                         "telmora-cli: %s: only the first %zu sensors of the table are in the "
                         "timeline\n",
                         input.Name().c_str(), order.size());
        }
        const std::vector<std::size_t> rows = RowsFor(timeline, order);
        std::int64_t shownSeconds = timeline.BinSeconds();
        // Without --bin the CSV width is chosen from the whole span, counted inclusively: first 0
        // and last 59 give 60 seconds, to be cut into at most CsvBins bins.
        if (binSeconds == 0)
            shownSeconds = TimelineShownBinSeconds(timeline.LastTime() - timeline.FirstTime() + 1,
                                                   CsvBins, timeline.BinSeconds());
        else if (shownSeconds != binSeconds)
            std::fprintf(stderr,
                         "telmora-cli: %s: the span needs too many bins of %d s: bins of %lld s "
                         "are used\n",
                         input.Name().c_str(), static_cast<int>(binSeconds),
                         static_cast<long long>(shownSeconds));

        int status = ExitOk;
        if (!csvFile.empty()) {
            try {
                RefuseRecordFileTarget(csvFile, fileName);
                if (!SaveLinesToFile(csvFile, CsvLines(timeline, rows, shownSeconds))) {
                    // errno is saved at once, before any other call can change it.
                    const int failure = errno;
                    RaiseFileError("Cannot write", csvFile, failure);
                }
            } catch (const EInOutError& error) {
                TellWriteFailure(csvFile, error);
                // A CSV failure sets the status, but the summary and the painting still go ahead.
                status = ExitFailure;
            }
        }
        // With no output file at all, the CSV lines go to standard output; otherwise only the
        // summary is printed.
        if (!paints && csvFile.empty()) {
            for (const std::string& line : CsvLines(timeline, rows, shownSeconds))
                std::printf("%s\n", line.c_str());
        } else {
            PrintSummary(timeline, rows, shownSeconds);
        }
        // Flushed so the text on standard output is complete before the painter runs.
        FlushStandardOutput();
        if (paints) {
            // Only reached when painting was asked for; a CSV file written above stays.
            if (painter == nullptr) {
                std::fprintf(stderr, "telmora-cli: this program cannot paint the timeline\n");
                return ExitFailure;
            }
            const int painted = painter(timeline, rows, files);
            // A painter failure replaces the status; otherwise a CSV failure's status stands.
            if (painted != ExitOk)
                status = painted;
        }
        return status;
    } catch (const ERecordLineError& error) {
        std::fprintf(stderr, "%s:%lld: %s\n", input.Name().c_str(),
                     static_cast<long long>(error.LineNumber()), error.what());
        return ExitFailure;
    }
}

std::string TimelineUsage()
{
    // The bin range in the text comes from MaxBinSeconds, so it always matches what --bin accepts.
    return
    "  telmora-cli timeline FILE [--bin SECONDS] [--png OUT] [--pdf OUT] [--csv OUT]\n"
    "                       [--settings TM.INI] [--gap SECONDS] [--ignore-repeats on|off]\n"
    "                       [--sort COLUMN] [--descending]\n"
    "      Load the record file FILE and show when each sensor was heard: --csv\n"
    "      writes one line per sensor and bin holding a transmission (sensor, bin\n"
    "      start in local time, bin seconds, transmissions, lowest and average\n"
    "      RSSI), rows in the report table's order; --png writes an image 1600\n"
    "      pixels wide, as tall as its rows need, and --pdf landscape pages of\n"
    "      the report window's timeline.\n"
    "      Without any of them the CSV lines go to standard output; with them,\n"
    "      each sensor's transmissions and gaps and the receiver's silences do.\n"
    "      --bin: bin width, 1 to " + std::to_string(MaxBinSeconds)
    + " s (default: chosen from the data span);\n"
    "      --settings, --gap, --ignore-repeats, --sort, --descending as for report.";
}
