// telmora-cli print: a record file's printed report written as a PDF file,
// drawn by the same routine as the report window's print.

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"
#include "tools/cli/PaintingCommands.h"
#include "tools/cli/PaintingSession.h"

#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "outputs/PrinterSurface.h"
#include "outputs/ReportPrint.h"
#include "outputs/SurveyReport.h"
#include "support/ProductInfo.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/LocalText.h"

#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Upper bound for --copies; the option's check accepts only 1 to 999, so a value such as 0 or 1000
// ends the parse with the message below.
constexpr int MaxCopies = 999;

} // namespace

// Parses the options, loads the record file into the report summaries, and only then starts Qt and
// paints the sorted report table into the PDF. A parse failure returns the parser's own status, a
// missing --pdf returns the usage, and a load or write failure returns ExitFailure.
int RunPrint(const std::vector<std::string>& args)
{
    std::string fileName;
    std::string pdfFile;
    TGapSettings gapSettings;
    std::int32_t column = 0;
    bool ascending = true;
    std::int32_t copies = 1;
    TCommandOptions parser("print");
    parser.RecordFile(fileName);
    parser.GapOptions(gapSettings);
    parser.SortOptions(column, ascending);
    parser.Value("--copies", "a number of copies", [&copies](const std::string& value) -> std::string {
        // An empty string accepts the value; any other text rejects it and becomes the parser's
        // message.
        if (TryStrToInt(value, copies) && copies >= 1 && copies <= MaxCopies)
            return {};
        return "--copies wants a number from 1 to " + std::to_string(MaxCopies) + ", not '"
               + value + "'";
    });
    parser.OutputFile("--pdf", pdfFile);
    if (!parser.Parse(args))
        return parser.ParseStatus();
    // --pdf is required: this command writes nothing to standard output.
    if (pdfFile.empty())
        return PrintUsage("print: no --pdf OUT given");
    TRecordInput input;
    // The file is loaded before the painting session exists, so a missing file or a bad line fails
    // without starting Qt.
    if (!input.Open(fileName) || !LoadReportFile(input, gapSettings))
        return ExitFailure;

    // Declared before the printer and the surface, so it is destroyed after them: QPrinter needs
    // the application object for its whole life.
    const TPaintingSession session;

    const TFormatSettings settings = LocaleFormatSettings();
    const TPrintTable table = ReportPrintTable(BuildColumnDefinitions(), SortedReportRows(column, ascending));
    std::error_code error;
    // The error_code overload does not throw. If it fails, or the input is a stream such as "-",
    // the title shows the name exactly as given.
    const std::filesystem::path fullPath = std::filesystem::absolute(fileName, error);
    TPrintJob job;
    job.TitleLine = PrintTitleLine(error || TRecordInput::IsStreamName(fileName)
                                       ? fileName
                                       : fullPath.lexically_normal().string(),
                                   BuildReportTimeFormat(settings), settings);
    job.TimeStamp = PrintTimeStamp(Now(), settings);
    job.Copies = copies;
    job.Order = TPageOrder::ReadingOrder;

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(LocaleReportPaper());
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setCreator(QString::fromLatin1(ProductShortName));
    printer.setDocName(FromLocal(std::filesystem::path(fileName).filename().string()));
    // Named byte for byte as given; written whole, or the old file stays.
    try {
        // Any EInOutError from this check to Finish() is reported for pdfFile and ends the command
        // with ExitFailure.
        RefuseRecordFileTarget(pdfFile, fileName);
        TPrinterSurface surface(printer, pdfFile);
        PrintReport(surface, table, job);
        surface.Finish();
    } catch (const EInOutError& failure) {
        TellWriteFailure(pdfFile, failure);
        return ExitFailure;
    }
    return ExitOk;
}
