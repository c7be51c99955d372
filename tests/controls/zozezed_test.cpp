// The extended spin editor: hexadecimal values, smart and page steps, time
// steps, the sign toggle, and its label, flat look and focus colours.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QLineEdit>

#include "controls/zozezed.h"
#include "framework/messaging.h"
#include "framework/testing/harness.h"
#include "tests/controls/spintesting.h"

namespace {

class ExtendedSpinEdit : public spintesting::SpinFixture<TZozEzedEdit> {};

struct SmartCase {
  TZurSpinType type;
  const char* text;
  int caret;
  int key;
  const char* expected;
};

TEST_F(ExtendedSpinEdit, SmartStepsChangeTheDigitLeftOfTheCaret) {
  edit_->SetIncrementSmart(true);
  const SmartCase cases[] = {
      {sptFloat, "123.45", 1, Qt::Key_Up, "223.45"},
      {sptFloat, "123.45", 3, Qt::Key_Up, "124.45"},
      {sptFloat, "123.45", 4, Qt::Key_Up, "124.45"},  // right after the separator
      {sptFloat, "123.45", 5, Qt::Key_Down, "123.35"},
      {sptFloat, "123.45", 6, Qt::Key_Up, "123.46"},
      {sptFloat, "123.45", 0, Qt::Key_Up, "123.55"},  // the plain step
      {sptFloat, "123.45", 2, Qt::Key_PageUp, "133.45"},
      {sptNormal, "1234", 2, Qt::Key_Up, "1334"},
      {sptNormal, "1234", 4, Qt::Key_Down, "1233"},
      {sptNormal, "-123", 1, Qt::Key_Up, "-122"},  // after the minus: the plain step
      {sptNormal, "-123", 2, Qt::Key_Down, "-223"},
  };
  for (const SmartCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " caret " << c.caret);
    edit_->SetSpinType(c.type);
    edit_->SetText(c.text);
    Select(c.caret, 0);
    Key(c.key);
    EXPECT_EQ(edit_->Text(), c.expected);
    EXPECT_EQ(edit_->SelStart(), c.caret);
  }
  // The same steps are open to the program, without the keys; they step
  // even with the option off.
  edit_->SetIncrementSmart(false);
  edit_->SetSpinType(sptFloat);
  edit_->SetText("123.45");
  Select(1, 0);
  edit_->IncSmart();
  EXPECT_EQ(edit_->Text(), "223.45");
  Select(5, 0);
  edit_->DecSmart();
  EXPECT_EQ(edit_->Text(), "223.35");
}

TEST_F(ExtendedSpinEdit, LimitsOfZeroAndZeroMeanNone) {
  EXPECT_EQ(edit_->Text(), "0");
  edit_->SetValue(70000);
  EXPECT_EQ(edit_->Text(), "70000");
  edit_->SetMaxValue(50);
  edit_->SetValue(70);
  EXPECT_EQ(edit_->Text(), "50");
  edit_->SetValue(-3);
  EXPECT_EQ(edit_->Text(), "0");
  // Page steps.
  edit_->SetValue(20);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(edit_->Text(), "30");
  edit_->SetSpinType(sptFloat);
  edit_->SetText("2.5");
  Key(Qt::Key_PageDown);
  EXPECT_EQ(edit_->Text(), "1.5");
}

