// The release: sorting by a header click (with the unsort of UndoSort),
// the border drag with its events, and the moves of rows.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/forms.h"
#include "grid/arrowwindow.h"
#include "grid/duruzav.h"
#include "grid/htmlhintwindow.h"
#include "grid/popupbutton.h"
#include "mousetesting.h"
#include "platform/clock.h"

namespace {

class ClickSort : public mousetesting::MouseGrid {
 protected:
  void SetUp() override {
    MouseGrid::SetUp();
    grid.SortSettings()->SetShow(true);
    grid.SortSettings()->UndoSort = true;
    const char* values[] = {"b", "c", "a", "d"};
    for (int r = 1; r <= 4; ++r) {
      grid.SetCellEx(1, r, values[r - 1]);
      grid.SetCellEx(2, r, std::to_string(r));
    }
    grid.SetRowCount(5);
    grid.OnClickSort = [this](TObject*, int col) { sorted.push_back(col); };
  }
  AnsiString Column1() {
    AnsiString s;
    for (int r = 1; r < grid.RowCount(); ++r) s += grid.GetCellEx(1, r);
    return s;
  }
  void ClickHeader(int col) {
    const TPoint p = Middle(col, 0);
    Click(p.X, p.Y);
  }
  std::vector<int> sorted;
};

// Ascending, descending, then back to the order before sorting.
TEST_F(ClickSort, HeaderClicksSortFlipAndUndo) {
  ClickHeader(1);
  EXPECT_EQ(Column1(), "abcd");
  EXPECT_EQ(grid.GetCellEx(2, 1), "3") << "whole rows move";
  ClickHeader(1);
  EXPECT_EQ(Column1(), "dcba");
  ClickHeader(1);
  EXPECT_EQ(Column1(), "bcad");
  EXPECT_EQ(sorted, (std::vector<int>{1, 1, -1}));
  EXPECT_EQ(grid.SortSettings()->Column, -1);
}

// The time a header click's sort took is kept for the application.
TEST_F(ClickSort, TheSortTimeIsKept) {
  const double scale = platform::TimeScale();
  platform::SetTimeScale(1000);
  grid.OnGetFormat = [](TObject*, int, TSortStyle&, AnsiString&, AnsiString&) { platform::Sleep(400); };
  ClickHeader(1);
  platform::SetTimeScale(scale);
  EXPECT_GE(grid.LastSortTime(), 400u);
  grid.OnGetFormat = nullptr;
  ClickHeader(1);
  EXPECT_LT(grid.LastSortTime(), 400u) << "each sort is timed anew";
}

// A row moved between the clicks still goes back to its place before sorting.
TEST_F(ClickSort, UndoAfterARowMoveRestoresTheOrderBeforeSorting) {
  ClickHeader(1);
  grid.MoveRow(1, 4);
  EXPECT_EQ(Column1(), "bcda");
  ClickHeader(1);
  ClickHeader(1);
  EXPECT_EQ(Column1(), "bcad");
  EXPECT_EQ(grid.GetCellEx(2, 3), "3");
}

TEST_F(ClickSort, AutoColumnMergeMergesTheSortedRowsAgain) {
  const char* groups[] = {"x", "x", "y", "y"};  // rows b, c merged; a, d merged
  for (int r = 1; r <= 4; ++r) grid.SetCellEx(3, r, groups[r - 1]);
  grid.SetCellEx(3, 0, "head");
  grid.MergedColumns()->Add(3);
  ASSERT_TRUE(grid.IsMergedCell(3, 2));
  grid.SortSettings()->AutoColumnMerge = true;
  ClickHeader(1);  // a, b, c, d: y, x, x, y
  ASSERT_EQ(Column1(), "abcd");
  const char* expected[] = {"head", "y", "x", "x", "y"};
  for (int r = 0; r <= 4; ++r) EXPECT_EQ(grid.GetCellEx(3, r), expected[r]) << "row " << r;
  EXPECT_FALSE(grid.IsMergedCell(3, 1));
  EXPECT_TRUE(grid.IsMergedCell(3, 3));
  EXPECT_EQ(grid.BaseCell(3, 3).Y, 2);
  EXPECT_FALSE(grid.IsMergedCell(3, 4));
}

// With row selection keeping the columns in place, a sort by a header click
// and a selecting right click hold painting off while they move; one that
// raises must not leave the grid never painting again.
TEST_F(ClickSort, AGestureThatRaisesLeavesTheGridUnlocked) {
  grid.SetOptions(grid.Options() | goRowSelect);
  grid.Navigation()->KeepHorizScroll = true;
  grid.MouseActions()->SelectOnRightClick = true;
  const struct {
    const char* gesture;
    std::function<void()> arm;
    std::function<void()> run;
  } cases[] = {
      {"a sort whose comparison raises",
       [&] {
         grid.OnGetFormat = [](TObject*, int, TSortStyle& style, AnsiString&, AnsiString&) { style = ssDate; };
       },
       [&] { ClickHeader(1); }},
      {"a right click whose cell refuses with an exception",
       [&] { grid.OnSelectCell = [](TObject*, int, int, bool&) { throw Exception("refused"); }; },
       [&] {
         const TPoint p = Middle(2, 3);
         RightClick(p.X, p.Y);
       }},
  };
  for (const auto& c : cases) {
    c.arm();
    EXPECT_ANY_THROW(c.run()) << c.gesture;
    EXPECT_FALSE(grid.GetLockFlag()) << c.gesture;
    grid.OnGetFormat = nullptr;
    grid.OnSelectCell = nullptr;
  }
}

TEST_F(ClickSort, NoSortWithoutTheSortRowOrWithTooFewRows) {
  const TPoint body = Middle(1, 2);
  Click(body.X, body.Y);
  const TPoint header = Middle(1, 0);
  Press(body.X, body.Y);
  Release(header.X, header.Y);
  EXPECT_EQ(Column1(), "bcad") << "pressed outside the sort row";
  grid.OnCanSort = [](TObject*, int, bool& doSort) { doSort = false; };
  ClickHeader(1);
  EXPECT_EQ(Column1(), "bcad") << "refused by OnCanSort";
  grid.OnCanSort = nullptr;
  grid.SetRowCount(2);
  ClickHeader(1);
  EXPECT_EQ(grid.GetCellEx(1, 1), "b") << "two rows";
  EXPECT_TRUE(sorted.empty());
}

TEST_F(ClickSort, ReleaseNearAHeaderBorderSortsFromFourPixelsIn) {
  grid.SetOptions(grid.Options() | goColSizing);
  const TRect r = grid.CellRect(1, 0);
  const int y = Middle(1, 0).Y;
  Click(r.Right - 3, y);
  EXPECT_TRUE(sorted.empty());
  Click(r.Right - 4, y);
  EXPECT_EQ(sorted, std::vector<int>{1});
}

TEST_F(ClickSort, ReleaseOnAnotherHeaderSortsByTheReleaseColumn) {
  const TPoint from = Middle(2, 0), to = Middle(1, 0);
  Press(from.X, from.Y);
  Release(to.X, to.Y);
  EXPECT_EQ(sorted, std::vector<int>{1});
  EXPECT_EQ(Column1(), "abcd");
}

TEST_F(ClickSort, MovingAColumnByItsHeaderIsNoSortClick) {
  for (bool enhanced : {true, false}) {
    grid.Props().EnhRowColMove = enhanced;
    grid.SetOptions(grid.Options() | goColMoving);
    const AnsiString moved = grid.GetCellEx(1, 1);
    const TPoint from = Middle(1, 0), to = Middle(3, 0);
    Press(from.X, from.Y);
    Send(WM_MOUSEMOVE, to.X, to.Y, MK_LBUTTON);
    Release(to.X, to.Y);
    EXPECT_EQ(grid.GetCellEx(3, 1), moved) << enhanced;
    EXPECT_TRUE(sorted.empty()) << enhanced;
    grid.MoveColumn(3, 1);
  }
}

// A header pressed and released in place moves no column: it sorts, as it
// does where columns may not be moved.
TEST_F(ClickSort, AHeaderClickSortsWhereColumnsMayBeMoved) {
  grid.SetOptions(grid.Options() | goColMoving);
  for (bool enhanced : {false, true}) {
    grid.Props().EnhRowColMove = enhanced;
    sorted.clear();
    ClickHeader(1);
    EXPECT_EQ(sorted, std::vector<int>{1}) << enhanced;
    EXPECT_EQ(grid.GridState(), gsNormal) << enhanced;
    grid.SortSettings()->Column = -1;
  }
}

// The release that drops a column moved by its header ends with the move:
// the cell it lands on hears of no release.
TEST_F(ClickSort, AColumnDroppedOnAHeaderCheckBoxReleasesNoCheckBox) {
  grid.SetOptions(grid.Options() | goColMoving);
  grid.AddCheckBox(1, 0, false, false);
  int releases = 0;
  grid.OnCheckBoxMouseUp = [&](TObject*, int, int, bool) { ++releases; };
  const TPoint from = Middle(1, 0), to = Middle(3, 0);
  Press(from.X, from.Y);
  Send(WM_MOUSEMOVE, to.X, to.Y, MK_LBUTTON);
  Release(to.X, to.Y);
  ASSERT_TRUE(grid.HasCheckBox(3, 0));
  EXPECT_EQ(releases, 0);
}

TEST_F(ClickSort, FixedColumnSortsOnlyWhenAllowed) {
  ClickHeader(0);
  EXPECT_TRUE(sorted.empty());
  grid.SortSettings()->FixedCols = true;
  ClickHeader(0);
  EXPECT_EQ(sorted, std::vector<int>{0});
}

TEST_F(ClickSort, IndexedSortAddsColumnsWithShift) {
  grid.SortSettings()->IndexShow = true;
  ClickHeader(1);
  const TPoint p = Middle(2, 0);
  Click(p.X, p.Y, MK_SHIFT);
  const TSortIndexList& indexes = *grid.SortIndexes();
  ASSERT_EQ(indexes.Count(), 2);
  EXPECT_EQ(indexes.SortColumns(0), 1);
  EXPECT_EQ(indexes.SortColumns(1), 2);
  EXPECT_EQ(Column1(), "abcd");
  ClickHeader(2);
  ASSERT_EQ(indexes.Count(), 1);
  ClickHeader(2);
  EXPECT_FALSE(indexes.SortDirections(0)) << "the only sorted column toggles";
}

// A check box or radio group merged over several cells is released on any
// of them: the release reports the area's control, and a group that keeps
// its choice as the cell text reports the chosen item's index.
using ControlRelease = mousetesting::MouseGrid;

TEST_F(ControlRelease, AMergedControlReportsItsChoice) {
  grid.SetOptions(grid.Options() | goEditing);
  TStringList items;
  items.Add("one");
  items.Add("two");
  items.Add("three");
  grid.SetRowHeights(2, 60);
  grid.AddRadio(1, 2, 0, -1, &items);
  grid.MergeCells(1, 2, 2, 1);
  grid.AddCheckBox(1, 3, false, false);
  grid.MergeCells(1, 3, 2, 1);
  std::vector<std::vector<int>> released;
  grid.OnRadioMouseUp = [&](TObject*, int col, int row, int index) { released.push_back({col, row, index}); };
  grid.OnCheckBoxMouseUp = [&](TObject*, int col, int row, bool state) { released.push_back({col, row, state}); };

  const TRect covered = grid.CellRect(2, 2);
  Click((covered.Left + covered.Right) / 2, covered.Top + 24);
  ASSERT_EQ(grid.GetCellEx(1, 2), "two");
  const TPoint box = Middle(2, 3);
  Click(box.X, box.Y);
  bool checked = false;
  ASSERT_TRUE(grid.GetCheckBoxState(1, 3, checked) && checked);
  EXPECT_EQ(released, (std::vector<std::vector<int>>{{1, 2, 1}, {1, 3, 1}}));
}

class BorderDrag : public mousetesting::MouseGrid {
 protected:
  void SetUp() override {
    MouseGrid::SetUp();
    grid.SetOptions(grid.Options() | goColSizing | goRowSizing);
    grid.OnEndColumnSize = [this](TObject*, int col) { ended.push_back(col); };
  }
  // Drags column col's right border by dx.
  void DragColumnBorder(int col, int dx) {
    const int x = grid.CellRect(col, 0).Right - 1, y = Middle(col, 0).Y;
    Press(x, y);
    Send(WM_MOUSEMOVE, x + dx, y, MK_LBUTTON);
    Release(x + dx, y);
  }
  std::vector<int> ended;
};

TEST_F(BorderDrag, DraggedColumnTellsItsEnd) {
  DragColumnBorder(2, 30);
  EXPECT_EQ(grid.ColWidths(2), 94);
  EXPECT_EQ(ended, std::vector<int>{2});
  ended.clear();
  grid.SetColWidths(3, 80);
  EXPECT_TRUE(ended.empty()) << "a width set by the program is no drag";
}

TEST_F(BorderDrag, ReleaseTakesTheSizingHintAway) {
  grid.Props().HintShowSizing = true;
  const int x = grid.CellRect(2, 0).Right - 1, y = Middle(2, 0).Y;
  Press(x, y);
  Send(WM_MOUSEMOVE, x + 20, y, MK_LBUTTON);
  ASSERT_TRUE(grid.Hover().SizingHintShown());
  Release(x + 20, y);
  EXPECT_FALSE(grid.Hover().SizingHintShown());
  EXPECT_FALSE(grid.Hover().SizingHint()->IsShown());
}

// The moving cell, its arrows and the drag cursor go with the button.
TEST_F(BorderDrag, ReleaseEndsTheFeedbackOfAColumnMove) {
  grid.SetOptions(grid.Options() | goColMoving);
  const TPoint p = Middle(2, 0);
  Press(p.X, p.Y);
  ASSERT_EQ(grid.GridState(), gsColMoving);
  Send(WM_MOUSEMOVE, Middle(3, 0).X, p.Y, MK_LBUTTON);
  Send(WM_MOUSEMOVE, Middle(4, 0).X, p.Y, MK_LBUTTON);
  ASSERT_TRUE(grid.Hover().MovingCell()->Visible());
  ASSERT_TRUE(grid.Hover().Arrow(0)->Visible());
  Release(Middle(4, 0).X, p.Y);
  EXPECT_FALSE(grid.Hover().MovingCell()->Visible());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(grid.Hover().Arrow(i)->Visible()) << i;
  EXPECT_NE(Screen->Cursor(), crDrag);
}

TEST_F(BorderDrag, ReleaseClicksOnceUnlessItEndsAColumnSizing) {
  int clicks = 0;
  grid.OnClick = [&](TObject*) { ++clicks; };
  const TPoint p = Middle(2, 3);
  Click(p.X, p.Y);
  EXPECT_EQ(clicks, 1);
  DragColumnBorder(2, 20);
  EXPECT_EQ(clicks, 1);
  // A fixed column's border sized by the drawn line, let go on the border.
  grid.MouseActions()->SizeFixedCol = true;
  const int border = grid.ColWidths(0), y = Middle(0, 0).Y;
  Move(border, y);
  Press(border, y);
  Move(border + 1, y, MK_LBUTTON);
  Release(border + 1, y);
  EXPECT_EQ(grid.ColWidths(0), border + 1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(BorderDrag, ColumnDraggedPastItsLeftEdgeIsZeroWide) {
  DragColumnBorder(2, -150);
  EXPECT_EQ(grid.ColWidths(2), 0);
}

TEST_F(BorderDrag, AllColumnSizeScalesTheOtherScrollableColumns) {
  grid.MouseActions()->AllColumnSize = true;
  grid.SetColWidths(3, 51);
  DragColumnBorder(2, 64);
  EXPECT_EQ(grid.ColWidths(2), 128);
  EXPECT_EQ(grid.ColWidths(1), 128);
  EXPECT_EQ(grid.ColWidths(3), 102);
  EXPECT_EQ(grid.ColWidths(0), 64) << "fixed columns keep their width";
  EXPECT_EQ(ended, std::vector<int>{2});
}

TEST_F(BorderDrag, UpdateColumnSizeHandlerWinsOverTheDrag) {
  grid.OnUpdateColumnSize = [](TObject*, int, int& width) { width = 70; };
  DragColumnBorder(2, 30);
  EXPECT_EQ(grid.ColWidths(2), 70);
}

TEST_F(BorderDrag, DraggedRowTellsItsEnd) {
  std::vector<int> rows;
  grid.OnEndRowSize = [&](TObject*, int row) { rows.push_back(row); };
  const int height = grid.RowHeights(2);
  const int y = grid.CellRect(0, 2).Bottom - 1, x = Middle(0, 2).X;
  Press(x, y);
  Release(x, y + 10);
  EXPECT_EQ(grid.RowHeights(2), height + 10);
  EXPECT_EQ(rows, std::vector<int>{2});
}

// The row being sized keeps its new height; the other scrollable rows
// follow it in proportion and the fixed row keeps its height.
TEST_F(BorderDrag, AllRowSizeScalesTheOtherScrollableRows) {
  grid.MouseActions()->AllRowSize = true;
  std::vector<int> rows;
  grid.OnEndRowSize = [&](TObject*, int row) { rows.push_back(row); };
  grid.SetRowHeights(3, 21);
  const int h0 = grid.RowHeights(0), h1 = grid.RowHeights(1), h2 = grid.RowHeights(2);
  const int y = grid.CellRect(0, 2).Bottom - 1, x = Middle(0, 2).X;
  Press(x, y);
  Send(WM_MOUSEMOVE, x, y + h2, MK_LBUTTON);
  Release(x, y + h2);
  EXPECT_EQ(grid.RowHeights(2), 2 * h2);
  EXPECT_EQ(grid.RowHeights(1), 2 * h1);
  EXPECT_EQ(grid.RowHeights(3), 42);
  EXPECT_EQ(grid.RowHeights(0), h0);
  EXPECT_EQ(rows, std::vector<int>{2});
}

TEST_F(BorderDrag, RightReleaseDuringARowMoveBelongsToTheMove) {
  grid.SetOptions(grid.Options() | goRowMoving);
  int rightReleases = 0;
  grid.OnMouseUp = [&](TObject*, TMouseButton button, TShiftState, int, int) { rightReleases += button == mbRight; };
  const TPoint p = Middle(0, 2);
  Press(p.X, p.Y);
  ASSERT_EQ(grid.GridState(), gsRowMoving);
  Send(WM_RBUTTONUP, p.X, p.Y, MK_LBUTTON);
  EXPECT_EQ(rightReleases, 0);
  Release(p.X, p.Y);
  Send(WM_RBUTTONUP, p.X, p.Y, 0);
  EXPECT_EQ(rightReleases, 1);
}

TEST_F(BorderDrag, RowMovedOntoAFixedFooterRowStaysPut) {
  grid.SetCellEx(1, 2, "moved");
  grid.FloatingFooter()->SetVisible(true);
  grid.MoveRow(2, 5);
  EXPECT_EQ(grid.GetCellEx(1, 2), "moved");
  grid.MoveRow(2, 4);
  EXPECT_EQ(grid.GetCellEx(1, 4), "moved");
}

// A footer row and a fixed right column keep their places: a row or column
// is not dropped onto them, nor taken out of them, while moves inside the
// body go on as before.
TEST_F(BorderDrag, MovesStayInTheBody) {
  grid.SetOptions(grid.Options() | goColMoving | goRowMoving);
  grid.SetColCount(6);
  grid.SetFixedRightCols(1);
  grid.SetFixedFooters(1);
  const auto drag = [&](TPoint from, TPoint to) {
    Press(from.X, from.Y);
    Send(WM_MOUSEMOVE, (from.X + to.X) / 2, (from.Y + to.Y) / 2, MK_LBUTTON);
    Send(WM_MOUSEMOVE, to.X, to.Y, MK_LBUTTON);
    Release(to.X, to.Y);
  };
  const struct {
    const char* move;
    TPoint from, to;
    bool moves;
  } cases[] = {
      {"a column inside the body", Middle(1, 0), Middle(3, 0), true},
      {"a column onto the fixed right column", Middle(2, 0), Middle(5, 0), false},
      {"the fixed right column into the body", Middle(5, 0), Middle(2, 0), false},
      {"a row inside the body", Middle(0, 1), Middle(0, 3), true},
      {"a row onto the footer row", Middle(0, 2), Middle(0, 5), false},
      {"the footer row into the body", Middle(0, 5), Middle(0, 2), false},
  };
  for (const bool enhanced : {false, true}) {
    grid.Props().EnhRowColMove = enhanced;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.move) + (enhanced ? ", enhanced" : ""));
      grid.ResetColumnOrder();
      for (int col = 0; col < 6; ++col)
        for (int row = 0; row < 6; ++row) grid.SetCells(col, row, IntToStr(col) + ":" + IntToStr(row));
      drag(c.from, c.to);
      EXPECT_EQ(grid.GetCellEx(5, 0), "5:0");
      EXPECT_EQ(grid.GetCellEx(0, 5), "0:5");
      const bool moved = grid.GetCellEx(1, 0) != "1:0" || grid.GetCellEx(0, 1) != "0:1";
      EXPECT_EQ(moved, c.moves);
    }
  }
}


