// The grid's keys as the keyboard delivers them: editing permission,
// check boxes, radio groups and buttons, Home and End, skipping fixed cells,
// appending, inserting and deleting rows, the clipboard, select-all,
// disjunct row selection, the Tab walk and the lookup text.
#include <QMouseEvent>
#include <functional>
#include <vector>

#include "tests/controls/gridtesting.h"
#include "tests/grid/edit_fixture.h"

namespace {

class KeysTest : public EditGridTest {
 protected:
  KeysTest() : EditGridTest(5, 8) {
    for (int r = 0; r < grid->RowCount(); ++r)
      for (int c = 0; c < grid->ColCount(); ++c) grid->SetCells(c, r, IntToStr(c) + ":" + IntToStr(r));
    grid->OnKeyDown = [this](TObject*, unsigned short& key, TShiftState) { keysSeen.push_back(key); };
  }
  ~KeysTest() override { ReleaseModifiers(); }

  // A key press with modifiers; they are let go again afterwards.
  void Press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    harness::PressKey(grid, qtKey, modifiers);
    ReleaseModifiers();
  }
  void ReleaseModifiers() { gridtesting::SendMouse(grid, QEvent::MouseMove, Qt::NoButton, 1, 1); }
  void Goto(int col, int row) {
    grid->SetCol(col);
    grid->SetRow(row);
  }

  std::vector<unsigned short> keysSeen;
};

TEST_F(KeysTest, EnterAndF2OnAReadOnlyCellAreSwallowed) {
  grid->OnCanEditCell = [](TObject*, int, int, bool& canEdit) { canEdit = false; };
  Goto(2, 2);
  for (int key : {Qt::Key_Return, Qt::Key_F2}) {
    keysSeen.clear();
    Press(key);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(Current(), (TGridCoord{2, 2}));
    ASSERT_EQ(keysSeen.size(), 1u);
  }
}

// A read-only column that is hidden keeps no key from the shown cell at
// its index.
TEST_F(KeysTest, EnterAndF2AskTheShownCellWhileAReadOnlyColumnBeforeItIsHidden) {
  grid->OnCanEditCell = [](TObject*, int, int col, bool& canEdit) { canEdit = col != 1; };
  grid->HideColumn(1);
  Goto(1, 2);
  Press(Qt::Key_Return);
  EXPECT_TRUE(grid->EditorMode());
  grid->HideInplaceEdit();
  grid->SetOptions(grid->Options() & ~goEditing);
  grid->MouseActions()->RangeSelectAndEdit = true;
  Goto(1, 3);
  Press(Qt::Key_F2);
  EXPECT_TRUE(grid->EditorMode());
}

// Under RangeSelectAndEdit a typed letter asks the shown cell whether it
// may be edited, not the hidden one at its index: a read-only cell does not
// switch editing on.
TEST_F(KeysTest, ATypedLetterAsksTheShownCellWhileAColumnBeforeItIsHidden) {
  grid->OnCanEditCell = [](TObject*, int, int col, bool& canEdit) { canEdit = col != 2; };
  grid->HideColumn(1);  // display column 1 is real column 2
  grid->SetOptions(grid->Options() & ~goEditing);
  grid->MouseActions()->RangeSelectAndEdit = true;
  Goto(1, 2);
  harness::TypeText(grid, "q");
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_FALSE(grid->Options() & goEditing);
  EXPECT_EQ(grid->GetCellEx(2, 2), "2:2");
}

// Under RangeSelectAndEdit a typed letter opens the editor on it; the
// press that takes the cell leaves no range for the pointer to drag on.
TEST_F(KeysTest, ATypedLetterOpensTheEditorUnderRangeSelectAndEdit) {
  grid->SetOptions((grid->Options() & ~goEditing) | goRangeSelect);
  grid->MouseActions()->RangeSelectAndEdit = true;
  Goto(2, 3);
  harness::TypeText(grid, "q");
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->Text(), "q");
  const TRect other = grid->CellRect(4, 5);
  gridtesting::SendMouse(grid, QEvent::MouseMove, Qt::NoButton, other.Left + 5, other.Top + 5);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 2, 3}));
  harness::PressKey(Editor(), Qt::Key_Return);
  EXPECT_EQ(grid->GetCellEx(2, 3), "q");

  // Without header rows the press lands by a column border it may size.
  grid->SetFixedRows(0);
  grid->SetOptions(grid->Options() | goColSizing);
  Goto(2, 4);
  harness::TypeText(grid, "r");
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->Text(), "r");
  EXPECT_EQ(grid->ColWidths(1), grid->DefaultColWidth());
}

