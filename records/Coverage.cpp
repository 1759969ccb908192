#include "records/Coverage.h"

#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "support/KestrixBasicLibrary.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool RecordingActive = false;
std::string CoverageFile;

// Appends text to fileName in one piece. On failure the file keeps its
// previous length (or is removed again when this call created it).
void AppendInOnePiece(const std::string& fileName, std::string_view text)
{
    bool created = false;
    TFileDescriptor file = OpenForAppending(fileName, created);
    if (!file.IsOpen())
        RaiseFileError("Unable to open record file", fileName, errno);

    TOpenFileInfo info;
    const bool regular = DescribeOpenFile(file.Get(), info) && info.Regular;
    const std::uint64_t originalSize = regular ? info.Size : 0;

    // A torn last line (from a crash, or another program) gets its line
    // break first: the new record must stand on a line of its own. A file
    // that may only be written cannot be looked at and is taken as whole.
    std::string separated;
    char last = '\n';
    if (regular && originalSize > 0) {
        try {
            if (ReadAt(file.Get(), &last, 1, static_cast<std::int64_t>(originalSize - 1)) != 1)
                last = '\n';
        } catch (const EInOutError&) {
            last = '\n';
        }
    }
    if (last != '\n') {
        separated = "\r\n";
        separated += text;
        text = separated;
    }

    try {
        WriteAll(file.Get(), text, fileName);
    } catch (const EInOutError& error) {
        if (regular && !TruncateFile(file.Get(), originalSize)) {
            // Nothing more can be done; the error below is what matters.
        }
        file.Close();
        if (created)
            RemoveFile(fileName);
        RaiseFileError("Unable to write record to", fileName, error.ErrorCode());
    }
    if (!file.Close())
        RaiseFileError("Unable to write record to", fileName, errno);
}

} // namespace

void SetCoverageFileName(const std::string& fileName)
{
    CoverageFile = fileName;
}

const std::string& CoverageFileName()
{
    return CoverageFile;
}

void SetRecording(bool active)
{
    if (active) {
        if (!CoverageFile.empty())
            RecordingActive = true;
    } else {
        RecordingActive = false;
        CoverageFile.clear();
    }
}

bool IsRecording()
{
    return RecordingActive;
}

std::string CoverageRecordLine(const TCoverageRecord& record)
{
    std::string dataBytes;
    for (std::uint8_t b : record.DataBytes)
        dataBytes += StringToHex(std::string(1, static_cast<char>(b)));
    std::string line;
    line.reserve(64);
    line += std::to_string(record.ID);
    line += ',';
    line += DateTimeToRecordTime(record.Time);
    line += ',';
    line += std::to_string(record.RSSI);
    line += ',';
    line += BoolToText(record.LowBattery);
    line += ',';
    line += BoolToText(record.DigitalAlarm);
    line += ',';
    line += record.SerialNo;
    line += ',';
    line += record.SpareText;
    line += ',';
    line += dataBytes;
    return line;
}

void WriteCoverageRecord(const TCoverageRecord& record)
{
    if (!RecordingActive)
        return;
    AppendInOnePiece(CoverageFile, CoverageRecordLine(record) + "\r\n");
}

void WriteCoverageLines(std::string_view lines)
{
    if (!RecordingActive || lines.empty())
        return;
    AppendInOnePiece(CoverageFile, lines);
}

bool RecordTimeInRange(TDateTime value)
{
    const double seconds = std::nearbyint((value - RecordTimeEpoch) * 1440 * 60);
    return seconds >= std::numeric_limits<std::int32_t>::min()
           && seconds <= std::numeric_limits<std::int32_t>::max();
}

std::int32_t DateTimeToRecordSeconds(TDateTime value)
{
    // nearbyint rounds halfway cases to the even neighbour.
    const double seconds = std::nearbyint((value - RecordTimeEpoch) * 1440 * 60);
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(seconds) || seconds <= Lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (seconds >= Highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(seconds);
}

std::string DateTimeToRecordTime(TDateTime value)
{
    return std::to_string(DateTimeToRecordSeconds(value));
}

std::string RecordTimeToText(std::string_view format, std::int64_t seconds,
                             const TFormatSettings& settings)
{
    const TDateTime value = static_cast<double>(seconds) / 1440 / 60 + RecordTimeEpoch;
    return FormatDateTime(format, value, settings);
}

std::string RecordTimeToText(std::string_view format, std::int64_t seconds)
{
    return RecordTimeToText(format, seconds, LocaleFormatSettings());
}
