/*
 * Keeps cells, per-row mute flags, tints and column widths in its own vectors, or reads all of
 * them from a table model, and each accessor branches on whether a model is set. The two scroll
 * bars count rows and columns, not pixels: their values give the top data row and the left
 * scrolling column, and the geometry helpers turn those into cell rectangles and hit tests. Clicks
 * and keys go through MakeCurrent, which also pushes the row into an optional selection model. A
 * current-row change coming from that model returns through FollowSelection, guarded by
 * FSettingCurrent so the grid's own change is not handled twice.
 */
#include "support/ui/StringGrid.h"

#include "support/ui/LocalText.h"
#include "support/ui/PackedRows.h"
#include "support/ui/StringGridLook.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include <algorithm>

using packedrows::CellInRow;
using packedrows::PackRow;
using packedrows::SplitRow;

using namespace stringgrid;

TStringGrid::TStringGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // Clicks and Tab both give the grid the focus that keyPressEvent needs for row navigation.
    setFocusPolicy(Qt::StrongFocus);
    // Scrolling moves whole rows and columns under fixed headers, so the
    // viewport is repainted rather than scrolled pixel-wise.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Scroll values count rows and columns, so one arrow step moves by one row or one column.
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    // FullyVisibleRows divides by the row height, so it must be set before UpdateScrollBars runs.
    UpdateRowHeight();
    // The three per-row vectors are always resized together, so a row index valid for one is valid
    // for all.
    FColWidths.assign(InitialColCount, DefaultColWidth());
    FColCount = InitialColCount;
    FRows.resize(InitialRowCount);
    FMuted.resize(InitialRowCount);
    FTints.resize(InitialRowCount);
    UpdateScrollBars();
}

// --------------------------------------------------------------- model ----

