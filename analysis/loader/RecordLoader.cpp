#include "analysis/loader/RecordLoader.h"

#include "analysis/loader/TwoPartRead.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ReadOnlyFile.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using namespace loader;

namespace {

// How a load from the start retries a file it cannot read, as the file
// helpers retry: up to FileAccessAttempts attempts, each failed one followed
// by a wait of FileRetryDelayMs in which events run. attempt() gives the
// load's result, or nullopt when it failed; nullopt here when every
// attempt failed.
std::optional<bool> RetryLoad(const std::function<std::optional<bool>()>& attempt)
{
    for (int i = 1; i <= FileAccessAttempts; ++i) {
        if (const std::optional<bool> result = attempt())
            return result;
        WaitProcessingMessages(FileRetryDelayMs);
    }
    return std::nullopt;
}

} // namespace

TSensorSummaryList TRecordLoader::Summaries() const
{
    return FTable.List();
}

void TRecordLoader::ClearSummaries()
{
    FTable.Clear();
    ForgetPosition();
}

void TRecordLoader::ResetDataSpan()
{
    FTable.Span = TDataSpan{};
    ForgetPosition();
}

TSensorSummaryRecord TRecordLoader::Find(std::int32_t sensorID) const
{
    const std::size_t index = FTable.IndexOf(sensorID);
    if (index != NoEntry)
        return FTable.At(index);
    TSensorSummaryRecord fresh;
    fresh.SensorID = sensorID;
    return fresh;
}

void TRecordLoader::Store(std::int32_t sensorID, const TSensorSummaryRecord& summary)
{
    bool isNew = false;
    TSensorSummaryRecord& entry = FTable.At(FTable.EntryFor(sensorID, isNew));
    entry = summary;
    entry.SensorID = sensorID;
    ForgetPosition();
}

void TRecordLoader::ForgetPosition()
{
    FPosition = TRecordFilePosition{};
    FLastLineUndo = TLastLineUndo{};
}

void TRecordLoader::CancelLoad()
{
    FTable.Clear();
    FTable.Span = TDataSpan{};
    ForgetPosition();
}

// Reads the file from position.Offset (0: from the start) to its present
// size into the table, then keeps the new position. An error in a line
// propagates with the position forgotten.
TReadResult TRecordLoader::ReadFrom(int fd, const struct stat& info, TRecordFilePosition position,
                                    const TGapSettings& settings, const TLoadProgress& progress)
{
    // Only the bytes the file holds now are read: a recording that goes on
    // appending meanwhile does not keep the read going.
    const std::uint64_t size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    const std::uint64_t from = position.Offset;
    TProgressPacer pacer(size - from, progress);
    TLoadSink sink(FTable, FLastLineUndo, settings, position.Lines, pacer);
    sink.Offset = from;
    sink.EndsInCR = position.EndsInCR;
    ForgetPosition();
    std::uint64_t cut = size;
    if (LoaderThreadCount(FTuning) >= 2
        && size - from >= std::max<std::uint64_t>(FTuning.ParallelFromBytes, 1))
        cut = LaterPartStart(fd, from, size, FTuning);
    const TReadResult result =
        cut < size
            ? ReadInTwoParts(fd, from, cut, size, position.EndsInCR, settings, FTuning, FTable, sink)
            : ReadLines(fd, from, size, true, position.EndsInCR, FTuning, sink);
    if (result == TReadResult::Failed)
        return TReadResult::Failed;
    if (result == TReadResult::Cancelled || !pacer.Finish())
        return TReadResult::Cancelled;

    position.Device = static_cast<std::uint64_t>(info.st_dev);
    position.Inode = static_cast<std::uint64_t>(info.st_ino);
    position.Offset = sink.Offset;
    position.Lines = sink.Lines;
    position.EndsInCR = sink.EndsInCR;
    position.CheckFrom = position.Offset - std::min(position.Offset, CheckBytes);
    position.GapSeconds = settings.GapSeconds;
    position.IgnoreRepeats = settings.IgnoreRepeats;
    if (!S_ISREG(info.st_mode)
        || !HashFileBytes(fd, position.CheckFrom, position.Offset, position.CheckHash))
        position.Valid = false;
    FPosition = position;
    return TReadResult::Done;
}

// The whole file, with the retries of the file helpers.
bool TRecordLoader::LoadFromStart(const std::string& fileName, const TGapSettings& settings,
                                  const TLoadProgress& progress)
{
    FTable.Clear();
    ForgetPosition();
    const TDataSpan spanBefore = FTable.Span;
    const bool freshSpan = spanBefore.Lines == 0 && spanBefore.First == -1 && spanBefore.Last == -1;
    if (!PathMayExist(fileName))
        return true;
    const std::optional<bool> loaded = RetryLoad([&]() -> std::optional<bool> {
        const TReadOnlyFile file(fileName);
        struct stat info{};
        if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode))
            return std::nullopt;
#if defined(POSIX_FADV_SEQUENTIAL)
        ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        switch (ReadFrom(file.Get(), info, TRecordFilePosition{true}, settings, progress)) {
        case TReadResult::Done:
            // Going on later must give what a load from the start gives, so
            // the span must have started empty.
            FPosition.Valid = FPosition.Valid && freshSpan;
            return true;
        case TReadResult::Cancelled:
            CancelLoad();
            return false;
        case TReadResult::Failed:
            break;
        }
        // What was summarised may not be what the file holds.
        FTable.Clear();
        FTable.Span = spanBefore;
        ForgetPosition();
        return std::nullopt;
    });
    // A file that stays unreadable gives no lines.
    return loaded.value_or(true);
}

bool TRecordLoader::Load(const std::string& fileName, const TGapSettings& settings,
                         const TLoadProgress& progress)
{
    return LoadFromStart(fileName, settings, progress);
}
