// The form controls embedded in cell mark-up, edited through the grid's
// control editors, and the clicks into cell radio groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "grid/controledit.h"
#include "tests/grid/edit_fixture.h"

namespace {

// One OnControlEditDone call: the cell, the control's id and type, and the value written back.
struct EditDone {
  int row, col;
  AnsiString id, type, value;
};

class FormControls : public EditGridTest {
 protected:
  // Cell (1, 1) is made 400 wide and 40 high so all the controls of its mark-up fit inside it.
  FormControls() : EditGridTest(3, 3) {
    grid->SetColWidths(1, 400);
    grid->SetRowHeights(1, 40);
    // Every report of a finished control edit is recorded, so tests can check how many times it
    // fired.
    grid->OnControlEditDone = [this](TObject*, int row, int col, const AnsiString& id, const AnsiString& type,
                                     const AnsiString& value) { done.push_back({row, col, id, type, value}); };
  }

  // Opens the editor of the first form control of cell (1, 1) holding text.
  void OpenFirst(const AnsiString& text) {
    grid->SetCellEx(1, 1, text);
    grid->SetCol(1), grid->SetRow(1);
    // With an empty id this opens the cell's first editable control: "first" in kTwoEdits.
    grid->AdvanceHTMLEdit(1, 1, "");
  }
  // Reads the control's value out of the stored mark-up of (1, 1).
  AnsiString Value(const AnsiString& id) { return grid->GetCtrlVal(1, 1, id); }
  TControlEdit* Edit() { return grid->EditorHooks()->ControlEdit(); }
  TControlCombo* Combo() { return grid->EditorHooks()->ControlCombo(); }

  std::vector<EditDone> done;
};

// An edit, a check box and a password in one cell; Tab goes from the edit straight to the password
// and skips the check box.
const char* const kTwoEdits =
    R"(<CONTROL TYPE="EDIT" ID="first" VALUE="Bob" WIDTH="80"> <CONTROL TYPE="CHECK" ID="c" VALUE="TRUE" WIDTH="16"> )"
    R"(<CONTROL TYPE="PASSWORD" ID="pin" VALUE="12" WIDTH="60">)";

TEST_F(FormControls, EditOpensOverItsControlAndWritesTheValueBackOnce) {
  OpenFirst(kTwoEdits);
  ASSERT_TRUE(grid->ControlEditing());
  ASSERT_TRUE(Edit()->Visible());
  EXPECT_TRUE(Edit()->Focused());
  EXPECT_EQ(Edit()->Text(), "Bob");
  // A plain edit has no password char, unlike the password control later.
  EXPECT_EQ(Edit()->PasswordChar(), 0);
  const TRect cell = grid->CellRect(1, 1);
  // Only the editor's top-left corner is checked to lie inside the cell.
  EXPECT_TRUE(cell.Contains(Edit()->BoundsRect().TopLeft()));

  // Typing appends to the shown value: "Bob" plus "by" gives "Bobby".
  harness::TypeText(Edit(), "by");
  harness::PressKey(Edit(), Qt::Key_Return);  // ends the edit; the grid takes the focus
  EXPECT_FALSE(Edit()->Visible());
  EXPECT_TRUE(grid->Focused());
  EXPECT_FALSE(grid->ControlEditing());
  EXPECT_EQ(Value("first"), "Bobby");
  // The password control keeps its value; only the edited control changes.
  EXPECT_EQ(Value("pin"), "12");
  ASSERT_EQ(done.size(), 1u);  // the focus leaving the hidden editor adds nothing
  EXPECT_EQ(done[0].row, 1);
  EXPECT_EQ(done[0].col, 1);
  EXPECT_EQ(done[0].id, "first");
  EXPECT_EQ(done[0].type, "EDIT");
  EXPECT_EQ(done[0].value, "Bobby");

  // A second exit after the edit has ended must not report another done.
  grid->ControlExit(nullptr);  // as a press on a control does before handling it
  EXPECT_EQ(done.size(), 1u);
}

// The value goes into the stored mark-up; what a display hook shows of
// the cell stays the hook's.
TEST_F(FormControls, TheValueGoesIntoTheStoredTextNotTheShownOne) {
  // The hook wraps the shown text of (1, 1) in bold tags; finding no "<B>" in the stored cell
  // shows the write-back used the stored mark-up.
  grid->OnGetDisplText = [](TObject*, int col, int row, AnsiString& value) {
    if (col == 1 && row == 1) value = "<B>" + value + "</B>";
  };
  const AnsiString cell = R"(<CONTROL TYPE="EDIT" ID="e" VALUE="x" WIDTH="80">)";
  OpenFirst(cell);
  ASSERT_TRUE(grid->ControlEditing());
  harness::TypeText(Edit(), "y");
  harness::PressKey(Edit(), Qt::Key_Return);
  EXPECT_EQ(Value("e"), "xy");
  EXPECT_EQ(grid->GetGridCell(1, 1).find("<B>"), AnsiString::npos) << grid->GetGridCell(1, 1);

  // SetCtrlVal replaces the value rather than appending: "xy" becomes "z".
  grid->SetCtrlVal(1, 1, "e", "z");  // the accessor likewise
  EXPECT_EQ(Value("e"), "z");
  EXPECT_EQ(grid->GetGridCell(1, 1).find("<B>"), AnsiString::npos) << grid->GetGridCell(1, 1);
}

TEST_F(FormControls, TabWalksTheEditableControlsOfTheCell) {
  OpenFirst(kTwoEdits);
  harness::TypeText(Edit(), "!");
  harness::PressKey(Edit(), Qt::Key_Tab);  // over the check box to the password
  // Leaving a control with Tab writes its value back: "Bob" plus "!".
  EXPECT_EQ(Value("first"), "Bob!");
  ASSERT_TRUE(grid->ControlEditing());
  EXPECT_EQ(grid->ControlEditID(), "pin");
  // The same edit control is reused for the password, now with '*' as its password char and the
  // password's own value.
  EXPECT_EQ(Edit()->PasswordChar(), '*');
  EXPECT_EQ(Edit()->Text(), "12");
  harness::TypeText(Edit(), "3");
  harness::PressKey(Edit(), Qt::Key_Tab);  // the last one: back to the grid
  EXPECT_FALSE(grid->ControlEditing());
  EXPECT_TRUE(grid->Focused());
  EXPECT_EQ(Value("pin"), "123");
  // The skipped check box keeps its value.
  EXPECT_EQ(Value("c"), "TRUE");
  // One report per edited control: the edit and then the password.
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].type, "PASSWORD");
}

