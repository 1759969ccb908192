/*
 * Builds a whole survey in simulated time from one seeded random source. It makes a plan per
 * sensor, hands out the planted faults, generates each sensor's transmissions, then formats them
 * in time order as record lines. Every random draw comes from that one TTrafficRandom, in a fixed
 * order, so the same options reproduce the same output. Once the survey is built, the file-naming,
 * truth-text and writing functions only read it. WriteSimulatedSurvey writes the record file, the
 * survey details and the truth file.
 */
#include "tools/sim/SurveyGenerator.h"

#include "tools/sim/SensorTraffic.h"

#include "analysis/SurveyDetails.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The faults by the names of the findings they should give.
constexpr const char* NotHeardFault = "Not heard";
constexpr const char* LostFault = "Lost";
constexpr const char* LateFault = "Late";
constexpr const char* GapsFault = "Gaps";
constexpr const char* LowDeliveryFault = "Low delivery";
constexpr const char* WeakFault = "Weak";
constexpr const char* LowBatteryFault = "Low battery";
constexpr const char* UnexpectedFault = "Unexpected";

// Jitter is a fraction of a period. For example, with a 300 s period each step falls between 291
// and 309 s.
constexpr double Jitter = 0.03;
constexpr double ChanceLoss = 0.01;
constexpr double WeakLoss = 0.03;
constexpr double LossyLoss = 0.08;
constexpr double RepeaterShare = 0.2;
constexpr double RepeatChance = 0.5;
constexpr double RssiScatter = 8;
constexpr double SilenceSeconds = 1200;

// The faults planted, in the order they are handed out, with their share
// of the expected sensors (each at least once).
struct TPlanted {
    const char* Fault;
    double Share;
};
// Shares are written per 150 sensors. At 150 expected sensors this gives 3, 3, 1, 8, 4, 5 and 1
// sensors, 25 in all.
constexpr TPlanted Planted[] = {
    {NotHeardFault, 3.0 / 150}, {LostFault, 3.0 / 150},   {LateFault, 1.0 / 150},
    {WeakFault, 8.0 / 150},     {LowDeliveryFault, 4.0 / 150}, {GapsFault, 5.0 / 150},
    {LowBatteryFault, 1.0 / 150},
};

// A TPlan holds the per-sensor working settings that never reach the truth file. Truth points into
// survey.Sensors, which is not resized after the plans are made.
struct TPlan {
    TSimulatedSensor* Truth = nullptr;
    double MeanRssi = 100;
    double Loss = ChanceLoss;
    double StartAt = 0;       // seconds from the start
    double StopAt = 0;        // sends before this only
    double LowBatteryFrom = -1;
    double RepeatChance = 0;
    bool Never = false;
};

struct TLine {
    double Time;
    std::int64_t Order;
    std::int32_t ID;
    int RSSI;
    bool LowBattery;
};

// This compares each std::string in Faults with the C string by its contents, not by its pointer.
bool Has(const TSimulatedSensor& sensor, const char* fault)
{
    return std::find(sensor.Faults.begin(), sensor.Faults.end(), fault) != sensor.Faults.end();
}

// The split is 30 % for 60 s, 50 % for 300 s and 20 % for 900 s.
double Period(TTrafficRandom& random)
{
    const double pick = random.Uniform(0, 1);
    return pick < 0.3 ? 60 : pick < 0.8 ? 300 : 900;
}

std::string IsoLocal(std::int64_t seconds)
{
    return RecordTimeToText("yyyy-mm-dd\"T\"hh:nn:ss", seconds, DefaultFormatSettings());
}

} // namespace