void TStringGrid::SetModel(QAbstractItemModel* model)
{
    // Cuts every connection from the old model to this grid, so its signals no longer reach a grid
    // that does not show it.
    if (FModel != nullptr)
        FModel->disconnect(this);
    FModel = model;
    // The old row index belongs to the old model; FollowSelection in ModelChanged restores a row
    // only when a selection model is set.
    FRow = -1;
    if (FModel != nullptr) {
        const auto changed = [this] { ModelChanged(); };
        connect(FModel, &QAbstractItemModel::modelReset, this, changed);
        connect(FModel, &QAbstractItemModel::layoutChanged, this, changed);
        connect(FModel, &QAbstractItemModel::rowsInserted, this, changed);
        connect(FModel, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(FModel, &QAbstractItemModel::columnsInserted, this, changed);
        connect(FModel, &QAbstractItemModel::columnsRemoved, this, changed);
        connect(FModel, &QAbstractItemModel::headerDataChanged, this, changed);
        // Changed cell data alters no counts or widths, so a repaint is enough.
        connect(FModel, &QAbstractItemModel::dataChanged, viewport(), [this] { viewport()->update(); });
        // The selection model is of the same model, so it is forgotten too; with FModel null every
        // accessor falls back to the grid's own storage.
        connect(FModel, &QObject::destroyed, this, [this] {
            FModel = nullptr;
            FSelection = nullptr;
            ModelChanged();
        });
    }
    ModelChanged();
}

void TStringGrid::SetSelectionModel(QItemSelectionModel* selection)
{
    if (FSelection != nullptr)
        FSelection->disconnect(this);
    FSelection = selection;
    if (FSelection != nullptr) {
        // FSettingCurrent is true only while MakeCurrent sets the index itself, so only changes
        // made by other views scroll the row into view.
        connect(FSelection, &QItemSelectionModel::currentRowChanged, this, [this] {
            if (!FSettingCurrent)
                FollowSelection(true);
        });
        connect(FSelection, &QObject::destroyed, this, [this] { FSelection = nullptr; });
    }
    // Takes up the selection's current row at once, without scrolling.
    FollowSelection(false);
}

void TStringGrid::ModelChanged()
{
    // A reset or a new order: the highlight is wherever the current row
    // has gone (none after a reset).
    FollowSelection(false);
    // Without a selection model FollowSelection leaves FRow alone, so a row past the end of a
    // shrunken model is cleared here.
    if (FRow >= RowCount())
        FRow = -1;
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::FollowSelection(bool scroll)
{
    if (FSelection == nullptr || FModel == nullptr)
        return;
    const QModelIndex current = FSelection->currentIndex();
    // Model row r is grid row r + 1 because of the title row; a current index on model row 4
    // highlights grid row 5.
    FRow = current.isValid() ? current.row() + FixedRows() : -1;
    // Only data rows are scrolled to; -1 or the title row leave the scroll where it is.
    if (scroll && FRow >= FixedRows())
        ScrollTo(FRow);
    viewport()->update();
}

void TStringGrid::MakeCurrent(int row)
{
    FRow = row;
    if (FSelection != nullptr && FModel != nullptr) {
        // The title row or -1 maps to an invalid index, which clears the selection model's current
        // index.
        const QModelIndex index = row >= FixedRows() ? FModel->index(row - FixedRows(), 0) : QModelIndex();
        if (index != FSelection->currentIndex()) {
            // The other views hear of it; this one has its row already.
            FSettingCurrent = true;
            // Selects the whole row and drops any earlier selection.
            FSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                   | QItemSelectionModel::Rows);
            FSettingCurrent = false;
        }
    }
    viewport()->update();
}

// ------------------------------------------------------------- storage ----

int TStringGrid::ColCount() const
{
    // With a model the counts come from it and the stored vectors are left untouched, so
    // SetModel(nullptr) shows the stored cells again.
    return FModel != nullptr ? FModel->columnCount() : FColCount;
}

int TStringGrid::RowCount() const
{
    return FModel != nullptr ? FixedRows() + FModel->rowCount() : static_cast<int>(FRows.size());
}

void TStringGrid::SetColCount(int count)
{
    if (FModel != nullptr)
        return;
    count = std::max(count, 0);
    if (count == FColCount)
        return;
    // Only shrinking needs repacking, because a packed row holds only the cells it has and extra
    // columns already read as empty. Splitting to the new count cuts off the dropped cells. Empty
    // rows have nothing to cut.
    if (count < FColCount) {
        for (auto& packed : FRows) {
            if (!packed.empty())
                packed = PackRow<std::string_view>(SplitRow(packed, count));
        }
    }
    // Shrinking drops the widths of the removed columns; growing adds DefaultColWidth ones.
    FColWidths.resize(static_cast<std::size_t>(count), DefaultColWidth());
    FColCount = count;
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetRowCount(int count)
{
    if (FModel != nullptr)
        return;
    count = std::max(count, 0);
    const std::size_t newSize = static_cast<std::size_t>(count);
    // Measured before resizing. From 1,000,000 rows, 200,000 is under a quarter and gives the
    // memory back; 300,000 keeps the capacity.
    const bool shrinkingALot = newSize < FRows.size() / 4;
    FRows.resize(newSize);
    FMuted.resize(newSize);
    FTints.resize(newSize);
    // Going from a huge report to a small one should give the memory back.
    if (shrinkingALot) {
        FRows.shrink_to_fit();
        FMuted.shrink_to_fit();
        FTints.shrink_to_fit();
    }
    // A highlighted row past the new end is cleared.
    if (FRow >= count)
        FRow = -1;
    UpdateScrollBars();
    viewport()->update();
}

QColor TStringGrid::RowTint(int row) const
{
    if (FModel != nullptr) {
        if (row < FixedRows() || row >= RowCount())
            return {};
        // A model row's tint is the BackgroundRole of its first cell; a value that is no colour
        // gives an invalid QColor.
        return FModel->index(row - FixedRows(), 0).data(Qt::BackgroundRole).value<QColor>();
    }
    // A stored 0 means no tint and reads back as an invalid colour.
    if (row < 0 || row >= RowCount() || FTints[static_cast<std::size_t>(row)] == 0)
        return {};
    return QColor::fromRgba(FTints[static_cast<std::size_t>(row)]);
}

void TStringGrid::SetRowTint(int row, const QColor& tint)
{
    if (FModel != nullptr || row < 0 || row >= RowCount())
        return;
    // An opaque colour is never 0: 0 is free to mean none.
    const QRgb value = tint.isValid() ? tint.rgb() : 0;
    // Setting the same tint again skips the repaint.
    if (FTints[static_cast<std::size_t>(row)] == value)
        return;
    FTints[static_cast<std::size_t>(row)] = value;
    viewport()->update();
}

std::string TStringGrid::Cell(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    if (FModel != nullptr) {
        // Row 0 reads the model's horizontal header, row r the model's row r - 1; the text goes
        // through ToLocal.
        const QVariant text = row < FixedRows()
                                  ? FModel->headerData(col, Qt::Horizontal, Qt::DisplayRole)
                                  : FModel->index(row - FixedRows(), col).data(Qt::DisplayRole);
        return ToLocal(text.toString());
    }
    // CellInRow reads the one cell straight from the packed string, without splitting the whole
    // row.
    return std::string(CellInRow(FRows[static_cast<std::size_t>(row)], col));
}

void TStringGrid::SetCell(int col, int row, std::string_view text)
{
    if (FModel != nullptr || col < 0 || col >= FColCount || row < 0 || row >= RowCount())
        return;
    std::string& packed = FRows[static_cast<std::size_t>(row)];
    // Splitting to FColCount cells makes col present in cells even when the packed row had left
    // trailing empty cells out.
    auto cells = SplitRow(packed, FColCount);
    cells[static_cast<std::size_t>(col)] = text;
    // cells are views into packed, so the new string has to be complete before the assignment
    // frees the old one.
    packed = PackRow<std::string_view>(cells);  // built before the old one goes
    viewport()->update();
}

void TStringGrid::SetRowCells(int row, std::span<const std::string> texts)
{
    if (FModel != nullptr || row < 0 || row >= RowCount())
        return;
    // Extra texts are cut off: five texts on a three-column grid store only the first three.
    const std::size_t used = std::min(texts.size(), static_cast<std::size_t>(FColCount));
    FRows[static_cast<std::size_t>(row)] = PackRow(texts.first(used));
    viewport()->update();
}

bool TStringGrid::RowMuted(int row) const
{
    if (FModel != nullptr) {
        // Title rows and rows outside the grid are never muted.
        return row >= FixedRows() && row < RowCount()
               && FModel->index(row - FixedRows(), 0).data(MutedRole).toBool();
    }
    return row >= 0 && row < RowCount() && FMuted[static_cast<std::size_t>(row)];
}

void TStringGrid::SetRowMuted(int row, bool muted)
{
    if (FModel != nullptr || row < 0 || row >= RowCount() || FMuted[static_cast<std::size_t>(row)] == muted)
        return;
    FMuted[static_cast<std::size_t>(row)] = muted;
    viewport()->update();
}

int TStringGrid::ColWidth(int col) const
{
    if (FModel != nullptr) {
        if (col < 0 || col >= ColCount())
            return 0;
        const QVariant hint = FModel->headerData(col, Qt::Horizontal, Qt::SizeHintRole);
        // Without a size hint a model column is DefaultColWidth (64) wide; a negative hint width
        // counts as 0.
        return hint.isValid() ? std::max(hint.toSize().width(), 0) : DefaultColWidth();
    }
    if (col < 0 || col >= FColCount)
        return 0;
    return FColWidths[static_cast<std::size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width)
{
    if (FModel != nullptr || col < 0 || col >= FColCount)
        return;
    FColWidths[static_cast<std::size_t>(col)] = std::max(width, 0);
    // Widths decide how many columns fit, so the horizontal range changes too.
    UpdateScrollBars();
    viewport()->update();
}

// ------------------------------------------------------------ geometry ----

int TStringGrid::FixedWidth() const
{
    // Each fixed column counts its width plus the grid line after it: one fixed column 64 wide
    // gives 65.
    int width = 0;
    for (int col = 0; col < std::min(FixedCols(), ColCount()); ++col)
        width += ColWidth(col) + GridLineWidth;
    return width;
}

int TStringGrid::FixedHeight() const
{
    // 0 when the grid has no rows; with rows 24 high and a one-pixel line it is 25.
    return std::min(FixedRows(), RowCount()) * (FRowHeight + GridLineWidth);
}

int TStringGrid::TopRow() const
{
    // The vertical scroll value counts data rows scrolled past: value 0 puts row 1 at the top.
    return FixedRows() + verticalScrollBar()->value();
}

void TStringGrid::SetTopRow(int row)
{
    // The scroll bar keeps its value within range, so asking for a row beyond the last full page
    // stops at the furthest scroll.
    verticalScrollBar()->setValue(row - FixedRows());
}

int TStringGrid::LeftCol() const
{
    return FixedCols() + horizontalScrollBar()->value();
}

void TStringGrid::SetLeftCol(int col)
{
    horizontalScrollBar()->setValue(col - FixedCols());
}

int TStringGrid::ColumnX(int col) const
{
    // Fixed columns lie left to right from x 0, whatever the scroll.
    if (col < FixedCols()) {
        int x = 0;
        for (int c = 0; c < col; ++c)
            x += ColWidth(c) + GridLineWidth;
        return x;
    }
    // Columns scrolled off to the left keep their place in the layout, left
    // of the fixed column, so rectangles stay consistent for any column.
    const int left = LeftCol();
    // With the fixed width 65, LeftCol 3 and columns 64 wide, column 5 starts at 65 + 2 × 65 = 195
    // and column 1 at 65 − 2 × 65 = −65.
    int x = FixedWidth();
    for (int c = left; c < col; ++c)
        x += ColWidth(c) + GridLineWidth;
    for (int c = col; c < left; ++c)
        x -= ColWidth(c) + GridLineWidth;
    return x;
}

int TStringGrid::RowY(int row) const
{
    // Rows 24 high with a one-pixel line: with TopRow 10, row 12 starts at 25 + 2 × 25 = 75.
    const int pitch = FRowHeight + GridLineWidth;
    if (row < FixedRows())
        return row * pitch;
    return FixedHeight() + (row - TopRow()) * pitch;
}

int TStringGrid::FullyVisibleRows() const
{
    // Counts only rows that fit wholly below the title row, and at least one so that paging always
    // moves: a viewport 300 high gives (300 − 25) / 25 = 11.
    const int room = viewport()->height() - FixedHeight();
    return std::max(1, room / (FRowHeight + GridLineWidth));
}

int TStringGrid::LastLeftCol() const
{
    // The furthest scroll that still fills the view: the last columns fit
    // exactly, and the last column is never hidden behind a partial one.
    const int room = viewport()->width() - FixedWidth();
    // Starts at the last column and adds columns to its left while they all fit. With 200 pixels
    // of room and columns 64 wide, 65, 130 and 195 fit and 260 does not, so the last three columns
    // form the furthest view. With no scrolling column it still returns FixedCols().
    int left = ColCount() - 1;
    int used = ColWidth(left) + GridLineWidth;
    while (left - 1 >= FixedCols()) {
        const int next = ColWidth(left - 1) + GridLineWidth;
        if (used + next > room)
            break;
        used += next;
        --left;
    }
    return std::max(left, FixedCols());
}

void TStringGrid::UpdateRowHeight()
{
    // Rows never get lower than the classic height, whatever the font.
    FRowHeight = std::max(ClassicRowHeight, fontMetrics().height() + RowTextMargin);
}

void TStringGrid::UpdateScrollBars()
{
    // 100 data rows with 11 fully visible give the range 0..89, so the last row can sit at the
    // bottom of the view.
    const int dataRows = std::max(0, RowCount() - FixedRows());
    const int visibleRows = FullyVisibleRows();
    verticalScrollBar()->setPageStep(visibleRows);
    verticalScrollBar()->setRange(0, std::max(0, dataRows - visibleRows));

    const int lastLeft = LastLeftCol();
    // The page step is the number of columns in the furthest full view; the range ends where
    // LastLeftCol becomes the left column.
    horizontalScrollBar()->setPageStep(std::max(1, ColCount() - lastLeft));
    horizontalScrollBar()->setRange(0, std::max(0, lastLeft - FixedCols()));
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    col = -1;
    row = -1;
    if (x < 0 || y < 0)
        return;

    // Fixed columns are searched from x 0, scrolling ones from LeftCol at the fixed width, as they
    // are laid out; each column's right end includes its grid line.
    int foundCol = -1;
    const int fixedWidth = FixedWidth();
    if (x < fixedWidth) {
        for (int c = 0, left = 0; c < FixedCols() && c < ColCount(); ++c) {
            left += ColWidth(c) + GridLineWidth;
            if (x < left) {
                foundCol = c;
                break;
            }
        }
    } else {
        for (int c = LeftCol(), left = fixedWidth; c < ColCount(); ++c) {
            left += ColWidth(c) + GridLineWidth;
            if (x < left) {
                foundCol = c;
                break;
            }
        }
    }

    const int pitch = FRowHeight + GridLineWidth;
    const int fixedHeight = FixedHeight();
    int foundRow = -1;
    if (y < fixedHeight) {
        // Above the fixed height only the title row lies, found by division.
        foundRow = y / pitch;
    } else {
        // With TopRow 10, y 80 and a fixed height of 25, this gives 10 + 55 / 25 = 12; the sum is
        // made in long long so it cannot overflow before the check.
        const long long candidate = TopRow() + static_cast<long long>((y - fixedHeight) / pitch);
        if (candidate < RowCount())
            foundRow = static_cast<int>(candidate);
    }

    // A point past the last column or row yields -1 for both, never a half-found cell.
    if (foundCol >= 0 && foundRow >= 0) {
        col = foundCol;
        row = foundRow;
    }
}

QRect TStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    // Uses ColumnX and RowY, so a cell scrolled out of view gets coordinates outside the viewport.
    return QRect(ColumnX(col), RowY(row), ColWidth(col), FRowHeight);
}

// ---------------------------------------------------------------- input ----

void TStringGrid::SetRow(int row)
{
    // -1 clears the highlight and the selection model's current index without scrolling.
    if (row == -1) {
        MakeCurrent(-1);
        return;
    }
    if (row < FixedRows() || row >= RowCount())
        return;
    MakeCurrent(row);
    ScrollTo(row);
}

void TStringGrid::ScrollTo(int row)
{
    const int visibleRows = FullyVisibleRows();
    // A row above the view becomes the top; one below becomes the last fully visible row: with 11
    // visible rows and top 10, row 25 makes 15 the top.
    if (row < TopRow())
        SetTopRow(row);
    else if (row >= TopRow() + visibleRows)
        SetTopRow(row - visibleRows + 1);
    viewport()->update();
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    // Other buttons go to the base class and emit no MouseDown.
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // A middle press reports its point but selects nothing.
    if (button != Qt::MiddleButton) {
        int col = -1;
        int row = -1;
        MouseToCell(point.x(), point.y(), col, row);
        // Selecting must not scroll: the handler looks the cell up again at
        // the same point and has to find the row that was clicked, also
        // when it is only partly in view at the bottom.
        if (row >= FixedRows() && row != FRow)
            MakeCurrent(row);
    }
    event->accept();
    // Emitted after the selection, so the handler already finds the clicked row current.
    emit MouseDown(button, event->modifiers(), point.x(), point.y());
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    const int firstRow = FixedRows();
    const int lastRow = RowCount() - 1;
    // The title row counts as no selection.
    const int current = FRow >= firstRow ? FRow : -1;
    // With nothing selected yet, a step starts at the first row in view.
    const int start = current >= 0 ? current : std::min(TopRow(), lastRow);
    int target = -1;

    switch (event->key()) {
    case Qt::Key_Up:
        // From no selection, Up and Down select the start row itself rather than stepping past it.
        target = current >= 0 ? current - 1 : start;
        break;
    case Qt::Key_Down:
        target = current >= 0 ? current + 1 : start;
        break;
    case Qt::Key_PageUp:
        // The page keys move by the fully visible rows; the clamp below stops them at the first or
        // last data row.
        target = start - FullyVisibleRows();
        break;
    case Qt::Key_PageDown:
        target = start + FullyVisibleRows();
        break;
    case Qt::Key_Home:
        target = firstRow;
        break;
    case Qt::Key_End:
        target = lastRow;
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        event->accept();
        return;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        event->accept();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    if (lastRow < firstRow)
        return;  // titles only: nothing to select
    // std::clamp needs firstRow <= lastRow, which the check above ensures. PageDown from row 95,
    // with 11 rows visible and last row 100, lands on 100.
    SetRow(std::clamp(target, firstRow, lastRow));
}

// ---------------------------------------------------------------- layout ----

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    // A new viewport size changes how many rows and columns fit.
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TStringGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The row height follows the font, and with it the scroll ranges.
    if (event->type() == QEvent::FontChange) {
        UpdateRowHeight();
        UpdateScrollBars();
        viewport()->update();
    }
}

void TStringGrid::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // dx and dy are not needed: TopRow and LeftCol read the scroll bars directly, so a repaint
    // draws the new position.
    viewport()->update();
}
