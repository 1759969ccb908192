#include "outputs/Exports.h"

#include "records/Coverage.h"
#include "records/ReadProblems.h"
#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "support/SystemLimits.h"
#include "support/WholeFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // The fields are a few characters long: a plain loop beats a library
    // search that is set up for long texts.
    std::size_t comma = 0;
    while (comma < rest.size() && rest[comma] != ',')
        ++comma;
    const std::string_view field = rest.substr(0, comma);
    more = comma < rest.size();
    rest.remove_prefix(more ? comma + 1 : comma);
    return field;
}

// Field 0 as a number (raising EConvertError when it is not one); fields 1
// and 2 are only looked for in the lines of a sensor that is exported.
TRecordFields ReadRecordID(std::string_view line, std::string_view& rest, bool& more)
{
    TRecordFields fields;
    rest = line;
    fields.ID = StrToInt(NextField(rest, more));
    return fields;
}

// The two commas are found with one 16-byte compare of their own rather
// than through the record loader's line scan (analysis/loader/LineScan.h):
// the exports read the record file with ForEachFileLine, which restarts a
// failed read from the first line (and the export files with it) and
// hands out each line already cut, while the loader's scan computes its
// masks at each line's start inside a read loop of its own, for its own
// sinks. Only lines of an exported sensor get here, and a 16-byte compare
// needs no AVX2 build.
void ReadTimeAndRSSI(TRecordFields& fields, std::string_view rest, bool more)
{
#if defined(__SSE2__)
    // Both commas within the next 16 bytes, as in the lines the recorder
    // writes: found at once.
    if (more && rest.size() >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data()));
        auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(','))));
        if (commas != 0) {
            const auto timeEnd = static_cast<std::size_t>(std::countr_zero(commas));
            commas &= commas - 1;
            if (commas != 0) {
                const auto rssiEnd = static_cast<std::size_t>(std::countr_zero(commas));
                fields.Time = rest.substr(0, timeEnd);
                fields.RSSI = rest.substr(timeEnd + 1, rssiEnd - timeEnd - 1);
                return;
            }
        }
    }
#endif
    if (more)
        fields.Time = NextField(rest, more);
    if (more)
        fields.RSSI = NextField(rest, more);
}

// The bytes of a raw-data line besides its time and RSSI texts.
constexpr std::size_t RawLineExtraBytes = 4;
// What may be written past a raw-data line's end while it is written.
constexpr std::size_t RawLineOverrun = TRecordTimeTexts::TextReadable;

