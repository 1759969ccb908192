/*
 * Reads and edits INI text so that everything but the entry touched keeps its bytes, breaks and
 * spelling. SplitLines turns content into views of each line's text and break, Locate finds the
 * first section title of a name and the first key inside it, both compared case-insensitively for
 * ASCII, and the IniText functions splice new text around those views by offset; the file
 * functions read the whole file, run a text function and write the result back. Since the views
 * point into the content, it must outlive them. Later sections or keys of the same name are never
 * read or changed.
 */
#include "support/IniFiles.h"

#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One line of the file: its text and the line break that ended it (empty
// for a last line without one). Views into the file's content.
struct TIniLine {
    std::string_view Text;
    // Either LF or CR LF: a lone CR never ends a line here, so it stays in Text.
    std::string_view Break;
};

// Where a section and a key stand; -1 when missing.
struct TIniLocation {
    int SectionLine = -1;
    int SectionEnd = -1; // the line after the section's last
    // The first key line of the name inside that section only; never set for an empty key, since
    // ParseKey refuses those.
    int KeyLine = -1;
};

// A CR is a blank too, so that a stray one from mixed line breaks never
// sticks to a value.
std::string_view Trim(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z fold, so letters outside ASCII must match byte for byte.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// Lines end at LF; a CR before it belongs to the break. A break at the very
// end of the text starts no further line.
std::vector<TIniLine> SplitLines(std::string_view content)
{
    std::vector<TIniLine> lines;
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    // A byte order mark at the start is kept out of the first line's text but stays in the
    // content, so every splice keeps it.
    std::size_t start = content.substr(0, ByteOrderMark.size()) == ByteOrderMark ? ByteOrderMark.size() : 0;
    while (start < content.size()) {
        const std::size_t lf = content.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({content.substr(start), {}});
            break;
        }
        std::size_t textEnd = lf;
        // Only a CR right before the LF joins the break; for "a\r\nb" the lines are "a" with
        // "\r\n" and "b" with an empty break.
        if (textEnd > start && content[textEnd - 1] == '\r')
            --textEnd;
        lines.push_back({content.substr(start, textEnd - start),
                         content.substr(textEnd, lf + 1 - textEnd)});
        start = lf + 1;
    }
    return lines;
}

bool ParseSection(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    // Text after the ']' is ignored, so "[Main] ; note" names Main; a '[' without ']' is no title
    // and falls to the key check.
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

bool IsBlankOrComment(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    return trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#';
}

// equals: the position of the '=' in the line.
bool ParseKey(std::string_view line, std::string_view& key, std::size_t& equals)
{
    if (IsBlankOrComment(line))
        return false;
    // The first '=' splits the line, so a value may hold '='; a blank key, as in "=5", makes the
    // line no entry.
    equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, equals));
    return !key.empty();
}

// One pass: titles before the match only move the search on, the first matching title opens the
// section, the next title of any name closes it and ends the search, and inside it the first
// matching key is kept.
TIniLocation Locate(const std::vector<TIniLine>& lines, std::string_view section,
                    std::string_view key)
{
    TIniLocation where;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string_view text = lines[static_cast<std::size_t>(i)].Text;
        std::string_view name;
        if (ParseSection(text, name)) {
            if (where.SectionLine >= 0) {
                where.SectionEnd = i;
                return where;
            }
            if (SameText(name, section))
                where.SectionLine = i;
            continue;
        }
        std::string_view lineKey;
        std::size_t equals = 0;
        if (where.SectionLine >= 0 && where.KeyLine < 0 && ParseKey(text, lineKey, equals)
            && SameText(lineKey, key))
            where.KeyLine = i;
    }
    // A section that runs to the end of the file ends at the line count, so loops up to SectionEnd
    // cover its last line.
    if (where.SectionLine >= 0)
        where.SectionEnd = static_cast<int>(lines.size());
    return where;
}

// The whole file; false when it cannot be opened or read (missing
// included: errno tells which).
bool ReadWholeFile(const std::string& fileName, std::string& content)
{
    content.clear();
    const TFileDescriptor file = OpenForReading(fileName);
    return file.IsOpen() && ReadAll(file.Get(), content);
}

bool ReadValue(const std::string& fileName, const std::string& section, const std::string& key,
               std::string& value)
{
    std::string content;
    if (!ReadWholeFile(fileName, content))
        return false;
    return IniTextValue(content, section, key, value);
}

