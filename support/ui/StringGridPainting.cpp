// The string grid's painting: the cells, the fixed row of titles with the
// sort mark, the grid lines, the highlight and the muted rows.

#include "support/ui/StringGrid.h"

#include "support/ui/LocalText.h"
#include "support/ui/PackedRows.h"
#include "support/ui/StringGridLook.h"

#include <QAbstractItemModel>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>

#include <algorithm>

using namespace stringgrid;
using packedrows::SplitRow;

// Lays out the cells in view, then paints each cell that the dirty area touches through PaintCell.
// Fixed columns and rows come first, starting at the origin. Scrolled ones start at LeftCol and
// TopRow right after them and stop once past the viewport's edge, so a cell partly out of view is
// still drawn.
void TStringGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setFont(font());

    const int viewWidth = viewport()->width();
    const int viewHeight = viewport()->height();
    // Each row takes its height plus one grid line: with the classic height of 24, each listed row
    // starts 25 pixels below the one before it.
    const int pitch = FRowHeight + GridLineWidth;

    // Columns in view with their left edges, fixed ones first.
    std::vector<std::pair<int, int>> columns;
    int x = 0;
    for (int col = 0; col < std::min(FixedCols(), ColCount()); ++col) {
        columns.emplace_back(col, x);
        x += ColWidth(col) + GridLineWidth;
    }
    for (int col = LeftCol(); col < ColCount() && x < viewWidth; ++col) {
        columns.emplace_back(col, x);
        x += ColWidth(col) + GridLineWidth;
    }

    std::vector<std::pair<int, int>> rows;
    int y = 0;
    for (int row = 0; row < std::min(FixedRows(), RowCount()); ++row, y += pitch)
        rows.emplace_back(row, y);
    for (int row = TopRow(); row < RowCount() && y < viewHeight; ++row, y += pitch)
        rows.emplace_back(row, y);

    for (const auto& [row, top] : rows) {
        // Rows wholly outside the repaint area are skipped before their text is split or fetched.
        if (top > area.bottom() || top + pitch <= area.top())
            continue;
        std::vector<std::string_view> texts;
        // Without a model, the row's stored string is split once by SplitRow into ColCount pieces,
        // which each column then indexes. With a model, each cell's text is fetched separately.
        if (FModel == nullptr)
            texts = SplitRow(FRows[static_cast<std::size_t>(row)], ColCount());
        for (const auto& [col, left] : columns) {
            const QRect rect(left, top, ColWidth(col), FRowHeight);
            // The test rectangle is widened by the grid line because PaintCell also draws the
            // lines to the right of and below the cell. A cell must be repainted when only those
            // lines are dirty.
            if (!rect.adjusted(0, 0, GridLineWidth, GridLineWidth).intersects(area))
                continue;
            if (FModel == nullptr) {
                PaintCell(painter, rect, col, row, texts[static_cast<std::size_t>(col)]);
            } else {
                // Cell's result is held in a local string so that the view passed to PaintCell
                // stays valid for the call.
                const std::string text = Cell(col, row);
                PaintCell(painter, rect, col, row, text);
            }
        }
    }
}

void TStringGrid::SetSortMark(int col, bool ascending)
{
    // Setting the mark it already has does not repaint. Any change repaints the whole viewport,
    // since the old and the new marked column may both be in view.
    if (col == FSortMarkCol && ascending == FSortMarkAscending)
        return;
    FSortMarkCol = col;
    FSortMarkAscending = ascending;
    viewport()->update();
}

void TStringGrid::PaintCell(QPainter& painter, const QRect& rect, int col, int row,
                            std::string_view text) const
{
    const QPalette& colours = palette();
    // Selection covers the whole row FRow but never fixed cells, and muting applies only to rows
    // below the fixed ones. In the branches below, fixed wins first, then selection, then muting,
    // and a valid row tint comes last.
    const bool fixed = col < FixedCols() || row < FixedRows();
    const bool selected = !fixed && row == FRow;
    const bool muted = row >= FixedRows() && RowMuted(row);

    QColor face = colours.color(QPalette::Base);
    QColor ink = colours.color(QPalette::Text);
    if (fixed) {
        face = colours.color(QPalette::Button);
        // A fixed-column cell of a muted row keeps the button face but takes the muted ink.
        ink = colours.color(muted ? QPalette::PlaceholderText : QPalette::ButtonText);
    } else if (selected) {
        face = colours.color(QPalette::Highlight);
        ink = colours.color(QPalette::HighlightedText);
    } else if (muted) {
        face = MutedFace(colours);
        ink = colours.color(QPalette::PlaceholderText);
    } else if (const QColor tint = RowTint(row); tint.isValid()) {
        face = tint;
        // Readable on the tint whatever the palette's text colour.
        ink = tint.lightness() > 128 ? QColor(Qt::black) : QColor(Qt::white);
    }
    painter.fillRect(rect, face);

    // Cells too small for two distinct edges get no raised edge.
    if (fixed && rect.width() > 1 && rect.height() > 1) {
        // A raised edge so the headers read as buttons, as the users know
        // them from the grids of their other tools.
        painter.setPen(colours.color(QPalette::Light));
        painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
        painter.setPen(colours.color(QPalette::Midlight).darker(108));
        painter.drawLine(rect.left() + 1, rect.bottom(), rect.right(), rect.bottom());
        painter.drawLine(rect.right(), rect.top() + 1, rect.right(), rect.bottom());
    }

    if (!text.empty()) {
        painter.save();
        painter.setPen(ink);
        // Muted rows are in italics as well: the highlight of a selected
        // row covers their colour, and not everyone tells the colours apart.
        if (muted) {
            QFont italic = painter.font();
            italic.setItalic(true);
            painter.setFont(italic);
        }
        // The text is inset 4 pixels on the left and 2 on the right, drawn on one line and centred
        // vertically.
        const QRect textRect = rect.adjusted(TextInsetLeft, 0, -TextInsetRight, 0);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         FromLocal(text));
        painter.restore();
    }

    // Only title cells of row 0 wider and taller than 12 pixels get the mark. For a cell at left
    // 100, width 80 and top 0, x is 140 and the triangle spans 136 to 144 across and 2 to 6 down.
    // It points up for ascending and down for descending.
    if (row == 0 && col == FSortMarkCol && rect.width() > 12 && rect.height() > 12) {
        // Centred above the title, where it takes no room from the text.
        const qreal half = 4;
        const qreal height = 4;
        const qreal x = rect.left() + rect.width() / 2.0;
        const qreal top = rect.top() + 2;
        QPolygonF mark;
        if (FSortMarkAscending)
            mark << QPointF(x - half, top + height) << QPointF(x + half, top + height) << QPointF(x, top);
        else
            mark << QPointF(x - half, top) << QPointF(x + half, top) << QPointF(x, top + height);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPolygon(mark);
        painter.restore();
    }

    // The grid line right of and below the cell.
    const QColor line = fixed ? colours.color(QPalette::Mid)
                              : colours.color(QPalette::Midlight).darker(112);
    // lineX and lineY lie just past the cell's right and bottom edges, in the gap paintEvent left
    // between cells. Each line is one pixel longer, so the two lines meet at the corner.
    const int lineX = rect.left() + rect.width();
    const int lineY = rect.top() + rect.height();
    painter.fillRect(lineX, rect.top(), GridLineWidth, rect.height() + GridLineWidth, line);
    painter.fillRect(rect.left(), lineY, rect.width() + GridLineWidth, GridLineWidth, line);
}

