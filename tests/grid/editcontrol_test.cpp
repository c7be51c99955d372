// The grid's editor controls opened on cells through the keyboard: which
// editor a cell gets, what it is filled with, what is written back, and the
// combo editor's completion and wheel.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <utility>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include "framework/codec.h"
#include "framework/forms.h"
#include "framework/messaging.h"
#include "framework/testing/harness.h"
#include "grid/duruzav.h"
#include "grid/gridcombo.h"
#include "grid/gridunieditors.h"
#include "grid/zurinplaceedit.h"
#include "gridutil/zgutil.h"
#include "tests/grid/editortesting.h"

namespace {

class EditControlTest : public ::testing::Test {
 protected:
  EditControlTest() {
    form.SetBounds(0, 0, 500, 400);
    grid = new TVudUvizidIzed(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 460, 360);
    grid->SetColCount(5);
    grid->SetRowCount(5);
    grid->SetOptions(grid->Options() | goEditing);
    grid->OnGetEditorType = [this](TObject*, int col, int row, TEditorType& type) {
      if (col == 1 && row == 1) type = editorType;
    };
    form.Show();
    grid->SetFocus();
    harness::ProcessEvents();
  }

  // Puts text into cell (1, 1) of the given kind and starts editing it
  // with F2.
  void Open(TEditorType type, const AnsiString& text) {
    editorType = type;
    grid->SetCellEx(1, 1, text);
    grid->SetCol(1);
    grid->SetRow(1);
    harness::PressKey(grid, Qt::Key_F2);
    harness::ProcessEvents();
  }

  TGridEditControls& Controls() { return grid->EditControls(); }

  TScopedServices services;
  TForm form{nullptr};
  TVudUvizidIzed* grid = nullptr;
  TEditorType editorType = edNormal;
};

TEST_F(EditControlTest, EachKindOpensItsControlFilledFromTheCell) {
  const struct {
    TEditorType type;
    const char* cell;
    const char* shown;
  } cases[] = {
      {edSpinEdit, "42", "42"},
      {edEditBtn, "text", "text"},
      {edNumericEditBtn, "-7", "-7"},
      {edComboEdit, "typed", "typed"},
      {edButton, "Press", "Press"},
      {edCheckBox, "Label", "Label"},
      {edUniEdit, "wide", "wide"},
      {edUniMemo, "memo", "memo"},
      {edUniEditBtn, "btn", "btn"},
      {edUniComboEdit, "combo", "combo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type);
    Open(c.type, c.cell);
    TWinControl* active = Controls().active;
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->Visible());
    EXPECT_TRUE(active->Enabled());
    EXPECT_TRUE(active->Focused());
    EXPECT_FALSE(grid->EditorMode()) << "the text editor stays closed";
    EXPECT_EQ(active->Text(), c.shown);
    grid->HideInplaceEdit();
    EXPECT_FALSE(active->Visible());
    EXPECT_FALSE(active->Enabled());
  }
}

// An editor opened and closed unchanged leaves the stored text as it was:
// what the display hook shows for it is no edit.
TEST_F(EditControlTest, AnEditLeftAsItWasKeepsTheStoredTextBehindADisplayHook) {
  grid->OnGetDisplText = [](TObject*, int, int, AnsiString& value) { value += " kg"; };
  for (const TEditorType type : {edNormal, edEditBtn, edUniEdit, edUniEditBtn, edUniMemo, edUniComboEdit}) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    Open(type, "12");
    grid->HideInplaceEdit();
    EXPECT_EQ(DecodeWideStr(grid->GetGridCell(1, 1)), u"12");  // the Unicode editors store it wide
  }
}

// Without EditSelectAll the Unicode editors open with the caret after the
// text, so that typing adds to it; the edit with a button selects its text
// as the focus enters and must still end with the caret there.
TEST_F(EditControlTest, WithoutEditSelectAllTheUnicodeEditorsOpenWithTheCaretAtTheEnd) {
  grid->Navigation()->EditSelectAll = false;
  const struct {
    TEditorType type;
    std::function<QString(TGridEditControls&)> beforeCaret;
  } cases[] = {
      {edUniEdit, [](TGridEditControls& c) { return c.UniEdit()->LineEdit()->text().left(c.UniEdit()->SelStart()); }},
      {edUniEditBtn,
       [](TGridEditControls& c) { return c.UniEditBtn()->LineEdit()->text().left(c.UniEditBtn()->SelStart()); }},
      {edUniMemo,
       [](TGridEditControls& c) {
         const QTextCursor cursor = c.UniMemo()->TextEdit()->textCursor();
         return cursor.hasSelection() ? QString() : c.UniMemo()->TextEdit()->toPlainText().left(cursor.position());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type);
    Open(c.type, "abc");
    ASSERT_NE(Controls().active, nullptr);
    EXPECT_EQ(c.beforeCaret(Controls()), "abc");
    harness::TypeText(Controls().active, "d");
    grid->HideInplaceEdit();
    EXPECT_EQ(grid->GetWideCells(1, 1), WideString(u"abcd"));
  }
}

// With EditSelectAll the Unicode edits open with their text selected, so
// that typing replaces it.
TEST_F(EditControlTest, WithEditSelectAllTheUnicodeEditsOpenWithTheTextSelected) {
  for (const TEditorType type : {edUniEdit, edUniEditBtn}) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    Open(type, "abc");
    auto* edit = dynamic_cast<TEdit*>(Controls().active);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 3);
    harness::TypeText(edit, "d");
    grid->HideInplaceEdit();
    EXPECT_EQ(grid->GetWideCells(1, 1), WideString(u"d"));
  }
}

