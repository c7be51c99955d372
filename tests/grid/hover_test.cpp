// The grid under a moving mouse: fixed borders, hover zones and their
// cursors, the hot header cell, links and anchors, range drags from the
// headers, moving feedback, the sizing hint, and cell hints.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <vector>

#include "framework/forms.h"
#include "framework/hints.h"
#include "framework/resources.h"
#include "grid/arrowwindow.h"
#include "grid/duruzav.h"
#include "grid/htmlhintwindow.h"
#include "grid/popupbutton.h"
#include "tests/controls/gridtesting.h"
#include "tests/grid/mousetesting.h"

namespace {

// A MouseGrid of six columns (0 to 5) and ten rows (0 to 9), shown on its form before any test
// runs, with helpers to read the cursor a move would show and to force a column or row move into a
// known state.
class Hover : public mousetesting::MouseGrid {
 protected:
  void SetUp() override {
    // The base set-up runs first; the grid is sized before the form is shown, so every test starts
    // from the same layout.
    MouseGrid::SetUp();
    grid.SetColCount(6);
    grid.SetRowCount(10);
    form.Show();
    grid.Update();
  }

  // The cursor shape the next mouse move shows.
  TCursor CursorShown() {
    // WM_SETCURSOR with HTCLIENT in the low word and WM_MOUSEMOVE in the high word is the query a
    // window gets before a move over its client area; the grid answers it by choosing the shape
    // ShownCursor then reports.
    grid.Perform(WM_SETCURSOR, 0, MakeLParam(HTCLIENT, WM_MOUSEMOVE));
    return grid.ShownCursor();
  }

