// The text editor's ways out of a cell: the caret walking into the next
// cell, a full mask moving on by itself, and the focus leaving for another
// window, each with the validation of the text.
#include <functional>

#include "framework/standardcontrols.h"
#include "gridutil/zgutil.h"
#include "tests/grid/edit_fixture.h"

namespace {

class TextEditorTest : public EditGridTest {
 protected:
  TextEditorTest() {
    grid->Navigation()->AdvanceOnEnter = true;
    grid->OnCellValidate = [this](TObject*, int, int, AnsiString& value, bool&) { validated.push_back(value); };
  }
  std::vector<AnsiString> validated;
};

TEST_F(TextEditorTest, CaretWalksIntoTheNeighbouringCells) {
  grid->Navigation()->CursorWalkEditor = true;
  grid->SetCellEx(2, 1, "xy");
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  harness::TypeText(editor, "ab");
  editor->SetSelStart(1);
  harness::PressKey(editor, Qt::Key_Right);
  EXPECT_EQ(Current(), (TGridCoord{1, 1})) << "inside the text the caret moves";
  harness::PressKey(editor, Qt::Key_Right);
  EXPECT_EQ(Current(), (TGridCoord{2, 1}));
  EXPECT_EQ(grid->GetCellEx(1, 1), "ab");
  EXPECT_EQ(validated, std::vector<AnsiString>{"ab"});
  ASSERT_NE(Editor(), nullptr) << "editing goes on in the next cell";
  Editor()->SetSelStart(0);
  harness::PressKey(Editor(), Qt::Key_Left);
  EXPECT_EQ(Current(), (TGridCoord{1, 1}));
}

// A check box next door, also in the last column and the first after the
// fixed ones, is made current without being clicked.
TEST_F(TextEditorTest, CaretWalksOntoACheckBoxWithoutTogglingIt) {
  grid->Navigation()->CursorWalkEditor = true;
  grid->AddCheckBox(1, 1, false, false);
  grid->AddCheckBox(3, 1, false, false);
  for (const int key : {Qt::Key_Right, Qt::Key_Left}) {
    TZurInplaceEdit* editor = OpenEditor(2, 1);
    ASSERT_NE(editor, nullptr);
    editor->SetSelStart(key == Qt::Key_Right ? static_cast<int>(editor->Text().size()) : 0);
    harness::PressKey(editor, key);
    const int expected = key == Qt::Key_Right ? 3 : 1;
    EXPECT_EQ(Current(), (TGridCoord{expected, 1}));
    EXPECT_FALSE(grid->EditorMode());
    bool state = true;
    grid->GetCheckBoxState(expected, 1, state);
    EXPECT_FALSE(state) << "column " << expected;
  }
}

TEST_F(TextEditorTest, FullMaskAdvancesWithAdvanceAuto) {
  grid->Navigation()->AdvanceAuto = true;
  grid->Navigation()->AllowCtrlEnter = false;  // a mask edits one line
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  editor->SetEditMask("99");
  editor->SetSelStart(0);
  harness::TypeText(editor, "12");
  EXPECT_EQ(Current(), (TGridCoord{1, 1}));
  harness::TypeText(editor, "3");
  EXPECT_EQ(Current(), (TGridCoord{2, 1}));
  EXPECT_EQ(grid->GetCellEx(1, 1), "12");
}

TEST_F(TextEditorTest, FocusLeavingForAnotherWindowValidatesAndKeepsTheLookup) {
  grid->Props().LookupHistory = true;
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  other->SetBounds(0, 370, 100, 20);
  int done = 0;
  grid->OnEditingDone = [&](TObject*) { ++done; };
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  harness::TypeText(editor, "Zed");
  other->SetFocus();
  harness::ProcessEvents();
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->GetCellEx(1, 1), "Zed");
  EXPECT_EQ(validated, std::vector<AnsiString>{"Zed"});
  EXPECT_EQ(grid->LookupItems()->IndexOf("Zed"), 0);
  EXPECT_GE(done, 1);
}

