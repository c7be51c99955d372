// An editor of each kind opened on a grid of a window the window manager
// has activated (run by the editor_real_display test under xvfb-run): F2
// opens it, the keyboard types into it, and the key that ends the edit
// writes the value back into the cell.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>
#include <functional>

#include "framework/testing/harness.h"
#include "grid/gridcombo.h"
#include "grid/gridunieditors.h"
#include "grid/richtext.h"
#include "tests/controls/spintesting.h"
#include "tests/grid/editortesting.h"
#include "tests/grid/realdisplaygrid.h"

namespace {

// One row of the table the loop walks: the kind the OnGetEditorType handler hands out, the text
// put into cell (1, 1) before F2, the keystrokes, and the text the cell must hold afterwards.
struct EditorCase {
  TEditorType type;
  const char* cell;
  // Types into the open editor and ends the edit.
  std::function<void(TWinControl* editor)> input;
  // Compared as UTF-8; for the rich-text case only the plain text of the stored value is compared.
  const char* written;
};

// A rich-text cell stores mark-up, so its value is loaded into a throwaway QTextDocument and only
// its plain text is compared.
AnsiString PlainOfRichText(const AnsiString& rtf) {
  QTextDocument document;
  RichTextToDocument(rtf, document);
  return document.toPlainText().toStdString();
}

void Type(TWinControl* editor, const char* text) { harness::TypeText(editor, text); }
void Key(TWinControl* editor, int key) { harness::PressKey(editor, key); }

// Replaces the whole text and ends the edit with Enter.
std::function<void(TWinControl*)> Retype(const char* text) {
  // Captures only the char pointer; each caller passes a string literal, which lives for the whole
  // program.
  return [text](TWinControl* editor) {
    // Ctrl+A selects all first, so the typed text replaces the old value instead of being inserted
    // into it.
    harness::PressKey(editor, Qt::Key_A, Qt::ControlModifier);
    Type(editor, text);
    Key(editor, Qt::Key_Return);
  };
}

TEST_F(RealDisplay, EveryEditorKindIsTypedIntoAndWrittenBack) {
  grid->SetColCount(3);
  grid->SetRowCount(4);
  grid->SetColWidths(1, 200);
  grid->SetOptions(grid->Options() | goEditing);
  for (const char* item : {"apple", "banana"}) grid->AddComboString(item);
  // Created on the stack here, so the link is unhooked from the grid at the end of the test,
  // before it goes out of scope.
  editortesting::TEditBoxLink link(nullptr);
  grid->SetEditLink(&link);
  TEditorType type = edNormal;
  // The handler reads `type` by reference, so setting `type` before each F2 picks that round's
  // editor kind without reinstalling the handler.
  grid->OnGetEditorType = [&](TObject*, int, int, TEditorType& editor) { editor = type; };
  // An ellipsis press sets the value to "clicked"; the edButton case checks that the button's text
  // became exactly this.
  grid->OnEllipsClick = [](TObject*, int, int, AnsiString& value) { value = "clicked"; };
  // Focus needs a window the window manager has activated; without it, the Focused wait below
  // would time out.
  ASSERT_TRUE(ShowActivated());

  // The expected values show what each editor does to its input: 2.5 becomes 2.50, -12x becomes
  // -12, 3.5a becomes 3.5, 34 keeps the cell's unit as 34mm, and Up on 3/4/2021 gives 4/4/2021.
  const EditorCase cases[] = {
      {edSpinEdit, "5", Retype("42"), "42"},
      {edFloatSpinEdit, "1.00", Retype("2.5"), "2.50"},
      {edTimeSpinEdit, "10:15", Retype("11:30"), "11:30"},
      {edDateSpinEdit, "3/4/2021", Retype("5/6/2022"), "5/6/2022"},
      {edComboEdit, "", Retype("cherry"), "cherry"},
      {edComboList, "apple", [](TWinControl* e) { Type(e, "b"); Key(e, Qt::Key_Return); }, "banana"},
      {edEditBtn, "old", Retype("new"), "new"},
      {edNumericEditBtn, "1", Retype("-12x"), "-12"},
      {edFloatEditBtn, "1", Retype("3.5a"), "3.5"},
      {edUnitEditBtn, "12mm", Retype("34"), "34mm"},
      {edDateEditUpDown, "3/4/2021", [](TWinControl* e) { Key(e, Qt::Key_Up); Key(e, Qt::Key_Return); }, "4/4/2021"},
      {edDateEdit, "3/4/2021", [](TWinControl* e) { Key(e, Qt::Key_Down); Key(e, Qt::Key_Return); }, "2/4/2021"},
      {edTimeEdit, "9:30:00 AM", [](TWinControl* e) { Key(e, Qt::Key_Up); Key(e, Qt::Key_Return); },
       "10:30:00 AM"},
      {edButton, "caption", [](TWinControl* e) { Key(e, Qt::Key_Space); }, "caption"},
      {edCheckBox, "box", [](TWinControl* e) { Key(e, Qt::Key_Space); Key(e, Qt::Key_Return); }, "box"},
      {edUniEdit, "a", Retype("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9"},
      {edUniEditBtn, "a", Retype("b\xc3\xbc"), "b\xc3\xbc"},
      {edUniMemo, "line", [](TWinControl* e) { Key(e, Qt::Key_End); Type(e, "s"); Key(e, Qt::Key_Tab); }, "lines"},
      {edUniComboEdit, "", Retype("\xc3\xb1u"), "\xc3\xb1u"},
      {edCustom, "linked", Retype("custom"), "custom"},
      // One line a cell: Down leaves the rich-text editor for the next row.
      {edRichEdit, "old",
       [](TWinControl* e) {
         harness::PressKey(e, Qt::Key_A, Qt::ControlModifier);
         Type(e, "rich");
         Key(e, Qt::Key_Down);
       },
       "rich"},
  };
  // Set once before the loop, so every case runs with word wrap off.
  grid->SetWordWrapEx(false);
  for (const EditorCase& c : cases) {
    // All cases share one test, so each failure is tagged with the editor kind that produced it.
    SCOPED_TRACE(::testing::Message() << "editor type " << c.type);
    type = c.type;
    // Rewriting the cell and selecting (1, 1) again each round clears whatever the previous case
    // wrote.
    grid->SetCellEx(1, 1, c.cell);
    grid->SetCol(1);
    grid->SetRow(1);
    // F2 reaches the grid only when the grid has keyboard focus.
    ASSERT_TRUE(FocusGrid());
    harness::PressKey(grid, Qt::Key_F2);
    // The control the grid opened for the current kind; null would mean F2 opened no editor.
    TWinControl* editor = grid->EditControls().active;
    ASSERT_NE(editor, nullptr);
    // Focus arrives through the window system after the key press, so this polls for up to five
    // seconds instead of checking once.
    ASSERT_TRUE(spintesting::WaitUntil([&] { return editor->Focused(); }, std::chrono::seconds(5)));
    c.input(editor);
    // Flushes queued events, so the editor has hidden and written back before the checks below
    // run.
    harness::ProcessEvents();
    // The button case only presses the button and its editor stays open, so its visibility is not
    // checked.
    if (c.type != edButton) {
      EXPECT_FALSE(editor->Visible());
    }
    // The Uni editors store wide text, which is read through GetWideCells and turned into UTF-8 to
    // match the literal.
    const bool wide = c.type == edUniEdit || c.type == edUniEditBtn || c.type == edUniMemo || c.type == edUniComboEdit;
    const AnsiString cell = wide                    ? WideToUtf8(grid->GetWideCells(1, 1))
                            : c.type == edRichEdit ? PlainOfRichText(grid->GetCellEx(1, 1))
                                                   : grid->GetCellEx(1, 1);
    EXPECT_EQ(cell, c.written);
    if (c.type == edButton) {
      EXPECT_EQ(editor->Text(), "clicked");
    }
    if (c.type == edCheckBox) {
      EXPECT_TRUE(grid->EditControls().CheckBox()->Checked());
    }
    // Closes any editor still open, such as the button's, so the next round's F2 starts from a
    // closed editor.
    grid->HideInplaceEdit();
  }
  // Unhooks the stack-allocated link before it is destroyed.
  grid->SetEditLink(nullptr);
}

// The text editor of a one-line cell is one line of text: no scroll bar
// beside it, and its line whole inside the cell.
TEST_F(RealDisplay, TheTextEditorOfAOneLineCellShowsItsLineWithoutScrollBar) {
  grid->SetColCount(3);
  grid->SetRowCount(4);
  grid->SetOptions(grid->Options() | goEditing);
  ASSERT_TRUE(grid->Navigation()->AllowCtrlEnter);  // the editor takes several lines
  grid->SetCellEx(1, 1, "Fits");
  grid->SetCol(1);
  grid->SetRow(1);
  ASSERT_TRUE(ShowActivated());
  ASSERT_TRUE(FocusGrid());
  harness::PressKey(grid, Qt::Key_F2);
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(spintesting::WaitUntil([&] { return editor->Focused(); }, std::chrono::seconds(5)));
  // Lets the editor finish layout, so its scroll bars are visible or hidden in their final state.
  harness::ProcessEvents();
  QPlainTextEdit* text = editor->TextEdit();
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(text->isVisible());
  EXPECT_FALSE(text->verticalScrollBar()->isVisible());
  EXPECT_FALSE(text->horizontalScrollBar()->isVisible());
  // A cursor at the start of the document; cursorRect gives the first line's rectangle in viewport
  // coordinates, which must lie between 0 and the viewport's height.
  QTextCursor start(text->document());
  const QRect line = text->cursorRect(start);
  EXPECT_GE(line.top(), 0);
  EXPECT_LE(line.bottom(), text->viewport()->height());
  // A value above 0 would mean the line is whole only after scrolling.
  EXPECT_EQ(text->verticalScrollBar()->value(), 0);
  grid->HideInplaceEdit();
}

}  // namespace
