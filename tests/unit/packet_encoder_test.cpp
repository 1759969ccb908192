/*
 * Checks the receiver packet encoder against the decoder. Each byte becomes two characters, and
 * each packet becomes a fixed 14-character text. Sent as a line, that text decodes back to the
 * same ID, capped RSSI, flags, serial number and data bytes. The file also pins the BCD
 * conversions and the range of serial numbers a serial-number packet accepts.
 */
#include "acquisition/PacketDecoder.h"
#include "acquisition/PacketEncoder.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(PacketEncoder, EveryByteRoundTripsThroughTheCharacterPair)
{
    // All 256 values are tried: each must give two characters in the 16-character range '0' to '?'
    // and come back unchanged.
    for (int value = 0; value <= 255; ++value) {
        const std::string pair = ByteToNibblePair(static_cast<std::uint8_t>(value));
        ASSERT_EQ(pair.size(), 2u);
        for (char c : pair)
            EXPECT_TRUE(c >= '0' && c <= '?') << value;
        EXPECT_EQ(NibblePairToByte(pair, 1), value);
    }
    // The low nibble comes first, so 0x25 gives '5' then '2', and 0xFF gives two '?'.
    EXPECT_EQ(ByteToNibblePair(0x25), "52");
    EXPECT_EQ(ByteToNibblePair(0xFF), "??");
}

TEST(PacketEncoder, PacketsRoundTripThroughTheDecoder)
{
    struct Case {
        const char* name;
        TReceiverPacket packet;
        const char* characters; // nullptr: not pinned, only decoded
        const char* logText;
        bool lowBattery;
        bool digitalAlarm;
        const char* serialNo;
        int rssi;
    };
    // The log texts show the third packet field choosing the format: 0 is standard 12 bit, 1 is
    // extended 12 bit and 2 is standard 8 bit. An RSSI above 199 is reported as 199, as with 230
    // and 255.
    const Case cases[] = {
        {"data", {37, 90, 0, 0, 0x12, 0x34, 0x56}, "52:50000214365",
         ",ID=37 ,RSSI=90 , Standard 12 Bit, Data", false, false, "0", 90},
        {"low battery A, 8 bit", {37, 90, 2, 0, 0xBB, 0xBB, 0x00}, "52:52000;;;;00",
         ",ID=37 ,RSSI=90 , Standard 8  Bit, Low Battery A", true, false, "0", 90},
        {"low battery A, 12 bit", {5, 120, 0, 0, 0xBB, 0xBB, 0xBB}, nullptr,
         ",ID=5  ,RSSI=120, Standard 12 Bit, Low Battery A", true, false, "0", 120},
        {"digital alarm A", {200, 45, 1, 0, 0xAA, 0xAA, 0xAA}, nullptr,
         ",ID=200,RSSI=45 , Extended 12 Bit, Digital Alarm A", false, true, "0", 45},
        {"serial number, RSSI above the cap", SerialNumberPacket(7, 230, 1, 12345),
         "706>10361:3254", ",ID=7  ,RSSI=199, Extended 12 Bit, Serial No=12345", false, false,
         "12345", 199},
        {"largest serial number", SerialNumberPacket(255, 199, 0, MaxSerialNumber), "??7<0036?:9999",
         ",ID=255,RSSI=199, Standard 12 Bit, Serial No=159999", false, false, "159999", 199},
        {"serial number 7", SerialNumberPacket(1, 40, 0, 7), nullptr,
         ",ID=1  ,RSSI=40 , Standard 12 Bit, Serial No=7", false, false, "7", 40},
        {"low battery B", {7, 64, 0, 99, 0xBB, 0x00, 0x00}, "70040036;;0000",
         ",ID=7  ,RSSI=64 , Standard 12 Bit, Low Battery B", true, false, "0", 64},
        {"digital alarm B", {18, 255, 2, 99, 0xD0, 0x00, 0x00}, nullptr,
         ",ID=18 ,RSSI=199, Standard 8  Bit, Digital Alarm B", false, true, "0", 199},
        {"unknown type", {37, 90, 0, 5, 0, 0, 0}, "52:50050000000",
         ",ID=37 ,RSSI=90 , Standard 12 Bit, Unknown", false, false, "0", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = EncodePacket(c.packet);
        ASSERT_EQ(text.size(), 14u);
        if (c.characters) {
            EXPECT_EQ(text, c.characters);
        }
        // The receiver line is the same text ended by CR LF, and it is this line that the decoder
        // is fed.
        EXPECT_EQ(EncodeReceiverLine(c.packet), text + "\r\n");

        const TDecodedLine decoded = DecodeReceivedLine(EncodeReceiverLine(c.packet));
        EXPECT_EQ(decoded.LogText, c.logText);
        const TCoverageRecord& record = decoded.Record;
        EXPECT_EQ(record.ID, c.packet.ID);
        EXPECT_EQ(record.RSSI, c.rssi);
        EXPECT_EQ(record.LowBattery, c.lowBattery);
        EXPECT_EQ(record.DigitalAlarm, c.digitalAlarm);
        EXPECT_EQ(record.SerialNo, c.serialNo);
        // The record holds six data bytes: the packet's three, then three 0xFF.
        const std::array<std::uint8_t, 6> dataBytes{c.packet.Data1, c.packet.Data2,
                                                    c.packet.Data3, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(record.DataBytes, dataBytes);
    }
}

TEST(PacketEncoder, BcdAndSerialNumberLimits)
{
    for (int value = 0; value <= 99; ++value)
        EXPECT_EQ(BcdToByte(ByteToBcd(value)), value);
    // This is packed BCD, so 45 becomes 0x45. Only 0 to 99 are accepted; anything else throws
    // out_of_range.
    EXPECT_EQ(ByteToBcd(45), 0x45);
    EXPECT_THROW(ByteToBcd(100), std::out_of_range);
    EXPECT_THROW(ByteToBcd(-1), std::out_of_range);

    // Serial number 0 still gives a nonzero first data byte, 0xA0. Serials below zero or above
    // MaxSerialNumber throw.
    const TReceiverPacket zero = SerialNumberPacket(3, 50, 0, 0);
    EXPECT_EQ(zero.Data1, 0xA0);
    EXPECT_EQ(zero.Data2, 0x00);
    EXPECT_EQ(zero.Data3, 0x00);
    EXPECT_THROW(SerialNumberPacket(3, 50, 0, MaxSerialNumber + 1), std::out_of_range);
    EXPECT_THROW(SerialNumberPacket(3, 50, 0, -1), std::out_of_range);
}
