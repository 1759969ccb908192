// The string grid: cell storage, geometry under scrolling, mouse and
// keyboard selection, and a report-sized grid of a million rows.

#include "support/ui/StringGrid.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The report's column widths: Id, three RSSI columns, then five wide ones.
const std::vector<int> ReportWidths = {40, 60, 60, 60, 100, 100, 100, 100, 100};

// Nine columns with the report's widths, row 0 holding titles "T0" to "T8", and column 0 holding
// row numbers. The widths sum to 720, and with a one-pixel line after each column the grid is 729
// pixels wide.
void ShapeLikeReport(TStringGrid& grid, int rows)
{
    grid.SetColCount(static_cast<int>(ReportWidths.size()));
    for (int col = 0; col < grid.ColCount(); ++col)
        grid.SetColWidth(col, ReportWidths[static_cast<std::size_t>(col)]);
    grid.SetRowCount(rows);
    for (int col = 0; col < grid.ColCount(); ++col)
        grid.SetCell(col, 0, "T" + std::to_string(col));
    for (int row = 1; row < rows; ++row)
        grid.SetCell(0, row, std::to_string(row));
}

// Left edge of the first column after the fixed Id column.
constexpr int FirstScrollingX = 41;

} // namespace

class StringGridTest : public QObject {
    Q_OBJECT

private slots:
    void cellsAreStoredPerColumnAndRow();
    void rowAndColumnCountsDropAndAddCells();
    void mouseToCellFindsTheCellUnderAPoint_data();
    void mouseToCellFindsTheCellUnderAPoint();
    void fixedCellsStayWhileDataCellsScroll();
    void mousePressReportsAndSelects();
    void clickOnAPartlyVisibleRowSelectsThatRow();
    void keyboardMovesTheSelectionIntoView();
    void millionRowsFillAndPaint();
    void mutedRowsArePaintedSubduedAndDroppedWithTheirRows();
    void tintedRowsKeepTheirFaceUnderSelectionAndMuting();
    void viewOfAModelSharesItsSelection();
};

void StringGridTest::cellsAreStoredPerColumnAndRow()
{
    TStringGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(3);
    const std::vector<std::string> titles = {"Id", "RSSI Av", "", "Serial Number"};
    grid.SetRowCells(0, titles);
    grid.SetCell(0, 1, "17");
    grid.SetCell(3, 1, "AB12");
    const std::string longText(300, 'x');  // longer than one length byte holds
    grid.SetCell(2, 2, longText);
    // Column 1 of row 2 holds bytes that are not valid UTF-8; reading must give back the same
    // bytes.
    grid.SetCell(1, 2, "\xE9t\xE9");  // 8-bit bytes pass through unchanged

    for (int col = 0; col < 4; ++col)
        QCOMPARE(grid.Cell(col, 0), titles[static_cast<std::size_t>(col)]);
    QCOMPARE(grid.Cell(0, 1), std::string("17"));
    QCOMPARE(grid.Cell(1, 1), std::string());
    QCOMPARE(grid.Cell(3, 1), std::string("AB12"));
    QCOMPARE(grid.Cell(2, 2), longText);
    QCOMPARE(grid.Cell(1, 2), std::string("\xE9t\xE9"));

    // Rewriting one cell leaves its neighbours alone, also past a long one.
    grid.SetCell(2, 2, "short");
    grid.SetCell(3, 2, "last");
    grid.SetCell(1, 2, "");
    QCOMPARE(grid.Cell(1, 2), std::string());
    QCOMPARE(grid.Cell(2, 2), std::string("short"));
    QCOMPARE(grid.Cell(3, 2), std::string("last"));

    // A row set in one go: extra texts are ignored, missing ones are empty.
    grid.SetRowCells(1, std::vector<std::string>{"1", "2", "3", "4", "5"});
    QCOMPARE(grid.Cell(3, 1), std::string("4"));
    grid.SetRowCells(1, std::vector<std::string>{"9"});
    QCOMPARE(grid.Cell(0, 1), std::string("9"));
    QCOMPARE(grid.Cell(3, 1), std::string());

    // Readers walk down a column until an empty cell, past the last row.
    QCOMPARE(grid.Cell(0, 3), std::string());
    QCOMPARE(grid.Cell(4, 0), std::string());
    QCOMPARE(grid.Cell(-1, 0), std::string());
    // Writes outside the grid are dropped without growing it, so the counts stay 3 rows by 4
    // columns.
    grid.SetCell(0, 3, "outside");
    grid.SetCell(-1, 1, "outside");
    QCOMPARE(grid.RowCount(), 3);
    QCOMPARE(grid.ColCount(), 4);
}

