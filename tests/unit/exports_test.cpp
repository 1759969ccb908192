// The raw-data exports: the lines of one sensor's file, all sensors' files
// in one pass against one file at a time, the record times as text, and
// what is left and told when an export stops part-way.

#include "outputs/Exports.h"

#include "records/Coverage.h"
#include "support/Errors.h"
#include "testing/FileSizeLimit.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Here "mm" after "hh:" is minutes and "mmm" is the short month name, giving texts like "00:00:00
// 18/Feb/82".
const std::string TimeFormat = "hh:mm:ss dd/mmm/yy";

// Each line ends in CR LF. The binary mode keeps them untranslated, and trunc replaces any earlier
// content.
void WriteRecordFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\r\n";
}

// Counts the entries of /proc/self/fd, which include "." and ".." and the directory's own
// descriptor. The tests only compare two counts taken the same way, so these extra entries cancel
// out.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr)
            ++count;
        ::closedir(dir);
    }
    return count;
}

// Uses the default events and buffer size.
void Export(const std::string& recordFile, const std::vector<TRawExportTarget>& targets)
{
    ExportRawData(recordFile, targets, TimeFormat, DefaultFormatSettings());
}

// Record time 0 is 00:00:00 on 18 February 1982; 3600 one hour later.
const std::vector<std::string> Survey = {
    "007,0,90,False,False,0,,0102030405FF", // leading zeros: sensor 7
    "2,5,60,False,False,0,,0102030405FF",
    "7,1,91,False,False,0,,0102030405FF",   // a repeat the report ignores
    "7,3600,,False,False,0,,",              // empty RSSI field
    "100,3601,70,False,False,4711,,",
    "7,86399,055",                          // fewer fields; RSSI copied as it is
    "2,86460,61,False,False,0,,",
};

// The header comes first, then sensor 7's lines in file order, including the repeat at second 1.
// The empty RSSI stays empty and the short line's "055" is kept as written. Sensors 2 and 100 are
// left out.
const std::string Sensor7 = "Time,RSSI,IDno=7,\r\n"
                            "00:00:00 18/Feb/82,90,\r\n"
                            "00:00:01 18/Feb/82,91,\r\n"
                            "01:00:00 18/Feb/82,,\r\n"
                            "23:59:59 18/Feb/82,055,\r\n"
                            "****END OF DATA****\r\n";

} // namespace

TEST(ExportsTest, FileNamesAndLinesOfTheirOwn)
{
    EXPECT_EQ(SensorExportFileName(123), "Sensor123Export.csv");
    EXPECT_EQ(SensorExportFileName(7), "Sensor7Export.csv");
    EXPECT_EQ(SensorExportFileName(-5), "Sensor-5Export.csv");
    EXPECT_EQ(SensorRawHeaderLine(123), "Time,RSSI,IDno=123,\r\n");
    // The targets keep the order of the IDs they were given.
    const auto targets = SensorExportTargets("/data/", {7, 123});
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].FileName, "/data/Sensor7Export.csv");
    EXPECT_EQ(targets[0].SensorID, 7);
    EXPECT_EQ(targets[1].FileName, "/data/Sensor123Export.csv");
}