TEST_F(ExtendedSpinEdit, ArrowStepsFireTheirEventsAndKeepTheCaretOnItsDigit) {
  std::vector<AnsiString> events;
  edit_->OnUpClick = [&](TObject* sender) {
    EXPECT_EQ(sender, edit_);
    events.push_back("up " + edit_->Text());
  };
  edit_->OnDownClick = [&](TObject*) { events.push_back("down " + edit_->Text()); };
  edit_->SetText("1");
  Select(1, 0);
  harness::Click(edit_->Button()->DownButton());
  harness::Click(edit_->Button()->DownButton());
  EXPECT_EQ(edit_->Text(), "-1");
  EXPECT_EQ(edit_->SelStart(), 2);
  harness::Click(edit_->Button()->UpButton());
  EXPECT_EQ(edit_->SelStart(), 1);
  EXPECT_EQ(events, (std::vector<AnsiString>{"down 0", "down -1", "up 0"}));
  EXPECT_TRUE(edit_->Modified());
  // Ctrl+Enter steps up.
  Key(Qt::Key_Return, Qt::ControlModifier);
  harness::ProcessEvents();
  EXPECT_EQ(edit_->Text(), "1");
  // A read-only editor beeps and keeps its value, but still tells the
  // program its arrows were clicked.
  edit_->SetReadOnly(true);
  events.clear();
  const int beeps = services_->beeps;
  harness::Click(edit_->Button()->UpButton());
  harness::Click(edit_->Button()->DownButton());
  EXPECT_EQ(edit_->Text(), "1");
  EXPECT_EQ(services_->beeps, beeps + 2);
  EXPECT_EQ(events, (std::vector<AnsiString>{"up 1", "down 1"}));
}

// Enter is no character of the value: it goes to OnKeyPress without a
// beep, or with ReturnIsTab moves the focus on.
TEST_F(ExtendedSpinEdit, EnterGoesToTheKeyPressHandlerOrMovesOn) {
  std::vector<char> pressed;
  edit_->OnKeyPress = [&](TObject*, char& key) { pressed.push_back(key); };
  edit_->SetText("12");
  Select(2, 0);
  const int before = services_->beeps;
  Key(Qt::Key_Return);
  EXPECT_EQ(edit_->Text(), "12");
  EXPECT_EQ(pressed, std::vector<char>{'\r'});
  EXPECT_EQ(services_->beeps, before);
  edit_->SetReturnIsTab(true);
  Key(Qt::Key_Return);
  harness::ProcessEvents();
  EXPECT_TRUE(other_->Focused());
  EXPECT_EQ(services_->beeps, before);
}

TEST_F(ExtendedSpinEdit, TimesStepByTheirIncrementsAndStopAtMidnight) {
  struct TimeCase {
    const char* text;
    int caret;
    int hours, minutes;
    int key;
    const char* expected;
  };
  const TimeCase cases[] = {
      {"0:00:30", 3, 1, 1, Qt::Key_Down, "0:00:30"},  // a minute down from 30 s: stays
      {"0:01:30", 3, 1, 1, Qt::Key_Down, "0:00:30"},
      {"1:00:00", 0, 2, 1, Qt::Key_Up, "3:00:00"},
      {"1:00:00", 0, 0, 15, Qt::Key_Up, "1:15:00"},  // no hour step: the minutes step there
      {"1:00:00", 6, 2, 15, Qt::Key_Up, "1:00:01"},
      {"1:00:00", 0, 2, 1, Qt::Key_Down, "1:00:00"},  // stepping down stops at midnight
      {"1:00", 3, 2, 1, Qt::Key_Up, "1:00:01"},        // no second separator: the seconds step
  };
  edit_->SetSpinType(sptTime);
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " caret " << c.caret);
    edit_->SetIncrementHours(c.hours);
    edit_->SetIncrementMinutes(c.minutes);
    edit_->SetText(c.text);
    Select(c.caret, 0);
    Key(c.key);
    EXPECT_EQ(edit_->Text(), c.expected);
  }
  // Without seconds every place after the separator steps the minutes.
  edit_->SetIncrementMinutes(1);
  edit_->SetShowSeconds(false);
  EXPECT_EQ(edit_->Text(), "1:00");
  Select(4, 0);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "1:01");
  EXPECT_NEAR(edit_->TimeValue().Val, 61.0 / 1440, 1e-9);
  // Outside time mode the flag keeps its value.
  edit_->SetSpinType(sptNormal);
  edit_->SetShowSeconds(true);
  EXPECT_FALSE(edit_->ShowSeconds());
}