// Code may leave the current cell inside a merged area, off its base cell.
// An editor opened there by F2, Enter, typing or code edits the base cell
// and writes back there only: the cells the area covers keep what they hold
// (a column hidden in front of the area).
TEST_F(EditControlTest, AnEditorOpenedInsideAMergedAreaEditsItsBaseCellOnly) {
  grid->OnGetEditorType = [this](TObject*, int, int, TEditorType& type) { type = editorType; };
  const struct {
    const char* how;
    std::function<void()> open;
    const char* shown;  // what the editor's text holds
  } opens[] = {{"by F2", [this] { harness::PressKey(grid, Qt::Key_F2); }, "base"},
               {"by Enter", [this] { harness::PressKey(grid, Qt::Key_Return); }, "base"},
               {"by code", [this] { grid->ShowInplaceEdit(); }, "base"},
               {"by typing", [this] { harness::TypeText(grid, "x"); }, "x"}};
  const TEditorType types[] = {edNormal, edUniEdit, edUniEditBtn, edUniMemo, edUniComboEdit};
  for (const auto& open : opens) {
    for (const TEditorType type : types) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " " << open.how);
      editorType = type;
      grid->SetCellEx(2, 1, "base");
      grid->SetGridCell(3, 2, "covered");
      grid->MergeCells(2, 1, 2, 2);
      grid->HideColumn(1);  // real columns 2 and 3 show at 1 and 2
      grid->SetCol(2);
      grid->SetRow(2);
      open.open();
      harness::ProcessEvents();
      EXPECT_EQ(grid->Col(), 1);
      EXPECT_EQ(grid->Row(), 1);
      TWinControl* active = type == edNormal ? grid->InplaceEditor() : Controls().active;
      ASSERT_NE(active, nullptr);
      EXPECT_TRUE(active->Visible()) << "the editor stays open";
      EXPECT_NE(active->Text().find(open.shown), AnsiString::npos) << active->Text();
      active->SetText("edited");
      grid->HideInplaceEdit();
      EXPECT_EQ(grid->GetWideCells(2, 1), WideString(u"edited"));
      EXPECT_EQ(grid->GetGridCell(3, 2), "covered");
      grid->UnHideColumn(1);
      grid->SplitCells(2, 1);
    }
  }
}

TEST_F(EditControlTest, WhatTheControlHoldsIsWrittenBack) {
  Open(edSpinEdit, "5");
  Controls().Spin()->SetValue(8);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 1), "8");

  Open(edUniEdit, "a");
  Controls().UniEdit()->SetText(WideString(u"\u00e9t\u00e9"));
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetWideCells(1, 1), WideString(u"\u00e9t\u00e9"));

  Open(edCheckBox, "keep");
  Controls().CheckBox()->SetChecked(true);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 1), "keep") << "a check box cell is only hidden";
}

// The float spin writes its value in the grid's float format, as SetFloats
// does, unless that format would round it: no digit typed, or held by a
// cell that was only opened, is lost.
TEST_F(EditControlTest, TheFloatSpinWritesBackEveryDigitOfItsValue) {
  const struct {
    const char* format;
    const char* cell;
    const char* typed;  // nullptr: the spin is left as it opened
    const char* written;
  } cases[] = {{"%.2f", "3", "1.5", "1.50"},
               {"%.2f", "3", "12", "12.00"},
               {"%.2f", "3", "1.234", "1.234"},
               {"%.2f", "1.2345", nullptr, "1.2345"},
               {"%.2f", "1.5", nullptr, "1.50"},
               {"$%.2f", "3", "2.5", "$2.50"},
               {"%.0f", "3", "2.5", "2.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.format << " " << c.cell << " " << (c.typed ? c.typed : "-"));
    grid->Props().FloatFormat = c.format;
    Open(edFloatSpinEdit, c.cell);
    ASSERT_EQ(Controls().active, Controls().Spin());
    if (c.typed) Controls().Spin()->SetText(c.typed);
    harness::PressKey(Controls().Spin(), Qt::Key_Return);
    harness::ProcessEvents();
    EXPECT_EQ(grid->GetCellEx(1, 1), c.written);
    grid->HideInplaceEdit();
  }
}

// A float format for integers cannot write the spin's float: the value is
// written as the spin shows it, and the control closes as any other.
TEST_F(EditControlTest, AFloatFormatThatTakesNoFloatKeepsTheFloatSpinsValue) {
  grid->Props().FloatFormat = "%d";
  Open(edFloatSpinEdit, "3");
  ASSERT_EQ(Controls().active, Controls().Spin());
  Controls().Spin()->SetText("2.5");
  EXPECT_NO_THROW(grid->HideInplaceEdit());
  EXPECT_EQ(grid->GetCellEx(1, 1), "2.5");
  EXPECT_FALSE(Controls().Spin()->Visible());
  Open(edSpinEdit, "4");
  EXPECT_EQ(Controls().active, Controls().Spin()) << "the next edit opens its control";
}

// A validation handler that raises decides nothing: the control stays open
// with its value, and closing it again validates and writes that value.
TEST_F(EditControlTest, AValidationThatRaisesLeavesTheControlOpenWithItsValue) {
  bool raise = true;
  AnsiString validated;
  grid->OnCellValidate = [&](TObject*, int, int, AnsiString& value, bool&) {
    if (std::exchange(raise, false)) throw Exception("refused by the application");
    validated = value;
  };
  Open(edSpinEdit, "5");
  ASSERT_EQ(Controls().active, Controls().Spin());
  Controls().Spin()->SetValue(8);
  EXPECT_THROW(grid->HideInplaceEdit(), Exception);
  EXPECT_TRUE(Controls().Spin()->Visible());
  EXPECT_EQ(grid->GetCellEx(1, 1), "5");
  grid->HideInplaceEdit();
  EXPECT_FALSE(Controls().Spin()->Visible());
  EXPECT_EQ(validated, "8");
  EXPECT_EQ(grid->GetCellEx(1, 1), "8");
}

// Rows inserted above an open control move its cell: the value goes where
// the cell went, not into the row that came to the control's place.
TEST_F(EditControlTest, AControlWritesIntoItsCellAfterRowsMovedIt) {
  grid->SetCellEx(1, 2, "below");
  Open(edSpinEdit, "5");
  Controls().Spin()->SetValue(8);
  grid->InsertRows(1, 1);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 2), "8");
  EXPECT_EQ(grid->GetCellEx(1, 1), "");
  EXPECT_EQ(grid->GetCellEx(1, 3), "below");
}