TEST(ExportsTest, WriteSensorRecordLine)
{
    struct TCase {
        std::string Line;
        std::int32_t Sensor;
        bool Taken;
        std::string Written;
    };
    // The time field reads as a signed integer, so "0007" and "+7" both work, and -1 falls on
    // 23:59:59 of the day before. A missing RSSI field gives an empty one. Another sensor's line
    // returns false and writes nothing, even when its time is no number.
    const std::vector<TCase> cases = {
        {"7,0,90,False,False,0,,", 7, true, "00:00:00 18/Feb/82,90,\r\n"},
        {"0007,60,90", 7, true, "00:01:00 18/Feb/82,90,\r\n"},
        {"7,3661,", 7, true, "01:01:01 18/Feb/82,,\r\n"},
        {"7,3661", 7, true, "01:01:01 18/Feb/82,,\r\n"},
        {"+7,-1,5", 7, true, "23:59:59 17/Feb/82,5,\r\n"},
        {"8,0,90", 7, false, ""},
        // Only the sensor's own lines need a time.
        {"8,never,90", 7, false, ""},
    };
    for (const TCase& c : cases) {
        // A fresh cache for each case, so no text kept from an earlier case can answer this one.
        TRecordTimeTexts times(TimeFormat, DefaultFormatSettings());
        // The output starts non-empty to show that lines are appended to it, never written over
        // it.
        std::string out = "before\r\n";
        EXPECT_EQ(WriteSensorRecordLine(out, c.Line, c.Sensor, times), c.Taken) << c.Line;
        EXPECT_EQ(out, "before\r\n" + c.Written) << c.Line;
    }

    // Fields of every length up to past 16 bytes, in lines long enough to
    // be read in blocks and in lines that end after them.
    {
        TRecordTimeTexts times(TimeFormat, DefaultFormatSettings());
        std::string out;
        std::string expected;
        // Time fields of 2, 13 and 17 characters all mean second 61. RSSI values run from 0 to 20
        // letters, and each line ends with nothing, with a comma or with the remaining fields.
        // Every line must give 00:01:01 with the RSSI copied as written.
        for (const std::string time : {"61", "0000000000061", "00000000000000061"}) {
            for (std::size_t size = 0; size <= 20; ++size) {
                std::string rssi;
                for (std::size_t i = 0; i < size; ++i)
                    rssi += static_cast<char>('a' + i);
                for (const std::string tail : {"", ",", ",False,False,0,,0102030405FF"}) {
                    ASSERT_TRUE(WriteSensorRecordLine(out, "7," + time + "," + rssi + tail, 7, times));
                    expected += "00:01:01 18/Feb/82," + rssi + ",\r\n";
                }
            }
        }
        EXPECT_EQ(out, expected);
    }

    TRecordTimeTexts times(TimeFormat, DefaultFormatSettings());
    std::string out;
    // These lines have a non-numeric ID, no text at all, a leading space, a bad time, an empty
    // time or an ID beyond 32 bits. Each one must raise EConvertError.
    for (const std::string line : {"abc,0,90", "", " 7,0,90", "7,x,90", "7,,90", "99999999999,0,1"}) {
        try {
            WriteSensorRecordLine(out, line, 7, times);
            ADD_FAILURE() << "no error for " << line;
        } catch (const EConvertError& error) {
            EXPECT_NE(std::string(error.what()).find("is not a valid integer value"),
                      std::string::npos);
        }
    }
    // None of the failing lines left any text behind.
    EXPECT_EQ(out, "");
}

TEST(ExportsTest, TimeTextsAreRecordTimeToText)
{
    // The text kept for a minute must never show in place of the time's own.
    const TFormatSettings settings = DefaultFormatSettings();
    // The formats show only seconds, seconds twice, milliseconds, a date alone, or "ss" as quoted
    // literal text next to real seconds. In each of them a text kept for a whole minute would show
    // the wrong seconds.
    for (const std::string& format :
         {TimeFormat, std::string("s"), std::string("ss ss"), std::string("hh:nn:ss.zzz"),
          std::string("dd/mm/yyyy"), std::string("\"ss\" ss")}) {
        TRecordTimeTexts times(format, settings);
        std::vector<std::int64_t> seconds;
        // Seconds -130 to 129 cross minute edges on both sides of time 0. The extra values add the
        // edges of the first day, 365 days less one second (31535999), and the 32-bit limits.
        for (std::int64_t t = -130; t < 130; ++t)
            seconds.push_back(t);
        for (const std::int64_t t : {86399LL, 86400LL, 31535999LL, 2147483647LL, -2147483648LL,
                                     59LL, 0LL, 3600LL, 3659LL, 61LL})
            seconds.push_back(t);
        for (const std::int64_t t : seconds) {
            const auto value = static_cast<std::int32_t>(t);
            // RecordTimeToText works out each text afresh, so it is the reference for the cached
            // Text.
            ASSERT_EQ(times.Text(value), RecordTimeToText(format, value, settings))
                << format << " at " << t;
        }
    }
}

