// Hidden rows and columns, the index mapping, removals around hidden rows,
// the hidden selection, the save range and the column order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/standardcontrols.h"
#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;
using modeltesting::Ints;
using Strings = std::vector<std::string>;

class HiddenRows : public ::testing::Test, public GridOnForm {
 protected:
  void SetUp() override {
    grid.SetRowCount(10);
    NumberRows(1);
  }
};

TEST_F(HiddenRows, MapBetweenDisplayAndRealIndexes) {
  grid.SetRowHeights(5, 40);
  grid.HideRow(3);
  grid.HideRow(5);
  EXPECT_EQ(grid.RowCount(), 8);
  EXPECT_EQ(grid.TotalRowCount(), 10);
  EXPECT_EQ(grid.RemapRow(6), 4);
  EXPECT_EQ(grid.RemapRowInv(4), 6);
  EXPECT_EQ(grid.RemapRowInv(3), 4);
  EXPECT_EQ(grid.RemapRowInv(-1), -1);
  EXPECT_EQ(grid.GetGridCell(1, 4), "6");
  EXPECT_TRUE(grid.IsHiddenRow(5));
  EXPECT_EQ(grid.HiddenRow(5)->Get(1), "5");

  grid.UnHideRowsAll();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(grid.RowHeights(5), 40);
  EXPECT_EQ(grid.NumHiddenRows(), 0);
}

TEST_F(HiddenRows, HidingARangeAroundAHiddenRowKeepsTheListOrdered) {
  grid.HideRow(6);
  grid.HideRows(5, 8);
  ASSERT_EQ(grid.NumHiddenRows(), 4);
  for (int r = 5; r <= 8; ++r) EXPECT_EQ(grid.HiddenRow(r)->Get(1), std::to_string(r));
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "9"}));

  grid.UnHideRows(4, 8);  // row 4 is shown: nothing happens
  EXPECT_EQ(grid.NumHiddenRows(), 4);
  grid.UnHideRows(5, 8);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(HiddenRows, AHiddenListAndTheOnePassRestoreWorkBehindRowsHiddenBefore) {
  grid.HideRows(2, 3);
  grid.HideRowList(Ints({1, 3, 7, 8}));  // 3 is hidden already
  EXPECT_EQ(AllTexts(1), (Strings{"0", "4", "5", "6", "9"}));
  for (int r : {1, 2, 3, 7, 8}) EXPECT_TRUE(grid.IsHiddenRow(r)) << r;

  grid.UnHideRowList();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

// Rows hidden in passes, one by one, read and changed while hidden, all come
// back in their places with their texts and heights.
TEST_F(HiddenRows, RowsHiddenInPassesComeBackAsTheyWereLeft) {
  grid.SetRowHeights(3, 30);
  grid.SetRowHeights(7, 35);
  grid.HideRowList(Ints({2, 3, 5}));
  grid.HideRowList(Ints({7}));
  grid.HideRow(8);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "4", "6", "9"}));
  EXPECT_EQ(grid.HiddenRow(3)->Get(1), "3");
  EXPECT_EQ(grid.HiddenRow(4), nullptr);
  grid.SetCellsEx(1, 5, "five");
  EXPECT_EQ(grid.GetCellsEx(1, 7), "7");
  EXPECT_EQ(grid.GetCellsEx(1, 2), "2");

  grid.UnHideRowList();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "five", "6", "7", "8", "9"}));
  EXPECT_EQ(grid.RowHeights(3), 30);
  EXPECT_EQ(grid.RowHeights(7), 35);
  EXPECT_EQ(grid.RowHeights(2), grid.DefaultRowHeight());

  // Hidden in one pass and shown again untouched.
  grid.HideRowList(Ints({1, 3, 4}));
  EXPECT_EQ(AllTexts(1), (Strings{"0", "2", "five", "6", "7", "8", "9"}));
  grid.UnHideRowList();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "five", "6", "7", "8", "9"}));
  EXPECT_EQ(grid.RowHeights(3), 30);
}

// Columns empty in every row, or only in the rows hidden, cost the hiding
// nothing; their cells are still there to read and write while hidden.
TEST_F(HiddenRows, ColumnsEmptyInTheHiddenRowsComeBackAsTheyWere) {
  for (int r : {0, 4, 6}) grid.SetGridCell(2, r, "s" + std::to_string(r));
  grid.SetGridCell(3, 7, "h7");
  grid.HideRowList(Ints({2, 3, 5}));
  ASSERT_EQ(grid.HiddenRow(3)->Count(), grid.StoredColCount());
  EXPECT_EQ(grid.HiddenRow(3)->Get(3), "");
  grid.HideRowList(Ints({7}));  // brings cells into a column empty so far
  EXPECT_EQ(grid.HiddenRow(7)->Get(3), "h7");
  EXPECT_EQ(grid.GetCellsEx(3, 2), "");
  grid.SetCellsEx(3, 5, "x5");
  grid.SetCellsEx(4, 2, "y2");

  grid.UnHideRowList();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(AllTexts(2), (Strings{"s0", "", "", "", "s4", "", "s6", "", "", ""}));
  EXPECT_EQ(AllTexts(3), (Strings{"", "", "", "", "", "x5", "", "h7", "", ""}));
  EXPECT_EQ(AllTexts(4), (Strings{"", "", "y2", "", "", "", "", "", "", ""}));

  // Hidden in one pass and shown again untouched: cells of the shown rows
  // and of the hidden ones meet again in their places.
  grid.HideRowList(Ints({1, 5, 7}));
  EXPECT_EQ(AllTexts(3), (Strings{"", "", "", "", "", "", ""}));
  EXPECT_EQ(AllTexts(4), (Strings{"", "y2", "", "", "", "", ""}));
  grid.UnHideRowList();
  EXPECT_EQ(AllTexts(3), (Strings{"", "", "", "", "", "x5", "", "h7", "", ""}));
  EXPECT_EQ(AllTexts(4), (Strings{"", "", "y2", "", "", "", "", "", "", ""}));
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(HiddenRows, RemovalsRenumberHiddenRowsByTheRealIndexOfTheRowsThatLeave) {
  grid.HideRow(3);
  grid.HideRow(7);
  // Display rows 2..4 are real rows 2, 4 and 5: real rows 3 and 7 stay hidden
  // and become 2 and 4.
  grid.RemoveRows(2, 3);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "6", "8", "9"}));
  grid.UnHideRowsAll();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "3", "6", "7", "8", "9"}));

  grid.HideRow(2);
  grid.HideRowsEx(5, 6);  // hides 5 and 6 without renumbering the hidden row 2
  EXPECT_TRUE(grid.IsHiddenRow(2));
  grid.UnHideRowsAll();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "3", "6", "7", "8", "9"}));
}

