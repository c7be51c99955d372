// The spin button and the spin editor, driven by the mouse and keyboard as
// a user drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <chrono>
#include <cmath>
#include <utility>

#include "controls/zgspin.h"
#include "framework/application.h"
#include "framework/messaging.h"
#include "framework/testing/harness.h"
#include "framework/testing/recordingtheme.h"
#include "tests/controls/spintesting.h"
#include "tests/platform/scoped_time_scale.h"

namespace {

using spintesting::SpinFixture;
using spintesting::WaitUntil;

// ---- The spin button ----

struct LayoutCase {
  // One layout to check: the direction, the size asked for, the width the spin must end up with,
  // and the bounds each arrow must take, given as left, top, width and height.
  TSpinDirection direction;
  int width, height;
  int expectedWidth;
  TRect up, down;
};

// Each case traces how the size is split. Vertical 15 x 25: the up arrow takes rows 0 to 11
// (height 12) and the down arrow starts at 11 with height 14, so 11 + 14 = 25 and row 11 is
// shared. Horizontal 31 x 16: the left (down) arrow takes columns 0 to 14 and the right (up) arrow
// starts at 16.
TEST(SpinButton, LaysOutItsArrowsByDirection) {
  const LayoutCase cases[] = {
      // Too narrow: raised to 15; an odd height gives the down arrow the
      // extra pixel, and the two overlap by one.
      {spVertical, 10, 25, 15, Bounds(0, 0, 15, 12), Bounds(0, 11, 15, 14)},
      {spVertical, 30, 40, 30, Bounds(0, 0, 30, 20), Bounds(0, 19, 30, 21)},
      {spHorizontal, 10, 20, 20, Bounds(11, 0, 10, 20), Bounds(0, 0, 10, 20)},
      {spHorizontal, 31, 16, 31, Bounds(16, 0, 15, 16), Bounds(0, 0, 15, 16)},
  };
  for (const LayoutCase& c : cases) {
    // Names the case in any failure, since every case runs in the same loop.
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", " << c.width << " x " << c.height);
    // A fresh spin for each case, so a direction set by an earlier case does not carry over.
    TZurSpinButton spin(nullptr);
    spin.SetDirection(c.direction);
    // The bounds are set after the direction, so the width checked is the one the direction
    // allows.
    spin.SetBounds(0, 0, c.width, c.height);
    EXPECT_EQ(spin.Width(), c.expectedWidth);
    EXPECT_EQ(spin.UpButton()->BoundsRect(), c.up);
    EXPECT_EQ(spin.DownButton()->BoundsRect(), c.down);
  }
}

// A new spin is 15 x 25 and vertical. Going horizontal widens it to 20 and turns the arrows right
// and left; going back gives the 15 and the up arrow again.
TEST(SpinButton, DirectionSwapsArrowsAndWidth) {
  TZurSpinButton spin(nullptr);
  EXPECT_EQ(spin.Width(), 15);
  EXPECT_EQ(spin.Height(), 25);
  EXPECT_EQ(spin.UpButton()->ButtonDirection(), bdUp);
  EXPECT_EQ(spin.DownButton()->ButtonDirection(), bdDown);
  spin.SetDirection(spHorizontal);
  EXPECT_EQ(spin.Width(), 20);
  EXPECT_EQ(spin.UpButton()->ButtonDirection(), bdRight);
  EXPECT_EQ(spin.DownButton()->ButtonDirection(), bdLeft);
  spin.SetDirection(spVertical);
  EXPECT_EQ(spin.Width(), 15);
  EXPECT_EQ(spin.UpButton()->ButtonDirection(), bdUp);
  // The default glyphs are the program's arrow bitmaps.
  EXPECT_EQ(spin.UpGlyph()->Width(), 9);
  EXPECT_EQ(spin.DownGlyph()->Height(), 6);
}

// A shown form with one spin whose handlers count up and down clicks; throwFrom_ makes the up
// handler throw once the up count reaches it.
class SpinButtonMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.SetBounds(10, 10, 200, 100);
    // The spin has the form as owner and parent, so it is shown with the form.
    spin_ = new TZurSpinButton(&form_);
    spin_->SetParent(&form_);
    spin_->SetBounds(10, 10, 15, 40);
    spin_->OnUpClick = [this](TObject* sender) {
      EXPECT_EQ(sender, spin_);
      ++ups_;
      // A throwFrom_ of 0 never throws; with 1 the first up click already fails.
      if (throwFrom_ && ups_ >= throwFrom_) throw Exception("step failed");
    };
    spin_->OnDownClick = [this](TObject*) { ++downs_; };
    form_.Show();
  }
  // Only the button-down, at (5, 5) inside the arrow, with no release, so a test can hold the
  // arrow down as long as it likes.
  void Press(TControl* arrow) {
    spintesting::SendMouse(arrow, QEvent::MouseButtonPress, Qt::LeftButton, 5, 5);
  }
  // The button-up at the same point with no button held, which ends a press started by Press.
  void Release(TControl* arrow) {
    spintesting::SendMouse(arrow, QEvent::MouseButtonRelease, Qt::NoButton, 5, 5);
  }

  TForm form_{nullptr};
  TZurSpinButton* spin_ = nullptr;
  int ups_ = 0;
  int downs_ = 0;
  // Zero keeps the up handler from throwing.
  int throwFrom_ = 0;
};

