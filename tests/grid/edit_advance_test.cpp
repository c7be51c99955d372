// The advance after an edit and the Tab walk: both go to the next editable
// cell in their direction, wrap at the grid's ends, may append a row or
// column, and leave the current cell where it is when no cell qualifies.
#include <span>
#include <vector>

#include "framework/standardcontrols.h"
#include "tests/grid/edit_fixture.h"

namespace {

class AdvanceTest : public EditGridTest {
 protected:
  AdvanceTest() { grid->Navigation()->AdvanceOnEnter = true; }
  // Only the listed columns can be edited.
  void EditableColumns(std::vector<int> cols) {
    grid->OnCanEditCell = [cols](TObject*, int, int col, bool& canEdit) {
      canEdit = std::find(cols.begin(), cols.end(), col) != cols.end();
    };
  }

  struct Step {
    const char* name;
    TAdvanceDirection direction;
    bool forward;
    TGridCoord from, to;  // a negative column counts back from lastColumn
  };
  // One advance per step, from its cell; a negative column counts back from
  // lastColumn (-1 is lastColumn itself).
  void ExpectSteps(std::span<const Step> steps, int lastColumn) {
    const auto shown = [&](TGridCoord at) { return TGridCoord{at.X < 0 ? lastColumn + 1 + at.X : at.X, at.Y}; };
    for (const Step& c : steps) {
      SCOPED_TRACE(c.name);
      grid->Navigation()->AdvanceDirection = c.direction;
      const TGridCoord from = shown(c.from);
      grid->SetCol(from.X), grid->SetRow(from.Y);
      grid->AdvanceEdit(from.X, from.Y, false, false, c.forward, false);
      EXPECT_EQ(Current(), shown(c.to));
    }
  }
};

TEST_F(AdvanceTest, EnterInTheLastCellWrapsToTheFirst) {
  TZurInplaceEdit* editor = OpenEditor(3, 3);
  ASSERT_NE(editor, nullptr);
  harness::PressKey(editor, Qt::Key_Return);
  EXPECT_EQ(Current(), (TGridCoord{1, 1}));
  EXPECT_EQ(grid->RowCount(), 4);
}

TEST_F(AdvanceTest, AdvanceInsertAppendsARowAndReportsIt) {
  grid->Navigation()->AdvanceInsert = true;
  std::vector<int> added;
  grid->OnAutoAddRow = [&](TObject*, int row) { added.push_back(row); };
  TZurInplaceEdit* editor = OpenEditor(3, 3);
  ASSERT_NE(editor, nullptr);
  harness::PressKey(editor, Qt::Key_Return);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(added, std::vector<int>{4});
  EXPECT_EQ(Current(), (TGridCoord{1, 4}));

  // A refused row is not added; the walk goes on in the last row.
  grid->OnCanAddRow = [](TObject*, bool& canAdd) { canAdd = false; };
  grid->AdvanceEdit(3, 4, false, false, true, false);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(Current(), (TGridCoord{1, 4}));
}

TEST_F(AdvanceTest, WalksByDirectionSkippingCellsThatCannotBeEdited) {
  const struct {
    const char* name;
    TAdvanceDirection direction;
    bool forward;
    TGridCoord from, to;
    std::vector<int> editable;
  } cases[] = {
      {"right", adLeftRight, true, {1, 1}, {2, 1}, {1, 2, 3}},
      {"right over a read-only column", adLeftRight, true, {1, 1}, {3, 1}, {1, 3}},
      {"down", adTopBottom, true, {1, 1}, {1, 2}, {1, 2, 3}},
      {"down from the bottom to the next column", adTopBottom, true, {1, 3}, {2, 1}, {1, 2, 3}},
      {"down from the last cell wraps", adTopBottom, true, {3, 3}, {1, 1}, {1, 2, 3}},
      {"back from the first cell wraps", adLeftRight, false, {1, 1}, {3, 3}, {1, 2, 3}},
      {"up from the top to the previous column", adTopBottom, false, {2, 1}, {1, 3}, {1, 2, 3}},
      {"back over the row start", adLeftRight, false, {1, 2}, {3, 1}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid->Navigation()->AdvanceDirection = c.direction;
    EditableColumns(c.editable);
    grid->SetCol(c.from.X), grid->SetRow(c.from.Y);
    grid->AdvanceEdit(c.from.X, c.from.Y, false, false, c.forward, false);
    EXPECT_EQ(Current(), c.to);
  }
}

// Every direction of the walk ends its rows at the same body column, so a
// forward step at a row's end goes on to the next row instead of stopping
// at a column the grid does not let the current cell onto. A hidden fixed
// right column takes no shown place: the last shown column is a body one.
TEST_F(AdvanceTest, EveryDirectionEndsAtTheSameLastBodyColumn) {
  const Step steps[] = {
      {"right from the row's end", adLeftRight, true, {-1, 1}, {1, 2}},
      {"right from the last cell wraps", adLeftRight, true, {-1, 3}, {1, 1}},
      {"back over the row start", adLeftRight, false, {1, 2}, {-1, 1}},
      {"back from the first cell wraps", adLeftRight, false, {1, 1}, {-1, 3}},
      {"down from the last cell wraps", adTopBottom, true, {-1, 3}, {1, 1}},
      {"up from the first cell wraps", adTopBottom, false, {1, 1}, {-1, 3}},
  };
  for (const bool hiddenInFront : {false, true}) {
    SCOPED_TRACE(hiddenInFront ? "a column hidden in front" : "no column hidden in front");
    grid->UnHideColumnsAll();
    grid->SetColCount(6);
    grid->SetFixedRightCols(1);
    grid->HideColumn(5);
    if (hiddenInFront) grid->HideColumn(1);
    ExpectSteps(steps, grid->ColCount() - 1);
  }
}

TEST_F(AdvanceTest, MergedCellIsPassedAsAWhole) {
  grid->SetColCount(6);
  grid->MergeCells(1, 1, 3, 1);
  grid->AdvanceEdit(1, 1, false, false, true, false);
  EXPECT_EQ(Current(), (TGridCoord{4, 1}));
}

// The walk never stops on a cell a merged area covers, in any direction; a
// column walked down with Enter went back to the area's base and never got
// past it.
TEST_F(AdvanceTest, TheWalkStopsOnlyOnTheBaseOfAMergedArea) {
  const Step steps[] = {
      {"down past a tall area", adTopBottom, true, {1, 1}, {1, 3}},
      {"up into a tall area", adTopBottom, false, {1, 3}, {1, 1}},
      {"back into a wide area", adLeftRight, false, {5, 4}, {2, 4}},
      {"on to a row that starts under a tall area", adLeftRight, true, {-1, 1}, {2, 2}},
  };
  for (const bool hiddenInFront : {false, true}) {
    SCOPED_TRACE(hiddenInFront ? "a column hidden in front" : "no column hidden in front");
    grid->UnHideColumnsAll();
    grid->SplitAllCells();
    grid->SetColCount(8);
    grid->SetRowCount(6);
    // The areas are made on stored columns; the hidden one is in front of them.
    const int hidden = hiddenInFront ? 1 : 0;
    grid->MergeCells(1 + hidden, 1, 1, 2);
    grid->MergeCells(2 + hidden, 4, 3, 1);
    if (hiddenInFront) grid->HideColumn(1);
    ExpectSteps(steps, grid->ColCount() - 1);
  }
  // Enter after Enter walks the column down past the tall area.
  grid->Navigation()->AdvanceDirection = adTopBottom;
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  harness::PressKey(editor, Qt::Key_Return);
  harness::PressKey(grid, Qt::Key_Return);
  EXPECT_EQ(Current(), (TGridCoord{1, 3}));
}

TEST_F(AdvanceTest, NoEditableCellLeavesTheCurrentCell) {
  grid->SetCol(2), grid->SetRow(2);
  EditableColumns({});
  for (const bool forward : {true, false}) {
    grid->AdvanceEdit(2, 2, true, false, forward, false);
    EXPECT_EQ(Current(), (TGridCoord{2, 2}));
  }
  // The only editable cell is the one left: the walk comes back to it.
  grid->OnCanEditCell = [](TObject*, int row, int col, bool& canEdit) { canEdit = col == 2 && row == 2; };
  grid->AdvanceEdit(2, 2, true, false, true, false);
  EXPECT_EQ(Current(), (TGridCoord{2, 2}));
}

TEST_F(AdvanceTest, ColumnAppendedOnlyWhileItHasAnEditableCell) {
  grid->Navigation()->AdvanceDirection = adTopBottom;
  grid->Navigation()->AdvanceInsert = true;
  std::vector<int> inserted;
  grid->OnAutoInsertCol = [&](TObject*, int col) { inserted.push_back(col); };
  grid->SetCol(3), grid->SetRow(3);
  grid->AdvanceEdit(3, 3, false, false, true, false);
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(inserted, std::vector<int>{4});
  EXPECT_EQ(Current(), (TGridCoord{4, 1}));

  EditableColumns({1});
  grid->AdvanceEdit(4, 3, false, false, true, false);
  EXPECT_EQ(grid->ColCount(), 6) << "one column appended, none after it";
  EXPECT_EQ(Current(), (TGridCoord{4, 1}));
}

TEST_F(AdvanceTest, AutoAdvanceMayRedirectOrRefuse) {
  grid->OnAutoAdvance = [](TObject*, int, int, int& newRow, int& newCol, bool&) { newRow = 3, newCol = 2; };
  grid->AdvanceEdit(1, 1, false, false, true, false);
  EXPECT_EQ(Current(), (TGridCoord{2, 3}));
  grid->OnAutoAdvance = nullptr;
  grid->OnCellChanging = [](TObject*, int, int, int, int, bool& allow) { allow = false; };
  grid->AdvanceEdit(2, 3, false, false, true, false);
  EXPECT_EQ(Current(), (TGridCoord{2, 3}));
}

TEST_F(AdvanceTest, WithoutAdvanceOnEnterOnlyAForcedAdvanceMoves) {
  grid->Navigation()->AdvanceOnEnter = false;
  grid->AdvanceEdit(1, 1, false, false, true, false);
  EXPECT_EQ(Current(), (TGridCoord{1, 1}));
  grid->AdvanceEdit(1, 1, true, true, true, false);
  EXPECT_EQ(Current(), (TGridCoord{2, 1}));
  EXPECT_NE(Editor(), nullptr) << "edit opens the editor there";
}

TEST_F(AdvanceTest, EditorControlEndsItsEditWithAKey) {
  ASSERT_NE(OpenEditor(1, 1), nullptr);
  grid->DoneInplaceEdit(VK_RETURN, 0);
  EXPECT_EQ(Current(), (TGridCoord{2, 1}));
  EXPECT_NE(Editor(), nullptr) << "Enter advances into the next cell's editor";
  grid->DoneInplaceEdit(VK_DOWN, 0);
  EXPECT_EQ(Current(), (TGridCoord{2, 2})) << "an arrow moves through the grid's keys";
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(AdvanceTest, EllipsisButtonTakesTheTextOfTheHandler) {
  EXPECT_EQ(grid->EllipsClick("x"), "x");
  grid->HideColumn(1);
  grid->OnEllipsClick = [](TObject*, int col, int row, AnsiString& s) {
    s += "@" + std::to_string(col) + "," + std::to_string(row);
  };
  EXPECT_EQ(grid->EllipsClick("x"), "x@2,1") << "the handler gets the data column";
}

TEST_F(AdvanceTest, EnteringAClickEditedCellPressesItAndReportsTheMoveAgain) {
  grid->AddCheckBox(2, 1, false, false);
  grid->SetAlignments(2, 1, taCenter);
  grid->MouseActions()->PreciseCheckBoxCheck = true;
  std::vector<std::vector<int>> changes;
  grid->OnCellChanging = [&](TObject*, int oldRow, int oldCol, int newRow, int newCol, bool&) {
    changes.push_back({oldCol, oldRow, newCol, newRow});
  };
  std::vector<TGridCoord> clicks;
  grid->OnClickCell = [&](TObject*, int row, int col) { clicks.push_back({col, row}); };
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  harness::TypeText(editor, "x");
  harness::PressKey(editor, Qt::Key_Return);
  EXPECT_EQ(Current(), (TGridCoord{2, 1}));
  EXPECT_EQ(grid->GetCellEx(1, 1), "x");
  EXPECT_EQ(clicks, std::vector<TGridCoord>{(TGridCoord{2, 1})}) << "pressed at its top-left corner";
  bool checked = true;
  grid->GetCheckBoxState(2, 1, checked);
  EXPECT_FALSE(checked) << "the press lies beside the centred check box";
  EXPECT_EQ(changes, (std::vector<std::vector<int>>{{1, 1, 2, 1}, {1, 1, 2, 1}}));
  EXPECT_FALSE(grid->EditorMode());
}

class TabTest : public AdvanceTest {
 protected:
  TabTest() { grid->SetOptions(grid->Options() | goTabs); }
};

TEST_F(TabTest, TabWalksOverEditableCellsAndWraps) {
  EditableColumns({1, 3});
  grid->SetCol(1), grid->SetRow(1);
  harness::PressKey(grid, Qt::Key_Tab);
  EXPECT_EQ(Current(), (TGridCoord{3, 1}));
  harness::PressKey(grid, Qt::Key_Tab);
  EXPECT_EQ(Current(), (TGridCoord{1, 2}));
  harness::PressKey(grid, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Current(), (TGridCoord{3, 1}));
  grid->SetCol(3), grid->SetRow(3);
  grid->TabEdit(false);
  EXPECT_EQ(Current(), (TGridCoord{1, 1}));
}

TEST_F(TabTest, EnterAndTabPassAMergedCellBehindAHiddenColumnAsAWhole) {
  grid->SetColCount(7);
  grid->MergeCells(3, 1, 2, 1);
  grid->HideColumn(1);  // display columns 2 and 3 are the merged real columns 3 and 4
  grid->SetCol(2), grid->SetRow(1);
  grid->AdvanceEdit(2, 1, false, false, true, false);
  EXPECT_EQ(Current(), (TGridCoord{4, 1}));
  grid->SetCol(1);
  grid->TabEdit(false);
  EXPECT_EQ(Current(), (TGridCoord{2, 1}));
  grid->TabEdit(false);
  EXPECT_EQ(Current(), (TGridCoord{4, 1}));
}

// A column the grid does not let the current cell onto is no tab stop.
TEST_F(TabTest, TabPassesOverTheFixedRightColumns) {
  grid->SetColCount(6);
  grid->SetFixedRightCols(2);
  grid->HideColumn(5);
  const int lastBody = grid->ColCount() - 2;
  grid->SetCol(lastBody), grid->SetRow(1);
  grid->TabEdit(false);
  EXPECT_EQ(Current(), (TGridCoord{1, 2}));
  grid->TabEdit(true);
  EXPECT_EQ(Current(), (TGridCoord{lastBody, 1}));
}

// Past the last tab stop the walk begins again; with TabToNextAtEnd the
// form also moves the focus on to its next control.
TEST_F(TabTest, TabPastTheLastTabStopMovesTheFocusOnWithTabToNextAtEnd) {
  auto* next = new TEdit(&form);
  next->SetParent(&form);
  next->SetBounds(0, 370, 100, 20);
  std::vector<unsigned short> formKeys;
  form.OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) { formKeys.push_back(key); };
  for (const bool toNext : {false, true}) {
    SCOPED_TRACE(toNext);
    grid->Navigation()->TabToNextAtEnd = toNext;
    grid->SetFocus();
    grid->SetCol(3), grid->SetRow(3);
    harness::PressKey(grid, Qt::Key_Tab);
    harness::ProcessEvents();
    EXPECT_EQ(Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(next->Focused(), toNext);
    EXPECT_EQ(grid->Focused(), !toNext);
  }
  EXPECT_EQ(formKeys, std::vector<unsigned short>{VK_TAB});
}

TEST_F(TabTest, NoTabStopLeavesTheCurrentCell) {
  grid->SetCol(2), grid->SetRow(2);
  EditableColumns({});
  grid->TabEdit(false);
  EXPECT_EQ(Current(), (TGridCoord{2, 2}));
  grid->TabEdit(true);
  EXPECT_EQ(Current(), (TGridCoord{2, 2}));
}

TEST_F(TabTest, KeyDownHandlerThatChangesTheKeyCancelsTheMove) {
  grid->OnKeyDown = [](TObject*, unsigned short& key, TShiftState) { key = 0; };
  grid->TabEdit(false);
  EXPECT_EQ(Current(), (TGridCoord{1, 1}));
}

// Tab leaves the cell whether its text is taken or not: a refused text
// leaves the cell as it was.
TEST_F(TabTest, TabInTheEditorValidatesThenMoves) {
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "refused");
    int validations = 0;
    grid->OnCellValidate = [&](TObject*, int, int, AnsiString&, bool& valid) {
      ++validations;
      valid = accept;
    };
    grid->SetCellEx(1, 1, "a");
    TZurInplaceEdit* editor = OpenEditor(1, 1);
    ASSERT_NE(editor, nullptr);
    Retype(editor, "b");
    harness::PressKey(editor, Qt::Key_Tab);
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(Current(), (TGridCoord{2, 1}));
    EXPECT_EQ(grid->GetCellEx(1, 1), accept ? "b" : "a");
    grid->HideInplaceEdit();
  }
}

}  // namespace