// A control writes its value only once it is validated: the footer's
// totals count that value.
TEST_F(EditControlTest, TheFooterTotalsTheValueAControlWroteBack) {
  grid->FloatingFooter()->SetVisible(true);
  grid->FloatingFooter()->SetColumnCalc(1, acSUM);
  Open(edSpinEdit, "5");
  Controls().Spin()->SetValue(8);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetGridCell(1, grid->RowCount() - 1), "8.00");
}

// The control opens on the shown cell and writes back into the stored cell
// behind it: past a hidden column, in the row a sort brought there, and in
// the row shown after a folded node.
TEST_F(EditControlTest, ControlsWriteBackIntoTheStoredCellBehindTheShownOne) {
  const struct Arrangement {
    const char* name;
    std::function<void(TVudUvizidIzed&)> arrange;
    int realCol, realRow;  // where the shown cell (1, 2) is stored, all rows shown
  } arrangements[] = {
      {"a hidden column", [](TVudUvizidIzed& g) { g.HideColumn(1); }, 2, 2},
      {"a sort", [](TVudUvizidIzed& g) { g.SortByColumn(4); }, 1, 2},
      {"a folded node", [](TVudUvizidIzed& g) { g.AddNode(1, 3), g.ContractNode(1); }, 1, 4},
  };
  const struct Kind {
    TEditorType type;
    std::function<void(TGridEditControls&)> edit;
    const char* written;
  } kinds[] = {
      {edSpinEdit, [](TGridEditControls& c) { c.Spin()->SetValue(8); }, "8"},
      {edUniEdit, [](TGridEditControls& c) { c.UniEdit()->SetText(WideString(u"new")); }, "new"},
      {edUnitEditBtn, [](TGridEditControls& c) { c.UnitEditBtn()->SetText("8"); }, "8mm"},
  };
  for (const Arrangement& a : arrangements) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(::testing::Message() << a.name << ", type " << k.type);
      TForm host{nullptr};
      host.SetBounds(0, 0, 500, 400);
      TVudUvizidIzed g(&host);
      g.SetParent(&host);
      g.SetBounds(0, 0, 460, 360);
      g.SetColCount(5);
      g.SetRowCount(6);
      g.SetOptions(g.Options() | goEditing);
      for (int r = 1; r < 6; ++r) {
        for (int c = 1; c < 4; ++c) g.SetCellEx(c, r, IntToStr(c) + "mm");
        g.SetCellEx(4, r, IntToStr(10 - r));  // sorts the rows upside down
      }
      g.OnGetEditorType = [&](TObject*, int, int, TEditorType& type) { type = k.type; };
      host.Show();
      g.SetFocus();
      a.arrange(g);
      g.SetCol(1);
      g.SetRow(2);
      const AnsiString key = g.GetCellEx(4, 2);
      harness::PressKey(&g, Qt::Key_F2);
      harness::ProcessEvents();
      ASSERT_NE(g.EditControls().active, nullptr);
      const AnsiString stored = IntToStr(a.realCol);
      if (k.type != edSpinEdit) {
        EXPECT_EQ(g.EditControls().active->Text(), k.type == edUnitEditBtn ? stored : stored + "mm");
      }
      k.edit(g.EditControls());
      g.HideInplaceEdit();
      g.UnHideColumnsAll();
      g.ExpandAll();
      for (int r = 1; r < 6; ++r) {
        for (int c = 1; c < 4; ++c) {
          const bool edited = c == a.realCol && r == a.realRow;
          EXPECT_EQ(WideToUtf8(g.GetWideCells(c, r)), edited ? AnsiString(k.written) : IntToStr(c) + "mm")
              << c << ", " << r;
        }
      }
      EXPECT_EQ(g.GetCellEx(4, a.realRow), key) << "the edit stays in the row it was made in";
    }
  }
}

// Moved away from, by the application as well, an open control closes on
// the cell it was opened on and writes its value back there; moving onto a
// read-only cell switches editing off.
TEST_F(EditControlTest, MovingAwayClosesTheControlIntoItsOwnCell) {
  grid->OnCanEditCell = [](TObject*, int row, int col, bool& canEdit) { canEdit = !(col == 2 && row == 1); };
  for (int target : {2, 3}) {
    SCOPED_TRACE(::testing::Message() << "to column " << target);
    grid->SetCellEx(target, 1, "other");
    Open(edSpinEdit, "5");
    Controls().Spin()->SetValue(8);
    grid->SetCol(target);
    EXPECT_EQ(grid->Col(), target);
    EXPECT_FALSE(Controls().Spin()->Visible());
    grid->HideInplaceEdit();
    EXPECT_EQ(grid->GetCellEx(1, 1), "8");
    EXPECT_EQ(grid->GetCellEx(target, 1), "other");
    EXPECT_EQ(static_cast<bool>(grid->Options() & goEditing), target == 3);
  }
}

// The control's validation may take the focus away (to ask the user):
// while the control hides, that is no exit from the grid and no loss of
// its focus; afterwards both are.
TEST_F(EditControlTest, HidingAControlIsNoExitFromTheGrid) {
  int exits = 0;
  grid->OnExit = [&](TObject*) { ++exits; };
  LRESULT killed = -1;
  grid->OnCellValidate = [&](TObject*, int, int, AnsiString&, bool&) {
    grid->Perform(CM_EXIT);
    killed = grid->Perform(WM_KILLFOCUS);
  };
  Open(edSpinEdit, "5");
  Controls().Spin()->SetValue(8);
  exits = 0;
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 1), "8");
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(killed, 1);
  grid->Perform(CM_EXIT);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(grid->Perform(WM_KILLFOCUS), 0);
}

// A click on the grid while a control is open leaves what was typed into
// it to be validated when it closes.
TEST_F(EditControlTest, AClickLetsNoTypedValueSkipItsValidation) {
  std::vector<AnsiString> validated;
  grid->OnCellValidate = [&](TObject*, int, int, AnsiString& value, bool&) { validated.push_back(value); };
  Open(edSpinEdit, "5");
  Controls().Spin()->SetValue(8);
  static_cast<TControl*>(grid)->Click();  // as a mouse-up on the grid does
  grid->HideInplaceEdit();
  EXPECT_EQ(validated, std::vector<AnsiString>{"8"});
}

