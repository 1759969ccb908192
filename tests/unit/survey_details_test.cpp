/*
 * Tests the survey details file kept beside a record file: how its name is derived, how details
 * are written into and read from its [Survey] and [Criteria] sections, and how expected sensor IDs
 * are parsed from text and CSV. Writing merges into an existing file, keeping unrelated entries,
 * byte-order marks, line endings and bytes of any encoding. Reading returns whatever could be
 * understood and, when a list is given, adds one problem per unreadable entry, each starting with
 * the file name. A missing file reads as default details, while an oversized file is neither read
 * nor replaced.
 */
#include "testing/TempFolder.h"

#include "analysis/SurveyDetails.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

using IDs = std::vector<std::int32_t>;

// Gives the inclusive run from first to last; callers pass last no smaller than first, so Range(1,
// 90000) holds 90,000 IDs.
IDs Range(std::int32_t first, std::int32_t last)
{
    IDs ids(static_cast<std::size_t>(last - first + 1));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// Only a final ".crf" is replaced, as in site.b. A name without it, including one that is only
// ".crf", gets ".survey.ini" appended.
TEST(SurveyDetailsTest, FileNameStandsBesideTheRecordFile)
{
    EXPECT_EQ(SurveyDetailsFileName("/data/site-a.crf"), "/data/site-a.survey.ini");
    EXPECT_EQ(SurveyDetailsFileName("/data/site.b.crf"), "/data/site.b.survey.ini");
    EXPECT_EQ(SurveyDetailsFileName("/data/log"), "/data/log.survey.ini");
    EXPECT_EQ(SurveyDetailsFileName("/data/.crf"), "/data/.crf.survey.ini");
}

TEST(SurveyDetailsTest, OddDetailsRoundTripThroughTheFile)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    // The texts and IDs of the details, the rest left as new details have it.
    struct TTexts {
        std::string Site, Customer, Technician, Notes;
        std::vector<std::int32_t> ExpectedIDs;
        std::string Receiver = {};
        std::string ReceiverPosition = {};
        // Builds details from these texts and IDs alone, leaving Start, Criteria and Periods at
        // their defaults, so the comparison after reading also checks that those came back
        // untouched.
        TSurveyDetails Made() const
        {
            TSurveyDetails details;
            details.Site = Site;
            details.Customer = Customer;
            details.Technician = Technician;
            details.Receiver = Receiver;
            details.ReceiverPosition = ReceiverPosition;
            details.Notes = Notes;
            details.ExpectedIDs = ExpectedIDs;
            return details;
        }
    };
    struct TCase {
        const char* Name;
        TTexts Texts;
    };
    TTexts many;
    many.Site = "Big site";
    // The IDs are spaced three apart with every seventh moved up by one, so none are consecutive
    // and no range can shorten the written line.
    for (std::int32_t i = 0; i < 10000; ++i)
        many.ExpectedIDs.push_back(i * 3 + (i % 7 == 0 ? 1 : 0));
    const std::vector<TCase> cases = {
        {"empty", {}},
        {"quotes", {"\"North\" yard", "O'Brien \"&\" Sons", "\"", "\"\"", {}}},
        {"line breaks in notes",
         {"Site", "", "", "First line\nsecond line\r\nthird\rfourth\n\n", {1, 2, 3}}},
        {"non-ASCII site", {"Z\xC3\xBCrich S\xC3\xBC\x64", "\xE5\x8C\x97\xE4\xBA\xAC", "Jos\xC3\xA9", "\xE2\x82\xAC 5", {}}},
        {"backslashes and escapes typed",
         {"C:\\data\\n", "\\x41 \\", "tab\there", "bell\a nul-free \x7F", {}}},
        {"blanks at the ends", {"  padded  ", " ", "", "  \n  ", {}}},
        {"equals and comment marks", {"a=b", "; not a comment", "# nor this", "[Survey]", {}}},
        {"10,000 expected IDs", many},
        {"highest ID", {"", "", "", "", {0, 2147483646, 2147483647}}},
        {"receiver and its position",
         {"Site", "", "", "", {}, "RX-2 \"blue\" s/n 40123", "Roof; mast 4 m\nfacing north = 0\xC2\xB0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case writes to the same path, so each write also replaces the previous case's
        // file.
        const std::string path = temp / "site-a.survey.ini";
        WriteSurveyDetails(path, c.Texts.Made());
        std::vector<std::string> problems;
        EXPECT_EQ(ReadSurveyDetails(path, &problems), c.Texts.Made());
        EXPECT_TRUE(problems.empty());
        // One line per key: a line break never splits a value.
        const std::string bytes = ReadFileBytes(path);
        // Eight lines: the [Survey] header plus Site, Customer, Technician, Receiver,
        // ReceiverPosition, Notes and ExpectedIDs. Start and Criteria are absent at their
        // defaults.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 8);
    }
}

TEST(SurveyDetailsTest, WritingKeepsOtherEntriesAndReplacesWhole)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp.Write("s.survey.ini", "; written by hand\n[Survey]\nSite=Old\n"
                                                       "Extra=kept\n[Other]\nKey=1\n");
    TSurveyDetails details;
    details.Site = "New";
    details.ExpectedIDs = {5, 3, 4, 3, 9};
    WriteSurveyDetails(path, details);
    // Site is replaced where it stood and Extra stays after it, while the missing keys follow the
    // section's last existing entry. Texts are quoted, and the IDs {5, 3, 4, 3, 9} are sorted,
    // merged and written as "3-5,9". The file's LF line ends are kept.
    EXPECT_EQ(ReadFileBytes(path),
              "; written by hand\n[Survey]\nSite=\"New\"\nExtra=kept\nCustomer=\"\"\n"
              "Technician=\"\"\nReceiver=\"\"\nReceiverPosition=\"\"\nNotes=\"\"\nExpectedIDs=3-5,9\n"
              "[Other]\nKey=1\n");
    EXPECT_EQ(ReadSurveyDetails(path).ExpectedIDs, (IDs{3, 4, 5, 9}));

    // A folder that cannot be written: an error naming the file, the old
    // file as it was.
    const std::string missing = temp / "no-such-folder/s.survey.ini";
    // The write fails with EInOutError and leaves no file behind.
    EXPECT_THROW(WriteSurveyDetails(missing, details), EInOutError);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A missing details file is no problem: no details.
    std::vector<std::string> problems;
    EXPECT_EQ(ReadSurveyDetails(temp / "none.survey.ini", &problems), TSurveyDetails{});
    EXPECT_TRUE(problems.empty());
}

TEST(SurveyDetailsTest, StartCriteriaAndPeriodsTravelWithTheSurvey)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp / "s.survey.ini";
    TSurveyDetails details;
    details.ExpectedIDs = {1, 2};
    ASSERT_TRUE(ParseSurveyStart("2026-03-02 07:00:00", details.Start));
    details.HaveCriteria = true;
    // The first, fourth and last values appear in the file as GapSeconds, WeakPercentile and
    // LostSeconds.
    details.Criteria = TVerdictSettings{900, 4, 90, 5, 30, 1200, 1800};
    // Each setting is a first ID, a last ID and seconds, written as "100-110:300"; a single sensor
    // is written as just "131:60".
    details.Periods = {{100, 110, 300}, {131, 131, 60}};
    WriteSurveyDetails(path, details);
    const std::string bytes = ReadFileBytes(path);
    // A file written from scratch uses CRLF line ends, and the criteria go into a [Criteria]
    // section of their own.
    for (const char* line : {"Start=\"2026-03-02 07:00:00\"\r\n", "[Criteria]\r\n", "GapSeconds=900\r\n",
                             "WeakPercentile=5\r\n", "LostSeconds=1800\r\n", "Periods=100-110:300,131:60\r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line << " in\n" << bytes;
    std::vector<std::string> problems;
    EXPECT_EQ(ReadSurveyDetails(path, &problems), details);
    EXPECT_TRUE(problems.empty());
    // With HaveCriteria set, the survey's own criteria win over the defaults passed in.
    EXPECT_EQ(SurveyCriteria(ReadSurveyDetails(path), TVerdictSettings{}), details.Criteria);
    // SetPeriodOf gives the seconds of the setting whose range holds the ID: 105 lies in 100-110,
    // so 300. Sensor 111 is in no range, so 0.
    EXPECT_EQ(SetPeriodOf(details.Periods, 105), 300);
    EXPECT_EQ(SetPeriodOf(details.Periods, 111), 0);

    // Without criteria of its own a survey is judged by the defaults given;
    // a start taken away is cleared.
    details.HaveCriteria = false;
    // A Start of -1 means no start; the key is left out of a new file and removed from an existing
    // one, as the rewrite of path below shows.
    details.Start = -1;
    const std::string fresh = temp / "fresh.survey.ini";
    WriteSurveyDetails(fresh, details);
    EXPECT_EQ(ReadFileBytes(fresh).find("Criteria"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(fresh).find("Start"), std::string::npos);
    const TVerdictSettings defaults{1200, 3, 95, 10, 35, 600, 600};
    EXPECT_EQ(SurveyCriteria(ReadSurveyDetails(fresh), defaults), defaults);
    WriteSurveyDetails(path, details);
    EXPECT_EQ(ReadSurveyDetails(path).Start, -1);

    // Edited by hand: what cannot be read is told, naming the file, and
    // the rest used.
    temp.Write("bad.survey.ini", "[Survey]\nStart=yesterday\n[Criteria]\nMinDeliveryPercent=101\n"
                                 "WeakRSSI=20\nPeriods=100-110:300,abc,7:0\n");
    const TSurveyDetails bad = ReadSurveyDetails(temp / "bad.survey.ini", &problems);
    EXPECT_EQ(bad.Start, -1);
    EXPECT_TRUE(bad.HaveCriteria);
    EXPECT_EQ(bad.Criteria.WeakRSSI, 20);
    EXPECT_EQ(bad.Criteria.MinDeliveryPercent, TVerdictSettings{}.MinDeliveryPercent);
    EXPECT_EQ(bad.Periods, (std::vector<TSensorPeriodSetting>{{100, 110, 300}}));
    ASSERT_EQ(problems.size(), 4u);
    for (const std::string& problem : problems)
        EXPECT_EQ(problem.rfind(temp / "bad.survey.ini: ", 0), 0u) << problem;
    EXPECT_NE(problems[0].find("Start 'yesterday' is not a time"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("MinDeliveryPercent=101 is outside 0 to 100"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("'abc' is not a period setting"), std::string::npos) << problems[2];
    EXPECT_NE(problems[3].find("'7:0' is not a period setting"), std::string::npos) << problems[3];
}

TEST(SurveyDetailsTest, HandEditedIDsThatCannotBeReadAreTold)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path =
        temp.Write("s.survey.ini", "[Survey]\nSite=Plain text\nExpectedIDs=1,x7,3\n");
    std::vector<std::string> problems;
    const TSurveyDetails details = ReadSurveyDetails(path, &problems);
    EXPECT_EQ(details.Site, "Plain text");
    // The bad entry is skipped and the IDs on either side are kept; an unquoted Site is read as it
    // stands.
    EXPECT_EQ(details.ExpectedIDs, (IDs{1, 3}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(path), std::string::npos);
    EXPECT_NE(problems[0].find("'x7'"), std::string::npos);
}

TEST(SurveyDetailsTest, BytesOfAnyEncodingAndAByteOrderMarkAreKept)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    // Latin-1 e-acute and u-umlaut, as an older editor saves them, behind
    // the byte-order mark of another; other entries to keep.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string original = bom + "[Survey]\r\nSite=\"Caf\xE9 M\xFCller\"\r\nExpectedIDs=7-9\r\n"
                                       "Extra=kept\r\n";
    const std::string path = temp.Write("s.survey.ini", original);
    std::vector<std::string> problems;
    TSurveyDetails details = ReadSurveyDetails(path, &problems);
    // Bytes are kept as read, with no conversion between encodings, and the mark at the start is
    // not part of the section name.
    EXPECT_EQ(details.Site, "Caf\xE9 M\xFCller");
    EXPECT_EQ(details.ExpectedIDs, (IDs{7, 8, 9}));
    EXPECT_EQ(problems, std::vector<std::string>{});

    // Written back with one text changed: the mark, the Latin-1 bytes and
    // the other entries stay as they were.
    details.Customer = "Stra\xC3\x9F" "e AG";
    WriteSurveyDetails(path, details);
    const std::string written = ReadFileBytes(path);
    // The mark stays at the very start and the CRLF line ends are kept. The new Customer key is
    // added to the section.
    EXPECT_EQ(written.substr(0, bom.size() + 8), bom + "[Survey]");
    EXPECT_NE(written.find("Site=\"Caf\xE9 M\xFCller\"\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("Customer=\"Stra\xC3\x9F" "e AG\"\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("Extra=kept\r\n"), std::string::npos);
    EXPECT_EQ(ReadSurveyDetails(path), details);
}

TEST(SurveyDetailsTest, WhatIsNotReadIsToldWithTheFileAndLine)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    struct Case {
        std::string content;
        std::vector<std::string> said; // each problem's start after the file name
        std::string site;
    };
    // Line numbers count from 1. A malformed header is reported both as an unreadable line and as
    // a missing section. Comments, blank lines and a byte-order mark raise nothing, and an empty
    // file reports no missing section either.
    const std::vector<Case> cases = {
        {"[Survey\nSite=North\n", {":1: '[Survey' cannot be read", ": there is no [Survey] section"}, ""},
        {"Site=North\n", {": there is no [Survey] section"}, ""},
        {"[Survey]\nSite=North\nthe gate is closed\n; a comment\n\n", {":3: 'the gate is closed' cannot be read"},
         "North"},
        {"\xEF\xBB\xBF[Survey]\r\nSite=North\r\n", {}, "North"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        const std::string path = temp.Write("s.survey.ini", c.content);
        std::vector<std::string> problems;
        EXPECT_EQ(ReadSurveyDetails(path, &problems).Site, c.site) << c.content;
        ASSERT_EQ(problems.size(), c.said.size()) << c.content;
        for (std::size_t i = 0; i < problems.size(); ++i)
            EXPECT_EQ(problems[i].substr(0, path.size() + c.said[i].size()), path + c.said[i]) << problems[i];
    }
}

TEST(SurveyDetailsTest, AFileLargerThanDetailsCanBeIsNeitherReadNorReplaced)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    // The quoted Site alone fills the limit, so the header, key and quotes push the file past it.
    const std::string largeContent = "[Survey]\nSite=\"" + std::string(MaxSurveyDetailsBytes, 'x') + "\"\n";
    const std::string large = temp.Write("large.survey.ini", largeContent);
    // A link to a device without end is read no further than the limit.
    const std::string endless = temp / "endless.survey.ini";
    std::filesystem::create_symlink("/dev/zero", endless);
    for (const std::string& path : {large, endless}) {
        std::vector<std::string> problems;
        EXPECT_EQ(ReadSurveyDetails(path, &problems), TSurveyDetails{});
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], "Cannot read " + path + ": it is larger than 4 MiB, too large for survey details");
        // Writing refuses such a file as well, and the check below confirms the large file is left
        // byte for byte.
        EXPECT_THROW(WriteSurveyDetails(path, TSurveyDetails{}), EInOutError);
    }
    EXPECT_EQ(ReadFileBytes(large), largeContent);
}

TEST(ExpectedIDsTest, EntriesRangesSeparatorsAndBadEntries)
{
    struct TCase {
        const char* Text;
        IDs Expected;
        std::vector<std::string> Problems;
    };
    // Entries are split at commas, blanks, tabs, line ends and semicolons; results are sorted with
    // duplicates merged. A bad entry is skipped with one problem while the rest are kept. "-5"
    // reads as a range with no first number, and "5 - 7" splits into three entries. A range is
    // left out whole when it would pass 100,000 sensors.
    const std::vector<TCase> cases = {
        {"", {}, {}},
        {"5", {5}, {}},
        {"3, 1,2", {1, 2, 3}, {}},
        {"7 8\t9\r\n10\n11;12", {7, 8, 9, 10, 11, 12}, {}},
        {"100-103", {100, 101, 102, 103}, {}},
        // The wrong way round is the same range.
        {"120-118", {118, 119, 120}, {}},
        {"4,4,3-5,5", {3, 4, 5}, {}},
        {"0,2147483647", {0, 2147483647}, {}},
        {"12a", {}, {"'12a' is not a sensor ID (a whole number from 0 to 2147483647)"}},
        {"1, -5, 2", {1, 2}, {"'-5' is not a range of sensor IDs (such as 100-120)"}},
        {"1-2-3,4", {4}, {"'1-2-3' is not a range of sensor IDs (such as 100-120)"}},
        {"2147483648", {}, {"'2147483648' is not a sensor ID (a whole number from 0 to 2147483647)"}},
        {"5 - 7", {5, 7}, {"'-' is not a range of sensor IDs (such as 100-120)"}},
        {"1,0-2000000000,3",
         {1, 3},
         {"'0-2000000000' is left out: a survey expects at most 100000 sensors"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TExpectedIDsParse parsed = ParseExpectedIDs(c.Text);
        EXPECT_EQ(parsed.IDs, c.Expected);
        EXPECT_EQ(parsed.Problems, c.Problems);
    }
}

TEST(ExpectedIDsTest, TheLimitCountsEachSensorOnce)
{
    // The same range many times is still 90,000 sensors.
    std::string text;
    // Five copies of "1-90000" make 450,000 entries but only 90,000 distinct IDs, within the
    // 100,000 limit.
    for (int i = 0; i < 5; ++i)
        text += "1-90000,";
    const TExpectedIDsParse parsed = ParseExpectedIDs(text);
    EXPECT_EQ(parsed.IDs, Range(1, 90000));
    EXPECT_TRUE(parsed.Problems.empty());
}

TEST(ExpectedIDsTest, TextOfIDsReadsBackTheSame)
{
    EXPECT_EQ(ExpectedIDsText({}), "");
    // Runs of two or more become "first-last", as 7-8 does; a lone ID stands alone, and a run
    // ending at the highest ID is written in full.
    EXPECT_EQ(ExpectedIDsText({1, 2, 3, 5, 7, 8}), "1-3,5,7-8");
    EXPECT_EQ(ExpectedIDsText({2147483646, 2147483647}), "2147483646-2147483647");
    const IDs ids = {0, 1, 2, 10, 12, 13, 2147483647};
    EXPECT_EQ(ParseExpectedIDs(ExpectedIDsText(ids)).IDs, ids);
}

TEST(ExpectedIDsTest, FirstColumnOfCsv)
{
    const TExpectedIDsParse parsed = ParseExpectedIDsCsv(
        "Sensor ID,Location\r\n101,Gate\r\n\"102\",\"Mast, north\"\r\n 103 ;x\r\n\r\n,blank\r\n"
        "104-106,Shed\nbad,Roof\n101,again");
    EXPECT_EQ(parsed.IDs, (IDs{101, 102, 103, 104, 105, 106}));
    ASSERT_EQ(parsed.Problems.size(), 1u);
    EXPECT_EQ(parsed.Problems[0],
              "'bad' is not a sensor ID (a whole number from 0 to 2147483647) (line 8)");
    // A first line with a number is data, not a title.
    EXPECT_EQ(ParseExpectedIDsCsv("7,a\n8,b\n").IDs, (IDs{7, 8}));

    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    EXPECT_EQ(ReadExpectedIDsCsv(temp.Write("ids.csv", "ID\n1\n2\n")).IDs, (IDs{1, 2}));
    // A file that cannot be opened gives no IDs and one problem naming the file.
    const TExpectedIDsParse missing = ReadExpectedIDsCsv(temp / "none.csv");
    EXPECT_TRUE(missing.IDs.empty());
    ASSERT_EQ(missing.Problems.size(), 1u);
    EXPECT_NE(missing.Problems[0].find("none.csv"), std::string::npos);
}

} // namespace