bool TryHexToInt(std::string_view digits, int& value)
{
    // Eight digits at most keep the value within 32 bits, read as two's complement: "FFFFFFFF"
    // gives -1, "7FFFFFFF" the largest int.
    if (digits.empty() || digits.size() > 8)
        return false;
    std::uint32_t result = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        result = result << 4 | digit;
    }
    value = static_cast<int>(static_cast<std::int32_t>(result));
    return true;
}

// A line break inside a key or value would split it into lines of their own.
std::string WithoutLineBreaks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c != '\r' && c != '\n')
            result += c;
    }
    return result;
}

// The file's line break: CR LF, or LF when it has only LF; a new file CR LF.
std::string_view LineBreakOf(std::string_view content)
{
    // Any CR LF pair wins: "a\nb\r\nc" gets CR LF.
    if (content.find("\r\n") != std::string_view::npos)
        return "\r\n";
    return content.find('\n') != std::string_view::npos ? "\n" : "\r\n";
}

// content with a new section's title line added at its end: after a line
// break when the last line has none, and after a blank line when the last
// line holds something.
std::string WithSectionTitleAdded(std::string_view content, const std::vector<TIniLine>& lines,
                                  std::string_view lineBreak, const std::string& section)
{
    std::string result(content);
    // Empty content gets the title as its first line; "[A]\nx=1" becomes "[A]\nx=1\n\n[B]\n".
    if (!lines.empty()) {
        if (lines.back().Break.empty())
            result += lineBreak;
        if (!Trim(lines.back().Text).empty())
            result += lineBreak;
    }
    result += "[" + section + "]";
    result += lineBreak;
    return result;
}

[[noreturn]] void RefuseWrite(const std::string& fileName)
{
    throw EIniFileException("Unable to write to " + fileName);
}

std::string WithValue(std::string_view content, const std::vector<TIniLine>& lines,
                      const TIniLocation& where, const std::string& section,
                      const std::string& key, const std::string& value)
{
    // Offsets come from pointer differences, so part must be a view into content, as every
    // TIniLine built from it is.
    const auto offsetOf = [content](std::string_view part) {
        return static_cast<std::size_t>(part.data() - content.data());
    };
    if (where.KeyLine >= 0) {
        // The key keeps its spelling and the blanks around the '='.
        const std::string_view text = lines[static_cast<std::size_t>(where.KeyLine)].Text;
        // The '=' is always found, as Locate took this line from ParseKey; the blanks right after
        // it stay and the rest of the text is replaced, so "Port = 3 ; old" set to 5 becomes "Port
        // = 5".
        std::size_t valueStart = text.find('=') + 1;
        while (valueStart < text.size() && (text[valueStart] == ' ' || text[valueStart] == '\t'))
            ++valueStart;
        const std::size_t replaceFrom = offsetOf(text) + valueStart;
        const std::size_t replaceTo = offsetOf(text) + text.size();
        std::string result(content.substr(0, replaceFrom));
        result += value;
        result += content.substr(replaceTo);
        return result;
    }

    const std::string_view lineBreak = LineBreakOf(content);
    const std::string newLine = key + "=" + value;
    if (where.SectionLine >= 0) {
        // After the section's last entry: blank lines and comments that
        // follow it usually introduce the next section.
        int last = where.SectionLine;
        // Walks back from the section end over blank and comment lines; a section holding only
        // those gets the entry right after its title.
        for (int i = where.SectionEnd - 1; i > where.SectionLine; --i) {
            if (!IsBlankOrComment(lines[static_cast<std::size_t>(i)].Text)) {
                last = i;
                break;
            }
        }
        const TIniLine& after = lines[static_cast<std::size_t>(last)];
        // Just past that line's break, so the new line comes before whatever followed.
        const std::size_t insertAt = offsetOf(after.Text) + after.Text.size() + after.Break.size();
        std::string result(content.substr(0, insertAt));
        if (after.Break.empty()) {
            // The file ended without a break, and so it still does.
            result += lineBreak;
            result += newLine;
        } else {
            result += newLine;
            result += lineBreak;
        }
        result += content.substr(insertAt);
        return result;
    }

    // No such section: a title and the entry are appended at the end of the text.
    std::string result = WithSectionTitleAdded(content, lines, lineBreak, section);
    result += newLine;
    result += lineBreak;
    return result;
}

} // namespace