TEST_F(ExtendedSpinEdit, HexValuesComputeInThirtyTwoBits) {
  edit_->SetSpinType(sptHex);
  EXPECT_EQ(edit_->Text(), "0x0");
  edit_->SetText("0x1F");
  EXPECT_EQ(edit_->HexValue(), 0x1F);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "0x20");
  edit_->SetText("0x123");
  EXPECT_EQ(edit_->HexValue(), 0x123);
  edit_->SetText("0x7FFFFFFF");
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "0x80000000");
  edit_->SetText("0xFFFFFFFF");
  EXPECT_EQ(edit_->HexValue(), -1);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "0x0");
  Key(Qt::Key_Down);
  EXPECT_EQ(edit_->Text(), "0xFFFFFFFF");
  // The integer limits clamp a hex value when the focus leaves.
  edit_->SetMaxValue(255);
  edit_->SetText("0x1FF");
  LeaveEditor();
  EXPECT_EQ(edit_->Text(), "0xFF");
}

TEST_F(ExtendedSpinEdit, TheHexPrefixCannotBeTypedOver) {
  edit_->SetSpinType(sptHex);
  edit_->SetText("0x1F");
  struct Typed {
    int caret;
    const char* typed;
    const char* expected;
  };
  const Typed cases[] = {{0, "5", "0x1F"}, {1, "5", "0x1F"}, {4, "g", "0x1F"}, {4, "a", "0x1Fa"}, {2, "7", "0x71Fa"}};
  for (const Typed& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typed << " at " << c.caret);
    Select(c.caret, 0);
    harness::TypeText(edit_, c.typed);
    EXPECT_EQ(edit_->Text(), c.expected);
  }
  Select(2, 0);
  Key(Qt::Key_Backspace);
  Select(0, 0);
  Key(Qt::Key_Delete);
  Select(1, 0);
  Key(Qt::Key_Delete);
  EXPECT_EQ(edit_->Text(), "0x71Fa");
  Select(2, 0);
  Key(Qt::Key_Delete);
  EXPECT_EQ(edit_->Text(), "0x1Fa");

  // Nor by the line edit's word deletions, which would take the prefix with
  // the digits (also from a selection behind it: the word to the left runs
  // from its anchor); a word behind the prefix still goes.
  const int beeps = services_->beeps;
  for (const auto& [start, length] : {std::pair{5, 0}, std::pair{3, 2}}) {
    Select(start, length);
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(edit_->Text(), "0x1Fa");
  }
  EXPECT_EQ(services_->beeps, beeps + 2);
  Select(2, 0);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "0x");
}

// Cut and paste keep the "0x" prefix too, and put in nothing but hex
// digits: the text always reads back as the value it shows.
TEST_F(ExtendedSpinEdit, PasteAndCutKeepTheHexPrefix) {
  edit_->SetSpinType(sptHex);
  struct Case {
    const char* name;
    int start, length;
    int key;
    const char* clipboard;
    const char* expected;
    const char* expectedClipboard;
    int beeps;
  };
  const Case cases[] = {
      {"cut of the whole text takes the digits", 0, 4, Qt::Key_X, "", "0x", "1F", 0},
      {"cut inside the prefix takes nothing", 0, 2, Qt::Key_X, "keep", "0x1F", "keep", 0},
      {"paste over the whole text", 0, 4, Qt::Key_V, "0x2A", "0x2A", "0x2A", 0},
      {"paste with a capital prefix", 4, 0, Qt::Key_V, "0XbC\n", "0x1FbC", "0XbC\n", 0},
      {"paste at the prefix goes behind it", 0, 0, Qt::Key_V, "7", "0x71F", "7", 0},
      {"paste of a second prefix is refused", 4, 0, Qt::Key_V, "0x0x5", "0x1F", "0x0x5", 1},
      {"paste of non-hex text is refused", 2, 2, Qt::Key_V, "12G", "0x1F", "12G", 1},
      {"paste of a bare prefix is refused", 0, 4, Qt::Key_V, "0x", "0x1F", "0x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit_->SetText("0x1F");
    services_->clipboard = c.clipboard;
    const int beeps = services_->beeps;
    Select(c.start, c.length);
    Key(c.key, Qt::ControlModifier);
    EXPECT_EQ(edit_->Text(), c.expected);
    EXPECT_EQ(services_->clipboard, c.expectedClipboard);
    EXPECT_EQ(services_->beeps, beeps + c.beeps);
  }
  // In the other kinds the clipboard's text goes in as it is.
  edit_->SetSpinType(sptNormal);
  edit_->SetText("12");
  services_->clipboard = "0x5";
  Select(0, 2);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "0x5");
}