void StringGridTest::rowAndColumnCountsDropAndAddCells()
{
    TStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(5);
    for (int row = 0; row < 5; ++row)
        grid.SetRowCells(row, std::vector<std::string>{"a" + std::to_string(row),
                                                       "b" + std::to_string(row),
                                                       "c" + std::to_string(row)});
    grid.SetRow(4);

    // Shrinking drops the cells of removed rows. Selected row 4 is among them, so the selection
    // becomes -1.
    grid.SetRowCount(2);
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(grid.Cell(2, 1), std::string("c1"));
    QCOMPARE(grid.Cell(0, 2), std::string());
    QCOMPARE(grid.Row(), -1);  // the selected row went with the others

    // Growing again brings back empty rows, not the dropped texts.
    grid.SetRowCount(4);
    QCOMPARE(grid.Cell(0, 1), std::string("a1"));
    for (int col = 0; col < 3; ++col) {
        QCOMPARE(grid.Cell(col, 2), std::string());
        QCOMPARE(grid.Cell(col, 3), std::string());
    }

    grid.SetColWidth(1, 90);
    // A column removed and added again comes back empty and at the default width; its width of 90
    // is gone.
    grid.SetColCount(1);
    grid.SetColCount(3);
    QCOMPARE(grid.Cell(0, 1), std::string("a1"));
    QCOMPARE(grid.Cell(1, 1), std::string());
    QCOMPARE(grid.Cell(2, 0), std::string());
    QCOMPARE(grid.ColWidth(1), TStringGrid::DefaultColWidth());

    // A negative count is taken as 0.
    grid.SetRowCount(-3);
    QCOMPARE(grid.RowCount(), 0);
    QCOMPARE(grid.Cell(0, 0), std::string());
}

void StringGridTest::mouseToCellFindsTheCellUnderAPoint_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");

    // One row's height plus the one-pixel grid line below it. Row r starts at y = r * pitch in an
    // unscrolled grid.
    const int pitch = TStringGrid().DefaultRowHeight() + 1;
    // Columns span 0-39 (line at 40), 41-100 (line at 101), 102-161 ...;
    // the last one spans 628-727 with its line at 728.
    QTest::newRow("title of Id") << 5 << 3 << 0 << 0;
    // y = pitch - 1 is the last pixel of the title row, line included, and x 110 falls in column
    // 2.
    QTest::newRow("title of column 2") << 110 << pitch - 1 << 2 << 0;
    QTest::newRow("Id cell") << 0 << pitch << 0 << 1;
    // Each column owns the line on its right, so x 40 still belongs to Id.
    QTest::newRow("line right of Id") << 40 << 2 * pitch + 5 << 0 << 2;
    QTest::newRow("first data column") << FirstScrollingX << 2 * pitch + 5 << 1 << 2;
    // x 728 is the line after the last column and y 5 * pitch - 1 is the last pixel of row 4; both
    // still count as the last cell.
    QTest::newRow("last cell") << 728 << 5 * pitch - 1 << 8 << 4;
    // A point outside the grid in either direction gives -1 for both the column and the row, even
    // when the other coordinate is inside.
    QTest::newRow("beyond last column") << 729 << 5 << -1 << -1;
    QTest::newRow("beyond last row") << 50 << 5 * pitch << -1 << -1;
    QTest::newRow("left of the grid") << -1 << 5 << -1 << -1;
}

void StringGridTest::mouseToCellFindsTheCellUnderAPoint()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, col);
    QFETCH(int, row);

    TStringGrid grid;
    ShapeLikeReport(grid, 5);
    // At 900 x 400 the 729-pixel grid and its five rows fit without scrolling, so the expected
    // pixels hold.
    grid.resize(900, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Starting from 99 shows that MouseToCell writes both outputs in every case.
    int foundCol = 99;
    int foundRow = 99;
    grid.MouseToCell(x, y, foundCol, foundRow);
    QCOMPARE(foundCol, col);
    QCOMPARE(foundRow, row);
}

