// The small windows of the grid's hover feedback: the balloon tool tip,
// the mark-up hint window, the arrow windows and the pop-up caption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <optional>

#include "framework/forms.h"
#include "framework/tooltips.h"
#include "grid/arrowwindow.h"
#include "grid/duruzav.h"
#include "grid/htmlhintwindow.h"
#include "framework/standardcontrols.h"
#include "grid/popupbutton.h"
#include "tests/controls/gridtesting.h"
#include "platform/clock.h"
#include "tests/grid/mousetesting.h"

namespace {

// Counts every live widget whose object name matches the tool-tip window name, so the tests can
// tell one tip from none, a leaked one or a doubled one.
int ToolTipWindows() {
  int count = 0;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "Tooltips_Class32") ++count;
  return count;
}

// Serves events until done() holds or two seconds of real time passed.
template <typename Done>
bool ServeUntil(Done&& done) {
  // The limit is measured in real time with QElapsedTimer, so it holds even while a test has the
  // platform clock scaled.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // done() is checked once more after the loop, so a condition that became true during the last
  // five-millisecond pass still counts as success.
  return done();
}

class Balloons : public mousetesting::MouseGrid {
 protected:
  // The form is shown after the base set-up, so that mouse moves and timers reach a visible grid.
  void SetUp() override {
    MouseGrid::SetUp();
    form.Show();
  }
  // Some tests speed up the clock with SetTimeScale(1000). Restoring scale 1 here keeps later
  // tests from running with scaled timers.
  void TearDown() override { platform::SetTimeScale(1); }
};

// Enabling, disabling, then enabling again and calling BalloonInit must still leave exactly one
// tip window. That tip is always-tip plus balloon style, has the error icon and the grid as its
// tool.
TEST_F(Balloons, EnablingTwiceLeavesOneToolTipAndDisablingRemovesIt) {
  ASSERT_EQ(ToolTipWindows(), 0);
  grid.Balloon()->SetEnable(true);
  EXPECT_EQ(ToolTipWindows(), 1);
  grid.Balloon()->SetEnable(false);
  EXPECT_EQ(ToolTipWindows(), 0);
  EXPECT_EQ(grid.Hover().ToolTip(), nullptr);
  grid.Balloon()->SetEnable(true);
  grid.BalloonInit();
  EXPECT_EQ(ToolTipWindows(), 1);
  TToolTipWindow* tip = grid.Hover().ToolTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->Style(), TTS_ALWAYSTIP | TTS_BALLOON);
  EXPECT_EQ(tip->Title(), "ToolTipText");
  EXPECT_EQ(tip->Icon(), TTI_ERROR);
  EXPECT_EQ(tip->Tool(), &grid);
}

TEST_F(Balloons, ToolTipIsMadeAndToldItsTitleStepByStep) {
  // No tip exists yet, so this call has nothing to reach and leaves the hover state without a tip.
  grid.AddToolTip(TTI_INFO, "DurUzav", "ignored");
  EXPECT_EQ(grid.Hover().ToolTip(), nullptr);
  grid.CreateToolTip();
  // Icon 9 is outside the known icons, and the next check expects it to be stored as TTI_NONE.
  grid.AddToolTip(9, "DurUzav", "Title");
  ASSERT_NE(grid.Hover().ToolTip(), nullptr);
  EXPECT_EQ(grid.Hover().ToolTip()->Icon(), TTI_NONE);
  EXPECT_EQ(grid.Hover().ToolTip()->Title(), "Title");
  grid.AddToolTip(TTI_INFO, "DurUzav", AnsiString(300, 'T'));
  // A 300-character title is cut to its first 255 characters.
  EXPECT_EQ(grid.Hover().ToolTip()->Title(), AnsiString(255, 'T'));
  grid.DestroyToolTip();
  EXPECT_EQ(ToolTipWindows(), 0);
}