// Undo and redo bring back only texts of the hex kind: an edit made before
// the editor turned to hex (a paste that already read as a hex text) is
// not undone into it.
TEST_F(ExtendedSpinEdit, UndoKeepsTheHexPrefix) {
  edit_->SetText("12");
  services_->clipboard = "0x5";
  Select(0, 2);
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(edit_->Text(), "0x5");
  edit_->SetSpinType(sptHex);
  ASSERT_EQ(edit_->Text(), "0x5");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "0x5");
  // What is typed in hex mode is undone and redone as ever.
  Select(3, 0);
  harness::TypeText(edit_, "A");
  ASSERT_EQ(edit_->Text(), "0x5A");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "0x5");
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(edit_->Text(), "0x5A");
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "0x5");
}

// Digits beyond 32 bits would read back as another value: neither typing
// nor a paste puts them in; leading zeros do not count.
TEST_F(ExtendedSpinEdit, HexTextHoldsNoMoreThan32Bits) {
  edit_->SetSpinType(sptHex);
  edit_->SetText("0xFFFFFFF");
  Select(9, 0);
  harness::TypeText(edit_, "E1");
  EXPECT_EQ(edit_->Text(), "0xFFFFFFFE");
  EXPECT_EQ(services_->beeps, 1);
  Select(2, 8);
  harness::TypeText(edit_, "0");
  Select(2, 0);
  harness::TypeText(edit_, "00");
  EXPECT_EQ(edit_->Text(), "0x000");
  services_->clipboard = "12345678";
  Select(5, 0);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "0x00012345678");
  EXPECT_EQ(edit_->HexValue(), 0x12345678);
  services_->clipboard = "9";
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "0x00012345678");
  EXPECT_EQ(services_->beeps, 2);
}

