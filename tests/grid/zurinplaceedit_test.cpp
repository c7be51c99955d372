// The grid's text editor, typed into through the keyboard: filters by
// editor type, the length limit, pasting, lookup completion and the caret
// placed by a click.
#include "grid/zurinplaceedit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "framework/forms.h"
#include "framework/testing/harness.h"
#include "grid/duruzav.h"

namespace {

// A grid that keeps what the editor tells it of the cell-select mode and of
// the caret's progress.
class TSelectModeGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  // Replaces the grid's own handling rather than calling it, so each mode the editor asks for is
  // only recorded, in call order, for the formula test to read back.
  void SetCellSelectMode(bool on) override { selectModes.push_back(on); }
  // Records each report in arrival order without passing it on; the progress test expects one
  // report per released key and a final one of -1 when the editor closes.
  void EditProgress(const AnsiString& text, const TPoint& pos, int progress) override {
    reports.push_back({text, pos, progress});
  }
  // A positive editLimit takes the place of whatever the grid would give; 0 or a negative value
  // falls back to the base grid. For example, editLimit = 3 makes typing "cd" after "ab" stop at
  // "abc".
  int GetEditLimit() override { return editLimit > 0 ? editLimit : TVudUvizidIzed::GetEditLimit(); }
  // 0 means no override; only TheGridsEditLimitIsTheEditorsLimit sets it.
  int editLimit = 0;
  // The three arguments of one EditProgress call, kept as they came so that two consecutive
  // reports can be compared.
  struct Progress {
    AnsiString text;
    TPoint pos;
    int progress;
  };
  // Every value passed to SetCellSelectMode; the last element is the mode currently asked for.
  std::vector<bool> selectModes;
  std::vector<Progress> reports;
};

// Each test starts with a shown form holding a focused 4 by 4 grid that allows editing, so cell
// (1, 1) is a data cell next to the fixed row and column.
class InplaceEditTest : public ::testing::Test {
 protected:
  InplaceEditTest() {
    form.SetBounds(0, 0, 500, 400);
    grid = new TSelectModeGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 460, 360);
    grid->SetColCount(4);
    grid->SetRowCount(4);
    // The OR keeps every option the grid already had and only adds goEditing.
    grid->SetOptions(grid->Options() | goEditing);
    // Showing, focusing and then processing events lets the show and the focus take effect before
    // any key is sent; the keypad test sends its keys to QApplication::focusWidget().
    form.Show();
    grid->SetFocus();
    harness::ProcessEvents();
  }

  // Opens the editor on cell (1, 1) holding text, the caret at caret.
  TZurInplaceEdit* Edit(TEditorType type, const AnsiString& text, int caret) {
    // The cell's text is set before the editor opens so that the editor starts from it.
    grid->SetCellEx(1, 1, text);
    // The comma operator only sequences the two calls: column first, then row.
    grid->SetCol(1), grid->SetRow(1);
    grid->SetEditorMode(true);
    // nullptr when no editor is open or it is of another class; every caller that goes on to use
    // it asserts it first.
    auto* editor = dynamic_cast<TZurInplaceEdit*>(grid->InplaceEditor());
    if (!editor) return nullptr;
    // Type and caret are set after opening, so the selection the editor chose on opening (whole
    // text or end, by EditSelectAll) is replaced by the given caret.
    editor->SetEditorType(type);
    editor->SetSelStart(caret);
    return editor;
  }

  // A key pressed and not yet released.
  static void PressOnly(TZurInplaceEdit* editor, int qtKey, Qt::KeyboardModifiers modifiers) {
    // Only Return carries a text, "\r"; no release follows, so whatever the editor does on key-up
    // is left out of the Enter tests that use this.
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, qtKey == Qt::Key_Return ? QString("\r") : QString());
    QCoreApplication::sendEvent(editor->TextEdit(), &press);
  }

  // Declared first, so it is built before the form and grid and destroyed after them; the tests
  // read and reset its beeps and clipboard.
  TScopedServices services;
  // The grid is made with this form as owner and parent, so the form has to exist before the
  // constructor body runs.
  TForm form{nullptr};
  TSelectModeGrid* grid = nullptr;
};

