// telmora-cli survey-report: a record file's survey report written as a
// PDF file, by the same routine as the report window's File menu.

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"
#include "tools/cli/PaintingCommands.h"
#include "tools/cli/PaintingSession.h"

#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "analysis/SurveyDetails.h"
#include "analysis/VerdictSettings.h"
#include "analysis/Verdicts.h"
#include "outputs/SurveyReport.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"

#include <cstdio>
#include <filesystem>

int RunSurveyReport(const std::vector<std::string>& args)
{
    std::string fileName;
    std::string pdfFile;
    std::string detailsFile;
    TGapSettings gapSettings;
    TCommandOptions parser(SurveyReportCommandName);
    parser.RecordFile(fileName);
    parser.GapOptions(gapSettings);
    parser.OutputFile("--pdf", pdfFile);
    parser.InputFile("--details", "the survey details", detailsFile);
    if (!parser.Parse(args))
        return parser.ParseStatus();
    if (pdfFile.empty())
        return PrintUsage("survey-report: no --pdf OUT given");
    // A details file named by the user must be there; the record file's
    // own is used when it is.
    if (!detailsFile.empty()) {
        if (const int error = FileReadError(detailsFile); error != 0) {
            std::fprintf(stderr, "telmora-cli: --details: cannot read %s: %s\n", detailsFile.c_str(),
                         SystemErrorText(error).c_str());
            return ExitFailure;
        }
    } else if (!TRecordInput::IsStreamName(fileName)) {
        detailsFile = SurveyDetailsFileName(fileName);
        // The record file's own details are an input too.
        if (!parser.CheckOutput(pdfFile))
            return ExitFailure;
    }
    TRecordInput input;
    if (!input.Open(fileName))
        return ExitFailure;

    std::error_code error;
    const std::filesystem::path fullPath = std::filesystem::absolute(fileName, error);
    std::vector<std::string> problems;
    const TSurveyDetails details =
        detailsFile.empty() ? TSurveyDetails{} : ReadSurveyDetails(detailsFile, &problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "telmora-cli: %s\n", problem.c_str());
    const TVerdictSettings thresholds = parser.SettingsFile().empty()
                                            ? TVerdictSettings{}
                                            : ReadVerdictSettings(parser.SettingsFile());
    // The file is read once, for the table and the timeline together.
    const TSurveyReport report = ReadSurveyReport(
        input.Path(),
        error || TRecordInput::IsStreamName(fileName) ? fileName : fullPath.lexically_normal().string(),
        details, gapSettings, thresholds);
    if (report.BadLine > 0) {
        std::fprintf(stderr, "%s:%lld: %s\n", input.Name().c_str(),
                     static_cast<long long>(report.BadLine), report.BadLineMessage.c_str());
        return ExitFailure;
    }

    const TPaintingSession session;
    try {
        RefuseRecordFileTarget(pdfFile, fileName);
        WriteSurveyReport(pdfFile, report, LocaleReportPaper());
    } catch (const EInOutError& failure) {
        TellWriteFailure(pdfFile, failure);
        return ExitFailure;
    }
    return ExitOk;
}
