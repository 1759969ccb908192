#include "acquisition/PacketDecoder.h"
#include "acquisition/PacketEncoder.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Seven bytes as the receiver sends them.
std::string Line(std::initializer_list<int> bytes)
{
    std::array<std::uint8_t, 7> b{};
    std::size_t i = 0;
    for (int value : bytes)
        b[i++] = static_cast<std::uint8_t>(value);
    return EncodePacket({b[0], b[1], b[2], b[3], b[4], b[5], b[6]});
}

// Collects what one decoder run produces, with a clock that ticks one
// second per reading so the two readings of a line can be told apart.
struct DecoderRun {
    std::vector<std::string> log;
    std::vector<TCoverageRecord> records;
    int clockReadings = 0;
    bool failWrites = false;
    // Carries what the decoder remembers between calls besides the text.
    TReceiveBuffer state;

    void Run(std::string& buffer)
    {
        state.Text = std::move(buffer);
        struct GiveBack {
            TReceiveBuffer& state;
            std::string& buffer;
            ~GiveBack() { buffer = std::move(state.Text); }
        } giveBack{state, buffer};
        ProcessReceivedData(
            state,
            [this] { return EncodeDateTime(2024, 3, 5, 14, 7, 9 + clockReadings++); },
            [this](const std::string& line) { log.push_back(line); },
            [this](const TCoverageRecord& record) {
                if (failWrites)
                    throw EInOutError("disk full", 28);
                records.push_back(record);
            },
            DefaultFormatSettings());
    }
};

} // namespace

TEST(PacketDecoder, NibblesAndBcd)
{
    EXPECT_EQ(NibblePairToByte("?0", 1), 15);
    EXPECT_EQ(NibblePairToByte("A0", 1), 1);
    EXPECT_EQ(NibblePairToByte("52:5", 3), 90);
    EXPECT_EQ(BcdToByte(0x45), 45);
    EXPECT_EQ(BcdToByte(0xFF), 165);
}

