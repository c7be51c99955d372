// The mouse press on the grid, sent as the window system's messages: the
// click rule near column borders, double and right clicks, refusals, node
// glyphs, check boxes, cell buttons, anchors and the fixed cells' editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/messaging.h"
#include "framework/testing/harness.h"
#include "grid/duruzav.h"
#include "grid/transedit.h"
#include "markup/zghtmle.h"
#include "mousetesting.h"

namespace {

using Cell = std::pair<int, int>;  // (row, col) as the click events pass them

class MousePress : public mousetesting::MouseGrid {
 protected:
  void SetUp() override {
    MouseGrid::SetUp();
    grid.OnClickCell = [this](TObject*, int row, int col) { clicks.push_back({row, col}); };
  }
  // The fixed cells' editor when it shows.
  TGridTransEdit* FixedEditor() {
    for (int i = 0; i < grid.ComponentCount(); ++i)
      if (auto* editor = dynamic_cast<TGridTransEdit*>(grid.Components(i)); editor && editor->Visible()) return editor;
    return nullptr;
  }
  std::vector<Cell> clicks;
  TScopedServices services;
};

// With column sizing a press within 3 pixels of a border is the border's.
TEST_F(MousePress, ClickNearAColumnBorderIsNoCellClick) {
  grid.SetOptions(grid.Options() | goColSizing);
  const TRect header = grid.CellRect(2, 0);
  const int y = Middle(2, 0).Y;
  const struct {
    int x;
    bool clicks;
  } cases[] = {{header.Left + 3, false}, {header.Left + 4, true}, {header.Right - 4, true}, {header.Right - 3, false}};
  for (const auto& c : cases) {
    clicks.clear();
    Click(c.x, y);
    const std::vector<Cell> expected = c.clicks ? std::vector<Cell>{{0, 2}} : std::vector<Cell>{};
    EXPECT_EQ(clicks, expected) << "x " << c.x - header.Left;
  }
}

TEST_F(MousePress, ClickOnACellMakesItCurrentAndTellsTheApplication) {
  const TPoint p = Middle(3, 4);
  Click(p.X, p.Y);
  EXPECT_EQ(clicks, (std::vector<Cell>{{4, 3}}));
  EXPECT_EQ(grid.Col(), 3);
  EXPECT_EQ(grid.Row(), 4);
  clicks.clear();
  const TRect last = grid.CellRect(4, 5);
  Click(last.Right + 20, last.Bottom + 20);
  EXPECT_TRUE(clicks.empty()) << "outside the cells";
}

TEST_F(MousePress, RefusedClickChangesNothing) {
  grid.OnCanClickCell = [](TObject*, int, int, bool& allow) { allow = false; };
  const TPoint p = Middle(3, 4);
  Click(p.X, p.Y);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
}

TEST_F(MousePress, DoubleClickOnAHeaderBorderSizesTheColumnBeforeIt) {
  grid.SetOptions(grid.Options() | goColSizing);
  grid.SetCellEx(1, 2, "a text much wider than the sixty-four pixels of the column");
  std::vector<int> ended;
  grid.OnEndColumnSize = [&](TObject*, int col) { ended.push_back(col); };
  std::vector<Cell> doubleClicks;
  grid.OnDblClickCell = [&](TObject*, int row, int col) { doubleClicks.push_back({row, col}); };
  const int left = grid.CellRect(2, 0).Left;
  DoubleClick(left + 3, Middle(2, 0).Y);
  EXPECT_GT(grid.ColWidths(1), 64);
  EXPECT_EQ(ended, std::vector<int>{1});
  EXPECT_TRUE(doubleClicks.empty());

  ended.clear();
  const int width = grid.ColWidths(2);
  DoubleClick(grid.CellRect(2, 0).Left + 4, Middle(2, 0).Y);
  EXPECT_TRUE(ended.empty());
  EXPECT_EQ(grid.ColWidths(2), width);
  EXPECT_EQ(doubleClicks, (std::vector<Cell>{{0, 2}}));
}

// Right of the last column the double click takes the last column's header
// border, and the application hears of a double click outside the cells.
TEST_F(MousePress, DoubleClickRightOfTheLastColumn) {
  grid.SetBounds(0, 0, 560, 360);
  grid.SetOptions(grid.Options() | goColSizing);
  grid.MouseActions()->FixedRowsEdit = fceDblClick;
  grid.SetCellEx(4, 3, "a text much wider than the sixty-four pixels of the column");
  std::vector<Cell> doubleClicks;
  grid.OnDblClickCell = [&](TObject*, int row, int col) { doubleClicks.push_back({row, col}); };
  const TRect last = grid.CellRect(4, 0);
  DoubleClick(last.Right + 2, Middle(4, 0).Y);
  EXPECT_GT(grid.ColWidths(4), 64);
  EXPECT_TRUE(doubleClicks.empty());
  const TRect now = grid.CellRect(4, 0);
  DoubleClick(now.Right + 40, Middle(4, 0).Y);
  EXPECT_EQ(doubleClicks, (std::vector<Cell>{{-1, -1}}));
  EXPECT_EQ(FixedEditor(), nullptr) << "no header is edited from outside the cells";
}

TEST_F(MousePress, RefusedColumnSizingByDoubleClickKeepsTheWidth) {
  grid.SetOptions(grid.Options() | goColSizing);
  grid.SetCellEx(1, 2, "a text much wider than the sixty-four pixels of the column");
  grid.OnColumnSize = [](TObject*, int, bool& allow) { allow = false; };
  bool ended = false;
  grid.OnEndColumnSize = [&](TObject*, int) { ended = true; };
  DoubleClick(grid.CellRect(2, 0).Left + 2, Middle(2, 0).Y);
  EXPECT_EQ(grid.ColWidths(1), 64);
  EXPECT_FALSE(ended);
}

TEST_F(MousePress, RightClickTellsTheCellOrMinusOneOutside) {
  std::vector<Cell> rightClicks;
  grid.OnRightClickCell = [&](TObject*, int row, int col) { rightClicks.push_back({row, col}); };
  const TPoint p = Middle(2, 3);
  RightClick(p.X, p.Y);
  const TRect last = grid.CellRect(4, 5);
  RightClick(last.Right + 20, last.Bottom + 20);
  EXPECT_EQ(rightClicks, (std::vector<Cell>{{3, 2}, {-1, -1}}));
}

TEST_F(MousePress, RightClickSelectsTheCellWhenAsked) {
  grid.MouseActions()->SelectOnRightClick = true;
  const TPoint p = Middle(3, 2);
  RightClick(p.X, p.Y);
  EXPECT_EQ(grid.Col(), 3);
  EXPECT_EQ(grid.Row(), 2);
}

// A merge is kept where its columns are stored. With column 1 hidden, the
// merge of stored columns 3 and 4 shows at columns 2 and 3: a press or a
// selecting right click anywhere on it makes its base (shown column 2)
// current.
TEST_F(MousePress, ClicksOnAMergeBehindAHiddenColumnMakeItsBaseCurrent) {
  grid.SetColCount(6);
  grid.MergeCells(3, 1, 2, 1);
  grid.HideColumn(1);
  grid.MouseActions()->SelectOnRightClick = true;
  const std::pair<const char*, std::function<void(TPoint)>> clicks[] = {
      {"press", [this](TPoint p) { Click(p.X, p.Y); }},
      {"right click", [this](TPoint p) { RightClick(p.X, p.Y); }},
  };
  for (const auto& [name, click] : clicks) {
    for (const int col : {2, 3}) {
      SCOPED_TRACE(std::string(name) + " on column " + std::to_string(col));
      grid.SetCol(grid.FixedCols());
      grid.SetRow(3);
      click(Middle(col, 1));
      EXPECT_EQ(grid.Col(), 2);
      EXPECT_EQ(grid.Row(), 1);
    }
  }
}

// The second press of a double click lands on the merge's base as the
// first one did; the event still names the cell under the pointer.
TEST_F(MousePress, DoubleClickOnAMergeKeepsItsBaseCurrent) {
  grid.SetColCount(6);
  grid.MergeCells(3, 2, 2, 2);
  std::vector<Cell> doubleClicks;
  grid.OnDblClickCell = [&](TObject*, int row, int col) { doubleClicks.push_back({row, col}); };
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "column 1 hidden" : "no column hidden");
    if (hidden) grid.HideColumn(1);
    const int baseCol = hidden ? 2 : 3;
    grid.SetCol(grid.FixedCols());
    grid.SetRow(1);
    doubleClicks.clear();
    const TPoint p = Middle(baseCol + 1, 3);
    DoubleClick(p.X, p.Y);
    EXPECT_EQ(grid.Col(), baseCol);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(doubleClicks, (std::vector<Cell>{{3, baseCol + 1}}));
  }
}