void StringGridTest::fixedCellsStayWhileDataCellsScroll()
{
    TStringGrid grid;
    ShapeLikeReport(grid, 200);
    grid.resize(320, 240);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const int height = grid.DefaultRowHeight();
    const int pitch = height + 1;

    // Unscrolled, the edges follow from the widths and one-pixel lines.
    QCOMPARE(grid.CellRect(0, 0), QRect(0, 0, 40, height));
    // Column 2 starts at 40 + 1 + 60 + 1 = 102.
    QCOMPARE(grid.CellRect(2, 0), QRect(102, 0, 60, height));
    QCOMPARE(grid.CellRect(2, 3), QRect(102, 3 * pitch, 60, height));

    // After this scroll, row 50 sits right under the fixed title row and column 3 right after the
    // fixed Id column, at x 41.
    grid.SetTopRow(50);
    grid.SetLeftCol(3);
    QCOMPARE(grid.TopRow(), 50);
    QCOMPARE(grid.LeftCol(), 3);

    QCOMPARE(grid.CellRect(0, 0), QRect(0, 0, 40, height));
    QCOMPARE(grid.CellRect(0, 50), QRect(0, pitch, 40, height));
    QCOMPARE(grid.CellRect(3, 0), QRect(FirstScrollingX, 0, 60, height));
    // Column 4 follows column 3's 60 pixels and its line, at 41 + 61 = 102; row 51 is the second
    // data row, at 2 * pitch.
    QCOMPARE(grid.CellRect(4, 51), QRect(FirstScrollingX + 61, 2 * pitch, 100, height));
    // Cells scrolled out of view lie outside the data area.
    QVERIFY(grid.CellRect(2, 0).right() < FirstScrollingX);
    QVERIFY(grid.CellRect(3, 49).bottom() < pitch);

    int col = -1;
    int row = -1;
    grid.MouseToCell(5, 5, col, row);
    QCOMPARE(col, 0);
    QCOMPARE(row, 0);
    grid.MouseToCell(FirstScrollingX + 1, 5, col, row);
    QCOMPARE(col, 3);
    QCOMPARE(row, 0);
    grid.MouseToCell(5, pitch + 1, col, row);
    QCOMPARE(col, 0);
    QCOMPARE(row, 50);
    grid.MouseToCell(FirstScrollingX + 61, 2 * pitch, col, row);
    QCOMPARE(col, 4);
    QCOMPARE(row, 51);

    // At the far end the last row and column are wholly in view.
    grid.SetTopRow(1000000);
    grid.SetLeftCol(1000);
    const QRect viewport = grid.viewport()->rect();
    const QRect last = grid.CellRect(8, 199);
    QVERIFY2(viewport.contains(last), "last cell is cut off");
    QVERIFY(grid.CellRect(8, 198).top() >= pitch);
}

void StringGridTest::mousePressReportsAndSelects()
{
    TStringGrid grid;
    ShapeLikeReport(grid, 10);
    grid.resize(900, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // MouseDown is sent for every press with the button, the modifiers and the point in viewport
    // coordinates.
    QSignalSpy spy(&grid, &TStringGrid::MouseDown);
    const QPoint onRow3 = grid.CellRect(4, 3).center();
    const QPoint onRow5 = grid.CellRect(0, 5).center();
    const QPoint onTitle = grid.CellRect(4, 0).center();

    QTest::mousePress(grid.viewport(), Qt::RightButton, Qt::ShiftModifier, onRow3);
    QCOMPARE(spy.count(), 1);
    // takeFirst removes the entry, so the later count includes only presses made afterwards.
    QList<QVariant> args = spy.takeFirst();
    QCOMPARE(args.at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(args.at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(args.at(2).toInt(), onRow3.x());
    QCOMPARE(args.at(3).toInt(), onRow3.y());
    QCOMPARE(grid.Row(), 3);

    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, onRow5);
    QCOMPARE(grid.Row(), 5);
    QCOMPARE(spy.takeFirst().at(0).value<Qt::MouseButton>(), Qt::LeftButton);

    // The middle button and the title row report without selecting.
    QTest::mousePress(grid.viewport(), Qt::MiddleButton, Qt::NoModifier, onRow3);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, onTitle);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).value<Qt::MouseButton>(), Qt::MiddleButton);
    QCOMPARE(grid.Row(), 5);
}

