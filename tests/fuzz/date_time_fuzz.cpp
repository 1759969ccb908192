// Any date and time value, any record time and any format text through the
// conversions between dates, record times and texts. No undefined
// behaviour for huge, tiny or non-finite values; decoded parts always form
// a real date and time; record times survive the trip through a date and
// time; a text that parses as "YYYY-MM-DD hh:nn:ss" formats back to itself.

#include "records/Coverage.h"
#include "support/DateTimeUtils.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

void CheckParts(const TDateTimeParts& t)
{
    FUZZ_CHECK(t.Year >= 1 && t.Year <= 9999);
    FUZZ_CHECK(t.Month >= 1 && t.Month <= 12);
    FUZZ_CHECK(t.Day >= 1 && t.Day <= 31);
    FUZZ_CHECK(t.Hour >= 0 && t.Hour <= 23);
    FUZZ_CHECK(t.Minute >= 0 && t.Minute <= 59);
    FUZZ_CHECK(t.Second >= 0 && t.Second <= 59);
    FUZZ_CHECK(t.Millisecond >= 0 && t.Millisecond <= 999);
}

bool SameParts(const TDateTimeParts& a, const TDateTimeParts& b)
{
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour
           && a.Minute == b.Minute && a.Second == b.Second && a.Millisecond == b.Millisecond;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    const TDateTime value = input.Value<double>();
    const std::int64_t seconds = input.Value<std::int64_t>();
    const std::string format = input.Text(64);
    const TFormatSettings settings = DefaultFormatSettings();

    const TDateTimeParts parts = DecodeDateTime(value);
    CheckParts(parts);
    // Decoded parts encode to a value that decodes to the same parts.
    const TDateTime again = EncodeDateTime(parts.Year, parts.Month, parts.Day, parts.Hour,
                                           parts.Minute, parts.Second, parts.Millisecond);
    FUZZ_CHECK(SameParts(DecodeDateTime(again), parts));

    const std::int32_t recordSeconds = DateTimeToRecordSeconds(value);
    if (std::isfinite(value) && recordSeconds > std::numeric_limits<std::int32_t>::min()
        && recordSeconds < std::numeric_limits<std::int32_t>::max()) {
        const double exact = (value - RecordTimeEpoch) * 86400.0;
        FUZZ_CHECK(std::fabs(exact - recordSeconds) <= 0.5 + 1e-6);
    }
    FUZZ_CHECK(DateTimeToRecordTime(value) == std::to_string(recordSeconds));

    // Field 1 of a record line read back into a date and time and written
    // again gives the same number.
    const auto held = static_cast<std::int32_t>(seconds);
    FUZZ_CHECK(DateTimeToRecordSeconds(static_cast<double>(held) / 1440 / 60 + RecordTimeEpoch)
               == held);

    FormatDateTime(format, value, settings);
    RecordTimeToText(format, seconds, settings);
    CheckParts(DecodeDateTime(static_cast<double>(seconds) / 1440 / 60 + RecordTimeEpoch));

    TDateTime parsed = 0;
    if (TryParseIsoDateTime(format, parsed))
        FUZZ_CHECK(FormatDateTime("yyyy-mm-dd hh:nn:ss", parsed, settings) == format);
    return 0;
}
