#include "analysis/loader/RecordLoader.h"

#include "analysis/loader/TwoPartRead.h"
#include "support/FileDescriptor.h"
#include "support/FileLines.h"
#include "support/FileRetry.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace loader;

namespace {

// How a load from the start retries a file it cannot read: as the file
// helpers retry. attempt() gives the load's result, or nullopt when it
// failed; nullopt here when every attempt failed.
std::optional<bool> RetryLoad(const std::function<std::optional<bool>()>& attempt)
{
    std::optional<bool> result;
    RetryFileAccess([&] {
        result = attempt();
        return result.has_value();
    });
    return result;
}

} // namespace

TRecordLoader::TRecordLoader() : F(std::make_unique<TLoadState>()) {}
TRecordLoader::~TRecordLoader() = default;

std::int32_t TRecordLoader::FirstRecordTime() const
{
    return F->Table.Span.First;
}

std::int32_t TRecordLoader::LastRecordTime() const
{
    return F->Table.Span.Last;
}

std::int64_t TRecordLoader::LinesRead() const
{
    return F->Table.Span.Lines;
}

bool TRecordLoader::ReadsWide() const
{
    return loader::ReadsWide(FTuning);
}

TSensorSummaryList TRecordLoader::Summaries() const
{
    return F->Table.List();
}

void TRecordLoader::ClearSummaries()
{
    F->Table.Clear();
    ForgetPosition();
}

void TRecordLoader::ResetDataSpan()
{
    F->Table.Span = TDataSpan{};
    ForgetPosition();
}

TSensorSummaryRecord TRecordLoader::Find(std::int32_t sensorID) const
{
    const std::size_t index = F->Table.IndexOf(sensorID);
    if (index != NoEntry)
        return F->Table.At(index);
    TSensorSummaryRecord fresh;
    fresh.SensorID = sensorID;
    return fresh;
}

void TRecordLoader::Store(std::int32_t sensorID, const TSensorSummaryRecord& summary)
{
    bool isNew = false;
    TSensorSummaryRecord& entry = F->Table.At(F->Table.EntryFor(sensorID, isNew));
    entry = summary;
    entry.SensorID = sensorID;
    ForgetPosition();
}

void TRecordLoader::ForgetPosition()
{
    FPosition = TRecordFilePosition{};
    F->LastLineUndo = TLastLineUndo{};
}

void TRecordLoader::CancelLoad()
{
    F->Table.Clear();
    F->Table.Span = TDataSpan{};
    ForgetPosition();
}

// Reads the file from position.Offset (0: from the start) to its present
// size into the table, then keeps the new position. An error in a line
// propagates with the position forgotten.
TReadResult TRecordLoader::ReadFrom(int fd, const TOpenFileInfo& info, TRecordFilePosition position,
                                    const TGapSettings& settings, const TLoadProgress& progress)
{
    // Only the bytes the file holds now are read: a recording that goes on
    // appending meanwhile does not keep the read going.
    const std::uint64_t size = info.Regular ? info.Size : 0;
    const std::uint64_t from = position.Offset;
    TProgressPacer pacer(size - from, progress);
    TLoadSink sink(F->Table, F->LastLineUndo, settings, position.Lines, pacer);
    sink.Offset = from;
    sink.EndsInCR = position.EndsInCR;
    ForgetPosition();
    std::uint64_t cut = size;
    if (LoaderThreadCount(FTuning) >= 2
        && size - from >= std::max<std::uint64_t>(FTuning.ParallelFromBytes, 1))
        cut = LaterPartStart(fd, from, size, FTuning);
    const TReadResult result =
        cut < size
            ? ReadInTwoParts(fd, from, cut, size, position.EndsInCR, settings, FTuning, F->Table, sink)
            : ReadLines(fd, from, size, true, position.EndsInCR, FTuning, sink);
    if (result == TReadResult::Failed)
        return TReadResult::Failed;
    if (result == TReadResult::Cancelled || !pacer.Finish())
        return TReadResult::Cancelled;

    position.Device = info.Device;
    position.Inode = info.Inode;
    position.Offset = sink.Offset;
    position.Lines = sink.Lines;
    position.EndsInCR = sink.EndsInCR;
    position.CheckFrom = position.Offset - std::min(position.Offset, CheckBytes);
    position.GapSeconds = settings.GapSeconds;
    position.IgnoreRepeats = settings.IgnoreRepeats;
    if (!info.Regular
        || !HashFileBytes(fd, position.CheckFrom, position.Offset, position.CheckHash))
        position.Valid = false;
    FPosition = position;
    return TReadResult::Done;
}