// harness::Click is a press followed by a release; each one counts a single click.
TEST_F(SpinButtonMouse, AShortPressClicksOnce) {
  harness::Click(spin_->UpButton());
  harness::Click(spin_->DownButton());
  harness::Click(spin_->DownButton());
  EXPECT_EQ(ups_, 1);
  EXPECT_EQ(downs_, 2);
  // Released outside the arrow: no click.
  Press(spin_->UpButton());
  // (50, 50) lies outside the 15-wide arrow, so the release that follows is away from it.
  spintesting::SendMouse(spin_->UpButton(), QEvent::MouseMove, Qt::LeftButton, 50, 50);
  spintesting::SendMouse(spin_->UpButton(), QEvent::MouseButtonRelease, Qt::NoButton, 50, 50);
  EXPECT_EQ(ups_, 1);
}

// The time scale object lives until the test ends, so every wait below runs under it.
TEST_F(SpinButtonMouse, HoldingRepeatsAfter400msThenEvery100ms) {
  ScopedTimeScale fast(20);
  TZidOvadoSpeedButton* up = spin_->UpButton();
  Press(up);
  // The press starts the repeat timer with the first delay of 400.
  ASSERT_NE(up->RepeatTimer(), nullptr);
  EXPECT_EQ(up->RepeatTimer()->Interval(), 400u);
  EXPECT_TRUE(up->RepeatTimer()->Enabled());
  // Waits until the up handler has run three times, by which the timer has moved on to its shorter
  // interval.
  ASSERT_TRUE(WaitUntil([&] { return ups_ >= 3; }));
  EXPECT_EQ(up->RepeatTimer()->Interval(), 100u);
  Release(up);
  EXPECT_FALSE(up->RepeatTimer()->Enabled());
  const int held = ups_;
  // Once released, no further click may come within this 100 ms window.
  EXPECT_FALSE(WaitUntil([&] { return ups_ > held; }, std::chrono::milliseconds(100)));
}

TEST_F(SpinButtonMouse, LeavingThePressedArrowOrLosingTheCaptureStopsTheRepeat) {
  ScopedTimeScale fast(20);
  TZidOvadoSpeedButton* down = spin_->DownButton();
  Press(down);
  ASSERT_TRUE(WaitUntil([&] { return downs_ >= 1; }));
  // Dragged off the arrow the button is up: no repeat, until it is back.
  spintesting::SendMouse(down, QEvent::MouseMove, Qt::LeftButton, 50, 50);
  // The count when the pointer left the arrow; any rise from here would be a repeat while off the
  // arrow.
  int held = downs_;
  EXPECT_FALSE(WaitUntil([&] { return downs_ > held; }, std::chrono::milliseconds(100)));
  // Moving back inside the arrow at (5, 5) resumes the repeat without a new press.
  spintesting::SendMouse(down, QEvent::MouseMove, Qt::LeftButton, 5, 5);
  EXPECT_TRUE(WaitUntil([&] { return downs_ > held; }));
  // Taking the capture away ends the press the way a release would.
  ReleaseCapture();
  held = downs_;
  EXPECT_FALSE(WaitUntil([&] { return downs_ > held; }, std::chrono::milliseconds(100)));
  // The press is over: the timer stops and the arrow is drawn up.
  EXPECT_FALSE(down->RepeatTimer()->Enabled());
  EXPECT_FALSE(down->Down());
  // A release after the capture is gone adds no click.
  Release(down);
  EXPECT_EQ(downs_, held);
}

// An exception thrown by a repeated click reaches the application's handler once, stops the timer,
// and leaves the next press working.
TEST_F(SpinButtonMouse, AFailingRepeatStopsAndGoesToTheApplication) {
  ScopedTimeScale fast(20);
  std::vector<AnsiString> reported;
  // Collects the message of each exception the application is handed.
  Application->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
  throwFrom_ = 1;
  Press(spin_->UpButton());
  ASSERT_TRUE(WaitUntil([&] { return !reported.empty(); }));
  EXPECT_FALSE(spin_->UpButton()->RepeatTimer()->Enabled());
  EXPECT_FALSE(WaitUntil([&] { return ups_ > 1; }, std::chrono::milliseconds(100)));
  EXPECT_EQ(reported, std::vector<AnsiString>{"step failed"});
  // The next press works as ever.
  throwFrom_ = 0;
  Release(spin_->UpButton());
  harness::Click(spin_->UpButton());
  EXPECT_EQ(ups_, 3);
  // The handler captures the local vector by reference and Application outlives the test, so the
  // handler is cleared before the vector goes away.
  Application->OnException = nullptr;
}

// A click focuses the FocusControl; deleting that control empties FocusControl, so the spin holds
// no pointer to a freed control.
TEST_F(SpinButtonMouse, PressingAnArrowFocusesTheFocusControl) {
  auto* edit = new TEdit(&form_);
  edit->SetParent(&form_);
  edit->SetBounds(40, 10, 80, 21);
  spin_->SetFocusControl(edit);
  harness::Click(spin_->UpButton());
  harness::ProcessEvents();
  EXPECT_TRUE(edit->Focused());
  delete edit;
  EXPECT_EQ(spin_->FocusControl(), nullptr);
}

