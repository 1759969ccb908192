#include "outputs/RecordTimeTexts.h"

#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// Where a text of a time's format at first and at last differs in just
// two places, "00" against "59"; npos when it differs otherwise.
std::size_t TwoDigitSlot(const std::string& first, const std::string& last)
{
    if (last.size() != first.size())
        return std::string::npos;
    std::size_t at = std::string::npos;
    std::size_t differences = 0;
    for (std::size_t i = 0; i < last.size(); ++i) {
        if (last[i] != first[i] && differences++ == 0)
            at = i;
    }
    if (differences == 2 && at + 1 < last.size() && first.compare(at, 2, "00") == 0
        && last.compare(at, 2, "59") == 0)
        return at;
    return std::string::npos;
}

// Spaces after a text up to TRecordTimeTexts::TextReadable bytes.
void PadText(std::string& text)
{
    if (text.size() < TRecordTimeTexts::TextReadable)
        text.resize(TRecordTimeTexts::TextReadable, ' ');
}

// Whether the size bytes at a and b are the same, for sizes up to 16: the
// fields of a record line are this short, and a library call costs more
// than the comparison.
bool SameShortText(const char* a, const char* b, std::size_t size)
{
    const auto same = [a, b](std::size_t at, auto word) {
        decltype(word) x = 0;
        decltype(word) y = 0;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (size >= 8)
        return same(0, std::uint64_t{}) && same(size - 8, std::uint64_t{});
    if (size >= 4)
        return same(0, std::uint32_t{}) && same(size - 4, std::uint32_t{});
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::int64_t TwoDigitValue(const char* digits)
{
    return (digits[0] - '0') * 10 + (digits[1] - '0');
}

void PutTwoDigits(std::string& text, std::size_t at, std::int64_t value)
{
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
}

} // namespace

TRecordTimeTexts::TRecordTimeTexts(std::string format, TFormatSettings settings)
    : FFormat(std::move(format)), FSettings(std::move(settings))
{
}

std::string_view TRecordTimeTexts::Text(std::int32_t seconds)
{
    if (!FHaveShown || seconds != FShown) {
        FHaveShown = false;
        FShownText = Format(seconds);
        FShown = seconds;
        FHaveShown = true;
    }
    return FShownText;
}

std::string_view TRecordTimeTexts::Format(std::int64_t value)
{
    const std::int64_t minute = FloorDiv(value, 60);
    const std::int64_t start = minute * 60;
    if (!FHaveMinute || minute != FMinute) {
        const std::int64_t hour = FloorDiv(minute, 60);
        const bool sameHour = FHaveMinute && hour == FHour;
        FHaveMinute = false;
        if (sameHour && FMinutesAt != std::string::npos) {
            PutTwoDigits(FMinuteText, FMinutesAt, minute - hour * 60);
        } else {
            // Within one minute only the seconds change. When the first
            // and the last second of it differ in just two places, "00"
            // against "59", those two places are the seconds and the rest
            // of the text holds for the whole minute.
            FMinuteText = RecordTimeToText(FFormat, start, FSettings);
            FMinuteTextSize = FMinuteText.size();
            FSecondsAt = TwoDigitSlot(FMinuteText, RecordTimeToText(FFormat, start + 59, FSettings));
            PadText(FMinuteText);
            if (!sameHour) {
                // The same for the minutes within an hour: then only those
                // four digits change in the whole hour.
                FHour = hour;
                FMinutesAt = std::string::npos;
                if (FSecondsAt != std::string::npos) {
                    const std::int64_t hourStart = hour * 3600;
                    const std::size_t at =
                        TwoDigitSlot(RecordTimeToText(FFormat, hourStart, FSettings),
                                     RecordTimeToText(FFormat, hourStart + 59 * 60, FSettings));
                    if (at != std::string::npos && (at + 2 <= FSecondsAt || FSecondsAt + 2 <= at))
                        FMinutesAt = at;
                }
            }
        }
        FMinute = minute;
        FHaveMinute = true;
    }
    if (FSecondsAt == std::string::npos) {
        FText = RecordTimeToText(FFormat, value, FSettings);
        const std::size_t size = FText.size();
        PadText(FText);
        return {FText.data(), size};
    }
    PutTwoDigits(FMinuteText, FSecondsAt, value - start);
    return {FMinuteText.data(), FMinuteTextSize};
}

std::string_view TRecordTimeTexts::FieldText(std::string_view field)
{
    const std::size_t size = field.size();
    const char* const text = field.data();
    const bool sameSize = FHaveField && size == FFieldSize;
    if (sameSize && SameShortText(text, FField, size))
        return Text(FFieldSeconds);
    // The next second as a rule differs from the last in its last two
    // digits only. The last field was a number; when it had no sign, the
    // same first digits followed by two digits make a number too: the
    // last one's value with those two digits changed, unless it grew past
    // the limit.
    if (sameSize && size >= 2 && IsDigit(FField[0]) && IsDigit(text[size - 2])
        && IsDigit(text[size - 1]) && SameShortText(text, FField, size - 2)) {
        const std::int64_t seconds = std::int64_t{FFieldSeconds} - TwoDigitValue(FField + size - 2)
                                     + TwoDigitValue(text + size - 2);
        if (seconds <= std::numeric_limits<std::int32_t>::max()) {
            std::memcpy(FField + size - 2, text + size - 2, 2);
            FFieldSeconds = static_cast<std::int32_t>(seconds);
            return Text(FFieldSeconds);
        }
    }
    // Forgotten first, so that a field that is no number leaves none kept.
    FHaveField = false;
    FFieldSeconds = StrToInt(field);
    if (size <= FieldKept) {
        std::memcpy(FField, text, size);
        FFieldSize = size;
        FHaveField = true;
    }
    return Text(FFieldSeconds);
}