// F2 on a cell with form controls edits its first control, never the
// cell's mark-up as text; also in mark-up with other tags around them.
TEST_F(FormControls, F2OpensTheFirstControl) {
  grid->SetCellEx(1, 1, AnsiString("<P>") + kTwoEdits + "</P>");
  grid->SetCol(1), grid->SetRow(1);
  harness::PressKey(grid, Qt::Key_F2);
  // The ordinary text editor of the cell stays closed.
  EXPECT_FALSE(grid->EditorMode());
  ASSERT_TRUE(grid->ControlEditing());
  EXPECT_EQ(grid->ControlEditID(), "first");
  EXPECT_TRUE(Edit()->Focused());
  harness::PressKey(Edit(), Qt::Key_Return);
  EXPECT_FALSE(grid->ControlEditing());
}

TEST_F(FormControls, TabWithAdvanceAutoGoesToTheNextCell) {
  // With both set, Tab from the first control leaves the cell for (2, 1) instead of walking to the
  // password, and still reports once.
  grid->Navigation()->AdvanceAuto = true;
  grid->Navigation()->AdvanceOnEnter = true;
  OpenFirst(kTwoEdits);
  harness::PressKey(Edit(), Qt::Key_Tab);
  EXPECT_FALSE(grid->ControlEditing());
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(done.size(), 1u);
}

TEST_F(FormControls, MaskControlTakesItsPropAsEditMask) {
  OpenFirst(R"(<CONTROL TYPE="MASK" ID="m" VALUE="12" WIDTH="80" PROP="00;1;_">)");
  // A mask control's PROP becomes the editor's mask unchanged.
  EXPECT_EQ(Edit()->EditMask(), "00;1;_");
  // Reopening on a plain edit clears the mask left by the mask control.
  OpenFirst(R"(<CONTROL TYPE="EDIT" ID="e" VALUE="x" WIDTH="80">)");  // the mask goes with the control
  EXPECT_EQ(Edit()->EditMask(), "");
  EXPECT_EQ(Edit()->Text(), "x");
}

TEST_F(FormControls, ComboListedByTheApplication) {
  int lists = 0;
  bool editable = true;
  int dropCount = 0;
  // Called on each open: it checks the id and current value, keeps the drop count the grid offers,
  // fills the list and says whether the combo is editable.
  grid->OnControlComboList = [&](TObject*, int, int, const AnsiString& id, const AnsiString&, const AnsiString& value,
                                 TStrings* values, bool& edit, int& count) {
    ++lists;
    EXPECT_EQ(id, "city");
    EXPECT_EQ(value, "Basel");
    dropCount = count;
    values->Add("Bern");
    values->Add("Basel");
    edit = editable;
  };
  const AnsiString cell = R"(Go <CONTROL TYPE="COMBO" ID="city" VALUE="Basel" WIDTH="120">)";
  OpenFirst(cell);
  // The grid offers 8, and the handler leaves the count unchanged.
  EXPECT_EQ(dropCount, 8);
  // edit set to true gives csDropDown; the second open, with false, gives csDropDownList.
  EXPECT_EQ(Combo()->Style(), csDropDown);
  // The current value "Basel" is preselected: index 1 of Bern, Basel.
  EXPECT_EQ(Combo()->ItemIndex(), 1);
  EXPECT_EQ(Combo()->DropDownCount(), 8);
  EXPECT_TRUE(Combo()->Visible());
  EXPECT_TRUE(grid->ControlEditing());  // the list dropping down is no exit

  harness::ChooseItem(Combo(), 0);
  // Closing the list and moving focus to the grid ends the edit and writes the chosen "Bern".
  Combo()->SetDroppedDown(false);
  grid->SetFocus();
  EXPECT_FALSE(Combo()->Visible());
  EXPECT_EQ(Value("city"), "Bern");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].type, "COMBO");

  // The handler reads `editable` by reference at its next call.
  editable = false;  // a second edit lists afresh, as a fixed list
  OpenFirst(cell);
  // The list holds 2 items after the second open, not 4, so each open starts from an empty list.
  EXPECT_EQ(lists, 2);
  EXPECT_EQ(Combo()->Items()->Count(), 2);
  EXPECT_EQ(Combo()->Style(), csDropDownList);
}

