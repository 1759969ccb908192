// A record file loaded, then grown by any bytes (a torn last line completed
// or left torn, line breaks split between CR and LF, bad lines) and
// reloaded, maybe several times: after each reload the loader holds exactly
// what a plain one-thread load of the whole file gives.

#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzLoad.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFuzzFile file;
    TFuzzInput input(data, size);
    const TGapSettings settings = FuzzGapSettings(input);
    const TLoaderTuning tuning = FuzzTuning(input);
    // The file's first bytes, then up to three pieces appended, each ended
    // by a 0xFF byte in the input.
    const std::uint8_t pieces = input.Byte() % 4;
    std::string content = input.Text(4096, '\xFF');
    file.Write(content);

    TRecordLoader loader;
    loader.SetTuning(tuning);
    TLoadedSummaries actual =
        LoadAndTake(loader, [&] { return loader.Load(file.Name(), settings); });
    FUZZ_CHECK(actual == PlainLoad(file.Name(), settings));
    for (std::uint8_t i = 0; i < pieces + 1; ++i) {
        const std::string piece = i < pieces ? input.Text(4096, '\xFF') : std::string(input.Rest());
        // Appended in place, as a recording does, so that the file keeps
        // its identity.
        FILE* out = std::fopen(file.Name().c_str(), "ab");
        FUZZ_CHECK(out != nullptr);
        FUZZ_CHECK(std::fwrite(piece.data(), 1, piece.size(), out) == piece.size());
        FUZZ_CHECK(std::fclose(out) == 0);
        actual = LoadAndTake(loader, [&] { return loader.Reload(file.Name(), settings); });
        FUZZ_CHECK(actual == PlainLoad(file.Name(), settings));
    }
    return 0;
}