TEST_F(Balloons, TransparencyGivesTheWindowsOpacity) {
  struct Case {
    unsigned char transparency;
    double opacity;
  };
  // Opacity is expected as (255 − transparency) / 255. For example, 55 gives 200/255 ≈ 0.78, and
  // 255 gives a fully transparent 0.
  for (const Case c : {Case{0, 1.0}, Case{55, 200 / 255.0}, Case{255, 0.0}}) {
    grid.Balloon()->Transparency = c.transparency;
    grid.Balloon()->SetEnable(true);
    EXPECT_NEAR(grid.Hover().ToolTip()->Opacity(), c.opacity, 0.01) << int{c.transparency};
    grid.Balloon()->SetEnable(false);
  }
}

TEST_F(Balloons, DelaysOfMinusOneKeepTheSystemDefaults) {
  grid.Balloon()->SetEnable(true);
  TToolTipWindow* tip = grid.Hover().ToolTip();
  // Before any delay is set, the tip reports 500 ms initial, 100 ms reshow and 5000 ms auto-pop.
  EXPECT_EQ(tip->DelayTime(TTDT_INITIAL), 500);
  EXPECT_EQ(tip->DelayTime(TTDT_RESHOW), 100);
  EXPECT_EQ(tip->DelayTime(TTDT_AUTOPOP), 5000);
  grid.Balloon()->InitialDelay = 40;
  grid.Balloon()->AutoHideDelay = 3000;
  grid.BalloonInit();
  tip = grid.Hover().ToolTip();
  EXPECT_EQ(tip->DelayTime(TTDT_INITIAL), 40);
  // Reshow was not set in the settings, so it keeps the 100 ms default while the two set delays
  // take their new values.
  EXPECT_EQ(tip->DelayTime(TTDT_RESHOW), 100);
  EXPECT_EQ(tip->DelayTime(TTDT_AUTOPOP), 3000);
}

// Settings copied in as a whole bring the tool tip with them, with the
// copied delays, and take it away again.
TEST_F(Balloons, CopiedSettingsMakeAndRemoveTheToolTip) {
  TBalloonSettings on;
  on.SetEnable(true);
  on.InitialDelay = 40;
  grid.SetBalloon(on);
  EXPECT_EQ(ToolTipWindows(), 1);
  ASSERT_NE(grid.Hover().ToolTip(), nullptr);
  EXPECT_EQ(grid.Hover().ToolTip()->DelayTime(TTDT_INITIAL), 40);
  on.InitialDelay = 70;
  // Copying settings that are still enabled updates the existing tip's delay instead of adding a
  // second window, so the count stays at 1.
  grid.SetBalloon(on);
  EXPECT_EQ(ToolTipWindows(), 1);
  EXPECT_EQ(grid.Hover().ToolTip()->DelayTime(TTDT_INITIAL), 70);
  // A default-constructed settings object is not enabled, so copying it in destroys the tip.
  grid.SetBalloon(TBalloonSettings{});
  EXPECT_EQ(ToolTipWindows(), 0);
  EXPECT_EQ(grid.Hover().ToolTip(), nullptr);
}

TEST_F(Balloons, ShowsTheCellAfterTheDelayAndGoesWhenThePointerLeavesTheCell) {
  platform::SetTimeScale(1000);
  grid.SetCells(2, 3, "balloon text");
  grid.Balloon()->InitialDelay = 1000;
  grid.Balloon()->AutoHideDelay = 60000;
  grid.Balloon()->BackgroundColor = clYellow;
  grid.Balloon()->SetEnable(true);
  TToolTipWindow* tip = grid.Hover().ToolTip();
  Move(Middle(2, 3));
  // Right after the move, the 1000 ms initial delay has not passed, so nothing shows yet.
  EXPECT_FALSE(tip->IsShown());
  ASSERT_TRUE(ServeUntil([&] { return tip->IsShown(); }));
  EXPECT_EQ(tip->TipText(), "balloon text");
  EXPECT_EQ(tip->Color(), clYellow);
  // BalloonCell records the column and row that the shown tip belongs to.
  EXPECT_EQ(grid.BalloonCell().X, 2);
  EXPECT_EQ(grid.BalloonCell().Y, 3);
  // Moving to the neighbouring cell in the same row hides the tip at once and resets BalloonCell's
  // X to −1.
  Move(Middle(3, 3));
  EXPECT_FALSE(tip->IsShown());
  EXPECT_EQ(grid.BalloonCell().X, -1);
}