// The keys click the arrows: Down clicks the down arrow and moves the focus mark to it, Space
// clicks the arrow that has the mark (down again, giving 2), and Up clicks the up arrow.
TEST_F(SpinButtonMouse, KeysClickTheArrowsAndMoveTheFocusMark) {
  spin_->SetTabStop(true);
  spin_->SetFocus();
  harness::ProcessEvents();
  ASSERT_TRUE(spin_->Focused());
  // tbFocusRect is a flag bit of TimeBtnState; when the spin takes the focus the up arrow carries
  // it.
  EXPECT_TRUE(spin_->UpButton()->TimeBtnState() & tbFocusRect);
  harness::PressKey(spin_, Qt::Key_Down);
  EXPECT_EQ(downs_, 1);
  EXPECT_EQ(spin_->FocusedButton(), spin_->DownButton());
  EXPECT_TRUE(spin_->DownButton()->TimeBtnState() & tbFocusRect);
  EXPECT_FALSE(spin_->UpButton()->TimeBtnState() & tbFocusRect);
  harness::PressKey(spin_, Qt::Key_Space);
  harness::PressKey(spin_, Qt::Key_Up);
  EXPECT_EQ(downs_, 2);
  EXPECT_EQ(ups_, 1);
  // Answering WM_GETDLGCODE with DLGC_WANTARROWS keeps the arrow keys with the spin instead of
  // using them to move between controls.
  EXPECT_EQ(spin_->Perform(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_WANTARROWS));
}

// The focus mark shows in every look: on glyph faces, on the horizontal
// arrows and on themed ones.
TEST_F(SpinButtonMouse, TheFocusedArrowShowsItsMarkInEveryLook) {
  // The recording theme is installed for this test only and removed at its end, so other tests
  // draw without it.
  TRecordingThemeService theme;
  InstallThemeService(&theme);
  spin_->SetTabStop(true);
  for (const bool themed : {false, true}) {
    for (const TSpinDirection direction : {spVertical, spHorizontal}) {
      SCOPED_TRACE(testing::Message() << "themed " << themed << ", direction " << direction);
      // SetIsWinXP switches the arrows between themed and classic drawing.
      spin_->SetIsWinXP(themed);
      spin_->SetDirection(direction);
      TZidOvadoSpeedButton* up = spin_->UpButton();
      // tbAllowTimer is set in both images, so the two differ only by the focus mark.
      up->SetTimeBtnState(tbAllowTimer);
      up->Repaint();
      const QImage unmarked = up->BackingImage();
      up->SetTimeBtnState(tbAllowTimer | tbFocusRect);
      up->Repaint();
      EXPECT_NE(up->BackingImage(), unmarked);
    }
  }
  InstallThemeService(nullptr);
}

TEST_F(SpinButtonMouse, ArrowsDrawThemedPartsOrTheirClassicLook) {
  TRecordingThemeService theme;
  InstallThemeService(&theme);
  spin_->SetIsWinXP(true);
  spin_->UpButton()->Repaint();
  spin_->DownButton()->Repaint();
  Press(spin_->UpButton());
  spin_->UpButton()->Repaint();
  Release(spin_->UpButton());
  spin_->SetDirection(spHorizontal);
  spin_->UpButton()->Repaint();
  spin_->DownButton()->Repaint();
  // Gathers class name, part and state of each themed draw for the lookups below.
  std::vector<std::tuple<AnsiString, int, int>> parts;
  for (const auto& d : theme.drawn) parts.emplace_back(d.className, d.part, d.state);
  using Part = std::tuple<AnsiString, int, int>;
  auto drawn = [&](Part p) { return std::find(parts.begin(), parts.end(), p) != parts.end(); };
  EXPECT_TRUE(drawn(Part{"spin", 1, 1}));  // up, normal
  EXPECT_TRUE(drawn(Part{"spin", 2, 1}));  // down, normal
  EXPECT_TRUE(drawn(Part{"spin", 1, 3}));  // up, pressed
  EXPECT_TRUE(drawn(Part{"spin", 3, 1}));  // right
  EXPECT_TRUE(drawn(Part{"spin", 4, 1}));  // left
  // Each theme handle opened while painting has been closed again.
  EXPECT_EQ(theme.closed, static_cast<int>(theme.opened.size()));

  // Without a theme the classic arrows: the up glyph's black point.
  theme.active = false;
  theme.drawn.clear();
  spin_->SetDirection(spVertical);
  spin_->UpButton()->Repaint();
  EXPECT_TRUE(theme.drawn.empty());
  const QImage up = spin_->UpButton()->BackingImage();
  // The 9 x 6 glyph is centred in the arrow; for a 15-wide arrow its left is (15 - 9) / 2 = 3.
  const int glyphLeft = (spin_->UpButton()->Width() - 9) / 2, glyphTop = (spin_->UpButton()->Height() - 6) / 2;
  // Column 4 is the middle of the nine; the point there near the top is black, while the
  // bottom-left corner of the glyph is not.
  EXPECT_EQ(harness::PixelAt(up, glyphLeft + 4, glyphTop + 1), clBlack);
  EXPECT_NE(harness::PixelAt(up, glyphLeft, glyphTop + 5), clBlack);
  InstallThemeService(nullptr);
}

