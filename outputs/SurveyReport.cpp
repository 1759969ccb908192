/*
 * Builds a survey report from one reading of a record file and writes it as a PDF.
 * WriteSurveyReport runs the same page sequence twice through TPageFlow: once without a painter to
 * count the pages, then with a painter and that count, so every page can show the total. The
 * TPdfFile is made before any painting, and Commit is reached only after every page has painted
 * without an exception and the painter has ended.
 */
#include "outputs/SurveyReport.h"

#include "analysis/ReportColumns.h"
#include "analysis/SensorSummaries.h"
#include "analysis/Verdicts.h"
#include "outputs/PdfFile.h"
#include "outputs/SurveyMapPage.h"
#include "outputs/SurveyReportLayout.h"
#include "outputs/TimelinePainting.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ProductInfo.h"
#include "support/ui/LocalText.h"

#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <memory>
#include <vector>

using namespace surveyreport;

namespace {

// Used as the PDF's creator, as the XMP creator tool, and as the author when the details name no
// technician.
constexpr const char* ReportAuthor = ProductShortName;
// The margin on all four sides of the page, in millimetres.
constexpr double MarginMm = 15.0;

// The timeline's rows by ascending ID, as many pages as they need; more
// than MaxTimelineSensors: that many, the worst first, with a note.
void PaintTimelinePage(TPageFlow& flow, const TSurveyReport& report)
{
    // First pass, in column 0 order ascending, only to learn the total row count that decides
    // whether the cap applies.
    TTimelineView view = TimelineViewOf(*report.Timeline, report.Snapshot,
                                        ReportRowOrder(report.Snapshot, 0, true));
    const std::size_t sensors = TimelineViewRowCount(view);
    // Over the cap: the rows are rebuilt in verdict-column order descending and cut to the cap,
    // and NeverHeard gets only the room the cap leaves (with 80 rows kept under a cap of 100, at
    // most 20); the subtraction cannot go below zero because Rows is already at most the cap.
    if (sensors > MaxTimelineSensors) {
        view = TimelineViewOf(*report.Timeline, report.Snapshot,
                              ReportRowOrder(report.Snapshot, VerdictColumn, false));
        view.Rows.resize(std::min(view.Rows.size(), MaxTimelineSensors));
        view.NeverHeard.resize(std::min(view.NeverHeard.size(), MaxTimelineSensors - view.Rows.size()));
    }
    const QFont font = ReportFont(TablePoints);
    // Each pass opens a page, draws the heading (and on the first page only, the truncation note),
    // then paints rows from view.FirstRow down to the body's bottom; FirstRow moves on by the rows
    // that fit until every row is placed.
    do {
        flow.NewPage();
        flow.Line(QStringLiteral("Reception timeline"), ReportFont(HeadingPoints, true));
        if (view.FirstRow == 0 && sensors > MaxTimelineSensors)
            flow.Wrapped(QStringLiteral("Only the %1 worst of the %2 sensors' rows are shown here, worst first; "
                                        "%3 more are left out. telmora-cli timeline FILE --csv OUT writes "
                                        "the timeline's rows as CSV.")
                             .arg(MaxTimelineSensors)
                             .arg(sensors)
                             .arg(sensors - MaxTimelineSensors),
                         ReportFont(SmallPoints));
        flow.Gap(0.3);
        const QRect rect(flow.Body().left(), flow.Y(), flow.Body().width(), flow.Body().bottom() - flow.Y());
        // The counting pass draws nothing, yet TimelineRowsFitting below measures the same rect,
        // so both passes break the pages at the same rows.
        if (flow.Drawing()) {
            flow.Painter().setFont(font);
            PaintTimeline(flow.Painter(), rect, *report.Timeline, view);
        }
        const std::size_t rows = TimelineRowsFitting(font, flow.Device(), rect, *report.Timeline, view);
        // No row fitting would leave FirstRow unchanged and loop forever, so the page sequence
        // stops here.
        if (rows == 0)
            break;
        view.FirstRow += rows;
    } while (view.FirstRow < TimelineViewRowCount(view));
}

// An XMP packet carrying the title, the author and the creator tool; all three are HTML-escaped so
// a site or technician name containing < or & keeps the XML well formed.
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
               "xmp:CreatorTool=\"%3\"/>\n"
               " </rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end='w'?>")
        .arg(escaped(title), escaped(author), escaped(QString::fromLatin1(ReportAuthor)))
        .toUtf8();
}

} // namespace