TEST_F(InplaceEditTest, TypedCharactersFollowTheEditorType) {
  // caret and selLength place the selection before typing; beeps counts the refused characters
  // that beep. From the rows: in edNumeric "12" with the caret at 2, "-" is refused with one beep,
  // at caret 0 it gives "-12"; edFloat refuses "a" and a second "." silently but "-" away from the
  // start with a beep.
  const struct {
    TEditorType type;
    const char* text;
    int caret;
    int selLength;
    const char* typed;
    const char* expected;
    int beeps;
  } cases[] = {
      {edNumeric, "12", 2, 0, "-", "12", 1},
      {edNumeric, "12", 0, 0, "-", "-12", 0},
      {edNumeric, "-12", 0, 0, "-", "-12", 1},
      {edNumeric, "12", 2, 0, "a", "12", 1},
      {edNumeric, "12", 2, 0, "3", "123", 0},
      {edPositiveNumeric, "12", 0, 0, "-", "12", 1},
      {edPositiveNumeric, "12", 2, 0, "x5", "125", 1},
      {edFloat, "1.5", 3, 0, ".", "1.5", 0},
      {edFloat, "1.5", 1, 1, ".", "1.5", 0},
      {edFloat, "15", 1, 0, ",", "15", 0},
      {edFloat, "15", 1, 0, "a", "15", 0},
      {edFloat, "15", 1, 0, "-", "15", 1},
      {edFloat, "15", 0, 0, "-", "-15", 0},
      {edFloat, "-15", 0, 1, "-", "-15", 0},
      {edUpperCase, "", 0, 0, "ab", "AB", 0},
      {edCapital, "", 0, 0, "x", "X", 0},
      {edLowerCase, "", 0, 0, "AB", "ab", 0},
      {edMixedCase, "", 0, 0, "JOHN SMITH", "John Smith", 0},
      {edPassword, "", 0, 0, "pw", "pw", 0},
      {edSpinEdit, "1", 1, 0, "2", "1", 0},
  };
  // Each case opens a fresh edit through Edit and closes it at the end, so no text or selection
  // leaks into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " + " << c.typed << " (type " << c.type << ")");
    TZurInplaceEdit* editor = Edit(c.type, c.text, c.caret);
    ASSERT_NE(editor, nullptr);
    if (c.selLength) editor->SetSelLength(c.selLength);
    // Reset per case so the count is only what this case's typing caused.
    services->beeps = 0;
    harness::TypeText(editor, c.typed);
    EXPECT_EQ(editor->Text(), c.expected);
    EXPECT_EQ(services->beeps, c.beeps);
    grid->SetEditorMode(false);
  }
}

TEST_F(InplaceEditTest, DecimalSeparatorOfTheLocaleIsTheOneTaken) {
  // FormatSettings is global; the copy lets the test put the locale back for the tests after it.
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  TZurInplaceEdit* editor = Edit(edFloat, "1,5", 3);
  // "1,5" already holds a comma, so a second one is refused, and "." is now the thousand
  // separator, which a float cell refuses too.
  harness::TypeText(editor, ",.");
  EXPECT_EQ(editor->Text(), "1,5") << "a second separator and the thousand separator are refused";
  // With the existing comma selected, typing a comma replaces it instead of adding a second one,
  // so the text comes out unchanged.
  editor->SetSelStart(1);
  editor->SetSelLength(1);
  harness::TypeText(editor, ",");
  EXPECT_EQ(editor->Text(), "1,5") << "the selected separator is replaced";
  FormatSettings = saved;
}

// With ExcelStyleDecimalSeparator the '.' of the numeric keypad types the
// locale's decimal separator in every text editor kind. Otherwise, in a
// locale whose separators are ',' and ' ', a '.' is typed as it is, also in
// a float cell.
TEST_F(InplaceEditTest, KeypadPointTypesTheDecimalSeparator) {
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = ' ';
  // The key goes to whatever widget has the focus, which is the one-line or the multi-line widget
  // depending on the editor kind; press and release are both sent.
  const auto typePoint = [](bool keypad) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    const Qt::KeyboardModifiers modifiers = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Period, modifiers, ".");
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Period, modifiers, ".");
    QCoreApplication::sendEvent(target, &release);
  };
  // From the rows: only the keypad point with the option on becomes ',' (in edNormal too, and in
  // both editor kinds); without either the point is typed as '.'; "1,5" already holds a separator,
  // so nothing is added.
  const struct {
    TEditorType type;
    bool option;
    bool keypad;
    bool multiLine;
    const char* text;
    const char* expected;
  } cases[] = {
      {edFloat, true, true, false, "1", "1,"},
      {edFloat, true, true, true, "1", "1,"},
      {edFloat, true, true, false, "1,5", "1,5"},
      {edNormal, true, true, false, "1", "1,"},
      {edFloat, false, true, false, "1", "1."},
      {edFloat, true, false, false, "1", "1."},
      {edNormal, false, true, false, "1", "1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " type " << c.type << " option " << c.option << " keypad "
                                      << c.keypad << " multi-line " << c.multiLine);
    // Both settings are set before Edit so the editor opened for this case follows them;
    // AllowCtrlEnter decides whether the multi-line editor is used.
    grid->Props().ExcelStyleDecimalSeparator = c.option;
    grid->Navigation()->AllowCtrlEnter = c.multiLine;
    TZurInplaceEdit* editor = Edit(c.type, c.text, static_cast<int>(strlen(c.text)));
    ASSERT_NE(editor, nullptr);
    typePoint(c.keypad);
    EXPECT_EQ(editor->Text(), c.expected);
    grid->SetEditorMode(false);
  }
  FormatSettings = saved;
}