// An arrow shows the image of its state from a glyph of several: up,
// disabled, down; with a single image a disabled arrow shows it embossed.
TEST_F(SpinButtonMouse, ArrowsShowTheGlyphImageOfTheirState) {
  // One colour per image, in the order up, disabled, down.
  const TColor images[] = {clRed, clBlue, clLime};
  // A glyph of count images, 9 x 6 each, each with one point in its colour.
  const auto useGlyph = [&](int count) {
    TBitmap glyph;
    glyph.SetSize(9 * count, 6);
    TCanvas& canvas = *glyph.Canvas();
    canvas.Brush()->SetColor(clOlive);
    canvas.FillRect({0, 0, 9 * count, 6});
    // Image i has its coloured point at x = 9 * i + 4, y = 2, so each image is told apart by a
    // single pixel.
    for (int i = 0; i < count; ++i) canvas.SetPixel(9 * i + 4, 2, images[i]);
    spin_->SetUpGlyph(&glyph);
    // Tells the arrow how many images the strip holds; with 3, the strip of 27 is cut into three
    // of 9.
    spin_->SetUpNumGlyphs(count);
  };
  TZidOvadoSpeedButton* up = spin_->UpButton();
  // A glyph image is centred like the default arrow, so the point is found from the same offsets.
  const int left = (up->Width() - 9) / 2, top = (up->Height() - 6) / 2;
  // Repaints, then reads the point of the shown image moved by dx and dy.
  const auto shown = [&](int dx, int dy) {
    up->Repaint();
    return harness::PixelAt(up->BackingImage(), left + 4 + dx, top + 2 + dy);
  };
  useGlyph(3);
  EXPECT_EQ(shown(0, 0), clRed);
  Press(up);
  EXPECT_EQ(shown(1, 1), clLime) << "pressed, a pixel down and right";
  Release(up);
  up->SetEnabled(false);
  EXPECT_EQ(shown(0, 0), clBlue);
  // Two images give up and disabled only, so a pressed arrow falls back to the first.
  useGlyph(2);
  up->SetEnabled(true);
  Press(up);
  EXPECT_EQ(shown(1, 1), clRed) << "no down image: the first";
  Release(up);

  // The default arrow has one image; disabled, its point is in the shadow
  // colour and its lower right edge in the highlight colour.
  spin_->SetUpGlyph(nullptr);
  up->SetEnabled(false);
  // One row above the point shows the shadow colour, and (4, 3) from the point is on the highlight
  // edge.
  EXPECT_EQ(shown(0, -1), ColorToRGB(clBtnShadow));
  EXPECT_EQ(shown(4, 3), ColorToRGB(clBtnHighlight));
}

// ---- The spin editor ----

class SpinEdit : public SpinFixture<TZurSpinEdit> {};

// A new editor shows 0 within 0 to 100. Up at 100 stays at 100, PageDown moves 100 to 99, and
// SetValue(-5) is brought up to 0.
TEST_F(SpinEdit, IntegerValuesStayWithinTheirLimits) {
  EXPECT_EQ(edit_->Text(), "0");
  EXPECT_EQ(edit_->MinValue(), 0);
  EXPECT_EQ(edit_->MaxValue(), 100);
  edit_->SetValue(100);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "100");
  Key(Qt::Key_PageDown);
  EXPECT_EQ(edit_->Text(), "99");
  edit_->SetValue(-5);
  EXPECT_EQ(edit_->Text(), "0");

  // Typed beyond the limit: brought back when the focus leaves.
  edit_->SetText("");
  // Typing is not clamped while the editor has the focus; 250 stays until the focus leaves.
  harness::TypeText(edit_, "250");
  EXPECT_EQ(edit_->Text(), "250");
  LeaveEditor();
  EXPECT_EQ(edit_->Text(), "100");

  // Equal limits mean none.
  edit_->SetMinValue(5);
  edit_->SetMaxValue(5);
  edit_->SetValue(70);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "71");
  // With no limits the step past the old maximum gives no beep.
  EXPECT_EQ(services_->beeps, 0);
}

// A lower limit above the upper one: a value below the lower limit becomes
// the lower limit, any other the upper one, alike for every kind of value.
TEST_F(SpinEdit, LimitsOutOfOrderClampAlikeForEveryKind) {
  // The lower limit is set above the upper one for integers, floats and dates alike. Traced: 5 and
  // 30 are both below 50 and become 50; 60 is not below 50 and becomes 10.
  edit_->SetMinValue(50);
  edit_->SetMaxValue(10);
  edit_->SetMinFloatValue(50);
  edit_->SetMaxFloatValue(10);
  // Both date limits are offsets from one base day, so the cases compare like the integer ones.
  edit_->SetMinDateValue(EncodeDate(2024, 1, 1) + 50);
  edit_->SetMaxDateValue(EncodeDate(2024, 1, 1) + 10);
  const std::pair<int, int> cases[] = {{5, 50}, {30, 50}, {60, 10}};
  for (const auto& [v, expected] : cases) {
    SCOPED_TRACE(testing::Message() << "value " << v);
    edit_->SetSpinType(sptNormal);
    edit_->SetValue(v);
    EXPECT_EQ(edit_->Value(), expected);
    edit_->SetSpinType(sptFloat);
    edit_->SetFloatValue(v);
    EXPECT_EQ(edit_->FloatValue(), expected);
    edit_->SetSpinType(sptDate);
    edit_->SetDateValue(EncodeDate(2024, 1, 1) + v);
    // Val compares the underlying day numbers.
    EXPECT_EQ(edit_->DateValue().Val, EncodeDate(2024, 1, 1) + expected);
    // Typed and left: the same limits bring it back the same way.
    edit_->SetSpinType(sptNormal);
    edit_->SetText(IntToStr(v));
    LeaveEditor();
    EXPECT_EQ(edit_->Value(), expected);
  }
}

