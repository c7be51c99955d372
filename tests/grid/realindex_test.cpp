// Cell access by real row and column, hidden rows and columns included,
// and by the row order from before the last sort.
#include <gtest/gtest.h>

#include "gridutil/zgutil.h"
#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;

// Each test starts from a 5 by 10 grid whose every cell holds its own real "column:row", so any
// read shows which real cell it came from.
class RealIndexes : public ::testing::Test, public GridOnForm {
 protected:
  void SetUp() override {
    grid.SetColCount(5);
    grid.SetRowCount(10);
    for (int c = 0; c < 5; ++c)
      for (int r = 0; r < 10; ++r) grid.SetGridCell(c, r, std::to_string(c) + ":" + std::to_string(r));
  }
};

// Hiding rows 3 and 4 keeps all 10 real rows. Real row 6 moves up two places to display row 4, so
// real and display indexes now differ.
TEST_F(RealIndexes, HiddenRowsAnswerFromWhatTheyKeep) {
  grid.HideRows(3, 4);
  EXPECT_EQ(grid.GetAllRowCount(), 10);
  EXPECT_EQ(grid.GetCellsEx(2, 3), "2:3");
  EXPECT_EQ(grid.GetCellsEx(2, 6), "2:6");  // shown at display row 4
  EXPECT_EQ(grid.GetCellsEx(7, 3), "");     // no such column in the kept row

  // Row 4 is hidden, so "kept" goes only into the hidden row's stored copy. Display row 4 shows
  // "shown", and "kept" returns only after UnHideRowsAll.
  grid.SetCellsEx(2, 4, "kept");
  grid.SetCellsEx(2, 6, "shown");
  EXPECT_EQ(grid.GetGridCell(2, 4), "shown");
  grid.SetWideCellsEx(1, 3, u"\u00e9t\u00e9");
  EXPECT_EQ(grid.GetWideCellsEx(1, 3), u"\u00e9t\u00e9");
  grid.SetAllFloats(0, 3, 2.5);
  EXPECT_DOUBLE_EQ(grid.GetAllFloats(0, 3), 2.5);

  grid.UnHideRowsAll();
  EXPECT_EQ(grid.GetGridCell(2, 4), "kept");
  EXPECT_EQ(grid.GetGridCell(2, 6), "shown");
  EXPECT_EQ(grid.GetWideCells(1, 3), u"\u00e9t\u00e9");
}

// Objects attached to a row, or to a hidden row, stay with that row's real index through the hide
// and the unhide.
TEST_F(RealIndexes, ObjectsOfHiddenRowsComeBackWithTheRow) {
  TObject a, b;
  grid.SetObjectsEx(1, 2, &a);
  grid.HideRows(2, 3);
  EXPECT_EQ(grid.GetObjectsEx(1, 2), &a);
  EXPECT_EQ(grid.GetObjectsEx(1, 3), nullptr);
  grid.SetObjectsEx(1, 3, &b);
  EXPECT_EQ(grid.GetObjectsEx(1, 3), &b);
  grid.SetObjectsEx(4, 2, nullptr);  // nothing to clear: nothing is created
  EXPECT_EQ(grid.GetObjectsEx(4, 2), nullptr);

  grid.UnHideRowsAll();
  EXPECT_EQ(grid.GetObjectEx(1, 2), &a);
  EXPECT_EQ(grid.GetObjectEx(1, 3), &b);
}

// Row 3 was hidden while the grid had 5 columns. Widening to 7 must still let columns 5 and 6 of
// that hidden row take writes, while column 7 stays out of range.
TEST_F(RealIndexes, ARowHiddenBeforeColumnsWereAddedKeepsWhatIsWrittenIntoThem) {
  TObject a;
  grid.HideRows(3, 3);
  grid.SetColCount(7);
  grid.SetCellsEx(6, 3, "new");
  grid.SetObjectsEx(5, 3, &a);
  grid.SetCellsEx(7, 3, "no such column");
  EXPECT_EQ(grid.GetCellsEx(6, 3), "new");
  EXPECT_EQ(grid.GetObjectsEx(5, 3), &a);
  EXPECT_EQ(grid.GetCellsEx(7, 3), "");

  grid.UnHideRowsAll();
  EXPECT_EQ(grid.GetGridCell(6, 3), "new");
  EXPECT_EQ(grid.GetObjectEx(5, 3), &a);
  EXPECT_EQ(grid.GetGridCell(4, 3), "4:3");
}

// Rows 10 and -1 lie outside 0..9, so the writes neither grow the grid nor store anything.
TEST_F(RealIndexes, WritesOutsideTheGridAreDropped) {
  grid.SetCellsEx(1, 10, "x");
  grid.SetCellsEx(1, -1, "x");
  EXPECT_EQ(grid.RowCount(), 10);
  EXPECT_EQ(grid.GetCellsEx(1, 10), "");
}

TEST_F(RealIndexes, HiddenColumnsKeepTheirWidthAndCount) {
  grid.SetColWidths(1, 40);
  grid.SetColWidths(2, 50);
  grid.HideColumn(1);
  EXPECT_EQ(grid.GetAllColCount(), 5);
  EXPECT_EQ(grid.GetAllColWidths(1), 40);
  EXPECT_EQ(grid.GetAllColWidths(2), 50);

  // A width set on the hidden column 1 is kept and shows only once the column is unhidden.
  grid.SetAllColWidths(1, 33);
  grid.SetAllColWidths(3, 44);
  EXPECT_EQ(grid.ColWidths(2), 44);  // real column 3 shows at display column 2
  EXPECT_EQ(grid.GetCellsEx(1, 5), "1:5");
  grid.UnHideColumn(1);
  EXPECT_EQ(grid.ColWidths(1), 33);
  EXPECT_EQ(grid.ColWidths(3), 44);
}

// Sorting "c","a","b" in rows 1..3 gives the order a,b,c. That maps old row 1 to row 3, old row 2
// to row 1 and old row 3 to row 2.
TEST_F(RealIndexes, RowsByTheirPlaceBeforeTheSort) {
  Column(1, {"c", "a", "b"});  // rows 1..3
  EXPECT_EQ(grid.UnSortedRowIndex(2), 2);  // nothing sorted yet
  grid.SortSettings()->AutoFormat = false;
  grid.SortSettings()->Column = 1;
  grid.QSort();
  ASSERT_EQ(Texts(1), (std::vector<std::string>{"a", "b", "c"}));

  // Row 1 held "c" before the sort and now shows at row 3.
  EXPECT_EQ(grid.UnSortedRowIndex(1), 3);
  EXPECT_EQ(grid.SortedRowIndex(3), 1);
  // Row 0 lies outside the sorted rows 1..3 and maps to itself.
  EXPECT_EQ(grid.SortedRowIndex(0), 0);
  EXPECT_EQ(grid.GetUnSortedCell(1, 1), "c");
  // An index beyond the cross-reference comes back as its count, not as a row.
  EXPECT_EQ(grid.UnSortedRowIndex(9), grid.SortXRef()->Count());
  // Old row 2 held "a", which now shows at row 1, so the write lands there.
  grid.SetUnSortedCell(1, 2, "A");
  EXPECT_EQ(grid.GetGridCell(1, 1), "A");
  grid.SetUnSortedCell(1, 9, "lost");  // not in the cross-reference
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"A", "b", "c"}));
}

}  // namespace
