#pragma once

// Small stateless helpers used everywhere: text and list routines, the
// strict integer parser, settings (INI) access, whole-file reading and
// writing with retries, file masks and the message-processing wait.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of 8-bit texts; empty items and duplicates allowed.
using TStringList = std::vector<std::string>;

// ---------------------------------------------------------------- text ----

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

// Strict whole-number parsing: an optional sign followed by decimal digits
// (leading zeros allowed) that fits a signed 32-bit integer. Nothing else -
// no blanks, no hexadecimal.
bool TryStrToInt(std::string_view text, std::int32_t& value);

// As TryStrToInt; raises EConvertError "'<text>' is not a valid integer
// value" otherwise.
std::int32_t StrToInt(std::string_view text);

// The message of the conversion error for text.
std::string InvalidIntegerMessage(std::string_view text);

// ------------------------------------------------------------ settings ----
// Each call opens the settings file afresh and performs one read or write.
// Sections and keys are matched without regard to case; a write keeps every
// other line of the file as it was. Reads never fail (missing file, section,
// key or bad value give the default). A refused write raises
// EIniFileException "Unable to write to <path>".

// Decimal integer, or hexadecimal when the value is longer than two
// characters and starts with 0x / 0X.
int IniReadInteger(const std::string& fileName, const std::string& section,
                   const std::string& key, int defaultValue);
// Read as an integer with default 1/0; any non-zero integer is true.
bool IniReadBool(const std::string& fileName, const std::string& section,
                 const std::string& key, bool defaultValue);
void IniWriteInteger(const std::string& fileName, const std::string& section,
                     const std::string& key, int value);
// Writes "1" or "0".
void IniWriteBool(const std::string& fileName, const std::string& section,
                  const std::string& key, bool value);
// The raw value text (surrounding blanks removed), or defaultValue.
std::string IniReadString(const std::string& fileName, const std::string& section,
                          const std::string& key, const std::string& defaultValue);
void IniWriteString(const std::string& fileName, const std::string& section,
                    const std::string& key, const std::string& value);

// --------------------------------------------------------------- files ----

constexpr int FileAccessAttempts = 100;
constexpr int FileRetryDelayMs = 10;

struct TFileLineCallbacks {
    // Every line, in file order, without its line break.
    std::function<void(std::string_view line)> OnLine;
    // A read attempt failed part-way; lines already delivered are void and
    // the next attempt starts again from the first line. May be empty.
    std::function<void()> OnRestart;
    // Bytes consumed so far and the size of the file when it was opened,
    // called every few megabytes. May be empty.
    std::function<void(std::uint64_t done, std::uint64_t total)> OnProgress;
};

// Streams the lines of a file with the rules of LoadLinesFromFile (CR LF,
// a lone CR and a lone LF each end a line; a break at the very end adds no
// line) without holding the whole file. Up to FileAccessAttempts attempts,
// FileRetryDelayMs apart with messages processed. Returns false when the
// file does not exist or every attempt failed. Exceptions thrown by the
// callbacks end the read and propagate; they are not retried.
bool ForEachFileLine(const std::string& fileName, const TFileLineCallbacks& callbacks);

// The lines of a file; an empty list when it is missing or stays unreadable.
TStringList LoadLinesFromFile(const std::string& fileName);

// Creates or replaces the file with the lines joined by CR LF (none after
// the last). Retries, then gives up silently.
void SaveLinesToFile(const std::string& fileName, const TStringList& lines);

// Names (without folder) of the ordinary, non-hidden files matching the
// path-and-wildcard mask, e.g. "/data/Sensor*Export.csv". Only the attribute
// filter 0 (ordinary files) is supported.
TStringList FindFilesByMask(const std::string& mask, int attributes);

// Deletes every file in folder matching mask; true when at least one was
// deleted. Failed deletions are skipped.
bool DeleteFilesByMask(const std::string& folder, const std::string& mask);

// ------------------------------------------------------ message pump ----

// The window layer installs a routine that processes pending window events;
// without one, waiting just sleeps briefly.
void SetMessagePump(std::function<void()> pump);
void ProcessMessages();

// Millisecond tick counter (unsigned 32-bit, wraps to 0). Replaceable for
// tests; an empty function restores the system's counter.
void SetTickSource(std::function<std::uint32_t()> source);
std::uint32_t GetTickCount();

// Processes messages until at least milliseconds ticks have elapsed, or
// the tick counter wraps; processes them at least once.
void WaitProcessingMessages(std::uint32_t milliseconds);
