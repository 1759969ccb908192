/*
 * Fills a TBarChart with a sensor's distribution and prints that chart on one page, either to a
 * printer or to a PDF file. DistributionChartContents gathers labels, captions and percentages
 * from Distribution's functions. FillDistributionChart copies them into the chart, and both print
 * paths place the chart in ChartPrintRect of the device's size.
 */
#include "outputs/DistributionChart.h"

#include "outputs/PdfFile.h"
#include "outputs/PrinterSurface.h"
#include "support/ui/LocalText.h"

#include <QPainter>
#include <QPrinter>

std::string ChartPdfName(TDistributionKind kind, std::int32_t sensorID)
{
    // For sensor 7 and dkRSSI the name is "Sensor7RSSIDistribution.pdf".
    return "Sensor" + std::to_string(sensorID)
           + (kind == dkRSSI ? "RSSIDistribution.pdf" : "IntervalDistribution.pdf");
}

TBarChartContents DistributionChartContents(TDistributionKind kind, std::int32_t sensorID,
                                            const TDistributionCounts& counts)
{
    TBarChartContents contents;
    for (int bin = 0; bin < DistributionBins; ++bin)
        contents.Labels << FromLocal(DistributionBinLabel(kind, bin));
    contents.ValueAxisTitle = FromLocal(PercentageAxisCaption);
    contents.Heading = FromLocal(DistributionHeading(kind, sensorID));
    contents.AxisTitle = FromLocal(DistributionAxisCaption(kind));
    const auto percentages = DistributionPercentages(counts);
    for (int bin = 0; bin < DistributionBins; ++bin)
        contents.Values << (percentages ? (*percentages)[static_cast<std::size_t>(bin)] : 0.0);
    return contents;
}

void FillDistributionChart(TBarChart& chart, TDistributionKind kind, std::int32_t sensorID,
                           const TDistributionCounts& counts)
{
    const TBarChartContents contents = DistributionChartContents(kind, sensorID, counts);
    chart.SetPointLabels(contents.Labels);
    chart.SetValueAxisTitle(contents.ValueAxisTitle);
    chart.SetTitle(TBarChart::HeadingTitle, contents.Heading);
    chart.SetTitle(TBarChart::AxisTitle, contents.AxisTitle);
    // The bin values are written between this OpenData and the CloseData below, by index 0 to 19.
    chart.OpenData(TBarChart::PointValues, 1, DistributionBins);
    for (int bin = 0; bin < DistributionBins; ++bin)
        chart.SetValue(bin, contents.Values[bin]);
    chart.CloseData(TBarChart::PointValues);
}

void PrintDistributionChartToPdf(const QPrinter& printer, const TBarChart& chart,
                                 const std::string& fileName)
{
    PrintOnePageToPdf(printer, fileName, "The chart", [&](QPainter& painter, const QPaintDevice& device) {
        const TChartRect rect = ChartPrintRect(device.width(), device.height());
        // ChartPrintRect's right and bottom edges are exclusive, so subtracting gives the size. A
        // 6600 x 5100 page yields 5940 x 4590 at 297, 229.
        chart.Paint(painter, QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top));
    });
}

void PrintDistributionChart(QPrinter& printer, const TBarChart& chart)
{
    // Landscape is set first, so the output file path and printer.width()/height() both see the
    // landscape page.
    printer.setPageOrientation(QPageLayout::Landscape);
    const std::string file = PrinterOutputFile(printer);
    // A printer with an output file is sent through the PDF path, and only a printer without one
    // prints on paper.
    if (!file.empty()) {
        PrintDistributionChartToPdf(printer, chart, file);
        return;
    }
    PrintOnePage(printer, QStringLiteral("The chart"), [&](QPainter& painter) {
        const TChartRect rect = ChartPrintRect(printer.width(), printer.height());
        chart.Paint(painter, QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top));
    });
}
