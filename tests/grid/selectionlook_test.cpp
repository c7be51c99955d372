// How the disjunct selections of rows, columns and single cells show on
// screen, against the range selection, read back from the grid's pixels.
#include <map>

#include "framework/messages.h"
#include "gridscreen.h"

namespace {

class SelectionLook : public GridOnScreen {
 protected:
  void SetUp() override {
    MakeGrid(5, 6);
    grid->SetSelectionColor(clYellow);
  }
  bool Selected(int col, int row) { return Centre(col, row) == clYellow; }
};

TEST_F(SelectionLook, OnlyTheHeldRowsColumnsOrCellsShowSelected) {
  struct Case {
    const char* name;
    std::function<void(TVudUvizidIzed&)> select;
    std::vector<std::pair<int, int>> selected, plain;
  };
  const Case cases[] = {
      {"rows",
       [](TVudUvizidIzed& g) {
         g.MouseActions()->SetDisjunctRowSelect(true);
         g.SetRowSelect(3, true);
       },
       {{1, 3}, {4, 3}},
       {{1, 1}, {2, 2}, {1, 4}}},
      {"columns",
       [](TVudUvizidIzed& g) {
         g.MouseActions()->SetDisjunctColSelect(true);
         g.SetColSelect(2, true);
       },
       {{2, 1}, {2, 5}},
       {{1, 1}, {3, 2}}},
      {"cells",
       [](TVudUvizidIzed& g) {
         g.MouseActions()->SetDisjunctCellSelect(true);
         g.SetSelectedCells(2, 3, true);
         g.SetSelectedCells(4, 1, true);
       },
       {{2, 3}, {4, 1}, {1, 1}},
       {{2, 2}, {3, 3}}},
      {"range", [](TVudUvizidIzed&) {}, {{2, 2}, {1, 2}}, {{3, 3}}},
  };
  for (const Case& c : cases) {
    MakeGrid(5, 6);
    grid->SetSelectionColor(clYellow);
    // A range with the current cell at (2, 2), which the disjunct row and
    // column selections overrule; single cells add to it.
    grid->SetSelection({1, 1, 2, 2});
    c.select(*grid);
    grid->Repaint();
    for (auto [col, row] : c.selected) EXPECT_TRUE(Selected(col, row)) << c.name << " " << col << "," << row;
    for (auto [col, row] : c.plain)
      EXPECT_EQ(Centre(col, row), ColorToRGB(grid->Color())) << c.name << " " << col << "," << row;
  }
}

TEST_F(SelectionLook, TextOfARangeCellOutsideTheDisjunctRowsKeepsTheFontColour) {
  grid->SetSelectionTextColor(clRed);
  grid->MouseActions()->SetDisjunctRowSelect(true);
  grid->SetRowSelect(3, true);
  grid->SetSelection({1, 1, 3, 3});
  for (int row : {2, 3}) grid->SetCellEx(2, row, "WWWW");
  grid->Repaint();
  auto red = [&](int col, int row) {
    const TRect r = grid->CellRect(col, row);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (harness::PixelAt(grid->BackingImage(), x, y) == clRed) return true;
    return false;
  };
  EXPECT_TRUE(red(2, 3)) << "a held row";
  EXPECT_FALSE(red(2, 2)) << "in the range, but not held";
}

// Links in a cell shown selected take the selection's text colour, mark-up
// anchors as plain addresses; a selection text colour of none leaves them
// in the link colour.
TEST_F(SelectionLook, LinksOfASelectedCellTakeTheSelectionTextColour) {
  grid->SetURLShow(true);
  grid->SetURLColor(clBlue);
  grid->SetCellEx(1, 2, R"(<a href="x">WWWW</a>)");
  grid->SetCellEx(2, 2, "http://WWWW");
  grid->SetSelection({1, 1, 3, 3});
  for (const TColor text : {clRed, clNone}) {
    grid->SetSelectionTextColor(text);
    grid->Repaint();
    const TColor expected = text == clNone ? clBlue : clRed;
    for (int col : {1, 2}) {
      SCOPED_TRACE(col == 1 ? "mark-up anchor" : "plain address");
      EXPECT_TRUE(Shows(col, 2, expected));
      if (text != clNone) {
        EXPECT_FALSE(Shows(col, 2, clBlue));
      }
    }
  }
}

// The painter starts from the cell's own colours: the drawing events see
// them, and the focused cell keeps its font colour unless the focused cell
// is to show selected.
TEST_F(SelectionLook, DrawingEventsAndTheFocusedCellSeeTheCellsOwnColours) {
  form.Show();
  grid->SetFocus();
  harness::ProcessEvents();
  ASSERT_TRUE(grid->Focused());
  grid->SetSelectionTextColor(clFuchsia);
  grid->SetOptions(grid->Options() & ~goDrawFocusSelected);
  grid->SetSelection({1, 1, 2, 2});  // the current cell is (2, 2)
  grid->SetColors(1, 1, clLime);
  grid->SetFontColors(2, 2, clRed);
  grid->SetCellEx(2, 2, "WWWW");
  std::map<std::pair<int, int>, TColor> brushes;
  grid->OnDrawCell = [&](TObject*, int col, int row, TRect, TGridDrawState) {
    brushes[{col, row}] = grid->Canvas()->Brush()->Color();
  };
  grid->Repaint();
  EXPECT_EQ(brushes[std::make_pair(1, 1)], clLime) << "a selected cell's own colour";
  EXPECT_TRUE(Selected(1, 1)) << "while it shows selected";
  EXPECT_TRUE(Shows(2, 2, clRed)) << "the focused cell's text keeps its colour";
  EXPECT_FALSE(Shows(2, 2, clFuchsia));

  grid->SetOptions(grid->Options() | goDrawFocusSelected);
  grid->Repaint();
  EXPECT_TRUE(Shows(2, 2, clFuchsia)) << "shown selected, in the selection's text colour";
  EXPECT_FALSE(Shows(2, 2, clRed));
}

// A plain press under disjunct row selection starts a new selection: the
// range dragged from it shows selected before the button comes up.
TEST_F(SelectionLook, ARangeDraggedUnderDisjunctRowSelectShowsSelectedWhileDragging) {
  grid->MouseActions()->SetDisjunctRowSelect(true);
  grid->SetOptions(grid->Options() | goRangeSelect);
  grid->SetSelectionTextColor(clRed);
  grid->SetCellEx(2, 3, "WWWW");
  auto middle = [&](int col, int row) {
    const TRect r = grid->CellRect(col, row);
    return MakeLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, middle(2, 2));
  grid->Perform(WM_MOUSEMOVE, MK_LBUTTON, middle(2, 4));
  grid->Repaint();
  EXPECT_TRUE(Selected(2, 3));
  bool redText = false;
  const TRect r = grid->CellRect(2, 3);
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) redText |= harness::PixelAt(grid->BackingImage(), x, y) == clRed;
  EXPECT_TRUE(redText) << "the text in the selection's colour";
  grid->Perform(WM_LBUTTONUP, 0, middle(2, 4));
}