// The whole file, with the retries of the file helpers.
bool TRecordLoader::LoadFromStart(const std::string& fileName, const TGapSettings& settings,
                                  const TLoadProgress& progress)
{
    F->Table.Clear();
    ForgetPosition();
    const TDataSpan spanBefore = F->Table.Span;
    const bool freshSpan = spanBefore.Lines == 0 && spanBefore.First == -1 && spanBefore.Last == -1;
    if (!PathMayExist(fileName))
        return true;
    const std::optional<bool> loaded = RetryLoad([&]() -> std::optional<bool> {
        const TFileDescriptor file = OpenForReading(fileName);
        TOpenFileInfo info;
        if (!file.IsOpen() || !DescribeOpenFile(file.Get(), info) || info.Directory)
            return std::nullopt;
        AdviseSequentialRead(file.Get());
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
        F->Table.Clear();
        F->Table.Span = spanBefore;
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

// ------------------------------------------------------------------------
// Going on from where the last load got to, when the file has only grown.

bool loader::HashFileBytes(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t& hash)
{
    std::vector<char> bytes(static_cast<std::size_t>(to - from));
    try {
        if (ReadAt(fd, bytes.data(), bytes.size(), static_cast<std::int64_t>(from)) != bytes.size())
            return false;
    } catch (const EInOutError&) {
        return false;
    }
    hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return true;
}

void TRecordLoader::TakeBackLastLine()
{
    if (!F->LastLineUndo.Active)
        return;
    F->Table.Span = F->LastLineUndo.Span;
    if (F->LastLineUndo.WasNew)
        F->Table.RemoveLast();
    else if (F->LastLineUndo.Index != NoEntry)
        F->Table.At(F->LastLineUndo.Index) = F->LastLineUndo.Before;
    F->LastLineUndo = TLastLineUndo{};
}

// Goes on from the kept position when the file has only grown since; the
// outcome of the read, or nullopt when it has not, or cannot be read now
// (with nothing changed), or the read failed: then the file is to be loaded
// from the start.
std::optional<TReadResult> TRecordLoader::TryGoOn(const std::string& fileName,
                                                  const TGapSettings& settings,
                                                  const TLoadProgress& progress)
{
    if (!FPosition.Valid || FPosition.GapSeconds != settings.GapSeconds
        || FPosition.IgnoreRepeats != settings.IgnoreRepeats)
        return std::nullopt;
    const TFileDescriptor file = OpenForReading(fileName);
    TOpenFileInfo info;
    if (!file.IsOpen() || !DescribeOpenFile(file.Get(), info) || !info.Regular
        || info.Device != FPosition.Device || info.Inode != FPosition.Inode
        || info.Size < FPosition.Offset)
        return std::nullopt;
    std::uint64_t hash = 0;
    if (!HashFileBytes(file.Get(), FPosition.CheckFrom, FPosition.Offset, hash)
        || hash != FPosition.CheckHash)
        return std::nullopt;
    TakeBackLastLine();
    const TReadResult result = ReadFrom(file.Get(), info, FPosition, settings, progress);
    if (result == TReadResult::Failed)
        return std::nullopt;
    return result;
}

bool TRecordLoader::Reload(const std::string& fileName, const TGapSettings& settings,
                           const TLoadProgress& progress)
{
    if (const std::optional<TReadResult> result = TryGoOn(fileName, settings, progress)) {
        if (*result == TReadResult::Cancelled) {
            CancelLoad();
            return false;
        }
        return true;
    }
    F->Table.Span = TDataSpan{};
    return LoadFromStart(fileName, settings, progress);
}
