// The program's record loader, behind the free functions the report window,
// the outputs and telmora-cli call. The loader itself lives in loader/.

#include "analysis/SensorSummaries.h"

#include "analysis/RecordLoading.h"

std::int32_t GapSeconds = DefaultGapSeconds;
bool IgnoreRepeatedSignals = DefaultIgnoreRepeats;

namespace {

TRecordLoader TheRecordLoader;

// The settings of a load, fixed for the whole load, even if a handler run
// during a retry wait changes them.
TGapSettings LoadSettings()
{
    return TGapSettings{GapSeconds, IgnoreRepeatedSignals};
}

} // namespace

TSensorSummaryList SensorSummaries()
{
    return TheRecordLoader.Summaries();
}

void ClearSensorSummaries()
{
    TheRecordLoader.ClearSummaries();
}

std::int32_t FirstRecordTime()
{
    return TheRecordLoader.FirstRecordTime();
}

std::int32_t LastRecordTime()
{
    return TheRecordLoader.LastRecordTime();
}

std::int64_t RecordLinesRead()
{
    return TheRecordLoader.LinesRead();
}

void ResetDataSpan()
{
    TheRecordLoader.ResetDataSpan();
}

TSensorSummaryRecord FindSensorSummary(std::int32_t sensorID)
{
    return TheRecordLoader.Find(sensorID);
}

void StoreSensorSummary(std::int32_t sensorID, const TSensorSummaryRecord& summary)
{
    TheRecordLoader.Store(sensorID, summary);
}

const TRecordFilePosition& LoadedRecordFilePosition()
{
    return TheRecordLoader.Position();
}

bool LoadRecordFile(const std::string& fileName, const TLoadProgress& progress)
{
    return TheRecordLoader.Load(fileName, LoadSettings(), progress);
}

bool ReloadRecordFile(const std::string& fileName, const TLoadProgress& progress)
{
    return TheRecordLoader.Reload(fileName, LoadSettings(), progress);
}

void SetLoaderTuning(const TLoaderTuning& tuning)
{
    TheRecordLoader.SetTuning(tuning);
}

const TLoaderTuning& LoaderTuning()
{
    return TheRecordLoader.Tuning();
}

bool LoaderReadsWide()
{
    return TheRecordLoader.ReadsWide();
}
