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

// Characters of outside text that a message shows before it cuts the rest.
constexpr std::size_t ShownTextLength = 60;

// Outside text (a field of a file, a received line) as a message can show
// it: every byte outside printable ASCII as \xNN (a NUL as \x00), and a
// text longer than maxLength characters so shown cut after them, with
// "..." added. Only the bytes shown are looked at, so a huge text costs no
// more than a short one. Printable ASCII of maxLength characters or fewer
// comes back unchanged.
std::string ShownText(std::string_view text, std::size_t maxLength = ShownTextLength);

// ------------------------------------------------------------ settings ----
// The settings file is plain INI text: "[Section]" lines, "key=value" lines
// (blanks around the name, key and value ignored), ';' and '#' comment
// lines. Sections and keys are matched without regard to ASCII case; the
// first matching section, and the first matching key in it, are the ones
// used. Each call opens the file afresh and performs one read or write, so
// every read sees the file as it is now.
//
// Reads never fail: a missing file, section or key, or a bad value, gives
// the default. A write keeps every other line byte for byte, keeps the
// file's line breaks (CR LF, or LF when the file has only LF; a new file
// gets CR LF), creates a missing file or section, and replaces the file in
// one step so that a failure never leaves it half written. CR and LF
// characters in written keys and values are dropped, as they would break
// the line apart. A refused write raises EIniFileException
// "Unable to write to <path>".

// Decimal integer (strict, as TryStrToInt), or hexadecimal when the value is
// longer than two characters and starts with 0x / 0X (up to 8 digits taken
// as 32 bits, so 0xFFFFFFFF is -1).
int IniReadInteger(const std::string& fileName, const std::string& section,
                   const std::string& key, int defaultValue);
// Read as an integer with default 1/0; any non-zero integer is true, so
// "2" is true and "yes" gives the default.
bool IniReadBool(const std::string& fileName, const std::string& section,
                 const std::string& key, bool defaultValue);
// Writes decimal text.
void IniWriteInteger(const std::string& fileName, const std::string& section,
                     const std::string& key, int value);
// Writes "1" or "0".
void IniWriteBool(const std::string& fileName, const std::string& section,
                  const std::string& key, bool value);
// The raw value text (surrounding blanks removed), or defaultValue when the
// key is missing; a key with an empty value gives "".
std::string IniReadString(const std::string& fileName, const std::string& section,
                          const std::string& key, const std::string& defaultValue);
// Writes the value as given.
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

// False only when the path names nothing at all (no such file or folder);
// any other refusal may pass, so readers go through their retries.
bool PathMayExist(const std::string& fileName);

// The lines of a file; an empty list when it is missing or stays unreadable.
TStringList LoadLinesFromFile(const std::string& fileName);

// Why the file cannot be opened for reading, as an errno value (ENOENT when
// nothing has that name, EACCES, ELOOP ..., EISDIR for a folder); 0 when
// it can.
int FileReadError(const std::string& fileName);

// Creates or replaces the file with the lines joined by CR LF (none after
// the last; an empty list gives an empty file). Up to FileAccessAttempts
// attempts, FileRetryDelayMs apart with messages processed (the wait also
// follows the last failed attempt). True when the file was written; false,
// without any message, when every attempt failed, with errno telling why the
// last one did. A failed attempt leaves
// an existing file as it was.
bool SaveLinesToFile(const std::string& fileName, const TStringList& lines);

// One attempt at giving a file exactly this content: a temporary file in the
// same folder, flushed to disk and renamed over the original (whose
// permission bits and owner it takes), so that readers see the old or the
// new content, never a part. A symbolic link is followed and the file it
// points to is replaced. An existing file that is not writable is refused.
// Devices and pipes are written in place; so is a writable file in a folder
// where no temporary file can be created. False, with errno set, on failure.
bool ReplaceFileContent(const std::string& fileName, std::string_view content);

// Names (without folder) of the directory entries matching the
// path-and-wildcard mask, e.g. "/data/Sensor*Export.csv" (no folder part:
// the current folder). Ordinary files only - no folders, devices or hidden
// names starting with '.' - in the order the file system reports them.
// Wildcards are case-sensitive, as file names are. Only the attribute
// filter 0 is supported; any other value gives an empty list.
TStringList FindFilesByMask(const std::string& mask, int attributes);

// Creates folder and any missing parents; true when it exists afterwards.
// A failure is not reported here: the first file written into the folder
// then fails and tells why.
bool ForceDirectories(const std::string& folder);

// Deletes every file in folder matching mask (see FindFilesByMask); true
// when at least one was deleted. A read-only file is kept, and a failed
// deletion is skipped.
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