TEST_F(HiddenRows, InsertedRowsLeaveHiddenRowsBetweenTheRowsTheyWereHiddenBetween) {
  grid.HideRow(3);
  grid.HideRow(7);
  grid.InsertRows(2, 2);
  grid.InsertRows(5, 1);  // before the shown row 4, so behind the hidden row 3
  grid.UnHideRowsAll();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "", "", "2", "3", "", "4", "5", "6", "7", "8", "9"}));
}

// A row hidden behind a shown row comes back behind it wherever a move or
// a sort has put that row.
TEST_F(HiddenRows, MovedAndSortedRowsTakeTheRowsHiddenBehindThemAlong) {
  const struct {
    const char* name;
    std::function<void(TVudUvizidIzed&)> move;
    Strings shown;
  } cases[] = {
      {"move down", [](TVudUvizidIzed& g) { g.MoveRow(2, 6); }, {"0", "1", "4", "5", "6", "7", "2", "3", "8", "9"}},
      {"move up", [](TVudUvizidIzed& g) { g.MoveRow(6, 1); }, {"0", "7", "1", "2", "3", "4", "5", "6", "8", "9"}},
      {"move the row before", [](TVudUvizidIzed& g) { g.MoveRow(3, 1); }, {"0", "4", "1", "2", "3", "5", "6", "7", "8", "9"}},
      {"sort", [](TVudUvizidIzed& g) { g.QSort(); }, {"0", "9", "8", "7", "6", "5", "4", "2", "3", "1"}},
      {"exchange sort", [](TVudUvizidIzed& g) { g.SortByColumn(1); }, {"0", "9", "8", "7", "6", "5", "4", "2", "3", "1"}},
      {"sort and unsort", [](TVudUvizidIzed& g) { g.QSort(), g.QUnSort(); }, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"the sort's exchange", [](TVudUvizidIzed& g) { g.SortSwapRows(2, 6); }, {"0", "1", "7", "4", "5", "6", "2", "3", "8", "9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm form(nullptr);
    TVudUvizidIzed g(&form);
    g.SetRowCount(10);
    for (int r = 0; r < 10; ++r) g.SetGridCell(1, r, std::to_string(r));
    g.SortSettings()->Column = 1;
    g.SortSettings()->Direction = sdDescending;
    g.HideRow(3);  // behind row 2
    c.move(g);
    g.UnHideRowsAll();
    Strings texts;
    for (int r = 0; r < g.RowCount(); ++r) texts.push_back(g.GetGridCell(1, r));
    EXPECT_EQ(texts, c.shown);
  }
}

// An area merged over rows 2 .. 4 (columns 1 and 2) keeps to its shown rows
// while some of them are hidden: it is drawn over them alone, its covered
// cells name its base, and a write through one lands in the base. With its
// base hidden its shown rows stand alone. Shown again, the area is whole.
TEST(HiddenRowsInAMergedArea, TheAreaKeepsToItsShownRowsAndComesBackWhole) {
  using Step = std::function<void(TVudUvizidIzed&)>;
  const auto hide = [](int real) -> Step { return [real](TVudUvizidIzed& g) { g.HideRow(real); }; };
  const auto show = [](int real) -> Step { return [real](TVudUvizidIzed& g) { g.UnHideRow(real); }; };
  // The rows are copied: an initializer list's values end with the call.
  const auto hideList = [](std::initializer_list<int> rows) -> Step {
    return [rows = std::vector<int>(rows)](TVudUvizidIzed& g) {
      TIntList list(0, 0);
      for (int row : rows) list.Insert(list.Count(), row);
      g.HideRowList(list);
    };
  };
  const Step showList = [](TVudUvizidIzed& g) { g.UnHideRowList(); };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a middle row", {hide(3), show(3)}},
      {"the base row", {hide(2), show(2)}},
      {"the last row", {hide(4), show(4)}},
      {"two rows in one pass", {hideList({3, 4}), showList}},
      {"base and last row in one pass", {hideList({2, 4}), showList}},
      {"the whole area", {[](TVudUvizidIzed& g) { g.HideRows(2, 4); }, [](TVudUvizidIzed& g) { g.UnHideRows(2, 4); }}},
      {"a folded node over it", {[](TVudUvizidIzed& g) { g.AddNode(1, 4), g.ContractNode(1); },
                                 [](TVudUvizidIzed& g) { g.ExpandNode(1); }}},
      {"a middle row, then the base, shown in that order", {hide(3), hide(2), show(3), show(2)}},
      {"the last row, then the base, shown in that order", {hide(4), hide(2), show(4), show(2)}},
      {"the base, then a middle row, shown in that order", {hide(2), hide(3), show(2), show(3)}},
      {"two rows one by one, shown in that order", {hide(3), hide(4), show(3), show(4)}},
      {"one pass, then one more row, all shown", {hideList({3}), hide(4), showList}},
      {"a row, then one pass, all shown", {hide(3), hideList({4}), showList}},
      {"base and last row, shown run by run", {hideList({2}), hide(4), [](TVudUvizidIzed& g) { g.UnHideRowsAll(); }}},
  };
  const std::vector<int> area{2, 3, 4};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm g;
    g.grid.SetColCount(4);
    g.grid.SetRowCount(8);
    g.NumberRows(1);
    g.grid.MergeCells(1, 2, 2, 3);
    g.grid.SetGridCell(1, 2, "area");
    for (const Step& step : c.steps) {
      step(g.grid);
      SCOPED_TRACE("hidden rows: " + std::to_string(g.grid.NumHiddenRows()));
      const bool baseShown = !g.grid.IsHiddenRow(2);
      int shownOfArea = 0;
      for (int d = 0; d < g.grid.RowCount(); ++d) {
        const int real = g.grid.RemapRowInv(d);
        const bool inArea = std::count(area.begin(), area.end(), real) > 0;
        shownOfArea += inArea;
        const TPoint base = g.grid.BaseCell(2, d);
        if (inArea && baseShown) {
          EXPECT_EQ(base.X, 1) << "real row " << real;
          EXPECT_EQ(g.grid.RemapRowInv(base.Y), 2) << "real row " << real;
        } else {
          EXPECT_EQ(base, (TPoint{2, d})) << "real row " << real;
          EXPECT_FALSE(g.grid.IsMergedCell(2, d)) << "real row " << real;
        }
      }
      if (!baseShown) continue;
      const int baseRow = g.grid.RemapRow(2);
      EXPECT_EQ(g.grid.CellSpan(1, baseRow), (TPoint{1, shownOfArea - 1}));
      g.grid.SetCellEx(2, baseRow + shownOfArea - 1, "written");
      EXPECT_EQ(g.grid.GetGridCell(1, baseRow), "written");
      EXPECT_EQ(g.grid.GetGridCell(1, 1), "1");
      g.grid.SetGridCell(1, baseRow, "area");
    }
    EXPECT_EQ(g.grid.NumHiddenRows(), 0);
    EXPECT_EQ(g.grid.CellSpan(1, 2), (TPoint{1, 2}));
    EXPECT_EQ(g.grid.BaseCell(2, 4), (TPoint{1, 2}));
    EXPECT_FALSE(g.grid.IsMergedCell(1, 5));
    EXPECT_FALSE(g.grid.IsMergedCell(1, 1));
  }
}

