// Moving the current cell: the footer row is never selected, the changing
// events may refuse a move, editing is switched off on read-only cells and
// back on on editable ones, and only a move that happens is reported.
#include <vector>

#include "tests/grid/edit_fixture.h"

namespace {

class SelectCellTest : public EditGridTest {
 protected:
  SelectCellTest() : EditGridTest(4, 6) {}
  bool Editing() const { return grid->Options() & goEditing; }
};

TEST_F(SelectCellTest, FooterRowIsNeverSelected) {
  grid->FloatingFooter()->SetVisible(true);
  grid->SetRow(5);
  EXPECT_EQ(grid->Row(), 1);
  harness::PressKey(grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_LT(grid->Row(), 5);
  grid->SetRow(4);
  EXPECT_EQ(grid->Row(), 4);
}

// Column 0 keeps the node glyphs: it is not selected in a grid with nodes,
// but with it hidden the column shown first holds data like any other.
TEST_F(SelectCellTest, NodeColumnIsNotSelectedWhileItShows) {
  grid->SetFixedCols(0);
  grid->AddNode(1, 2);
  grid->SetCol(1);
  grid->SetCol(0);
  EXPECT_EQ(grid->Col(), 1);
  const TRect glyphs = grid->CellRect(0, 2);
  harness::ClickAt(grid, glyphs.Right - 5, glyphs.Top + 5);
  EXPECT_EQ(grid->Col(), 1);
  grid->HideColumn(0);
  grid->SetCol(1);
  grid->SetCol(0);
  EXPECT_EQ(grid->Col(), 0);
  grid->SetCol(1);
  const TRect shownFirst = grid->CellRect(0, 2);
  harness::ClickAt(grid, shownFirst.Right - 5, shownFirst.Top + 5);
  EXPECT_EQ(grid->Col(), 0);
  EXPECT_EQ(grid->Row(), 2);
}

TEST_F(SelectCellTest, ChangingEventsMayRefuseAndNoValidationRuns) {
  int validations = 0;
  grid->OnCellValidate = [&](TObject*, int, int, AnsiString&, bool&) { ++validations; };
  const struct {
    const char* name;
    std::function<void(bool&)> row, col, cell;
    TGridCoord target;
  } cases[] = {
      {"row refused", [](bool& a) { a = false; }, nullptr, nullptr, {1, 2}},
      {"column refused", nullptr, [](bool& a) { a = false; }, nullptr, {2, 1}},
      {"cell refused", nullptr, nullptr, [](bool& a) { a = false; }, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid->OnRowChanging = [&](TObject*, int, int, bool& allow) { if (c.row) c.row(allow); };
    grid->OnColChanging = [&](TObject*, int, int, bool& allow) { if (c.col) c.col(allow); };
    grid->OnCellChanging = [&](TObject*, int, int, int, int, bool& allow) { if (c.cell) c.cell(allow); };
    TZurInplaceEdit* editor = OpenEditor(1, 1);
    ASSERT_NE(editor, nullptr);
    Retype(editor, "changed");
    grid->SetCol(c.target.X), grid->SetRow(c.target.Y);
    EXPECT_EQ(Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(validations, 0);
  }
  // The text written before the refusal is still validated when the edit ends.
  grid->OnRowChanging = nullptr, grid->OnColChanging = nullptr, grid->OnCellChanging = nullptr;
  harness::PressKey(OpenEditor(1, 1), Qt::Key_Return);
  EXPECT_EQ(validations, 1);
}

TEST_F(SelectCellTest, ReadOnlyCellSwitchesEditingOffAndAnEditableOneBackOn) {
  grid->OnCanEditCell = [](TObject*, int row, int, bool& canEdit) { canEdit = row != 2; };
  grid->SetRow(2);
  EXPECT_FALSE(Editing());
  harness::PressKey(grid, Qt::Key_F2);
  EXPECT_FALSE(grid->EditorMode());
  grid->SetRow(3);
  EXPECT_TRUE(Editing());
  EXPECT_NE(OpenEditor(1, 3), nullptr);
}

TEST_F(SelectCellTest, AReadOnlyCellsPropertiesSwitchEditingOffAndACellWithPropertiesBackOn) {
  grid->SetReadOnly(1, 2, true);
  grid->SetColors(1, 3, clYellow);  // editable, with cell properties
  grid->SetRow(2);
  EXPECT_FALSE(Editing());
  grid->SetRow(3);
  EXPECT_TRUE(Editing());
  EXPECT_NE(OpenEditor(1, 3), nullptr);
}

TEST_F(SelectCellTest, TypingOnACheckBoxCellOpensNoEditor) {
  grid->AddCheckBox(2, 2, false, false);
  grid->SetCol(2), grid->SetRow(2);
  harness::TypeText(grid, "x");
  EXPECT_FALSE(grid->EditorMode());
  grid->SetCol(1);
  harness::TypeText(grid, "x");
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->Text(), "x");
}

// A grid without editing takes it on for the row check boxes only: typing
// on the cells moved to afterwards edits nothing.
TEST_F(SelectCellTest, EditingTakenOnForARowCheckBoxGoesOffAgainOnLeavingIt) {
  grid->SetOptions(grid->Options() & ~goEditing);
  grid->SetFixedCols(0);
  grid->MouseActions()->SetHotmailRowSelect(true);
  grid->AddCheckBox(1, 3, false, false);
  grid->SetRow(2), grid->SetCol(0);
  EXPECT_TRUE(Editing()) << "the row check box may be worked";
  grid->SetRow(3);
  EXPECT_TRUE(Editing()) << "from one check box to the next";
  grid->SetRow(2), grid->SetCol(1);
  EXPECT_FALSE(Editing());
  harness::TypeText(grid, "x");
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->GetCellEx(1, 2), "");
}

// Editing switched off on a read-only row comes back on the next editable
// cell, also when the way there crosses a read-only check box.
TEST_F(SelectCellTest, EditingParkedOffComesBackPastAReadOnlyCheckBox) {
  grid->OnCanEditCell = [](TObject*, int row, int, bool& canEdit) {
    if (row == 3) canEdit = false;
  };
  grid->AddCheckBox(2, 3, false, false);
  grid->SetCol(1), grid->SetRow(3);
  EXPECT_FALSE(Editing());
  grid->SetCol(2);
  EXPECT_FALSE(Editing());
  grid->SetRow(4);
  EXPECT_TRUE(Editing());
  EXPECT_NE(OpenEditor(2, 4), nullptr);
}

TEST_F(SelectCellTest, TypingSearchesTheRowsIncrementally) {
  grid->SetOptions(grid->Options() & ~goEditing);
  grid->Navigation()->AutoGotoWhenSorted = true;
  grid->Navigation()->AutoGotoIncremental = true;
  const char* texts[] = {"bcd", "apple", "abc", "abd"};
  for (int row = 1; row <= 4; ++row) grid->SetCellEx(1, row, texts[row - 1]);
  harness::TypeText(grid, "a");
  EXPECT_EQ(grid->Row(), 2);
  harness::TypeText(grid, "b");
  EXPECT_EQ(grid->Row(), 3) << "the search text is AB";
  harness::PressKey(grid, Qt::Key_Backspace);
  EXPECT_EQ(grid->Row(), 2) << "Backspace searches for A again";

  grid->Clear();  // the typed text goes with the cells it was typed for
  for (int row = 1; row <= 4; ++row) grid->SetCellEx(1, row, texts[row - 1]);
  harness::TypeText(grid, "b");
  EXPECT_EQ(grid->Row(), 1);
}

TEST_F(SelectCellTest, OnlyMovesThatHappenAreReported) {
  std::vector<std::pair<int, int>> updates;
  grid->OnRowUpdate = [&](TObject*, int oldRow, int newRow) { updates.emplace_back(oldRow, newRow); };
  grid->SetRow(2);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates.back().second, 2);

  grid->OnSelectCell = [](TObject*, int, int row, bool& canSelect) { canSelect = row != 3; };
  grid->SetRow(3);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(updates.size(), 1u) << "a refused move is not reported";
  grid->OnSelectCell = nullptr;

  grid->BeginUpdate();
  grid->SetRow(4);
  EXPECT_EQ(updates.size(), 1u) << "nothing is reported while updates are locked";
  grid->EndUpdate();
  grid->SetRow(5);
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates.back(), (std::pair<int, int>{2, 5}));
}

}  // namespace
