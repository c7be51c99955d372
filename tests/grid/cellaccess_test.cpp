// Cell access beside the typed values: the edit path, rich text through a
// rich edit, controls in cells, print columns, the version, sizing
// permission, the panning mark and text sizes while a cell is edited.
#include <QTextCursor>
#include <QTextDocument>

#include "framework/codec.h"
#include "framework/resources.h"
#include "framework/standardcontrols.h"
#include "gridscreen.h"

namespace {

// Reaches what the grid keeps for its mouse handling.
class ReachableGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::CalcSizingState;
  using TVudUvizidIzed::TVudUvizidIzed;
  // Lets the panning-mark test put the mark's anchor at a chosen point, here the top-left corner
  // of a cell.
  void SetWheelClickPoint(TPoint p) { wheelClickPoint_ = p; }
};

// Each test gets a 5-column, 6-row grid inside a 500 by 400 form. The grid and reachable pointers
// name the same object, so protected members can be called through reachable while the shared
// helpers use grid.
class CellAccess : public GridOnScreen {
 protected:
  void SetUp() override {
    form.SetBounds(0, 0, 500, 400);
    // The form is the owner passed to the constructor, so the form's lifetime bounds the grid.
    reachable = new ReachableGrid(&form);
    grid = reachable;
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 460, 360);
    grid->SetColCount(5);
    grid->SetRowCount(6);
  }
  ReachableGrid* reachable = nullptr;
};

TEST_F(CellAccess, EditCellWritesTheCurrentOrItsBaseCell) {
  grid->SetCol(2), grid->SetRow(2);
  grid->SetEditCell("typed");
  EXPECT_EQ(grid->GetCellEx(2, 2), "typed");

  // Merging 2 by 2 from (1,3) covers columns 1 to 2 and rows 3 to 4. The current cell (2,4)
  // therefore lies inside the area, and writing the edit cell lands in the base cell (1,3), which
  // is also what GetCurrentCell reads.
  grid->MergeCells(1, 3, 2, 2);
  grid->SetCol(2), grid->SetRow(4);
  grid->SetEditCell("merged");
  EXPECT_EQ(grid->GetCellEx(1, 3), "merged");
  EXPECT_EQ(grid->GetCurrentCell(), "merged");
}

// The text editor opened on a wide cell shows its characters; closed
// unchanged it leaves the cell as it was, and what is typed stays wide.
TEST_F(CellAccess, TheTextEditorKeepsAWideCellWide) {
  // goEditing is switched on before ShowEditor so that the editor can open; the assertion that
  // follows stops the test if it does not.
  grid->SetOptions(grid->Options() | goEditing);
  form.Show();
  grid->SetWideCells(2, 2, u"\u03b1\u00e9");
  // The stored form of the wide cell is kept, so that closing the editor without a change can be
  // compared against it exactly.
  const AnsiString stored = grid->GetGridCell(2, 2);
  grid->SetCol(2), grid->SetRow(2);
  grid->ShowEditor();
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->Text(), WideToUtf8(u"\u03b1\u00e9"));
  grid->HideEditor();
  EXPECT_EQ(grid->GetGridCell(2, 2), stored);

  // The second opening types a new character; after it closes, the cell must still be marked wide
  // and hold the typed text.
  grid->ShowEditor();
  grid->InplaceEditor()->SetText(WideToUtf8(u"\u03b2"));
  grid->HideEditor();
  EXPECT_TRUE(grid->IsWideCell(2, 2));
  EXPECT_EQ(grid->GetWideCells(2, 2), WideString(u"\u03b2"));
}

TEST_F(CellAccess, RichTextGoesThroughARichEditBothWays) {
  TRichEdit edit(&form);
  grid->SetCellEx(1, 1, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain {\\b bold}\\par}");
  grid->CellToRich(1, 1, &edit);
  EXPECT_EQ(edit.GetText().rfind("plain bold", 0), 0u) << edit.GetText();
  QTextCursor cursor(edit.Document());
  // The format is read at position 8, which takes the format of the eighth character, the "o" of
  // "bold". "plain " fills positions 0 to 5, so a bold weight there shows that the bold run was
  // kept.
  cursor.setPosition(8);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);

  grid->RichToCell(2, 1, &edit);
  const AnsiString stored = grid->GetCellEx(2, 1);
  // RichToCell stores RTF source rather than the plain text, which is why reading the cell back
  // into a second edit must give the same text.
  EXPECT_EQ(stored.rfind("{\\", 0), 0u) << "a rich text cell holds the source";
  TRichEdit again(&form);
  grid->CellToRich(2, 1, &again);
  EXPECT_EQ(again.GetText(), edit.GetText());

  // Cell (3,1) was never written. Loading it must empty the edit that still holds the previous
  // text.
  grid->CellToRich(3, 1, &again);
  EXPECT_EQ(again.GetText(), "") << "an empty cell clears the edit";
}