// The cell under an open control is framed in the grid lines' colour, as
// under the text editor.
TEST_F(EditControlTest, TheCellUnderAControlIsFramedInTheGridLineColour) {
  grid->SetGridLineColor(clRed);
  const TRect r = grid->CellRect(1, 1);
  Open(edSpinEdit, "5");
  grid->Repaint();
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), r.Left, (r.Top + r.Bottom) / 2), clRed);
  grid->HideInplaceEdit();
  grid->Repaint();
  EXPECT_NE(harness::PixelAt(grid->BackingImage(), r.Left, (r.Top + r.Bottom) / 2), clRed);
}

// The frame is the open editor's: once an edit has ended, by any editor or
// by a kind that shows none, the current cell is painted as before.
TEST_F(EditControlTest, NoFrameStaysOnTheCurrentCellOnceItsEditEnds) {
  grid->SetGridLineColor(clRed);
  const TRect r = grid->CellRect(1, 1);
  const struct {
    TEditorType type;
    const char* typed;
  } cases[] = {{edSpinEdit, ""}, {edNormal, "a"}, {edNumeric, "1"}, {edDataCheckBox, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type);
    Open(c.type, "5");
    harness::TypeText(grid, c.typed);
    harness::PressKey(grid, Qt::Key_Return);
    harness::ProcessEvents();
    ASSERT_FALSE(grid->EditorMode());
    grid->Repaint();
    EXPECT_NE(harness::PixelAt(grid->BackingImage(), r.Left, (r.Top + r.Bottom) / 2), clRed);
  }
}

TEST_F(EditControlTest, UnitCellSplitsIntoValueAndUnitAndJoinsThemBack) {
  Open(edUnitEditBtn, "12mm");
  TGridUnitEditBtn* unit = Controls().UnitEditBtn();
  EXPECT_EQ(unit->Text(), "12");
  EXPECT_EQ(unit->UnitID(), "mm");
  unit->SetText("13");
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 1), "13mm");
}

// Enter validates the value with its unit, as the cell will hold it; what
// comes back from the cell (refused or changed by the validation) is split
// into value and unit again, so that writing it back keeps one unit.
TEST_F(EditControlTest, TheUnitEditorValidatesAndReloadsTheWholeCellText) {
  std::vector<AnsiString> validated;
  grid->OnCellValidate = [&](TObject*, int, int, AnsiString& value, bool& valid) {
    validated.push_back(value);
    valid = value != "66mm";
    if (value == "34mm") value = "30mm";
  };
  TGridUnitEditBtn* unit = Controls().UnitEditBtn();
  const auto enter = [&](const char* typed) {
    if (typed) {
      harness::PressKey(unit, Qt::Key_A, Qt::ControlModifier);
      harness::TypeText(unit, typed);
    }
    harness::PressKey(unit, Qt::Key_Return);
    harness::ProcessEvents();
  };

  Open(edUnitEditBtn, "12mm");
  enter("66");
  EXPECT_TRUE(unit->Visible()) << "a refused value keeps the editor open";
  EXPECT_EQ(unit->Text(), "12");
  EXPECT_EQ(unit->UnitID(), "mm");
  enter(nullptr);
  EXPECT_FALSE(unit->Visible());
  EXPECT_EQ(grid->GetCellEx(1, 1), "12mm");

  Open(edUnitEditBtn, "12mm");
  enter("34");
  EXPECT_FALSE(unit->Visible());
  EXPECT_EQ(grid->GetCellEx(1, 1), "30mm") << "the validation's value is kept";
  EXPECT_EQ(validated, (std::vector<AnsiString>{"66mm", "34mm"}));
}

TEST_F(EditControlTest, NoneKindNeverEdits) {
  Open(edNone, "fixed text");
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(Controls().active, nullptr);
  harness::TypeText(grid, "x");
  harness::PressKey(grid, Qt::Key_Return);
  harness::ProcessEvents();
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->GetCellEx(1, 1), "fixed text");
}

TEST_F(EditControlTest, TextKindsGetTheTextEditorOfThatKind) {
  Open(edPassword, "secret");
  ASSERT_TRUE(grid->EditorMode());
  auto* editor = dynamic_cast<TZurInplaceEdit*>(grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditorType(), edPassword);
  EXPECT_EQ(Controls().active, nullptr);
}

// Text that does not convert opens the editor on the kind's fallback; it
// never throws out of the key handler that started editing.
TEST_F(EditControlTest, UnconvertibleSpinAndDateCellsOpenOnTheFallback) {
  Open(edSpinEdit, "abc");
  ASSERT_EQ(Controls().active, Controls().Spin());
  EXPECT_EQ(Controls().Spin()->Value(), 0);
  grid->HideInplaceEdit();

  Open(edFloatSpinEdit, "1.2.3");
  ASSERT_EQ(Controls().active, Controls().Spin());
  EXPECT_EQ(Controls().Spin()->FloatValue(), 0.0);
  grid->HideInplaceEdit();

  const double before = Now();
  Open(edDateSpinEdit, "x");
  ASSERT_EQ(Controls().active, Controls().Spin());
  EXPECT_EQ(static_cast<int>(Controls().Spin()->DateValue()), static_cast<int>(before));
  grid->HideInplaceEdit();

  Open(edDateEdit, "not a date");
  ASSERT_EQ(Controls().active, Controls().DatePicker());
  EXPECT_EQ(static_cast<int>(Controls().DatePicker()->Date()), static_cast<int>(before));
}

// The date spin writes its date as the grid writes dates: day 0 and
// earlier are an empty cell when the grid shows no null dates.
TEST_F(EditControlTest, DateSpinWritesNullDatesAsTheGridShowsThem) {
  const AnsiString dayZero = DateToStr(0), before = DateToStr(-1), later = DateToStr(44000);
  const struct {
    bool showNullDates;
    AnsiString typed, written;
  } cases[] = {{true, dayZero, dayZero}, {false, dayZero, ""}, {false, before, ""}, {false, later, later}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.typed << " showing null dates " << c.showNullDates);
    grid->SetShowNullDates(c.showNullDates);
    Open(edDateSpinEdit, "1/2/2021");
    ASSERT_EQ(Controls().active, Controls().Spin());
    Controls().Spin()->SetText(c.typed);
    grid->HideInplaceEdit();
    EXPECT_EQ(grid->GetCellEx(1, 1), c.written);
  }
}