// The reading's snapshot, timeline, reception and bad-line message are moved into the report,
// which is why reading is taken by value; Written is stamped with the current time here.
TSurveyReport SurveyReportOf(TSurveyReading reading, const std::string& recordFile,
                             const TSurveyDetails& details)
{
    TSurveyReport report;
    report.RecordFileName = recordFile;
    report.Details = details;
    report.Format = LocaleFormatSettings();
    report.TimeFormat = ReportDateTimeFormat;
    report.Written = Now();
    report.Snapshot = std::move(reading.Snapshot);
    report.Timeline = std::move(reading.Timeline);
    report.Reception = std::move(reading.Reception);
    report.FileRead = reading.FileRead;
    report.BadLine = reading.BadLine;
    report.BadLineMessage = std::move(reading.BadLineMessage);
    return report;
}

TSurveyReport ReadSurveyReport(const std::string& recordPath, const std::string& recordFile,
                               const TSurveyDetails& details, const TGapSettings& gapSettings,
                               const TVerdictSettings& defaults)
{
    // One pass over the file gives the summaries, the timeline and what the
    // verdicts judge.
    return SurveyReportOf(ReadSurvey(recordPath, details, gapSettings, defaults), recordFile, details);
}

// Only the US imperial measurement system gets Letter; every other locale gets A4.
QPageSize LocaleReportPaper()
{
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}

std::string SurveyReportFileName(const std::string& recordFile)
{
    // Only the last extension is removed, and only when the dot is not the first character:
    // "a.b.crf" gives "a.b", ".crf" stays whole.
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
    // The printer carries the paper, portrait orientation, margins and names, and is handed to
    // TPdfFile, whose writer does all the painting.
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
    // The page rect has the size of the writer's paint rect in its own resolution, anchored at
    // 0,0.
    const QRect page(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size());

    // The pages in their order: one call each.
    const auto paintAll = [&](TPageFlow& flow) {
        PaintFirstPage(flow, report);
        // In the counting pass the map pages get a null painter and only call the lambda, whose
        // NewPage still counts each page.
        PaintSurveyMapPages(report, flow.Drawing() ? &flow.Painter() : nullptr, [&flow] {
            // A map fills its page: what follows starts on the next.
            flow.NewPage();
            const QRect room(flow.Body().left(), flow.Y(), flow.Body().width(), flow.Body().bottom() - flow.Y());
            // Moving Y to the body's bottom marks the page as full, so the next section opens a
            // new page.
            flow.MoveTo(flow.Body().bottom());
            return room;
        });
        PaintSurveyTable(flow, report);
        // The reception timeline's page: there when the file could be read.
        if (report.FileRead)
            PaintTimelinePage(flow, report);
        PaintEvidencePages(flow, report);
    };

    // Counting pass: no painter and a total of 0; only count.Pages() is used afterwards.
    TPageFlow count(writer, nullptr, nullptr, page, report, 0);
    paintAll(count);

    QPainter painter;
    // A painter that cannot begin raises the error before any page is painted and before Commit.
    if (!painter.begin(&writer))
        throw EInOutError("Cannot write " + pdfFile + ": the PDF could not be started", EIO);
    try {
        // Drawing pass: the same sequence, now with the painter and the page total from the count.
        TPageFlow flow(writer, &painter, &writer, page, report, count.Pages());
        paintAll(flow);
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
    // Commit comes after painter.end(), so the PDF is finished before it is kept.
    file.Commit();
}
