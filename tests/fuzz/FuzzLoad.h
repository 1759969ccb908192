#pragma once

// For the fuzz targets that compare two ways of loading a record file: the
// plain load to compare with (one thread, the default block, the reader for
// every x86-64 processor), and the choices of gap settings and tuning.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/loader/RecordLoader.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/testing/LoadResult.h"

#include <cstdint>
#include <string>

// The gap settings of a run: any threshold the dialog allows, repeats on or
// off.
inline TGapSettings FuzzGapSettings(TFuzzInput& input)
{
    TGapSettings settings;
    settings.GapSeconds = 1 + input.Value<std::uint16_t>() % 30000;
    settings.IgnoreRepeats = (input.Byte() & 1) != 0;
    return settings;
}

// The load every other way must agree with.
inline TLoadedSummaries PlainLoad(const std::string& fileName, const TGapSettings& settings)
{
    TRecordLoader loader;
    TLoaderTuning tuning;
    tuning.Threads = 1;
    tuning.WideScan = false;
    loader.SetTuning(tuning);
    return LoadAndTake(loader, [&] { return loader.Load(fileName, settings); });
}

// Any way of reading a file the loader allows: any block size from the
// smallest, one or two threads, any split point, any limit of the later
// part's sensors, either line reader.
inline TLoaderTuning FuzzTuning(TFuzzInput& input)
{
    const std::uint8_t mode = input.Byte();
    TLoaderTuning tuning;
    // Mostly small blocks, so that short inputs cross many of them.
    tuning.BlockBytes = (mode & 1) != 0 ? 64 + input.Value<std::uint16_t>() % 4096
                                        : 64 + input.Value<std::uint8_t>();
    tuning.Threads = (mode & 2) != 0 ? 2 : 1;
    tuning.ParallelFromBytes = (mode & 4) != 0 ? 0 : input.Value<std::uint8_t>();
    tuning.SplitAt = input.Value<std::uint16_t>();
    tuning.LaterPartSensors = (mode & 8) != 0 ? input.Value<std::uint8_t>() % 8 : 4096;
    tuning.WideScan = (mode & 16) != 0;
    return tuning;
}