// A text its validation refuses or changes as the focus leaves for another
// window: the editor closes, the cell keeps the value the validation left,
// and the focus stays where it went.
TEST_F(TextEditorTest, FocusLeavingWithARefusedOrChangedText) {
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  other->SetBounds(0, 370, 100, 20);
  const struct {
    const char* name;
    bool valid;
    const char* handlerValue;
    const char* cell;
  } cases[] = {
      {"refused", false, nullptr, "old"},
      {"changed", true, "NEW", "NEW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid->OnCellValidate = [&](TObject*, int, int, AnsiString& value, bool& valid) {
      if (c.handlerValue) value = c.handlerValue;
      valid = c.valid;
    };
    grid->SetCellEx(1, 1, "old");
    grid->SetFocus();
    TZurInplaceEdit* editor = OpenEditor(1, 1);
    ASSERT_NE(editor, nullptr);
    Retype(editor, "new");
    other->SetFocus();
    harness::ProcessEvents();
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->GetCellEx(1, 1), c.cell);
    EXPECT_EQ(editor->Text(), c.cell) << "the editor reads the cell back";
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(Current(), (TGridCoord{1, 1}));
  }
}

// A click on another cell gives the grid the focus before it moves the
// current cell, while the editor still shows: the editor closes with the
// text typed, and that is what the move commits.
TEST_F(TextEditorTest, TheGridTakingTheFocusKeepsTheTypedText) {
  grid->SetCellEx(1, 1, "old");
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "new");
  grid->SetFocus();
  harness::ProcessEvents();
  EXPECT_EQ(grid->GetCellEx(1, 1), "new");
  const TRect target = grid->CellRect(2, 2);
  harness::ClickAt(grid, target.Left + target.Width() / 2, target.Top + target.Height() / 2);
  EXPECT_EQ(Current(), (TGridCoord{2, 2}));
  EXPECT_EQ(grid->GetCellEx(1, 1), "new");
  EXPECT_EQ(validated, std::vector<AnsiString>{"new"});
}

// The editor opens on what the cell reads; the tags stay for an application
// that edits them.
TEST_F(TextEditorTest, EditorOpensOnTheTextWithoutTagsUnlessEditWithTags) {
  grid->SetCellEx(1, 1, "<B>bold</B> text");
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Text(), "bold text");
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 1), "<B>bold</B> text") << "leaving unchanged keeps the tags";
  grid->Props().EditWithTags = true;
  editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Text(), "<B>bold</B> text");
}

// The editor shows a mark-up cell without its tags and a wide cell decoded.
// Left with the text untouched, by any way out, the cell keeps what it
// stored; an edited wide cell stays wide with its characters whole.
TEST_F(TextEditorTest, AnUntouchedTextLeavesTheStoredCellAsItWas) {
  grid->SetOptions(grid->Options() | goTabs);
  grid->Navigation()->CursorWalkEditor = true;
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  other->SetBounds(0, 370, 100, 20);
  const struct {
    const char* how;
    std::function<void(TZurInplaceEdit*)> leave;
  } leavings[] = {
      {"Enter", [](TZurInplaceEdit* e) { harness::PressKey(e, Qt::Key_Return); }},
      {"Tab", [](TZurInplaceEdit* e) { harness::PressKey(e, Qt::Key_Tab); }},
      {"Down", [](TZurInplaceEdit* e) { harness::PressKey(e, Qt::Key_Down); }},
      {"Right at the end", [](TZurInplaceEdit* e) { harness::PressKey(e, Qt::Key_Right); }},
      {"another window", [&](TZurInplaceEdit*) { other->SetFocus(); }},
  };
  const struct {
    AnsiString stored;
    AnsiString shown;
  } cells[] = {
      {"<b>bold</b> text", "bold text"},
      {EncodeWideStr(u"\u03b1\u03b2 \u20ac"), "\u03b1\u03b2 \u20ac"},
  };
  for (const auto& cell : cells) {
    for (const auto& leaving : leavings) {
      SCOPED_TRACE(std::string(leaving.how) + " from " + cell.shown);
      grid->SetCellEx(1, 1, cell.stored);
      grid->SetFocus();
      TZurInplaceEdit* editor = OpenEditor(1, 1);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->Text(), cell.shown);
      editor->SetSelStart(static_cast<int>(QString::fromStdString(editor->Text()).size()));
      leaving.leave(editor);
      harness::ProcessEvents();
      EXPECT_EQ(grid->GetCellEx(1, 1), cell.stored);
    }
  }
  EXPECT_TRUE(validated.empty());
  grid->SetFocus();
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  editor->SetSelStart(static_cast<int>(QString::fromStdString(editor->Text()).size()));
  harness::TypeText(editor, "!");
  harness::PressKey(editor, Qt::Key_Return);
  EXPECT_TRUE(grid->IsWideCell(1, 1));
  EXPECT_EQ(grid->GetWideCells(1, 1), u"\u03b1\u03b2 \u20ac!");
}