TSimulatedSurvey SimulateSurvey(const TSurveySimOptions& options)
{
    TTrafficRandom random(options.Seed);
    TSimulatedSurvey survey;
    // The hours are clamped, so a direct caller can never get a span shorter than 36 s or longer
    // than MaxSurveyHours.
    const double span = std::clamp(options.Hours, 0.01, MaxSurveyHours) * 3600;
    const int count = std::clamp(options.Sensors, 1, MaxSurveySensors);
    survey.Start = DateTimeToRecordSeconds(EncodeDateTime(2026, 3, 2, 7, 0, 0));
    survey.End = survey.Start + static_cast<std::int64_t>(span);
    // The silence starts somewhere between 35 % and 60 % of the span and lasts 1200 s, plus or
    // minus up to 60 s. It is kept in seconds from the start for the transmission loop, and in
    // record time for the survey.
    const double silenceFrom = std::floor(random.Uniform(0.35, 0.6) * span);
    const double silenceTo = silenceFrom + std::floor(SilenceSeconds + random.Uniform(-60, 60));
    survey.SilenceFrom = survey.Start + static_cast<std::int64_t>(silenceFrom);
    survey.SilenceTo = survey.Start + static_cast<std::int64_t>(silenceTo);

    // There is one neighbour per 50 expected sensors, and at least one. For example, 150 expected
    // sensors give 3 neighbours, with IDs from FirstNeighbourID up.
    const int neighbours = std::max(1, count / 50);
    survey.Sensors.resize(static_cast<std::size_t>(count + neighbours));
    std::vector<TPlan> plans(survey.Sensors.size());
    for (std::size_t i = 0; i < survey.Sensors.size(); ++i) {
        TSimulatedSensor& sensor = survey.Sensors[i];
        TPlan& plan = plans[i];
        plan.Truth = &sensor;
        const bool expected = static_cast<int>(i) < count;
        sensor.Expected = expected;
        sensor.ID = expected ? FirstExpectedID + static_cast<std::int32_t>(i)
                             : FirstNeighbourID + static_cast<std::int32_t>(i) - count;
        sensor.PeriodSeconds = expected ? Period(random) : 300;
        plan.MeanRssi = expected ? random.Uniform(70, 150) : random.Uniform(40, 70);
        plan.StopAt = span;
        plan.RepeatChance = random.Chance(RepeaterShare) ? RepeatChance : 0;
        if (expected)
            survey.ExpectedIDs.push_back(sensor.ID);
        else
            sensor.Faults.push_back(UnexpectedFault);
    }

    // The faults go to expected sensors in a shuffled order, one kind after
    // the other as long as a kind wants more, at most half the sensors.
    std::vector<std::size_t> order(static_cast<std::size_t>(count));
    // This is a Fisher-Yates shuffle. Between includes both ends, so each position may keep its
    // own index.
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        std::swap(order[i], order[static_cast<std::size_t>(random.Between(static_cast<int>(i), count - 1))]);
    std::vector<int> wanted;
    for (const TPlanted& planted : Planted)
        wanted.push_back(std::max(1, static_cast<int>(std::lround(planted.Share * count))));
    std::size_t next = 0;
    // For example, with 10 sensors every kind rounds up to 1 but faulty is 5. Only Not heard,
    // Lost, Late, Weak and Low delivery are then planted, and Gaps and Low battery get none.
    const std::size_t faulty = static_cast<std::size_t>(count / 2);
    for (bool more = true; more && next < faulty;) {
        more = false;
        for (std::size_t k = 0; k < wanted.size() && next < faulty; ++k) {
            if (wanted[k] == 0)
                continue;
            --wanted[k];
            more = true;
            survey.Sensors[order[next++]].Faults.push_back(Planted[k].Fault);
        }
    }

    // A sensor gets at most one fault here, and the checks follow the order of Planted. A
    // neighbour carries only Unexpected, so it matches none of these branches.
    for (TPlan& plan : plans) {
        TSimulatedSensor& sensor = *plan.Truth;
        const double period = sensor.PeriodSeconds;
        if (Has(sensor, NotHeardFault)) {
            plan.Never = true;
        } else if (Has(sensor, LostFault)) {
            plan.StopAt = random.Uniform(0.5, 0.85) * span;
        } else if (Has(sensor, LateFault)) {
            plan.StartAt = random.Uniform(0.2, 0.3) * span;
        } else if (Has(sensor, WeakFault)) {
            plan.MeanRssi = random.Uniform(30, 40);
            plan.Loss = WeakLoss;
        } else if (Has(sensor, LowDeliveryFault)) {
            sensor.PeriodSeconds = 60;
            plan.Loss = LossyLoss;
        } else if (Has(sensor, GapsFault)) {
            // Well apart from the receiver silence, and longer than a few
            // of its periods.
            const double length = std::max(1200.0, 4 * period) + random.Uniform(0, 600);
            const bool early = random.Chance(0.5);
            const double from = (early ? random.Uniform(0.08, 0.25) : random.Uniform(0.65, 0.8)) * span;
            sensor.OutageFrom = from;
            sensor.OutageTo = from + length;
        } else if (Has(sensor, LowBatteryFault)) {
            plan.LowBatteryFrom = 0.4 * span;
        }
    }

    std::vector<TLine> lines;
    std::int64_t orderOfLine = 0;
    for (TPlan& plan : plans) {
        TSimulatedSensor& sensor = *plan.Truth;
        const double period = sensor.PeriodSeconds;
        // The first transmission falls anywhere within one period after StartAt. After that,
        // sending stops before StopAt.
        for (double t = plan.StartAt + random.Uniform(0, period); t < plan.StopAt;
             t += period * (1 + random.Uniform(-Jitter, Jitter))) {
            ++sensor.Sent;
            const bool inSilence = t >= silenceFrom && t < silenceTo;
            if (!inSilence)
                ++sensor.SentOutsideSilence;
            const bool inOutage = t >= sensor.OutageFrom && t < sensor.OutageTo;
            // Drawn for every transmission, so that a fault changes no
            // other sensor's traffic.
            const bool lost = random.Chance(plan.Loss);
            // The sum of three uniform draws leans toward the mean and stays within 24 either side
            // of it, before the clamp to 0..199.
            const double scatter = random.Uniform(-RssiScatter, RssiScatter) + random.Uniform(-RssiScatter, RssiScatter)
                                   + random.Uniform(-RssiScatter, RssiScatter);
            const bool repeated = random.Chance(plan.RepeatChance);
            const double repeatDelay = random.Uniform(1, 2);
            if (plan.Never || inSilence || inOutage || lost)
                continue;
            ++sensor.Heard;
            const int rssi = std::clamp(static_cast<int>(std::lround(plan.MeanRssi + scatter)), 0, 199);
            const bool lowBattery = plan.LowBatteryFrom >= 0 && t >= plan.LowBatteryFrom;
            lines.push_back({t, orderOfLine++, sensor.ID, rssi, lowBattery});
            // A repeat is not counted in Sent or Heard. It is dropped when it falls inside the
            // receiver silence.
            if (repeated && !(t + repeatDelay >= silenceFrom && t + repeatDelay < silenceTo))
                lines.push_back({t + repeatDelay, orderOfLine++, sensor.ID,
                                 std::clamp(rssi + static_cast<int>(random.Uniform(-5, 5)), 0, 199), lowBattery});
        }
    }
    // Ties in time keep the order in which the lines were generated, so the output does not depend
    // on how std::sort handles equal elements.
    std::sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) {
        return a.Time != b.Time ? a.Time < b.Time : a.Order < b.Order;
    });

    TCoverageRecord record;
    record.SerialNo = "0";
    record.DataBytes = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    survey.Lines.reserve(lines.size());
    for (const TLine& line : lines) {
        const std::int64_t seconds = survey.Start + static_cast<std::int64_t>(std::floor(line.Time));
        record.ID = line.ID;
        // Record time counts days from RecordTimeEpoch. Whole seconds are therefore divided by
        // 86400, after floor has dropped the fraction of the line's second.
        record.Time = RecordTimeEpoch + static_cast<double>(seconds) / 86400.0;
        record.RSSI = static_cast<std::uint8_t>(line.RSSI);
        record.LowBattery = line.LowBattery;
        survey.Lines.push_back(CoverageRecordLine(record));
    }
    return survey;
}

