/*
 * Checks the date-time helpers against fixed dates. Values count days from 30 December 1899, and
 * the fraction of a day holds the time. Values past year 9999 or before year 1 must format as the
 * calendar's last or first millisecond. It also covers the format letters and the names and
 * separators taken from the settings, strict parsing of "yyyy-mm-dd hh:nn:ss" text, and
 * WholeSecond, which must drop milliseconds the same way the format rounds them.
 */
#include "support/DateTimeUtils.h"

#include <gtest/gtest.h>

TEST(DateTime, EncodeAndDecodeRoundTrip)
{
    // Day 0 is midnight of 30 December 1899, so a date's value is the number of days since then.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1982, 2, 18), 30000.0);
    // 1 January 1900 is day 2, and 12 hours add half a day, giving 2.5.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 12), 2.5);
    // A leap day at its last millisecond must decode unchanged, so the day's fraction must not
    // round up into 1 March.
    const TDateTimeParts p = DecodeDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(p.Year, 2024);
    EXPECT_EQ(p.Month, 2);
    EXPECT_EQ(p.Day, 29);
    EXPECT_EQ(p.Hour, 23);
    EXPECT_EQ(p.Minute, 59);
    EXPECT_EQ(p.Second, 59);
    EXPECT_EQ(p.Millisecond, 999);
}

TEST(DateTime, ValuesBeyondTheCalendarAreHeldAtItsEnds)
{
    const TFormatSettings english = DefaultFormatSettings();
    constexpr const char* Full = "yyyy-mm-dd hh:nn:ss.zzz";
    struct TCase {
        TDateTime Value;
        const char* Text;
    };
    // Values such as 1e300 and 9.3e18 lie far outside any calendar day and must still give the
    // first or last day. A fraction of a millisecond past 23:59:59.999 on 31 December 9999 stays
    // there, whether it is 0.4 or 0.6 of one, because rounding up has no next day to reach.
    // -1.9999999999 is day -1 with nearly a whole day of time, so it rounds up to midnight of day
    // 0.
    const TCase cases[] = {
        {1e300, "9999-12-31 23:59:59.999"},
        {-1e300, "0001-01-01 00:00:00.000"},
        {9.3e18, "9999-12-31 23:59:59.999"},
        {-9.3e18, "0001-01-01 00:00:00.000"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59, 999) + 0.4 / 86400000, "9999-12-31 23:59:59.999"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59, 999) + 0.6 / 86400000, "9999-12-31 23:59:59.999"},
        {EncodeDateTime(1, 1, 1, 12), "0001-01-01 12:00:00.000"},
        // Before 1899 the time of day counts forwards from midnight too, so
        // rounding up to midnight moves to the next day.
        {EncodeDateTime(1, 1, 1) - 0.9999999999, "0001-01-02 00:00:00.000"},
        {-1.9999999999, "1899-12-30 00:00:00.000"},
        {EncodeDateTime(9999, 12, 31, 6), "9999-12-31 06:00:00.000"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatDateTime(Full, c.Value, english), c.Text) << c.Value;
}

TEST(DateTime, FormatLanguage)
{
    const TFormatSettings english = DefaultFormatSettings();
    const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    // "mmm" takes the short month name from the settings, and "yy" gives the last two digits of
    // the year.
    EXPECT_EQ(FormatDateTime("dd/mmm/yy hh:nn:ss", t, english), "05/Mar/24 14:07:09");
    // "mm" right after an hour is minutes; elsewhere it is the month.
    EXPECT_EQ(FormatDateTime("hh:mm:ss dd/mmm/yy", t, english), "14:07:09 05/Mar/24");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", t, english), "05/03/2024");
    // Single letters drop leading zeros, and text in single quotes is copied as it stands.
    EXPECT_EQ(FormatDateTime("d/m 'at' h", t, english), "5/3 at 14");

    TFormatSettings german = english;
    // ShortMonthNames counts from zero, so index 2 is March. The "/" and ":" in the format print
    // as the settings' DateSeparator and TimeSeparator, not as themselves.
    german.ShortMonthNames[2] = "Mrz";
    german.DateSeparator = '.';
    german.TimeSeparator = '.';
    EXPECT_EQ(FormatDateTime("dd/mmm/yy hh:nn:ss", t, german), "05.Mrz.24 14.07.09");
}

TEST(DateTime, CLocaleFollowsEnglishNames)
{
    // The tests run under LC_ALL=C, whose names and separators are English.
    EXPECT_EQ(FormatDateTime("dd/mmm/yy hh:nn:ss", EncodeDateTime(2024, 3, 5, 14, 7, 9)),
              "05/Mar/24 14:07:09");
}

TEST(DateTime, ParseIso)
{
    TDateTime value = 0;
    // Only a date, one space and a time are accepted. The bad list rejects a missing time, month
    // 13, 29 February in a non-leap year, a "T" separator, hour 24 and a non-digit in the year.
    ASSERT_TRUE(TryParseIsoDateTime("2024-03-05 14:07:09", value));
    EXPECT_DOUBLE_EQ(value, EncodeDateTime(2024, 3, 5, 14, 7, 9));
    for (const char* bad : {"2024-03-05", "2024-13-05 14:07:09", "2023-02-29 00:00:00",
                            "2024-03-05T14:07:09", "2024-03-05 24:00:00", "x024-03-05 14:07:09"})
        EXPECT_FALSE(TryParseIsoDateTime(bad, value)) << bad;
}

TEST(DateTime, WholeSecondIsTheSecondTheFormatShows)
{
    const TFormatSettings english = DefaultFormatSettings();
    const TDateTime day = EncodeDateTime(2024, 2, 29);
    constexpr double MsPerDay = 86'400'000.0;
    struct TCase {
        double Ms; // into the day
        const char* Shown;
    };
    // 9999.4 ms rounds to 9999 ms and still shows second 9, while 9999.6 ms rounds to 10000 ms and
    // shows second 10. MsPerDay - 0.4 rounds to a whole day, and because 2024 is a leap year that
    // gives midnight of 1 March.
    for (const TCase& c : {TCase{0, "29/02/2024 00:00:00"}, TCase{9'600, "29/02/2024 00:00:09"},
                           TCase{9'999.4, "29/02/2024 00:00:09"},
                           // Rounded to the millisecond first, as the format does.
                           TCase{9'999.6, "29/02/2024 00:00:10"},
                           TCase{MsPerDay - 0.4, "01/03/2024 00:00:00"}}) {
        SCOPED_TRACE(c.Shown);
        const TDateTime value = day + c.Ms / MsPerDay;
        const TDateTime whole = WholeSecond(value);
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", value, english), c.Shown);
        // The whole second shows the same second as the value, with zero milliseconds.
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", whole, english),
                  std::string(c.Shown) + ".000");
        // Applying WholeSecond a second time changes nothing.
        EXPECT_EQ(WholeSecond(whole), whole);
    }
}
