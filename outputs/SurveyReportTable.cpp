// The survey report's sensor table: the survey table's columns, one row
// per sensor expected or heard, by ascending ID; worst first and cut short
// with a note when there are more than MaxTableSensors.

#include "outputs/SurveyReportLayout.h"

#include "analysis/ReportColumns.h"
#include "analysis/SurveyTable.h"
#include "analysis/Verdicts.h"
#include "support/ui/LocalText.h"

#include <algorithm>
#include <cmath>

namespace surveyreport {

namespace {

// Fewer rows than this below the heading go to the next page with it.
constexpr int MinRowsWithHeading = 5;

struct TTableText {
    std::vector<QString> Titles;
    std::vector<std::vector<QString>> Rows;
    // Whether the row's sensor needs attention (its verdict in red).
    std::vector<bool> Attention;
    // The sensors left out, and all of them.
    std::size_t LeftOut = 0;
    std::size_t Sensors = 0;
};

TTableText BuildTable(const TSurveyReport& report)
{
    TTableText table;
    for (const char* title : SurveyTableTitles())
        table.Titles.push_back(QString::fromLatin1(title));
    const TReportSnapshot& snapshot = report.Snapshot;
    for (std::size_t row = 0; row < snapshot.RowCount(); ++row)
        table.Sensors += snapshot.Judged(row) != nullptr ? 1 : 0;
    // By ascending ID, in the snapshot's one order of rows; too many for
    // the pages: the worst first, as many as are printed.
    const bool cut = table.Sensors > MaxTableSensors;
    for (const std::uint32_t row : cut ? ReportRowOrder(snapshot, VerdictColumn, false)
                                       : ReportRowOrder(snapshot, 0, true)) {
        const TSurveySensor* judged = snapshot.Judged(row);
        if (judged == nullptr)
            continue;
        if (table.Rows.size() == MaxTableSensors) {
            table.LeftOut = table.Sensors - table.Rows.size();
            break;
        }
        std::vector<QString> cells;
        for (const std::string& cell : SurveyTableCells(*judged, report.TimeFormat, report.Format))
            cells.push_back(FromLocal(cell));
        table.Rows.push_back(std::move(cells));
        table.Attention.push_back(judged->Findings.FailsSite());
    }
    return table;
}

} // namespace

void PaintSurveyTable(TPageFlow& flow, const TSurveyReport& report)
{
    const TTableText table = BuildTable(report);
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

    // Follows what came before on its page when the heading, the titles
    // and a few rows fit below it.
    flow.NeedRoom(flow.LinesHeight(ReportFont(HeadingPoints, true), 1.5) + rowHeight * (1 + MinRowsWithHeading));
    flow.Line(QStringLiteral("Sensor table"), ReportFont(HeadingPoints, true));
    flow.Gap(0.3);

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
    if (table.LeftOut > 0) {
        flow.Gap(0.3);
        flow.Wrapped(QStringLiteral("Only the %1 worst of the %2 sensors are listed here, worst first; %3 more are "
                                    "left out. The table's CSV holds every sensor: "
                                    "telmora-cli survey-report FILE --csv OUT")
                         .arg(table.Rows.size())
                         .arg(table.Sensors)
                         .arg(table.LeftOut),
                     ReportFont(SmallPoints));
    }
}

} // namespace surveyreport