TEST(ExportsTest, TimeTextsKeptAcrossSecondsMinutesHoursAndDays)
{
    // Walks through the times where a text kept for a minute or an hour
    // could show in place of the time's own, in formats where the minutes
    // or seconds can and cannot be put in by hand.
    const TFormatSettings settings = DefaultFormatSettings();
    struct TWalk {
        const char* What;
        std::vector<std::int64_t> Seconds;
    };
    // The walks go backwards, repeat seconds and jump between hours, so the cache must notice each
    // time it leaves the minute or hour whose text it holds.
    std::vector<TWalk> walks = {
        {"seconds and minutes over an hour", {3598, 3599, 3600, 3601, 3659, 3660, 7199, 7200}},
        {"a day ends", {86399, 86400, 86399, 172799, 172800, 86340, 86460}},
        {"time 0 and before it", {0, -1, 0, -60, -61, -3600, -3601, 59, 60, -86400, -86401}},
        {"clock set back in the hour and across it",
         {7000, 6999, 6600, 6540, 3600, 3599, 7000, 7260, 7259}},
        {"back to an hour left before", {36000, 39599, 39600, 36060, 36000, 36059}},
        {"32-bit limits",
         {2147483647, 2147483646, 2147483600, 2147482800, -2147483648, -2147483647, -2147483588,
          2147483647}},
    };
    // Every second of the two hours around a midnight, then the same
    // seconds in steps of 61 and 3599, so that each minute and hour is
    // entered at some second other than its first.
    TWalk dense{"around a midnight", {}};
    // Steps of 61 and 3599 enter most minutes and hours at a second other than their first.
    for (const std::int64_t step : {1, 61, 3599})
        for (std::int64_t t = 86400 - 3600; t < 86400 + 3600; t += step)
            dense.Seconds.push_back(t);
    walks.push_back(dense);

    // These formats cover a single-digit minute, minutes shown twice, seconds around an hour, "mm"
    // as minutes and then as month, and literal text over 32 bytes.
    for (const std::string& format :
         {TimeFormat, std::string("hh:nn:ss.zzz"), std::string("hh:n:ss"),
          std::string("nn:ss nn"), std::string("ss hh:ss"), std::string("hh:mm dd/mm/yy"),
          std::string("yyyy-mm-dd hh:nn:ss 'and a text longer than 32 bytes'")}) {
        for (const TWalk& walk : walks) {
            // Three caches: one fed numbers, one fed decimal text, and one that takes turns
            // between the two.
            TRecordTimeTexts times(format, settings);
            TRecordTimeTexts fields(format, settings);
            // Both ways in turn: a field seen before, after another time.
            TRecordTimeTexts mixed(format, settings);
            // Starting at the first second means the first mixed lookup asks for the same second
            // in both forms.
            std::int64_t before = walk.Seconds.front();
            for (const std::int64_t t : walk.Seconds) {
                const auto value = static_cast<std::int32_t>(t);
                const std::string expected = RecordTimeToText(format, value, settings);
                ASSERT_EQ(times.Text(value), expected) << format << ", " << walk.What << ": " << t;
                ASSERT_EQ(fields.FieldText(std::to_string(t)), expected)
                    << format << ", " << walk.What << ": " << t;
                // The previous second, asked again as text, must not leave its own text in place
                // for the number that follows.
                ASSERT_EQ(mixed.FieldText(std::to_string(before)),
                          RecordTimeToText(format, static_cast<std::int32_t>(before), settings))
                    << format << ", " << walk.What << ": " << before << " after " << t;
                ASSERT_EQ(mixed.Text(value), expected) << format << ", " << walk.What << ": " << t;
                before = t;
            }
        }
    }
}