// The text already has the limit's 5 characters: a further one is dropped, Backspace still works,
// and a selected character can be typed over.
TEST_F(InplaceEditTest, LengthLimitDropsCharactersButNotBackspace) {
  grid->Props().MaxEditLength = 5;
  TZurInplaceEdit* editor = Edit(edNormal, "abcde", 5);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->LengthLimit(), 5);
  harness::TypeText(editor, "f");
  EXPECT_EQ(editor->Text(), "abcde");
  harness::PressKey(editor, Qt::Key_Backspace);
  EXPECT_EQ(editor->Text(), "abcd");
  editor->SetSelStart(0);
  editor->SetSelLength(1);
  harness::TypeText(editor, "z");
  EXPECT_EQ(editor->Text(), "zbcd") << "a selection makes room";
}

// A grid class of its own may set the limit otherwise than by MaxEditLength.
TEST_F(InplaceEditTest, TheGridsEditLimitIsTheEditorsLimit) {
  // MaxEditLength stays 0 here, so the limit of 3 comes only from the override of GetEditLimit.
  grid->editLimit = 3;
  TZurInplaceEdit* editor = Edit(edNormal, "ab", 2);
  ASSERT_NE(editor, nullptr);
  harness::TypeText(editor, "cd");
  EXPECT_EQ(editor->Text(), "abc");
}

// The editor is made once and kept; a limit set later reaches it, for the
// edit in progress and for the next one.
TEST_F(InplaceEditTest, LengthLimitSetAfterTheEditorWasMadeApplies) {
  for (const bool multiLine : {true, false}) {
    SCOPED_TRACE(multiLine ? "multi-line" : "one line");
    grid->Navigation()->AllowCtrlEnter = multiLine;
    // Reset to 0 first so the editor opens with no limit and the limit below reaches an editor
    // that is already open.
    grid->Props().MaxEditLength = 0;
    TZurInplaceEdit* editor = Edit(edNormal, "ab", 2);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->MultiLine(), multiLine);
    // Set through the grid while editing; the open editor's limit follows at once, so "cd" after
    // "ab" gives "abc".
    grid->SetMaxEditLength(3);
    EXPECT_EQ(editor->LengthLimit(), 3);
    harness::TypeText(editor, "cd");
    EXPECT_EQ(editor->Text(), "abc");
    grid->SetEditorMode(false);
    grid->SetMaxEditLength(4);
    editor = Edit(edNormal, "xy", 2);
    harness::TypeText(editor, "zzz");
    EXPECT_EQ(editor->Text(), "xyzz");
    grid->SetEditorMode(false);
    // Set on the properties directly, between edits: the next edit opens with no limit ("xyzzz"),
    // so the limit is taken again when each edit opens.
    grid->Props().MaxEditLength = 0;
    editor = Edit(edNormal, "xy", 2);
    harness::TypeText(editor, "zzz");
    EXPECT_EQ(editor->Text(), "xyzzz");
    grid->SetEditorMode(false);
  }
}

TEST_F(InplaceEditTest, PasteIsCheckedByTypeLimitAndEvents) {
  // limit 0 means none. From the rows: a paste that does not fit in full ("defg" into the 2 free
  // places of 5) or holds a character the type refuses ("3a" in a numeric cell) is dropped whole
  // with the caret left where it was; an accepted paste puts the caret after it, except that
  // pasting over a selection in edUpperCase leaves "XY" selected.
  const struct {
    TEditorType type;
    const char* text;
    int selStart, selLength;
    const char* clipboard;
    int limit;
    bool allowPaste;
    const char* expected;
    int caretAfter, selAfter;
  } cases[] = {
      {edNumeric, "12", 0, 0, "3a", 0, true, "12", 2, 0},
      {edNumeric, "12", 2, 0, "12a", 0, true, "12", 2, 0},
      {edNumeric, "12", 2, 0, "34", 0, true, "1234", 4, 0},
      {edFloat, "1", 1, 0, ".25", 0, true, "1.25", 4, 0},
      {edUpperCase, "ab", 0, 2, "xy", 0, true, "XY", 0, 2},
      {edNormal, "abc", 3, 0, "defg", 5, true, "abc", 3, 0},
      {edNormal, "abc", 3, 0, "de", 5, true, "abcde", 5, 0},
      {edNormal, "abc", 3, 0, "de", 0, false, "abc", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " + " << c.clipboard);
    grid->Props().MaxEditLength = c.limit;
    // Captures c by reference and is assigned again in every iteration, so it always answers with
    // the current case's allowPaste.
    grid->OnClipboardPaste = [&](TObject* sender, bool& allow) {
      EXPECT_EQ(sender, grid);
      allow = c.allowPaste;
    };
    TZurInplaceEdit* editor = Edit(c.type, c.text, c.selStart);
    ASSERT_NE(editor, nullptr);
    // Also set on the editor itself, which may already exist from an earlier case, so it carries
    // this case's limit.
    editor->SetLengthLimit(c.limit);
    if (c.selLength) editor->SetSelLength(c.selLength);
    services->clipboard = c.clipboard;
    harness::PressKey(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->Text(), c.expected);
    EXPECT_EQ(editor->SelStart(), c.caretAfter);
    EXPECT_EQ(editor->SelLength(), c.selAfter);
    // A paste reaches the cell at once, while the editor is still open; a refused one leaves the
    // cell's text as it was.
    EXPECT_EQ(grid->GetCellEx(1, 1), c.allowPaste ? c.expected : c.text) << "the cell follows a paste";
    grid->SetEditorMode(false);
  }
}