// Whole gestures: the move that finds the zone, the press, the drag, the
// release.
class Gesture : public mousetesting::MouseGrid {
 protected:
  void SetUp() override {
    MouseGrid::SetUp();
    grid.SetOptions(grid.Options() | goRangeSelect);
  }
  void Drag(TPoint from, TPoint to) {
    Move(from);
    Press(from.X, from.Y);
    Move(to.X, to.Y, MK_LBUTTON);
    Release(to.X, to.Y);
  }
};

// The grid need not be editable: the resize is the user's own paste.
TEST_F(Gesture, ResizerCornerDraggedDownFillsTheNewArea) {
  ASSERT_FALSE(grid.Options() & goEditing);
  grid.Props().SelectionRectangle = true;
  grid.Props().SelectionResizer = true;
  grid.Navigation()->AllowSmartClipboard = true;
  grid.SetCellEx(1, 1, "x");
  grid.SetSelection({1, 1, 1, 1});
  std::vector<TGridRect> resize, resized;
  grid.OnSelectionResize = [&](TObject*, const TGridRect& from, const TGridRect& to) { resize = {from, to}; };
  grid.OnSelectionResized = [&](TObject*, const TGridRect& from, const TGridRect& to) { resized = {from, to}; };
  const TRect corner = grid.CellRect(1, 1);
  Drag({corner.Right - 2, corner.Bottom - 2}, Middle(1, 3));
  const TGridRect from{1, 1, 1, 1}, to{1, 1, 1, 3};
  EXPECT_EQ(resize, (std::vector<TGridRect>{from, to}));
  EXPECT_EQ(resized, (std::vector<TGridRect>{from, to}));
  for (int r = 2; r <= 3; ++r) EXPECT_EQ(grid.GetCellEx(1, r), "x") << r;
  EXPECT_EQ(grid.GetCellEx(1, 4), "");
  grid.SetCellEx(2, 2, "typed");
  grid.SetSelection({2, 2, 2, 2});
  grid.PasteSelectionFromClipboard();
  EXPECT_EQ(grid.GetCellEx(2, 2), "typed") << "a paste of the program's own still needs editing";
}

