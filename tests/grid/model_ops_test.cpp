// Row and column operations, clearing, merging, the filter, calculations,
// numbering, sizing to lines, swaps and line counts.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>

#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;
using Strings = std::vector<std::string>;

class RowOperations : public ::testing::Test, public GridOnForm {};

TEST_F(RowOperations, InsertedRowsAreEmptyAndTheRowsBehindKeepTheirHeights) {
  NumberRows(1);
  grid.SetRowHeights(3, 33);
  grid.InsertRows(3, 2);
  EXPECT_EQ(grid.RowCount(), 12);
  EXPECT_EQ(grid.GetGridCell(1, 3), "");
  EXPECT_EQ(grid.GetGridCell(1, 4), "");
  EXPECT_EQ(grid.RowHeights(3), grid.DefaultRowHeight());
  EXPECT_EQ(grid.GetGridCell(1, 5), "3");
  EXPECT_EQ(grid.RowHeights(5), 33);
}

// Rows that come into the grid any way, not only through RowCount, show
// their texts through the display hooks.
TEST_F(RowOperations, RowsAddedOrShownAgainShowThroughTheDisplayHooks) {
  grid.OnGetDisplText = [](TObject*, int, int, AnsiString& v) { v = "<" + v + ">"; };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"AddRow", [this] { grid.AddRow(); }},
      {"InsertRows", [this] { grid.InsertRows(3, 2); }},
      {"hidden and shown again", [this] {
         grid.HideRows(2, 4);
         grid.SetRowCount(grid.RowCount());
         grid.UnHideRowsAll();
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    const int last = grid.RowCount() - 1;
    grid.SetCellEx(1, last, "x");
    EXPECT_EQ(grid.GetCellEx(1, last), "<x>");
  }
}

// RemoveRows keeps the current row among the rows left; RemoveRowsEx starts
// again at the first normal row when the current row went.
TEST_F(RowOperations, ACurrentRowRemovedGoesToTheLastOrTheFirstNormalRow) {
  NumberRows(1);
  grid.SetRow(9);
  grid.RemoveRows(8, 2);
  EXPECT_EQ(grid.Row(), 7);
  grid.RemoveRowsEx(6, 2);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.TopRow(), 1);
  grid.SetRow(3);
  grid.RemoveRowsEx(4, 1);
  EXPECT_EQ(grid.Row(), 3);
}

TEST_F(RowOperations, RemoveDuplicatesHonoursTheCaseFlag) {
  Column(1, {"abc", "ABC", "x", "abc"});
  grid.RemoveDuplicates(1, true);
  EXPECT_EQ(Texts(1), (Strings{"abc", "ABC", "x"}));
  grid.RemoveDuplicates(1, false);
  EXPECT_EQ(Texts(1), (Strings{"abc", "x"}));
  // Letter case is ignored beyond ASCII too.
  Column(1, {"été", "ÉTÉ", "éTé"});
  grid.RemoveDuplicates(1, true);
  EXPECT_EQ(Texts(1).size(), 3u);
  grid.RemoveDuplicates(1, false);
  EXPECT_EQ(Texts(1), (Strings{"été"}));
  Column(1, {"abc", "x"});
  // A column outside the grid holds no values to compare: no row goes.
  grid.RemoveDuplicates(grid.ColCount(), true);
  grid.RemoveDuplicates(-1, true);
  EXPECT_EQ(Texts(1), (Strings{"abc", "x"}));
}

TEST_F(RowOperations, SelectedRowsAreRemovedOrHidden) {
  NumberRows(1);
  grid.SetSelection({1, 4, 2, 6});
  grid.RemoveSelectedRows();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "7", "8", "9"}));
  grid.SetSelection({1, 2, 1, 3});
  grid.HideUnSelectedRows();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "2", "3"}));
  EXPECT_TRUE(grid.IsHiddenRow(1));
  EXPECT_TRUE(grid.IsHiddenRow(6));
}

