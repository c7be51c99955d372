// Automatic sizing of columns, rows and cells, the per-cell selection test
// and the selection as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;

class AutoSizing : public ::testing::Test, public GridOnForm {
 protected:
  AutoSizing() {
    grid.SetColCount(4);
    grid.SetRowCount(4);
    grid.SetGridLineWidth(1);
  }
  // Width and height of a text in the grid's body font.
  int TextWidth(const char* text, TFont* font = nullptr) {
    grid.Canvas()->SetFont(font ? *font : *grid.Font());
    return grid.Canvas()->TextWidth(text);
  }
  int LineHeight() {
    grid.Canvas()->SetFont(*grid.Font());
    return grid.Canvas()->TextHeight("gh");
  }
};

TEST_F(AutoSizing, AColumnFitsItsWidestCellAndGrowOnlyNeverNarrowsIt) {
  grid.SetGridCell(1, 0, "id");
  grid.SetGridCell(1, 2, "a much wider text");
  grid.SetGridCell(1, 3, "short");
  // Grid lines 2 x (1 + 1), the text with its margins on both sides, one more margin.
  const int fitted = 4 + TextWidth("a much wider text") + 2 * 2 + 2;
  grid.AutoSizeCol(1);
  EXPECT_EQ(grid.ColWidths(1), fitted);

  grid.SetGridCell(1, 2, "tiny");
  grid.SizeToWidth(1, true);
  EXPECT_EQ(grid.ColWidths(1), fitted);
  grid.AutoSizeCol(1);
  EXPECT_EQ(grid.ColWidths(1), 4 + TextWidth("short") + 6);

  grid.SetGridCell(1, 2, "a much wider text");
  grid.SizeToWidth(1, true);
  EXPECT_EQ(grid.ColWidths(1), fitted);
}

TEST_F(AutoSizing, EmptyCellsTakeTheirMarginsAndATurnedEmptyCellIsMeasuredTurned) {
  grid.AutoSizeCol(2);
  EXPECT_EQ(grid.ColWidths(2), 4 + 2 * 2 + 2);
  grid.SetRotated(2, 2, 90);
  const int turned = grid.GetCellTextSize(2, 2, false).X;
  EXPECT_GT(turned, 2 * 2);
  grid.AutoSizeCol(2);
  EXPECT_EQ(grid.ColWidths(2), 4 + turned + 2);
}

TEST_F(AutoSizing, CellsCoveredByAHorizontalMergeDoNotWidenTheirColumn) {
  grid.SetGridCell(1, 1, "a text wide enough to span two columns");
  grid.MergeCells(1, 1, 2, 1);
  grid.SetGridCell(2, 2, "x");
  grid.AutoSizeCol(2);
  EXPECT_EQ(grid.ColWidths(2), 4 + TextWidth("x") + 6);
}

TEST_F(AutoSizing, ARowFitsItsTallestCellAndCheckBoxesTakeTheDefaultHeight) {
  grid.Props().Multilinecells = true;
  grid.SetGridCell(1, 1, "one\ntwo\nthree");
  grid.AutoSizeRow(1);
  // Lines with top and bottom margins, 2 x grid line, one more margin.
  EXPECT_EQ(grid.RowHeights(1), 3 * LineHeight() + 2 * 2 + 2 + 2);

  grid.SetGridCell(2, 2, "x");
  grid.SetRowHeights(2, 200);
  grid.SizeToHeight(2, true);
  EXPECT_EQ(grid.RowHeights(2), 200);
  grid.AutoSizeRow(2);
  EXPECT_EQ(grid.RowHeights(2), LineHeight() + 4 + 2 + 2);

  grid.AddCheckBox(3, 2, true, false);
  grid.AutoSizeRow(2);
  EXPECT_EQ(grid.RowHeights(2), grid.DefaultRowHeight() + 2 + 2);
}

