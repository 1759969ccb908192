// Page 1 of the survey report: the decision, and what it rests on.

#include "outputs/SurveyReportLayout.h"

#include "analysis/ReportColumns.h"
#include "records/Coverage.h"
#include "records/SummaryLimits.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/LocalText.h"

#include <algorithm>

namespace surveyreport {

namespace {

constexpr const char* ReportTitle = "Coverage survey report";

QString TimeText(const TSurveyReport& report, std::int64_t seconds)
{
    return FromLocal(RecordTimeToText(ReportDateTimeFormat, seconds, report.Format));
}

// "05 Mar 2024 14:56:09 to 15:18:09": the second date left out on the
// same day.
QString FromToText(const TSurveyReport& report, std::int64_t from, std::int64_t to)
{
    // The dates are compared as formatted text in the report's own format, so two times on the
    // same calendar date always count as the same day.
    const bool sameDay = RecordTimeToText(ReportDateFormat, from, report.Format)
                         == RecordTimeToText(ReportDateFormat, to, report.Format);
    return TimeText(report, from) + QStringLiteral(" to ")
           + (sameDay ? FromLocal(RecordTimeToText("hh:nn:ss", to, report.Format)) : TimeText(report, to));
}

QString SettingsText(const TGapSettings& settings)
{
    // The figure shown is one more than RepeatedSignalSeconds, so a value of 5 would read "less
    // than 6 s".
    return QStringLiteral("Gaps: %1 s or more between two transmissions; repeated signals "
                          "(less than %2 s after the same sensor's line before) %3")
        .arg(settings.GapSeconds)
        .arg(RepeatedSignalSeconds + 1)
        .arg(settings.IgnoreRepeats ? QStringLiteral("ignored") : QStringLiteral("counted"));
}

// The result in large type in its colour, what it was judged on beside it.
void PaintResult(TPageFlow& flow, const TSurveyVerdicts& verdicts)
{
    // The site result goes first in large bold type in its result colour, with the line on what it
    // was judged by in heading type under it.
    const QFont big = ReportFont(ResultPoints, true);
    const QString result = QString::fromLatin1(SiteResultText(verdicts.Site));
    flow.Parts({{0, result, SiteResultColour(verdicts.Site), true}}, big);
    flow.Wrapped(FromLocal(SiteResultLine(verdicts)), ReportFont(HeadingPoints, true));
}

void PaintDetails(TPageFlow& flow, const TSurveyReport& report)
{
    // The label column is sized from the widest label, "Receiver position" in bold, plus 15%, and
    // every field shares it so that all values start at the same x.
    const QFontMetricsF bold(ReportFont(TextPoints, true), &flow.Device());
    const int labelWidth = static_cast<int>(bold.horizontalAdvance(QStringLiteral("Receiver position")) * 1.15);
    const TSurveyDetails& details = report.Details;
    // Empty details read "(not given)" instead of leaving a blank beside the label.
    flow.Field(QStringLiteral("Site"), OrNotGiven(details.Site), labelWidth);
    flow.Field(QStringLiteral("Customer"), OrNotGiven(details.Customer), labelWidth);
    flow.Field(QStringLiteral("Technician"), OrNotGiven(details.Technician), labelWidth);
    flow.Field(QStringLiteral("Receiver"), OrNotGiven(details.Receiver), labelWidth);
    flow.Field(QStringLiteral("Receiver position"), OrNotGiven(details.ReceiverPosition), labelWidth);
    flow.Field(QStringLiteral("Record file"), FromLocal(NameOf(report.RecordFileName)), labelWidth);
    const TReportSpan& data = report.Snapshot.Span();
    QString span = QStringLiteral("No records in this file");
    // The span needs at least one record; the cast makes the subtraction for the duration run in
    // 64 bits, whatever the types of First and Last.
    if (data.HaveData())
        span = FromToText(report, data.First, data.Last) + QStringLiteral(" (")
               + FromLocal(DurationText(static_cast<std::int64_t>(data.Last) - data.First)) + QStringLiteral(")");
    flow.Field(QStringLiteral("Survey span"), span, labelWidth);
    flow.Field(QStringLiteral("Times"), QStringLiteral("All times in this report are ") + TimeZoneText(),
               labelWidth);
    flow.Field(QStringLiteral("Settings"), SettingsText(report.Snapshot.Settings().Gap), labelWidth);
    flow.Field(QStringLiteral("Written"),
               FromLocal(FormatDateTime("dd mmm yyyy hh:nn", report.Written, report.Format)), labelWidth);
    // Notes are left out entirely when empty, unlike the details above, which say "(not given)".
    if (!details.Notes.empty())
        flow.Field(QStringLiteral("Notes"), FromStoredText(details.Notes), labelWidth);
}

void PaintReceiverEvents(TPageFlow& flow, const TSurveyReport& report, int indent)
{
    const TSurveyVerdicts& verdicts = report.Snapshot.Verdicts();
    flow.Line(QStringLiteral("Receiver events (%1)").arg(verdicts.ReceiverSilences.size()),
              ReportFont(HeadingPoints, true));
    const QFont text = ReportFont(TextPoints);
    // With no silences, the line quotes the gap length from the verdict criteria, the same
    // threshold the silences were found with.
    if (verdicts.ReceiverSilences.empty())
        flow.Wrapped(QStringLiteral("None: the receiver heard some sensor at least every %1 s.")
                         .arg(verdicts.Criteria.GapSeconds),
                     text, indent);
    for (const TReceiverSilence& silence : verdicts.ReceiverSilences)
        flow.Wrapped(QStringLiteral("Receiver heard nothing %1 (%2): left out of the verdicts")
                         .arg(FromToText(report, silence.From, silence.To),
                              FromLocal(DurationText(silence.Seconds()))),
                     text, indent);
}

// Each sensor that needs attention: its verdict, every finding with the
// figures behind it, and what to do.
void PaintAttention(TPageFlow& flow, const TSurveyReport& report, int indent)
{
    const TReportSnapshot& snapshot = report.Snapshot;
    const TSurveyVerdicts& verdicts = snapshot.Verdicts();
    const std::vector<std::uint32_t> attention = AttentionRows(snapshot);
    // Asks for room for the heading plus four heading-sized lines, so the heading never sits alone
    // at the foot of a page.
    flow.NeedRoom(flow.LinesHeight(ReportFont(HeadingPoints, true), 4));
    flow.Line(QStringLiteral("Sensors that need attention (%1), worst first").arg(attention.size()),
              ReportFont(HeadingPoints, true));
    const QFont text = ReportFont(TextPoints);
    const QFont small = ReportFont(SmallPoints);
    if (attention.empty())
        flow.Line(QStringLiteral("None: no sensor has a finding that fails the site."), text, indent);
    const QFontMetricsF metrics(text, &flow.Device());
    // The findings column starts one width of "Sensor" and ten digits in from the indent, so
    // sensor IDs up to that length stay clear of it.
    const int idWidth = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("Sensor 0000000000")));
    const int detail = indent + idWidth;
    // Only the first MaxAttentionListed rows are written; the rest are counted in the closing
    // line.
    for (std::size_t i = 0; i < attention.size() && i < MaxAttentionListed; ++i) {
        // AttentionRows keeps only rows whose Judged entry is non-null, so each row listed here
        // has a sensor.
        const TSurveySensor& sensor = *snapshot.Judged(attention[i]);
        const std::vector<TFinding> findings = sensor.Findings.List();
        // A sensor's lines kept on one page.
        flow.NeedRoom(flow.LinesHeight(text, 1) + flow.LinesHeight(small, static_cast<double>(findings.size()) + 1));
        flow.Parts({{indent, QStringLiteral("Sensor %1").arg(sensor.SensorID), Qt::black, true},
                    {detail, FromLocal(sensor.Findings.Text(", ")), AttentionColour, true}},
                   text);
        // The findings, their figures and the action wrap in the width to the right of the detail
        // column.
        const int room = flow.Body().width() - detail;
        const QFontMetricsF smallMetrics(small, &flow.Device());
        // Each wrapped piece goes through Line and Parts, so a long finding can still start a new
        // page partway through.
        const auto lines = [&](const QString& line) {
            for (const QString& part : Wrap(line, smallMetrics, room))
                flow.Line(part, small, detail);
        };
        for (const TFinding finding : findings)
            lines(QString::fromLatin1(FindingText(finding)) + QStringLiteral(": ")
                  + FromLocal(FindingFigureText(finding, sensor, verdicts, ReportDateTimeFormat)));
        lines(QStringLiteral("Action: ") + FromLocal(SensorActionText(sensor)));
    }
    // The remainder is pointed to the sensor table, or to the table's CSV once the count is above
    // MaxTableSensors.
    if (attention.size() > MaxAttentionListed)
        flow.Wrapped(QStringLiteral("... and %1 more: only the %2 worst are listed here; the %3 lists them all.")
                         .arg(attention.size() - MaxAttentionListed)
                         .arg(MaxAttentionListed)
                         .arg(attention.size() > MaxTableSensors ? QStringLiteral("table's CSV")
                                                                 : QStringLiteral("sensor table")),
                     text, indent);
}

