// The grid's scroll bars as the user works them: the requests of the bars
// sent to the grid as messages, the thumb hints, ScrollSynch, the
// proportional thumb and scrolling while something is dragged near the
// edges.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <vector>

#include "framework/extracontrols.h"
#include "framework/forms.h"
#include "framework/hints.h"
#include "framework/thread.h"
#include "grid/duruzav.h"
#include "platform/module.h"
#include "tests/controls/spintesting.h"

namespace {

WPARAM Request(unsigned code, int position = 0) {
  // Casting through uint16_t first keeps a negative position from spreading sign bits over the
  // whole parameter: -1 becomes 0xFFFF in the high word.
  return (static_cast<WPARAM>(static_cast<std::uint16_t>(position)) << 16) | code;
}

// 1 fixed row and 10 rows in view (the default 400 x 250 grid with rows of
// 21 pixels).
class Scrolling : public ::testing::Test {
 protected:
  // The parent gives the grid its window; 101 rows are 1 fixed row and 100 scrollable ones, so
  // with 10 in view TopRow runs from 1 to 91.
  Scrolling() {
    grid.SetParent(&form);
    grid.SetRowCount(101);
  }
  void VScroll(unsigned code, int position = 0) { grid.Perform(WM_VSCROLL, Request(code, position)); }
  void HScroll(unsigned code, int position = 0) { grid.Perform(WM_HSCROLL, Request(code, position)); }
  // Empty until the scroller has made a hint window, so tests can compare text before any hint was
  // shown.
  AnsiString HintText() { return grid.Scroller()->HintWindow() ? grid.Scroller()->HintWindow()->Caption() : ""; }

