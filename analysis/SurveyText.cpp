/*
 * Stores texts in the details file and reads whole numbers from it. EscapeSurveyText puts a text
 * between double quotes, writes backslash, LF, CR and tab as two-character escapes, and writes
 * other control bytes and 0x7F as \xHH. UnescapeSurveyText strips the quotes and turns those
 * escapes back into characters.
 */
#include "analysis/SurveyText.h"

#include <algorithm>
#include <cstdio>

namespace {

// Returns -1 for anything that is not a hex digit.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string EscapeSurveyText(std::string_view text)
{
    std::string stored = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': stored += "\\\\"; break;
        case '\n': stored += "\\n"; break;
        case '\r': stored += "\\r"; break;
        case '\t': stored += "\\t"; break;
        default:
            // Bytes of 0x80 and above pass through unchanged, so multi-byte characters stay whole;
            // 0x1B becomes "\x1B".
            if (byte < 0x20 || byte == 0x7F) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                stored += hex;
            } else {
                stored += c;
            }
        }
    }
    stored += '"';
    return stored;
}

std::string UnescapeSurveyText(std::string_view stored)
{
    // The quotes are stripped only when both ends hold one; a lone '"' stays as text.
    if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"')
        stored = stored.substr(1, stored.size() - 2);
    std::string text;
    text.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        // A backslash at the very end has no escape to finish and is kept.
        if (c != '\\' || i + 1 >= stored.size()) {
            text += c;
            continue;
        }
        const char next = stored[i + 1];
        if (next == '\\' || next == 'n' || next == 'r' || next == 't') {
            text += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
            ++i;
        } else if (next == 'x' && i + 3 < stored.size() && HexDigit(stored[i + 2]) >= 0
                   && HexDigit(stored[i + 3]) >= 0) {
            text += static_cast<char>(HexDigit(stored[i + 2]) * 16 + HexDigit(stored[i + 3]));
            i += 3;
        } else {
            // Not one of ours: a backslash typed by hand stays.
            text += c;
        }
    }
    return text;
}

bool ReadWholeNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    // At most ten digits keep the value at or below 9999999999, within int64, so the loop below
    // cannot overflow.
    if (text.empty() || text.size() > 10
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    // value is written even when out of range: "86401" with high 86400 sets 86401 and returns
    // false.
    return value >= low && value <= high;
}