// The line edit's own menu and text dropped on it follow the same rules.
TEST_F(ExtendedSpinEdit, TheContextMenuAndDropsKeepTheHexPrefix) {
  edit_->SetSpinType(sptHex);
  struct Case {
    const char* command;
    const char* clipboard;
    const char* expected;
  };
  const Case cases[] = {
      {"Cu&t", "", "0x"},
      {"Delete", "", "0x"},
      {"&Paste", "0x2A", "0x2A"},
      {"&Paste", "zz", "0x1F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    edit_->SetText("0x1F");
    services_->clipboard = c.clipboard;
    QGuiApplication::clipboard()->setText(c.clipboard);
    Select(0, 4);
    ASSERT_TRUE(gridtesting::ChooseFromContextMenu(edit_->LineEdit(), c.command));
    EXPECT_EQ(edit_->Text(), c.expected);
  }
  // Dropped: hex digits only, behind the prefix, and no more than 32 bits.
  QLineEdit* line = edit_->LineEdit();
  const int end = line->width() - 20;
  const struct {
    const char* dropped;
    int x;
    const char* expected;
  } drops[] = {{"7", 2, "0x1F"}, {"0x7", end, "0x1F"}, {"G", end, "0x1F"}, {"1234567", end, "0x1F"}, {"7", end, "0x1F7"}};
  for (const auto& d : drops) {
    SCOPED_TRACE(testing::Message() << d.dropped << " at " << d.x);
    edit_->SetText("0x1F");
    gridtesting::DropText(line, d.dropped, d.x);
    EXPECT_EQ(edit_->Text(), d.expected);
  }
}

TEST_F(ExtendedSpinEdit, SignsToggleOnlyWhenSigned) {
  edit_->SetText("12");
  Select(2, 0);
  harness::TypeText(edit_, "-+");
  EXPECT_EQ(edit_->Text(), "12");
  edit_->SetSigned(true);
  harness::TypeText(edit_, "-");
  EXPECT_EQ(edit_->Text(), "-12");
  harness::TypeText(edit_, "+");
  EXPECT_EQ(edit_->Text(), "-12");
  harness::TypeText(edit_, "-");
  EXPECT_EQ(edit_->Text(), "12");
  // A letter whose code ends in the minus's byte is no minus.
  harness::TypeText(edit_, "\u012D");
  EXPECT_EQ(edit_->Text(), "12");
  // A sign belongs to numbers: a hex value, a time or a date takes none.
  for (TZurSpinType type : {sptHex, sptTime, sptDate}) {
    SCOPED_TRACE(type);
    edit_->SetSpinType(type);
    const AnsiString before = edit_->Text();
    Select(static_cast<int>(before.size()), 0);
    harness::TypeText(edit_, "-");
    EXPECT_EQ(edit_->Text(), before);
  }
  // In a date whose separator is "-", the minus is a separator.
  FormatSettings.DateSeparator = '-';
  edit_->SetSpinType(sptDate);
  edit_->SetText("15-03");
  Select(5, 0);
  harness::TypeText(edit_, "-");
  EXPECT_EQ(edit_->Text(), "15-03-");
}

// A read-only editor changes by no key: the page keys and the smart steps
// beep as the arrows do, and a typed "-" toggles no sign. With the editor
// off only the typed sign is refused; the keys still step.
TEST_F(ExtendedSpinEdit, KeysChangeNoReadOnlyValueAndTypingNoSignWhileTheEditorIsOff) {
  struct KeyCase {
    bool smart;
    int key;  // 0: "-" typed
    const char* steppedText;
  };
  const KeyCase cases[] = {
      {false, Qt::Key_PageUp, "22"}, {false, Qt::Key_PageDown, "2"}, {true, Qt::Key_Up, "13"},
      {true, Qt::Key_PageDown, "11"}, {false, 0, "-12"},
  };
  edit_->SetSigned(true);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << (c.smart ? " smart" : ""));
    edit_->SetIncrementSmart(c.smart);
    for (const bool readOnly : {true, false}) {
      edit_->SetReadOnly(readOnly);
      edit_->SetEditorEnabled(readOnly);
      edit_->SetText("12");
      Select(2, 0);
      const int before = services_->beeps;
      if (c.key) Key(c.key);
      else harness::TypeText(edit_, "-");
      const bool refused = readOnly || !c.key;
      EXPECT_EQ(edit_->Text(), refused ? "12" : c.steppedText) << (readOnly ? "read-only" : "editor off");
      EXPECT_EQ(services_->beeps - before, refused ? 1 : 0);
    }
  }
}

TEST_F(ExtendedSpinEdit, FloatsTakeADecimalSeparatorInEveryPrecision) {
  edit_->SetSpinType(sptFloat);
  struct Typed {
    int precision;
    const char* text;
    int caret, selection;
    const char* typed;
    const char* expected;
  };
  const Typed cases[] = {
      {0, "12", 2, 0, ".", "12."},
      {0, "12", 2, 0, ",", "12."},  // the thousand separator types the decimal one
      {0, "1.2", 3, 0, ".", "1.2"},
      {0, "1.2", 0, 3, ".", "."},  // over the whole text
      {2, "1.25", 4, 0, "3", "1.25"},
      {-1, "12", 2, 0, ".5", "12.5"},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " + " << c.typed << ", precision " << c.precision);
    edit_->SetPrecision(c.precision);
    edit_->SetText(c.text);
    Select(c.caret, c.selection);
    harness::TypeText(edit_, c.typed);
    EXPECT_EQ(edit_->Text(), c.expected);
  }
  edit_->SetPrecision(-1);
  edit_->SetFloatValue(123.456);
  EXPECT_EQ(edit_->Text(), "123.5");
  edit_->SetPrecision(0);
  edit_->SetText("250");
  LeaveEditor();
  EXPECT_EQ(edit_->Text(), "250");  // float limits 0 and 0: none
}

