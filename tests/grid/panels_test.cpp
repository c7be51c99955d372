// The grid's footer panel and search panel: their layout, the settings
// copied onto them, the search they drive, and painting that a picture
// which cannot be read does not break.
#include <gtest/gtest.h>

#include <functional>

#include "framework/forms.h"
#include "framework/hints.h"
#include "framework/testing/harness.h"
#include "grid/duruzav.h"
#include "grid/footerpanel.h"
#include "grid/searchpanel.h"
#include "grid/vazeri_button.h"

namespace {

class PanelsTest : public ::testing::Test {
 protected:
  // Each test starts from a shown 600x400 form holding a 560x360 grid of 4 columns and 8 rows,
  // with pending events processed, so panel layout and sizes are already settled when the test
  // body runs.
  PanelsTest() {
    form.SetBounds(0, 0, 600, 400);
    grid = new TVudUvizidIzed(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 560, 360);
    grid->SetColCount(4);
    grid->SetRowCount(8);
    form.Show();
    harness::ProcessEvents();
  }

  // Returns the grid's search panel by reference with no null check, so each test relies on
  // SearchPanel() giving a panel at the point it is called.
  TSearchPanel& Search() { return *grid->SearchPanel(); }

  // C++ builds members in declaration order and destroys them in reverse, so these services exist
  // before the form and grid are made and outlast them; putting this field below form would change
  // that.
  TScopedServices services;
  TForm form{nullptr};
  TVudUvizidIzed* grid = nullptr;
};

// ---- Search panel ----

TEST_F(PanelsTest, VisibleSearchFooterShowsThePanelLaidOut) {
  // Before the search footer is shown, the grid reserves no height for the bar.
  EXPECT_EQ(grid->SearchPanelHeight(), 0);
  grid->SearchFooter()->SetVisible(true);
  harness::ProcessEvents();
  EXPECT_TRUE(Search().Visible());
  EXPECT_EQ(Search().Height(), 32);
  EXPECT_EQ(grid->SearchPanelHeight(), 32);
  // At the grid's bottom, across its width.
  EXPECT_EQ(Search().Top() + Search().Height(), grid->ClientHeight());
  EXPECT_EQ(Search().Width(), grid->ClientWidth());

  TDurUzavButton* next = Search().FindNextButton();
  // Bounds(140, 5, 90, 23) is left 140, top 5, width 90, height 23; with 90-pixel buttons and
  // 5-pixel gaps the lefts step by 95: 140, 235, 330, then the match-case box at 425.
  EXPECT_EQ(next->BoundsRect(), Bounds(140, 5, 90, 23));
  EXPECT_EQ(next->Text(), "Find next");
  EXPECT_EQ(next->Hint(), "Find next occurence");
  EXPECT_TRUE(next->ShowHint());
  // The search edit is still empty here, and an empty edit leaves the search buttons disabled.
  EXPECT_FALSE(next->Enabled());
  EXPECT_EQ(Search().FindPrevButton()->Text(), "Find previous");
  EXPECT_EQ(Search().FindPrevButton()->Left(), 235);
  EXPECT_EQ(Search().HighlightButton()->Text(), "Highlight");
  EXPECT_EQ(Search().HighlightButton()->Left(), 330);
  EXPECT_EQ(Search().MatchCaseBox()->Text(), "Match case");
  EXPECT_EQ(Search().MatchCaseBox()->Left(), 425);
  // A 14x14 close button at (5, 7) comes first, so the edit starts at 25, right after it.
  EXPECT_EQ(Search().CloseButton()->BoundsRect(), Bounds(5, 7, 14, 14));
  EXPECT_EQ(Search().CloseButton()->Hint(), "Close");
  EXPECT_EQ(Search().SearchEdit()->BoundsRect().Left, 25);

  // Hiding the footer must give back the space at once: the bar collapses to 0 and the grid
  // reserves 0.
  grid->SearchFooter()->SetVisible(false);
  EXPECT_EQ(Search().Height(), 0);
  EXPECT_EQ(grid->SearchPanelHeight(), 0);
}

// Counts the grid's owned components that are search panels; each dynamic_cast result adds 1 or 0.
// It proves the bar is made lazily and made only once.
int SearchPanelsOf(const TVudUvizidIzed& grid) {
  int panels = 0;
  for (int i = 0; i < grid.ComponentCount(); ++i) panels += dynamic_cast<TSearchPanel*>(grid.Components(i)) != nullptr;
  return panels;
}

// The bar is made when it first shows, with every setting given before.
TEST_F(PanelsTest, TheSearchBarMadeWhenFirstShownHasEverySettingGivenBefore) {
  // Adapting to the theme sets the bar's colours: set them after it.
  grid->ControlLook()->SetControlStyle(csWinXP);
  // WinXP style with theme adaptation is the combination the control-look test expects to give
  // flat buttons, which is why 251 expects Flat().
  grid->SetAutoThemeAdapt(true);
  TSearchFooter& footer = *grid->SearchFooter();
  footer.SetFindNextCaption("Next");
  footer.SetFindPrevCaption("Back");
  footer.SetHighLightCaption("Mark");
  footer.SetMatchCaseCaption("Exact");
  footer.SetHintFindNext("next hit");
  // An empty close hint is expected to switch the close button's ShowHint off (checked at 248).
  footer.SetHintClose("");
  footer.SetColor(clYellow);
  footer.SetColorTo(clNavy);
  footer.SetShowClose(false);
  footer.SetShowHighLight(false);
  footer.Font()->SetStyle(fsBold);
  harness::ProcessEvents();
  // Every setting has been given and events processed, yet no panel object exists and no height is
  // reserved.
  EXPECT_EQ(SearchPanelsOf(*grid), 0);
  EXPECT_EQ(grid->SearchPanelHeight(), 0);

  footer.SetVisible(true);
  harness::ProcessEvents();
  // The first show makes exactly one panel, and it must carry all the settings given earlier.
  EXPECT_EQ(SearchPanelsOf(*grid), 1);
  EXPECT_TRUE(Search().Visible());
  EXPECT_EQ(grid->SearchPanelHeight(), 32);
  EXPECT_EQ(Search().Top() + Search().Height(), grid->ClientHeight());
  EXPECT_EQ(Search().Color(), clYellow);
  EXPECT_EQ(Search().ColorTo(), clNavy);
  TDurUzavButton* next = Search().FindNextButton();
  EXPECT_EQ(next->Text(), "Next");
  EXPECT_EQ(next->Hint(), "next hit");
  EXPECT_EQ(Search().FindPrevButton()->Text(), "Back");
  EXPECT_EQ(Search().HighlightButton()->Text(), "Mark");
  EXPECT_FALSE(Search().HighlightButton()->Visible());
  EXPECT_EQ(Search().MatchCaseBox()->Text(), "Exact");
  // With the highlight button hidden, the match-case box moves into its slot: 425 - 95 = 330.
  EXPECT_EQ(Search().MatchCaseBox()->Left(), 330);
  EXPECT_FALSE(Search().CloseButton()->Visible());
  EXPECT_FALSE(Search().CloseButton()->ShowHint());
  EXPECT_EQ(Search().SearchEdit()->Font()->Style(), fsBold);
  EXPECT_TRUE(next->AutoThemeAdapt());
  EXPECT_TRUE(next->Flat());
  EXPECT_FALSE(next->Enabled());
}

TEST_F(PanelsTest, TypedTextEnablesTheSearchButtonsAndClearingDisablesThem) {
  grid->SearchFooter()->SetVisible(true);
  // The three buttons whose enabled state follows the edit's text; the close button and match-case
  // box are not part of this check.
  TDurUzavButton* const buttons[] = {Search().FindNextButton(), Search().FindPrevButton(),
                                     Search().HighlightButton()};
  Search().SearchEdit()->SetFocus();
  // One typed character is enough to enable all three; the backspace below empties the edit and
  // must disable them again.
  harness::TypeText(Search().SearchEdit(), "x");
  for (TDurUzavButton* button : buttons) EXPECT_TRUE(button->Enabled());
  harness::PressKey(Search().SearchEdit(), Qt::Key_Backspace);
  for (TDurUzavButton* button : buttons) EXPECT_FALSE(button->Enabled());
}

// Here the bar already exists, and each change is expected to reach it at once, with no event
// processing in between.
TEST_F(PanelsTest, SettingsChangesReachThePanel) {
  TSearchFooter& footer = *grid->SearchFooter();
  footer.SetVisible(true);
  footer.SetShowHighLight(false);
  EXPECT_FALSE(Search().HighlightButton()->Visible());
  // Hiding a part is checked both as not visible and as zero height, so it takes no room in the
  // layout.
  EXPECT_EQ(Search().HighlightButton()->Height(), 0);
  EXPECT_EQ(Search().MatchCaseBox()->Left(), 330);
  footer.SetShowHighLight(true);
  // Showing the highlight button again pushes the match-case box back from 330 to 425.
  EXPECT_EQ(Search().MatchCaseBox()->Left(), 425);

  footer.SetHintClose("");
  EXPECT_FALSE(Search().CloseButton()->ShowHint());
  footer.SetFindNextCaption("Next");
  EXPECT_EQ(Search().FindNextButton()->Text(), "Next");
  footer.SetShowMatchCase(false);
  // A hidden match-case box collapses to height 0 as well.
  EXPECT_EQ(Search().MatchCaseBox()->Height(), 0);
  footer.SetColor(clYellow);
  footer.SetColorTo(clNavy);
  EXPECT_EQ(Search().Color(), clYellow);
  EXPECT_EQ(Search().ColorTo(), clNavy);
  footer.Font()->SetStyle(fsBold);
  EXPECT_EQ(Search().FindPrevButton()->Font()->Style(), fsBold);
  // The highlight toggle keeps font style 0 while the other buttons follow the footer's bold font.
  EXPECT_EQ(Search().HighlightButton()->Font()->Style(), 0u) << "the highlight toggle stays plain";
}

// Assign copies Visible, the hints, ShowClose and SearchColumn, but the grid's AutoSearch stays
// true and its font size does not become 20.
TEST_F(PanelsTest, AssignCopiesTheSettingsButNotFontOrAutoSearch) {
  TSearchFooter other;
  other.SetVisible(true);
  other.SetHintFindPrev("Back");
  other.SetShowClose(false);
  other.SearchColumn = 2;
  other.AutoSearch = false;
  other.Font()->SetSize(20);
  grid->SearchFooter()->Assign(&other);
  EXPECT_TRUE(grid->SearchFooter()->Visible());
  EXPECT_EQ(grid->SearchFooter()->HintFindPrev(), "Back");
  EXPECT_FALSE(Search().CloseButton()->Visible());
  EXPECT_EQ(grid->SearchFooter()->SearchColumn, 2);
  EXPECT_TRUE(grid->SearchFooter()->AutoSearch);
  EXPECT_NE(grid->SearchFooter()->Font()->Size(), 20);
}

// A caption, hint, colour or the close switch copies the settings onto the
// bar each time it is set; the switches of the other parts only on a change.
TEST_F(PanelsTest, TextsAndColoursReachTheBarEachTimeTheyAreSet) {
  TSearchFooter& footer = *grid->SearchFooter();
  // The bar's button text is overwritten directly, so only a fresh copy of the footer's settings
  // can bring back "Find next"; setting the same caption must do that copy.
  Search().FindNextButton()->SetText("changed on the bar");
  footer.SetFindNextCaption(footer.FindNextCaption());
  EXPECT_EQ(Search().FindNextButton()->Text(), "Find next");

  int changes = 0;
  // The existing handler is kept and chained so the bar still gets its updates while changes are
  // counted.
  const TNotifyEvent copy = footer.OnChange;
  footer.OnChange = [&](TObject* sender) {
    ++changes;
    copy(sender);
  };
  const struct {
    const char* name;
    std::function<void()> setAgain;
    int changes;
  } cases[] = {
      {"Color", [&] { footer.SetColor(footer.Color()); }, 1},
      {"ColorTo", [&] { footer.SetColorTo(footer.ColorTo()); }, 1},
      {"HintClose", [&] { footer.SetHintClose(footer.HintClose()); }, 1},
      {"MatchCaseCaption", [&] { footer.SetMatchCaseCaption(footer.MatchCaseCaption()); }, 1},
      {"ShowClose", [&] { footer.SetShowClose(footer.ShowClose()); }, 1},
      {"AutoThemeAdapt", [&] { footer.SetAutoThemeAdapt(footer.AutoThemeAdapt()); }, 1},
      {"Visible", [&] { footer.SetVisible(footer.Visible()); }, 0},
      {"ShowFindNext", [&] { footer.SetShowFindNext(footer.ShowFindNext()); }, 0},
      {"ShowHighLight", [&] { footer.SetShowHighLight(footer.ShowHighLight()); }, 0},
  };
  // For each setting, the count is reset and the current value set again: 1 means setting it fired
  // OnChange even though the value did not change, 0 means an unchanged value fired nothing.
  for (const auto& c : cases) {
    changes = 0;
    c.setAgain();
    EXPECT_EQ(changes, c.changes) << c.name;
  }
  // Puts the original handler back, so none that refers to this test's locals stays installed on
  // the footer.
  footer.OnChange = copy;
}

TEST_F(PanelsTest, TheColourSchemesColourTheSearchBar) {
  const struct {
    TXPColorScheme scheme;
    TColor color, colorTo;
  } cases[] = {{xpBlue, 0xFCE1CB, 0xE0A57D}, {xpGreen, 0xCFF0EA, 0x8CC0B1},
               {xpGray, 0xECE2E1, 0xB39698}, {xpNone, 0xFFFFFF, 0xFFD9B3}};
  // Each scheme must set both the footer's Color and ColorTo; on the bar only ColorTo is checked.
  for (const auto& c : cases) {
    grid->SetTheme(c.scheme);
    EXPECT_EQ(grid->SearchFooter()->Color(), c.color) << c.scheme;
    EXPECT_EQ(grid->SearchFooter()->ColorTo(), c.colorTo) << c.scheme;
    EXPECT_EQ(Search().ColorTo(), c.colorTo) << c.scheme;
  }
}

// ---- The search it drives ----

class PanelSearchTest : public PanelsTest {
 protected:
  // Column 2, rows 1 to 4, holds alpha, beta, gamma and alphabet, so "alpha" matches rows 1 and 4,
  // and "gam" matches only row 3.
  PanelSearchTest() {
    const char* const texts[] = {"alpha", "beta", "gamma", "alphabet"};
    for (int row = 1; row < 5; ++row) grid->SetCellEx(2, row, texts[row - 1]);
    grid->SearchFooter()->SetVisible(true);
    harness::ProcessEvents();
  }
  // The whole string is set in one step, so the change handler sees the full text rather than one
  // keystroke at a time.
  void Type(const AnsiString& text) { Search().SearchEdit()->SetText(text); }
};

// With AutoSearch on, typing "gam" moves the current cell to column 2, row 3. A miss turns the
// edit red, and clearing it restores clWindow.
TEST_F(PanelSearchTest, TypingGoesToTheFirstHitAndColoursAMissRed) {
  Type("gam");
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(Search().SearchEdit()->Color(), clWindow);
  Type("zzz");
  EXPECT_EQ(Search().SearchEdit()->Color(), clRed);
  Type("");
  EXPECT_EQ(Search().SearchEdit()->Color(), clWindow);
}

// With AutoSearch off, typing leaves the current cell at (1, 1). Find next then goes to (2, 1),
// "alpha", and next to row 4, "alphabet", which contains it; Find previous returns to row 1.
TEST_F(PanelSearchTest, WithoutAutoSearchOnlyTheButtonsSearch) {
  grid->SearchFooter()->AutoSearch = false;
  Type("alpha");
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Col(), 1);
  harness::Click(Search().FindNextButton());
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Col(), 2);
  harness::Click(Search().FindNextButton());
  EXPECT_EQ(grid->Row(), 4);
  harness::Click(Search().FindPrevButton());
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->SearchFooter()->LastSearch, "alpha");
}

