#pragma once

// The report window's exports: the table as CSV, one sensor's raw data and
// every sensor's raw data, to the record file's folder or, when nothing can
// be written there, to one the user chooses, handed over by the window's
// handlers ExportAsCSV, ExportRawData and ExportAllRawData.

#include "windows/report/ReportFeature.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRawExportTarget;
struct TSaveDialog;

class TReportExports final : public TReportFeature {
public:
    explicit TReportExports(TReportHost& host) : FHost(host) {}

    bool Run(TReportCommand command) override;

    // "Export Table as CSV": the table in the grid's order, to a file the
    // user names in save ("<record name>.csv" proposed).
    void ExportTable(TSaveDialog& save);
    // "Export raw data": every record line of sensorID, read afresh from
    // the record file, to a file the user names ("Sensor<ID>Export.csv"
    // proposed).
    void ExportSensor(TSaveDialog& save, std::int32_t sensorID);
    // "Export all raw data": after the user's confirmation (which says how
    // many earlier exports go), one "Sensor<ID>Export.csv" for each sensor
    // of the table in one pass over the record file, then the other earlier
    // ones deleted; never the record file.
    void ExportAllSensors();
    // The raw exports' common part: hourglass (put back however the export
    // ends), "Writing ..." and "Finished ..." in the status bar.
    void WriteRawExports(const std::vector<TRawExportTarget>& targets);

private:
    TReportHost& FHost;
};
