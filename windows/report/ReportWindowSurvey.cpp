// The survey in the coverage report window: the "Last heard" and "Verdict"
// columns, the rows of expected sensors never heard, the summary line above
// the table, and File, "Survey details..." and "Survey report (PDF)...".
// None of it reaches the table's CSV export or its print: those keep the
// report's own nine columns and the sensors heard.

#include "windows/report/TmAnalysis.h"

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "windows/SurveyDetailsDialog.h"
#include "analysis/VerdictSettings.h"
#include "outputs/SurveyReport.h"
#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/Application.h"
#include "support/ui/LocalText.h"
#include "support/ui/StringGrid.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

constexpr int LastHeardWidth = 110;
constexpr int VerdictWidth = 80;

const std::string PdfExtension = "pdf";
const std::string SurveyReportDialogTitle = "Save Survey Report";

// A grid row as it stands, to be put back in another place.
struct TGridRow {
    std::int32_t SensorID = 0;
    std::array<std::string, ReportColumnCount + 2> Cells;
    bool Muted = false;
};

} // namespace

void TdlgAnalysis::InitSurvey()
{
    mnuSurveyDetails = new QAction("Survey &details...", mnuFile);
    mnuSurveyDetails->setObjectName("mnuSurveyDetails");
    mnuSurveyReport = new QAction("Survey &report (PDF)...", mnuFile);
    mnuSurveyReport->setObjectName("mnuSurveyReport");
    mnuFile->insertAction(mnuExit, mnuSurveyDetails);
    mnuFile->insertAction(mnuExit, mnuSurveyReport);
    connect(mnuSurveyDetails, &QAction::triggered, this, [this] { RunHandler([this] { SurveyDetails(); }); });
    connect(mnuSurveyReport, &QAction::triggered, this, [this] { RunHandler([this] { SurveyReport(); }); });

    lblSurveySummary = new QLabel(this);
    lblSurveySummary->setObjectName("lblSurveySummary");
    lblSurveySummary->setTextFormat(Qt::PlainText);
    lblSurveySummary->setIndent(4);
    lblSurveySummary->setContentsMargins(0, 2, 0, 2);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(0, lblSurveySummary);
}

void TdlgAnalysis::ReadSurveyDetailsIfChanged()
{
    const std::string file = SurveyDetailsFileName(RecordFileName);
    const TFileStamp stamp = ReadFileStamp(file);
    if (file == FSurveyFile && stamp == FSurveyStamp)
        return;
    FSurveyFile = file;
    FSurveyStamp = stamp;
    std::vector<std::string> problems;
    FSurveyDetails = ReadSurveyDetails(file, &problems);
    FSurveyProblem = problems.empty() ? std::string() : problems.front();
}

TVerdictSettings TdlgAnalysis::SurveyCriteriaInForce() const
{
    return SurveyCriteria(FSurveyDetails, ReadVerdictSettings(SettingsFileName));
}

std::vector<const TSensorSummaryRecord*> TdlgAnalysis::SurveySortedRows() const
{
    // The verdicts of the last fill, which set this order, over the
    // summaries loaded now, as the rows are.
    std::unordered_map<std::int32_t, const TSensorSummaryRecord*> summaries;
    for (const TSensorSummaryRecord* summary : SortedReportRows(0, true))
        summaries[summary->SensorID] = summary;
    std::vector<const TSensorSummaryRecord*> rows;
    rows.reserve(FSurveyVerdicts.Sensors.size());
    const TSurveyColumn by = SortColumn() == VerdictColumn ? TSurveyColumn::Verdict : TSurveyColumn::LastHeard;
    for (const TSurveySensor& sensor : SortedSurveySensors(FSurveyVerdicts.Sensors, by, SortAscending())) {
        const auto found = summaries.find(sensor.SensorID);
        if (found != summaries.end())
            rows.push_back(found->second);
    }
    return rows;
}

