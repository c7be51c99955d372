// Beside painting: the colour schemes, the balloon text of a cell, rich text
// in the selection's colour, the after-paint event and the automatic rows.
#include <QCoreApplication>
#include <QEvent>

#include "framework/testing/recordingtheme.h"
#include "gridscreen.h"

namespace {

// Each test starts from a fresh 4 x 4 grid on the fixture's form.
class FrameHooks : public GridOnScreen {
 protected:
  void SetUp() override { MakeGrid(4, 4); }

  // A point five pixels right of and below the cell's top-left corner, which lands inside the cell
  // whatever its size, for the balloon lookups.
  TPoint Inside(int col, int row) const {
    const TRect r = grid->CellRect(col, row);
    return {r.Left + 5, r.Top + 5};
  }
};

// Each row gives what SetTheme must leave behind: the RUD header gradient pair, the active cell
// colour pair in Props and the control look's fixed gradient pair. With xpNone the fixed gradient
// is clNone at both ends.
TEST_F(FrameHooks, ASchemeSetsTheHeaderGradientAndTheActiveCellColours) {
  struct Case {
    TXPColorScheme scheme;
    TColor from, to, active, activeTo, fixedFrom, fixedTo;
  };
  const Case cases[] = {
      {xpBlue, 0xFCE1CB, 0xE0A57D, 0x94E6FB, 0x1595EE, 0xE0A57D, 0xFCE1CB},
      {xpGreen, 0xCFF0EA, 0x8CC0B1, 0x94E6FB, 0x1595EE, 0x8CC0B1, 0xCFF0EA},
      {xpGray, 0xECE2E1, 0xB39698, 0x94E6FB, 0x1595EE, 0xB39698, 0xECE2E1},
      {xpNone, 0xFFFFFF, ColorToRGB(clBtnFace), 0xFFFFFF, 0xFFD9B3, clNone, clNone},
  };
  // The schemes are applied one after another to the same grid, so each case also checks that a
  // later SetTheme overwrites every value the earlier one set.
  for (const Case& c : cases) {
    grid->SetTheme(c.scheme);
    EXPECT_EQ(grid->GradientRUDFrom(), c.from) << "scheme " << c.scheme;
    EXPECT_EQ(grid->GradientRUDTo(), c.to) << "scheme " << c.scheme;
    EXPECT_EQ(grid->Props().ActiveCellColor, c.active);
    EXPECT_EQ(grid->Props().ActiveCellColorTo, c.activeTo);
    EXPECT_EQ(grid->ControlLook()->FixedGradientFrom(), c.fixedFrom);
    EXPECT_EQ(grid->ControlLook()->FixedGradientTo(), c.fixedTo);
  }
}

TEST_F(FrameHooks, TheSchemeFollowsTheActiveThemesColourName) {
  // Before any theme service is installed the scheme reads as xpNone.
  EXPECT_EQ(grid->CurrentXPColorScheme(), xpNone) << "no theme active";
  TRecordingThemeService themes;
  InstallThemeService(&themes);
  const std::pair<const char*, TXPColorScheme> cases[] = {
      {"NormalColor", xpBlue}, {"HomeStead", xpGreen}, {"Metallic", xpGray}, {"Royale", xpNone}};
  for (const auto& [name, scheme] : cases) {
    // Only the service's colour name changes between queries, with no grid call in between, so
    // each query reads the current name.
    themes.colorName = name;
    EXPECT_EQ(grid->CurrentXPColorScheme(), scheme) << name;
  }
  themes.colorName = "HomeStead";
  // ThemeAdapt applies the scheme once. Turning on SetAutoThemeAdapt at 255 applies the current
  // one straight away, as the Metallic gradient then shows.
  grid->ThemeAdapt();
  EXPECT_EQ(grid->GradientRUDFrom(), 0xCFF0EA);
  themes.colorName = "Metallic";
  grid->SetAutoThemeAdapt(true);
  EXPECT_EQ(grid->GradientRUDFrom(), 0xECE2E1);
  // A change of the desktop's theme reaches the grid through its form.
  themes.colorName = "NormalColor";
  // The event goes to the form's widget, not to the grid. The service is removed before the check,
  // so the grid must have taken NormalColor's gradient while the event was sent.
  QEvent themeChange(QEvent::ThemeChange);
  QCoreApplication::sendEvent(form.Widget(), &themeChange);
  InstallThemeService(nullptr);
  EXPECT_EQ(grid->GradientRUDFrom(), 0xFCE1CB);
}

TEST_F(FrameHooks, TheBalloonShowsTheCellsPlainTextCutToWhatATipHolds) {
  // With the balloon disabled no tip is built.
  EXPECT_FALSE(grid->BalloonTipAt(Inside(1, 1))) << "balloons are off";
  grid->Balloon()->SetEnable(true);
  const AnsiString longText(2000, 'x');
  // Each pair is the cell text and the tip text expected. Line breaks and leading tabs go, inner
  // tabs become spaces, and HTML or RTF is reduced to plain text. Text of 2000 characters becomes
  // 1021 characters plus "...", 1024 in all, while exactly 1024 characters are kept whole.
  const std::pair<AnsiString, AnsiString> cases[] = {
      {"\r\n\tone\ttwo", "one two"},
      {"<b>bold</b> text", "bold text"},
      {"{\\rtf1 rich {\\b words}}", "rich words"},
      {longText, AnsiString(1021, 'x') + "..."},
      {AnsiString(1024, 'y'), AnsiString(1024, 'y')},
  };
  for (const auto& [cell, shown] : cases) {
    grid->SetCellEx(1, 1, cell);
    const auto tip = grid->BalloonTipAt(Inside(1, 1));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->Text, shown);
    // Without an OnCellBalloon handler the title is a single space and the icon is 1.
    EXPECT_EQ(tip->Title, " ");
    EXPECT_EQ(tip->Icon, 1);
  }
  EXPECT_EQ(grid->BalloonCell(), (TPoint{1, 1}));