// A double click edits the cell it makes current (a merged area's base),
// over the whole area, unless that cell is read-only or no editor may
// show there. With column 1 hidden, shown column 2 is stored column 3, and
// column 3 is asked.
TEST_F(MousePress, DoubleClickOpensTheEditorOfAnEditableCell) {
  grid.SetColCount(6);
  grid.SetOptions(grid.Options() | goEditing);
  grid.MergeCells(3, 3, 2, 2);
  std::set<Cell> readOnly;  // (row, stored column)
  grid.OnCanEditCell = [&](TObject*, int row, int col, bool& canEdit) {
    if (readOnly.count({row, col})) canEdit = false;
  };
  bool noEditor = false;
  grid.OnGetEditorType = [&](TObject*, int, int, TEditorType& type) {
    if (noEditor) type = edNone;
  };
  struct Case {
    const char* name;
    Cell clicked;  // (row, shown column)
    bool hideColumn1;
    std::set<Cell> readOnly;
    bool noEditor;
    Cell current;  // (row, shown column)
    bool edits;
  };
  const Case cases[] = {
      {"plain cell", {1, 2}, false, {}, false, {1, 2}, true},
      {"read-only cell", {1, 2}, false, {{1, 2}}, false, {1, 2}, false},
      {"no editor for the cell", {1, 2}, false, {}, true, {1, 2}, false},
      {"merged area off its base", {4, 4}, false, {}, false, {3, 3}, true},
      {"read-only merged area", {4, 4}, false, {{3, 3}}, false, {3, 3}, false},
      {"behind a hidden column", {1, 2}, true, {}, false, {1, 2}, true},
      {"stored column read-only", {1, 2}, true, {{1, 3}}, false, {1, 2}, false},
      {"shown column's index read-only", {1, 2}, true, {{1, 2}}, false, {1, 2}, true},
      {"merged behind a hidden column", {4, 3}, true, {}, false, {3, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hideColumn1) grid.HideColumn(1);
    else grid.UnHideColumnsAll();
    readOnly = c.readOnly;
    noEditor = c.noEditor;
    grid.SetCol(grid.FixedCols());
    grid.SetRow(grid.RowCount() - 1);
    const TPoint p = Middle(c.clicked.second, c.clicked.first);
    DoubleClick(p.X, p.Y);
    EXPECT_EQ((Cell{grid.Row(), grid.Col()}), c.current);
    EXPECT_EQ(grid.EditorMode(), c.edits);
    // A merged area's editor covers the whole area.
    if (c.edits) {
      EXPECT_TRUE(grid.InplaceEditor()->BoundsRect().Contains(p));
    }
    grid.HideInplaceEdit();
  }
}

// Under RangeSelectAndEdit a double click edits the cell it makes current,
// and leaves no range for the pointer to drag on; a cell the move to is
// refused opens nothing.
TEST_F(MousePress, DoubleClickEditsTheCellUnderRangeSelectAndEdit) {
  grid.SetOptions((grid.Options() & ~goEditing) | goRangeSelect);
  grid.MouseActions()->RangeSelectAndEdit = true;
  grid.SetCells(2, 3, "text");
  const TPoint p = Middle(2, 3);
  DoubleClick(p.X, p.Y);
  ASSERT_TRUE(grid.EditorMode());
  EXPECT_EQ(grid.InplaceEditor()->Text(), "text");
  EXPECT_TRUE(grid.InplaceEditor()->BoundsRect().Contains(p));
  const TPoint q = Middle(3, 4);
  Move(q.X, q.Y);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 3, 2, 3}));
  grid.HideInplaceEdit();

  grid.OnSelectCell = [](TObject*, int col, int, bool& canSelect) { canSelect = col != 3; };
  DoubleClick(q.X, q.Y);
  EXPECT_FALSE(grid.EditorMode());
  EXPECT_EQ(grid.Col(), 2);
}

