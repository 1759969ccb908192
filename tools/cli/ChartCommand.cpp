// telmora-cli chart: a sensor's RSSI or interval distribution from a record
// file, painted by the chart window's own chart into a PNG or a one-page
// landscape PDF, and the numbers behind it as CSV.

#include "tools/cli/CommandOptions.h"
#include "tools/cli/Commands.h"
#include "tools/cli/PaintingCommands.h"
#include "tools/cli/PaintingSession.h"

#include "analysis/SensorSummaries.h"
#include "outputs/ChartLayer.h"
#include "outputs/Distribution.h"
#include "outputs/TmGraph.h"
#include "support/KestrixBasicLibrary.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// Wide enough for every bar label to stand whole.
constexpr int PngWidth = 1000;
constexpr int PngHeight = 625;

QString FromLocalName(const std::string& name)
{
    return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}

bool WritePng(const TBarChart& chart, const std::string& fileName)
{
    QImage image(PngWidth, PngHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.Paint(painter, image.rect());
    painter.end();
    return image.save(FromLocalName(fileName), "PNG");
}

bool WritePdf(const TBarChart& chart, const std::string& fileName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(FromLocalName(fileName));
    try {
        PrintDistributionChart(printer, chart);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

int RunChart(const std::vector<std::string>& args)
{
    std::string fileName;
    std::string pngFile;
    std::string pdfFile;
    std::string csvFile;
    TGapSettings gapSettings;
    std::int32_t sensorID = 0;
    bool haveSensor = false;
    bool haveKind = false;
    TDistributionKind kind = dkRSSI;
    TCommandOptions parser("chart");
    parser.RecordFile(fileName);
    parser.GapOptions(gapSettings);
    parser.SensorOption(sensorID, haveSensor);
    parser.Value("--kind", "rssi or interval", [&](const std::string& value) -> std::string {
        if (value == "rssi")
            kind = dkRSSI;
        else if (value == "interval")
            kind = dkTxInterval;
        else
            return "--kind wants rssi or interval, not '" + value + "'";
        haveKind = true;
        return {};
    });
    parser.Text("--png", "a file name", pngFile);
    parser.Text("--pdf", "a file name", pdfFile);
    parser.Text("--csv", "a file name", csvFile);
    if (!parser.Parse(args))
        return parser.ParseStatus();
    if (!haveSensor)
        return PrintUsage("chart: --sensor ID is needed");
    if (!haveKind)
        return PrintUsage("chart: --kind rssi or --kind interval is needed");
    TRecordInput input;
    if (!input.Open(fileName) || !LoadReportFile(input, gapSettings))
        return ExitFailure;

    const auto& summaries = SensorSummaries();
    if (std::none_of(summaries.begin(), summaries.end(),
                     [&](const TSensorSummaryRecord& s) { return s.SensorID == sensorID; })) {
        std::fprintf(stderr, "telmora-cli: sensor %d is not in %s: its chart shows no data\n",
                     static_cast<int>(sensorID), fileName.c_str());
    }
    const TSensorSummaryRecord summary = FindSensorSummary(sensorID);
    const TDistributionCounts& counts =
        kind == dkRSSI ? summary.RSSIHistogram : summary.IntervalHistogram;
    const TStringList lines = DistributionCsvLines(kind, sensorID, counts);

    int status = ExitOk;
    const auto failed = [&status](const std::string& name) {
        std::fprintf(stderr, "telmora-cli: could not write %s\n", name.c_str());
        status = ExitFailure;
    };
    if (pngFile.empty() && pdfFile.empty() && csvFile.empty()) {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (!csvFile.empty() && !SaveLinesToFile(csvFile, lines))
        failed(csvFile);
    if (!pngFile.empty() || !pdfFile.empty()) {
        const TPaintingSession session;
        TBarChart chart;
        FillDistributionChart(chart, kind, sensorID, counts);
        if (!pngFile.empty() && !WritePng(chart, pngFile))
            failed(pngFile);
        if (!pdfFile.empty() && !WritePdf(chart, pdfFile))
            failed(pdfFile);
    }
    return status;
}

const TCliCommandRegistration Registration({
    ChartCommandName,
    ChartCommandUsage,
    RunChart,
});

} // namespace
