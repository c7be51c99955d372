// The X server's own pointer on a grid of an activated window (run by the
// mouse_real_display test under xvfb-run): xdotool clicks a cell, drags a
// column border and clicks the sort header.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/controls/spintesting.h"
#include "tests/grid/realdisplaygrid.h"

namespace {

TEST_F(RealDisplay, PointerClicksDragsABorderAndSorts) {
  if (!HasXdotool()) GTEST_SKIP() << "needs xdotool";
  grid->SetColCount(4);
  grid->SetRowCount(5);
  grid->SetOptions(grid->Options() | goColSizing);
  grid->SortSettings()->SetShow(true);
  const char* values[] = {"c", "a", "d", "b"};
  for (int r = 1; r <= 4; ++r) grid->SetCellEx(1, r, values[r - 1]);
  std::vector<std::pair<int, int>> clicks;
  grid->OnClickCell = [&](TObject*, int row, int col) { clicks.push_back({row, col}); };
  std::vector<int> sized;
  grid->OnEndColumnSize = [&](TObject*, int col) { sized.push_back(col); };
  ASSERT_TRUE(ShowActivated());

  ASSERT_TRUE(Xdotool(MoveToCell(2, 3) << "click" << "1"));
  ASSERT_TRUE(spintesting::WaitUntil([&] { return !clicks.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(clicks.front(), std::make_pair(3, 2));
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);

  const TRect header = grid->CellRect(2, 0);
  const int y = (header.Top + header.Bottom) / 2;
  ASSERT_TRUE(Xdotool(MoveTo({header.Right - 1, y}) << "mousedown" << "1" << MoveTo({header.Right + 20, y})
                                                   << "mouseup" << "1"));
  ASSERT_TRUE(spintesting::WaitUntil([&] { return !sized.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(sized, std::vector<int>{2});
  EXPECT_EQ(grid->ColWidths(2), 64 + 21);

  const TRect sortHeader = grid->CellRect(1, 0);
  ASSERT_TRUE(Xdotool(MoveTo({(sortHeader.Left + sortHeader.Right) / 2, y}) << "click" << "1"));
  ASSERT_TRUE(spintesting::WaitUntil([&] { return grid->GetCellEx(1, 1) == "a"; }, std::chrono::seconds(10)));
  EXPECT_EQ(grid->GetCellEx(1, 4), "d");
}

// A double click of the real pointer opens the editor of an editable cell,
// on a merged area its base's, with the caret where the pointer is.
TEST_F(RealDisplay, PointerDoubleClickEditsTheCell) {
  if (!HasXdotool()) GTEST_SKIP() << "needs xdotool";
  grid->SetColCount(5);
  grid->SetRowCount(5);
  grid->SetOptions(grid->Options() | goEditing);
  grid->MergeCells(3, 1, 2, 1);
  grid->SetCellEx(1, 3, "abcdefghijkl");
  grid->SetCellEx(3, 1, "abcdefghijkl");
  ASSERT_TRUE(ShowActivated());

  struct Case {
    const char* name;
    TPoint edited;
    int x;  // from the edited cell's left edge
    int caret;
  };
  // 30 pixels into a cell are 4 letters; the second cell of a merged area
  // starts after the text.
  const int secondCell = grid->ColWidths(3) + 30;
  for (const Case& c : {Case{"plain cell", {1, 3}, 30, 4}, Case{"merged area", {3, 1}, secondCell, 12}}) {
    SCOPED_TRACE(c.name);
    grid->HideInplaceEdit();
    grid->SetCol(2);
    grid->SetRow(2);
    const TRect r = grid->CellRect(c.edited.X, c.edited.Y);
    ASSERT_TRUE(Xdotool(MoveTo({r.Left + c.x, (r.Top + r.Bottom) / 2}) << "click" << "--repeat" << "2" << "--delay"
                                                                   << "50" << "1"));
    ASSERT_TRUE(spintesting::WaitUntil([&] { return grid->EditorMode(); }, std::chrono::seconds(10)));
    EXPECT_EQ(grid->Col(), c.edited.X);
    EXPECT_EQ(grid->Row(), c.edited.Y);
    EXPECT_EQ(grid->InplaceEditor()->Text(), "abcdefghijkl");
    EXPECT_EQ(grid->InplaceEditor()->SelStart(), c.caret);
    EXPECT_EQ(grid->InplaceEditor()->SelLength(), 0);
  }
}

}  // namespace
