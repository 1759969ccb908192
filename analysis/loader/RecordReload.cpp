// Going on from where the last load got to, when the file has only grown.

#include "analysis/loader/RecordLoader.h"

#include "support/FileDescriptor.h"

#include <vector>

using namespace loader;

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
    if (!FLastLineUndo.Active)
        return;
    FTable.Span = FLastLineUndo.Span;
    if (FLastLineUndo.WasNew)
        FTable.RemoveLast();
    else if (FLastLineUndo.Index != NoEntry)
        FTable.At(FLastLineUndo.Index) = FLastLineUndo.Before;
    FLastLineUndo = TLastLineUndo{};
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
    FTable.Span = TDataSpan{};
    return LoadFromStart(fileName, settings, progress);
}
