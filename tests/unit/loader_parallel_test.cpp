/*
 * Checks that split, two-thread reading gives the same summaries as a single-threaded scalar read.
 * The fixture sets a TLoaderTuning on one TRecordLoader, resets its data span and loads through
 * LoadAndTake; the loader state is reset after each test, and TInstantRetries is held for the
 * fixture's lifetime. The first test tries every cut after a line feed, two block sizes, both
 * repeat settings and two gaps over hand-made edge cases and a seeded random survey. The second
 * gives the later part more sensors than it may keep.
 */
#include "testing/InstantRetries.h"
#include "testing/LoadedSummaries.h"
#include "testing/TempFolder.h"
#include "analysis/SensorSummaries.h"

#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

// The loader cuts a large file in two after a line feed and summarises the
// parts on two threads. Whatever the cut, the block size and the settings,
// the result must be exactly that of reading the lines one by one.

namespace {

// A survey of a few sensors with repeats, gaps, a clock set back, serial
// numbers and RSSI values out of range.
std::string RandomSurvey(unsigned seed, int lines)
{
    // A fixed seed makes the survey identical on every run, so a failing cut can be repeated.
    std::mt19937 random(seed);
    const std::vector<long long> ids = {1, 2, 7, 255, 256, 300, 70000, -3};
    // Every sensor starts at the same time, then keeps its own clock.
    std::vector<long long> times(ids.size(), 1326809229);
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const std::size_t k = random() % ids.size();
        const int step = static_cast<int>(random() % 10);
        // step 0-2 adds 0 to 2 seconds, giving repeats; 3-7 adds 20 to 219; 8 adds exactly 600,
        // the default gap; 9 sets the clock back 50 seconds.
        times[k] += step < 3 ? step : step < 8 ? 20 + random() % 200 : step < 9 ? 600 : -50;
        // RSSI runs from -10 to 219.
        const int rssi = static_cast<int>(random() % 230) - 10;
        // About one line in five gets a random serial number; the rest have 0.
        const std::string serial = random() % 5 == 0 ? std::to_string(random() % 100000) : "0";
        // About one line in seven ends in a bare LF, the others in CRLF.
        text += RecordLine(ids[k], times[k], rssi, serial) + (random() % 7 == 0 ? "\n" : "\r\n");
    }
    return text;
}

class LoaderPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
    }
    // TearDown runs even when an assertion ends the test early, so the reset always happens.
    void TearDown() override { ResetLoaderState(); }

    TLoadedSummaries Load(const TLoaderTuning& tuning)
    {
        loader.SetTuning(tuning);
        // The span is reset before each load so an earlier load's span does not carry into this
        // result.
        loader.ResetDataSpan();
        return LoadAndTake(loader, [&] { return loader.Load(path, settings); });
    }

    TGapSettings settings;
    TRecordLoader loader;

    TTempFolder temp{"telmora-parts"};
    const std::string path = temp.Path() + "/records.crf";
    TInstantRetries retries;
};

} // namespace