// Highlighting keeps the button down and wraps the hit in cell (2, 2) in "<hi>" markup. A second
// click must restore the exact text "beta", and Close hides the footer and frees its height.
TEST_F(PanelSearchTest, HighlightMarksTheHitsAndCloseHidesTheBar) {
  Type("beta");
  harness::Click(Search().HighlightButton());
  EXPECT_TRUE(Search().HighlightButton()->Down());
  EXPECT_NE(grid->GetCellEx(2, 2).find("<hi>"), AnsiString::npos);
  harness::Click(Search().HighlightButton());
  EXPECT_EQ(grid->GetCellEx(2, 2), "beta");
  harness::Click(Search().CloseButton());
  EXPECT_FALSE(grid->SearchFooter()->Visible());
  EXPECT_EQ(grid->SearchPanelHeight(), 0);
}

// The search handlers are the grid's own: called by a descendant before the
// bar was ever shown, they act on a bar made then, as on one shown before.
TEST_F(PanelsTest, SearchHandlersCalledBeforeTheBarExistsActOnANewBar) {
  // The handlers are called with the grid as sender while the bar has never been shown; the edit
  // is empty, so nothing is marked, and the bar made for them stays hidden.
  grid->SetCellEx(2, 3, "gamma");
  grid->SearchEditChange(grid);
  grid->SearchHighLight(grid);
  EXPECT_EQ(grid->GetCellEx(2, 3), "gamma");
  EXPECT_FALSE(Search().Visible());
}

