#pragma once

// The raw-data exports without a window: one sensor's records of a record
// file as comma-separated text, for one sensor or for every sensor of a
// report in one pass over the record file. The report window and
// telmora-cli both write their files through these routines.
//
// A raw-data file: "Time,RSSI,IDno=<id>," then, for every record line of
// the sensor in file order, "<time>,<rssi>," (the time in the report's time
// format, the RSSI field copied as it stands), then "****END OF DATA****";
// every line ends with CR LF. Repeated signals are exported too.

#include "outputs/RecordTimeTexts.h"
#include "support/DateTimeUtils.h"
#include "support/KestrixBasicLibrary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The names of the files of "Export all raw data": '*' stands for the ID.
inline constexpr std::string_view SensorExportMask = "Sensor*Export.csv";

// SensorExportMask with its first '*' replaced by the ID in decimal
// (sensor 7 gives "Sensor7Export.csv").
std::string SensorExportFileName(std::int32_t sensorID);

// "Time,RSSI,IDno=<id>," and CR LF.
std::string SensorRawHeaderLine(std::int32_t sensorID);
// "****END OF DATA****" and CR LF.
inline constexpr std::string_view SensorRawEndLine = "****END OF DATA****\r\n";

// Appends to out the raw-data line of one record line when its field 0 is
// sensorID (leading zeros allowed); other sensors' lines add nothing.
// Returns whether the line was the sensor's. A field 0 or 1 that is not a
// whole number raises EConvertError.
bool WriteSensorRecordLine(std::string& out, std::string_view line, std::int32_t sensorID,
                           TRecordTimeTexts& times);

// One file of a raw export and the sensor it is for.
struct TRawExportTarget {
    std::string FileName;
    std::int32_t SensorID = 0;
};

struct TRawExportEvents {
    // Before anything is written, with the files about to be written.
    std::function<void(const std::vector<TRawExportTarget>& targets)> OnStart;
    // After a file has got its end line and been closed.
    std::function<void(const TRawExportTarget& target)> OnFinished;
};

// Creates or replaces every target file with the raw data of its sensor,
// reading recordFile once, line by line. A target listed twice for the
// same file name is written once. Times are formatted with timeFormat
// and settings.
//
// Each file is written whole or not at all: its text goes to a temporary
// file beside it, and only when every file is complete do they take their
// names, one after the other (OnFinished follows each).
//
// Raises EInOutError when a target is the record file itself (nothing is
// written then), when a target cannot be created or written, or the record
// file cannot be read, and EConvertError (the record file's name and line
// number in its message) for a line whose field 0 or 1 is not a whole
// number; the message also names the export files concerned and says how
// many were written. A file not written keeps its old content; no file is
// left open.
//
// The files' text is gathered in memory up to bufferBytes in all and then
// written out, each file opened only while its text is written when there
// are many: any number of sensors works within the limit of open files.
inline constexpr std::size_t RawExportBufferBytes = std::size_t{8} << 20;
void ExportRawData(const std::string& recordFile, const std::vector<TRawExportTarget>& targets,
                   const std::string& timeFormat, const TFormatSettings& settings,
                   const TRawExportEvents& events = {},
                   std::size_t bufferBytes = RawExportBufferBytes);

// The targets of "Export all raw data": SensorExportFileName of each ID
// in folder, in the order given.
std::vector<TRawExportTarget> SensorExportTargets(const std::string& folder,
                                                  const std::vector<std::int32_t>& sensorIDs);

// The files matching SensorExportMask in folder that "Export all raw data"
// replaces or deletes: those that may be deleted (a read-only one is one the
// user chose to keep), never the record file, whatever its name.
std::vector<std::string> StaleSensorExports(const std::string& folder,
                                            const std::string& recordFile);

// After the new files are written: deletes those of stale that were not
// written over by targets; failed deletions are skipped.
void DeleteStaleSensorExports(const std::vector<std::string>& stale,
                              const std::vector<TRawExportTarget>& targets);

// The line the confirmation of "Export all raw data" adds when earlier
// exports are there; empty when there are none.
std::string StaleExportsLine(std::size_t count);

// The name proposed for an output of a record file: the record file's name
// without folder, its extension replaced by extension (".csv" for the
// table, ".pdf" for the printed report).
std::string NameAfterRecordFile(const std::string& recordFile, std::string_view extension);