TEST(ExportsTest, TimeFieldTexts)
{
    // The same field written otherwise gives the same time; a field that
    // is no number raises an error and leaves nothing kept behind.
    const TFormatSettings settings = DefaultFormatSettings();
    // One cache serves every case, so a failing field must leave nothing that changes a later
    // answer. "61" after "61x" checks this.
    TRecordTimeTexts times(TimeFormat, settings);
    struct TCase {
        std::string Field;
        std::string Text; // "" for an error
    };
    // A field written with leading zeros or a plus sign means the same second. 2147483648 and
    // -2147483649 lie outside 32 bits and raise an error. Fields that differ from the one before
    // only in their last digits must still read in full.
    const std::vector<TCase> cases = {
        {"60", "00:01:00 18/Feb/82"},
        {"060", "00:01:00 18/Feb/82"},
        {"+60", "00:01:00 18/Feb/82"},
        {"61", "00:01:01 18/Feb/82"},
        {"61x", ""},
        {"61", "00:01:01 18/Feb/82"},
        {"", ""},
        {"0", "00:00:00 18/Feb/82"},
        {"2147483648", ""},
        {"2147483647", RecordTimeToText(TimeFormat, 2147483647, settings)},
        {"-2147483648", RecordTimeToText(TimeFormat, -2147483648LL, settings)},
        {"-2147483649", ""},
        {"-2147483648", RecordTimeToText(TimeFormat, -2147483648LL, settings)},
        {"-1", "23:59:59 17/Feb/82"},
        // The next second's field differs in its last digits only.
        {"1326787299", RecordTimeToText(TimeFormat, 1326787299, settings)},
        {"1326787300", RecordTimeToText(TimeFormat, 1326787300, settings)},
        {"1326787301", RecordTimeToText(TimeFormat, 1326787301, settings)},
        {"1326787359", RecordTimeToText(TimeFormat, 1326787359, settings)},
        {"1326787300", RecordTimeToText(TimeFormat, 1326787300, settings)},
        {"13267873x1", ""},
        {"13267873 1", ""},
        {"1326787301", RecordTimeToText(TimeFormat, 1326787301, settings)},
        {"2147483599", RecordTimeToText(TimeFormat, 2147483599, settings)},
        {"2147483647", RecordTimeToText(TimeFormat, 2147483647, settings)},
        {"2147483648", ""},
        {"2147483699", ""},
        {"2147483600", RecordTimeToText(TimeFormat, 2147483600, settings)},
        {"-61", "23:58:59 17/Feb/82"},
        {"-62", "23:58:58 17/Feb/82"},
        {"+61", "00:01:01 18/Feb/82"},
        {"+62", "00:01:02 18/Feb/82"},
        {"-62", "23:58:58 17/Feb/82"},
        {"61", "00:01:01 18/Feb/82"},
        {"7", "00:00:07 18/Feb/82"},
        {"8", "00:00:08 18/Feb/82"},
        {"08", "00:00:08 18/Feb/82"},
        {"19", "00:00:19 18/Feb/82"},
        {"1x", ""},
        {"20", "00:00:20 18/Feb/82"},
        {"x0", ""},
        {"0000000000000000061", "00:01:01 18/Feb/82"},
        {"0000000000000000062", "00:01:02 18/Feb/82"},
    };
    for (const TCase& c : cases) {
        if (c.Text.empty()) {
            // A field that is no number must throw, and the next case checks that the cache still
            // answers correctly after it.
            EXPECT_THROW(times.FieldText(c.Field), EConvertError) << c.Field;
            continue;
        }
        EXPECT_EQ(times.FieldText(c.Field), c.Text) << c.Field;
    }
}