// A wrapped text is measured in its column's width whether or not its row
// is scrolled into view.
TEST_F(AutoSizing, RowsOutOfViewWrapTheirTextAsRowsInView) {
  grid.SetRowCount(200);
  grid.SetWordWrap(true);
  grid.SetColWidths(1, 120);
  const char* text = "a few words that wrap over lines in a column";
  grid.SetGridCell(1, 2, text);
  grid.SetGridCell(1, 150, text);
  ASSERT_TRUE(grid.CellRect(1, 150).IsEmpty()) << "row 150 lies out of view";
  const TPoint inView = grid.GetCellTextSize(1, 2, true);
  EXPECT_EQ(grid.GetCellTextSize(1, 150, true), inView);
  EXPECT_GT(inView.Y, LineHeight() + 4) << "the text takes more than one line";
  grid.AutoSizeRows(false, 0);
  EXPECT_EQ(grid.RowHeights(150), grid.RowHeights(2));
}

// A hidden column's text is measured in its own width and look, not in the
// column now shown in its place.
TEST_F(AutoSizing, AHiddenColumnsTextIsMeasuredInItsOwnColumn) {
  grid.SetColCount(5);
  grid.SetWordWrap(true);
  grid.SetColWidths(2, 80);
  grid.SetColWidths(3, 200);
  grid.SetGridCell(2, 1, "a few words that wrap over lines in a column");
  std::vector<int> asked;
  grid.OnGetAlignment = [&](TObject*, int, int col, TAlignment&, TVAlignment&) { asked.push_back(col); };
  const TPoint shown = grid.GetCellTextSize(2, 1, true);
  grid.HideColumn(2);
  asked.clear();
  EXPECT_EQ(grid.GetCellTextSize(2, 1, true), shown);
  EXPECT_EQ(asked, std::vector<int>{2}) << "the look is asked for the hidden column";
}

TEST_F(AutoSizing, LoadedGridsKeepTheirMinimumSizes) {
  grid.XYOffset = {0, 0};
  grid.SetDefaultRowHeight(30);
  grid.AutoSizeCol(2);
  EXPECT_EQ(grid.ColWidths(2), 4) << "no limits before loading";
  grid.SetDefaultRowHeight(30);
  grid.BeginLoading();
  grid.FinishLoading();
  grid.AutoSizeCol(2);
  EXPECT_EQ(grid.ColWidths(2), 10);
  grid.AutoSizeRow(2);
  EXPECT_EQ(grid.RowHeights(2), 30);
  grid.SetDefaultRowHeight(5);
  grid.SetGridCell(1, 1, "x");
  grid.AutoSizeCells(false, 0, 0);
  EXPECT_EQ(grid.ColWidths(2), 10);
  EXPECT_EQ(grid.RowHeights(2), 30) << "the default height when loading finished is the minimum";
}

TEST_F(AutoSizing, ColumnsAndRowsOfTheBodyAreSizedWithWhatIsToSpare) {
  grid.SetGridCell(0, 1, "a long row header");
  grid.SetGridCell(1, 1, "abc");
  grid.SetGridCell(2, 1, "abcdef");
  const int header = grid.ColWidths(0);
  grid.SetAutoSizeP(true);
  EXPECT_EQ(grid.ColWidths(0), header) << "fixed columns are left";
  EXPECT_EQ(grid.ColWidths(1), 4 + TextWidth("abc") + 6 + 10);
  EXPECT_EQ(grid.ColWidths(2), 4 + TextWidth("abcdef") + 6 + 10);
  grid.AutoSizeColumns(true, 0);
  EXPECT_EQ(grid.ColWidths(0), 4 + TextWidth("a long row header", grid.FixedFont()) + 6);

  // Without word wrap rows are sized by their lines.
  grid.SetWordWrap(false);
  grid.Props().Multilinecells = true;
  grid.SetGridCell(2, 2, "1\r\n2");
  grid.AutoSizeRows(false, 3);
  const int th = LineHeight();
  EXPECT_EQ(grid.RowHeights(2), (th + th / 8) * 2 + 3);
  EXPECT_EQ(grid.RowHeights(1), (th + th / 8) + 3);
  grid.SetWordWrap(true);
  grid.AutoSizeRows(false, 0);
  EXPECT_EQ(grid.RowHeights(3), LineHeight() + 4 + 2 + 2);
}

