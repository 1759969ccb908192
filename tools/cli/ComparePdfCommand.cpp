// telmora-cli compare --pdf: the comparison printed to a PDF file, drawn
// by the same routine as the report's print, across landscape pages.

#include "tools/cli/CompareCommand.h"
#include "tools/cli/PaintingSession.h"

#include "outputs/ComparePrint.h"
#include "outputs/PrinterSurface.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/LocalText.h"

#include <QPageSize>
#include <QPrinter>

#include <cstdio>

int RunComparePdf(const std::vector<std::string>&, const TCompareOptions& options)
{
    return CompareSurveys(options, [&options](const TComparison& comparison,
                                              const std::vector<const TComparisonRow*>& rows) {
        try {
            // Told before Qt starts, which has things of its own to say.
            RefuseRecordFileTarget(options.PdfFile, comparison.A.FileName);
            RefuseRecordFileTarget(options.PdfFile, comparison.B.FileName);
        } catch (const EInOutError& failure) {
            TellWriteFailure(options.PdfFile, failure);
            return false;
        }
        const TPaintingSession session;
        const TFormatSettings settings = LocaleFormatSettings();
        const TPrintJob job =
            ComparisonPrintJob(comparison, BuildReportTimeFormat(settings), settings, Now());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(LocalePaperSize());
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setCreator(QStringLiteral("Telmora"));
        printer.setDocName(QStringLiteral("Comparison"));
        try {
            TPrinterSurface surface(printer, options.PdfFile);
            PrintReport(surface, ComparisonPrintTable(rows), job);
            surface.Finish();
        } catch (const EInOutError& failure) {
            TellWriteFailure(options.PdfFile, failure);
            return false;
        }
        return true;
    });
}