// ---- Footer panel ----

TEST_F(PanelsTest, ColumnMarkersOfTheTemplateTakeTheCurrentRowsCells) {
  // Each <#n> marker becomes the cell in column n of the current row, here row 5: column 2 is "42"
  // and column 3 is "x".
  grid->SetRow(5);
  grid->SetCellEx(2, 5, "42");
  grid->SetCellEx(3, 5, "x");
  TFooterPanel& footer = *grid->FooterPanel();
  const struct {
    const char* layout;
    const char* replaced;
  } cases[] = {
      {"Sum: <#2> and <#x> end", "Sum: 42 and  end"},
      {"<#2><#3>", "42x"},
      {"no markers", "no markers"},
      {"open <#2 without end", "open <#2 without end"},
      {"<#3> then <#", "x then <#"},
      {"<#99999999999>", ""},
      {"[<#-1>][<#4>]", "[][]"},
  };
  // A marker with no closing bracket is left as written. A non-numeric, huge, negative or
  // out-of-range column becomes empty; column 4 is out of range with columns 0 to 3.
  for (const auto& c : cases) EXPECT_EQ(footer.HTMLColReplace(c.layout), c.replaced) << c.layout;
}

// A shown footer of height h reserves h - 1 (30 gives 29) and sets FixedFooters to 1. After
// SetDefRowHeightEx(26) the footer follows to 26, and the panel reports 26 as well.
TEST_F(PanelsTest, VisibleFooterShowsItsPanelOnePixelLowerThanItsHeight) {
  TFloatingFooter& footer = *grid->FloatingFooter();
  EXPECT_EQ(grid->FooterPanelHeight(), 0);
  footer.SetVisible(true);
  EXPECT_EQ(grid->FooterPanelHeight(), footer.Height() - 1);
  EXPECT_EQ(grid->Props().FixedFooters, 1);
  footer.SetHeight(30);
  EXPECT_EQ(grid->FooterPanelHeight(), 29);
  grid->SetDefRowHeightEx(26);
  EXPECT_EQ(footer.Height(), 26);
  EXPECT_EQ(grid->FooterPanelHeight(), 26);
  // In column preview style the grid no longer treats its last row as a footer.
  footer.SetFooterStyle(fsColumnPreview);
  EXPECT_FALSE(grid->LastRowFooter());
  footer.SetVisible(false);
  EXPECT_EQ(grid->FooterPanelHeight(), 0);
  EXPECT_EQ(grid->Props().FixedFooters, 0);
}

// The window made when the grid gets its parent gives a shown footer's
// panel the footer's whole height; a hidden footer's panel has none.
TEST(FooterPanel, TheWindowMadeForTheGridGivesAShownFootersPanelItsWholeHeight) {
  TScopedServices services;
  TForm form(nullptr);
  // For each state a fresh grid is made with the form as its argument; before it has a parent the
  // panel shows the h - 1 rule (29), and after SetParent it shows the full 30.
  for (const bool shown : {true, false}) {
    auto* grid = new TVudUvizidIzed(&form);
    grid->FloatingFooter()->SetHeight(30);
    grid->FloatingFooter()->SetVisible(shown);
    ASSERT_EQ(grid->FooterPanel()->Height(), shown ? 29 : 0);
    grid->SetParent(&form);
    EXPECT_EQ(grid->FooterPanel()->Height(), shown ? 30 : 0) << shown;
  }
}

