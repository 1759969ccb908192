// telmora-cli survey-report: the verdicts on a record file's survey as the
// survey table's CSV, the site result and the receiver silences on
// standard output, and the survey report as a PDF.

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"
#include "tools/cli/PaintingCommands.h"
#include "tools/cli/SurveyReportCommand.h"

#include "analysis/ReportSnapshot.h"
#include "analysis/SurveyReception.h"
#include "analysis/SurveyTable.h"
#include "analysis/Verdicts.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"

#include <cstdio>
#include <filesystem>

int RunSurveyReportCommand(const std::vector<std::string>& args, TSurveyPdfWriter pdf)
{
    std::string fileName;
    std::string pdfFile;
    std::string csvFile;
    std::string detailsFile;
    TGapSettings gapSettings;
    TCommandOptions parser(SurveyReportCommandName);
    parser.RecordFile(fileName);
    parser.GapOptions(gapSettings);
    parser.OutputFile("--pdf", pdfFile);
    parser.OutputFile("--csv", csvFile);
    parser.InputFile("--details", "the survey details", detailsFile);
    if (!parser.Parse(args))
        return parser.ParseStatus();
    if (pdfFile.empty() && csvFile.empty())
        return PrintUsage("survey-report: neither --csv OUT nor --pdf OUT given");
    if (!pdfFile.empty() && pdf == nullptr) {
        std::fprintf(stderr, "telmora-cli: this program cannot write the survey report's PDF\n");
        return ExitFailure;
    }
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
        for (const std::string* output : {&pdfFile, &csvFile}) {
            if (!output->empty() && !parser.CheckOutput(*output))
                return ExitFailure;
        }
    }
    TRecordInput input;
    if (!input.Open(fileName))
        return ExitFailure;
    std::vector<std::string> problems;
    const TSurveyDetails details =
        detailsFile.empty() ? TSurveyDetails{} : ReadSurveyDetails(detailsFile, &problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "telmora-cli: %s\n", problem.c_str());
    // The survey's own criteria; without them tm.ini's, with the gap given.
    TVerdictSettings defaults =
        parser.SettingsFile().empty() ? TVerdictSettings{} : ReadVerdictSettings(parser.SettingsFile());
    defaults.GapSeconds = gapSettings.GapSeconds;

    // The table's summaries, the verdicts' reception and, for the PDF, the
    // timeline: read in one pass into the one snapshot the window and the
    // PDF read too. A bad line stops it all.
    TSurveyReading reading =
        ReadSurvey(input.Path(), details, gapSettings, defaults, pdfFile.empty() ? 0 : TimelineMaxRows);
    if (reading.BadLine > 0) {
        std::fprintf(stderr, "%s:%lld: %s\n", input.Name().c_str(), static_cast<long long>(reading.BadLine),
                     reading.BadLineMessage.c_str());
        return ExitFailure;
    }
    const TSurveyVerdicts& verdicts = reading.Snapshot.Verdicts();

    int status = ExitOk;
    if (!csvFile.empty()) {
        try {
            RefuseRecordFileTarget(csvFile, fileName);
            WriteWholeFile(csvFile, SurveyTableCsv(verdicts));
        } catch (const EInOutError& failure) {
            TellWriteFailure(csvFile, failure);
            status = ExitFailure;
        }
    }
    std::printf("%s\n%s\n", SiteResultLine(verdicts).c_str(), VerdictSummaryLine(verdicts).c_str());
    std::printf("Receiver silences left out of the verdicts: %zu\n", verdicts.ReceiverSilences.size());
    for (const TReceiverSilence& silence : verdicts.ReceiverSilences)
        std::printf("  %s\n", ReceiverSilenceText(silence, IsoLocalTimeFormat).c_str());
    std::printf("Criteria:\n");
    for (const std::string& rule : VerdictRuleTexts(verdicts))
        std::printf("  %s\n", rule.c_str());
    std::fflush(stdout);

    if (!pdfFile.empty()) {
        std::error_code error;
        const std::filesystem::path fullPath = std::filesystem::absolute(fileName, error);
        TSurveyPdfJob job;
        job.Input = &input;
        job.RecordName =
            error || TRecordInput::IsStreamName(fileName) ? fileName : fullPath.lexically_normal().string();
        job.Pdf = pdfFile;
        job.Details = details;
        job.GapSettings = gapSettings;
        job.Defaults = defaults;
        job.Reading = &reading;
        const int written = pdf(job);
        if (written != ExitOk)
            status = written;
    }
    return status;
}