  // Presses at p to move its column or row (index 2); false when the grid
  // did not take the press as the move of that kind.
  bool StartsMoving(TPoint p, TGridState moving) {
    Press(p.X, p.Y);
    // The press alone decides the grid state; when it is not the expected move the hover state is
    // left untouched.
    if (grid.GridState() != moving) return false;
    // The moved index and the press point are set by hand, so later moves measure their targets
    // from column or row 2 and a known start.
    grid.Hover().State().movingIndex = 2;
    grid.Hover().State().pressPoint = p;
    return true;
  }
};

// ---- Fixed borders ----

TEST_F(Hover, FixedColumnBorderIsFoundWithinTwoPixels) {
  // Two fixed columns, 64 and 30 pixels wide, end the fixed area at 64 + 30 = 94 pixels.
  grid.SetFixedCols(2);
  grid.SetColWidths(0, 64);
  grid.SetColWidths(1, 30);
  grid.MouseActions()->SizeFixedCol = true;
  const int y = Middle(3, 3).Y;
  struct Case {
    int x;
    bool border;
    int index;
  };
  // 63 lies just left of column 0's border; 95 and 97 still count as column 1's border, 98 is past
  // it, and 80 is inside column 1, away from both borders. The index is checked only where a
  // border is found.
  for (const Case c : {Case{63, true, 0}, Case{95, true, 1}, Case{97, true, 1}, Case{98, false, 0}, Case{80, false, 0}}) {
    Move(c.x, y);
    EXPECT_EQ(grid.Hover().State().fixedColBorder, c.border) << "x = " << c.x;
    if (c.border) {
      EXPECT_EQ(grid.Hover().State().fixedBorderCol, c.index) << "x = " << c.x;
    }
  }
  Move(95, y);
  EXPECT_EQ(CursorShown(), crHSplit);
  // With SizeFixedCol off, the same point must find no border on the next move and show no split
  // cursor.
  grid.MouseActions()->SizeFixedCol = false;
  Move(95, y);
  EXPECT_FALSE(grid.Hover().State().fixedColBorder);
  EXPECT_NE(CursorShown(), crHSplit);
}

// A fixed column (row) the application refuses to size shows no split
// cursor on its border in the header, and a drag there leaves its size.
TEST_F(Hover, RefusedFixedBorderSizingNeitherShowsNorSizes) {
  // Both fixed sizings are on, so only the size events decide; each handler refuses index 0 until
  // allow is true and allows every other index.
  grid.MouseActions()->SizeFixedCol = grid.MouseActions()->SizeFixedRow = true;
  bool allow = false;
  grid.OnColumnSize = [&](TObject*, int col, bool& a) { a = allow || col != 0; };
  grid.OnRowSize = [&](TObject*, int row, bool& a) { a = allow || row != 0; };
  struct Case {
    const char* what;
    TPoint border, dragged;
    std::function<int()> size;
    // found points to the TGridMouseState flag a case checks, so one loop body serves both the
    // column and the row.
    bool TGridMouseState::*found;
    TCursor cursor;
  };
  // The borders of column 0 and row 0 lie at its width and height; each case drags 30 pixels past
  // the border inside the header.
  const int colBorder = grid.ColWidths(0), rowBorder = grid.RowHeights(0);
  const std::vector<Case> cases{
      {"column", {colBorder, Middle(3, 0).Y}, {colBorder + 30, Middle(3, 0).Y}, [&] { return grid.ColWidths(0); },
       &TGridMouseState::fixedColBorder, crHSplit},
      {"row", {Middle(0, 3).X, rowBorder}, {Middle(0, 3).X, rowBorder + 30}, [&] { return grid.RowHeights(0); },
       &TGridMouseState::fixedRowBorder, crVSplit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset each pass, since the previous case leaves it true.
    allow = false;
    const int before = c.size();
    Move(c.border);
    EXPECT_FALSE(grid.Hover().State().*c.found);
    EXPECT_NE(CursorShown(), c.cursor);
    // A full press, drag and release on the refused border must leave the size read before.
    Press(c.border.X, c.border.Y);
    Move(c.dragged.X, c.dragged.Y, MK_LBUTTON);
    Release(c.dragged.X, c.dragged.Y);
    EXPECT_EQ(c.size(), before);
    allow = true;  // allowed, the same border is found
    Move(c.border);
    EXPECT_TRUE(grid.Hover().State().*c.found);
    EXPECT_EQ(CursorShown(), c.cursor);
    // A move to a body cell clears the found border before the next case.
    Move(Middle(3, 3));
  }
}

TEST_F(Hover, FixedRowBorderShowsTheRowSplitCursor) {
  grid.MouseActions()->SizeFixedRow = true;
  const int border = grid.RowHeights(0);
  // Row 0's border lies at its height; one pixel below still finds the border of fixed row 0.
  Move(Middle(3, 3).X, border + 1);
  EXPECT_TRUE(grid.Hover().State().fixedRowBorder);
  EXPECT_EQ(grid.Hover().State().fixedBorderRow, 0);
  EXPECT_EQ(CursorShown(), crVSplit);
}

// The events arrive as Qt mouse events rather than through Move, and the widget's Qt cursor shape
// is read, not the grid's own cursor value.
TEST_F(Hover, PointerMovedByTheWindowSystemShowsTheZonesCursor) {
  grid.MouseActions()->SizeFixedCol = true;
  const int y = Middle(3, 3).Y;
  // The first move finds the border, the second shows its cursor.
  gridtesting::SendMouse(&grid, QEvent::MouseMove, Qt::NoButton, grid.ColWidths(0), y);
  gridtesting::SendMouse(&grid, QEvent::MouseMove, Qt::NoButton, grid.ColWidths(0), y);
  EXPECT_EQ(grid.Widget()->cursor().shape(), Qt::SplitHCursor);
  // Back in a body cell, it again takes two moves before the arrow cursor returns.
  gridtesting::SendMouse(&grid, QEvent::MouseMove, Qt::NoButton, Middle(3, 3).X, y);
  gridtesting::SendMouse(&grid, QEvent::MouseMove, Qt::NoButton, Middle(3, 3).X, y);
  EXPECT_EQ(grid.Widget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Hover, LeavingTheGridForgetsTheFixedBorders) {
  grid.MouseActions()->SizeFixedCol = true;
  Move(grid.ColWidths(0), Middle(3, 3).Y);
  ASSERT_TRUE(grid.Hover().State().fixedColBorder);
  // CM_MOUSELEAVE must clear the border flag the earlier move set.
  grid.Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(grid.Hover().State().fixedColBorder);
}

// ---- Hover zones and their cursors ----

TEST_F(Hover, HeaderZonesShowTheGridsCursors) {
  TMouseActions& actions = *grid.MouseActions();
  // All three select actions are on, so each header area offers its own zone; body cell (3,4) has
  // none and keeps the default cursor.
  actions.ColSelect = actions.RowSelect = actions.AllSelect = true;
  struct Case {
    TPoint cell;
    THoverZone zone;
    TCursor cursor;
  };
  // Each zone's cursor is loaded by id from the grid's cursor resources; each entry pairs a cell's
  // centre with the zone and cursor expected there.
  const std::vector<Case> cases = {
      {{3, 0}, THoverZone::ColSelect, LoadCursorResource(8011)},
      {{0, 4}, THoverZone::RowSelect, LoadCursorResource(8010)},
      {{0, 0}, THoverZone::SelectAll, LoadCursorResource(8012)},
      {{3, 4}, THoverZone::None, crDefault},
  };
  for (const Case& c : cases) {
    const TPoint p = Middle(c.cell.X, c.cell.Y);
    Move(p.X, p.Y);
    EXPECT_EQ(grid.Hover().State().hoverZone, c.zone) << c.cell.X << "," << c.cell.Y;
    EXPECT_EQ(CursorShown(), c.cursor) << c.cell.X << "," << c.cell.Y;
  }
}

// A press on the header of a footer row or of a fixed right column selects
// nothing, so no select cursor offers it.
TEST_F(Hover, FooterRowsAndFixedRightColumnsHaveNoSelectZone) {
  TMouseActions& actions = *grid.MouseActions();
  actions.ColSelect = actions.RowSelect = true;
  // With ten rows and one footer, row 9 is the footer and row 8 the last body row; with six
  // columns and one fixed right column, column 5 is fixed and column 4 is the last body column.
  grid.SetFixedFooters(1);
  grid.SetFixedRightCols(1);
  struct Case {
    TPoint cell;
    THoverZone zone;
  };
  const std::vector<Case> cases = {
      {{0, 9}, THoverZone::None},
      {{5, 0}, THoverZone::None},
      {{0, 8}, THoverZone::RowSelect},
      {{4, 0}, THoverZone::ColSelect},
  };
  for (const Case& c : cases) {
    const TPoint p = Middle(c.cell.X, c.cell.Y);
    Move(p.X, p.Y);
    EXPECT_EQ(grid.Hover().State().hoverZone, c.zone) << c.cell.X << "," << c.cell.Y;
  }
  // A drag begun on a body row's header goes on over the footer's, which
  // stands for the last body row.
  grid.Hover().State().rowSelectAnchor = 5;
  grid.Hover().State().hoverZone = THoverZone::RowSelect;
  const TPoint footer = Middle(0, 9);
  // Two moves to the same footer point check that a repeated move keeps the zone and the selection
  // stays clipped at row 8, never reaching the footer.
  for (int move = 0; move < 2; ++move) {
    Move(footer.X, footer.Y);
    EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::RowSelect);
    EXPECT_EQ(grid.Selection().Bottom, 8);
  }
}

// The row zone leaves out just the node glyphs a press folds: with the node
// column hidden, the band where its glyphs would be selects the row.
TEST_F(Hover, RowZoneGivesWayOnlyToTheNodeGlyphsAPressFolds) {
  // A node at row 1 gives column 0 a fold glyph in that row.
  grid.AddNode(1, 3);
  grid.MouseActions()->RowSelect = true;
  grid.SetOptions(grid.Options() | goRangeSelect);
  const auto glyphOfRow1 = [&] {
    // Half a node indent right of column 0's left edge, at row 1's middle; recomputed after hiding
    // because the cell rectangles shift.
    return TPoint{grid.CellRect(0, 1).Left + grid.CellNode()->NodeIndent() / 2, Middle(0, 1).Y};
  };
  const auto rowSelected = [&] {
    const TGridRect sel = grid.Selection();
    // A whole-row selection spans from the first non-fixed column to the last column, on row 1
    // alone.
    return sel.Top == 1 && sel.Bottom == 1 && sel.Left == grid.FixedCols() && sel.Right == grid.ColCount() - 1;
  };

  TPoint p = glyphOfRow1();
  Move(p);
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::None);
  Click(p.X, p.Y);
  EXPECT_TRUE(grid.GetNodeState(1)) << "the glyph folds its node";
  EXPECT_FALSE(rowSelected());

  // ExpandAll undoes the fold the click made; with column 0 hidden no glyph is drawn at that
  // point, so the same band selects the row instead.
  grid.ExpandAll();
  grid.HideColumn(0);
  p = glyphOfRow1();
  Move(p);
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::RowSelect);
  Click(p.X, p.Y);
  EXPECT_FALSE(grid.GetNodeState(1));
  EXPECT_TRUE(rowSelected());
}