// Rows inserted inside an area merged over rows 2 .. 5 (columns 1 and 2)
// join it and rows removed from it leave it, also while rows of it are
// hidden; with its base row gone, its first row left is its base. Shown
// again, the area covers exactly its own rows (named by column 3) and a
// write through its last cell lands in its base.
TEST(RowsInsertedAndRemovedInAMergedArea, TheAreaGrowsAndShrinksWithItsRows) {
  using Step = std::function<void(TVudUvizidIzed&)>;
  const auto hide = [](int real) -> Step { return [real](TVudUvizidIzed& g) { g.HideRow(real); }; };
  const auto remove = [](int row, int count) -> Step {
    return [row, count](TVudUvizidIzed& g) { g.RemoveRows(row, count); };
  };
  const auto insert = [](int row, int count) -> Step {
    return [row, count](TVudUvizidIzed& g) { g.InsertRows(row, count); };
  };
  const Step removeSelected = [](TVudUvizidIzed& g) { g.SelectRows(3, 2), g.RemoveSelectedRows(); };
  const struct {
    const char* name;
    std::vector<Step> steps;
    Strings area;  // the rows of the area from its base on
  } cases[] = {
      {"a middle row removed", {remove(3, 1)}, {"2", "4", "5"}},
      {"the base row removed", {remove(2, 1)}, {"3", "4", "5"}},
      {"the last row removed", {remove(5, 1)}, {"2", "3", "4"}},
      {"rows across the base removed", {remove(1, 2)}, {"3", "4", "5"}},
      {"rows across the end removed", {remove(4, 3)}, {"2", "3"}},
      {"all rows but the base removed", {remove(3, 3)}, {"2"}},
      {"the whole area removed", {remove(2, 4)}, {}},
      {"selected rows removed", {removeSelected}, {"2", "5"}},
      {"rows inserted inside", {insert(3, 2)}, {"2", "", "", "3", "4", "5"}},
      {"a row inserted at the base", {insert(2, 1)}, {"2", "3", "4", "5"}},
      {"a row inserted right behind", {insert(6, 1)}, {"2", "3", "4", "5"}},
      {"a row removed before a hidden one", {hide(4), remove(3, 1)}, {"2", "4", "5"}},
      {"the base removed before a hidden row", {hide(4), remove(2, 1)}, {"3", "4", "5"}},
      {"a row removed before the area, one hidden", {hide(3), remove(1, 1)}, {"2", "3", "4", "5"}},
      {"a row inserted before a hidden one", {hide(4), insert(3, 1)}, {"2", "", "3", "4", "5"}},
      {"a row inserted behind a hidden one", {hide(3), insert(3, 1)}, {"2", "3", "", "4", "5"}},
      {"a row removed while the base is hidden", {hide(2), remove(2, 1)}, {"2", "4", "5"}},
      {"all shown rows removed while the base is hidden", {hide(2), remove(2, 3)}, {"2"}},
      {"a row inserted while the base is hidden", {hide(2), insert(3, 1)}, {"2", "3", "", "4", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm g;
    g.grid.SetColCount(4);
    g.grid.SetRowCount(10);
    g.NumberRows(3);
    g.grid.MergeCells(1, 2, 2, 4);
    for (const Step& step : c.steps) step(g.grid);
    g.grid.UnHideRowsAll();
    int base = -1;
    for (int d = 0; d < g.grid.RowCount() && !c.area.empty(); ++d)
      if (g.grid.GetGridCell(3, d) == c.area.front()) base = d;
    Strings covered;
    for (int d = 0; d < g.grid.RowCount(); ++d) {
      if (base >= 0 && g.grid.BaseCell(2, d) == TPoint{1, base}) covered.push_back(g.grid.GetGridCell(3, d));
      else EXPECT_FALSE(g.grid.IsMergedCell(1, d) || g.grid.IsMergedCell(2, d)) << "row " << d;
    }
    EXPECT_EQ(covered, c.area);
    if (c.area.empty()) continue;
    const int size = static_cast<int>(c.area.size());
    EXPECT_EQ(g.grid.CellSpan(1, base), (TPoint{1, size - 1}));
    g.grid.SetCellEx(2, base + size - 1, "written");
    EXPECT_EQ(g.grid.GetGridCell(1, base), "written");
  }
}

// A sort keeps an area merged over rows whose rows it leaves together, in
// their order, and splits one whose rows it takes apart, also while a row
// of it is hidden: no row of another area, nor a row of none, comes back
// covered by it. The area lies over rows 2 .. 4 (columns 1 and 2).
TEST(RowsSortedInAMergedArea, AnAreaKeptTogetherStaysAndOneTakenApartIsSplit) {
  const struct {
    const char* name;
    int hiddenRow;
    int sortColumn;
    TSortDirection direction;
    Strings area;  // the rows (by column 3) of the area after the sort, base first
  } cases[] = {
      {"sorted by its own column, a middle row hidden", 3, 1, sdAscending, {"2", "3", "4"}},
      {"sorted by its own column, the last row hidden", 4, 1, sdAscending, {"2", "3", "4"}},
      {"sorted apart, a middle row hidden", 3, 3, sdDescending, {}},
      {"sorted apart, the base hidden", 2, 3, sdDescending, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm g;
    g.grid.SetColCount(4);
    g.grid.SetRowCount(8);
    g.NumberRows(3);
    const char* const merged[] = {"", "z", "m", "m", "m", "a", "y", "b"};
    for (int r = 1; r < 8; ++r) g.grid.SetGridCell(1, r, merged[r]);
    g.grid.MergeCells(1, 2, 2, 3);
    g.grid.HideRow(c.hiddenRow);
    g.grid.SortSettings()->Column = c.sortColumn;
    g.grid.SortSettings()->Direction = c.direction;
    g.grid.QSort();
    g.grid.UnHideRowsAll();
    Strings covered;
    for (int d = 0; d < g.grid.RowCount(); ++d) {
      const bool inArea = g.grid.IsMergedCell(1, d) || g.grid.IsMergedCell(2, d);
      if (inArea) covered.push_back(g.grid.GetGridCell(3, d));
    }
    EXPECT_EQ(covered, c.area);
    if (c.area.empty()) continue;
    int base = 0;
    while (g.grid.GetGridCell(3, base) != c.area.front()) ++base;
    EXPECT_EQ(g.grid.CellSpan(1, base), (TPoint{1, 2}));
    EXPECT_EQ(g.grid.BaseCell(2, base + 2), (TPoint{1, base}));
  }
}

// A row moved, two rows swapped or the rows laid out into groups keep an
// area merged over rows as a sort does: whole when its rows stay together,
// split when they are taken apart. No cell is left naming a base in a row
// of another area or of none, so a write through it stays in its own area.
TEST(RowsMovedInAMergedArea, AnAreaKeptTogetherStaysAndOneTakenApartIsSplit) {
  using Step = std::function<void(TVudUvizidIzed&)>;
  const struct {
    const char* name;
    Step step;
    Strings area;  // the rows (by column 4) of the area afterwards, base first
  } cases[] = {
      {"a row moved into it", [](TVudUvizidIzed& g) { g.MoveRow(6, 3); }, {}},
      {"a row of it moved out", [](TVudUvizidIzed& g) { g.MoveRow(3, 6); }, {}},
      {"a row moved from before it to behind it", [](TVudUvizidIzed& g) { g.MoveRow(1, 6); }, {"2", "3", "4"}},
      {"a row of it swapped with another", [](TVudUvizidIzed& g) { g.SwapRows(4, 6); }, {}},
      {"rows around it swapped", [](TVudUvizidIzed& g) { g.SwapRows(1, 6); }, {"2", "3", "4"}},
      {"a row of it exchanged as a sort does", [](TVudUvizidIzed& g) { g.SortSwapRows(6, 3); }, {}},
      {"its rows parted by an exchange sort",
       [](TVudUvizidIzed& g) {
         g.SortSettings()->Direction = sdDescending;
         g.SortByColumn(1);
       },
       {}},
      {"its rows grouped apart", [](TVudUvizidIzed& g) { g.Group(1); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm g;
    g.grid.SetColCount(5);
    g.grid.SetRowCount(8);
    g.NumberRows(4);
    const char* const groups[] = {"", "A", "A", "A", "B", "B", "C", "C"};
    for (int r = 1; r < 8; ++r) g.grid.SetGridCell(1, r, groups[r]);
    g.grid.MergeCells(2, 2, 2, 3);
    c.step(g.grid);
    const int label = g.grid.ColCount() - 1, areaCol = label - 2;
    Strings covered;
    for (int d = 0; d < g.grid.RowCount(); ++d) {
      if (!g.grid.IsMergedCell(areaCol + 1, d)) continue;
      covered.push_back(g.grid.GetGridCell(label, d));
      const TPoint base = g.grid.BaseCell(areaCol + 1, d);
      EXPECT_GE(base.Y + g.grid.CellSpan(base.X, base.Y).Y, d) << "row " << d << " lies outside its base's area";
    }
    EXPECT_EQ(covered, c.area);
  }
}

// No sort, move, swap or grouping loses, doubles or mixes up a row while
// columns are hidden, a row is filtered out or a node is folded: with all
// shown again, every row holds its own cells.
TEST(RowsAmongHiddenRowsAndColumns, EveryOperationLeavesEachRowItsOwnCells) {
  using Rows = std::map<std::string, Strings>;  // by the row's column-0 text
  const auto all = [](TVudUvizidIzed& g, bool shown) {
    Rows rows;
    const int count = shown ? g.RowCount() : g.TotalRowCount();
    for (int r = 0; r < count; ++r) {
      Strings cells;
      for (int c = 0; c < g.TotalColCount(); ++c) cells.push_back(shown ? g.GetGridCell(c, r) : g.GetCellsEx(c, r));
      rows[cells[0]] = cells;
    }
    return rows;
  };
  const struct {
    const char* name;
    std::function<void(TVudUvizidIzed&)> run;
  } operations[] = {
      {"sort", [](TVudUvizidIzed& g) { g.QSort(); }},
      {"sort with ties", [](TVudUvizidIzed& g) { g.SortSettings()->Full = true, g.SortSettings()->Column = 3, g.QSort(); }},
      {"indexed sort", [](TVudUvizidIzed& g) { g.SortIndexes()->Add(4), g.QSortIndexed(); }},
      {"exchange sort", [](TVudUvizidIzed& g) { g.SortByColumn(4); }},
      {"range sorts", [](TVudUvizidIzed& g) { g.QuickSort(5, 2, 6), g.SortIndexes()->Add(4), g.QuickSortIndexed(3, 8); }},
      {"sort and unsort", [](TVudUvizidIzed& g) { g.QSort(), g.QUnSort(); }},
      {"group sort", [](TVudUvizidIzed& g) { g.QSortGroup(); }},
      {"swap", [](TVudUvizidIzed& g) { g.SwapRows(1, 5); }},
      {"move", [](TVudUvizidIzed& g) { g.MoveRow(1, 5); }},
      {"group", [](TVudUvizidIzed& g) { g.Group(5), g.UnGroup(); }},
      {"group figures",
       [](TVudUvizidIzed& g) {
         g.Grouping()->Summary = g.Grouping()->MergeHeader = g.Grouping()->MergeSummary = true;
         g.Group(3), g.GroupSum(4), g.ContractAll(), g.QSortGroup(), g.UnGroup();
       }},
      {"sub-group figures",
       [](TVudUvizidIzed& g) {
         g.Grouping()->Summary = true;
         g.Group(3), g.SubGroup(4), g.GroupSum(5), g.QSortGroup(), g.UnGroup();
       }},
  };
  for (const auto& op : operations) {
    for (int hidden = 0; hidden < 16; ++hidden) {
      SCOPED_TRACE(op.name + std::string(" with ") + std::to_string(hidden));
      TForm form(nullptr);
      TVudUvizidIzed g(&form);
      g.SetColCount(7);
      g.SetRowCount(12);
      for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 7; ++c) g.SetGridCell(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
        if (r == 0) continue;
        g.SetGridCell(3, r, r < 6 ? "A" : "B");
        g.SetGridCell(4, r, std::to_string(r * 3 % 4));
        g.SetGridCell(5, r, std::to_string(r * 7 % 5));
      }
      g.SortSettings()->Column = 5;
      g.SortSettings()->Direction = sdDescending;
      if (hidden & 1) g.HideColumns(2, 2), g.HideColumn(4);
      if (hidden & 2) g.HideColumn(1);
      if (hidden & 4) g.AddNode(2, 3), g.ContractNode(2);
      if (hidden & 8) g.HideRow(8);
      const Rows before = all(g, false);
      op.run(g);
      g.UnHideColumnsAll();
      g.ExpandAll();
      EXPECT_EQ(all(g, true), before);
    }
  }
}

TEST_F(HiddenRows, RemovingAtOrPastTheEndRemovesNothingAndCountsAreClamped) {
  grid.RemoveRows(grid.RowCount(), 1);
  EXPECT_EQ(grid.RowCount(), 10);
  grid.RemoveRows(8, 5);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7"}));
  grid.SetRow(7);
  grid.RemoveRows(6, 2);  // the current row is gone: the last normal row becomes current
  EXPECT_EQ(grid.Row(), 5);
}

TEST_F(HiddenRows, TheHiddenSelectionComesBackOrFallsToTheFirstNormalCell) {
  grid.SetSelection({2, 7, 3, 8});
  grid.HideSelection();
  EXPECT_TRUE(grid.SelectionHidden());
  grid.UnHideSelection();
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 7, 3, 8}));

  grid.SetSelection({1, 2, 3, 8});
  grid.HideSelection();
  grid.SetRowCount(5);
  grid.UnHideSelection();
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 2, 3, 4}));

  grid.HideSelection();
  grid.SetRowCount(2);
  grid.UnHideSelection();
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 1, 1}));
}

