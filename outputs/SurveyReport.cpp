#include "outputs/SurveyReport.h"

#include "analysis/ReportColumns.h"
#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "analysis/SurveyTable.h"
#include "outputs/ChartLayer.h"
#include "outputs/Distribution.h"
#include "outputs/PdfFile.h"
#include "outputs/SurveyMapPage.h"
#include "outputs/TimelinePainting.h"
#include "outputs/DistributionChart.h"
#include "records/Coverage.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/ui/Fonts.h"
#include "support/ui/LocalText.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr const char* ReportTitle = "Coverage survey report";
constexpr const char* ReportAuthor = ProductShortName;
constexpr double MarginMm = 15.0;
// Type sizes in points.
constexpr double TitlePoints = 18;
constexpr double HeadingPoints = 12;
constexpr double TextPoints = 10;
constexpr double TablePoints = 8;
constexpr double SmallestTablePoints = 5;
constexpr double HeaderPoints = 8;
const QColor RuleColour(0x80, 0x80, 0x80);
const QColor TitleFill(0xe8, 0xe8, 0xe8);
const QColor AttentionColour(0xa0, 0x10, 0x10);
// A survey of many thousand sensors would list and chart each that is not
// Good, a page of charts apiece: the worst are shown, with a note saying
// how many, and the sensor table holds them all.
constexpr std::size_t MaxAttentionListed = 200;
constexpr std::size_t MaxChartedSensors = 100;

