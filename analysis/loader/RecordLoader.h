#pragma once

// The record loader: a record file's summaries, its data span, where the
// load got to in the file and how the loader reads, all in one object. The
// program has one (behind the free functions of SensorSummaries.h); tests
// and tools may build their own.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/loader/LineScan.h"
#include "analysis/loader/LoadSinks.h"
#include "analysis/loader/SummaryTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TOpenFileInfo;

namespace loader {

// The cheap check that a file was only appended to hashes this much before
// the kept position.
constexpr std::uint64_t CheckBytes = 64 * 1024;
// FNV-1a over [from, to) of the file; false when it cannot be read.
bool HashFileBytes(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t& hash);

} // namespace loader

class TRecordLoader {
public:
    TRecordLoader() = default;
    TRecordLoader(const TRecordLoader&) = delete;
    TRecordLoader& operator=(const TRecordLoader&) = delete;

    // As SensorSummaries, ClearSensorSummaries, FirstRecordTime,
    // LastRecordTime, RecordLinesRead, ResetDataSpan, FindSensorSummary,
    // StoreSensorSummary and LoadedRecordFilePosition.
    TSensorSummaryList Summaries() const;
    void ClearSummaries();
    std::int32_t FirstRecordTime() const { return FTable.Span.First; }
    std::int32_t LastRecordTime() const { return FTable.Span.Last; }
    std::int64_t LinesRead() const { return FTable.Span.Lines; }
    void ResetDataSpan();
    TSensorSummaryRecord Find(std::int32_t sensorID) const;
    void Store(std::int32_t sensorID, const TSensorSummaryRecord& summary);
    const TRecordFilePosition& Position() const { return FPosition; }

    // As LoadRecordFile and ReloadRecordFile, with these gap settings in
    // place of GapSeconds and IgnoreRepeatedSignals.
    bool Load(const std::string& fileName, const TGapSettings& settings,
              const TLoadProgress& progress = {});
    bool Reload(const std::string& fileName, const TGapSettings& settings,
                const TLoadProgress& progress = {});

    void SetTuning(const TLoaderTuning& tuning) { FTuning = tuning; }
    const TLoaderTuning& Tuning() const { return FTuning; }
    // Loads read with AVX2: the tuning allows it and the processor has it.
    bool ReadsWide() const { return loader::ReadsWide(FTuning); }

private:
    loader::TReadResult ReadFrom(int fd, const TOpenFileInfo& info, TRecordFilePosition position,
                                 const TGapSettings& settings, const TLoadProgress& progress);
    bool LoadFromStart(const std::string& fileName, const TGapSettings& settings,
                       const TLoadProgress& progress);
    std::optional<loader::TReadResult> TryGoOn(const std::string& fileName,
                                               const TGapSettings& settings,
                                               const TLoadProgress& progress);
    void TakeBackLastLine();
    void ForgetPosition();
    void CancelLoad();

    // The table a load writes at every line starts a cache line pair of its
    // own: a second thread reading anything that shared one with it would
    // stall both.
    alignas(128) loader::TSummaryTable FTable;
    TRecordFilePosition FPosition;
    TLoaderTuning FTuning;
    loader::TLastLineUndo FLastLineUndo;
};