// With a column hidden, whether the current cell holds a check box is asked
// of the shown cell, not of the hidden one at the same index.
TEST_F(TextEditorTest, AScrollRequestKeepsTheEditorWhileAHiddenCheckBoxIsBeforeIt) {
  grid->AddCheckBox(1, 1, false, false);
  grid->HideColumn(1);  // display column 1 is real column 2
  ASSERT_NE(OpenEditor(1, 1), nullptr);
  grid->Perform(WM_VSCROLL, SB_ENDSCROLL);
  EXPECT_NE(Editor(), nullptr);
}

// Under AlwaysEdit the editor opens when the grid takes the focus back, on
// the shown current cell while a hidden column before it holds a check box.
TEST_F(TextEditorTest, TheFocusBackOpensTheEditorUnderAlwaysEdit) {
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  other->SetBounds(0, 370, 100, 20);
  grid->Navigation()->AlwaysEdit = true;
  grid->AddCheckBox(1, 1, false, false);
  grid->HideColumn(1);  // display column 1 is real column 2
  ASSERT_NE(OpenEditor(1, 1), nullptr);
  other->SetFocus();
  harness::ProcessEvents();
  ASSERT_FALSE(grid->EditorMode());
  grid->SetFocus();
  harness::ProcessEvents();
  EXPECT_NE(Editor(), nullptr);
  grid->SetCol(2);  // real column 3: no check box anywhere near
  other->SetFocus();
  harness::ProcessEvents();
  grid->SetFocus();
  harness::ProcessEvents();
  EXPECT_NE(Editor(), nullptr);
}

}  // namespace

