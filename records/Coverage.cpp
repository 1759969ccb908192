#include "records/Coverage.h"

#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "support/KestrixBasicLibrary.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool RecordingActive = false;
std::string CoverageFile;

[[noreturn]] void RaiseIoError(const std::string& what, const std::string& fileName, int code)
{
    throw EInOutError(what + " " + fileName + ": " + SystemErrorText(code), code);
}

// Opens fileName for appending, creating it when missing; created tells
// whether this call made it.
int OpenForAppend(const std::string& fileName, bool& created)
{
    created = false;
    // Read access as well, to look at the last byte; a file that may only
    // be written is still appended to.
    const auto openExisting = [&fileName] {
        const int fd = ::open(fileName.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd >= 0 || errno != EACCES)
            return fd;
        return ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    };
    int fd = openExisting();
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(fileName.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            created = true;
        else if (errno == EEXIST) // someone created it in between
            fd = openExisting();
    }
    return fd;
}

// Appends text to fileName in one piece. On failure the file keeps its
// previous length (or is removed again when this call created it).
void AppendInOnePiece(const std::string& fileName, std::string_view text)
{
    bool created = false;
    TFileDescriptor file(OpenForAppend(fileName, created));
    if (!file.IsOpen())
        RaiseIoError("Unable to open record file", fileName, errno);

    struct stat info{};
    const bool regular = ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode);
    const off_t originalSize = regular ? info.st_size : 0;

    // A torn last line (from a crash, or another program) gets its line
    // break first: the new record must stand on a line of its own.
    std::string separated;
    char last = '\n';
    if (regular && originalSize > 0 && ::pread(file.Get(), &last, 1, originalSize - 1) == 1
        && last != '\n') {
        separated = "\r\n";
        separated += text;
        text = separated;
    }

    if (!WriteAll(file.Get(), text)) {
        const int failure = errno;
        if (regular && ::ftruncate(file.Get(), originalSize) != 0) {
            // Nothing more can be done; the error below is what matters.
        }
        file.Close();
        if (created)
            ::unlink(fileName.c_str());
        RaiseIoError("Unable to write record to", fileName, failure);
    }
    if (!file.Close())
        RaiseIoError("Unable to write record to", fileName, errno);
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
