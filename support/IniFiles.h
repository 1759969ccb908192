#pragma once

// Settings (INI) access, one key per call.
//
// The settings file is plain INI text: "[Section]" lines, "key=value" lines
// (blanks around the name, key and value ignored), ';' and '#' comment
// lines. Sections and keys are matched without regard to ASCII case; the
// first matching section, and the first matching key in it, are the ones
// used. Each call opens the file afresh and performs one read or write, so
// every read sees the file as it is now.
//
// A UTF-8 byte-order mark at the start of the file (as some editors save
// it) is no part of the first line, and a write keeps it.
//
// Reads never fail: a missing file, section or key, or a bad value, gives
// the default. A write keeps every other line byte for byte, keeps the
// file's line breaks (CR LF, or LF when the file has only LF; a new file
// gets CR LF), creates a missing file or section, and replaces the file in
// one step so that a failure never leaves it half written. CR and LF
// characters in written keys and values are dropped, as they would break
// the line apart. A refused write raises EIniFileException
// "Unable to write to <path>".

#include <string>
#include <vector>
#include <string_view>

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
// The keys of the section, in file order, each once (as the first of its
// spellings); none when the file or the section is missing.
std::vector<std::string> IniReadKeys(const std::string& fileName, const std::string& section);
// Writes the value as given.
void IniWriteString(const std::string& fileName, const std::string& section,
                    const std::string& key, const std::string& value);

// The same rules on INI text held in memory, for a file its owner writes
// whole in one step (several keys at once, or not at all).
// The value of key as IniReadString gives it; false when it is missing.
bool IniTextValue(std::string_view content, const std::string& section, const std::string& key,
                  std::string& value);
// Whether the text has the section.
bool IniTextHasSection(std::string_view content, const std::string& section);
// The lines of the text that are neither blank, a comment, a section nor
// a key with its value: numbered from 1, with their text.
struct TIniBadLine {
    std::size_t Number;
    std::string_view Text;
};
std::vector<TIniBadLine> IniTextBadLines(std::string_view content);
// content with key set to value, as IniWriteString would leave the file.
std::string IniTextWithValue(std::string_view content, const std::string& section,
                             const std::string& key, const std::string& value);
// The key lines of the first section of that name, in file order, each
// with its line number (from 1), its key and its value as IniTextValue
// gives them; none when the section is missing.
struct TIniEntry {
    std::size_t Number;
    std::string Key;
    std::string Value;
};
std::vector<TIniEntry> IniTextSectionEntries(std::string_view content, const std::string& section);
// content with the key lines of the section replaced by entries (their
// numbers ignored), in the place of its first key line; its comments and
// blank lines stay. A missing section is added when entries are given.
std::string IniTextWithSectionEntries(std::string_view content, const std::string& section,
                                      const std::vector<TIniEntry>& entries);