TEST_F(KeysTest, F2OnAMarkupCellWithAFormControlNeverOpensTheTextEditor) {
  grid->SetCells(2, 2, "<P>Name <CONTROL TYPE=\"EDIT\" ID=\"n\" VALUE=\"x\"></P>");
  Goto(2, 2);
  Press(Qt::Key_F2);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(KeysTest, SpaceWorksCheckBoxesAndRadioGroupsEnterPressesButtons) {
  grid->ShowModified()->Enabled = true;
  grid->AddCheckBox(2, 2, false, false);
  std::vector<std::tuple<int, int, bool>> checks;
  grid->OnCheckBoxClick = [&](TObject*, int col, int row, bool state) { checks.emplace_back(col, row, state); };
  Goto(2, 2);
  Press(Qt::Key_Space);
  Press(Qt::Key_Space);
  EXPECT_EQ(checks, (std::vector<std::tuple<int, int, bool>>{{2, 2, true}, {2, 2, false}}));
  EXPECT_TRUE(grid->GetRowModified(2));

  TStringList items;
  items.Add("a");
  items.Add("b");
  grid->AddRadio(3, 3, 0, 0, &items);
  std::vector<int> radio;
  grid->OnRadioClick = [&](TObject*, int, int, int index) { radio.push_back(index); };
  Goto(3, 3);
  Press(Qt::Key_Space);
  Press(Qt::Key_Space);
  EXPECT_EQ(radio, (std::vector<int>{1, 0}));

  grid->AddButton(1, 4, 40, 16, "Go", haCenter, vaCenter);
  std::vector<TGridCoord> buttons;
  grid->OnButtonClick = [&](TObject*, int col, int row) { buttons.push_back({col, row}); };
  Goto(1, 4);
  Press(Qt::Key_Return);
  Press(Qt::Key_Space);
  EXPECT_EQ(buttons, (std::vector<TGridCoord>{{1, 4}, {1, 4}}));
}

// A check box or radio group merged over several rows is kept at its
// area's base cell: Space anywhere in the area works that control, reports
// the base cell and leaves the covered cell's own text alone.
TEST_F(KeysTest, SpaceInsideAMergedControlWorksTheControlAtItsBaseCell) {
  grid->SetOptions(grid->Options() | goEditing);
  grid->ShowModified()->Enabled = true;
  grid->AddCheckBox(1, 2, false, false);
  grid->MergeCells(1, 2, 2, 2);
  std::vector<std::tuple<int, int, bool>> checks;
  grid->OnCheckBoxClick = [&](TObject*, int col, int row, bool state) { checks.emplace_back(col, row, state); };
  Goto(2, 3);
  Press(Qt::Key_Space);
  bool checked = false;
  EXPECT_TRUE(grid->GetCheckBoxState(1, 2, checked) && checked);
  EXPECT_EQ(checks, (std::vector<std::tuple<int, int, bool>>{{1, 2, true}}));
  EXPECT_TRUE(grid->GetRowModified(2)) << "the box's row changed";
  EXPECT_FALSE(grid->GetRowModified(3));

  TStringList items;
  items.Add("one");
  items.Add("two");
  grid->AddRadio(3, 4, 0, -1, &items);
  grid->SetCells(3, 4, "one");
  grid->MergeCells(3, 4, 1, 3);
  std::vector<std::vector<int>> radio;
  grid->OnRadioClick = [&](TObject*, int col, int row, int index) { radio.push_back({col, row, index}); };
  Goto(3, 6);
  Press(Qt::Key_Space);
  EXPECT_EQ(grid->GetCellEx(3, 4), "two");
  EXPECT_EQ(grid->Cells(3, 6), "3:6");
  EXPECT_EQ(radio, (std::vector<std::vector<int>>{{3, 4, 1}}));
}

TEST_F(KeysTest, HomeAndEndByRowStopBeforeTheFooter) {
  grid->Navigation()->HomeEndKey = heFirstLastRow;
  Goto(3, 4);
  Press(Qt::Key_End);
  EXPECT_EQ(Current(), (TGridCoord{3, 7}));
  Press(Qt::Key_Home);
  EXPECT_EQ(Current(), (TGridCoord{3, 1}));
  grid->FloatingFooter()->SetVisible(true);
  Press(Qt::Key_End);
  EXPECT_EQ(grid->Row(), 6);
  grid->FloatingFooter()->SetVisible(false);
  grid->SetFixedFooters(2);
  Goto(3, 1);
  Press(Qt::Key_End);
  EXPECT_EQ(grid->Row(), 5);
  // Every row fits: the view never scrolls into the fixed row.
  EXPECT_EQ(grid->TopRow(), 1);
}

// Shift with Home or End by row selects the rows passed over, every body
// column of them: a shown fixed right column cannot be selected, and the
// selection stayed on the row reached.
TEST_F(KeysTest, ShiftHomeAndEndByRowSelectTheRowsPassedOver) {
  grid->Navigation()->HomeEndKey = heFirstLastRow;
  const struct {
    const char* name;
    int fixedRight;
    bool hideLast;
    int lastBodyCol;
  } cases[] = {
      {"no fixed right column", 0, false, 4},
      {"a fixed right column", 1, false, 3},
      {"two fixed right columns, one hidden", 2, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid->UnHideColumnsAll();
    grid->SetFixedRightCols(c.fixedRight);
    if (c.hideLast) grid->HideColumn(4);
    Goto(2, 4);
    Press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 4, c.lastBodyCol, 7}));
    Goto(2, 4);
    Press(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, c.lastBodyCol, 4}));
  }
  // Without fixed columns the rows begin beside the node column.
  grid->UnHideColumnsAll();
  grid->SetFixedRightCols(0);
  grid->SetFixedCols(0);
  grid->AddNode(1, 2);
  Goto(2, 4);
  Press(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 4, 4, 7}));
}

