#pragma once

// A PDF file written whole or not at all: the pages are drawn into memory
// and go to the file through TWholeFileWriter only when the document is
// complete. A printer that writes PDF by itself writes straight into its
// file and reports no write error, so a full disk would give a truncated
// "printed" file and an existing one would be emptied before the first page.

#include "support/WholeFile.h"

#include <QBuffer>
#include <QPdfWriter>

#include <string>

class QPrinter;

class TPdfFile {
public:
    // Takes the page layout, resolution, document name (the PDF's title)
    // and creator of printer. fileName is used byte for byte, whatever its
    // encoding. Raises EInOutError when the file cannot be created (a
    // missing or read-only folder, a read-only file).
    TPdfFile(std::string fileName, const QPrinter& printer);

    const std::string& FileName() const { return FFile.FileName(); }
    // The device to paint on; its page layout can be changed before painting.
    QPdfWriter& Writer() { return FWriter; }

    // Writes the finished document (the painter on Writer must have ended)
    // and puts it in place. Raises EInOutError naming the file and the
    // cause; the old file then stays.
    void Commit();

private:
    TWholeFileWriter FFile;
    QBuffer FBuffer;
    QPdfWriter FWriter;
};

// The file a printer writes: its PDF output file in 8-bit form, or "" for
// a real printer, or for a PDF printer without a file.
std::string PrinterOutputFile(const QPrinter& printer);