TEST_F(EditControlTest, ComboListWithoutTheCellTextTakesTheComboSelectionOrTheFirstItem) {
  for (const char* item : {"red", "green", "blue"}) grid->AddComboString(item);
  std::vector<std::pair<int, AnsiString>> changes;
  grid->OnComboChange = [&](TObject*, int, int, int index, AnsiString text) { changes.emplace_back(index, text); };

  Open(edComboList, "green");
  EXPECT_EQ(Controls().Combo()->ItemIndex(), 1);
  EXPECT_TRUE(changes.empty());
  grid->HideInplaceEdit();

  Open(edComboList, "purple");
  EXPECT_EQ(Controls().Combo()->ItemIndex(), 0);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(0, AnsiString("red")));
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 1), "red");

  ASSERT_TRUE(grid->SetComboSelectionString("blue"));
  Open(edComboList, "purple");
  EXPECT_EQ(Controls().Combo()->ItemIndex(), 2);
  EXPECT_EQ(changes.size(), 1u) << "only the fall-back to item 0 is reported";
}

// DirectComboDrop drops a combo's list as it opens; DirectDateDrop the
// date picker's calendar, which a time picker does not have.
TEST_F(EditControlTest, DirectDropsOpenTheListAsTheEditorOpens) {
  grid->AddComboString("a");
  const struct {
    TEditorType type;
    bool direct;
    bool dropped;
  } cases[] = {{edComboEdit, false, false}, {edComboEdit, true, true}, {edComboList, true, true},
               {edDateEdit, false, false}, {edDateEdit, true, true}, {edTimeEdit, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " direct " << c.direct);
    grid->MouseActions()->DirectComboDrop = c.direct;
    grid->MouseActions()->DirectDateDrop = c.direct;
    const bool combo = c.type == edComboEdit || c.type == edComboList;
    Open(c.type, combo ? "a" : "");
    EXPECT_EQ(combo ? Controls().Combo()->DroppedDown() : Controls().DatePicker()->DroppedDown(), c.dropped);
    grid->HideInplaceEdit();
    harness::ProcessEvents();
    EXPECT_FALSE(combo ? Controls().Combo()->DroppedDown() : Controls().DatePicker()->DroppedDown()) << "closed";
  }
}

// AutoComboDropSize fits the list to the cell's items for that edit only:
// the combo's own DropWidth is kept and comes back once it is off.
TEST_F(EditControlTest, AutoSizedComboListsLeaveTheCombosDropWidthAsSet) {
  grid->AddComboString("a");
  TGridCombo* combo = Controls().Combo();
  combo->SetDropWidth(300);
  const QWidget* list = combo->ComboBox()->view();

  grid->Navigation()->AutoComboDropSize = true;
  Open(edComboEdit, "a");
  EXPECT_LT(list->minimumWidth(), 300) << "sized to the short item";
  EXPECT_EQ(combo->DropWidth(), 300);
  grid->HideInplaceEdit();

  grid->Navigation()->AutoComboDropSize = false;
  Open(edComboEdit, "a");
  EXPECT_EQ(list->minimumWidth(), 300);
  grid->HideInplaceEdit();
}

TEST_F(EditControlTest, EnterWritesTheTypedComboTextBack) {
  Open(edComboEdit, "old");
  TGridCombo* combo = Controls().Combo();
  harness::PressKey(combo, Qt::Key_A, Qt::ControlModifier);
  harness::TypeText(combo, "new");
  harness::PressKey(combo, Qt::Key_Return);
  harness::ProcessEvents();
  EXPECT_FALSE(combo->Visible());
  EXPECT_EQ(grid->GetCellEx(1, 1), "new");
}

TEST_F(EditControlTest, EndLeavesAnEditableComboWithoutMovingTheGrid) {
  Open(edComboEdit, "old");
  harness::PressKey(Controls().Combo(), Qt::Key_End);
  harness::ProcessEvents();
  EXPECT_FALSE(Controls().Combo()->Visible());
  EXPECT_EQ(grid->Col(), 1);
}

TEST_F(EditControlTest, CustomCellsEditThroughTheEditLink) {
  Open(edCustom, "abc");
  EXPECT_EQ(Controls().active, nullptr) << "without an edit link nothing shows";
  EXPECT_FALSE(grid->EditorMode());
  grid->HideInplaceEdit();

  editortesting::TEditBoxLink link(nullptr);
  grid->SetEditLink(&link);
  Open(edCustom, "abc");
  ASSERT_NE(link.edit, nullptr);
  EXPECT_EQ(Controls().active, link.edit);
  EXPECT_TRUE(link.edit->Focused());
  EXPECT_EQ(link.edit->Text(), "abc");
  harness::TypeText(link.edit, "d");
  harness::PressKey(link.edit, Qt::Key_Return);
  harness::ProcessEvents();
  EXPECT_EQ(grid->GetCellEx(1, 1), "abcd");
  EXPECT_FALSE(link.edit->Visible());
  grid->SetEditLink(nullptr);
}

TEST_F(EditControlTest, ComboListOperations) {
  grid->AddComboString("a");
  grid->AddComboStringObject("b", grid);
  EXPECT_EQ(grid->GetComboCount(), 2);
  EXPECT_EQ(Controls().Combo()->Items()->Objects(1), grid);
  EXPECT_FALSE(grid->RemoveComboString("z"));
  EXPECT_TRUE(grid->RemoveComboString("a"));
  EXPECT_FALSE(grid->SetComboSelectionString("a"));
  EXPECT_EQ(Controls().comboSelection, -1);
  grid->ClearComboString();
  EXPECT_EQ(grid->GetComboCount(), 0);
}