// Ctrl+End stops on the last row before the footer rows.
TEST_F(KeysTest, CtrlEndStopsBeforeTheFooterRows) {
  const struct {
    const char* footers;
    std::function<void()> show;
    int lastBodyRow;
  } cases[] = {
      {"two fixed footer rows", [&] { grid->SetFixedFooters(2); }, 5},
      {"the floating footer's row", [&] { grid->FloatingFooter()->SetVisible(true); }, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.footers);
    c.show();
    Goto(3, 2);
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current(), (TGridCoord{3, c.lastBodyRow}));
    Goto(3, 2);
    Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{3, 2, 3, c.lastBodyRow}));
    grid->FloatingFooter()->SetVisible(false);
    grid->SetFixedFooters(0);
  }
}

// Paging down ends on the last row before the footer rows, End on the last
// column before a fixed right column and Home on the first column after the
// node column, where the framework's own move would be refused and the key
// do nothing.
TEST_F(KeysTest, PageDownHomeAndEndStopAtTheEdgesOfTheBody) {
  grid->SetRowCount(40);
  const struct {
    const char* footers;
    std::function<void()> show;
    int lastBodyRow;
  } cases[] = {
      {"two fixed footer rows", [&] { grid->SetFixedFooters(2); }, 37},
      {"the floating footer's row", [&] { grid->FloatingFooter()->SetVisible(true); }, 38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.footers);
    c.show();
    Goto(3, 2);
    for (int page = 0; page < 5; ++page) Press(Qt::Key_PageDown);
    EXPECT_EQ(Current(), (TGridCoord{3, c.lastBodyRow}));
    grid->FloatingFooter()->SetVisible(false);
    grid->SetFixedFooters(0);
  }
  grid->SetFixedRightCols(1);
  Goto(1, 3);
  Press(Qt::Key_End);
  EXPECT_EQ(Current(), (TGridCoord{3, 3}));
  grid->SetOptions(grid->Options() | goRangeSelect);
  Goto(1, 3);
  Press(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 3, 3, 3}));
  grid->SetFixedCols(0);
  grid->AddNode(1, 2);
  Goto(3, 5);
  Press(Qt::Key_Home);
  EXPECT_EQ(Current(), (TGridCoord{1, 5}));
}

