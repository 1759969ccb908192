// Receiver bytes, cut into pieces at arbitrary places as the serial port
// may deliver them, go through the decoder one piece per tick. Whatever the
// cuts, the same log lines and the same records come out as when all bytes
// arrive at once; a record writer that fails now and then loses and
// repeats no record; the buffer never keeps a whole line or more than the
// partial-line limit.

#include "acquisition/PacketDecoder.h"
#include "records/Coverage.h"
#include "support/Errors.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

struct TDecoderOutput {
    std::vector<std::string> LogLines;
    std::vector<std::string> RecordLines;
};

// A fixed clock: how the cuts fall must not show in the times.
TDateTime FixedClock()
{
    return EncodeDateTime(2024, 3, 5, 14, 7, 9);
}

TDecoderOutput AllAtOnce(std::string_view bytes)
{
    TDecoderOutput output;
    TReceiveBuffer buffer;
    buffer.Text = bytes;
    ProcessReceivedData(
        buffer, FixedClock, [&](const std::string& line) { output.LogLines.push_back(line); },
        [&](const TCoverageRecord& record) {
            output.RecordLines.push_back(CoverageRecordLine(record));
        },
        DefaultFormatSettings());
    return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    const std::uint8_t mode = input.Byte();
    TFuzzChoices choices(input.Value<std::uint64_t>());
    const std::string_view bytes = input.Rest();
    const bool writerFails = (mode & 1) != 0;
    bool failing = writerFails;
    // Pieces of 0 to maxPiece bytes; small ones cut lines everywhere.
    const std::size_t maxPiece = 1 + (mode >> 1) % 64;

    const TDecoderOutput whole = AllAtOnce(bytes);

    TDecoderOutput pieces;
    TReceiveBuffer buffer;
    auto log = [&](const std::string& line) { pieces.LogLines.push_back(line); };
    auto write = [&](const TCoverageRecord& record) {
        if (failing && choices.Below(3) == 0)
            throw EInOutError("write failed", ENOSPC);
        pieces.RecordLines.push_back(CoverageRecordLine(record));
    };
    auto tick = [&] {
        try {
            ProcessReceivedData(buffer, FixedClock, log, write, DefaultFormatSettings());
        } catch (const EInOutError&) {
            FUZZ_CHECK(writerFails);
            return false;
        }
        FUZZ_CHECK(buffer.Text.find(LineDelimiter) == std::string::npos);
        FUZZ_CHECK(buffer.Text.size() <= MaxPartialLineLength);
        return true;
    };

    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t piece = std::min(choices.Below(maxPiece + 1), bytes.size() - at);
        buffer.Text.append(bytes.substr(at, piece));
        at += piece;
        tick();
    }
    // The writer works again: the next tick writes every line kept back.
    failing = false;
    FUZZ_CHECK(tick());

    // A line longer than the partial-line limit gives no record however it
    // arrives, but what the log says about it depends on the pieces.
    FUZZ_CHECK(pieces.RecordLines == whole.RecordLines);
    if (!writerFails && bytes.size() <= MaxPartialLineLength)
        FUZZ_CHECK(pieces.LogLines == whole.LogLines);
    return 0;
}
