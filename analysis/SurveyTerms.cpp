/*
 * Reads and writes a survey's terms in the INI text of its details file. ReadSurveyTerms fills the
 * start, the criteria and the period settings, and reports each problem prefixed with the file
 * name. WithSurveyTerms writes the same terms back into existing content. Period settings
 * round-trip through ParsePeriodSettings and PeriodSettingsText, and the start through
 * ParseSurveyStart and SurveyStartText. SurveyCriteria and SetPeriodOf pick the values used when
 * judging.
 */
#include "analysis/SurveyTerms.h"

#include "records/Coverage.h"
#include "support/DateTimeUtils.h"
#include "support/IniFiles.h"
#include "support/TextHelpers.h"

#include <algorithm>

namespace {

constexpr const char* StartFormat = "yyyy-mm-dd hh:nn:ss";

// Trims spaces and tabs at both ends: "  12 \t" gives "12", and an all-blank text gives an empty
// view.
std::string_view Blankless(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

TVerdictSettings SurveyCriteria(const TSurveyTerms& terms, const TVerdictSettings& defaults)
{
    // The whole settings set is chosen from one side; fields are never merged.
    return terms.HaveCriteria ? terms.Criteria : defaults;
}

std::int32_t SetPeriodOf(const std::vector<TSensorPeriodSetting>& periods, std::int32_t sensorID)
{
    // The first range that holds the ID wins: with 100-110:300 then 105:60, sensor 105 gets 300.
    for (const TSensorPeriodSetting& setting : periods)
        if (sensorID >= setting.FirstID && sensorID <= setting.LastID)
            return setting.Seconds;
    return 0;
}

std::vector<TSensorPeriodSetting> ParsePeriodSettings(std::string_view text, std::vector<std::string>* problems)
{
    std::vector<TSensorPeriodSetting> periods;
    std::size_t at = 0;
    // The loop runs while at <= size, so the last entry, after the final separator, is read; at =
    // size + 1 then ends it. Empty entries, such as those from ",," or an empty text, are skipped
    // without a problem.
    while (at <= text.size()) {
        std::size_t end = text.find_first_of(",;", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = Blankless(text.substr(at, end - at));
        at = end + 1;
        if (entry.empty())
            continue;
        const std::size_t colon = entry.find(':');
        // An entry without a colon still yields ids, but it fails the check below because the
        // colon is missing.
        const std::string_view ids = colon == std::string_view::npos ? entry : Blankless(entry.substr(0, colon));
        // Only the first dash splits the range. Without a dash, both bounds are read from the
        // whole ID text: "131:60" gives first = last = 131.
        const std::size_t dash = ids.find('-');
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t seconds = 0;
        // ReadWholeNumber takes digits only, so a sign or inner blanks make the entry bad; "-5:60"
        // fails because the text before the dash is empty.
        const bool good = colon != std::string_view::npos
                          && ReadWholeNumber(Blankless(entry.substr(colon + 1)), 1, MaxSetPeriod, seconds)
                          && ReadWholeNumber(Blankless(ids.substr(0, dash)), 0, MaxSensorID, first)
                          && ReadWholeNumber(dash == std::string_view::npos ? Blankless(ids) : Blankless(ids.substr(dash + 1)), 0,
                                         MaxSensorID, last);
        if (!good) {
            if (problems != nullptr)
                problems->push_back("'" + ShownText(entry) + "' is not a period setting (such as 100-110:300)");
            continue;
        }
        // A reversed range is stored in order: "110-100:30" becomes 100-110.
        if (first > last)
            std::swap(first, last);
        // These casts cannot overflow, since the checks above bounded the values by MaxSensorID
        // and MaxSetPeriod.
        periods.push_back({static_cast<std::int32_t>(first), static_cast<std::int32_t>(last),
                           static_cast<std::int32_t>(seconds)});
    }
    return periods;
}

std::string PeriodSettingsText(const std::vector<TSensorPeriodSetting>& periods)
{
    std::string text;
    for (const TSensorPeriodSetting& setting : periods) {
        if (!text.empty())
            text += ',';
        text += std::to_string(setting.FirstID);
        // A single-ID range is written without a dash, so "131:60" reads back to the same setting.
        if (setting.LastID != setting.FirstID)
            text += '-' + std::to_string(setting.LastID);
        text += ':' + std::to_string(setting.Seconds);
    }
    return text;
}

bool ParseSurveyStart(std::string_view text, std::int64_t& start)
{
    std::string iso(Blankless(text));
    // Also accepts 'T' between the date and the time; the length check keeps index 10 in range.
    if (iso.size() > 10 && iso[10] == 'T')
        iso[10] = ' ';
    TDateTime value = 0;
    // start is left unchanged when the text does not parse or the time lies outside what records
    // can hold.
    if (!TryParseIsoDateTime(iso, value) || !RecordTimeInRange(value))
        return false;
    start = DateTimeToRecordSeconds(value);
    return true;
}

std::string SurveyStartText(std::int64_t start)
{
    // A negative start, meaning none, gives an empty text.
    return start < 0 ? std::string() : RecordTimeToText(StartFormat, start, DefaultFormatSettings());
}

void ReadSurveyTerms(std::string_view content, const std::string& fileName, TSurveyTerms& terms,
                     std::vector<std::string>* problems)
{
    const auto tell = [&](const std::string& problem) {
        if (problems != nullptr)
            problems->push_back(fileName + ": " + problem);
    };
    std::string stored;
    if (IniTextValue(content, SurveyDetailsSection, SurveyStartKey, stored)) {
        const std::string text = UnescapeSurveyText(stored);
        // A blank value, or one that fails to parse, leaves terms.Start as it was.
        if (!Blankless(text).empty() && !ParseSurveyStart(text, terms.Start))
            tell(std::string(SurveyStartKey) + " '" + ShownText(text)
                 + "' is not a time such as 2026-03-02 07:00:00; the survey starts at the first line");
    }
    std::string criteriaProblems;
    // HaveCriteria takes the parser's result, which starts from default-constructed settings.
    terms.HaveCriteria =
        ParseVerdictCriteria(content, CriteriaSection, TVerdictSettings{}, terms.Criteria, &criteriaProblems);
    if (!criteriaProblems.empty())
        tell(criteriaProblems);
    // Periods are replaced only when the key is present; otherwise terms.Periods keeps its value.
    if (IniTextValue(content, CriteriaSection, SurveyPeriodsKey, stored)) {
        std::vector<std::string> periodProblems;
        terms.Periods = ParsePeriodSettings(UnescapeSurveyText(stored), &periodProblems);
        for (const std::string& problem : periodProblems)
            tell(problem);
    }
}

std::string WithSurveyTerms(std::string_view content, const TSurveyTerms& terms)
{
    std::string result(content);
    // No start: the key is cleared when there is one, not added.
    std::string stored;
    // With no start, SurveyStartText gives "", so an existing key is set to an empty quoted text
    // while an absent key is not added.
    if (terms.Start >= 0 || IniTextValue(content, SurveyDetailsSection, SurveyStartKey, stored))
        result = IniTextWithValue(result, SurveyDetailsSection, SurveyStartKey,
                                  EscapeSurveyText(SurveyStartText(terms.Start)));
    // Periods are written only with the criteria; without criteria, the ones already in content
    // stay as they are.
    if (terms.HaveCriteria) {
        result = WithVerdictCriteria(result, CriteriaSection, terms.Criteria);
        result = IniTextWithValue(result, CriteriaSection, SurveyPeriodsKey, PeriodSettingsText(terms.Periods));
    }
    return result;
}
