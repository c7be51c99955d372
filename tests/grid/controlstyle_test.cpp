// Check boxes, radio items, push buttons and progress bars in each of the
// grid's control styles, read back from its pixels and from the visual
// style it drew through.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "framework/testing/recordingtheme.h"
#include "framework/theme.h"
#include "gridscreen.h"

namespace {

// What the theme drew for the cells: the grid's combo editor, made on
// construction, draws its own drop-down button through the same theme.
std::vector<TRecordingThemeService::Drawn> CellParts(const TRecordingThemeService& theme) {
  std::vector<TRecordingThemeService::Drawn> parts;
  for (const TRecordingThemeService::Drawn& d : theme.drawn) {
    if (d.className != kThemeComboBox) parts.push_back(d);
  }
  return parts;
}

constexpr TControlStyle kStyles[] = {csClassic, csFlat, csWinXP, csBorland, csRUD, csGlyph, csTheme};

class ControlStyles : public GridOnScreen {
 protected:
  void SetUp() override { Make(); }
  void TearDown() override { InstallThemeService(nullptr); }

  // A grid made while `theme` is the visual style (none when null): the
  // grid decides at construction whether it draws themed.
  void Make(TThemeService* theme = nullptr) {
    InstallThemeService(theme);
    MakeGrid(4, 4);
    InstallThemeService(theme);
    grid->SetColWidths(1, 120);
    grid->SetRowHeights(1, 60);
    // Cells may be edited: their controls show enabled. The current cell
    // is out of the way: a selected cell's captions take the selection's
    // colour.
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetCol(3);
    grid->SetRow(3);
  }

  std::vector<TColor> Pixels(int col, int row) {
    const TRect r = grid->CellRect(col, row);
    std::vector<TColor> pixels;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) pixels.push_back(harness::PixelAt(grid->BackingImage(), x, y));
    return pixels;
  }
  int Count(int col, int row, TColor color) {
    const std::vector<TColor> pixels = Pixels(col, row);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), ColorToRGB(color)));
  }
  bool Shows(int col, int row, TColor color) { return Count(col, row, color) > 0; }
  // The top-left pixel of the colour in the cell, (-1, -1) when none.
  TPoint FirstOf(int col, int row, TColor color) {
    const TRect r = grid->CellRect(col, row);
    TPoint first{-1, -1};
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (harness::PixelAt(grid->BackingImage(), x, y) == color) {
          if (first.X < 0 || x < first.X) first.X = x;
          if (first.Y < 0) first.Y = y;
        }
    return first;
  }
  void ReadOnlyCell(int col, int row) {
    grid->OnCanEditCell = [=](TObject*, int r, int c, bool& canEdit) {
      if (c == col && r == row) canEdit = false;
    };
  }
  // A square of the colour whose top-left pixel is the transparent one.
  static const TBitmap& Solid(TColor color) {
    static std::map<TColor, std::unique_ptr<TBitmap>> made;
    std::unique_ptr<TBitmap>& bitmap = made[color];
    if (!bitmap) {
      bitmap = std::make_unique<TBitmap>();
      bitmap->SetSize(12, 12);
      bitmap->Canvas()->Brush()->SetColor(color);
      bitmap->Canvas()->FillRect({0, 0, 12, 12});
      bitmap->Canvas()->SetPixel(0, 0, clWhite);
    }
    return *bitmap;
  }
};

