#include "acquisition/PacketDecoder.h"

#include "acquisition/ReceiverLine.h"
#include "records/SummaryLimits.h"

#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t PacketLength = 14;
constexpr std::uint8_t StatusPacket = 99;
const std::string NoLineFeedText = " bytes received without a line feed (is the receiver on this port, at "
                                   + std::to_string(ReceiverBaudRate) + " baud?)";

std::uint8_t LowNibble(std::string_view text, int position)
{
    if (position < 1 || static_cast<std::size_t>(position) > text.size())
        return 0;
    return static_cast<std::uint8_t>(text[static_cast<std::size_t>(position - 1)]) & 0x0F;
}

std::string ModeText(std::uint8_t flags)
{
    if (flags & 0x02)
        return "Standard 8  Bit";
    if (flags & 0x01)
        return "Extended 12 Bit";
    return "Standard 12 Bit";
}

// Blank lines (nothing but a carriage return) come from stray line breaks
// and say nothing; other short lines point at a line fault worth showing.
bool IsBlankLine(std::string_view line)
{
    return line.empty() || line == "\r";
}

std::string ShortLineLogText(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string shown;
    for (char c : line)
        shown += (c >= 32 && c <= 126) ? c : '.';
    return ",Short line ignored (" + std::to_string(line.size()) + " characters): " + shown;
}

} // namespace

std::uint8_t NibblePairToByte(std::string_view text, int index)
{
    return static_cast<std::uint8_t>(LowNibble(text, index + 1) * 16 + LowNibble(text, index));
}

