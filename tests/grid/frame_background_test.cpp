// The area beside and below a short grid's cells, painted by the real paint
// of a grid on a form: the grid colour, a gradient or a wallpaper bitmap.
#include "gridscreen.h"
#include "gridutil/zgutil.h"

namespace {

class FrameBackground : public GridOnScreen {
 protected:
  // Three columns of 64 and three rows of 21 pixels in a 460 x 360 grid:
  // the cells end at (192, 63).
  void SetUp() override { MakeGrid(3, 3); }

  TColor At(int x, int y) {
    grid->Repaint();
    return harness::PixelAt(grid->BackingImage(), x, y);
  }

  // A 10 x 10 yellow bitmap whose top-left pixel is red.
  void SetMarkedTile() {
    TBitmap tile;
    tile.SetSize(10, 10);
    tile.Canvas()->Brush()->SetColor(clYellow);
    tile.Canvas()->FillRect({0, 0, 10, 10});
    tile.Canvas()->SetPixel(0, 0, clRed);
    grid->BackGround()->SetBitmap(tile);
  }

  // A 40 x 40 lime bitmap placed with its corner at (left, top).
  void SetFixedLimeWallpaper(int left, int top) {
    TBitmap lime;
    lime.SetSize(40, 40);
    lime.Canvas()->Brush()->SetColor(clLime);
    lime.Canvas()->FillRect({0, 0, 40, 40});
    TBackGround& back = *grid->BackGround();
    back.SetBitmap(lime);
    back.SetLeft(left);
    back.SetTop(top);
    back.SetDisplay(bdFixed);
  }
};

TEST_F(FrameBackground, AGradientFillsOnlyTheAreaOutsideTheCells) {
  TBackGround& back = *grid->BackGround();
  back.SetColor(clRed);
  back.SetColorTo(clBlue);
  back.SetDisplay(bdGradientVert);
  EXPECT_EQ(At(300, 2), clRed) << "the first band has the start colour";
  EXPECT_NE(At(300, 340), clRed);
  EXPECT_EQ(At(300, 340), At(50, 340)) << "a vertical gradient is level across the right and bottom strips";

  back.SetDisplay(bdGradientHorz);
  EXPECT_EQ(At(300, 2), At(300, 340));
  EXPECT_NE(At(50, 340), At(300, 340));

  back.SetColorTo(clNone);
  EXPECT_EQ(At(300, 2), ColorToRGB(grid->Color())) << "a gradient without an end colour paints nothing";
}

TEST_F(FrameBackground, AFixedWallpaperShowsOnlyWhereItMeetsTheEmptyArea) {
  SetFixedLimeWallpaper(180, 40);
  EXPECT_EQ(At(200, 70), clLime);
  EXPECT_EQ(At(185, 45), clLime) << "the normal cells show their part of it";
  EXPECT_EQ(At(230, 70), ColorToRGB(grid->Color())) << "not beyond the bitmap";
  grid->BackGround()->SetCells(bcFixed);
  EXPECT_EQ(At(185, 45), ColorToRGB(grid->Color())) << "a wallpaper of the fixed cells leaves the normal ones";
  EXPECT_EQ(At(200, 70), clLime);
}

TEST_F(FrameBackground, TilesStartAtTheScrollingAreaOrTheClientCorner) {
  SetMarkedTile();
  struct Case {
    TBackGroundCells cells;
    TPoint tileCorner;  // where a tile's red pixel falls
  };
  // Normal cells: the tiles start one pixel before the first normal cell's
  // corner (64, 21) moved by XYOffset (2, 2); otherwise at (-1, -1).
  const Case cases[] = {{bcNormal, {65 + 140, 22 + 60}}, {bcNormal, {65 + 10, 22 + 50}}, {bcAll, {-1 + 210, -1 + 10}}};
  for (const Case& c : cases) {
    grid->BackGround()->SetCells(c.cells);
    EXPECT_EQ(At(c.tileCorner.X, c.tileCorner.Y), clRed) << c.cells << " at " << c.tileCorner.X;
    EXPECT_EQ(At(c.tileCorner.X + 1, c.tileCorner.Y), clYellow);
    EXPECT_EQ(At(c.tileCorner.X + 10, c.tileCorner.Y + 10), clRed) << "the next tile";
  }
  grid->BackGround()->SetCells(bcFixed);
  EXPECT_EQ(At(205, 82), ColorToRGB(grid->Color())) << "a tile for the fixed cells only leaves the area alone";
}

// A tiny wallpaper over the whole area: copied in blocks, a few copies in
// all, with every pixel where a copy per tile would put it.
TEST_F(FrameBackground, ATinyTileIsCopiedInBlocksWithThePixelsOfOneCopyPerTile) {
  const TColor colours[2][3] = {{clRed, clLime, clBlue}, {clYellow, clFuchsia, clAqua}};
  TBitmap tile;
  tile.SetSize(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) tile.Canvas()->SetPixel(x, y, colours[y][x]);
  grid->BackGround()->SetBitmap(tile);
  grid->BackGround()->SetCells(bcAll);
  int copies = 0;
  grid->Canvas()->OnCall = [&](const TCanvasCall& call) { copies += call.name == "CopyRect"; };
  grid->Repaint();
  grid->Canvas()->OnCall = nullptr;
  EXPECT_LT(copies, 100) << "a copy per tile would be tens of thousands";

  // Beside and below the cells the tiles start at (-1, -1); the look's
  // border takes the outer two pixels.
  const QImage& image = grid->BackingImage();
  int wrong = 0;
  for (int y = 2; y < grid->ClientHeight() - 2; ++y)
    for (int x = 2; x < grid->ClientWidth() - 2; ++x)
      if ((x >= 200 || y >= 70) && harness::PixelAt(image, x, y) != colours[(y + 1) % 2][(x + 1) % 3]) ++wrong;
  EXPECT_EQ(wrong, 0);
}

TEST_F(FrameBackground, CellTilesRunOnFromCellToCell) {
  SetMarkedTile();
  grid->BackGround()->SetCells(bcAll);
  // Each cell starts its tiles at its distance from cell (0, 0): the red
  // pixels of every cell lie on one 10-pixel lattice from the corner.
  for (const TPoint p : {TPoint{140, 30}, TPoint{140, 50}, TPoint{80, 50}, TPoint{30, 50}})
    EXPECT_EQ(At(p.X, p.Y), clRed) << p.X << ", " << p.Y;
  EXPECT_EQ(At(141, 30), clYellow);

  grid->BackGround()->SetCells(bcNormal);
  EXPECT_EQ(At(64 + 70, 21 + 10), clRed) << "the normal cells' tiles start at the first normal cell";
  EXPECT_NE(At(30, 50), clRed) << "the fixed cells keep their look";
}

TEST_F(FrameBackground, CellsInTheSelectionOrWithTheirOwnColourShowNoBackground) {
  TBackGround& back = *grid->BackGround();
  back.SetColor(clRed);
  back.SetColorTo(clBlue);
  back.SetDisplay(bdGradientVert);
  grid->SetColors(1, 2, clLime);
  EXPECT_EQ(At(150, 43), GradientAt(clRed, clBlue, 0, grid->Height(), 43)) << "a share of the control's gradient";
  EXPECT_EQ(Centre(1, 2), clLime);
  EXPECT_EQ(Centre(1, 1), grid->Props().SelectionColor);
}

// The last row, cut off by the grid's bottom edge, carries the control's
// gradient on to its end colour and no further.
TEST_F(FrameBackground, ACellCutOffByTheGridsEdgeEndsTheGradientAtItsEndColour) {
  TBackGround& back = *grid->BackGround();
  back.SetColor(clBlack);
  back.SetColorTo(clWhite);
  back.SetDisplay(bdGradientVert);
  grid->SetRowCount(30);
  grid->SetDefaultRowHeight(50);
  int cut = grid->TopRow();
  while (grid->CellRect(1, cut).Bottom <= grid->Height()) ++cut;
  ASSERT_FALSE(grid->CellRect(1, cut).IsEmpty()) << "the row shows in part";
  const TRect r = grid->CellRect(1, cut);
  const int y = grid->ClientHeight() - 3;
  const TColor shown = At(r.Left + r.Width() / 2, y);
  EXPECT_NEAR(GetRValue(shown), GetRValue(GradientAt(clBlack, clWhite, 0, grid->Height(), y)), 8);
}

// A cell reaching past the grid's right edge carries the gradient on to
// the grid's edge: the part in view goes on brightening up to it.
TEST_F(FrameBackground, ACellPastTheEdgeContinuesTheGradient) {
  TBackGround& back = *grid->BackGround();
  back.SetColor(clBlack);
  back.SetColorTo(clRed);
  back.SetDisplay(bdGradientHorz);
  grid->SetColWidths(2, 400);  // 128 to 528 in a grid 460 wide
  const int y = grid->CellRect(2, 2).Top + 10;
  EXPECT_GT(GetRValue(At(grid->ClientWidth() - 5, y)), GetRValue(At(300, y)));
  EXPECT_GT(GetRValue(At(grid->ClientWidth() - 5, y)), 200);
}

// Wide text fills its text area with the cell's colour over the
// background; plain text lets the background show through.
TEST_F(FrameBackground, WideTextCoversTheBackgroundOfItsTextArea) {
  SetMarkedTile();
  grid->SetWideCells(1, 2, u"\u03b1");
  grid->SetCellEx(2, 2, "a");
  grid->Repaint();
  const auto inText = [&](int col) {
    const TRect r = grid->CellRect(col, 2);
    return harness::PixelAt(grid->BackingImage(), r.Right - 6, r.Top + 8);
  };
  EXPECT_EQ(inText(1), ColorToRGB(grid->Color()));
  EXPECT_EQ(inText(2), clYellow);
}

TEST_F(FrameBackground, NothingIsPaintedWhileTheLastRowAndColumnAreOutOfView) {
  grid->SetColCount(30);
  grid->SetRowCount(100);
  SetFixedLimeWallpaper(300, 200);
  grid->BackGround()->SetCells(bcFixed);
  EXPECT_NE(At(320, 220), clLime);
  grid->SetRowCount(5);
  EXPECT_EQ(At(320, 220), clLime) << "below the last row";
}

}  // namespace
