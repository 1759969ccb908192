// Reading a record file into a timeline: once, through the loader's line
// scan and summary rules, a large file in two parts on two threads.

#include "analysis/Timeline.h"

#include "analysis/TimelineBuilder.h"
#include "analysis/loader/LineScan.h"
#include "support/FileDescriptor.h"
#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <thread>

// The loader's line scan, table and rules, and the timeline's own helpers.
using namespace loader;
using namespace timeline;

namespace {

// The timeline's sink of the line scan: every line through the summary
// rules into the table, then into the timeline. A later part of a file
// (LaterPart) is read on a thread of its own and merged afterwards; with
// more sensors than SensorLimit it stops, and the caller reads it instead.
struct TTooManySensors {};

// In cache lines of its own, as the builders are: each thread writes its
// sink's line count at every line.
template <bool LaterPart>
class alignas(128) TTimelineSink {
public:
    TTimelineSink(TTimeline::TBuilder& builder, TProgressPacer* pacer, std::size_t sensorLimit = 0,
                  TRecordLineFeed* also = nullptr)
        : FBuilder(builder), FPacer(pacer), FSensorLimit(sensorLimit), FAlso(also)
    {
    }

    [[gnu::always_inline]] void Line(std::string_view text, const TLineMasks& masks)
    {
        TLineValues values;
        ReadLine(text, masks, FTimeDigits, ++Lines, values, FBuilder.Table.Span);
        Take(values, text);
    }
    void Reached(std::uint64_t, bool) {}
    void LastLine(std::string_view text)
    {
        // The text may lie anywhere: read it from a copy with room after it.
        std::string copy(text.size() + LineReadAhead, '\0');
        text.copy(copy.data(), text.size());
        TLineValues values;
        ReadLine(std::string_view(copy.data(), text.size()), LineMasks(copy.data()), FTimeDigits,
                 ++Lines, values, FBuilder.Table.Span);
        Take(values, text);
    }
    bool Progress(std::uint64_t done)
    {
        if (FPacer == nullptr) {
            Done.store(done, std::memory_order_relaxed);
            return !Stop.load(std::memory_order_relaxed);
        }
        return FPacer->Report(DoneBefore + done
                              + (OtherDone != nullptr ? OtherDone->load(std::memory_order_relaxed) : 0));
    }

    std::int64_t Lines = 0;
    std::uint64_t DoneBefore = 0;
    const std::atomic<std::uint64_t>* OtherDone = nullptr;
    std::atomic<std::uint64_t> Done{0};
    std::atomic<bool> Stop{false};

private:
    [[gnu::always_inline]] void Take(const TLineValues& values, std::string_view text)
    {
        FBuilder.template AddLine<LaterPart>(values);
        if constexpr (LaterPart) {
            if (FBuilder.Table.Count() > FSensorLimit) [[unlikely]]
                throw TTooManySensors{};
        }
        if (FAlso != nullptr)
            FAlso->Line({values.ID, values.Time, values.RSSI, text});
    }

    TTimeline::TBuilder& FBuilder;
    TProgressPacer* FPacer;
    TTimeDigits FTimeDigits;
    const std::size_t FSensorLimit;
    TRecordLineFeed* const FAlso;
};

} // namespace

namespace {

// The record time of the first whole line in text (field 1), or false.
bool FirstLineTime(std::string_view text, std::int64_t& time)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return false;
    const std::size_t end = text.find_first_of(",\r\n", comma + 1);
    if (end == std::string_view::npos)
        return false;
    std::int32_t value = 0;
    if (!TryStrToInt(text.substr(comma + 1, end - comma - 1), value))
        return false;
    time = value;
    return true;
}

// The span of the file guessed from its first line and its last lines, so
// that the bins start about as wide as they end: widening them all again
// and again as the lines come costs more than reading the file. A guess
// only: lines out of order still widen them.
std::int64_t GuessedSpan(int fd, std::uint64_t size)
{
    constexpr std::size_t Look = 4096;
    std::string head(Look, '\0');
    std::string tail(Look, '\0');
    head.resize(ReadAt(fd, head.data(), Look, 0));
    const std::uint64_t tailFrom = size > Look ? size - Look : 0;
    tail.resize(ReadAt(fd, tail.data(), Look, static_cast<std::int64_t>(tailFrom)));
    // The last whole line of the tail: after the line break before the last one.
    std::size_t last = tail.find_last_not_of("\r\n");
    if (last == std::string::npos)
        return 0;
    const std::size_t lineStart = tail.find_last_of("\r\n", last);
    if (lineStart == std::string::npos)
        return 0;
    std::int64_t first = 0;
    std::int64_t end = 0;
    if (!FirstLineTime(head, first) || !FirstLineTime(std::string_view(tail).substr(lineStart + 1), end))
        return 0;
    return end - first;
}

} // namespace