TEST(PacketDecoder, WorkedExamples)
{
    struct Case {
        const char* characters;
        const char* logText;
        int id, rssi;
        bool lowBattery, alarm;
        const char* serial;
        std::array<std::uint8_t, 6> data;
    };
    const Case cases[] = {
        {"52:50000214365", ",ID=37 ,RSSI=90 , Standard 12 Bit, Data", 37, 90, false, false, "0",
         {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF}},
        {"52:52000;;;;00", ",ID=37 ,RSSI=90 , Standard 8  Bit, Low Battery A", 37, 90, true, false,
         "0", {0xBB, 0xBB, 0x00, 0xFF, 0xFF, 0xFF}},
        {"706>10361:3254", ",ID=7  ,RSSI=199, Extended 12 Bit, Serial No=12345", 7, 199, false,
         false, "12345", {0xA1, 0x23, 0x45, 0xFF, 0xFF, 0xFF}},
        {"70040036;;0000", ",ID=7  ,RSSI=64 , Standard 12 Bit, Low Battery B", 7, 64, true, false,
         "0", {0xBB, 0x00, 0x00, 0xFF, 0xFF, 0xFF}},
        {"52:50050000000", ",ID=37 ,RSSI=90 , Standard 12 Bit, Unknown", 37, 90, false, false, "0",
         {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        const TDecodedLine d = DecodeReceivedLine(c.characters);
        EXPECT_EQ(d.LogText, c.logText) << c.characters;
        EXPECT_EQ(d.Record.ID, c.id) << c.characters;
        EXPECT_EQ(d.Record.RSSI, c.rssi) << c.characters;
        EXPECT_EQ(d.Record.LowBattery, c.lowBattery) << c.characters;
        EXPECT_EQ(d.Record.DigitalAlarm, c.alarm) << c.characters;
        EXPECT_EQ(d.Record.SerialNo, c.serial) << c.characters;
        EXPECT_EQ(d.Record.DataBytes, c.data) << c.characters;
        EXPECT_EQ(d.Record.SpareText, "") << c.characters;
    }
}

TEST(PacketDecoder, Classification)
{
    struct Case { std::string line; const char* tail; };
    const Case cases[] = {
        // Mode: bit 1 wins over bit 0; bit 2 alone is standard 12 bit.
        {Line({1, 50, 3, 0, 1, 2, 3}), ", Standard 8  Bit, Data"},
        {Line({1, 50, 1, 0, 1, 2, 3}), ", Extended 12 Bit, Data"},
        {Line({1, 50, 4, 0, 1, 2, 3}), ", Standard 12 Bit, Data"},
        // Low battery A needs Data3 = $BB unless in 8-bit mode.
        {Line({1, 50, 2, 0, 0xBB, 0xBB, 0}), ", Standard 8  Bit, Low Battery A"},
        {Line({1, 50, 0, 0, 0xBB, 0xBB, 0}), ", Standard 12 Bit, Data"},
        {Line({1, 50, 1, 0, 0xBB, 0xBB, 0}), ", Extended 12 Bit, Data"},
        {Line({1, 50, 0, 0, 0xBB, 0xBB, 0xBB}), ", Standard 12 Bit, Low Battery A"},
        {Line({1, 50, 0, 0, 0xAA, 0xAA, 0xAA}), ", Standard 12 Bit, Digital Alarm A"},
        {Line({1, 50, 2, 0, 0xAA, 0xAA, 0x00}), ", Standard 8  Bit, Digital Alarm A"},
        {Line({1, 50, 0, 99, 0xA0, 0x00, 0x07}), ", Standard 12 Bit, Serial No=7"},
        {Line({1, 50, 0, 99, 0xD0, 0x00, 0x00}), ", Standard 12 Bit, Digital Alarm B"},
        // A status packet that matches nothing ends with its mode text.
        {Line({1, 50, 0, 99, 0x10, 0x00, 0x00}), ", Standard 12 Bit"},
        {Line({1, 50, 0, 5, 0, 0, 0}), ", Standard 12 Bit, Unknown"},
    };
    for (const Case& c : cases) {
        const std::string text = DecodeReceivedLine(c.line).LogText;
        EXPECT_EQ(text.substr(text.find(", ")), c.tail) << c.line;
    }
    const TDecodedLine alarmB = DecodeReceivedLine(Line({1, 50, 0, 99, 0xD0, 0, 0}));
    EXPECT_TRUE(alarmB.Record.DigitalAlarm);
    EXPECT_EQ(alarmB.Record.SerialNo, "0");
}

TEST(PacketDecoder, RssiIsCappedAt199)
{
    EXPECT_EQ(DecodeReceivedLine(Line({1, 230, 0, 0, 0, 0, 0})).Record.RSSI, 199);
    EXPECT_EQ(DecodeReceivedLine(Line({1, 199, 0, 0, 0, 0, 0})).Record.RSSI, 199);
    EXPECT_EQ(DecodeReceivedLine(Line({1, 198, 0, 0, 0, 0, 0})).Record.RSSI, 198);
}

TEST(ProcessReceivedData, BufferWithoutLineFeedStaysUnchanged)
{
    DecoderRun run;
    std::string buffer = "52:5000021";
    run.Run(buffer);
    EXPECT_EQ(buffer, "52:5000021");
    EXPECT_TRUE(run.log.empty());
    EXPECT_TRUE(run.records.empty());
}

TEST(ProcessReceivedData, CompleteLinesAreCutPartialLineWaits)
{
    DecoderRun run;
    // A status packet with a serial number, then a data packet: the second
    // record starts again from serial 0 and cleared flags.
    std::string buffer = "706>10361:3254\r\n52:50000214365\r\n52:5";
    run.Run(buffer);
    ASSERT_EQ(run.records.size(), 2u);
    EXPECT_EQ(run.records[0].SerialNo, "12345");
    EXPECT_EQ(run.records[1].SerialNo, "0");
    EXPECT_EQ(run.records[1].ID, 37);
    EXPECT_EQ(run.log[0], "05/Mar/24 14:07:09,ID=7  ,RSSI=199, Extended 12 Bit, Serial No=12345");
    EXPECT_EQ(buffer, "52:5");

    buffer += "0000214365\n";
    run.Run(buffer);
    EXPECT_EQ(run.records.size(), 3u);
    EXPECT_EQ(buffer, "");
}

TEST(ProcessReceivedData, LogLineAndRecordCarryTheOneTimeTheTextWasReceived)
{
    // The clock steps a second at every reading and stands at a fraction
    // past the second that rounds up: a second reading, or a record time
    // rounded from the fraction, would put the record a second after its
    // log line.
    struct TCase {
        int Millisecond;
        const char* Shown;
        const char* RecordTime;
    };
    for (const TCase& c : {TCase{0, "14:07:09", "1326809229"}, TCase{600, "14:07:09", "1326809229"},
                           TCase{999, "14:07:09", "1326809229"}}) {
        SCOPED_TRACE(c.Millisecond);
        int readings = 0;
        std::vector<std::string> log;
        std::vector<TCoverageRecord> records;
        TReceiveBuffer buffer{"52:50000214365\n706>10361:3254\nshort\n52:50000214365\n"};
        ProcessReceivedData(
            buffer,
            [&] { return EncodeDateTime(2024, 3, 5, 14, 7, 9 + readings++, c.Millisecond); },
            [&](const std::string& line) { log.push_back(line); },
            [&](const TCoverageRecord& record) { records.push_back(record); },
            DefaultFormatSettings());
        EXPECT_EQ(readings, 1);
        ASSERT_EQ(log.size(), 4u);
        ASSERT_EQ(records.size(), 3u);
        for (const std::string& line : log)
            EXPECT_EQ(line.substr(0, 18), std::string("05/Mar/24 ") + c.Shown);
        for (const TCoverageRecord& record : records) {
            EXPECT_EQ(DateTimeToRecordTime(record.Time), c.RecordTime);
            // What the report shows of the record is what the log showed.
            EXPECT_EQ(RecordTimeToText("dd/mmm/yy hh:nn:ss", DateTimeToRecordSeconds(record.Time),
                                       DefaultFormatSettings()),
                      log[0].substr(0, 18));
        }
    }
}

TEST(ProcessReceivedData, FailedWriteKeepsTheLineForTheNextCall)
{
    DecoderRun run;
    std::string buffer = "52:50000214365\r\n706>10361:3254\r\n";
    run.failWrites = true;
    EXPECT_THROW(run.Run(buffer), EInOutError);
    EXPECT_EQ(buffer, "52:50000214365\r\n706>10361:3254\r\n");
    EXPECT_EQ(run.log.size(), 1u);

    run.failWrites = false;
    run.Run(buffer);
    EXPECT_EQ(buffer, "");
    ASSERT_EQ(run.records.size(), 2u);
    EXPECT_EQ(run.records[0].ID, 37);
    EXPECT_EQ(run.records[1].ID, 7);
    EXPECT_EQ(run.log.size(), 3u); // the failed line is logged again
}

TEST(ProcessReceivedData, FailureAfterGoodLinesKeepsOnlyTheRest)
{
    DecoderRun run;
    int writes = 0;
    TReceiveBuffer buffer{"52:50000214365\n706>10361:3254\n52:50050000000\n"};
    EXPECT_THROW(ProcessReceivedData(
                     buffer, [] { return EncodeDateTime(2024, 1, 1); }, [](const std::string&) {},
                     [&](const TCoverageRecord&) {
                         if (++writes == 2)
                             throw EInOutError("disk full", 28);
                     }),
                 EInOutError);
    EXPECT_EQ(buffer.Text, "706>10361:3254\n52:50050000000\n");
}

TEST(ProcessReceivedData, ShortLinesGiveNoRecord)
{
    DecoderRun run;
    std::string buffer = "\n\r\n52:5000\r\n52:50000214365\n";
    run.Run(buffer);
    EXPECT_EQ(buffer, "");
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].ID, 37);
    // Blank lines say nothing; a cut-off line is shown for what it is.
    ASSERT_EQ(run.log.size(), 2u);
    EXPECT_EQ(run.log[0], "05/Mar/24 14:07:09,Short line ignored (7 characters): 52:5000");
    EXPECT_NE(run.log[1].find("ID=37"), std::string::npos);
}