TEST_F(EditControlTest, TypedTextCompletesFromTheItemsIgnoringCase) {
  grid->Props().Lookup = true;
  grid->AddComboString("Abc");
  grid->AddComboString("abd");
  Open(edComboEdit, "");
  QLineEdit* line = Controls().Combo()->ComboBox()->lineEdit();
  ASSERT_NE(line, nullptr);
  harness::TypeText(Controls().Combo(), "ab");
  EXPECT_EQ(line->text().toStdString(), "abc");
  EXPECT_EQ(line->selectionStart(), 2);
  EXPECT_EQ(line->selectedText().size(), 1);
  harness::PressKey(Controls().Combo(), Qt::Key_Backspace);
  EXPECT_EQ(line->text().toStdString(), "ab") << "Backspace removes the completion without completing again";
}

// Text behind the caret is never completed away; an item completes the
// typed text with at most 255 of its characters.
TEST_F(EditControlTest, CompletionKeepsTheTextBehindTheCaretAndTakesAtMost255Characters) {
  grid->Props().Lookup = true;
  grid->AddComboString("abc");
  Open(edComboEdit, "xyz");
  QLineEdit* line = Controls().Combo()->ComboBox()->lineEdit();
  ASSERT_NE(line, nullptr);
  line->setCursorPosition(0);
  harness::TypeText(Controls().Combo(), "a");
  EXPECT_EQ(line->text().toStdString(), "axyz");
  grid->HideInplaceEdit();

  grid->ClearComboString();
  grid->AddComboString("q" + AnsiString(300, 'r'));
  Open(edComboEdit, "");
  harness::TypeText(Controls().Combo(), "q");
  EXPECT_EQ(line->text().toStdString(), "q" + AnsiString(255, 'r'));
}

TEST_F(EditControlTest, EnterInAComboIsReportedByOnReturnKey) {
  int returns = 0;
  Controls().Combo()->OnReturnKey = [&](TObject* sender) {
    EXPECT_EQ(sender, Controls().Combo());
    ++returns;
  };
  Open(edComboEdit, "old");
  harness::TypeText(Controls().Combo(), "x");
  EXPECT_EQ(returns, 0);
  harness::PressKey(Controls().Combo(), Qt::Key_Return);
  harness::ProcessEvents();
  EXPECT_EQ(returns, 1);
  EXPECT_FALSE(Controls().Combo()->Visible());
}

TEST_F(EditControlTest, TypedTextCompletesFromTheLookupItems) {
  grid->Props().Lookup = true;
  grid->LookupItems()->Add("Apple");
  Open(edComboEdit, "");
  harness::TypeText(Controls().Combo(), "ap");
  EXPECT_EQ(Controls().Combo()->ComboBox()->lineEdit()->text().toStdString(), "apple");
}

TEST_F(EditControlTest, LookupHistoryKeepsTypedValuesWhenTheEditorIsLeft) {
  grid->Props().LookupHistory = true;
  grid->AddComboString("one");
  Open(edComboEdit, "");
  harness::TypeText(Controls().Combo(), "two");
  grid->SetFocus();
  harness::ProcessEvents();
  EXPECT_EQ(grid->GetComboCount(), 2);
  EXPECT_EQ(grid->GetCellEx(1, 1), "two");
  Open(edComboEdit, "");
  grid->SetFocus();
  harness::ProcessEvents();
  EXPECT_EQ(grid->GetComboCount(), 2) << "an empty text is no item";
}

// The Unicode combo edits the cell's wide text: Escape brings that text
// back, not the encoded form the cell stores, and Enter validates it as
// wide text, a refused value keeping the combo open on the cell's text.
TEST_F(EditControlTest, TheUnicodeComboCancelsAndValidatesTheCellsWideText) {
  editorType = edUniComboEdit;
  const WideString start = u"\u00f1u";
  grid->SetWideCells(1, 1, start);
  std::vector<WideString> validatedWide;
  int validatedPlain = 0;
  grid->OnCellValidateWide = [&](TObject*, int, int, WideString& value, bool& valid) {
    validatedWide.push_back(value);
    valid = value != u"bad";
  };
  grid->OnCellValidate = [&](TObject*, int, int, AnsiString&, bool&) { ++validatedPlain; };
  grid->SetCol(1);
  grid->SetRow(1);
  TGridUniCombo* combo = Controls().UniCombo();
  QLineEdit* line = combo->ComboBox()->lineEdit();
  const auto openAtTheEnd = [&] {
    harness::PressKey(grid, Qt::Key_F2);
    harness::ProcessEvents();
    ASSERT_EQ(Controls().active, combo);
    line->end(false);
  };

  openAtTheEnd();
  harness::TypeText(combo, "x");
  harness::PressKey(combo, Qt::Key_Escape);
  harness::ProcessEvents();
  EXPECT_FALSE(combo->Visible());
  EXPECT_EQ(combo->Text(), start);
  EXPECT_EQ(grid->GetWideCells(1, 1), start);

  openAtTheEnd();
  harness::TypeText(combo, "z");
  harness::PressKey(combo, Qt::Key_Return);
  harness::ProcessEvents();
  EXPECT_FALSE(combo->Visible());
  EXPECT_EQ(grid->GetWideCells(1, 1), WideString(u"\u00f1uz"));
  EXPECT_EQ(validatedWide, std::vector<WideString>{u"\u00f1uz"});
  EXPECT_EQ(validatedPlain, 0);

  openAtTheEnd();
  line->selectAll();
  harness::TypeText(combo, "bad");
  harness::PressKey(combo, Qt::Key_Return);
  harness::ProcessEvents();
  EXPECT_TRUE(combo->Visible()) << "a refused value keeps the combo open";
  EXPECT_EQ(combo->Text(), WideString(u"\u00f1uz"));
  EXPECT_EQ(line->cursorPosition(), 3);
  EXPECT_EQ(grid->GetWideCells(1, 1), WideString(u"\u00f1uz"));
  grid->HideInplaceEdit();
}

void Wheel(TControl* control, int delta) {
  QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(control->Widget(), &event);
}

TEST_F(EditControlTest, WheelStepsThroughTheItemsAndReportsEveryNotch) {
  for (const char* item : {"a", "b"}) grid->AddComboString(item);
  std::vector<int> changes;
  grid->OnComboChange = [&](TObject*, int, int, int index, AnsiString) { changes.push_back(index); };
  int objectChanges = 0;
  grid->OnComboObjectChange = [&](TObject*, int, int, int, AnsiString, TObject*) { ++objectChanges; };
  Open(edComboList, "a");
  TGridCombo* combo = Controls().Combo();
  Wheel(combo, 120);
  EXPECT_EQ(combo->ItemIndex(), 0) << "away from the user on item 0";
  Wheel(combo, -120);
  Wheel(combo, -120);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(objectChanges, 3);
}

