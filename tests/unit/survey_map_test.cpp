/*
 * Checks how survey details carrying a site map are written to and read from a details file, and
 * how map markers are shaded. Round trips write a TSurveyDetails with WriteSurveyDetails, compare
 * what ReadSurveyDetails returns, then inspect the raw bytes through ReadFileBytes. A hand-written
 * file checks which entries the reader keeps and which problems it reports, and a rewrite checks
 * that text the writer does not own survives. The last test runs sensors through MarkerShadeOf
 * under each colouring and looks for each shade in MapLegend.
 */
#include "testing/TempFolder.h"

#include "analysis/SurveyDetails.h"
#include "analysis/SurveyMap.h"
#include "analysis/Verdicts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes the text byte for byte, in binary so no newline is translated. The unnamed stream is
// closed at the end of the statement, so the file is complete before its path is returned.
std::filesystem::path WriteText(const TTempFolder& temp, const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(temp.Path()) / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// True when any problem contains part anywhere in it, so a problem can be found by its location
// prefix or by a fragment of its wording.
bool Mentions(const std::vector<std::string>& problems, const std::string& part)
{
    for (const std::string& problem : problems)
        if (problem.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(SurveyMapTest, PlansAndPositionsRoundTripThroughTheDetailsFile)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    TSurveyDetails details;
    details.Site = "Cold store";
    details.ExpectedIDs = {7, 1001, 1002};
    details.HaveMap = true;
    // Plan files and names with spaces, quotes, backslashes, semicolons, hashes, padding and a
    // line break, each of which must come back unchanged through the file.
    details.Map.Plans = {{1, "ground.png", "Ground floor"},
                         {2, "plans/first floor (v2).svg", "  First \"floor\"  "},
                         {3, "back\\slash;odd=name#.jpeg", "Line\nbreak"},
                         // Named and used, its image lost: kept as it is.
                         {4, "gone.png", ""}};
    details.Map.HaveReceiver = true;
    details.Map.Receiver = {1, 0.5, 0.5};
    // Coordinates on both edges of the 0 to 1 range, and IDs at 0 and at the largest 32-bit value,
    // test the limits the reader accepts.
    details.Map.Sensors = {{7, {1, 0.0, 0.0}},      {1001, {1, 1.0, 1.0}}, {1002, {2, 0.0, 1.0}},
                           {2147483647, {3, 0.123, 0.999}}, {0, {4, 1.0, 0.0}}};
    const std::string path = (std::filesystem::path(temp.Path()) / "s.survey.ini").string();
    WriteSurveyDetails(path, details);
    std::vector<std::string> problems;
    EXPECT_EQ(ReadSurveyDetails(path, &problems), details);
    // The message is streamed only when the check fails, which is when problems has a first
    // element to show.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // The form other tools write: bare values where they can stand bare.
    const std::string text = ReadFileBytes(path);
    // Coordinates are written with three decimals, so 0.5 appears as 0.500, and a file written
    // afresh ends its lines in CRLF.
    for (const char* line : {"[Map]\r\n", "Plan1=ground.png\r\n", "Plan1Name=Ground floor\r\n",
                             "Plan2=plans/first floor (v2).svg\r\n", "Receiver=1,0.500,0.500\r\n",
                             "Sensor1001=1,1.000,1.000\r\n", "Sensor7=1,0.000,0.000\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // A sensor taken off the map goes from the file; other sections stay.
    details.Map.Sensors.erase(1001);
    // Rewriting over the existing file must drop the erased key rather than keep its stale line,
    // while Survey fields such as the quoted Site stay.
    WriteSurveyDetails(path, details);
    EXPECT_EQ(ReadSurveyDetails(path), details);
    EXPECT_EQ(ReadFileBytes(path).find("Sensor1001"), std::string::npos);
    EXPECT_NE(ReadFileBytes(path).find("Site=\"Cold store\""), std::string::npos);
    // Details saved without a map (a dialog that knows none) leave it be.
    TSurveyDetails withoutMap = details;
    withoutMap.HaveMap = false;
    withoutMap.Map = {};
    // With HaveMap false the writer leaves the map section as it stands in the file, so the empty
    // Map here is not written and the earlier map reads back.
    WriteSurveyDetails(path, withoutMap);
    EXPECT_EQ(ReadSurveyDetails(path).Map, details.Map);
}

TEST(SurveyMapTest, WrittenByHandItIsReadAndItsBadLinesNamed)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    // A lowercase section and key, spaces around separators, a quoted name and a coordinate
    // written as .5 are all accepted; the trailing comments give the row each bad line sits on.
    const auto path = WriteText(temp, "h.survey.ini",
                                "[Survey]\n"
                                "Site=Yard\n"
                                "\n"
                                "[map]\n"
                                "; drawn by the architect\n"
                                "plan1 = ground.png\n"
                                "Plan1Name=\"Ground floor\"\n"
                                "Receiver= 1 , 0.25 , .5\n"
                                "Sensor12=1,1,0\n"
                                "Sensor13=1,1.5,0\n"        // line 10: past the edge
                                "Sensor14=0,0.5,0.5\n"      // 11: no plan 0
                                "Sensor15=1,0.5\n"          // 12: no y
                                "Sensor1x=1,0.5,0.5\n"      // 13: no ID
                                "Plan100=big.png\n"         // 14: too many plans
                                "Colour=red\n"              // 15: unknown key
                                "Sensor12=1,0.1,0.1\n"      // 16: twice
                                "Sensor16=2,-0.1,0.5\n"     // 17: negative
                                "Sensor17=3,0.5,0.5\n");    // 18: a plan without an image
    std::vector<std::string> problems;
    // Each located problem starts with the path and the row, as path:row:, which the loop below
    // looks for.
    const TSurveyDetails details = ReadSurveyDetails(path.string(), &problems);
    EXPECT_TRUE(details.HaveMap);
    EXPECT_EQ(details.Site, "Yard");
    EXPECT_EQ(details.Map.Plans, (std::vector<TMapPlan>{{1, "ground.png", "Ground floor"}}));
    EXPECT_TRUE(details.Map.HaveReceiver);
    EXPECT_EQ(details.Map.Receiver, (TMapPosition{1, 0.25, 0.5}));
    // Sensor 12 keeps its first entry because the second Sensor12 is reported and dropped, and 17
    // stays though its plan has no image; x = 1 is inside the range, while 1.5 and -0.1 are not.
    const std::map<std::int32_t, TMapPosition> sensors = {{12, {1, 1.0, 0.0}}, {17, {3, 0.5, 0.5}}};
    EXPECT_EQ(details.Map.Sensors, sensors);
    const std::string file = path.string();
    for (const std::string& where : {file + ":10:", file + ":11:", file + ":12:", file + ":13:", file + ":14:",
                                     file + ":15:", file + ":16:", file + ":17:"})
        EXPECT_TRUE(Mentions(problems, where)) << where;
    EXPECT_TRUE(Mentions(problems, "no image for plan 3"));
    // Eight located problems, one per bad row, plus the unlocated one for plan 3: nine.
    EXPECT_EQ(problems.size(), 9u);
    // Plan 3 is listed because a kept sensor uses it; plan 2 is not, since the only sensor on it
    // was rejected, and neither is plan 100.
    EXPECT_EQ(details.Map.PlanNumbers(), (std::vector<int>{1, 3}));
    EXPECT_EQ(MapPlanTitle(details.Map, 1), "Ground floor");
    // A plan without a name is titled by its number.
    EXPECT_EQ(MapPlanTitle(details.Map, 3), "Plan 3");
    // The image is resolved against the folder of the record file; a plan with no image gives an
    // empty path.
    EXPECT_EQ(MapPlanPath(details.Map, 1, "/data/site/s.crf"), "/data/site/ground.png");
    EXPECT_EQ(MapPlanPath(details.Map, 3, "/data/site/s.crf"), "");
}

TEST(SurveyMapTest, SavingTheMapKeepsTheSectionsCommentsAndBreaks)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    // LF endings, a comment, a blank line and a second section, all of which the rewrite must
    // keep.
    const auto path = WriteText(temp, "k.survey.ini",
                                "[Map]\n; plans\nPlan1=a.png\nSensor1=1,0.1,0.1\n\n[Other]\nKey=1\n");
    TSurveyDetails details = ReadSurveyDetails(path.string());
    details.Map.Sensors[2] = {1, 0.9, 0.9};
    WriteSurveyDetails(path.string(), details);
    const std::string text = ReadFileBytes(path);
    // The new sensor goes after the section's last key, before the blank line, and existing
    // coordinates are rewritten with three decimals.
    EXPECT_NE(text.find("[Map]\n; plans\nPlan1=a.png\nSensor1=1,0.100,0.100\nSensor2=1,0.900,0.900\n\n[Other]\nKey=1\n"),
              std::string::npos)
        << text;
    // A file that used LF stays LF.
    EXPECT_EQ(text.find("\r\n"), std::string::npos);
}

TEST(SurveyMapTest, MarkerShadesFollowTheFindingsAndFigures)
{
    TVerdictSettings criteria;
    criteria.MinDeliveryPercent = 95;
    criteria.WeakRSSI = 35;
    // Builds a heard sensor with the given findings, delivery percent and RSSI percentile.
    const auto sensor = [](std::initializer_list<TFinding> findings, double delivery, std::int32_t p10) {
        TSurveySensor made;
        made.Heard = true;
        for (const TFinding finding : findings)
            made.Findings.Add(finding);
        made.DeliveryPercent = delivery;
        made.RSSIPercentile = p10;
        return made;
    };
    TSurveySensor never;
    never.Findings.Add(TFinding::NotHeard);
    struct TCase {
        TSurveySensor Sensor;
        TMarkerShade Verdict, Delivery, Margin;
    };
    // With WeakRSSI 35, Margin gives Red at 34, Amber at 35 and 39, and Green at 40. With a 95
    // minimum, Delivery gives Red at 94.9, Amber at 96, Green at 97 and 100, and Grey at -1. Under
    // Verdict, LowBattery or Unexpected alone is Amber, while Weak with LowBattery, or
    // LowDelivery, is Red.
    const std::vector<TCase> cases = {
        {sensor({}, 100, 60), TMarkerShade::Green, TMarkerShade::Green, TMarkerShade::Green},
        {sensor({TFinding::LowBattery}, 96, 39), TMarkerShade::Amber, TMarkerShade::Amber, TMarkerShade::Amber},
        {sensor({TFinding::Unexpected}, -1, 40), TMarkerShade::Amber, TMarkerShade::Grey, TMarkerShade::Green},
        {sensor({TFinding::Weak, TFinding::LowBattery}, 97, 34), TMarkerShade::Red, TMarkerShade::Green,
         TMarkerShade::Red},
        {sensor({TFinding::LowDelivery}, 94.9, 35), TMarkerShade::Red, TMarkerShade::Red, TMarkerShade::Amber},
        {never, TMarkerShade::NeverHeard, TMarkerShade::NeverHeard, TMarkerShade::NeverHeard},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        EXPECT_EQ(MarkerShadeOf(&c.Sensor, TMapColouring::Verdict, criteria), c.Verdict) << i;
        EXPECT_EQ(MarkerShadeOf(&c.Sensor, TMapColouring::Delivery, criteria), c.Delivery) << i;
        EXPECT_EQ(MarkerShadeOf(&c.Sensor, TMapColouring::Margin, criteria), c.Margin) << i;
    }
    // Without a sensor the Verdict shade is Grey.
    EXPECT_EQ(MarkerShadeOf(nullptr, TMapColouring::Verdict, criteria), TMarkerShade::Grey);
    // Every shade a colouring gives is in its legend.
    for (const TMapColouring colouring : {TMapColouring::Verdict, TMapColouring::Delivery, TMapColouring::Margin}) {
        const std::vector<TMapLegendEntry> legend = MapLegend(colouring, criteria);
        for (const TCase& c : cases) {
            const TMarkerShade shade = MarkerShadeOf(&c.Sensor, colouring, criteria);
            EXPECT_TRUE(std::any_of(legend.begin(), legend.end(),
                                    [&](const TMapLegendEntry& entry) { return entry.Shade == shade; }))
                << MapColouringWord(colouring);
        }
        TMapColouring back = TMapColouring::Verdict;
        // The colouring's word parses back to the same colouring.
        EXPECT_TRUE(ParseMapColouring(MapColouringWord(colouring), back));
        EXPECT_EQ(back, colouring);
    }
}

} // namespace
