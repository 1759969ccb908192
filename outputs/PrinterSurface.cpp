/*
 * Draws reports on a Qt printer through one QPainter, either on the printer itself or, when the
 * printer has a PDF output file, on the in-memory writer of a TPdfFile. The report printer calls
 * BeginDoc, NewPage and EndDoc once per copy; in the file case EndDoc leaves the painter open and
 * the next BeginDoc only adds a page, so every copy lands in one file. Finish then ends the
 * painter and commits the file, while AbortDoc drops the file unwritten. Two free functions print
 * a single page as a separate job, on a real printer or into a PDF file.
 */
#include "outputs/PrinterSurface.h"

#include "support/Errors.h"
#include "support/ui/LocalText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPen>
#include <QPdfWriter>
#include <QPrinter>

#include <cerrno>
#include <cstring>

namespace {

// Converts the local 8-bit font name and takes point size, bold and underline as they stand.
QFont QtFont(const TPrintFont& font)
{
    QFont qtFont(FromLocal(font.Name));
    qtFont.setPointSize(font.Points);
    qtFont.setBold(font.Bold);
    qtFont.setUnderline(font.Underline);
    return qtFont;
}

} // namespace

// PrinterOutputFile gives "" for a real printer and for a PDF printer without a file, so only a
// PDF printer with a file gets a TPdfFile.
TPrinterSurface::TPrinterSurface(QPrinter& printer)
    : TPrinterSurface(printer, PrinterOutputFile(printer))
{
}

// FFont starts as the default TPrintFont, and so does FFontChosen, so text can be measured before
// any SetFont, and a SetFont of the default font rightly changes nothing.
TPrinterSurface::TPrinterSurface(QPrinter& printer, const std::string& pdfFile)
    : FPrinter(printer),
      FFont(QtFont(TPrintFont{}))
{
    // TPdfFile raises EInOutError here when the file cannot be created, so the surface is never
    // built.
    if (!pdfFile.empty())
        FPdf = std::make_unique<TPdfFile>(pdfFile, printer);
    FCopiesInOneFile = WritesFile();
}

// Metrics are taken against the device actually painted on: the PDF writer when there is a file,
// the printer otherwise.
QPaintDevice& TPrinterSurface::Device()
{
    if (FPdf)
        return FPdf->Writer();
    return FPrinter;
}

// Ends a painter left open, for instance by an exception, without calling Finish, so no PDF file
// is committed from here.
TPrinterSurface::~TPrinterSurface()
{
    if (FPainter.isActive())
        FPainter.end();
}

bool TPrinterSurface::WritesFile() const
{
    return FPdf != nullptr;
}

// The PDF writer got the printer's layout and resolution from TPdfFile, so the printer's paint
// rectangle holds for both devices.
int TPrinterSurface::PageWidth()
{
    return FPrinter.pageLayout().paintRectPixels(FPrinter.resolution()).width();
}

int TPrinterSurface::PageHeight()
{
    return FPrinter.pageLayout().paintRectPixels(FPrinter.resolution()).height();
}

void TPrinterSurface::SetFont(const TPrintFont& font)
{
    // Every cell sets the font again: only a change costs anything.
    if (font == FFontChosen)
        return;
    FFontChosen = font;
    FFont = QtFont(font);
    // Without an active painter the font is applied at the next BeginDoc.
    if (FPainter.isActive())
        FPainter.setFont(FFont);
}

int TPrinterSurface::TextWidth(std::string_view text)
{
    return QFontMetrics(FFont, &Device()).horizontalAdvance(FromLocal(text));
}

int TPrinterSurface::TextHeight(std::string_view)
{
    // The height of a line of the font, as the cells' text takes it.
    return QFontMetrics(FFont, &Device()).height();
}

// Callers give the top of the text, drawText takes the baseline: for y 100 and an ascent of 40 the
// text sits on 140.
void TPrinterSurface::TextOut(int x, int y, std::string_view text)
{
    FPainter.setPen(QPen(Qt::black));
    FPainter.drawText(x, y + FPainter.fontMetrics().ascent(), FromLocal(text));
}

