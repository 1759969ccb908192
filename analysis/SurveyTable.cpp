/*
 * Turns survey verdicts into table rows. SurveyTableSensors sets the row order, and
 * SurveyTableCells turns each sensor into twelve strings in the same column order as both title
 * arrays. SurveyTableCsv joins the CSV titles and those rows into one text. The title arrays are
 * function-local statics, built on the first call and returned by reference.
 */
#include "analysis/SurveyTable.h"

#include "records/Coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string OneDecimal(double value)
{
    char text[32];
    // Rounds to tenths with std::round, which rounds halves away from zero, before printf formats
    // it: 97.96 gives round(979.6) = 980, then 98.0, printed as "98.0".
    std::snprintf(text, sizeof text, "%.1f", std::round(value * 10) / 10);
    return text;
}

std::string Figure(std::int64_t value)
{
    // A negative figure means the figure does not apply and gives an empty cell: -1 gives "", 0
    // gives "0".
    return value < 0 ? std::string() : std::to_string(value);
}

} // namespace

const std::array<const char*, SurveyTableColumnCount>& SurveyTableCsvTitles()
{
    static const std::array<const char*, SurveyTableColumnCount> titles = {
        "sensor",        "verdict",                "findings",   "first heard", "last heard",
        "transmissions", "expected transmissions", "delivery %", "period s",    "rssi p10",
        "rssi average",  "longest silence s"};
    return titles;
}

const std::array<const char*, SurveyTableColumnCount>& SurveyTableTitles()
{
    static const std::array<const char*, SurveyTableColumnCount> titles = {
        "Sensor",        "Verdict",  "Findings",   "First heard", "Last heard", "Transmissions",
        "Expected",      "Delivery %", "Period s", "RSSI p10",    "RSSI average", "Longest silence s"};
    return titles;
}

std::vector<const TSurveySensor*> SurveyTableSensors(const TSurveyVerdicts& verdicts)
{
    std::vector<const TSurveySensor*> sensors;
    sensors.reserve(verdicts.Sensors.size());
    for (const TSurveySensor& sensor : verdicts.Sensors)
        sensors.push_back(&sensor);
    // A stable sort keeps the verdicts' own order among equal IDs, so rows with the same ID come
    // out in a repeatable order.
    std::stable_sort(sensors.begin(), sensors.end(),
                     [](const TSurveySensor* a, const TSurveySensor* b) { return a->SensorID < b->SensorID; });
    return sensors;
}

std::vector<std::string> SurveyTableCells(const TSurveySensor& sensor, std::string_view timeFormat,
                                          const TFormatSettings& format)
{
    // A sensor that was never heard gets empty first and last heard cells, so its FirstHeard and
    // LastHeard values are not formatted.
    const auto time = [&](std::int64_t seconds) {
        return sensor.Heard ? RecordTimeToText(timeFormat, seconds, format) : std::string();
    };
    // The order here must match both title arrays, twelve entries, or cells land under the wrong
    // titles.
    return {
        std::to_string(sensor.SensorID),
        VerdictText(sensor.Verdict),
        sensor.Findings.Text(),
        time(sensor.FirstHeard),
        time(sensor.LastHeard),
        sensor.Heard ? std::to_string(sensor.Transmissions) : std::string(),
        Figure(sensor.ExpectedTransmissions),
        sensor.DeliveryPercent < 0 ? std::string() : OneDecimal(sensor.DeliveryPercent),
        sensor.Period.Known() ? OneDecimal(sensor.Period.Seconds) : std::string(),
        Figure(sensor.RSSIP10),
        Figure(sensor.RSSIAverage),
        Figure(sensor.LongestSilence),
    };
}

std::string SurveyTableCsv(const TSurveyVerdicts& verdicts)
{
    std::string csv;
    // Titles are joined by commas without quotes; no title holds a comma or a quote.
    for (std::size_t c = 0; c < SurveyTableColumnCount; ++c)
        csv += (c == 0 ? "" : ",") + std::string(SurveyTableCsvTitles()[c]);
    csv += "\r\n";
    // The CSV uses the default format settings and the fixed ISO format, so its times do not
    // depend on the user's settings.
    const TFormatSettings format = DefaultFormatSettings();
    for (const TSurveySensor* sensor : SurveyTableSensors(verdicts)) {
        const std::vector<std::string> cells = SurveyTableCells(*sensor, IsoLocalTimeFormat, format);
        // Cell index 2 is the findings column.
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                csv += ',';
            // The findings are one field; none of them holds a quote.
            csv += c == 2 ? "\"" + cells[c] + "\"" : cells[c];
        }
        csv += "\r\n";
    }
    return csv;
}
