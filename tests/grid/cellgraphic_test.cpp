// Cell graphics: the graphic object, the store and its extents, check
// boxes, radio groups, buttons, markers and the rest of the family.
#include <gtest/gtest.h>

#include "framework/forms.h"
#include "framework/imglist.h"
#include "grid/duruzav.h"

namespace {

class CellGraphics : public ::testing::Test {
 protected:
  TForm form{nullptr};
  TVudUvizidIzed grid{&form};
};

TEST(CellGraphic, AnglesComeIntoRange) {
  const std::pair<int, int> cases[] = {{-30, 330}, {720, 360}, {360, 360}, {361, 1}, {0, 0}, {-360, 0}, {45, 45}};
  for (auto [in, out] : cases) {
    TCellGraphic g;
    g.SetAngle(in);
    EXPECT_EQ(g.CellType, ctRotated);
    EXPECT_EQ(g.CellAngle, out) << in;
  }
}

TEST(CellGraphic, PictureSizeFollowsTheStretchMode) {
  TPicture picture;
  TBitmap bitmap;
  bitmap.SetSize(200, 100);
  bitmap.Canvas()->FillRect({0, 0, 200, 100});
  picture.SetGraphic(&bitmap);
  struct Case {
    TStretchMode mode;
    int roomW, roomH, padding;
    TPoint size;
  };
  const Case cases[] = {{noStretch, 100, 100, 0, {200, 100}},
                        {Stretch, 100, 100, 0, {100, 100}},
                        {Stretch, 100, 100, 10, {90, 90}},
                        {Shrink, 300, 300, 0, {200, 100}},
                        {Shrink, 100, 300, 0, {100, 300}},
                        {StretchWithAspectRatio, 100, 100, 0, {100, 50}},
                        {StretchWithAspectRatio, 400, 400, 0, {400, 200}},
                        {ShrinkWithAspectRatio, 400, 400, 0, {200, 100}},
                        {ShrinkWithAspectRatio, 100, 100, 0, {100, 50}}};
  for (const Case& c : cases) {
    TCellGraphic g;
    g.SetPicture(&picture, false, c.mode, c.padding, haLeft, vaTop);
    const TPoint size = g.GetPictureSize(c.roomW, c.roomH, false);
    EXPECT_EQ(size.X, c.size.X) << c.mode << " " << c.roomW;
    EXPECT_EQ(size.Y, c.size.Y) << c.mode << " " << c.roomW;
  }
}

TEST(CellGraphic, AssignCopiesTheFieldsButNoReferences) {
  TCellGraphic a;
  TBitmap bitmap;
  a.SetBitmap(&bitmap, true, haCenter, vaBottom);
  a.CellText = "t";
  a.CellErrFrom = 3;
  TCellGraphic b;
  b.Assign(&a);
  EXPECT_EQ(b.CellType, ctBitmap);
  EXPECT_TRUE(b.CellTransparent);
  EXPECT_EQ(b.CellHAlign, haCenter);
  EXPECT_EQ(b.CellText, "t");
  EXPECT_EQ(b.CellErrFrom, 3);
  EXPECT_EQ(b.Bitmap(), nullptr);
  a.Assign(&a);
  EXPECT_EQ(a.Bitmap(), &bitmap) << "a graphic assigned to itself keeps its bitmap";
}

TEST_F(CellGraphics, StoreReplacesFreesAndKeepsTheCellText) {
  EXPECT_EQ(grid.GetCellType(1, 1), ctEmpty);
  EXPECT_EQ(grid.GetCellType(-1, 1), ctEmpty);
  TCellGraphic* g = grid.CreateCellGraphic(1, 1);
  EXPECT_EQ(g->CellType, ctNone);
  EXPECT_EQ(grid.GetCellGraphic(1, 1), g);
  EXPECT_EQ(grid.GetCellEx(1, 1), "") << "the blank used to create the cell is gone";

  TBitmap* owned = grid.CreateBitmap(1, 1, false, haLeft, vaTop);
  EXPECT_EQ(grid.GetBitmap(1, 1), owned);
  EXPECT_FALSE(grid.RemoveIcon(1, 1)) << "another kind stays";
  EXPECT_EQ(grid.GetCellType(1, 1), ctBitmap);
  TBitmap mine;
  grid.AddBitmap(1, 1, &mine, false, haLeft, vaTop);  // frees the owned bitmap (ASan checks)
  EXPECT_TRUE(grid.RemoveBitmap(1, 1));
  EXPECT_EQ(mine.Width(), 0) << "the caller's bitmap is still alive";
  EXPECT_FALSE(grid.FreeCellGraphic(1, 1));

  grid.SetCellEx(2, 2, "text");
  grid.AddComment(2, 2, "note");
  EXPECT_EQ(grid.GetCellEx(2, 2), "text");
  grid.SetObjectEx(3, 3, &mine);
  EXPECT_EQ(grid.GetCellGraphic(3, 3), nullptr) << "another kind of object is no graphic";
  grid.CreateRadio(3, 3, 0, 0);
  grid.ClearPropCell(3, 3);  // frees the graphic and its owned list with the properties
  EXPECT_EQ(grid.GetCellType(3, 3), ctEmpty);
}

// A descendant that answers one shared virtual check box for a column.
class VirtualCheckGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  TCellGraphic* GetCellGraphic(int col, int row) override {
    if (col != 2) return TVudUvizidIzed::GetCellGraphic(col, row);
    shared.CellType = ctVirtCheckBox;
    return &shared;
  }
  TCellGraphic shared;
};

