/*
 * Tests TRecordLoader::Reload. It goes on reading a record file from where its last load stopped
 * when the file has only grown and the settings are the same, and otherwise loads it from the
 * start. Each check compares the summaries of a reload with those of a load from scratch. The
 * progress callback's total shows how many bytes the reload set out to read. Every test runs
 * twice, with 1 MiB blocks and with 64-byte blocks. A cancelled load must leave the loader empty,
 * and a cancelled or failed load leaves no position to go on from.
 */
#include "testing/InstantRetries.h"
#include "testing/LoadedSummaries.h"
#include "testing/TempFolder.h"
#include "analysis/SensorSummaries.h"

#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string Start = Lines({RecordLine(1, 1000, 50), RecordLine(2, 1010, 60),
                                 RecordLine(1, 1001, 70, "4242"), RecordLine(1, 1100, 80)});
// More adds lines for sensors 1 and 2 of Start and for a new sensor 3.
const std::string More = Lines({RecordLine(2, 1200, 65), RecordLine(3, 1250, 20),
                                RecordLine(1, 1102, 90, "0"), RecordLine(1, 1800, 95, "77")});

// The progress of a load: the bytes it set out to read, and whether it was
// ever asked.
struct TProgressSeen {
    bool Called = false;
    std::uint64_t Total = 0;
};

class RecordReloadTest : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        TLoaderTuning tuning;
        // This is the block size under test, from the instantiation at the end.
        tuning.BlockBytes = GetParam();
        loader.SetTuning(tuning);
        // Each test starts with no summaries and no data span left by another.
        loader.ClearSummaries();
        loader.ResetDataSpan();
    }
    void TearDown() override { ResetLoaderState(); }

    void Write(const std::string& bytes, const std::string& name = "records.crf") const
    {
        std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    TLoadedSummaries Reload(TProgressSeen* seen = nullptr)
    {
        // The callback keeps the last total it was given and always returns true, so these reloads
        // are never cancelled.
        return LoadAndTake(loader, [&] {
            return loader.Reload(path, settings, [seen](std::uint64_t, std::uint64_t total) {
                if (seen != nullptr) {
                    seen->Called = true;
                    seen->Total = total;
                }
                return true;
            });
        });
    }
    // What a load from the start gives, as the report window loads.
    TLoadedSummaries FullLoad()
    {
        // A fresh span makes this a load from the start rather than an extension of the previous
        // one.
        loader.ResetDataSpan();
        return LoadAndTake(loader, [&] { return loader.Load(path, settings); });
    }

    TGapSettings settings;
    TRecordLoader loader;
    TTempFolder temp{"telmora-reload"};
    const std::string folder = temp.Path();
    const std::string path = folder + "/records.crf";
    TInstantRetries retries;
};

} // namespace

