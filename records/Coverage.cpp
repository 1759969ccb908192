#include "records/Coverage.h"

#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool RecordingActive = false;
std::string CoverageFile;

// How far back from the end of a file the start of a torn last line is
// looked for. A record line is well under 100 bytes; a file whose last
// 4 KiB hold no line break ends in something that is not a record line.
constexpr std::size_t TornLineSearch = 4096;

// Whether a last line without its line break still carries the fields
// that loaders read (0, 1 and 2 as whole numbers), none of them cut short:
// a field counts only when something follows it (a comma, or the CR that
// the writer puts after the whole line).
bool TornLineIsRecord(std::string_view fragment)
{
    const bool endsInCr = !fragment.empty() && fragment.back() == '\r';
    if (endsInCr)
        fragment.remove_suffix(1);
    std::size_t start = 0;
    for (int field = 0; field < 3; ++field) {
        const std::size_t comma = fragment.find(',', start);
        if (comma == std::string_view::npos && !(field == 2 && endsInCr))
            return false;
        const std::string_view text = fragment.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        std::int32_t value = 0;
        if (!TryStrToInt(text, value))
            return false;
        start = comma == std::string_view::npos ? fragment.size() : comma + 1;
    }
    return true;
}

// The bytes that follow a torn last line's text before new records go in
// behind it (see WriteCoverageLines): "" when the file ends with a line
// feed; the rest of a line break for a line that loaders can read; or, for
// a fragment that holds no record, the length to cut the file to (cutAt).
struct TTornLineRepair {
    std::string Separator;
    bool Cut = false;
    std::uint64_t CutAt = 0;
    std::string Fragment;
};

TTornLineRepair PlanTornLineRepair(int fd, std::uint64_t size)
{
    TTornLineRepair repair;
    if (size == 0)
        return repair;
    const std::size_t span = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, TornLineSearch));
    std::string tail(span, '\0');
    const std::uint64_t from = size - span;
    std::size_t got = 0;
    try {
        got = ReadAt(fd, tail.data(), span, static_cast<std::int64_t>(from));
    } catch (const EInOutError&) {
        got = 0;
    }
    if (got < span) {
        // A file that may only be written is appended to as it stands.
        return repair;
    }
    if (tail.back() == '\n')
        return repair;
    // Loaders end a line at LF, CR LF or a lone CR. A CR that is the last
    // byte may still be followed by its LF, so it belongs to the fragment.
    const std::size_t lastBreak =
        std::string_view(tail).substr(0, tail.size() - 1).find_last_of("\r\n");
    if (lastBreak == std::string::npos && from > 0) {
        // Not a record line at all: it is left, behind a line break.
        repair.Separator = tail.back() == '\r' ? "\n" : "\r\n";
        return repair;
    }
    const std::size_t fragmentStart = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    const std::string_view fragment = std::string_view(tail).substr(fragmentStart);
    if (TornLineIsRecord(fragment)) {
        // A CR already ends the line for loaders: only its LF is missing.
        repair.Separator = tail.back() == '\r' ? "\n" : "\r\n";
        return repair;
    }
    repair.Cut = true;
    repair.CutAt = from + fragmentStart;
    repair.Fragment = std::string(fragment);
    return repair;
}

// What the log is told about a fragment cut off.
std::string CutFragmentNote(const std::string& fileName, const std::string& fragment)
{
    return "The last line of " + fileName + " was incomplete and held no record: its "
           + std::to_string(fragment.size()) + (fragment.size() == 1 ? " byte" : " bytes")
           + " (\"" + ShownText(fragment) + "\") were cut off before the new records";
}

// Appends text to fileName in one piece. On failure the file keeps its
// previous content (or is removed again when this call created it).
std::string AppendInOnePiece(const std::string& fileName, std::string_view text)
{
    bool created = false;
    TFileDescriptor file = OpenForAppending(fileName, created);
    if (!file.IsOpen())
        RaiseFileError("Unable to open record file", fileName, errno);

    TOpenFileInfo info;
    const bool regular = DescribeOpenFile(file.Get(), info) && info.Regular;
    const std::uint64_t originalSize = regular ? info.Size : 0;

    // A torn last line (from a crash, or another program) must not make the
    // file unreadable for later loads, nor have a record glued to it.
    const TTornLineRepair repair =
        regular ? PlanTornLineRepair(file.Get(), originalSize) : TTornLineRepair{};
    std::string separated;
    if (!repair.Separator.empty()) {
        separated = repair.Separator;
        separated += text;
        text = separated;
    }
    if (repair.Cut && !TruncateFile(file.Get(), repair.CutAt))
        RaiseFileError("Unable to write record to", fileName, errno);

    try {
        WriteAll(file.Get(), text, fileName);
    } catch (const EInOutError& error) {
        // Back to what was there, the cut fragment included.
        try {
            if (regular && TruncateFile(file.Get(), repair.Cut ? repair.CutAt : originalSize)
                && repair.Cut)
                WriteAll(file.Get(), repair.Fragment, fileName);
        } catch (const EInOutError&) {
            // Nothing more can be done; the error below is what matters.
        }
        file.Close();
        if (created)
            RemoveFile(fileName);
        RaiseFileError("Unable to write record to", fileName, error.ErrorCode());
    }
    if (!file.Close())
        RaiseFileError("Unable to write record to", fileName, errno);
    return repair.Cut ? CutFragmentNote(fileName, repair.Fragment) : std::string();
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

std::string WriteCoverageLines(std::string_view lines)
{
    if (!RecordingActive || lines.empty())
        return {};
    return AppendInOnePiece(CoverageFile, lines);
}

std::string ReplaceCoverageFile(const std::string& fileName)
{
    if (RemoveFile(fileName) || errno == ENOENT)
        return {};
    const int deleteError = errno;
    // The folder forbids deleting; the file itself may still be emptied.
    TFileDescriptor file = OpenExistingForWriting(fileName);
    int emptyError = errno;
    if (file.IsOpen()) {
        TOpenFileInfo info;
        emptyError = 0;
        if (!DescribeOpenFile(file.Get(), info))
            emptyError = errno;
        else if (!info.Regular)
            emptyError = EINVAL;
        else if (!TruncateFile(file.Get(), 0))
            emptyError = errno;
        else if (!file.Close())
            emptyError = errno;
    }
    if (emptyError != 0) {
        const std::string cause = emptyError == EINVAL
                                      ? std::string("it is not a regular file")
                                      : "emptying it failed too: " + SystemErrorText(emptyError);
        throw EInOutError("Unable to replace record file " + fileName + ": deleting it failed ("
                              + SystemErrorText(deleteError) + ") and " + cause,
                          deleteError);
    }
    return "Could not delete " + fileName + " (" + SystemErrorText(deleteError)
           + "): it was emptied instead, so the new test starts on an empty file";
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