TEST(ExportsTest, OneSensorsRawData)
{
    TTempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    WriteRecordFile(folder / "survey.crf", Survey);
    // An existing file is replaced, not appended to.
    WriteRecordFile(folder / "out.csv", {"old content that is longer than the new one"});
    std::vector<std::string> started;
    std::vector<std::string> finished;
    TRawExportEvents events;
    // OnStart gets the whole target list, and OnFinished gets each target as it is done.
    events.OnStart = [&](const std::vector<TRawExportTarget>& targets) {
        for (const auto& target : targets)
            started.push_back(target.FileName);
    };
    events.OnFinished = [&](const TRawExportTarget& target) { finished.push_back(target.FileName); };
    ExportRawData(folder / "survey.crf", {{folder / "out.csv", 7}}, TimeFormat,
                  DefaultFormatSettings(), events);
    EXPECT_EQ(ReadFileBytes(folder / "out.csv"), Sensor7);
    EXPECT_EQ(started, std::vector<std::string>{folder / "out.csv"});
    EXPECT_EQ(finished, std::vector<std::string>{folder / "out.csv"});

    // A sensor without lines gets the first and the last line only.
    Export(folder / "survey.crf", {{folder / "none.csv", 55}});
    EXPECT_EQ(ReadFileBytes(folder / "none.csv"),
              "Time,RSSI,IDno=55,\r\n****END OF DATA****\r\n");
}

TEST(ExportsTest, AllSensorsInOnePassAsOneAtATime)
{
    TTempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    std::vector<std::string> lines = Survey;
    // This adds 20000 lines for 37 sensors, 1000 to 1036, at times from 100000 upwards, with RSSI
    // values of i % 200.
    for (int i = 0; i < 20000; ++i)
        lines.push_back(std::to_string(1000 + i % 37) + "," + std::to_string(100000 + i) + ","
                        + std::to_string(i % 200) + ",False,False,0,,");
    WriteRecordFile(folder / "survey.crf", lines);

    // The IDs mix sensors in Survey (100, 7 and 2), one with no lines (55), and the 37 generated
    // ones.
    std::vector<std::int32_t> ids = {100, 7, 2, 55};
    for (int id = 1000; id < 1037; ++id)
        ids.push_back(id);
    std::vector<std::string> finished;
    TRawExportEvents events;
    events.OnFinished = [&](const TRawExportTarget& target) { finished.push_back(target.FileName); };
    const auto targets = SensorExportTargets(folder.Path(), ids);
    // Small buffers, written out many times over.
    ExportRawData(folder / "survey.crf", targets, TimeFormat, DefaultFormatSettings(), events, 4096);

    // OnFinished fires once for each target, in target order.
    ASSERT_EQ(finished.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(finished[i], targets[i].FileName);
        // Each file from the shared pass must match an export of that sensor on its own.
        Export(folder / "survey.crf", {{folder / "single.csv", ids[i]}});
        EXPECT_EQ(ReadFileBytes(targets[i].FileName), ReadFileBytes(folder / "single.csv"))
            << targets[i].FileName;
    }
    EXPECT_EQ(ReadFileBytes(folder / "Sensor7Export.csv"), Sensor7);
}

