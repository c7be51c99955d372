// The framework's grid: current cell, keyboard, mouse, scrolling and the
// in-place editor's lifecycle.
#include <gtest/gtest.h>

#include "framework/forms.h"
#include "framework/grids.h"

#include <QScrollBar>
#include "framework/testing/harness.h"
#include "tests/controls/gridtesting.h"
#include "tests/grid/allocationfailure.h"

namespace {

// Exposes the keyboard entry with a shift state and records the edits
// written back.
class ProbeGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  // Calls the protected KeyDown directly, so each case drives navigation without a real key event;
  // the shift state defaults to none.
  void Key(unsigned short key, TShiftState shift = 0) { KeyDown(key, shift); }
  // Holds one entry per SetEditText call, in call order, with the cell and the text; the editor
  // test expects it to stay empty on a cancel and to grow by exactly one on each commit.
  std::vector<std::pair<TGridCoord, AnsiString>> edits;

 protected:
  // Records the call and then forwards it to the base class, so the cell still receives the text;
  // the editor test reads the cell back through Cells.
  void SetEditText(int col, int row, const AnsiString& value) override {
    edits.push_back({{col, row}, value});
    TStringGrid::SetEditText(col, row, value);
  }
};

class GridTest : public ::testing::Test {
 protected:
  // Six columns of 50 pixels and forty rows of 20 pixels in a 300 by 200 box, so the rows always
  // need vertical scrolling; row 0 and column 0 are fixed, which the cases below rely on.
  void SetUp() override {
    grid = new ProbeGrid(&form);
    grid->SetParent(&form);
    grid->SetColCount(6);
    grid->SetRowCount(40);
    grid->SetDefaultColWidth(50);
    grid->SetDefaultRowHeight(20);
    grid->SetBounds(0, 0, 300, 200);
  }
  TForm form{nullptr};
  ProbeGrid* grid = nullptr;
};