// Sized by lines, a text merged over rows is shared out over the rows of
// its area, each taking its part rounded up; a taller cell of its own still
// decides a row.
TEST_F(AutoSizing, ATextMergedOverRowsSharesItsLinesOutOverThem) {
  struct Case {
    const char* merged;
    int rows;
    const char* besideInSecondRow;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"1\r\n2\r\n3\r\n4", 2, "", {2, 2}},
      {"1\r\n2\r\n3", 2, "", {2, 2}},
      {"1\r\n2\r\n3", 2, "a\r\nb\r\nc", {2, 3}},
      {"1\r\n2\r\n3\r\n4\r\n5", 3, "", {2, 2, 2}},
      {"1\r\n2", 3, "", {1, 1, 1}},
  };
  grid.SetWordWrap(false);
  grid.Props().Multilinecells = true;
  const int th = LineHeight();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    grid.Clear();
    grid.SplitCells(1, 1);
    grid.SetGridCell(1, 1, c.merged);
    grid.SetGridCell(2, 2, c.besideInSecondRow);
    grid.MergeCells(1, 1, 1, c.rows);
    grid.AutoSizeRows(false, 0);
    for (int k = 0; k < c.rows; ++k)
      EXPECT_EQ(grid.RowHeights(1 + k), (th + th / 8) * c.lines[k]) << "case " << i << ", row " << 1 + k;
  }
}

TEST_F(AutoSizing, CellSizingNarrowsColumnsButOnlyGrowsRows) {
  grid.SetColWidths(1, 300);
  grid.SetRowHeights(1, 100);
  grid.SetRowHeights(2, 1);
  grid.SetGridCell(1, 1, "abc");
  grid.SetGridCell(1, 2, "ab");
  grid.AutoSizeCells(false, 5, 1);
  EXPECT_EQ(grid.ColWidths(1), TextWidth("abc") + 4 + 5 + 2);
  EXPECT_EQ(grid.RowHeights(1), 100);
  EXPECT_EQ(grid.RowHeights(2), LineHeight() + 4 + 1 + 2);
}

// A zoomed grid paints its text larger: columns and rows sized to their
// contents fit that text; sizing the cells keeps to the grid's own font.
TEST_F(AutoSizing, ZoomedColumnsAndRowsFitTheZoomedText) {
  grid.Font()->SetName("DejaVu Sans");  // a face of every size
  grid.SetGridCell(1, 1, "a fairly long text");
  grid.Zoom(6);
  TFont zoomed;
  zoomed.Assign(*grid.Font());
  zoomed.SetSize(grid.Font()->Size() + 6);
  grid.AutoSizeCol(1);
  EXPECT_EQ(grid.ColWidths(1), 4 + TextWidth("a fairly long text", &zoomed) + 6);
  grid.AutoSizeRow(1);
  grid.Canvas()->SetFont(zoomed);
  EXPECT_EQ(grid.RowHeights(1), grid.Canvas()->TextHeight("gh") + 4 + 2 + 2);
  grid.SetColWidths(1, 1);
  grid.AutoSizeCells(false, 0, 0);
  EXPECT_EQ(grid.ColWidths(1), TextWidth("a fairly long text") + 4 + 2);
}

// With a column hidden, a row is measured by the pictures of the columns
// it shows: the last real column's counts, the hidden column's does not.
TEST_F(AutoSizing, RowsMeasureThePicturesOfTheShownColumns) {
  grid.CreateBitmap(3, 1, false, haLeft, vaTop)->SetSize(8, 60);
  grid.CreateBitmap(1, 2, false, haLeft, vaTop)->SetSize(8, 60);
  grid.HideColumn(1);
  const int plain = LineHeight() + 4 + 2 + 2;
  grid.AutoSizeRow(1);
  EXPECT_GE(grid.RowHeights(1), 60);
  grid.AutoSizeRow(2);
  EXPECT_EQ(grid.RowHeights(2), plain);
  grid.SetRowHeights(1, 5);
  grid.AutoSizeCells(false, 0, 0);
  EXPECT_GE(grid.RowHeights(1), 60);
  EXPECT_EQ(grid.RowHeights(2), plain);
}

// A merge in a hidden column does not stand for the column shown in its
// place: the shown column's cells are measured.
TEST_F(AutoSizing, MergesOfAHiddenColumnLeaveTheShownColumnMeasured) {
  grid.SetGridCell(2, 2, "a much wider text");
  grid.CreateBitmap(2, 0, false, haLeft, vaTop)->SetSize(8, 60);
  grid.MergeCells(0, 2, 2, 1);
  grid.MergeCells(1, 0, 1, 2);
  grid.HideColumn(1);
  grid.AutoSizeCol(1);
  EXPECT_EQ(grid.ColWidths(1), 4 + TextWidth("a much wider text") + 6);
  grid.AutoSizeRow(0);
  EXPECT_GE(grid.RowHeights(0), 60);
  grid.SetColWidths(1, 5);
  grid.SetRowHeights(0, 5);
  grid.AutoSizeCells(true, 0, 0);
  EXPECT_GT(grid.ColWidths(1), TextWidth("a much wider text"));
  EXPECT_GE(grid.RowHeights(0), 60);
}