TEST_P(RecordReloadTest, GrownFileIsReadOnwardsOtherwiseFromTheStart)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        // Bytes the reload sets out to read; 0: none at all.
        std::uint64_t readAgain;
        bool replaceFile = false;
        std::int32_t gapAfter = 600;
        bool ignoreRepeatsAfter = true;
    };
    // These are unfinished last lines, which the reload must take back and read again once they
    // are finished.
    const std::string partialNew = "9,1300,6";       // a new sensor, line not finished
    const std::string partialKnown = "2,1300,6";     // a known sensor
    const std::string rewritten = Lines({RecordLine(1, 1000, 50), RecordLine(5, 1010, 60)});
    // readAgain is the newly written bytes when the file only grew, e.g. 19 for the two lines
    // added to the LF-only file. Any unfinished last line is added, e.g. 22 bytes complete
    // partialNew. A trailing CR already ends a line, so only the bytes after it count, whether
    // they begin with LF or not. Truncation, replacement, changed settings or a bad unfinished
    // line mean the whole file, with 11 being the completed bad line.
    const Case cases[] = {
        {"grown by whole lines", Start, Start + More, More.size()},
        {"unchanged", Start, Start, 0},
        {"new sensor's last line completed", Start + partialNew,
         Start + partialNew + "0,False,False,555,,x\r\n" + More,
         partialNew.size() + 22 + More.size()},
        {"known sensor's last line grows, still unfinished", Start + partialKnown,
         Start + partialKnown + "5", partialKnown.size() + 1},
        {"CR, then its LF", Start + RecordLine(3, 1300, 40) + "\r",
         Start + RecordLine(3, 1300, 40) + "\r\n" + More, 1 + More.size()},
        {"CR, then a line: a lone CR", Start + RecordLine(3, 1300, 40) + "\r",
         Start + RecordLine(3, 1300, 40) + "\r" + More, More.size()},
        {"line feeds only", "1,1000,50\n2,1000,50\n", "1,1000,50\n2,1000,50\n3,1000,50\n1,1500,9\n",
         19},
        {"truncated", Start + More, Start, Start.size()},
        {"truncated and written again, longer", Start, rewritten + More,
         rewritten.size() + More.size()},
        {"replaced by another file that starts the same", Start, Start + More,
         Start.size() + More.size(), true},
        {"gap setting changed", Start, Start + More, Start.size() + More.size(), false, 100},
        {"repeat setting changed", Start, Start + More, Start.size() + More.size(), false, 600,
         false},
        {"unfinished bad last line, then completed", Start + "7,13",
         Start + "7,1300,44\r\n" + More, Start.size() + 11 + More.size()},
        {"bad line among the new ones", Start, Start + "abc,1,2\r\n" + More, 0},
        {"empty, then grown", "", Start, Start.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.GapSeconds = 600;
        settings.IgnoreRepeats = true;
        Write(c.before);
        loader.ClearSummaries();
        const TLoadedSummaries first = Reload();
        loader.ResetDataSpan(); // the reload must not depend on this
        const TLoadedSummaries fullFirst = FullLoad();
        EXPECT_TRUE(SameSummaries(fullFirst, first)) << "first load";
        // Back to the state the first reload left.
        loader.ClearSummaries();
        // Needed because FullLoad replaced the loader's state; the reload below goes on from this
        // one.
        Reload();

        if (c.replaceFile) {
            // Renamed over the path, this is a different file under the same name, which must
            // force a load from the start even though its bytes begin with Start.
            Write(c.after, "other.crf");
            std::filesystem::rename(folder + "/other.crf", path);
        } else {
            // Opening in and out neither truncates nor replaces the file: its first bytes are
            // overwritten in place, then it is cut short or extended, so the loader sees the same
            // file changed.
            std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out)
                << c.after.substr(0, c.before.size());
            if (c.after.size() < c.before.size())
                std::filesystem::resize_file(path, c.after.size());
            else
                std::ofstream(path, std::ios::binary | std::ios::app)
                    << c.after.substr(c.before.size());
        }
        ASSERT_EQ(ReadFileBytes(path), c.after);
        // The settings change after the last reload; a changed value must make the next one start
        // over.
        settings.GapSeconds = c.gapAfter;
        settings.IgnoreRepeats = c.ignoreRepeatsAfter;

        TProgressSeen seen;
        const TLoadedSummaries reloaded = Reload(&seen);
        // When the reload stopped at a bad line, its progress is not checked.
        if (reloaded.ErrorLine == 0) {
            EXPECT_EQ(seen.Called, c.readAgain > 0);
            EXPECT_EQ(seen.Total, c.readAgain);
        }
        const TLoadedSummaries full = FullLoad();
        EXPECT_TRUE(SameSummaries(full, reloaded));
        // And again, once more grown, from where that reload got to.
        Reload();
        std::ofstream(path, std::ios::binary | std::ios::app) << More;
        const TLoadedSummaries again = Reload();
        EXPECT_TRUE(SameSummaries(FullLoad(), again)) << "grown once more";
    }
}