// Rows folded away below a range selection leave it as it stands, with or
// without row selection, whether a node folds them or they are hidden.
TEST(RowsLeavingBelowTheSelection, ARangeSelectionStays) {
  const std::vector<std::pair<const char*, std::function<void(TVudUvizidIzed&)>>> folds{
      {"contract node", [](TVudUvizidIzed& g) {
         g.AddNode(5, 3);
         g.ContractNode(5);
       }},
      {"hide row", [](TVudUvizidIzed& g) { g.HideRow(6); }},
      {"hide rows",
       [](TVudUvizidIzed& g) {
         TIntList rows(0, 0);
         rows.Add(6);
         rows.Add(7);
         g.HideRowList(rows);
       }},
  };
  for (const auto& [name, fold] : folds) {
    for (const TGridOptions rowSelect : {TGridOptions{}, TGridOptions{goRowSelect}}) {
      GridOnForm fresh;
      fresh.grid.SetRowCount(10);
      fresh.grid.SetColCount(5);
      fresh.grid.SetOptions(fresh.grid.Options() | goRangeSelect | rowSelect);
      fresh.grid.SetSelection({2, 1, 3, 3});
      const TGridRect before = fresh.grid.Selection();
      fold(fresh.grid);
      EXPECT_EQ(fresh.grid.Selection(), before) << name << " row select " << (rowSelect != TGridOptions{});
      EXPECT_EQ(fresh.grid.Options() & goRowSelect, rowSelect) << name;
    }
  }
}