TEST_F(Hover, ZonesNeedTheirMouseActionsAndStayOffTheSizingBorders) {
  TPoint p = Middle(3, 0);
  Move(p.X, p.Y);
  // Without any select action the column header offers no zone.
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::None);
  grid.MouseActions()->ColSelect = true;
  // With column sizing on, a point 2 pixels inside the header's right edge is left to the sizing
  // border, while 6 pixels inside selects the column.
  grid.SetOptions(grid.Options() | goColSizing);
  const TRect header = grid.CellRect(3, 0);
  Move(header.Right - 2, p.Y);
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::None);
  Move(header.Right - 6, p.Y);
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::ColSelect);
}

TEST_F(Hover, ACursorChangeFromOutsideEndsTheZone) {
  grid.MouseActions()->ColSelect = true;
  const TPoint p = Middle(3, 0);
  Move(p.X, p.Y);
  ASSERT_EQ(grid.Hover().State().hoverZone, THoverZone::ColSelect);
  // The grid's own change (the move itself) keeps it; the next one does not.
  grid.SetCursor(crCross);
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::ColSelect);
  grid.SetCursor(crDefault);
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::None);
  // The cursor query falls back to the default as well.
  EXPECT_EQ(CursorShown(), crDefault);
}

TEST_F(Hover, SelectionResizerCornerIsItsOwnZone) {
  // The corner is a zone only with both the selection rectangle and its resizer on; the selection
  // covers (1,1) to (2,2), so the corner is cell (2,2)'s bottom right.
  grid.Props().SelectionRectangle = true;
  grid.Props().SelectionResizer = true;
  grid.SetSelection({1, 1, 2, 2});
  const TRect r = grid.CellRect(2, 2);
  // 2 pixels in from the corner is on the resizer; 10 pixels in is not.
  Move(r.Right - 2, r.Bottom - 2);
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::SelectionResizer);
  EXPECT_EQ(CursorShown(), LoadCursorResource(8012));
  Move(r.Right - 10, r.Bottom - 10);
  EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::None);
}

// A selection whose corner cell is scrolled out of view has no corner on
// the screen: the top-left pixel is no resizer.
TEST_F(Hover, SelectionCornerOutOfViewIsNoResizer) {
  grid.Props().SelectionRectangle = true;
  grid.Props().SelectionResizer = true;
  // With 200 rows and the top row at 1, row 150 is out of view and its CellRect is empty.
  grid.SetRowCount(200);
  grid.SetSelection({1, 150, 2, 150});
  grid.SetTopRow(1);
  ASSERT_TRUE(grid.CellRect(2, 150).IsEmpty());
  // An empty rectangle puts its corner at the origin; neither the origin nor a point just outside
  // it may read as the resizer.
  for (const TPoint p : {TPoint{0, 0}, TPoint{-3, -3}}) {
    Move(p.X, p.Y);
    EXPECT_NE(grid.Hover().State().hoverZone, THoverZone::SelectionResizer) << p.X << "," << p.Y;
  }
}

TEST_F(Hover, ListViewLookTracksTheHotHeaderCell) {
  // The list view look records the cell under the pointer as the hot cell, in the header and the
  // body alike.
  grid.SetLook(glListView);
  const TPoint header = Middle(2, 0), body = Middle(2, 3);
  Move(header.X, header.Y);
  EXPECT_EQ(grid.Hover().State().hotCell.X, 2);
  EXPECT_EQ(grid.Hover().State().hotCell.Y, 0);
  Move(body.X, body.Y);
  EXPECT_EQ(grid.Hover().State().hotCell.Y, 3);
  // Leaving keeps the record.
  grid.Perform(CM_MOUSELEAVE);
  EXPECT_EQ(grid.Hover().State().hotCell.Y, 3);
}

// ---- Links and anchors ----

TEST_F(Hover, URLShowsTheHandWhileThePointerIsOverIt) {
  // The hand shows only over a URL cell and only while URLShow is on.
  grid.SetURLShow(true);
  grid.SetCells(2, 2, "http://example.org");
  const TPoint link = Middle(2, 2), plain = Middle(3, 3);
  Move(link.X, link.Y);
  EXPECT_EQ(grid.Cursor(), crHandPoint);
  Move(plain.X, plain.Y);
  EXPECT_EQ(grid.Cursor(), crDefault);
  grid.SetURLShow(false);
  Move(link.X, link.Y);
  EXPECT_EQ(grid.Cursor(), crDefault);
}