// Text that does not convert reads as the lower limit: 3 as an integer and 3.0 as a float, 0 as a
// time, and the minimum date as a date. Up steps from that fallback, giving 4.
TEST_F(SpinEdit, UnconvertibleTextReadsAsTheFallback) {
  edit_->SetMinValue(3);
  edit_->SetText("abc");
  EXPECT_EQ(edit_->Value(), 3);
  EXPECT_EQ(edit_->FloatValue(), 3.0);
  EXPECT_EQ(edit_->TimeValue().Val, 0.0);
  edit_->SetMinDateValue(EncodeDate(2020, 1, 1));
  EXPECT_EQ(edit_->DateValue().Val, EncodeDate(2020, 1, 1).Val);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "4");
  edit_->SetSpinType(sptFloat);
  edit_->SetText("x");
  Key(Qt::Key_Up);
  // A float stepped up from the fallback 3 shows 3.1, so the float step here is one tenth.
  EXPECT_EQ(edit_->Text(), "3.1");
  // Not-a-number and infinity are no numbers a user enters: pasted, they
  // read as the fallback, so no value outside the limits gets through.
  for (const char* text : {"nan", "NAN", "-nan", "inf", "-INF", "infinity"}) {
    edit_->SetText(text);
    EXPECT_EQ(edit_->FloatValue(), 3.0) << text;
  }
}

// The float text follows Precision: 1.5, then 1.50 with two decimals, 1.60 after a step, and 250
// is clamped to 100.00.
TEST_F(SpinEdit, FloatValuesFollowPrecision) {
  edit_->SetSpinType(sptFloat);
  edit_->SetFloatValue(1.5);
  EXPECT_EQ(edit_->Text(), "1.5");
  edit_->SetPrecision(2);
  EXPECT_EQ(edit_->Text(), "1.50");
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "1.60");
  edit_->SetFloatValue(250);
  EXPECT_EQ(edit_->Text(), "100.00");
  // Any Precision but 0 is the fixed format: a negative one has no decimals.
  edit_->SetPrecision(-1);
  EXPECT_EQ(edit_->Text(), "100");
  edit_->SetFloatValue(12.5);
  // With no decimals 12.5 rounds half away from zero to 13.
  EXPECT_EQ(edit_->Text(), "13");
}

// The shown decimals are rounded as the value reads, half away from zero,
// so a step of half the last place always moves the text on.
TEST_F(SpinEdit, FloatDecimalsRoundAsTheValueReads) {
  edit_->SetSpinType(sptFloat);
  edit_->SetMinFloatValue(-100);
  edit_->SetPrecision(2);
  const std::pair<double, const char*> cases[] = {
      {1.005, "1.01"}, {2.675, "2.68"}, {-0.005, "-0.01"}, {-0.001, "0.00"}, {0.004, "0.00"}, {99.995, "100.00"}, {0.5, "0.50"}};
  for (const auto& [value, text] : cases) {
    edit_->SetFloatValue(value);
    EXPECT_EQ(edit_->Text(), text) << value;
  }
  // A step of half the last place: 1.01 + 0.005 = 1.015, which is shown rounded to 1.02, so the
  // text still moves.
  edit_->SetIncrementFloat(0.005);
  edit_->SetText("1.01");
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "1.02");
  edit_->SetPrecision(1);
  edit_->SetFloatValue(0.05);
  // With one decimal 0.05 rounds to 0.1.
  EXPECT_EQ(edit_->Text(), "0.1");
}

// Once the minus is the date separator it is typed into a date with no beep, while in an integer a
// minus after the first digit is still refused.
TEST_F(SpinEdit, ADateIsTypedWithTheMinusAsItsSeparator) {
  FormatSettings.DateSeparator = '-';
  FormatSettings.ShortDateFormat = "dd-mm-yyyy";
  edit_->SetSpinType(sptDate);
  edit_->SetText("");
  const int before = services_->beeps;
  harness::TypeText(edit_, "15-03-2024");
  EXPECT_EQ(edit_->Text(), "15-03-2024");
  EXPECT_EQ(services_->beeps, before);
  EXPECT_EQ(edit_->DateValue().Val, EncodeDate(2024, 3, 15).Val);
  edit_->SetSpinType(sptNormal);
  edit_->SetText("12");
  Select(1, 0);
  harness::TypeText(edit_, "-");
  EXPECT_EQ(edit_->Text(), "12");
}

// One typing check: the kind and Precision, the starting text, the caret and how many characters
// are selected from it, the characters typed, the text expected and the number of beeps.
struct TypingCase {
  const char* name;
  TZurSpinType type;
  int precision;
  const char* text;
  int caret, selection;
  const char* typed;
  const char* expected;
  int beeps;
};

