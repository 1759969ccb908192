#include "outputs/ReportPrint.h"

#include "testing/RecordingPrintSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::TDrawCall;
using testsupport::TRecordingPrintSurface;

namespace {

const std::vector<int> ReportWidths = {40, 60, 60, 60, 100, 100, 100, 100, 100};

// The title row and sensors sensor rows; a sensor's Id cell is "S<row>",
// its other cells "c<col>r<row>".
TPrintTable Table(int sensors)
{
    TPrintTable table;
    table.ColumnWidths = ReportWidths;
    std::vector<std::string> titles;
    for (std::size_t col = 0; col < ReportWidths.size(); ++col)
        titles.push_back("T" + std::to_string(col));
    table.Rows.push_back(titles);
    for (int row = 1; row <= sensors; ++row) {
        std::vector<std::string> cells{"S" + std::to_string(row)};
        for (std::size_t col = 1; col < ReportWidths.size(); ++col)
            cells.push_back("c" + std::to_string(col) + "r" + std::to_string(row));
        table.Rows.push_back(cells);
    }
    return table;
}

TPrintJob Job(TPageOrder order = TPageOrder::LastPageFirst, int copies = 1)
{
    TPrintJob job;
    job.TitleLine = "/data/site.crf  08:00:00 03/Mar/04 to 16:00:00 03/Mar/04";
    job.TimeStamp = "14:05 03/Mar/04";
    job.Copies = copies;
    job.Order = order;
    return job;
}

// The footer text of a page, "" when it has none.
std::string Footer(const std::vector<TDrawCall>& page)
{
    for (const TDrawCall& call : page) {
        if (call.What == TDrawCall::Text && call.Content.rfind("Page  ", 0) == 0)
            return call.Content;
    }
    return {};
}

// The Id-column texts of a page's boxes from top to bottom, with their tops.
std::vector<std::pair<int, std::string>> IdColumn(const std::vector<TDrawCall>& page, int left)
{
    std::vector<std::pair<int, std::string>> cells;
    for (const TDrawCall& call : page) {
        if (call.What == TDrawCall::Text && call.X == left + 3
            && call.Content.rfind("Page", 0) != 0)
            cells.emplace_back(call.Y - 1, call.Content);
    }
    return cells;
}

int Boxes(const std::vector<TDrawCall>& page)
{
    return static_cast<int>(std::count_if(page.begin(), page.end(), [](const TDrawCall& call) {
        return call.What == TDrawCall::Box;
    }));
}

// Stands in for the progress window: showing it for a copy clears the
// request; the request is made at a chosen moment.
struct TFakeProgress : TPrintProgress {
    int AbortAtPageStart = 0;  // page number (1-based) whose drawing sees a request
    int AbortAfterPage = 0;    // a request while this page is handed over
    bool Requested = false;
    std::vector<std::string> Log;

    void CopyStarting(int copy, int copies) override
    {
        Requested = false;
        Log.push_back("copy " + std::to_string(copy) + " of " + std::to_string(copies));
    }
    void PageStarting(int copy, int, int page, int total, int rowsThrough, int rowCount) override
    {
        Log.push_back("page " + std::to_string(page) + "/" + std::to_string(total) + " copy "
                      + std::to_string(copy) + " rows to " + std::to_string(rowsThrough) + "/"
                      + std::to_string(rowCount));
        if (page == AbortAtPageStart)
            Requested = true;
    }
    bool AbortRequested() override { return Requested; }
    void PageDone(int page) override
    {
        if (page == AbortAfterPage)
            Requested = true;
    }
    void CopyFinished() override { Log.push_back("closed"); }
};

} // namespace

TEST(ReportPrintLayout, WorkedExampleOfAPrintableArea)
{
    const TPrintLayout layout = ComputePrintLayout(4800, 6800, 92, ReportWidths, 121);
    EXPECT_EQ(layout.LineHeight, 101);
    EXPECT_EQ(layout.LeftMargin, 240);
    EXPECT_EQ(layout.TopMargin, 340);
    EXPECT_EQ(layout.TableTop, 1148);
    EXPECT_EQ(layout.RowsPerPage, 50);
    EXPECT_EQ(layout.ScreenWidthSum, 720);
    EXPECT_DOUBLE_EQ(layout.XScale, 6.0);
    EXPECT_EQ(layout.TotalPages, 3);
    ASSERT_EQ(layout.ColumnLeft.size(), 9u);
    EXPECT_EQ(layout.ColumnLeft[0], 240);
    EXPECT_EQ(layout.ColumnRight[0], 480);
    EXPECT_EQ(layout.ColumnLeft[1], 486);
    EXPECT_EQ(layout.ColumnRight[1], 846);
    EXPECT_EQ(layout.ColumnLeft[8], 4008);
    EXPECT_EQ(layout.ColumnRight[8], 4608);
    // Each column starts one scaled grid line after the previous one ends.
    for (std::size_t col = 1; col < 9; ++col)
        EXPECT_EQ(layout.ColumnLeft[col], layout.ColumnRight[col - 1] + 6) << col;
}