TEST_P(RecordReloadTest, BadLineAmongNewLinesIsReportedAtItsLineInTheFile)
{
    Write(Start);
    ASSERT_TRUE(loader.Reload(path, settings));
    std::ofstream(path, std::ios::binary | std::ios::app)
        << RecordLine(3, 2000, 10) << "\r\n5,2100,x\r\n" << More;
    const TLoadedSummaries reloaded = Reload();
    EXPECT_EQ(reloaded.ErrorLine, 6);
    EXPECT_EQ(reloaded.ErrorMessage, "'x' is not a valid integer value");
    EXPECT_EQ(reloaded.LinesRead, 6);
    EXPECT_EQ(reloaded.Last, 2100);
    // After an error there is no position to go on from.
    EXPECT_FALSE(loader.Position().Valid);
}

TEST_P(RecordReloadTest, CancelledLoadKeepsNothingAndTheNextLoadIsWhole)
{
    // Big enough for progress part-way through.
    std::string big;
    for (int i = 0; i < 120000; ++i)
        big += RecordLine(1 + i % 7, 1000 + 20 * i, 40 + i % 100) + "\r\n";
    Write(big);
    const TLoadedSummaries full = FullLoad();
    ASSERT_TRUE(full.Finished);

    struct Case {
        const char* name;
        unsigned threads;
        bool midway;
    };
    // With two threads the parts may be through before a step of progress
    // is due: only the last call is sure.
    for (const Case& c : {Case{"one thread, part-way", 1, true},
                          Case{"one thread, at the last progress", 1, false},
                          Case{"two threads, at the last progress", 2, false}}) {
        SCOPED_TRACE(c.name);
        TLoaderTuning tuning;
        // Blocks are at least 4096 bytes, even in the 64-byte run.
        tuning.BlockBytes = std::max<std::size_t>(GetParam(), 4096);
        tuning.Threads = c.threads;
        loader.SetTuning(tuning);
        loader.ClearSummaries();
        loader.ResetDataSpan();
        int calls = 0;
        bool sawMidway = false;
        EXPECT_FALSE(loader.Load(path, settings, [&](std::uint64_t done, std::uint64_t total) {
            ++calls;
            sawMidway = sawMidway || done < total;
            // Returning false cancels. With midway, the first part-way call cancels. Otherwise
            // each part-way call goes on, and the final one, with done equal to total, cancels.
            return c.midway ? done == total : done < total;
        }));
        if (c.threads == 1) {
            EXPECT_TRUE(sawMidway);
            // One call is expected for each whole 4 MiB (big.size() >> 22) plus one at the end, or
            // a single call when cancelled part-way.
            EXPECT_EQ(calls, c.midway ? 1 : static_cast<int>(big.size() >> 22) + 1);
        }
        // A cancelled load keeps no summaries, no record times (-1), no lines and no position, and
        // the next reload reads the whole file again.
        EXPECT_TRUE(loader.Summaries().empty());
        EXPECT_EQ(loader.FirstRecordTime(), -1);
        EXPECT_EQ(loader.LastRecordTime(), -1);
        EXPECT_EQ(loader.LinesRead(), 0);
        EXPECT_FALSE(loader.Position().Valid);
        EXPECT_TRUE(SameSummaries(full, Reload()));
    }

    // A reload cancelled while reading the new lines keeps nothing either.
    Write(Start);
    ASSERT_TRUE(loader.Reload(path, settings));
    std::ofstream(path, std::ios::binary | std::ios::app) << big;
    // This callback cancels at its first call.
    EXPECT_FALSE(loader.Reload(path, settings, [](std::uint64_t, std::uint64_t) { return false; }));
    EXPECT_TRUE(loader.Summaries().empty());
    EXPECT_EQ(loader.LinesRead(), 0);
    EXPECT_TRUE(SameSummaries(FullLoad(), Reload()));
}