QFont ReportFont(double points, bool bold = false)
{
    QFont font;
    font.setFamilies(SansFontFamilies());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The sensor table: titles and one row of cells per sensor, by ID.
struct TSurveyTable {
    std::vector<QString> Titles;
    std::vector<std::vector<QString>> Rows;
    // Whether the row's verdict needs attention (its verdict in red).
    std::vector<bool> Attention;
};

TSurveyTable BuildTable(const TSurveyReport& report)
{
    TSurveyTable table;
    for (const char* title : SurveyTableTitles())
        table.Titles.push_back(QString::fromLatin1(title));
    const TReportSnapshot& snapshot = report.Snapshot;
    // By ascending ID, in the snapshot's one order of rows.
    for (const std::uint32_t row : ReportRowOrder(snapshot, 0, true)) {
        const TSurveySensor* judged = snapshot.Judged(row);
        if (judged == nullptr)
            continue;
        const TSurveySensor& sensor = *judged;
        std::vector<QString> cells;
        for (const std::string& cell : SurveyTableCells(sensor, report.TimeFormat, report.Format))
            cells.push_back(FromLocal(cell));
        table.Rows.push_back(std::move(cells));
        table.Attention.push_back(sensor.Findings.FailsSite());
    }
    return table;
}

// The rows of the snapshot worst first, then by ascending ID, that pass.
template <class TPass>
std::vector<std::uint32_t> WorstFirst(const TReportSnapshot& snapshot, TPass pass)
{
    std::vector<std::uint32_t> rows;
    for (const std::uint32_t row : ReportRowOrder(snapshot, VerdictColumn, false)) {
        if (pass(row))
            rows.push_back(row);
    }
    return rows;
}

// "2 h 05 min 09 s", "5 min 00 s", "9 s".
QString DurationText(std::int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 % 60;
    const std::int64_t rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1 h %2 min %3 s").arg(hours).arg(minutes, 2, 10, QChar('0')).arg(rest, 2, 10, QChar('0'));
    if (minutes > 0)
        return QStringLiteral("%1 min %2 s").arg(minutes).arg(rest, 2, 10, QChar('0'));
    return QStringLiteral("%1 s").arg(rest);
}

QString OrNotGiven(const std::string& text)
{
    return text.empty() ? QStringLiteral("(not given)") : FromStoredText(text);
}

// Lines of text no wider than width: paragraphs kept, words wrapped, a
// word wider than the line cut where it must.
QStringList Wrap(const QString& text, const QFontMetricsF& metrics, double width)
{
    QStringList lines;
    const QStringList paragraphs = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                       .replace(QChar('\r'), QChar('\n'))
                                       .split(QChar('\n'));
    for (const QString& paragraph : paragraphs) {
        QString line;
        for (QString word : paragraph.split(QChar(' '))) {
            const QString joined = line.isEmpty() ? word : line + QChar(' ') + word;
            if (metrics.horizontalAdvance(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            while (word.size() > 1 && metrics.horizontalAdvance(word) > width) {
                int fits = 1;
                while (fits < word.size() && metrics.horizontalAdvance(word.left(fits + 1)) <= width)
                    ++fits;
                lines.append(word.left(fits));
                word = word.mid(fits);
            }
            line = word;
        }
        lines.append(line);
    }
    return lines;
}

// The pages as they are laid out. Run twice with the same content: once
// without a painter, to count the pages, and once drawing them, so that
// every footer can say how many there are.
class TPageFlow {
public:
    TPageFlow(QPaintDevice& device, QPainter* painter, QPdfWriter* writer, const QRect& page,
              const TSurveyReport& report, int totalPages)
        : FDevice(device), FPainter(painter), FWriter(writer), FPage(page), FTotal(totalPages)
    {
        FSite = report.Details.Site.empty() ? QStringLiteral("Site not given")
                                            : QStringLiteral("Site: ") + FromStoredText(report.Details.Site);
        FDate = report.Snapshot.Span().HaveData()
                    ? QStringLiteral("Survey date: ")
                          + FromLocal(RecordTimeToText("dd mmm yyyy", report.Snapshot.Span().First, report.Format))
                    : QStringLiteral("Survey date: no records");
        const QFontMetricsF header(ReportFont(HeaderPoints), &FDevice);
        FHeaderHeight = static_cast<int>(std::ceil(header.height() * 2));
        FBody = QRect(FPage.left(), FPage.top() + FHeaderHeight, FPage.width(),
                      FPage.height() - 2 * FHeaderHeight);
    }

    bool Drawing() const { return FPainter != nullptr; }
    QPainter& Painter() { return *FPainter; }
    QPaintDevice& Device() { return FDevice; }
    int Pages() const { return FPageNumber; }
    const QRect& Body() const { return FBody; }
    int Y() const { return FY; }
    void Advance(int height) { FY += height; }
    int Room() const { return FBody.bottom() - FY; }

    void NewPage()
    {
        if (FPageNumber > 0 && FWriter != nullptr)
            FWriter->newPage();
        ++FPageNumber;
        FY = FBody.top();
        if (!Drawing())
            return;
        QPainter& p = *FPainter;
        p.setPen(Qt::black);
        p.setFont(ReportFont(HeaderPoints));
        const QFontMetricsF metrics(p.font(), &FDevice);
        const int base = FPage.top() + static_cast<int>(metrics.ascent());
        p.drawText(FPage.left(), base, FSite);
        p.drawText(FPage.right() - static_cast<int>(metrics.horizontalAdvance(FDate)), base, FDate);
        p.setPen(QPen(RuleColour, 0));
        const int rule = FPage.top() + static_cast<int>(metrics.height() * 1.3);
        p.drawLine(FPage.left(), rule, FPage.right(), rule);
        p.setPen(Qt::black);
        const QString footer = QStringLiteral("Page %1 of %2").arg(FPageNumber).arg(FTotal);
        p.drawText(FPage.center().x() - static_cast<int>(metrics.horizontalAdvance(footer) / 2),
                   FPage.bottom() - static_cast<int>(metrics.descent()), footer);
    }

    // One line of text at the left edge plus indent, on a new page when
    // it does not fit.
    void Line(const QString& text, const QFont& font, int indent = 0,
              const QColor& colour = Qt::black)
    {
        Parts({{indent, text, colour, font.bold()}}, font);
    }

    // Texts side by side on one line, each at its distance from the left
    // edge, on a new page when the line does not fit.
    struct TPart {
        int X = 0;
        QString Text;
        QColor Colour = Qt::black;
        bool Bold = false;
    };
    void Parts(const std::vector<TPart>& parts, const QFont& font)
    {
        const QFontMetricsF metrics(font, &FDevice);
        const int height = static_cast<int>(std::ceil(metrics.lineSpacing()));
        if (FY + height > FBody.bottom())
            NewPage();
        if (Drawing()) {
            for (const TPart& part : parts) {
                QFont partFont = font;
                partFont.setBold(part.Bold);
                FPainter->setFont(partFont);
                FPainter->setPen(part.Colour);
                FPainter->drawText(FBody.left() + part.X, FY + static_cast<int>(metrics.ascent()),
                                   part.Text);
            }
        }
        FY += height;
    }

    // A label in bold and its value, the value wrapped beside the label.
    void Field(const QString& label, const QString& value, int labelWidth)
    {
        const QFont font = ReportFont(TextPoints);
        const QFontMetricsF metrics(font, &FDevice);
        const QStringList lines = Wrap(value, metrics, FBody.width() - labelWidth);
        for (int i = 0; i < lines.size(); ++i) {
            std::vector<TPart> parts;
            if (i == 0)
                parts.push_back({0, label, Qt::black, true});
            parts.push_back({labelWidth, lines[i], Qt::black, false});
            Parts(parts, font);
        }
    }

    void Gap(double lines)
    {
        const QFontMetricsF metrics(ReportFont(TextPoints), &FDevice);
        FY += static_cast<int>(metrics.lineSpacing() * lines);
    }

private:
    QPaintDevice& FDevice;
    QPainter* FPainter;
    QPdfWriter* FWriter;
    QRect FPage;
    QRect FBody;
    int FTotal;
    int FPageNumber = 0;
    int FY = 0;
    int FHeaderHeight = 0;
    QString FSite;
    QString FDate;
};

QString SettingsText(const TGapSettings& settings)
{
    return QStringLiteral("Gaps: %1 s or more between two transmissions; repeated signals "
                          "(within %2 s of the one before) %3")
        .arg(settings.GapSeconds)
        .arg(RepeatedSignalSeconds)
        .arg(settings.IgnoreRepeats ? QStringLiteral("ignored") : QStringLiteral("counted"));
}

void PaintFirstPage(TPageFlow& flow, const TSurveyReport& report)
{
    flow.NewPage();
    flow.Line(QString::fromLatin1(ReportTitle), ReportFont(TitlePoints, true));
    flow.Gap(0.6);
    const QFontMetricsF bold(ReportFont(TextPoints, true), &flow.Device());
    const int labelWidth = static_cast<int>(bold.horizontalAdvance(QStringLiteral("Data span and duration")) * 1.1);
    const TSurveyDetails& details = report.Details;
    flow.Field(QStringLiteral("Site"), OrNotGiven(details.Site), labelWidth);
    flow.Field(QStringLiteral("Customer"), OrNotGiven(details.Customer), labelWidth);
    flow.Field(QStringLiteral("Technician"), OrNotGiven(details.Technician), labelWidth);
    flow.Field(QStringLiteral("Record file"), FromLocal(NameOf(report.RecordFileName)), labelWidth);
    const TReportSnapshot& snapshot = report.Snapshot;
    const TReportSpan& data = snapshot.Span();
    QString span = QStringLiteral("No records in this file");
    if (data.HaveData()) {
        span = FromLocal(RecordTimeToText(report.TimeFormat, data.First, report.Format))
               + QStringLiteral(" to ")
               + FromLocal(RecordTimeToText(report.TimeFormat, data.Last, report.Format))
               + QStringLiteral(" (")
               + DurationText(static_cast<std::int64_t>(data.Last) - data.First)
               + QStringLiteral(")");
    }
    flow.Field(QStringLiteral("Data span and duration"), span, labelWidth);
    flow.Field(QStringLiteral("Settings"), SettingsText(snapshot.Settings().Gap), labelWidth);
    flow.Field(QStringLiteral("Written"),
               FromLocal(FormatDateTime("hh:mm dd mmm yyyy", report.Written, report.Format)), labelWidth);
    if (!details.Notes.empty())
        flow.Field(QStringLiteral("Notes"), FromStoredText(details.Notes), labelWidth);

    flow.Gap(0.8);
    const TSurveyVerdicts& verdicts = snapshot.Verdicts();
    flow.Line(FromLocal(SiteResultLine(verdicts)), ReportFont(HeadingPoints, true),
              0, verdicts.Site == TSiteResult::Fail ? AttentionColour : QColor(Qt::black));
    const int indent = static_cast<int>(bold.horizontalAdvance(QStringLiteral("M")) * 1.5);
    const QFont text = ReportFont(TextPoints);
    const QFontMetricsF metrics(text, &flow.Device());
    const auto wrapped = [&](const std::string& line, int from) {
        for (const QString& part : Wrap(FromLocal(line), metrics, flow.Body().width() - from))
            flow.Line(part, text, from);
    };
    wrapped(VerdictSummaryLine(verdicts), 0);
    if (report.BadLine > 0)
        wrapped("Line " + std::to_string(report.BadLine) + ": " + report.BadLineMessage
                    + "; the report holds the lines before it", 0);
    flow.Gap(0.5);
    flow.Line(QStringLiteral("Criteria"), ReportFont(TextPoints, true));
    for (const std::string& rule : VerdictRuleTexts(verdicts))
        wrapped(rule, indent);
    flow.Gap(0.5);
    flow.Line(QStringLiteral("Receiver silences (%1), left out of the verdicts").arg(verdicts.ReceiverSilences.size()),
              ReportFont(TextPoints, true));
    if (verdicts.ReceiverSilences.empty())
        flow.Line(QStringLiteral("None"), text, indent);
    for (const TReceiverSilence& silence : verdicts.ReceiverSilences)
        wrapped(ReceiverSilenceText(silence, report.TimeFormat), indent);
    const std::vector<std::string> actions = FindingActionTexts(verdicts);
    if (!actions.empty()) {
        flow.Gap(0.5);
        flow.Line(QStringLiteral("What to do"), ReportFont(TextPoints, true));
        for (const std::string& action : actions)
            wrapped(action, indent);
    }

    flow.Gap(0.8);
    const std::vector<std::uint32_t> attention = WorstFirst(snapshot, [&](std::uint32_t row) {
        const TSurveySensor* judged = snapshot.Judged(row);
        return judged != nullptr && judged->Findings.FailsSite();
    });
    flow.Line(QStringLiteral("Sensors that need attention (%1), worst first").arg(attention.size()),
              ReportFont(HeadingPoints, true));
    if (attention.empty())
        flow.Line(QStringLiteral("None: no sensor has a finding that fails the site."), text, indent);
    const int idWidth = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("Sensor 0000000000")));
    const int verdictWidth = static_cast<int>(bold.horizontalAdvance(QStringLiteral("Low delivery  ")));
    const TCellFormat format{report.TimeFormat, report.Format};
    for (std::size_t i = 0; i < attention.size() && i < MaxAttentionListed; ++i) {
        const std::uint32_t row = attention[i];
        const TSurveySensor& sensor = *snapshot.Judged(row);
        QString last = QStringLiteral("last heard ")
                       + FromLocal(ReportCellText(snapshot, row, LastHeardColumn, format));
        if (sensor.DeliveryPercent >= 0)
            last += QStringLiteral(", delivery %1 %").arg(sensor.DeliveryPercent, 0, 'f', 1);
        if (sensor.RSSIPercentile >= 0)
            last += QStringLiteral(", RSSI p%1 %2").arg(verdicts.Criteria.WeakPercentile).arg(sensor.RSSIPercentile);
        if (sensor.Findings.List().size() > 1)
            last += QStringLiteral("; ") + FromLocal(sensor.Findings.Text());
        flow.Parts({{indent, QStringLiteral("Sensor %1").arg(sensor.SensorID), Qt::black, false},
                    {indent + idWidth, QString::fromLatin1(VerdictText(sensor.Verdict)), AttentionColour, true},
                    {indent + idWidth + verdictWidth, last, Qt::black, false}},
                   text);
    }
    if (attention.size() > MaxAttentionListed)
        flow.Line(QStringLiteral("... and %1 more: only the %2 worst are listed here; the sensor table "
                                 "lists them all.")
                      .arg(attention.size() - MaxAttentionListed)
                      .arg(MaxAttentionListed),
                  ReportFont(TextPoints), indent);
}

void PaintTable(TPageFlow& flow, const TSurveyTable& table)
{
    flow.NewPage();
    flow.Line(QStringLiteral("Sensor table"), ReportFont(HeadingPoints, true));
    flow.Gap(0.3);
    const std::size_t columns = table.Titles.size();
    const int width = flow.Body().width();
    // The type as large as lets every title and cell fit its column.
    double points = TablePoints;
    std::vector<double> needed(columns);
    for (;;) {
        const QFontMetricsF metrics(ReportFont(points), &flow.Device());
        const QFontMetricsF titleMetrics(ReportFont(points, true), &flow.Device());
        const double pad = metrics.averageCharWidth();
        double total = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            double widest = titleMetrics.horizontalAdvance(table.Titles[c]);
            for (const auto& row : table.Rows)
                widest = std::max(widest, metrics.horizontalAdvance(row[c]));
            needed[c] = widest + 2 * pad;
            total += needed[c];
        }
        if (total <= width || points <= SmallestTablePoints)
            break;
        points = std::max(SmallestTablePoints, points * width / total * 0.98);
    }
    // The room left over is shared out in proportion.
    double total = 0;
    for (const double w : needed)
        total += w;
    std::vector<int> left(columns + 1, flow.Body().left());
    double x = flow.Body().left();
    for (std::size_t c = 0; c < columns; ++c) {
        x += needed[c] * std::max(1.0, width / total);
        left[c + 1] = static_cast<int>(std::lround(x));
    }
    const QFont font = ReportFont(points);
    const QFont titleFont = ReportFont(points, true);
    const QFontMetricsF metrics(font, &flow.Device());
    const int rowHeight = static_cast<int>(std::ceil(metrics.height() * 1.4));
    const int inset = static_cast<int>(metrics.averageCharWidth());
    const int textDown = (rowHeight - static_cast<int>(metrics.height())) / 2 + static_cast<int>(metrics.ascent());

    const auto paintRow = [&](const std::vector<QString>& cells, bool title, bool attention) {
        if (!flow.Drawing())
            return;
        QPainter& p = flow.Painter();
        p.setFont(title ? titleFont : font);
        for (std::size_t c = 0; c < columns; ++c) {
            const QRect box(left[c], flow.Y(), left[c + 1] - left[c], rowHeight);
            p.setPen(QPen(RuleColour, 0));
            if (title)
                p.fillRect(box, TitleFill);
            p.drawRect(box);
            p.setPen(attention && c == 1 ? AttentionColour : QColor(Qt::black));
            p.drawText(box.left() + inset, box.top() + textDown, cells[c]);
        }
    };
    const auto titles = [&] {
        paintRow(table.Titles, true, false);
        flow.Advance(rowHeight);
    };
    titles();
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        if (flow.Room() < rowHeight) {
            flow.NewPage();
            titles();
        }
        paintRow(table.Rows[r], false, table.Attention[r]);
        flow.Advance(rowHeight);
    }
}

