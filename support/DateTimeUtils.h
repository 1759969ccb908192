#pragma once

// Local wall-clock date and time as days since 30 December 1899 00:00, the
// fraction being the time of day. No time zone is involved anywhere: a value
// is what the clock on the wall showed.

#include <array>
#include <string>
#include <string_view>

using TDateTime = double;

// Valid for years 1 to 9999; out-of-range parts are not checked.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int millisecond = 0);

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
// Rounded to the nearest millisecond. Values before 1 January 0001 or after
// 31 December 9999 are held at those ends; a value that is not a number
// gives 30 December 1899 00:00.
TDateTimeParts DecodeDateTime(TDateTime value);

// The local clock now, to the millisecond.
TDateTime Now();

// The start of the second that value lies in, as DecodeDateTime and the
// formatting see it (rounded to the millisecond first).
TDateTime WholeSecond(TDateTime value);

// Locale pieces used by FormatDateTime.
struct TFormatSettings {
    std::array<std::string, 12> ShortMonthNames;
    char DateSeparator = '/';
    char TimeSeparator = ':';
};

// Month names and separators of the C library's current LC_TIME locale
// (call setlocale(LC_ALL, "") at program start to follow the user's).
TFormatSettings LocaleFormatSettings();
// English names, "/" and ":".
TFormatSettings DefaultFormatSettings();

// Formats with the usual format letters: d dd (day), m mm (month, or minutes
// right after an hour), mmm (short month name), yy yyyy, h hh, n nn (minutes),
// s ss, z zzz (milliseconds), "/" (date separator), ":" (time separator);
// text in single or double quotes is copied; any other character is copied.
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings);
std::string FormatDateTime(std::string_view format, TDateTime value);

// Parses "YYYY-MM-DD hh:nn:ss"; false when the text is not such a time.
bool TryParseIsoDateTime(std::string_view text, TDateTime& value);
