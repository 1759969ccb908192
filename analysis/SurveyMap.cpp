/*
 * Reads and writes the [Map] section of a survey details file and turns a judged sensor into a
 * marker colour, a legend and tooltip lines. ReadSurveyMap walks the section's entries, sorts each
 * key by its prefix (case ignored) into the receiver, a sensor or a plan, and builds Plans in
 * ascending order through PlanEntry. WithSurveyMap turns a map back into entries and hands them to
 * the INI helpers, so map text read and written goes through ParseMapPosition and MapPositionText.
 * MarkerShadeOf, MapLegend and MapSensorLines read only the sensor's judged figures and the
 * criteria.
 */
#include "analysis/SurveyMap.h"

#include "analysis/SurveyText.h"
#include "analysis/Verdicts.h"
#include "support/IniFiles.h"
#include "support/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Key prefixes are matched with case ignored, so "plan1name" and "PLAN1NAME" both name plan 1;
// ReceiverKey must also match the whole key.
constexpr std::string_view PlanPrefix = "Plan";
constexpr std::string_view NameSuffix = "Name";
constexpr std::string_view SensorPrefix = "Sensor";
constexpr std::string_view ReceiverKey = "Receiver";

// Folds only ASCII A to Z, so other bytes must match exactly; a text shorter than the prefix is
// never a match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

// Trims only spaces and tabs; a text of nothing but blanks gives an empty view (" 0.5\t" gives
// "0.5").
std::string_view Blankless(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A fraction from 0 to 1: digits with one optional point ("0.25", "1", ".5").
bool ParseFraction(std::string_view text, double& value)
{
    text = Blankless(text);
    // The character filter lets no sign or exponent through, so a negative or "1e-1" fraction is
    // refused here, before any parse.
    if (text.empty() || text.size() > 20
        || !std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })
        || std::count(text.begin(), text.end(), '.') > 1 || text == ".")
        return false;
    // Read as C reads it, whatever the locale: the nearest double.
    double whole = 0;
    // A leading zero is added so ".5" is read as "0.5".
    const std::string padded = text.front() == '.' ? "0" + std::string(text) : std::string(text);
    // The whole text must be consumed, so a stray character left unread refuses the value.
    if (std::from_chars(padded.data(), padded.data() + padded.size(), whole).ptr != padded.data() + padded.size())
        return false;
    // Only the upper bound needs a check: no minus sign can get past the filter above.
    if (whole > 1)
        return false;
    value = whole;
    return true;
}

// A bare value when it reads back as itself, else quoted and escaped.
std::string StoredText(const std::string& text)
{
    // A value is bare only if it reads back unchanged. It must not be empty, must have no outer
    // blanks, and must hold no control byte, backslash or DEL. It also must not be wrapped in
    // quotes, since reading would strip the pair. "ground.png" stays bare; " lobby" or "a\b" is
    // quoted and escaped.
    const bool bare = !text.empty() && Blankless(text).size() == text.size()
                      && std::none_of(text.begin(), text.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == 0x7F; })
                      && !(text.size() >= 2 && text.front() == '"' && text.back() == '"');
    return bare ? text : EscapeSurveyText(text);
}

// Binary search keeps Plans ascending with each number once. With plans 1 and 3, number 2 is
// inserted between them and returned; number 3 returns the existing entry. The reference holds
// only until the next insert.
TMapPlan& PlanEntry(std::vector<TMapPlan>& plans, int number)
{
    const auto at = std::lower_bound(plans.begin(), plans.end(), number,
                                     [](const TMapPlan& plan, int n) { return plan.Number < n; });
    if (at != plans.end() && at->Number == number)
        return *at;
    TMapPlan plan;
    plan.Number = number;
    return *plans.insert(at, plan);
}