// A fill that the application refuses by raising ends the gesture: the
// grid's own pastes still need editing afterwards.
TEST_F(Gesture, ResizerFillThatRaisesLeavesLaterPastesToEditing) {
  grid.Props().SelectionRectangle = true;
  grid.Props().SelectionResizer = true;
  grid.Navigation()->AllowSmartClipboard = true;
  grid.SetCellEx(1, 1, "x");
  grid.SetSelection({1, 1, 1, 1});
  grid.OnClipboardBeforePasteCell = [](TObject*, int, int, AnsiString&, bool&) { throw Exception("refused"); };
  const TRect corner = grid.CellRect(1, 1);
  EXPECT_THROW(Drag({corner.Right - 2, corner.Bottom - 2}, Middle(1, 3)), Exception);
  EXPECT_EQ(grid.GetCellEx(1, 2), "");
  grid.OnClipboardBeforePasteCell = nullptr;
  grid.SetSelection({2, 2, 2, 2});
  grid.PasteSelectionFromClipboard();
  EXPECT_EQ(grid.GetCellEx(2, 2), "");
}

TEST_F(Gesture, DragFromAFixedCellSelectsWholeRowsOrColumns) {
  grid.MouseActions()->RowSelect = true;
  grid.MouseActions()->ColSelect = true;
  Drag(Middle(0, 4), Middle(0, 2));
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 2, 4, 4}));
  Drag(Middle(1, 0), Middle(3, 0));
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 3, 5}));
  Move(Middle(2, 3));
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 3, 5})) << "the release ends the drag";
}

