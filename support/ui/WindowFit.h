#pragma once

// A window made wide enough for the columns of its grid that must be seen.

class QWidget;
class TStringGrid;

// Widens window until grid, scrolled as it is, shows its columns up to
// lastColumn whole, as far as the available width of the window's screen
// allows; never narrows it. A window that would then reach beyond the
// screen's right edge moves left.
void WidenToShowColumns(QWidget& window, const TStringGrid& grid, int lastColumn);
