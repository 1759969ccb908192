#pragma once

// The record loader's public face: the loader object that the report, the
// comparison and the tools load record files with, and the record line that
// one reading hands on to another sharing its pass over a file (the
// timeline's pass feeding the survey's reception). Callers include this,
// not the loader's parts in analysis/loader/, which stay behind it.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct TOpenFileInfo;

namespace loader {
enum class TReadResult;
struct TLoadState;
} // namespace loader

// The record loader: a record file's summaries, its data span, where the
// load got to in the file and how the loader reads, all in one object. The
// program has one (behind the free functions of SensorSummaries.h); the
// comparison, tests and tools build their own.
class TRecordLoader {
public:
    TRecordLoader();
    ~TRecordLoader();
    TRecordLoader(const TRecordLoader&) = delete;
    TRecordLoader& operator=(const TRecordLoader&) = delete;

    // As SensorSummaries, ClearSensorSummaries, FirstRecordTime,
    // LastRecordTime, RecordLinesRead, ResetDataSpan, FindSensorSummary,
    // StoreSensorSummary and LoadedRecordFilePosition.
    TSensorSummaryList Summaries() const;
    void ClearSummaries();
    std::int32_t FirstRecordTime() const;
    std::int32_t LastRecordTime() const;
    std::int64_t LinesRead() const;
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
    bool ReadsWide() const;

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

    // The summary table and what the last line without a break changed
    // (analysis/loader/RecordLoader.h).
    std::unique_ptr<loader::TLoadState> F;
    TRecordFilePosition FPosition;
    TLoaderTuning FTuning;
};

// One record line as a reading hands it on to another that shares its
// pass over the file: the fields every reading needs, read once, and the
// line's text for any field one reading alone wants (the battery flag).
struct TRecordLine {
    std::int32_t SensorID = 0;
    std::int32_t Time = 0;
    // As written (not held to the summaries' range).
    std::int32_t RSSI = 0;
    std::string_view Text;
};

// What a reading hands each line to, in file order.
class TRecordLineFeed {
public:
    virtual ~TRecordLineFeed() = default;
    virtual void Line(const TRecordLine& line) = 0;
};