TEST_F(RowOperations, RemovedRowsTakeTheirSelectionMarksAlong) {
  struct Case {
    const char* name;
    bool persistent;
    void (*remove)(TVudUvizidIzed&);
    Strings marked;  // the texts of the rows marked afterwards
  };
  const Case cases[] = {
      {"RemoveRows", false, [](TVudUvizidIzed& g) { g.RemoveRows(2, 1); }, {"a", "d"}},
      {"RemoveRowsEx", false, [](TVudUvizidIzed& g) { g.RemoveRowsEx(2, 2); }, {"a", "d"}},
      {"RemoveDuplicates", false, [](TVudUvizidIzed& g) { g.RemoveDuplicates(2, true); }, {"a", "d"}},
      {"RemoveSelectedRows", false, [](TVudUvizidIzed& g) { g.RemoveSelectedRows(); }, {}},
      {"RemoveRows by real row", true, [](TVudUvizidIzed& g) { g.RemoveRows(2, 1); }, {"a", "d"}},
  };
  for (const Case& c : cases) {
    Column(1, {"a", "b", "c", "d", "e"});
    Column(2, {"1", "1", "2", "3", "4"});  // row 2 repeats row 1
    grid.MouseActions()->SetDisjunctRowSelect(true);
    grid.MouseActions()->RowSelectPersistent = c.persistent;
    grid.ClearRowSelect();
    grid.SetRowSelect(1, true);
    grid.SetRowSelect(4, true);
    c.remove(grid);
    Strings marked;
    for (int r = 1; r < grid.RowCount(); ++r)
      if (grid.GetRowSelect(r)) marked.push_back(grid.GetGridCell(1, r));
    EXPECT_EQ(marked, c.marked) << c.name;
  }
}

// With real row 1 hidden, the rows holding 3 and 5 are marked; a row
// inserted between them must not take a mark over.
TEST_F(RowOperations, InsertedRowsMoveTheSelectionMarksAlong) {
  for (const bool persistent : {false, true}) {
    grid.UnHideRowsAll();
    grid.SetRowCount(10);
    NumberRows(1);
    grid.MouseActions()->SetDisjunctRowSelect(true);
    grid.MouseActions()->RowSelectPersistent = persistent;
    grid.ClearRowSelect();
    grid.HideRow(1);
    grid.SelectRows(2, 1);
    grid.SelectRows(4, 1);
    grid.InsertRows(3, 1);
    grid.RemoveSelectedRows();
    grid.UnHideRowsAll();
    EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "", "4", "6", "7", "8", "9"})) << persistent;
  }
}

TEST_F(RowOperations, RunsOfEqualCellsMergeAndSplit) {
  Column(1, {"A", "A", "A", "B", "B"});
  grid.MergeColumnCells(1, true);
  EXPECT_EQ(grid.CellSpan(1, 1), (TPoint{0, 2}));
  EXPECT_EQ(grid.CellSpan(1, 4), (TPoint{0, 1}));
  grid.SplitColumnCells(1);
  EXPECT_FALSE(grid.IsMergedCell(1, 1));
  EXPECT_FALSE(grid.IsMergedCell(1, 4));

  for (int c = 1; c < 5; ++c) grid.SetGridCell(c, 2, c < 4 ? "x" : "y");
  grid.MergeRowCells(2, true);
  EXPECT_EQ(grid.CellSpan(1, 2), (TPoint{2, 0}));
  grid.SplitAllCells();
  EXPECT_FALSE(grid.IsMergedCell(1, 2));
}

TEST_F(RowOperations, SplittingAllCellsReachesTheFixedRightColumns) {
  grid.SetFixedRightCols(1);
  const int right = grid.ColCount() - 1;
  grid.MergeCells(right, 1, 1, 2);
  grid.MergeCells(1, 3, 2, 1);
  grid.SplitAllCells();
  EXPECT_FALSE(grid.IsMergedCell(right, 1));
  EXPECT_FALSE(grid.IsMergedCell(1, 3));
}

// A merge in the last stored column, made before a column in front of it
// was hidden, is split by a row's split and by the whole grid's; a merge
// can be made there while the column is hidden.
TEST_F(RowOperations, SplittingReachesTheLastColumnBehindAHiddenOne) {
  const int last = grid.ColCount() - 1;
  grid.MergeCells(last, 1, 1, 2);
  grid.MergeCells(last, 3, 1, 2);
  grid.HideColumn(1);
  grid.SplitRowCells(1);
  EXPECT_FALSE(grid.IsMergedCell(last, 1));
  grid.SplitAllCells();
  EXPECT_FALSE(grid.IsMergedCell(last, 3));
  // And a merge still reaches that column while the other is hidden.
  grid.MergeCells(last, 1, 2, 2);
  EXPECT_EQ(grid.CellSpan(last, 1), (TPoint{0, 1}));
}

