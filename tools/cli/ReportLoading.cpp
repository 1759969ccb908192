// Loading a record file for the commands that show or write its report.

#include "tools/cli/ReportLoading.h"

#include "analysis/SensorSummaries.h"
#include "records/ReadProblems.h"
#include "support/FileDescriptor.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProcessControl.h"
#include "support/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

bool CheckRecordFileReadable(const std::string& fileName)
{
    // FileReadError gives 0 for a readable file; any other value is an error code, turned into
    // reason text for the message.
    const int error = FileReadError(fileName);
    if (error == 0)
        return true;
    std::fprintf(stderr, "telmora-cli: %s: %s\n", fileName.c_str(), RecordFileReadReason(error).c_str());
    return false;
}

namespace {

// 1 << 20 = 1,048,576 bytes, the largest piece read from a stream at once, so memory use stays
// bounded whatever the stream's size.
constexpr std::size_t CopyChunkBytes = 1 << 20;

} // namespace

bool TRecordInput::IsStreamName(const std::string& name)
{
    return name == StandardInputName || IsStreamFile(name);
}

bool TRecordInput::Open(const std::string& name)
{
    // Both names start as given, so a plain file is read in place; only a stream's FPath is later
    // moved to the copy.
    FName = name;
    FPath = name;
    if (!IsStreamName(name))
        return CheckRecordFileReadable(name);

    // The second argument is true only for "-", standard input.
    TFileDescriptor source = OpenStreamForReading(name, name == StandardInputName);
    if (!source.IsOpen()) {
        std::fprintf(stderr, "telmora-cli: %s: %s\n", name.c_str(), std::strerror(errno));
        return false;
    }
    FCopy = UnnamedTemporaryFile();
    if (!FCopy.IsOpen()) {
        std::fprintf(stderr, "telmora-cli: %s: no temporary file to hold what it gives: %s\n",
                     name.c_str(), std::strerror(errno));
        return false;
    }
    // Copied a piece at a time: a stream may be far larger than memory.
    std::vector<char> chunk(CopyChunkBytes);
    // A negative count is a read error; zero is the end of the stream and ends the copy.
    for (;;) {
        const long got = ReadSome(source.Get(), chunk.data(), chunk.size());
        if (got < 0) {
            std::fprintf(stderr, "telmora-cli: %s: %s\n", name.c_str(), std::strerror(errno));
            return false;
        }
        if (got == 0)
            break;
        try {
            WriteAll(FCopy.Get(), std::string_view(chunk.data(), static_cast<std::size_t>(got)),
                     "a temporary copy of " + name);
        } catch (const EInOutError& error) {
            std::fprintf(stderr, "telmora-cli: %s: could not keep a copy of what it gives: %s\n",
                         name.c_str(), SystemErrorText(error.ErrorCode()).c_str());
            return false;
        }
    }
    // From here Path() names the open unnamed copy, so FCopy must stay open for as long as Path()
    // is read.
    FPath = OpenFilePath(FCopy.Get());
    return true;
}

std::string TRecordInput::Shown(std::string text) const
{
    // Nothing to replace when the path is the user's own name, or when Open has not yet set it.
    if (FPath == FName || FPath.empty())
        return text;
    // The search resumes after the inserted FName, so a given name that contains FPath is not
    // replaced again.
    for (std::size_t at = text.find(FPath); at != std::string::npos;
         at = text.find(FPath, at + FName.size()))
        text.replace(at, FPath.size(), FName);
    return text;
}

bool LoadReportFile(const TRecordInput& input, const TGapSettings& settings, bool continuing)
{
    // The gap settings are applied before either kind of load, so both read the file with them.
    ApplyGapSettings(settings);
    try {
        // A continuing load keeps the data span and summaries of the earlier load; a fresh one
        // resets the span first.
        if (continuing) {
            ReloadRecordFile(input.Path());
        } else {
            ResetDataSpan();
            LoadRecordFile(input.Path());
        }
    } catch (const ERecordLineError& error) {
        // The message names the file as the user gave it, not the temporary copy's path.
        std::fprintf(stderr, "%s:%lld: %s\n", input.Name().c_str(),
                     static_cast<long long>(error.LineNumber()), error.what());
        return false;
    }
    return true;
}
