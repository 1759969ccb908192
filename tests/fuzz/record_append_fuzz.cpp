// Records appended by the recorder to a file that already holds any bytes
// (a torn last line, a lone CR, a line of one field, nothing at all): the
// appended records end the file, whole and in order, each on a line of its
// own; and when the file's complete lines could be loaded before, the whole
// file loads afterwards, every appended record in it.

#include "analysis/loader/RecordLoader.h"
#include "records/Coverage.h"
#include "records/Recorder.h"
#include "support/KestrixBasicLibrary.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzLoad.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// A record as the decoder makes one: any ID, RSSI and flags, a time within
// the file's range, a decimal serial number.
TCoverageRecord FuzzRecord(TFuzzInput& input)
{
    TCoverageRecord record;
    record.ID = input.Value<std::int32_t>();
    record.Time = RecordTimeEpoch + input.Value<std::int32_t>() / 86400.0;
    const std::uint8_t flags = input.Byte();
    record.LowBattery = (flags & 1) != 0;
    record.DigitalAlarm = (flags & 2) != 0;
    record.SerialNo = std::to_string(input.Value<std::uint16_t>());
    record.RSSI = input.Byte();
    for (std::uint8_t& b : record.DataBytes)
        b = input.Byte();
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFuzzFile file;
    TFuzzInput input(data, size);
    const TGapSettings settings = FuzzGapSettings(input);
    const std::uint8_t mode = input.Byte();
    const std::string before = input.Text(4096, '\xFF');
    file.Write(before);
    // Whether the file's complete lines load: what follows its last line
    // break is a torn line the writer has to deal with. Loaders end a line
    // at a lone CR too; a CR that is the last byte may still get its LF.
    std::size_t complete = before.size();
    if (!before.empty() && before.back() != '\n') {
        const std::size_t lastBreak =
            std::string_view(before).substr(0, before.size() - 1).find_last_of("\r\n");
        complete = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    }
    file.Write(before.substr(0, complete));
    const bool loadedBefore = PlainLoad(file.Name(), settings).Finished;
    file.Write(before);

    std::vector<std::string> log;
    TRecorder recorder([] { return RecordTimeEpoch; },
                       [&log](const std::string& line) { log.push_back(line); });
    SetCoverageFileName(file.Name());
    SetRecording(true);
    recorder.Start();
    std::vector<std::string> appended;
    // Up to three writes of up to four records each.
    const int writes = 1 + mode % 3;
    for (int w = 0; w < writes; ++w) {
        const int records = 1 + (mode >> 2) % 4;
        for (int r = 0; r < records; ++r) {
            const TCoverageRecord record = FuzzRecord(input);
            appended.push_back(CoverageRecordLine(record));
            recorder.Add(record);
        }
        FUZZ_CHECK(recorder.Write());
    }
    FUZZ_CHECK(recorder.Finish().empty());
    SetRecording(false);

    const TStringList lines = LoadLinesFromFile(file.Name());
    FUZZ_CHECK(lines.size() >= appended.size());
    for (std::size_t i = 0; i < appended.size(); ++i)
        FUZZ_CHECK(lines[lines.size() - appended.size() + i] == appended[i]);

    const TLoadedSummaries after = PlainLoad(file.Name(), settings);
    if (loadedBefore) {
        FUZZ_CHECK(after.Finished);
        FUZZ_CHECK(after.Last == StrToInt(GetField(appended.back(), ",", 1)));
        for (const std::string& line : appended) {
            const std::int32_t id = StrToInt(FirstField(line, ","));
            bool found = false;
            for (const TSensorSummaryRecord& s : after.Summaries)
                found = found || s.SensorID == id;
            FUZZ_CHECK(found);
        }
    }
    return 0;
}