// Under the search bar a page is the rows in sight: no row is passed over
// without having been shown.
TEST_F(KeysTest, PagesTurnOverTheRowsInSightAboveTheSearchBar) {
  grid->SetRowCount(60);
  grid->SearchFooter()->SetVisible(true);
  harness::ProcessEvents();
  const auto inSight = [&](int row) {
    const TRect r = grid->CellRect(1, row);
    return !r.IsEmpty() && r.Bottom <= grid->ClientHeight() - grid->SearchPanelHeight();
  };
  const auto lastInSight = [&] {
    int row = grid->TopRow();
    while (inSight(row + 1)) ++row;
    return row;
  };
  Goto(2, 1);
  for (int page = 0; page < 3; ++page) {
    const int shown = lastInSight();
    Press(Qt::Key_PageDown);
    EXPECT_LE(grid->TopRow(), shown + 1) << "page " << page;
    EXPECT_TRUE(inSight(grid->Row())) << "page " << page;
  }
  for (int page = 0; page < 3; ++page) {
    const int top = grid->TopRow();
    Press(Qt::Key_PageUp);
    EXPECT_GE(lastInSight(), top - 1) << "page " << page;
    EXPECT_TRUE(inSight(grid->Row())) << "page " << page;
  }
}

TEST_F(KeysTest, EndWithRowSelectionNeverScrollsIntoTheFixedColumns) {
  grid->SetOptions(grid->Options() | goRowSelect);
  grid->SetFixedCols(2);
  Goto(2, 3);
  Press(Qt::Key_End);
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_GE(grid->LeftCol(), 2);
  Press(Qt::Key_Home);
  EXPECT_EQ(grid->Col(), 2);
  // End stops on the last data column, before a fixed right column, shown or hidden.
  grid->SetColCount(7);
  grid->SetFixedRightCols(1);
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "the fixed right column hidden" : "the fixed right column shown");
    if (hidden) grid->HideColumn(6);
    Goto(2, 3);
    Press(Qt::Key_End);
    EXPECT_EQ(Current(), (TGridCoord{5, 3}));
  }
}

TEST_F(KeysTest, ArrowsJumpOverFixedCells) {
  grid->Navigation()->SkipFixedCells = true;
  grid->OnIsFixedCell = [](TObject*, int row, int col, bool& fixed) { fixed = col == 2 || col == 3 || row == 5; };
  Goto(1, 2);
  Press(Qt::Key_Right);
  EXPECT_EQ(Current(), (TGridCoord{4, 2}));
  Goto(1, 4);
  Press(Qt::Key_Down);
  EXPECT_EQ(Current(), (TGridCoord{1, 6}));
  // Only fixed cells follow: the cell stays, and the key went to OnKeyDown.
  grid->OnIsFixedCell = [](TObject*, int, int col, bool& fixed) { fixed = col >= 2; };
  Goto(1, 2);
  keysSeen.clear();
  Press(Qt::Key_Right);
  EXPECT_EQ(Current(), (TGridCoord{1, 2}));
  EXPECT_EQ(keysSeen, std::vector<unsigned short>{VK_RIGHT});
}

// A merged area is left from its far side, and a jump that ends inside an
// area goes to its base cell; the arrows stuck on an area beside fixed cells.
TEST_F(KeysTest, ArrowsJumpOverFixedCellsBesideAMergedArea) {
  grid->Navigation()->SkipFixedCells = true;
  grid->OnIsFixedCell = [](TObject*, int row, int col, bool& fixed) { fixed = col == 3 || row == 4; };
  const struct {
    const char* name;
    int key;
    TGridCoord from, to;
  } cases[] = {
      {"right from a wide area", Qt::Key_Right, {1, 2}, {4, 2}},
      {"left into a wide area", Qt::Key_Left, {4, 2}, {1, 2}},
      {"down from a tall area", Qt::Key_Down, {5, 2}, {5, 5}},
      {"down into a wide area from its second column", Qt::Key_Down, {6, 3}, {5, 5}},
      {"up into a tall area", Qt::Key_Up, {5, 5}, {5, 2}},
  };
  for (const bool hiddenInFront : {false, true}) {
    SCOPED_TRACE(hiddenInFront ? "a column hidden in front" : "no column hidden in front");
    // The areas are made on stored columns; the hidden one is in front of them.
    const int hidden = hiddenInFront ? 1 : 0;
    grid->UnHideColumnsAll();
    grid->SplitAllCells();
    grid->SetColCount(7 + hidden);
    grid->MergeCells(1 + hidden, 2, 2, 1);
    grid->MergeCells(5 + hidden, 2, 1, 2);
    grid->MergeCells(5 + hidden, 5, 2, 1);
    if (hiddenInFront) grid->HideColumn(1);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Goto(c.from.X, c.from.Y);
      Press(c.key);
      EXPECT_EQ(Current(), c.to);
    }
  }
}