// Copies a text of a few bytes, as a field of a record line is, without a
// library call: up to 16 bytes with two moves of a fixed size that may
// overlap.
void CopyShortText(char* to, std::string_view text)
{
    const char* const from = text.data();
    const std::size_t size = text.size();
    const auto copy = [to, from](std::size_t at, auto word) {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
    };
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        copy(0, std::uint64_t{});
        copy(size - 8, std::uint64_t{});
    } else if (size >= 4) {
        copy(0, std::uint32_t{});
        copy(size - 4, std::uint32_t{});
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// Writes a raw-data line at p: the time text, ",", the RSSI field, "," and
// CR LF; returns its end. time is a text of TRecordTimeTexts::FieldText,
// and p has room for the line and RawLineOverrun bytes more: a short time
// text is copied with one fixed-size move, which also writes past it.
char* WriteRawLine(char* p, std::string_view time, std::string_view rssi)
{
    if (time.size() <= TRecordTimeTexts::TextReadable)
        std::memcpy(p, time.data(), TRecordTimeTexts::TextReadable);
    else
        std::memcpy(p, time.data(), time.size());
    p += time.size();
    *p++ = ',';
    CopyShortText(p, rssi);
    p += rssi.size();
    std::memcpy(p, ",\r\n", 3);
    return p + 3;
}

// The text gathered for one export file. It grows by plain copies into room
// made first, and keeps its room when emptied.
class TTextBuffer {
public:
    std::size_t Size() const { return FSize; }
    std::string_view View() const { return {FData.get(), FSize}; }
    void Clear() { FSize = 0; }

    // Room for at least bytes in all.
    void Reserve(std::size_t bytes)
    {
        if (bytes > FCapacity)
            Reallocate(bytes);
    }

    void Append(std::string_view text)
    {
        std::memcpy(Room(text.size()), text.data(), text.size());
        FSize += text.size();
    }

    void AppendRawLine(std::string_view time, std::string_view rssi)
    {
        char* const start = Room(time.size() + rssi.size() + RawLineExtraBytes + RawLineOverrun);
        FSize += static_cast<std::size_t>(WriteRawLine(start, time, rssi) - start);
    }

private:
    char* Room(std::size_t bytes)
    {
        if (FCapacity - FSize < bytes)
            Reallocate(std::max(FSize + bytes, FCapacity * 2));
        return FData.get() + FSize;
    }

    void Reallocate(std::size_t capacity)
    {
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (FSize > 0)
            std::memcpy(data.get(), FData.get(), FSize);
        FData = std::move(data);
        FCapacity = capacity;
    }

    std::unique_ptr<char[]> FData;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
};

// How many export files are kept open for the whole pass: well inside the
// process's limit of open files. With more sensors than that, each file is
// opened only while its gathered text is written.
std::size_t FilesKeptOpen()
{
    constexpr std::size_t Most = 512;
    return std::min<std::size_t>(Most, OpenFileLimit(Most * 4) / 4);
}

// One export file while the record file is read.
struct TOutput {
    TRawExportTarget Target;
    TTextBuffer Buffer;
    // The file while it is written; it takes the target's name only when
    // the export has gone through.
    std::unique_ptr<TWholeFileWriter> File;
    // The next output of the same sensor; -1 for none.
    std::int32_t NextOfSensor = -1;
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
                FOutputs.push_back({target, {}, nullptr, -1});
            else
                FOutputs[found->second].Target = target;
        }
        FKeepOpen = FOutputs.size() <= FilesKeptOpen();
        // Each file's text goes out when it reaches its share of the
        // buffer; all of it when the buffers hold the whole budget.
        FOutputBytes = FOutputs.empty() ? FBufferBytes : FBufferBytes / FOutputs.size();
        if (FOutputs.size() > 1)
            FDirect.assign(DirectIDs, -1);
        // Chained from the last, so that a sensor's outputs keep their order.
        for (std::size_t i = FOutputs.size(); i-- > 0;) {
            std::int32_t& first = FirstOfSensor(FOutputs[i].Target.SensorID);
            FOutputs[i].NextOfSensor = first;
            first = static_cast<std::int32_t>(i);
        }
    }

    TRawExport(const TRawExport&) = delete;
    TRawExport& operator=(const TRawExport&) = delete;

    const std::vector<TOutput>& Outputs() const { return FOutputs; }

    // Starts every file afresh; its first line is the first text gathered
    // for it.
    void Start()
    {
        FBuffered = 0;
        for (TOutput& output : FOutputs) {
            output.File.reset();
            output.File = std::make_unique<TWholeFileWriter>(output.Target.FileName);
            if (!FKeepOpen)
                output.File->Suspend();
            // Room for the whole share from the start, so that the text is
            // never moved while it grows; not for a share too small to use.
            if (FOutputBytes >= MinReservedBytes)
                output.Buffer.Reserve(FOutputBytes + MaxLineBytes);
            output.Buffer.Clear();
            output.Buffer.Append(SensorRawHeaderLine(output.Target.SensorID));
            FBuffered += output.Buffer.Size();
        }
    }

    void Line(std::string_view line)
    {
        std::string_view rest;
        bool more = false;
        TRecordFields fields = ReadRecordID(line, rest, more);
        std::int32_t i = 0;
        if (FOutputs.size() == 1) {
            if (fields.ID != FOutputs.front().Target.SensorID)
                return;
        } else {
            i = FindFirstOfSensor(fields.ID);
            if (i < 0)
                return;
        }
        ReadTimeAndRSSI(fields, rest, more);
        const std::string_view time = FTimes.FieldText(fields.Time);
        while (i >= 0) {
            TOutput& output = FOutputs[static_cast<std::size_t>(i)];
            i = output.NextOfSensor;
            Add(output, time, fields.RSSI);
        }
    }

    void FlushAll()
    {
        for (TOutput& output : FOutputs)
            Flush(output);
        FBuffered = 0;
    }

    // Every file gets its end line (Complete); then they take their names,
    // one after the other (CommitAll), which raises EInOutError when a file
    // cannot be put in place, saying which files were written and which not.
    void Complete()
    {
        FlushAll();
        for (TOutput& output : FOutputs) {
            output.Buffer.Clear();
            output.Buffer.Append(SensorRawEndLine);
            Flush(output);
            // Closed before any file is committed, so that a delayed write
            // error shows before a file takes its name.
            output.File->Suspend();
        }
    }

    void CommitAll(const TRawExportEvents& events)
    {
        for (std::size_t i = 0; i < FOutputs.size(); ++i) {
            TOutput& output = FOutputs[i];
            try {
                output.File->Commit();
            } catch (const EInOutError& error) {
                throw EInOutError(std::string(error.what()) + ". " + CommittedText(i),
                                  error.ErrorCode());
            }
            if (events.OnFinished)
                events.OnFinished(output.Target);
        }
    }

    // What the user is told about the export files when the export stops
    // before they take their names.
    std::string UnwrittenText() const
    {
        if (FOutputs.size() == 1)
            return FOutputs.front().Target.FileName + " was not written";
        return "none of the " + std::to_string(FOutputs.size()) + " files ("
               + FOutputs.front().Target.FileName + " to " + FOutputs.back().Target.FileName
               + ") was written";
    }

