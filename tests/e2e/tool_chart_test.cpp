// telmora-cli chart from the outside, with no display and no Qt settings:
// the PNG, the one-page landscape PDF and the CSV it writes, a sensor that
// is not in the file, and what it says about bad options and missing files.

#include "testing/PdfText.h"
#include "testing/RunCli.h"
#include "testing/TempFolder.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::PdfText;

// Splits on CR LF pairs only, so a lone LF stays inside a line. A final CR LF adds no empty last
// line, because the loop stops once start reaches the size. For example, "a\r\nb\r\n" gives "a"
// and "b", while empty text gives no lines.
std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // When no CR LF is left, substr with npos takes the rest of the text as the last line.
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        // Skips both characters of the CR LF pair.
        start = end + 2;
    }
    return lines;
}

// Width and height from a PNG's header; 0 x 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes)
{
    // The header needs 24 bytes: an 8-byte signature, a 4-byte chunk length, the chunk type at
    // offset 12, then width at 16 and height at 20. A shorter string, or one with a different
    // signature or first chunk, counts as no PNG.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // Reads four bytes as a big-endian number. The cast to unsigned char keeps high bytes from
    // sign-extending; for example, bytes 00 00 03 20 give 800.
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

// Each test gets a fresh temporary folder with survey.crf written into it, and records holds the
// path of that file.
class ToolChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any run if the folder could not be made.
        ASSERT_TRUE(temp.IsValid());
        records = Write("survey.crf", Survey);
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return temp.Write(name, bytes);
    }

    // Takes args by value so that putting the subcommand in front does not change the caller's
    // vector.
    TCliResult Chart(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "chart");
        return RunCli(TELMORA_CLI, folder, args);
    }

    // Sensor 123: RSSI 5, 7, 8 (bin 0) and 15 (bin 1); intervals 40, 45,
    // 40 s (bin 1). Sensor 77: one line, so no interval.
    static constexpr const char* Survey = "123,1000,5,False,False,0,,x\r\n"
                                          "77,1010,150,False,False,0,,x\r\n"
                                          "123,1040,7,False,False,0,,x\r\n"
                                          "123,1085,8,False,False,0,,x\r\n"
                                          "123,1125,15,False,False,0,,x\r\n";

    TTempFolder temp{"telmora-cli-chart"};
    // Members are built in declaration order, so folder must come after temp, whose Path() it
    // reads.
    const std::string folder = temp.Path();
    // Set in SetUp and passed as the record file to every chart run.
    std::string records;
};

} // namespace

TEST_F(ToolChartTest, WritesPngPdfAndCsvOfTheSameChart)
{
    const std::string png = folder + "/rssi.png";
    const std::string pdf = folder + "/rssi.pdf";
    const std::string csv = folder + "/rssi.csv";
    const TCliResult result =
        Chart({records, "--sensor", "123", "--kind", "rssi", "--png", png, "--pdf", pdf, "--csv", csv});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // When output files are given, nothing goes to standard output.
    EXPECT_EQ(result.Out, "");

    const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(csv));
    // One title line plus 20 bins. RSSI bins are 10 wide, from 0-9 up to 180-189, and the last
    // bin, 190+, is open.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "RSSI Distribution for ID=123");
    // Readings 5, 7 and 8 fall in bin 0: 3 of 4 is 75.00 %, and 15 alone in 10-19 is 25.00 %.
    EXPECT_EQ(lines[1], "0-9,3,75.00");
    EXPECT_EQ(lines[2], "10-19,1,25.00");
    EXPECT_EQ(lines[20], "190+,0,0.00");

    // Only lower bounds are checked, so any larger image size passes.
    const auto [width, height] = PngSize(ReadFileBytes(png));
    EXPECT_GE(width, 800u);
    EXPECT_GE(height, 500u);

    const std::string pdfBytes = ReadFileBytes(pdf);
    // rfind at position 0 tests only whether the bytes start with the PDF marker.
    ASSERT_EQ(pdfBytes.rfind("%PDF", 0), 0u);
    std::smatch box;
    // Captures the width and height of the first MediaBox whose origin is 0 0; a landscape page
    // has width greater than height.
    ASSERT_TRUE(std::regex_search(pdfBytes, box, std::regex(R"(/MediaBox \[\s*0 0 ([0-9.]+) ([0-9.]+)\s*\])")));
    EXPECT_GT(std::stod(box[1]), std::stod(box[2])) << "landscape";
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("RSSI Distribution for ID=123"), std::string::npos) << text;
    EXPECT_NE(text.find("Readings (%)"), std::string::npos) << text;
    // Sensor 123 has readings, so the empty-chart text must not appear.
    EXPECT_EQ(text.find("No data"), std::string::npos) << text;
    // One page: pdftotext ends each page with a form feed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << text;
}

