/*
 * Reads and writes the survey-details file that sits beside a record file: an INI text whose
 * details section holds escaped free-text fields and an expected-ID list, next to survey terms and
 * an optional map section. Expected IDs come either from typed text split on commas, semicolons
 * and blanks, or from the first field of each CSV line; both feed TExpectedIDsReader, which
 * expands ranges, gathers complaints and yields a sorted list without repeats. ExpectedIDsText
 * writes such a list back as ranges. Writing sets keys in the file's existing text, and reading
 * reports problems only when the caller passes a list.
 */
#include "analysis/SurveyDetails.h"

#include "support/Errors.h"
#include "support/FileDescriptor.h"
#include "support/IniFiles.h"
#include "support/TextHelpers.h"
#include "support/WholeFile.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstdio>

namespace {

// EntrySeparators split a typed list; CsvSeparators end the first field of a CSV line.
constexpr std::string_view EntrySeparators = ",; \t\r\n";
constexpr std::string_view CsvSeparators = ",;";

// Messages quote what the user typed, cut short when it is long.
std::string Quoted(std::string_view entry)
{
    return "'" + ShownText(entry) + "'";
}

// A sensor ID: digits only, 0 to MaxSensorID.
bool ParseSensorID(std::string_view text, std::int32_t& id)
{
    // At most 10 digits keeps the value inside 64 bits before it is compared with MaxSensorID;
    // "007" reads as 7, while "+5" and "" are refused.
    if (text.empty() || text.size() > 10
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::int64_t value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    if (value > MaxSensorID)
        return false;
    id = static_cast<std::int32_t>(value);
    return true;
}

// Reads one entry as the range first..last (a single ID: first == last);
// "" or the complaint naming it.
std::string ParseEntry(std::string_view entry, std::int32_t& first, std::int32_t& last)
{
    // Only the first dash splits: "1-2-3" gives "1" and "2-3", and the second part fails, so the
    // whole entry is complained about.
    const std::size_t dash = entry.find('-');
    if (dash == std::string_view::npos) {
        if (!ParseSensorID(entry, first))
            return Quoted(entry) + " is not a sensor ID (a whole number from 0 to "
                   + std::to_string(MaxSensorID) + ")";
        last = first;
        return {};
    }
    if (!ParseSensorID(entry.substr(0, dash), first) || !ParseSensorID(entry.substr(dash + 1), last))
        return Quoted(entry) + " is not a range of sensor IDs (such as 100-120)";
    // A reversed range is accepted: "120-100" gives 100..120.
    if (first > last)
        std::swap(first, last);
    return {};
}

// Gathers IDs unsorted and with repeats until room looks short or Result is called; problems keep
// the order of the entries.
class TExpectedIDsReader {
public:
    // where: "" or " (line 4)", added to the complaint.
    void Add(std::string_view entry, const std::string& where)
    {
        std::int32_t first = 0;
        std::int32_t last = 0;
        const std::string problem = ParseEntry(entry, first, last);
        if (!problem.empty()) {
            FProblems.push_back(problem + where);
            return;
        }
        // first and last lie in 0..MaxSensorID and first <= last, so the count cannot wrap;
        // 100-120 gives 21.
        const std::uint64_t count =
            static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) + 1;
        // Repeated IDs count once: merged, and those of the range already
        // there taken off, only when the room seems short.
        if (FIDs.size() + count > MaxExpectedSensors) {
            // lower_bound and upper_bound below need the IDs sorted and without repeats.
            Merge();
            const auto from = std::lower_bound(FIDs.begin(), FIDs.end(), first);
            const auto to = std::upper_bound(from, FIDs.end(), last);
            // IDs of the range already held; holding 100..110 and adding 105-120 gives count 16,
            // present 6, so 10 are new.
            const auto present = static_cast<std::uint64_t>(to - from);
            if (FIDs.size() + (count - present) <= MaxExpectedSensors) {
                // The whole range is appended, present IDs included; the next Merge or Result
                // drops the repeats.
                for (std::int64_t id = first; id <= last; ++id)
                    FIDs.push_back(static_cast<std::int32_t>(id));
                return;
            }
            // An entry that does not fit is left out whole, not cut short.
            FProblems.push_back(Quoted(entry) + where + " is left out: a survey expects at most "
                                + std::to_string(MaxExpectedSensors) + " sensors");
            return;
        }
        // id is 64-bit, so stepping past last cannot overflow.
        for (std::int64_t id = first; id <= last; ++id)
            FIDs.push_back(static_cast<std::int32_t>(id));
    }

    // Moves both lists out, so one reader gives one result.
    TExpectedIDsParse Result()
    {
        Merge();
        return {std::move(FIDs), std::move(FProblems)};
    }

private:
    void Merge()
    {
        std::sort(FIDs.begin(), FIDs.end());
        FIDs.erase(std::unique(FIDs.begin(), FIDs.end()), FIDs.end());
    }

    std::vector<std::int32_t> FIDs;
    std::vector<std::string> FProblems;
};

std::string_view TrimBlanks(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    // A text of blanks only gives an empty view.
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// The whole details file, at most MaxSurveyDetailsBytes; false with errno
// set (EFBIG for a larger one).
bool ReadDetailsFile(const std::string& fileName, std::string& content)
{
    const TFileDescriptor file = OpenForReading(fileName);
    return file.IsOpen() && ReadAll(file.Get(), content, MaxSurveyDetailsBytes);
}

std::string CannotReadText(const std::string& fileName, int error)
{
    // The limit is shown in whole MiB, rounded down.
    if (error == EFBIG)
        return "Cannot read " + fileName + ": it is larger than "
               + std::to_string(MaxSurveyDetailsBytes >> 20) + " MiB, too large for survey details";
    return "Cannot read " + fileName + ": " + SystemErrorText(error);
}

// What a details file holds that is not read as details.
void CheckDetailsText(const std::string& fileName, std::string_view content,
                      std::vector<std::string>& problems)
{
    for (const TIniBadLine& line : IniTextBadLines(content))
        problems.push_back(fileName + ":" + std::to_string(line.Number) + ": " + Quoted(line.Text)
                           + " cannot be read (no [section], comment or key=value)");
    // A non-blank file without the details section is reported; an empty or all-blank one is not.
    if (!IniTextHasSection(content, SurveyDetailsSection)
        && content.find_first_not_of(" \t\r\n") != std::string_view::npos)
        problems.push_back(fileName + ": there is no [" + std::string(SurveyDetailsSection)
                           + "] section: no survey details were read");
}

std::string ReadText(std::string_view content, const char* key)
{
    std::string stored;
    // A missing key reads the same as an empty value.
    if (!IniTextValue(content, SurveyDetailsSection, key, stored))
        return {};
    return UnescapeSurveyText(stored);
}

} // namespace

std::string SurveyDetailsFileName(const std::string& recordFile)
{
    const std::string folder = FolderOf(recordFile);
    std::string name = NameOf(recordFile);
    const std::size_t dot = name.rfind('.');
    // dot > 0 keeps a name such as ".log" whole; only the last extension goes, so "site.a.log"
    // gives "site.a" plus SurveyDetailsExtension.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return folder + name + SurveyDetailsExtension;
}

TExpectedIDsParse ParseExpectedIDs(std::string_view text)
{
    TExpectedIDsReader reader;
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of separators give no empty entries.
        const std::size_t start = text.find_first_not_of(EntrySeparators, at);
        if (start == std::string_view::npos)
            break;
        std::size_t end = text.find_first_of(EntrySeparators, start);
        if (end == std::string_view::npos)
            end = text.size();
        reader.Add(text.substr(start, end - start), {});
        at = end;
    }
    return reader.Result();
}