TEST_F(Balloons, AutoHideDelayEndsTheTip) {
  platform::SetTimeScale(1000);
  grid.SetCells(2, 3, "text");
  // With a zero initial delay the tip appears during the move itself, so the next check needs no
  // ServeUntil.
  grid.Balloon()->InitialDelay = 0;
  grid.Balloon()->AutoHideDelay = 2000;
  grid.Balloon()->SetEnable(true);
  TToolTipWindow* tip = grid.Hover().ToolTip();
  Move(Middle(2, 3));
  ASSERT_TRUE(tip->IsShown());
  EXPECT_TRUE(ServeUntil([&] { return !tip->IsShown(); }));
}

TEST_F(Balloons, LeavingTheGridPopsTheTip) {
  grid.SetCells(2, 3, "text");
  grid.Balloon()->InitialDelay = 0;
  grid.Balloon()->SetEnable(true);
  Move(Middle(2, 3));
  ASSERT_TRUE(grid.Hover().ToolTip()->IsShown());
  // The leave message is performed on the grid directly, without any mouse movement.
  grid.Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(grid.Hover().ToolTip()->IsShown());
}

TEST(ToolTipWindow, ShowsWhatItsToolAnswersAndGoesOnAPress) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  form.Show();
  // This tip stands alone, with no owner. Its tool is the form, and its text comes from the
  // callback for the pointer's position.
  TToolTipWindow tip(nullptr, TTS_BALLOON);
  AnsiString answer = "tip";
  // The lambda reads answer by reference, so clearing answer later changes what the tool returns.
  tip.AddTool(&form, [&](TPoint) {
    TToolTipText text;
    text.Text = answer;
    return std::optional<TToolTipText>(text);
  });
  // Icon 7 is outside the known icons and is expected to become TTI_NONE.
  tip.SetTitle(7, "Title");
  EXPECT_EQ(tip.Icon(), TTI_NONE);
  tip.SetDelayTime(TTDT_INITIAL, 0);
  // Each relayed message carries the point (10, 10) in the form's client coordinates, packed with
  // MakeLParam.
  const auto relay = [&](unsigned msg) { tip.RelayEvent(TMessage{msg, 0, MakeLParam(10, 10), 0, false}); };
  relay(WM_MOUSEMOVE);
  ASSERT_TRUE(tip.IsShown());
  EXPECT_EQ(tip.TipText(), "tip");
  // The tip's top lies 20 pixels below the pointer, in screen coordinates: client (10, 10) becomes
  // client (10, 30) before conversion.
  EXPECT_EQ(tip.Top(), form.ClientToScreen({10, 30}).Y);
  // A button press hides a shown tip.
  relay(WM_LBUTTONDOWN);
  EXPECT_FALSE(tip.IsShown());
  // An empty answer shows nothing.
  answer.clear();
  // The leave is relayed before the move, so the check covers a fresh entry and not only the press
  // that hid the tip.
  relay(CM_MOUSELEAVE);
  relay(WM_MOUSEMOVE);
  EXPECT_FALSE(tip.IsShown());
}

// ---- The mark-up hint window ----

class MarkupHint : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so every test starts with its own unshown hint
  // window.
  THTMLHintWindow hint{nullptr};
};

TEST_F(MarkupHint, TakesTheMeasuredSizeWithItsMargins) {
  // Only the rectangle's top-left corner is used. The size comes from measuring the marked-up
  // text.
  hint.ActivateHint({10, 20, 11, 21}, "<b>size</b> me");
  EXPECT_TRUE(hint.IsShown());
  EXPECT_GT(hint.TextWidth(), 0);
  EXPECT_GT(hint.TextHeight(), 0);
  EXPECT_EQ(hint.Left(), 10);
  EXPECT_EQ(hint.Top(), 20);
  // The margins add 16 to the width and 4 to the height. For example, text measured at 50×14 gives
  // a 66×18 window.
  EXPECT_EQ(hint.Width(), hint.TextWidth() + 16);
  EXPECT_EQ(hint.Height(), hint.TextHeight() + 4);
  const TRect calc = hint.CalcHintRect(200, "<b>size</b> me");
  // CalcHintRect with a maximum width of 200 returns the text's width alone, without the margins.
  EXPECT_EQ(calc.Width(), hint.TextWidth());
  hint.ReleaseHint();
}