  // A point past the cells still gives a tip, with Col -1 and empty text.
  const auto outside = grid->BalloonTipAt({440, 340});
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->Col, -1);
  EXPECT_EQ(outside->Text, "");
  EXPECT_EQ(outside->Title, " ");
}

TEST_F(FrameHooks, TheBalloonEventGetsTheCellAndItsTitleIsCut) {
  grid->Balloon()->SetEnable(true);
  grid->SetCellEx(2, 3, "text");
  int seenCol = 0, seenRow = 0;
  // The handler gets the cell's column and row and may rewrite the title, text and icon through
  // their references. The text starts as the cell text, so appending gives "text!". A
  // 150-character title comes back as 97 characters plus "...".
  grid->OnCellBalloon = [&](TObject*, int col, int row, AnsiString& title, AnsiString& text, int& icon) {
    seenCol = col;
    seenRow = row;
    title = AnsiString(150, 't');
    text += "!";
    icon = 2;
  };
  const auto tip = grid->BalloonTipAt(Inside(2, 3));
  ASSERT_TRUE(tip);
  EXPECT_EQ((TPoint{seenCol, seenRow}), (TPoint{2, 3}));
  EXPECT_EQ(tip->Title, AnsiString(97, 't') + "...");
  EXPECT_EQ(tip->Text, "text!");
  EXPECT_EQ(tip->Icon, 2);
}

TEST_F(FrameHooks, ASelectedRichCellIsDrawnInTheSelectionsTextColour) {
  grid->SetColWidths(1, 120);
  grid->SetCellEx(1, 1, "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\cf1 WWWW}");
  grid->SetSelectionTextColor(clRed);
  grid->SetSelection({1, 1, 1, 1});
  // count(true) counts the pixels of cell (1, 1) that are strongly red with little blue and green,
  // and count(false) does the same for blue. The RTF colour table makes the text blue.
  auto count = [&](bool red) {
    grid->Repaint();
    const QImage& image = grid->BackingImage();
    const TRect r = grid->CellRect(1, 1);
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const TColor p = harness::PixelAt(image, x, y);
        const int strong = red ? GetRValue(p) : GetBValue(p), weak = red ? GetBValue(p) : GetRValue(p);
        n += strong > 180 && weak < 80 && GetGValue(p) < 80;
      }
    return n;
  };
  // When the cell is selected, the selection's red text colour replaces the RTF's own blue.
  EXPECT_GT(count(true), 0);
  EXPECT_EQ(count(false), 0);
  // SelectionRTFKeep makes the selected cell keep the RTF's own colours.
  grid->Props().SelectionRTFKeep = true;
  EXPECT_EQ(count(true), 0);
  EXPECT_GT(count(false), 0);

  grid->Props().SelectionRTFKeep = false;
  grid->SetSelection({2, 2, 2, 2});
  EXPECT_EQ(count(true), 0) << "outside the selection";
  // With disjunct column selection, column 1 marked by SetColSelect counts as selected even though
  // the selection rectangle has moved to (2, 2).
  grid->MouseActions()->SetDisjunctColSelect(true);
  grid->SetColSelect(1, true);
  EXPECT_GT(count(true), 0) << "in a column selected one by one";
  grid->SetSelectionTextColor(clNone);
  EXPECT_GT(count(false), 0) << "a selection without a text colour leaves the text's own";
}