// For example, a time "1230" with the caret at 2 takes ":" to give "12:30", while "12:30:00"
// refuses a third ":" and beeps once.
TEST_F(SpinEdit, TheFilterKeepsTheTextWellFormed) {
  const TypingCase cases[] = {
      {"digits in an integer", sptNormal, 0, "12", 2, 0, "3", "123", 0},
      {"a letter", sptNormal, 0, "12", 2, 0, "a", "12", 1},
      {"a decimal separator in an integer", sptNormal, 0, "12", 2, 0, ".", "12", 1},
      {"plus is never a character", sptFloat, 0, "12", 0, 0, "+", "12", 1},
      {"minus at the start", sptNormal, 0, "12", 0, 0, "-", "-12", 0},
      {"minus elsewhere", sptNormal, 0, "12", 1, 0, "-", "12", 1},
      {"a second minus", sptNormal, 0, "-12", 0, 0, "-", "-12", 1},
      {"minus over a selected minus", sptNormal, 0, "-12", 0, 1, "-", "-12", 0},
      {"a third decimal", sptFloat, 2, "1.50", 4, 0, "7", "1.50", 1},
      {"a decimal over a selection", sptFloat, 2, "1.50", 3, 1, "7", "1.57", 0},
      {"a digit before the separator", sptFloat, 2, "1.50", 0, 0, "2", "21.50", 0},
      {"a second decimal separator", sptFloat, 0, "1.5", 3, 0, ".", "1.5", 1},
      {"a decimal separator over the first", sptFloat, 0, "1.5", 1, 1, ".", "1.5", 0},
      {"a thousand separator", sptFloat, 0, "15", 1, 0, ",", "15", 1},
      {"a time separator in a number", sptFloat, 0, "15", 1, 0, ":", "15", 1},
      {"a time separator in a time", sptTime, 0, "1230", 2, 0, ":", "12:30", 0},
      {"a third time separator", sptTime, 0, "12:30:00", 8, 0, ":", "12:30:00", 1},
      {"a date separator in a time", sptTime, 0, "12:30", 5, 0, "/", "12:30", 1},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    edit_->SetSpinType(c.type);
    edit_->SetPrecision(c.precision);
    edit_->SetText(c.text);
    // Puts the caret at the case's position and selects the given count of characters.
    Select(c.caret, c.selection);
    const int before = services_->beeps;
    harness::TypeText(edit_, c.typed);
    EXPECT_EQ(edit_->Text(), c.expected);
    // Counts only the beeps of this case, as a difference from before.
    EXPECT_EQ(services_->beeps - before, c.beeps);
  }
}

// Letters of other scripts and an input method's text are typed through
// the filter like any key.
TEST_F(SpinEdit, EveryTypedCharacterPassesTheFilter) {
  edit_->SetText("12");
  Select(2, 0);
  const int before = services_->beeps;
  // Two non-ASCII letters, each refused with a beep.
  harness::TypeText(edit_, "\u0436\u012D");
  EXPECT_EQ(edit_->Text(), "12");
  QInputMethodEvent composed;
  // A committed input method string goes through the filter character by character: the 7 is taken
  // and the x is refused, which is the third beep.
  composed.setCommitString("7x");
  QCoreApplication::sendEvent(edit_->LineEdit(), &composed);
  EXPECT_EQ(edit_->Text(), "127");
  EXPECT_EQ(services_->beeps - before, 3);
}

TEST_F(SpinEdit, WithTheEditorDisabledOnlyTheArrowsChangeTheValue) {
  edit_->SetText("4");
  Select(1, 0);
  // Puts the text at "42" so the undo below would have something to take back.
  harness::TypeText(edit_, "2");  // typing the undo would take back
  edit_->SetEditorEnabled(false);
  Select(2, 0);
  harness::TypeText(edit_, "7");
  Select(0, 0);
  Key(Qt::Key_Delete);
  Select(1, 0);
  Key(Qt::Key_Backspace);
  services_->clipboard = "99";
  Key(Qt::Key_V, Qt::ControlModifier);
  // The line edit's own editing keys, a word deletion without a character
  // among them.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "42");
  Select(2, 0);
  // Ctrl+Backspace carries no text, so it reaches the line edit as an editing key and not as a
  // typed character.
  QKeyEvent deleteWord(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier, QString());
  QCoreApplication::sendEvent(edit_->LineEdit(), &deleteWord);
  EXPECT_EQ(edit_->Text(), "42");
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "43");
  // A step selects the whole new text.
  EXPECT_EQ(edit_->SelText(), "43");

  // With the editor on again, pasting over the selected "42" gives "99", and cutting its first
  // character leaves "9" with "9" on the clipboard.
  edit_->SetEditorEnabled(true);
  Select(0, 2);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "99");
  Select(0, 1);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "9");
  EXPECT_EQ(services_->clipboard, "9");

  // Read-only refuses even the arrows, with one beep.
  edit_->SetReadOnly(true);
  const int before = services_->beeps;
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->Text(), "9");
  EXPECT_EQ(services_->beeps, before + 1);
}

// The edit's own context menu pastes, cuts and deletes, and text dropped
// on it goes in, only while the editor is on, as with the keys.
TEST_F(SpinEdit, TheContextMenuAndDroppedTextEditOnlyWhileTheEditorIsOn) {
  for (const bool editorEnabled : {false, true}) {
    SCOPED_TRACE(editorEnabled ? "editor on" : "editor off");
    edit_->SetEditorEnabled(editorEnabled);
    for (const char* command : {"&Paste", "Cu&t", "Delete"}) {
      QGuiApplication::clipboard()->setText("99");
      edit_->SetText("42");
      Select(0, 1);
      ASSERT_TRUE(gridtesting::ChooseFromContextMenu(edit_->LineEdit(), command));
      // The text changes only while the editor is on.
      EXPECT_EQ(edit_->Text() == "42", !editorEnabled) << command;
    }
    edit_->SetText("42");
    gridtesting::DropText(edit_->LineEdit(), "7");
    EXPECT_EQ(edit_->Text() == "42", !editorEnabled) << "dropped";
  }
}