TEST_F(PanelsTest, EachStylePaintsItsPanel) {
  TFloatingFooter& footer = *grid->FloatingFooter();
  footer.SetColor(clYellow);
  grid->SetCellEx(1, 7, "total");
  grid->SetCellEx(1, 2, "current");
  grid->SetRow(2);
  footer.SetColumn(1);
  // The template shows the bold column-1 cell of the current row, row 2 ("current"); row 7, the
  // last of 8, holds "total" for the fixed-last-row style.
  footer.SetCustomTemplate("<b><#1></b>");
  int painted = 0;
  for (TFooterStyle style : {fsFixedLastRow, fsColumnPreview, fsCustomPreview}) {
    footer.SetFooterStyle(style);
    footer.SetVisible(true);
    const QImage image = harness::Grab(grid->FooterPanel());
    ASSERT_FALSE(image.isNull());
    // Text was drawn over the footer colour somewhere in the used part.
    bool text = false;
    // Scans x from 2 to 199 and y inset 2 pixels from the edges for any pixel that is not the
    // footer yellow, white, the grey separator or button face; such a pixel counts as drawn text.
    for (int x = 2; x < 200 && !text; ++x)
      for (int y = 2; y < image.height() - 2 && !text; ++y) {
        const TColor pixel = harness::PixelAt(image, x, y);
        text = pixel != clYellow && pixel != TColor{0xFFFFFF} && pixel != TColor{0x808080} && pixel != clBtnFace &&
               ColorToRGB(pixel) != ColorToRGB(clBtnFace);
      }
    EXPECT_TRUE(text) << style;
    ++painted;
  }
  // Confirms the loop ran for all three styles.
  EXPECT_EQ(painted, 3);
}

// Each footer cell spans its own column, a merged one the columns it
// covers: the fixed-cell separators stand at the columns' right edges.
TEST_F(PanelsTest, TheLastRowFooterDrawsEachCellAcrossItsOwnColumns) {
  // The right edges add up to 40, 110 and 200, and the pixel just inside each edge is tested.
  // Columns 2 and 3 are merged, so x = 199 lies inside the merged cell and must show no separator.
  const int widths[] = {40, 70, 90, 60};
  grid->SetLook(glStandard);
  for (int col = 0; col < 4; ++col) grid->SetColWidths(col, widths[col]);
  const int last = grid->RowCount() - 1;
  grid->MergeCells(2, last, 2, 1);
  grid->SetCellEx(2, last, "both");
  grid->FloatingFooter()->SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  const int y = image.height() / 2;
  const TColor separator{0x808080};
  int right = 0;
  for (int col = 0; col < 3; ++col) {
    right += widths[col];
    if (col == 2)
      EXPECT_NE(harness::PixelAt(image, right - 1, y), separator) << "inside the merged cell";
    else
      EXPECT_EQ(harness::PixelAt(image, right - 1, y), separator) << col;
  }
}

// Behind a hidden column the footer cells keep their own colour and merge:
// each shown column takes them from the column it holds.
TEST_F(PanelsTest, TheLastRowFooterTakesTheShownColumnsLookBehindAHiddenOne) {
  grid->SetLook(glStandard);
  grid->SetColCount(5);
  for (int col = 0; col < 5; ++col) grid->SetColWidths(col, 50);
  const int last = grid->RowCount() - 1;
  // Stored columns 1 to 4 get red, lime, and blue for the merge of 3 and 4; after hiding column 1,
  // shown columns of 50 pixels lie at 0, 50, 100 and 150.
  grid->SetColors(1, last, clRed);
  grid->SetColors(2, last, clLime);
  grid->MergeCells(3, last, 2, 1);
  grid->SetColors(3, last, clBlue);
  grid->HideColumn(1);
  // An empty paint handler is installed, and the expected colours must still appear on the panel.
  grid->OnFooterPaint = [](TObject*, int, TCanvas*, const TRect&) {};
  grid->FloatingFooter()->SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  const int y = image.height() / 2;
  // Shown column 1 holds stored column 2; shown columns 2 and 3 hold the
  // merged stored columns 3 and 4.
  EXPECT_EQ(harness::PixelAt(image, 75, y), clLime);
  // x = 125 and x = 175 fall in the middle of the two shown halves of the merge, and x = 149 is
  // its inner edge.
  EXPECT_EQ(harness::PixelAt(image, 125, y), clBlue);
  EXPECT_EQ(harness::PixelAt(image, 175, y), clBlue);
  EXPECT_NE(harness::PixelAt(image, 149, y), TColor{0x808080}) << "inside the merged cell";
}

// A merged cell's base scrolled out of view: the columns it covers show on
// their own, each in its own colour.
TEST_F(PanelsTest, ACoveredLastRowFooterCellWhoseBaseIsScrolledOutShowsItsOwnColour) {
  grid->SetLook(glStandard);
  grid->SetColCount(6);
  // Column 0 is 50 wide and the rest 150, 800 in all against a 560-wide grid, so scrolling is
  // possible.
  for (int col = 0; col < 6; ++col) grid->SetColWidths(col, col == 0 ? 50 : 150);
  const int last = grid->RowCount() - 1;
  grid->MergeCells(1, last, 3, 1);
  grid->SetColors(1, last, clRed);
  grid->SetColors(2, last, clLime);
  grid->SetColors(3, last, clBlue);
  // Scrolling to column 2 puts the merge's base column 1 out of view; the ASSERT makes sure the
  // scroll took place.
  grid->SetLeftCol(2);
  ASSERT_EQ(grid->LeftCol(), 2);
  grid->FloatingFooter()->SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  const int y = image.height() / 2;
  // Shown column 2 spans 50 to 200 and column 3 spans 200 to 350; their midpoints must show lime
  // and blue.
  EXPECT_EQ(harness::PixelAt(image, 50 + 75, y), clLime);
  EXPECT_EQ(harness::PixelAt(image, 200 + 75, y), clBlue);
}

// Stored columns 2..3 show at display columns 1..2 while column 1 is hidden.
TEST_F(PanelsTest, AMergedLastRowFooterCellBehindAHiddenColumnSpansTheColumnsItShowsIn) {
  const int widths[] = {40, 70, 90, 60, 50};
  grid->SetLook(glStandard);
  grid->SetColCount(5);
  for (int col = 0; col < 5; ++col) grid->SetColWidths(col, widths[col]);
  const int last = grid->RowCount() - 1;
  grid->MergeCells(2, last, 2, 1);
  grid->SetCellEx(2, last, "both");
  grid->HideColumn(1);
  grid->FloatingFooter()->SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  const int y = image.height() / 2;
  const TColor separator{0x808080};
  // With column 1 hidden, column 0 ends at 40, the merge of columns 2 and 3 spans 40 to 190 (x =
  // 129 lies inside it), and column 4 ends at 240.
  EXPECT_EQ(harness::PixelAt(image, 40 - 1, y), separator);
  EXPECT_NE(harness::PixelAt(image, 40 + 90 - 1, y), separator) << "inside the merged cell";
  EXPECT_EQ(harness::PixelAt(image, 40 + 90 + 60 + 50 - 1, y), separator) << "the column after it";
}