// A column's or a row's split takes every area that covers a cell of it,
// also one whose base cell lies in another column or row.
TEST_F(RowOperations, SplittingAColumnOrRowSplitsTheAreasThatCrossIt) {
  grid.MergeCells(1, 1, 3, 1);  // across columns 1..3
  grid.MergeCells(2, 2, 1, 3);  // down rows 2..4
  grid.SplitColumnCells(3);
  EXPECT_FALSE(grid.IsMergedCell(1, 1));
  EXPECT_FALSE(grid.IsMergedCell(3, 1));
  EXPECT_TRUE(grid.IsMergedCell(2, 2));
  grid.SplitRowCells(3);
  EXPECT_FALSE(grid.IsMergedCell(2, 2));
  EXPECT_FALSE(grid.IsMergedCell(2, 4));
}

// The main merge lies in the last stored column, behind a hidden one; the
// runs of a column merged after it stay inside its areas.
TEST_F(RowOperations, SubMergesFollowAMainMergeInTheLastStoredColumn) {
  Column(4, {"A", "A", "B", "B"});
  Column(3, {"x", "x", "x", "x"});
  grid.HideColumn(1);
  grid.MergeColumnCells(4, true);
  grid.MergeColumnCells(3, false);
  EXPECT_EQ(grid.CellSpan(3, 1), (TPoint{0, 1}));
  EXPECT_EQ(grid.BaseCell(3, 4), (TPoint{3, 3}));
  EXPECT_EQ(grid.MaxRowSpan(1), 1);

  grid.GetCellProperties(4, 2)->FontSize = 20;
  grid.ClearPropRow(2);  // every stored column of the row
  EXPECT_FALSE(grid.HasCellProperties(4, 2));
}

TEST_F(RowOperations, TheColumnMergeIsUndoneInTheLastStoredColumnBehindAHiddenOne) {
  Column(4, {"A", "A", "B"});
  grid.HideColumn(1);
  grid.MergedColumns()->Add(4);
  ASSERT_EQ(grid.CellSpan(4, 1), (TPoint{0, 1}));
  grid.UndoColumnMerge();
  EXPECT_FALSE(grid.IsMergedCell(4, 1));
}

// Stored columns 1 and 3 are shown side by side around the hidden column 2.
TEST_F(RowOperations, ARowMergesTheShownColumnsWhereTheyAreStoredAndNotOverAHiddenOne) {
  const Strings texts{"x", "x", "x", "x"};
  for (int c = 1; c < 5; ++c) grid.SetGridCell(c, 2, texts[c - 1]);
  grid.HideColumn(1);
  grid.MergeRowCells(2, true);
  EXPECT_TRUE(grid.IsBaseCell(1, 2));  // the hidden column is no part of a run
  EXPECT_FALSE(grid.IsMergedCell(1, 2));
  EXPECT_EQ(grid.CellSpan(2, 2), (TPoint{2, 0}));  // the last stored column joins the run

  // Equal texts shown side by side with a hidden column stored between them.
  grid.SplitAllCells();
  grid.UnHideColumnsAll();
  grid.SetGridCell(1, 2, "a");
  grid.SetGridCell(3, 2, "hidden");
  grid.HideColumn(3);
  grid.MergeRowCells(2, true);
  EXPECT_FALSE(grid.IsMergedCell(2, 2));
  EXPECT_TRUE(grid.IsBaseCell(3, 2));
  EXPECT_EQ(grid.GetCellEx(3, 2), "hidden");
}

TEST_F(RowOperations, ColumnsAreInsertedRemovedAndMerged) {
  for (int c = 0; c < 5; ++c) grid.SetGridCell(c, 1, "c" + std::to_string(c));
  grid.SetColWidths(2, 50);
  grid.InsertCols(1, 1);
  EXPECT_EQ(grid.ColCount(), 6);
  EXPECT_EQ(grid.GetGridCell(1, 1), "");
  EXPECT_EQ(grid.GetGridCell(2, 1), "c1");
  EXPECT_EQ(grid.ColWidths(3), 50);
  grid.RemoveCols(1, 1);
  EXPECT_EQ(grid.GetGridCell(1, 1), "c1");
  EXPECT_EQ(grid.ColWidths(2), 50);
  grid.MergeCols(1, 2, " ");
  EXPECT_EQ(grid.GetGridCell(1, 1), "c1 c2");
  EXPECT_EQ(grid.GetGridCell(2, 1), "c3");
  EXPECT_EQ(grid.ColCount(), 4);

  grid.HideColumn(2);  // removing only a hidden column leaves the shown ones
  grid.RemoveCols(2, 1);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.TotalColCount(), 3);
  EXPECT_EQ(grid.StoredColCount(), 3);
  EXPECT_EQ(grid.GetGridCell(2, 1), "c4");
}