TEST_F(CellAccess, ControlsArePlacedOverTheirCellAndCounted) {
  TEdit first(&form), second(&form);
  grid->SetCellControls(2, 2, &first);
  const TRect r = grid->CellRect(2, 2);
  EXPECT_EQ(first.Parent(), grid);
  // The control is placed over the cell rectangle without the cell's right and bottom pixel, so
  // the grid line stays visible.
  EXPECT_EQ((TRect{first.Left(), first.Top(), first.Left() + first.Width(), first.Top() + first.Height()}),
            (TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}));
  EXPECT_EQ(grid->CellControlCount(), 1);

  // Setting a second control on a cell that already has one replaces it, so the count stays at 1.
  grid->SetCellControls(2, 2, &second);
  EXPECT_EQ(grid->GetCellControls(2, 2), &second);
  EXPECT_EQ(grid->CellControlCount(), 1) << "replaced, not added";
  EXPECT_EQ(grid->CellControls()->Count(), 1);

  grid->SetCellControls(2, 2, nullptr);
  EXPECT_EQ(grid->GetCellControls(2, 2), nullptr);
  EXPECT_EQ(grid->CellControlCount(), 0);
  EXPECT_EQ(grid->CellControls()->Count(), 0);
  // Clearing a cell that never had a control must not create properties for it.
  grid->SetCellControls(3, 3, nullptr);
  EXPECT_FALSE(grid->HasCellProperties(3, 3)) << "taking nothing out creates nothing";
}

// A cell that leaves the grid, or is cleared, takes its control out of the
// count and hides it; a control in a hidden row still has its cell.
TEST_F(CellAccess, CellsLeavingTheGridOrClearedLeaveTheCountOfCellsWithAControl) {
  // Each action removes or clears the cells at (2,2) and (2,3), or the whole grid, while the
  // control in hidden row 5 must survive. The count therefore drops from 3 to 1 in every case.
  const std::vector<std::pair<const char*, std::function<void()>>> leavings{
      {"rows removed", [&] { grid->RemoveRows(2, 2); }},
      {"a smaller RowCount", [&] { grid->SetRowCountEx(2); }},
      {"rows removed as a set",
       [&] {
         grid->SetSelection(TGridRect{1, 2, 1, 3});
         grid->RemoveSelectedRows();
       }},
      {"a column removed", [&] { grid->RemoveCols(2, 1); }},
      {"cells cleared", [&] { grid->ClearRows(2, 2); }},
      {"the grid cleared", [&] { grid->Clear(); }},
      {"cells cut with their formats",
       [&] {
         grid->Navigation()->AllowFmtClipboard = true;
         grid->SetSelection(TGridRect{2, 2, 2, 3});
         grid->CutSelectionToClipboard();
       }},
  };
  for (const auto& [name, leave] : leavings) {
    SCOPED_TRACE(name);
    // The size is restored before each case, because the previous case may have shrunk the rows or
    // removed a column.
    grid->SetRowCount(6);
    grid->SetColCount(5);
    // The edits are owned by the form, so the ones created on each pass are freed with it.
    auto* first = new TEdit(&form);
    auto* second = new TEdit(&form);
    auto* hidden = new TEdit(&form);
    grid->SetCellControls(2, 2, first);
    grid->SetCellControls(2, 3, second);
    grid->SetCellControls(3, 5, hidden);
    // Hiding row 5 puts the third control in a hidden row. Row actions that count only visible
    // rows must still leave its cell in place.
    grid->HideRow(5);
    ASSERT_EQ(grid->CellControlCount(), 3);
    leave();
    EXPECT_EQ(grid->CellControlCount(), 1);
    EXPECT_EQ(grid->CellControlCount(), grid->CellControls()->Count());
    EXPECT_FALSE(first->Visible());
    EXPECT_FALSE(second->Visible());
    // After unhiding, the survivor is taken to be in the last row: at column 3, or at column 2
    // once column 2 was removed. Clearing both positions therefore releases it whichever case ran,
    // and the count returns to 0.
    grid->UnHideRowsAll();
    grid->SetCellControls(2, grid->RowCount() - 1, nullptr);
    grid->SetCellControls(3, grid->RowCount() - 1, nullptr);
    EXPECT_EQ(grid->CellControlCount(), 0);
  }
}

