// Registered undo changes, the order before sorting and nodes while rows
// are sorted, moved, swapped, inserted, removed and hidden: each keeps
// naming the row the user meant.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "grid/basegrid.h"
#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;
using Strings = std::vector<std::string>;

// Column 1 names each row ("0".."9"); column 2 holds "x" in every body row
// and the user's change "new" in row "4".
struct UndoGrid : GridOnForm {
  UndoGrid() {
    grid.SetColCount(4);
    grid.SetRowCount(10);
    NumberRows(1);
    for (int r = 1; r < 10; ++r) grid.SetGridCell(2, r, "x");
    grid.SetUndoRedo(&undo);
    grid.SetGridCell(2, 4, "new");
    undo.RegisterChange(2, 4, "x", "new");
  }
  ~UndoGrid() { grid.SetUndoRedo(nullptr); }

  // The values other than "x", by row name, over every named row, hidden
  // ones too.
  std::map<std::string, std::string> Changed(int nameCol = 1, int valueCol = 2) {
    std::map<std::string, std::string> out;
    for (int r = 1; r < grid.TotalRowCount(); ++r) {
      const AnsiString name = grid.GetCellsEx(nameCol, r), value = grid.GetCellsEx(valueCol, r);
      if (!name.empty() && value != "x") out[name] = value;
    }
    return out;
  }
  int DisplayRowOf(const char* name, int nameCol = 1) {
    for (int r = 0; r < grid.RowCount(); ++r)
      if (grid.GetGridCell(nameCol, r) == name) return r;
    return -1;
  }
  void SortDescending() {
    grid.SortSettings()->Column = 1;
    grid.SortSettings()->Direction = sdDescending;
    grid.QSort();
  }

  TDurUzavUndoRedo undo{nullptr};
};

using Changes = std::map<std::string, std::string>;
class UndoFollowsRows : public ::testing::Test, public UndoGrid {};