// The cell takes a paste at once; Escape gives it back the text it had
// when editing began, mark-up included.
TEST_F(InplaceEditTest, EscapeAfterAPastePutsTheCellsTextBack) {
  // The second start holds mark-up; with the caret at 3 the paste still gives "abcde", and Escape
  // must restore the mark-up as well.
  for (const char* start : {"abc", "<B>abc</B>"}) {
    SCOPED_TRACE(start);
    TZurInplaceEdit* editor = Edit(edNormal, start, 3);
    ASSERT_NE(editor, nullptr);
    services->clipboard = "de";
    harness::PressKey(editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(grid->GetCellEx(1, 1), "abcde");
    harness::PressKey(editor, Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->GetCellEx(1, 1), start);
  }
}

TEST_F(InplaceEditTest, BeforePasteCellMayChangeTheText) {
  // The handler is told the cell being pasted into and may rewrite the value; here it wraps it, so
  // "x" arrives as "[x]".
  grid->OnClipboardBeforePasteCell = [](TObject*, int col, int row, AnsiString& value, bool&) {
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    value = "[" + value + "]";
  };
  TZurInplaceEdit* editor = Edit(edNormal, "", 0);
  services->clipboard = "x";
  harness::PressKey(editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(editor->Text(), "[x]");
}

TEST_F(InplaceEditTest, CopyAndCutAskTheGridFirst) {
  bool allow = false;
  int asked = 0;
  // One handler for both; asked ends at 4: a refused copy and cut, then an allowed copy and cut.
  grid->OnClipboardCopy = grid->OnClipboardCut = [&](TObject*, bool& a) {
    ++asked;
    a = allow;
  };
  TZurInplaceEdit* editor = Edit(edNormal, "abc", 0);
  editor->SetSelLength(2);
  services->clipboard = "old";
  harness::PressKey(editor, Qt::Key_C, Qt::ControlModifier);
  harness::PressKey(editor, Qt::Key_X, Qt::ControlModifier);
  // A refused copy leaves the clipboard's old text and a refused cut leaves the editor's text.
  EXPECT_EQ(services->clipboard, "old");
  EXPECT_EQ(editor->Text(), "abc");
  allow = true;
  harness::PressKey(editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(services->clipboard, "ab");
  harness::PressKey(editor, Qt::Key_X, Qt::ControlModifier);
  // "ab" was selected in "abc", so the cut leaves "c".
  EXPECT_EQ(editor->Text(), "c");
  EXPECT_EQ(asked, 4);
}

TEST_F(InplaceEditTest, LookupCompletesTheTypedPrefix) {
  // "A" completes to "Apple", the first item added that matches; after "Ap" the completed tail
  // "ple" stays selected, hence caret 2 and length 3.
  grid->Props().Lookup = true;
  grid->LookupItems()->Add("Apple");
  grid->LookupItems()->Add("Apricot");
  TZurInplaceEdit* editor = Edit(edNormal, "", 0);
  harness::TypeText(editor, "A");
  EXPECT_EQ(editor->Text(), "Apple");
  harness::TypeText(editor, "p");
  EXPECT_EQ(editor->Text(), "Apple");
  EXPECT_EQ(editor->SelStart(), 2);
  EXPECT_EQ(editor->SelLength(), 3);

  // Delete removes the selected completion; the next typed "r" makes "Apr", which only "Apricot"
  // matches.
  harness::PressKey(editor, Qt::Key_Delete);
  EXPECT_EQ(editor->Text(), "Ap") << "Delete takes the completion away";
  harness::TypeText(editor, "r");
  EXPECT_EQ(editor->Text(), "Apricot");

  // Case: the items are matched without it, the typed prefix keeps its own.
  editor->SetText("");
  harness::TypeText(editor, "ap");
  EXPECT_EQ(editor->Text(), "apple");
  // With case counted, "ap" matches neither item, so the typed text stays alone.
  grid->Props().LookupCaseSensitive = true;
  editor->SetText("");
  harness::TypeText(editor, "ap");
  EXPECT_EQ(editor->Text(), "ap");
}

// Delete keeps the completion away until the next key of the same edit
// only: an edit begun by typing on the grid completes its first character.
TEST_F(InplaceEditTest, EachEditStartsWithTheLookupOn) {
  grid->Props().Lookup = true;
  grid->LookupItems()->Add("Apple");
  TZurInplaceEdit* editor = Edit(edNormal, "x", 1);
  // A key in the first edit that would hold the completion back; the edit begun below must not
  // inherit that.
  harness::PressKey(editor, Qt::Key_Backspace);
  grid->SetEditorMode(false);
  grid->SetCol(2);
  // The key goes down on the grid, which opens the editor with it; the
  // editor has the focus when the key comes up.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
  QCoreApplication::sendEvent(grid->Widget(), &press);
  ASSERT_TRUE(grid->EditorMode());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
  // The editor pointer from the first Edit is still the grid's editor, since the grid keeps the
  // one editor it made; the release reaches its multi-line widget.
  QCoreApplication::sendEvent(editor->TextEdit(), &release);
  EXPECT_EQ(editor->Text(), "Apple");
}

TEST_F(InplaceEditTest, LookupNeverReplacesTextBehindTheCaret) {
  grid->Props().Lookup = true;
  grid->LookupItems()->Add("Apple");
  TZurInplaceEdit* editor = Edit(edNormal, "Banana", 6);
  // Home leaves the caret at 0 with an empty prefix before it, which completes nothing.
  harness::PressKey(editor, Qt::Key_Home);
  EXPECT_EQ(editor->Text(), "Banana") << "an empty prefix completes nothing";
  editor->SetText("A-side");
  editor->SetSelStart(1);
  // The prefix "A" would match "Apple", but the text after the caret is kept, so nothing is
  // completed.
  harness::PressKey(editor, Qt::Key_Shift);
  EXPECT_EQ(editor->Text(), "A-side");
}

TEST_F(InplaceEditTest, TypingReportsEditChangeAndPasswordHidesText) {
  std::vector<AnsiString> changes;
  // Reports come with the grid as sender and the edited cell, one per typed character.
  grid->OnEditChange = [&](TObject* sender, int col, int row, AnsiString value) {
    EXPECT_EQ(sender, grid);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    changes.push_back(value);
  };
  TZurInplaceEdit* editor = Edit(edPassword, "", 0);
  // Cleared after Edit so only the two typed characters are counted, not anything reported while
  // the editor opened.
  changes.clear();
  harness::TypeText(editor, "pw");
  EXPECT_EQ(changes, (std::vector<AnsiString>{"p", "pw"}));
  EXPECT_EQ(editor->LineEdit()->echoMode(), QLineEdit::Password);
  editor->SetEditorType(edNormal);
  EXPECT_EQ(editor->LineEdit()->echoMode(), QLineEdit::Normal);
}

// The editor opens on the cell's whole text selected, so that typing
// replaces it; without EditSelectAll the caret stands after the text and
// typing adds to it. Alike in the one-line editor and the multi-line one.
TEST_F(InplaceEditTest, EditSelectAllDecidesWhatTypingDoesToTheOpenedText) {
  // Four runs: both editor kinds, each with and without EditSelectAll.
  for (const bool multiLine : {true, false}) {
    for (const bool selectAll : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (multiLine ? "multi-line" : "one line")
                                        << (selectAll ? ", EditSelectAll" : ", caret at the end"));
      grid->Navigation()->AllowCtrlEnter = multiLine;
      grid->Navigation()->EditSelectAll = selectAll;
      grid->SetCellEx(1, 1, "abc");
      grid->SetCol(1), grid->SetRow(1);
      // F2 opens the editor through the grid, unlike Edit, so the selection the grid chooses on
      // opening is what gets checked.
      harness::PressKey(grid, Qt::Key_F2);
      harness::ProcessEvents();
      ASSERT_TRUE(grid->EditorMode());
      TInplaceEdit* editor = grid->InplaceEditor();
      EXPECT_EQ(editor->SelStart(), selectAll ? 0 : 3);
      EXPECT_EQ(editor->SelLength(), selectAll ? 3 : 0);
      harness::TypeText(editor, "d");
      // Closing the editor writes the typed text into the cell.
      grid->HideInplaceEdit();
      EXPECT_EQ(grid->GetCellEx(1, 1), selectAll ? "d" : "abcd");
    }
  }
}

TEST_F(InplaceEditTest, ClickThatStartsEditingPlacesTheCaret) {
  TZurInplaceEdit* editor = Edit(edNormal, "abcdef", 0);
  const int y = editor->Height() / 2;
  int atThree = -1;
  // Scans across the middle of the editor for the first x that falls on character 3; the loop
  // stops at that x.
  for (int x = 0; x < editor->Width() && atThree < 0; ++x)
    if (editor->CharFromPos({x, y}) == 3) atThree = x;
  ASSERT_GE(atThree, 0);
  // Left of the editor there is no character (-1); near the right edge the position past the last
  // of the 6 characters is given.
  EXPECT_EQ(editor->CharFromPos({-5, y}), -1);
  EXPECT_EQ(editor->CharFromPos({editor->Width() - 2, y}), 6);

  grid->SetEditorMode(false);
  // The click's screen point is given before the editor opens; opening then places the caret there
  // with nothing selected.
  editor->StartFromClick(editor->ClientToScreen({atThree, y}));
  grid->SetEditorMode(true);
  EXPECT_EQ(editor->SelStart(), 3);
  EXPECT_EQ(editor->SelLength(), 0);
}

TEST_F(InplaceEditTest, MultiLineEditorBreaksLinesAndWalksThemBeforeTheGrid) {
  grid->SetRowCount(5);
  TZurInplaceEdit* editor = Edit(edNormal, "a", 1);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->MultiLine());
  // Ctrl+Return breaks the line inside the cell instead of leaving it, so "b" lands on a second
  // line.
  harness::PressKey(editor, Qt::Key_Return, Qt::ControlModifier);
  harness::TypeText(editor, "b");
  EXPECT_EQ(editor->Text(), "a\nb");
  harness::PressKey(editor, Qt::Key_Up);
  EXPECT_TRUE(grid->EditorMode()) << "Up from the second line stays in the editor";
  EXPECT_EQ(grid->Row(), 1);
  harness::PressKey(editor, Qt::Key_Up);
  harness::PressKey(editor, Qt::Key_Down);
  harness::PressKey(editor, Qt::Key_Down);
  EXPECT_FALSE(grid->EditorMode()) << "Down from the last line leaves it";
  EXPECT_EQ(grid->Row(), 2);
  // Leaving through Down writes both lines into the cell.
  EXPECT_EQ(grid->GetCellEx(1, 1), "a\nb");

  // Typed line breaks with LineFeedOnEnter; a plain Enter commits without it.
  grid->Navigation()->LineFeedOnEnter = true;
  editor = Edit(edNormal, "x", 1);
  harness::PressKey(editor, Qt::Key_Return);
  EXPECT_EQ(editor->Text(), "x\n");
  // Cleared while the same editor stays open, and the next Return commits instead, so the setting
  // is taken on each key.
  grid->Navigation()->LineFeedOnEnter = false;
  harness::PressKey(editor, Qt::Key_Return);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->GetCellEx(1, 1), "x\n");
}