TEST_F(CellAccess, PrintColumnsVersionLookupItemsAndReadOnly) {
  // Column -1 and column 512 are both rejected, and 511 is accepted and reads 0. So within these
  // checks the print columns run from 0 to 511.
  for (int col : {-1, 512}) {
    try {
      grid->GetPrintColWidth(col);
      ADD_FAILURE() << col;
    } catch (const EDurUzavError& e) {
      EXPECT_EQ(e.Message, "Columns is not in valid range");
    }
    EXPECT_THROW(grid->GetPrintColOffset(col), EDurUzavError);
  }
  EXPECT_EQ(grid->GetPrintColWidth(511), 0);

  EXPECT_EQ(grid->GetVersion(), "3.3.2.9");
  // SetVersion is ignored; the version reported stays the same.
  grid->SetVersion("9.9.9.9");
  EXPECT_EQ(grid->GetVersion(), "3.3.2.9");

  TStringList items;
  items.Add("one");
  grid->SetLookupItems(&items);
  // Passing null leaves the items given before in place; it does not clear the list.
  grid->SetLookupItems(nullptr);
  EXPECT_EQ(grid->LookupItems()->Count(), 1) << "null keeps the items";

  // The getters differ in a side effect. The read-only and word-wrap getters create the cell's
  // properties as they read, but the colour getter does not.
  EXPECT_FALSE(grid->GetReadOnly(1, 1));
  EXPECT_TRUE(grid->HasCellProperties(1, 1)) << "the read-only getter creates the properties";
  grid->SetWordWrap(true);
  EXPECT_TRUE(grid->GetWordWraps(3, 1)) << "a new cell wraps as the grid does";
  EXPECT_TRUE(grid->HasCellProperties(3, 1)) << "the word-wrap getter creates the properties";
  EXPECT_EQ(grid->GetColors(2, 2), clNone);
  EXPECT_FALSE(grid->HasCellProperties(2, 2)) << "the colour getter does not";
}

TEST_F(CellAccess, TheApplicationMayRefuseSizing) {
  grid->SetOptions(grid->Options() | goColSizing | goRowSizing);
  std::vector<int> askedCols, askedRows;
  bool allow = true;
  grid->OnColumnSize = [&](TObject*, int col, bool& a) { askedCols.push_back(col), a = allow; };
  grid->OnRowSize = [&](TObject*, int row, bool& a) { askedRows.push_back(row), a = allow; };
  // The test points lie on dividing lines: the right edge of column 1's header, and the bottom
  // edge of row 2's header, each 5 pixels in from the start of the cell.
  const TRect header = grid->CellRect(1, 0), rowHeader = grid->CellRect(0, 2);
  struct Case {
    TPoint at;
    TGridState sizing;
  } cases[] = {{{header.Right, header.Top + 5}, gsColSizing}, {{rowHeader.Left + 5, rowHeader.Bottom}, gsRowSizing}};
  for (const Case& c : cases)
    for (bool allowed : {true, false}) {
      allow = allowed;
      TGridState state = gsNormal;
      int index = -1, pos = 0, ofs = 0;
      // Only the state is checked. The index, position and offset filled in here are not used.
      reachable->CalcSizingState(c.at.X, c.at.Y, state, index, pos, ofs);
      EXPECT_EQ(state, allowed ? c.sizing : gsNormal) << c.sizing << " allowed " << allowed;
    }
  // The first column asked about is column 1, the one left of the line, and the last row asked
  // about is row 2, the one above it.
  EXPECT_EQ(askedCols.front(), 1);
  EXPECT_EQ(askedRows.back(), 2);
}

TEST_F(CellAccess, ThePanningMarkShowsByDirectionAndIsErased) {
  grid->SetColors(3, 3, clAqua);
  grid->Repaint();
  const TRect cell = grid->CellRect(3, 3);
  reachable->SetWheelClickPoint({cell.Left, cell.Top});
  // The mark is taken as a 32 by 32 square at the click point. Only the part of it inside cell
  // (3,3) is counted.
  const TRect mark = Bounds(cell.Left, cell.Top, 32, 32);
  // Counts the aqua pixels where the mark's square overlaps the cell, so any painting over the
  // cell's colour lowers the count.
  auto aqua = [&] {
    int n = 0;
    for (int y = mark.Top; y < std::min(mark.Bottom, cell.Bottom); ++y)
      for (int x = mark.Left; x < std::min(mark.Right, cell.Right); ++x)
        n += harness::PixelAt(grid->BackingImage(), x, y) == clAqua;
    return n;
  };
  const int before = aqua();

  grid->Props().IntelliPan = ipNone;
  grid->DrawIntelliFocusPoint();
  EXPECT_EQ(aqua(), before) << "no mark without panning";

  grid->Props().IntelliPan = ipVertical;
  grid->DrawIntelliFocusPoint();
  // With vertical panning the mark and its white square cover more than half of the counted
  // pixels.
  EXPECT_LT(aqua(), before / 2) << "the mark on its white square";
  grid->EraseIntelliFocusPoint();
  grid->Repaint();
  EXPECT_EQ(aqua(), before);
}