TEST_F(UndoFollowsRows, UndoAndRedoWriteTheEditedCellWhereverItsRowWent) {
  struct Case {
    const char* name;
    std::function<void(UndoGrid&)> change;
    int nameCol = 1, valueCol = 2;
  };
  const Case cases[] = {
      {"sorted", [](UndoGrid& t) { t.SortDescending(); }},
      {"exchange sort",
       [](UndoGrid& t) {
         t.grid.SortSettings()->Direction = sdDescending;
         t.grid.SortByColumn(1);
       }},
      {"moved", [](UndoGrid& t) { t.grid.MoveRow(8, 2); }},
      {"swapped", [](UndoGrid& t) { t.grid.SwapRows(4, 7); }},
      {"exchanged by the sort's step", [](UndoGrid& t) { t.grid.SortSwapRows(4, 7); }},
      {"rows hidden above", [](UndoGrid& t) { t.grid.HideRows(2, 3); }},
      {"rows above filtered out",
       [](UndoGrid& t) {
         for (int r = 1; r < 10; ++r) t.grid.SetGridCell(3, r, r < 3 ? "a" : "b");
         TFilterData* f = t.grid.Filter()->Add();
         f->Column = 3;
         f->Condition = "b";
         t.grid.SetFilterActive(true);
         EXPECT_EQ(t.grid.RowCount(), 8);
       }},
      {"node above folded",
       [](UndoGrid& t) {
         t.grid.AddNode(1, 3);
         t.grid.ContractNode(1);
       }},
      {"sorted with a row hidden",
       [](UndoGrid& t) {
         t.grid.HideRow(3);
         t.SortDescending();
       }},
      {"sorted while folded with its node",
       [](UndoGrid& t) {
         t.grid.AddNode(3, 2);
         t.grid.HideRow(8);
         t.grid.ContractNode(3);
         t.SortDescending();
         t.grid.ExpandNode(t.grid.RemapRowInv(t.DisplayRowOf("3")));
       }},
      {"rows inserted above", [](UndoGrid& t) { t.grid.InsertRows(2, 2); }},
      {"rows removed above", [](UndoGrid& t) { t.grid.RemoveRows(2, 2); }},
      {"rows removed above and below",
       [](UndoGrid& t) {
         t.grid.MouseActions()->SetDisjunctRowSelect(true);
         t.grid.SetRowSelect(2, true);
         t.grid.SetRowSelect(7, true);
         t.grid.RemoveSelectedRows();
       }},
      {"column hidden", [](UndoGrid& t) { t.grid.HideColumn(1); }},
      {"column inserted", [](UndoGrid& t) { t.grid.InsertCols(1, 1); }, 2, 3},
      {"grouped", [](UndoGrid& t) { t.grid.Group(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UndoGrid t;
    c.change(t);
    t.undo.Undo();
    EXPECT_EQ(t.Changed(c.nameCol, c.valueCol), Changes{});
    EXPECT_EQ(t.grid.Row(), t.DisplayRowOf("4", c.nameCol));
    EXPECT_EQ(t.grid.RealColIndex(t.grid.Col()), c.valueCol);
    t.undo.Redo();
    EXPECT_EQ(t.Changed(c.nameCol, c.valueCol), (Changes{{"4", "new"}}));
  }
}

// A change registered while rows are hidden names the real row; a change
// in a row folded away is undone there; one in a removed row is gone.
TEST_F(UndoFollowsRows, AChangeInAHiddenRowStaysThereAndOneInARemovedRowIsGone) {
  grid.HideRow(2);
  grid.SetGridCell(2, 6, "later");  // display row 6 is row "7"
  undo.RegisterChange(2, 6, "x", "later");
  grid.UnHideRow(2);
  grid.AddNode(6, 3);
  grid.ContractNode(6);  // rows "7" and "8" fold away
  grid.SetRow(1);
  undo.Undo();
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(Changed(), (Changes{{"4", "new"}}));
  grid.RemoveRows(4, 1);
  undo.Undo();
  EXPECT_EQ(undo.Position(), 0);
  EXPECT_EQ(Changed(), Changes{});
  undo.Redo();
  undo.Redo();
  EXPECT_EQ(Changed(), (Changes{{"7", "later"}}));
}

// A hidden cell cannot take the focus: undoing and redoing a change in a
// hidden column writes it and leaves the current cell where it was.
TEST_F(UndoFollowsRows, AChangeInAHiddenColumnIsWrittenWithoutMovingTheCurrentCell) {
  grid.HideColumn(2);
  grid.SetCol(1);
  grid.SetRow(1);
  undo.Undo();
  EXPECT_EQ(Changed(), Changes{});
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
  undo.Redo();
  EXPECT_EQ(Changed(), (Changes{{"4", "new"}}));
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
}

// The record of the order before sorting follows rows swapped, inserted
// and removed after the sort: the unsort restores the order the user had,
// an inserted row staying behind the row above it.
TEST_F(UndoFollowsRows, UnsortRestoresTheOrderBeforeSortingAfterRowsChange) {
  struct Case {
    const char* name;
    std::function<void(TVudUvizidIzed&)> change;
    Strings unsorted;
  };
  const Case cases[] = {
      {"swapped", [](TVudUvizidIzed& g) { g.SwapRows(2, 6); }, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"inserted",
       [](TVudUvizidIzed& g) {
         g.InsertRows(3, 1);  // behind row "8"
         g.SetGridCell(1, 3, "new");
       },
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "new", "9"}},
      {"removed", [](TVudUvizidIzed& g) { g.RemoveRows(3, 2); }, {"0", "1", "2", "3", "4", "5", "8", "9"}},
      {"removed and sorted again",
       [](TVudUvizidIzed& g) {
         g.RemoveRows(3, 1);
         g.SortSettings()->Direction = sdAscending;
         g.QSort();
       },
       {"0", "1", "2", "3", "4", "5", "6", "8", "9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UndoGrid t;
    t.SortDescending();
    c.change(t.grid);
    t.grid.QUnSort();
    EXPECT_EQ(t.AllTexts(1), c.unsorted);
  }
}

struct NodeGrid : GridOnForm {
  NodeGrid() {
    grid.SetColCount(3);
    grid.SetRowCount(10);
    NumberRows(1);
    grid.AddNode(2, 3);
    grid.AddNode(6, 2);
  }
};
class NodeRows : public ::testing::Test, public NodeGrid {};

// A child row inserted at a folded row goes into that row's group, which
// opens, and not into the group of the row shown behind it.
TEST_F(NodeRows, AChildRowInsertedAtAFoldedRowJoinsItsGroup) {
  grid.ContractNode(2);
  grid.InsertChildRow(3, 1);
  EXPECT_FALSE(grid.GetNodeState(2));
  EXPECT_EQ(grid.GetNodeSpan(2), 4);
  EXPECT_EQ(grid.GetNodeSpan(7), 2);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(grid.GetCellProperties(0, 4)->NodeLevel, 1);
  // A row hidden by no node has no group to open: nothing is inserted.
  grid.HideRow(9);
  grid.InsertChildRow(9, 1);
  EXPECT_EQ(grid.TotalRowCount(), 11);
}

TEST(NodeRowsRemoved, RemovingANodeRowLowersTheNodeCount) {
  const std::function<void(TVudUvizidIzed&)> removals[] = {
      [](TVudUvizidIzed& g) { g.RemoveRows(2, 1); },
      [](TVudUvizidIzed& g) { g.RemoveRowsEx(1, 3); },
      [](TVudUvizidIzed& g) { g.RemoveNormalRow(2); },
      [](TVudUvizidIzed& g) {
        g.MouseActions()->SetDisjunctRowSelect(true);
        g.SetRowSelect(2, true);
        g.RemoveSelectedRows();
      },
  };
  for (const auto& remove : removals) {
    NodeGrid t;
    remove(t.grid);
    EXPECT_EQ(t.grid.NodeCount(), 1);
  }
}

}  // namespace