  TForm form{nullptr};
  TVudUvizidIzed grid{&form};
};

// Traced: LINEDOWN moves 1 to 2, PAGEDOWN moves by the 10 visible rows to 12, BOTTOM goes to 101 -
// 10 = 91, and thumb position 127, the bar's last one, also maps to 91.
TEST_F(Scrolling, TheBarsRequestsScrollTheGrid) {
  ASSERT_EQ(grid.VisibleRowCount(), 10);
  VScroll(SB_LINEDOWN);
  EXPECT_EQ(grid.TopRow(), 2);
  VScroll(SB_PAGEDOWN);
  EXPECT_EQ(grid.TopRow(), 12);
  VScroll(SB_LINEUP);
  EXPECT_EQ(grid.TopRow(), 11);
  VScroll(SB_BOTTOM);
  EXPECT_EQ(grid.TopRow(), 91);
  VScroll(SB_TOP);
  EXPECT_EQ(grid.TopRow(), 1);
  VScroll(SB_THUMBPOSITION, 127);
  EXPECT_EQ(grid.TopRow(), 91);
  // Without goThumbTracking (and ScrollSynch) a dragged thumb moves nothing.
  VScroll(SB_THUMBTRACK, 0);
  EXPECT_EQ(grid.TopRow(), 91);
}

TEST_F(Scrolling, TheVerticalThumbHintNamesTheRowAndEndsWithTheDrag) {
  grid.Props().ScrollHints = shVertical;
  struct Case {
    int position;
    const char* hint;
  };
  // The row is the thumb index over a range of 90 starting at row 1: position 64 gives 1 +
  // round(64 * 90 / 127) = 1 + 45 = 46.
  for (const Case& c : {Case{127, "Row : 91"}, Case{0, "Row : 1"}, Case{64, "Row : 46"}}) {
    VScroll(SB_THUMBTRACK, c.position);
    EXPECT_EQ(HintText(), c.hint) << c.position;
    EXPECT_TRUE(grid.Scroller()->HintShown());
    EXPECT_TRUE(grid.Scroller()->HintWindow()->IsShown());
  }
  EXPECT_EQ(grid.TopRow(), 1);  // hints alone do not scroll
  VScroll(SB_ENDSCROLL);
  EXPECT_FALSE(grid.Scroller()->HintShown());
  EXPECT_FALSE(grid.Scroller()->HintWindow()->IsShown());
}

// A direction without hints creates no hint window at all (null, not merely hidden). The column
// range is what remains after the visible and fixed columns, and position 127 names its last
// column, range + 1.
TEST_F(Scrolling, HintsShowOnlyForTheirDirection) {
  grid.SetColCount(30);
  grid.Props().ScrollHints = shHorizontal;
  VScroll(SB_THUMBTRACK, 127);
  EXPECT_EQ(grid.Scroller()->HintWindow(), nullptr);
  const int range = grid.ColCount() - grid.VisibleColCount() - grid.FixedCols();
  HScroll(SB_THUMBTRACK, 127);
  EXPECT_EQ(HintText(), "Col : " + IntToStr(range + 1));
  grid.Props().ScrollHints = shBoth;
  VScroll(SB_THUMBTRACK, 127);
  EXPECT_EQ(HintText(), "Row : 91");
}

// The handler receives the row already computed from the thumb and may replace the hint text.
TEST_F(Scrolling, TheApplicationWritesTheHint) {
  grid.Props().ScrollHints = shVertical;
  int hintedRow = -1;
  grid.OnScrollHint = [&](TObject*, int row, AnsiString& hint) {
    hintedRow = row;
    hint = "Node " + IntToStr(row);
  };
  VScroll(SB_THUMBTRACK, 127);
  EXPECT_EQ(hintedRow, 91);
  EXPECT_EQ(HintText(), "Node 91");
}

// With ScrollSynch each THUMBTRACK scrolls at once, using the same position-to-index mapping as
// the hints.
TEST_F(Scrolling, ScrollSynchFollowsTheThumbLive) {
  grid.Props().ScrollSynch = true;
  VScroll(SB_THUMBTRACK, 127);
  EXPECT_EQ(grid.TopRow(), 91);
  VScroll(SB_THUMBTRACK, 64);
  EXPECT_EQ(grid.TopRow(), 46);
  grid.SetColCount(30);
  const int range = grid.ColCount() - grid.VisibleColCount() - grid.FixedCols();
  HScroll(SB_THUMBTRACK, 127);
  EXPECT_EQ(grid.LeftCol(), range + 1);
}

// Every row in view leaves the thumb nothing to choose: the first scrollable
// row, never one above it.
TEST_F(Scrolling, AThumbOverAGridThatFitsStaysOnTheFirstRow) {
  // Five rows fit, so the range is not positive and the index is clamped to the first scrollable
  // row, as in the -7 case of ScrollThumbIndex.
  grid.SetRowCount(5);
  grid.Props().ScrollSynch = true;
  grid.Props().ScrollHints = shVertical;
  VScroll(SB_THUMBTRACK, 127);
  EXPECT_EQ(grid.TopRow(), 1);
  EXPECT_EQ(HintText(), "Row : 1");
}

// The bar itself, worked as the user works it, sends its requests.
TEST_F(Scrolling, TheBarSendsItsRequestsAsMessages) {
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : grid.Widget()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (b->orientation() == Qt::Vertical) bar = b;
  ASSERT_NE(bar, nullptr);
  std::vector<unsigned> requests;
  // Chains a recorder in front of the saved window procedure. It must be restored at the end,
  // because the lambda captures locals that die before the fixture's grid does.
  const TWndMethod inherited = grid.WindowProc;
  grid.WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_VSCROLL) requests.push_back(m.WParam & 0xFFFF);
    inherited(m);
  };
  // One single step sends LINEDOWN followed by ENDSCROLL, and the bar's value then matches the
  // grid's VertScrollPos.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(grid.TopRow(), 2);
  EXPECT_EQ(requests, (std::vector<unsigned>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(bar->value(), grid.VertScrollPos());

  requests.clear();
  grid.Props().ScrollHints = shVertical;
  // While the slider is held, moves send THUMBTRACK, which shows the hint but does not scroll. The
  // release sends THUMBPOSITION, which scrolls to 91, and then ENDSCROLL, which hides the hint.
  bar->setSliderDown(true);
  bar->setSliderPosition(kGridScrollScale);
  EXPECT_EQ(HintText(), "Row : 91");
  EXPECT_EQ(grid.TopRow(), 2);  // not tracked without goThumbTracking
  bar->setSliderDown(false);
  EXPECT_EQ(grid.TopRow(), 91);
  EXPECT_FALSE(grid.Scroller()->HintShown());
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0], SB_THUMBTRACK);
  EXPECT_EQ(requests[1], SB_THUMBPOSITION);
  EXPECT_EQ(requests[2], SB_ENDSCROLL);
  grid.WindowProc = inherited;
}

