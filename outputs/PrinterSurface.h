#pragma once

// The print surface of a Qt printer: a painter on a QPrinter (a real
// printer, a PDF file or the print preview), in the printer's device pixels.

#include "outputs/ReportPrint.h"

#include "outputs/PdfFile.h"

#include <QFont>
#include <QPainter>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QPaintDevice;
class QPrinter;
class QString;

// Raised when the printer cannot start a document (an unusable printer, an
// output file that cannot be written).
// Prints one page as a job of its own on a real printer: paint draws it.
// A PDF printer without a file is what Qt gives when no printer is
// installed, where a job would fail and say so only on the terminal: that,
// a job that does not start and one that does not finish raise
// std::runtime_error naming `thing` ("The chart") and the printer.
void PrintOnePage(QPrinter& printer, const QString& thing,
                  const std::function<void(QPainter& painter)>& paint);
// The same page, landscape, into the PDF file fileName (named byte for
// byte), whole or not at all: paint draws it on device. Raises EInOutError
// "<thing> could not be printed to <file>: <cause>".
void PrintOnePageToPdf(const QPrinter& printer, const std::string& fileName, const std::string& thing,
                       const std::function<void(QPainter& painter, const QPaintDevice& device)>& paint);

class EPrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPrinterSurface : public TPrintSurface {
public:
    // A printer writing a PDF file gets every copy in that one file, one
    // after the other: a job of its own per copy would overwrite the file.
    // That file is written whole by Finish, or not at all (TPdfFile);
    // EInOutError is raised at once when it cannot be created.
    explicit TPrinterSurface(QPrinter& printer);
    // Writes the PDF file pdfFile (its name used byte for byte) in the
    // printer's page layout, resolution and document name.
    TPrinterSurface(QPrinter& printer, const std::string& pdfFile);
    ~TPrinterSurface() override;

    int PageWidth() override;
    int PageHeight() override;
    void SetFont(const TPrintFont& font) override;
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;
    void TextOut(int x, int y, std::string_view text) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void AbortDoc() override;

    // Ends a document left open for further copies, and puts a PDF file in
    // place. Raises EPrinter when the printer reports that the output
    // failed, EInOutError when the file could not be written (the old file
    // then stays).
    void Finish();
    // The printer writes a file rather than to a printer.
    bool WritesFile() const;

private:
    QPaintDevice& Device();

    QPrinter& FPrinter;
    std::unique_ptr<TPdfFile> FPdf;
    QPainter FPainter;
    TPrintFont FFontChosen;
    QFont FFont;
    bool FCopiesInOneFile = false;
    bool FAwaitingNextCopy = false;
};
