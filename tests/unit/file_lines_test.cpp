/*
 * Tests how LoadLinesFromFile and ForEachFileLine split files into lines and how FileReadError
 * explains an unreadable path. A line ends at CR LF, a lone CR or a lone LF. Text after the last
 * break is one more line, and an empty file has no lines. ForEachFileLine hands each line to
 * OnLine, reports progress through OnProgress, and calls OnRestart when it starts over on a file
 * that shrank. ReferenceLines is the character-by-character model that the chunked reader's output
 * is compared with.
 */
#include "testing/InstantRetries.h"
#include "testing/TempFolder.h"
#include "testing/Unprivileged.h"
#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return temp.Write(name, bytes);
    }

    // The lines as the rules define them, one character at a time.
    static TStringList ReferenceLines(const std::string& text)
    {
        TStringList lines;
        std::string line;
        bool open = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n') {
                lines.push_back(line);
                line.clear();
                open = false;
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                line += c;
                open = true;
            }
        }
        if (open)
            lines.push_back(line);
        return lines;
    }

    TTempFolder temp{"telmora-lines"};
    const std::string folder = temp.Path();
    TInstantRetries retries;
};

} // namespace

TEST_F(FileLinesTest, EveryKindOfLineBreakEndsOneLine)
{
    struct Case {
        std::string bytes;
        TStringList lines;
    };
    // "a\n\r\nb\r" shows the pairing: LF ends "a", CR LF ends an empty line, and the final CR ends
    // "b" with nothing after it.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\n\r\nb\r", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"", {}},
        {"only", {"only"}},
        {"x,,y\r\n\r\nz", {"x,,y", "", "z"}},
    };
    for (const Case& c : cases) {
        const std::string path = Write("lines.txt", c.bytes);
        EXPECT_EQ(LoadLinesFromFile(path), c.lines) << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(retries.Waits, 0);
}

TEST_F(FileLinesTest, MissingFileGivesNothingAtOnce)
{
    int lines = 0;
    TFileLineCallbacks callbacks;
    callbacks.OnLine = [&lines](std::string_view) { ++lines; };
    // Both a missing file and a missing folder return at once. They are not retried, unlike a file
    // that exists but cannot be read.
    for (const std::string& path : {folder + "/missing.crf", folder + "/no/such/folder.crf"}) {
        // LoadLinesFromFile gives an empty list here, while ForEachFileLine returns false and
        // calls OnLine for no line.
        EXPECT_TRUE(LoadLinesFromFile(path).empty()) << path;
        EXPECT_FALSE(ForEachFileLine(path, callbacks)) << path;
    }
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(retries.Waits, 0);
}

TEST_F(FileLinesTest, UnreadableFileIsTriedEveryTimeThenGivesNothing)
{
    // A folder where a file is expected: it exists but cannot be read as a
    // file, for root too.
    fs::create_directory(folder + "/records.crf");
    EXPECT_TRUE(LoadLinesFromFile(folder + "/records.crf").empty());
    // The folder exists, so each attempt is retried and waited on.
    EXPECT_EQ(retries.Waits, FileAccessAttempts);
}

TEST_F(FileLinesTest, LinesSurviveEveryChunkBoundary)
{
    // Random lines with every kind of break, and at each multiple of 64 KiB
    // (so at the edge of any chunk size from 64 KiB to 4 MiB) a break that
    // straddles or touches it: CR LF split in two, a lone CR as the last
    // byte, an LF as the last byte, a CR as the first byte. One line is
    // longer than a chunk.
    std::mt19937 random(7);
    const char* const breaks[] = {"\r\n", "\r", "\n"};
    auto someLine = [&random] {
        // Characters run from '0' to '0'+42 and never include CR or LF, so breaks occur only where
        // the test puts them.
        std::string line(random() % 120, 'a');
        for (char& c : line)
            c = static_cast<char>('0' + random() % 43);
        return line;
    };
    constexpr std::size_t Step = 64 * 1024;
    std::string text;
    for (std::size_t boundary = Step; boundary <= 4 * 1024 * 1024; boundary += Step) {
        // Filling stops at least 300 bytes before the boundary, and one line with its break is
        // under 122 bytes. The padding count boundary - 1 - text.size() therefore stays positive.
        while (text.size() + 300 < boundary)
            text += someLine() + breaks[random() % 3];
        switch ((boundary / Step) % 4) {
        case 0:
            // The CR lands on byte boundary-1 and the LF on byte boundary, so the pair is split
            // across the edge.
            text += std::string(boundary - 1 - text.size(), 'p') + "\r\n";
            break;
        case 1:
            text += std::string(boundary - 1 - text.size(), 'q') + "\rnext";
            break;
        case 2:
            text += std::string(boundary - 1 - text.size(), 'r') + "\n\n";
            break;
        default:
            // Padding reaches the boundary itself, so the CR is the first byte after the edge.
            text += std::string(boundary - text.size(), 's') + "\r\n";
            break;
        }
    }
    // A 1536 KiB line after the last boundary, then a final line with no break, which must still
    // be delivered.
    text += std::string(1536 * 1024, 'L') + "\r\n";
    text += "last line without a break";
    const std::string path = Write("big.txt", text);

    TStringList lines;
    std::uint64_t lastDone = 0;
    int progressCalls = 0;
    TFileLineCallbacks callbacks;
    callbacks.OnLine = [&lines](std::string_view line) { lines.emplace_back(line); };
    // Progress always reports the full file size as total, done strictly increases, and the checks
    // below require it to end at total after at least two calls.
    callbacks.OnProgress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, text.size());
        EXPECT_GT(done, lastDone);
        lastDone = done;
        ++progressCalls;
    };
    ASSERT_TRUE(ForEachFileLine(path, callbacks));
    const TStringList expected = ReferenceLines(text);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(lastDone, text.size());
    EXPECT_GE(progressCalls, 2);
}