class Selecting : public ::testing::Test, public GridOnForm {
 protected:
  Selecting() {
    grid.SetColCount(3);
    grid.SetRowCount(5);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c) grid.SetGridCell(c, r, std::string(1, char('a' + c)) + std::to_string(r));
  }
};

TEST_F(Selecting, RichTextCellsAreCopiedAsPlainText) {
  grid.SetGridCell(1, 1, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b bold\\b0  words}");
  grid.SetSelection({1, 1, 2, 2});
  EXPECT_EQ(grid.SelectedText(), "bold words\tc1\r\nb2\tc2");
}

TEST_F(Selecting, DisjunctRowsGiveTheFlaggedRowsInOrder) {
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.SetSelection({1, 2, 2, 2});
  EXPECT_EQ(grid.SelectedText(), "");
  grid.SetRowSelect(3, true);
  grid.SetRowSelect(1, true);
  EXPECT_EQ(grid.SelectedText(), "b1\tc1\r\nb3\tc3");
  EXPECT_TRUE(grid.IsSelected(1, 3));
  EXPECT_FALSE(grid.IsSelected(1, 2)) << "the selection rectangle does not count";
  EXPECT_FALSE(grid.IsSelected(0, 3)) << "fixed columns are never selected";

  // Persistent flags belong to real rows: hiding a row moves them along.
  grid.MouseActions()->RowSelectPersistent = true;
  grid.HideRow(2);
  grid.SetSelection({1, 2, 2, 2});
  EXPECT_TRUE(grid.IsSelected(1, 2)) << "display row 2 is real row 3";
  EXPECT_EQ(grid.SelectedText(), "b1\tc1\r\nb3\tc3");
}

// A drop pastes the dragged text: cells holding a line break or a TAB, or
// starting with a double quote, come back whole and as they were.
TEST_F(Selecting, CellsThatWouldSplitOrLoseQuotesComeBackWholeWhenPasted) {
  const std::vector<std::string> texts{"x\ny", "t\tu", "\"a", "b\"", "\"q\"\"r\"", "p\r\nq"};
  grid.SetColCount(7);
  for (int c = 1; c <= 6; ++c) grid.SetGridCell(c, 1, texts[c - 1]);
  grid.SetSelection({1, 1, 6, 1});
  grid.SetOptions(grid.Options() | goEditing);
  EXPECT_EQ(grid.PasteText(1, 3, grid.SelectedText()), 6);
  EXPECT_EQ(grid.GetGridCell(1, 4), "b4") << "nothing spills into the next row";
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(grid.GetGridCell(c, 3), texts[c - 1]) << "column " << c;
  EXPECT_EQ(grid.GetGridCell(6, 3), "p\nq") << "a CR LF comes back as its LF, as a copy gives it";
}

// The selection covers shown columns: a hidden column's text is not part
// of it, the columns after it are.
TEST_F(Selecting, HiddenColumnsAreLeftOutOfTheSelectedText) {
  grid.HideColumn(1);
  grid.SetSelection({1, 1, 1, 2});
  EXPECT_EQ(grid.SelectedText(), "c1\r\nc2");
  grid.SetOptions(grid.Options() | goRowSelect);
  grid.DragDropSettings()->OleEntireRows = true;
  grid.SetSelection({1, 3, 1, 3});
  EXPECT_EQ(grid.SelectedText(), "a3\tc3");
}

TEST_F(Selecting, TheRectangleCountsOutsideTheFixedCells) {
  grid.SetSelection({1, 1, 2, 3});
  EXPECT_TRUE(grid.IsSelected(2, 3));
  EXPECT_FALSE(grid.IsSelected(2, 4));
  grid.SetFixedCols(2);
  EXPECT_FALSE(grid.IsSelected(1, 1));
}

}  // namespace
