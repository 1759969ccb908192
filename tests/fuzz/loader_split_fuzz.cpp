// Any bytes as a record file, read with any block size, one or two threads
// and any point at which the later part starts: the summaries, their order,
// the data span, the lines read and any line error are exactly those of the
// plain one-thread load.

#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFuzzFile file;
    TFuzzInput input(data, size);
    const TGapSettings settings = FuzzGapSettings(input);
    const TLoaderTuning tuning = FuzzTuning(input);
    file.Write(input.Rest());

    const TLoadedSummaries expected = PlainLoad(file.Name(), settings);
    TRecordLoader loader;
    loader.SetTuning(tuning);
    const TLoadedSummaries actual =
        LoadAndTake(loader, [&] { return loader.Load(file.Name(), settings); });
    FUZZ_CHECK(actual == expected);
    return 0;
}
