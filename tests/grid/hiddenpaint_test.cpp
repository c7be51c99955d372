// Painting while columns are hidden: every shown column draws what its real
// column holds, and the paint events report the real column.
#include <functional>
#include <utility>
#include <vector>

#include "gridscreen.h"

namespace {

class HiddenColumnPainting : public GridOnScreen {
 protected:
  void SetUp() override {
    MakeGrid(5, 6);
    grid->SetOptions(goVertLine | goHorzLine);
  }
};

TEST_F(HiddenColumnPainting, ShownColumnsDrawTheirRealColumnsCells) {
  grid->SetGridCell(1, 2, "WWWW hidden");
  grid->SetColors(2, 2, clLime);
  grid->SetColors(1, 3, clRed);
  grid->SetGridCell(3, 3, "WWWW");
  grid->HideColumn(1);
  grid->Repaint();

  EXPECT_EQ(Centre(1, 2), clLime) << "display column 1 is real column 2";
  EXPECT_EQ(InkIn(1, 2), 0) << "the hidden column's text does not show";
  EXPECT_NE(Centre(1, 3), clRed);
  EXPECT_GT(InkIn(2, 3), 0) << "real column 3's text shows at display column 2";
  EXPECT_EQ(InkIn(3, 3), 0);

  grid->UnHideColumn(1);
  grid->Repaint();
  EXPECT_EQ(Centre(2, 2), clLime);
  EXPECT_EQ(Centre(1, 3), clRed);
}

TEST_F(HiddenColumnPainting, PaintEventsAndCellQueriesUseTheRealColumn) {
  grid->HideColumn(2);
  std::vector<int> drawn, coloured;
  grid->OnDrawCell = [&](TObject*, int col, int row, TRect, TGridDrawState) {
    if (row == 4) drawn.push_back(col);
  };
  grid->OnGetCellColor = [&](TObject*, int row, int col, TGridDrawState, TBrush*, TFont*) {
    if (row == 4) coloured.push_back(col);
  };
  grid->Repaint();
  std::sort(drawn.begin(), drawn.end());
  std::sort(coloured.begin(), coloured.end());
  // The colours are asked by the cell's fill and again by its painter.
  coloured.erase(std::unique(coloured.begin(), coloured.end()), coloured.end());
  EXPECT_EQ(drawn, (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(coloured, (std::vector<int>{0, 1, 3, 4}));
}

TEST_F(HiddenColumnPainting, ButtonsAreFoundAtTheRealColumnOfTheShownOne) {
  grid->AddButton(3, 2, 40, 16, "Go", haLeft, vaTop);
  grid->HideColumn(1);
  EXPECT_EQ(grid->GetButtonText(2, 2), "Go");
  grid->SetButtonText(2, 2, "Stop");
  EXPECT_EQ(grid->GetButtonText(2, 2), "Stop");
  EXPECT_EQ(grid->GetButtonText(3, 2), "");
  const TRect cell = grid->CellRect(2, 2);
  EXPECT_EQ(grid->ButtonRect(2, 2).Right - grid->ButtonRect(2, 2).Left, 40);
  EXPECT_GE(grid->ButtonRect(2, 2).Left, cell.Left);
}

TEST_F(HiddenColumnPainting, AFullWidthGraphicTakesTheWidthOfTheColumnItShowsIn) {
  grid->SetColWidths(3, 90);
  grid->SetColWidths(4, 30);
  grid->AddButton(3, 2, 20, 16, "Go", haFull, vaTop);
  grid->HideColumn(1);
  const TRect shown = grid->CellRect(2, 2);
  EXPECT_EQ(grid->GetCellGraphicSize(3, 2).X, shown.Right - shown.Left);
}

// Stored column 3 shows at display column 2; only what a write invalidates
// is painted again.
TEST_F(HiddenColumnPainting, AWriteBehindAHiddenColumnRepaintsTheCellWhereItShows) {
  grid->SetColors(3, 2, clLime);
  grid->HideColumn(1);
  grid->Repaint();
  ASSERT_EQ(InkIn(2, 2), 0);
  grid->SetCellEx(3, 2, "WWWW");
  grid->Update();
  EXPECT_GT(InkIn(2, 2), 0);
  grid->GetCellProperties(3, 2)->SetBrushColor(clRed);  // a colour set on the properties repaints it too
  grid->Update();
  EXPECT_EQ(Centre(2, 2), clRed);
}

// A plain cell, without properties, is written by the framework grid, which
// knows only the stored column.
TEST_F(HiddenColumnPainting, APlainCellWrittenBehindAHiddenColumnRepaintsWhereItShows) {
  grid->HideColumn(1);
  grid->Repaint();
  ASSERT_FALSE(grid->HasCellProperties(3, 2));
  ASSERT_EQ(InkIn(2, 2), 0);
  grid->SetCellEx(3, 2, "WWWW");
  grid->Update();
  EXPECT_GT(InkIn(2, 2), 0);
}

TEST_F(HiddenColumnPainting, AWideTextWrittenBehindAHiddenColumnRepaintsWhereItShows) {
  grid->HideColumn(1);
  grid->Repaint();
  ASSERT_EQ(InkIn(2, 2), 0);
  grid->SetWideCells(3, 2, u"\u00e9t\u00e9 WWWW");
  grid->Update();
  EXPECT_GT(InkIn(2, 2), 0);
}

// A cell's properties move with its row; a colour set on them later
// repaints the row where it is now.
TEST_F(HiddenColumnPainting, AColourSetOnPropertiesRepaintsTheCellWhereItsRowMoved) {
  const std::pair<const char*, std::function<void()>> moves[] = {
      {"a row above hidden", [this] { grid->HideRow(1); }},
      {"sorted", [this] { grid->SortByColumn(1); }},
  };
  for (const auto& [name, move] : moves) {
    SCOPED_TRACE(name);
    delete grid;
    MakeGrid(5, 6);
    for (int r = 1; r < 6; ++r) grid->SetCellEx(1, r, AnsiString(1, static_cast<char>('a' + 6 - r)));
    TCellProperties* props = grid->GetCellProperties(2, 4);
    move();
    int row = 1;
    while (grid->GetGridObject(2, row) != props) ++row;
    ASSERT_NE(row, 4);
    grid->Repaint();
    props->SetBrushColor(clRed);
    grid->Update();
    EXPECT_EQ(Centre(2, row), clRed);
  }
}

// A removed check box behind a hidden column leaves the cell where it shows.
TEST_F(HiddenColumnPainting, ACheckBoxRemovedBehindAHiddenColumnLeavesTheCellWhereItShows) {
  grid->AddCheckBox(3, 2, true, false);
  grid->HideColumn(1);
  grid->Repaint();
  ASSERT_GT(InkIn(2, 2), 0);
  grid->RemoveCheckBox(3, 2);
  grid->Update();
  EXPECT_EQ(InkIn(2, 2), 0);
}

TEST_F(HiddenColumnPainting, AMergeBehindAHiddenColumnIsSizedAsItIsDrawn) {
  grid->SetColWidths(2, 40);
  grid->SetColWidths(3, 50);
  grid->SetColWidths(4, 70);
  grid->MergeCells(3, 2, 2, 1);
  grid->HideColumn(1);
  const TRect area = grid->CellRect(2, 2);
  EXPECT_EQ(area.Right - area.Left, 120);
  EXPECT_EQ(grid->CellSize(2, 2), (TPoint{120, area.Bottom - area.Top}));
  EXPECT_EQ(grid->CellSize(1, 2).X, 40);  // shown column 1 is stored column 2, on its own
}

TEST_F(HiddenColumnPainting, AMergeWhoseLastColumnIsHiddenEndsAtTheShownOneBeforeIt) {
  grid->SetColWidths(2, 40);
  grid->SetColWidths(4, 70);
  grid->MergeCells(2, 2, 2, 1);
  grid->HideColumn(3);
  const TRect area = grid->CellRect(2, 2);
  EXPECT_EQ(area.Right - area.Left, 40);
  EXPECT_EQ(grid->CellSize(2, 2).X, 40);
}

}  // namespace