// The text editor a double click opens has its caret under the pointer,
// nothing selected, also when the pointer is on a cell a merged area covers
// and the editor opens on the area's base (a column hidden in front); so
// has the editor a single click opens with DirectEdit and CaretPositioning.
TEST_F(MousePress, ClickThatOpensTheEditorPutsItsCaretUnderThePointer) {
  grid.SetColCount(6);
  grid.SetOptions(grid.Options() | goEditing);
  grid.MergeCells(3, 3, 2, 2);
  const AnsiString text = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
  grid.SetCellEx(2, 1, text);
  grid.SetCellEx(3, 3, text);
  form.Show();
  grid.SetFocus();
  harness::ProcessEvents();
  const struct {
    const char* name;
    Cell clicked;  // (row, shown column)
    bool hideColumn1;
    bool directEdit;  // a single click with DirectEdit and CaretPositioning
  } cases[] = {
      {"plain cell", {1, 2}, false, false},
      {"direct edit", {1, 2}, false, true},
      {"merged area off its base", {3, 4}, false, false},
      {"merged behind a hidden column", {3, 3}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hideColumn1) grid.HideColumn(1);
    grid.MouseActions()->DirectEdit = c.directEdit;
    grid.MouseActions()->CaretPositioning = c.directEdit;
    grid.SetCol(grid.FixedCols());
    grid.SetRow(grid.RowCount() - 1);
    const TRect r = grid.CellRect(c.clicked.second, c.clicked.first);
    const TPoint p{r.Left + 20, (r.Top + r.Bottom) / 2};
    SetCursorPos(grid.ClientToScreen(p));
    if (c.directEdit) Click(p.X, p.Y);
    else DoubleClick(p.X, p.Y);
    harness::ProcessEvents();
    ASSERT_TRUE(grid.EditorMode());
    TInplaceEdit* editor = grid.InplaceEditor();
    const int underPointer = editor->CharFromPos(editor->ScreenToClient(grid.ClientToScreen(p)));
    EXPECT_GT(underPointer, 0);
    EXPECT_LT(underPointer, static_cast<int>(text.size()));
    EXPECT_EQ(editor->SelStart(), underPointer);
    EXPECT_EQ(editor->SelLength(), 0);
    grid.HideInplaceEdit();
  }
}

TEST_F(MousePress, NodeGlyphExpandsAndContractsUnlessRefused) {
  grid.SetRowCount(6);
  grid.AddNode(1, 3);
  std::vector<int> contracted;
  grid.OnContractNode = [&](TObject*, int row, int) { contracted.push_back(row); };
  bool refuse = true;
  grid.OnBeforeContractNode = [&](TObject*, int, int, bool& allow) { allow = !refuse; };
  const int glyphX = grid.CellRect(0, 1).Left + grid.CellNode()->NodeIndent() / 2;
  const int y = Middle(0, 1).Y;
  Click(glyphX, y);
  EXPECT_FALSE(grid.GetNodeState(1));
  EXPECT_TRUE(contracted.empty());
  refuse = false;
  Click(glyphX, y);
  EXPECT_TRUE(grid.GetNodeState(1));
  EXPECT_EQ(contracted, std::vector<int>{1});
  EXPECT_EQ(grid.RowCount(), 4);
}

// With the node column hidden no glyph shows: a press where the glyphs
// would be lands on the first shown column's data and folds nothing.
TEST_F(MousePress, NodeGlyphsDoNotFoldBehindTheHiddenNodeColumn) {
  grid.SetRowCount(6);
  grid.AddNode(0, 0);
  grid.AddNode(1, 3);
  grid.MouseActions()->NodeAllExpandContract = true;
  grid.HideColumn(0);
  for (const int row : {0, 1}) {
    SCOPED_TRACE(row);
    const int glyphX = grid.CellRect(0, row).Left + grid.CellNode()->NodeIndent() / 2;
    Click(glyphX, Middle(0, row).Y);
    EXPECT_FALSE(grid.GetNodeState(0));
    EXPECT_FALSE(grid.GetNodeState(1));
    EXPECT_EQ(grid.RowCount(), 6);
  }
}