void TdlgAnalysis::ShowSurveyColumns(int column, bool ascending)
{
    ReadSurveyDetailsIfChanged();
    const TVerdictSettings criteria = SurveyCriteriaInForce();
    // Read again only when the file or the gap changed; a file that only
    // grew (followed during a test) from where the last read stopped.
    const TFileStamp stamp = ReadFileStamp(RecordFileName);
    if (RecordFileName != FReceptionFile || !(stamp == FReceptionStamp) || criteria.GapSeconds != FReceptionGap) {
        FReceptionFile = RecordFileName;
        FReceptionStamp = stamp;
        FReceptionGap = criteria.GapSeconds;
        FReceptionProblem.clear();
        try {
            ReadSurveyReceptionOnwards(RecordFileName, criteria.GapSeconds, FSurveyReception);
        } catch (const ERecordLineError& error) {
            FReceptionProblem = error.what();
        }
    }
    FSurveyVerdicts = JudgeSurvey(FSurveyReception, FSurveyDetails, criteria);

    grdReport->SetColCount(ReportColumnCount + 2);
    grdReport->SetColWidth(LastHeardColumn, LastHeardWidth);
    grdReport->SetCell(LastHeardColumn, 0, LastHeardTitle);
    grdReport->SetColWidth(VerdictColumn, VerdictWidth);
    grdReport->SetCell(VerdictColumn, 0, VerdictTitle);

    std::unordered_map<std::int32_t, const TSurveySensor*> byID;
    for (const TSurveySensor& sensor : FSurveyVerdicts.Sensors)
        byID[sensor.SensorID] = &sensor;

    // The rows as the fill left them, with their survey cells, and the
    // expected sensors never heard after them.
    std::vector<TGridRow> rows;
    rows.reserve(FSurveyVerdicts.Sensors.size());
    for (int row = 1; row < grdReport->RowCount(); ++row) {
        TGridRow kept;
        if (!TryStrToInt(grdReport->Cell(0, row), kept.SensorID))
            continue;
        for (int col = 0; col < ReportColumnCount; ++col)
            kept.Cells[static_cast<std::size_t>(col)] = grdReport->Cell(col, row);
        kept.Muted = grdReport->RowMuted(row);
        rows.push_back(std::move(kept));
    }
    for (const TSurveySensor& sensor : FSurveyVerdicts.Sensors) {
        if (sensor.Heard)
            continue;
        TGridRow missing;
        missing.SensorID = sensor.SensorID;
        missing.Cells[0] = std::to_string(sensor.SensorID);
        rows.push_back(std::move(missing));
    }
    for (TGridRow& row : rows) {
        const auto found = byID.find(row.SensorID);
        if (found == byID.end())
            continue;
        row.Cells[LastHeardColumn] = LastHeardText(*found->second, ReportTimeFormat);
        row.Cells[VerdictColumn] = VerdictText(found->second->Verdict);
    }

    // By Id the sensors never heard take their places among the others;
    // by a survey column every row is placed anew.
    if (column == 0) {
        std::stable_sort(rows.begin(), rows.end(), [ascending](const TGridRow& a, const TGridRow& b) {
            return ascending ? a.SensorID < b.SensorID : a.SensorID > b.SensorID;
        });
    } else if (column == LastHeardColumn || column == VerdictColumn) {
        const std::vector<TSurveySensor> order = SortedSurveySensors(
            FSurveyVerdicts.Sensors,
            column == VerdictColumn ? TSurveyColumn::Verdict : TSurveyColumn::LastHeard, ascending);
        std::unordered_map<std::int32_t, std::size_t> place;
        for (std::size_t i = 0; i < order.size(); ++i)
            place[order[i].SensorID] = i;
        std::stable_sort(rows.begin(), rows.end(), [&place](const TGridRow& a, const TGridRow& b) {
            return place[a.SensorID] < place[b.SensorID];
        });
        grdReport->SetSortMark(column, ascending);
    }

    // The highlight stays on its sensor.
    std::int32_t highlighted = 0;
    const bool hasHighlight =
        grdReport->Row() > 0 && TryStrToInt(grdReport->Cell(0, grdReport->Row()), highlighted);
    grdReport->SetRowCount(1 + static_cast<int>(rows.size()));
    int selectedRow = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = 1 + static_cast<int>(i);
        grdReport->SetRowCells(row, rows[i].Cells);
        grdReport->SetRowMuted(row, rows[i].Muted);
        if (hasHighlight && rows[i].SensorID == highlighted)
            selectedRow = row;
    }
    grdReport->SetRow(selectedRow);

    QString summary = FromLocal(SiteResultLine(FSurveyVerdicts)) + QStringLiteral(". ")
                      + FromLocal(VerdictSummaryLine(FSurveyVerdicts));
    for (const std::string& problem : {FSurveyProblem, FReceptionProblem})
        if (!problem.empty())
            summary += QStringLiteral("  (") + FromLocal(problem) + QStringLiteral(")");
    for (const TReceiverSilence& silence : FSurveyVerdicts.ReceiverSilences)
        summary += QStringLiteral("\n") + FromLocal(ReceiverSilenceText(silence, ReportTimeFormat))
                   + QStringLiteral(", left out of the verdicts");
    lblSurveySummary->setText(summary);
}

void TdlgAnalysis::SurveyDetails()
{
    if (!EditSurveyDetails(this, RecordFileName, SettingsFileName))
        return;
    // The new expected sensors and verdicts, in the order chosen.
    FillReportGrid(FSortColumn, FSortAscending);
}

void TdlgAnalysis::SurveyReport()
{
    const std::string folder = ExportFolder();
    if (folder.empty())
        return;
    std::string fileName = SurveyReportFileName(RecordFileName);
    if (!ExecuteSaveDialog(dlgSave, PdfExtension, folder, fileName, {ofOverwritePrompt},
                           SurveyReportDialogTitle, PdfFileFilter))
        return;
    RefuseRecordFileTarget(fileName, RecordFileName);
    ReadSurveyDetailsIfChanged();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TCursorScope {
        ~TCursorScope() { QApplication::restoreOverrideCursor(); }
    } cursorScope;
    SetPanelText(1, QStringLiteral("Writing ") + FromLocal(fileName));
    TGapSettings gapSettings;
    gapSettings.GapSeconds = GapSeconds;
    gapSettings.IgnoreRepeats = IgnoreRepeatedSignals;
    const TSurveyReport report = LoadedSurveyReport(RecordFileName, FSurveyDetails, gapSettings,
                                                    SurveyCriteriaInForce());
    WriteSurveyReport(fileName, report, LocaleReportPaper(),
                      SurveyTimelinePainter(RecordFileName, report));
    SetPanelText(1, QStringLiteral("Finished ") + FromLocal(fileName));
}
