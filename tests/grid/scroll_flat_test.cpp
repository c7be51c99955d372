// The flat scroll bars through the common controls' flat functions, here
// the recording stand-in loaded before the grid asks for them.
#include <gtest/gtest.h>

#include "framework/forms.h"
#include "grid/duruzav.h"
#include "platform/module.h"
#include "tests/grid/fakeflatsb.h"
#include "tests/support/scratch.h"

namespace {

// The suite shares one loaded module and its recorded flat-bar state, while each test builds its
// own form and grid.
class FlatBars : public ::testing::Test {
 protected:
  // Runs once before any test of the suite. The module must be loaded before any grid looks for
  // the flat functions, and its FakeFlatState entry point returns the state object that every test
  // reads.
  static void SetUpTestSuite() {
    module = platform::LoadLibrary("comctl32.dll");
    ASSERT_NE(module, nullptr);
    flat = platform::BindEntryPoint<FakeFlatStateFn>(module, "FakeFlatState")();
  }
  FlatBars() {
    // Reset clears what earlier tests recorded, so counts such as doneCalls start from zero, and
    // it runs before the grid is given its parent.
    flat->Reset();
    grid.SetParent(&form);
  }
  // Packs the word parameter of a scroll message: the position goes in the high word and the
  // request code in the low word, so position 100 with SB_THUMBPOSITION becomes (100 << 16) |
  // SB_THUMBPOSITION.
  void Scroll(unsigned msg, unsigned code, int position = 0) {
    grid.Perform(msg, (static_cast<WPARAM>(position) << 16) | code);
  }