// The header row's glyph contracts every node, then expands them all again,
// also where expanding one node would fold the others.
TEST_F(MousePress, HeaderNodeGlyphContractsAndExpandsAllNodes) {
  grid.SetRowCount(6);
  grid.AddNode(1, 2);
  grid.AddNode(3, 3);
  grid.AddNode(0, 0);
  grid.MouseActions()->NodeAllExpandContract = true;
  grid.CellNode()->ExpandOne = true;
  const int glyphX = grid.CellRect(0, 0).Left + grid.CellNode()->NodeIndent() / 2;
  const int y = Middle(0, 0).Y;

  Click(glyphX, y);
  EXPECT_TRUE(grid.GetNodeState(0)) << "the header node shows contracted";
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_TRUE(grid.GetNodeState(1));
  EXPECT_TRUE(grid.GetNodeState(2));

  Click(glyphX, y);
  EXPECT_FALSE(grid.GetNodeState(0));
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_FALSE(grid.GetNodeState(1));
  EXPECT_FALSE(grid.GetNodeState(3));
}

TEST_F(MousePress, CheckBoxToggledByAClickInIt) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.AddCheckBox(2, 3, false, false);
  std::vector<std::tuple<int, int, bool>> told;
  grid.OnCheckBoxClick = [&](TObject*, int col, int row, bool state) { told.emplace_back(col, row, state); };
  const TRect r = grid.CellRect(2, 3);
  Click(r.Left + 5, r.Top + 5);
  bool state = false;
  ASSERT_TRUE(grid.GetCheckBoxState(2, 3, state));
  EXPECT_TRUE(state);
  EXPECT_EQ(told, (std::vector<std::tuple<int, int, bool>>{{2, 3, true}}));
}

// Editing switched off while a read-only cell is current comes back for
// the next editable cell: a click in its check box toggles it at once.
TEST_F(MousePress, CheckBoxToggledByAClickFromAReadOnlyCell) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.OnCanEditCell = [](TObject*, int, int col, bool& canEdit) {
    if (col == 1) canEdit = false;
  };
  grid.AddCheckBox(2, 3, false, false);
  grid.SetCol(1);
  grid.SetRow(2);
  ASSERT_FALSE(grid.Options() & goEditing) << "switched off on the read-only cell";
  const TRect r = grid.CellRect(2, 3);
  Click(r.Left + 5, r.Top + 5);
  bool state = false;
  ASSERT_TRUE(grid.GetCheckBoxState(2, 3, state));
  EXPECT_TRUE(state);
}

// The row check boxes belong to stored column 0. With it hidden, the column
// that shows first is an ordinary one: its own check box toggles without
// selecting the row, and a press there starts a new row selection. Shown
// again, column 0's box marks and selects its row.
TEST_F(MousePress, RowCheckBoxesGoWithTheirStoredColumn) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.MouseActions()->SetHotmailRowSelect(true);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.AddCheckBox(1, 3, false, false);
  grid.HideColumn(0);  // display column 0 now shows stored column 1
  ASSERT_EQ(grid.GetCellType(grid.RemapCol(0), 3), ctCheckBox) << "what the cell paints";
  const TGridRect wholeRow3{grid.FixedCols(), 3, grid.ColCount() - 1, 3};
  grid.SetRowSelect(4, true);

  const TRect box = grid.CellRect(0, 3);
  Click(box.Left + 5, box.Top + 5);
  bool state = false;
  ASSERT_TRUE(grid.GetCheckBoxState(1, 3, state));
  EXPECT_TRUE(state) << "the column's own check box";
  EXPECT_FALSE(grid.GetRowSelect(3)) << "no row check box to mark the row";
  EXPECT_FALSE(grid.GetRowSelect(4)) << "a plain press starts the row selection afresh";

  grid.SetRowSelect(3, true);
  Click(box.Left + 5, box.Top + 5, MK_CONTROL);
  EXPECT_NE(grid.Selection(), wholeRow3) << "an ordinary check box does not select its row";

  grid.UnHideColumn(0);
  const TRect rowBox = grid.CellRect(0, 3);
  Click((rowBox.Left + rowBox.Right) / 2, (rowBox.Top + rowBox.Bottom) / 2);
  EXPECT_TRUE(grid.GetRowSelect(3));
  EXPECT_EQ(grid.Selection(), (TGridRect{grid.FixedCols(), 3, grid.ColCount() - 1, 3}));
}

TEST_F(MousePress, CellButtonIsPushedWhileDownAndClicksOnRelease) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.AddButton(2, 3, 40, 16, "Go", haCenter, vaCenter);
  std::vector<Cell> buttonClicks;  // (col, row) here
  grid.OnButtonClick = [&](TObject*, int col, int row) { buttonClicks.push_back({col, row}); };
  const TRect button = grid.ButtonRect(2, 3);
  const TPoint p{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
  Press(p.X, p.Y);
  EXPECT_TRUE(grid.GetCellGraphic(2, 3)->CellBoolean) << "pushed";
  EXPECT_EQ(clicks, (std::vector<Cell>{{3, 2}}));
  Release(p.X, p.Y);
  EXPECT_FALSE(grid.GetCellGraphic(2, 3)->CellBoolean);
  EXPECT_EQ(buttonClicks, (std::vector<Cell>{{2, 3}}));
}

// The focus going elsewhere while the button is down lifts it; the release
// then clicks nothing.
TEST_F(MousePress, CellButtonComesUpWhenTheFocusGoes) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.AddButton(2, 3, 40, 16, "Go", haCenter, vaCenter);
  int buttonClicks = 0;
  grid.OnButtonClick = [&](TObject*, int, int) { ++buttonClicks; };
  const TRect button = grid.ButtonRect(2, 3);
  const TPoint p{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
  Press(p.X, p.Y);
  ASSERT_TRUE(grid.GetCellGraphic(2, 3)->CellBoolean);
  grid.Perform(WM_KILLFOCUS);
  EXPECT_FALSE(grid.GetCellGraphic(2, 3)->CellBoolean);
  EXPECT_NE(GetCapture(), &grid);
  Release(p.X, p.Y);
  EXPECT_EQ(buttonClicks, 0);
}