TEST_F(InplaceEditTest, TheEditorTakesTheCellsColourFontAndAlignment) {
  // The handler's parameters are named row before col; cell (1, 1) makes that order irrelevant to
  // the check.
  grid->OnGetCellColor = [](TObject*, int row, int col, TGridDrawState, TBrush* brush, TFont* font) {
    if (row != 1 || col != 1) return;
    brush->SetColor(clYellow);
    font->SetStyle(fsBold);
    font->SetSize(14);
  };
  grid->OnGetAlignment = [](TObject*, int row, int col, TAlignment& hAlign, TVAlignment&) {
    if (row == 1 && col == 1) hAlign = taRightJustify;
  };
  for (const bool multiLine : {true, false}) {
    SCOPED_TRACE(multiLine ? "multi-line" : "one line");
    grid->Navigation()->AllowCtrlEnter = multiLine;
    TZurInplaceEdit* editor = Edit(edNormal, "12", 2);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->MultiLine(), multiLine);
    EXPECT_EQ(editor->Color(), clYellow);
    EXPECT_EQ(editor->Font()->Size(), 14);
    EXPECT_EQ(editor->Font()->Style(), static_cast<TFontStyles>(fsBold));
    EXPECT_TRUE(editor->VAlign());
    // The widget checked is the one in use: the text edit in multi-line mode, the line edit
    // otherwise.
    QWidget* shown = multiLine ? static_cast<QWidget*>(editor->TextEdit()) : editor->LineEdit();
    EXPECT_EQ(shown->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(shown->font(), editor->Font()->ToQFont());
    const Qt::Alignment alignment = multiLine ? editor->TextEdit()->document()->defaultTextOption().alignment()
                                              : editor->LineEdit()->alignment();
    EXPECT_TRUE(alignment & Qt::AlignRight);
    grid->SetEditorMode(false);

    // A plain cell next to it: the editor goes back to the grid's look.
    grid->SetCol(2);
    grid->SetEditorMode(true);
    EXPECT_EQ(editor->Color(), grid->Color());
    EXPECT_EQ(editor->Font()->Size(), grid->Font()->Size());
    EXPECT_FALSE(editor->VAlign());
    grid->SetEditorMode(false);
  }
}