TEST(ReportPrintLayout, PageCountsAtTheEdgesOfAPage)
{
    // {rows including the title row, pages}
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {50, 1}, {51, 2}, {100, 2},
                                                    {101, 3}, {121, 3}, {10001, 201}};
    for (const auto& [rows, pages] : cases)
        EXPECT_EQ(ComputePrintLayout(4800, 6800, 92, ReportWidths, rows).TotalPages, pages) << rows;
}

TEST(ReportPrintLayout, NearestTakesHalvesToTheEvenNeighbour)
{
    EXPECT_EQ(NearestInt(2.5), 2);
    EXPECT_EQ(NearestInt(3.5), 4);
    EXPECT_EQ(NearestInt(-2.5), -2);
    EXPECT_EQ(NearestInt(2.51), 3);
    // 1.1 x 95 = 104.5 lands on 104 (or 105 if the product is not exactly
    // halfway): either way the rows of a page follow from LineHeight.
    const TPrintLayout layout = ComputePrintLayout(4800, 6800, 95, ReportWidths, 1);
    EXPECT_EQ(layout.RowsPerPage,
              (6800 - 340 - 8 * layout.LineHeight) / layout.LineHeight - 5);
}

TEST(ReportPrintLayout, NoRoomOrNoWidthIsAnErrorNotADivisionByZero)
{
    // A page too small for eight lines above the table and five below.
    EXPECT_THROW(ComputePrintLayout(4800, 1300, 92, ReportWidths, 10), EPrintLayoutError);
    EXPECT_THROW(ComputePrintLayout(4800, 6800, 0, ReportWidths, 10), EPrintLayoutError);
    EXPECT_THROW(ComputePrintLayout(4800, 6800, 92, {0, 0, 0}, 10), EPrintLayoutError);
    EXPECT_THROW(ComputePrintLayout(4800, 6800, 92, {}, 10), EPrintLayoutError);

    // Nothing reaches the printer then, not even an empty job.
    TRecordingPrintSurface tiny(480, 680, 92);
    EXPECT_THROW(PrintReport(tiny, Table(3), Job()), EPrintLayoutError);
    EXPECT_TRUE(tiny.Calls.empty());
    try {
        ComputePrintLayout(480, 680, 92, ReportWidths, 4);
    } catch (const EPrintLayoutError& error) {
        EXPECT_NE(std::string(error.what()).find("no room"), std::string::npos) << error.what();
    }
}

TEST(ReportPrint, ThreePagesLastFirstWithTitlesRepeatedAbove)
{
    TRecordingPrintSurface surface;
    EXPECT_EQ(PrintReport(surface, Table(120), Job()), TPrintOutcome::Printed);

    EXPECT_EQ(surface.Count(TDrawCall::BeginDoc), 1);
    EXPECT_EQ(surface.Count(TDrawCall::EndDoc), 1);
    EXPECT_EQ(surface.Count(TDrawCall::NewPage), 2);  // no blank page after the last
    EXPECT_EQ(surface.Calls.back().What, TDrawCall::EndDoc);
    const auto pages = surface.Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Footer(pages[0]), "Page  3  of  3");
    EXPECT_EQ(Footer(pages[1]), "Page  2  of  3");
    EXPECT_EQ(Footer(pages[2]), "Page  1  of  3");

    // Page 1: titles in slot 0 at TableTop, sensors 1..49 below.
    const auto first = IdColumn(pages[2], 240);
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first[0], std::make_pair(1148, std::string("T0")));
    EXPECT_EQ(first[1], std::make_pair(1148 + 101, std::string("S1")));
    EXPECT_EQ(first[49], std::make_pair(1148 + 49 * 101, std::string("S49")));
    // Page 2: titles one line above the table, then rows 50..99.
    const auto second = IdColumn(pages[1], 240);
    ASSERT_EQ(second.size(), 51u);
    EXPECT_EQ(second[0], std::make_pair(1148 - 101, std::string("T0")));
    EXPECT_EQ(second[1], std::make_pair(1148, std::string("S50")));
    EXPECT_EQ(second[50].second, "S99");
    // Page 3: titles and rows 100..120.
    const auto third = IdColumn(pages[0], 240);
    ASSERT_EQ(third.size(), 22u);
    EXPECT_EQ(third[0].second, "T0");
    EXPECT_EQ(third[21], std::make_pair(1148 + 20 * 101, std::string("S120")));
    // Nine boxes a row.
    EXPECT_EQ(Boxes(pages[2]), 50 * 9);
    EXPECT_EQ(Boxes(pages[1]), 51 * 9);
    EXPECT_EQ(Boxes(pages[0]), 22 * 9);
}