// Arguments are position, range and first index: 127 over a range of 90 from 1 gives 91, and a
// zero or negative range gives the first index.
TEST(ScrollThumb, IndexOfAThumbPosition) {
  EXPECT_EQ(ScrollThumbIndex(127, 90, 1), 91);
  EXPECT_EQ(ScrollThumbIndex(0, 90, 1), 1);
  EXPECT_EQ(ScrollThumbIndex(127, 0, 2), 2);
  EXPECT_EQ(ScrollThumbIndex(127, -7, 1), 1);
}

// The thumb's last position stays 127 whatever share it shows.
TEST(ScrollThumb, AProportionalThumbKeepsItsPositions) {
  // The ratios include zero, almost one and negative values: the page is never below 1, and nMax -
  // nPage + 1 stays at the bar's last position. For 0.5 this is 255 - 129 + 1 = 127.
  for (float r : {0.0f, 0.1f, 0.5f, 0.9f, 0.9998f, -3.0f}) {
    const TProportionalThumb thumb = ProportionalThumb(r);
    EXPECT_GE(thumb.nPage, 1) << r;
    EXPECT_EQ(thumb.nMax - thumb.nPage + 1, kGridScrollScale) << r;
  }
  EXPECT_EQ(ProportionalThumb(0.5f).nMax, 255);
  EXPECT_EQ(ProportionalThumb(0.5f).nPage, 129);
}

TEST_F(Scrolling, TheProportionalThumbShowsTheVisibleShare) {
  grid.Scroller()->SetScrollProportional(true);
  grid.UpdateVScroller();
  TScrollInfo info;
  info.fMask = SIF_ALL;
  grid.GetScrollInfo(SB_VERT, info);
  // What the 250 pixels leave beside the header row, of 100 rows of 21
  // pixels, a grid line each.
  const int lw = grid.GridLineWidth();
  // Visible share is 250 pixels minus the header row with a line on each side, over one line plus
  // 100 rows of 21 pixels and a line each. With lw = 1 that is 227 / 2201, about 0.103.
  const TProportionalThumb expected =
      ProportionalThumb(static_cast<float>(250 - (lw + 21 + lw)) / static_cast<float>(lw + 100 * (21 + lw)));
  EXPECT_EQ(info.nMax, expected.nMax);
  EXPECT_EQ(static_cast<int>(info.nPage), expected.nPage);
  EXPECT_EQ(info.nPos, 0);
  grid.SetTopRow(91);
  grid.UpdateVScroller();
  grid.GetScrollInfo(SB_VERT, info);
  // Row 91 is the last top row, so the position is the bar's end, 127.
  EXPECT_EQ(info.nPos, 127);
}

TEST_F(Scrolling, TheColumnCountSetterUpdatesTheProportionalThumb) {
  grid.Scroller()->SetScrollProportional(true);
  // The setter updates the horizontal thumb by itself, without an UpdateHScroller call. The
  // expected share counts 29 scrollable columns of 64 pixels.
  grid.SetColCountEx(30);
  TScrollInfo info;
  info.fMask = SIF_ALL;
  grid.GetScrollInfo(SB_HORZ, info);
  const int lw = grid.GridLineWidth();
  const TProportionalThumb expected = ProportionalThumb(static_cast<float>(grid.ClientWidth() - (lw + 64 + lw)) /
                                                        static_cast<float>(lw + 29 * (64 + lw)));
  EXPECT_EQ(info.nMax, expected.nMax);
  EXPECT_EQ(static_cast<int>(info.nPage), expected.nPage);
}

TEST_F(Scrolling, ZoomingUpdatesTheProportionalThumb) {
  grid.Scroller()->SetScrollProportional(true);
  grid.UpdateVScroller();
  grid.Zoom(5);
  TScrollInfo info;
  info.fMask = SIF_ALL;
  grid.GetScrollInfo(SB_VERT, info);
  const int lw = grid.GridLineWidth();
  // The expected share takes rows 26 pixels high after Zoom(5) instead of 21.
  const TProportionalThumb expected = ProportionalThumb(static_cast<float>(grid.ClientHeight() - (lw + 26 + lw)) /
                                                        static_cast<float>(lw + 100 * (26 + lw)));
  EXPECT_EQ(info.nMax, expected.nMax);
  EXPECT_EQ(static_cast<int>(info.nPage), expected.nPage);
}

