#pragma once

// The comparison window's table as a Qt model over a judged comparison:
// one row per sensor, the comparison's columns (ComparisonColumnDefinitions),
// sorted in the model by the core's order (SortedComparisonRows), rows that
// got worse or better tinted through Qt::BackgroundRole. The window's grid
// is a view of it, and the CSV and the printed pages take its order.

#include "analysis/Comparison.h"

#include <QAbstractTableModel>
#include <QColor>

#include <array>
#include <string>
#include <vector>

class TCompareModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The sensor ID of a row (any column), an int.
    static constexpr int SensorIDRole = Qt::UserRole + 1;

    // The rows start sorted by the Id column, ascending.
    explicit TCompareModel(TComparison comparison, QObject* parent = nullptr);

    // The tints of rows that got worse and better; the Change column says
    // the same in words.
    static QColor WorseTint();
    static QColor BetterTint();
    // The tint of a change: worse, better, or none (an invalid colour).
    static QColor ChangeTint(TComparisonChange change);

    const TComparison& Comparison() const { return FComparison; }
    // The rows in the order shown.
    const std::vector<const TComparisonRow*>& Rows() const { return FRows; }

    // Sorts by column (SortedComparisonRows); persistent indexes, and with
    // them a view's selection, stay on their sensors. A column that does not
    // sort (ComparisonColumnSorts) changes nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // Index of a shown row in FComparison.Rows.
    std::size_t RowIndex(int row) const;

    TComparison FComparison;
    TGridColumnDefinitions FColumns;
    // The cells of every comparison row, in FComparison.Rows' order.
    std::vector<std::array<std::string, ComparisonColumnCount>> FCells;
    // Point into FComparison.Rows, which never changes after construction.
    std::vector<const TComparisonRow*> FRows;
    int FSortColumn = 0;
    bool FSortAscending = true;
};
