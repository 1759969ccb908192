#include "outputs/PrinterSurface.h"

#include "support/ui/LocalText.h"

#include <QFile>
#include <QFontMetrics>
#include <QPen>
#include <QPrinter>

namespace {

QFont QtFont(const TPrintFont& font)
{
    QFont qtFont(FromLocal(font.Name));
    qtFont.setPointSize(font.Points);
    qtFont.setBold(font.Bold);
    qtFont.setUnderline(font.Underline);
    return qtFont;
}

} // namespace

TPrinterSurface::TPrinterSurface(QPrinter& printer)
    : FPrinter(printer),
      FFont(QtFont(TPrintFont{}))
{
    FCopiesInOneFile = WritesFile();
}

TPrinterSurface::~TPrinterSurface()
{
    if (FPainter.isActive())
        FPainter.end();
}

bool TPrinterSurface::WritesFile() const
{
    return FPrinter.outputFormat() == QPrinter::PdfFormat && !FPrinter.outputFileName().isEmpty();
}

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
    if (FPainter.isActive())
        FPainter.setFont(FFont);
}

int TPrinterSurface::TextWidth(std::string_view text)
{
    return QFontMetrics(FFont, &FPrinter).horizontalAdvance(FromLocal(text));
}

int TPrinterSurface::TextHeight(std::string_view)
{
    // The height of a line of the font, as the cells' text takes it.
    return QFontMetrics(FFont, &FPrinter).height();
}

void TPrinterSurface::TextOut(int x, int y, std::string_view text)
{
    FPainter.setPen(QPen(Qt::black));
    FPainter.drawText(x, y + FPainter.fontMetrics().ascent(), FromLocal(text));
}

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
    if (FAwaitingNextCopy) {
        FAwaitingNextCopy = false;
        if (!FPrinter.newPage())
            throw EPrinter("The printer could not start a new page");
    } else if (!FPainter.begin(&FPrinter)) {
        throw EPrinter(WritesFile() ? "Could not write " + ToLocal(FPrinter.outputFileName())
                                    : std::string("The printer could not start the document"));
    }
    FPainter.setFont(FFont);
}

void TPrinterSurface::NewPage()
{
    if (!FPrinter.newPage())
        throw EPrinter("The printer could not start a new page");
}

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
    FPrinter.abort();
    if (FPainter.isActive())
        FPainter.end();
    // A file cut short is no report: nothing of it stays.
    if (WritesFile())
        QFile::remove(FPrinter.outputFileName());
}

void TPrinterSurface::Finish()
{
    FAwaitingNextCopy = false;
    if (FPainter.isActive() && !FPainter.end())
        throw EPrinter("The printer could not finish the document");
}
