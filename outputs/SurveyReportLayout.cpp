/*
 * Supplies the layout tools the survey report pages are painted with: TPageFlow, a cursor that
 * places text down the body of a page, along with fonts, word wrapping, the result colour, a
 * time-zone label and the list of sensors that need attention. Every writing call (Line, Wrapped,
 * Field) ends in Parts, which starts a new page when the next line would pass the body's bottom,
 * draws only while Drawing() holds, and moves FY down one line spacing. NewPage paints the header
 * and footer of each page, and NeedRoom with LinesHeight lets callers keep a block of lines
 * together on one page.
 */
#include "outputs/SurveyReportLayout.h"

#include "analysis/ReportColumns.h"
#include "records/Coverage.h"
#include "support/ui/Fonts.h"
#include "support/ui/LocalText.h"

#include <QDateTime>
#include <QPdfWriter>

#include <cmath>
#include <cstdlib>

namespace surveyreport {

// The offset of the current date and time is turned into signed hours and minutes: for example,
// -16200 s gives 270 minutes and "UTC-04:30". The zone abbreviation is added only when it is
// non-empty and differs from that text.
QString TimeZoneText()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString utc = QStringLiteral("UTC%1%2:%3")
                            .arg(offset < 0 ? QChar('-') : QChar('+'))
                            .arg(minutes / 60, 2, 10, QChar('0'))
                            .arg(minutes % 60, 2, 10, QChar('0'));
    const QString name = now.timeZoneAbbreviation();
    return name.isEmpty() || name == utc ? QStringLiteral("local time, ") + utc
                                         : QStringLiteral("local time, %1 (%2)").arg(name, utc);
}

QFont ReportFont(double points, bool bold)
{
    QFont font;
    font.setFamilies(SansFontFamilies());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString OrNotGiven(const std::string& text)
{
    return text.empty() ? QStringLiteral("(not given)") : FromStoredText(text);
}

// Splits the text into paragraphs at CRLF, CR or LF, then fills each line greedily with words. A
// word wider than the width is cut into the longest prefixes that fit, with at least one character
// per piece, and its last piece starts the next line.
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
            // Once the word is down to a single character, it is placed even if it is too wide, so
            // the loop always ends.
            while (word.size() > 1 && metrics.horizontalAdvance(word) > width) {
                int fits = 1;
                while (fits < word.size() && metrics.horizontalAdvance(word.left(fits + 1)) <= width)
                    ++fits;
                lines.append(word.left(fits));
                word = word.mid(fits);
            }
            line = word;
        }
        // An empty paragraph still adds an empty line, so blank lines in the text are kept.
        lines.append(line);
    }
    return lines;
}

QColor SiteResultColour(TSiteResult result)
{
    switch (result) {
    case TSiteResult::Pass: return PassColour;
    case TSiteResult::PassWithRemarks: return RemarkColour;
    // Fail, and any value not listed, falls through to the attention colour.
    case TSiteResult::Fail: break;
    }
    return AttentionColour;
}

TPageFlow::TPageFlow(QPaintDevice& device, QPainter* painter, QPdfWriter* writer, const QRect& page,
                     const TSurveyReport& report, int totalPages)
    : FDevice(device), FPainter(painter), FWriter(writer), FPage(page), FTotal(totalPages)
{
    FSite = report.Details.Site.empty() ? QStringLiteral("Site not given")
                                        : QStringLiteral("Site: ") + FromStoredText(report.Details.Site);
    FDate = report.Snapshot.Span().HaveData()
                ? QStringLiteral("Survey date: ")
                      + FromLocal(RecordTimeToText(ReportDateFormat, report.Snapshot.Span().First, report.Format))
                : QStringLiteral("Survey date: no records");
    const QFontMetricsF header(ReportFont(HeaderPoints), &FDevice);
    // The header strip is two header-font lines tall, and the body leaves the same height free at
    // the bottom for the footer.
    FHeaderHeight = static_cast<int>(std::ceil(header.height() * 2));
    FFullBody = QRect(FPage.left(), FPage.top() + FHeaderHeight, FPage.width(), FPage.height() - 2 * FHeaderHeight);
    FBody = FFullBody;
}