TEST_F(ControlStyles, EachStyleDrawsItsOwnCheckBox) {
  TRecordingThemeService theme;
  std::map<TControlStyle, std::vector<TColor>> looks;
  for (TControlStyle style : kStyles) {
    SCOPED_TRACE(style);
    Make(&theme);
    theme.drawn.clear();
    grid->ControlLook()->SetControlStyle(style);
    grid->ControlLook()->SetColor(clRed);
    grid->ControlLook()->SetCheckedGlyph(Solid(clLime));
    grid->AddCheckBox(1, 1, true, false);
    grid->Repaint();
    looks[style] = Pixels(1, 1);
    EXPECT_EQ(CellParts(theme).size(), style == csTheme ? 1u : 0u);
  }
  for (TControlStyle a : kStyles)
    for (TControlStyle b : kStyles)
      if (a < b) {
        EXPECT_FALSE(looks[a] == looks[b]) << a << " and " << b << " look alike";
      }

  Make(&theme);
  theme.drawn.clear();
  grid->AddCheckBox(1, 1, true, false);
  const std::map<TControlStyle, TColor> marks = {{csBorland, clRed}, {csGlyph, clLime}, {csRUD, TColor{0xF7E7D6}}};
  for (auto [style, mark] : marks) {
    grid->ControlLook()->SetControlStyle(style);
    grid->ControlLook()->SetColor(clRed);
    grid->ControlLook()->SetCheckedGlyph(Solid(clLime));
    grid->Repaint();
    EXPECT_TRUE(Shows(1, 1, mark)) << style;
  }
  grid->ControlLook()->SetControlStyle(csTheme);
  grid->Repaint();
  ASSERT_EQ(CellParts(theme).size(), 1u);
  EXPECT_EQ(CellParts(theme)[0].className, "button");
  EXPECT_EQ(CellParts(theme)[0].part, BP_CHECKBOX);
  EXPECT_EQ(CellParts(theme)[0].state, CBS_CHECKEDNORMAL);
  EXPECT_EQ(CellParts(theme)[0].rect.Width(), grid->ControlLook()->CheckSize());
}

// A box of the cell's own with text beside it, right-aligned or centred,
// stands in front of the text; the precise hit area is where it shows, and
// the text is not part of it.
TEST_F(ControlStyles, PreciseCheckBoxIsHitWhereItIsDrawnBesideItsText) {
  grid->ControlLook()->SetControlStyle(csGlyph);
  grid->ControlLook()->SetCheckedGlyph(Solid(clLime));
  grid->MouseActions()->PreciseCheckBoxCheck = true;
  grid->SetColWidths(1, 200);
  for (TAlignment alignment : {taRightJustify, taCenter, taLeftJustify}) {
    SCOPED_TRACE(alignment);
    grid->SetCellEx(1, 1, "a caption of some width");
    grid->AddCheckBox(1, 1, true, false);
    grid->SetAlignments(1, 1, alignment);
    grid->Repaint();
    const TPoint corner = FirstOf(1, 1, clLime);
    ASSERT_GE(corner.X, 0);
    const TPoint inBox{corner.X + 6, corner.Y + 6};
    ASSERT_EQ(harness::PixelAt(grid->BackingImage(), inBox.X, inBox.Y), clLime);
    EXPECT_TRUE(grid->IsInCheckBox(1, 1, inBox.X, inBox.Y));
    const TRect r = grid->CellRect(1, 1);
    const int onText = alignment == taLeftJustify ? corner.X + 40 : (corner.X + 12 + r.Right) / 2;
    EXPECT_FALSE(grid->IsInCheckBox(1, 1, onText, inBox.Y));
  }
}

// Around a glyph the cell shows what its background shows: the selection
// colour over a selected cell, not the cell's own colour.
TEST_F(ControlStyles, GlyphsLieOnTheSelectionOfASelectedCell) {
  TStringList items;
  items.Add("");
  grid->SetSelectionColor(clYellow);
  for (TControlStyle style : {csWinXP, csRUD, csGlyph}) {
    SCOPED_TRACE(style);
    grid->ControlLook()->SetControlStyle(style);
    grid->ControlLook()->SetCheckedGlyph(Solid(clAqua));
    grid->ControlLook()->SetRadioOffGlyph(Solid(clAqua));
    grid->AddCheckBox(1, 1, true, false);
    grid->AddRadio(1, 2, 0, -1, &items);
    TBitmap* bitmap = const_cast<TBitmap*>(&Solid(clAqua));
    grid->AddBitmap(2, 1, bitmap, true, haLeft, vaTop);
    for (auto [col, row] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 1}}) grid->SetColors(col, row, clLime);
    grid->SetSelection({1, 1, 2, 2});
    grid->SetCol(3), grid->SetRow(3);
    grid->SetSelection({1, 1, 2, 2});
    grid->Repaint();
    for (auto [col, row] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 1}}) {
      EXPECT_TRUE(Shows(col, row, clYellow)) << col << "," << row;
      EXPECT_FALSE(Shows(col, row, clLime)) << col << "," << row;
    }
  }
}