std::uint8_t BcdToByte(std::uint8_t value)
{
    return static_cast<std::uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

TDecodedLine DecodeReceivedLine(std::string_view line)
{
    const std::uint8_t id = NibblePairToByte(line, 1);
    const int rssi = MinInt(NibblePairToByte(line, 3), MaxRecordRSSI);
    const std::uint8_t flags = NibblePairToByte(line, 5);
    const std::uint8_t packetType = NibblePairToByte(line, 7);
    const std::uint8_t data1 = NibblePairToByte(line, 9);
    const std::uint8_t data2 = NibblePairToByte(line, 11);
    const std::uint8_t data3 = NibblePairToByte(line, 13);
    const bool eightBitMode = (flags & 0x02) != 0;

    TDecodedLine decoded;
    TCoverageRecord& record = decoded.Record;
    int serialNumber = 0;

    std::string text;
    text = AppendDelimited(text, ",", "ID=" + PadRight(std::to_string(id), 3, " "));
    text = AppendDelimited(text, ",", "RSSI=" + PadRight(std::to_string(rssi), 3, " "));
    text = AppendDelimited(text, ", ", ModeText(flags));

    if (packetType == 0) {
        if (data1 == 0xBB && data2 == 0xBB && (eightBitMode || data3 == 0xBB)) {
            text = AppendDelimited(text, ", ", "Low Battery A");
            record.LowBattery = true;
        } else if (data1 == 0xAA && data2 == 0xAA && (eightBitMode || data3 == 0xAA)) {
            text = AppendDelimited(text, ", ", "Digital Alarm A");
            record.DigitalAlarm = true;
        } else {
            text = AppendDelimited(text, ", ", "Data");
        }
    } else if (packetType == StatusPacket) {
        if ((data1 & 0xF0) == 0xA0) {
            serialNumber = (data1 & 0x0F) * 10000 + BcdToByte(data2) * 100 + BcdToByte(data3);
            text = AppendDelimited(text, ", ", "Serial No=" + std::to_string(serialNumber));
        }
        if (data1 == 0xBB) {
            text = AppendDelimited(text, ", ", "Low Battery B");
            record.LowBattery = true;
        }
        if (data1 == 0xD0) {
            text = AppendDelimited(text, ", ", "Digital Alarm B");
            record.DigitalAlarm = true;
        }
    } else {
        text = AppendDelimited(text, ", ", "Unknown");
    }

    // The text starts at "ID="; in the log it follows the time stamp and a comma.
    decoded.LogText = "," + text;
    record.ID = id;
    record.SerialNo = std::to_string(serialNumber);
    record.DataBytes = {data1, data2, data3, 0xFF, 0xFF, 0xFF};
    record.RSSI = static_cast<std::uint8_t>(rssi);
    return decoded;
}

void ProcessReceivedData(TReceiveBuffer& receiveBuffer, const TClock& clock, const TLogSink& log,
                         const TRecordWriter& writeRecord, const TFormatSettings& formatSettings)
{
    std::string& text = receiveBuffer.Text;
    // Every line of this call arrived by the time its bytes were read: one
    // reading of the clock, in the whole second the log shows, stamps both
    // its log line and its record, so that the record file and the log
    // never disagree by the rounding of a fraction of a second.
    const TDateTime received = WholeSecond(clock());
    const std::string stamp = FormatDateTime(LogTimeFormat, received, formatSettings);
    const auto logLine = [&](const std::string& what) { log(stamp + what); };

    // Lines are cut off by moving a start offset; the buffer itself is
    // shortened once at the end, also when a write fails part-way.
    std::size_t start = 0;
    struct Consume {
        std::string& buffer;
        std::size_t& start;
        ~Consume() { buffer.erase(0, start); }
    } consume{text, start};

    if (receiveBuffer.DroppingLine) {
        const std::size_t delimiter = text.find(LineDelimiter);
        if (delimiter == std::string::npos) {
            receiveBuffer.DroppedBytes += text.size();
            start = text.size();
            return;
        }
        receiveBuffer.DroppedBytes += delimiter;
        start = delimiter + 1;
        receiveBuffer.DroppingLine = false;
        logLine(",Discarded the rest of that line: " + std::to_string(receiveBuffer.DroppedBytes)
                + " bytes in all");
        receiveBuffer.DroppedBytes = 0;
    }

    for (;;) {
        const std::size_t delimiter = text.find(LineDelimiter, start);
        if (delimiter == std::string::npos)
            break;
        const std::string_view line(text.data() + start, delimiter - start);
        if (line.size() > MaxPartialLineLength) {
            // Arrived whole in one go, but no less overlong than one cut
            // below: no part of it is a transmission.
            logLine(",Discarded " + std::to_string(line.size()) + NoLineFeedText);
        } else if (line.size() >= PacketLength) {
            const TDecodedLine decoded = DecodeReceivedLine(line);
            logLine(decoded.LogText);
            TCoverageRecord record = decoded.Record;
            record.Time = received;
            writeRecord(record);
        } else if (!IsBlankLine(line)) {
            logLine(ShortLineLogText(line));
        }
        start = delimiter + 1;
    }

    const std::size_t pending = text.size() - start;
    if (pending > MaxPartialLineLength) {
        // The line has lost its beginning, so no part of it can be trusted.
        start = text.size();
        receiveBuffer.DroppingLine = true;
        receiveBuffer.DroppedBytes = pending;
        logLine(",Discarded " + std::to_string(pending) + NoLineFeedText
                + "; the rest of that line will be discarded too");
    }
}

std::string DiscardReceivedText(TReceiveBuffer& receiveBuffer)
{
    std::string& text = receiveBuffer.Text;
    std::vector<std::string> parts;
    std::size_t start = 0;
    if (receiveBuffer.DroppingLine) {
        const std::size_t delimiter = text.find(LineDelimiter);
        const std::size_t rest = delimiter == std::string::npos ? text.size() : delimiter;
        parts.push_back("the rest of an overlong line ("
                        + std::to_string(receiveBuffer.DroppedBytes + rest) + " bytes in all)");
        start = delimiter == std::string::npos ? text.size() : delimiter + 1;
    }
    const std::size_t lines =
        static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(start),
                                            text.end(), LineDelimiter));
    if (lines > 0)
        parts.push_back(std::to_string(lines) + (lines == 1 ? " line" : " lines"));
    const std::size_t last = text.rfind(LineDelimiter);
    const std::size_t partialStart =
        std::max(start, last == std::string::npos ? std::size_t{0} : last + 1);
    if (const std::size_t partial = text.size() - partialStart; partial > 0)
        parts.push_back("an incomplete line of " + std::to_string(partial)
                        + (partial == 1 ? " byte" : " bytes"));
    text.clear();
    receiveBuffer.DroppingLine = false;
    receiveBuffer.DroppedBytes = 0;
    if (parts.empty())
        return {};
    return "Dropped " + JoinStrings(parts, " and ") + " received before this test";
}