TEST_F(KeysTest, LeftAndRightCloseAndOpenANodeWhoseCellIsMergedBehindAHiddenColumn) {
  grid->AddNode(1, 3);
  grid->MergeCells(2, 1, 2, 1);
  grid->HideColumn(1);  // display column 1 is the merged real column 2
  Goto(1, 1);
  Press(Qt::Key_Left);
  EXPECT_TRUE(grid->GetNodeState(1));
  EXPECT_EQ(grid->RowCount(), 6);
  Goto(1, 1);
  Press(Qt::Key_Right);
  EXPECT_FALSE(grid->GetNodeState(1));
  EXPECT_EQ(grid->RowCount(), 8);
}

TEST_F(KeysTest, DownOnTheLastRowAppendsUnlessRefused) {
  grid->Navigation()->AppendOnArrowDown = true;
  std::vector<int> added;
  grid->OnAutoAddRow = [&](TObject*, int row) { added.push_back(row); };
  Goto(2, 7);
  Press(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(Current(), (TGridCoord{2, 8}));
  EXPECT_EQ(added, std::vector<int>{8});

  grid->OnCanAddRow = [](TObject*, bool& canAdd) { canAdd = false; };
  Press(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 9);
}

TEST_F(KeysTest, DownAboveAFixedFooterReportsTheNewLastNormalRow) {
  grid->Navigation()->AppendOnArrowDown = true;
  grid->SetFixedFooters(1);
  std::vector<int> added;
  grid->OnAutoAddRow = [&](TObject*, int row) { added.push_back(row); };
  Goto(2, 6);
  Press(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(Current(), (TGridCoord{2, 7}));
  EXPECT_EQ(added, std::vector<int>{7});
}

TEST_F(KeysTest, DownBeforeAFloatingFooterAppendsAboveIt) {
  grid->Navigation()->AppendOnArrowDown = true;
  grid->FloatingFooter()->SetVisible(true);
  grid->SetCells(1, 7, "total");
  Goto(1, 6);
  Press(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(grid->Row(), 7);
  EXPECT_EQ(grid->Cells(1, 7), "");
  EXPECT_EQ(grid->Cells(1, 8), "total");
}

// The footer row's calculations, look and controls go down with it: the
// footer goes on summing, over the appended row too, and the appended row is
// a plain one.
TEST_F(KeysTest, DownBeforeAFloatingFooterKeepsTheFootersCalculations) {
  grid->Navigation()->AppendOnArrowDown = true;
  grid->FloatingFooter()->SetVisible(true);
  for (int r = 1; r < 7; ++r) grid->SetCells(2, r, "1");
  grid->FloatingFooter()->SetColumnCalc(2, acSUM);
  grid->SetColors(2, 7, clYellow);
  TEdit control(&form);
  grid->SetCellControls(1, 7, &control);
  ASSERT_EQ(grid->Cells(2, 7), "6.00");
  Goto(1, 6);
  Press(Qt::Key_Down);
  ASSERT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(grid->FloatingFooter()->GetColumnCalc(2), acSUM);
  EXPECT_EQ(grid->GetColors(2, 8), clYellow);
  EXPECT_EQ(grid->GetColors(2, 7), clNone);
  EXPECT_EQ(grid->GetCellControls(1, 8), &control);
  EXPECT_EQ(control.Top(), grid->CellRect(1, 8).Top);
  grid->SetCellEx(2, 7, "4");
  grid->CellsChanged({2, 7, 2, 7});
  EXPECT_EQ(grid->Cells(2, 8), "10.00");
  EXPECT_EQ(grid->Cells(2, 7), "4");
}

TEST_F(KeysTest, DownBeforeAFloatingFooterKeepsTheFooterTextsOfEveryColumn) {
  grid->Navigation()->AppendOnArrowDown = true;
  grid->FloatingFooter()->SetVisible(true);
  grid->HideColumn(3);
  Goto(1, 6);
  Press(Qt::Key_Down);
  grid->UnHideColumnsAll();
  for (int c = 0; c < grid->ColCount(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(grid->Cells(c, 7), "");
    EXPECT_EQ(grid->Cells(c, 8), IntToStr(c) + ":7");
  }
}

// The column preview is drawn in a panel of its own: the grid's last row
// is a row of the body, which Down appends after and Delete leaves current.
TEST_F(KeysTest, UnderAColumnPreviewTheLastRowIsABodyRow) {
  grid->Navigation()->AppendOnArrowDown = true;
  grid->Navigation()->AllowDeleteRow = true;
  grid->FloatingFooter()->SetFooterStyle(fsColumnPreview);
  grid->FloatingFooter()->SetVisible(true);
  Goto(1, 6);
  Press(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 8);
  EXPECT_EQ(grid->Row(), 7);
  Press(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(grid->Row(), 8);
  EXPECT_EQ(grid->Cells(1, 7), "1:7");
  EXPECT_EQ(grid->Cells(1, 8), "");
  Goto(1, 7);
  Press(Qt::Key_Delete);
  EXPECT_EQ(grid->RowCount(), 8);
  EXPECT_EQ(grid->Row(), 7);
}

TEST_F(KeysTest, ClipboardShortCutsAskTheirEventFirst) {
  grid->Navigation()->AllowClipboardShortCuts = true;
  bool allow = true;
  int asked = 0;
  const TClipboardEvent ask = [&](TObject*, bool& a) {
    ++asked;
    a = allow;
  };
  grid->OnClipboardCopy = grid->OnClipboardCut = grid->OnClipboardPaste = ask;
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* cellAfter;
    const char* clipboardAfter;
  } cases[] = {
      {"Ctrl+C copies", Qt::Key_C, Qt::ControlModifier, "2:2", "2:2"},
      {"Ctrl+Insert copies", Qt::Key_Insert, Qt::ControlModifier, "2:2", "2:2"},
      {"Ctrl+X cuts", Qt::Key_X, Qt::ControlModifier, "", "2:2"},
      {"Shift+Delete cuts", Qt::Key_Delete, Qt::ShiftModifier, "", "2:2"},
      {"Ctrl+V pastes", Qt::Key_V, Qt::ControlModifier, "pasted", "pasted"},
      {"Shift+Insert pastes", Qt::Key_Insert, Qt::ShiftModifier, "pasted", "pasted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool allowed : {false, true}) {
      allow = allowed;
      grid->SetCells(2, 2, "2:2");
      services->SetClipboardText("pasted");
      Goto(2, 2);
      asked = 0;
      Press(c.key, c.modifiers);
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(grid->Cells(2, 2), allowed ? c.cellAfter : "2:2");
      EXPECT_EQ(services->clipboard, allowed ? c.clipboardAfter : "pasted");
    }
  }
}

TEST_F(KeysTest, InsertAddsARowBeforeOrAfterTheCurrentOne) {
  grid->Navigation()->AllowInsertRow = true;
  Goto(2, 3);
  Press(Qt::Key_Insert);
  EXPECT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(grid->Cells(2, 3), "");
  EXPECT_EQ(grid->Cells(2, 4), "2:3");

  grid->Navigation()->InsertPosition = pInsertAfter;
  Goto(2, 4);
  Press(Qt::Key_Insert);
  EXPECT_EQ(grid->RowCount(), 10);
  EXPECT_EQ(grid->Cells(2, 5), "");
  EXPECT_EQ(grid->Row(), 5);

  grid->OnCanInsertRow = [](TObject*, int, bool& can) { can = false; };
  Press(Qt::Key_Insert);
  EXPECT_EQ(grid->RowCount(), 10);
}

TEST_F(KeysTest, DeleteRemovesTheRowUnlessRefusedOrNoneIsLeft) {
  grid->Navigation()->AllowDeleteRow = true;
  std::vector<int> asked;
  bool allow = false;
  grid->OnCanDeleteRow = [&](TObject*, int row, bool& can) {
    asked.push_back(row);
    can = allow;
  };
  Goto(2, 3);
  Press(Qt::Key_Delete);
  EXPECT_EQ(grid->RowCount(), 8);
  allow = true;
  Press(Qt::Key_Delete);
  EXPECT_EQ(grid->RowCount(), 7);
  EXPECT_EQ(grid->Cells(2, 3), "2:4");
  EXPECT_EQ(asked, (std::vector<int>{3, 3}));

  // Only the fixed row and a footer row are left: nothing to delete, nothing asked.
  grid->SetRowCount(2);
  grid->SetFixedFooters(1);
  asked.clear();
  Press(Qt::Key_Delete);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(KeysTest, CtrlASelectsTheBodyOnlyWithRangeOrRowSelection) {
  grid->SetOptions(grid->Options() & ~goRangeSelect);
  Goto(2, 2);
  Press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 2, 2}));
  grid->SetOptions(grid->Options() | goRangeSelect);
  Press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 4, 7}));
}