TExpectedIDsParse ParseExpectedIDsCsv(std::string_view text)
{
    TExpectedIDsReader reader;
    std::size_t at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
        // A lone CR, a lone LF or CR LF each ends a line.
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // CR LF is one break.
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++lineNumber;
        // Only the field before the first comma or semicolon counts; a quoted one is trimmed
        // again, so "\" 12 \"" reads as 12.
        std::string_view field = TrimBlanks(line.substr(0, line.find_first_of(CsvSeparators)));
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = TrimBlanks(field.substr(1, field.size() - 2));
        if (field.empty())
            continue;
        // A first line with no digit is taken as a header; "ID1" has one, so it is read as an
        // entry and complained about.
        if (lineNumber == 1 && field.find_first_of("0123456789") == std::string_view::npos)
            continue;
        reader.Add(field, " (line " + std::to_string(lineNumber) + ")");
    }
    return reader.Result();
}

TExpectedIDsParse ReadExpectedIDsCsv(const std::string& fileName)
{
    std::string content;
    const TFileDescriptor file = OpenForReading(fileName);
    if (!file.IsOpen() || !ReadAll(file.Get(), content)) {
        // errno is taken at once, before anything else can change it; unlike the details file,
        // this read has no size limit.
        const int error = errno;
        return {{}, {"Cannot read " + fileName + ": " + SystemErrorText(error)}};
    }
    return ParseExpectedIDsCsv(content);
}

std::vector<std::int32_t> JoinExpectedIDs(const std::vector<std::int32_t>& a,
                                          const std::vector<std::int32_t>& b)
{
    std::vector<std::int32_t> joined;
    joined.reserve(a.size() + b.size());
    // For two sorted lists without repeats, as Result gives, the union is sorted without repeats
    // too.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(joined));
    return joined;
}