TEST_F(LoaderPartsTest, TwoThreadsGiveExactlyWhatOneGivesWhereverTheCut)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string a = RecordLine(1, 1000, 50), b = RecordLine(2, 1010, 60);
    const Case cases[] = {
        {"repeats and intervals across the cut",
         Lines({a, b, RecordLine(1, 1001, 70), RecordLine(1, 1002, 71), RecordLine(2, 1011, 61),
                RecordLine(1, 1060, 72, "555"), RecordLine(3, 1100, 10), RecordLine(1, 1660, 250),
                RecordLine(2, 1012, 62), RecordLine(1, 1661, -4, "0"), RecordLine(1, 1600, 5),
                RecordLine(2, 1612, 63, "9")})},
        {"lone CR and line feeds",
         a + "\r" + b + "\n" + RecordLine(1, 1003, 40) + "\r\r\n" + RecordLine(2, 1500, 41) + "\r"},
        {"blank line early", Lines({a, "", b, RecordLine(1, 1100, 55)})},
        {"blank line late", Lines({a, b, RecordLine(1, 1100, 55), RecordLine(2, 1200, 5), ""})
                                + RecordLine(3, 5, 5)},
        {"bad line early", Lines({a, "2,x,5", b, RecordLine(1, 1100, 55), RecordLine(1, 1200, 5)})},
        {"bad RSSI late, its time in the span",
         Lines({a, b, RecordLine(1, 1100, 55), RecordLine(1, 1200, 5), "4,1300,z", a})},
        {"IDs of 256 and more, and negative",
         Lines({RecordLine(256, 100, 1), RecordLine(1000000, 100, 2), RecordLine(255, 100, 3),
                RecordLine(-7, 104, 4), RecordLine(256, 104, 5), RecordLine(1000000, 101, 6),
                RecordLine(2147483647, 9, 9), RecordLine(256, 2000, 7)})},
        {"9 and 11 digit times",
         Lines({"5,999999999,50,False,False,0,,x", "6,01326809229,60,False,False,0,,x",
                "5,1000000000,51,False,False,0,,x", "6,01326809300,61,False,False,0,,x",
                "5,0999999999,52", "5,99999999999,53,False,False,0,,x"})},
        {"unfinished last line", Lines({a, b, RecordLine(1, 1100, 55)}) + "2,1101,3"},
        {"time -1 first", Lines({RecordLine(4, -1, 5), a, RecordLine(4, 50, 6), b})},
        {"a random survey", RandomSurvey(11, 120)},
    };
    // A block far larger than any case, and a 64-byte block that makes most parts span several
    // blocks.
    const std::size_t blocks[] = {std::size_t{1} << 20, 64};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        for (const bool ignoreRepeats : {true, false}) {
            for (const std::int32_t gap : {600, 100}) {
                settings.IgnoreRepeats = ignoreRepeats;
                settings.GapSeconds = gap;
                SCOPED_TRACE(std::string(ignoreRepeats ? "repeats ignored" : "repeats counted")
                             + ", gap " + std::to_string(gap));
                // The reader every x86-64 processor can run is the
                // reference; the one using AVX2, where there is AVX2, must
                // give the same.
                TLoaderTuning oneThread;
                oneThread.Threads = 1;
                oneThread.WideScan = false;
                const TLoadedSummaries expected = Load(oneThread);
                TLoaderTuning wide = oneThread;
                wide.WideScan = true;
                // ASSERT rather than EXPECT: over all cases, settings and cuts, one broken path
                // would otherwise report failures by the hundred.
                ASSERT_TRUE(SameSummaries(expected, Load(wide))) << "one thread, wide reader";
                for (const std::size_t block : blocks) {
                    // Every place a cut can fall: right after each line feed.
                    for (std::size_t at = 1; at < c.bytes.size(); ++at) {
                        if (c.bytes[at] != '\n')
                            continue;
                        TLoaderTuning twoThreads;
                        twoThreads.Threads = 2;
                        // A threshold of 0 and an explicit SplitAt put the cut at byte at, however
                        // small the file.
                        twoThreads.ParallelFromBytes = 0;
                        twoThreads.BlockBytes = block;
                        twoThreads.SplitAt = at;
                        const TLoadedSummaries parts = Load(twoThreads);
                        ASSERT_TRUE(SameSummaries(expected, parts))
                            << "cut after byte " << at << ", block " << block;
                    }
                }
            }
        }
    }
}

TEST_F(LoaderPartsTest, ManySensorsInTheLaterPartAreReadOnThisThread)
{
    // More sensors than a part on another thread may keep: that part is read
    // again here, with the same result and the same line of an error.
    std::string text;
    // Two rounds of the same 300 IDs, 1000 to 1299, give 600 lines, the second round 1000 seconds
    // after the first.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i)
            text += RecordLine(1000 + i, 100 + i + 1000 * round, i % 200) + "\r\n";
    }
    for (const bool badLineAtEnd : {false, true}) {
        SCOPED_TRACE(badLineAtEnd ? "bad line at the end" : "all good");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << text << (badLineAtEnd ? "12,x\r\n" : "");
        TLoaderTuning oneThread;
        oneThread.Threads = 1;
        const TLoadedSummaries expected = Load(oneThread);
        TLoaderTuning twoThreads;
        twoThreads.Threads = 2;
        twoThreads.ParallelFromBytes = 0;
        // 100 is well below the 300 distinct sensors in the file, and 256-byte blocks split the
        // file into many blocks.
        twoThreads.LaterPartSensors = 100;
        twoThreads.BlockBytes = 256;
        const TLoadedSummaries parts = Load(twoThreads);
        EXPECT_TRUE(SameSummaries(expected, parts));
        EXPECT_EQ(parts.Summaries.size(), 300u);
        // ErrorLine 0 means no bad line; otherwise it must be 601, the number the single-threaded
        // read gives.
        EXPECT_EQ(parts.ErrorLine, badLineAtEnd ? 601 : 0);
    }
}