// The added column comes after every column, also behind a hidden one.
TEST_F(RowOperations, AnAddedColumnIsTheLastShownColumn) {
  const int count = grid.ColCount();
  for (int c = 0; c < count; ++c) grid.SetGridCell(c, 1, "c" + std::to_string(c));
  grid.HideColumn(1);
  grid.AddColumn();
  EXPECT_EQ(grid.ColCount(), count);
  EXPECT_EQ(grid.GetGridCell(grid.RemapCol(count - 2), 1), "c" + std::to_string(count - 1));
  EXPECT_EQ(grid.GetGridCell(grid.RemapCol(count - 1), 1), "");
  grid.UnHideColumnsAll();
  EXPECT_EQ(grid.GetGridCell(1, 1), "c1");
  EXPECT_EQ(grid.GetGridCell(count, 1), "");
}

// A row hidden while its columns merge comes back with the merged text:
// the second column's text is not lost with the column.
TEST_F(RowOperations, MergingColumnsMergesTheHiddenRowsToo) {
  grid.SetRowCount(5);
  for (int r = 1; r < 4; ++r)
    for (int c = 1; c < 4; ++c) grid.SetGridCell(c, r, std::string{"abc"[c - 1]} + std::to_string(r));
  grid.HideRow(2);
  grid.MergeCols(1, 2, " ");
  grid.UnHideRow(2);
  EXPECT_EQ(AllTexts(1), (Strings{"", "a1 b1", "a2 b2", "a3 b3", ""}));
  EXPECT_EQ(AllTexts(2), (Strings{"", "c1", "c2", "c3", ""}));
}

TEST_F(RowOperations, MergingAColumnWithItselfOrWithNoColumnChangesNothing) {
  for (int c = 0; c < 5; ++c) grid.SetGridCell(c, 1, "c" + std::to_string(c));
  for (const auto& [col1, col2] : {std::pair{2, 2}, {99, 2}, {-1, 2}, {2, 99}}) {
    grid.MergeCols(col1, col2, " ");
    EXPECT_EQ(grid.ColCount(), 5) << col1 << "," << col2;
    EXPECT_EQ(grid.GetGridCell(2, 1), "c2") << col1 << "," << col2;
  }
}

// The selection covers shown columns; a hidden column between them was
// not selected and keeps its text.
TEST_F(RowOperations, ClearingTheSelectionLeavesAHiddenColumnBetweenItsColumns) {
  for (int c = 1; c < 4; ++c) grid.SetGridCell(c, 1, "c" + std::to_string(c));
  grid.HideColumn(2);
  grid.SetSelection({1, 1, 2, 1});
  grid.ClearSelection();
  EXPECT_EQ(grid.GetGridCell(1, 1), "");
  EXPECT_EQ(grid.GetGridCell(2, 1), "c2");
  EXPECT_EQ(grid.GetGridCell(3, 1), "");
}

// With rows and columns both selectable apart, both selections are cleared.
TEST_F(RowOperations, ClearingTheSelectionClearsTheSelectedRowsAndColumnsAlike) {
  grid.SetColCount(4);
  grid.SetRowCount(6);
  for (int c = 1; c < 4; ++c)
    for (int r = 1; r < 6; ++r) grid.SetGridCell(c, r, "x");
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.MouseActions()->SetDisjunctColSelect(true);
  grid.SetRowSelect(4, true);
  grid.SetColSelect(2, true);
  grid.ClearSelection();
  for (int r = 1; r < 6; ++r) {
    EXPECT_EQ(grid.GetGridCell(1, r), r == 4 ? "" : "x") << r;
    EXPECT_EQ(grid.GetGridCell(2, r), "") << r;
  }
}

TEST_F(RowOperations, ClearingReachesHiddenColumnsAndFreesCellProperties) {
  grid.SetGridCell(3, 2, "hidden");
  grid.SetGridCell(1, 2, "shown");
  grid.GetCellProperties(1, 2)->FontSize = 20;
  grid.HideColumn(3);
  grid.ClearRows(2, 1);
  EXPECT_EQ(grid.GetGridCell(3, 2), "");
  EXPECT_EQ(grid.GetGridCell(1, 2), "");
  EXPECT_FALSE(grid.HasCellProperties(1, 2));
  grid.ClearRows(2, 0);  // a count below 1 clears nothing
}