// Example: (10, 20, 50, 40) draws the QRect from (10, 20) to (49, 39), 40 by 20 pixels, with a
// white fill that covers what lay beneath.
void TPrinterSurface::Rectangle(int left, int top, int right, int bottom)
{
    // One device pixel, whatever the printer's resolution.
    QPen outline(Qt::black);
    outline.setWidth(1);
    FPainter.setPen(outline);
    FPainter.setBrush(Qt::white);
    // The box covers left..right-1 and top..bottom-1, its outline inside.
    FPainter.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void TPrinterSurface::BeginDoc()
{
    // A later copy of a file job continues the painter still open from the previous copy on a
    // fresh page.
    if (FAwaitingNextCopy) {
        FAwaitingNextCopy = false;
        NewPage();
    } else if (FPdf) {
        if (!FPainter.begin(&FPdf->Writer()))
            throw EPrinter("Could not write " + FPdf->FileName());
    } else {
        // With no printer installed, the printer is a PDF printer without
        // a file: nothing would come of a job, and the begin would only
        // say "Returned false" on the terminal.
        const QPaintEngine* engine = FPrinter.paintEngine();
        // The preview's printer, recognised by its Picture paint engine, is let through even in
        // PDF format.
        const bool preview = engine != nullptr && engine->type() == QPaintEngine::Picture;
        if (FPrinter.outputFormat() == QPrinter::PdfFormat && !preview)
            throw EPrinter("No printer is installed");
        if (!FPainter.begin(&FPrinter)) {
            // A job that did not start leaves the printer free.
            FPrinter.abort();
            throw EPrinter("The printer could not start the document");
        }
    }
    // A freshly begun painter has its own default font, so the chosen font is set again.
    FPainter.setFont(FFont);
}

void TPrinterSurface::NewPage()
{
    if (FPdf) {
        if (!FPdf->Writer().newPage())
            throw EPrinter("Could not write " + FPdf->FileName());
        return;
    }
    if (!FPrinter.newPage())
        throw EPrinter("The printer could not start a new page");
}

// In the file case the painter stays open for the next copy; Finish ends it. A real printer gets
// one job per copy.
void TPrinterSurface::EndDoc()
{
    if (FCopiesInOneFile) {
        FAwaitingNextCopy = true;
        return;
    }
    if (!FPainter.end())
        throw EPrinter("The printer could not finish the document");
}

void TPrinterSurface::AbortDoc()
{
    FAwaitingNextCopy = false;
    // The job is aborted before the painter ends, so ending it does not send the pages to the
    // printer.
    if (!FPdf)
        FPrinter.abort();
    if (FPainter.isActive())
        FPainter.end();
    // A file cut short is no report: it is never written, and a file of
    // that name keeps what it held.
    FPdf.reset();
}

void TPrinterSurface::Finish()
{
    FAwaitingNextCopy = false;
    // Only a file job normally reaches here with an active painter, since EndDoc already ended a
    // printer's job; Commit may then raise EInOutError.
    if (FPainter.isActive() && !FPainter.end())
        throw EPrinter("The printer could not finish the document");
    if (FPdf) {
        FPdf->Commit();
        FPdf.reset();
    }
}

namespace {

// A PDF printer with no file name is the no-printer case and gets no cause; otherwise the file or
// printer name is given, with "the printer" when it has none.
QString PrintFailureText(const QPrinter& printer, const QString& thing, const QString& why)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        if (printer.outputFileName().isEmpty())
            return QStringLiteral("%1 was not printed: no printer is installed").arg(thing);
        return QStringLiteral("%1 could not be printed to %2: %3").arg(thing, printer.outputFileName(), why);
    }
    const QString name = printer.printerName().isEmpty() ? QStringLiteral("the printer") : printer.printerName();
    return QStringLiteral("%1 could not be printed on %2: %3").arg(thing, name, why);
}

} // namespace

void PrintOnePage(QPrinter& printer, const QString& thing,
                  const std::function<void(QPainter& painter)>& paint)
{
    // Any PDF-format printer is refused before a job starts, with or without a file name.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        throw std::runtime_error(ToLocal(PrintFailureText(printer, thing, QString())));
    QPainter painter;
    if (!painter.begin(&printer)) {
        // A job that did not start leaves the printer free for the next.
        printer.abort();
        throw std::runtime_error(
            ToLocal(PrintFailureText(printer, thing, QStringLiteral("the print job could not be started"))));
    }
    paint(painter);
    if (!painter.end())
        throw std::runtime_error(
            ToLocal(PrintFailureText(printer, thing, QStringLiteral("the print job did not finish"))));
    QCoreApplication::processEvents();
}

// Errors from creating the file, starting the painter and Commit are all caught and raised again
// with the cause text from the error's errno code. The painter is ended before Commit, as TPdfFile
// requires.
void PrintOnePageToPdf(const QPrinter& printer, const std::string& fileName, const std::string& thing,
                       const std::function<void(QPainter& painter, const QPaintDevice& device)>& paint)
{
    try {
        TPdfFile pdf(fileName, printer);
        QPdfWriter& writer = pdf.Writer();
        // The orientation is set before painting begins, so the first page is already landscape.
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter;
        if (!painter.begin(&writer))
            throw EInOutError("Cannot write " + fileName, EIO);
        paint(painter, writer);
        painter.end();
        pdf.Commit();
    } catch (const EInOutError& error) {
        throw EInOutError(thing + " could not be printed to " + fileName + ": "
                              + std::strerror(error.ErrorCode()),
                          error.ErrorCode());
    }
}