TEST_F(GridTest, KeysMoveTheCurrentCellWithinTheScrollableCells) {
  struct Case {
    const char* name;
    TGridCoord from;
    unsigned short key;
    TShiftState shift;
    TGridOptions extra;
    TGridCoord to;
  };
  // Column 5 and row 39 are the last scrollable cells; column 0 and row 0 are fixed, so left from
  // column 1 and up from row 1 stay where they are.
  const Case cases[] = {
      {"right", {1, 1}, VK_RIGHT, 0, 0, {2, 1}},
      {"left stops at the fixed column", {1, 1}, VK_LEFT, 0, 0, {1, 1}},
      {"up stops at the fixed row", {2, 1}, VK_UP, 0, 0, {2, 1}},
      {"down", {2, 5}, VK_DOWN, 0, 0, {2, 6}},
      {"down stops at the last row", {2, 39}, VK_DOWN, 0, 0, {2, 39}},
      {"home", {4, 5}, VK_HOME, 0, 0, {1, 5}},
      {"end", {2, 5}, VK_END, 0, 0, {5, 5}},
      {"ctrl+home", {4, 20}, VK_HOME, ssCtrl, 0, {4, 1}},
      {"ctrl+end", {4, 2}, VK_END, ssCtrl, 0, {4, 39}},
      {"home with whole rows selected", {4, 20}, VK_HOME, 0, goRowSelect, {4, 1}},
      {"end with whole rows selected", {4, 2}, VK_END, 0, goRowSelect, {4, 39}},
      {"tab without goTabs does nothing", {2, 2}, VK_TAB, 0, 0, {2, 2}},
      {"tab", {2, 2}, VK_TAB, 0, goTabs, {3, 2}},
      {"tab wraps to the next row", {5, 2}, VK_TAB, 0, goTabs, {1, 3}},
      {"shift+tab wraps back", {1, 3}, VK_TAB, ssShift, goTabs, {5, 2}},
      {"tab at the last cell stays", {5, 39}, VK_TAB, 0, goTabs, {5, 39}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Options are reset on every case, so goTabs or goRowSelect from an earlier case does not
    // carry into the next one.
    grid->SetOptions(kDefaultGridOptions | c.extra);
    grid->SetCol(c.from.X);
    grid->SetRow(c.from.Y);
    grid->Key(c.key, c.shift);
    EXPECT_EQ(grid->Col(), c.to.X);
    EXPECT_EQ(grid->Row(), c.to.Y);
  }
}

TEST_F(GridTest, PageKeysMoveByAVisiblePageAndScroll) {
  const int page = grid->VisibleRowCount();
  ASSERT_GT(page, 1);
  grid->Key(VK_NEXT);
  EXPECT_EQ(grid->Row(), 1 + page);
  EXPECT_GT(grid->TopRow(), 1);
  EXPECT_GT(grid->VertScrollPos(), 0);
  grid->Key(VK_END, ssCtrl);
  // Ctrl+End moves to row 39, which puts the scroll position at the top of its fixed range;
  // Ctrl+Home puts it back at 0.
  EXPECT_EQ(grid->VertScrollPos(), kGridScrollScale);
  grid->Key(VK_HOME, ssCtrl);
  EXPECT_EQ(grid->TopRow(), 1);
  EXPECT_EQ(grid->VertScrollPos(), 0);
}

TEST_F(GridTest, TheScrollBarScrollsOnTheFixedScale) {
  // Six columns of 50 pixels plus their lines are wider than 300, so the horizontal bar (false)
  // shows; at 400 wide it is no longer needed.
  EXPECT_TRUE(grid->ScrollBarShown(false));  // six columns are 306 pixels
  grid->SetBounds(0, 0, 400, 200);
  ASSERT_TRUE(grid->ScrollBarShown(true));
  EXPECT_FALSE(grid->ScrollBarShown(false));
  QScrollBar* vertical = nullptr;
  // Takes the vertical bar from the Qt widget's children; if there are several, the last one found
  // is used.
  for (QScrollBar* b : grid->Widget()->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Vertical) vertical = b;
  ASSERT_NE(vertical, nullptr);
  EXPECT_EQ(vertical->maximum(), kGridScrollScale);
  vertical->setValue(kGridScrollScale);
  // The bar's maximum puts the last row at the bottom of the view: TopRow plus the visible rows
  // equals 40.
  EXPECT_EQ(grid->TopRow() + grid->VisibleRowCount(), grid->RowCount());
  vertical->setValue(0);
  EXPECT_EQ(grid->TopRow(), 1);
  // Setting the top row in code moves the bar too, so position and bar stay in step both ways.
  grid->SetTopRow(20);
  EXPECT_EQ(vertical->value(), grid->VertScrollPos());
  EXPECT_GT(vertical->value(), 0);
}

TEST_F(GridTest, FixedCellsNeverBecomeCurrent) {
  // A fixed index is moved to the first scrollable one, so 0 becomes 1.
  grid->SetCol(0);
  grid->SetRow(0);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  harness::ClickAt(grid, 10, 10);  // the fixed corner
  // x = 75 falls in column 1's header (pixels 50 to 100); a click on a fixed cell leaves the
  // current cell alone.
  harness::ClickAt(grid, 75, 10);  // a column header
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
}

TEST_F(GridTest, SelectCellCanRefuseAMove) {
  // Refuses column 3 only, so the move to 3 is dropped and Col stays at 1, while the move to 4
  // goes through.
  grid->OnSelectCell = [](TObject*, int col, int, bool& can) { can = col != 3; };
  grid->SetCol(3);
  EXPECT_EQ(grid->Col(), 1);
  grid->SetCol(4);
  EXPECT_EQ(grid->Col(), 4);
}

TEST_F(GridTest, MouseSelectsAndRangeSelectsByDragging) {
  // Offsets of 5 pixels land inside each cell, away from the grid lines.
  const TRect a = grid->CellRect(2, 2), b = grid->CellRect(4, 5);
  harness::ClickAt(grid, a.Left + 5, a.Top + 5);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 2);
  gridtesting::Drag(grid, a.Left + 5, a.Top + 5, b.Left + 5, b.Top + 5);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 4, 5}));
  grid->SetOptions(kDefaultGridOptions | goRowSelect);
  harness::ClickAt(grid, a.Left + 5, a.Top + 5);
  // With goRowSelect, a click selects the whole row across the scrollable columns 1 to 5.
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 2, 5, 2}));
}

