// telmora-cli map: the survey judged, its positions listed, and the plans
// painted by telmora-cli-painting.

#include "tools/cli/MapCommand.h"

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"

#include "analysis/SurveyDetails.h"
#include "analysis/VerdictSettings.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"

#include <cstdio>
#include <unordered_map>

namespace {

// The listing's word for a marker shade. Grey, and any value the switch does not name, falls
// through to "grey".
const char* ShadeWord(TMarkerShade shade)
{
    switch (shade) {
    case TMarkerShade::Green: return "green";
    case TMarkerShade::Amber: return "amber";
    case TMarkerShade::Red: return "red";
    case TMarkerShade::NeverHeard: return "grey, crossed";
    case TMarkerShade::Grey: break;
    }
    return "grey";
}

// Prints the plans with their image files, the receiver's position, one CSV line for each placed
// sensor, and then the judged sensors that have no position. A placed sensor with no verdict gets
// an empty verdict field, and its colour comes from MarkerShadeOf called with a null sensor.
void PrintListing(const TMapJob& job)
{
    const TSurveyMap& map = job.Map;
    for (const int number : map.PlanNumbers()) {
        const TMapPlan* plan = map.Plan(number);
        std::printf("Plan %d: %s (%s)\n", number, MapPlanTitle(map, number).c_str(),
                    plan == nullptr || plan->File.empty() ? "no image" : plan->File.c_str());
    }
    if (map.HaveReceiver)
        std::printf("Receiver: %s\n", MapPositionText(map.Receiver).c_str());
    else
        std::printf("Receiver: not placed\n");
    // Verdicts are indexed by sensor ID so each position finds its verdict in one lookup; emplace
    // keeps the first entry if an ID appears twice.
    std::unordered_map<std::int32_t, const TSurveySensor*> judged;
    for (const TSurveySensor& sensor : job.Verdicts.Sensors)
        judged.emplace(sensor.SensorID, &sensor);
    std::printf("sensor,plan,x,y,verdict,colour\n");
    for (const auto& [id, position] : map.Sensors) {
        const auto found = judged.find(id);
        const TSurveySensor* sensor = found == judged.end() ? nullptr : found->second;
        const std::string text = MapPositionText(position);
        // MapPositionText fills the plan,x,y fields. The colour is quoted because "grey, crossed"
        // itself holds a comma.
        std::printf("%d,%s,%s,\"%s\"\n", static_cast<int>(id), text.c_str(),
                    sensor == nullptr ? "" : VerdictText(sensor->Verdict),
                    ShadeWord(MarkerShadeOf(sensor, job.Colouring, job.Verdicts.Criteria)));
    }
    std::string unplaced;
    int count = 0;
    for (const TSurveySensor& sensor : job.Verdicts.Sensors) {
        if (map.Sensors.count(sensor.SensorID) != 0)
            continue;
        // A comma goes before every ID but the first: unplaced sensors 4 and 9 print "Not placed:
        // 2: 4,9".
        unplaced += (count++ == 0 ? "" : ",") + std::to_string(sensor.SensorID);
    }
    std::printf("Not placed: %d%s%s\n", count, count == 0 ? "" : ": ", unplaced.c_str());
}

} // namespace

// The text after the last dot counts as an extension only when that dot follows the last '/' and
// is not the first character after it. Traces: "out/map.png", plan 3 with first plan 1, gives
// "out/map-3.png"; "dir.v1/map" has its dot before the slash and gives "dir.v1/map-3"; "out/.png"
// gives "out/.png-3".
std::string MapPictureFile(const std::string& pictureFile, int plan, int firstPlan)
{
    if (plan == firstPlan)
        return pictureFile;
    const std::size_t slash = pictureFile.rfind('/');
    const std::size_t dot = pictureFile.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string tag = "-" + std::to_string(plan);
    return hasExtension ? pictureFile.substr(0, dot) + tag + pictureFile.substr(dot) : pictureFile + tag;
}