// A masked cell paints its mask, not the address: no hand over it.
TEST_F(Hover, APasswordCellShowsNoHand) {
  grid.SetURLShow(true);
  grid.SetColWidths(2, 200);
  // Every cell of row 2 is masked.
  grid.OnIsPasswordCell = [](TObject*, int row, int, bool& password) { password = row == 2; };
  const TRect r = grid.CellRect(2, 2);
  for (const AnsiString& text : {AnsiString("http://example.org"),
                                 AnsiString("<a href=\"http://example.org\">linklinklinklink</a>")}) {
    SCOPED_TRACE(text);
    grid.SetCells(2, 2, text);
    // 12 pixels into the cell lies on the painted text of either form, yet the cursor must stay
    // the default.
    Move(r.Left + 12, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(grid.Cursor(), crDefault);
  }
}

TEST_F(Hover, AnchorEventsFollowThePointerFromAnchorToAnchor) {
  // Column 1 is widened to 300 pixels so both anchors and free space after them fit in one cell.
  grid.SetColWidths(1, 300);
  grid.SetCells(1, 2, "<a href=\"one\">one</a> <a href=\"two\">two</a>");
  std::vector<std::string> events;
  grid.OnAnchorEnter = [&](TObject*, int row, int col, const AnsiString& a) {
    events.push_back("enter " + a + " " + std::to_string(row) + "," + std::to_string(col));
  };
  grid.OnAnchorExit = [&](TObject*, int, int, const AnsiString& a) { events.push_back("exit " + a); };
  const TRect r = grid.CellRect(1, 2);
  // The text starts one pixel inside the cell plus XYOffset; "two" begins after the width of "one
  // " in the grid's font, and 3 pixels more lands inside it.
  const int start = r.Left + 1 + grid.XYOffset.X;
  grid.Canvas()->SetFont(*grid.Font());
  const int twoX = start + grid.Canvas()->TextWidth("one ") + 3;
  const int y = r.Top + 1 + grid.XYOffset.Y + 4;
  Move(start + 3, y);
  EXPECT_EQ(grid.Cursor(), crHandPoint);
  // Moving from one anchor to the next gives an enter for the new one with no exit for the old;
  // the one-pixel move within "two" adds nothing, and only leaving it for free space gives the
  // exit. The enter text puts row first: "2,1" is row 2, column 1.
  Move(twoX, y);
  Move(twoX + 1, y);
  Move(r.Right - 5, y);
  EXPECT_EQ(grid.Cursor(), crDefault);
  EXPECT_EQ(events, (std::vector<std::string>{"enter one 2,1", "enter two 2,1", "exit two"}));
}

TEST_F(Hover, LeavingAnAnchorForAPlainCellEndsIt) {
  grid.SetColWidths(1, 300);
  grid.SetCells(1, 2, "<a href=\"one\">one</a>");
  std::vector<AnsiString> exits;
  grid.OnAnchorExit = [&](TObject*, int, int, const AnsiString& a) { exits.push_back(a); };
  const TRect r = grid.CellRect(1, 2);
  // 3 pixels into the anchor text, as in the test above, so the hover records "one" as its last
  // anchor.
  Move(r.Left + 1 + grid.XYOffset.X + 3, r.Top + 1 + grid.XYOffset.Y + 4);
  ASSERT_EQ(grid.Hover().LastAnchor(), "one");
  const TPoint plain = Middle(2, 3);
  // Two moves over a plain cell give one exit, not two.
  Move(plain.X, plain.Y);
  Move(plain.X + 1, plain.Y);
  EXPECT_EQ(exits, std::vector<AnsiString>{"one"});
  EXPECT_EQ(grid.Cursor(), crDefault);
}

// ---- Drags armed by a press ----

TEST_F(Hover, RowDragFromTheFixedColumnSelectsWholeRows) {
  grid.MouseActions()->RowSelect = true;
  std::vector<TGridRect> changes;
  // Records each selection change, to count them.
  grid.OnSelectionChanged = [&](TObject*, int l, int t, int r, int b) { changes.push_back({l, t, r, b}); };
  // With the anchor at row 5, a move over row 3's header selects rows 3 to 5 across all non-fixed
  // columns with a single change event.
  grid.Hover().State().rowSelectAnchor = 5;
  grid.Hover().State().hoverZone = THoverZone::RowSelect;
  const TPoint up = Middle(0, 3);
  Move(up.X, up.Y);
  const TGridRect sel = grid.Selection();
  EXPECT_EQ(sel.Left, grid.FixedCols());
  EXPECT_EQ(sel.Right, grid.ColCount() - 1);
  EXPECT_EQ(sel.Top, 3);
  EXPECT_EQ(sel.Bottom, 5);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Top, 3);
}

// Dragged up past the first shown row, the rows scroll down into view one a
// move, also where the fixed column meets the fixed row.
TEST_F(Hover, RowDragScrollsUpOverTheCornerOnEveryMove) {
  // Forty rows with the top row at 10 leave rows above to scroll into; the anchor at row 12 is on
  // screen.
  grid.SetRowCount(40);
  grid.SetTopRow(10);
  TMouseActions& actions = *grid.MouseActions();
  actions.RowSelect = actions.AllSelect = true;
  grid.Hover().State().rowSelectAnchor = 12;
  grid.Hover().State().hoverZone = THoverZone::RowSelect;
  const TPoint corner = Middle(0, 0);
  // Each move over the corner cell scrolls one row, from 10 to 9, 8 and 7, and keeps the row zone
  // rather than the corner's select-all zone.
  for (int expected : {9, 8, 7}) {
    Move(corner.X, corner.Y);
    EXPECT_EQ(grid.TopRow(), expected);
    EXPECT_EQ(grid.Hover().State().hoverZone, THoverZone::RowSelect);
  }
}

TEST_F(Hover, ColumnDragFromTheFixedRowSelectsWholeColumns) {
  grid.MouseActions()->ColSelect = true;
  // Anchor column 1 and a move over column 4's header select columns 1 to 4 across all non-fixed
  // rows.
  grid.Hover().State().colSelectAnchor = 1;
  grid.Hover().State().hoverZone = THoverZone::ColSelect;
  const TPoint p = Middle(4, 0);
  Move(p.X, p.Y);
  const TGridRect sel = grid.Selection();
  EXPECT_EQ(sel.Left, 1);
  EXPECT_EQ(sel.Right, 4);
  EXPECT_EQ(sel.Top, grid.FixedRows());
  EXPECT_EQ(sel.Bottom, grid.RowCount() - 1);
}

