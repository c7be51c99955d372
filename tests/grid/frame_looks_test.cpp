// The fixed cells' looks, the flat border over the grid's edges and the
// selection rectangle, read from the pixels a grid on a form painted.
#include <set>

#include "framework/messaging.h"
#include "framework/testing/recordingtheme.h"
#include "gridscreen.h"
#include "gridutil/zgutil.h"

namespace {

// Each test builds a 4 x 4 grid. At repaints before reading, so each pixel reflects the properties
// set just before, and Fixed gives the fixed colour in the RGB form that pixels are compared with.
class FrameLooks : public GridOnScreen {
 protected:
  // Four columns of 64 and rows of 21 pixels: header cell (1, 0) covers
  // x 64..127 and y 0..20.
  void SetUp() override { MakeGrid(4, 4); }

  TColor At(int x, int y) {
    grid->Repaint();
    return harness::PixelAt(grid->BackingImage(), x, y);
  }
  TColor Fixed() const { return ColorToRGB(grid->FixedColor()); }
};

TEST_F(FrameLooks, EachLookDrawsItsHeaderCells) {
  struct Case {
    TGridLook look;
    bool flat;
    TPoint p;
    TColor expected;
    const char* what;
  };
  // DarkenColor of the fixed colour, the edge colour the XP and soft looks are expected to draw.
  const TColor dark = DarkenColor(grid->FixedColor());
  // All points lie in header cell (1, 0): x 96 is its middle, y 2 its top, y 20 its bottom row, x
  // 127 its right column and x 65 its second column. The cases run in order on one grid, so each
  // one sets both the look and Flat.
  const Case cases[] = {
      {glXP, false, {96, 2}, clWhite, "the gradient starts white"},
      {glXP, false, {96, 20}, dark, "a dark bottom edge"},
      {glRUD, false, {96, 2}, clWhite, "the gradient starts white"},
      {glXP, true, {96, 10}, Fixed(), "flat: the plain fixed colour"},
      {glStandard, false, {96, 10}, Fixed(), "the plain fixed colour"},
      {glSoft, false, {127, 10}, dark, "a dark right edge"},
      {glSoft, false, {96, 20}, dark, "a dark bottom edge"},
      {glClassic, false, {127, 10}, clBlack, "a black right edge"},
      {glClassic, false, {96, 20}, clBlack, "a black bottom edge"},
      {glListView, false, {65, 10}, clWhite, "a white frame"},
      {glListView, false, {96, 10}, ColorToRGB(clBtnFace), "on the button face"},
  };
  for (const Case& c : cases) {
    grid->SetLook(c.look);
    grid->SetFlat(c.flat);
    EXPECT_EQ(At(c.p.X, c.p.Y), c.expected) << "look " << c.look << " flat " << c.flat << ": " << c.what;
  }
  // After the table, the XP look is set back to not flat so that its gradient can be compared
  // between rows 2 and 10.
  grid->SetLook(glXP);
  grid->SetFlat(false);
  EXPECT_NE(At(96, 10), At(96, 2)) << "the XP header darkens downwards";
}

TEST_F(FrameLooks, TheCurrentCellsHeadersShowTheActiveCellColours) {
  grid->SetActiveCellShow(true);
  grid->SetActiveCellColor(clAqua);
  grid->SetCol(2);
  grid->SetRow(3);
  // Column 2 spans x 128 to 191, and row 3 starts at y 63. The headers of column 1 and row 2, next
  // to them, must stay unlit.
  EXPECT_EQ(At(160, 10), clAqua) << "the current column's header";
  EXPECT_EQ(At(32, 3 * 21 + 10), clAqua) << "the current row's header";
  EXPECT_NE(At(96, 10), clAqua);
  EXPECT_NE(At(32, 2 * 21 + 10), clAqua);
}

// With two fixed rows and columns, the plain look lights the first fixed
// row and column, the gradient looks the ones next to the cells: the
// repaint for a move of the current cell takes in both.
TEST_F(FrameLooks, TheActiveCellRepaintTakesInEveryLitHeaderCell) {
  struct Case {
    TGridLook look;
    int lit;  // the fixed row (and column) that shows the active colours
  };
  for (const Case& c : {Case{glStandard, 0}, Case{glXP, 1}}) {
    SCOPED_TRACE(c.look);
    // MakeGrid rebuilds the grid for each case, so no setting from the first look carries over
    // into the second.
    MakeGrid(6, 6);
    grid->SetFixedRows(2);
    grid->SetFixedCols(2);
    grid->SetLook(c.look);
    grid->SetActiveCellShow(true);
    grid->SetActiveCellColor(clAqua);
    // Both ends of the active colour are aqua, so a gradient look also paints the centre of a lit
    // header aqua.
    grid->SetActiveCellColorTo(clAqua);
    grid->SetCol(2);
    grid->SetRow(2);
    grid->Repaint();
    EXPECT_EQ(Centre(2, c.lit), clAqua);
    EXPECT_EQ(Centre(c.lit, 2), clAqua);
    // 1 - lit is the other fixed row, which must stay unlit.
    EXPECT_NE(Centre(2, 1 - c.lit), clAqua);

    std::set<std::pair<int, int>> painted;
    // The handler is called with the row before the column, and the set stores them as (col, row).
    // It records every cell the next paint covers.
    grid->OnGetCellColor = [&](TObject*, int row, int col, TGridDrawState, TBrush*, TFont*) {
      painted.insert({col, row});
    };
    // The current cell moves from (2, 2) to (4, 4). The lit headers of both the old and the new
    // column and row must be among the cells repainted.
    grid->UpdateActiveCells(2, 2, 4, 4);
    grid->Repaint();
    for (const std::pair<int, int>& header : {std::pair{2, c.lit}, {4, c.lit}, {c.lit, 2}, {c.lit, 4}})
      EXPECT_TRUE(painted.count(header)) << "header cell " << header.first << ", " << header.second;
  }
}

TEST_F(FrameLooks, FixedRightColumnsAreFramedInTheFlatLook) {
  grid->SetFixedRightCols(1);
  grid->SetFlat(true);
  // Column 3 is the fixed right column and spans x 192 to 255. The point (220, 41) lies on the
  // line between rows 1 and 2, and x 156 lies in column 2.
  EXPECT_EQ(At(220, 41), clGray) << "the line between rows of the last column";
  EXPECT_NE(At(156, 41), clGray) << "other columns keep the grid's lines";
  grid->SetFlat(false);
  EXPECT_NE(At(220, 41), clGray);
}

TEST_F(FrameLooks, TheFlatLooksDrawAThinBorderOverTheEdges) {
  const TColor formColour = ColorToRGB(form.Color());
  struct Case {
    TGridLook look;
    bool flat;
    bool border;
  };
  // The non-flat XP, Soft, RUD and ListView looks draw the one-pixel grey border just inside the
  // edge. Standard, Classic and the flat XP look do not.
  const Case cases[] = {{glXP, false, true},       {glSoft, false, true},      {glRUD, false, true},
                        {glListView, false, true}, {glStandard, false, false}, {glClassic, false, false},
                        {glXP, true, false}};
  for (const Case& c : cases) {
    grid->SetLook(c.look);
    grid->SetFlat(c.flat);
    // The grey inner pixel and the form-coloured outer pixel are tested together, so a look
    // without the border fails the condition if either one differs.
    const TColor inner = At(1, 200), outer = At(0, 200);
    EXPECT_EQ(inner == 0x808080 && outer == formColour, c.border) << "look " << c.look << " flat " << c.flat;
    if (c.border) {
      // The right and bottom sides are checked only for looks that draw the border.
      EXPECT_EQ(At(grid->Width() - 2, 200), 0x808080);
      EXPECT_EQ(At(200, grid->Height() - 2), 0x808080);
    }
  }
}

TEST_F(FrameLooks, TheBorderTakesTheVisualStylesColourWhenTheyWereActiveAtConstruction) {
  TRecordingThemeService themes;
  InstallThemeService(&themes);
  // The grid is built while the service is installed but painted after it is removed, and it still
  // shows the themed border colour.
  MakeGrid(4, 4);
  InstallThemeService(nullptr);
  EXPECT_EQ(At(1, 200), 0xB99D7F);
}

TEST_F(FrameLooks, TheSelectionRectangleFramesTheSelection) {
  // The selection covers x 64 to 191 and y 21 to 62. x 65 lies just inside its left edge, and
  // (187, 58) is near its bottom-right corner, where the resizer goes.
  grid->SetSelection({1, 1, 2, 2});
  EXPECT_NE(At(65, 30), clBlack);
  grid->SetSelectionRectangle(true);
  EXPECT_EQ(At(65, 30), clBlack) << "the selection's left edge";
  EXPECT_NE(At(96, 30), clBlack) << "not inside";
  EXPECT_NE(At(187, 58), clBlack) << "no resizer unless asked";
  grid->SetSelectionResizer(true);
  EXPECT_EQ(At(187, 58), clBlack) << "the resizer in the bottom-right corner";
}

TEST_F(FrameLooks, ComboCellsShowTheirButtonWhenAsked) {
  grid->SetColWidths(1, 120);
  grid->SetCellEx(1, 2, AnsiString(40, 'W'));
  // Only cell (1, 2) has a combo box. The ink in the button's area is measured with the text alone
  // and must change once the button is always shown.
  grid->OnHasComboBox = [](TObject*, int col, int row, bool& has) { has = col == 1 && row == 2; };
  const TRect cell = grid->CellRect(1, 2);
  const TRect button{cell.Right - 18, cell.Top + 2, cell.Right - 4, cell.Bottom - 2};
  const int textOnly = InkIn(button);
  grid->ControlLook()->SetDropDownAlwaysVisible(true);
  grid->Repaint();
  EXPECT_NE(InkIn(button), textOnly);

  TRecordingThemeService themes;
  InstallThemeService(&themes);
  // The grid is rebuilt while the theme service is installed, so the button is drawn through the
  // service. The last thing drawn is the combo box part, whose right edge sits 3 pixels inside the
  // cell's right edge.
  MakeGrid(4, 4);
  grid->SetColWidths(1, 120);
  grid->OnHasComboBox = [](TObject*, int col, int row, bool& has) { has = col == 1 && row == 2; };
  grid->ControlLook()->SetDropDownAlwaysVisible(true);
  grid->Repaint();
  InstallThemeService(nullptr);
  ASSERT_FALSE(themes.drawn.empty()) << "themed when visual styles were active";
  EXPECT_EQ(themes.drawn.back().className, kThemeComboBox);
  EXPECT_EQ(themes.drawn.back().rect.Right, grid->CellRect(1, 2).Right - 1 - 2);
}

// The header item under the pointer shows pressed while the grid holds a
// left press, not whenever a left button is down somewhere.
TEST_F(FrameLooks, AListViewHeaderShowsPressedWhileTheGridHoldsThePress) {
  TRecordingThemeService themes;
  InstallThemeService(&themes);
  MakeGrid(4, 4);
  grid->SetLook(glListView);
  const TRect header = grid->CellRect(1, 0);
  const TPoint middle{(header.Left + header.Right) / 2, (header.Top + header.Bottom) / 2};
  // The real cursor and a mouse move both put the pointer over the header's middle, which makes
  // the item hot.
  SetCursorPos(grid->ClientToScreen(middle));
  grid->Perform(WM_MOUSEMOVE, 0, MakeLParam(middle.X, middle.Y));
  // This clears the recorded drawing, repaints, and returns the state of the header item that
  // contains the middle point, or -1 if no such item is drawn.
  auto stateUnderPointer = [&] {
    themes.drawn.clear();
    grid->Repaint();
    for (const TRecordingThemeService::Drawn& d : themes.drawn)
      if (d.className == kThemeHeader && d.rect.Contains(middle)) return d.state;
    return -1;
  };
  EXPECT_EQ(stateUnderPointer(), HIS_HOT);
  grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(middle.X, middle.Y));
  EXPECT_EQ(stateUnderPointer(), HIS_PRESSED);
  // The release repaints the item up again by itself.
  grid->Update();
  themes.drawn.clear();
  grid->Perform(WM_LBUTTONUP, 0, MakeLParam(middle.X, middle.Y));
  grid->Update();
  const auto item = std::find_if(themes.drawn.begin(), themes.drawn.end(), [&](const auto& d) {
    return d.className == kThemeHeader && d.rect.Contains(middle);
  });
  ASSERT_NE(item, themes.drawn.end());
  EXPECT_EQ(item->state, HIS_HOT);
  InstallThemeService(nullptr);
}

