#pragma once

// The string grid's measures and colours, shared by its layout
// (StringGrid.cpp) and its painting (StringGridPainting.cpp); no other
// file includes this.

#include <QColor>
#include <QPalette>

namespace stringgrid {

// Width of the line drawn after every column and below every row.
constexpr int GridLineWidth = 1;
// Room between a cell's left edge and its text, and on the right before the
// text is cut off.
constexpr int TextInsetLeft = 4;
constexpr int TextInsetRight = 2;
// The classic grid row height; larger fonts get their line height plus this
// margin instead.
constexpr int ClassicRowHeight = 24;
constexpr int RowTextMargin = 6;
// A fresh grid shows a small empty table, the classic 5 x 5, so a window
// that never sizes it still shows one.
constexpr int InitialColCount = 5;
constexpr int InitialRowCount = 5;

// The face of a muted cell: half way from the cells' face to the window's,
// so that it reads as set aside in light and in dark colour schemes.
inline QColor MutedFace(const QPalette& colours)
{
    const QColor base = colours.color(QPalette::Base);
    const QColor window = colours.color(QPalette::Window).darker(106);
    return QColor((base.red() + window.red()) / 2, (base.green() + window.green()) / 2,
                  (base.blue() + window.blue()) / 2);
}

} // namespace stringgrid