TEST(CellGraphicStore, SharedGraphicsAreNeverFreedThroughACell) {
  TForm form(nullptr);
  VirtualCheckGrid grid(&form);
  EXPECT_TRUE(grid.FreeCellGraphic(2, 1));
  EXPECT_EQ(grid.shared.CellType, ctVirtCheckBox);
  grid.AddCheckBox(2, 2, true, false);  // frees the old graphic first
  EXPECT_EQ(grid.GetCellType(2, 2), ctVirtCheckBox);

  grid.MouseActions()->SetHotmailRowSelect(true);
  EXPECT_TRUE(grid.FreeCellGraphic(0, 1));
  EXPECT_EQ(grid.GetCellType(0, 1), ctRowCheckBox);
}

// The precise box stands where the painter puts it, by the cell's
// alignment however the cell comes by it: a number under AutoNumAlign (a
// virtual box, with no properties of its own to override that), the cell's
// properties or the application's handler, across and up and down.
TEST(CellGraphicStore, PreciseCheckBoxHitAreaFollowsTheCellsAlignment) {
  TForm form(nullptr);
  VirtualCheckGrid grid(&form);
  grid.SetFixedRows(0);
  grid.SetFixedCols(0);
  grid.SetRowHeights(0, 40);
  grid.MouseActions()->PreciseCheckBoxCheck = true;
  grid.Props().AutoNumAlign = true;
  grid.SetCellEx(2, 0, "1");
  grid.AddCheckBox(1, 0, false, false);
  grid.SetAlignments(1, 0, taCenter);
  grid.AddCheckBox(3, 0, false, false);
  grid.AddCheckBox(4, 0, false, false);
  grid.OnGetAlignment = [](TObject*, int, int col, TAlignment& h, TVAlignment& v) {
    if (col == 3) h = taRightJustify;
    if (col == 4) v = vtaBottom;
  };
  enum Place { kStart, kMiddle, kEnd };
  struct Case {
    int col;
    Place across, down;
  } cases[] = {{2, kEnd, kStart}, {1, kMiddle, kStart}, {3, kEnd, kStart}, {4, kStart, kEnd}};
  for (auto [col, across, down] : cases) {
    const TRect r = grid.CellRect(col, 0);
    const int left = across == kEnd ? r.Right - 2 - 15 : across == kMiddle ? r.Left + (r.Width() - 15) / 2 : r.Left + 2;
    const int top = down == kEnd ? r.Bottom - 2 - 15 : r.Top + 2;
    for (int x = r.Left; x < r.Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y)
        ASSERT_EQ(grid.IsInCheckBox(col, 0, x, y), x >= left && x < left + 15 && y >= top && y < top + 15)
            << col << ": " << x << "," << y;
  }
}