TEST_F(FrameHooks, AnOpenEditorIsFramedInTheGridLinesColour) {
  grid->SetOptions(grid->Options() | goEditing);
  grid->SetGridLineColor(clRed);
  const TRect cell = grid->CellRect(1, 1);
  // This reads a pixel on the cell's top edge, five pixels in from its left. ShowEditor needs
  // goEditing, which 347 sets.
  auto topLeft = [&] {
    grid->Repaint();
    return harness::PixelAt(grid->BackingImage(), cell.Left + 5, cell.Top);
  };
  EXPECT_NE(topLeft(), clRed);
  grid->ShowEditor();
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(topLeft(), clRed);
  grid->SetOptions(grid->Options() & ~(goVertLine | goHorzLine));
  EXPECT_EQ(topLeft(), ColorToRGB(grid->Color())) << "without lines the frame takes the grid colour";
}

TEST_F(FrameHooks, EveryPaintEndsWithTheAfterPaintEvent) {
  int painted = 0;
  // The handler must run once for each Repaint, with the grid as sender.
  grid->OnAfterPaint = [&](TObject* sender) {
    EXPECT_EQ(sender, grid);
    ++painted;
  };
  grid->Repaint();
  grid->Repaint();
  EXPECT_EQ(painted, 2);
}

TEST_F(FrameHooks, TheOnlyDataRowIsClearedRatherThanRemoved) {
  grid->SetRowCount(2);
  grid->SetCellEx(1, 1, "kept?");
  std::vector<int> deleted;
  grid->OnAutoDeleteRow = [&](TObject*, int row) { deleted.push_back(row); };
  // Below the single fixed row there is only one data row, so the row is emptied and RowCount
  // stays 2. OnAutoDeleteRow fires all the same.
  grid->DoDeleteRow(1);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->GetCellEx(1, 1), "");

  // With FixedRowAlways set, the same call removes the row, leaving only the fixed row. The event
  // fires both times, hence {1, 1}.
  grid->Props().FixedRowAlways = true;
  grid->DoDeleteRow(1);
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_EQ(deleted, (std::vector<int>{1, 1}));
}

TEST_F(FrameHooks, AutomaticRowsGoInAndOutWithTheirEvents) {
  for (int r = 1; r < 4; ++r) grid->SetCellEx(0, r, IntToStr(r));
  int inserted = -1;
  grid->OnAutoInsertRow = [&](TObject*, int row) { inserted = row; };
  // Rows 1 to 3 of column 0 hold "1" to "3". Inserting at row 2 leaves an empty row there and
  // pushes "2" down to row 3, and RowCount goes from 4 to 5. Deleting row 1 then moves "2" back up
  // to row 2.
  grid->DoInsertRow(2);
  EXPECT_EQ(inserted, 2);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->GetCellEx(0, 2), "");
  EXPECT_EQ(grid->GetCellEx(0, 3), "2");
  grid->DoDeleteRow(1);
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->GetCellEx(0, 2), "2");
}

TEST_F(FrameHooks, RowsInsertedUnderANodeBecomeItsChildren) {
  grid->SetRowCount(6);
  // The node at row 1 covers three rows. A row inserted at row 2, inside it, widens its span by
  // one, and deleting that row narrows it back.
  grid->AddNode(1, 3);
  const int span = grid->GetNodeSpan(1);
  grid->DoInsertRow(2);
  EXPECT_EQ(grid->GetNodeSpan(1), span + 1);
  grid->DoDeleteRow(2);
  EXPECT_EQ(grid->GetNodeSpan(1), span);
}

// Rows 2 and 3 lie hidden under the contracted node at row 1, so display
// row 3 shows real row 5.
TEST_F(FrameHooks, AutomaticRowsBelowAContractedNodeAreTheShownOnes) {
  grid->SetRowCount(8);
  // Column 1 holds "r1" to "r7". Once the node is contracted, display rows 1 to 3 show r1, r4 and
  // r5, and row 3 has no parent.
  for (int r = 1; r < 8; ++r) grid->SetCellEx(1, r, "r" + IntToStr(r));
  grid->AddNode(1, 3);
  grid->ContractNode(1);
  ASSERT_EQ(grid->GetCellEx(1, 3), "r5");
  EXPECT_EQ(grid->GetParentRow(3), -1);

  // The empty row appears at display row 3 and r5 moves to row 4. Deleting display row 4 then
  // removes r5, so r6 shows there.
  grid->DoInsertRow(3);
  EXPECT_EQ(grid->GetCellEx(1, 3), "");
  EXPECT_EQ(grid->GetCellEx(1, 2), "r4");
  EXPECT_EQ(grid->GetCellEx(1, 4), "r5");

  grid->DoDeleteRow(4);
  EXPECT_EQ(grid->GetCellEx(1, 2), "r4");
  EXPECT_EQ(grid->GetCellEx(1, 4), "r6");

  // Expanded, rows 2 to 4 show r2, r3 and r4 again, so neither change touched the rows that were
  // hidden.
  grid->ExpandNode(1);
  EXPECT_EQ(grid->GetCellEx(1, 2), "r2");
  EXPECT_EQ(grid->GetCellEx(1, 3), "r3");
  EXPECT_EQ(grid->GetCellEx(1, 4), "r4");
}

}  // namespace