TEST_F(Scrolling, AProportionalThumbOverAGridThatFitsLeavesTheBarAlone) {
  grid.SetRowCount(5);
  grid.Scroller()->SetScrollProportional(true);
  grid.UpdateVScroller();
  TScrollInfo info;
  info.fMask = SIF_ALL;
  grid.GetScrollInfo(SB_VERT, info);
  // When all rows fit, the bar keeps the plain layout: the maximum at the scale and no page.
  EXPECT_EQ(info.nMax, kGridScrollScale);
  EXPECT_EQ(info.nPage, 0u);
}

// Fixed rows taller than the grid leave no visible share; the thumb is the
// smallest, not a page below one position.
TEST_F(Scrolling, FixedRowsTallerThanTheGridGiveTheSmallestThumb) {
  // Three fixed rows of 200 pixels exceed the 250-pixel grid, so the visible share is negative and
  // the page is clamped to 1, giving 127 - 1 + 1 = 127.
  grid.SetFixedRows(3);
  for (int r = 0; r < 3; ++r) grid.SetRowHeights(r, 200);
  grid.Scroller()->SetScrollProportional(true);
  grid.UpdateVScroller();
  TScrollInfo info;
  info.fMask = SIF_ALL;
  grid.GetScrollInfo(SB_VERT, info);
  EXPECT_EQ(info.nMax, 127);
  EXPECT_EQ(info.nPage, 1u);
}

TEST_F(Scrolling, TheHorizontalBarGoesWhenTheColumnsFit) {
  grid.SetColCount(30);
  ASSERT_TRUE(grid.ScrollBarShown(false));
  grid.Scroller()->SetScrollProportional(true);
  grid.SetColCount(3);
  // In proportional mode, updating after shrinking to 3 columns hides the horizontal bar.
  grid.UpdateHScroller();
  EXPECT_FALSE(grid.ScrollBarShown(false));
}

TEST_F(Scrolling, ScrollBarsNamesTheBarsTheGridMayShow) {
  grid.SetColCount(30);
  // ScrollBarShown(true) asks about the vertical bar and false about the horizontal one.
  grid.Scroller()->SetScrollBars(ssHorizontal);
  EXPECT_FALSE(grid.ScrollBarShown(true));
  EXPECT_TRUE(grid.ScrollBarShown(false));
  grid.Scroller()->SetScrollBars(ssNone);
  EXPECT_FALSE(grid.ScrollBarShown(false));
  grid.Scroller()->SetScrollBars(ssBoth);
  EXPECT_TRUE(grid.ScrollBarShown(true));
}

// Here no common-controls module is loaded: the standard bars stay.
TEST_F(Scrolling, WithoutTheFlatFunctionsTheStandardBarsStay) {
  // Another suite in the same process may have loaded this module, which would make the flat bars
  // live.
  if (platform::GetModuleHandle("comctl32.dll")) GTEST_SKIP() << "the flat stand-in is loaded";
  grid.Scroller()->SetScrollType(ssFlat);
  EXPECT_EQ(grid.Props().ScrollType, ssFlat);
  EXPECT_FALSE(grid.Scroller()->FlatActive());
  EXPECT_TRUE(grid.ScrollBarShown(true));
  // No expectation: the message must simply be handled without flat bars being present.
  HScroll(SB_THUMBPOSITION, 127);  // no rescaling without flat bars
}

// Every horizontal request redraws the footer, a thumb that moved no column
// too; vertical requests leave it to the scroll itself.
TEST(ScrollFooter, EveryHorizontalRequestUpdatesTheFooter) {
  struct CountingGrid : TVudUvizidIzed {
    using TVudUvizidIzed::TVudUvizidIzed;
    void FloatFooterUpdate() override {
      ++updates;
      // The base call keeps the footer actually drawn while the override counts.
      TVudUvizidIzed::FloatFooterUpdate();
    }
    int updates = 0;
  };
  TForm form{nullptr};
  CountingGrid grid{&form};
  grid.SetParent(&form);
  grid.SetColCount(30);
  grid.FloatingFooter()->SetVisible(true);
  const struct {
    unsigned message, code;
    int updates;
  } cases[] = {{WM_HSCROLL, SB_THUMBTRACK, 1}, {WM_HSCROLL, SB_ENDSCROLL, 1}, {WM_VSCROLL, SB_THUMBTRACK, 0}};
  for (const auto& c : cases) {
    grid.updates = 0;
    grid.Perform(c.message, Request(c.code, 64));
    EXPECT_EQ(grid.updates, c.updates) << c.message << " " << c.code;
    EXPECT_EQ(grid.LeftCol(), 1);
  }
}

// ---- Drag scrolling ----