TEST_F(RowOperations, CellQueries) {
  grid.SetGridCell(2, 3, "|\\0041");
  grid.SetGridCell(3, 4, "\\x");
  EXPECT_TRUE(grid.IsWideCell(2, 3));
  EXPECT_FALSE(grid.IsWideCell(3, 4));
  int col = -1, row = -1;
  EXPECT_TRUE(grid.IsCell("\\x", col, row));
  EXPECT_EQ((TPoint{col, row}), (TPoint{3, 4}));
  EXPECT_FALSE(grid.IsCell("none", col, row));

  // The shown columns are searched, each where it is stored.
  grid.SetGridCell(4, 1, "last");
  grid.SetGridCell(1, 1, "hidden");
  grid.HideColumn(1);
  EXPECT_TRUE(grid.IsCell("last", col, row));
  EXPECT_EQ((TPoint{col, row}), (TPoint{4, 1}));
  EXPECT_FALSE(grid.IsCell("hidden", col, row));
}

TEST_F(RowOperations, ColumnHeadersHeadEveryStoredColumnWhileOneIsHidden) {
  grid.SetGridCell(4, 0, "old");
  grid.HideColumn(1);
  TStringList headers;
  for (const char* h : {"", "a", "b"}) headers.Add(h);
  grid.SetColumnHeaders(headers);
  EXPECT_EQ(grid.GetGridCell(1, 0), "a");
  EXPECT_EQ(grid.GetGridCell(4, 0), "");  // cleared, though no entry heads it
  for (const char* h : {"c", "d"}) grid.ColumnHeaders()->Add(h);
  EXPECT_EQ(grid.GetGridCell(4, 0), "d");
}

class Filtering : public ::testing::Test, public GridOnForm {
 protected:
  void SetUp() override {
    Column(1, {"apple", "banana", "avocado", "cherry"});
    Column(2, {"EUR 12", "12 EUR", "EUR 12", "7"});
  }
  TFilterData* Condition(int col, const char* pattern, TFilterOperation op = foSHORT) {
    TFilterData* f = grid.Filter()->Add();
    f->Column = col;
    f->Condition = pattern;
    f->Operation = op;
    return f;
  }
};

TEST_F(Filtering, ConditionsCombineByTheirOperations) {
  grid.SetFilterActive(true);  // no conditions: every row stays
  EXPECT_EQ(grid.RowCount(), 5);
  grid.SetFilterActive(false);

  Condition(1, "a*", foNONE);
  Condition(1, "cherry", foOR);
  grid.SetFilterActive(true);
  EXPECT_EQ(Texts(1), (Strings{"apple", "avocado", "cherry"}));
  grid.SetFilterActive(false);

  grid.Filter()->Items(0)->Operation = foSHORT;  // a mismatch ends the test: cherry fails
  grid.SetFilterActive(true);
  EXPECT_EQ(Texts(1), (Strings{"apple", "avocado"}));
  grid.SetFilterActive(false);
  EXPECT_EQ(Texts(1), (Strings{"apple", "banana", "avocado", "cherry"}));
}

TEST_F(Filtering, APrefixIsRemovedOnlyFromTheFront) {
  TFilterData* f = Condition(2, "12");
  f->Prefix = "EUR ";
  grid.SetFilterActive(true);
  EXPECT_EQ(Texts(1), (Strings{"apple", "avocado"}));
}

TEST_F(Filtering, StoredOrShownTextsAreTested) {
  grid.OnGetDisplText = [](TObject*, int col, int, AnsiString& value) {
    if (col == 1) value = "shown";
  };
  Condition(1, "shown")->Data = fcNormal;
  grid.ApplyFilter();
  EXPECT_EQ(grid.RowCount(), 1);
  grid.UnHideRowList();
  grid.Filter()->Items(0)->Data = fcVirtual;
  grid.ApplyFilter();
  EXPECT_EQ(grid.RowCount(), 5);
}

TEST_F(Filtering, SwitchingOffShowsEveryHiddenRowAndReapplyingCopesWithHiddenRows) {
  std::vector<short> progress;
  grid.OnFilterProgress = [&](TObject*, short percent) { progress.push_back(percent); };
  grid.HideRow(1);  // apple, hidden by hand
  Condition(1, "*an*");
  grid.SetFilterActive(true);
  EXPECT_EQ(Texts(1), (Strings{"banana"}));
  EXPECT_EQ(progress, (std::vector<short>{33, 67, 100, 100}));
  grid.ApplyFilter();
  EXPECT_EQ(Texts(1), (Strings{"banana"}));
  grid.SetFilterActive(false);
  EXPECT_EQ(Texts(1), (Strings{"apple", "banana", "avocado", "cherry"}));
}