TEST(ProcessReceivedData, AnOverlongLineIsDroppedUpToItsLineFeed)
{
    DecoderRun run;
    // 100,000 bytes without a line feed, looking like a record all along:
    // no part of it may become one, however it is split across calls.
    const std::string noise = std::string(MaxPartialLineLength + 1000, '1');
    std::string buffer = noise;
    run.Run(buffer);
    EXPECT_EQ(buffer, "");
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_NE(run.log[0].find("Discarded " + std::to_string(noise.size()) + " bytes"),
              std::string::npos)
        << run.log[0];

    buffer = std::string(30000, '1');
    run.Run(buffer);
    EXPECT_EQ(buffer, "");
    EXPECT_EQ(run.log.size(), 1u); // said once, not at every call

    // The line feed ends the dropped line; the receiver's next lines decode.
    buffer = "11111111111111111\r\n52:50000214365\r\n52:5";
    run.Run(buffer);
    EXPECT_EQ(buffer, "52:5");
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].ID, 37);
    ASSERT_EQ(run.log.size(), 3u);
    EXPECT_NE(run.log[1].find("rest of that line: "
                              + std::to_string(noise.size() + 30000 + 18) + " bytes"),
              std::string::npos)
        << run.log[1];
    EXPECT_FALSE(run.state.DroppingLine);

    // The same line arriving whole, line feed included, in one call.
    DecoderRun whole;
    buffer = noise + "\n52:50000214365\n";
    whole.Run(buffer);
    ASSERT_EQ(whole.records.size(), 1u);
    EXPECT_EQ(whole.records[0].ID, 37);
    EXPECT_NE(whole.log[0].find("Discarded " + std::to_string(noise.size()) + " bytes"),
              std::string::npos)
        << whole.log[0];
}