// A graphic of column 0's own, behind the row check box, is replaced (and
// freed) by the next one, and freeing the cell's graphic empties its slot.
TEST(CellGraphicStore, AGraphicBehindTheRowCheckBoxIsFreedWhenReplacedOrFreed) {
  struct Watched : TCellGraphic {
    explicit Watched(bool& freed) : freed_(freed) {}
    ~Watched() override { freed_ = true; }
    bool& freed_;
  };
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  bool freed = false, freedToo = false;
  grid.SetGraphicObjectEx(0, 1, new Watched(freed));
  grid.SetGraphicObjectEx(0, 2, new Watched(freedToo));
  grid.MouseActions()->SetHotmailRowSelect(true);
  grid.AddComment(0, 1, "note");
  EXPECT_TRUE(freed);
  EXPECT_TRUE(grid.FreeCellGraphic(0, 2));
  EXPECT_TRUE(freedToo);
  EXPECT_EQ(grid.GetCellType(0, 2), ctRowCheckBox) << "the shared graphic lives on";
  grid.MouseActions()->SetHotmailRowSelect(false);
  EXPECT_EQ(grid.GetCellGraphic(0, 2), nullptr) << "the slot is empty";
  AnsiString comment;
  EXPECT_TRUE(grid.IsComment(0, 1, comment));
}

// While column 0 shows the row check boxes, what is written to one of its
// cells goes to that cell's own graphic behind the shared box: a marker
// does not underline every row, and the cell has it (with its progress
// colours and its angle) once the boxes go.
TEST_F(CellGraphics, ChangesToAColumnZeroCellBehindTheRowCheckBoxesStayWithThatCell) {
  grid.MouseActions()->SetHotmailRowSelect(true);
  grid.AddMarker(0, 1, 2, 3);
  grid.AddMarker(0, 4, 1, 1);
  grid.RemoveMarker(0, 4);
  grid.AddProgressEx(0, 2, clRed, clGreen, clBlue, clYellow);
  grid.AddProgressFormatted(0, 3, clRed, clGreen, clBlue, clYellow, "%d%%", 5, 50);
  grid.SetRotated(0, 5, 90);
  int from = -1, len = -1;
  grid.GetMarker(0, 2, from, len);
  EXPECT_EQ(len, 0) << "another row's box shows no marker";
  EXPECT_EQ(grid.GetCellType(0, 5), ctRowCheckBox);

  grid.MouseActions()->SetHotmailRowSelect(false);
  grid.GetMarker(0, 1, from, len);
  EXPECT_EQ(from, 2);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(grid.GetCellGraphic(0, 4), nullptr) << "the removed marker took its graphic along";
  const TCellGraphic* progress = grid.GetCellGraphic(0, 2);
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->CellBoolean);
  EXPECT_EQ(progress->CellIndex, clGreen);
  EXPECT_EQ(progress->CellAngle, clYellow);
  const TCellGraphic* formatted = grid.GetCellGraphic(0, 3);
  ASSERT_NE(formatted, nullptr);
  EXPECT_EQ(formatted->CellText, "%d%%");
  EXPECT_EQ(formatted->CellErrFrom, 5);
  EXPECT_EQ(formatted->CellErrLen, 50);
  int angle = 0;
  EXPECT_TRUE(grid.IsRotated(0, 5, angle));
  EXPECT_EQ(angle, 90);
}

