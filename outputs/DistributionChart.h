#pragma once

// One sensor's distribution as a chart: its contents, and the chart printed
// on one landscape page or to a PDF file. The chart window and telmora-cli
// both fill and print their charts through these.

#include "outputs/ChartLayer.h"
#include "outputs/Distribution.h"

#include <cstdint>
#include <string>

class QPrinter;

// Fills chart with a sensor's distribution of kind: the heading with the
// sensor's ID, the caption of each axis, the bin labels and one value per
// bin, its percentage of all the counts (DistributionPercentages). When the
// counts add up to 0 every value is 0 and the chart says so. The chart
// window and telmora-cli both fill their charts through this.
void FillDistributionChart(TBarChart& chart, TDistributionKind kind, std::int32_t sensorID,
                           const TDistributionCounts& counts);
// What FillDistributionChart puts into the chart, for PaintBarChart.
TBarChartContents DistributionChartContents(TDistributionKind kind, std::int32_t sensorID,
                                            const TDistributionCounts& counts);

// Prints chart on one page of printer: turns the printer to landscape
// (and leaves it so), starts a job, paints the chart into ChartPrintRect of
// the page's printable area, ends the job and lets pending events run.
// Raises std::runtime_error naming the printer or the file when the job
// cannot be started or finished; nothing is printed then.
void PrintDistributionChart(QPrinter& printer, const TBarChart& chart);

// Writes chart on one landscape page to the PDF file fileName (its name used
// byte for byte), whole or not at all, in the page size and resolution of
// printer. Raises EInOutError "The chart could not be printed to <file>:
// <why>"; an existing file then keeps its content.
void PrintDistributionChartToPdf(const QPrinter& printer, const TBarChart& chart,
                                 const std::string& fileName);

// The name proposed for a chart's PDF file: "Sensor<ID>RSSIDistribution.pdf"
// or "Sensor<ID>IntervalDistribution.pdf".
std::string ChartPdfName(TDistributionKind kind, std::int32_t sensorID);