// A merge whose base column is hidden shows, as in the grid, from the first
// of its columns that shows: its text across the shown columns it covers.
TEST_F(PanelsTest, AMergedLastRowFooterCellWhoseBaseColumnIsHiddenShowsInItsShownColumns) {
  grid->SetLook(glStandard);
  grid->SetColCount(6);
  for (int col = 0; col < 6; ++col) grid->SetColWidths(col, 50);
  const int last = grid->RowCount() - 1;
  grid->MergeCells(2, last, 3, 1);
  grid->SetCellEx(2, last, "WWWWWWWW");
  grid->HideColumn(2);
  grid->FloatingFooter()->SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  // Stored columns 3 and 4 show at 100..150 and 150..200; the text runs
  // across both.
  auto ink = [&](int left, int right) {
    int count = 0;
    for (int x = left; x < right; ++x)
      for (int y = 2; y < image.height() - 2; ++y) count += harness::PixelAt(image, x, y) == TColor{0};
    return count;
  };
  EXPECT_GT(ink(102, 148), 0);
  EXPECT_GT(ink(152, 198), 0);
}

// A merge whose last column is hidden ends where its shown columns end.
TEST_F(PanelsTest, AMergedLastRowFooterCellWhoseLastColumnIsHiddenEndsWithItsShownColumns) {
  grid->SetLook(glStandard);
  grid->SetColCount(5);
  for (int col = 0; col < 5; ++col) grid->SetColWidths(col, 50);
  const int last = grid->RowCount() - 1;
  grid->MergeCells(2, last, 2, 1);
  grid->SetColors(2, last, clBlue);
  grid->HideColumn(3);
  grid->FloatingFooter()->SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  const int y = image.height() / 2;
  // Column 2 spans 100 to 150 and shows blue; with column 3 hidden, column 4 takes 150 to 200 and
  // must not be blue.
  EXPECT_EQ(harness::PixelAt(image, 125, y), clBlue);
  EXPECT_NE(harness::PixelAt(image, 175, y), clBlue) << "the column after it";
}

// The panel lays its cells out from the right itself: their text is drawn
// where the cell shows, not mirrored a second time.
TEST_F(PanelsTest, ARightToLeftFooterShowsItsTextInTheCellsPlace) {
  TFloatingFooter& footer = *grid->FloatingFooter();
  grid->SetBiDiMode(bdRightToLeft);
  grid->SetCellEx(1, 2, "WWWW");
  grid->SetRow(2);
  footer.SetColor(clYellow);
  footer.SetFooterStyle(fsColumnPreview);
  footer.SetColumn(1);
  footer.SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  int used = 0;
  for (int col = 0; col < grid->ColCount(); ++col) used += grid->ColWidths(col);
  // In right-to-left layout the columns occupy the rightmost `used` pixels. Ink left of that is
  // drawn outside the cells; the boundary pixel and the last pixel column are counted on neither
  // side.
  const int usedLeft = image.width() - used;
  int inkInside = 0, inkOutside = 0;
  for (int y = 2; y < image.height() - 2; ++y)
    for (int x = 0; x < image.width(); ++x) {
      const TColor pixel = harness::PixelAt(image, x, y);
      // Background is the footer yellow, white, separator grey or the grid's own colour; any other
      // pixel counts as ink.
      const bool ground = pixel == clYellow || pixel == TColor{0xFFFFFF} || pixel == TColor{0x808080} ||
                          pixel == ColorToRGB(grid->Color());
      if (ground) continue;
      if (x < usedLeft) ++inkOutside;
      else if (x > usedLeft && x < image.width() - 1) ++inkInside;
    }
  EXPECT_GT(inkInside, 0);
  EXPECT_EQ(inkOutside, 0);
}

TEST_F(PanelsTest, TheFootersShowHintReachesThePanelAtOnce) {
  TFloatingFooter& footer = *grid->FloatingFooter();
  // ShowHint must reach the panel without a repaint or event processing.
  footer.SetShowHint(true);
  EXPECT_TRUE(grid->FooterPanel()->ShowHint());
  TFloatingFooter copy(grid);
  // Assigning from a freshly made footer must switch the panel's ShowHint back off.
  footer.Assign(&copy);
  EXPECT_FALSE(grid->FooterPanel()->ShowHint());
}

// The footer panel keeps its own picture: a swap of columns, or of a row
// with the footer row, a column width change and UpdateFooter paint it again.
TEST_F(PanelsTest, SwapsWidthsAndUpdateFooterRepaintTheFooter) {
  grid->FloatingFooter()->SetVisible(true);
  std::vector<int> painted;
  // Records each column the footer paints, so a repaint shows up as a non-empty list.
  grid->OnFooterPaint = [&](TObject*, int col, TCanvas*, const TRect&) { painted.push_back(col); };
  harness::Grab(grid->FooterPanel());
  const std::function<void()> swaps[] = {[&] { grid->SwapColumns(1, 2); },
                                         [&] { grid->SwapRows(1, grid->RowCount() - 1); },
                                         [&] { grid->SetColWidths(1, grid->ColWidths(1) + 10); },
                                         [&] { grid->UpdateFooter(); }};
  // Each action gets a cleared list and a fresh grab, and must cause at least one footer cell
  // paint.
  for (const auto& swap : swaps) {
    painted.clear();
    swap();
    harness::Grab(grid->FooterPanel());
    EXPECT_FALSE(painted.empty());
  }
}

// The footer row's cells are drawn on the panel, their user borders too.
TEST_F(PanelsTest, TheLastRowFooterDrawsTheCellBordersOnThePanel) {
  grid->SetLook(glStandard);
  for (int col = 0; col < 4; ++col) grid->SetColWidths(col, 50);
  const int last = grid->RowCount() - 1;
  // Only the last row's column 1 gets a 3-pixel red left border; column 1 starts at x = 50, so x =
  // 52 is red, while x = 102 in column 2 is not.
  grid->OnGetCellBorder = [last](TObject*, int row, int col, TPen* pen, TCellBorders& borders) {
    if (row != last || col != 1) return;
    pen->SetColor(clRed);
    pen->SetWidth(3);
    borders = cbLeft;
  };
  grid->FloatingFooter()->SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  EXPECT_EQ(harness::PixelAt(image, 52, image.height() / 2), clRed);
  EXPECT_NE(harness::PixelAt(image, 102, image.height() / 2), clRed);
}