TEST_F(GridTest, MouseToCellAndCellRectAgree) {
  grid->SetBounds(0, 0, 400, 200);  // wider than the six columns
  const TRect r = grid->CellRect(3, 4);
  EXPECT_EQ(grid->MouseCoord(r.Left, r.Top), (TGridCoord{3, 4}));
  EXPECT_EQ(grid->MouseCoord(r.Right - 1, r.Bottom - 1), (TGridCoord{3, 4}));
  EXPECT_EQ(grid->MouseCoord(399, 50).X, -1);  // past the last column
  EXPECT_EQ(grid->MouseCoord(-1, 50).X, -1);
  grid->SetTopRow(10);
  // With row 10 on top, row 4 is scrolled out, so its rect is empty; its old pixel now hits the
  // third scrollable row, 10 + (4 - 1) = 13.
  EXPECT_TRUE(grid->CellRect(3, 4).IsEmpty());
  EXPECT_EQ(grid->MouseCoord(r.Left, r.Top), (TGridCoord{3, 10 + (4 - 1)}));
}

TEST_F(GridTest, SizingAndMovingColumnsAndRowsByMouse) {
  grid->SetOptions(kDefaultGridOptions | goColSizing | goRowSizing | goColMoving);
  const int border = grid->CellRect(2, 0).Right;
  // Starts on column 2's right line in the header; a 17 pixel drag makes the width 50 + 17 = 67.
  gridtesting::Drag(grid, border, 5, border + 17, 5);
  EXPECT_EQ(grid->ColWidths(2), 50 + 17);

  const int bottom = grid->CellRect(0, 3).Bottom;
  // Starts one pixel above row 3's bottom line, so dragging to bottom + 9 is 10 pixels, giving a
  // height of 30.
  gridtesting::Drag(grid, 5, bottom - 1, 5, bottom + 9);
  EXPECT_EQ(grid->RowHeights(3), 20 + 10);

  grid->SetCells(1, 2, "moved");
  const TRect from = grid->CellRect(1, 0), to = grid->CellRect(3, 0);
  // Moving column 1 to position 3 shifts columns 2 and 3 left, so the 67-pixel column becomes
  // column 1 and the moved 50-pixel column lands at 3.
  gridtesting::Drag(grid, from.Left + 20, 5, to.Left + 20, 5);
  EXPECT_EQ(grid->Cells(3, 2), "moved");
  EXPECT_EQ(grid->ColWidths(1), 50 + 17);  // the widths moved with the columns
  EXPECT_EQ(grid->ColWidths(3), 50);
  EXPECT_EQ(grid->GridState(), gsNormal);
}

// Over a line that a press would start sizing, the pointer shows the sizing
// shape; elsewhere the control's own.
TEST_F(GridTest, ThePointerShowsTheSizingShapeOverALineThatMayBeDragged) {
  grid->SetOptions(kDefaultGridOptions | goColSizing | goRowSizing);
  form.Show();
  const int border = grid->CellRect(2, 0).Right;
  const int bottom = grid->CellRect(0, 3).Bottom;
  struct Case {
    const char* name;
    int x, y;
    TCursor shape;
  };
  // The same x gives the split shape only inside the fixed header row; in an inner cell it gives
  // the default pointer.
  const Case cases[] = {{"column line in the header", border, 5, crHSplit},
                        {"header away from a line", border - 20, 5, crDefault},
                        {"row line in the fixed column", 5, bottom, crVSplit},
                        {"inner cell", border, bottom - 10, crDefault}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gridtesting::SendMouse(grid, QEvent::MouseMove, Qt::NoButton, c.x, c.y);
    EXPECT_EQ(grid->ShownCursor(), c.shape);
  }
}

TEST_F(GridTest, EditorWritesBackOncePerCommittedEdit) {
  // goEditing is needed, or ShowEditor does nothing, as the next test shows.
  grid->SetOptions(kDefaultGridOptions | goEditing);
  grid->SetCells(2, 3, "old");
  grid->SetCol(2);
  grid->SetRow(3);

  grid->ShowEditor();
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "old");
  grid->HideEditor();  // unchanged: nothing written
  EXPECT_TRUE(grid->edits.empty());

  grid->ShowEditor();
  grid->InplaceEditor()->SetText("typed");
  // Escape throws the typed text away: nothing is recorded and the cell keeps "old".
  harness::PressKey(grid->InplaceEditor(), Qt::Key_Escape);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_TRUE(grid->edits.empty());
  EXPECT_EQ(grid->Cells(2, 3), "old");

  grid->ShowEditor();
  grid->InplaceEditor()->SetText("new");
  // Moving to another row commits the edit to the cell that was left, (2,3), and closes the
  // editor.
  grid->SetRow(4);  // leaving the cell commits
  ASSERT_EQ(grid->edits.size(), 1u);
  EXPECT_EQ(grid->edits[0].first, (TGridCoord{2, 3}));
  EXPECT_EQ(grid->Cells(2, 3), "new");
  EXPECT_FALSE(grid->EditorMode());

  grid->ShowEditor();
  grid->InplaceEditor()->SetText("entered");
  // Return commits to the current cell, now (2,4), and is the second recorded write.
  harness::PressKey(grid->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(grid->Cells(2, 4), "entered");
  EXPECT_EQ(grid->edits.size(), 2u);
}