// Only web and mail addresses reach the desktop; other anchor texts are the
// application's, and cell anchors jump.
TEST_F(MousePress, AnchorsFollowTheirLinkOrGoToTheApplication) {
  grid.SetColWidths(2, 200);
  std::vector<AnsiString> anchors;
  bool autoHandle = true;
  grid.OnAnchorClick = [&](TObject*, int, int, const AnsiString& anchor, bool& handle) {
    anchors.push_back(anchor);
    handle = autoHandle;
  };
  auto clickAnchor = [&](const AnsiString& href) {
    grid.SetCellEx(2, 2, "<a href=\"" + href + "\">linklinklinklink</a>");
    const TRect r = grid.CellRect(2, 2);
    Click(r.Left + 12, (r.Top + r.Bottom) / 2);
  };
  clickAnchor("http://example.org/fw");
  clickAnchor("mailto:service@example.org");
  clickAnchor("rm -rf /tmp/x");
  EXPECT_EQ(services->openedUrls, (std::vector<AnsiString>{"http://example.org/fw", "mailto:service@example.org"}));
  EXPECT_EQ(anchors.size(), 3u);
  clickAnchor("cell://R4C3");
  EXPECT_EQ(grid.Col(), 3);
  EXPECT_EQ(grid.Row(), 4);
  autoHandle = false;
  clickAnchor("http://example.org/other");
  EXPECT_EQ(services->openedUrls.size(), 2u);
}

TEST_F(MousePress, UrlCellOpensWithTheLeftButtonAndIsEditedWithTheRight) {
  grid.Props().URLShow = true;
  grid.Props().URLEdit = true;
  grid.SetOptions(grid.Options() | goEditing);
  grid.SetCellEx(2, 2, "http://example.org");
  const TPoint p = Middle(2, 2);
  Click(p.X, p.Y);
  EXPECT_EQ(services->openedUrls, std::vector<AnsiString>{"http://example.org"});
  RightClick(p.X, p.Y);
  EXPECT_TRUE(grid.EditorMode());
}

// A masked cell paints password characters as plain text, so a press on it
// follows nothing.
TEST_F(MousePress, APasswordCellFollowsNoLink) {
  grid.Props().URLShow = true;
  grid.SetColWidths(2, 200);
  grid.OnIsPasswordCell = [](TObject*, int, int, bool& password) { password = true; };
  int anchorClicks = 0;
  grid.OnAnchorClick = [&](TObject*, int, int, const AnsiString&, bool&) { ++anchorClicks; };
  const TRect r = grid.CellRect(2, 2);
  for (const AnsiString& text : {AnsiString("http://example.org"),
                                 AnsiString("<a href=\"http://example.org\">linklinklinklink</a>")}) {
    SCOPED_TRACE(text);
    grid.SetCellEx(2, 2, text);
    Click(r.Left + 12, (r.Top + r.Bottom) / 2);
  }
  EXPECT_TRUE(services->openedUrls.empty());
  EXPECT_EQ(anchorClicks, 0);
}

// Nor does a right press open the masked address for editing.
TEST_F(MousePress, APasswordCellIsNotEditedAsALinkByTheRightButton) {
  grid.Props().URLShow = true;
  grid.Props().URLEdit = true;
  grid.SetOptions(grid.Options() | goEditing);
  grid.OnIsPasswordCell = [](TObject*, int row, int, bool& password) { password = row == 2; };
  grid.SetCellEx(2, 2, "http://example.org");
  const TPoint p = Middle(2, 2);
  RightClick(p.X, p.Y);
  EXPECT_FALSE(grid.EditorMode());
}

TEST_F(MousePress, FixedCellEditorOpensOnADoubleClickWhenTheCellMayBeEdited) {
  grid.MouseActions()->FixedRowsEdit = fceDblClick;
  grid.SetCellEx(2, 0, "Title");
  bool allow = false;
  grid.OnCanEditCell = [&](TObject*, int, int, bool& canEdit) { canEdit = allow; };
  const TPoint p = Middle(2, 0);
  DoubleClick(p.X, p.Y);
  EXPECT_EQ(FixedEditor(), nullptr);
  allow = true;
  DoubleClick(p.X, p.Y);
  TGridTransEdit* editor = FixedEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Text(), "Title");
  EXPECT_EQ(editor->Col(), 2);
  EXPECT_EQ(editor->Row(), 0);
}