// A pointer that leaves the cells while columns are dragged (past the last
// column, above or below the grid) keeps the columns it reached.
TEST_F(Hover, ColumnDragOutsideTheCellsKeepsTheColumnsReached) {
  // Here the drag is armed by a real press after a move finds the column zone; the press sets the
  // anchor to column 2.
  grid.SetOptions(grid.Options() | goRangeSelect);
  grid.MouseActions()->ColSelect = true;
  const TPoint header = Middle(2, 0);
  Move(header);
  ASSERT_EQ(grid.Hover().State().hoverZone, THoverZone::ColSelect);
  Press(header.X, header.Y);
  ASSERT_EQ(grid.Hover().State().colSelectAnchor, 2);
  const TPoint reached = Middle(4, 0);
  Move(reached.X, reached.Y, MK_LBUTTON);
  ASSERT_EQ(grid.Selection().Right, 4);
  // 20 pixels right of the last column, still inside the client area; the second point is above
  // the grid.
  const int pastLastColumn = grid.CellRect(grid.ColCount() - 1, 0).Right + 20;
  ASSERT_LT(pastLastColumn, grid.ClientWidth());
  for (const TPoint outside : {TPoint{pastLastColumn, reached.Y}, TPoint{reached.X, -10}}) {
    Move(outside.X, outside.Y, MK_LBUTTON);
    EXPECT_EQ(grid.Selection().Left, 2);
    EXPECT_EQ(grid.Selection().Right, 4);
  }
}

TEST_F(Hover, MovingAColumnShowsTheMovingCellAndAsksOnEveryMove) {
  grid.SetOptions(grid.Options() | goColMoving);
  grid.SetCells(2, 0, "Header");
  std::vector<int> asked;
  // The handler records the column it is asked about without refusing; two drag moves ask twice,
  // both for column 2, the column being moved.
  grid.OnColumnMove = [&](TObject*, int col, bool&) { asked.push_back(col); };
  const TPoint p = Middle(2, 0);
  ASSERT_TRUE(StartsMoving(p, gsColMoving));
  Move(Middle(3, 0).X, p.Y, MK_LBUTTON);
  Move(Middle(4, 0).X, p.Y, MK_LBUTTON);
  EXPECT_EQ(asked, (std::vector<int>{2, 2}));
  // The moving cell is a popup button showing the header text at the size of column 2's header
  // cell.
  TPopupButton* cell = grid.Hover().MovingCell();
  EXPECT_TRUE(cell->Visible());
  EXPECT_EQ(cell->Caption(), "Header");
  EXPECT_EQ(cell->Width(), grid.ColWidths(2));
  EXPECT_EQ(cell->Height(), grid.RowHeights(0));
  // The second move places the arrows at column 3, the first move's target.
  EXPECT_TRUE(grid.Hover().Arrow(0)->Visible());
  // The arrow's centre must sit on column 3's right edge in screen coordinates.
  const TPoint border = grid.ClientToScreen({grid.CellRect(3, 0).Right, 0});
  EXPECT_EQ(grid.Hover().Arrow(0)->Left() + grid.Hover().Arrow(0)->Width() / 2, border.X);
  EXPECT_EQ(Screen->Cursor(), crDrag);
  // The screen cursor is global, so it is reset to keep the drag cursor out of later tests.
  Screen->SetCursor(crDefault);
}

TEST_F(Hover, MovingARowMarksTheDropBorderBesideTheRow) {
  grid.SetOptions(grid.Options() | goRowMoving);
  grid.SetCells(0, 2, "Row two");
  const TPoint p = Middle(0, 2);
  ASSERT_TRUE(StartsMoving(p, gsRowMoving));
  // Moves over rows 4 then 5; the marked border is row 4's bottom, the target of the first move.
  Move(p.X, Middle(0, 4).Y, MK_LBUTTON);
  Move(p.X, Middle(0, 5).Y, MK_LBUTTON);
  EXPECT_EQ(grid.Hover().MovingCell()->Caption(), "Row two");
  // Arrow 2 points left and marks row borders; arrow 0 stays hidden while rows move.
  TArrowWindow* left = grid.Hover().Arrow(2);
  EXPECT_TRUE(left->Visible());
  EXPECT_EQ(left->Direction(), arrLeft);
  const TPoint border = grid.ClientToScreen({0, grid.CellRect(0, 4).Bottom});
  EXPECT_EQ(left->Top() + left->Height() / 2, border.Y);
  EXPECT_FALSE(grid.Hover().Arrow(0)->Visible());
  grid.Hover().HideMoveIndicators();
  EXPECT_FALSE(left->Visible());
  EXPECT_FALSE(grid.Hover().MovingCell()->Visible());
}

TEST_F(Hover, AMovedRowShowsItsShownHeaderCellWhileTheFirstColumnIsHidden) {
  grid.SetOptions(grid.Options() | goRowMoving);
  grid.SetCells(0, 2, "hidden");
  grid.SetCells(1, 2, "shown");
  // With column 0 hidden, the moving cell takes its caption from stored column 1, the shown header
  // cell of row 2.
  grid.HideColumn(0);
  const TPoint p = Middle(0, 2);
  ASSERT_TRUE(StartsMoving(p, gsRowMoving));
  Move(p.X, Middle(0, 4).Y, MK_LBUTTON);
  EXPECT_EQ(grid.Hover().MovingCell()->Caption(), "shown");
  grid.Hover().HideMoveIndicators();
}