// The sensors whose charts are shown: heard and not good, worst first, at
// most MaxChartedSensors; uncharted: how many more there were.
std::vector<std::uint32_t> ChartedRows(const TReportSnapshot& snapshot, std::size_t& uncharted)
{
    std::vector<std::uint32_t> rows = WorstFirst(snapshot, [&](std::uint32_t row) {
        return snapshot.Summary(row) != nullptr && snapshot.Row(row).Verdict != TVerdict::Good;
    });
    uncharted = rows.size() > MaxChartedSensors ? rows.size() - MaxChartedSensors : 0;
    rows.resize(rows.size() - uncharted);
    return rows;
}

void PaintChartPages(TPageFlow& flow, const TReportSnapshot& snapshot,
                     const std::vector<std::uint32_t>& rows, std::size_t uncharted)
{
    for (const std::uint32_t row : rows) {
        const TReportRow& sensor = snapshot.Row(row);
        const TSensorSummaryRecord& summary = *snapshot.Summary(row);
        flow.NewPage();
        if (uncharted > 0 && row == rows.front())
            flow.Line(QStringLiteral("Charts of the %1 worst sensors that are not Good; %2 more are "
                                     "not charted (the sensor table lists them all).")
                          .arg(rows.size())
                          .arg(uncharted),
                      ReportFont(TextPoints));
        flow.Line(QStringLiteral("Sensor %1: %2").arg(sensor.SensorID).arg(QString::fromLatin1(VerdictText(sensor.Verdict))),
                  ReportFont(HeadingPoints, true));
        flow.Gap(0.3);
        if (!flow.Drawing())
            continue;
        const QRect body = flow.Body();
        const int top = flow.Y();
        const int half = (body.bottom() - top) / 2;
        const int space = half / 20;
        const std::array<std::pair<TDistributionKind, const TDistributionCounts*>, 2> kinds = {{
            {dkRSSI, &summary.RSSIHistogram},
            {dkTxInterval, &summary.IntervalHistogram},
        }};
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const QRect rect(body.left(), top + static_cast<int>(i) * half, body.width(), half - space);
            PaintBarChart(flow.Painter(), rect,
                          DistributionChartContents(kinds[i].first, sensor.SensorID, *kinds[i].second));
        }
    }
}