// The fixed right columns are the last stored ones, and only those shown
// take a place on screen: with the fixed right column hidden, the last shown
// column holds data that the arrows, Tab, the mouse, Ctrl+A and the editor
// reach, as they do while the fixed right column is shown.
TEST_F(KeysTest, AHiddenFixedRightColumnLeavesTheLastDataColumnInReach) {
  grid->SetColCount(6);
  grid->SetFixedRightCols(1);
  grid->SetOptions(grid->Options() | goRangeSelect | goTabs);
  const int lastData = 4;
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "the fixed right column hidden" : "the fixed right column shown");
    if (hidden) grid->HideColumn(5);
    EXPECT_FALSE(grid->IsFixed(lastData, 2));
    Goto(lastData - 1, 2);
    Press(Qt::Key_Right);
    EXPECT_EQ(Current(), (TGridCoord{lastData, 2})) << "right arrow";
    Press(Qt::Key_Right);
    EXPECT_EQ(Current(), (TGridCoord{lastData, 2})) << "the arrow stops before a fixed right column";
    Press(Qt::Key_Tab);
    EXPECT_EQ(Current(), (TGridCoord{1, 3})) << "Tab from the row's end";
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Current(), (TGridCoord{lastData, 2})) << "Shift+Tab back to the row's end";
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, lastData, 7}));
    const TRect cell = grid->CellRect(lastData, 5);
    harness::ClickAt(grid, cell.Left + 5, cell.Top + 5);
    EXPECT_EQ(Current(), (TGridCoord{lastData, 5})) << "a click";
    TZurInplaceEdit* editor = OpenEditor(lastData, 3);
    ASSERT_NE(editor, nullptr);
    Retype(editor, hidden ? "after" : "before");
    harness::PressKey(editor, Qt::Key_Return);
    EXPECT_EQ(grid->Cells(lastData, 3), hidden ? "after" : "before");
  }
}