  static inline platform::ModuleHandle module = nullptr;
  static inline TFakeFlatState* flat = nullptr;
  TForm form{nullptr};
  TVudUvizidIzed grid{&form};
  // Bound through grid, which is declared above it, so grid is already constructed when this
  // reference is initialised.
  TGridScroller& scroller = *grid.Scroller();
};

// Both flat looks set the same mode on the vertical and the horizontal bar. Moving from ssFlat to
// ssEncarta keeps the flat bars, and only the return to ssNormal ends them, so doneCalls is
// exactly 1 after the loop.
TEST_F(FlatBars, TheScrollTypeChoosesTheLookOfBothBars) {
  struct Case {
    TScrollType type;
    int mode;
  };
  for (const Case& c : {Case{ssFlat, FSB_FLAT_MODE}, Case{ssEncarta, FSB_ENCARTA_MODE}}) {
    scroller.SetScrollType(c.type);
    EXPECT_TRUE(scroller.FlatActive());
    EXPECT_EQ(flat->props[WSB_PROP_VSTYLE], c.mode);
    EXPECT_EQ(flat->props[WSB_PROP_HSTYLE], c.mode);
  }
  scroller.SetScrollType(ssNormal);
  EXPECT_FALSE(scroller.FlatActive());
  EXPECT_EQ(flat->doneCalls, 1);
}

TEST_F(FlatBars, ColourAndWidthReachTheFlatBars) {
  scroller.SetScrollType(ssFlat);
  EXPECT_EQ(flat->props[WSB_PROP_VBKGCOLOR], -1);  // clNone: the system colour stays
  // One colour setter feeds both bar backgrounds, and one width setter feeds both the vertical
  // bar's width and the horizontal bar's height.
  scroller.SetScrollColor(0x00FF00);
  EXPECT_EQ(flat->props[WSB_PROP_VBKGCOLOR], 0x00FF00);
  EXPECT_EQ(flat->props[WSB_PROP_HBKGCOLOR], 0x00FF00);
  scroller.SetScrollWidth(12);
  EXPECT_EQ(flat->props[WSB_PROP_CXVSCROLL], 12);
  EXPECT_EQ(flat->props[WSB_PROP_CYHSCROLL], 12);
}

// A colour saved from another grid and loaded into this one reaches the flat bars as well as the
// property.
TEST_F(FlatBars, ALoadedLookColoursTheFlatBars) {
  benchtest::TempDir dir;
  const std::string path = dir.File("look.txt");
  TVudUvizidIzed saved(&form);
  saved.Props().ScrollColor = 0x00FF00;
  saved.SaveVisualProps(path);
  scroller.SetScrollType(ssFlat);
  grid.LoadVisualProps(path);
  EXPECT_EQ(grid.Props().ScrollColor, 0x00FF00);
  EXPECT_EQ(flat->props[WSB_PROP_VBKGCOLOR], 0x00FF00);
  EXPECT_EQ(flat->props[WSB_PROP_HBKGCOLOR], 0x00FF00);
}

// Before rows are added the vertical flat bar is not shown; 50 rows no longer fit, and FlatUpdate
// then shows it.
TEST_F(FlatBars, ABarWhoseRowsAllShowIsHidden) {
  scroller.SetScrollType(ssFlat);
  EXPECT_EQ(flat->shown[SB_VERT], 0);
  grid.SetRowCount(50);
  scroller.FlatUpdate();
  EXPECT_EQ(flat->shown[SB_VERT], 1);
}

TEST_F(FlatBars, ScrollingPassesTheStandardBarsInformationOn) {
  grid.SetRowCount(101);
  scroller.SetScrollType(ssFlat);
  Scroll(WM_VSCROLL, SB_BOTTOM);
  // The flat bar receives the standard bar's record as is: its size field, the full mask, and the
  // bottom position kGridScrollScale.
  EXPECT_EQ(flat->info[SB_VERT].cbSize, 28u);
  EXPECT_EQ(flat->info[SB_VERT].fMask, SIF_ALL);
  EXPECT_EQ(flat->info[SB_VERT].nPos, kGridScrollScale);
}

TEST_F(FlatBars, TheFlatThumbPositionIsRescaledToTheGrid) {
  grid.SetColCount(40);
  scroller.SetScrollType(ssFlat);
  // The flat bar spans 128 positions with a page of the visible share, so its last position is 128
  // - page. For example, 6 of 40 columns in view give page lround(19.2) = 19 and a reported
  // position of 109.
  const int page = static_cast<int>(std::lround(grid.VisibleColCount() * 128.0 / grid.ColCount()));
  const int reported = 128 - page;  // the flat bar's last position
  Scroll(WM_HSCROLL, SB_THUMBPOSITION, reported);
  EXPECT_EQ(grid.LeftCol() + grid.VisibleColCount(), grid.ColCount());
}

// Every column in view makes a page of the whole bar: nothing to scroll,
// and no division by its empty rest.
TEST_F(FlatBars, APageOfTheWholeBarScrollsNothing) {
  // With no fixed columns and 3 columns in view the page is all 128 positions, so position 50
  // leaves LeftCol at 0.
  grid.SetFixedCols(0);
  grid.SetColCount(3);
  scroller.SetScrollType(ssFlat);
  Scroll(WM_HSCROLL, SB_THUMBPOSITION, 50);
  EXPECT_EQ(grid.LeftCol(), 0);
}

TEST_F(FlatBars, TurningTheProportionalThumbOffEndsTheFlatBarsOfTheNormalType) {
  grid.SetRowCount(101);
  scroller.SetScrollType(ssFlat);
  scroller.SetScrollProportional(true);
  grid.UpdateVScroller();
  // Written straight to the property, bypassing SetScrollType, so the flat bars stay active until
  // SetScrollProportional(false) ends them and clears the standard bar's page.
  grid.Props().ScrollType = ssNormal;  // as a stored grid may have it
  scroller.SetScrollProportional(false);
  EXPECT_FALSE(scroller.FlatActive());
  TScrollInfo info;
  info.fMask = SIF_PAGE;
  grid.GetScrollInfo(SB_VERT, info);
  EXPECT_EQ(info.nPage, 0u);
}

}  // namespace
