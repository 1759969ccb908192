#include "outputs/Exports.h"

#include "records/Coverage.h"
#include "support/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace {

// The fields of a record line that a raw export uses: field 0 as read, the
// texts of fields 1 and 2 ("" where the line has fewer fields).
struct TRecordFields {
    std::int32_t ID = 0;
    std::string_view Time;
    std::string_view RSSI;
};

// Field 0 of a line and what follows its comma; a line without a comma is
// field 0 whole with nothing after it.
std::string_view NextField(std::string_view& rest, bool& more)
{
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        const std::string_view field = rest;
        rest = {};
        more = false;
        return field;
    }
    const std::string_view field = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
    more = true;
    return field;
}

std::int32_t ReadInteger(std::string_view text)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(InvalidIntegerMessage(text));
    return value;
}

// Field 0 as a number (raising EConvertError when it is not one), and the
// texts of fields 1 and 2.
TRecordFields ReadRecordFields(std::string_view line)
{
    TRecordFields fields;
    bool more = true;
    std::string_view rest = line;
    fields.ID = ReadInteger(NextField(rest, more));
    if (more)
        fields.Time = NextField(rest, more);
    if (more)
        fields.RSSI = NextField(rest, more);
    return fields;
}

void AppendRawLine(std::string& out, const TRecordFields& fields, TRecordTimeTexts& times)
{
    out += times.Text(ReadInteger(fields.Time));
    out += ',';
    out += fields.RSSI;
    out += ",\r\n";
}

[[noreturn]] void RaiseFileError(const char* what, const std::string& fileName, int code)
{
    throw EInOutError(std::string(what) + " " + fileName + ": " + SystemErrorText(code), code);
}

// Writes all of text to fileName, creating or truncating it first when
// create is set and appending otherwise; the file is closed again.
void WriteToFile(const std::string& fileName, std::string_view text, bool create)
{
    const int flags = O_WRONLY | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : O_APPEND);
    const int fd = ::open(fileName.c_str(), flags, 0666);
    if (fd < 0)
        RaiseFileError("Cannot create", fileName, errno);
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int code = written < 0 ? errno : EIO;
            ::close(fd);
            RaiseFileError("Cannot write", fileName, code);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // A delayed write error shows only here.
    if (::close(fd) != 0)
        RaiseFileError("Cannot write", fileName, errno);
}

// One export file while the record file is read.
struct TOutput {
    TRawExportTarget Target;
    std::string Buffer;
};

class TRawExport {
public:
    TRawExport(const std::vector<TRawExportTarget>& targets, TRecordTimeTexts& times,
               std::size_t bufferBytes)
        : FTimes(times), FBufferBytes(bufferBytes)
    {
        // A file named again later is written for the later target only,
        // as exporting the targets one after another would leave it.
        std::unordered_map<std::string, std::size_t> byName;
        for (const TRawExportTarget& target : targets) {
            const auto [found, added] = byName.emplace(target.FileName, FOutputs.size());
            if (added)
                FOutputs.push_back({target, {}});
            else
                FOutputs[found->second].Target = target;
        }
        for (std::size_t i = 0; i < FOutputs.size(); ++i)
            FBySensor.emplace(FOutputs[i].Target.SensorID, i);
        FSingle = FOutputs.size() == 1 ? &FOutputs.front() : nullptr;
    }

    const std::vector<TOutput>& Outputs() const { return FOutputs; }

    // Creates or empties every file and writes its first line.
    void Start()
    {
        for (TOutput& output : FOutputs) {
            output.Buffer.clear();
            WriteToFile(output.Target.FileName, SensorRawHeaderLine(output.Target.SensorID), true);
        }
        FBuffered = 0;
    }

    void Line(std::string_view line)
    {
        const TRecordFields fields = ReadRecordFields(line);
        if (FSingle != nullptr) {
            if (fields.ID == FSingle->Target.SensorID)
                Add(*FSingle, fields);
            return;
        }
        const auto [first, last] = FBySensor.equal_range(fields.ID);
        for (auto it = first; it != last; ++it)
            Add(FOutputs[it->second], fields);
    }

    void FlushAll()
    {
        for (TOutput& output : FOutputs)
            Flush(output);
        FBuffered = 0;
    }

    // What has been gathered goes to the files as far as they take it, for
    // an export that stops: an error of this is not the one to report.
    void FlushAllQuietly() noexcept
    {
        for (TOutput& output : FOutputs) {
            try {
                Flush(output);
            } catch (...) {
                output.Buffer.clear();
            }
        }
        FBuffered = 0;
    }

    void Finish(const TRawExportEvents& events)
    {
        FlushAll();
        for (TOutput& output : FOutputs) {
            WriteToFile(output.Target.FileName, SensorRawEndLine, false);
            if (events.OnFinished)
                events.OnFinished(output.Target);
        }
    }

private:
    void Add(TOutput& output, const TRecordFields& fields)
    {
        const std::size_t before = output.Buffer.size();
        AppendRawLine(output.Buffer, fields, FTimes);
        FBuffered += output.Buffer.size() - before;
        if (FBuffered >= FBufferBytes)
            FlushAll();
    }