void PaintCriteria(TPageFlow& flow, const TSurveyReport& report, int indent)
{
    const TSurveyVerdicts& verdicts = report.Snapshot.Verdicts();
    const QFont small = ReportFont(SmallPoints);
    // Keeps the heading together with room for six small lines of the rules.
    flow.NeedRoom(flow.LinesHeight(ReportFont(HeadingPoints, true), 1) + flow.LinesHeight(small, 6));
    flow.Line(QStringLiteral("Criteria judged by"), ReportFont(HeadingPoints, true));
    for (const std::string& rule : VerdictRuleTexts(verdicts))
        flow.Wrapped(FromLocal(rule), small, indent);
    flow.Gap(0.3);
    flow.Wrapped(FromLocal(RSSIScaleText(verdicts.Criteria)), small, indent);
}

// PaintSignOff and SignOffHeight both use this height for a row, so the room reserved matches what
// is painted.
int SignOffRowHeight(const TPageFlow& flow)
{
    return flow.LinesHeight(ReportFont(TextPoints), 2.6);
}

// Heading line, the 0.4-line gap, then two rows: the same steps PaintSignOff takes, in the same
// order.
int SignOffHeight(const TPageFlow& flow)
{
    return flow.LinesHeight(ReportFont(HeadingPoints, true), 1) + flow.LinesHeight(ReportFont(TextPoints), 0.4)
           + 2 * SignOffRowHeight(flow);
}

