/*
 * Turns a seven-byte receiver packet into the text the receiver sends and builds status packets
 * that carry a serial number. EncodeReceiverLine calls EncodePacket, which encodes each byte with
 * ByteToNibblePair in line order and so always yields fourteen characters. SerialNumberPacket
 * checks its range first, then splits the number into a ten-thousands digit in Data1 and two BCD
 * bytes built by ByteToBcd.
 */
#include "acquisition/PacketEncoder.h"

#include <stdexcept>

std::string ByteToNibblePair(std::uint8_t value)
{
    // Example: 0x5A gives ':' ('0' plus 10) and then '5', because the low four bits come first.
    return {static_cast<char>('0' + (value & 0x0F)), static_cast<char>('0' + (value >> 4))};
}

std::string EncodePacket(const TReceiverPacket& packet)
{
    std::string text;
    text.reserve(14);
    for (std::uint8_t value : {packet.ID, packet.RSSI, packet.PacketFlags, packet.PacketType,
                               packet.Data1, packet.Data2, packet.Data3})
        text += ByteToNibblePair(value);
    return text;
}

std::string EncodeReceiverLine(const TReceiverPacket& packet)
{
    return EncodePacket(packet) + "\r\n";
}

std::uint8_t ByteToBcd(int value)
{
    if (value < 0 || value > 99)
        throw std::out_of_range("BCD takes 0 to 99, not " + std::to_string(value));
    // Example: 47 gives 0x47 (4 shifted into the high four bits, 7 in the low four).
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

TReceiverPacket SerialNumberPacket(std::uint8_t id, std::uint8_t rssi, std::uint8_t flags,
                                   int serialNumber)
{
    if (serialNumber < 0 || serialNumber > MaxSerialNumber)
        throw std::out_of_range("a status packet carries serial numbers 0 to "
                                + std::to_string(MaxSerialNumber) + ", not "
                                + std::to_string(serialNumber));
    TReceiverPacket packet;
    packet.ID = id;
    packet.RSSI = rssi;
    packet.PacketFlags = flags;
    packet.PacketType = StatusPacketType;
    // Example: 123456 gives Data1 0xAC (twelve ten thousands), Data2 0x34 and Data3 0x56.
    packet.Data1 = static_cast<std::uint8_t>(0xA0 | serialNumber / 10000);
    packet.Data2 = ByteToBcd(serialNumber / 100 % 100);
    packet.Data3 = ByteToBcd(serialNumber % 100);
    return packet;
}