TEST_P(RecordReloadTest, ChangedSummariesOrSpanForceALoadFromTheStart)
{
    Write(Start);
    ASSERT_TRUE(loader.Reload(path, settings));
    ASSERT_TRUE(loader.Position().Valid);
    std::ofstream(path, std::ios::binary | std::ios::app) << More;

    TSensorSummaryRecord changed = loader.Find(1);
    changed.Transmissions = 1000;
    // Storing a changed summary drops the position, so the reload reads Start and More in full, as
    // seen.Total shows.
    loader.Store(1, changed);
    EXPECT_FALSE(loader.Position().Valid);
    TProgressSeen seen;
    EXPECT_TRUE(SameSummaries(FullLoad(), Reload(&seen)));
    EXPECT_EQ(seen.Total, Start.size() + More.size());

    // A load that extended an older span cannot be gone on from.
    loader.ResetDataSpan();
    ASSERT_TRUE(loader.Load(path, settings));
    // The second Load, with no ResetDataSpan between, extends the first one's span.
    ASSERT_TRUE(loader.Load(path, settings));
    EXPECT_FALSE(loader.Position().Valid);
    EXPECT_TRUE(SameSummaries(FullLoad(), Reload()));
}

// Thousands of sensors with IDs all over the 32-bit range, the last one's
// line unfinished and so taken back, then every sensor heard again: each is
// found again, as often as the index of IDs has grown.
TEST_P(RecordReloadTest, ManySensorsTakenBackAndFoundAgain)
{
    // The fixed seed gives the same IDs in every run.
    std::mt19937 random(11);
    for (const int sensors : {819, 820, 1024, 1229, 1500, 3000}) {
        SCOPED_TRACE(sensors);
        std::vector<std::int32_t> ids;
        // These are sensors + 2 distinct IDs outside 0 to 255; the extra two are the unfinished
        // line's sensor and one first heard in the second batch.
        while (ids.size() < static_cast<std::size_t>(sensors) + 2) {
            const auto id = static_cast<std::int32_t>(random());
            if ((id < 0 || id > 255) && std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        std::vector<std::string> first;
        for (int i = 0; i < sensors; ++i)
            first.push_back(RecordLine(ids[i], 1000 + i, 40));
        const std::string unfinished = std::to_string(ids[sensors]) + ",5000,4";
        Write(Lines(first) + unfinished);
        loader.ClearSummaries();
        ASSERT_TRUE(SameSummaries(FullLoad(), Reload()));

        std::vector<std::string> again;
        for (int i = sensors - 1; i >= 0; --i)
            again.push_back(RecordLine(ids[i], 2000 + i, 60));
        again.push_back(RecordLine(ids[sensors + 1], 6000, 70));
        // The appended text first completes the unfinished line, so sensor ids[sensors] is counted
        // with it; the other sensors follow in reverse order.
        std::ofstream(path, std::ios::binary | std::ios::app)
            << "0,False,False,0,,x\r\n" << Lines(again);
        const TLoadedSummaries reloaded = Reload();
        EXPECT_TRUE(SameSummaries(FullLoad(), reloaded));
        // Each of the first sensors is heard twice, and the two extra ones are counted as well.
        ASSERT_EQ(reloaded.Summaries.size(), static_cast<std::size_t>(sensors) + 2);
        for (int i = 0; i < sensors; ++i) {
            const TSensorSummaryRecord s = loader.Find(ids[i]);
            ASSERT_EQ(s.SensorID, ids[i]);
            ASSERT_EQ(s.Transmissions, 2) << ids[i];
        }
    }
}

// Each test runs with 1 MiB blocks, named Default, and with 64-byte blocks, named TinyBlocks.
INSTANTIATE_TEST_SUITE_P(BlockSize, RecordReloadTest, ::testing::Values(std::size_t{1} << 20, 64),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(info.param == 64 ? "TinyBlocks" : "Default");
                         });
