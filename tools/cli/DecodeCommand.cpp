// telmora-cli decode: receiver bytes on standard input to log lines on
// standard output and, optionally, record lines appended to a file.

#include "tools/cli/Commands.h"

#include "acquisition/PacketDecoder.h"
#include "records/Coverage.h"

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

int RunDecode(const std::vector<std::string>& args)
{
    std::optional<TDateTime> fixedNow;
    std::string recordsFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--now" && i + 1 < args.size()) {
            TDateTime value = 0;
            if (!TryParseIsoDateTime(args[++i], value))
                return PrintUsage("--now wants \"YYYY-MM-DD hh:nn:ss\", not \"" + args[i] + "\"");
            fixedNow = value;
        } else if (arg == "--records" && i + 1 < args.size()) {
            recordsFile = args[++i];
            if (recordsFile.empty())
                return PrintUsage("--records wants a file name");
        } else {
            return PrintUsage("decode: unexpected argument '" + arg + "'");
        }
    }

    if (!recordsFile.empty()) {
        SetCoverageFileName(recordsFile);
        SetRecording(true);
    }
    const TClock clock = [&] { return fixedNow ? *fixedNow : Now(); };
    const TLogSink log = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    };
    const TFormatSettings settings = LocaleFormatSettings();

    std::string buffer;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0) {
            std::perror("telmora-cli: reading standard input");
            return ExitFailure;
        }
        if (n == 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        ProcessReceivedData(buffer, clock, log, WriteCoverageRecord, settings);
        std::fflush(stdout);
    }
    if (!buffer.empty())
        std::fprintf(stderr, "telmora-cli: %zu bytes after the last line feed were not decoded\n",
                     buffer.size());
    return ExitOk;
}

const TCliCommandRegistration Registration({
    "decode",
    "  telmora-cli decode [--now \"YYYY-MM-DD hh:nn:ss\"] [--records FILE]\n"
    "      Decode receiver lines from standard input; print the live log lines and,\n"
    "      with --records, append one record line per transmission to FILE.\n"
    "      --now fixes the clock for every line.",
    RunDecode,
});

} // namespace