// Past 32767 a column is found again by its whole number, and its cells
// are the ones tested.
TEST_F(Filtering, AConditionOnAColumnPast16BitsIsFoundAgainAndTested) {
  constexpr int kWide = 40000;
  grid.SetColCount(kWide + 1);
  int r = 1;
  for (const char* t : {"x", "keep", "y", "keep"}) grid.SetGridCell(kWide, r++, t);
  TFilterData* condition = grid.Filter()->GetColFilter(kWide);
  EXPECT_EQ(grid.Filter()->GetColFilter(kWide), condition);
  EXPECT_EQ(grid.Filter()->Count(), 1);
  EXPECT_EQ(condition->Column, kWide);
  condition->Condition = "keep";
  grid.SetFilterActive(true);
  EXPECT_EQ(Texts(1), (Strings{"banana", "cherry"}));
}

// Switching off shows the rows of folded nodes too: the nodes are open
// then, and fold again at the next contract.
TEST_F(Filtering, SwitchingOffLeavesEveryNodeOpenWithItsRowsShown) {
  grid.AddNode(1, 2);  // apple over banana
  grid.ContractNode(1);
  Condition(1, "a*");
  grid.SetFilterActive(true);
  EXPECT_EQ(Texts(1), (Strings{"apple", "avocado"}));
  grid.SetFilterActive(false);
  EXPECT_EQ(Texts(1), (Strings{"apple", "banana", "avocado", "cherry"}));
  EXPECT_FALSE(grid.GetNodeState(1));
  grid.ContractNode(1);
  EXPECT_EQ(Texts(1), (Strings{"apple", "avocado", "cherry"}));
}

// A progress handler that raises before the rows are hidden leaves the
// filter off and every row shown; one that raises after they are leaves it
// on, so that switching it off shows them again.
TEST_F(Filtering, AProgressHandlerThatRaisesLeavesTheFilterSwitchableOff) {
  Condition(1, "a*");
  // Four rows tested, then the report after the rows are hidden: call 5.
  for (const int raiseAt : {1, 5}) {
    SCOPED_TRACE(raiseAt);
    int calls = 0;
    grid.OnFilterProgress = [&](TObject*, short) {
      if (++calls == raiseAt) throw std::runtime_error("stopped");
    };
    EXPECT_THROW(grid.SetFilterActive(true), std::runtime_error);
    const bool hidden = raiseAt == 5;
    EXPECT_EQ(grid.FilterActive(), hidden);
    EXPECT_EQ(Texts(1), hidden ? (Strings{"apple", "avocado"}) : (Strings{"apple", "banana", "avocado", "cherry"}));
    grid.SetFilterActive(false);
    EXPECT_EQ(Texts(1), (Strings{"apple", "banana", "avocado", "cherry"}));
  }
}

// Enough rows that the cells moving to new room fill whole large pages,
// whether most rows stay or most leave; every other text is too long to be
// kept inside its string.
TEST_F(Filtering, ManyRowsKeepTheirTextsInOrderThroughFilterOnAndOff) {
  constexpr int kRows = 120'000;
  grid.SetRowCount(kRows + 1);
  auto text = [](int r) { return std::to_string(r % 3) + (r % 2 ? " and a text kept on the heap" : ""); };
  for (int r = 1; r <= kRows; ++r) grid.SetGridCell(1, r, text(r));
  for (const char* pattern : {"0*", "1*|2*"}) {
    grid.Filter()->Clear();
    Condition(1, pattern);
    grid.SetFilterActive(true);
    const bool firstThird = pattern[0] == '0';
    ASSERT_EQ(grid.RowCount() - 1, firstThird ? kRows / 3 : kRows - kRows / 3) << pattern;
    for (int d = 1, r = 1; r <= kRows; ++r) {
      if ((r % 3 == 0) != firstThird) continue;
      ASSERT_EQ(grid.GetGridCell(1, d), text(r)) << pattern << " row " << r;
      ASSERT_EQ(grid.RemapRowInv(d++), r) << pattern;
    }
    grid.SetFilterActive(false);
    ASSERT_EQ(grid.RowCount(), kRows + 1);
    for (int r = 1; r <= kRows; ++r) ASSERT_EQ(grid.GetGridCell(1, r), text(r)) << pattern << " row " << r;
  }
}