// A BUTTON control of a cell's mark-up shows pressed while the press that
// took it is held, and no other cell's button does.
TEST_F(FrameLooks, AMarkupButtonShowsPressedWhileHeld) {
  TRecordingThemeService themes;
  InstallThemeService(&themes);
  MakeGrid(4, 4);
  grid->SetColWidths(1, 200);
  // Rows 1 and 2 are 40 pixels high and carry the same button.
  for (int row : {1, 2}) {
    grid->SetRowHeights(row, 40);
    grid->SetCellEx(1, row, R"(<P><CONTROL TYPE="BUTTON" ID="go" VALUE="Go" WIDTH="60"></P>)");
  }
  // This collects the states of the push buttons whose drawn rectangle starts inside cell (1,
  // row).
  auto buttonStates = [&](int row) {
    themes.drawn.clear();
    grid->Repaint();
    std::vector<int> states;
    for (const TRecordingThemeService::Drawn& d : themes.drawn)
      if (d.part == BP_PUSHBUTTON && grid->CellRect(1, row).Contains(d.rect.TopLeft())) states.push_back(d.state);
    return states;
  };
  const TRect r = grid->CellRect(1, 1);
  // The press point is the cell's corner plus one pixel and XYOffset, then 20 pixels right and 10
  // down, which falls inside the 60-wide button.
  const LPARAM button = MakeLParam(r.Left + 1 + grid->XYOffset.X + 20, r.Top + 1 + grid->XYOffset.Y + 10);
  EXPECT_EQ(buttonStates(1), std::vector<int>{PBS_NORMAL});
  grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, button);
  EXPECT_EQ(buttonStates(1), std::vector<int>{PBS_PRESSED});
  EXPECT_EQ(buttonStates(2), std::vector<int>{PBS_NORMAL});
  grid->Perform(WM_LBUTTONUP, 0, button);
  EXPECT_EQ(buttonStates(1), std::vector<int>{PBS_NORMAL});
  InstallThemeService(nullptr);
}

}  // namespace

namespace {

// Showing links whole or without their protocol repaints the grid, while
// links are shown at all.
TEST_F(FrameLooks, URLFullRepaintsOnlyWhileLinksAreShown) {
  int paints = 0;
  const TWndMethod inherited = grid->WindowProc;
  // WindowProc is wrapped to count WM_PAINT messages before passing each on to the original, which
  // is put back at 701.
  grid->WindowProc = [&paints, inherited](TMessage& m) {
    if (m.Msg == WM_PAINT) ++paints;
    inherited(m);
  };
  // For each setting, Update flushes pending paints, the count is reset, URLFull is toggled and
  // the paint is flushed again. Exactly one paint is expected while links are shown, and none
  // otherwise.
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "links shown" : "links not shown");
    grid->SetURLShow(shown);
    grid->Update();
    paints = 0;
    grid->SetURLFull(!grid->Props().URLFull);
    grid->Update();
    EXPECT_EQ(paints, shown ? 1 : 0);
  }
  grid->WindowProc = inherited;
}

}  // namespace