TEST_F(Hover, RefusedColumnOrRowMoveEndsTheMove) {
  grid.SetOptions(grid.Options() | goColMoving | goRowMoving);
  std::vector<int> asked;
  // Both handlers refuse and record which event fired: 0 for a column, 1 for a row.
  grid.OnColumnMove = [&](TObject*, int, bool& allow) {
    asked.push_back(0);
    allow = false;
  };
  grid.OnRowMove = [&](TObject*, int, bool& allow) {
    asked.push_back(1);
    allow = false;
  };
  const struct {
    TPoint press, step;
    int event;
  } cases[] = {{Middle(2, 0), {20, 0}, 0}, {Middle(0, 2), {0, 20}, 1}};
  // Each case presses a header and drags 20 pixels along it; exactly one refusal must fire, after
  // which the grid is back to normal and no moving cell shows.
  for (const auto& c : cases) {
    asked.clear();
    Press(c.press.X, c.press.Y);
    Move(c.press.X + c.step.X, c.press.Y + c.step.Y, MK_LBUTTON);
    EXPECT_EQ(asked, std::vector<int>{c.event});
    EXPECT_EQ(grid.GridState(), gsNormal);
    EXPECT_FALSE(grid.Hover().MovingCell()->Visible());
    Release(c.press.X + c.step.X, c.press.Y + c.step.Y);
  }
}

