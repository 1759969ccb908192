/*
 * Paints a PDF into an in-memory buffer through a writer that takes the printer's resolution, page
 * layout, title and creator; Commit then hands the bytes to FFile and commits it.
 */
#include "outputs/PdfFile.h"

#include "support/ui/LocalText.h"

#include <QPrinter>

TPdfFile::TPdfFile(std::string fileName, const QPrinter& printer)
    : FFile(std::move(fileName)),
      FWriter(&FBuffer)
{
    FBuffer.open(QIODevice::WriteOnly);
    FWriter.setResolution(printer.resolution());
    FWriter.setPageLayout(printer.pageLayout());
    FWriter.setTitle(printer.docName());
    FWriter.setCreator(printer.creator());
}

void TPdfFile::Commit()
{
    const QByteArray& bytes = FBuffer.data();
    FFile.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    FFile.Commit();
}

std::string PrinterOutputFile(const QPrinter& printer)
{
    // Empty unless the printer prints to a PDF file with a name.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return {};
    return ToLocal(printer.outputFileName());
}