// A header (fixed column) set to be edited on a click opens its editor on a
// left click away from a sizable border, or on a right click anywhere in it.
TEST_F(MousePress, FixedCellEditorOpensOnAClickWhereSetSo) {
  enum Button { kLeft, kRight };
  const struct {
    TGridFixedCellEdit rowsEdit, colsEdit;
    TGridOptions sizing;
    Button button;
    int col, row, dx;  // dx: from the cell's left edge, -1 for the middle
    bool opens;
  } cases[] = {
      {fceLeftClick, fceNone, 0, kLeft, 2, 0, -1, true},
      {fceLeftClick, fceNone, goColSizing, kLeft, 2, 0, -1, true},
      {fceLeftClick, fceNone, goColSizing, kLeft, 2, 0, 5, true},
      {fceLeftClick, fceNone, goColSizing, kLeft, 2, 0, 3, false},
      {fceLeftClick, fceNone, 0, kLeft, 2, 0, 3, true},
      {fceLeftClick, fceNone, goColSizing, kRight, 2, 0, 3, true},
      {fceLeftClick, fceNone, 0, kLeft, 2, 3, -1, false},
      {fceNone, fceLeftClick, 0, kLeft, 0, 3, -1, true},
      {fceNone, fceLeftClick, 0, kRight, 0, 3, -1, true},
      {fceNone, fceLeftClick, 0, kLeft, 2, 0, -1, false},
      {fceRightClick, fceRightClick, 0, kRight, 2, 0, -1, false},
      {fceDblClick, fceDblClick, 0, kLeft, 2, 0, -1, false},
  };
  int i = 0;
  for (const auto& c : cases) {
    grid.MouseActions()->FixedRowsEdit = c.rowsEdit;
    grid.MouseActions()->FixedColsEdit = c.colsEdit;
    grid.SetOptions((grid.Options() & ~(goColSizing | goRowSizing)) | c.sizing);
    grid.SetCellEx(c.col, c.row, "Title");
    const TRect r = grid.CellRect(c.col, c.row);
    const TPoint p{c.dx < 0 ? Middle(c.col, c.row).X : r.Left + c.dx, Middle(c.col, c.row).Y};
    if (c.button == kLeft) Click(p.X, p.Y);
    else RightClick(p.X, p.Y);
    TGridTransEdit* editor = FixedEditor();
    EXPECT_EQ(editor != nullptr, c.opens) << "case " << i;
    if (editor && c.opens) {
      EXPECT_EQ(editor->Text(), "Title") << "case " << i;
      EXPECT_EQ(std::make_pair(editor->Col(), editor->Row()), std::make_pair(c.col, c.row)) << "case " << i;
    }
    if (editor) editor->SetVisible(false);
    ++i;
  }
}

// A grid that picks cells for a formula while its editor's text begins
// with "=".
class PickingGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  void SetCellSelectMode(bool on) override { cellPicking_ = on; }
  void CellSelect(int col, int row) override { picked.push_back({row, col}); }
  std::vector<std::pair<int, int>> picked;  // (row, col)
};

TEST(MousePressPicking, APressWhilePickingGoesToCellSelectAlone) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 400);
  PickingGrid grid(&form);
  grid.SetParent(&form);
  grid.SetBounds(0, 0, 560, 360);
  grid.SetColCount(5);
  grid.SetRowCount(6);
  std::vector<Cell> clicks;
  grid.OnClickCell = [&](TObject*, int row, int col) { clicks.push_back({row, col}); };
  const auto click = [&](int col, int row) {
    const TRect r = grid.CellRect(col, row);
    const LPARAM at = MakeLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    grid.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    grid.Perform(WM_LBUTTONUP, 0, at);
  };
  grid.SetCellSelectMode(true);
  click(3, 4);
  EXPECT_EQ(grid.picked, (std::vector<Cell>{{4, 3}}));
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(std::make_pair(grid.Col(), grid.Row()), std::make_pair(1, 1)) << "the current cell stays";

  bool allow = false;
  grid.OnCanClickCell = [&](TObject*, int, int, bool& a) { a = allow; };
  click(2, 2);
  EXPECT_EQ(grid.picked.size(), 1u) << "a refused press picks nothing";

  allow = true;
  grid.SetCellSelectMode(false);
  click(2, 2);
  EXPECT_EQ(grid.picked.size(), 1u);
  EXPECT_EQ(clicks, (std::vector<Cell>{{2, 2}}));
}

TEST_F(MousePress, CheckControlOfTheMarkupToggles) {
  grid.SetCellEx(2, 2, R"(<CONTROL TYPE="CHECK" ID="c" VALUE="TRUE" WIDTH="16"> <B>ok</B>)");
  std::vector<AnsiString> told;  // id, type, value before the click
  grid.OnControlClick = [&](TObject*, int, int, const AnsiString& id, const AnsiString& type, const AnsiString& value) {
    told = {id, type, value};
  };
  const TRect r = grid.CellRect(2, 2);
  const TPoint box{r.Left + 1 + grid.XYOffset.X + 8, r.Top + 1 + grid.XYOffset.Y + 8};
  Click(box.X, box.Y);
  EXPECT_EQ(grid.GetCtrlVal(2, 2, "c"), "FALSE");
  EXPECT_EQ(told, (std::vector<AnsiString>{"c", "CHECK", "TRUE"}));
  Click(box.X, box.Y);
  EXPECT_EQ(grid.GetCtrlVal(2, 2, "c"), "TRUE");
  EXPECT_TRUE(services->openedUrls.empty()) << "the control's anchor text is no address";
}

// The toggle rewrites the stored mark-up; what a display hook adds to the
// shown text must not become the cell's data.
TEST_F(MousePress, CheckControlTogglesTheStoredTextNotTheShownOne) {
  grid.SetCellEx(2, 2, R"(<CONTROL TYPE="CHECK" ID="c" VALUE="TRUE" WIDTH="16"> ok)");
  grid.OnGetDisplText = [](TObject*, int, int, AnsiString& v) { v += " <B>shown</B>"; };
  const TRect r = grid.CellRect(2, 2);
  Click(r.Left + 1 + grid.XYOffset.X + 8, r.Top + 1 + grid.XYOffset.Y + 8);
  const AnsiString after = grid.GetStoredCell(2, 2);
  AnsiString value;
  EXPECT_TRUE(GetControlValue(after, "c", value));
  EXPECT_EQ(value, "FALSE");
  EXPECT_EQ(after.find("shown"), AnsiString::npos) << after;
}