TEST_F(SelectionLook, TheCurrentCellOutsideTheCellListKeepsTheGridLook) {
  grid->SetColors(1, 1, clAqua);
  grid->MouseActions()->SetDisjunctCellSelect(true);
  grid->Repaint();
  EXPECT_EQ(Centre(1, 1), ColorToRGB(grid->Color())) << "not its own colour, not the selection";

  grid->SetSelectedCells(1, 1, true);
  grid->Repaint();
  EXPECT_TRUE(Selected(1, 1));
  grid->SetSelectedCells(1, 1, false);
  EXPECT_FALSE(grid->GetSelectedCells(1, 1));
}

// A printed cell is asked by its real column; a single selected cell shows
// where its column is shown, behind a hidden column too.
TEST_F(SelectionLook, ASelectedCellAskedByItsRealColumnShowsSelected) {
  grid->MouseActions()->SetDisjunctCellSelect(true);
  grid->HideColumn(1);
  grid->SetSelectedCells(2, 3, true);
  auto brushOf = [&](int realCol) {
    TBrush brush;
    TFont font;
    TColor colorTo = clNone;
    TAlignment hAlign = taLeftJustify;
    TVAlignment vAlign = vtaTop;
    bool wordWrap = false;
    TGridDrawState state = 0;
    grid->GetVisualProperties(realCol, 3, state, true, false, false, &brush, colorTo, &font, hAlign, vAlign, wordWrap);
    return brush.Color();
  };
  EXPECT_EQ(brushOf(3), clYellow);
  EXPECT_NE(brushOf(2), clYellow);
}

TEST_F(SelectionLook, DisjunctRowsShowInWholeRowsAndKeepTheirMarkOverHiddenRows) {
  grid->SetOptions(grid->Options() | goRowSelect);
  grid->MouseActions()->SetDisjunctRowSelect(true);
  grid->MouseActions()->RowSelectPersistent = true;
  grid->SetRowSelect(4, true);  // a real row
  grid->HideRow(2);
  grid->Repaint();
  EXPECT_TRUE(Selected(2, 3)) << "real row 4 shows at display row 3";
  EXPECT_FALSE(Selected(2, 4));
  EXPECT_NE(Centre(0, 3), clYellow) << "the fixed column stays fixed";
}

TEST_F(SelectionLook, ColumnFlagsRefuseColumnsOutsideTheGrid) {
  for (int col : {-1, 5}) {
    try {
      grid->GetColSelect(col);
      ADD_FAILURE() << col;
    } catch (const EDurUzavError& e) {
      EXPECT_EQ(e.Message, "Invalid column accessed");
    }
    EXPECT_THROW(grid->SetColSelect(col, true), EDurUzavError);
  }
}

}  // namespace
