// Line-by-line reading of text files: ForEachFileLine and LoadLinesFromFile.
//
// Record files of a week-long survey run to hundreds of megabytes, so the
// file is streamed through one fixed chunk buffer and every line is handed
// out as a view into it. Only a line that straddles two chunks is copied,
// into one buffer that is reused for every such line.

#include "support/FileLines.h"

#include "support/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t ChunkSize = std::size_t{1} << 20;

// The first CR or LF in [p, end), or end. A scanner of its own, outside the
// record loader's one choice of SSE2 or AVX2 line scan (analysis/loader/
// LineScan.h): support/ lies below analysis/ and may not use it, and this
// one serves every text file the program reads (settings, CSV, the raw
// exports), which it hands out line by line with ForEachFileLine's restart
// after a failed read; the loader's scan hands out record fields to the
// loader's own sinks instead. One 16-byte compare a step is all a line
// break needs.
const char* FindLineBreak(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

// Splits a stream of chunks into lines. A CR LF pair, a lone CR and a lone
// LF each end one line, wherever the chunk boundaries fall.
class TLineSplitter {
public:
    explicit TLineSplitter(const TFileLineCallbacks& callbacks) : FCallbacks(callbacks) {}

    void Feed(const char* data, std::size_t size)
    {
        const char* p = data;
        const char* const end = data + size;
        if (FSkipLineFeed && p < end) {
            // The CR that ended the last line was the last byte of a chunk.
            if (*p == '\n')
                ++p;
            FSkipLineFeed = false;
        }
        while (p < end) {
            const char* const lineBreak = FindLineBreak(p, end);
            if (lineBreak == end) {
                FCarry.append(p, static_cast<std::size_t>(end - p));
                FHasCarry = true;
                return;
            }
            if (FHasCarry) {
                FCarry.append(p, static_cast<std::size_t>(lineBreak - p));
                Deliver(FCarry);
                FCarry.clear();
                FHasCarry = false;
            } else {
                Deliver(std::string_view(p, static_cast<std::size_t>(lineBreak - p)));
            }
            p = lineBreak + 1;
            if (*lineBreak == '\r') {
                if (p == end)
                    FSkipLineFeed = true;
                else if (*p == '\n')
                    ++p;
            }
        }
    }

    // The text after the last line break is the last line; a break at the
    // very end adds none.
    void Finish()
    {
        if (FHasCarry)
            Deliver(FCarry);
        FCarry.clear();
        FHasCarry = false;
    }

private:
    void Deliver(std::string_view line)
    {
        if (FCallbacks.OnLine)
            FCallbacks.OnLine(line);
    }

    const TFileLineCallbacks& FCallbacks;
    std::string FCarry;
    bool FHasCarry = false;
    bool FSkipLineFeed = false;
};

enum class TAttemptResult { Done, Failed, FailedAfterLines };

TAttemptResult ReadAllLines(const std::string& fileName, const TFileLineCallbacks& callbacks,
                            char* buffer)
{
    // Closed on every way out, exceptions from callbacks included.
    const TFileDescriptor file = OpenForReading(fileName);
    if (!file.IsOpen())
        return TAttemptResult::Failed;
    TOpenFileInfo info;
    if (!DescribeOpenFile(file.Get(), info) || info.Directory)
        return TAttemptResult::Failed;
    // Only the bytes the file holds now are read: a recording that goes on
    // appending meanwhile does not keep the read going.
    const std::uint64_t total = info.Size;
    AdviseSequentialRead(file.Get());

    TLineSplitter splitter(callbacks);
    std::uint64_t done = 0;
    std::uint64_t nextProgress = FileProgressStep;
    while (done < total) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, total - done));
        const ssize_t got = ::read(file.Get(), buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        // An error, or a file that shrank under us: what was delivered may
        // not be what the file holds, so the attempt fails as a whole.
        if (got <= 0)
            return done > 0 ? TAttemptResult::FailedAfterLines : TAttemptResult::Failed;
        done += static_cast<std::uint64_t>(got);
        splitter.Feed(buffer, static_cast<std::size_t>(got));
        if (callbacks.OnProgress && done >= nextProgress && done < total) {
            callbacks.OnProgress(done, total);
            nextProgress = done + FileProgressStep;
        }
    }
    splitter.Finish();
    if (callbacks.OnProgress && total > 0)
        callbacks.OnProgress(total, total);
    return TAttemptResult::Done;
}

} // namespace

bool PathMayExist(const std::string& fileName)
{
    struct stat info{};
    if (::stat(fileName.c_str(), &info) == 0)
        return true;
    // Only a path that names nothing at all is "missing"; any other refusal
    // may pass, so it goes through the retries.
    return errno != ENOENT && errno != ENOTDIR;
}

bool ForEachFileLine(const std::string& fileName, const TFileLineCallbacks& callbacks)
{
    if (!PathMayExist(fileName))
        return false;
    const std::unique_ptr<char[]> buffer(new char[ChunkSize]);
    return RetryFileAccess([&] {
        const TAttemptResult result = ReadAllLines(fileName, callbacks, buffer.get());
        if (result == TAttemptResult::FailedAfterLines && callbacks.OnRestart)
            callbacks.OnRestart();
        return result == TAttemptResult::Done;
    });
}

TStringList LoadLinesFromFile(const std::string& fileName)
{
    TStringList lines;
    TFileLineCallbacks callbacks;
    callbacks.OnLine = [&lines](std::string_view line) { lines.emplace_back(line); };
    callbacks.OnRestart = [&lines] { lines.clear(); };
    if (!ForEachFileLine(fileName, callbacks))
        lines.clear();
    return lines;
}

int FileReadError(const std::string& fileName)
{
    // Opened as a load opens it, so that the answer is the load's.
    const TFileDescriptor file = OpenForReading(fileName);
    if (!file.IsOpen())
        return errno;
    TOpenFileInfo info;
    if (!DescribeOpenFile(file.Get(), info))
        return errno;
    return info.Directory ? EISDIR : 0;
}