TEST_F(ToolChartTest, IntervalsAndOptionsReachTheLoader)
{
    // Without an output file the numbers go to standard output.
    TCliResult result = Chart({records, "--sensor", "123", "--kind", "interval"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Lines on standard output end in a bare LF, because the expected strings carry no CR.
    std::istringstream out(result.Out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    // Interval bins are 30 s wide, 0-29 s up to 570-599 s: 20 bins after the title.
    ASSERT_EQ(lines.size(), 21u) << result.Out;
    EXPECT_EQ(lines[0], "Tx interval Distribution for ID=123");
    EXPECT_EQ(lines[1], "0-29 s,0,0.00");
    // All three intervals, 1040-1000=40, 1085-1040=45 and 1125-1085=40, land in 30-59 s, which is
    // 100 %.
    EXPECT_EQ(lines[2], "30-59 s,3,100.00");
    EXPECT_EQ(lines[20], "570-599 s,0,0.00");

    // A gap threshold leaves the histogram alone; counting repeats does not
    // matter here either. Both must be taken.
    result = Chart({records, "--sensor", "123", "--kind", "interval", "--gap", "30", "--ignore-repeats", "off"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Status 0 shows both options were accepted, and the bin is checked unchanged.
    EXPECT_NE(result.Out.find("30-59 s,3,100.00"), std::string::npos) << result.Out;
}

TEST_F(ToolChartTest, SensorWithoutDataChartsNoData)
{
    // 77 has one line (no interval); 5 is not in the file at all.
    for (const auto& [sensor, kind] : {std::pair{"77", "interval"}, std::pair{"5", "rssi"}}) {
        // The same output names are used for both cases, so the second run writes over the first.
        const std::string pdf = folder + "/empty.pdf";
        const std::string png = folder + "/empty.png";
        const std::string csv = folder + "/empty.csv";
        const TCliResult result =
            Chart({records, "--sensor", sensor, "--kind", kind, "--pdf", pdf, "--png", png, "--csv", csv});
        ASSERT_EQ(result.Status, 0) << result.Err;
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find("No data"), std::string::npos) << sensor << ": " << text;
        // The title names the sensor even when it has no data.
        EXPECT_NE(text.find(std::string("for ID=") + sensor), std::string::npos) << text;
        // An empty chart is still drawn at full size.
        EXPECT_GE(PngSize(ReadFileBytes(png)).first, 800u);
        const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(csv));
        ASSERT_EQ(lines.size(), 21u);
        // Each bin line, from the first after the title, must end ",0,0.00"; substr from the first
        // comma drops the bin's label.
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(lines[i].find(',')), ",0,0.00") << lines[i];
    }
    // The user hears that the sensor is not in the file.
    const TCliResult missing = Chart({records, "--sensor", "5", "--kind", "rssi"});
    // Only the message is checked here, not the status.
    EXPECT_NE(missing.Err.find("sensor 5 is not in"), std::string::npos) << missing.Err;
}

TEST_F(ToolChartTest, BadOptionsAreUsageErrors)
{
    // Each case is expected to end with status 2 and the usage text on standard error.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {records},
        {records, "--sensor", "123"},
        {records, "--kind", "rssi"},
        {records, "--sensor", "abc", "--kind", "rssi"},
        {records, "--sensor", "123", "--kind", "gaps"},
        {records, "--sensor", "123", "--kind", "rssi", "--png"},
        {records, "--sensor", "123", "--kind", "rssi", "--png", ""},
        {records, "--sensor", "123", "--kind", "rssi", "--gap", "0"},
        {records, "--sensor", "123", "--kind", "rssi", "--ignore-repeats", "maybe"},
        {records, "--sensor", "123", "--kind", "rssi", "--colour", "red"},
        {records, records, "--sensor", "123", "--kind", "rssi"},
    };
    for (const auto& args : cases) {
        const TCliResult result = Chart(args);
        // Quotes every argument so that an empty one, such as the empty --png value, shows in a
        // failure message.
        std::string shown;
        for (const std::string& arg : args)
            shown += " '" + arg + "'";
        EXPECT_EQ(result.Status, 2) << shown;
        EXPECT_NE(result.Err.find("usage:"), std::string::npos) << shown << ": " << result.Err;
    }
}

TEST_F(ToolChartTest, MissingFileOrUnwritableOutputFails)
{
    const std::string png = folder + "/never.png";
    // A missing record file gives status 1 and no PNG, so nothing is written before the file is
    // loaded.
    TCliResult result = Chart({folder + "/absent.crf", "--sensor", "1", "--kind", "rssi", "--png", png});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("absent.crf: no such file"), std::string::npos) << result.Err;
    EXPECT_FALSE(fs::exists(png));

    // For each output kind, a target in a folder that does not exist must fail with status 1 and a
    // message naming the target.
    for (const char* option : {"--png", "--pdf", "--csv"}) {
        const std::string target = folder + "/no/such/folder/chart.out";
        result = Chart({records, "--sensor", "123", "--kind", "rssi", option, target});
        EXPECT_EQ(result.Status, 1) << option;
        EXPECT_NE(result.Err.find("could not write " + target), std::string::npos) << option << ": " << result.Err;
    }
}
