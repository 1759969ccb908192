#pragma once

// The coverage record file: one CR LF-terminated line per transmission,
//   ID,Time,RSSI,LowBattery,DigitalAlarm,SerialNo,SpareText,DataBytes
// e.g. 37,1326809229,90,False,False,0,,123456FFFFFF
// Time is whole seconds since RecordTimeEpoch, local wall-clock time.

#include "support/DateTimeUtils.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TCoverageRecord {
    std::int32_t ID = 0;
    TDateTime Time = 0;
    bool LowBattery = false;
    bool DigitalAlarm = false;
    std::string SerialNo;
    std::string SpareText;
    std::array<std::uint8_t, 6> DataBytes{};
    std::uint8_t RSSI = 0;
};

// 18 February 1982 00:00:00.
constexpr TDateTime RecordTimeEpoch = 30000.0;

// Sets the file that records are appended to; does not start recording.
void SetCoverageFileName(const std::string& fileName);
const std::string& CoverageFileName();

// true: recording starts when a file name is set (otherwise nothing changes).
// false: recording stops and the file name is forgotten.
void SetRecording(bool active);
bool IsRecording();

// The record's line without its line break.
std::string CoverageRecordLine(const TCoverageRecord& record);

// While recording, appends the record's line and CR LF to the file in one
// write, creating the file for the first record. When the write fails the
// file is left exactly as it was and EInOutError (naming the file, the
// cause and the system's error code) is raised; recording stays active.
// Does nothing while not recording.
void WriteCoverageRecord(const TCoverageRecord& record);

// The same for any number of record lines, each ended by CR LF, in one
// write. A file whose last line lacks its line break (torn by a crash or
// another program) is first made whole, so that a new record is never
// glued to an old line and every later load can read past it: a last line
// that still carries fields 0 to 2 whole gets the rest of its line break
// (only LF after a CR); any other fragment holds no record and is cut off.
// Returns "" or, when a fragment was cut off, a note for the log naming
// its bytes. On failure the file is left as it was.
std::string WriteCoverageLines(std::string_view lines);

// Makes fileName ready for a new recording, so that a new test never goes
// on from an old one: an existing file is deleted, or, when its folder
// forbids that but the file may be written, emptied in place (the returned
// note for the log says so; "" otherwise). Raises EInOutError, naming the
// file and both causes, when the file can be neither deleted nor emptied.
std::string ReplaceCoverageFile(const std::string& fileName);

// Record seconds for a date and time: (value - epoch) in seconds, rounded to
// the nearest (halfway to even). Times outside the signed 32-bit range are
// held at its ends (30 Jan 1914 20:45:52 and 8 Mar 2050 03:14:07).
std::int32_t DateTimeToRecordSeconds(TDateTime value);
// Whether the date and time fits the record file's time field unchanged.
bool RecordTimeInRange(TDateTime value);
// The same as decimal text (field 1 of a record line).
std::string DateTimeToRecordTime(TDateTime value);

// The date and time seconds after the epoch, formatted with format (the
// user's locale month names and separators).
std::string RecordTimeToText(std::string_view format, std::int64_t seconds);
std::string RecordTimeToText(std::string_view format, std::int64_t seconds,
                             const TFormatSettings& settings);