namespace {

// Rows and columns that move under an open editor: what was typed goes into
// the cell being edited, wherever that cell moves, and no other cell takes
// it. An editor before the change stays open.
class EditorUnderMovingCells : public EditGridTest {
 protected:
  EditorUnderMovingCells() : EditGridTest(4, 10) { Fill(); }
  static std::function<void(TVudUvizidIzed&)> SortDescendingBy(int col) {
    return [col](TVudUvizidIzed& g) {
      g.SortSettings()->Column = col;
      g.SortSettings()->Direction = sdDescending;
    };
  }
  // 4 x 10 cells, each holding "col:row", every row shown.
  void Fill() {
    grid->UnHideRowsAll();
    grid->SetColCount(4), grid->SetRowCount(10);
    for (int r = 0; r < grid->RowCount(); ++r)
      for (int c = 0; c < grid->ColCount(); ++c) grid->SetGridCell(c, r, IntToStr(c) + ":" + IntToStr(r));
  }
};

TEST_F(EditorUnderMovingCells, WhatWasTypedStaysWithItsCell) {
  const struct Case {
    const char* change;
    std::function<void(TVudUvizidIzed&)> run;
    TGridCoord typedAt;    // where the edited cell went
    TGridCoord neighbour;  // the cell now where the edited one was
    const char* neighbourText;
    std::function<void(TVudUvizidIzed&)> before = {};  // run before the editor opens
  } cases[] = {
      {"rows removed above", [](TVudUvizidIzed& g) { g.RemoveRows(2, 1); }, {2, 5}, {2, 6}, "2:7"},
      {"rows inserted above", [](TVudUvizidIzed& g) { g.InsertRows(2, 2); }, {2, 8}, {2, 6}, "2:4"},
      {"rows removed as duplicates", [](TVudUvizidIzed& g) {
         g.SetGridCell(3, 3, "3:2");
         g.RemoveDuplicates(3, true);
       }, {2, 5}, {2, 6}, "2:7"},
      {"rows hidden above", [](TVudUvizidIzed& g) { g.HideRows(2, 3); }, {2, 4}, {2, 6}, "2:8"},
      {"the edited row hidden and shown again", [](TVudUvizidIzed& g) {
         g.HideSelectedRows();
         g.UnHideRowsAll();
       }, {2, 6}, {2, 7}, "2:7"},
      {"a column inserted before", [](TVudUvizidIzed& g) { g.InsertCols(1, 1); }, {3, 6}, {2, 6}, "1:6"},
      {"a column removed before", [](TVudUvizidIzed& g) { g.RemoveCols(1, 1); }, {1, 6}, {2, 6}, "3:6"},
      {"rows sorted", [](TVudUvizidIzed& g) { g.QSort(); }, {2, 4}, {2, 6}, "2:4", SortDescendingBy(1)},
      {"rows sorted by a column", [](TVudUvizidIzed& g) { g.SortByColumn(1); }, {2, 4}, {2, 6}, "2:4",
       SortDescendingBy(1)},
      {"rows sorted by index", [](TVudUvizidIzed& g) { g.QSortIndexed(); }, {2, 4}, {2, 6}, "2:4",
       [](TVudUvizidIzed& g) { g.SortIndexes()->AddIndex(1, false); }},
      {"a row moved from above to below", [](TVudUvizidIzed& g) { g.MoveRow(2, 8); }, {2, 5}, {2, 6}, "2:7"},
      {"rows swapped", [](TVudUvizidIzed& g) { g.SwapRows(6, 1); }, {2, 1}, {2, 6}, "2:1"},
      {"rows exchanged as a sort does", [](TVudUvizidIzed& g) { g.SortSwapRows(2, 6); }, {2, 2}, {2, 6}, "2:2"},
      {"hidden rows shown again", [](TVudUvizidIzed& g) { g.UnHideRows(2, 3); }, {2, 8}, {2, 6}, "2:6",
       [](TVudUvizidIzed& g) { g.HideRows(2, 3); }},
      {"every hidden row shown again", [](TVudUvizidIzed& g) { g.UnHideRowsAll(); }, {2, 8}, {2, 6}, "2:6",
       [](TVudUvizidIzed& g) { g.HideRows(2, 3); }},
      {"every node expanded", [](TVudUvizidIzed& g) { g.ExpandAll(); }, {2, 8}, {2, 6}, "2:6",
       [](TVudUvizidIzed& g) { g.HideRows(2, 3); }},
      // Leaves a node behind: the last case.
      {"a node expanded", [](TVudUvizidIzed& g) { g.ExpandNode(1); }, {2, 9}, {2, 6}, "2:6",
       [](TVudUvizidIzed& g) {
         g.AddNode(1, 4);
         g.ContractNode(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    if (c.before) c.before(*grid);
    TZurInplaceEdit* editor = OpenEditor(2, 6);
    ASSERT_NE(editor, nullptr);
    Retype(editor, "typed");
    c.run(*grid);
    grid->HideInplaceEdit();
    EXPECT_EQ(grid->GetGridCell(c.typedAt.X, c.typedAt.Y), "typed");
    EXPECT_EQ(grid->GetGridCell(c.neighbour.X, c.neighbour.Y), c.neighbourText);
    Fill();
  }
}

// Grouping lays the rows out anew: the typed text goes with its row into
// its group, and comes back with it when the rows are ungrouped.
TEST_F(EditorUnderMovingCells, GroupingTakesWhatWasTypedWithItsRow) {
  grid->SortSettings()->AutoSortForGrouping = false;
  // Data row r heads a group of its own: it shows at 2r.
  TZurInplaceEdit* editor = OpenEditor(2, 3);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "typed");
  grid->Group(3);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetGridCell(2, 6), "typed");
  EXPECT_EQ(grid->GetGridCell(2, 3), "");

  editor = OpenEditor(1, 6);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "again");
  grid->UnGroup();
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetGridCell(1, 3), "again");
  EXPECT_EQ(grid->GetGridCell(2, 3), "typed");
  EXPECT_EQ(grid->GetGridCell(1, 6), "1:6");
}