// A moved column (row) dragged past the grid's right (bottom) edge scrolls
// one column (row) on each move, and back over the fixed cells one back,
// never into the fixed ones.
TEST_F(Hover, MovingPastTheEdgesScrollsOneStepAMove) {
  // Thirty columns and sixty rows make the grid larger than its window, so it can scroll both
  // ways.
  grid.SetColCount(30);
  grid.SetRowCount(60);
  grid.SetOptions(grid.Options() | goColMoving | goRowMoving);
  const struct {
    bool columns;
    TPoint press, beyond, overFixed;
  } cases[] = {
      {true, Middle(2, 0), {grid.Width() + 5, Middle(2, 0).Y}, {5, Middle(2, 0).Y}},
      {false, Middle(0, 2), {Middle(0, 2).X, grid.Height() + 5}, {Middle(0, 2).X, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns ? "columns" : "rows");
    auto first = [&] { return c.columns ? grid.LeftCol() : grid.TopRow(); };
    ASSERT_EQ(first(), 1);
    Press(c.press.X, c.press.Y);
    ASSERT_EQ(grid.GridState(), c.columns ? gsColMoving : gsRowMoving);
    std::vector<int> firsts;
    // Two moves beyond scroll 1 to 2 to 3; three moves over the fixed cells scroll back 3 to 2 to
    // 1 and then stay at 1.
    for (TPoint p : {c.beyond, c.beyond, c.overFixed, c.overFixed, c.overFixed}) {
      Move(p.X, p.Y, MK_LBUTTON);
      firsts.push_back(first());
    }
    EXPECT_EQ(firsts, (std::vector<int>{2, 3, 2, 1, 1}));
    // Releasing ends the move so the next case starts from a normal grid.
    Release(c.overFixed.X, c.overFixed.Y);
  }
}

// Dragging a range with RangeSelectAndEdit switches editing off, so that the
// drag does not open an editor; the advance after an edit switches it on.
TEST_F(Hover, RangeDragWithRangeSelectAndEditSwitchesEditingOff) {
  for (const bool rangeAndEdit : {false, true}) {
    // Set again each pass, since the pass with RangeSelectAndEdit on turns goEditing off.
    grid.SetOptions(grid.Options() | goEditing | goRangeSelect);
    grid.MouseActions()->RangeSelectAndEdit = rangeAndEdit;
    const TPoint p = Middle(2, 2);
    Press(p.X, p.Y);
    Move(Middle(3, 3).X, Middle(3, 3).Y, MK_LBUTTON);
    EXPECT_EQ((grid.Options() & goEditing) != 0, !rangeAndEdit) << rangeAndEdit;
    Release(Middle(3, 3).X, Middle(3, 3).Y);
    // Closes any editor the press opened before the next pass.
    grid.HideEditor();
  }
}

TEST_F(Hover, KeepHorizScrollHoldsTheColumnOfThePress) {
  grid.SetColCount(30);
  grid.Navigation()->KeepHorizScroll = true;
  // A click is in progress with the left column recorded as 1 at its press; after scrolling to
  // column 4, a move must bring the left column back to 1.
  grid.Hover().State().clickInProgress = true;
  grid.Hover().State().leftColAtPress = 1;
  grid.SetLeftCol(4);
  Move(Middle(5, 3).X, Middle(5, 3).Y);
  EXPECT_EQ(grid.LeftCol(), 1);
}

// ---- The sizing hint ----

TEST_F(Hover, ColumnSizingHintShowsTheWidthBeingDragged) {
  grid.SetOptions(grid.Options() | goColSizing);
  grid.Props().HintShowSizing = true;
  // Columns 0 and 1 at 50 pixels each put column 2's header at x = 100.
  grid.SetColWidths(0, 50);
  grid.SetColWidths(1, 50);
  const TRect header = grid.CellRect(2, 0);
  ASSERT_EQ(header.Left, 100);
  Press(header.Right + 2, header.Top + 5);
  ASSERT_EQ(grid.GridState(), gsColSizing);
  // With the sized cell and the pointer's 2-pixel offset from the edge set by hand, a move to x =
  // 180 gives 180 - 100 - 2 = 78 as the width shown.
  grid.Hover().State().sizingCell = {2, 0};
  grid.Hover().State().sizingEdgeOffset = {2, 0};
  Move(180, header.Top + 5, MK_LBUTTON);
  ASSERT_TRUE(grid.Hover().SizingHintShown());
  THTMLHintWindow* hint = grid.Hover().SizingHint();
  EXPECT_EQ(hint->Text(), "cw=<b>78</b>");
  EXPECT_TRUE(hint->IsShown());
  EXPECT_EQ(hint->Color(), grid.Props().HintColor);
  // The hint sits at the sized header's left edge in screen coordinates.
  EXPECT_EQ(hint->Left(), grid.ClientToScreen({header.Left, header.Top}).X);
  EXPECT_TRUE(grid.Hover().State().colWasSized);
  grid.Hover().HideSizingHint();
  EXPECT_FALSE(hint->IsShown());
}

TEST_F(Hover, SizingLinesGiveTheirPosition) {
  grid.Props().HintShowSizing = true;
  // With the row sizing line on, the hint gives the pointer's y, 57, as the line's position; with
  // the hint option off, a column sizing line shows no hint.
  grid.Hover().State().rowSizingLine = true;
  Move(40, 57);
  EXPECT_EQ(grid.Hover().SizingHint()->Text(), "rh=<b>57</b>");
  EXPECT_EQ(grid.Hover().State().rowSizingLinePos, 57);
  grid.Hover().State().rowSizingLine = false;
  grid.Hover().HideSizingHint();
  grid.Props().HintShowSizing = false;
  grid.Hover().State().colSizingLine = true;
  Move(40, 57);
  EXPECT_FALSE(grid.Hover().SizingHintShown());
}

// ---- Cell hints ----

class CellHints : public Hover {
 protected:
  // Fills a THintInfo with the grid and the point, lets ShowHintProc write into it with showing
  // allowed, and returns the position and colour it set; the text comes back through hint.
  THintInfo Ask(TPoint p, AnsiString& hint) {
    THintInfo info;
    info.HintControl = &grid;
    info.CursorPos = p;
    bool canShow = true;
    grid.ShowHintProc(hint, canShow, info);
    return info;
  }
};

TEST_F(CellHints, ShowCellsGivesTheTextWithoutMarkupOverTheCell) {
  grid.Props().HintShowCells = true;
  grid.Props().HintColor = clYellow;
  // The plain hint drops the markup, leaving "bold text"; with HTMLHint on, the markup is kept.
  grid.SetCells(2, 3, "<b>bold</b> text");
  AnsiString hint;
  const THintInfo info = Ask(Middle(2, 3), hint);
  EXPECT_EQ(hint, "bold text");
  const TRect r = grid.CellRect(2, 3);
  EXPECT_EQ(info.HintPos.X, grid.ClientToScreen({r.Left, r.Top}).X);
  EXPECT_EQ(info.HintPos.Y, grid.ClientToScreen({r.Left, r.Top}).Y);
  EXPECT_EQ(info.HintColor, clYellow);
  EXPECT_EQ(grid.Hover().HintCell().X, 2);
  grid.Props().HTMLHint = true;
  Ask(Middle(2, 3), hint);
  EXPECT_EQ(hint, "<b>bold</b> text");
}

TEST_F(CellHints, PlacesBelowTheCellOrBesideAComment) {
  AnsiString hint;
  const TRect r = grid.CellRect(2, 3);
  // Without a comment the hint's top is 6 pixels below the cell; a comment moves it to the cell's
  // right edge, level with its top.
  THintInfo info = Ask(Middle(2, 3), hint);
  EXPECT_EQ(info.HintPos.Y, grid.ClientToScreen({0, r.Bottom + 6}).Y);
  grid.AddComment(2, 3, "note");
  info = Ask(Middle(2, 3), hint);
  EXPECT_EQ(info.HintPos.X, grid.ClientToScreen({r.Right, 0}).X);
  EXPECT_EQ(info.HintPos.Y, grid.ClientToScreen({0, r.Top}).Y);
}

TEST_F(CellHints, OutsideTheCellsOnlyTheColourIsSet) {
  grid.SetBounds(0, 0, 560, 360);
  // Two rows in a 360-pixel-high grid leave y = 300 below every cell: the hint text is untouched
  // and the hint cell reads -1.
  grid.SetRowCount(2);
  AnsiString hint = "kept";
  const THintInfo info = Ask({10, 300}, hint);
  EXPECT_EQ(hint, "kept");
  EXPECT_EQ(info.HintColor, grid.Props().HintColor);
  EXPECT_EQ(grid.Hover().HintCell().X, -1);
}

TEST_F(CellHints, AnchorHintOffersTheAnchorToTheEvent) {
  grid.Props().AnchorHint = true;
  grid.SetColWidths(1, 300);
  grid.SetCells(1, 2, "<a href=\"target\">go</a>");
  // The event gets the anchor's target and may rewrite it, so the point on the link gives "hint
  // for target".
  grid.OnAnchorHint = [](TObject*, int, int, AnsiString& anchor) { anchor = "hint for " + anchor; };
  const TRect r = grid.CellRect(1, 2);
  AnsiString hint;
  Ask({r.Left + 1 + grid.XYOffset.X + 3, r.Top + 1 + grid.XYOffset.Y + 4}, hint);
  EXPECT_EQ(hint, "hint for target");
}

// A masked cell shows password characters only; its hint must not give
// away the text or a link in it.
TEST_F(CellHints, APasswordCellHintsOnlyItsMask) {
  grid.Props().AnchorHint = true;
  grid.SetColWidths(1, 300);
  grid.OnIsPasswordCell = [](TObject*, int row, int, bool& password) { password = row == 2; };
  const AnsiString link = "<a href=\"target\">go</a>";
  const TRect r = grid.CellRect(1, 2);
  const TPoint onTheLink{r.Left + 1 + grid.XYOffset.X + 3, r.Top + 1 + grid.XYOffset.Y + 4};
  // The mask has one asterisk per stored character, markup included, whether HTMLHint is on or
  // off; with HintShowCells off the link gives an empty hint even though AnchorHint is on.
  const struct {
    AnsiString text;
    bool showCells, htmlHint;
    AnsiString hint;
  } cases[] = {
      {"secret", true, false, "******"},
      {link, true, false, AnsiString(link.size(), '*')},
      {link, true, true, AnsiString(link.size(), '*')},
      {link, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.htmlHint ? " html" : ""));
    grid.SetCells(1, 2, c.text);
    grid.Props().HintShowCells = c.showCells;
    grid.Props().HTMLHint = c.htmlHint;
    AnsiString hint;
    Ask(onTheLink, hint);
    EXPECT_EQ(hint, c.hint);
  }
}