TEST_F(ExtendedSpinEdit, UnconvertibleTextStepsFromTheFallback) {
  for (TZurSpinType type : {sptNormal, sptFloat, sptDate, sptTime, sptHex}) {
    SCOPED_TRACE(type);
    edit_->SetSpinType(type);
    edit_->SetText("zz:zz/zz");
    Select(1, 0);
    EXPECT_NO_THROW(Key(Qt::Key_Up));
    EXPECT_NO_THROW(Key(Qt::Key_PageDown));
  }
  edit_->SetSpinType(sptNormal);
  edit_->SetText("?");
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "1");
}

TEST_F(ExtendedSpinEdit, LoadingWritesTheStoredValuesWhenItEnds) {
  auto* loaded = new TZozEzedEdit(&form_);
  loaded->BeginLoading();
  loaded->SetSpinType(sptHex);
  loaded->SetHexValue(0x1F);
  EXPECT_EQ(loaded->Text(), "0");
  loaded->FinishLoading();
  EXPECT_EQ(loaded->Text(), "0x1F");

  loaded->BeginLoading();
  loaded->SetSpinType(sptTime);
  loaded->SetShowSeconds(false);
  loaded->SetTimeValue(EncodeTime(7, 45, 30, 0));
  loaded->FinishLoading();
  EXPECT_EQ(loaded->Text(), "7:45");

  // The stored look: the flat one takes effect, and without it the stored
  // border stays as it was.
  for (const bool flat : {true, false}) {
    SCOPED_TRACE(flat ? "flat" : "not flat");
    auto* look = new TZozEzedEdit(&form_);
    look->BeginLoading();
    look->SetBorderStyle(flat ? bsSingle : bsNone);
    look->SetFlat(flat);
    look->FinishLoading();
    EXPECT_EQ(look->BorderStyle(), bsNone);
    EXPECT_EQ(look->LineEdit()->textMargins(), flat ? QMargins(2, 4, 15 + 4, 4) : QMargins(2, 2, 15 + 2 + 2, 0));
  }
}

TEST_F(ExtendedSpinEdit, VersionIsFixed) {
  EXPECT_EQ(edit_->GetVersionNr(), 0x01040100u);
  EXPECT_EQ(edit_->Version(), "1.4.1.0");
  edit_->SetVersion("9.9.9.9");
  EXPECT_EQ(edit_->Version(), "1.4.1.0");
}

// ---- Look ----

// Alt and the access key of the label's caption focus the editor, from
// wherever the focus is; a key the caption does not mark does nothing.
TEST_F(ExtendedSpinEdit, TheLabelsAccessKeyFocusesTheEditor) {
  edit_->SetLabelCaption("&Value");
  ASSERT_EQ(edit_->Label()->FocusControl(), edit_);
  LeaveEditor();
  harness::PressKey(other_, Qt::Key_X, Qt::AltModifier);
  harness::ProcessEvents();
  EXPECT_TRUE(other_->Focused());
  harness::PressKey(other_, Qt::Key_V, Qt::AltModifier);
  harness::ProcessEvents();
  EXPECT_TRUE(edit_->Focused());
}

