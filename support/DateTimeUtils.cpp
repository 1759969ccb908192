/*
 * Converts between civil dates and TDateTime values, and formats and parses them. Encoding and
 * decoding pass through a day number counted from 1970-01-01 by DaysFromCivil and CivilFromDays.
 * DayZero shifts that number so that 30 December 1899 is day 0, and the fraction is the
 * milliseconds of the day over MsPerDay. FormatDateTime decodes the value once and renders each
 * run of format letters from those parts, taking month names and separators from a
 * TFormatSettings.
 */
#include "support/DateTimeUtils.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <langinfo.h>

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as the last months of the previous year, so the leap day ends the
    // shifted year and the month lengths before it never vary; 1 January 1970 is worked as a day
    // of 1969.
    y -= m <= 2;
    // Floor division for negative years, so each era holds 400 whole years (146097 days) and yoe
    // stays in 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1 January 1970: y 1969, era 4, yoe 369, doy 306, doe 135080; 4 * 146097 + 135080
    // equals 719468, so the result is day 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reverses DaysFromCivil: finds the era and the day within it, then the year of the era with leap
// days taken out, then the March-based month, moving January and February into the next calendar
// year.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

const std::int64_t DayZero = DaysFromCivil(1899, 12, 30);
// The whole days of 1 January 0001 and 31 December 9999.
const std::int64_t FirstDay = DaysFromCivil(1, 1, 1) - DayZero;
const std::int64_t LastDay = DaysFromCivil(9999, 12, 31) - DayZero;

TDateTimeParts EarliestParts()
{
    return TDateTimeParts{1, 1, 1, 0, 0, 0, 0};
}

TDateTimeParts LatestParts()
{
    return TDateTimeParts{9999, 12, 31, 23, 59, 59, 999};
}

std::string TwoDigits(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// The first punctuation character of a strftime pattern outside its
// conversions, e.g. '/' from "%m/%d/%y".
char SeparatorOf(const char* pattern, char fallback)
{
    if (pattern == nullptr)
        return fallback;
    // Each conversion is skipped together with its letter, and an E or O modifier with the letter
    // after it, so "%H:%M" gives ':' and not a character inside a conversion; a lone '%' at the
    // end stops the search.
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == '%') {
            if (p[1] == '\0')
                break;
            ++p;
            if (*p == 'E' || *p == 'O') {
                if (p[1] == '\0')
                    break;
                ++p;
            }
            continue;
        }
        if (std::ispunct(static_cast<unsigned char>(*p)))
            return *p;
    }
    return fallback;
}

} // namespace

// Example: 29 December 1899 06:00 is day -1 with fraction 0.25, which gives -1.25.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond)
{
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month),
                                            static_cast<unsigned>(day)) - DayZero;
    const double fraction = static_cast<double>(((hour * 60LL + minute) * 60 + second) * 1000
                                                + millisecond) / static_cast<double>(MsPerDay);
    // Before the zero day the time of day still counts forwards from midnight.
    return days >= 0 ? static_cast<double>(days) + fraction
                     : static_cast<double>(days) - fraction;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    TDateTimeParts parts;
    if (!std::isfinite(value))
        return parts;
    // Checked while still a double: a huge value does not fit any integer.
    if (value <= static_cast<double>(FirstDay) - 1)
        return EarliestParts();
    if (value >= static_cast<double>(LastDay) + 1)
        return LatestParts();
    // Truncating towards zero and taking the absolute fraction read the time of day alike on both
    // sides of day 0: -1.25 gives day -1 and 21 600 000 ms, that is 06:00.
    double wholeDays = std::trunc(value);
    std::int64_t ms = std::llround(std::fabs(value - wholeDays) * static_cast<double>(MsPerDay));
    // Rounding can reach a whole day: 0.9999999999 gives 86 400 000 ms and so becomes day 1 at
    // 00:00.
    if (ms >= MsPerDay) {
        // Midnight of the next day, also before the zero day, where the
        // time of day counts forwards as well.
        ms -= MsPerDay;
        wholeDays += 1;
    }
    // Rounding to the millisecond can still step over either end.
    if (wholeDays < static_cast<double>(FirstDay))
        return EarliestParts();
    if (wholeDays > static_cast<double>(LastDay))
        return LatestParts();
    CivilFromDays(static_cast<std::int64_t>(wholeDays) + DayZero, parts.Year, parts.Month,
                  parts.Day);
    parts.Hour = static_cast<int>(ms / 3'600'000);
    parts.Minute = static_cast<int>(ms / 60'000 % 60);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.Millisecond = static_cast<int>(ms % 1000);
    return parts;
}

// The milliseconds come from the same clock reading as the local fields, so both describe one
// instant; tm_year counts from 1900 and tm_mon from 0.
TDateTime Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1'000'000));
}

// Decoding rounds first, so 12:00:00.9996 becomes 12:00:01.000 and the result is 12:00:01, the
// second a formatted value would show.
TDateTime WholeSecond(TDateTime value)
{
    if (!std::isfinite(value))
        return value;
    const TDateTimeParts parts = DecodeDateTime(value);
    return EncodeDateTime(parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute,
                          parts.Second);
}

TFormatSettings DefaultFormatSettings()
{
    return TFormatSettings{{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                            "Nov", "Dec"},
                           '/',
                           ':'};
}