// Fixed-point text with the given number of decimals, rounded: Figure(0.25, 3) gives "0.250",
// Figure(92.0, 0) gives "92".
std::string Figure(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

// A linear scan; the pointer refers into Plans and holds only while Plans is unchanged.
const TMapPlan* TSurveyMap::Plan(int number) const
{
    for (const TMapPlan& plan : Plans)
        if (plan.Number == number)
            return &plan;
    return nullptr;
}

// Numbers come from plans and from every position too, so a plan used only by a position is
// listed. Plans {1}, receiver on 2 and a sensor on 1 give {1, 2}.
std::vector<int> TSurveyMap::PlanNumbers() const
{
    std::vector<int> numbers;
    for (const TMapPlan& plan : Plans)
        numbers.push_back(plan.Number);
    if (HaveReceiver)
        numbers.push_back(Receiver.Plan);
    for (const auto& [id, position] : Sensors)
        numbers.push_back(position.Plan);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::string MapPlanTitle(const TSurveyMap& map, int number)
{
    const TMapPlan* plan = map.Plan(number);
    if (plan != nullptr && !plan->Name.empty())
        return plan->Name;
    if (plan != nullptr && !plan->File.empty())
        return NameOf(plan->File);
    return "Plan " + std::to_string(number);
}

std::string MapPlanPath(const TSurveyMap& map, int number, const std::string& recordFile)
{
    const TMapPlan* plan = map.Plan(number);
    if (plan == nullptr || plan->File.empty())
        return {};
    // Only a name beginning with '/' is kept as it stands; any other is appended to
    // FolderOf(recordFile).
    if (plan->File.front() == '/')
        return plan->File;
    return FolderOf(recordFile) + plan->File;
}

std::string MapPositionText(const TMapPosition& position)
{
    // Plan 1 at x 0.5 and y 0.25 gives "1,0.500,0.250", which ParseMapPosition reads back.
    return std::to_string(position.Plan) + "," + Figure(position.X, MapPositionDecimals) + ","
           + Figure(position.Y, MapPositionDecimals);
}

bool ParseMapPosition(std::string_view text, TMapPosition& position)
{
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    // Exactly two commas are needed: "1,0.5" and "1,0.5,0.5,0" are both refused.
    if (second == std::string_view::npos || text.find(',', second + 1) != std::string_view::npos)
        return false;
    std::int64_t plan = 0;
    TMapPosition read;
    // The plan number is trimmed before ReadWholeNumber; ParseFraction trims the two fractions
    // itself.
    if (!ReadWholeNumber(Blankless(text.substr(0, first)), 1, MaxMapPlans, plan)
        || !ParseFraction(text.substr(first + 1, second - first - 1), read.X)
        || !ParseFraction(text.substr(second + 1), read.Y))
        return false;
    read.Plan = static_cast<int>(plan);
    // The result is only assigned on success, so on failure the caller's position is left as it
    // was.
    position = read;
    return true;
}

void ReadSurveyMap(std::string_view content, const std::string& fileName, TSurveyMap& map,
                   std::vector<std::string>* problems)
{
    // The map is cleared first, so a read never merges with what the map held before.
    map = {};
    std::vector<std::string> told;
    std::vector<std::string> seen;
    const auto lineText = [&](const TIniEntry& entry) { return fileName + ":" + std::to_string(entry.Number) + ": "; };
    for (const TIniEntry& entry : IniTextSectionEntries(content, MapSection)) {
        std::string key = entry.Key;
        // The key is lower-cased only to find duplicates: "Plan1" and "plan1" are one key, and the
        // first line that gives it wins.
        for (char& c : key)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            told.push_back(lineText(entry) + entry.Key + " is given twice; the first is taken");
            continue;
        }
        seen.push_back(key);
        const std::string where = lineText(entry) + "'" + ShownText(entry.Key + "=" + entry.Value) + "' ";
        TMapPosition position;
        std::int64_t number = 0;
        // The length check makes "Receiver2" no receiver; it then matches no prefix and is told as
        // unknown.
        if (StartsWithNoCase(entry.Key, ReceiverKey) && entry.Key.size() == ReceiverKey.size()) {
            if (!ParseMapPosition(entry.Value, position)) {
                told.push_back(where + "is not a position (plan,x,y such as 1,0.500,0.250)");
                continue;
            }
            map.HaveReceiver = true;
            map.Receiver = position;
        } else if (StartsWithNoCase(entry.Key, SensorPrefix)) {
            // The digits after "Sensor" must form an ID from 0 to MaxSensorID, so "Sensor" alone
            // or "SensorX" is told.
            if (!ReadWholeNumber(std::string_view(entry.Key).substr(SensorPrefix.size()), 0, MaxSensorID, number)) {
                told.push_back(where + "names no sensor ID");
                continue;
            }
            if (!ParseMapPosition(entry.Value, position)) {
                told.push_back(where + "is not a position (plan,x,y such as 1,0.500,0.250)");
                continue;
            }
            // This is an assignment, so if two differently written keys yield the same ID, the
            // later line's position stands.
            map.Sensors[static_cast<std::int32_t>(number)] = position;
        } else if (StartsWithNoCase(entry.Key, PlanPrefix)) {
            std::string_view rest = std::string_view(entry.Key).substr(PlanPrefix.size());
            // The "Name" suffix is tested at the key's end. "Plan2Name" leaves "2" and sets the
            // name; "Plan2" sets the file. A "Plan" key with nothing after it leaves an empty
            // number, which is told.
            const bool isName = StartsWithNoCase(rest.size() >= NameSuffix.size()
                                                     ? rest.substr(rest.size() - NameSuffix.size())
                                                     : std::string_view(),
                                                 NameSuffix);
            if (isName)
                rest.remove_suffix(NameSuffix.size());
            if (!ReadWholeNumber(rest, 1, MaxMapPlans, number)) {
                told.push_back(where + "names no plan from 1 to " + std::to_string(MaxMapPlans));
                continue;
            }
            // The plan is created by whichever of its two keys comes first, so a plan may hold a
            // name and no file.
            TMapPlan& plan = PlanEntry(map.Plans, static_cast<int>(number));
            (isName ? plan.Name : plan.File) = UnescapeSurveyText(entry.Value);
        } else {
            told.push_back(where + "is no plan, plan name, receiver or sensor position");
        }
    }
    // The check runs after every line is read, so it also covers plans used only by positions;
    // such positions are kept, and only told.
    for (const int number : map.PlanNumbers()) {
        const TMapPlan* plan = map.Plan(number);
        if (plan == nullptr || plan->File.empty())
            told.push_back(fileName + ": [" + MapSection + "] gives no image for plan " + std::to_string(number)
                           + " (Plan" + std::to_string(number) + "=FILE); its positions are shown on a blank plan");
    }
    // Problems are added only at the end; a null problems list discards them.
    if (problems != nullptr)
        problems->insert(problems->end(), told.begin(), told.end());
}

std::string WithSurveyMap(std::string_view content, const TSurveyMap& map)
{
    // Entries go out as plans (file, then name), then the receiver, then sensors ascending by ID
    // as the std::map orders them. Empty texts are left out.
    std::vector<TIniEntry> entries;
    for (const TMapPlan& plan : map.Plans) {
        const std::string key = std::string(PlanPrefix) + std::to_string(plan.Number);
        if (!plan.File.empty())
            entries.push_back({0, key, StoredText(plan.File)});
        if (!plan.Name.empty())
            entries.push_back({0, key + std::string(NameSuffix), StoredText(plan.Name)});
    }
    if (map.HaveReceiver)
        entries.push_back({0, std::string(ReceiverKey), MapPositionText(map.Receiver)});
    for (const auto& [id, position] : map.Sensors)
        entries.push_back({0, std::string(SensorPrefix) + std::to_string(id), MapPositionText(position)});
    return IniTextWithSectionEntries(content, MapSection, entries);
}

const char* MapColouringWord(TMapColouring colouring)
{
    // Verdict breaks to the return below, which also covers a value outside the enum.
    switch (colouring) {
    case TMapColouring::Delivery: return "delivery";
    case TMapColouring::Margin: return "margin";
    case TMapColouring::Verdict: break;
    }
    return "verdict";
}

bool ParseMapColouring(std::string_view word, TMapColouring& colouring)
{
    // Words must match exactly, case included: "Delivery" is refused.
    for (const TMapColouring each : {TMapColouring::Verdict, TMapColouring::Delivery, TMapColouring::Margin}) {
        if (word == MapColouringWord(each)) {
            colouring = each;
            return true;
        }
    }
    return false;
}

const char* MapColouringTitle(TMapColouring colouring)
{
    switch (colouring) {
    case TMapColouring::Delivery: return "Delivery";
    case TMapColouring::Margin: return "RSSI margin";
    case TMapColouring::Verdict: break;
    }
    return "Verdict";
}

TMarkerShade MarkerShadeOf(const TSurveySensor* sensor, TMapColouring colouring, const TVerdictSettings& criteria)
{
    // The checks run in order: no judgement gives grey, and never heard comes before any
    // colouring.
    if (sensor == nullptr)
        return TMarkerShade::Grey;
    if (!sensor->Heard)
        return TMarkerShade::NeverHeard;
    switch (colouring) {
    case TMapColouring::Verdict:
        if (sensor->Findings.Empty())
            return TMarkerShade::Green;
        // No findings is green; a finding that fails the site is red, and remarks alone are amber.
        return sensor->Findings.FailsSite() ? TMarkerShade::Red : TMarkerShade::Amber;
    case TMapColouring::Delivery:
        // A negative delivery means its period is unknown.
        if (sensor->DeliveryPercent < 0)
            return TMarkerShade::Grey;
        // With a least delivery of 90, a sensor at 89.9 is red, 91 is amber and 92 is green.
        if (sensor->DeliveryPercent < criteria.MinDeliveryPercent)
            return TMarkerShade::Red;
        return sensor->DeliveryPercent < criteria.MinDeliveryPercent + DeliveryNearPoints ? TMarkerShade::Amber
                                                                                          : TMarkerShade::Green;
    case TMapColouring::Margin: {
        if (sensor->RSSIPercentile < 0)
            return TMarkerShade::Grey;
        // With WeakRSSI 35, a percentile of 31 gives margin -4 (red), 38 gives 3 (amber) and 40
        // gives 5 (green).
        const std::int32_t margin = sensor->RSSIPercentile - criteria.WeakRSSI;
        if (margin < 0)
            return TMarkerShade::Red;
        return margin < MarginNearRSSI ? TMarkerShade::Amber : TMarkerShade::Green;
    }
    }
    return TMarkerShade::Grey;
}

std::vector<TMapLegendEntry> MapLegend(TMapColouring colouring, const TVerdictSettings& criteria)
{
    const std::string least = std::to_string(criteria.MinDeliveryPercent);
    // The upper edge of amber is printed with no decimals, as the legend shows it.
    const std::string near = Figure(criteria.MinDeliveryPercent + DeliveryNearPoints, 0);
    const std::string percentile = std::to_string(criteria.WeakPercentile);
    switch (colouring) {
    case TMapColouring::Delivery:
        return {{TMarkerShade::Green, "Delivery " + near + " % or more"},
                {TMarkerShade::Amber, "Delivery " + least + " to " + near + " %"},
                {TMarkerShade::Red, "Delivery below " + least + " %"},
                {TMarkerShade::Grey, "Period unknown"},
                {TMarkerShade::NeverHeard, "Never heard"}};
    case TMapColouring::Margin:
        return {{TMarkerShade::Green, "RSSI margin " + std::to_string(MarginNearRSSI) + " or more"},
                {TMarkerShade::Amber, "RSSI margin 0 to " + std::to_string(MarginNearRSSI - 1)},
                {TMarkerShade::Red, "RSSI below " + std::to_string(criteria.WeakRSSI) + " (" + percentile
                                        + "th percentile)"},
                {TMarkerShade::NeverHeard, "Never heard"}};
    case TMapColouring::Verdict: break;
    }
    return {{TMarkerShade::Green, "Good"},
            {TMarkerShade::Amber, "Remarks only"},
            {TMarkerShade::Red, "Failing"},
            {TMarkerShade::NeverHeard, "Never heard"}};
}

std::vector<std::string> MapSensorLines(std::int32_t sensorID, const TSurveySensor* sensor,
                                        const TVerdictSettings& criteria, std::string_view timeFormat)
{
    // The first line always names the sensor, even when nothing is known of it.
    std::vector<std::string> lines{"Sensor " + std::to_string(sensorID)};
    if (sensor == nullptr) {
        lines.push_back("Not judged: neither heard nor expected");
        return lines;
    }
    lines.push_back(std::string("Verdict: ") + VerdictText(sensor->Verdict));
    if (!sensor->Findings.Empty())
        lines.push_back("Findings: " + sensor->Findings.Text());
    // A sensor never heard stops after its verdict and findings; it has no figures to give.
    if (!sensor->Heard)
        return lines;
    lines.push_back("Transmissions: " + std::to_string(sensor->Transmissions));
    // For example "Delivery: 91.3 % (73 of 80)"; a negative percent gives the period-unknown line.
    if (sensor->DeliveryPercent >= 0)
        lines.push_back("Delivery: " + Figure(sensor->DeliveryPercent, 1) + " % (" + std::to_string(sensor->Transmissions)
                        + " of " + std::to_string(sensor->ExpectedTransmissions) + ")");
    else
        lines.push_back("Delivery: period unknown");
    // The RSSI line is left out when the percentile is negative.
    if (sensor->RSSIPercentile >= 0)
        lines.push_back("RSSI " + std::to_string(criteria.WeakPercentile) + "th percentile: "
                        + std::to_string(sensor->RSSIPercentile) + " (margin "
                        + std::to_string(sensor->RSSIPercentile - criteria.WeakRSSI) + "), average "
                        + std::to_string(sensor->RSSIAverage));
    lines.push_back("Last heard: " + LastHeardText(*sensor, timeFormat));
    return lines;
}

TMarkerShade LiveMarkerShade(bool everHeard, bool quiet, std::int64_t silence, std::int64_t thresholdSeconds)
{
    // Quiet is checked first, so a quiet sensor is red even if it was never heard.
    if (quiet)
        return TMarkerShade::Red;
    if (!everHeard)
        return TMarkerShade::Grey;
    // Amber begins past half the threshold: with 600 s, a silence of 301 s is amber and 300 s is
    // green.
    return silence * 2 > thresholdSeconds ? TMarkerShade::Amber : TMarkerShade::Green;
}