TEST_F(ExtendedSpinEdit, TheLabelIsPlacedAroundTheEditor) {
  EXPECT_EQ(edit_->Label(), nullptr);
  EXPECT_EQ(edit_->LabelCaption(), "");
  edit_->SetBounds(100, 60, 40, 22);
  edit_->SetLabelCaption("A caption wider than the editor");
  TLabel* label = edit_->Label();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Parent(), &form_);
  const int w = label->Width(), h = label->Height();
  const int tw = QFontMetrics(edit_->LabelFont()->ToQFont()).horizontalAdvance("A caption wider than the editor");
  ASSERT_GT(w, 40);
  struct PlaceCase {
    TLabelPosition position;
    int left, top;
  };
  const int m = 4;
  const PlaceCase cases[] = {
      {lpLeftTop, 100 - tw - m, 60},
      {lpLeftBottom, 100 - tw - m, 60 + 22 - h},
      {lpTopLeft, 100, 60 - h - m},
      {lpBottomLeft, 100, 60 + 22 + m},
      {lpLeftTopLeft, 100 - m, 60},
      {lpTopCenter, 100 - (w - 40) / 2, 60 - h - m},
      {lpBottomCenter, 100 - (w - 40) / 2, 60 + 22 + m},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.position);
    edit_->SetLabelPosition(c.position);
    EXPECT_EQ(label->Left(), c.left);
    EXPECT_EQ(label->Top(), c.top);
  }
  // A label taller than the editor sticks out above it by half the
  // difference.
  edit_->LabelFont()->SetName("DejaVu Sans");
  edit_->LabelFont()->SetSize(30);
  edit_->SetLabelPosition(lpLeftCenter);
  ASSERT_GT(label->Height(), 22);
  EXPECT_EQ(label->Top(), 60 - (label->Height() - 22) / 2);
  // Moving the editor moves the label.
  edit_->SetLabelMargin(10);
  edit_->SetLeft(200);
  EXPECT_EQ(label->Left(), 200 - 10 - QFontMetrics(edit_->LabelFont()->ToQFont()).horizontalAdvance(
                                         "A caption wider than the editor"));
}

// The label shows LabelFont, also one set before the label was made.
TEST_F(ExtendedSpinEdit, TheLabelTakesItsFontFromLabelFont) {
  edit_->LabelFont()->SetSize(20);
  edit_->LabelFont()->SetStyle(fsBold);
  edit_->SetLabelCaption("Speed:");
  EXPECT_EQ(edit_->LabelFont()->Size(), 20);
  EXPECT_EQ(edit_->Label()->Font()->Size(), 20);
  EXPECT_EQ(edit_->Label()->Font()->Style(), TFontStyles{fsBold});
  edit_->LabelFont()->SetSize(9);
  EXPECT_EQ(edit_->Label()->Font()->Size(), 9);
}

TEST_F(ExtendedSpinEdit, TheLabelFollowsVisibilityAndState) {
  edit_->SetLabelCaption("Speed:");
  TLabel* label = edit_->Label();
  edit_->SetEnabled(false);
  EXPECT_FALSE(label->Enabled());
  edit_->SetEnabled(true);
  EXPECT_TRUE(label->Enabled());
  edit_->SetLabelAlwaysEnabled(true);
  edit_->SetEnabled(false);
  EXPECT_TRUE(label->Enabled());
  edit_->SetVisible(false);
  EXPECT_FALSE(label->Visible());
  edit_->SetVisible(true);
  EXPECT_TRUE(label->Visible());
  delete label;
  EXPECT_EQ(edit_->Label(), nullptr);
}

// A label made for a hidden or disabled editor starts as the editor is: no
// caption shows for an editor the user does not see.
TEST_F(ExtendedSpinEdit, ALabelMadeLaterTakesTheEditorsVisibilityAndState) {
  edit_->SetVisible(false);
  edit_->SetEnabled(false);
  edit_->SetLabelCaption("Speed:");
  TLabel* label = edit_->Label();
  EXPECT_FALSE(label->Visible());
  EXPECT_FALSE(label->Enabled());
  edit_->SetVisible(true);
  edit_->SetEnabled(true);
  EXPECT_TRUE(label->Visible());
  EXPECT_TRUE(label->Enabled());
  delete label;

  edit_->SetLabelAlwaysEnabled(true);
  edit_->SetEnabled(false);
  edit_->SetLabelCaption("Speed:");
  EXPECT_TRUE(edit_->Label()->Enabled());
}