TEST_F(CellGraphics, ExtentsByKind) {
  grid.SetColWidths(1, 80);
  grid.SetRowHeights(1, 30);
  TBitmap bitmap;
  bitmap.SetSize(16, 12);
  grid.AddBitmap(1, 1, &bitmap, false, haLeft, vaTop);
  EXPECT_EQ(grid.GetCellGraphicSize(1, 1).X, 16) << "empty cell";
  grid.SetCellEx(1, 1, "text");
  EXPECT_EQ(grid.GetCellGraphicSize(1, 1).X, 0) << "drawn over the text";
  grid.AddBitmap(1, 1, &bitmap, false, haBeforeText, vaTop);
  EXPECT_EQ(grid.GetCellGraphicSize(1, 1).X, 16);
  grid.AddBitmap(1, 1, &bitmap, false, haFull, vaFull);
  EXPECT_EQ(grid.GetCellGraphicSize(1, 1).X, 80);
  EXPECT_EQ(grid.GetCellGraphicSize(1, 1).Y, 30);

  grid.AddCheckBox(1, 1, false, false);
  EXPECT_EQ(grid.GetCellGraphicSize(1, 1).X, 15);
  // Filling the cell on screen, a check box prints at its own size.
  grid.GetCellGraphic(1, 1)->CellHAlign = haFull;
  grid.GetCellGraphic(1, 1)->CellVAlign = vaFull;
  EXPECT_EQ(grid.GetCellGraphicSize(1, 1), TPoint(80, 30));
  EXPECT_EQ(grid.GetPrintGraphicSize(1, 1, 80, 30, 1), TPoint(15, 15));

  TStringList items;
  items.Add("a");
  items.Add("bb");
  items.Add("c");
  grid.AddRadio(2, 1, 0, 0, &items);
  EXPECT_EQ(grid.GetCellGraphicSize(2, 1).Y, 3 * grid.Canvas()->TextHeight("gh"));
  grid.AddRadio(2, 1, 1, 0, &items);
  EXPECT_EQ(grid.GetCellGraphicSize(2, 1).Y, grid.Canvas()->TextHeight("gh"));

  grid.AddButton(3, 1, 40, 18, "Go", haBeforeText, vaTop);
  EXPECT_EQ(grid.GetCellGraphicSize(3, 1).X, 40);
  EXPECT_EQ(grid.GetPrintGraphicSize(3, 1, 0, 0, 1).Y, 18);
  grid.AddProgressPie(3, 2, clRed, 50);
  EXPECT_EQ(grid.GetCellGraphicSize(3, 2).X, 20);
}

// A cell's graphic measures by the cell's size, whether or not the cell is
// scrolled into view: sizing rows and columns measures them all.
TEST_F(CellGraphics, ExtentsFollowTheCellSizeAlsoOutOfView) {
  grid.SetRowCount(200);
  grid.SetColWidths(1, 80);
  TPicture picture;
  TBitmap big;
  big.SetSize(200, 100);
  big.Canvas()->FillRect({0, 0, 200, 100});
  picture.SetGraphic(&big);
  TBitmap bitmap;
  bitmap.SetSize(16, 12);
  for (int row : {1, 190}) {
    SCOPED_TRACE(row);
    grid.SetRowHeights(row, 30);
    grid.AddPicture(1, row, &picture, false, Shrink, 0, haLeft, vaTop);
    EXPECT_EQ(grid.GetCellGraphicSize(1, row), TPoint(80, 30));
    grid.AddBitmap(2, row, &bitmap, false, haFull, vaFull);
    EXPECT_EQ(grid.GetCellGraphicSize(2, row), TPoint(grid.ColWidths(2), 30));
  }
  EXPECT_TRUE(grid.CellRect(1, 190).IsEmpty()) << "the second row lies out of view";
}

TEST_F(CellGraphics, CheckBoxesOfEachKind) {
  grid.AddCheckBox(1, 1, true, false);
  bool state = false;
  ASSERT_TRUE(grid.GetCheckBoxState(1, 1, state));
  EXPECT_TRUE(state);
  EXPECT_TRUE(grid.ToggleCheckBox(1, 1));
  grid.GetCheckBoxState(1, 1, state);
  EXPECT_FALSE(state);

  grid.SetCellEx(2, 1, "y");
  grid.AddCheckBox(2, 1, false, true);
  grid.GetCheckBoxState(2, 1, state);
  EXPECT_FALSE(state) << "the comparison with \"Y\" is case-sensitive";
  grid.ToggleCheckBox(2, 1);
  EXPECT_EQ(grid.GetCellEx(2, 1), "Y");
  EXPECT_TRUE(grid.HasDataCheckBox(2, 1) && grid.HasStaticEdit(2, 1) && grid.HasDataCell(2, 1));

  for (int r = 1; r < grid.RowCount(); ++r) grid.AddCheckBox(3, r, false, false);
  grid.CheckAll(3);
  grid.GetCheckBoxState(3, grid.RowCount() - 1, state);
  EXPECT_TRUE(state);
  grid.UnCheckAll(3);
  grid.GetCheckBoxState(3, 1, state);
  EXPECT_FALSE(state);

  EXPECT_FALSE(grid.ToggleCheck(4, 1, false)) << "no check box";
  grid.RemoveCheckBox(1, 1);
  EXPECT_FALSE(grid.HasCheckBox(1, 1));
}