void StringGridTest::clickOnAPartlyVisibleRowSelectsThatRow()
{
    TStringGrid grid;
    ShapeLikeReport(grid, 100);
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Two pixels above the viewport's bottom lies the last, partly visible row, which the next
    // check confirms is cut off.
    const int bottom = grid.viewport()->height() - 2;
    int col = -1;
    int clicked = -1;
    grid.MouseToCell(10, bottom, col, clicked);
    QVERIFY(grid.CellRect(0, clicked).bottom() > bottom);  // really cut off

    // The handler looks the row up again at the same point, so the press
    // must not scroll the grid under the mouse.
    int rowSeenByHandler = -1;
    connect(&grid, &TStringGrid::MouseDown, &grid,
            [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int c = -1;
                grid.MouseToCell(x, y, c, rowSeenByHandler);
            });
    QTest::mousePress(grid.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, bottom));
    QCOMPARE(grid.Row(), clicked);
    QCOMPARE(rowSeenByHandler, clicked);
}

void StringGridTest::keyboardMovesTheSelectionIntoView()
{
    TStringGrid grid;
    ShapeLikeReport(grid, 100);
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The test expects PageDown and PageUp to move by exactly this page step in rows.
    const int page = grid.verticalScrollBar()->pageStep();
    QVERIFY(page > 1);
    auto inView = [&grid](int row) {
        return grid.viewport()->rect().contains(grid.CellRect(1, row));
    };

    // With nothing selected, Down selects the first data row in view, row 1, rather than moving
    // from row 0.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.Row(), 1);  // nothing selected: the first row in view
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.Row(), 2);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    QCOMPARE(grid.Row(), 2 + page);
    QVERIFY(inView(grid.Row()));
    QTest::keyClick(&grid, Qt::Key_End);
    QCOMPARE(grid.Row(), 99);
    QVERIFY(inView(99));
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.Row(), 99);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    QCOMPARE(grid.Row(), 99 - page);
    QVERIFY(inView(grid.Row()));
    // Home selects row 1 and scrolls it to the top.
    QTest::keyClick(&grid, Qt::Key_Home);
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(grid.TopRow(), 1);
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(grid.Row(), 1);  // never onto the title row
}

