#pragma once

// A read-only table of 8-bit texts with one fixed title row and one fixed
// first column, painted directly from compact storage so that a report of a
// million sensors scrolls as quickly as one of ten.
//
// Or a view of a table model (SetModel): row 0 then holds the model's
// horizontal header texts and row r its row r - 1; a column's width is the
// width of the header's size hint, a row is muted by MutedRole of its first
// cell and tinted by Qt::BackgroundRole. The storing setters then do
// nothing. With a selection model (SetSelectionModel) the highlighted row
// is the model's current row, shared with every other view of it.

#include <QAbstractScrollArea>
#include <QColor>
#include <QRect>

#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;

class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // The role of a row's first cell that tells whether the row is muted.
    static constexpr int MutedRole = Qt::UserRole + 100;
    // Shows model (not owned; nullptr goes back to the grid's own cells).
    void SetModel(QAbstractItemModel* model);
    QAbstractItemModel* Model() const { return FModel; }
    // Shares the current row with selection (not owned; of the same model).
    void SetSelectionModel(QItemSelectionModel* selection);

    // Row 0 holds the column titles and column 0 the row keys; both are
    // drawn as headers and stay in view while the rest scrolls.
    static constexpr int FixedRows() { return 1; }
    static constexpr int FixedCols() { return 1; }
    static constexpr int DefaultColWidth() { return 64; }

    int ColCount() const;
    // Cells of columns beyond a smaller count are dropped; new columns are
    // empty and DefaultColWidth() wide. Negative counts count as 0.
    void SetColCount(int count);

    int RowCount() const;
    // Rows beyond a smaller count are dropped, and with them a selection
    // there; new rows are empty. Negative counts count as 0.
    void SetRowCount(int count);

    // The text of a cell; "" for any cell outside the grid, so a reader may
    // walk down a column until it meets an empty cell.
    std::string Cell(int col, int row) const;
    // Ignored for a cell outside the grid.
    void SetCell(int col, int row, std::string_view text);
    // Replaces a whole row in one step, the quick way to fill a large grid.
    // Texts beyond ColCount() are ignored; missing ones leave empty cells.
    void SetRowCells(int row, std::span<const std::string> texts);

    // A muted row is painted in subdued colours and italics, for rows that
    // matter less just now; the selection highlight still shows on it, in
    // italics. Rows start
    // unmuted, also when SetRowCount adds them again after dropping them.
    // Ignored, or false, for a row outside the grid.
    bool RowMuted(int row) const;
    void SetRowMuted(int row, bool muted);

    // A tinted row has a face of its own colour (a row that changed for
    // the better or the worse); an invalid colour takes the tint away.
    // Selection and muting paint over it. Rows start untinted.
    QColor RowTint(int row) const;
    void SetRowTint(int row, const QColor& tint);

    // Widths in pixels, without the one-pixel grid line that follows each
    // column. Unknown columns read 0; negative widths count as 0.
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    // Height of every row in pixels, without its grid line: 24, or the
    // font's line height plus a margin when the font needs more.
    int DefaultRowHeight() const { return FRowHeight; }

    // The selected data row (highlighted): the row last clicked or reached
    // with the keyboard; -1 when none. SetRow() scrolls the row into view;
    // SetRow(-1) clears the selection, other rows that are not data rows
    // are ignored.
    int Row() const { return FRow; }
    void SetRow(int row);

    // The title of the column the rows are sorted by carries a small
    // triangle at its top, pointing up when ascending; SetSortMark(-1, ...)
    // takes it away.
    void SetSortMark(int col, bool ascending);
    int SortMarkColumn() const { return FSortMarkCol; }
    bool SortMarkAscending() const { return FSortMarkAscending; }

    // The first data row and the first scrolling column in view.
    int TopRow() const;
    void SetTopRow(int row);
    int LeftCol() const;
    void SetLeftCol(int col);

    // The cell under a point of the viewport. The grid line to the right of
    // a column and below a row belongs to that cell. Both are -1 when the
    // point is in no cell (beyond the last column or row, or outside).
    void MouseToCell(int x, int y, int& col, int& row) const;

    // The cell's rectangle in viewport coordinates as it is on screen:
    // fixed cells at their fixed place, the others moved by the scroll (a
    // cell scrolled out of view lies outside the viewport). width() is the
    // column width, so the right edge in the sense "next column starts one
    // pixel after it" is x() + width(). Empty for a cell outside the grid.
    QRect CellRect(int col, int row) const;

signals:
    // A left, right or middle button went down at viewport point (x, y).
    // A left or right press on a data row has already selected that row.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int FixedWidth() const;
    int FixedHeight() const;
    int ColumnX(int col) const;
    int RowY(int row) const;
    int FullyVisibleRows() const;
    int LastLeftCol() const;
    void UpdateRowHeight();
    void UpdateScrollBars();
    void PaintCell(QPainter& painter, const QRect& rect, int col, int row,
                   std::string_view text) const;
    // Makes row the highlighted one, in the selection model too.
    void MakeCurrent(int row);
    // Scrolls row into view when it is not.
    void ScrollTo(int row);
    // The selection model's current row, shown and scrolled into view.
    void FollowSelection(bool scroll);
    void ModelChanged();

    QAbstractItemModel* FModel = nullptr;
    QItemSelectionModel* FSelection = nullptr;
    bool FSettingCurrent = false;

    int FColCount = 0;
    std::vector<int> FColWidths;  // one per column
    // Each row is one string holding its cells in column order, every cell
    // as its length (7 bits a byte, high bit set when more follow) and its
    // bytes; trailing empty cells are left out. A million rows of short
    // numbers then cost little more than one small string each.
    std::vector<std::string> FRows;
    std::vector<bool> FMuted;  // one per row
    std::vector<QRgb> FTints;  // one per row, 0 for none
    int FRowHeight = 24;
    int FRow = -1;
    int FSortMarkCol = -1;
    bool FSortMarkAscending = true;
};
