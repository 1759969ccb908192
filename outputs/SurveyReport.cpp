#include "outputs/SurveyReport.h"

#include "analysis/ReportColumns.h"
#include "analysis/SensorSummaries.h"
#include "outputs/PdfFile.h"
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

#include <memory>
#include <vector>

using namespace surveyreport;

namespace {

constexpr const char* ReportAuthor = ProductShortName;
constexpr double MarginMm = 15.0;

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
    report.TimeFormat = ReportDateTimeFormat;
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
    auto reception = std::make_shared<TSurveyReception>();
    try {
        ReadSurveyReception(recordPath, criteria.GapSeconds, *reception);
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
        std::move(settings), reception.get());
    report.Reception = std::move(reception);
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

    // The pages in their order: one call each.
    const auto paintAll = [&](TPageFlow& flow) {
        PaintFirstPage(flow, report);
        PaintSurveyTable(flow, report);
        // The reception timeline's page: there when the file could be read.
        if (report.FileRead)
            PaintTimelinePage(flow, report);
        PaintEvidencePages(flow, report);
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