// Rows hidden around the selection: a current row that went makes the last
// normal row current and selected alone; a far end pulled into the footer
// row ends the selection at the last normal row.
TEST_F(HiddenRows, ASelectionLosingRowsKeepsToTheNormalRows) {
  grid.SetColCount(4);
  grid.SetOptions(grid.Options() | goRangeSelect);
  grid.SetSelection({1, 2, 2, 9});
  grid.HideRows(8, 9);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 7, 2, 7}));

  grid.UnHideRowsAll();
  grid.Props().FixedFooters = 1;
  grid.SetSelection({1, 8, 1, 2});  // anchored at the last normal row
  grid.HideRow(4);
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 2, 1, 7}));
}

// A smaller RowCount drops shown rows from the end; the rows hidden behind
// them close up behind the rows kept and come back there, either way shown.
TEST_F(HiddenRows, ASmallerRowCountClosesUpTheRowsHiddenBehindTheRowsItDrops) {
  struct Way {
    const char* name;
    void (*hide)(TVudUvizidIzed&);
    void (*showAll)(TVudUvizidIzed&);
  };
  const Way ways[] = {
      {"row by row", [](TVudUvizidIzed& g) { g.HideRow(7), g.HideRow(9); }, [](TVudUvizidIzed& g) { g.UnHideRowsAll(); }},
      {"in one pass", [](TVudUvizidIzed& g) { g.HideRowList(Ints({7, 9})); }, [](TVudUvizidIzed& g) { g.UnHideRowList(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    grid.SetRowCount(10);
    NumberRows(1);
    way.hide(grid);
    grid.SetRowCount(6);  // drops rows 6 and 8
    EXPECT_EQ(grid.TotalRowCount(), 8);
    EXPECT_TRUE(grid.IsHiddenRow(6));
    EXPECT_TRUE(grid.IsHiddenRow(7));
    EXPECT_EQ(grid.HiddenRow(7)->Get(1), "9");
    way.showAll(grid);
    EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "7", "9"}));
  }
}