    static void Flush(TOutput& output)
    {
        if (output.Buffer.empty())
            return;
        WriteToFile(output.Target.FileName, output.Buffer, false);
        output.Buffer.clear();
    }

    TRecordTimeTexts& FTimes;
    std::vector<TOutput> FOutputs;
    std::unordered_multimap<std::int32_t, std::size_t> FBySensor;
    TOutput* FSingle = nullptr;
    std::size_t FBufferBytes;
    std::size_t FBuffered = 0;
};

// What the user is told about the export files when it stops part-way.
std::string UnfinishedFilesText(const std::vector<TOutput>& outputs)
{
    if (outputs.size() == 1)
        return outputs.front().Target.FileName + " has no end line";
    return std::to_string(outputs.size()) + " files (" + outputs.front().Target.FileName
           + " to " + outputs.back().Target.FileName + ") have no end line";
}

} // namespace

std::string SensorExportFileName(std::int32_t sensorID)
{
    std::string name(SensorExportMask);
    const std::size_t star = name.find('*');
    name.replace(star, 1, std::to_string(sensorID));
    return name;
}

std::string SensorRawHeaderLine(std::int32_t sensorID)
{
    return "Time,RSSI,IDno=" + std::to_string(sensorID) + ",\r\n";
}

TRecordTimeTexts::TRecordTimeTexts(std::string format, TFormatSettings settings)
    : FFormat(std::move(format)), FSettings(std::move(settings))
{
}

const std::string& TRecordTimeTexts::Text(std::int32_t seconds)
{
    const std::int64_t value = seconds;
    const std::int64_t minute = value >= 0 ? value / 60 : -((-value + 59) / 60);
    const std::int64_t start = minute * 60;
    if (!FHaveMinute || minute != FMinute) {
        FHaveMinute = true;
        FMinute = minute;
        // Within one minute only the seconds change. When the first and the
        // last second of it differ in just two places, "00" against "59",
        // those two places are the seconds and the rest of the text holds
        // for the whole minute.
        FMinuteText = RecordTimeToText(FFormat, start, FSettings);
        const std::string last = RecordTimeToText(FFormat, start + 59, FSettings);
        FSecondsAt = std::string::npos;
        if (last.size() == FMinuteText.size()) {
            std::size_t first = std::string::npos;
            std::size_t differences = 0;
            for (std::size_t i = 0; i < last.size(); ++i) {
                if (last[i] != FMinuteText[i] && differences++ == 0)
                    first = i;
            }
            if (differences == 2 && first + 1 < last.size()
                && FMinuteText.compare(first, 2, "00") == 0 && last.compare(first, 2, "59") == 0)
                FSecondsAt = first;
        }
    }
    if (FSecondsAt == std::string::npos) {
        FText = RecordTimeToText(FFormat, value, FSettings);
        return FText;
    }
    const auto second = static_cast<int>(value - start);
    FMinuteText[FSecondsAt] = static_cast<char>('0' + second / 10);
    FMinuteText[FSecondsAt + 1] = static_cast<char>('0' + second % 10);
    return FMinuteText;
}

bool WriteSensorRecordLine(std::string& out, std::string_view line, std::int32_t sensorID,
                           TRecordTimeTexts& times)
{
    const TRecordFields fields = ReadRecordFields(line);
    if (fields.ID != sensorID)
        return false;
    AppendRawLine(out, fields, times);
    return true;
}

void ExportRawData(const std::string& recordFile, const std::vector<TRawExportTarget>& targets,
                   const std::string& timeFormat, const TFormatSettings& settings,
                   const TRawExportEvents& events, std::size_t bufferBytes)
{
    TRecordTimeTexts times(timeFormat, settings);
    TRawExport exporter(targets, times, bufferBytes);
    if (events.OnStart)
        events.OnStart(targets);
    if (exporter.Outputs().empty())
        return;
    exporter.Start();

    std::int64_t lineNumber = 0;
    TFileLineCallbacks callbacks;
    callbacks.OnLine = [&](std::string_view line) {
        ++lineNumber;
        exporter.Line(line);
    };
    // The read failed part-way and starts again from the first line: so do
    // the files.
    callbacks.OnRestart = [&] {
        lineNumber = 0;
        exporter.Start();
    };
    bool read = false;
    try {
        read = ForEachFileLine(recordFile, callbacks);
    } catch (const EConvertError& error) {
        exporter.FlushAllQuietly();
        throw EConvertError("Line " + std::to_string(lineNumber) + " of " + recordFile + ": "
                            + error.what() + ". The export stopped there; "
                            + UnfinishedFilesText(exporter.Outputs()) + ".");
    } catch (...) {
        exporter.FlushAllQuietly();
        throw;
    }
    if (!read) {
        throw EInOutError("Cannot read the record file " + recordFile + "; "
                              + UnfinishedFilesText(exporter.Outputs()) + ".",
                          EIO);
    }
    exporter.Finish(events);
}

std::vector<TRawExportTarget> SensorExportTargets(const std::string& folder,
                                                  const std::vector<std::int32_t>& sensorIDs)
{
    std::vector<TRawExportTarget> targets;
    targets.reserve(sensorIDs.size());
    for (const std::int32_t id : sensorIDs)
        targets.push_back({JoinPath(folder, SensorExportFileName(id)), id});
    return targets;
}