// The timeline's rows in the order of the table's sensors heard.
void PaintTimelinePage(TPageFlow& flow, const TSurveyReport& report)
{
    flow.NewPage();
    flow.Line(QStringLiteral("Reception timeline"), ReportFont(HeadingPoints, true));
    flow.Gap(0.3);
    if (!flow.Drawing())
        return;
    const TReportSnapshot& snapshot = report.Snapshot;
    std::vector<std::int32_t> order;
    for (const std::uint32_t row : ReportRowOrder(snapshot, 0, true, true))
        order.push_back(snapshot.Row(row).SensorID);
    TTimelineView view;
    view.Rows = TimelineRowsFor(*report.Timeline, order);
    PaintTimeline(flow.Painter(),
                  QRect(flow.Body().left(), flow.Y(), flow.Body().width(), flow.Body().bottom() - flow.Y()),
                  *report.Timeline, view);
}

QByteArray XmpMetadata(const QString& title, const QString& author)
{
    const auto escaped = [](const QString& text) { return text.toHtmlEscaped(); };
    return QStringLiteral(
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
               "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
               "   <dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
               "  </rdf:Description>\n"
               "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
               "xmp:CreatorTool=\"Telmora\"/>\n"
               " </rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end='w'?>")
        .arg(escaped(title), escaped(author))
        .toUtf8();
}

} // namespace