// A tiled wallpaper over every cell reaches the footer row's cells too.
TEST_F(PanelsTest, TheLastRowFooterShowsATiledWallpaperOnThePanel) {
  grid->SetLook(glStandard);
  for (int col = 0; col < 4; ++col) grid->SetColWidths(col, 50);
  TBitmap tile;
  tile.SetSize(8, 8);
  tile.Canvas()->Brush()->SetColor(clLime);
  tile.Canvas()->FillRect({0, 0, 8, 8});
  // An 8x8 lime tile is tiled over all cells, so x = 75, inside column 1, must be lime on the
  // panel too.
  grid->BackGround()->SetBitmap(tile);
  grid->BackGround()->SetDisplay(bdTile);
  grid->BackGround()->SetCells(bcAll);
  grid->FloatingFooter()->SetVisible(true);
  const QImage image = harness::Grab(grid->FooterPanel());
  EXPECT_EQ(harness::PixelAt(image, 75, image.height() / 2), clLime);
}

TEST_F(PanelsTest, FooterPaintReplacesTheCellDrawing) {
  TFloatingFooter& footer = *grid->FloatingFooter();
  std::vector<int> columns;
  // Column, canvas, rectangle: the canvas the handler gets is the panel's.
  grid->OnFooterPaint = [&](TObject* sender, int col, TCanvas* canvas, const TRect& r) {
    EXPECT_EQ(sender, grid->FooterPanel());
    EXPECT_EQ(canvas, grid->FooterPanel()->Canvas());
    EXPECT_GT(r.Width(), 0);
    columns.push_back(col);
  };
  footer.SetFooterStyle(fsColumnPreview);
  footer.SetColumn(2);
  footer.SetVisible(true);
  harness::Grab(grid->FooterPanel());
  ASSERT_FALSE(columns.empty());
  // In column preview of column 2, the last column passed to the handler must be 2.
  EXPECT_EQ(columns.back(), 2);
}

TEST_F(PanelsTest, APictureThatCannotBeReadRaisesNothingFromThePanels) {
  TFloatingFooter& footer = *grid->FloatingFooter();
  footer.SetFooterStyle(fsCustomPreview);
  // Both the template and cell (1, 1) point at a picture that does not exist; painting must not
  // throw.
  footer.SetCustomTemplate("<img src=\"file:///no/such/picture.bmp\"> <#1>");
  grid->SetCellEx(1, 1, "<img src=\"file:///no/such/picture.bmp\">");
  footer.SetVisible(true);
  EXPECT_NO_THROW(harness::Grab(grid->FooterPanel()));
  footer.SetFooterStyle(fsColumnPreview);
  footer.SetColumn(1);
  EXPECT_NO_THROW(harness::Grab(grid->FooterPanel()));
  grid->SearchFooter()->SetVisible(true);
  EXPECT_NO_THROW(harness::Grab(grid->SearchPanel()));
  // Nor does a preview of a column the grid does not have.
  footer.SetColumn(99);
  EXPECT_NO_THROW(harness::Grab(grid->FooterPanel()));
}

TEST_F(PanelsTest, HintsOfTheLastRowNameTheColumnUnderTheMouse) {
  TFloatingFooter& footer = *grid->FloatingFooter();
  footer.SetVisible(true);
  grid->FooterPanel()->SetShowHint(true);
  std::vector<std::pair<int, int>> asked;
  grid->OnGridHint = [&](TObject*, int row, int col, AnsiString& hint) {
    asked.push_back({row, col});
    hint = "column hint";
  };
  grid->SetColWidths(1, 30);
  // With column 1 set to 30 wide, column 2 starts at ColWidths(0) + 30; col2 - 1 is column 1's
  // last pixel, and col2 is column 2's first.
  const int col2 = grid->ColWidths(0) + 30;
  // cursor x, the column it lies over (-1: none, no question asked)
  const std::pair<int, int> cases[] = {
      {2, 0}, {grid->ColWidths(0) + 3, 1}, {col2 - 1, 1}, {col2, 2}, {col2 + 3 * grid->ColWidths(3), -1}};
  for (const auto& [x, col] : cases) {
    asked.clear();
    THintInfo info;
    info.CursorPos = {x, 2};
    // The hint query is sent to the panel directly, with the info's address as the LPARAM.
    grid->FooterPanel()->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    if (col < 0) {
      EXPECT_TRUE(asked.empty()) << x;
      continue;
    }
    ASSERT_EQ(asked.size(), 1u) << x;
    // Row 7 is the last of the 8 rows, the one the footer draws.
    EXPECT_EQ(asked[0], std::make_pair(7, col)) << x;
    EXPECT_EQ(info.HintStr, "column hint");
  }
}

