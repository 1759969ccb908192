// Any bytes as a record file, exported for one to three sensors with any
// buffer size: each file holds exactly what reading the file line by line
// with the plain field helpers gives (the header, one line per line of its
// sensor, the end line). A line that stops the export names that line, and
// every file then holds a beginning of its text without the end line.

#include "outputs/Exports.h"
#include "records/Coverage.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A folder for the export files, removed when the run ends.
class TFuzzFolder {
public:
    TFuzzFolder()
    {
        const char* folder = std::getenv("TMPDIR");
        FName = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp")
                + "/telmora-fuzz-export-XXXXXX";
        FUZZ_CHECK(::mkdtemp(FName.data()) != nullptr);
    }
    ~TFuzzFolder()
    {
        for (int i = 0; i < MaxTargets; ++i)
            ::unlink(File(i).c_str());
        ::rmdir(FName.c_str());
    }
    TFuzzFolder(const TFuzzFolder&) = delete;
    TFuzzFolder& operator=(const TFuzzFolder&) = delete;

    static constexpr int MaxTargets = 3;
    std::string File(int i) const { return FName + "/out" + std::to_string(i) + ".csv"; }

private:
    std::string FName;
};

std::string FileText(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const TimeFormats[] = {"hh:mm:ss dd/mmm/yy", "yyyy-mm-dd hh:nn:ss", "dd/mm/yy hh:nn",
                                   "ss"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFuzzFile file;
    static const TFuzzFolder folder;
    TFuzzInput input(data, size);
    const std::uint8_t mode = input.Byte();
    const std::string format = TimeFormats[mode % std::size(TimeFormats)];
    const std::size_t bufferBytes =
        (mode & 4) != 0 ? RawExportBufferBytes : input.Value<std::uint16_t>() % 8192;
    std::vector<TRawExportTarget> targets;
    const int count = 1 + (mode >> 3) % TFuzzFolder::MaxTargets;
    for (int i = 0; i < count; ++i)
        targets.push_back({folder.File(i), input.Byte() % 8});
    file.Write(input.Rest());
    for (int i = 0; i < TFuzzFolder::MaxTargets; ++i)
        ::unlink(folder.File(i).c_str());

    // The export read line by line with the plain helpers.
    const TFormatSettings settings = DefaultFormatSettings();
    std::vector<std::string> expected(targets.size());
    for (std::size_t t = 0; t < targets.size(); ++t)
        expected[t] = SensorRawHeaderLine(targets[t].SensorID);
    std::int64_t badLine = 0;
    std::int64_t lineNumber = 0;
    for (const std::string& line : LoadLinesFromFile(file.Name())) {
        ++lineNumber;
        std::int32_t id = 0;
        if (!TryStrToInt(FirstField(line, ","), id)) {
            badLine = lineNumber;
            break;
        }
        std::string text;
        for (std::size_t t = 0; t < targets.size() && badLine == 0; ++t) {
            if (targets[t].SensorID != id)
                continue;
            std::int32_t seconds = 0;
            if (!TryStrToInt(GetField(line, ",", 1), seconds)) {
                badLine = lineNumber;
                break;
            }
            expected[t] += RecordTimeToText(format, seconds, settings) + ","
                           + GetField(line, ",", 2) + ",\r\n";
        }
        if (badLine != 0)
            break;
    }

    std::string error;
    try {
        ExportRawData(file.Name(), targets, format, settings, {}, bufferBytes);
    } catch (const EConvertError& e) {
        error = e.what();
    }
    FUZZ_CHECK(error.empty() == (badLine == 0));
    if (badLine != 0)
        FUZZ_CHECK(
            error.starts_with("Line " + std::to_string(badLine) + " of " + file.Name() + ": "));
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const std::string written = FileText(targets[t].FileName);
        if (badLine == 0)
            FUZZ_CHECK(written == expected[t] + std::string(SensorRawEndLine));
        else
            FUZZ_CHECK(expected[t].starts_with(written));
    }
    return 0;
}