class Calculations : public ::testing::Test, public GridOnForm {};

TEST_F(Calculations, ColumnCalculationsSkipCellsThatAreNoNumbers) {
  Column(1, {"1", "", "x", "2.5"});
  EXPECT_DOUBLE_EQ(grid.ColumnSum(1, 1, 4), 3.5);
  EXPECT_DOUBLE_EQ(grid.ColumnAvg(1, 1, 4), 0.875);
  EXPECT_DOUBLE_EQ(grid.ColumnAvg(1, 3, 2), 0);
  EXPECT_DOUBLE_EQ(grid.ColumnMax(1, 1, 4), 2.5);
  EXPECT_DOUBLE_EQ(grid.ColumnMin(1, 1, 4), 0);

  Column(1, {"x", "3", "1"});
  try {
    grid.ColumnMin(1, 1, 2);
    ADD_FAILURE() << "no exception";
  } catch (const EDurUzavError& e) {
    EXPECT_STREQ(e.what(), "Cell does not contain a float value");
  }
  EXPECT_DOUBLE_EQ(grid.ColumnMin(1, 2, 3), 1);
  // A range up to RowCount reads the shown rows and no row behind them.
  Column(1, {"-3", "-1"});
  EXPECT_DOUBLE_EQ(grid.ColumnMax(1, 1, grid.RowCount()), -1);
}

TEST_F(Calculations, ARangePastTheShownRowsReadsHiddenRowsToo) {
  Column(1, {"1", "2", "4", "8"});
  grid.HideRow(2);
  EXPECT_DOUBLE_EQ(grid.ColumnSum(1, 1, grid.RowCount() - 1), 13);
  EXPECT_DOUBLE_EQ(grid.ColumnSum(1, 1, grid.TotalRowCount()), 15);
}

// Rows 2 and 3 are merged. A hidden covered row stays out of the sum,
// whatever the row shown after it holds. A hidden base counts by its own
// mark; while it is hidden, the shown row of its area stands alone and
// counts with its own text.
TEST_F(Calculations, AHiddenRowCountsByItsOwnMergeNotByTheRowShownAfterIt) {
  const struct {
    int hidden;
    double sum;
  } cases[] = {{3, 1 + 2 + 8}, {2, 1 + 2 + 4 + 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hidden);
    Column(1, {"1", "2", "4", "8"});
    grid.MergeCells(1, 2, 1, 2);
    grid.HideRow(c.hidden);
    EXPECT_DOUBLE_EQ(grid.ColumnSum(1, 1, grid.TotalRowCount()), c.sum);
    grid.UnHideRowList();
    grid.SplitCells(1, 2);
  }
}

// A minimum or maximum over real rows starts from the first shown row of
// the range: a hidden first row that is no number is skipped, not refused.
TEST_F(Calculations, AMinimumOverRealRowsStartsFromTheFirstShownRow) {
  Column(1, {"x", "3", "5"});
  grid.HideRow(1);
  EXPECT_DOUBLE_EQ(grid.ColumnMax(1, 1, grid.TotalRowCount()), 5);
  EXPECT_DOUBLE_EQ(grid.ColumnMin(1, 1, grid.TotalRowCount()), 3);
}

TEST_F(Calculations, RowCalculationsNumberingAndSelectedText) {
  grid.SetGridCell(2, 1, "1");
  grid.SetGridCell(3, 1, "2");
  grid.SetGridCell(4, 1, "3");
  EXPECT_DOUBLE_EQ(grid.RowAvg(1, 2, 4), 2);
  EXPECT_DOUBLE_EQ(grid.RowSum(1, 2, 4), 6);
  EXPECT_DOUBLE_EQ(grid.RowMax(1, 2, 4), 3);
  // The range is in shown columns, each read where it is stored.
  grid.HideColumn(3);
  grid.SetGridCell(3, 1, "9");
  grid.SetColCount(5);  // shown 2, 3 and 4: stored 2, 4 and 5
  grid.SetGridCell(5, 1, "4");
  EXPECT_DOUBLE_EQ(grid.RowSum(1, 2, 4), 8);
  EXPECT_DOUBLE_EQ(grid.RowMax(1, 2, 4), 4);
  EXPECT_DOUBLE_EQ(grid.RowMin(1, 4, 4), 4);
  grid.UnHideColumn(3);

  grid.SetGridCell(1, 2, "a");
  grid.SetGridCell(2, 2, "b");
  grid.SetGridCell(1, 3, "c");
  grid.SetGridCell(2, 3, "d");
  grid.SetSelection({1, 2, 2, 3});
  EXPECT_EQ(grid.SelectedText(), "a\tb\r\nc\td");

  // A row is numbered over the shown columns, each where it is stored.
  grid.HideColumn(2);
  grid.AutoNumberRow(0);
  EXPECT_EQ(grid.GetGridCell(2, 0), "");
  EXPECT_EQ(grid.GetGridCell(3, 0), "2");
  EXPECT_EQ(grid.GetGridCell(grid.TotalColCount() - 1, 0), std::to_string(grid.ColCount() - 1));
  grid.UnHideColumn(2);

  grid.Props().FixedFooters = 1;
  grid.AutoNumberCol(0);
  EXPECT_EQ(grid.GetGridCell(0, 1), "1");
  EXPECT_EQ(grid.GetGridCell(0, 8), "8");
  EXPECT_EQ(grid.GetGridCell(0, 9), "");
}