TEST_F(FileLinesTest, FileThatShrinksWhileReadIsReadAgainFromTheStart)
{
    std::string text;
    // About 3 MiB of lines, so the file is cut short while the first part is still being handed
    // out, long before its end.
    while (text.size() < 3 * 1024 * 1024)
        text += "1,100,50,False,False,0,,123456FFFFFF\r\n";
    const std::string path = Write("shrinking.crf", text);

    TStringList lines;
    int restarts = 0;
    TFileLineCallbacks callbacks;
    callbacks.OnLine = [&](std::string_view line) {
        if (lines.empty() && restarts == 0) {
            // Another program rewrites the file while the first chunk is
            // being handed out: the rest of what was measured is gone.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << "x\r\ny";
        }
        lines.emplace_back(line);
    };
    // OnRestart means the lines handed out so far are void; the caller drops them and receives the
    // file again from its first line.
    callbacks.OnRestart = [&] {
        ++restarts;
        lines.clear();
    };
    ASSERT_TRUE(ForEachFileLine(path, callbacks));
    // Exactly one restart, with one wait before it. Only the lines of the new, shorter content
    // remain.
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(retries.Waits, 1);
    EXPECT_EQ(lines, (TStringList{"x", "y"}));
}

TEST_F(FileLinesTest, ExceptionFromALineEndsTheReadWithoutRetry)
{
    const std::string path = Write("records.crf", "a\r\nb\r\nc\r\n");
    int calls = 0;
    TFileLineCallbacks callbacks;
    // The exception leaves ForEachFileLine unchanged. No line after "b" is handed out and no wait
    // is made.
    callbacks.OnLine = [&calls](std::string_view line) {
        ++calls;
        if (line == "b")
            throw std::runtime_error("bad line b");
    };
    EXPECT_THROW(
        {
            try {
                ForEachFileLine(path, callbacks);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "bad line b");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(retries.Waits, 0);
}

TEST_F(FileLinesTest, FileReadErrorSaysWhyAFileCannotBeRead)
{
    const std::string records = Write("records.crf", "1,2,3\r\n");
    fs::create_directory(folder + "/folder.crf");
    fs::create_symlink(folder + "/loop.crf", folder + "/loop.crf");
    // 0 means the file can be read. Otherwise the system's error code is returned, here ENOENT,
    // ENOTDIR, EISDIR, and ELOOP for a link that points to itself.
    EXPECT_EQ(FileReadError(records), 0);
    EXPECT_EQ(FileReadError(folder + "/missing.crf"), ENOENT);
    EXPECT_EQ(FileReadError(records + "/below-a-file.crf"), ENOTDIR);
    EXPECT_EQ(FileReadError(folder + "/folder.crf"), EISDIR);
    EXPECT_EQ(FileReadError(folder + "/loop.crf"), ELOOP);

    // A file its user may not read, tried by another user.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(records, fs::perms::owner_read | fs::perms::owner_write);
    // Off root, every bit is removed. Either way, EACCES is expected through RunUnprivileged.
    if (::geteuid() != 0)
        fs::permissions(records, fs::perms::none);
    EXPECT_EQ(RunUnprivileged([&] { return FileReadError(records); }), EACCES);
}