// Sub-groups are made of what was typed: the typed value heads its row's
// sub-group and comes back into the row when the sub-groups go.
TEST_F(EditorUnderMovingCells, SubGroupingTakesWhatWasTypedAsTheRowsValue) {
  grid->SortSettings()->AutoSortForGrouping = false;
  for (int r = 1; r < 10; ++r) {
    grid->SetGridCell(3, r, "G");
    grid->SetGridCell(1, r, r <= 4 ? "x" : "y");
  }
  grid->Group(3);  // one group: its header at row 1, data rows 1 .. 9 at 2 .. 10
  TZurInplaceEdit* editor = OpenEditor(1, 5);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "y");  // data row 4 joins the y rows
  grid->SubGroup(1);
  ASSERT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->GetGridCell(2, 2), "x");
  EXPECT_EQ(grid->GetNodeSpan(2), 4);
  EXPECT_EQ(grid->GetGridCell(2, 6), "y");
  EXPECT_EQ(grid->GetNodeSpan(6), 7);
  EXPECT_EQ(grid->GetGridCell(2, 7), "2:4");

  grid->SubUnGroup(1);
  EXPECT_EQ(grid->GetGridCell(2, 5), "2:4");
  EXPECT_EQ(grid->GetGridCell(1, 5), "y");
}

// A group's figure counts what was typed.
TEST_F(EditorUnderMovingCells, GroupFiguresCountWhatWasTyped) {
  grid->SortSettings()->AutoSortForGrouping = false;
  for (int r = 1; r < 10; ++r) {
    grid->SetGridCell(3, r, "G");
    grid->SetGridCell(2, r, "1");
  }
  grid->Group(3);  // one group: its header at row 1, data rows 1 .. 9 at 2 .. 10
  TZurInplaceEdit* editor = OpenEditor(2, 5);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "100");
  grid->GroupSum(2);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetFloats(2, 1), 108);
  EXPECT_EQ(grid->GetGridCell(2, 5), "100");
}

// The filter tests what was typed: the row shows or hides by it.
TEST_F(EditorUnderMovingCells, TheFilterTestsWhatWasTyped) {
  TFilterData* condition = grid->Filter()->Add();
  condition->Column = 2;
  condition->Condition = "typed";
  TZurInplaceEdit* editor = OpenEditor(2, 6);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "typed");
  grid->SetFilterActive(true);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->GetGridCell(2, 1), "typed");

  grid->SetFilterActive(false);
  editor = OpenEditor(2, 6);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "dropped");
  grid->SetFilterActive(true);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->RowCount(), 1);
  grid->SetFilterActive(false);
  EXPECT_EQ(grid->GetGridCell(2, 6), "dropped");

  editor = OpenEditor(2, 6);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "typed");
  grid->FilterRow(6);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetGridCell(2, 6), "typed");
  EXPECT_EQ(grid->RowCount(), 10);
}

TEST_F(EditorUnderMovingCells, AnEditorBeforeTheChangeStaysOpen) {
  TZurInplaceEdit* editor = OpenEditor(2, 3);
  ASSERT_NE(editor, nullptr);
  Retype(editor, "typed");
  grid->RemoveRows(6, 2);
  grid->InsertRows(5, 1);
  grid->MoveRow(4, 6);
  grid->SwapRows(5, 7);
  grid->HideRows(6, 6);
  grid->UnHideRowsAll();
  ASSERT_TRUE(grid->EditorMode());
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetGridCell(2, 3), "typed");
}

}  // namespace