// The rows a smaller RowCount drops take their marks and controls along, as
// removed rows do; what the rows hidden behind them keep by real row closes
// up with them. Grown again, the new rows hold neither.
TEST_F(HiddenRows, ASmallerRowCountTakesTheMarksAndControlsOfTheRowsItDrops) {
  grid.SetParent(&form);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  for (const bool persistent : {false, true}) {
    SCOPED_TRACE(persistent ? "marks by real row" : "marks by display row");
    grid.UnHideRowsAll();
    grid.SetRowCount(10);
    NumberRows(1);
    grid.MouseActions()->RowSelectPersistent = persistent;
    grid.ClearRowSelect();
    auto* dropped = new TEdit(nullptr);  // the grid frees both as its children
    auto* behind = new TEdit(nullptr);
    grid.SetCellControls(2, 8, dropped);
    grid.SetCellControls(2, 7, behind);
    grid.HideRow(7);
    grid.SelectRows(2, 1);
    grid.SelectRows(6, 1);
    grid.SelectRows(7, 1);  // the row holding "8"
    if (persistent) grid.SetRowSelect(7, true);  // the hidden row itself

    grid.SetRowCount(6);  // drops the rows holding 6, 8 and 9
    grid.UnHideRowsAll();
    grid.SetRowCount(9);
    Strings marked;
    for (int r = 0; r < grid.RowCount(); ++r)
      if (grid.GetRowSelect(r)) marked.push_back(grid.GetGridCell(1, r));
    EXPECT_EQ(marked, persistent ? (Strings{"2", "7"}) : (Strings{"2"}));
    ASSERT_EQ(grid.CellControls()->Count(), 1);
    EXPECT_EQ(grid.CellControls()->Items(0)->Control, behind);
    EXPECT_EQ(grid.GetCellControls(2, 6), behind);
    EXPECT_TRUE(behind->Visible());
    EXPECT_FALSE(dropped->Visible());
    grid.SetCellControls(2, 6, nullptr);
  }
}

// A grid this large has its columns worked on by several threads.
TEST(HiddenRowsOfALargeGrid, EveryCellComesBackToItsRow) {
  GridOnForm g;
  constexpr int kCols = 6, kRows = 60000;
  g.grid.SetColCount(kCols);
  g.grid.SetRowCount(kRows);
  auto text = [](int c, int r) { return c == 2 ? AnsiString() : "c" + std::to_string(c) + "r" + std::to_string(r); };
  for (int c = 0; c < kCols; ++c)
    for (int r = 0; r < kRows; ++r) g.grid.SetGridCell(c, r, text(c, r));
  TIntList hidden(0, 0);
  for (int r = 1; r < kRows; r += 3) hidden.Insert(hidden.Count(), r);
  g.grid.HideRowList(hidden);
  ASSERT_EQ(g.grid.NumHiddenRows(), hidden.Count());
  for (int d = 0; d < g.grid.RowCount(); d += 997)
    EXPECT_EQ(g.grid.GetGridCell(5, d), text(5, g.grid.RemapRowInv(d))) << d;
  EXPECT_EQ(g.grid.HiddenRow(kRows - 2)->Get(3), text(3, kRows - 2));

  g.grid.UnHideRowList();
  ASSERT_EQ(g.grid.RowCount(), kRows);
  int wrong = 0;
  for (int c = 0; c < kCols; ++c)
    for (int r = 0; r < kRows; ++r) wrong += g.grid.GetGridCell(c, r) != text(c, r);
  EXPECT_EQ(wrong, 0);
}

TEST_F(HiddenRows, SetRowExReportsANewRowOnce) {
  std::vector<std::pair<int, int>> reports;
  grid.OnRowUpdate = [&](TObject*, int oldRow, int newRow) { reports.emplace_back(oldRow, newRow); };
  grid.SetRowEx(4);
  grid.SetRowEx(4);
  grid.SetRowEx(6);
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{-1, 4}, {4, 6}}));
}

// A cell out of view becomes current and comes to the middle of the view,
// as far as the grid reaches; a cell in view, or past the grid, moves
// nothing.
TEST(ScrollingIntoView, ACellOutOfViewIsCentredAndOneInViewStays) {
  GridOnForm g;
  g.grid.SetRowCount(60);
  g.grid.SetColCount(30);
  const int rows = g.grid.VisibleRowCount(), cols = g.grid.VisibleColCount();
  ASSERT_LT(rows, 30);
  ASSERT_LT(cols, 15);
  g.grid.SetCol(2);
  g.grid.SetRow(3);
  g.grid.ScrollInView(1, 2);
  EXPECT_EQ((std::pair{g.grid.Col(), g.grid.Row()}), (std::pair{2, 3}));
  EXPECT_EQ((std::pair{g.grid.LeftCol(), g.grid.TopRow()}), (std::pair{1, 1}));

  g.grid.ScrollInView(20, 40);
  EXPECT_EQ((std::pair{g.grid.Col(), g.grid.Row()}), (std::pair{20, 40}));
  EXPECT_EQ((std::pair{g.grid.LeftCol(), g.grid.TopRow()}), (std::pair{20 - cols / 2, 40 - rows / 2}));

  g.grid.ScrollInView(29, 59);
  EXPECT_EQ((std::pair{g.grid.LeftCol(), g.grid.TopRow()}), (std::pair{30 - cols, 60 - rows}));
  g.grid.ScrollInView(1, 1);
  EXPECT_EQ((std::pair{g.grid.LeftCol(), g.grid.TopRow()}), (std::pair{1, 1}));

  g.grid.ScrollInView(30, 50);
  g.grid.ScrollInView(25, 60);
  EXPECT_EQ((std::pair{g.grid.Col(), g.grid.Row()}), (std::pair{1, 1}));
}

