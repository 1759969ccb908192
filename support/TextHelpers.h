#pragma once

// Text and list routines: fields of separated lines, joining and splitting,
// padding, paths, and the strict number parsers with their messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of 8-bit texts; empty items and duplicates allowed.
using TStringList = std::vector<std::string>;

// "True" or "False".
std::string BoolToText(bool value);

// Two uppercase hexadecimal digits per byte, high digit first. "" -> "".
std::string StringToHex(std::string_view bytes);

// text + (text empty ? "" : separator) + item. The item is appended even
// when empty, so ("a", ",", "") gives "a,".
std::string AppendDelimited(std::string_view text, std::string_view separator,
                            std::string_view item);

// Field 0 of text split at separator; "" for an empty text.
std::string FirstField(std::string_view text, std::string_view separator);

// 0-based field of text split at separator; "" when the text or the
// separator is empty, the field is empty, or the index is out of range
// (negative indexes included).
std::string GetField(std::string_view text, std::string_view separator, int index);

// Splits at every non-overlapping occurrence of separator, scanning from the
// left. Consecutive separators give empty items, a trailing separator gives
// no empty last item, "" gives an empty list, an empty separator is never
// found.
TStringList SplitString(std::string_view text, std::string_view separator);

// Items joined with separator between them; never a leading or trailing one.
std::string JoinStrings(const TStringList& list, std::string_view separator);

// Appends the whole pad text while the result is shorter than length. Never
// truncates; an empty pad returns the text unchanged.
std::string PadRight(std::string_view text, int length, std::string_view pad);

int ChooseInt(bool condition, int whenTrue, int whenFalse);

// The smaller of a and b (signed).
int MinInt(int a, int b);

// folder + delimiter + name. Empty folder gives the name, empty name gives
// the folder; no delimiter is added when the folder already ends in '/' or
// '\'. The delimiter added is the platform's ('/' here).
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder part of a path with its trailing '/': "a/b/" for "a/b/c.crf",
// "/" for "/c.crf", and "./" (the current folder) for a bare name, so that
// there is always a folder to open or to join a name to.
std::string FolderOf(std::string_view path);
// The part after the last '/': "c.crf" for "a/b/c.crf" and for "c.crf"; ""
// for a path that ends in '/'.
std::string NameOf(std::string_view path);

// Strict whole-number parsing: an optional sign followed by decimal digits
// (leading zeros allowed) that fits a signed 32-bit integer. Nothing else -
// no blanks, no hexadecimal.
bool TryStrToInt(std::string_view text, std::int32_t& value);

// A plain decimal number such as "2", "-1" or "0.25": digits with an
// optional sign and fraction, no exponent, no blanks, finite.
bool TryStrToDecimal(std::string_view text, double& value);

// As TryStrToInt; raises EConvertError "'<text>' is not a valid integer
// value" otherwise.
std::int32_t StrToInt(std::string_view text);

// The message of the conversion error for text, with the text as
// ShownText gives it: "'abc' is not a valid integer value".
std::string InvalidIntegerMessage(std::string_view text);

// Whether text is well-formed UTF-8 (ASCII is): no stray continuation
// byte, no cut or overlong sequence, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

// Characters of outside text that a message shows before it cuts the rest.
constexpr std::size_t ShownTextLength = 60;

// Outside text (a field of a file, a received line) as a message can show
// it: every byte outside printable ASCII as \xNN (a NUL as \x00), and a
// text longer than maxLength characters so shown cut after them, with
// "..." added. Only the bytes shown are looked at, so a huge text costs no
// more than a short one. Printable ASCII of maxLength characters or fewer
// comes back unchanged.
std::string ShownText(std::string_view text, std::size_t maxLength = ShownTextLength);
