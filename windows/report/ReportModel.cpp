/*
 * Serves the loaded report's snapshot to Qt views as a flat table. FOrder maps each view row to a
 * snapshot row, so sorting only rebuilds that map and moves persistent indexes, while SetSnapshot
 * resets every view. SetQuietReference decides which rows answer QuietRole with true, from the
 * sensor's summary, a reference record time and a threshold, and tells the views through
 * dataChanged. Cell text comes from ReportCellText, and column titles from ReportColumns, whose
 * Key decides whether a column can be sorted by. ReportTableFont picks the table's pixel size so
 * that the widest possible column titles fit.
 */
#include "windows/report/ReportModel.h"

#include "analysis/FollowSettings.h"
#include "analysis/GapSettings.h"
#include "analysis/ReportTable.h"
#include "support/ui/LocalText.h"

#include <QFontMetrics>
#include <QSize>

#include <algorithm>

#include <utility>

TReportModel::TReportModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TReportModel::SetSnapshot(TReportSnapshot snapshot, TCellFormat format, int column,
                               bool ascending)
{
    // The reset brackets every change, so views drop their indexes and selection. A column that
    // cannot be sorted by is still stored, but the order is asked for with -1.
    beginResetModel();
    FSortColumn = column;
    FSortAscending = ascending;
    FSnapshot = std::move(snapshot);
    FFormat = std::move(format);
    FOrder = ReportRowOrder(FSnapshot, Sortable(FSortColumn) ? FSortColumn : -1, FSortAscending);
    endResetModel();
}

void TReportModel::SetQuietReference(bool use, std::int32_t referenceTime, std::int32_t thresholdSeconds)
{
    // Nothing is emitted when all three values are unchanged, so repeated fills with the same
    // reference cause no repaint.
    if (use == FUseQuiet && referenceTime == FQuietReference && thresholdSeconds == FQuietThreshold)
        return;
    FUseQuiet = use;
    FQuietReference = referenceTime;
    FQuietThreshold = thresholdSeconds;
    // Only QuietRole changes, over every cell; with no rows, rowCount() - 1 would give an invalid
    // index, hence the check.
    if (!FOrder.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {QuietRole});
}

bool TReportModel::Sortable(int column)
{
    const std::vector<TReportColumn>& columns = ReportColumns();
    return column >= 0 && static_cast<std::size_t>(column) < columns.size()
           && columns[static_cast<std::size_t>(column)].Key != nullptr;
}

void TReportModel::sort(int column, Qt::SortOrder order)
{
    FSortColumn = column;
    FSortAscending = order == Qt::AscendingOrder;
    // The column and direction are stored even when the column cannot be sorted by, so SortColumn
    // reports them and a later SetSnapshot uses them.
    if (!Sortable(column))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<std::uint32_t> newOrder = ReportRowOrder(FSnapshot, column, FSortAscending);
    // Where each snapshot row goes, so that persistent indexes follow it.
    std::vector<int> placeOf(newOrder.size());
    // newOrder is a permutation of snapshot rows: newOrder {2,0,1} gives placeOf {1,2,0}, so
    // snapshot row 2 goes to view row 0.
    for (std::size_t i = 0; i < newOrder.size(); ++i)
        placeOf[newOrder[i]] = static_cast<int>(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.append(index(placeOf[FOrder[static_cast<std::size_t>(old.row())]], old.column()));
    FOrder = std::move(newOrder);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::int32_t TReportModel::SensorAt(int row) const
{
    // A row outside the table gives sensor 0.
    if (row < 0 || row >= rowCount())
        return 0;
    return FSnapshot.Row(SnapshotRow(row)).SensorID;
}

int TReportModel::RowOfSensor(std::int32_t sensorID) const
{
    // A linear search in the order shown; the first row with the ID wins.
    for (std::size_t i = 0; i < FOrder.size(); ++i) {
        if (FSnapshot.Row(FOrder[i]).SensorID == sensorID)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::uint32_t> TReportModel::Order(bool heardOnly) const
{
    if (!heardOnly)
        return FOrder;
    std::vector<std::uint32_t> heard;
    heard.reserve(FSnapshot.HeardRows());
    for (const std::uint32_t row : FOrder) {
        if (FSnapshot.Row(row).Heard())
            heard.push_back(row);
    }
    return heard;
}

int TReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FOrder.size());
}

int TReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ReportColumns().size());
}

bool TReportModel::Quiet(std::size_t snapshotRow) const
{
    if (!FUseQuiet)
        return false;
    const TSensorSummaryRecord* summary = FSnapshot.Summary(snapshotRow);
    // A row with no summary in the snapshot is never quiet.
    return summary != nullptr
           && SensorIsQuiet(*summary, FQuietReference, FQuietThreshold);
}

QVariant TReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const std::uint32_t row = SnapshotRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return FromLocal(
            ReportCellText(FSnapshot, row, static_cast<std::size_t>(index.column()), FFormat));
    case SensorIDRole:
        return FSnapshot.Row(row).SensorID;
    case QuietRole:
        return Quiet(row);
    default:
        return {};
    }
}

QVariant TReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const std::vector<TReportColumn>& columns = ReportColumns();
    if (orientation != Qt::Horizontal || section < 0 || static_cast<std::size_t>(section) >= columns.size())
        return {};
    const TReportColumn& column = columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return FromLocal(column.Title(FSnapshot.Settings().Gap.GapSeconds));
    if (role == Qt::SizeHintRole)
        return QSize(column.Width, 0);
    return {};
}

namespace {

// Room a column title needs beside its text: the grid's text insets.
constexpr int TitleMargin = 6;
constexpr int SmallestFontPixels = 8;

} // namespace

QFont ReportTableFont(QFont font)
{
    // The largest gap threshold the settings dialog accepts gives the
    // widest gaps column title.
    const TGridColumnDefinitions widest = BuildColumnDefinitions(MaxGapSeconds);
    // Tries each size from ReportWindowFontPixels down to one above SmallestFontPixels (11, 10,
    // 9); when none fits, 8 is used unchecked.
    for (int pixels = ReportWindowFontPixels; pixels > SmallestFontPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const bool fits = std::all_of(widest.begin(), widest.end(), [&](const auto& column) {
            return metrics.horizontalAdvance(FromLocal(column.Title)) + TitleMargin <= column.Width;
        });
        if (fits)
            return font;
    }
    font.setPixelSize(SmallestFontPixels);
    return font;
}