TEST_F(EditControlTest, WheelOverAComboWithoutItemsNamesNoItem) {
  std::vector<int> changes;
  grid->OnComboChange = [&](TObject*, int, int, int index, AnsiString) { changes.push_back(index); };
  Open(edComboEdit, "typed");
  TGridCombo* combo = Controls().Combo();
  ASSERT_EQ(combo->Items()->Count(), 0);
  Wheel(combo, 120);
  Wheel(combo, -120);
  EXPECT_EQ(changes, (std::vector<int>{-1, -1}));
  EXPECT_EQ(combo->Text(), "typed");
}

// The double click that opens an editable combo puts its caret under the
// pointer, as it does in the text editor.
TEST_F(EditControlTest, ADoubleClickOpensTheComboWithTheCaretUnderThePointer) {
  editorType = edComboEdit;
  grid->SetCellEx(1, 1, "abcdefgh");
  const TRect cell = grid->CellRect(1, 1);
  const TPoint p{cell.Left + grid->Canvas()->TextWidth("abcd") + 2, (cell.Top + cell.Bottom) / 2};
  SetCursorPos(grid->ClientToScreen(p));
  harness::DoubleClickAt(grid, p.X, p.Y);
  harness::ProcessEvents();
  ASSERT_EQ(Controls().active, Controls().Combo());
  const QLineEdit* line = Controls().Combo()->ComboBox()->lineEdit();
  EXPECT_GT(line->cursorPosition(), 2);
  EXPECT_LT(line->cursorPosition(), 6);
  EXPECT_FALSE(line->hasSelectedText());
}

TEST_F(EditControlTest, RightInADropDownListMovesTheGridAfterEndingTheEdit) {
  grid->AddComboString("a");
  Open(edComboList, "a");
  ASSERT_EQ(Controls().active, Controls().Combo());
  harness::PressKey(Controls().Combo(), Qt::Key_Right);
  harness::ProcessEvents();
  EXPECT_FALSE(Controls().Combo()->Visible());
  EXPECT_EQ(grid->Col(), 2);
}

// Home, which the check box and the button have no use for, stays with
// them: the grid's current cell does not move away from under the editor.
TEST_F(EditControlTest, KeysAnEditorControlLeavesAloneDoNotMoveTheGrid) {
  grid->OnGetEditorType = [this](TObject*, int col, int row, TEditorType& type) {
    if (col == 2 && row == 1) type = editorType;
  };
  for (const TEditorType type : {edCheckBox, edButton}) {
    SCOPED_TRACE(::testing::Message() << "editor type " << type);
    editorType = type;
    grid->SetCol(2);
    grid->SetRow(1);
    harness::PressKey(grid, Qt::Key_F2);
    TWinControl* editor = Controls().active;
    ASSERT_NE(editor, nullptr);
    harness::PressKey(editor, Qt::Key_Home);
    harness::ProcessEvents();
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_TRUE(editor->Visible());
    grid->HideInplaceEdit();
  }
}

TEST_F(EditControlTest, EscapeInTheSpinRestoresTheTextOfTheStart) {
  Open(edSpinEdit, "5");
  Controls().Spin()->SetValue(9);
  harness::PressKey(Controls().Spin(), Qt::Key_Escape);
  harness::ProcessEvents();
  EXPECT_FALSE(Controls().Spin()->Visible());
  EXPECT_EQ(grid->GetCellEx(1, 1), "5");
}

// Escape gives the cell back the text it had when editing began, also one
// that the spin or the picker cannot hold as its value.
TEST_F(EditControlTest, EscapeLeavesTheCellAsItWas) {
  const struct {
    TEditorType type;
    const char* cell;
  } cases[] = {{edSpinEdit, "abc"},          {edSpinEdit, "007"},        {edFloatSpinEdit, "1,234.50"},
               {edFloatSpinEdit, "n/a"},     {edTimeSpinEdit, "late"},   {edDateSpinEdit, "soon"},
               {edDateEdit, "someday"},      {edTimeEdit, "teatime"}};
  int validations = 0;
  grid->OnCellValidate = [&](TObject*, int, int, AnsiString&, bool&) { ++validations; };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.cell);
    Open(c.type, c.cell);
    TWinControl* editor = Controls().active;
    ASSERT_NE(editor, nullptr);
    harness::PressKey(editor, Qt::Key_Escape);
    harness::ProcessEvents();
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ(grid->GetCellEx(1, 1), c.cell);
  }
  EXPECT_EQ(validations, 0) << "nothing changed, nothing to validate";
}

TEST_F(EditControlTest, SpinPageKeysStayWithinTheLimits) {
  int clicks = 0;
  grid->OnSpinClick = [&](TObject*, int, int, int, bool up) { clicks += up ? 100 : 1; };
  Open(edSpinEdit, "100");
  TGridSpin* spin = Controls().Spin();
  harness::PressKey(spin, Qt::Key_PageUp);
  EXPECT_EQ(spin->Value(), 100) << "MaxValue - Increment + 1 and beyond stay";
  harness::PressKey(spin, Qt::Key_PageDown);
  EXPECT_EQ(spin->Value(), 99);
  harness::PressKey(spin, Qt::Key_End);
  EXPECT_EQ(spin->Value(), 0);
  EXPECT_EQ(clicks, 3);
}

TEST_F(EditControlTest, NumericEditWithButtonRefusesASecondMinus) {
  Open(edNumericEditBtn, "");
  TGridEditBtn* edit = Controls().EditBtn();
  harness::TypeText(edit, "-1-a");
  EXPECT_EQ(edit->Text(), "-1");
  EXPECT_EQ(services->beeps, 2);
}