TEST_F(ControlStyles, ThemedCheckBoxesAndRadioItemsNeedVisualStyles) {
  TStringList items;
  items.Add("");
  items.Add("");
  grid->ControlLook()->SetControlStyle(csTheme);
  grid->AddCheckBox(1, 1, true, false);
  grid->AddRadio(2, 1, 0, 0, &items);
  grid->Repaint();
  EXPECT_EQ(InkIn(1, 1), 0);
  EXPECT_EQ(InkIn(2, 1), 0);
}

// A cell that may not be edited shows its check box greyed unless the
// grid keeps the enabled look.
TEST_F(ControlStyles, DisabledChecksAndRadiosUnlessTheLookIsKept) {
  TStringList items;
  items.Add("");
  items.Add("");
  for (TControlStyle style : {csClassic, csFlat, csWinXP, csRUD}) {
    SCOPED_TRACE(style);
    Make();
    grid->ControlLook()->SetControlStyle(style);
    grid->AddCheckBox(1, 1, true, false);
    grid->AddRadio(2, 1, 0, 0, &items);
    grid->Repaint();
    const std::vector<TColor> check = Pixels(1, 1), radio = Pixels(2, 1);
    ReadOnlyCell(1, 1);
    grid->Repaint();
    EXPECT_FALSE(Pixels(1, 1) == check);
    ReadOnlyCell(2, 1);
    grid->Repaint();
    EXPECT_FALSE(Pixels(2, 1) == radio);
    grid->ControlLook()->SetNoDisabledCheckRadioLook(true);
    grid->Repaint();
    EXPECT_TRUE(Pixels(2, 1) == radio);
    ReadOnlyCell(1, 1);
    grid->Repaint();
    EXPECT_TRUE(Pixels(1, 1) == check);
  }
}

// Where a radio item's caption starts, from the item's corner, by style:
// the framed looks after the item, the bitmap looks below the bitmap's
// top, the drawn and themed looks a little further right.
TEST_F(ControlStyles, RadioCaptionsSitWhereTheirStylePutsThem) {
  TStringList items;
  items.Add("I");
  grid->SetFontColors(1, 1, clRed);
  const struct {
    TControlStyle style;
    int dx, dy;
  } cases[] = {{csClassic, 14, -2}, {csFlat, 14, -2},  {csWinXP, 16, 1},  {csRUD, 16, 1},
               {csGlyph, 16, 1},    {csBorland, 18, -2}, {csTheme, 18, -2}};
  grid->AddRadio(1, 1, 0, -1, &items);
  std::map<TControlStyle, TPoint> found;
  for (const auto& c : cases) {
    grid->ControlLook()->SetControlStyle(c.style);
    grid->Repaint();
    found[c.style] = FirstOf(1, 1, clRed);
    ASSERT_GE(found[c.style].X, 0) << c.style;
  }
  for (const auto& c : cases) {
    EXPECT_EQ(found[c.style].X - found[csClassic].X, c.dx - 14) << c.style;
    EXPECT_EQ(found[c.style].Y - found[csClassic].Y, c.dy + 2) << c.style;
  }
}

TEST_F(ControlStyles, UserRadioGlyphsAndBorlandDiamonds) {
  TStringList items;
  items.Add("");
  items.Add("");
  grid->AddRadio(1, 1, 0, 0, &items);
  grid->ControlLook()->SetControlStyle(csGlyph);
  grid->ControlLook()->SetRadioOnGlyph(Solid(clLime));
  grid->ControlLook()->SetRadioOffGlyph(Solid(clAqua));
  grid->Repaint();
  EXPECT_TRUE(Shows(1, 1, clLime));
  EXPECT_TRUE(Shows(1, 1, clAqua));
  grid->ControlLook()->SetControlStyle(csBorland);
  grid->ControlLook()->SetColor(clRed);
  grid->Repaint();
  EXPECT_TRUE(Shows(1, 1, clRed)) << "the checked item's inner diamond";
  EXPECT_FALSE(Shows(1, 1, clLime));
}

