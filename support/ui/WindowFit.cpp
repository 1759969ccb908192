// A window widened for the columns of its grid.

#include "support/ui/WindowFit.h"

#include "support/ui/StringGrid.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void WidenToShowColumns(QWidget& window, const TStringGrid& grid, int lastColumn)
{
    const QRect cell = grid.CellRect(lastColumn, 0);
    if (cell.isEmpty())
        return;
    // The grid line after the column belongs to it.
    const int missing = cell.x() + cell.width() + 1 - grid.viewport()->width();
    if (missing <= 0)
        return;
    const QRect screen = window.screen()->availableGeometry();
    const int frame = window.frameGeometry().width() - window.width();
    const int width = std::min(window.width() + missing, screen.width() - frame);
    if (width <= window.width())
        return;
    window.resize(width, window.height());
    const QRect outer = window.frameGeometry();
    if (outer.right() > screen.right())
        window.move(std::max(screen.left(), screen.right() + 1 - outer.width()), window.y());
}
