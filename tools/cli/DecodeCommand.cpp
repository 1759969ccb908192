// telmora-cli decode: receiver bytes on standard input to log lines on
// standard output and, optionally, record lines appended to a file.

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"

#include "acquisition/PacketDecoder.h"
#include "records/Coverage.h"
#include "records/Recorder.h"
#include "support/ProcessControl.h"

#include <cstdio>
#include <optional>

// Reads standard input in chunks of up to 64 KiB until end of input or a read error. Each chunk is
// added to the receive buffer, whose complete lines are decoded, logged to standard output and
// passed to the recorder, and then the recorder writes. The exit status is failure after a read
// error or when Finish reports records that were lost.
int RunDecode(const std::vector<std::string>& args)
{
    std::optional<TDateTime> fixedNow;
    std::string recordsFile;
    TCommandOptions parser("decode");
    // A non-empty return rejects the value with that message. An accepted --now makes every clock
    // call below return the same time, so repeated runs give the same lines.
    parser.Value("--now", "a date and time", [&fixedNow](const std::string& value) -> std::string {
        TDateTime now = 0;
        if (!TryParseIsoDateTime(value, now))
            return "--now wants \"YYYY-MM-DD hh:nn:ss\", not \"" + value + "\"";
        fixedNow = now;
        return {};
    });
    parser.OutputFile("--records", recordsFile);
    parser.ReadsStandardInput("the receiver input");
    if (!parser.Parse(args))
        return parser.ParseStatus();

    // Captures fixedNow by reference; Parse has already set it before any line is decoded.
    const TClock clock = [&] { return fixedNow ? *fixedNow : Now(); };
    const TLogSink log = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    };
    const TFormatSettings settings = LocaleFormatSettings();
    // The same road as in the window: records wait while the file cannot
    // be written and are retried after every chunk of input.
    TRecorder recorder(clock, log, settings);
    // Without --records, recording stays off and Start is not called, but Add and Write are still
    // called after every chunk.
    if (!recordsFile.empty()) {
        SetCoverageFileName(recordsFile);
        SetRecording(true);
        recorder.Start();
    }
    const TRecordWriter addRecord = [&recorder](const TCoverageRecord& record) {
        recorder.Add(record);
    };

    TReceiveBuffer buffer;
    char chunk[65536];
    int status = ExitOk;
    for (;;) {
        const long n = ReadStandardInput(chunk, sizeof chunk);
        if (n < 0) {
            std::perror("telmora-cli: reading standard input");
            status = ExitFailure;
            break;
        }
        if (n == 0)
            break;
        buffer.Text.append(chunk, static_cast<std::size_t>(n));
        ProcessReceivedData(buffer, clock, log, addRecord, settings);
        // Failing is read before Write, so the message is printed only when writing goes from
        // working to failing, not once more for each chunk while the file stays unwritable.
        const bool wasFailing = recorder.Failing();
        if (!recorder.Write() && !wasFailing)
            std::fprintf(stderr, "telmora-cli: %s\n", recorder.FailureMessage().c_str());
        FlushStandardOutput();
    }
    // A non-empty text names records that were never written; it makes the exit status failure
    // even after a clean read of the input.
    const std::string lost = recorder.Finish();
    FlushStandardOutput();
    if (!lost.empty()) {
        std::fprintf(stderr, "telmora-cli: %s\n", lost.c_str());
        status = ExitFailure;
    }
    SetRecording(false);
    // Bytes after the last line feed stay in buffer.Text and are only counted here: input ending
    // in "\nABC" reports 3 bytes.
    if (!buffer.Text.empty())
        std::fprintf(stderr, "telmora-cli: %zu bytes after the last line feed were not decoded\n",
                     buffer.Text.size());
    return status;
}

const char* const DecodeUsage =
    "  telmora-cli decode [--now \"YYYY-MM-DD hh:nn:ss\"] [--records FILE]\n"
    "      Decode receiver lines from standard input; print the live log lines and,\n"
    "      with --records, append one record line per transmission to FILE.\n"
    "      --now fixes the clock for every line.";