TEST_F(FormControls, OtherControlTypesOpenNothing) {
  TRect r{10, 10, 60, 30};
  // None of these types opens an editor; lower-case "edit" opens nothing either, so the type is
  // matched by case.
  for (const char* type : {"CHECK", "RADIO", "BUTTON", "edit"}) {
    grid->ControlEnter("", type, "x", "", r, 1, 1, 1);
    EXPECT_FALSE(grid->ControlEditing()) << type;
  }
}

class RadioClicks : public FormControls {
 protected:
  RadioClicks() {
    // Gives the canvas the grid's font, so the text widths and heights measured in the tests match
    // those the grid measures.
    grid->Canvas()->Font()->Assign(*grid->Font());
    grid->OnRadioClick = [this](TObject*, int col, int row, int index) { clicks.push_back({col, row, index}); };
  }
  // The group is horizontal or vertical and starts with the given selected index; its items are
  // "one" and "three".
  void AddGroup(bool horizontal, int index) {
    TStringList* items = grid->CreateRadio(1, 1, horizontal ? 1 : 0, index)->RadioStrings();
    items->Add("one");
    items->Add("three");
  }
  int Index() {
    // Starts at -2, so a call that did not set the index shows up as -2, distinct from -1.
    int index = -2;
    grid->GetRadioIdx(1, 1, index);
    return index;
  }
  // An item's width as the tests count it: its text width plus 16 pixels.
  int Width(const char* text) { return grid->Canvas()->TextWidth(text) + 16; }
  std::vector<std::vector<int>> clicks;
};

TEST_F(RadioClicks, HorizontalItemsTakeTheirTextWidthAndTheSpacing) {
  AddGroup(true, 0);
  // If "one" measures 20 pixels and "three" 30, end0 is 36 and end1 is 36 + 46 = 82; x = 36
  // selects neither item and x = 37 selects item 1.
  const int end0 = Width("one"), end1 = end0 + Width("three");
  grid->HandleRadioClick(1, 1, end0, 5);  // the boundary pixel selects neither
  EXPECT_EQ(Index(), 0);
  EXPECT_TRUE(clicks.empty());
  grid->HandleRadioClick(1, 1, end0 + 1, 5);
  EXPECT_EQ(Index(), 1);
  // A click beyond the last item changes nothing and reports nothing.
  grid->HandleRadioClick(1, 1, end1 + 1, 5);  // beyond the last item
  grid->HandleRadioClick(1, 1, end0 - 1, 5);
  EXPECT_EQ(Index(), 0);
  // Only the two clicks that changed the selection were reported, each as col, row and index.
  EXPECT_EQ(clicks, (std::vector<std::vector<int>>{{1, 1, 1}, {1, 1, 0}}));
}

TEST_F(RadioClicks, VerticalGroupOfTextStoresTheItemAsCellText) {
  AddGroup(false, -1);
  // A line is at least 16 pixels high: with a text height of 14 the line is 16, so y = 18 falls in
  // the second line ("three") and y = 16 falls between lines.
  const int line = std::max(16, grid->Canvas()->TextHeight("gh"));
  grid->HandleRadioClick(1, 1, 3, line + 2);
  // A vertical group with index -1 stores the chosen item's text as the cell's text and keeps the
  // index at -1.
  EXPECT_EQ(grid->GetCellEx(1, 1), "three");
  EXPECT_EQ(Index(), -1);
  grid->HandleRadioClick(1, 1, 3, line);  // between the lines
  EXPECT_EQ(grid->GetCellEx(1, 1), "three");
  EXPECT_EQ(clicks, (std::vector<std::vector<int>>{{1, 1, 1}}));
}

TEST_F(RadioClicks, AClickLeavesTheStoredTextAsItWas) {
  // The hook changes only what is shown; a click must not write the shown text back into the cell.
  grid->OnGetDisplText = [](TObject*, int, int, AnsiString& value) { value += " shown"; };
  grid->SetCellEx(1, 1, "kept");
  AddGroup(true, 0);
  grid->HandleRadioClick(1, 1, Width("one") + 1, 5);
  EXPECT_EQ(Index(), 1);
  // The stored text stays "kept", without the " shown" the hook adds.
  EXPECT_EQ(grid->GetGridCell(1, 1), "kept");
}

}  // namespace