TEST_F(GridTest, EditorNeedsEditingAndNoRowSelect) {
  grid->ShowEditor();
  EXPECT_FALSE(grid->EditorMode());
  // goRowSelect blocks the editor even when goEditing is set.
  grid->SetOptions(kDefaultGridOptions | goEditing | goRowSelect);
  grid->ShowEditor();
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(GridTest, ShrinkingKeepsTheCurrentCellInsideAndRefusesBadCounts) {
  grid->SetCol(5);
  grid->SetRow(39);
  grid->SetColCount(3);
  grid->SetRowCount(4);
  // Shrinking to 3 by 4 pulls the current cell from (5,39) to the last cell that is left, (2,3).
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);
  // Four fixed rows in a four-row grid is refused; a cell past the last column throws and writes
  // nothing.
  EXPECT_THROW(grid->SetFixedRows(4), EInvalidOperation);
  EXPECT_THROW(grid->SetCells(3, 0, "x"), EInvalidOperation);
  EXPECT_EQ(grid->Cells(3, 0), "");
}

TEST_F(GridTest, AResizeThatRunsOutOfMemoryLeavesTheGridAsItWas) {
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 40; ++r) grid->SetCells(c, r, IntToStr(c) + "," + IntToStr(r));
  const std::vector<std::vector<AnsiString>> before = [&] {
    std::vector<std::vector<AnsiString>> rows;
    for (int r = 0; r < 40; ++r) rows.push_back(grid->Rows(r));
    return rows;
  }();
  // Each case fails the first, second, ... allocation of a column's room
  // until the resize needs no more.
  struct Case {
    const char* what;
    int cols, rows;
    std::size_t columnBytes;
  };
  // The byte size whose allocation is failed: 40 cells for each new column of 40 rows, or one int
  // per row for the larger row counts.
  const Case cases[] = {{"more columns", 12, 40, 40 * sizeof(TStringGrid::Cell)},
                        {"more rows", 6, 100000, 100000 * sizeof(int)},
                        {"both", 9, 50000, 50000 * sizeof(int)}};
  for (const Case& resize : cases) {
    // Fails allocation nth for nth = 1, 2, ... until the resize finishes with no failure, which
    // ends the loop.
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(resize.what) + ", allocation " + std::to_string(nth));
      bool failed = false;
      {
        // The failing allocation is armed only inside this scope, so the checks below allocate
        // normally.
        allocationfailure::TArmed armed(nth, resize.columnBytes);
        try {
          grid->SetColCount(resize.cols);
          grid->SetRowCount(resize.rows);
        } catch (const std::bad_alloc&) {
          failed = true;
        }
      }
      if (!failed) break;
      // A grid of one count changed and the other not is a sound grid too.
      const bool colsDone = grid->ColCount() == resize.cols;
      // Columns are set before rows, so a failure may leave only the column count changed; the row
      // count must stay 40.
      ASSERT_TRUE(grid->ColCount() == 6 || colsDone);
      ASSERT_EQ(grid->RowCount(), 40);
      for (int r = 0; r < 40; ++r) {
        std::vector<AnsiString> row = grid->Rows(r);
        // Cut to the six original columns, so that added empty columns do not count and only the
        // old texts are compared.
        row.resize(6);
        ASSERT_EQ(row, before[r]);
      }
      const int last = grid->ColCount() - 1;
      // Writing and reading the last cell shows the grid still works; the cell is then restored
      // and the width set back to 6 for the next try.
      grid->SetCells(last, 39, "last");
      EXPECT_EQ(grid->Cells(last, 39), "last");
      grid->SetCells(last, 39, last < 6 ? before[39][static_cast<std::size_t>(last)] : AnsiString());
      grid->SetColCount(6);
    }
    EXPECT_EQ(grid->ColCount(), resize.cols);
    // The new far corner of a finished resize holds no text.
    EXPECT_EQ(grid->Cells(resize.cols - 1, resize.rows - 1), "");
    grid->SetColCount(6);
    grid->SetRowCount(40);
  }
}

}  // namespace