// The hint names the column of the last row's cell the panel draws under
// the mouse: scrolled sideways behind a hidden column, laid out from the
// right, and across a merged cell, which names its base column all along.
TEST_F(PanelsTest, HintsOfTheLastRowNameTheCellDrawnUnderTheMouse) {
  struct Case {
    const char* name;
    std::function<void(TVudUvizidIzed&)> arrange;
  };
  // Merges the last row's columns 1 and 2.
  const auto mergeLast = [](TVudUvizidIzed& g) { g.MergeCells(1, g.RowCount() - 1, 2, 1); };
  const Case cases[] = {
      {"scrolled past a hidden column",
       [](TVudUvizidIzed& g) {
         g.SetColCount(16);
         g.HideColumn(2);
         g.SetLeftCol(5);
       }},
      {"right to left", [](TVudUvizidIzed& g) { g.SetBiDiMode(bdRightToLeft); }},
      {"merged", mergeLast},
      {"merged, right to left",
       [&](TVudUvizidIzed& g) {
         mergeLast(g);
         g.SetBiDiMode(bdRightToLeft);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own grid, so arrangements do not pile up; it is deleted at the end of the
    // iteration.
    TVudUvizidIzed& g = *new TVudUvizidIzed(&form);
    g.SetParent(&form);
    g.SetBounds(0, 0, 560, 360);
    g.SetColCount(4);
    g.SetRowCount(8);
    c.arrange(g);
    g.FloatingFooter()->SetVisible(true);
    TFooterPanel& panel = *g.FooterPanel();
    panel.SetShowHint(true);
    std::vector<std::pair<int, TRect>> drawn;
    g.OnFooterPaint = [&](TObject*, int col, TCanvas*, const TRect& r) { drawn.push_back({col, r}); };
    harness::Grab(&panel);
    ASSERT_FALSE(drawn.empty());
    // -1 marks that no hint was asked for.
    int asked = -1;
    g.OnGridHint = [&](TObject*, int, int col, AnsiString&) { asked = col; };
    auto hintAt = [&](int x) {
      asked = -1;
      THintInfo info;
      info.CursorPos = {x, 2};
      panel.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
      return asked;
    };
    // Both the first and the last pixel of every drawn rectangle must name the column painted
    // there. A merged cell is drawn as its base column, so its whole width names that column.
    for (const auto& [col, r] : drawn) {
      EXPECT_EQ(hintAt(r.Left), col);
      EXPECT_EQ(hintAt(r.Right - 1), col);
    }
    // The fixed column at the leading edge; nothing past the last column.
    const bool rtl = g.UseRightToLeftAlignment();
    const int edge = panel.ClientWidth() - 1;
    EXPECT_EQ(hintAt(rtl ? edge - 2 : 2), 0);
    // Just past the last drawn cell, to its left in right-to-left layout or to its right
    // otherwise, there is no column, so no hint is asked.
    EXPECT_EQ(hintAt(rtl ? drawn.back().second.Left - 1 : drawn.back().second.Right), -1);
    delete &g;
  }
}

}  // namespace

namespace {

TEST_F(PanelsTest, PanelsStayAtTheBottomWhenTheGridIsSized) {
  grid->SearchFooter()->SetVisible(true);
  grid->FloatingFooter()->SetVisible(true);
  // After the grid is resized to 400x250, both panels must move and stretch to the new client
  // area.
  grid->SetBounds(0, 0, 400, 250);
  harness::ProcessEvents();
  const TSearchPanel& search = Search();
  const TFooterPanel& footer = *grid->FooterPanel();
  EXPECT_EQ(search.Width(), grid->ClientWidth());
  EXPECT_EQ(std::max(search.BoundsRect().Bottom, footer.BoundsRect().Bottom), grid->ClientHeight());
  // The upper of the two panels starts 32 pixels for the bar plus the footer's reserved height
  // above the client bottom.
  EXPECT_EQ(std::min(search.Top(), footer.Top()), grid->ClientHeight() - 32 - grid->FooterPanelHeight());
}

// The footer panel lies at the very bottom and the search bar above it, in
// whichever order they show.
TEST_F(PanelsTest, TheSearchBarShowsAboveTheFooterPanel) {
  for (const bool searchFirst : {false, true}) {
    SCOPED_TRACE(searchFirst ? "search bar shown first" : "footer shown first");
    // In the first pass the footer is shown before the bar, in the second the bar is already
    // visible; each pass hides both again at its end.
    grid->SearchFooter()->SetVisible(searchFirst);
    grid->FloatingFooter()->SetVisible(true);
    grid->SearchFooter()->SetVisible(true);
    harness::ProcessEvents();
    const TFooterPanel& footer = *grid->FooterPanel();
    EXPECT_EQ(footer.BoundsRect().Bottom, grid->ClientHeight());
    EXPECT_EQ(Search().BoundsRect().Bottom, footer.Top());
    grid->SearchFooter()->SetVisible(false);
    grid->FloatingFooter()->SetVisible(false);
  }
}

TEST_F(PanelsTest, TheEmptyAreaStopsAboveTheSearchBar) {
  // With only 3 rows the lower grid area is empty, so a point 10 pixels above the bottom shows the
  // red background.
  grid->SetRowCount(3);
  grid->BackGround()->SetDisplay(bdGradientVert);
  grid->BackGround()->SetColor(clRed);
  grid->BackGround()->SetColorTo(clRed);
  const int x = 20, y = grid->ClientHeight() - 10;
  grid->Repaint();
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), x, y), clRed);
  grid->SearchFooter()->SetVisible(true);
  grid->Repaint();
  // Once the 32-pixel bar is shown, that point is covered, while 32 pixels higher the red empty
  // area still shows.
  EXPECT_NE(harness::PixelAt(grid->BackingImage(), x, y), clRed);
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), x, y - 32), clRed);
}

TEST_F(PanelsTest, MovingTheCurrentCellKeepsItAboveTheFooter) {
  grid->SetRowCount(60);
  TFloatingFooter& footer = *grid->FloatingFooter();
  footer.SetFooterStyle(fsColumnPreview);
  footer.SetVisible(true);
  grid->SetRow(1);
  // The last row counted as shown lies partly under the footer panel, so moving there must scroll
  // the top row down.
  int last = grid->TopRow() + grid->VisibleRowCount() - 1;
  // The last row shown lies partly under the panel: going there scrolls.
  const int top = grid->TopRow();
  grid->SetRow(last);
  EXPECT_GT(grid->TopRow(), top);
}

}  // namespace

namespace {

TEST_F(PanelsTest, TheLastRowCanBeScrolledAboveEachPanel) {
  grid->SetRowCount(60);
  const int last = grid->RowCount() - 1;
  const struct {
    const char* name;
    std::function<void(bool)> show;
  } panels[] = {
      {"search bar", [&](bool on) { grid->SearchFooter()->SetVisible(on); }},
      {"footer panel",
       [&](bool on) {
         grid->FloatingFooter()->SetFooterStyle(fsColumnPreview);
         grid->FloatingFooter()->SetVisible(on);
       }},
  };
  for (const auto& panel : panels) {
    SCOPED_TRACE(panel.name);
    panel.show(true);
    // Counts both panels' heights, whichever one is shown.
    const int panelTop = grid->ClientHeight() - grid->SearchPanelHeight() - grid->FooterPanelHeight();
    // Scrolling as far as possible must leave the last row fully above the panel and still on
    // screen.
    grid->SetTopRow(last);
    EXPECT_LE(grid->CellRect(1, last).Bottom, panelTop) << "scrolling to the end shows it";
    EXPECT_GT(grid->CellRect(1, last).Bottom, 0);
    grid->SetTopRow(1);
    panel.show(false);
  }
  // Moving down to the last row scrolls it above the search bar.
  grid->SearchFooter()->SetVisible(true);
  // Moving from row 1 to the last row must scroll it clear of the 32-pixel bar.
  grid->SetRow(1);
  grid->SetRow(last);
  EXPECT_LE(grid->CellRect(1, last).Bottom, grid->ClientHeight() - grid->SearchPanelHeight());
  EXPECT_EQ(grid->Row(), last);
}

TEST_F(PanelsTest, FooterSettingsRepaintThePanelAtOnce) {
  TFloatingFooter& footer = *grid->FloatingFooter();
  grid->SetCellEx(1, 2, "one");
  grid->SetCellEx(2, 2, "two");
  grid->SetRow(2);
  footer.SetFooterStyle(fsCustomPreview);
  footer.SetVisible(true);
  const struct {
    const char* name;
    std::function<void()> before, change;
  } cases[] = {
      {"Color", [] {}, [&] { footer.SetColor(clYellow); }},
      {"CustomTemplate", [] {}, [&] { footer.SetCustomTemplate("<#1>"); }},
      {"Column", [&] { footer.SetFooterStyle(fsColumnPreview), footer.SetColumn(1); }, [&] { footer.SetColumn(2); }},
      {"grid Look", [] {}, [&] { grid->SetLook(glSoft); }},
      {"grid Color", [] {}, [&] { grid->SetColor(clRed); }},
  };
  // The panel's paints are counted apart from any screen grab, which would
  // paint it by itself.
  TFooterPanel* panel = grid->FooterPanel();
  int paints = 0;
  const TWndMethod inherited = panel->WindowProc;
  // Wraps the panel's window procedure to count WM_PAINT messages, passing each on to the
  // original.
  panel->WindowProc = [&paints, inherited](TMessage& m) {
    if (m.Msg == WM_PAINT) ++paints;
    inherited(m);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // before() prepares the case, and the first Update() flushes pending paints, so the count
    // covers only the change. Each setting change must give exactly one paint.
    c.before();
    panel->Update();
    paints = 0;
    c.change();
    panel->Update();
    EXPECT_EQ(paints, 1);
  }
  // The original window procedure is restored before the grab. The grid colour is red after the
  // last case, so the area right of the columns must be red.
  panel->WindowProc = inherited;
  EXPECT_EQ(harness::PixelAt(harness::Grab(grid->FooterPanel()), grid->FooterPanel()->Width() - 10, 5), clRed)
      << "the part right of the columns has the grid's colour";
  EXPECT_EQ(grid->GetFooterCanvas(), grid->FooterPanel()->Canvas());
}

TEST_F(PanelsTest, TheControlLookChoosesTheSearchButtonsLook) {
  const struct {
    TControlStyle style;
    bool themed, flat, xp;
  } cases[] = {{csFlat, false, true, false}, {csClassic, false, false, false}, {csWinXP, false, false, true},
               {csWinXP, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style << " themed " << c.themed);
    grid->ControlLook()->SetControlStyle(c.style);
    grid->SetAutoThemeAdapt(c.themed);
    // Makes the grid apply the new look to the bar.
    grid->SearchChanged(grid->SearchFooter());
    TDurUzavButton* next = Search().FindNextButton();
    EXPECT_EQ(next->Flat(), c.flat);
    // The flat looks leave the push-button look as it was.
    if (!c.flat) {
      EXPECT_EQ(next->AutoXPStyle(), c.xp);
    }
    EXPECT_EQ(next->AutoThemeAdapt(), c.themed);
    EXPECT_EQ(grid->SearchFooter()->AutoThemeAdapt(), c.themed);
  }
}

}  // namespace