// The float edit with a button takes one decimal separator of the locale,
// never its thousand separator, and a ',' or '.' that is neither of them.
TEST_F(EditControlTest, FloatEditWithButtonTakesTheLocalesSeparators) {
  const TFormatSettings saved = FormatSettings;
  const struct {
    char decimal, thousand;
    const char* typed;
    const char* shown;
  } cases[] = {{'.', ',', "1.2.3,4x", "1.234"}, {',', '.', "1,2,3.4", "1,234"}, {',', ' ', "1.5 2,5", "1.52,5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FormatSettings.DecimalSeparator = c.decimal;
    FormatSettings.ThousandSeparator = c.thousand;
    Open(edFloatEditBtn, "");
    harness::TypeText(Controls().EditBtn(), c.typed);
    EXPECT_EQ(Controls().EditBtn()->Text(), c.shown);
    grid->HideInplaceEdit();
  }
  FormatSettings = saved;
}

TEST_F(EditControlTest, EnterInTheMemoBreaksTheLine) {
  Open(edUniMemo, "a");
  TGridUniMemo* memo = Controls().UniMemo();
  harness::PressKey(memo, Qt::Key_End);
  harness::PressKey(memo, Qt::Key_Return);
  harness::TypeText(memo, "b");
  EXPECT_TRUE(memo->Visible());
  harness::PressKey(memo, Qt::Key_Escape);
  harness::ProcessEvents();
  EXPECT_FALSE(memo->Visible());
}

TEST_F(EditControlTest, TheCharacterThatStartsEditingArrivesInTheControl) {
  editorType = edSpinEdit;
  grid->SetCellEx(1, 1, "");
  grid->SetCol(1);
  grid->SetRow(1);
  harness::TypeText(grid, "7");
  harness::ProcessEvents();
  ASSERT_EQ(Controls().active, Controls().Spin());
  EXPECT_EQ(Controls().Spin()->Value(), 7);
}

// The grid's OnKeyPress may change or swallow the character before it
// opens the editor: the control gets what the handler left.
TEST_F(EditControlTest, TheCharacterOnKeyPressLeavesStartsTheControl) {
  editorType = edEditBtn;
  grid->SetCol(1);
  grid->SetRow(1);
  grid->OnKeyPress = [](TObject*, char& key) { key = static_cast<char>(std::toupper(static_cast<unsigned char>(key))); };
  harness::TypeText(grid, "a");
  harness::ProcessEvents();
  ASSERT_EQ(Controls().active, Controls().EditBtn());
  EXPECT_EQ(Controls().EditBtn()->Text(), "A");
}

TEST_F(EditControlTest, ShowCellEditStartsEditingAsF2Does) {
  editorType = edSpinEdit;
  grid->SetCol(1);
  grid->SetRow(1);
  grid->ShowCellEdit();
  harness::ProcessEvents();
  EXPECT_EQ(Controls().active, Controls().Spin());
  EXPECT_TRUE(Controls().Spin()->Visible());
}

TEST_F(EditControlTest, RestoreCacheWritesBackTheTextOfTheStart) {
  Open(edSpinEdit, "5");
  grid->SetCellEx(1, 1, "changed");
  grid->RestoreCache();
  EXPECT_EQ(grid->GetCellEx(1, 1), "5");
}

TEST_F(EditControlTest, ReadOnlyFixedAndMergedCellsAreJudgedForEditing) {
  EXPECT_TRUE(grid->IsEditable(1, 1));
  grid->OnCanEditCell = [](TObject*, int row, int col, bool& canEdit) { canEdit = !(col == 2 && row == 2); };
  EXPECT_FALSE(grid->IsEditable(2, 2));
  EXPECT_FALSE(grid->IsEditable(0, 1)) << "fixed column";
  grid->MergeCells(1, 3, 3, 1);
  grid->OnCanEditCell = [](TObject*, int row, int col, bool& canEdit) { canEdit = !(col == 1 && row == 3); };
  EXPECT_FALSE(grid->IsEditable(3, 3)) << "a covered cell is judged by its base cell";
  grid->SetOptions(grid->Options() & ~goEditing);
  EXPECT_FALSE(grid->IsEditable(1, 1));
}

TEST_F(EditControlTest, FooterRowsAndRightColumnsAreFixed) {
  EXPECT_FALSE(grid->IsFixed(4, 4));
  grid->SetFixedFooters(1);
  EXPECT_TRUE(grid->IsFixed(2, 4));
  EXPECT_FALSE(grid->IsFixed(2, 3));
  grid->SetFixedRightCols(1);
  EXPECT_TRUE(grid->IsFixed(4, 2));
}

TEST_F(EditControlTest, PickerChangesReachTheGridsDateTimeEvent) {
  std::vector<TDateTime> changes;
  grid->OnDateTimeChange = [&](TObject*, int col, int row, TDateTime value) {
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    changes.push_back(value);
  };
  Open(edDateEditUpDown, "3/4/2021");
  TGridDatePicker* picker = Controls().DatePicker();
  ASSERT_EQ(Controls().active, picker);
  EXPECT_TRUE(changes.empty()) << "filling the picker is no change";
  harness::PressKey(picker, Qt::Key_Up);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NE(static_cast<double>(changes[0]), static_cast<double>(EncodeDate(2021, 3, 4)));
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 1), DateToStr(changes[0]));
}

// Any window may send the grid a notification, with or without its record:
// one without tells of no change and is passed on.
TEST_F(EditControlTest, ANotificationWithoutItsRecordIsNoDateChange) {
  int changes = 0;
  grid->OnDateTimeChange = [&](TObject*, int, int, TDateTime) { ++changes; };
  Open(edDateEditUpDown, "3/4/2021");
  grid->Perform(WM_NOTIFY, 0, 0);
  Controls().DatePicker()->Perform(CN_NOTIFY, 0, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(Controls().DatePicker()->CalendarDropped());
}

TEST_F(EditControlTest, UncheckedDatePickerWritesAnEmptyCell) {
  Open(edDateEdit, "3/4/2021");
  TGridDatePicker* picker = Controls().DatePicker();
  picker->SetShowCheckbox(true);
  picker->SetChecked(false);
  grid->HideInplaceEdit();
  EXPECT_EQ(grid->GetCellEx(1, 1), "");
}

}  // namespace

