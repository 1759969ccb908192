// The survey report's evidence pages: for each heard sensor that needs
// attention, half a page of what its verdict rests on.

#include "outputs/SurveyReportLayout.h"

#include "analysis/ReceiverSilences.h"
#include "records/Coverage.h"
#include "records/SummaryLimits.h"
#include "support/ui/LocalText.h"

#include <algorithm>
#include <cmath>

namespace surveyreport {

namespace {

// Evidence slots per page: the page loop steps by this count and divides the body height into this
// many slots.
constexpr int SensorsPerPage = 2;

// One silence of a sensor's longer than it may be without "Gaps"
// (AllowedGapSeconds): between two of its transmissions, before its first
// or after its last.
struct TSilenceRow {
    // From and To are record times in seconds, on the same scale as FirstHeard, LastHeard and the
    // verdicts' Start and End.
    std::int64_t From = 0;
    std::int64_t To = 0;
    // A static label for the Where column; the empty default keeps a default-made row printable.
    const char* What = "";
};

// Lists, in this order, the silence from the survey start to first hearing, each long silence the
// reception recorded, and the silence from last hearing to the survey end, each only when strictly
// longer than the allowed gap. Example: allowed 900 s, start 1000, first heard 2000 gives a 1000 s
// row "before first heard"; a silence of exactly 900 s is left out.
std::vector<TSilenceRow> SilenceRows(const TSurveySensor& sensor, const TSensorReception* heard,
                                     const TSurveyVerdicts& verdicts)
{
    std::vector<TSilenceRow> rows;
    const std::int64_t allowed = AllowedGapSeconds(sensor, verdicts.Criteria);
    if (sensor.FirstHeard - verdicts.Start > allowed)
        rows.push_back({verdicts.Start, sensor.FirstHeard, "before first heard"});
    // Without reception data for the sensor, only the silences before its first and after its last
    // transmission can be listed.
    if (heard != nullptr)
        for (const TSilenceSpan& span : heard->LongSilences)
            if (span.To - span.From > allowed)
                rows.push_back({span.From, span.To, "between transmissions"});
    if (verdicts.End - sensor.LastHeard > allowed)
        rows.push_back({sensor.LastHeard, verdicts.End, "after last heard"});
    return rows;
}

// A record time in the report's one date-time style, using the report's locale settings.
QString Time(const TSurveyReport& report, std::int64_t seconds)
{
    return FromLocal(RecordTimeToText(ReportDateTimeFormat, seconds, report.Format));
}

// The sensor's RSSI readings as 20 bars over 0 to 199, with the weak
// threshold drawn across them.
void PaintRSSIDistribution(QPainter& p, const QRect& rect, const TSensorSummaryRecord& summary,
                           const TVerdictSettings& criteria)
{
    const QFont font = ReportFont(SmallPoints);
    const QFont bold = ReportFont(SmallPoints, true);
    const QFontMetricsF metrics(font, p.device());
    // The line height is rounded up so successive lines never overlap.
    const int line = static_cast<int>(std::ceil(metrics.lineSpacing()));
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(rect.left(), rect.top() + static_cast<int>(metrics.ascent()), QStringLiteral("RSSI readings"));
    // Starting at 1 keeps the bar-height division below from dividing by zero when every bin is
    // empty.
    std::int32_t most = 1;
    for (const std::int32_t count : summary.RSSIHistogram)
        most = std::max(most, count);
    const QString mostText = QString::number(most);
    // The left axis is as wide as the largest count's label plus one average character, so that
    // label fits beside the plot.
    const int axis = static_cast<int>(metrics.horizontalAdvance(mostText) + metrics.averageCharWidth());
    // The plot leaves two lines at the top for the title and the threshold label, and two at the
    // bottom for the tick labels and the axis caption.
    const QRect plot(rect.left() + axis, rect.top() + line * 2, rect.width() - axis, rect.height() - line * 4);
    p.setFont(font);
    p.setPen(QPen(RuleColour, 0));
    p.drawRect(plot);
    // xOf maps an RSSI value linearly over MaxRecordRSSI + 1 units onto the plot width, so the top
    // of the scale lands on the plot's right edge.
    const double scale = static_cast<double>(MaxRecordRSSI + 1);
    const auto xOf = [&](double rssi) { return plot.left() + static_cast<int>(std::lround(rssi / scale * plot.width())); };
    for (int bin = 0; bin < SummaryHistogramBins; ++bin) {
        const std::int32_t count = summary.RSSIHistogram[static_cast<std::size_t>(bin)];
        if (count <= 0)
            continue;
        // Bar height is proportional to the largest count, so the fullest bin reaches the top of
        // the plot: counts 50 and 200 on a 400-pixel plot give bars of 100 and 400 pixels.
        const int height = static_cast<int>(std::lround(static_cast<double>(count) / most * plot.height()));
        const int x0 = xOf(bin * RSSIBinWidth);
        const int x1 = xOf((bin + 1) * RSSIBinWidth);
        // One pixel trimmed on each side leaves a gap between neighbouring bars.
        p.fillRect(QRect(x0 + 1, plot.bottom() - height, x1 - x0 - 2, height), QColor(0x60, 0x80, 0xb0));
    }
    p.setPen(Qt::black);
    p.drawText(rect.left(), plot.top() + static_cast<int>(metrics.ascent()), mostText);
    p.drawText(rect.left(), plot.bottom(), QStringLiteral("0"));
    // Tick labels every 50 from 0 to 200, each centred on its x position under the plot.
    for (int rssi = 0; rssi <= 200; rssi += 50) {
        const QString label = QString::number(rssi);
        p.drawText(xOf(rssi) - static_cast<int>(metrics.horizontalAdvance(label) / 2),
                   plot.bottom() + line, label);
    }
    // The weak threshold becomes a dashed vertical line, labelled in the line between the title
    // and the plot, just right of the line.
    const int threshold = xOf(criteria.WeakRSSI);
    p.setPen(QPen(AttentionColour, 0, Qt::DashLine));
    p.drawLine(threshold, plot.top(), threshold, plot.bottom());
    p.setPen(AttentionColour);
    p.drawText(threshold + static_cast<int>(metrics.averageCharWidth() / 2), rect.top() + line + static_cast<int>(metrics.ascent()),
               QStringLiteral("Weak below %1").arg(criteria.WeakRSSI));
    p.setPen(Qt::black);
    p.drawText(plot.left(), rect.bottom(), QStringLiteral("RSSI (0 to 199); bars: readings in each band of %1")
                                                .arg(RSSIBinWidth));
}

// Lines of text down a column; what does not fit below bottom is left out.
class TColumnText {
public:
    TColumnText(QPainter& p, int left, int top, int width, int bottom)
        : FP(p), FLeft(left), FY(top), FWidth(width), FBottom(bottom)
    {
    }
    int Y() const { return FY; }
    // Wraps text to the column width less indent and draws each part in the given font and colour,
    // moving Y down a line per part; the first part that would cross the bottom stops the rest, so
    // a value can be cut off partway.
    void Line(const QString& text, const QFont& font, const QColor& colour = Qt::black, int indent = 0)
    {
        const QFontMetricsF metrics(font, FP.device());
        for (const QString& part : Wrap(text, metrics, FWidth - indent)) {
            const int height = static_cast<int>(std::ceil(metrics.lineSpacing()));
            if (FY + height > FBottom)
                return;
            FP.setFont(font);
            FP.setPen(colour);
            FP.drawText(FLeft + indent, FY + static_cast<int>(metrics.ascent()), part);
            FY += height;
        }
    }
    // A bold label at the column's left with its value wrapped beside it from labelWidth; nothing
    // is drawn when not even one line fits.
    void Field(const QString& label, const QString& value, int labelWidth)
    {
        const QFont font = ReportFont(SmallPoints);
        const QFontMetricsF metrics(font, FP.device());
        const int height = static_cast<int>(std::ceil(metrics.lineSpacing()));
        if (FY + height > FBottom)
            return;
        FP.setFont(ReportFont(SmallPoints, true));
        FP.setPen(Qt::black);
        FP.drawText(FLeft, FY + static_cast<int>(metrics.ascent()), label);
        const int top = FY;
        Line(value, font, Qt::black, labelWidth);
        // Y ends at least one line below the field's top even when the value is empty or was cut
        // off, so the next field cannot overprint this label.
        FY = std::max(FY, top + height);
    }
    void Gap(int height) { FY += height; }

private:
    QPainter& FP;
    int FLeft;
    // The top of the next line; Line and Field stop drawing once a line would pass FBottom, but
    // Gap moves it without that check.
    int FY;
    int FWidth;
    int FBottom;
};

void PaintSilences(QPainter& p, const QRect& rect, const TSurveyReport& report, const TSurveySensor& sensor,
                   const std::vector<TSilenceRow>& silences)
{
    const TSurveyVerdicts& verdicts = report.Snapshot.Verdicts();
    const QFont font = ReportFont(SmallPoints);
    const QFont bold = ReportFont(SmallPoints, true);
    const QFontMetricsF metrics(font, p.device());
    // Rows are 35 % taller than the text; textDown centres the text's height in a row and adds the
    // ascent to reach the baseline.
    const int rowHeight = static_cast<int>(std::ceil(metrics.height() * 1.35));
    const int textDown = (rowHeight - static_cast<int>(metrics.height())) / 2 + static_cast<int>(metrics.ascent());
    p.setFont(bold);
    p.setPen(Qt::black);
    const QString allowed = FromLocal(DurationText(AllowedGapSeconds(sensor, verdicts.Criteria)));
    const QString heading = silences.empty()
                                ? QStringLiteral("Silences longer than %1: none").arg(allowed)
                                : QStringLiteral("Silences longer than %1 (%2); the receiver's silences "
                                                 "within them are no finding of the sensor's")
                                      .arg(allowed)
                                      .arg(silences.size());
    p.drawText(rect.left(), rect.top() + textDown, heading);
    if (silences.empty())
        return;
    const QString titles[] = {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Length"),
                              QStringLiteral("Receiver silent"), QStringLiteral("Its own"), QStringLiteral("Where")};
    // The column shares of the table width add up to 1.0; left collects seven edges, so column c
    // spans left[c] to left[c + 1].
    const double shares[] = {0.2, 0.2, 0.13, 0.14, 0.13, 0.2};
    std::vector<int> left{rect.left()};
    double x = rect.left();
    for (const double share : shares) {
        x += share * rect.width();
        left.push_back(static_cast<int>(std::lround(x)));
    }
    const int inset = static_cast<int>(metrics.averageCharWidth() / 2);
    int y = rect.top() + rowHeight;
    // Draws one row of six ruled boxes at y and moves y down a row: title rows get the title fill,
    // and a data row overlapping a receiver silence gets its "Receiver silent" cell shaded. Each
    // text is elided to fit between the insets.
    const auto row = [&](const QString (&cells)[6], bool title, bool receiver) {
        p.setFont(title ? bold : font);
        for (std::size_t c = 0; c < 6; ++c) {
            const QRect box(left[c], y, left[c + 1] - left[c], rowHeight);
            if (title)
                p.fillRect(box, TitleFill);
            else if (receiver && c == 3)
                p.fillRect(box, QColor(0xd8, 0xd8, 0xd8));
            p.setPen(QPen(RuleColour, 0));
            p.drawRect(box);
            p.setPen(Qt::black);
            p.drawText(box.left() + inset, box.top() + textDown,
                       metrics.elidedText(cells[c], Qt::ElideRight, box.width() - 2 * inset));
        }
        y += rowHeight;
    };
    row(titles, true, false);
    // Room for the rows, one kept for "and n more" when they do not fit.
    const std::size_t fits = static_cast<std::size_t>(std::max(0, (rect.bottom() - y) / rowHeight));
    // When all rows fit, all are shown; otherwise the last row that fits is given to the "and n
    // more" line. Example: 12 silences with room for 5 rows show 4, and the note counts 8 more.
    const std::size_t shown = silences.size() <= fits ? silences.size() : (fits > 0 ? fits - 1 : 0);
    for (std::size_t i = 0; i < shown; ++i) {
        const TSilenceRow& silence = silences[i];
        // The seconds of this silence during which the receiver itself was silent; "Its own" is
        // the silence's length less these.
        const std::int64_t receiver = SilentSecondsWithin(verdicts.ReceiverSilences, silence.From, silence.To);
        const QString cells[6] = {
            Time(report, silence.From),
            Time(report, silence.To),
            FromLocal(DurationText(silence.To - silence.From)),
            receiver > 0 ? FromLocal(DurationText(receiver)) : QString(),
            FromLocal(DurationText(silence.To - silence.From - receiver)),
            QString::fromLatin1(silence.What),
        };
        row(cells, false, receiver > 0);
    }
    // The note goes at y, just below the last row shown.
    if (shown < silences.size()) {
        p.setFont(font);
        p.drawText(rect.left(), y + textDown,
                   QStringLiteral("... and %1 more silences of sensor %2 (the timeline shows them all)")
                       .arg(silences.size() - shown)
                       .arg(sensor.SensorID));
    }
}

// The period in seconds to one decimal and where it came from, or why it is unknown.
QString PeriodText(const TSurveySensor& sensor)
{
    if (!sensor.Period.Known())
        return QStringLiteral("unknown: too few steady intervals to find it");
    return QStringLiteral("%1 s, %2")
        .arg(sensor.Period.Seconds, 0, 'f', 1)
        .arg(sensor.Period.Set ? QStringLiteral("set in the survey details")
                               : QStringLiteral("found from its intervals"));
}

// One sensor's evidence in slot.
void PaintSensorEvidence(QPainter& p, const QRect& slot, const TSurveyReport& report, std::uint32_t row)
{
    const TReportSnapshot& snapshot = report.Snapshot;
    const TSurveyVerdicts& verdicts = snapshot.Verdicts();
    // The judged sensor of the snapshot row supplies every figure below; only the histogram comes
    // from the row's summary.
    const TSurveySensor& sensor = *snapshot.Judged(row);
    const QFont heading = ReportFont(HeadingPoints, true);
    const QFontMetricsF headingMetrics(heading, p.device());
    // The heading band is 1.3 lines tall; the rule under it sits a sixth of the band above the
    // band's bottom.
    const int headingHeight = static_cast<int>(std::ceil(headingMetrics.lineSpacing() * 1.3));
    p.setFont(heading);
    p.setPen(Qt::black);
    const QString id = QStringLiteral("Sensor %1: ").arg(sensor.SensorID);
    // The ID is drawn in black and the findings follow on the same baseline in the attention
    // colour, starting at the ID's advance width.
    const int base = slot.top() + static_cast<int>(headingMetrics.ascent());
    p.drawText(slot.left(), base, id);
    p.setPen(AttentionColour);
    p.drawText(slot.left() + static_cast<int>(headingMetrics.horizontalAdvance(id)), base,
               FromLocal(sensor.Findings.Text(", ")));
    p.setPen(QPen(RuleColour, 0));
    p.drawLine(slot.left(), slot.top() + headingHeight - headingHeight / 6, slot.right(),
               slot.top() + headingHeight - headingHeight / 6);

    // Below the heading: the figures at the left, the RSSI readings at the
    // right, the silences across the foot. A strip of the sensor's own
    // timeline would go between the heading and the figures.
    const int top = slot.top() + headingHeight;
    // The figures take 55 % of the slot's width, and the upper part 58 % of the height below the
    // heading; the chart fills the rest of the upper part and the silences table everything below
    // it.
    const int textWidth = slot.width() * 55 / 100;
    const int upperBottom = top + (slot.bottom() - top) * 58 / 100;
    const QFontMetricsF bold(ReportFont(SmallPoints, true), p.device());
    // Values start 15 % beyond the width of the widest label, "Longest silence".
    const int labelWidth = static_cast<int>(bold.horizontalAdvance(QStringLiteral("Longest silence")) * 1.15);
    // The text column is two characters narrower than its share, keeping a margin before the
    // chart.
    TColumnText text(p, slot.left(), top, textWidth - static_cast<int>(bold.averageCharWidth() * 2), upperBottom);
    text.Field(QStringLiteral("First heard"), Time(report, sensor.FirstHeard), labelWidth);
    text.Field(QStringLiteral("Last heard"), Time(report, sensor.LastHeard), labelWidth);
    // Delivery is shown only when transmissions were expected, so no percentage rests on an
    // expected count of zero.
    text.Field(QStringLiteral("Transmissions"),
               sensor.ExpectedTransmissions > 0
                   ? QStringLiteral("%1 heard of %2 expected: delivery %3 %")
                         .arg(sensor.Transmissions)
                         .arg(sensor.ExpectedTransmissions)
                         .arg(sensor.DeliveryPercent, 0, 'f', 1)
                   : QStringLiteral("%1 heard").arg(sensor.Transmissions),
               labelWidth);
    text.Field(QStringLiteral("Period"), PeriodText(sensor), labelWidth);
    text.Field(QStringLiteral("RSSI"),
               QStringLiteral("p%1 %2, average %3")
                   .arg(verdicts.Criteria.WeakPercentile)
                   .arg(sensor.RSSIPercentile)
                   .arg(sensor.RSSIAverage),
               labelWidth);
    // A negative value means no silence, or no low battery, was recorded.
    text.Field(QStringLiteral("Longest silence"),
               sensor.LongestSilence >= 0 ? FromLocal(DurationText(sensor.LongestSilence)) : QStringLiteral("none"),
               labelWidth);
    text.Field(QStringLiteral("Low battery"),
               sensor.LowBatterySince >= 0 ? QStringLiteral("first seen ") + Time(report, sensor.LowBatterySince)
                                           : QStringLiteral("not seen"),
               labelWidth);
    text.Gap(static_cast<int>(bold.lineSpacing() / 2));
    const QFont small = ReportFont(SmallPoints);
    // Each finding with its figures in the attention colour, then the action in bold; lines that
    // do not fit above upperBottom are dropped.
    for (const TFinding finding : sensor.Findings.List())
        text.Line(QString::fromLatin1(FindingText(finding)) + QStringLiteral(": ")
                      + FromLocal(FindingFigureText(finding, sensor, verdicts, ReportDateTimeFormat)),
                  small, AttentionColour);
    text.Line(QStringLiteral("Action: ") + FromLocal(SensorActionText(sensor)), ReportFont(SmallPoints, true));

    // The RSSI chart is drawn only when the row has a summary record.
    if (const TSensorSummaryRecord* summary = snapshot.Summary(row)) {
        const QRect chart(slot.left() + textWidth, top, slot.width() - textWidth, upperBottom - top);
        PaintRSSIDistribution(p, chart, *summary, verdicts.Criteria);
    }
    // Reception may be absent or may not hold this sensor; SilenceRows then lists only the
    // silences before its first and after its last transmission.
    const TSensorReception* heard = report.Reception ? report.Reception->Find(sensor.SensorID) : nullptr;
    // The silences table starts half a line below whichever is lower: the upper part's bottom or
    // where the text ended.
    const int lower = std::max(upperBottom, text.Y()) + static_cast<int>(bold.lineSpacing() / 2);
    PaintSilences(p, QRect(slot.left(), lower, slot.width(), slot.bottom() - lower), report, sensor,
                  SilenceRows(sensor, heard, verdicts));
}

} // namespace

// Splits the attention rows into heard sensors, which get evidence slots, and unheard ones, which
// are only named in the note. At most MaxEvidenceSensors heard sensors are shown, SensorsPerPage
// to a page, and the first page opens with a heading and a note. No pages are added when no heard
// sensor needs attention.
void PaintEvidencePages(TPageFlow& flow, const TSurveyReport& report)
{
    const TReportSnapshot& snapshot = report.Snapshot;
    std::vector<std::uint32_t> rows;
    QStringList notHeard;
    // AttentionRows' order is kept, so the pages follow it; the note calls it worst first.
    for (const std::uint32_t row : AttentionRows(snapshot)) {
        if (snapshot.Row(row).Heard())
            rows.push_back(row);
        else
            notHeard.append(QString::number(snapshot.Row(row).SensorID));
    }
    if (rows.empty())
        return;
    const std::size_t shown = std::min(rows.size(), MaxEvidenceSensors);
    for (std::size_t i = 0; i < shown; i += SensorsPerPage) {
        flow.NewPage();
        if (i == 0) {
            flow.Line(QStringLiteral("Evidence: the sensors that need attention"), ReportFont(HeadingPoints, true));
            QString note = QStringLiteral("Worst first, two to a page; sensors without a finding that fails the "
                                          "site have no page.");
            // The note points to the table's CSV when the heard sensors needing attention
            // outnumber what the table holds, else to the sensor table.
            if (shown < rows.size())
                note += QStringLiteral(" Only the %1 worst of the %2 heard sensors that need attention are shown; "
                                       "the %3 lists them all.")
                            .arg(shown)
                            .arg(rows.size())
                            .arg(rows.size() > MaxTableSensors ? QStringLiteral("table's CSV")
                                                               : QStringLiteral("sensor table"));
            if (!notHeard.isEmpty()) {
                // At most 20 unheard IDs are named and the rest only counted: 25 unheard sensors
                // give 20 IDs and "and 5 more".
                const qsizetype named = std::min<qsizetype>(notHeard.size(), 20);
                note += QStringLiteral(" Not heard at all, so without evidence here: ")
                        + notHeard.mid(0, named).join(QStringLiteral(", "))
                        + (named < notHeard.size() ? QStringLiteral(" and %1 more").arg(notHeard.size() - named)
                                                   : QString())
                        + QChar('.');
            }
            flow.Wrapped(note, ReportFont(SmallPoints));
            flow.Gap(0.5);
        }
        // The counting pass still runs NewPage and the first page's heading and note, so the page
        // total matches, but skips painting the slots.
        if (!flow.Drawing())
            continue;
        const QRect body = flow.Body();
        const int top = flow.Y();
        // The body below the current y is split in equal halves; each slot gives up a fourteenth
        // of its half as space before the next.
        const int half = (body.bottom() - top) / SensorsPerPage;
        const int space = half / 14;
        // The last page holds a single slot when the number shown is odd.
        for (std::size_t k = 0; k < SensorsPerPage && i + k < shown; ++k) {
            const QRect slot(body.left(), top + static_cast<int>(k) * half, body.width(), half - space);
            PaintSensorEvidence(flow.Painter(), slot, report, rows[i + k]);
        }
    }
}

} // namespace surveyreport
