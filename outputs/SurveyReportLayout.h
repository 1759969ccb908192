#pragma once

// The survey report's one page layout, shared by its pages (first page,
// table, evidence, timeline): the type sizes and colours, the one style of
// dates and times, the header (site and survey date, elided so they never
// overprint) and footer ("Page p of n") of every page, and a flow that
// places lines down the page and starts a new page when one is full.
//
// The pages are laid out twice with the same content: once without a
// painter, to count them, and once drawing them, so that every footer can
// say how many there are. A page's routine takes the flow and draws only
// when Drawing().
//
// Private to the survey report's files (outputs/SurveyReport*.cpp).

#include "outputs/SurveyReport.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPdfWriter;

namespace surveyreport {

// Type sizes in points.
inline constexpr double TitlePoints = 18;
inline constexpr double ResultPoints = 30;
inline constexpr double HeadingPoints = 12;
inline constexpr double TextPoints = 10;
inline constexpr double SmallPoints = 8.5;
inline constexpr double TablePoints = 8;
inline constexpr double SmallestTablePoints = 5;
inline constexpr double HeaderPoints = 8;

inline const QColor RuleColour(0x80, 0x80, 0x80);
inline const QColor TitleFill(0xe8, 0xe8, 0xe8);
inline const QColor AttentionColour(0xa0, 0x10, 0x10);
inline const QColor RemarkColour(0x9a, 0x60, 0x00);
inline const QColor PassColour(0x10, 0x70, 0x20);

// Every date and time of the report in one style: "05 Mar 2024 14:07:09";
// dates alone "05 Mar 2024". The time zone is named once, on page 1.
inline constexpr const char* ReportDateTimeFormat = "dd mmm yyyy hh:nn:ss";
inline constexpr const char* ReportDateFormat = "dd mmm yyyy";
// "local time, CET (UTC+01:00)": the zone of this computer, which the
// record's times are taken to be in.
QString TimeZoneText();

QFont ReportFont(double points, bool bold = false);
// The text of a detail, or "(not given)".
QString OrNotGiven(const std::string& text);
// Lines of text no wider than width: paragraphs kept, words wrapped, a
// word wider than the line cut where it must.
QStringList Wrap(const QString& text, const QFontMetricsF& metrics, double width);
// The colour of a site result: green, amber, red.
QColor SiteResultColour(TSiteResult result);

// The pages as they are laid out, top to bottom.
class TPageFlow {
public:
    TPageFlow(QPaintDevice& device, QPainter* painter, QPdfWriter* writer, const QRect& page,
              const TSurveyReport& report, int totalPages);

    bool Drawing() const { return FPainter != nullptr; }
    QPainter& Painter() { return *FPainter; }
    QPaintDevice& Device() { return FDevice; }
    // Pages begun so far.
    int Pages() const { return FPageNumber; }
    const QRect& Body() const { return FBody; }
    int Y() const { return FY; }
    void Advance(int height) { FY += height; }
    void MoveTo(int y) { FY = y; }
    int Room() const { return FBody.bottom() - FY; }
    // Keeps height at the foot of this page's body for what is drawn
    // there apart; the next page has its whole body again.
    void ReserveBottom(int height) { FBody.setBottom(FBody.bottom() - height); }

    // A new page with its header and footer.
    void NewPage();
    // A new page unless height fits below what is there (a section that
    // follows on from the page before; a block kept together).
    void NeedRoom(int height);

    // One line of text at the left edge plus indent, on a new page when
    // it does not fit.
    void Line(const QString& text, const QFont& font, int indent = 0, const QColor& colour = Qt::black);
    // The text wrapped to the body's width less indent, line by line.
    void Wrapped(const QString& text, const QFont& font, int indent = 0, const QColor& colour = Qt::black);

    // Texts side by side on one line, each at its distance from the left
    // edge, on a new page when the line does not fit.
    struct TPart {
        int X = 0;
        QString Text;
        QColor Colour = Qt::black;
        bool Bold = false;
    };
    void Parts(const std::vector<TPart>& parts, const QFont& font);

    // A label in bold and its value, the value wrapped beside the label.
    void Field(const QString& label, const QString& value, int labelWidth);

    // Blank space of so many lines of text.
    void Gap(double lines);
    // The height of n lines in font.
    int LinesHeight(const QFont& font, double lines) const;

private:
    QPaintDevice& FDevice;
    QPainter* FPainter;
    QPdfWriter* FWriter;
    QRect FPage;
    QRect FFullBody;
    QRect FBody;
    int FTotal;
    int FPageNumber = 0;
    int FY = 0;
    int FHeaderHeight = 0;
    QString FSite;
    QString FDate;
};

// The page routines, in the order the report holds them (SurveyReport.cpp
// calls them one after the other).

// Page 1's sensors that need attention: at most this many, the worst,
// with a note saying how many more.
inline constexpr std::size_t MaxAttentionListed = 100;
// Page 1, the decision: the site result and the criteria, the survey's
// details, the receiver events, the sensors that need attention with what
// to do about each, what RSSI means, and the sign-off block.
void PaintFirstPage(TPageFlow& flow, const TSurveyReport& report);

// The survey table, every sensor expected or heard by ascending ID, its
// rows breaking across pages with the titles repeated. A survey of more
// than MaxTableSensors sensors gets that many, worst first, and a note
// under the table that the table's CSV holds them all.
inline constexpr std::size_t MaxTableSensors = 2000;
void PaintSurveyTable(TPageFlow& flow, const TSurveyReport& report);

// The reception timeline's pages show at most this many sensors' rows: with
// more, the worst first and a note of those left out.
inline constexpr std::size_t MaxTimelineSensors = 1000;

// Evidence for the heard sensors that need attention, worst first, two a
// page: figures, findings and action, the RSSI distribution with the weak
// threshold, the silences. At most MaxEvidenceSensors; Good sensors get none.
inline constexpr std::size_t MaxEvidenceSensors = 100;
void PaintEvidencePages(TPageFlow& flow, const TSurveyReport& report);

// The rows of the snapshot, worst first then by ascending ID, whose
// sensor needs attention (a finding that fails the site).
std::vector<std::uint32_t> AttentionRows(const TReportSnapshot& snapshot);

} // namespace surveyreport