namespace {

// The keys scroll the current row clear of the panels, as the scroll bar
// does: Ctrl+End and End to the last row, and Down row by row from the top.
TEST_F(PanelsTest, KeysKeepTheCurrentRowAboveThePanels) {
  grid->SetRowCount(60);
  const int last = grid->RowCount() - 1;
  const struct {
    const char* name;
    bool footer, search;
  } panels[] = {{"footer panel", true, false}, {"footer panel and search bar", true, true}, {"search bar", false, true}};
  // In column preview the last row is a body row, so the keys may move onto it.
  grid->FloatingFooter()->SetFooterStyle(fsColumnPreview);
  for (const auto& panel : panels) {
    SCOPED_TRACE(panel.name);
    grid->FloatingFooter()->SetVisible(panel.footer);
    grid->SearchFooter()->SetVisible(panel.search);
    harness::ProcessEvents();
    const int panelTop = grid->ClientHeight() - grid->SearchPanelHeight() - grid->FooterPanelHeight();
    // The scroll bar's bottom position gives the expected top row for Ctrl+End and for Down from
    // the top.
    grid->Perform(WM_VSCROLL, SB_BOTTOM);
    const int barTop = grid->TopRow();
    grid->SetTopRow(1);
    grid->SetRow(1);
    harness::PressKey(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), last);
    EXPECT_LE(grid->CellRect(1, last).Bottom, panelTop);
    EXPECT_EQ(grid->TopRow(), barTop) << "the scroll bar's end";
    // End by row: the previews leave the last row a row of the body.
    grid->Navigation()->HomeEndKey = heFirstLastRow;
    grid->SetTopRow(1);
    grid->SetRow(1);
    harness::PressKey(grid, Qt::Key_End);
    // Restored right after the key press, so later passes test Ctrl+End with the column action.
    grid->Navigation()->HomeEndKey = heFirstLastColumn;
    EXPECT_EQ(grid->Row(), last);
    EXPECT_LE(grid->CellRect(1, last).Bottom, panelTop);
    grid->SetTopRow(1);
    grid->SetRow(1);
    // Row by row, each new current row must stay on screen and fully above the panels.
    for (int row = 2; row <= last; ++row) {
      harness::PressKey(grid, Qt::Key_Down);
      ASSERT_EQ(grid->Row(), row);
      const TRect cell = grid->CellRect(1, row);
      ASSERT_GT(cell.Bottom, 0) << "row " << row;
      ASSERT_LE(cell.Bottom, panelTop) << "row " << row;
    }
    EXPECT_EQ(grid->TopRow(), barTop) << "the scroll bar's end";
  }
}

}  // namespace
namespace {

// End by row, Ctrl+End and Down stop on the row before the footer row; the
// search bar below the footer must not cover it either.
TEST_F(PanelsTest, KeysKeepTheRowBeforeTheFooterRowAboveThePanels) {
  grid->SetRowCount(60);
  // With the default footer style the last row, 59 of 0 to 59, is the footer row, so the keys must
  // stop on row 58.
  grid->FloatingFooter()->SetVisible(true);
  for (bool search : {false, true})
    for (THomeEndAction action : {heFirstLastRow, heFirstLastColumn}) {
      // End alone moves by row; the column action needs Ctrl+End to reach the last row.
      const bool byRow = action == heFirstLastRow;
      SCOPED_TRACE(search ? "with the search bar" : "footer alone");
      SCOPED_TRACE(byRow ? "End by row" : "Ctrl+End");
      grid->SearchFooter()->SetVisible(search);
      grid->Navigation()->HomeEndKey = action;
      harness::ProcessEvents();
      const int panelTop = grid->ClientHeight() - grid->SearchPanelHeight() - grid->FooterPanelHeight();
      grid->SetTopRow(1);
      grid->SetRow(1);
      harness::PressKey(grid, Qt::Key_End, byRow ? Qt::NoModifier : Qt::ControlModifier);
      EXPECT_EQ(grid->Row(), 58);
      EXPECT_LE(grid->CellRect(1, 58).Bottom, panelTop);
      // Down row by row stops there too, the row above the panels.
      if (byRow) continue;
      grid->SetTopRow(1);
      grid->SetRow(1);
      // Sixty presses are more than enough to reach the end; the current row must stop at 58 and
      // stay visible above the panels.
      for (int i = 0; i < 60; ++i) harness::PressKey(grid, Qt::Key_Down);
      EXPECT_EQ(grid->Row(), 58);
      EXPECT_GT(grid->CellRect(1, 58).Bottom, 0);
      EXPECT_LE(grid->CellRect(1, 58).Bottom, panelTop);
    }
}

}  // namespace