void StringGridTest::millionRowsFillAndPaint()
{
    const int sensors = 1000000;
    TStringGrid grid;
    grid.SetColCount(9);
    grid.SetRowCount(sensors + 1);
    std::vector<std::string> cells(9);
    // Each row is filled by one SetRowCells call. The other columns get empty strings, and column
    // 4 holds the row number mod 977.
    for (int row = 1; row <= sensors; ++row) {
        cells[0] = std::to_string(row);
        cells[4] = std::to_string(row % 977);
        cells[8] = "SN" + std::to_string(row);
        grid.SetRowCells(row, cells);
    }
    grid.resize(700, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Selecting the row must scroll it into view, because its pixels are read from the grabbed
    // frame below.
    grid.SetRow(654321);
    QCOMPARE(grid.Row(), 654321);
    // Grabbing the viewport paints it, so painting with a million rows is exercised as well.
    const QImage frame = grid.viewport()->grab().toImage();
    QVERIFY(!frame.isNull());

    int col = -1;
    int row = -1;
    const QRect serial = grid.CellRect(4, 654321);
    grid.MouseToCell(serial.x() + 1, serial.y() + 1, col, row);
    QCOMPARE(row, 654321);
    QCOMPARE(grid.Cell(0, row), std::string("654321"));
    QCOMPARE(grid.Cell(4, row), std::to_string(654321 % 977));
    QCOMPARE(grid.Cell(8, sensors), std::string("SN1000000"));
    // The selected row was painted highlighted, its neighbour was not.
    const QColor highlight = grid.palette().color(QPalette::Highlight);
    // One pixel inside the cell's top-left corner is background, so it shows the highlight and not
    // the text.
    QCOMPARE(frame.pixelColor(serial.x() + 1, serial.y() + 1), highlight);
    const QRect above = grid.CellRect(4, 654320);
    QVERIFY(frame.pixelColor(above.x() + 1, above.y() + 1) != highlight);
}

void StringGridTest::mutedRowsArePaintedSubduedAndDroppedWithTheirRows()
{
    TStringGrid grid;
    ShapeLikeReport(grid, 6);
    for (int row = 1; row < 6; ++row)
        grid.SetCell(2, row, "88");
    // Row 4 is muted and unmuted again, the title row's muting and row 99's are ignored, and row 3
    // is both selected and muted.
    grid.SetRowMuted(2, true);
    grid.SetRowMuted(4, true);
    grid.SetRowMuted(4, false);
    grid.SetRowMuted(0, true);
    grid.SetRowMuted(99, true);  // outside: ignored
    QVERIFY(grid.RowMuted(2));
    QVERIFY(!grid.RowMuted(4));
    QVERIFY(!grid.RowMuted(99));
    grid.SetRow(3);
    grid.SetRowMuted(3, true);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QImage frame = grid.viewport()->grab().toImage();
    // The background of a cell, taken near its right edge and clear of its left-aligned text.
    const auto face = [&](int col, int row) {
        const QRect cell = grid.CellRect(col, row);
        return frame.pixelColor(cell.right() - 1, cell.y() + 1);
    };
    // The text of a cell: its darkest pixel.
    const auto ink = [&](int col, int row) {
        const QRect cell = grid.CellRect(col, row);
        int darkest = 256;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x < cell.left() + 20; ++x)
                darkest = std::min(darkest, qGray(frame.pixel(x, y)));
        return darkest;
    };
    const QColor base = grid.palette().color(QPalette::Base);
    QCOMPARE(face(2, 1), base);
    QVERIFY(face(2, 2) != base);
    QCOMPARE(face(2, 4), base);
    // Muted text is lighter than ordinary text, in the data cells and in
    // the row's Id.
    QVERIFY2(ink(2, 2) > ink(2, 1) + 40, "muted text is not lighter");
    QVERIFY2(ink(0, 2) > ink(0, 1) + 40, "muted Id is not lighter");
    // The title row is never muted; the selection still shows on a muted row.
    QCOMPARE(face(2, 0), frame.pixelColor(grid.CellRect(3, 0).right() - 1, 1));
    QCOMPARE(face(2, 3), grid.palette().color(QPalette::Highlight));
    // Selected, a muted row still looks quiet: the same text on the same
    // highlight is drawn otherwise (in italics).
    const QImage mutedSelected = frame.copy(grid.CellRect(2, 3));
    grid.SetRowMuted(3, false);
    const QImage plainSelected = grid.viewport()->grab().toImage().copy(grid.CellRect(2, 3));
    QVERIFY2(mutedSelected != plainSelected, "a selected muted row looks like any selected row");

    // Dropped rows come back unmuted.
    grid.SetRowCount(2);
    QVERIFY(!grid.RowMuted(2));
    grid.SetRowCount(6);
    QVERIFY(!grid.RowMuted(2));
    QVERIFY(!grid.RowMuted(3));
}

void StringGridTest::tintedRowsKeepTheirFaceUnderSelectionAndMuting()
{
    TStringGrid grid;
    ShapeLikeReport(grid, 6);
    for (int row = 1; row < 6; ++row)
        grid.SetCell(2, row, "88");
    const QColor red(255, 205, 205);
    const QColor green(200, 240, 200);
    grid.SetRowTint(1, red);
    grid.SetRowTint(2, green);
    grid.SetRowTint(3, red);
    // An invalid QColor removes the tint.
    grid.SetRowTint(3, QColor());  // taken away
    grid.SetRowTint(4, red);
    grid.SetRowTint(5, green);
    grid.SetRowTint(99, red);  // outside: ignored
    QCOMPARE(grid.RowTint(1), red);
    QCOMPARE(grid.RowTint(2), green);
    QVERIFY(!grid.RowTint(3).isValid());
    QVERIFY(!grid.RowTint(99).isValid());
    grid.SetRow(4);
    grid.SetRowMuted(5, true);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QImage frame = grid.viewport()->grab().toImage();
    const auto face = [&](int col, int row) {
        const QRect cell = grid.CellRect(col, row);
        return frame.pixelColor(cell.right() - 1, cell.y() + 1);
    };
    QCOMPARE(face(2, 1), red);
    QCOMPARE(face(2, 2), green);
    QCOMPARE(face(2, 3), grid.palette().color(QPalette::Base));
    // The Id column stays a header; the selection and muting show over a tint.
    QVERIFY(face(0, 1) != red);
    // The selection's highlight covers row 4's red tint, and the muted row 5 no longer shows its
    // green.
    QCOMPARE(face(2, 4), grid.palette().color(QPalette::Highlight));
    QVERIFY(face(2, 5) != green);

    // Shrinking and growing again drops the tints of the removed rows and keeps row 1's.
    grid.SetRowCount(2);
    grid.SetRowCount(6);
    QVERIFY(!grid.RowTint(2).isValid());
    QCOMPARE(grid.RowTint(1), red);
}