TEST(ProcessReceivedData, NothingReceivedBeforeAStartSurvivesIt)
{
    struct Case {
        TReceiveBuffer buffer;
        const char* said;
    };
    const Case cases[] = {
        {{""}, ""},
        {{"52:50000214365\r\n\r\n706>10361:3254\r\n52:5"},
         "Dropped 3 lines and an incomplete line of 4 bytes received before this test"},
        {{"52:5"}, "Dropped an incomplete line of 4 bytes received before this test"},
        {{"52:50000214365\n"}, "Dropped 1 line received before this test"},
        // A test stopped while an overlong line was being dropped: its
        // dropping ends here, with or without the rest of it received.
        {{"", true, 70000},
         "Dropped the rest of an overlong line (70000 bytes in all) received before this test"},
        {{"tail\n52:50000214365\n52", true, 70000},
         "Dropped the rest of an overlong line (70004 bytes in all) and 1 line and an "
         "incomplete line of 2 bytes received before this test"},
    };
    for (const Case& c : cases) {
        TReceiveBuffer buffer = c.buffer;
        SCOPED_TRACE(buffer.Text);
        EXPECT_EQ(DiscardReceivedText(buffer), c.said);
        EXPECT_EQ(buffer.Text, "");
        EXPECT_FALSE(buffer.DroppingLine);
        EXPECT_EQ(buffer.DroppedBytes, 0u);

        // The next test's first line is decoded, and decoded alone.
        DecoderRun next;
        next.state = buffer;
        std::string first = "52:50000214365\r\n";
        next.Run(first);
        ASSERT_EQ(next.records.size(), 1u);
        EXPECT_EQ(next.records[0].ID, 37);
        EXPECT_EQ(next.records[0].RSSI, 90);
    }
}
