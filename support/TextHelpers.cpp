/*
 * Text helpers that split, join, pad and pick fields of separated text, build and take apart
 * paths, and parse integers and decimals strictly. They also check UTF-8 and turn outside text
 * into a short printable form for messages. The functions share no state. GetField uses
 * SplitString for separators longer than one character, and StrToInt builds its error text from
 * InvalidIntegerMessage, which uses ShownText.
 */
#include "support/TextHelpers.h"

#include "support/Errors.h"

#include <charconv>
#include <cmath>
#include <limits>

std::string BoolToText(bool value)
{
    return value ? "True" : "False";
}

std::string StringToHex(std::string_view bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // The high nibble comes first, so byte 0x3A gives "3A".
        result += Digits[c >> 4];
        result += Digits[c & 0x0F];
    }
    return result;
}

std::string AppendDelimited(std::string_view text, std::string_view separator,
                            std::string_view item)
{
    std::string result(text);
    // The separator goes in only between items, so starting from "" gives just the item and no
    // leading separator.
    if (!result.empty())
        result += separator;
    result += item;
    return result;
}

TStringList SplitString(std::string_view text, std::string_view separator)
{
    TStringList list;
    // An empty separator is treated as never found, so the whole text is one item.
    if (separator.empty()) {
        if (!text.empty())
            list.emplace_back(text);
        return list;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos)
            break;
        // Consecutive separators give empty items: "a,,b," split at "," gives "a", "", "b".
        list.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // A trailing separator leaves start at the end of the text, so no empty last item is added. A
    // lone "," still gives one empty item.
    if (start < text.size())
        list.emplace_back(text.substr(start));
    return list;
}

std::string FirstField(std::string_view text, std::string_view separator)
{
    if (text.empty())
        return {};
    // When no separator is found, substr with npos takes the whole text.
    const std::size_t found = separator.empty() ? std::string_view::npos : text.find(separator);
    return std::string(text.substr(0, found));
}

std::string GetField(std::string_view text, std::string_view separator, int index)
{
    if (text.empty() || separator.empty() || index < 0)
        return {};
    // A one-character separator takes a fast path that skips index separators without building a
    // list. ("a,b,c", ",", 1): one find moves start to 2, and the next find ends the field at 3,
    // giving "b".
    if (separator.size() == 1) {
        const char sep = separator.front();
        std::size_t start = 0;
        for (int passed = 0; passed < index; ++passed) {
            const std::size_t found = text.find(sep, start);
            if (found == std::string_view::npos)
                return {};
            start = found + 1;
        }
        const std::size_t end = text.find(sep, start);
        // npos as the length takes the rest of the text, so the last field needs no closing
        // separator.
        return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
    }
    const TStringList list = SplitString(text, separator);
    if (static_cast<std::size_t>(index) < list.size())
        return list[static_cast<std::size_t>(index)];
    return {};
}

std::string JoinStrings(const TStringList& list, std::string_view separator)
{
    std::string result;
    for (std::size_t i = 0; i < list.size(); ++i) {
        result += list[i];
        if (i + 1 < list.size())
            result += separator;
    }
    return result;
}

std::string PadRight(std::string_view text, int length, std::string_view pad)
{
    std::string result(text);
    if (pad.empty())
        return result;
    // The cast makes a negative length compare as a number rather than a huge unsigned one. Whole
    // pads can overshoot: ("ab", 5, "xy") gives "abxyxy".
    while (static_cast<long long>(result.size()) < length)
        result += pad;
    return result;
}

int ChooseInt(bool condition, int whenTrue, int whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

int MinInt(int a, int b)
{
    return ChooseInt(b < a, b, a);
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    if (name.empty())
        return std::string(folder);
    std::string result(folder);
    const char last = result.back();
    // Both delimiters count, so "dir\" followed by "f" stays "dir\f".
    if (last != '/' && last != '\\')
        result += '/';
    result += name;
    return result;
}

std::string FolderOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    // A slash at position 0 keeps just "/".
    return slash == std::string_view::npos ? std::string("./")
                                           : std::string(path.substr(0, slash + 1));
}

std::string NameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    // Accumulate as a negative number so that INT32_MIN fits.
    constexpr std::int64_t Limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        // The magnitude may reach 2147483648 so that "-2147483648" parses. One more digit stops
        // the loop, so the 64-bit value cannot overflow on long input.
        if (magnitude > Limit + 1)
            return false;
    }
    // "2147483648" passes the loop but fails here without a minus sign.
    if (!negative && magnitude > Limit)
        return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::string InvalidIntegerMessage(std::string_view text)
{
    std::string message = "'";
    message += ShownText(text);
    message += "' is not a valid integer value";
    return message;
}

bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // Lead bytes C0 and C1 would only start overlong two-byte forms, so the range begins at
        // C2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut short at the end of the text is rejected before its continuation bytes
        // are read.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3Fu);
        }
        // Three- and four-byte forms are checked here for overlong encoding. For example, E0 80 80
        // decodes to 0, which is below 0x800, and F4 90 80 80 decodes to 0x110000, which is above
        // the limit.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string ShownText(std::string_view text, std::size_t maxLength)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t used = 0;
    for (; used < text.size(); ++used) {
        const auto byte = static_cast<unsigned char>(text[used]);
        const bool printable = byte >= 0x20 && byte < 0x7F;
        // A byte that is not printable costs four characters ("\xNN"). The check uses the shown
        // width, not the byte count.
        const std::size_t width = printable ? 1 : 4;
        // The whole escape is dropped rather than cut in half. With maxLength 60, 61 printable
        // bytes show 60 characters followed by "...".
        if (shown.size() + width > maxLength)
            break;
        if (printable) {
            shown += static_cast<char>(byte);
        } else {
            shown += "\\x";
            shown += HexDigits[byte >> 4];
            shown += HexDigits[byte & 0x0F];
        }
    }
    if (used < text.size())
        shown += "...";
    return shown;
}

bool TryStrToDecimal(std::string_view text, double& value)
{
    double parsed = 0;
    const char* const end = text.data() + text.size();
    // The fixed format rejects exponents such as "1e5". The check on last != end rejects trailing
    // text such as "2x".
    const auto [last, error] = std::from_chars(text.data(), end, parsed, std::chars_format::fixed);
    // An empty text is rejected even when from_chars reports no error.
    if (text.empty() || error != std::errc() || last != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t value = 0;
    // The message shows the text as ShownText gives it, so it stays short and printable.
    if (!TryStrToInt(text, value))
        throw EConvertError(InvalidIntegerMessage(text));
    return value;
}