// A data check box reads and writes the stored "Y"/"N" even when the
// display hook shows other words; a virtual check box has only what the
// hook answers.
TEST(CellGraphicStore, DataBoundControlsReadTheStoredTextVirtualCheckBoxesTheShownText) {
  TForm form(nullptr);
  VirtualCheckGrid grid(&form);
  grid.OnGetDisplText = [](TObject*, int col, int, AnsiString& value) {
    if (col == 1) value = value == "Y" ? "Yes" : "No";
    if (col == 2) value = "Y";
  };
  grid.SetCellEx(1, 1, "Y");
  grid.AddCheckBox(1, 1, false, true);
  bool state = false;
  ASSERT_TRUE(grid.GetCheckBoxState(1, 1, state));
  EXPECT_TRUE(state);
  grid.ToggleCheckBox(1, 1);
  EXPECT_EQ(grid.GetGridCell(1, 1), "N");
  grid.ToggleCheckBox(1, 1);
  EXPECT_EQ(grid.GetGridCell(1, 1), "Y");

  state = false;
  ASSERT_TRUE(grid.GetCheckBoxState(2, 1, state));
  EXPECT_TRUE(state) << "the virtual box has no stored text";

  // A radio group without an index steps on from its stored item too.
  grid.SetCellEx(1, 2, "N");
  TStringList items;
  items.Add("Y");
  items.Add("N");
  items.Add("?");
  grid.AddRadio(1, 2, 0, -1, &items);
  grid.ToggleRadio(1, 2, false);
  EXPECT_EQ(grid.GetGridCell(1, 2), "?");
}

TEST_F(CellGraphics, UserTogglesRespectReadOnlyUnlessAlwaysActive) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.AddCheckBox(1, 1, false, false);
  grid.SetReadOnly(1, 1, true);
  EXPECT_FALSE(grid.ToggleCheck(1, 1, true));
  EXPECT_TRUE(grid.ToggleCheck(1, 1, false));
  grid.ControlLook()->CheckAlwaysActive = true;
  EXPECT_TRUE(grid.ToggleCheck(1, 1, true));
}

TEST_F(CellGraphics, RowCheckBoxesShowTheRowSelection) {
  grid.MouseActions()->SetHotmailRowSelect(true);
  // The rows' own flags are the row selection only while rows are selected
  // one by one; otherwise the selection rectangle answers.
  grid.MouseActions()->SetDisjunctRowSelect(true);
  EXPECT_EQ(grid.GetCellType(0, 5), ctRowCheckBox);
  EXPECT_TRUE(grid.ToggleCheckBox(0, 5));
  EXPECT_TRUE(grid.GetRowSelect(5));
  bool state = false;
  grid.GetCheckBoxState(0, 5, state);
  EXPECT_TRUE(state);
  EXPECT_TRUE(grid.FreeCellGraphic(0, 5)) << "answers true";
  EXPECT_EQ(grid.GetCellType(0, 5), ctRowCheckBox) << "the shared graphic lives on";
}

// Check boxes take the flat look of the csFlat control style only.
TEST_F(CellGraphics, CheckBoxesAreFlatInTheFlatControlStyle) {
  const std::pair<TControlStyle, bool> cases[] = {{csClassic, false}, {csFlat, true}, {csWinXP, false}};
  for (auto [style, flat] : cases) {
    grid.ControlLook()->SetControlStyle(style);
    grid.MouseActions()->SetHotmailRowSelect(false);
    grid.AddCheckBox(2, 2, false, false);
    EXPECT_EQ(grid.GetCellGraphic(2, 2)->CellTransparent, flat) << style;
    grid.MouseActions()->SetHotmailRowSelect(true);
    EXPECT_EQ(grid.GetCellGraphic(0, 2)->CellTransparent, flat) << "row check box, " << style;
  }
}