void TPageFlow::NewPage()
{
    // The writer already holds a first page, so a new one is asked for only from page 2 on.
    if (FPageNumber > 0 && FWriter != nullptr)
        FWriter->newPage();
    ++FPageNumber;
    // Each page starts from the full body and drops any reduction made for the page before.
    FBody = FFullBody;
    FY = FBody.top();
    // The header and footer are painted only while drawing; the cursor and page count still move
    // either way.
    if (!Drawing())
        return;
    QPainter& p = *FPainter;
    p.setPen(Qt::black);
    p.setFont(ReportFont(HeaderPoints));
    const QFontMetricsF metrics(p.font(), &FDevice);
    const int base = FPage.top() + static_cast<int>(metrics.ascent());
    const double dateWidth = metrics.horizontalAdvance(FDate);
    // The site gives way to the date: elided, never under it.
    const double siteRoom = FPage.width() - dateWidth - metrics.averageCharWidth() * 4;
    p.drawText(FPage.left(), base, metrics.elidedText(FSite, Qt::ElideRight, siteRoom));
    p.drawText(FPage.right() - static_cast<int>(dateWidth), base, FDate);
    p.setPen(QPen(RuleColour, 0));
    // The rule under the header sits 1.3 header lines down, inside the two-line header strip.
    const int rule = FPage.top() + static_cast<int>(metrics.height() * 1.3);
    p.drawLine(FPage.left(), rule, FPage.right(), rule);
    p.setPen(Qt::black);
    const QString footer = QStringLiteral("Page %1 of %2").arg(FPageNumber).arg(FTotal);
    p.drawText(FPage.center().x() - static_cast<int>(metrics.horizontalAdvance(footer) / 2),
               FPage.bottom() - static_cast<int>(metrics.descent()), footer);
}

void TPageFlow::NeedRoom(int height)
{
    // This also opens the first page when no page has been started yet.
    if (FPageNumber == 0 || Room() < height)
        NewPage();
}

void TPageFlow::Line(const QString& text, const QFont& font, int indent, const QColor& colour)
{
    Parts({{indent, text, colour, font.bold()}}, font);
}

void TPageFlow::Wrapped(const QString& text, const QFont& font, int indent, const QColor& colour)
{
    const QFontMetricsF metrics(font, &FDevice);
    for (const QString& line : Wrap(text, metrics, FBody.width() - indent))
        Line(line, font, indent, colour);
}

void TPageFlow::Parts(const std::vector<TPart>& parts, const QFont& font)
{
    const QFontMetricsF metrics(font, &FDevice);
    const int height = static_cast<int>(std::ceil(metrics.lineSpacing()));
    // A line that would pass the body's bottom goes to a new page, and the body is checked before
    // anything is drawn.
    if (FY + height > FBody.bottom())
        NewPage();
    if (Drawing()) {
        for (const TPart& part : parts) {
            QFont partFont = font;
            partFont.setBold(part.Bold);
            FPainter->setFont(partFont);
            FPainter->setPen(part.Colour);
            // Each part's X is measured from the body's left edge; the baseline is the line's top
            // plus the font ascent.
            FPainter->drawText(FBody.left() + part.X, FY + static_cast<int>(metrics.ascent()), part.Text);
        }
    }
    FY += height;
}

void TPageFlow::Field(const QString& label, const QString& value, int labelWidth)
{
    const QFont font = ReportFont(TextPoints);
    const QFontMetricsF metrics(font, &FDevice);
    const QStringList lines = Wrap(value, metrics, FBody.width() - labelWidth);
    // The label goes on the first line only; any further lines of the value line up under it at
    // labelWidth.
    for (int i = 0; i < lines.size(); ++i) {
        std::vector<TPart> parts;
        if (i == 0)
            parts.push_back({0, label, Qt::black, true});
        parts.push_back({labelWidth, lines[i], Qt::black, false});
        Parts(parts, font);
    }
}

void TPageFlow::Gap(double lines)
{
    // No room is checked here; if the gap passes the bottom, the next Parts call starts a new
    // page.
    FY += LinesHeight(ReportFont(TextPoints), lines);
}

int TPageFlow::LinesHeight(const QFont& font, double lines) const
{
    const QFontMetricsF metrics(font, &FDevice);
    return static_cast<int>(std::ceil(metrics.lineSpacing() * lines));
}

std::vector<std::uint32_t> AttentionRows(const TReportSnapshot& snapshot)
{
    std::vector<std::uint32_t> rows;
    // Rows come in ReportRowOrder on the verdict column, and only those with a judged sensor whose
    // findings fail the site are kept, in that order.
    for (const std::uint32_t row : ReportRowOrder(snapshot, VerdictColumn, false)) {
        const TSurveySensor* judged = snapshot.Judged(row);
        if (judged != nullptr && judged->Findings.FailsSite())
            rows.push_back(row);
    }
    return rows;
}

} // namespace surveyreport