// The application is asked about the control's cell by its data column, as
// for every other edit, also behind a hidden column.
TEST_F(MousePress, ControlPressAsksWhetherItsDataColumnMayBeEdited) {
  grid.SetColCount(6);
  grid.HideColumn(1);
  grid.SetCellEx(3, 2, R"(<CONTROL TYPE="CHECK" ID="c" VALUE="TRUE" WIDTH="16"> <B>ok</B>)");
  std::vector<Cell> asked;
  grid.OnCanEditCell = [&](TObject*, int row, int col, bool& canEdit) {
    asked.push_back({row, col});
    canEdit = col == 3;
  };
  const TRect r = grid.CellRect(2, 2);  // data column 3
  Click(r.Left + 1 + grid.XYOffset.X + 8, r.Top + 1 + grid.XYOffset.Y + 8);
  EXPECT_EQ(grid.GetCtrlVal(3, 2, "c"), "FALSE");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), (Cell{2, 3}));
}

TEST_F(MousePress, PressOnAMergedAreaIsAPressOnItsBaseCell) {
  grid.MergeCells(2, 2, 2, 2);
  const TRect r = grid.CellRect(3, 3);
  Click(r.Right - 10, r.Bottom - 5);
  EXPECT_EQ(clicks, (std::vector<Cell>{{2, 2}}));
  EXPECT_EQ(grid.Col(), 2);
  EXPECT_EQ(grid.Row(), 2);
}

TEST_F(MousePress, SecondPressOnACurrentMergedAreaEditsIt) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.MergeCells(2, 2, 2, 2);
  const TRect r = grid.CellRect(3, 3);
  Click(r.Right - 10, r.Bottom - 5);
  EXPECT_FALSE(grid.EditorMode());
  Click(r.Right - 10, r.Bottom - 5);
  EXPECT_TRUE(grid.EditorMode());
}

TEST_F(MousePress, DisjunctRowsAreAddedWithCtrlAndTakenOutAgain) {
  grid.MouseActions()->SetDisjunctRowSelect(true);
  const int x = Middle(2, 2).X;
  Click(x, Middle(2, 2).Y);
  Click(x, Middle(2, 4).Y, MK_CONTROL);
  EXPECT_TRUE(grid.GetRowSelect(2));
  EXPECT_TRUE(grid.GetRowSelect(4));
  Click(x, Middle(2, 2).Y, MK_CONTROL);
  EXPECT_FALSE(grid.GetRowSelect(2));
  EXPECT_TRUE(grid.GetRowSelect(4));
  Click(x, Middle(2, 3).Y);
  EXPECT_EQ(grid.GetRowSelectCount(), 1);
  EXPECT_TRUE(grid.GetRowSelect(3));
}

// The row check boxes live in data column 0: with it hidden, a plain press
// on the first shown column is a press on a cell and starts the rows afresh,
// and a check box there is the cell's own.
TEST_F(MousePress, PressBesideTheHiddenRowCheckBoxesIsAPressOnACell) {
  grid.SetFixedCols(0);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.MouseActions()->SetHotmailRowSelect(true);
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "row check boxes hidden" : "row check boxes shown");
    if (hidden) grid.HideColumn(0);
    grid.ClearRowSelect();
    grid.SetRowSelect(4, true);
    const TRect r = grid.CellRect(0, 2);
    Click(r.Right - 5, r.Bottom - 5);  // clear of a check box
    EXPECT_EQ(grid.GetRowSelect(4), !hidden);
  }
  // A check box of its own there is no row check box: its cell stays selected.
  grid.SetOptions(grid.Options() | goEditing);
  grid.AddCheckBox(1, 3, false, false);
  grid.SetCol(0), grid.SetRow(3);
  const TRect r = grid.CellRect(0, 3);
  Click(r.Left + 5, r.Top + 5);
  bool state = false;
  ASSERT_TRUE(grid.GetCheckBoxState(1, 3, state));
  EXPECT_TRUE(state);
  EXPECT_EQ(grid.Selection(), (TGridRect{0, 3, 0, 3}));
  const TPoint next = Middle(2, 4);
  Click(next.X, next.Y);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 4, 2, 4})) << "the next press selects as ever";
}

// Taking the current row out by its row check box hides the selection for
// the moment only: the next press selects as ever.
TEST_F(MousePress, RowCheckBoxPressOnTheCurrentRowLeavesTheNextPressItsSelection) {
  grid.SetFixedCols(0);
  grid.SetOptions(grid.Options() | goEditing);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.MouseActions()->SetHotmailRowSelect(true);
  const TPoint box = Middle(0, 3);
  Click(box.X, box.Y);
  ASSERT_TRUE(grid.GetRowSelect(3));
  Press(box.X, box.Y);
  ASSERT_FALSE(grid.GetRowSelect(3));
  Release(box.X, box.Y);
  const TPoint next = Middle(2, 4);
  Click(next.X, next.Y);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 4, 2, 4}));
}

// A click on a node row's node column (stored column 0) works the node and
// leaves the row flags; with that column hidden, the first shown column of
// the row is an ordinary cell that the click marks.
TEST_F(MousePress, AClickBesideAHiddenNodeColumnMarksTheRow) {
  grid.SetFixedCols(0);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.AddNode(2, 2);
  grid.HideColumn(0);
  Click(Middle(0, 2).X, Middle(0, 2).Y);
  EXPECT_TRUE(grid.GetRowSelect(2));
}

