// Controls placed in cells follow their cells through hidden and removed
// rows and columns; the disjunct column selection is what the model reads.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/standardcontrols.h"
#include "tests/grid/modeltesting.h"

namespace {

using modeltesting::GridOnForm;

class CellControls : public ::testing::Test, public GridOnForm {
 protected:
  CellControls() {
    grid.SetParent(&form);
    grid.SetRowCount(8);
    edit = new TEdit(nullptr);  // the grid frees it as its child
    grid.SetCellControls(2, 4, edit);
  }
  // Where the control is placed in its cell, clear of the cell's right and
  // bottom pixel.
  TRect CellBox(int col, int row) {
    const TRect r = grid.CellRect(col, row);
    return TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
  }
  // Where the control is moved when rows and columns change: the whole cell.
  TRect WholeCell(int col, int row) { return grid.CellRect(col, row); }
  TEdit* edit;
};

TEST_F(CellControls, PlacedOnItsCellAndKeptThere) {
  EXPECT_EQ(grid.GetCellControls(2, 4), edit);
  EXPECT_EQ(edit->Parent(), &grid);
  EXPECT_EQ(edit->BoundsRect(), CellBox(2, 4));
  grid.SetCellControls(2, 4, nullptr);
  EXPECT_EQ(grid.GetCellControls(2, 4), nullptr);
  grid.HideRow(1);  // a control no longer in the list is not moved
  EXPECT_EQ(edit->BoundsRect(), CellBox(2, 4));
}

TEST_F(CellControls, FollowsItsRowThroughHidingAndRemoving) {
  grid.HideRow(1);
  EXPECT_TRUE(edit->Visible());
  EXPECT_EQ(edit->BoundsRect(), WholeCell(2, 3));
  grid.HideRow(4);
  EXPECT_FALSE(edit->Visible());
  grid.UnHideRow(4);
  EXPECT_TRUE(edit->Visible());
  EXPECT_EQ(edit->BoundsRect(), WholeCell(2, 3));
  grid.UnHideRowsAll();
  EXPECT_EQ(edit->BoundsRect(), WholeCell(2, 4));
  grid.InsertRows(4, 1);  // rows coming in at the control's row push it down
  EXPECT_EQ(edit->BoundsRect(), WholeCell(2, 5));
  grid.InsertRows(6, 1);
  grid.RemoveRows(1, 3);
  EXPECT_EQ(edit->BoundsRect(), WholeCell(2, 2));
  grid.RemoveRows(2, 1);  // its own row goes: the control is hidden for good
  EXPECT_FALSE(edit->Visible());
  grid.UnHideRowsAll();
  EXPECT_FALSE(edit->Visible());
}

TEST_F(CellControls, HiddenWithItsColumnAndOutOfView) {
  grid.HideColumn(1);
  EXPECT_EQ(edit->BoundsRect(), WholeCell(1, 4));
  grid.HideColumn(2);
  EXPECT_FALSE(edit->Visible());
  grid.UnHideColumnsAll();
  EXPECT_TRUE(edit->Visible());
  grid.SetRowCount(200);
  grid.SetTopRow(100);
  grid.CellControlsUpdate();
  EXPECT_FALSE(edit->Visible());
}

TEST_F(CellControls, PutIntoAHiddenColumnShowsWithItsColumn) {
  grid.HideColumn(3);
  auto* inHiddenColumn = new TEdit(nullptr);
  grid.SetCellControls(3, 5, inHiddenColumn);
  EXPECT_FALSE(inHiddenColumn->Visible());
  EXPECT_EQ(grid.GetCellControls(3, 5), inHiddenColumn);

  grid.UnHideColumnsAll();
  EXPECT_TRUE(inHiddenColumn->Visible());
  EXPECT_EQ(inHiddenColumn->BoundsRect(), WholeCell(3, 5));
}

// A control that leaves its cell is no longer placed, so it must not stay
// shown over cells that scroll under it; one placed again shows in its cell.
TEST_F(CellControls, ALeavingControlIsHiddenAndOnePlacedAgainShows) {
  auto* other = new TEdit(nullptr);
  grid.SetCellControls(2, 4, other);
  EXPECT_FALSE(edit->Visible()) << "replaced";
  EXPECT_TRUE(other->Visible());
  grid.SetRowCount(200);
  grid.SetTopRow(100);
  grid.CellControlsUpdate();
  EXPECT_FALSE(other->Visible());
  grid.SetCellControls(2, 4, nullptr);

  grid.SetCellControls(2, 101, other);
  EXPECT_TRUE(other->Visible()) << "placed anew in view";
  EXPECT_EQ(other->BoundsRect(), CellBox(2, 101));
  grid.SetCellControls(2, 101, nullptr);
  EXPECT_FALSE(other->Visible()) << "taken out";

  // A control still in another cell stays.
  grid.SetCellControls(3, 101, edit);
  grid.SetCellControls(3, 102, edit);
  grid.SetCellControls(3, 101, nullptr);
  EXPECT_TRUE(edit->Visible());
}

// The control is kept with its cell's data: when the cell's row or column
// goes elsewhere, the control goes there with it.
TEST_F(CellControls, MovesWithItsCellWhenRowsAndColumnsMove) {
  struct Case {
    const char* what;
    std::function<void(TVudUvizidIzed&)> move;
    int col, row;  // where the control's cell is shown afterwards
  };
  const std::vector<Case> cases{
      {"sort", [](TVudUvizidIzed& g) { g.SortByColumn(1); }, 2, 2},
      {"sort behind a hidden row", [](TVudUvizidIzed& g) { g.HideRow(1), g.SortByColumn(1); }, 2, 2},
      {"sort of the keys", [](TVudUvizidIzed& g) { g.SortIndexes()->AddIndex(1, true), g.QSortIndexed(); }, 2, 2},
      {"sort then unsort", [](TVudUvizidIzed& g) { g.SortSettings()->Column = 1, g.QSort(), g.QUnSort(); }, 2, 4},
      {"sort", [](TVudUvizidIzed& g) { g.SortSettings()->Column = 1, g.QSort(); }, 2, 2},
      {"sort while its row is hidden",  // the row stays behind "f"
       [](TVudUvizidIzed& g) { g.HideRow(4), g.SortByColumn(1), g.UnHideRowsAll(); }, 2, 6},
      {"move down", [](TVudUvizidIzed& g) { g.MoveRow(4, 6); }, 2, 6},
      {"move up", [](TVudUvizidIzed& g) { g.MoveRow(4, 1); }, 2, 1},
      {"swap", [](TVudUvizidIzed& g) { g.SwapRows(1, 4); }, 2, 1},
      {"swap of others", [](TVudUvizidIzed& g) { g.SwapRows(1, 3); }, 2, 4},
      {"column move", [](TVudUvizidIzed& g) { g.MoveColumn(2, 4); }, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridOnForm f;
    f.grid.SetParent(&f.form);
    f.Column(1, {"g", "a", "f", "b", "e", "c", "d"});
    auto* control = new TEdit(nullptr);
    f.grid.SetCellControls(2, 4, control);  // in the row of "b"
    c.move(f.grid);
    EXPECT_EQ(f.grid.GetCellControls(c.col, c.row), control);
    EXPECT_TRUE(control->Visible());
    EXPECT_EQ(control->BoundsRect(), f.grid.CellRect(c.col, c.row));
    f.grid.SetCellControls(c.col, c.row, nullptr);  // the list lets it go at its new cell
    f.grid.HideRow(1);
    f.grid.UnHideRowsAll();
    EXPECT_EQ(control->BoundsRect(), f.grid.CellRect(c.col, c.row));
  }
}

// The control stays over its cell's stored column as columns come, go,
// move and swap; its column removed, it is hidden for good.
TEST_F(CellControls, FollowsItsColumnThroughColumnChanges) {
  grid.SetColCount(6);
  grid.InsertCols(1, 1);
  EXPECT_EQ(edit->BoundsRect(), WholeCell(3, 4));
  grid.MoveColumn(3, 1);
  EXPECT_EQ(edit->BoundsRect(), WholeCell(1, 4));
  grid.SwapColumns(1, 4);
  EXPECT_EQ(edit->BoundsRect(), WholeCell(4, 4));
  grid.RemoveCols(2, 1);
  EXPECT_EQ(edit->BoundsRect(), WholeCell(3, 4));
  EXPECT_EQ(grid.GetCellControls(3, 4), edit);
  grid.RemoveCols(3, 1);
  EXPECT_FALSE(edit->Visible());
  grid.InsertCols(1, 1);
  EXPECT_FALSE(edit->Visible());
}

class ColumnSelection : public ::testing::Test, public GridOnForm {
 protected:
  ColumnSelection() {
    grid.SetColCount(7);
    grid.MouseActions()->SetDisjunctColSelect(true);
  }
};

TEST_F(ColumnSelection, FlagsInsideTheColumnsOnly) {
  EXPECT_FALSE(grid.GetColSelect(6));
  for (int col : {-1, 7}) {
    try {
      grid.SetColSelect(col, true);
      ADD_FAILURE() << col;
    } catch (const EDurUzavError& e) {
      EXPECT_STREQ(e.what(), "Invalid column accessed");
    }
  }
  grid.SelectCols(5, 3);  // 7 lies beyond the grid and is skipped
  EXPECT_TRUE(grid.GetColSelect(5) && grid.GetColSelect(6));
  EXPECT_EQ(grid.GetColSelectCount(), 2);
  grid.ClearColSelect();
  EXPECT_EQ(grid.GetColSelectCount(), 0);
}

TEST_F(ColumnSelection, RectangleIntoFlags) {
  grid.SetColSelect(1, true);
  grid.SetSelection(TGridRect{3, 1, 4, 2});
  grid.SelectToColSelect(false);
  EXPECT_EQ(grid.GetColSelectCount(), 3);
  grid.SelectToColSelect(true);
  EXPECT_FALSE(grid.GetColSelect(1));
  EXPECT_EQ(grid.GetColSelectCount(), 2);
  grid.MouseActions()->SetDisjunctColSelect(false);
  grid.SelectCols(2, 2);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 1, 3, grid.RowCount() - 1}));
}

TEST_F(ColumnSelection, SelectedCellsAndClearingReadTheFlags) {
  grid.SetGridCell(2, 3, "x");
  grid.SetGridCell(3, 3, "y");
  grid.HideColumn(1);  // display column 1 is real column 2
  grid.SetColSelect(1, true);
  EXPECT_TRUE(grid.IsSelected(1, 3));
  EXPECT_FALSE(grid.IsSelected(2, 3));
  grid.ClearSelection();
  EXPECT_EQ(grid.GetGridCell(2, 3), "");
  EXPECT_EQ(grid.GetGridCell(3, 3), "y");
}

TEST(DisjunctRows, SelectedRowsAreTheFlaggedOnes) {
  GridOnForm f;
  f.Column(1, {"a", "b", "c", "d"});
  f.grid.MouseActions()->SetDisjunctRowSelect(true);
  f.grid.SetRowSelect(2, true);
  f.grid.SetRowSelect(4, true);
  f.grid.RemoveSelectedRows();
  EXPECT_EQ(f.Texts(1), (std::vector<std::string>{"a", "c"}));
}

}  // namespace