int RunMapCommand(const std::vector<std::string>& args, TMapPainter painter)
{
    std::string fileName;
    std::string detailsFile;
    TGapSettings gapSettings;
    TMapJob job;
    TCommandOptions parser(MapCommandName);
    parser.RecordFile(fileName);
    parser.GapOptions(gapSettings);
    parser.InputFile("--details", "the survey details", detailsFile);
    parser.OutputFile("--png", job.Png);
    parser.OutputFile("--pdf", job.Pdf);
    parser.Value("--colour", "verdict, delivery or margin", [&job](const std::string& value) -> std::string {
        if (!ParseMapColouring(value, job.Colouring))
            return "--colour wants verdict, delivery or margin, not '" + value + "'";
        return {};
    });
    if (!parser.Parse(args))
        return parser.ParseStatus();
    // The plans and the default details file are found beside the record file, so standard input
    // or a pipe cannot be used.
    if (TRecordInput::IsStreamName(fileName))
        return PrintUsage("map: the record file must be a file: its plans stand beside it");
    // Checked before anything is read, so a program without a painter fails at once when pictures
    // are asked for.
    if ((!job.Png.empty() || !job.Pdf.empty()) && painter == nullptr) {
        std::fprintf(stderr, "telmora-cli: this program cannot paint the map\n");
        return ExitFailure;
    }
    // With no --details, the details file is the one named after the record file, and the PNG and
    // PDF outputs are checked here before any reading.
    if (detailsFile.empty()) {
        detailsFile = SurveyDetailsFileName(fileName);
        for (const std::string* output : {&job.Png, &job.Pdf}) {
            if (!output->empty() && !parser.CheckOutput(*output))
                return ExitFailure;
        }
    }
    // A details file that cannot be read stops the command with the system's reason before the
    // record file is opened.
    if (const int error = FileReadError(detailsFile); error != 0) {
        std::fprintf(stderr, "telmora-cli: cannot read the survey details %s: %s\n", detailsFile.c_str(),
                     SystemErrorText(error).c_str());
        return ExitFailure;
    }
    TRecordInput input;
    if (!input.Open(fileName))
        return ExitFailure;
    std::vector<std::string> problems;
    const TSurveyDetails details = ReadSurveyDetails(detailsFile, &problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "telmora-cli: %s\n", problem.c_str());
    // Criteria that the survey details lack come from the --settings file's verdict settings, or
    // else from the defaults. The --gap value always replaces GapSeconds.
    TVerdictSettings defaults =
        parser.SettingsFile().empty() ? TVerdictSettings{} : ReadVerdictSettings(parser.SettingsFile());
    defaults.GapSeconds = gapSettings.GapSeconds;
    std::string problem;
    try {
        // Only EInOutError ends the command here; a bad line comes back through problem instead.
        job.Verdicts = JudgeRecordFile(input.Path(), details, defaults, &problem);
    } catch (const EInOutError& error) {
        std::fprintf(stderr, "telmora-cli: %s\n", error.what());
        return ExitFailure;
    }
    // A bad line ends the reading there; the map shows what came before.
    if (!problem.empty())
        std::fprintf(stderr, "telmora-cli: %s: %s\n", fileName.c_str(), problem.c_str());
    job.RecordFile = fileName;
    job.Map = details.Map;
    PrintListing(job);
    // The listing is flushed before painting starts, so it is fully out even if painting fails.
    std::fflush(stdout);
    if (job.Png.empty() && job.Pdf.empty())
        return ExitOk;
    // The pictures need at least one plan; the listing alone does not.
    if (job.Map.PlanNumbers().empty()) {
        std::fprintf(stderr, "telmora-cli: %s has no plan and places no sensor ([Map] section)\n",
                     detailsFile.c_str());
        return ExitFailure;
    }
    // The painter's status becomes the exit status.
    return painter(job);
}
