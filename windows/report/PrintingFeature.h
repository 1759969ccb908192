#pragma once

// The report window's printing: File, Print and File, Print Preview,
// handed over by the window's handlers Print and PrintPreview.

#include "windows/report/ReportFeature.h"

class QPrintDialog;
class QPrinter;
struct TPrintJob;
struct TPrintTable;

class TReportPrinting final : public TReportFeature {
public:
    explicit TReportPrinting(TReportHost& host) : FHost(host) {}
    ~TReportPrinting() override;

    bool Run(TReportCommand command) override;

    // "File", "Print": the report table as it stands, with the record file,
    // its data span and the time of printing on every page, through the
    // print dialog onto the application's printer, with the print progress
    // window and its Abort button. A PDF file gets its pages in reading
    // order, a printer the last page first.
    void Print();
    // "File", "Print Preview": the pages as Print draws them.
    void PrintPreview();
    // What Print prints: the column widths and the table's rows, copied,
    // so that a reload during printing changes nothing of it.
    TPrintTable PrintTable() const;

private:
    TPrintJob PrintJobFor(QPrinter& printer) const;

    TReportHost& FHost;
    // On the application's printer; made when first needed.
    QPrintDialog* dlgPrint = nullptr;
    bool FPrinting = false;
};
