#pragma once

#include "support/DateTimeUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Record times as text in one format, as RecordTimeToText gives them, with
// the text of the last minute kept, and within an hour only its digits of
// the minutes and seconds changed: a raw export formats one time per line.
class TRecordTimeTexts {
public:
    TRecordTimeTexts(std::string format, TFormatSettings settings);

    // RecordTimeToText(format, seconds, settings); valid until the next
    // call of Text or FieldText.
    std::string_view Text(std::int32_t seconds);
    // The text of a record line's time field, a whole number of seconds
    // (StrToInt: EConvertError when it is not one). Lines in a row often
    // share their second: a field written as the last one was is only
    // compared.
    std::string_view FieldText(std::string_view field);

    // The bytes that can be read from the data() of a text given, at
    // least: a shorter text can be copied with one move of this size.
    static constexpr std::size_t TextReadable = 32;

private:
    std::string_view Format(std::int64_t seconds);

    std::string FFormat;
    TFormatSettings FSettings;
    std::int64_t FMinute = 0;
    bool FHaveMinute = false;
    // The text of a second of FMinute, and where its two digits of the
    // seconds stand; npos when the format does not show them that way and
    // every time is formatted whole into FText. Both texts are padded to
    // TextReadable bytes; the sizes are the texts' own.
    std::string FMinuteText;
    std::size_t FMinuteTextSize = 0;
    std::size_t FSecondsAt = std::string::npos;
    std::string FText;
    // The hour of FMinute, and where the two digits of the minutes stand in
    // FMinuteText; npos when the text is formatted again for every minute.
    std::int64_t FHour = 0;
    std::size_t FMinutesAt = std::string::npos;
    // The time of the text given last.
    std::int64_t FShown = 0;
    bool FHaveShown = false;
    std::string_view FShownText;
    // The last field given to FieldText, when it was short, and its time.
    static constexpr std::size_t FieldKept = 16;
    char FField[FieldKept] = {};
    std::size_t FFieldSize = 0;
    bool FHaveField = false;
    std::int32_t FFieldSeconds = 0;
};