// With a comma as the decimal separator, the keypad's "." counts as the thousand separator and is
// refused, unless SetExcelStyleDecimalSeparator makes it type ",".
TEST_F(SpinEdit, TheKeypadDecimalKeyTypesTheLocaleSeparator) {
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  edit_->SetSpinType(sptFloat);
  edit_->SetText("1");
  Select(1, 0);
  QKeyEvent keypad(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, ".");
  QCoreApplication::sendEvent(edit_->LineEdit(), &keypad);
  EXPECT_EQ(edit_->Text(), "1") << "without the option the keypad's \".\" is the thousand separator";
  edit_->SetExcelStyleDecimalSeparator(true);
  QCoreApplication::sendEvent(edit_->LineEdit(), &keypad);
  EXPECT_EQ(edit_->Text(), "1,");
}

// One stepping check: the short date format, the text, the caret that picks the field, the key
// pressed and the text expected.
struct StepCase {
  const char* name;
  const char* shortDateFormat;
  const char* text;
  int caret;
  int key;
  const char* expected;
};

// The caret chooses the field: in "15/03/2024" caret 1 is in the day, 4 in the month and 8 in the
// year. Stepping the month from 31/01/2024 gives 29/02/2024, the last day of that month; stepping
// the year from 29/02/2024 would land on a day 2025 lacks, so the text stays. Steps past year 1 or
// 9999 change nothing, and years below 100 keep four digits.
TEST_F(SpinEdit, DatesStepTheFieldUnderTheCaret) {
  edit_->SetSpinType(sptDate);
  const StepCase cases[] = {
      {"day-first, day", "dd/mm/yyyy", "15/03/2024", 1, Qt::Key_Up, "16/03/2024"},
      {"day-first, month", "dd/mm/yyyy", "15/03/2024", 4, Qt::Key_Up, "15/04/2024"},
      {"day-first, year", "dd/mm/yyyy", "15/03/2024", 8, Qt::Key_Down, "15/03/2023"},
      {"month-first, month", "mm/dd/yyyy", "03/15/2024", 0, Qt::Key_Up, "04/15/2024"},
      {"month-first, day", "mm/dd/yyyy", "03/15/2024", 3, Qt::Key_Down, "03/14/2024"},
      {"year-first, year", "yyyy/mm/dd", "2024/03/15", 2, Qt::Key_Up, "2025/03/15"},
      {"year-first, month", "yyyy/mm/dd", "2024/03/15", 6, Qt::Key_Up, "2024/04/15"},
      {"year-first, day", "yyyy/mm/dd", "2024/03/15", 9, Qt::Key_Down, "2024/03/14"},
      {"month end", "dd/mm/yyyy", "31/01/2024", 4, Qt::Key_Up, "29/02/2024"},
      {"a year onto a missing 29 February", "dd/mm/yyyy", "29/02/2024", 8, Qt::Key_Up, "29/02/2024"},
      {"a day before the first year", "dd/mm/yyyy", "01/01/0001", 1, Qt::Key_Down, "01/01/0001"},
      {"a day after the last year", "dd/mm/yyyy", "31/12/9999", 1, Qt::Key_Up, "31/12/9999"},
      {"a month after the last year", "dd/mm/yyyy", "15/12/9999", 4, Qt::Key_Up, "15/12/9999"},
      {"into a year below 100", "dd/mm/yyyy", "01/01/0100", 1, Qt::Key_Down, "31/12/0099"},
      {"on from a year below 100", "dd/mm/yyyy", "31/12/0099", 8, Qt::Key_Up, "31/12/0100"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormatSettings.ShortDateFormat = c.shortDateFormat;
    edit_->SetText(c.text);
    Select(c.caret, 0);
    Key(c.key);
    EXPECT_EQ(edit_->Text(), c.expected);
    // The caret stays where it was after the step.
    EXPECT_EQ(edit_->SelStart(), c.caret);
  }
}

// Empty date text reads as the current moment, to within an hour. A date past the maximum is
// brought back to 31/12/2024, both when set and when typed and left.
TEST_F(SpinEdit, DatesKeepToTheirLimits) {
  edit_->SetSpinType(sptDate);
  edit_->SetText("");
  const double now = Now().Val;
  EXPECT_NEAR(edit_->DateValue().Val, now, 1.0 / 24);
  edit_->SetMinDateValue(EncodeDate(2024, 1, 1));
  edit_->SetMaxDateValue(EncodeDate(2024, 12, 31));
  edit_->SetDateValue(EncodeDate(2025, 6, 1));
  EXPECT_EQ(edit_->Text(), "31/12/2024");
  edit_->SetText("01/06/2030");
  LeaveEditor();
  EXPECT_EQ(edit_->Text(), "31/12/2024");
}

// The hours wrap past midnight in both directions, and minutes and seconds carry into the field
// above them.
TEST_F(SpinEdit, TimesStepByFieldAndWrapAtMidnight) {
  edit_->SetSpinType(sptTime);
  const StepCase cases[] = {
      {"hours down below midnight", "", "00:30:00", 0, Qt::Key_Down, "23:30:00"},
      {"hours up past midnight", "", "23:30:00", 1, Qt::Key_Up, "00:30:00"},
      {"minutes", "", "10:59:00", 3, Qt::Key_Up, "11:00:00"},
      {"seconds", "", "10:00:00", 7, Qt::Key_Down, "09:59:59"},
      // Without a second separator the place after the first is the seconds'.
      {"no second separator", "", "12:30", 4, Qt::Key_Up, "12:30:01"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    edit_->SetText(c.text);
    Select(c.caret, 0);
    Key(c.key);
    EXPECT_EQ(edit_->Text(), c.expected);
    // The time value stays below one day, so wrapping never adds a date part.
    EXPECT_LT(edit_->TimeValue().Val, 1.0);
  }
}

// While loading, the type and value setters leave the text at "0"; FinishLoading shows the stored
// date, and later the stored time.
TEST_F(SpinEdit, LoadingKeepsTheStoredValuesUntilItEnds) {
  auto* loaded = new TZurSpinEdit(&form_);
  loaded->BeginLoading();
  loaded->SetSpinType(sptDate);
  loaded->SetDateValue(EncodeDate(2024, 3, 15));
  EXPECT_EQ(loaded->Text(), "0");
  loaded->FinishLoading();
  EXPECT_EQ(loaded->Text(), "15/03/2024");

  loaded->BeginLoading();
  loaded->SetSpinType(sptTime);
  loaded->SetTimeValue(EncodeTime(7, 45, 0, 0));
  loaded->FinishLoading();
  EXPECT_EQ(loaded->Text(), "07:45:00");
}

// A time of 12:00 reads as half a day, far below the 2024 minimum date, yet leaving the editor
// does not clamp it.
TEST_F(SpinEdit, ATimeIsNotClampedWithTheDateLimits) {
  edit_->SetSpinType(sptTime);
  edit_->SetMinDateValue(EncodeDate(2024, 1, 1));
  edit_->SetMaxDateValue(EncodeDate(2024, 12, 31));
  edit_->SetText("12:00:00");
  LeaveEditor();
  EXPECT_EQ(edit_->Text(), "12:00:00");
}

// With ReturnIsTab on, Return moves the focus to the next control and does not beep.
TEST_F(SpinEdit, ReturnIsTabMovesToTheNextControl) {
  edit_->SetReturnIsTab(true);
  const int before = services_->beeps;
  Key(Qt::Key_Return);
  harness::ProcessEvents();
  EXPECT_TRUE(other_->Focused());
  EXPECT_EQ(services_->beeps, before);
}

// A click on the up arrow goes through the overridable UpClick; the override counts it and the
// base call steps 0 to 1.
TEST_F(SpinEdit, ArrowClicksStepThroughTheVirtualSteps) {
  struct Counting : TZurSpinEdit {
    using TZurSpinEdit::TZurSpinEdit;
    void UpClick(TObject* sender) override {
      ++ups;
      TZurSpinEdit::UpClick(sender);
    }
    int ups = 0;
  };
  auto* counting = new Counting(&form_);
  counting->SetParent(&form_);
  counting->SetBounds(10, 60, 80, 21);
  harness::Click(counting->Button()->UpButton());
  EXPECT_EQ(counting->ups, 1);
  EXPECT_EQ(counting->Text(), "1");
}

// A height of 4 is raised to a floor. With the 3D border the arrows start at 100 - 15 - 5 = 80 and
// are 5 shorter than the edit, and a right text margin of 15 + 2 keeps the text clear of them.
TEST_F(SpinEdit, TheArrowsSitAtTheRightEdgeAndTheHeightHasAFloor) {
  edit_->SetBounds(10, 10, 100, 4);
  EXPECT_GT(edit_->Height(), 4);
  const TRect arrows = edit_->Button()->BoundsRect();
  EXPECT_EQ(arrows.Left, 100 - 15 - 5);
  EXPECT_EQ(arrows.Height(), edit_->Height() - 5);
  EXPECT_EQ(edit_->LineEdit()->textMargins().right(), 15 + 2);
  // Without a border the arrows move out to 100 - 15 - 1 = 84 and the margin grows by one.
  edit_->SetBorderStyle(bsNone);
  EXPECT_EQ(edit_->Button()->Left(), 100 - 15 - 1);
  EXPECT_EQ(edit_->LineEdit()->textMargins().right(), 15 + 2 + 1);
  edit_->SetDirection(spHorizontal);
  EXPECT_EQ(edit_->Button()->Width(), 20);
  EXPECT_EQ(edit_->Button()->Left(), 100 - 20 - 1);
  // Without the 3D look the arrows sit at the very edge, a pixel below the
  // top, whatever the border.
  for (const TFormBorderStyle border : {bsNone, bsSingle}) {
    edit_->SetBorderStyle(border);
    edit_->SetCtl3D(false);
    EXPECT_EQ(edit_->Button()->BoundsRect(), Bounds(100 - 20, 1, 20, edit_->Height() - 3)) << border;
    edit_->SetCtl3D(true);
  }
  // With the 3D look back on, the 20-wide arrows sit at 100 - 20 - 5 = 75.
  EXPECT_EQ(edit_->Button()->Left(), 100 - 20 - 5);
}

// The same fixture, run against the masked spin editor.
class MaskedSpinEdit : public spintesting::SpinFixture<TVavUvurSpinEdit> {};

// The mask refuses the x before any value is read, so the typed value is 250; leaving the editor
// clamps it to 100.
TEST_F(MaskedSpinEdit, TheMaskIsCheckedBeforeTheValue) {
  edit_->SetEditMask("990;0; ");
  edit_->SetText("");
  Select(0, 0);
  harness::TypeText(edit_, "2x50");
  EXPECT_EQ(edit_->Value(), 250);
  LeaveEditor();
  EXPECT_EQ(edit_->Text(), "100");

  // An empty required place keeps the focus and the value as typed.
  ExpectAnUnfilledMaskKeepsTheFocus();
}

}  // namespace