TEST(ExportsTest, ThousandsOfSensorsWithFewDescriptors)
{
    TTempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    std::vector<std::string> lines;
    std::vector<std::int32_t> ids;
    for (int id = 1; id <= 3000; ++id) {
        ids.push_back(id);
        // Each of the 3000 sensors has one line at second 60, with RSSI id % 200.
        lines.push_back(std::to_string(id) + ",60," + std::to_string(id % 200));
    }
    WriteRecordFile(folder / "survey.crf", lines);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    // With at most 64 open descriptors, the 3000 targets can only succeed if they are not all held
    // open together.
    few.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    // A flag instead of an ASSERT inside the try, so the limit is put back before any early return
    // could leave it at 64 for later tests.
    bool exported = true;
    try {
        Export(folder / "survey.crf", SensorExportTargets(folder.Path(), ids));
    } catch (const std::exception& error) {
        exported = false;
        ADD_FAILURE() << error.what();
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(exported);
    // 2999 % 200 gives the RSSI of 199.
    EXPECT_EQ(ReadFileBytes(folder / "Sensor2999Export.csv"),
              "Time,RSSI,IDno=2999,\r\n00:01:00 18/Feb/82,199,\r\n****END OF DATA****\r\n");
}

TEST(ExportsTest, BadLineStopsTheExportAndNamesTheFiles)
{
    TTempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    struct TCase {
        std::string BadLine;
        std::string Message;
    };
    // Field 0 is read on every line; field 1 on the exported sensor's only.
    const std::vector<TCase> cases = {
        {"x7,10,90", "Line 3 of " + (folder / "bad.crf") + ": 'x7' is not a valid integer value"},
        {"7,1O,90", "Line 3 of " + (folder / "bad.crf") + ": '1O' is not a valid integer value"},
    };
    for (const TCase& c : cases) {
        WriteRecordFile(folder / "bad.crf", {"7,0,90", "2,0,50", c.BadLine, "7,60,91"});
        // The count taken before the export shows whether every descriptor opened by the failed
        // export was closed.
        const int before = OpenDescriptors();
        const auto targets = SensorExportTargets(folder.Path(), {7, 2});
        try {
            Export(folder / "bad.crf", targets);
            ADD_FAILURE() << "no error for " << c.BadLine;
        } catch (const EConvertError& error) {
            const std::string message = error.what();
            // The message starts with the line number and the record file, and it names the
            // targets too.
            EXPECT_EQ(message.rfind(c.Message, 0), 0u) << message;
            EXPECT_NE(message.find(targets[0].FileName), std::string::npos) << message;
        }
        EXPECT_EQ(OpenDescriptors(), before);
        // No file is left half written: none was made, and nothing else
        // stands in the folder.
        EXPECT_FALSE(std::filesystem::exists(targets[0].FileName));
        EXPECT_FALSE(std::filesystem::exists(targets[1].FileName));
        // Only bad.crf stands in the folder, so no temporary file remains either.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                std::filesystem::directory_iterator{}),
                  1);
    }

    // Another sensor's line is not read past its ID.
    WriteRecordFile(folder / "bad.crf", {"7,0,90", "2,never,50"});
    Export(folder / "bad.crf", {{folder / "out.csv", 7}});
    EXPECT_EQ(ReadFileBytes(folder / "out.csv"),
              "Time,RSSI,IDno=7,\r\n00:00:00 18/Feb/82,90,\r\n****END OF DATA****\r\n");
}

TEST(ExportsTest, UnwritableTargetOrUnreadableRecordFile)
{
    TTempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    WriteRecordFile(folder / "survey.crf", Survey);
    // A directory with a target's name makes creating that file fail.
    std::filesystem::create_directory(folder / "Sensor2Export.csv");
    struct TCase {
        std::string RecordFile;
        std::vector<TRawExportTarget> Targets;
        std::string Message;
    };
    // Writes to /dev/full fail with ENOSPC (28), creating over a directory fails with EISDIR (21),
    // and a missing record file names each target that was not written.
    const std::vector<TCase> cases = {
        // A full disk: every write fails.
        {folder / "survey.crf", {{"/dev/full", 7}},
         "Cannot write /dev/full: No space left on device (error 28)"},
        {folder / "survey.crf", SensorExportTargets(folder.Path(), {7, 2}),
         "Cannot create " + (folder / "Sensor2Export.csv") + ": Is a directory (error 21)"},
        {folder / "moved.crf", {{folder / "out.csv", 7}},
         "The record file could not be read: " + (folder / "moved.crf") + "; " + (folder / "out.csv")
             + " was not written."},
    };
    for (const TCase& c : cases) {
        const int before = OpenDescriptors();
        try {
            Export(c.RecordFile, c.Targets);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const EInOutError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
        // Every failure must close all the descriptors it opened.
        EXPECT_EQ(OpenDescriptors(), before) << c.Message;
    }
}

TEST(ExportsTest, AnExportThatDoesNotFitKeepsTheOldFiles)
{
    TTempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    std::vector<std::string> lines;
    // The lines alternate between sensors 7 and 2, 200 seconds each.
    for (int i = 0; i < 200; ++i) {
        lines.push_back("7," + std::to_string(i) + ",90");
        lines.push_back("2," + std::to_string(i) + ",50");
    }
    WriteRecordFile(folder / "survey.crf", lines);
    const auto targets = SensorExportTargets(folder.Path(), {7, 2});
    // Earlier content that both files must still hold after the failed export.
    for (const TRawExportTarget& target : targets)
        std::ofstream(target.FileName, std::ios::binary) << "an earlier export\r\n";

    // Each file is about 5000 bytes; the file system takes 1000 of one.
    const int status = RunWithFileSizeLimit(1000, [&] {
        try {
            Export(folder / "survey.crf", targets);
        } catch (const EInOutError& error) {
            const std::string message = error.what();
            const bool told = message.find("File too large") != std::string::npos
                              && message.find("none of the 2 files") != std::string::npos;
            return told ? 10 : 11;
        }
        return 12;
    });
    EXPECT_EQ(status, 10);
    // The limit stops one file, yet neither is replaced, so the files are replaced only when all
    // of them are complete.
    for (const TRawExportTarget& target : targets)
        EXPECT_EQ(ReadFileBytes(target.FileName), "an earlier export\r\n");
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator{}),
              3);

    // The record file is never a target, whatever the name it is given by.
    ASSERT_EQ(::link((folder / "survey.crf").c_str(), (folder / "alias.csv").c_str()), 0);
    const std::string before = ReadFileBytes(folder / "survey.crf");
    for (const std::string& target : {folder / "alias.csv", folder / "survey.crf",
                                      folder.Path() + "/./survey.crf"}) {
        try {
            Export(folder / "survey.crf", {{folder / "out.csv", 2}, {target, 7}});
            ADD_FAILURE() << target;
        } catch (const EInOutError& error) {
            EXPECT_NE(std::string(error.what()).find("it is the record file"), std::string::npos)
                << error.what();
        }
        // The record file is unchanged and the first target was never made, so the refusal comes
        // before any file is written.
        EXPECT_EQ(ReadFileBytes(folder / "survey.crf"), before);
        EXPECT_FALSE(std::filesystem::exists(folder / "out.csv"));
    }
}