std::string ExpectedIDsText(const std::vector<std::int32_t>& ids)
{
    std::string text;
    // ids must be sorted without repeats; {3,4,5,9} gives "3-5,9" and {7,8} gives "7-8".
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t last = i;
        // Compared in 64 bits, so adding 1 to the largest int32 cannot overflow.
        while (last + 1 < ids.size() && static_cast<std::int64_t>(ids[last + 1]) == ids[last] + std::int64_t{1})
            ++last;
        if (!text.empty())
            text += ',';
        text += std::to_string(ids[i]);
        if (last > i)
            text += '-' + std::to_string(ids[last]);
        i = last + 1;
    }
    return text;
}

TSurveyDetails ReadSurveyDetails(const std::string& fileName, std::vector<std::string>* problems)
{
    TSurveyDetails details;
    std::string content;
    if (!ReadDetailsFile(fileName, content)) {
        const int error = errno;
        // A missing file or folder means no details and no complaint; any other failure gives
        // empty details and, when asked, a complaint.
        if (error != ENOENT && error != ENOTDIR && problems != nullptr)
            problems->push_back(CannotReadText(fileName, error));
        return details;
    }
    if (problems != nullptr)
        CheckDetailsText(fileName, content, *problems);
    details.Site = ReadText(content, SurveySiteKey);
    details.Customer = ReadText(content, SurveyCustomerKey);
    details.Technician = ReadText(content, SurveyTechnicianKey);
    details.Receiver = ReadText(content, SurveyReceiverKey);
    details.ReceiverPosition = ReadText(content, SurveyReceiverPositionKey);
    details.Notes = ReadText(content, SurveyNotesKey);
    std::string ids;
    if (IniTextValue(content, SurveyDetailsSection, SurveyExpectedIDsKey, ids)) {
        // The IDs are unescaped before parsing, and each complaint gets the file name in front.
        TExpectedIDsParse parsed = ParseExpectedIDs(UnescapeSurveyText(ids));
        details.ExpectedIDs = std::move(parsed.IDs);
        if (problems != nullptr) {
            for (const std::string& problem : parsed.Problems)
                problems->push_back(fileName + ": " + problem);
        }
    }
    ReadSurveyTerms(content, fileName, details, problems);
    // HaveMap records whether the file has the map section; the map is read only then.
    details.HaveMap = IniTextHasSection(content, MapSection);
    if (details.HaveMap)
        ReadSurveyMap(content, fileName, details.Map, problems);
    return details;
}

void WriteSurveyDetails(const std::string& fileName, const TSurveyDetails& details)
{
    std::string content;
    if (!ReadDetailsFile(fileName, content)) {
        const int error = errno;
        // An unreadable file would lose what else it holds.
        if (error != ENOENT)
            throw EInOutError(CannotReadText(fileName, error), error);
        content.clear();
    }
    const auto set = [&content](const char* key, const std::string& value) {
        content = IniTextWithValue(content, SurveyDetailsSection, key, value);
    };
    set(SurveySiteKey, EscapeSurveyText(details.Site));
    set(SurveyCustomerKey, EscapeSurveyText(details.Customer));
    set(SurveyTechnicianKey, EscapeSurveyText(details.Technician));
    set(SurveyReceiverKey, EscapeSurveyText(details.Receiver));
    set(SurveyReceiverPositionKey, EscapeSurveyText(details.ReceiverPosition));
    set(SurveyNotesKey, EscapeSurveyText(details.Notes));
    // Sorted and without repeats on a copy, as ExpectedIDsText needs; details itself is left as it
    // is.
    std::vector<std::int32_t> ids = details.ExpectedIDs;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    set(SurveyExpectedIDsKey, ExpectedIDsText(ids));
    content = WithSurveyTerms(content, details);
    // When HaveMap is false, no map change is made here to the text read from the file.
    if (details.HaveMap)
        content = WithSurveyMap(content, details.Map);
    WriteWholeFile(fileName, content);
}

// Copies the details file's bytes unchanged; false only when the source or its folder is missing,
// any other read failure raises.
bool CopySurveyDetails(const std::string& fromRecordFile, const std::string& toRecordFile)
{
    const std::string from = SurveyDetailsFileName(fromRecordFile);
    std::string content;
    const TFileDescriptor file = OpenForReading(from);
    if (!file.IsOpen() || !ReadAll(file.Get(), content)) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return false;
        RaiseFileError("Cannot read", from, error);
    }
    WriteWholeFile(SurveyDetailsFileName(toRecordFile), content);
    return true;
}