private:
    static constexpr std::int32_t DirectIDs = 65536;
    static constexpr std::size_t MinReservedBytes = 4096;
    // A line of a usual record file; longer ones make the text move once.
    static constexpr std::size_t MaxLineBytes = 256;

    std::int32_t& FirstOfSensor(std::int32_t id)
    {
        if (id >= 0 && id < DirectIDs && !FDirect.empty())
            return FDirect[static_cast<std::size_t>(id)];
        return FOther.try_emplace(id, -1).first->second;
    }

    std::int32_t FindFirstOfSensor(std::int32_t id) const
    {
        if (id >= 0 && id < DirectIDs)
            return FDirect[static_cast<std::size_t>(id)];
        const auto found = FOther.find(id);
        return found == FOther.end() ? -1 : found->second;
    }

    void Add(TOutput& output, std::string_view time, std::string_view rssi)
    {
        const std::size_t before = output.Buffer.Size();
        output.Buffer.AppendRawLine(time, rssi);
        FBuffered += output.Buffer.Size() - before;
        if (output.Buffer.Size() >= FOutputBytes) {
            FBuffered -= output.Buffer.Size();
            Flush(output);
        } else if (FBuffered >= FBufferBytes) {
            FlushAll();
        }
    }

    void Flush(TOutput& output) const
    {
        if (output.Buffer.Size() == 0)
            return;
        output.File->Write(output.Buffer.View());
        if (!FKeepOpen)
            output.File->Suspend();
        output.Buffer.Clear();
    }

    // After the first `committed` files took their names and the next one
    // failed.
    std::string CommittedText(std::size_t committed) const
    {
        if (FOutputs.size() == 1)
            return "The file is as it was before";
        std::string text = std::to_string(committed) + " of " + std::to_string(FOutputs.size())
                           + " files were written";
        text += "; " + FOutputs[committed].Target.FileName;
        if (committed + 1 < FOutputs.size())
            text += " to " + FOutputs.back().Target.FileName;
        return text + " were not, and are as they were before";
    }

    TRecordTimeTexts& FTimes;
    std::vector<TOutput> FOutputs;
    bool FKeepOpen = true;
    // The first output of a sensor: by ID for the usual small IDs, in a map
    // for the others.
    std::vector<std::int32_t> FDirect;
    std::unordered_map<std::int32_t, std::int32_t> FOther;
    std::size_t FBufferBytes;
    std::size_t FOutputBytes = 0;
    std::size_t FBuffered = 0;
};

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

bool WriteSensorRecordLine(std::string& out, std::string_view line, std::int32_t sensorID,
                           TRecordTimeTexts& times)
{
    std::string_view rest;
    bool more = false;
    TRecordFields fields = ReadRecordID(line, rest, more);
    if (fields.ID != sensorID)
        return false;
    ReadTimeAndRSSI(fields, rest, more);
    const std::string_view time = times.FieldText(fields.Time);
    const std::size_t start = out.size();
    out.resize(start + time.size() + fields.RSSI.size() + RawLineExtraBytes + RawLineOverrun);
    const char* const end = WriteRawLine(out.data() + start, time, fields.RSSI);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return true;
}

void ExportRawData(const std::string& recordFile, const std::vector<TRawExportTarget>& targets,
                   const std::string& timeFormat, const TFormatSettings& settings,
                   const TRawExportEvents& events, std::size_t bufferBytes)
{
    // An export written over the record file would destroy what it reads.
    for (const TRawExportTarget& target : targets)
        RefuseRecordFileTarget(target.FileName, recordFile);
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
        if (read)
            exporter.Complete();
    } catch (const EConvertError& error) {
        throw EConvertError("Line " + std::to_string(lineNumber) + " of " + recordFile + ": "
                            + error.what() + ". The export stopped there; "
                            + exporter.UnwrittenText() + ".");
    } catch (const EInOutError& error) {
        if (exporter.Outputs().size() == 1)
            throw;
        throw EInOutError(std::string(error.what()) + "; " + exporter.UnwrittenText() + ".",
                          error.ErrorCode());
    }
    if (!read) {
        throw EInOutError(std::string(RecordFileUnreadableText) + ": " + recordFile + "; "
                              + exporter.UnwrittenText() + ".",
                          EIO);
    }
    exporter.CommitAll(events);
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

std::vector<std::string> StaleSensorExports(const std::string& folder,
                                            const std::string& recordFile)
{
    std::vector<std::string> stale;
    for (const std::string& name : FindFilesByMask(JoinPath(folder, std::string(SensorExportMask)), 0)) {
        const std::string path = JoinPath(folder, name);
        if (!MayWrite(path) || IsSameFile(path, recordFile))
            continue;
        stale.push_back(path);
    }
    return stale;
}

void DeleteStaleSensorExports(const std::vector<std::string>& stale,
                              const std::vector<TRawExportTarget>& targets)
{
    for (const std::string& path : stale) {
        const bool written = std::any_of(targets.begin(), targets.end(), [&](const TRawExportTarget& t) {
            return t.FileName == path || IsSameFile(t.FileName, path);
        });
        if (!written)
            RemoveFile(path);
    }
}

std::string StaleExportsLine(std::size_t count)
{
    if (count == 0)
        return {};
    return count == 1 ? "1 existing file of this form there will be deleted or replaced."
                      : std::to_string(count)
                            + " existing files of this form there will be deleted or replaced.";
}

std::string NameAfterRecordFile(const std::string& recordFile, std::string_view extension)
{
    std::string name = NameOf(recordFile);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.append(extension);
}
