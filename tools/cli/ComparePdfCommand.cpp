// telmora-cli compare --pdf: the comparison printed to a PDF file, drawn
// by the same routine as the report's print, across landscape pages.

#include "tools/cli/CompareCommand.h"
#include "tools/cli/PaintingSession.h"

#include "outputs/ComparePrint.h"
#include "outputs/PrinterSurface.h"
#include "support/ProductInfo.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/LocalText.h"

#include <QPageSize>
#include <QPrinter>

#include <cstdio>

// Builds a print job that carries the current time and the locale's formats, sets up a
// high-resolution PDF printer on the locale's paper in landscape, and draws the rows through the
// report's print routine. An EInOutError is reported on standard error with the file name and
// gives false; any other exception reaches the caller.
bool WriteComparisonPdf(const TCompareOptions& options, const TComparison& comparison,
                        const std::vector<const TComparisonRow*>& rows)
{
    // Declared first, so it lives until the function returns and outlasts the printer and the
    // surface, which are destroyed before it.
    const TPaintingSession session;
    const TFormatSettings settings = LocaleFormatSettings();
    const TPrintJob job = ComparisonPrintJob(comparison, BuildReportTimeFormat(settings), settings, Now());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(LocalePaperSize());
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCreator(QString::fromLatin1(ProductShortName));
    printer.setDocName(QStringLiteral("Comparison"));
    try {
        TPrinterSurface surface(printer, options.PdfFile);
        PrintReport(surface, ComparisonPrintTable(rows), job);
        // Finish is inside the try, so a failure while completing the file is reported the same
        // way as one while drawing.
        surface.Finish();
    } catch (const EInOutError& failure) {
        TellWriteFailure(options.PdfFile, failure);
        return false;
    }
    return true;
}