TEST(ReportPrint, BoxesAndCellTextSitOnTheColumnEdges)
{
    TRecordingPrintSurface surface;
    PrintReport(surface, Table(1), Job());
    const auto page = surface.Pages().at(0);
    std::vector<TDrawCall> boxes;
    for (const TDrawCall& call : page) {
        if (call.What == TDrawCall::Box)
            boxes.push_back(call);
    }
    ASSERT_EQ(boxes.size(), 18u);
    // The sensor row, second slot.
    const TDrawCall& id = boxes[9];
    EXPECT_EQ(std::vector<int>({id.X, id.Y, id.Right, id.Bottom}),
              std::vector<int>({240, 1249, 480, 1350}));
    const TDrawCall& last = boxes[17];
    EXPECT_EQ(std::vector<int>({last.X, last.Y, last.Right, last.Bottom}),
              std::vector<int>({4008, 1249, 4608, 1350}));
    // Each box is followed by its text at +3, +1 in the regular font.
    const auto text = std::find_if(page.begin(), page.end(), [](const TDrawCall& call) {
        return call.What == TDrawCall::Text && call.Content == "c8r1";
    });
    ASSERT_NE(text, page.end());
    EXPECT_EQ(text->X, 4011);
    EXPECT_EQ(text->Y, 1250);
    EXPECT_EQ(text->Font, RegularPrintFont());
}

TEST(ReportPrint, HeaderAndFooterPlacesAndFonts)
{
    TRecordingPrintSurface surface(4800, 6800, 92, 40);
    const TPrintJob job = Job();
    PrintReport(surface, Table(0), job);
    const auto pages = surface.Pages();
    ASSERT_EQ(pages.size(), 1u);
    std::vector<TDrawCall> texts;
    for (const TDrawCall& call : pages[0]) {
        if (call.What == TDrawCall::Text)
            texts.push_back(call);
    }
    ASSERT_EQ(texts.size(), 2u + 9u + 1u);  // title line, stamp, titles, footer
    const TPrintFont boldUnderlined{"Times New Roman", 10, true, true};
    EXPECT_EQ(texts[0].Content, job.TitleLine);
    EXPECT_EQ(std::make_pair(texts[0].X, texts[0].Y), std::make_pair(240, 0));
    EXPECT_EQ(texts[0].Font, boldUnderlined);
    EXPECT_EQ(texts[1].Content, job.TimeStamp);
    EXPECT_EQ(texts[1].X, 4800 - 15 * 40 - 10);
    EXPECT_EQ(texts[1].Y, 0);
    EXPECT_EQ(texts[1].Font, boldUnderlined);
    const TDrawCall& footer = texts.back();
    EXPECT_EQ(footer.Content, "Page  1  of  1");
    EXPECT_EQ(footer.X, 2400 - 14 * 40 / 2);
    EXPECT_EQ(footer.Y, 6800 - 75);
    EXPECT_EQ(footer.Font, (TPrintFont{"Times New Roman", 10, false, true}));
}

TEST(ReportPrint, OneRowMoreThanAPageGivesASecondPageWithTitlesAndOneSensor)
{
    // 49 sensors and the titles fill the 50 slots of one page exactly.
    TRecordingPrintSurface full;
    PrintReport(full, Table(49), Job(TPageOrder::ReadingOrder));
    EXPECT_EQ(full.Pages().size(), 1u);

    TRecordingPrintSurface surface;
    PrintReport(surface, Table(50), Job(TPageOrder::ReadingOrder));
    const auto pages = surface.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Footer(pages[0]), "Page  1  of  2");
    EXPECT_EQ(Footer(pages[1]), "Page  2  of  2");
    const auto second = IdColumn(pages[1], 240);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], std::make_pair(1148 - 101, std::string("T0")));
    EXPECT_EQ(second[1], std::make_pair(1148, std::string("S50")));
}

