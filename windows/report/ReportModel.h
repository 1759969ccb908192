#pragma once

// The report window's table as a Qt model over the loaded report's
// snapshot: one row per sensor heard or expected, the report's columns
// (ReportColumns), sorted in the model by the core's order. The grid, the
// timeline and any other view read it and share one selection model, so
// that a row's sensor is never read back from cell text.

#include "analysis/ReportColumns.h"
#include "analysis/ReportSnapshot.h"
#include "support/ui/StringGrid.h"

#include <QAbstractTableModel>
#include <QFont>

#include <cstdint>
#include <vector>

class TReportModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The sensor ID of a row (any column), an int.
    static constexpr int SensorIDRole = Qt::UserRole + 1;
    // Whether the row's sensor has gone quiet (the grid mutes the row).
    static constexpr int QuietRole = TStringGrid::MutedRole;

    explicit TReportModel(QObject* parent = nullptr);

    // A new snapshot (after a load): every view is reset; the rows take the
    // order of column (see sort). Cells write record times in format.
    void SetSnapshot(TReportSnapshot snapshot, TCellFormat format, int column, bool ascending);
    const TReportSnapshot& Snapshot() const { return FSnapshot; }

    // Rows whose sensor was heard last more than thresholdSeconds (the quiet
    // threshold) before referenceTime are quiet; none without a reference.
    void SetQuietReference(bool use, std::int32_t referenceTime, std::int32_t thresholdSeconds);

    // Sorts by column (ReportRowOrder); persistent indexes, and with them
    // every view's selection, stay on their sensors. A column that cannot
    // be sorted by leaves the order as it is but is noted.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    // Whether the table can be sorted by column.
    static bool Sortable(int column);

    // The snapshot row shown at row, and its sensor; the view row of a
    // sensor (-1 when it has none).
    std::uint32_t SnapshotRow(int row) const { return FOrder[static_cast<std::size_t>(row)]; }
    std::int32_t SensorAt(int row) const;
    int RowOfSensor(std::int32_t sensorID) const;
    // The snapshot rows in the order shown; heardOnly leaves out the
    // expected sensors never heard (the report table's rows).
    std::vector<std::uint32_t> Order(bool heardOnly = false) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    bool Quiet(std::size_t snapshotRow) const;

    TReportSnapshot FSnapshot;
    TCellFormat FFormat;
    std::vector<std::uint32_t> FOrder;
    int FSortColumn = 0;
    bool FSortAscending = true;
    bool FUseQuiet = false;
    std::int32_t FQuietReference = 0;
    std::int32_t FQuietThreshold = 0;
};

// The report window's font: a face of the metrics the column widths were
// made for, at the main window's size; smaller only when a machine has none
// of these faces and the column titles would not fit their widths otherwise.
inline constexpr int ReportWindowFontPixels = 11;
// A font of windowFont's family for the table, as large as
// ReportWindowFontPixels allows with every possible column title fitting
// its column.
QFont ReportTableFont(QFont windowFont);
