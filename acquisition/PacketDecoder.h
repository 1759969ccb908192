#pragma once

// Decoding of receiver lines. A line carries seven bytes in its first
// fourteen characters, two characters per byte, the LOW four bits first; a
// character's value is the low four bits of its code ("0".."?" are 0..15).
// Bytes: ID, RSSI, PacketFlags, PacketType, Data1, Data2, Data3.

#include "records/Coverage.h"
#include "records/LiveLog.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

constexpr char LineDelimiter = '\n';

// Text without a line feed kept at most in the receive buffer. A receiver
// that never sends one (wrong speed, noise) loses that line instead of
// filling memory.
constexpr std::size_t MaxPartialLineLength = 64 * 1024;

// Received text not yet cut into lines. An incomplete line at its end is
// completed by later bytes, also across the end of one acquisition and the
// start of the next.
struct TReceiveBuffer {
    std::string Text;
    // The line at the front of Text lost its beginning (it grew beyond
    // MaxPartialLineLength): everything up to its line feed is dropped too,
    // so that no tail of it is ever taken for a transmission.
    bool DroppingLine = false;
    // Bytes of that line dropped so far.
    std::size_t DroppedBytes = 0;
};

// (low four bits of text[index + 1]) * 16 + low four bits of text[index];
// index counts from 1. Characters beyond the text count as value 0.
std::uint8_t NibblePairToByte(std::string_view text, int index);

// (value >> 4) * 10 + (value & 0x0F): two BCD digits as a number.
std::uint8_t BcdToByte(std::uint8_t value);

struct TDecodedLine {
    // The log text that follows the time stamp, e.g.
    // ",ID=37 ,RSSI=90 , Standard 12 Bit, Data".
    std::string LogText;
    // Everything but Time.
    TCoverageRecord Record;
};

// Decodes a line of at least fourteen characters.
TDecodedLine DecodeReceivedLine(std::string_view line);

using TRecordWriter = std::function<void(const TCoverageRecord& record)>;

// Decodes and removes every complete line at the front of receiveBuffer:
// each line gives one log line and one record handed to writeRecord, both
// with the time the text was received: clock, read once per call and cut
// to its whole second. Lines shorter than
// fourteen characters give no record; blank ones are dropped silently, the
// others logged as ignored. When writeRecord raises, the failed line stays
// at the front of the buffer for the next call and the error propagates.
// A line longer than MaxPartialLineLength is dropped whole, with a log line
// saying so. Afterwards, text without a line feed longer than that is
// dropped too, and so is the rest of that line when it arrives (one more
// log line once its line feed is seen).
void ProcessReceivedData(TReceiveBuffer& receiveBuffer, const TClock& clock, const TLogSink& log,
                         const TRecordWriter& writeRecord,
                         const TFormatSettings& formatSettings = LocaleFormatSettings());

// Empties the buffer for a new acquisition without decoding anything:
// complete lines, an incomplete last line and a line being dropped all
// belong to the acquisition before, and a partial line must not be joined
// to the new one's first bytes. Returns the log text that says what was
// dropped ("Dropped 2 lines and an incomplete line of 4 bytes received
// before this test"), or "" when the buffer held nothing.
std::string DiscardReceivedText(TReceiveBuffer& receiveBuffer);