TEST(ReportPrint, ReadingOrderAndAChosenPageRange)
{
    TRecordingPrintSurface surface;
    PrintReport(surface, Table(120), Job(TPageOrder::ReadingOrder));
    auto pages = surface.Pages();
    ASSERT_EQ(pages.size(), 3u);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(Footer(pages[page]), PrintFooterText(page + 1, 3));

    // Pages 2 to 5 of 3: pages 2 and 3, numbered of the whole report.
    TRecordingPrintSurface range;
    TPrintJob job = Job(TPageOrder::LastPageFirst);
    job.FromPage = 2;
    job.ToPage = 5;
    PrintReport(range, Table(120), job);
    pages = range.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Footer(pages[0]), "Page  3  of  3");
    EXPECT_EQ(Footer(pages[1]), "Page  2  of  3");
}

TEST(ReportPrint, RowsWithoutAnIdAreLeftBlank)
{
    TPrintTable table = Table(3);
    table.Rows[2][0].clear();
    TRecordingPrintSurface surface;
    PrintReport(surface, table, Job());
    const auto ids = IdColumn(surface.Pages().at(0), 240);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[1], std::make_pair(1148 + 101, std::string("S1")));
    // Slot 2 stays empty; row 3 keeps its own slot.
    EXPECT_EQ(ids[2], std::make_pair(1148 + 3 * 101, std::string("S3")));
}

TEST(ReportPrint, EachCopyIsAJobOfItsOwn)
{
    TRecordingPrintSurface surface;
    TFakeProgress progress;
    EXPECT_EQ(PrintReport(surface, Table(60), Job(TPageOrder::LastPageFirst, 2), &progress),
              TPrintOutcome::Printed);
    EXPECT_EQ(surface.Count(TDrawCall::BeginDoc), 2);
    EXPECT_EQ(surface.Count(TDrawCall::EndDoc), 2);
    EXPECT_EQ(surface.Count(TDrawCall::NewPage), 2);
    const auto pages = surface.Pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(Boxes(pages[0]), Boxes(pages[2]));
    EXPECT_EQ(Footer(pages[2]), "Page  2  of  2");
    const std::vector<std::string> expected = {
        "copy 1 of 2", "page 2/2 copy 1 rows to 61/61", "page 1/2 copy 1 rows to 50/61", "closed",
        "copy 2 of 2", "page 2/2 copy 2 rows to 61/61", "page 1/2 copy 2 rows to 50/61", "closed"};
    EXPECT_EQ(progress.Log, expected);

    TRecordingPrintSurface none;
    PrintReport(none, Table(60), Job(TPageOrder::LastPageFirst, 0));
    EXPECT_TRUE(none.Calls.empty());
}

TEST(ReportPrint, AbortCancelsTheJobAfterThePagesRowsAndEndsThePrinting)
{
    TRecordingPrintSurface surface;
    TFakeProgress progress;
    progress.AbortAtPageStart = 2;  // clicked while page 2 (printed second) is drawn
    EXPECT_EQ(PrintReport(surface, Table(120), Job(TPageOrder::LastPageFirst, 2), &progress),
              TPrintOutcome::Aborted);
    EXPECT_EQ(surface.Count(TDrawCall::BeginDoc), 1);
    EXPECT_EQ(surface.Count(TDrawCall::AbortDoc), 1);
    EXPECT_EQ(surface.Count(TDrawCall::EndDoc), 0);
    EXPECT_EQ(surface.Calls.back().What, TDrawCall::AbortDoc);
    const auto pages = surface.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Footer(pages[0]), "Page  3  of  3");
    // The aborted page got its rows but no footer.
    EXPECT_EQ(Boxes(pages[1]), 51 * 9);
    EXPECT_EQ(Footer(pages[1]), "");
    EXPECT_EQ(progress.Log.back(), "closed");

    // A new print starts with the request cleared.
    TRecordingPrintSurface again;
    progress.AbortAtPageStart = 0;
    EXPECT_EQ(PrintReport(again, Table(120), Job(), &progress), TPrintOutcome::Printed);
    EXPECT_EQ(again.Pages().size(), 3u);
}

