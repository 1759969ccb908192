#pragma once

// The line scan: splits the bytes of a record file into lines and hands
// each to a sink, with the masks of the line's first 64 bytes, from which
// the field readers take its fields. It has a plain build (SSE2, which every
// x86-64 processor has) and a wide one (AVX2 and BMI2), chosen when a read
// starts.
//
// This is a header, and the sinks' Line() is forced inline, on purpose: the
// wide build pays off only when the sink's code, the field reading and the
// summing, is inlined into it and so compiled for AVX2 too. Called through
// a function, a sink would run the plain instructions whichever build reads.
// Instantiate ReadLines in the file that defines the sink.

#include "analysis/SensorSummaries.h"
#include "analysis/loader/FieldReaders.h"
#include "support/FileDescriptor.h"
#include "support/FileLines.h"
#include "support/MappedMemory.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The line reader has a second build for processors with AVX2 and BMI2,
// chosen when the load starts.
#define TELMORA_WIDE_SCAN 1
#define TELMORA_WIDE_TARGET gnu::target("avx2,bmi,bmi2")
#endif

namespace loader {

// How the line reader looks at a line's start: with 16-byte registers, which
// every x86-64 processor has, or with 32-byte ones.
struct TPlainScan {
    [[gnu::always_inline]] static TLineMasks Masks(const char* p) { return LineMasks(p); }
};

#if defined(TELMORA_WIDE_SCAN)
struct TWideScan {
    // Not forced inline: code built for AVX2 can only be inlined into code
    // built for it too. It is inlined into ReadLinesWide, which is.
    [[TELMORA_WIDE_TARGET]] static TLineMasks Masks(const char* p)
    {
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i comma = _mm256_set1_epi8(',');
        const __m256i belowZero = _mm256_set1_epi8('0' - 1);
        const __m256i aboveNine = _mm256_set1_epi8('9' + 1);
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const auto lowBreaks = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf))));
        const auto highBreaks = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf))));
        TLineMasks masks;
        masks.Breaks = lowBreaks | static_cast<std::uint64_t>(highBreaks) << 32;
        masks.Commas = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, comma)));
        // Signed compares: bytes of 128 and up are negative, so no digits.
        masks.Digits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpgt_epi8(low, belowZero), _mm256_cmpgt_epi8(aboveNine, low))));
        return masks;
    }
};

// The processor and the system let the reader use AVX2 and BMI2.
inline bool WideScanAvailable()
{
    static const bool available =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return available;
}
#endif

// Room after the data in a read buffer, so that whole 64-byte windows can be
// loaded at its end, and a line read with ReadWrittenLine at its very end.
constexpr std::size_t BufferPadding = 64;
static_assert(BufferPadding >= LineReadAhead);

// The offset of the first CR or LF in data[from, end), or end. Reads whole
// 64-byte windows: the buffer has BufferPadding bytes after end.
[[gnu::always_inline]] inline std::size_t NextLineBreak(const char* data, std::size_t from, std::size_t end)
{
    for (std::size_t window = from; window < end; window += 64) {
        std::uint64_t breaks = LineMasks(data + window).Breaks;
        if (end - window < 64)
            breaks &= (std::uint64_t{1} << (end - window)) - 1;
        if (breaks != 0)
            return window + static_cast<std::size_t>(std::countr_zero(breaks));
    }
    return end;
}

enum class TReadResult { Done, Failed, Cancelled };

