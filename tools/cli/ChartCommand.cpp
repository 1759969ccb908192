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
#include "outputs/DistributionChart.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>

namespace {

// Wide enough for every bar label to stand whole.
constexpr int PngWidth = 1000;
constexpr int PngHeight = 625;

// The files are named byte for byte as given: a name that is no valid text
// in the locale's encoding is still the user's name.
void WritePng(const TBarChart& chart, const std::string& fileName)
{
    // The image has no alpha channel and starts uninitialised, so it is filled white first; any
    // area the chart leaves unpainted then shows white.
    QImage image(PngWidth, PngHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.Paint(painter, image.rect());
    // Painting must end before the image is encoded, or the saved picture could miss the last
    // strokes.
    painter.end();
    // The PNG is encoded into memory first. A failed encoding then throws before the file is
    // touched, and the file is written in one call.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw EInOutError("Cannot write " + fileName + ": the picture could not be encoded", EIO);
    WriteWholeFile(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void WritePdf(const TBarChart& chart, const std::string& fileName, const std::string& recordFile)
{
    // The document name is the record file's name, converted from the local 8-bit encoding.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setCreator(QStringLiteral("Telmora"));
    printer.setDocName(QString::fromLocal8Bit(NameOf(recordFile).c_str()));
    PrintDistributionChartToPdf(printer, chart, fileName);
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
    // haveKind is set only for an accepted value. Any other value returns a complaint, which makes
    // Parse fail with the usage status.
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
    // Parse does not know these two are required, so they are checked after it. PrintUsage returns
    // the usage status.
    if (!haveSensor)
        return PrintUsage("chart: --sensor ID is needed");
    if (!haveKind)
        return PrintUsage("chart: --kind rssi or --kind interval is needed");
    TRecordInput input;
    if (!input.Open(fileName) || !LoadReportFile(input, gapSettings))
        return ExitFailure;

    // A sensor missing from the file is only warned about. The command goes on and still writes
    // every output asked for.
    const auto& summaries = SensorSummaries();
    if (std::none_of(summaries.begin(), summaries.end(),
                     [&](const TSensorSummaryRecord& s) { return s.SensorID == sensorID; })) {
        std::fprintf(stderr, "telmora-cli: sensor %d is not in %s: its chart shows no data\n",
                     static_cast<int>(sensorID), fileName.c_str());
    }
    // summary is a local copy, and counts refers into it, so counts stays valid until the function
    // returns.
    const TSensorSummaryRecord summary = FindSensorSummary(sensorID);
    const TDistributionCounts& counts =
        kind == dkRSSI ? summary.RSSIHistogram : summary.IntervalHistogram;
    // The CSV lines are built once and serve both standard output and the --csv file.
    const TStringList lines = DistributionCsvLines(kind, sensorID, counts);

    int status = ExitOk;
    // Each output on its own: one that fails does not keep the others.
    const auto write = [&](const std::string& name, const std::function<void()>& writeFile) {
        try {
            RefuseRecordFileTarget(name, fileName);
            writeFile();
        } catch (const EInOutError& error) {
            TellWriteFailure(name, error);
            status = ExitFailure;
        }
    };
    // With no output file named, the CSV goes to standard output.
    if (pngFile.empty() && pdfFile.empty() && csvFile.empty()) {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (!csvFile.empty()) {
        write(csvFile, [&] {
            if (!SaveLinesToFile(csvFile, lines)) {
                // errno is saved at once, before another call can change it.
                const int failure = errno;
                RaiseFileError("Cannot write", csvFile, failure);
            }
        });
    }
    if (!pngFile.empty() || !pdfFile.empty()) {
        // The session is made only when a picture is wanted and lasts while the chart is painted
        // into both outputs.
        const TPaintingSession session;
        TBarChart chart;
        FillDistributionChart(chart, kind, sensorID, counts);
        if (!pngFile.empty())
            write(pngFile, [&] { WritePng(chart, pngFile); });
        if (!pdfFile.empty())
            write(pdfFile, [&] { WritePdf(chart, pdfFile, fileName); });
    }
    return status;
}

// This namespace-scope object is built during static initialisation, before main runs.
const TCliCommandRegistration Registration({
    ChartCommandName,
    ChartCommandUsage,
    RunChart,
});

} // namespace