// Who surveyed and who checked, each with a date and a signature line.
void PaintSignOff(TPageFlow& flow, const TSurveyReport& report)
{
    const QFont text = ReportFont(TextPoints);
    const QFont bold = ReportFont(TextPoints, true);
    const int rowHeight = SignOffRowHeight(flow);
    flow.Line(QStringLiteral("Sign-off"), ReportFont(HeadingPoints, true));
    flow.Gap(0.4);
    const QFontMetricsF metrics(bold, &flow.Device());
    const int width = flow.Body().width();
    const int labelWidth = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("Surveyed by")) * 1.15);
    // The date and signature columns sit at fixed fractions of the body width, 45% and 66%.
    const int dateX = width * 45 / 100;
    const int signX = width * 66 / 100;
    const int dateLabel = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("Date")) * 1.4);
    const int signLabel = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("Signature")) * 1.15);
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Surveyed by"), FromStoredText(report.Details.Technician)},
        {QStringLiteral("Checked by"), QString()},
    };
    for (const auto& [label, name] : rows) {
        // The writing line sits 1.6 text lines below the row's top, under the baseline of the
        // labels.
        const int base = flow.Y() + flow.LinesHeight(text, 1.6);
        flow.Parts({{0, label, Qt::black, true},
                    {labelWidth, name, Qt::black, false},
                    {dateX, QStringLiteral("Date"), Qt::black, true},
                    {signX, QStringLiteral("Signature"), Qt::black, true}},
                   text);
        // The lines are drawn only while painting; each one stops two average character widths
        // short of the next label.
        if (flow.Drawing()) {
            QPainter& p = flow.Painter();
            p.setPen(QPen(Qt::black, 0));
            const int left = flow.Body().left();
            const int gap = static_cast<int>(metrics.averageCharWidth());
            p.drawLine(left + labelWidth, base, left + dateX - 2 * gap, base);
            p.drawLine(left + dateX + dateLabel, base, left + signX - 2 * gap, base);
            p.drawLine(left + signX + signLabel, base, left + width, base);
        }
        // Parts has already moved one text line down, so this adds the rest and each row takes
        // exactly rowHeight.
        flow.Advance(rowHeight - flow.LinesHeight(text, 1));
    }
}

} // namespace

void PaintFirstPage(TPageFlow& flow, const TSurveyReport& report)
{
    flow.NewPage();
    // The sign-off at the foot of page 1, whatever runs on to page 2.
    const int top = flow.Y();
    // The sign-off is painted first at the bottom of the body, then the cursor goes back to the
    // top for the rest of the page.
    const int signOff = SignOffHeight(flow);
    flow.MoveTo(flow.Body().bottom() - signOff);
    PaintSignOff(flow, report);
    flow.MoveTo(top);
    // The body is cut short above the sign-off, with one more text line as a margin, so that the
    // content of page 1 never runs into it.
    flow.ReserveBottom(signOff + flow.LinesHeight(ReportFont(TextPoints), 1));
    flow.Line(QString::fromLatin1(ReportTitle), ReportFont(TitlePoints, true));
    const TSurveyVerdicts& verdicts = report.Snapshot.Verdicts();
    PaintResult(flow, verdicts);
    flow.Wrapped(FromLocal(VerdictSummaryLine(verdicts)), ReportFont(TextPoints));
    // A positive BadLine is shown in the attention colour with its message.
    if (report.BadLine > 0)
        flow.Wrapped(FromLocal("Line " + std::to_string(report.BadLine) + ": " + report.BadLineMessage
                               + "; the report holds the lines before it"),
                     ReportFont(TextPoints), 0, AttentionColour);
    flow.Gap(0.6);
    PaintDetails(flow, report);
    const QFontMetricsF bold(ReportFont(TextPoints, true), &flow.Device());
    // A single indent, 1.5 widths of a bold "M", is shared by the receiver events, criteria and
    // attention sections.
    const int indent = static_cast<int>(bold.horizontalAdvance(QStringLiteral("M")) * 1.5);
    flow.Gap(0.6);
    PaintReceiverEvents(flow, report, indent);
    flow.Gap(0.6);
    PaintCriteria(flow, report, indent);
    flow.Gap(0.6);
    PaintAttention(flow, report, indent);
}

} // namespace surveyreport