class DragScrolling : public Scrolling {
 protected:
  DragScrolling() {
    grid.SetColCount(30);
    grid.DragScrollOptions()->Active = true;
    // Top row 50 and left column 10 leave room to scroll in every direction.
    grid.SetTopRow(50);
    grid.SetLeftCol(10);
  }
  // A timer the scroll switched off is freed on the window thread's queue:
  // run it before the grid goes.
  ~DragScrolling() override { CheckSynchronize(); }
  void Over(int x, int y, TDragState state = dsDragMove) {
    bool accept = true;
    // Goes straight to the scroller with client coordinates and the given state; the accept result
    // is ignored.
    grid.Scroller()->DragOver(x, y, state, accept);
  }
  TGridScroller& scroller = *grid.Scroller();
};

TEST_F(DragScrolling, MarginsChooseTheDirections) {
  struct Case {
    int x, y, dir;
  };
  // In the 400 x 250 grid, y = 10 and y = 240 fall in the top and bottom margins and x = 10 and x
  // = 390 in the left and right ones. A corner combines two direction bits.
  for (const Case& c : {Case{200, 10, dsdUp}, Case{200, 240, dsdDown}, Case{10, 120, dsdLeft},
                        Case{390, 120, dsdRight}, Case{10, 10, dsdUp | dsdLeft}, Case{390, 240, dsdDown | dsdRight}}) {
    Over(c.x, c.y);
    EXPECT_EQ(scroller.DragScrollDir(), c.dir) << c.x << "," << c.y;
    ASSERT_NE(scroller.DragTimer(), nullptr);
  }
}

TEST_F(DragScrolling, EachTickStepsOnceAfterTheFirstDelay) {
  Over(10, 10, dsDragEnter);
  ASSERT_NE(scroller.DragTimer(), nullptr);
  // The first wait is 1000 ms; after the first tick the timer switches to 250 ms. One tick moves
  // one row and one column, so up-left gives 49 and 9, and down-right goes back.
  EXPECT_EQ(scroller.DragTimer()->Interval(), 1000u);
  scroller.DragTimerProc();
  EXPECT_EQ(scroller.DragTimer()->Interval(), 250u);
  EXPECT_EQ(grid.TopRow(), 49);
  EXPECT_EQ(grid.LeftCol(), 9);
  Over(390, 240);
  scroller.DragTimerProc();
  EXPECT_EQ(grid.TopRow(), 50);
  EXPECT_EQ(grid.LeftCol(), 10);
}

TEST_F(DragScrolling, ScrollingStopsAtTheEnds) {
  grid.SetTopRow(1);
  Over(200, 10);
  scroller.DragTimerProc();
  EXPECT_EQ(grid.TopRow(), 1);
  grid.SetTopRow(91);
  Over(200, 240);
  scroller.DragTimerProc();
  EXPECT_EQ(grid.TopRow(), 91);
}

TEST_F(DragScrolling, AHandlerThatRefusesKeepsTheTimerAtTheRepeatDelay) {
  int asked = 0;
  // The handler is asked on every tick, with the current top row and direction. Refusing scrolls
  // nothing but keeps the timer at the repeat delay.
  grid.OnDragScroll = [&](TObject*, int topRow, int, int& dir, bool& canScroll) {
    ++asked;
    EXPECT_EQ(topRow, 50);
    EXPECT_EQ(dir, dsdUp);
    canScroll = false;
  };
  Over(200, 10);
  scroller.DragTimerProc();
  scroller.DragTimerProc();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(grid.TopRow(), 50);
  ASSERT_NE(scroller.DragTimer(), nullptr);
  EXPECT_EQ(scroller.DragTimer()->Interval(), 250u);
}

TEST_F(DragScrolling, AHandlerMayTurnTheDirection) {
  // The handler rewrites the direction, so a drag in the top margin scrolls down, from 50 to 51.
  grid.OnDragScroll = [](TObject*, int, int, int& dir, bool&) { dir = dsdDown; };
  Over(200, 10);
  scroller.DragTimerProc();
  EXPECT_EQ(grid.TopRow(), 51);
}