// With a column hidden, the shown column's own cells decide, not the
// hidden cells at the same index.
TEST_F(CellHints, AShownColumnAnswersForItsOwnCellsWhileAColumnBeforeItIsHidden) {
  // Stored column 1 holds a check box, a comment and 200 characters; stored column 2 holds a link
  // and a short text. Once column 1 is hidden, display column 1 shows stored column 2.
  grid.AddCheckBox(1, 2, false, false);
  grid.AddComment(1, 3, "hidden note");
  grid.SetCells(1, 4, AnsiString(200, 'x'));
  grid.SetCells(2, 2, "<a href=\"go\">go</a>");
  grid.SetCells(2, 4, "short");
  grid.HideColumn(1);
  grid.SetColWidths(1, 300);
  std::vector<AnsiString> entered;
  grid.OnAnchorEnter = [&](TObject*, int, int, const AnsiString& a) { entered.push_back(a); };
  const TRect link = grid.CellRect(1, 2);
  // Entering "go" shows the link of the shown column is found, not the hidden check box.
  Move(link.Left + 1 + grid.XYOffset.X + 3, link.Top + 1 + grid.XYOffset.Y + 4);
  EXPECT_EQ(entered, std::vector<AnsiString>{"go"});

  // With large-text hints on, rows 3 and 4 must still place the hint below the cell with no text:
  // the hidden comment or hidden long text at the same index must not count.
  grid.Props().HintShowLargeText = true;
  for (int row : {3, 4}) {
    SCOPED_TRACE(row);
    AnsiString hint;
    const TRect r = grid.CellRect(1, row);
    const THintInfo info = Ask(Middle(1, row), hint);
    EXPECT_EQ(info.HintPos.X, grid.ClientToScreen({r.Left, 0}).X);
    EXPECT_EQ(info.HintPos.Y, grid.ClientToScreen({0, r.Bottom + 6}).Y);
    EXPECT_EQ(hint, "");
  }
}

TEST_F(CellHints, TheHintPipelineShowsTheCellHintAndAMoveToAnotherCellEndsIt) {
  grid.SetShowHint(true);
  grid.Props().HintShowCells = true;
  grid.SetCells(2, 3, "cell text");
  const TPoint p = Middle(2, 3);
  // ActivateHintOf runs the full hint pipeline; a one-pixel move within the cell keeps the window,
  // while a move to another cell closes it and clears the hint cell.
  ASSERT_TRUE(ActivateHintOf(&grid, p));
  ASSERT_NE(ShownHintWindow(), nullptr);
  EXPECT_EQ(ShownHintWindow()->Text(), "cell text");
  Move(p.X + 1, p.Y);
  EXPECT_NE(ShownHintWindow(), nullptr);
  const TPoint other = Middle(3, 3);
  Move(other.X, other.Y);
  EXPECT_EQ(ShownHintWindow(), nullptr);
  EXPECT_EQ(grid.Hover().HintCell().X, -1);
}

// A merged cell hints as one cell, named by its base column wherever the
// mouse is over it, behind a hidden column too; moving within it keeps
// the hint shown.
TEST_F(CellHints, AMergedCellHintsAsOneCellNamedByItsBase) {
  grid.SetShowHint(true);
  grid.Props().HintShowCells = true;
  // The merge starts at stored (3,3); with stored column 1 hidden it shows from display column 2,
  // the base its hints are named by.
  grid.MergeCells(3, 3, 3, 2);
  grid.SetCells(3, 3, "merged");
  grid.HideColumn(1);
  std::vector<std::pair<int, int>> asked;
  // The handler gets row before column; it is stored as (col, row) to compare with the base.
  grid.OnGridHint = [&](TObject*, int row, int col, AnsiString&) { asked.push_back({col, row}); };
  // The merge's first shown cell, a cell within it and (4,4) each ask OnGridHint once, for the
  // base at column 2, row 3.
  for (const auto& [col, row] : {std::pair{2, 3}, std::pair{3, 3}, std::pair{4, 4}}) {
    SCOPED_TRACE(testing::Message() << "over " << col << "," << row);
    asked.clear();
    const TRect own = grid.GetCellRect(col, row);
    AnsiString hint;
    Ask({(own.Left + own.Right) / 2, (own.Top + own.Bottom) / 2}, hint);
    EXPECT_EQ(hint, "merged");
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(grid.Hover().HintCell(), (TPoint{2, 3}));
  }
  const TRect first = grid.GetCellRect(2, 3), last = grid.GetCellRect(4, 4);
  // Activated near the merge's top left, the hint stays after a move to its bottom right, because
  // both points are in the same merged cell.
  ASSERT_TRUE(ActivateHintOf(&grid, {first.Left + 5, first.Top + 5}));
  Move(last.Right - 5, last.Bottom - 5);
  EXPECT_NE(ShownHintWindow(), nullptr);
  CancelHint();
}

TEST_F(CellHints, GridHintEventMaySuppressTheHint) {
  grid.SetShowHint(true);
  grid.Props().HintShowCells = true;
  grid.SetCells(2, 3, "cell text");
  // Clearing the text in OnGridHint makes activation show no hint.
  grid.OnGridHint = [](TObject*, int, int, AnsiString& hint) { hint.clear(); };
  EXPECT_FALSE(ActivateHintOf(&grid, Middle(2, 3)));
}

TEST_F(CellHints, HTMLHintsRenderInTheMarkupHintWindow) {
  grid.SetShowHint(true);
  grid.Props().HintShowCells = true;
  // SetUseHTMLHints switches the HTMLHint property on and makes the pipeline show a
  // THTMLHintWindow with the markup intact; switched off, the shown window is of another class.
  grid.SetUseHTMLHints(true);
  grid.SetCells(2, 3, "<b>bold</b>");
  ASSERT_TRUE(ActivateHintOf(&grid, Middle(2, 3)));
  auto* window = dynamic_cast<THTMLHintWindow*>(ShownHintWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Text(), "<b>bold</b>");
  EXPECT_TRUE(grid.Props().HTMLHint);
  grid.SetUseHTMLHints(false);
  ASSERT_TRUE(ActivateHintOf(&grid, Middle(2, 3)));
  EXPECT_EQ(dynamic_cast<THTMLHintWindow*>(ShownHintWindow()), nullptr);
  CancelHint();
}

}  // namespace