TEST_F(CellGraphics, PreciseCheckBoxHitArea) {
  grid.SetFixedRows(0);
  grid.SetFixedCols(0);
  grid.AddCheckBox(0, 0, false, false);
  EXPECT_TRUE(grid.IsInCheckBox(0, 0, 40, 19)) << "any point without precise checks";
  grid.MouseActions()->PreciseCheckBoxCheck = true;
  const TRect r = grid.CellRect(0, 0);
  ASSERT_EQ(r.Left, 0);
  ASSERT_EQ(r.Top, 0);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y)
      EXPECT_EQ(grid.IsInCheckBox(0, 0, x, y), x >= 2 && x < 17 && y >= 2 && y < 17) << x << "," << y;
}

TEST_F(CellGraphics, RadioGroupsStepAndWrap) {
  TStringList items;
  items.Add("red");
  items.Add("green");
  items.Add("blue");
  grid.AddRadio(1, 1, 0, 2, &items);
  int index = -1;
  EXPECT_TRUE(grid.GetRadioIdx(1, 1, index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(grid.ToggleRadio(1, 1, false)) << "false even when it moved";
  grid.GetRadioIdx(1, 1, index);
  EXPECT_EQ(index, 0) << "the last of three wraps to the first";
  EXPECT_EQ(grid.GetCellEx(1, 1), "red");
  EXPECT_EQ(grid.GetRadioStrings(1, 1), &items);

  EXPECT_TRUE(grid.SetRadioIdx(1, 1, 7));
  EXPECT_FALSE(grid.ToggleRadio(1, 1, false)) << "a selection beyond the items changes nothing";
  grid.GetRadioIdx(1, 1, index);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(grid.GetCellEx(1, 1), "red");
  EXPECT_FALSE(grid.ToggleRadio(3, 3, false));
  EXPECT_FALSE(grid.ToggleRadio(99, 99, false));

  TCellGraphic* own = grid.CreateRadio(2, 1, 1, -1);
  EXPECT_FALSE(grid.ToggleRadio(2, 1, false)) << "no items";
  grid.GetRadioStrings(2, 1)->Add("a");
  grid.GetRadioStrings(2, 1)->Add("b");
  grid.SetCellEx(2, 1, "a");
  EXPECT_FALSE(grid.ToggleRadio(2, 1, false));
  EXPECT_EQ(grid.GetCellEx(2, 1), "b");
  EXPECT_EQ(own->CellIndex, -1) << "a negative index follows the text";
}

// A check box or radio group merged over several cells is kept at the
// area's base cell; every cell it covers answers and works for it.
TEST_F(CellGraphics, CheckBoxesAndRadioGroupsAnswerFromAnyCellTheirMergeCovers) {
  grid.AddCheckBox(1, 1, false, false);
  grid.AddCheckBox(2, 3, false, true);  // a stray box hidden behind the merge
  grid.MergeCells(1, 1, 2, 3);
  bool state = true;
  ASSERT_TRUE(grid.HasCheckBox(2, 3));
  EXPECT_TRUE(grid.GetCheckBoxState(2, 3, state));
  EXPECT_FALSE(state);
  EXPECT_TRUE(grid.ToggleCheck(2, 3, false));
  EXPECT_TRUE(grid.GetCheckBoxState(1, 1, state) && state) << "the base cell's box turned";
  grid.SetCheckBoxState(1, 2, false);
  EXPECT_TRUE(grid.GetCheckBoxState(1, 1, state) && !state);
  EXPECT_TRUE(grid.IsInCheckBox(2, 2, 1, 1));
  EXPECT_EQ(grid.GetGridCell(1, 1), "") << "the stray data box wrote nothing";

  TStringList items;
  items.Add("a");
  items.Add("b");
  grid.AddRadio(3, 1, 0, 0, &items);
  grid.MergeCells(3, 1, 1, 2);
  int index = -1;
  ASSERT_TRUE(grid.IsRadio(3, 2));
  EXPECT_TRUE(grid.GetRadioIdx(3, 2, index));
  EXPECT_EQ(index, 0);
  grid.ToggleRadio(3, 2, false);
  EXPECT_TRUE(grid.GetRadioIdx(3, 1, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(grid.GetCellEx(3, 1), "b");
  EXPECT_EQ(grid.GetGridCell(3, 2), "");
  EXPECT_TRUE(grid.SetRadioIdx(3, 2, 0));
  grid.GetRadioIdx(3, 1, index);
  EXPECT_EQ(index, 0);
}

TEST_F(CellGraphics, ButtonsMarkersAndProgress) {
  grid.AddButton(1, 1, 30, 16, "Go", haLeft, vaTop);
  EXPECT_TRUE(grid.HasButton(1, 1) && grid.HasStaticEdit(1, 1));
  grid.SetButtonText(1, 1, "Stop");
  EXPECT_EQ(grid.GetButtonText(1, 1), "Stop");
  grid.GetCellGraphic(1, 1)->CellValue = 3 + 4 * 65536;
  const TRect cell = grid.CellRect(1, 1);
  const TRect button = grid.ButtonRect(1, 1);
  EXPECT_EQ(button.Left, cell.Left + 3);
  EXPECT_EQ(button.Top, cell.Top + 4);
  EXPECT_EQ(button.Right - button.Left, 30);
  EXPECT_EQ(button.Bottom - button.Top, 16);
  // A button taller than its row, painted at the cell's bottom, starts above
  // the cell: its offset is negative.
  grid.GetCellGraphic(1, 1)->CellValue = 3 + 0xFFFC * 65536.0;
  EXPECT_EQ(grid.ButtonRect(1, 1).Top, cell.Top - 4);
  grid.RemoveButton(1, 1);
  EXPECT_FALSE(grid.HasButton(1, 1));

  grid.AddProgress(2, 1, clBlue, clWhite);
  grid.AddMarker(2, 1, 3, 4);
  EXPECT_EQ(grid.GetCellType(2, 1), ctProgress) << "a marker keeps the progress bar";
  int from = 0, len = 0;
  grid.GetMarker(2, 1, from, len);
  EXPECT_EQ(from, 3);
  EXPECT_EQ(len, 4);
  grid.RemoveMarker(2, 1);
  grid.GetMarker(2, 1, from, len);
  EXPECT_EQ(from + len, 0);
  EXPECT_EQ(grid.GetCellType(2, 1), ctProgress);

  grid.AddMarker(3, 1, 1, 2);
  EXPECT_EQ(grid.GetCellType(3, 1), ctEmpty);
  EXPECT_NE(grid.GetCellGraphic(3, 1), nullptr);
  grid.RemoveAllMarkers();
  EXPECT_EQ(grid.GetCellGraphic(3, 1), nullptr);

  grid.AddComment(1, 2, "a");
  grid.AddColorComment(2, 2, "b", clBlue);
  grid.RemoveAllComments();
  AnsiString text;
  EXPECT_FALSE(grid.IsComment(1, 2, text) || grid.IsComment(2, 2, text));

  grid.AddRotated(1, 3, -30, "turned");
  int angle = 0;
  EXPECT_TRUE(grid.IsRotated(1, 3, angle));
  EXPECT_EQ(angle, 330);
  EXPECT_EQ(grid.GetCellEx(1, 3), "turned");
}

TEST_F(CellGraphics, ImageKindsNeedTheGridImages) {
  grid.AddImageIdx(1, 1, 2, haLeft, vaTop);
  grid.AddDataImage(1, 2, 2, haLeft, vaTop);
  grid.AddMultiImage(1, 3, 0, haLeft, vaTop);
  EXPECT_EQ(grid.GetCellGraphic(1, 1), nullptr);
  EXPECT_EQ(grid.GetCellGraphic(1, 2), nullptr);
  EXPECT_EQ(grid.GetCellGraphic(1, 3), nullptr);

  TImageList images(nullptr);
  grid.SetImages(&images);
  grid.AddImageIdx(1, 1, 2, haLeft, vaTop);
  int index = 0;
  EXPECT_TRUE(grid.GetImageIdx(1, 1, index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(grid.GetCellImageIdx(1, 1), 2);
  grid.AddMultiImage(1, 3, 0, haLeft, vaTop);
  ASSERT_NE(grid.GetCellImages(1, 3), nullptr);
  grid.GetCellImages(1, 3)->Add(4);
  EXPECT_TRUE(grid.RemoveMultiImage(1, 3));
  grid.SetImages(nullptr);
}

// A bitmap or icon cell's image index is its picture: cells showing one
// picture sort together, apart from cells showing another.
TEST_F(CellGraphics, BitmapAndIconCellsSortByTheirPicture) {
  TBitmap first, second;
  TIcon icon;
  grid.AddBitmap(1, 1, &first, false, haLeft, vaTop);
  grid.AddBitmap(1, 2, &second, false, haLeft, vaTop);
  grid.AddBitmap(1, 3, &first, false, haLeft, vaTop);
  grid.AddIcon(1, 4, &icon, haLeft, vaTop);
  grid.AddIcon(1, 5, &icon, haLeft, vaTop);
  grid.SetCellEx(1, 6, "no picture");
  EXPECT_NE(grid.GetCellImageIdx(1, 1), -1);
  EXPECT_NE(grid.GetCellImageIdx(1, 4), -1);
  EXPECT_EQ(grid.GetCellImageIdx(1, 6), -1);
  grid.OnGetFormat = [](TObject*, int, TSortStyle& style, AnsiString&, AnsiString&) { style = ssImages; };
  EXPECT_EQ(grid.Compare(1, 1, 3, sdAscending), 0);
  EXPECT_NE(grid.Compare(1, 1, 2, sdAscending), 0);
  EXPECT_EQ(grid.Compare(1, 4, 5, sdAscending), 0);
  EXPECT_NE(grid.Compare(1, 4, 1, sdAscending), 0);
}

}  // namespace

namespace {

// Graphics are kept by real column: with a column hidden, the last real
// columns (shown at display columns below ColCount) keep theirs.
TEST_F(CellGraphics, TheLastRealColumnsKeepTheirGraphicsWhileAColumnIsHidden) {
  grid.SetColCount(5);
  grid.AddCheckBox(4, 1, true, false);
  ASSERT_EQ(grid.GetCellType(4, 1), ctCheckBox);
  grid.HideColumn(1);
  ASSERT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.GetCellType(4, 1), ctCheckBox);
  EXPECT_TRUE(grid.HasCheckBox(4, 1));
  bool checked = false;
  EXPECT_TRUE(grid.GetCheckBoxState(4, 1, checked));
  EXPECT_TRUE(checked);
  grid.UnHideColumn(1);
  EXPECT_EQ(grid.GetCellType(4, 1), ctCheckBox);
}

// The whole-grid removals reach every column where it is stored, the hidden
// one included.
TEST_F(CellGraphics, RemovingAllCommentsAndMarkersReachesEveryRealColumnWhileAColumnIsHidden) {
  grid.SetColCount(5);
  for (int c : {1, 4}) {
    grid.AddComment(c, 1, "note");
    grid.AddMarker(c, 2, 1, 2);
  }
  grid.HideColumn(1);
  grid.RemoveAllComments();
  grid.RemoveAllMarkers();
  for (int c : {1, 4}) {
    AnsiString comment;
    EXPECT_FALSE(grid.IsComment(c, 1, comment)) << c;
    int from = -1, len = -1;
    grid.GetMarker(c, 2, from, len);
    EXPECT_EQ(from + len, 0) << c;
  }
}

// Rows hidden by a filter or a folded node keep their cells out of the grid;
// removing every comment and marker reaches them too, so none comes back
// when they are shown again.
TEST_F(CellGraphics, RemovingAllCommentsAndMarkersReachesHiddenRows) {
  grid.AddComment(1, 3, "alone");
  grid.AddComment(2, 5, "together");
  grid.AddMarker(1, 6, 1, 2);
  grid.AddProgress(2, 6, clRed, clBlue);
  grid.AddMarker(2, 6, 3, 4);
  grid.HideRow(3);
  TIntList rows(0, 0);
  rows.Add(5);
  rows.Add(6);
  grid.HideRowList(rows);
  grid.RemoveAllComments();
  grid.RemoveAllMarkers();
  grid.UnHideRowsAll();

  AnsiString comment;
  EXPECT_FALSE(grid.IsComment(1, 3, comment)) << "a row hidden alone";
  EXPECT_FALSE(grid.IsComment(2, 5, comment)) << "rows hidden together";
  EXPECT_EQ(grid.GetCellGraphic(1, 6), nullptr) << "a marker alone goes with its graphic";
  int from = -1, len = -1;
  grid.GetMarker(2, 6, from, len);
  EXPECT_EQ(grid.GetCellType(2, 6), ctProgress);
  EXPECT_EQ(from + len, 0);
}

}  // namespace
