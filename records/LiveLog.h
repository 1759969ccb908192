#pragma once

// What the decoder and the recorder share to write into the live log: the
// clock that stamps each line, the sink that takes it, and the stamp's
// format. Kept apart from both so that the recorder need not know the
// decoder (which itself builds on the record type).

#include "support/DateTimeUtils.h"

#include <functional>
#include <string>
#include <string_view>

// Format of the live log's time stamp.
constexpr std::string_view LogTimeFormat = "dd/mmm/yy hh:nn:ss";

// The time of a log line (and of a record) when it is made.
using TClock = std::function<TDateTime()>;
// Takes one whole log line, time stamp included.
using TLogSink = std::function<void(const std::string& logLine)>;
