#include "analysis/loader/TwoPartRead.h"

#include "analysis/loader/LineScan.h"
#include "analysis/loader/SummaryRules.h"
#include "support/SystemLimits.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace loader {

// Adds the summaries of the part of a file that follows the lines summarised
// in into, as if its lines had been added to into one by one.
void MergeLaterPart(TSummaryTable& into, TSummaryTable& later, const TGapSettings& settings)
{
    for (std::size_t i = 0; i < later.Count(); ++i) {
        TSensorSummaryRecord& b = later.At(i);
        const TKeptFirstLine& kept = later.Kept[i];
        bool isNew = false;
        TSensorSummaryRecord& a = into.At(into.EntryFor(b.SensorID, isNew));
        if (isNew) {
            a = std::move(b);
            CountTransmission(a, kept.RSSI);
            continue;
        }
        const std::int32_t lastTimeBefore = a.LastTime;
        AddFollowingLine(a, kept.Time, kept.RSSI, lastTimeBefore, settings);
        AddCounts(a, b);
        a.LastTime = b.LastTime;
        a.PreviousTime = kept.MoreLines ? b.PreviousTime : lastTimeBefore;
        if (kept.SetsSerial)
            a.SerialNumber = std::move(b.SerialNumber);
    }
    if (later.Span.Lines > 0) {
        if (into.Span.Lines == 0)
            into.Span.First = later.Span.First;
        into.Span.Last = later.Span.Last;
        into.Span.Lines += later.Span.Lines;
    }
    later.Clear();
}

namespace {

// A part of the file after a line feed, summarised on a thread of its own
// into a table of its own. It stops at a bad line, keeping the line's number
// within the part and the message, and hands back the unfinished last line
// of the file unread. In cache lines of its own (size and place rounded to
// 128 bytes): the other thread writes its line count and offset at every
// line, and sharing a cache line with this thread's own counters would make
// both threads wait on it.
class alignas(128) TLaterPartSink {
    struct TTooManySensors {};

public:
    TLaterPartSink(const TGapSettings& settings, const TLoaderTuning& tuning, std::uint64_t from)
        : Offset(from), FSettings(settings), FTuning(tuning), FSensorLimit(tuning.LaterPartSensors)
    {
    }

    [[gnu::always_inline]] void Line(std::string_view text, const TLineMasks& masks)
    {
        TLineValues values;
        ReadLine(text, masks, FTimeDigits, ++Lines, values, Table.Span);
        // Sensors by the hundred thousand: merging the parts would hold
        // their summaries twice, so the caller's thread reads this part
        // itself instead. Stopped at once, before the table grows further.
        if (AddLine<true>(Table, values, FSettings) && Table.Count() > FSensorLimit) [[unlikely]]
            throw TTooManySensors{};
    }
    void Reached(std::uint64_t offset, bool endsInCR)
    {
        Offset = offset;
        EndsInCR = endsInCR;
    }
    void LastLine(std::string_view text) { UnfinishedLine = std::string(text); }
    bool Progress(std::uint64_t done)
    {
        Done.store(done, std::memory_order_relaxed);
        return !Stop.load(std::memory_order_relaxed);
    }

    void Run(int fd, std::uint64_t from, std::uint64_t to) noexcept
    {
        try {
            Result = ReadLines(fd, from, to, true, false, FTuning, *this);
        } catch (const TTooManySensors&) {
            TooManySensors = true;
            Table.Clear();
        } catch (const ERecordLineError& error) {
            Result = TReadResult::Done;
            ErrorLine = error.LineNumber();
            ErrorMessage = error.what();
        } catch (...) {
            Failure = std::current_exception();
        }
    }

    TSummaryTable Table;
    std::int64_t Lines = 0;
    std::uint64_t Offset;
    bool EndsInCR = false;
    std::optional<std::string> UnfinishedLine;
    bool TooManySensors = false;
    std::int64_t ErrorLine = 0;
    std::string ErrorMessage;
    TReadResult Result = TReadResult::Failed;
    std::exception_ptr Failure;
    std::atomic<std::uint64_t> Done{0};
    std::atomic<bool> Stop{false};

private:
    const TGapSettings FSettings;
    const TLoaderTuning FTuning;
    TTimeDigits FTimeDigits;
    const std::size_t FSensorLimit;
};

} // namespace

// One thread per processor this process may run on, two at most.
unsigned LoaderThreadCount(const TLoaderTuning& tuning)
{
    if (tuning.Threads > 0)
        return tuning.Threads;
    return UsableProcessorCount() >= 2 ? 2 : 1;
}

// The offset just after the first line feed at or after the middle of
// [from, to) (or tuning.SplitAt); to when there is none.
std::uint64_t LaterPartStart(int fd, std::uint64_t from, std::uint64_t to,
                             const TLoaderTuning& tuning)
{
    std::uint64_t at = tuning.SplitAt > 0 ? std::clamp(tuning.SplitAt, from, to)
                                          : from + (to - from) / 2;
    char bytes[4096];
    try {
        while (at < to) {
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, to - at));
            const std::size_t got = ReadAt(fd, bytes, wanted, static_cast<std::int64_t>(at));
            if (got == 0)
                return to;
            const void* const lineFeed = std::memchr(bytes, '\n', got);
            if (lineFeed != nullptr)
                return at + static_cast<std::uint64_t>(static_cast<const char*>(lineFeed) - bytes)
                       + 1;
            at += got;
        }
    } catch (const EInOutError&) {
        // No cut: the caller's thread reads it all, and meets the error itself.
    }
    return to;
}


// Reads [from, cut) on this thread and [cut, to) on another, then merges the
// later part into table.
TReadResult ReadInTwoParts(int fd, std::uint64_t from, std::uint64_t cut, std::uint64_t to,
                           bool skipLineFeed, const TGapSettings& settings,
                           const TLoaderTuning& tuning, TSummaryTable& table, TLoadSink& sink)
{
    TLaterPartSink later(settings, tuning, cut);
    std::promise<void> finished;
    std::future<void> whenFinished = finished.get_future();
    std::thread worker([&] {
        later.Run(fd, cut, to);
        finished.set_value();
    });
    const TStopAndJoin join{worker, later.Stop};

    sink.OtherDone = &later.Done;
    TReadResult result = ReadLines(fd, from, cut, false, skipLineFeed, tuning, sink);
    if (result != TReadResult::Done)
        return result;
    while (whenFinished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (!sink.Progress(cut - from))
            return TReadResult::Cancelled;
    }
    worker.join();
    sink.OtherDone = nullptr;
    if (later.Failure)
        std::rethrow_exception(later.Failure);
    if (later.TooManySensors) {
        later.Table.Clear();
        sink.DoneBefore = cut - from;
        return ReadLines(fd, cut, to, true, false, tuning, sink);
    }
    if (later.Result != TReadResult::Done)
        return later.Result;

    MergeLaterPart(table, later.Table, settings);
    const std::int64_t linesBefore = sink.Lines;
    if (later.ErrorLine > 0)
        throw ERecordLineError(later.ErrorMessage, linesBefore + later.ErrorLine);
    sink.Lines += later.Lines;
    sink.Offset = later.Offset;
    sink.EndsInCR = later.EndsInCR;
    if (later.UnfinishedLine)
        sink.LastLine(*later.UnfinishedLine);
    return TReadResult::Done;
}

} // namespace loader