bool IniTextValue(std::string_view content, const std::string& section, const std::string& key,
                  std::string& value)
{
    const std::vector<TIniLine> lines = SplitLines(content);
    const TIniLocation where = Locate(lines, section, key);
    if (where.KeyLine < 0)
        return false;
    const std::string_view text = lines[static_cast<std::size_t>(where.KeyLine)].Text;
    // The trimmed text after the first '=', quotes and inline comments included: "k = a=b ;x "
    // yields "a=b ;x".
    value = std::string(Trim(text.substr(text.find('=') + 1)));
    return true;
}

bool IniTextHasSection(std::string_view content, const std::string& section)
{
    for (const TIniLine& line : SplitLines(content)) {
        std::string_view name;
        if (ParseSection(line.Text, name) && SameText(name, section))
            return true;
    }
    return false;
}

std::vector<TIniBadLine> IniTextBadLines(std::string_view content)
{
    std::vector<TIniBadLine> bad;
    // Numbers are 1-based, counted from the first line after any byte order mark.
    std::size_t number = 0;
    for (const TIniLine& line : SplitLines(content)) {
        ++number;
        std::string_view name;
        std::string_view key;
        std::size_t equals = 0;
        // A line that is none of blank, comment, title or entry counts; "[x = 1" has no ']' but
        // holds '=', so it is an entry, not bad.
        if (!IsBlankOrComment(line.Text) && !ParseSection(line.Text, name)
            && !ParseKey(line.Text, key, equals))
            bad.push_back({number, line.Text});
    }
    return bad;
}

std::string IniTextWithValue(std::string_view content, const std::string& section,
                             const std::string& key, const std::string& value)
{
    // Cleaned before Locate, so the search uses the very names that would be written.
    const std::string cleanSection = WithoutLineBreaks(section);
    const std::string cleanKey = WithoutLineBreaks(key);
    const std::vector<TIniLine> lines = SplitLines(content);
    const TIniLocation where = Locate(lines, cleanSection, cleanKey);
    return WithValue(content, lines, where, cleanSection, cleanKey, WithoutLineBreaks(value));
}

std::vector<TIniEntry> IniTextSectionEntries(std::string_view content, const std::string& section)
{
    std::vector<TIniEntry> entries;
    const std::vector<TIniLine> lines = SplitLines(content);
    // An empty key only finds the section; KeyLine stays -1.
    const TIniLocation where = Locate(lines, section, {});
    if (where.SectionLine < 0)
        return entries;
    for (int i = where.SectionLine + 1; i < where.SectionEnd; ++i) {
        const std::string_view text = lines[static_cast<std::size_t>(i)].Text;
        std::string_view key;
        std::size_t equals = 0;
        if (ParseKey(text, key, equals))
            entries.push_back({static_cast<std::size_t>(i) + 1, std::string(key),
                               std::string(Trim(text.substr(equals + 1)))});
    }
    return entries;
}

std::string IniTextWithSectionEntries(std::string_view content, const std::string& section,
                                      const std::vector<TIniEntry>& entries)
{
    // Replaces every entry line of the first matching section with the given entries, in their
    // order, at the place of the first entry line; blank, comment and other lines of the section
    // keep their places. Empty entries just remove the section's entries.
    const std::vector<TIniLine> lines = SplitLines(content);
    const std::string cleanSection = WithoutLineBreaks(section);
    const TIniLocation where = Locate(lines, cleanSection, {});
    const std::string_view lineBreak = LineBreakOf(content);
    std::string block;
    for (const TIniEntry& entry : entries) {
        block += WithoutLineBreaks(entry.Key) + "=" + WithoutLineBreaks(entry.Value);
        block += lineBreak;
    }
    if (where.SectionLine < 0) {
        // No section and nothing to write leaves the text as it was.
        if (entries.empty())
            return std::string(content);
        return WithSectionTitleAdded(content, lines, lineBreak, cleanSection) + block;
    }
    const auto offsetOf = [content](std::string_view part) {
        return static_cast<std::size_t>(part.data() - content.data());
    };
    // The block goes where the first key line stood, else after the
    // section's line.
    int blockAt = where.SectionLine + 1;
    for (int i = where.SectionLine + 1; i < where.SectionEnd; ++i) {
        std::string_view key;
        std::size_t equals = 0;
        if (ParseKey(lines[static_cast<std::size_t>(i)].Text, key, equals)) {
            blockAt = i;
            break;
        }
    }
    const TIniLine& header = lines[static_cast<std::size_t>(where.SectionLine)];
    std::size_t copied = offsetOf(header.Text) + header.Text.size();
    std::string result(content.substr(0, copied));
    // A title that is the file's last line gets a break; copied moves to the end, since nothing
    // follows it.
    if (header.Break.empty()) {
        result += lineBreak;
        copied = content.size();
    } else {
        result += header.Break;
        copied += header.Break.size();
    }
    // Runs through SectionEnd itself so a block due after the section's last line, as for a title
    // with no lines below it, is still written before stopping.
    for (int i = where.SectionLine + 1; i <= where.SectionEnd; ++i) {
        if (i == blockAt)
            result += block;
        if (i == where.SectionEnd)
            break;
        const TIniLine& line = lines[static_cast<std::size_t>(i)];
        std::string_view key;
        std::size_t equals = 0;
        if (!ParseKey(line.Text, key, equals)) {
            result += line.Text;
            // A kept line that ended the file without a break now gets one.
            result += line.Break.empty() ? lineBreak : line.Break;
        }
        // Marks the end of the last line walked; the following sections are copied from there
        // untouched.
        copied = offsetOf(line.Text) + line.Text.size() + line.Break.size();
    }
    if (copied < content.size())
        result += content.substr(copied);
    return result;
}