TSurveyReport ReadSurveyReport(const std::string& recordPath, const std::string& recordFile,
                               const TSurveyDetails& details, const TGapSettings& gapSettings,
                               const TVerdictSettings& defaults)
{
    TSurveyReport report;
    report.RecordFileName = recordFile;
    report.Details = details;
    report.Format = LocaleFormatSettings();
    report.TimeFormat = BuildReportTimeFormat(report.Format);
    report.Written = Now();
    // One pass over the file gives the summaries and the timeline; a second
    // what the verdicts judge (each sensor's times and signal strengths).
    auto timeline = std::make_shared<TTimeline>();
    bool read = false;
    try {
        read = BuildTimeline(recordPath, gapSettings, TTimelineOptions{}, *timeline);
    } catch (const ERecordLineError& error) {
        // The report holds the lines before the bad one, as the table does.
        read = true;
        report.BadLine = error.LineNumber();
        report.BadLineMessage = error.what();
    }
    const TVerdictSettings criteria = SurveyCriteria(details, defaults);
    TSurveyReception reception;
    try {
        ReadSurveyReception(recordPath, criteria.GapSeconds, reception);
    } catch (const ERecordLineError&) {
        // The lines before the bad one, told above.
    }
    TReportSettings settings;
    settings.Gap = gapSettings;
    settings.Survey = true;
    settings.Thresholds = criteria;
    settings.ExpectedIDs = details.ExpectedIDs;
    settings.SurveyStart = details.Start;
    settings.Periods = details.Periods;
    report.Snapshot = TReportSnapshot::Build(
        timeline->Summaries(), {timeline->FirstLineTime(), timeline->LastLineTime(), timeline->Lines()},
        std::move(settings), &reception);
    report.FileRead = read;
    report.Timeline = std::move(timeline);
    return report;
}