TEST_F(MarkupHint, StaysTwoPixelsInsideTheScreensRightAndBottomEdges) {
  const int w = Screen->Width(), h = Screen->Height();
  // The requested rectangle sits at the screen's bottom-right corner, so the window is moved back
  // until its edges lie two pixels inside.
  hint.ActivateHint({w - 5, h - 5, w, h}, "a longer hint text");
  EXPECT_EQ(hint.Left() + hint.Width(), w - 2);
  EXPECT_EQ(hint.Top() + hint.Height(), h - 2);
  hint.ReleaseHint();
}

TEST_F(MarkupHint, PaintsTheTextOnItsColour) {
  hint.SetColor(clYellow);
  hint.ActivateHint({0, 0, 1, 1}, "<font color=\"clRed\">WWWW</font>");
  hint.Repaint();
  const QImage& image = hint.BackingImage();
  bool red = false;
  // Every pixel is scanned, because where the red glyphs land depends on the font's measurements.
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (hint.Canvas()->Pixels(x, y) == clRed) red = true;
  EXPECT_TRUE(red);
  // The middle of the top pixel row must still show the yellow background.
  EXPECT_EQ(hint.Canvas()->Pixels(hint.Width() / 2, 1), clYellow);
  hint.ReleaseHint();
}

// ---- Arrow windows ----

TEST(ArrowWindow, IsCutToItsArrowInTheTopLeftCorner) {
  struct Case {
    TArrowDirection direction;
    TPoint tip;
  };
  // In a 40×40 window, each direction's tip point must lie inside the mask: up (5, 1), down (5,
  // 7), left (7, 5), right (1, 5).
  for (const Case c : {Case{arrUp, {5, 1}}, Case{arrDown, {5, 7}}, Case{arrLeft, {7, 5}}, Case{arrRight, {1, 5}}}) {
    TArrowWindow arrow(nullptr, c.direction);
    EXPECT_FALSE(arrow.Visible());
    EXPECT_EQ(arrow.Direction(), c.direction);
    arrow.SetBounds(0, 0, 40, 40);
    const QRegion mask = arrow.Widget()->mask();
    EXPECT_TRUE(mask.contains(QPoint(c.tip.X, c.tip.Y))) << c.direction;
    // The shape must cut the window somewhere between (0, 0) and (10, 10), and (20, 20) must lie
    // outside it, so only a small top-left shape is kept.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)) && mask.contains(QPoint(10, 10))) << c.direction;
    EXPECT_FALSE(mask.contains(QPoint(20, 20))) << c.direction;
  }
  TArrowWindow up(nullptr, arrUp);
  // For the up arrow, vertex 0 has X 5 and vertex 6 has Y 5. The default colour is the TColor
  // value 0x0000FF00.
  EXPECT_EQ(up.Vertices()[0].X, 5);
  EXPECT_EQ(up.Vertices()[6].Y, 5);
  EXPECT_EQ(up.Color(), TColor{0x0000FF00});
}

// The grid's ArrowColor paints all four of its arrows; shown, an arrow is
// a window on the screen.
TEST(ArrowWindow, TheGridsArrowColorPaintsAllFourArrows) {
  TForm form(nullptr);
  TVudUvizidIzed grid(&form);
  // The grid's default ArrowColor has the same value as a lone arrow window's default colour.
  EXPECT_EQ(grid.ArrowColor(), TColor{0x0000FF00});
  grid.SetArrowColor(clRed);
  EXPECT_EQ(grid.ArrowColor(), clRed);
  for (int i = 0; i < 4; ++i) {
    // Hover() holds four arrow windows, at indices 0 to 3, and each one takes the grid's colour.
    TArrowWindow* arrow = grid.Hover().Arrow(i);
    EXPECT_EQ(arrow->Color(), clRed) << i;
    arrow->Show();
    EXPECT_TRUE(arrow->Widget()->isVisible()) << i;
    arrow->Repaint();
    // Pixel (5, 5) lies inside every direction's arrow, so it must show the painted colour.
    EXPECT_EQ(arrow->BackingImage().pixelColor(5, 5), QColor(Qt::red)) << i;
    arrow->Hide();
    EXPECT_FALSE(arrow->Widget()->isVisible()) << i;
  }
}

