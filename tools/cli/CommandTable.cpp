// The one list of telmora-cli's commands. This file is built into both
// programs: TELMORA_CLI_PAINTING is 1 in telmora-cli-painting, which runs
// every command, and 0 in telmora-cli, which hands the commands that paint
// over to it.

#include "tools/cli/Commands.h"
#include "tools/cli/CompareCommand.h"
#include "tools/cli/MapCommand.h"
#include "tools/cli/PaintingCommands.h"
#include "tools/cli/SurveyReportCommand.h"
#include "tools/cli/TimelineCommand.h"

#include <algorithm>

#if TELMORA_CLI_PAINTING
// In telmora-cli-painting the painting function is passed through. In telmora-cli it becomes
// nullptr, so those functions are never referenced there.
#define TELMORA_PAINTING_RUN(run) run
#else
#define TELMORA_PAINTING_RUN(run) nullptr
#endif

namespace {

// In telmora-cli the painting function passed on is null.
int RunTimeline(const std::vector<std::string>& args)
{
    return RunTimelineCommand(args, TELMORA_PAINTING_RUN(PaintTimelineFiles));
}

int RunCompare(const std::vector<std::string>& args)
{
    return RunCompareCommand(args, TELMORA_PAINTING_RUN(WriteComparisonPdf));
}

int RunMap(const std::vector<std::string>& args)
{
    return RunMapCommand(args, TELMORA_PAINTING_RUN(PaintMapFiles));
}

int RunSurveyReport(const std::vector<std::string>& args)
{
    return RunSurveyReportCommand(args, TELMORA_PAINTING_RUN(WriteSurveyPdf));
}

} // namespace

const std::vector<TCliCommand>& CliCommands()
{
    // The table is built on the first call and kept. chart and print are marked as always painting
    // and have no Run in telmora-cli; the others name the options that make them paint.
    static const std::vector<TCliCommand> commands = {
        {"chart", ChartCommandUsage, TELMORA_PAINTING_RUN(RunChart), true, {}},
        {"compare", CompareUsage(), RunCompare, false, {"--pdf"}},
        {"decode", DecodeUsage, RunDecode, false, {}},
        {"export-all", ExportAllUsage, RunExportAll, false, {}},
        {"export-raw", ExportRawUsage, RunExportRaw, false, {}},
        {"map", MapCommandUsage, RunMap, false, {"--png", "--pdf"}},
        {"print", PrintCommandUsage, TELMORA_PAINTING_RUN(RunPrint), true, {}},
        {"report", ReportUsage(), RunReport, false, {}},
        {"survey-report", SurveyReportCommandUsage, RunSurveyReport, false, {"--pdf"}},
        {"timeline", TimelineUsage(), RunTimeline, false, {"--png", "--pdf"}},
    };
    return commands;
}

bool ThisProgramPaints()
{
    // Fixed when this file is compiled: 1 in telmora-cli-painting, 0 in telmora-cli.
    return TELMORA_CLI_PAINTING != 0;
}