TEST_F(DragScrolling, TheTimerGoesWhenTheDragLeavesTheMarginsOrTheGrid) {
  Over(200, 10);
  Over(200, 120);
  EXPECT_EQ(scroller.DragTimer(), nullptr);
  Over(200, 10);
  Over(200, 10, dsDragLeave);
  EXPECT_EQ(scroller.DragTimer(), nullptr);
  // Back into a margin after a pause inside: the first delay again.
  Over(200, 10);
  scroller.DragTimerProc();
  Over(200, 120);
  Over(200, 10);
  // The timer was freed while the drag was inside, so re-entering starts over with the 1000 ms
  // first delay.
  EXPECT_EQ(scroller.DragTimer()->Interval(), 1000u);
}

// The timer itself ticks; switched off, it goes during its own tick.
TEST_F(DragScrolling, TheTimerScrollsAndEndsItselfWhenSwitchedOff) {
  // Delays of 1 ms let the real timer tick quickly. After the switch-off the timer frees itself
  // during a tick, and the two event passes show that no further scrolling happens.
  grid.DragScrollOptions()->Delays()->InitialDelay = 1;
  grid.DragScrollOptions()->Delays()->RepeatDelay = 1;
  Over(200, 10);
  EXPECT_TRUE(spintesting::WaitUntil([&] { return grid.TopRow() < 49; }, std::chrono::seconds(10)));
  grid.DragScrollOptions()->Active = false;
  EXPECT_TRUE(spintesting::WaitUntil([&] { return scroller.DragTimer() == nullptr; }, std::chrono::seconds(10)));
  harness::ProcessEvents();
  const int top = grid.TopRow();
  harness::ProcessEvents();
  EXPECT_EQ(grid.TopRow(), top);
}

TEST_F(DragScrolling, SwitchedOffNothingScrolls) {
  Over(200, 10);
  grid.DragScrollOptions()->Active = false;
  // A tick after the switch-off frees the timer without scrolling, and a later DragOver creates
  // none.
  scroller.DragTimerProc();
  EXPECT_EQ(scroller.DragTimer(), nullptr);
  EXPECT_EQ(grid.TopRow(), 50);
  Over(200, 10);
  EXPECT_EQ(scroller.DragTimer(), nullptr);
}

// A control of the program dragged by the user over the grid: the grid's
// bottom margin scrolls it while the drag stays there, and the drop ends
// the scrolling.
TEST_F(DragScrolling, AControlDraggedOverTheBottomMarginScrollsTheGrid) {
  form.SetBounds(0, 0, 500, 300);
  TPanel dragged(&form);
  dragged.SetParent(&form);
  dragged.SetBounds(420, 10, 60, 40);
  dragged.SetDragMode(dmAutomatic);
  form.Show();
  harness::ProcessEvents();
  grid.DragScrollOptions()->Delays()->InitialDelay = 1;
  grid.DragScrollOptions()->Delays()->RepeatDelay = 1;
  std::vector<TDragState> states;
  grid.OnDragOver = [&](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
    states.push_back(state);
    accept = source == &dragged;
  };
  TObject* droppedFrom = nullptr;
  grid.OnDragDrop = [&](TObject*, TObject* source, int, int) { droppedFrom = source; };
  TObject* endedOn = nullptr;
  dragged.OnEndDrag = [&](TObject*, TObject* target, int, int) { endedOn = target; };

  // The point 10 pixels above the grid's bottom edge, turned into the panel's client coordinates
  // because the mouse messages go to the panel.
  const TPoint margin = dragged.ScreenToClient(grid.ClientToScreen({200, grid.Height() - 10}));
  // With dmAutomatic the button press on the panel starts dragging at once.
  dragged.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  ASSERT_TRUE(dragged.Dragging());
  dragged.Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(margin.X, margin.Y));
  EXPECT_EQ(scroller.DragScrollDir(), dsdDown);
  EXPECT_TRUE(spintesting::WaitUntil([&] { return grid.TopRow() >= 53; }, std::chrono::seconds(10)));
  dragged.Perform(WM_LBUTTONUP, 0, MakeLParam(margin.X, margin.Y));

  EXPECT_FALSE(dragged.Dragging());
  EXPECT_EQ(droppedFrom, &dragged);
  EXPECT_EQ(endedOn, &grid);
  EXPECT_EQ(scroller.DragTimer(), nullptr);
  // Over the grid the drag passes through enter, then move, and the drop ends it with leave.
  EXPECT_EQ(states, (std::vector<TDragState>{dsDragEnter, dsDragMove, dsDragLeave}));
  const int top = grid.TopRow();
  harness::ProcessEvents();
  // After the drop no timer is left, so processing events scrolls no further.
  EXPECT_EQ(grid.TopRow(), top);
}

}  // namespace