TEST(ReportPrint, AbortDuringTheLastPageOfACopyLetsTheNextCopyPrint)
{
    TRecordingPrintSurface surface;
    TFakeProgress progress;
    progress.AbortAfterPage = 1;  // page 1 is the last to leave the printer
    EXPECT_EQ(PrintReport(surface, Table(120), Job(TPageOrder::LastPageFirst, 2), &progress),
              TPrintOutcome::Printed);
    EXPECT_EQ(surface.Count(TDrawCall::EndDoc), 2);
    EXPECT_EQ(surface.Count(TDrawCall::AbortDoc), 0);
    EXPECT_EQ(surface.Pages().size(), 6u);
}

TEST(ReportPrint, TableOfTheReportColumnsAndRows)
{
    TSensorSummaryRecord first;
    first.SensorID = 9;
    first.Transmissions = 2;
    first.RSSITotal = 101;
    TSensorSummaryRecord second = first;
    second.SensorID = 10;
    second.SerialNumber = "4711";
    const TGridColumnDefinitions columns = BuildColumnDefinitions(900);
    const TPrintTable table = ReportPrintTable(columns, {&second, &first});
    EXPECT_EQ(table.ColumnWidths, ReportWidths);
    ASSERT_EQ(table.Rows.size(), 3u);
    EXPECT_EQ(table.Rows[0][5], "Gaps > 900Secs");
    const auto cells = ReportRowCells(second);
    EXPECT_EQ(table.Rows[1], std::vector<std::string>(cells.begin(), cells.end()));
    EXPECT_EQ(table.Rows[1][8], "4711");
    EXPECT_EQ(table.Rows[2][0], "9");
}

TEST(ReportPrint, TitleLineTimeStampAndFooterTexts)
{
    const TFormatSettings settings = DefaultFormatSettings();
    EXPECT_EQ(PrintTimeStamp(EncodeDateTime(2004, 3, 3, 14, 5, 9), settings), "14:05 03/Mar/04");
    TFormatSettings dotted = settings;
    dotted.DateSeparator = '.';
    dotted.TimeSeparator = '.';
    EXPECT_EQ(PrintTimeStamp(EncodeDateTime(2026, 12, 1, 9, 7), dotted), "09.07 01.Dec.26");
    EXPECT_EQ(PrintFooterText(12, 201), "Page  12  of  201");
}

TEST(ReportPrintLayout, ColumnsWidenToTheirTextAndTheRestShareThePage)
{
    // Texts that fit leave the edges as they are.
    const TPrintLayout plain = ComputePrintLayout(4800, 6800, 92, ReportWidths, 121);
    std::vector<int> fitting(ReportWidths.size(), 200);
    const TPrintLayout same = ComputePrintLayout(4800, 6800, 92, ReportWidths, 121, fitting);
    EXPECT_EQ(same.ColumnLeft, plain.ColumnLeft);
    EXPECT_EQ(same.ColumnRight, plain.ColumnRight);

    // A title 700 pixels wide in a column of 600 (the case of "TXint Max
    // (Secs)" at a real print font) and one of 300 in a column of 240.
    std::vector<int> needed = fitting;
    needed[7] = 700;
    needed[0] = 300;
    const TPrintLayout fitted = ComputePrintLayout(4800, 6800, 92, ReportWidths, 121, needed);
    for (std::size_t col = 0; col < needed.size(); ++col) {
        EXPECT_GE(fitted.ColumnRight[col] - fitted.ColumnLeft[col], needed[col]) << col;
        if (col > 0) {
            EXPECT_EQ(fitted.ColumnLeft[col], fitted.ColumnRight[col - 1] + 6) << col;
        }
    }
    EXPECT_EQ(fitted.ColumnRight[7] - fitted.ColumnLeft[7], 700);
    EXPECT_EQ(fitted.ColumnLeft[0], plain.ColumnLeft[0]);
    // The table keeps its width, give or take the rounding of the columns.
    EXPECT_NEAR(fitted.ColumnRight[8], plain.ColumnRight[8], 9);
    // The others keep their proportions: the 100s stay twice the 40.
    EXPECT_NEAR(fitted.ColumnRight[4] - fitted.ColumnLeft[4],
                fitted.ColumnRight[5] - fitted.ColumnLeft[5], 1);

    // The widths a table needs: its widest text and the two insets.
    TRecordingPrintSurface surface;
    TPrintTable table = Table(3);
    table.Rows[2][8] = "a much longer serial number";
    table.Rows[0][4] = "Transmissions";
    const std::vector<int> widths = NeededColumnWidths(surface, table);
    ASSERT_EQ(widths.size(), 9u);
    EXPECT_EQ(widths[8], 27 * 40 + 6);
    EXPECT_EQ(widths[4], static_cast<int>(std::string("Transmissions").size()) * 40 + 6);
}