bool BuildTimeline(const std::string& fileName, const TGapSettings& settings,
                   const TTimelineOptions& options, TTimeline& timeline,
                   const TLoadProgress& progress, TRecordLineFeed* also)
{
    timeline = TTimeline();
    TTimeline::TBuilder& builder = *timeline.F;
    builder.Setup(settings, options);
    TFileDescriptor file;
    std::uint64_t size = 0;
    if (!OpenForLineScan(fileName, file, size))
        return false;
    if (!builder.Doubling && size > 0) {
        try {
            const std::int64_t span = GuessedSpan(file.Get(), size);
            const auto bins = static_cast<std::int64_t>(builder.Options.MaxBins);
            if (span > 0) {
                builder.Width = TimelineBinWidthAtLeast((span + bins - 1) / bins);
                builder.ExpectedBins = static_cast<std::size_t>(span / builder.Width + 2);
            }
        } catch (const EInOutError&) {
            // The reading proper meets the same error and tells it.
        }
    }
    TProgressPacer pacer(size, progress);
    TTimelineSink<false> sink(builder, &pacer, 0, also);
    const TLoaderTuning tuning = LoaderTuning();
    std::uint64_t cut = size;
    // Another reading fed in the same pass takes the lines in file order.
    if (also == nullptr && LoaderThreadCount(tuning) >= 2
        && size >= std::max<std::uint64_t>(tuning.ParallelFromBytes, 1))
        cut = LaterPartStart(file.Get(), 0, size, tuning);
    TReadResult result = TReadResult::Done;
    if (cut < size) {
        // The later half on a thread of its own, as the loader reads.
        TTimeline::TBuilder later;
        TTimelineOptions laterOptions;
        laterOptions.KeepSummaries = options.KeepSummaries;
        later.Setup(settings, laterOptions);
        later.Options.MaxBins = builder.Options.MaxBins;
        later.Options.MaxCells = builder.Options.MaxCells;
        later.Width = builder.Width;
        later.Doubling = builder.Doubling;
        later.ExpectedBins = builder.ExpectedBins;
        TTimelineSink<true> laterSink(later, nullptr, tuning.LaterPartSensors);
        bool tooMany = false;
        std::int64_t errorLine = 0;
        std::string errorMessage;
        std::exception_ptr failure;
        TReadResult laterResult = TReadResult::Failed;
        std::thread worker([&] {
            try {
                laterResult = ReadLines(file.Get(), cut, size, true, false, tuning, laterSink);
            } catch (const TTooManySensors&) {
                tooMany = true;
            } catch (const ERecordLineError& error) {
                laterResult = TReadResult::Done;
                errorLine = error.LineNumber();
                errorMessage = error.what();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        const loader::TStopAndJoin join{worker, laterSink.Stop};
        sink.OtherDone = &laterSink.Done;
        result = ReadLines(file.Get(), 0, cut, false, false, tuning, sink);
        worker.join();
        sink.OtherDone = nullptr;
        if (failure)
            std::rethrow_exception(failure);
        if (result == TReadResult::Done && tooMany) {
            sink.DoneBefore = cut;
            result = ReadLines(file.Get(), cut, size, true, false, tuning, sink);
        } else if (result == TReadResult::Done) {
            result = laterResult;
            if (result == TReadResult::Done) {
                builder.MergeLater(later);
                if (errorLine > 0)
                    throw ERecordLineError(errorMessage, sink.Lines + errorLine);
            }
        }
    } else {
        result = ReadLines(file.Get(), 0, size, true, false, tuning, sink);
    }
    if (result == TReadResult::Done && pacer.Finish())
        return true;
    timeline = TTimeline();
    timeline.F->Setup(settings, options);
    return false;
}