std::string IniReadString(const std::string& fileName, const std::string& section,
                          const std::string& key, const std::string& defaultValue)
{
    std::string value;
    // The default covers a missing or unreadable file and a missing section or key; an entry with
    // an empty value gives "", not the default.
    return ReadValue(fileName, section, key, value) ? value : defaultValue;
}

std::vector<std::string> IniReadKeys(const std::string& fileName, const std::string& section)
{
    std::vector<std::string> keys;
    std::string content;
    if (!ReadWholeFile(fileName, content))
        return keys;
    bool inSection = false;
    bool sectionSeen = false;
    for (const TIniLine& line : SplitLines(content)) {
        std::string_view name;
        if (ParseSection(line.Text, name)) {
            // Only the first section of that name counts, as for reads.
            if (inSection)
                break;
            inSection = !sectionSeen && SameText(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        std::string_view key;
        std::size_t equals = 0;
        if (!inSection || !ParseKey(line.Text, key, equals))
            continue;
        // A key repeated in other case is listed once, in the spelling seen first.
        const bool known = std::any_of(keys.begin(), keys.end(),
                                       [&](const std::string& k) { return SameText(k, key); });
        if (!known)
            keys.emplace_back(key);
    }
    return keys;
}

int IniReadInteger(const std::string& fileName, const std::string& section,
                   const std::string& key, int defaultValue)
{
    std::string value;
    if (!ReadValue(fileName, section, key, value))
        return defaultValue;
    int result = 0;
    // Hex needs at least one digit after "0x": "0x1F" gives 31, while a bad digit or nine digits
    // give the default rather than a decimal reading.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
        return TryHexToInt(std::string_view(value).substr(2), result) ? result : defaultValue;
    std::int32_t decimal = 0;
    return TryStrToInt(value, decimal) ? decimal : defaultValue;
}

bool IniReadBool(const std::string& fileName, const std::string& section,
                 const std::string& key, bool defaultValue)
{
    // Any nonzero integer is true; a value that does not read as an integer gives the default.
    return IniReadInteger(fileName, section, key, defaultValue ? 1 : 0) != 0;
}

void IniWriteString(const std::string& fileName, const std::string& section,
                    const std::string& key, const std::string& value)
{
    std::string content;
    // Only a missing file (ENOENT from the failed read) starts from empty content, which then gets
    // the section and key appended.
    if (!ReadWholeFile(fileName, content) && errno != ENOENT)
        RefuseWrite(fileName); // Unreadable: its other lines could not be kept.
    const std::string updated = IniTextWithValue(content, section, key, value);
    // A failed replace is raised as EIniFileException, as an unreadable file is.
    if (!ReplaceFileContent(fileName, updated))
        RefuseWrite(fileName);
}

void IniWriteInteger(const std::string& fileName, const std::string& section,
                     const std::string& key, int value)
{
    // Always written in decimal, even when the file held hex.
    IniWriteString(fileName, section, key, std::to_string(value));
}

void IniWriteBool(const std::string& fileName, const std::string& section,
                  const std::string& key, bool value)
{
    // Written as 1 or 0, which IniReadBool reads back.
    IniWriteString(fileName, section, key, value ? "1" : "0");
}