TEST(ExportsTest, StaleExportsSpareTheRecordFileAndReadOnlyFiles)
{
    TTempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // Here the record file itself has an export-style name.
    WriteRecordFile(folder / "Sensor1Export.csv", Survey);
    for (const char* name : {"Sensor2Export.csv", "Sensor55Export.csv", "other.csv"})
        WriteRecordFile(folder / name, {"old"});
    // Only SensorNExport.csv names are listed, never the record file, and other.csv does not
    // match. They are sorted because the order in which they are found is not fixed.
    auto stale = StaleSensorExports(folder.Path(), folder / "Sensor1Export.csv");
    std::sort(stale.begin(), stale.end());
    EXPECT_EQ(stale, (std::vector<std::string>{folder.Path() + "/Sensor2Export.csv",
                                               folder.Path() + "/Sensor55Export.csv"}));
    EXPECT_EQ(StaleExportsLine(0), "");
    EXPECT_EQ(StaleExportsLine(1), "1 existing file of this form there will be deleted or replaced.");
    EXPECT_EQ(StaleExportsLine(2), "2 existing files of this form there will be deleted or replaced.");

    // After an export of sensor 2: Sensor55Export.csv goes, the new file
    // and the record file stay.
    const auto targets = SensorExportTargets(folder.Path(), {2});
    Export(folder / "Sensor1Export.csv", targets);
    // Deletes the listed files that are not among the targets.
    DeleteStaleSensorExports(stale, targets);
    EXPECT_FALSE(std::filesystem::exists(folder / "Sensor55Export.csv"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Sensor2Export.csv"));
    EXPECT_TRUE(std::filesystem::exists(folder / "other.csv"));
    // The record file keeps its content, which still starts with "007".
    EXPECT_EQ(ReadFileBytes(folder / "Sensor1Export.csv").substr(0, 3), "007");

    // The directory and the last extension are dropped and the new extension is added. ".hidden"
    // counts as a name with no extension.
    EXPECT_EQ(NameAfterRecordFile("/data/site 4.crf", ".csv"), "site 4.csv");
    EXPECT_EQ(NameAfterRecordFile("/data/.hidden", ".pdf"), ".hidden.pdf");
    EXPECT_EQ(NameAfterRecordFile("plain", ".pdf"), "plain.pdf");
}