TEST_F(InplaceEditTest, SingleLineForPasswordsAndWithoutCtrlEnter) {
  // Password cells take the one-line editor even with the default Ctrl+Enter setting.
  TZurInplaceEdit* editor = Edit(edPassword, "", 0);
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->MultiLine());
  grid->Navigation()->AllowCtrlEnter = false;
  editor = Edit(edNormal, "ab", 2);
  EXPECT_FALSE(editor->MultiLine());
  // Without AllowCtrlEnter, Ctrl+Return commits "ab" and leaves the cell instead of breaking the
  // line.
  harness::PressKey(editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->GetCellEx(1, 1), "ab");
}

TEST_F(InplaceEditTest, TheEditorWrapsItsLinesAsTheGridDoes) {
  TZurInplaceEdit* editor = Edit(edNormal, "a", 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->WordWrap());
  grid->SetEditorMode(false);
  // The change reaches the editor when the next edit opens; the multi-line widget then does not
  // wrap.
  grid->SetWordWrap(false);
  editor = Edit(edNormal, "a", 1);
  EXPECT_FALSE(editor->WordWrap());
  EXPECT_EQ(editor->TextEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(InplaceEditTest, FiltersAndLookupWorkInBothModes) {
  grid->Props().Lookup = true;
  grid->LookupItems()->Add("Apple");
  for (const bool multiLine : {true, false}) {
    SCOPED_TRACE(multiLine ? "multi-line" : "single line");
    grid->Navigation()->AllowCtrlEnter = multiLine;
    TZurInplaceEdit* editor = Edit(edNumeric, "12", 2);
    ASSERT_EQ(editor->MultiLine(), multiLine);
    // "-" is refused after "12" and "a" is refused anywhere; only "3" is added, and a "-" at
    // position 0 is taken next.
    harness::TypeText(editor, "-a3");
    EXPECT_EQ(editor->Text(), "123");
    editor->SetSelStart(0);
    harness::TypeText(editor, "-");
    EXPECT_EQ(editor->Text(), "-123");
    editor->SetEditorType(edNormal);
    editor->SetText("");
    harness::TypeText(editor, "Ap");
    EXPECT_EQ(editor->Text(), "Apple");
    EXPECT_EQ(editor->SelStart(), 2);
    EXPECT_EQ(editor->SelLength(), 3);
    grid->SetEditorMode(false);
  }
}

}  // namespace

namespace {

TEST_F(InplaceEditTest, AFormulaTurnsCellSelectModeOnUntilTheEditorLosesTheFocus) {
  // Only the typed text matters here, so the cell starts empty.
  TZurInplaceEdit* editor = Edit(edNormal, "", 0);
  ASSERT_NE(editor, nullptr);
  harness::TypeText(editor, "=A");
  ASSERT_FALSE(grid->selectModes.empty());
  // While the text begins with "=", no call ever turned the mode off.
  ASSERT_EQ(std::count(grid->selectModes.begin(), grid->selectModes.end(), false), 0);
  harness::PressKey(editor, Qt::Key_Home);
  harness::PressKey(editor, Qt::Key_Delete);
  EXPECT_FALSE(grid->selectModes.back()) << "text that no longer begins with =";
  // SetText is not a key; the End key after it is what brings the "on" report.
  editor->SetText("=B");
  harness::PressKey(editor, Qt::Key_End);
  ASSERT_TRUE(grid->selectModes.back());
  grid->SetFocus();
  harness::ProcessEvents();
  EXPECT_FALSE(grid->selectModes.back()) << "the focus left the editor";
}

// Each key released reports the text, where the character before the caret
// begins and the caret, in the one-line editor and in the multi-line one.
TEST_F(InplaceEditTest, EveryKeyReportsTheCaretsProgress) {
  for (const bool multiLine : {false, true}) {
    SCOPED_TRACE(multiLine ? "multi-line" : "one line");
    grid->Navigation()->AllowCtrlEnter = multiLine;
    TZurInplaceEdit* editor = Edit(edNormal, "", 0);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->MultiLine(), multiLine);
    // Cleared after Edit so that only the two typed keys are counted; typing "ab" gives exactly
    // two reports.
    grid->reports.clear();
    harness::TypeText(editor, "ab");
    ASSERT_EQ(grid->reports.size(), 2u);
    const TSelectModeGrid::Progress& first = grid->reports[0];
    const TSelectModeGrid::Progress& second = grid->reports[1];
    EXPECT_EQ(first.text, "a");
    EXPECT_EQ(first.progress, 1);
    EXPECT_EQ(second.text, "ab");
    EXPECT_EQ(second.progress, 2);
    // pos is where the character before the caret begins, so "b" starts to the right of "a" on the
    // same line; progress follows the caret, 1 then 2.
    EXPECT_GT(second.pos.X, first.pos.X) << "the second character begins after the first";
    EXPECT_EQ(second.pos.Y, first.pos.Y);
    grid->HideInplaceEdit();
    ASSERT_FALSE(grid->reports.empty());
    EXPECT_EQ(grid->reports.back().progress, -1) << "leaving the editor ends the progress";
  }
}

// The editor leaves the cell's right and bottom lines in view, on whichever
// side a right-to-left grid draws the right one, also after the cell grew.
TEST_F(InplaceEditTest, TheEditorLeavesTheCellsRightAndBottomLinesInView) {
  for (const bool rightToLeft : {false, true}) {
    SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
    grid->SetBiDiMode(rightToLeft ? bdRightToLeft : bdLeftToRight);
    TZurInplaceEdit* editor = Edit(edNormal, "x", 0);
    ASSERT_NE(editor, nullptr);
    // The editor stays open while the column widens from 64 to 90, and its bounds must follow.
    for (const int width : {64, 90}) {
      grid->SetColWidths(1, width);
      const TRect cell = grid->CellRect(1, 1);
      // In right-to-left the left edge is mirrored: were ClientWidth 400 and cell.Right 130, the
      // editor would start at 271.
      const int left = rightToLeft ? grid->ClientWidth() - cell.Right + 1 : cell.Left;
      // One pixel narrower and lower than the cell, so the cell's right and bottom lines stay
      // visible.
      EXPECT_EQ(editor->BoundsRect(), Bounds(left, cell.Top, cell.Width() - 1, cell.Height() - 1));
    }
    grid->HideInplaceEdit();
  }
}

TEST_F(InplaceEditTest, TheColumnAndRowFollowTheTypedText) {
  const struct {
    bool width, height;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  grid->Props().Multilinecells = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << " height " << c.height);
    // Each case starts from a 40 pixel column and a default row, so earlier cases' growth does not
    // count.
    grid->SetColWidths(1, 40);
    grid->SetRowHeights(1, grid->DefaultRowHeight());
    grid->SizeWhileTyping()->Width = c.width;
    grid->SizeWhileTyping()->Height = c.height;
    TZurInplaceEdit* editor = Edit(edNormal, "", 0);
    ASSERT_NE(editor, nullptr);
    harness::TypeText(editor, "several words that wrap");
    // Growing the width keeps the text on one line, so the row grows only when the width may not.
    EXPECT_EQ(grid->ColWidths(1) > 100, c.width);
    EXPECT_EQ(grid->RowHeights(1) > grid->DefaultRowHeight(), c.height && !c.width)
        << "the text wraps only in the narrow column";
    grid->SetEditorMode(false);
  }
}

