// Dragging one control onto another inside the program: what the control
// under the pointer hears, when the drag starts, and how it ends.
#include <gtest/gtest.h>

#include <QCursor>
#include <algorithm>
#include <string>
#include <vector>

#include "framework/extracontrols.h"
#include "framework/forms.h"
#include "framework/testing/harness.h"

namespace {

// Fixture with a 300 by 200 form holding two panels: the source at (10,10) sized 50 by 50 and the
// target at (150,10) sized 100 by 100. The target's drag handlers and the source's OnEndDrag write
// one string per event into heard, so each test can compare the whole sequence at once.
class ControlDrag : public ::testing::Test {
 protected:
  ControlDrag() {
    form.SetBounds(0, 0, 300, 200);
    for (TPanel* p : {&source, &target}) p->SetParent(&form);
    source.SetBounds(10, 10, 50, 50);
    target.SetBounds(150, 10, 100, 100);
    target.OnDragOver = [this](TObject*, TObject* from, int x, int y, TDragState state, bool& accept) {
      // The table is indexed by the drag state's value, so its order has to match TDragState's
      // order of enter, leave, move.
      static const char* const kNames[] = {"enter", "leave", "move"};
      heard.push_back(std::string(kNames[state]) + " " + std::to_string(x) + "," + std::to_string(y));
      // Only a drag that comes from source is accepted, and only while acceptDrop is set. A
      // refused drag gets no drop, and its end reports no target.
      accept = from == &source && acceptDrop;
    };
    target.OnDragDrop = [this](TObject*, TObject*, int x, int y) {
      heard.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
    };
    source.OnEndDrag = [this](TObject*, TObject* on, int, int) {
      // This gives three outcomes: dropped on the target, ended on some other object, or ended on
      // nothing when refused or cancelled.
      heard.push_back(on == &target ? "end on target" : on ? "end elsewhere" : "end");
    };
    form.Show();
    // The events are processed so that the form is shown and placed before any test works with
    // screen coordinates.
    harness::ProcessEvents();
  }
  // A point of the target in the source's client coordinates.
  LPARAM OverTarget(int x, int y) {
    // Every mouse message is sent to source, so a point in the target is mapped to the screen and
    // then back into source's client coordinates. If the client areas start at the panels' bounds,
    // target point (10,20) is form point (160,30) and source point (150,20).
    const TPoint p = source.ScreenToClient(target.ClientToScreen({x, y}));
    return MakeLParam(p.X, p.Y);
  }

  TForm form{nullptr};
  TPanel source{&form};
  TPanel target{&form};
  bool acceptDrop = true;
  std::vector<std::string> heard;
};

TEST_F(ControlDrag, TheTargetHearsEnterMovesLeaveAndTheDrop) {
  source.SetDragMode(dmAutomatic);
  source.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  source.Perform(WM_MOUSEMOVE, MK_LBUTTON, OverTarget(10, 20));
  source.Perform(WM_MOUSEMOVE, MK_LBUTTON, OverTarget(12, 20));
  // (70,5) in source is form point (80,15). That lies past the source's right edge at 60 and
  // before the target's left edge at 150, so the target hears a leave.
  source.Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(70, 5));  // between the two
  source.Perform(WM_MOUSEMOVE, MK_LBUTTON, OverTarget(30, 40));
  source.Perform(WM_LBUTTONUP, 0, OverTarget(30, 40));
  // Each entry gives an enter and then a move at the same point. A leave repeats the last point, a
  // drop follows its leave, and the source's end comes last.
  EXPECT_EQ(heard, (std::vector<std::string>{"enter 10,20", "move 10,20", "move 12,20", "leave 12,20", "enter 30,40",
                                             "move 30,40", "leave 30,40", "drop 30,40", "end on target"}));
  EXPECT_FALSE(source.Dragging());
}

TEST_F(ControlDrag, ARefusedDropOrEscapeEndsWithoutTarget) {
  acceptDrop = false;
  // BeginDrag(true) starts the drag at once, without a button press.
  source.BeginDrag(true);
  source.Perform(WM_MOUSEMOVE, MK_LBUTTON, OverTarget(10, 20));
  source.Perform(WM_LBUTTONUP, 0, OverTarget(10, 20));
  EXPECT_EQ(heard.back(), "end");
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "drop 10,20"), 0);

  acceptDrop = true;
  heard.clear();
  source.BeginDrag(true);
  source.Perform(WM_MOUSEMOVE, MK_LBUTTON, OverTarget(10, 20));
  // Escape cancels even an accepted drag: the target hears a leave and no drop, and the end names
  // no target.
  source.Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(source.Dragging());
  EXPECT_EQ(heard, (std::vector<std::string>{"enter 10,20", "move 10,20", "leave 10,20", "end"}));
}

// A drag that waits for the pointer to move: a release before then is an
// ordinary release of the button.
TEST_F(ControlDrag, ADragWaitingForItsThresholdStartsOnlyPastIt) {
  int releases = 0;
  source.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++releases; };
  // The press only arms the drag; it starts once the pointer has moved past 5 pixels.
  source.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { source.BeginDrag(false, 5); };
  const TPoint press = source.ClientToScreen({5, 5});
  // The pointer is put at the press point so that the distance to the threshold is counted from
  // there.
  QCursor::setPos(press.X, press.Y);
  source.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  // A move of 4 pixels on each axis stays under the threshold of 5, yet Dragging already reports
  // true while the drag waits.
  source.Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(9, 9));
  EXPECT_TRUE(source.Dragging());
  source.Perform(WM_LBUTTONUP, 0, MakeLParam(9, 9));
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(source.Dragging());
  EXPECT_TRUE(heard.empty());

  // The press arms the drag again. The move onto the target passes the threshold, so the release
  // becomes a drop, and OnMouseUp stays silent.
  source.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  source.Perform(WM_MOUSEMOVE, MK_LBUTTON, OverTarget(10, 20));
  source.Perform(WM_LBUTTONUP, 0, OverTarget(10, 20));
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(heard.back(), "end on target");
}

}  // namespace