// A data check box and a radio group without an index show the choice
// stored in the cell, not the words a display hook shows for it.
TEST_F(ControlStyles, DataBoundControlsShowTheStoredChoice) {
  grid->ControlLook()->SetControlStyle(csGlyph);
  grid->ControlLook()->SetCheckedGlyph(Solid(clLime));
  grid->ControlLook()->SetUnCheckedGlyph(Solid(clAqua));
  grid->ControlLook()->SetRadioOnGlyph(Solid(clLime));
  grid->ControlLook()->SetRadioOffGlyph(Solid(clAqua));
  grid->OnGetDisplText = [](TObject*, int, int, AnsiString& value) { value = "shown " + value; };
  grid->SetCellEx(1, 1, "Y");
  grid->AddCheckBox(1, 1, false, true);
  TStringList items;
  items.Add("a");
  items.Add("b");
  grid->SetCellEx(1, 2, "b");
  grid->AddRadio(1, 2, 0, -1, &items);
  grid->Repaint();
  EXPECT_TRUE(Shows(1, 1, clLime));
  EXPECT_FALSE(Shows(1, 1, clAqua));
  EXPECT_TRUE(Shows(1, 2, clLime)) << "the stored item is checked";
}

TEST_F(ControlStyles, ButtonsFlatOrGreyedAsTheLookSays) {
  grid->AddButton(1, 1, 80, 24, "Go", haLeft, vaTop);
  grid->Repaint();
  const std::vector<TColor> raised = Pixels(1, 1);
  grid->ControlLook()->SetFlatButton(true);
  grid->Repaint();
  EXPECT_FALSE(Pixels(1, 1) == raised);

  const int enabledGrey = Count(1, 1, clGrayText);
  ReadOnlyCell(1, 1);
  grid->Repaint();
  EXPECT_GT(Count(1, 1, clGrayText), enabledGrey) << "a disabled caption";
  grid->ControlLook()->SetNoDisabledButtonLook(true);
  grid->Repaint();
  EXPECT_EQ(Count(1, 1, clGrayText), enabledGrey);

  TRecordingThemeService theme;
  Make(&theme);
  grid->AddButton(1, 1, 80, 24, "Go", haLeft, vaTop);
  ReadOnlyCell(1, 1);
  grid->Repaint();
  ASSERT_EQ(CellParts(theme).size(), 1u);
  EXPECT_EQ(CellParts(theme)[0].part, BP_PUSHBUTTON);
  EXPECT_EQ(CellParts(theme)[0].state, PBS_DISABLED);
  EXPECT_EQ(CellParts(theme)[0].rect.Width(), 80);
  theme.drawn.clear();
  grid->ControlLook()->SetNoDisabledButtonLook(true);
  grid->Repaint();
  ASSERT_EQ(CellParts(theme).size(), 1u);
  EXPECT_EQ(CellParts(theme)[0].state, PBS_NORMAL);
  // Visual styles switched off since: no frame at all, the caption stays.
  theme.active = false;
  theme.drawn.clear();
  grid->Repaint();
  EXPECT_TRUE(CellParts(theme).empty());
  EXPECT_TRUE(Shows(1, 1, clBtnText));
}

// The visual style's bar runs from 0 to 100 whatever the cell's range.
TEST_F(ControlStyles, ProgressXPDrawsTheThemedBar) {
  TRecordingThemeService theme;
  Make(&theme);
  grid->AddProgressFormatted(1, 1, clBlue, clWhite, clBlack, clBlack, "%d", 0, 50);
  grid->SetCellEx(1, 1, "25");
  grid->Repaint();
  EXPECT_TRUE(CellParts(theme).empty()) << "only when asked";
  grid->ControlLook()->SetProgressXP(true);
  grid->Repaint();
  ASSERT_EQ(CellParts(theme).size(), 2u);
  EXPECT_EQ(CellParts(theme)[0].className, "progress");
  EXPECT_EQ(CellParts(theme)[0].part, PP_BAR);
  EXPECT_EQ(CellParts(theme)[1].part, PP_CHUNK);
  const TRect bar = CellParts(theme)[0].rect, chunk = CellParts(theme)[1].rect;
  EXPECT_EQ(chunk.Left, bar.Left + 2);
  EXPECT_EQ(chunk.Width(), static_cast<int>(std::lround(25 * (bar.Width() - 4) / 100.0)));
  theme.drawn.clear();
  grid->ControlLook()->SetControlStyle(csFlat);
  grid->Repaint();
  EXPECT_TRUE(CellParts(theme).empty()) << "the XP and themed styles only";
}

}  // namespace