std::string SurveyTruthFileName(const std::string& recordFile)
{
    std::string name = NameOf(recordFile);
    const std::size_t dot = name.rfind('.');
    // The extension is cut only if the dot is not the first character. For example, "run.csv"
    // gives "run.truth.csv", while ".csv" gives ".csv.truth.csv".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return FolderOf(recordFile) + name + ".truth.csv";
}

std::string SurveyTruthText(const TSimulatedSurvey& survey)
{
    std::string text = "sensor,expected,period s,sent,sent outside receiver silence,heard,faults\r\n";
    for (const TSimulatedSensor& sensor : survey.Sensors) {
        std::string faults;
        for (const std::string& fault : sensor.Faults)
            faults += (faults.empty() ? "" : "; ") + fault;
        text += std::to_string(sensor.ID) + ',' + (sensor.Expected ? "yes" : "no") + ','
                + std::to_string(static_cast<long long>(sensor.PeriodSeconds)) + ','
                + std::to_string(sensor.Sent) + ',' + std::to_string(sensor.SentOutsideSilence) + ','
                + std::to_string(sensor.Heard) + ",\"" + faults + "\"\r\n";
    }
    text += "\r\nreceiver silence from,receiver silence to\r\n";
    text += IsoLocal(survey.SilenceFrom) + ',' + IsoLocal(survey.SilenceTo) + "\r\n";
    return text;
}

void WriteSimulatedSurvey(const std::string& recordFile, const TSimulatedSurvey& survey,
                          const TSurveySimOptions& options)
{
    std::string content;
    std::size_t bytes = 0;
    for (const std::string& line : survey.Lines)
        bytes += line.size() + 2;
    content.reserve(bytes);
    for (const std::string& line : survey.Lines)
        content.append(line).append("\r\n");
    // The files are written in a fixed order: record file, then details, then truth. If a later
    // write fails, the earlier files are already in place.
    WriteWholeFile(recordFile, content);

    TSurveyDetails details;
    details.Site = "Simulated site (seed " + std::to_string(options.Seed) + ")";
    details.Technician = "telmora-sim";
    details.Notes = "Made up by telmora-sim --write-survey; the truth is in "
                    + NameOf(SurveyTruthFileName(recordFile)) + ".";
    details.ExpectedIDs = survey.ExpectedIDs;
    details.Start = survey.Start;
    WriteSurveyDetails(SurveyDetailsFileName(recordFile), details);
    WriteWholeFile(SurveyTruthFileName(recordFile), SurveyTruthText(survey));
}