TFormatSettings LocaleFormatSettings()
{
    static constexpr nl_item Months[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,
                                           ABMON_5, ABMON_6, ABMON_7, ABMON_8,
                                           ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    // Starting from the English defaults keeps the English name for any month the locale reports
    // as empty; the separators are the first punctuation in the locale's patterns, e.g. '.' from
    // "%d.%m.%Y".
    TFormatSettings settings = DefaultFormatSettings();
    for (int i = 0; i < 12; ++i) {
        const char* name = nl_langinfo(Months[i]);
        if (name != nullptr && *name != '\0')
            settings.ShortMonthNames[static_cast<std::size_t>(i)] = name;
    }
    settings.DateSeparator = SeparatorOf(nl_langinfo(D_FMT), '/');
    settings.TimeSeparator = SeparatorOf(nl_langinfo(T_FMT), ':');
    return settings;
}

// Each step consumes a whole run of one letter in either case, so "dd" and "DD" both give a padded
// day; quoted text is copied without its quotes, and an unclosed quote copies the rest. With ':'
// as time separator, "yyyy-mm-dd hh:nn" for 5 March 2024 14:07 gives "2024-03-05 14:07".
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings)
{
    const TDateTimeParts t = DecodeDateTime(value);
    std::string out;
    bool afterHour = false; // an "m" right after an hour means minutes
    std::size_t i = 0;
    auto runOf = [&](char letter) {
        std::size_t n = 0;
        while (i + n < format.size()
               && std::tolower(static_cast<unsigned char>(format[i + n])) == letter)
            ++n;
        return n;
    };
    while (i < format.size()) {
        const char c = format[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '\'' || c == '"') {
            const std::size_t close = format.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, end - i - 1));
            i = end == format.size() ? end : end + 1;
            continue;
        }
        switch (lower) {
        case 'd': {
            const std::size_t n = runOf('d');
            out += n >= 2 ? TwoDigits(t.Day) : std::to_string(t.Day);
            i += n;
            break;
        }
        case 'm': {
            const std::size_t n = runOf('m');
            // Only one or two m's can be minutes, so "hh:mmm" still shows a month name. afterHour
            // is cleared only by an m or n run, so separators and other letters between the hour
            // and the m keep it: "hh:mm" gives minutes.
            if (afterHour && n <= 2) {
                out += n == 2 ? TwoDigits(t.Minute) : std::to_string(t.Minute);
            } else if (n >= 3) {
                out += settings.ShortMonthNames[static_cast<std::size_t>(t.Month - 1)];
            } else {
                out += n == 2 ? TwoDigits(t.Month) : std::to_string(t.Month);
            }
            afterHour = false;
            i += n;
            break;
        }
        case 'y': {
            const std::size_t n = runOf('y');
            if (n >= 3) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "%04d", t.Year);
                out += buffer;
            } else {
                // 2024 gives "24" and 2005 gives "05"; three or more y's give four digits,
                // zero-padded below 1000.
                out += TwoDigits(((t.Year % 100) + 100) % 100);
            }
            i += n;
            break;
        }
        case 'h': {
            const std::size_t n = runOf('h');
            out += n >= 2 ? TwoDigits(t.Hour) : std::to_string(t.Hour);
            afterHour = true;
            i += n;
            break;
        }
        case 'n': {
            const std::size_t n = runOf('n');
            out += n >= 2 ? TwoDigits(t.Minute) : std::to_string(t.Minute);
            afterHour = false;
            i += n;
            break;
        }
        case 's': {
            const std::size_t n = runOf('s');
            out += n >= 2 ? TwoDigits(t.Second) : std::to_string(t.Second);
            i += n;
            break;
        }
        case 'z': {
            const std::size_t n = runOf('z');
            char buffer[16];
            // Three or more z's pad to three digits, 7 ms giving "007".
            std::snprintf(buffer, sizeof buffer, n >= 3 ? "%03d" : "%d", t.Millisecond);
            out += buffer;
            i += n;
            break;
        }
        case '/':
            out += settings.DateSeparator;
            ++i;
            break;
        case ':':
            out += settings.TimeSeparator;
            ++i;
            break;
        default:
            out += c;
            ++i;
            break;
        }
    }
    return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value)
{
    return FormatDateTime(format, value, LocaleFormatSettings());
}

bool TryParseIsoDateTime(std::string_view text, TDateTime& value)
{
    // YYYY-MM-DD hh:nn:ss
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' '
        || text[13] != ':' || text[16] != ':')
        return false;
    auto number = [&](std::size_t from, std::size_t count, int& out) {
        out = 0;
        for (std::size_t k = from; k < from + count; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(text[k])))
                return false;
            out = out * 10 + (text[k] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h)
        || !number(14, 2, mi) || !number(17, 2, s))
        return false;
    // February allows 29 here and the leap test removes it where needed: 2000 is a leap year, 1900
    // and 2023 are not, so "1900-02-29 00:00:00" is refused. Only digits were read, so no field is
    // negative; year 0 is the one four-digit year below the range.
    static constexpr int DaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysIn[mo - 1] || (mo == 2 && d == 29 && !leap)
        || h > 23 || mi > 59 || s > 59)
        return false;
    value = EncodeDateTime(y, mo, d, h, mi, s);
    return true;
}