// A footer row and a fixed right column cannot be selected: whole rows and
// columns picked from the headers end before them, and a drag onto them
// reaches the last body row or column instead of falling back to one cell.
TEST_F(Gesture, RowsAndColumnsPickedFromTheHeadersEndBeforeFootersAndFixedRightColumns) {
  TMouseActions& actions = *grid.MouseActions();
  actions.RowSelect = actions.ColSelect = actions.AllSelect = true;
  grid.SetFixedRightCols(1);
  grid.FloatingFooter()->SetVisible(true);  // row 5 is the footer
  struct Case {
    const char* what;
    TPoint from, to;
    TGridRect selected;
  } cases[] = {
      {"corner", Middle(0, 0), Middle(0, 0), {1, 1, 3, 4}},
      {"one column", Middle(2, 0), Middle(2, 0), {2, 1, 2, 4}},
      {"one row", Middle(0, 3), Middle(0, 3), {1, 3, 3, 3}},
      {"columns onto the fixed right one", Middle(2, 0), Middle(4, 0), {2, 1, 3, 4}},
      {"rows onto the footer", Middle(0, 2), Middle(0, 5), {1, 2, 3, 4}},
      // Their own headers select nothing, neither pressed nor dragged from.
      {"rows from the footer", Middle(0, 5), Middle(0, 3), {1, 2, 3, 4}},
      {"columns from the fixed right one", Middle(4, 0), Middle(2, 0), {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    Drag(c.from, c.to);
    EXPECT_EQ(grid.Selection(), c.selected) << c.what;
  }
}

TEST_F(Gesture, FixedColumnSizedByTheDrawnLine) {
  grid.MouseActions()->SizeFixedCol = true;
  std::vector<int> ended;
  grid.OnEndColumnSize = [&](TObject*, int col) { ended.push_back(col); };
  const int border = grid.ColWidths(0), y = Middle(0, 3).Y;
  Drag({border, y}, {border + 30, y});
  EXPECT_EQ(grid.ColWidths(0), border + 30);
  EXPECT_EQ(ended, std::vector<int>{0});
  EXPECT_FALSE(grid.Hover().State().colSizingLine);
}

// Rows picked one by one: the release adds the rows the gesture selected.
class DisjunctRowRelease : public mousetesting::MouseGrid {
 protected:
  void SetUp() override {
    MouseGrid::SetUp();
    grid.SetFixedCols(0);
    grid.SetOptions(grid.Options() | goEditing);
    grid.MouseActions()->SetDisjunctRowSelect(true);
  }
};

// The row check box decides its row alone: unchecking the current row's box
// keeps it out, and checking it again brings it back.
TEST_F(DisjunctRowRelease, TheCurrentRowsCheckBoxTakesItsRowOut) {
  grid.MouseActions()->SetHotmailRowSelect(true);
  const TPoint box = Middle(0, 3);
  Click(box.X, box.Y);
  ASSERT_TRUE(grid.GetRowSelect(3));
  ASSERT_EQ(grid.Row(), 3);
  Click(box.X, box.Y);
  EXPECT_FALSE(grid.GetRowSelect(3));
  Click(box.X, box.Y);
  EXPECT_TRUE(grid.GetRowSelect(3));
  const TPoint cell = Middle(2, 4);
  Click(cell.X, cell.Y);
  EXPECT_TRUE(grid.GetRowSelect(4)) << "a press on a cell selects its row as ever";
}

// Where the box leaves the current cell alone, the row it checks stays
// selected up to the last body column; a fixed right column cannot be
// selected, and reaching into it fell back to the box's cell alone.
TEST_F(DisjunctRowRelease, TheRowCheckBoxSelectsTheBodyOfItsRow) {
  grid.MouseActions()->SetHotmailRowSelect(true);
  grid.Navigation()->AlwaysEdit = true;
  grid.SetOptions(grid.Options() | goRangeSelect);
  grid.SetFixedRightCols(1);
  const TPoint box = Middle(0, 3);
  Press(box.X, box.Y);
  EXPECT_EQ(grid.Selection(), (TGridRect{0, 3, 3, 3}));
  Release(box.X, box.Y);
}

// Only the node column itself keeps a release on a node row from selecting
// it; with that column hidden the first shown column is data.
TEST_F(DisjunctRowRelease, ReleaseOnTheNodeColumnSelectsNoRow) {
  grid.MouseActions()->RowSelect = true;  // the node column takes presses
  grid.AddNode(1, 3);
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "node column hidden" : "node column shown");
    if (hidden) grid.HideColumn(0);
    grid.ClearRowSelect();
    const TRect r = grid.CellRect(0, 1);
    Click(r.Right - 5, r.Bottom - 5);  // clear of the node glyph
    EXPECT_EQ(grid.GetRowSelect(1), hidden);
  }
}

}  // namespace
