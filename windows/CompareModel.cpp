/*
 * Presents one judged comparison as a Qt table model. Every comparison row's cell text is
 * formatted once, up front, in the comparison's own order. The shown order is a separate vector of
 * pointers into FComparison.Rows, and sorting replaces that vector. RowIndex turns a shown row
 * back into a position in FComparison.Rows, which is how data() finds the prepared cells and how
 * sort() moves persistent indexes. data() also gives a background tint from the row's change and
 * the row's sensor ID.
 */
#include "windows/CompareModel.h"

#include "support/ui/LocalText.h"

#include <QSize>

#include <utility>

TCompareModel::TCompareModel(TComparison comparison, QObject* parent)
    : QAbstractTableModel(parent),
      FComparison(std::move(comparison)),
      FColumns(ComparisonColumnDefinitions())
{
    // FCells is filled in FComparison.Rows' order, so FCells[i] belongs to FComparison.Rows[i]; it
    // is indexed through RowIndex, never by the shown row.
    FCells.reserve(FComparison.Rows.size());
    for (const TComparisonRow& row : FComparison.Rows)
        FCells.push_back(ComparisonRowCells(row));
    // The first order uses the member defaults: column 0, ascending.
    FRows = SortedComparisonRows(FComparison, FSortColumn, FSortAscending);
}

QColor TCompareModel::WorseTint()
{
    return QColor(255, 205, 205);
}

QColor TCompareModel::BetterTint()
{
    return QColor(200, 240, 200);
}

// Worse and NewlyFailing share one tint, and Better and Fixed share the other. Any other change
// gets a default QColor, which is invalid, and data() turns that into an empty QVariant.
QColor TCompareModel::ChangeTint(TComparisonChange change)
{
    switch (change) {
    case TComparisonChange::Worse:
    case TComparisonChange::NewlyFailing:
        return WorseTint();
    case TComparisonChange::Better:
    case TComparisonChange::Fixed:
        return BetterTint();
    default:
        return {};
    }
}

void TCompareModel::sort(int column, Qt::SortOrder order)
{
    // Returning before layoutAboutToBeChanged means a column that does not sort emits no layout
    // signals at all.
    if (!ComparisonColumnSorts(column))
        return;
    const bool ascending = order == Qt::AscendingOrder;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<const TComparisonRow*> newRows = SortedComparisonRows(FComparison, column, ascending);
    // Where each comparison row goes, so that persistent indexes follow it.
    std::vector<int> placeOf(newRows.size());
    // The pointer difference gives each row's position in FComparison.Rows. For example, if
    // newRows[0] points at Rows[3], then placeOf[3] = 0.
    for (std::size_t i = 0; i < newRows.size(); ++i)
        placeOf[static_cast<std::size_t>(newRows[i] - FComparison.Rows.data())] = static_cast<int>(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // RowIndex must still read the old FRows here, so this loop has to run before FRows is
    // replaced.
    for (const QModelIndex& old : before)
        after.append(index(placeOf[RowIndex(old.row())], old.column()));
    FRows = std::move(newRows);
    FSortColumn = column;
    FSortAscending = ascending;
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The row must be in range, because nothing checks it. For example, if FRows[2] points at
// FComparison.Rows[5], this returns 5.
std::size_t TCompareModel::RowIndex(int row) const
{
    return static_cast<std::size_t>(FRows[static_cast<std::size_t>(row)] - FComparison.Rows.data());
}

int TCompareModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TCompareModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TCompareModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const TComparisonRow& row = *FRows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Text is looked up through RowIndex because FCells keeps the comparison's order, not the
        // shown order.
        return FromLocal(FCells[RowIndex(index.row())][static_cast<std::size_t>(index.column())]);
    case Qt::BackgroundRole: {
        const QColor tint = ChangeTint(row.Change);
        return tint.isValid() ? QVariant(tint) : QVariant();
    }
    case SensorIDRole:
        return row.SensorID;
    default:
        return {};
    }
}

QVariant TCompareModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const auto& column = FColumns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return FromLocal(column.Title);
    // The size hint carries only the column's width; a height of 0 leaves the height to the view.
    if (role == Qt::SizeHintRole)
        return QSize(column.Width, 0);
    return {};
}