// ---- The pop-up caption ----

TEST(PopupButton, FlatWithoutGradientShowsOnlyItsCaptionOnItsBackground) {
  TPopupButton button(nullptr);
  EXPECT_FALSE(button.Visible());
  // A new button starts hidden and disabled, with both gradient ends set to clNone.
  EXPECT_FALSE(button.Enabled());
  EXPECT_EQ(button.GradFrom(), clNone);
  EXPECT_EQ(button.GradTo(), clNone);
  button.SetBounds(0, 0, 80, 20);
  button.SetFlat(true);
  button.Repaint();
  // A thin border in the window-frame colour lies round the whole window.
  for (const TPoint p : {TPoint{0, 0}, TPoint{79, 19}, TPoint{40, 0}, TPoint{0, 10}})
    EXPECT_EQ(button.Canvas()->Pixels(p.X, p.Y), ColorToRGB(clWindowFrame)) << p.X << "," << p.Y;
  // When flat, the two inner corners just inside the border have the same colour, the button-face
  // colour.
  EXPECT_EQ(button.Canvas()->Pixels(1, 1), button.Canvas()->Pixels(78, 18));
  EXPECT_EQ(button.Canvas()->Pixels(1, 1), ColorToRGB(clBtnFace));
  // When not flat, the inner edge is drawn raised: white at the top left and gray at the bottom
  // right.
  button.SetFlat(false);
  button.Repaint();
  EXPECT_EQ(button.Canvas()->Pixels(1, 1), clWhite);
  EXPECT_EQ(button.Canvas()->Pixels(78, 18), clGray);
}

TEST(PopupButton, GradientRunsFromTopToBottom) {
  TPopupButton button(nullptr);
  button.SetBounds(0, 0, 80, 64);
  button.SetFlat(true);
  button.SetGradFrom(clRed);
  button.SetGradTo(clBlue);
  button.Repaint();
  // Row 1 is red, row 62 is not, and both ends of row 1 match, so the colour changes only from top
  // to bottom.
  EXPECT_EQ(button.Canvas()->Pixels(2, 1), clRed);
  EXPECT_NE(button.Canvas()->Pixels(2, 62), clRed);
  EXPECT_EQ(button.Canvas()->Pixels(2, 1), button.Canvas()->Pixels(77, 1));
}

TEST(PopupButton, CaptionIsPlainOrMarkup) {
  // A plain caption and a marked-up one must both paint in the font's red somewhere inside the
  // 100×20 window.
  for (const char* caption : {"Plain", "<b>Marked</b>"}) {
    TPopupButton button(nullptr);
    button.SetBounds(0, 0, 100, 20);
    button.SetFlat(true);
    button.SetCaption(caption);
    button.Font()->SetColor(clRed);
    button.Repaint();
    bool red = false;
    for (int x = 0; x < 100; ++x)
      for (int y = 0; y < 20; ++y)
        if (button.Canvas()->Pixels(x, y) == clRed) red = true;
    EXPECT_TRUE(red) << caption;
  }
}

// ---- The cursor of each mouse move ----

TEST(CursorShape, WrappedWidgetKeepsTheShapeItChoseItself) {
  TForm form(nullptr);
  TEdit edit(&form);
  edit.SetParent(&form);
  edit.SetBounds(0, 0, 100, 24);
  form.Show();
  // The edit chooses an I-beam cursor by itself, and a mouse move must not replace it.
  ASSERT_EQ(edit.Widget()->cursor().shape(), Qt::IBeamCursor);
  gridtesting::SendMouse(&edit, QEvent::MouseMove, Qt::NoButton, 10, 10);
  EXPECT_EQ(edit.Widget()->cursor().shape(), Qt::IBeamCursor);
  // Once a cursor is set explicitly, the next mouse move shows that cursor's shape instead.
  edit.SetCursor(crHandPoint);
  gridtesting::SendMouse(&edit, QEvent::MouseMove, Qt::NoButton, 10, 10);
  EXPECT_EQ(edit.Widget()->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