TEST(ReportPrint, APageRangePastTheLastPageStartsNoJob)
{
    TRecordingPrintSurface surface;
    TPrintJob job = Job(TPageOrder::LastPageFirst);
    // Left from a longer report: pages 4 to 6 of a report of 3.
    job.FromPage = 4;
    job.ToPage = 6;
    try {
        PrintReport(surface, Table(120), job);
        ADD_FAILURE() << "an empty job was printed";
    } catch (const EPrintLayoutError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Nothing was printed: pages 4 to 6 were asked for, and the report has 3 pages");
    }
    EXPECT_TRUE(surface.Calls.empty());
}

TEST(ReportPrint, ASecondTitleLineStandsUnderTheFirstOnEveryPage)
{
    TRecordingPrintSurface surface(4800, 6800, 92, 40);
    TPrintJob job = Job(TPageOrder::ReadingOrder);
    job.SecondTitleLine = "B: /data/after.crf  08:00:00 04/Mar/04 to 12:00:00 04/Mar/04";
    PrintReport(surface, Table(60), job);
    const auto pages = surface.Pages();
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        const auto second = std::find_if(page.begin(), page.end(), [&job](const TDrawCall& call) {
            return call.What == TDrawCall::Text && call.Content == job.SecondTitleLine;
        });
        ASSERT_NE(second, page.end());
        // One line height (Nearest(1.1 x 92) = 101) below the first.
        EXPECT_EQ(std::make_pair(second->X, second->Y), std::make_pair(240, 101));
        EXPECT_EQ(second->Font, (TPrintFont{"Times New Roman", 10, true, true}));
    }
}

TEST(ReportPrint, NotesWrapUnderTheTitleLinesOfTheFirstPage)
{
    // 4800 pixels wide, 240 margins, 40 a character: 108 characters a line.
    std::string longNote;
    for (int word = 0; word < 30; ++word)
        longNote += (word > 0 ? " " : "") + std::string("word") + std::to_string(word) + "xx";
    const std::vector<std::string> notes = {"In A 4, in B 4, in both 3.", longNote};
    // Notes text of a page in order, and the top of its first box.
    const auto notesOf = [](const std::vector<TDrawCall>& page, std::vector<int>& tops, int& tableTop) {
        std::string text;
        tops.clear();
        tableTop = -1;
        for (const TDrawCall& call : page) {
            if (call.What == TDrawCall::Box && tableTop < 0)
                tableTop = call.Y;
            if (call.What == TDrawCall::Text && call.Y >= 202 && call.Y < 1148 && call.X == 240
                && call.Content.rfind("T", 0) != 0 && call.Content.rfind("S", 0) != 0) {
                EXPECT_LE(call.Content.size(), 108u) << call.Content;
                EXPECT_EQ(call.Font, RegularPrintFont());
                text += (text.empty() ? "" : " ") + call.Content;
                tops.push_back(call.Y);
            }
        }
        return text;
    };
    for (const bool underNotes : {false, true}) {
        SCOPED_TRACE(underNotes);
        TRecordingPrintSurface surface;
        TPrintJob job = Job(TPageOrder::ReadingOrder);
        job.NoteLines = notes;
        job.TableUnderNotes = underNotes;
        PrintReport(surface, Table(60), job);
        const auto pages = surface.Pages();
        ASSERT_EQ(pages.size(), 2u);
        std::vector<int> tops;
        int tableTop = 0;
        EXPECT_EQ(notesOf(pages[0], tops, tableTop), notes[0] + " " + longNote);
        // One note line, then the long one in three, line under line.
        EXPECT_EQ(tops, std::vector<int>({202, 303, 404, 505}));
        // The report's band, or right under the notes (ending at 606) and
        // the line later pages repeat the titles in (643 to 744).
        EXPECT_EQ(tableTop, underNotes ? 744 : 1148);
        EXPECT_EQ(notesOf(pages[1], tops, tableTop), "");
    }
    // More notes than the band holds: the lines that fit above the titles.
    TRecordingPrintSurface surface;
    TPrintJob job = Job();
    job.NoteLines = std::vector<std::string>(9, "note");
    job.TableUnderNotes = true;
    PrintReport(surface, Table(1), job);
    std::vector<int> tops;
    int tableTop = 0;
    EXPECT_EQ(notesOf(surface.Pages().at(0), tops, tableTop), "note note note note note note note note");
    EXPECT_EQ(tableTop, 1148);
}