TEST_F(KeysTest, CtrlASelectsTheShownRowsWhenFlagsStayWithTheirRows) {
  grid->MouseActions()->SetDisjunctRowSelect(true);
  grid->MouseActions()->RowSelectPersistent = true;
  grid->SetOptions(grid->Options() | goRangeSelect);
  grid->HideRow(2);
  Press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(grid->GetRowSelect(2));
  for (int real : {1, 3, 7}) EXPECT_TRUE(grid->GetRowSelect(real)) << real;
  EXPECT_EQ(grid->GetRowSelectCount(), 6);
}

TEST_F(KeysTest, DisjunctRowSelectionFollowsTheArrowsAndSpace) {
  grid->MouseActions()->SetDisjunctRowSelect(true);
  grid->SetOptions(grid->Options() & ~goEditing);
  Goto(1, 2);
  Press(Qt::Key_Down);
  EXPECT_FALSE(grid->GetRowSelect(2));
  EXPECT_TRUE(grid->GetRowSelect(3));
  Press(Qt::Key_Space);
  EXPECT_FALSE(grid->GetRowSelect(3));
}

TEST_F(KeysTest, SelectionChangesAreReportedOnce) {
  std::vector<TGridRect> changes;
  grid->OnSelectionChanged = [&](TObject*, int l, int t, int r, int b) { changes.push_back({l, t, r, b}); };
  Goto(1, 1);
  changes.clear();
  Press(Qt::Key_Down);
  EXPECT_EQ(changes, (std::vector<TGridRect>{{1, 2, 1, 2}}));
}