TEST_F(CellAccess, TextSizeReadsTheEditorOfTheEditedCell) {
  grid->SetOptions(grid->Options() | goEditing);
  grid->SetCellEx(1, 1, "ab");
  const TPoint stored = grid->GetCellTextSize(1, 1, false);
  grid->SetCol(1), grid->SetRow(1);
  grid->SetEditorMode(true);
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  grid->InplaceEditor()->SetText("abcdefghijkl");
  EXPECT_GT(grid->GetCellTextSize(1, 1, false).X, stored.X);
  // Cells (2,1) and (2,2) both hold no text. Equal widths show that the editor's text is read only
  // for the edited cell.
  EXPECT_EQ(grid->GetCellTextSize(2, 1, false).X, grid->GetCellTextSize(2, 2, false).X) << "other cells: their text";
  grid->SetEditorMode(false);
  grid->SetCellEx(1, 1, "ab");
  // With column 1 hidden the editor is on column 2 where it shows.
  grid->HideColumn(1);
  grid->SetCol(1);
  grid->SetEditorMode(true);
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  grid->InplaceEditor()->SetText("abcdefghijkl");
  // Column 1 is hidden, so the editor opened for column 1 sits on column 2. Measuring (1,1) must
  // give the size stored before, not the size of the editor's twelve characters.
  EXPECT_EQ(grid->GetCellTextSize(1, 1, false), stored) << "the hidden cell measures its own text";
  grid->SetEditorMode(false);
  grid->UnHideColumn(1);
  grid->SetCol(1);
  grid->SetEditorMode(true);
  ASSERT_NE(grid->InplaceEditor(), nullptr);

  // A text ending in a line break must measure one line taller than the same text without the
  // break.
  grid->InplaceEditor()->SetText("one\n");
  const int withEmptyLine = grid->GetCellTextSize(1, 1, true).Y;
  grid->InplaceEditor()->SetText("one");
  EXPECT_GT(withEmptyLine, grid->GetCellTextSize(1, 1, true).Y) << "the line after a final break counts";
}

TEST_F(CellAccess, RichTextMeasuresItsTextNotItsSource) {
  grid->SetWordWrap(false);
  grid->SetCellEx(1, 1, "{\\rtf1\\ansi Hello}");
  grid->SetCellEx(1, 2, "Hello");
  const TPoint rich = grid->GetCellTextSize(1, 1, false), plain = grid->GetCellTextSize(1, 2, false);
  // The RTF source is far longer than "Hello". Sizes within 4 pixels across and 6 down show that
  // the rendered text was measured.
  EXPECT_NEAR(rich.X, plain.X, 4);
  EXPECT_NEAR(rich.Y, plain.Y, 6);
}

// Rich text is measured as the cell shows it: wrapped in the cell's width
// under the grid's WordWrap, whether the caller measures in the column or
// not.
TEST_F(CellAccess, RichTextWrapsInTheCellUnderWordWrap) {
  grid->SetCellEx(1, 1, "{\\rtf1\\ansi one two three four five six seven eight nine ten}");
  const int cellWidth = grid->CellRect(1, 1).Width();
  for (bool wrapInColumn : {false, true}) {
    SCOPED_TRACE(wrapInColumn);
    grid->SetWordWrap(true);
    const TPoint wrapped = grid->GetCellTextSize(1, 1, wrapInColumn);
    // Under WordWrap the wrapped width is the cell width plus XYOffset.X on each side, whether or
    // not the caller asks to wrap in the column.
    EXPECT_EQ(wrapped.X, cellWidth + 2 * grid->XYOffset.X);
    grid->SetWordWrap(false);
    const TPoint line = grid->GetCellTextSize(1, 1, wrapInColumn);
    // Unwrapped, the ten words run more than twice the cell width on one line. The wrapped case
    // must then be taller.
    EXPECT_GT(line.X, 2 * cellWidth);
    EXPECT_GT(wrapped.Y, line.Y) << "more lines";
  }
}

}  // namespace
