#pragma once

// Records on their way from the decoder to the record file.
//
// The decoder hands every record to Add in the tick that received its
// line, so the record keeps that time however late it reaches the file.
// Write then appends every waiting record in one piece (or, when the disk
// or a size limit takes only part of them, as many whole lines as fit,
// oldest first). While writing
// fails (disk full, folder removed, file made read-only) the records wait,
// in order, and go into the file as soon as a later Write succeeds; only
// beyond MaxWaitingRecordBytes of waiting text are the oldest dropped. The
// log is told once when writing starts failing, once when it works again,
// once when records start to be dropped, and once per recording when the
// clock is outside the range that a record file can hold.

#include "records/Coverage.h"
#include "records/LiveLog.h"

#include <cstddef>
#include <deque>
#include <string>

// Record text that may wait for the file: about 400,000 records, hours of
// a receiver sending without pause.
constexpr std::size_t MaxWaitingRecordBytes = 16u << 20;

class TRecorder {
public:
    // Program messages go to log as log lines behind a time stamp from
    // clock, as the decoder's lines do.
    TRecorder(TClock clock, TLogSink log,
              TFormatSettings formatSettings = LocaleFormatSettings());

    // A new recording: forgets waiting records and any failure.
    void Start();

    // Keeps the record until it is written; does nothing while not recording.
    void Add(const TCoverageRecord& record);

    // Writes every waiting record; true when none waits afterwards (also
    // when none waited). Never raises for a file error.
    bool Write();

    // The end of a recording: one last Write. Records that still cannot be
    // written are dropped; the message then says how many, to which file
    // and why (it is also logged). "" when everything was written.
    std::string Finish();

    std::size_t WaitingCount() const { return FWaiting.size(); }
    // Lines written to the record file since Start.
    std::size_t WrittenCount() const { return FWrittenCount; }
    // True from a failed Write to the next one that succeeds.
    bool Failing() const { return FFailing; }
    // The writer's full error message of the current failure.
    const std::string& FailureMessage() const { return FFailureMessage; }
    // What the status bar says while writing fails: that recording is
    // failing, why, and how many lines wait for which file.
    std::string FailureStatus() const;

private:
    void Log(const std::string& text) const;
    // Writes waiting lines one by one, oldest first, until one fails.
    void WriteWhatFits();

    TClock FClock;
    TLogSink FLog;
    TFormatSettings FFormatSettings;
    std::deque<std::string> FWaiting;
    std::size_t FWaitingBytes = 0;
    std::size_t FDropped = 0;
    // Lines written one by one while the whole batch did not fit.
    std::size_t FWrittenWhileFailing = 0;
    bool FFailing = false;
    int FFailureCode = 0;
    std::string FFailureMessage;
    bool FClockWarned = false;
    std::size_t FWrittenCount = 0;
};