QPageSize LocaleReportPaper()
{
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}

std::string SurveyReportFileName(const std::string& recordFile)
{
    std::string name = NameOf(recordFile);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + " survey report.pdf";
}

void WriteSurveyReport(const std::string& pdfFile, const TSurveyReport& report,
                       const QPageSize& paper)
{
    const QString title = QStringLiteral("Survey report: ")
                          + (report.Details.Site.empty() ? FromLocal(NameOf(report.RecordFileName))
                                                         : FromStoredText(report.Details.Site));
    const QString author = report.Details.Technician.empty() ? QString::fromLatin1(ReportAuthor)
                                                             : FromStoredText(report.Details.Technician);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait,
                                      QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                                      QPageLayout::Millimeter));
    printer.setDocName(title);
    printer.setCreator(QString::fromLatin1(ReportAuthor));
    // Refused here, before any work, when the file cannot be created.
    TPdfFile file(pdfFile, printer);
    QPdfWriter& writer = file.Writer();
    writer.setDocumentXmpMetadata(XmpMetadata(title, author));
    const QRect page(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size());

    const TSurveyTable table = BuildTable(report);
    std::size_t uncharted = 0;
    const std::vector<std::uint32_t> charted = ChartedRows(report.Snapshot, uncharted);
    const auto paintAll = [&](TPageFlow& flow) {
        PaintFirstPage(flow, report);
        PaintSurveyMapPages(report, flow.Drawing() ? &flow.Painter() : nullptr, flow.Body(), [&flow] { flow.NewPage(); });
        PaintTable(flow, table);
        // The reception timeline's page: there when the file could be read.
        if (report.FileRead)
            PaintTimelinePage(flow, report);
        PaintChartPages(flow, report.Snapshot, charted, uncharted);
    };

    TPageFlow count(writer, nullptr, nullptr, page, report, 0);
    paintAll(count);

    QPainter painter;
    if (!painter.begin(&writer))
        throw EInOutError("Cannot write " + pdfFile + ": the PDF could not be started", EIO);
    try {
        TPageFlow flow(writer, &painter, &writer, page, report, count.Pages());
        paintAll(flow);
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
    file.Commit();
}