TEST_F(KeysTest, TabOverAGridWithoutTabStopsEnds) {
  grid->SetOptions((grid->Options() | goTabs) & ~goEditing);
  Goto(2, 2);
  grid->OnIsFixedCell = [](TObject*, int, int, bool& fixed) { fixed = true; };
  Press(Qt::Key_Tab);
  EXPECT_EQ(Current(), (TGridCoord{2, 2}));
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(Current(), (TGridCoord{2, 2}));
  grid->OnIsFixedCell = nullptr;
  Press(Qt::Key_Tab);
  EXPECT_EQ(Current(), (TGridCoord{3, 2}));
}

TEST_F(KeysTest, WithAlwaysEditTheEditorReopensAfterAnArrow) {
  grid->Navigation()->AlwaysEdit = true;
  Goto(2, 2);
  Press(Qt::Key_Down);
  EXPECT_EQ(Current(), (TGridCoord{2, 3}));
  EXPECT_TRUE(grid->EditorMode());
}

// The lookup text is typed letter by letter; a navigation key and the
// grid timer (four ticks) start it afresh.
// With a column hidden, a shown column's cell decides whether it takes the
// text editor, not the hidden cell at the same index.
TEST_F(KeysTest, TheEditorOpensOverTheShownCellWhileAColumnBeforeItIsHidden) {
  grid->AddCheckBox(2, 3, false, false);
  grid->HideColumn(1);
  Goto(2, 3);
  grid->ShowInplaceEdit();
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->Text(), "3:3");
  grid->HideInplaceEdit();
  Goto(1, 3);
  grid->ShowInplaceEdit();
  EXPECT_FALSE(grid->EditorMode());
}

// A typed character opens the editor with it in place of the text; a
// Backspace opens it emptied, and Escape brings the text back.
TEST_F(KeysTest, TypingOrBackspaceOnACellOpensTheEditorOnWhatWasTyped) {
  struct Case {
    std::function<void()> type;
    const char* editorText;
  };
  const Case cases[] = {{[this] { harness::TypeText(grid, "x"); }, "x"},
                        {[this] { Press(Qt::Key_Backspace); }, ""}};
  for (const Case& c : cases) {
    Goto(2, 2);
    c.type();
    TZurInplaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr) << c.editorText;
    EXPECT_EQ(editor->Text(), c.editorText);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(2, 2), "2:2");
  }
}

TEST_F(KeysTest, EscapeReachingTheGridPutsBackTheTextTheEditorOpenedOn) {
  ASSERT_NE(OpenEditor(2, 2), nullptr);
  grid->SetCells(2, 2, "changed meanwhile");
  grid->Perform(WM_CHAR, VK_ESCAPE, 0);
  EXPECT_EQ(grid->Cells(2, 2), "2:2");
}

TEST_F(KeysTest, LookupTextEndsOnNavigationKeysAndAfterFourTicks) {
  grid->SetOptions(grid->Options() & ~goEditing);
  grid->Navigation()->AutoGotoWhenSorted = true;
  grid->Navigation()->AutoGotoIncremental = true;
  const char* names[] = {"ab", "b", "ba", "c", "ca", "d", "da"};
  for (int r = 1; r < 8; ++r) grid->SetCells(1, r, names[r - 1]);
  auto typeTwo = [&](const std::function<void()>& between) {
    Goto(1, 7);
    Press(Qt::Key_Left);
    harness::TypeText(grid, "b");
    between();
    harness::TypeText(grid, "a");
    return grid->Row();
  };
  EXPECT_EQ(typeTwo([] {}), 3);
  EXPECT_EQ(typeTwo([&] { Press(Qt::Key_Left); }), 1);
  EXPECT_EQ(typeTwo([&] {
              for (int i = 0; i < 4; ++i) grid->Perform(WM_TIMER, 111);
            }),
            1);
  EXPECT_EQ(typeTwo([&] {
              for (int i = 0; i < 3; ++i) grid->Perform(WM_TIMER, 111);
            }),
            3);
}

}  // namespace