// A press on the selection keeps it for a drag to another program; the
// release without a drag selects as a press would have.
TEST_F(MousePress, PressOnTheSelectionWaitsForTheDrag) {
  grid.DragDropSettings()->OleDropSource = true;
  grid.SetSelection({1, 1, 3, 3});
  const TPoint p = Middle(2, 2);
  Press(p.X, p.Y);
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 3, 3}));
  EXPECT_EQ(clicks, (std::vector<Cell>{{2, 2}}));
  Release(p.X, p.Y);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 2, 2, 2}));
}

TEST_F(MousePress, RadioItemChosenByAClick) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.SetRowHeights(2, 60);
  TStringList items;
  for (const char* item : {"one", "two", "three"}) items.Add(item);
  grid.AddRadio(2, 2, 0, 0, &items);
  const TRect r = grid.CellRect(2, 2);
  const int lineHeight = std::max(16, grid.Canvas()->TextHeight("gh"));
  Click(r.Left + 6, r.Top + lineHeight + lineHeight / 2);
  int index = -1;
  ASSERT_TRUE(grid.GetRadioIdx(2, 2, index));
  EXPECT_EQ(index, 1);
}

// On a right-to-left grid each in-cell item takes the press where it is
// drawn: radio items and mark-up text read left to right inside the
// mirrored cell; buttons, check boxes and node glyphs sit at the mirror of
// their left-to-right places.
TEST_F(MousePress, InCellItemsTakeThePressWhereARightToLeftGridDrawsThem) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.SetColWidths(3, 200);
  TStringList items;
  for (const char* item : {"one", "twotwotwo", "three"}) items.Add(item);
  grid.AddRadio(2, 1, 1, 0, &items);
  grid.AddButton(2, 2, 30, 14, "Go", haLeft, vaCenter);
  grid.SetCellEx(3, 3, "<a href=\"cell://R1C4\">linklinklinklink</a>");
  grid.AddNode(4, 2);
  grid.AddCheckBox(1, 2, false, false);
  grid.MouseActions()->PreciseCheckBoxCheck = true;
  int buttonClicks = 0;
  grid.OnButtonClick = [&](TObject*, int, int) { ++buttonClicks; };
  grid.SetBiDiMode(bdRightToLeft);
  ASSERT_TRUE(grid.UseRightToLeftAlignment());
  grid.Repaint();  // a button keeps its place in the cell as it is drawn

  const int width = grid.ClientWidth();
  const auto middleY = [&](int row) { return Middle(0, row).Y; };
  // Where a left-to-right x shows: moved with its cell, or mirrored in place.
  const auto moved = [&](int col, int row, int x) {
    const TRect r = grid.CellRect(col, row);
    return x - r.Left + width - r.Right;
  };
  const auto mirrored = [&](int x) { return width - 1 - x; };
  struct Case {
    const char* what;
    std::function<TPoint()> drawnAt;
    std::function<bool()> taken;
  };
  const Case cases[] = {
      {"radio item",
       [&] {
         // Each item is its caption and the room of its circle.
         grid.Canvas()->Font()->Assign(*grid.Font());
         const int second = grid.CellRect(2, 1).Left + grid.Canvas()->TextWidth("one") + 16 + 8;
         return TPoint{moved(2, 1, second), middleY(1)};
       },
       [&] {
         int index = -1;
         return grid.GetRadioIdx(2, 1, index) && index == 1;
       }},
      {"cell button",
       [&] {
         const TRect b = grid.ButtonRect(2, 2);
         return TPoint{mirrored((b.Left + b.Right) / 2), (b.Top + b.Bottom) / 2};
       },
       [&] { return buttonClicks == 1; }},
      {"hyperlink", [&] { return TPoint{moved(3, 3, grid.CellRect(3, 3).Left + 12), middleY(3)}; },
       [&] { return grid.Row() == 1 && grid.Col() == 4; }},
      {"node glyph",
       [&] { return TPoint{mirrored(grid.CellRect(0, 4).Left + grid.CellNode()->NodeIndent() / 2), middleY(4)}; },
       [&] { return grid.GetNodeState(4); }},
      {"check box tested precisely",
       [&] {
         // At the top left of the cell, 2 pixels in.
         const TRect r = grid.CellRect(1, 2);
         const int middle = 2 + grid.ControlLook()->CheckSize() / 2;
         return TPoint{mirrored(r.Left + middle), r.Top + middle};
       },
       [&] {
         bool checked = false;
         return grid.GetCheckBoxState(1, 2, checked) && checked;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TPoint p = c.drawnAt();
    Click(p.X, p.Y);
    EXPECT_TRUE(c.taken());
  }
}

TEST_F(MousePress, DirectEditOpensTheEditorAtOnceAndAPressOutsideClosesIt) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.MouseActions()->DirectEdit = true;
  grid.SetCellEx(2, 3, "text");
  const TPoint p = Middle(2, 3);
  Click(p.X, p.Y);
  ASSERT_TRUE(grid.EditorMode());
  EXPECT_EQ(grid.Col(), 2);
  EXPECT_EQ(grid.Row(), 3);
  const TRect last = grid.CellRect(4, 5);
  Click(last.Right + 20, last.Bottom + 20);
  EXPECT_FALSE(grid.EditorMode());
}

TEST_F(MousePress, HeaderCheckBoxChecksTheColumnWithCheckAllCheck) {
  grid.SetOptions(grid.Options() | goEditing);
  grid.MouseActions()->CheckAllCheck = true;
  for (int r = 0; r < grid.RowCount(); ++r) grid.AddCheckBox(2, r, false, false);
  const TRect r = grid.CellRect(2, 0);
  Click(r.Left + 5, r.Top + 5);
  for (int row = 1; row < grid.RowCount(); ++row) {
    bool state = false;
    grid.GetCheckBoxState(2, row, state);
    EXPECT_TRUE(state) << row;
  }
}

}  // namespace
