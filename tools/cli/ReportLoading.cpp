// Loading a record file for the commands that show or write its report.

#include "tools/cli/Commands.h"

#include "analysis/SensorSummaries.h"
#include "support/FileDescriptor.h"
#include "support/KestrixBasicLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool CheckRecordFileReadable(const std::string& fileName)
{
    const int error = FileReadError(fileName);
    if (error == 0)
        return true;
    if (error == ENOENT || error == ENOTDIR)
        std::fprintf(stderr, "telmora-cli: %s: no such file\n", fileName.c_str());
    else if (error == EISDIR)
        std::fprintf(stderr, "telmora-cli: %s: is a folder, not a record file\n", fileName.c_str());
    else
        std::fprintf(stderr, "telmora-cli: %s: %s\n", fileName.c_str(), std::strerror(error));
    return false;
}

namespace {

constexpr std::size_t CopyChunkBytes = 1 << 20;

} // namespace

bool TRecordInput::IsStreamName(const std::string& name)
{
    if (name == "-")
        return true;
    struct stat info{};
    return ::stat(name.c_str(), &info) == 0
           && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode));
}

namespace {

// An unlinked file in the temporary folder; not open (errno set) when there
// is none.
TFileDescriptor UnnamedTemporaryFile()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string where = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    TFileDescriptor file(::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.IsOpen() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return file;
    // A file system without O_TMPFILE: a named file, removed at once.
    std::string pattern = where + "/telmora-cli-XXXXXX";
    TFileDescriptor named(::mkstemp(pattern.data()));
    if (named.IsOpen())
        RemoveFile(pattern);
    return named;
}

} // namespace

bool TRecordInput::Open(const std::string& name)
{
    FName = name;
    FPath = name;
    if (!IsStreamName(name))
        return CheckRecordFileReadable(name);

    const bool standardInput = name == "-";
    TFileDescriptor source(standardInput ? ::dup(STDIN_FILENO)
                                         : ::open(name.c_str(), O_RDONLY | O_CLOEXEC));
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
    for (;;) {
        const ssize_t got = ::read(source.Get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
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
    FPath = "/proc/self/fd/" + std::to_string(FCopy.Get());
    return true;
}

std::string TRecordInput::Shown(std::string text) const
{
    if (FPath == FName || FPath.empty())
        return text;
    for (std::size_t at = text.find(FPath); at != std::string::npos;
         at = text.find(FPath, at + FName.size()))
        text.replace(at, FPath.size(), FName);
    return text;
}

bool LoadReportFile(const TRecordInput& input, const TGapSettings& settings, bool continuing)
{
    ApplyGapSettings(settings);
    try {
        if (continuing) {
            ReloadRecordFile(input.Path());
        } else {
            ResetDataSpan();
            LoadRecordFile(input.Path());
        }
    } catch (const ERecordLineError& error) {
        std::fprintf(stderr, "%s:%lld: %s\n", input.Name().c_str(),
                     static_cast<long long>(error.LineNumber()), error.what());
        return false;
    }
    return true;
}