TEST(HiddenColumns, AHiddenColumnKeepsItsCellsAndItsWidth) {
  GridOnForm g;
  g.grid.SetRowCount(3);
  for (int c = 0; c < 5; ++c) g.grid.SetGridCell(c, 1, "c" + std::to_string(c));
  g.grid.SetColWidths(1, 90);
  g.grid.SetColWidths(2, 30);
  g.grid.HideColumn(1);
  EXPECT_EQ(g.grid.ColCount(), 4);
  EXPECT_EQ(g.grid.TotalColCount(), 5);
  EXPECT_EQ(g.grid.RemapCol(1), 2);
  EXPECT_EQ(g.grid.RemapColInv(4), 3);
  EXPECT_EQ(g.grid.ColWidths(1), 30);
  EXPECT_EQ(g.grid.GetGridCell(1, 1), "c1");

  // The hidden column's cells travel with their rows.
  g.grid.SetGridCell(1, 2, "low");
  g.grid.SetGridCell(2, 2, "a");
  g.grid.SetGridCell(2, 1, "b");
  g.grid.SortSettings()->Column = 2;
  g.grid.QSort();
  EXPECT_EQ(g.grid.GetGridCell(1, 1), "low");
  EXPECT_EQ(g.grid.ColCount(), 4);

  g.grid.UnHideColumnsAll();
  EXPECT_EQ(g.grid.ColCount(), 5);
  EXPECT_EQ(g.grid.ColWidths(1), 90);
  EXPECT_EQ(g.grid.ColWidths(2), 30);
}

// CopyRows, NilRow and the freeing of shared properties work on stored
// columns: the last column lies past ColCount while one is hidden.
TEST(HiddenColumns, RowCopiesAndClearsReachTheColumnStoredPastTheShownCount) {
  GridOnForm g;
  g.grid.SetColCount(5);
  for (int c = 0; c < 5; ++c) g.grid.SetGridCell(c, 1, "c" + std::to_string(c));
  g.grid.GetCellProperties(4, 1)->ReadOnly = true;
  g.grid.HideColumn(1);

  g.grid.CopyRows(3, 1);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g.grid.GetGridCell(c, 3), "c" + std::to_string(c)) << c;
  ASSERT_TRUE(g.grid.HasCellProperties(4, 3));
  g.grid.ClearPropCell(4, 1);  // the copy still holds them
  EXPECT_TRUE(g.grid.GetCellProperties(4, 3)->ReadOnly);

  // NilRow lets go of the row's objects without freeing them: what the row
  // held is the caller's from then on.
  const std::unique_ptr<TObject> released(g.grid.GetGridObject(4, 3));
  g.grid.NilRow(3);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g.grid.GetGridCell(c, 3), "") << c;
  EXPECT_FALSE(g.grid.HasCellProperties(4, 3));
}

// Properties that CopyRows shares with a row that is then hidden stay that
// row's when the shown copy lets go of them, and are freed once with the
// grid (the address sanitizer build sees a use after free or a double free).
TEST(HiddenRowsSharing, PropertiesSharedWithAHiddenRowLiveUntilTheLastHolderLetsGo) {
  struct Way {
    const char* name;
    void (*hide)(TVudUvizidIzed&);
    void (*showAll)(TVudUvizidIzed&);
  };
  const Way hides[] = {
      {"hidden row", [](TVudUvizidIzed& g) { g.HideRow(3); }, [](TVudUvizidIzed& g) { g.UnHideRowsAll(); }},
      {"rows hidden in one pass", [](TVudUvizidIzed& g) { g.HideRowList(Ints({3, 5})); },
       [](TVudUvizidIzed& g) { g.UnHideRowList(); }},
      {"folded node", [](TVudUvizidIzed& g) { g.AddNode(2, 2), g.ContractNode(2); },
       [](TVudUvizidIzed& g) { g.ExpandAll(); }},
  };
  struct Release {
    const char* name;
    void (*run)(TVudUvizidIzed&);
  };
  const Release releases[] = {
      {"kept until the grid goes", [](TVudUvizidIzed&) {}},
      {"ClearPropCell", [](TVudUvizidIzed& g) { g.ClearPropCell(2, 1); }},
      {"SetCellProperties", [](TVudUvizidIzed& g) { g.SetCellProperties(2, 1, new TCellProperties(&g, 2, 1)); }},
      {"ClearPropRow", [](TVudUvizidIzed& g) { g.ClearPropRow(1); }},
      {"CopyRows over the shown copy", [](TVudUvizidIzed& g) { g.CopyRows(1, 0); }},
      {"CopyCols over the shown copy", [](TVudUvizidIzed& g) { g.CopyCols(2, 0); }},
  };
  for (const Way& hide : hides) {
    for (const Release& release : releases) {
      SCOPED_TRACE(std::string(hide.name) + ", " + release.name);
      GridOnForm g;
      g.grid.SetRowCount(8);
      g.grid.GetCellProperties(2, 1)->ReadOnly = true;
      g.grid.CopyRows(3, 1);
      hide.hide(g.grid);
      release.run(g.grid);
      hide.showAll(g.grid);
      ASSERT_TRUE(g.grid.HasCellProperties(2, 3));
      EXPECT_TRUE(g.grid.GetCellProperties(2, 3)->ReadOnly);
    }
  }
}