TEST_F(ExtendedSpinEdit, FocusColoursComeAndGo) {
  LeaveEditor();
  edit_->SetColor(clAqua);
  edit_->SetFocusColor(clYellow);
  edit_->SetFocus();
  harness::ProcessEvents();
  EXPECT_EQ(edit_->Color(), clYellow);
  other_->SetFocus();
  harness::ProcessEvents();
  EXPECT_EQ(edit_->Color(), clAqua);
  edit_->SetFocusColor(clNone);
  edit_->SetFocus();
  harness::ProcessEvents();
  EXPECT_EQ(edit_->Color(), clAqua);

  // The flat look switched on while the focus colour shows: leaving gives
  // the editor its own colour back, not the focus colour.
  other_->SetFocus();
  edit_->SetFocusColor(clYellow);
  edit_->SetFocus();
  harness::ProcessEvents();
  edit_->SetFlat(true);
  other_->SetFocus();
  harness::ProcessEvents();
  EXPECT_EQ(edit_->Color(), clAqua);
}

TEST_F(ExtendedSpinEdit, TheFocusBorderAndTheFlatUnderlineAreDrawn) {
  edit_->SetBounds(10, 10, 100, 24);
  const int bottom = edit_->Height() - 1;
  EXPECT_NE(harness::PixelAt(harness::Grab(edit_), 0, 5), clRed);
  edit_->SetFocusBorderColor(clRed);
  ASSERT_TRUE(edit_->Focused());
  QImage shot = harness::Grab(edit_);
  EXPECT_EQ(harness::PixelAt(shot, 0, 5), clRed);
  EXPECT_EQ(harness::PixelAt(shot, 50, 0), clRed);
  other_->SetFocus();
  harness::ProcessEvents();
  EXPECT_NE(harness::PixelAt(harness::Grab(edit_), 0, 5), clRed);

  edit_->SetColor(clAqua);
  edit_->SetFlat(true);
  edit_->SetFlatLineColor(clBlue);
  EXPECT_EQ(edit_->BorderStyle(), bsNone);
  EXPECT_EQ(edit_->LineEdit()->textMargins(), QMargins(2, 4, 15 + 4, 4));
  shot = harness::Grab(edit_);
  EXPECT_EQ(harness::PixelAt(shot, 10, bottom), clBlue);
  EXPECT_NE(harness::PixelAt(shot, 10, bottom - 3), clBlue);
  edit_->SetColor(clLime);
  edit_->SetFlat(false);
  EXPECT_EQ(edit_->Color(), clLime);
  EXPECT_EQ(edit_->BorderStyle(), bsSingle);
  EXPECT_NE(harness::PixelAt(harness::Grab(edit_), 10, bottom), clBlue);
  EXPECT_EQ(edit_->LineEdit()->textMargins(), QMargins(0, 0, 15 + 2, 0));
  // Without the 3D look the text starts two pixels further right.
  edit_->SetCtl3D(false);
  EXPECT_EQ(edit_->LineEdit()->textMargins(), QMargins(2, 0, 15 + 2, 0));
}

TEST_F(ExtendedSpinEdit, TheTransparentLookLetsTheParentShowThrough) {
  form_.SetColor(clLime);
  edit_->SetTransparent(true);
  edit_->SetColor(clAqua);
  EXPECT_EQ(edit_->LineEdit()->palette().color(QPalette::Base).alpha(), 0);
  edit_->SetTransparent(false);
  EXPECT_EQ(FromQColor(edit_->LineEdit()->palette().color(QPalette::Base)), clAqua);
}

TEST_F(ExtendedSpinEdit, AutoFocusTakesTheFocusOnMouseEntry) {
  LeaveEditor();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(edit_->LineEdit(), &enter);
  harness::ProcessEvents();
  EXPECT_FALSE(edit_->Focused());
  edit_->SetAutoFocus(true);
  QCoreApplication::sendEvent(edit_->LineEdit(), &enter);
  harness::ProcessEvents();
  EXPECT_TRUE(edit_->Focused());
}

class MaskedExtendedSpinEdit : public spintesting::SpinFixture<zozezed::TVavUvurSpinEdit> {};

// The mask is checked as the focus leaves: an empty required place keeps
// the focus and the value as typed.
TEST_F(MaskedExtendedSpinEdit, TheMaskIsCheckedWhenTheFocusLeaves) {
  ExpectAnUnfilledMaskKeepsTheFocus();
}

}  // namespace