TEST_F(Calculations, SizeToLinesMeasuresWithTheCellsFont) {
  grid.SizeToLines(1, 3, 0);
  const int plain = grid.RowHeights(1);
  // A scalable face, so that sizes show in the measure.
  grid.Canvas()->Font()->SetName("DejaVu Sans");
  grid.Canvas()->Font()->SetSize(40);  // left over from earlier drawing
  grid.SizeToLines(2, 3, 0);
  EXPECT_EQ(grid.RowHeights(2), plain);
  grid.OnGetCellColor = [](TObject*, int, int, TGridDrawState, TBrush*, TFont* font) {
    font->SetName("DejaVu Sans");
    font->SetSize(30);
  };
  grid.SizeToLines(3, 3, 4);
  EXPECT_GT(grid.RowHeights(3), plain + 4);
}

// The row's first body cell as shown: behind a hidden column it is another
// stored column, whose font counts, not the hidden one's.
TEST_F(Calculations, SizeToLinesTakesTheFontOfTheFirstShownBodyCell) {
  grid.SizeToLines(1, 3, 0);
  const int plain = grid.RowHeights(1);
  grid.SetFontNames(1, 2, "DejaVu Sans");
  grid.SetFontSizes(1, 2, 40);
  grid.HideColumn(1);
  grid.SizeToLines(2, 3, 0);
  EXPECT_EQ(grid.RowHeights(2), plain) << "the hidden column's font counted";
  grid.SetFontNames(2, 3, "DejaVu Sans");
  grid.SetFontSizes(2, 3, 40);
  grid.SizeToLines(3, 3, 0);
  EXPECT_GT(grid.RowHeights(3), plain) << "the shown column's font was left out";
}

TEST_F(Calculations, SwapsMoveContentsAndTheSortColumn) {
  grid.SetGridCell(1, 1, "one");
  grid.SetGridCell(3, 1, "three");
  grid.SetColWidths(3, 99);
  grid.SortSettings()->Column = 3;
  grid.SwapColumns(1, 3);
  EXPECT_EQ(grid.GetGridCell(1, 1), "three");
  EXPECT_EQ(grid.GetGridCell(3, 1), "one");
  EXPECT_EQ(grid.ColWidths(1), 99);
  EXPECT_EQ(grid.SortSettings()->Column, 1);

  grid.SetRowHeights(2, 44);
  grid.SwapRows(1, 2);
  EXPECT_EQ(grid.GetGridCell(1, 2), "three");
  EXPECT_EQ(grid.RowHeights(1), 44);
}

TEST_F(Calculations, LineAndCharacterCounts) {
  grid.SetGridCell(1, 1, "abc");
  grid.SetGridCell(2, 2, "12345\r\nab\r\nc");
  EXPECT_EQ(grid.MaxLinesInGrid(), 1);
  EXPECT_EQ(grid.MaxCharsInCol(2), 5);
  grid.Props().Multilinecells = true;
  EXPECT_EQ(grid.MaxLinesInGrid(), 3);
  EXPECT_EQ(grid.MaxLinesInRow(1), 1);
  EXPECT_EQ(grid.MaxLinesInRow(3), 1);
  grid.SetGridCell(2, 2, "ab\r\n12345");
  EXPECT_EQ(grid.MaxCharsInCol(2), 5);
  grid.Props().Multilinecells = false;
  EXPECT_EQ(grid.MaxCharsInCol(2), 2);
}

}  // namespace