// A wrapped text merged over two rows grows the area to hold it as a single
// cell's row would; the area's second row keeps its height.
TEST_F(InplaceEditTest, TypedTextInAMergedAreaGrowsTheAreaByWhatItLacks) {
  grid->Props().Multilinecells = true;
  grid->SizeWhileTyping()->Height = true;
  grid->SetRowCount(5);
  grid->SetColWidths(1, 40);
  // Column 1 spans rows 1 and 2; the same text autosized in row 4 (unmerged) gives the height the
  // area needs.
  grid->MergeCells(1, 1, 1, 2);
  const int rowHeight = grid->RowHeights(2);
  const AnsiString text = "several words that wrap";
  TZurInplaceEdit* editor = Edit(edNormal, "", 0);
  ASSERT_NE(editor, nullptr);
  harness::TypeText(editor, text);
  grid->SetCellEx(1, 4, text);
  grid->AutoSizeRow(4);
  ASSERT_GT(grid->RowHeights(4), 2 * rowHeight) << "the text needs more than the area's two rows";
  EXPECT_EQ(grid->RowHeights(2), rowHeight);
  EXPECT_EQ(grid->RowHeights(1) + grid->GridLineWidth() + grid->RowHeights(2), grid->RowHeights(4));
}

TEST_F(InplaceEditTest, CtrlEnterMakesRoomForTheNewLine) {
  grid->Props().Multilinecells = true;
  grid->SizeWhileTyping()->Height = true;
  grid->SetRowCount(5);
  TZurInplaceEdit* editor = Edit(edNormal, "one", 3);
  ASSERT_NE(editor, nullptr);
  // Press only, no release: the sizing under test happens on the key going down.
  PressOnly(editor, Qt::Key_Return, Qt::ControlModifier);
  // Sizes reference row 4 to two lines with the same padding, so row 1 must match it.
  grid->SizeToLines(4, 2, 2 * grid->XYOffset.Y);
  EXPECT_EQ(grid->RowHeights(1), grid->RowHeights(4)) << "two lines: the text's and the new one";
  EXPECT_GT(grid->RowHeights(1), grid->DefaultRowHeight());

  // A row whose cells already hold more lines is fitted to them instead.
  grid->SetEditorMode(false);
  // Cell (2, 1) holds four lines split by "\r"; row 1 is set back to its default height first.
  grid->SetCellEx(2, 1, "a\rb\rc\rd");
  grid->SetRowHeights(1, grid->DefaultRowHeight());
  editor = Edit(edNormal, "one", 3);
  PressOnly(editor, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_FALSE(grid->EditorMode()) << "Shift+Enter leaves the cell";
  // The same four lines autosized in row 4 give the height row 1 must have after the cell is left.
  grid->SetCellEx(2, 4, "a\rb\rc\rd");
  grid->AutoSizeRow(4);
  EXPECT_EQ(grid->RowHeights(1), grid->RowHeights(4));
}

// A text merged over two rows has both to hold its lines: the area grows by
// what it lacks, not by a row's full height for every line.
TEST_F(InplaceEditTest, CtrlEnterInAMergedAreaGrowsItOnlyByWhatItLacks) {
  grid->Props().Multilinecells = true;
  grid->SetWordWrapEx(true);
  grid->SizeWhileTyping()->Height = true;
  grid->SetRowCount(5);
  grid->MergeCells(1, 1, 1, 2);
  const int rowHeight = grid->RowHeights(1);
  TZurInplaceEdit* editor = Edit(edNormal, "one", 3);
  ASSERT_NE(editor, nullptr);
  PressOnly(editor, Qt::Key_Return, Qt::ControlModifier);
  // The two merged rows already hold two lines, so the first new line grows nothing.
  EXPECT_EQ(grid->RowHeights(1), rowHeight) << "two rows hold two lines";
  // Four more presses give six lines in all.
  for (int line = 3; line <= 6; ++line) PressOnly(editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(grid->RowHeights(2), rowHeight);
  // The area as a whole (row 1, grid line, row 2) must match what LinesHeight gives for arguments
  // 1, 6 and the same padding, with row 2 unchanged.
  EXPECT_EQ(grid->RowHeights(1) + grid->GridLineWidth() + grid->RowHeights(2),
            grid->LinesHeight(1, 6, 2 * grid->XYOffset.Y));
}

}  // namespace
