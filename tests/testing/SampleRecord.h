#pragma once

// The transmission the record tests write: by default sensor 37 at
// 14:07:09 on 5 March 2024 (record time 1326809229), RSSI 90, serial
// number "0", data bytes 12 34 56 FF FF FF, no flags. Its line in a record
// file is SampleRecordLine.

#include "records/Coverage.h"
#include "support/DateTimeUtils.h"

#include <cstdint>

inline constexpr char SampleRecordLine[] = "37,1326809229,90,False,False,0,,123456FFFFFF";

inline TCoverageRecord SampleRecord(std::int32_t id = 37,
                                    TDateTime time = EncodeDateTime(2024, 3, 5, 14, 7, 9))
{
    TCoverageRecord record;
    record.ID = id;
    record.Time = time;
    record.SerialNo = "0";
    record.DataBytes = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    record.RSSI = 90;
    return record;
}