// Splits the bytes [from, to) of a file into lines and hands each to the
// sink: CR LF, a lone CR and a lone LF each end one line. Each line's break
// is found from its start, 64 bytes at a time, in the block read (no call
// through a function object per line). skipLineFeed: the byte before from
// was a CR, so a LF at from belongs to it. At the file's end (atFileEnd),
// text after the last line break is the last line.
//   sink.Line(text, the masks of the text's start)
//   sink.Reached(offset after the last line break handed on (after the LF
//                of a CR LF), that break was a CR whose LF may still follow),
//                after each block read
//   sink.LastLine(text)
//   sink.Progress(bytes read so far) -> false to stop
// TScan looks at each line's start.
// blockBytes: bytes read at a time (64 at least).
template <class TScan, class TSink>
[[gnu::always_inline]] inline TReadResult ReadLinesWith(int fd, std::uint64_t from, std::uint64_t to,
                                                        bool atFileEnd, bool skipLineFeed,
                                                        std::size_t blockBytes, TSink& sink)
{
    const std::size_t block = std::max<std::size_t>(blockBytes, 64);
    std::size_t capacity = block + BufferPadding;
    TMappedArray<char> buffer(capacity);
    std::size_t carried = 0; // the start of an unfinished line, at the buffer's start
    std::uint64_t offset = from;
    bool pendingLineFeed = skipLineFeed;
    while (offset < to) {
        if (carried + block + BufferPadding > capacity) {
            // A line longer than a block.
            capacity = 2 * carried + block + BufferPadding;
            TMappedArray<char> larger(capacity);
            std::memcpy(larger.data(), buffer.data(), carried);
            buffer = std::move(larger);
        }
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(block, to - offset));
        const std::size_t got =
            ReadAt(fd, buffer.data() + carried, wanted, static_cast<std::int64_t>(offset));
        // A file that shrank under us.
        if (got == 0)
            return TReadResult::Failed;
        offset += got;
        const char* const data = buffer.data();
        const std::size_t dataEnd = carried + got;
        const std::uint64_t dataOffset = offset - dataEnd; // file offset of data[0]
        std::size_t lineStart = 0;
        // The carried bytes hold no line break.
        std::size_t scanFrom = carried;
        for (;;) {
            // Most lines end within the 64 bytes looked at here, and the
            // fields of a line starting there are read with the same masks.
            const TLineMasks masks = TScan::Masks(data + scanFrom);
            std::uint64_t breaks = masks.Breaks;
            if (dataEnd - scanFrom < 64)
                breaks &= (std::uint64_t{1} << (dataEnd - scanFrom)) - 1;
            const std::size_t at = breaks != 0
                                       ? scanFrom + static_cast<std::size_t>(__builtin_ctzll(breaks))
                                       : NextLineBreak(data, scanFrom + 64, dataEnd);
            if (at == dataEnd)
                break;
            const bool isCR = data[at] == '\r';
            if (pendingLineFeed) {
                pendingLineFeed = false;
                if (at == lineStart && !isCR) {
                    lineStart = scanFrom = at + 1;
                    continue;
                }
            }
            const std::string_view text(data + lineStart, at - lineStart);
            // Only a line carried over from the block before starts before
            // the bytes looked at.
            const TLineMasks lineMasks =
                scanFrom == lineStart ? masks : TScan::Masks(data + lineStart);
            if (isCR && at + 1 < dataEnd && data[at + 1] == '\n') {
                // CR LF, as the writer ends every line: the line and its LF
                // at once.
                lineStart = at + 2;
            } else {
                lineStart = at + 1;
                pendingLineFeed = isCR;
            }
            sink.Line(text, lineMasks);
            scanFrom = lineStart;
        }
        sink.Reached(dataOffset + lineStart, pendingLineFeed);
        carried = dataEnd - lineStart;
        std::memmove(buffer.data(), data + lineStart, carried);
        if (!sink.Progress(offset - from))
            return TReadResult::Cancelled;
    }
    if (carried > 0 && atFileEnd)
        sink.LastLine(std::string_view(buffer.data(), carried));
    return TReadResult::Done;
}

template <class TSink>
TReadResult ReadLinesPlainly(int fd, std::uint64_t from, std::uint64_t to, bool atFileEnd,
                             bool skipLineFeed, std::size_t blockBytes, TSink& sink)
{
    return ReadLinesWith<TPlainScan>(fd, from, to, atFileEnd, skipLineFeed, blockBytes, sink);
}

#if defined(TELMORA_WIDE_SCAN)
// The same reader built for AVX2 and BMI2: everything it inlines, the field
// reading and the summing included, takes their shorter instructions.
template <class TSink>
[[TELMORA_WIDE_TARGET]] TReadResult ReadLinesWide(int fd, std::uint64_t from, std::uint64_t to,
                                                  bool atFileEnd, bool skipLineFeed,
                                                  std::size_t blockBytes, TSink& sink)
{
    return ReadLinesWith<TWideScan>(fd, from, to, atFileEnd, skipLineFeed, blockBytes, sink);
}
#endif

// Whether ReadLines may take the AVX2 build: the tuning allows it and the
// processor has it.
inline bool ReadsWide(const TLoaderTuning& tuning)
{
#if defined(TELMORA_WIDE_SCAN)
    return tuning.WideScan && WideScanAvailable();
#else
    static_cast<void>(tuning);
    return false;
#endif
}

// Opens a record file for one read from its start through ReadLines,
// without the loader's retries: file takes its descriptor, size the bytes
// to read (0 for a stream, which is read to its end). False when there is
// no file, or it is a folder or cannot be opened.
inline bool OpenForLineScan(const std::string& fileName, TFileDescriptor& file, std::uint64_t& size)
{
    if (!PathMayExist(fileName))
        return false;
    file = OpenForReading(fileName);
    TOpenFileInfo info;
    if (!file.IsOpen() || !DescribeOpenFile(file.Get(), info) || info.Directory)
        return false;
    AdviseSequentialRead(file.Get());
    size = info.Regular ? info.Size : 0;
    return true;
}

// ReadLinesWith with the reader the tuning and the processor allow. A read
// error is Failed, like a file that shrank.
template <class TSink>
TReadResult ReadLines(int fd, std::uint64_t from, std::uint64_t to, bool atFileEnd,
                      bool skipLineFeed, const TLoaderTuning& tuning, TSink& sink)
{
    try {
#if defined(TELMORA_WIDE_SCAN)
        if (ReadsWide(tuning))
            return ReadLinesWide(fd, from, to, atFileEnd, skipLineFeed, tuning.BlockBytes, sink);
#endif
        return ReadLinesPlainly(fd, from, to, atFileEnd, skipLineFeed, tuning.BlockBytes, sink);
    } catch (const EInOutError&) {
        return TReadResult::Failed;
    }
}

} // namespace loader