TEST(HiddenColumns, ShowingOneOfSeveralHiddenColumnsKeepsTheLastColumnsCells) {
  GridOnForm g;
  g.grid.SetColCount(5);
  for (int c = 0; c < 5; ++c) g.grid.SetGridCell(c, 1, "c" + std::to_string(c));
  g.grid.SetColors(4, 1, clYellow);
  g.grid.HideColumns(2, 3);
  g.grid.UnHideColumn(2);
  g.grid.UnHideColumn(3);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g.grid.GetGridCell(c, 1), "c" + std::to_string(c));
  EXPECT_EQ(g.grid.GetColors(4, 1), clYellow);
}

// Showing hidden columns again, one at a time or all at once, keeps every
// real column's cells, the last ones included.
TEST(HiddenColumns, ShowingColumnsAgainKeepsEveryColumnsCells) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "all at once" : "one at a time");
    GridOnForm g;
    g.grid.SetRowCount(3);
    for (int c = 0; c < 5; ++c) g.grid.SetGridCell(c, 1, "c" + std::to_string(c));
    g.grid.GetCellProperties(4, 2)->FontSize = 7;
    g.grid.HideColumn(1);
    g.grid.HideColumn(3);
    if (all) {
      g.grid.UnHideColumnsAll();
    } else {
      g.grid.UnHideColumn(3);
      g.grid.UnHideColumn(1);
    }
    ASSERT_EQ(g.grid.ColCount(), 5);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(g.grid.GetGridCell(c, 1), "c" + std::to_string(c));
    ASSERT_TRUE(g.grid.HasCellProperties(4, 2));
    EXPECT_EQ(g.grid.GetCellProperties(4, 2)->FontSize, 7);
  }
}

// Every column up to 512 can be hidden and shown again; past it none.
TEST(HiddenColumns, ColumnsUpTo512CanBeHidden) {
  GridOnForm g;
  g.grid.SetColCount(520);
  g.grid.SetGridCell(512, 1, "last hideable");
  g.grid.HideColumn(512);
  EXPECT_EQ(g.grid.ColCount(), 519);
  EXPECT_TRUE(g.grid.IsHiddenColumn(512));
  EXPECT_EQ(g.grid.RemapCol(512), 513);
  g.grid.HideColumn(513);
  EXPECT_EQ(g.grid.ColCount(), 519) << "column 513 has no flag to hide it by";
  g.grid.UnHideColumn(512);
  EXPECT_EQ(g.grid.ColCount(), 520);
  EXPECT_EQ(g.grid.GetGridCell(512, 1), "last hideable");
  // Past the hideable columns the shown ones keep their distance to the
  // real ones.
  g.grid.HideColumn(5);
  for (const int display : {4, 5, 511, 512, 518}) {
    const int real = display < 5 ? display : display + 1;
    EXPECT_EQ(g.grid.RemapCol(display), real) << display;
    EXPECT_EQ(g.grid.RemapColInv(real), display) << real;
  }
}

struct CountedProperties : TCellProperties {
  using TCellProperties::TCellProperties;
  ~CountedProperties() override { ++freed; }
  inline static int freed = 0;
};

TEST(HiddenColumns, AGridGoneWithAColumnHiddenFreesThatColumnsCellProperties) {
  {
    GridOnForm g;
    g.grid.SetColCount(4);
    g.grid.SetCellProperties(3, 1, new CountedProperties(&g.grid, 3, 1));
    g.grid.HideColumn(3);
  }
  EXPECT_EQ(CountedProperties::freed, 1);
}

TEST(HiddenColumns, TheLastShownColumnStays) {
  GridOnForm g;
  g.grid.SetColCount(2);
  g.grid.SetFixedCols(0);
  g.grid.HideColumns(0, 1);
  EXPECT_EQ(g.grid.ColCount(), 1);
  EXPECT_EQ(g.grid.NumHiddenColumns(), 1);
  EXPECT_FALSE(g.grid.IsHiddenColumn(512));
}

TEST(SaveRange, FixedCellsAreIncludedUnlessLeftOut) {
  GridOnForm g;
  EXPECT_EQ(g.grid.GetSaveStartRow(), 0);
  g.grid.ExportFixedCells = false;
  g.grid.Props().FixedFooters = 2;
  EXPECT_EQ(g.grid.GetSaveEndRow(), g.grid.RowCount() - 3);
  EXPECT_EQ(g.grid.GetSaveStartCol(), 1);
  EXPECT_EQ(g.grid.GetSaveRowCount(), g.grid.RowCount() - 3);
  g.grid.SaveIncludesFixed = true;
  EXPECT_EQ(g.grid.GetSaveEndRow(), g.grid.RowCount() - 1);
  EXPECT_EQ(g.grid.GetSaveColCount(), g.grid.ColCount());
}

TEST(ColumnOrder, ResetMovesColumnsBackToTheRecordedOrder) {
  GridOnForm g;
  for (int c = 0; c < 5; ++c) g.grid.SetGridCell(c, 0, std::to_string(c));
  g.grid.ResetColumnOrder();  // nothing recorded: nothing moves
  g.grid.MoveColumn(4, 0);
  g.grid.MoveColumn(4, 1);
  g.grid.MoveColumn(4, 2);
  g.grid.MoveColumn(4, 3);
  EXPECT_EQ(g.grid.GetGridCell(0, 0), "4");
  g.grid.ResetColumnOrder();
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g.grid.GetGridCell(c, 0), std::to_string(c));
}

TEST(WideCells, ATextWrittenWideReadsBackUnchanged) {
  GridOnForm g;
  const WideString text = u"\u00e9t\u00e9 \u65e5\u672c";
  g.grid.SetWideCells(1, 1, text);
  EXPECT_EQ(g.grid.GetWideCells(1, 1), text);
  EXPECT_TRUE(g.grid.IsWideCell(1, 1));

  // Any cell of a merged area names the area, as for plain text.
  g.grid.MergeCells(2, 1, 2, 2);
  g.grid.SetWideCells(3, 2, text);
  EXPECT_EQ(g.grid.GetWideCells(3, 2), text);
  EXPECT_EQ(g.grid.GetWideCells(2, 1), text);
}

}  // namespace