void StringGridTest::viewOfAModelSharesItsSelection()
{
    // Sensors 30, 10, 20; 10 is muted; widths from the header's size hints.
    QStandardItemModel source(3, 2);
    source.setHorizontalHeaderLabels({"Id", "Name"});
    // The grid takes each column's width from the width of the header's size hint.
    source.setHeaderData(0, Qt::Horizontal, QSize(40, 0), Qt::SizeHintRole);
    source.setHeaderData(1, Qt::Horizontal, QSize(120, 0), Qt::SizeHintRole);
    const std::vector<std::pair<int, QString>> sensors = {{30, "gate"}, {10, "yard"}, {20, "mast"}};
    for (int row = 0; row < 3; ++row) {
        source.setData(source.index(row, 0), sensors[static_cast<std::size_t>(row)].first);
        source.setData(source.index(row, 1), sensors[static_cast<std::size_t>(row)].second);
    }
    // Muting comes from MutedRole on the source's column 0. Source row 1 is grid row 2, because
    // the grid's row 0 is the header.
    source.setData(source.index(1, 0), true, TStringGrid::MutedRole);
    QSortFilterProxyModel model;
    model.setSourceModel(&source);
    // One selection model over the proxy, shared by both grids, so the current row is the same in
    // each view.
    QItemSelectionModel selection(&model);

    TStringGrid grid;
    TStringGrid other;
    grid.resize(300, 200);
    grid.SetModel(&model);
    grid.SetSelectionModel(&selection);
    other.SetModel(&model);
    other.SetSelectionModel(&selection);
    QCOMPARE(grid.ColCount(), 2);
    // Three model rows plus the header row.
    QCOMPARE(grid.RowCount(), 4);
    QCOMPARE(grid.Cell(1, 0), std::string("Name"));
    QCOMPARE(grid.Cell(0, 2), std::string("10"));
    QCOMPARE(grid.ColWidth(1), 120);
    QCOMPARE(QList<bool>({grid.RowMuted(1), grid.RowMuted(2), grid.RowMuted(3)}),
             QList<bool>({false, true, false}));
    // Its cells are the model's: the storing setters change nothing.
    grid.SetCell(1, 2, "changed");
    // A model view takes its cells and its row count from the model, so SetCell and SetRowCount
    // are ignored.
    grid.SetRowCount(1);
    QCOMPARE(grid.Cell(1, 2), std::string("yard"));
    QCOMPARE(grid.RowCount(), 4);

    // A click makes the row current for every view of the selection.
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Grid row 3 is model row 2, which is sensor 20.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.CellRect(1, 3).center());
    QCOMPARE(grid.Row(), 3);
    QCOMPARE(other.Row(), 3);
    QCOMPARE(selection.currentIndex().data().toInt(), 20);
    // Sorted, the highlight goes with its row in both.
    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(grid.Cell(0, grid.Row()), std::string("20"));
    QCOMPARE(grid.Row(), 2);
    QCOMPARE(other.Row(), 2);
    // Moved in the other view, it moves in both.
    other.SetRow(1);
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(grid.Cell(0, grid.Row()), std::string("10"));
    // A reset leaves no row current.
    source.clear();
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.Row(), -1);
}

QTEST_MAIN(StringGridTest)
#include "string_grid_test.moc"
