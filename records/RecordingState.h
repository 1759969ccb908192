#pragma once

// What a test in progress is doing, as other windows show it: the record
// file, the lines recorded, a lost receiver, writes that fail.

#include "support/DateTimeUtils.h"

#include <cstddef>
#include <string>

struct TRecordingState {
    bool Recording = false;
    std::string FileName;
    // Lines written to the record file in this test.
    std::size_t LinesRecorded = 0;
    // When the last line of the test was received; 0 before the first.
    TDateTime LastLine = 0;
    // The receiver's message while it is lost ("Receiver lost on ..."); ""
    // while it is there.
    std::string ReceiverLost;
    // The recorder's status while writing fails; "" while writing works.
    std::string WritesFailing;
};

// One line for a report window: "Recording to FILE - 1234 lines recorded,
// the last at 14:05:09", followed by what is wrong ("; Receiver lost on
// COM9 ..."), or "No test in progress".
std::string RecordingStateText(const TRecordingState& state);
