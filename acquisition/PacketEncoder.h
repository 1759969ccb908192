#pragma once

// Encoding of receiver lines, the inverse of the decoder: seven bytes become
// fourteen characters, two per byte, the LOW four bits first, each character
// being '0' plus its four-bit value ("0".."9", ":" ";" "<" "=" ">" "?").
// This is what the receiver sends, so the simulator and the tests produce
// exactly the text that DecodeReceivedLine reads.

#include <cstdint>
#include <string>

// Packet types the receiver reports.
constexpr std::uint8_t DataPacketType = 0;
constexpr std::uint8_t StatusPacketType = 99;

// A status packet carries the serial number in Data1's low four bits (ten
// thousands) and two BCD bytes, so larger numbers cannot be sent.
constexpr int MaxSerialNumber = 15 * 10000 + 9999;

// The seven bytes of one received transmission, in line order.
struct TReceiverPacket {
    std::uint8_t ID = 0;
    // As reported by the receiver; the decoder caps it at 199.
    std::uint8_t RSSI = 0;
    std::uint8_t PacketFlags = 0;
    std::uint8_t PacketType = DataPacketType;
    std::uint8_t Data1 = 0;
    std::uint8_t Data2 = 0;
    std::uint8_t Data3 = 0;

    friend bool operator==(const TReceiverPacket&, const TReceiverPacket&) = default;
};

// Two characters for one byte: the low four bits first.
std::string ByteToNibblePair(std::uint8_t value);

// The fourteen characters of a packet, without a line break.
std::string EncodePacket(const TReceiverPacket& packet);

// The receiver's whole line: the fourteen characters, CR and LF.
std::string EncodeReceiverLine(const TReceiverPacket& packet);

// Two BCD digits for 0..99 (the inverse of BcdToByte); other values raise
// std::out_of_range.
std::uint8_t ByteToBcd(int value);

// A status packet announcing serialNumber (0..MaxSerialNumber, otherwise
// std::out_of_range): Data1 = $A0 plus the ten thousands, Data2 and Data3
// the remaining four digits in BCD.
TReceiverPacket SerialNumberPacket(std::uint8_t id, std::uint8_t rssi, std::uint8_t flags,
                                   int serialNumber);
