// The base grid: cell properties, merged cells, keys across merged areas and
// the undo/redo component.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "framework/forms.h"
#include "framework/testing/harness.h"
#include "grid/basegrid.h"
#include "gridutil/zgutil.h"

namespace {

// A grid that shows real column c at display column c - 1, as one with a
// hidden column before it would.
class ShiftedGrid : public TBaseGrid {
 public:
  using TBaseGrid::TBaseGrid;
  int DisplColIndex(int col) const override { return col - 1; }
  int RealColIndex(int col) const override { return col + 1; }
};

class BaseGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = new TBaseGrid(&form);
    grid->SetParent(&form);
    grid->SetColCount(8);
    grid->SetRowCount(10);
    grid->SetBounds(0, 0, 600, 300);
  }
  TForm form{nullptr};
  TBaseGrid* grid = nullptr;
};

TEST_F(BaseGridTest, MergeSetsSpansAndQueriesMapToTheBaseCell) {
  grid->MergeCells(1, 1, 3, 2);
  EXPECT_EQ(grid->CellSpan(1, 1), (TPoint{2, 1}));
  EXPECT_EQ(grid->CellSpan(3, 2), (TPoint{2, 1}));
  EXPECT_EQ(grid->BaseCell(3, 2), (TPoint{1, 1}));
  EXPECT_EQ(grid->CellExt(2, 1), (TPoint{1, 1}));
  EXPECT_EQ(grid->FullCell(3, 2), (TRect{1, 1, 3, 2}));
  EXPECT_TRUE(grid->IsMergedCell(2, 2));
  EXPECT_FALSE(grid->IsBaseCell(2, 2));
  EXPECT_EQ(grid->CellRect(2, 2), grid->CellRect(1, 1));
  EXPECT_EQ(grid->CellRect(1, 1).Width(), 3 * grid->DefaultColWidth());

  grid->SetCellEx(3, 2, "area");
  EXPECT_EQ(grid->GetCellEx(2, 1), "area");
  EXPECT_EQ(grid->GetGridCell(1, 1), "area");
  EXPECT_EQ(grid->GetGridCell(3, 2), "");

  grid->SplitCells(2, 2);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) {
      EXPECT_TRUE(grid->HasCellProperties(c, r));
      EXPECT_EQ(grid->CellSpan(c, r), (TPoint{0, 0}));
      EXPECT_TRUE(grid->IsBaseCell(c, r));
    }
}

TEST_F(BaseGridTest, SingleCellMergeAndQueriesCreateNoProperties) {
  EXPECT_EQ(grid->CellSpan(4, 4), (TPoint{0, 0}));
  EXPECT_FALSE(grid->IsMergedCell(4, 4));
  EXPECT_EQ(grid->BaseCell(4, 4), (TPoint{4, 4}));
  EXPECT_FALSE(grid->HasCellProperties(4, 4));
  grid->MergeCells(4, 4, 1, 1);
  EXPECT_TRUE(grid->HasCellProperties(4, 4));
  EXPECT_FALSE(grid->IsMergedCell(4, 4));
  EXPECT_TRUE(grid->IsBaseCell(4, 4));
}

TEST_F(BaseGridTest, MergePastTheEdgeIsClippedAndOutsideIsRefused) {
  grid->MergeCells(6, 8, 5, 5);
  EXPECT_EQ(grid->CellSpan(6, 8), (TPoint{1, 1}));
  EXPECT_EQ(grid->BaseCell(7, 9), (TPoint{6, 8}));
  EXPECT_FALSE(grid->CellRect(7, 9).IsEmpty());
  EXPECT_THROW(grid->MergeCells(8, 0, 2, 2), EDurUzavError);
  EXPECT_THROW(grid->MergeCells(-1, 0, 2, 2), EDurUzavError);
  EXPECT_THROW(grid->MergeCells(1, 10, 2, 2), EDurUzavError);
  grid->SplitCells(7, 9);
  EXPECT_EQ(grid->CellSpan(6, 8), (TPoint{0, 0}));
}

// An area of no cells (a count of 0 or below) merges nothing, wherever it
// lies, and leaves no cell properties behind.
TEST_F(BaseGridTest, MergingAnEmptyAreaDoesNothing) {
  for (const auto& [col, row, cols, rows] : {std::tuple{1, 1, 0, 2}, std::tuple{1, 1, 2, 0}, std::tuple{1, 1, -3, -1},
                                             std::tuple{-1, 40, 0, 0}}) {
    EXPECT_NO_THROW(grid->MergeCells(col, row, cols, rows)) << col << "," << row << " " << cols << "x" << rows;
  }
  EXPECT_FALSE(grid->HasCellProperties(1, 1));
  EXPECT_FALSE(grid->HasCellProperties(2, 1));
}

TEST_F(BaseGridTest, NewPropertiesTakeTheGridDefaultsAndAssignSkipsColorTo) {
  grid->SetColor(0x123456);
  TCellProperties* p = grid->GetCellProperties(2, 2);
  EXPECT_EQ(p->BrushColor(), 0x123456);
  EXPECT_EQ(p->BrushColorTo(), clNone);
  EXPECT_EQ(p->FontName, grid->Font()->Name());
  EXPECT_EQ(p->Editor, edNormal);
  TCellProperties other(grid, 5, 5);
  other.SetBrushColorTo(clRed);
  other.ReadOnly = true;
  other.CellSpanX = 3;
  p->Assign(&other);
  EXPECT_TRUE(p->ReadOnly);
  EXPECT_EQ(p->CellSpanX, 3);
  EXPECT_EQ(p->BrushColorTo(), clNone);
  EXPECT_EQ(p->BrushColor(), clNone);
}

TEST_F(BaseGridTest, SharedPropertiesAreFreedOnceWhenCleared) {
  grid->GetCellProperties(1, 2)->ReadOnly = true;
  grid->SetCellEx(1, 2, "row two");
  grid->CopyRows(5, 2);
  EXPECT_EQ(grid->GetGridObject(1, 5), grid->GetGridObject(1, 2));
  EXPECT_EQ(grid->GetCellEx(1, 5), "row two");
  grid->ClearPropCell(1, 2);  // still held by (1, 5)
  EXPECT_TRUE(static_cast<TCellProperties*>(grid->GetGridObject(1, 5))->ReadOnly);
  grid->CopyRows(6, 5);
  grid->ClearProps();
  EXPECT_FALSE(grid->HasCellProperties(1, 5));
  grid->GetCellProperties(7, 9);
  grid->SetRowCount(5);  // the dropped cell's properties go with it
  grid->SetRowCount(10);
  EXPECT_FALSE(grid->HasCellProperties(7, 9));
}

// The cell owns its graphic: a new one frees the one it replaces, and
// storing the same one again keeps it.
TEST_F(BaseGridTest, ANewGraphicObjectFreesTheOneItReplaces) {
  struct CountedGraphic : TObject {
    explicit CountedGraphic(int& freed) : freed(freed) {}
    ~CountedGraphic() override { ++freed; }
    int& freed;
  };
  int freed = 0;
  auto* first = new CountedGraphic(freed);
  grid->SetGraphicObjectEx(2, 3, first);
  grid->SetGraphicObjectEx(2, 3, first);
  EXPECT_EQ(freed, 0);
  grid->SetGraphicObjectEx(2, 3, new CountedGraphic(freed));
  EXPECT_EQ(freed, 1);
  grid->SetGraphicObjectEx(2, 3, nullptr);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(grid->GetGraphicObjectEx(2, 3), nullptr);
}

// A copy over a cell frees the properties the cell held once no other cell
// holds them: the graphic they own goes with them.
TEST_F(BaseGridTest, CopiesFreeThePropertiesTheyReplaceOnceNoCellHoldsThem) {
  struct CountedGraphic : TObject {
    explicit CountedGraphic(int& freed) : freed(freed) {}
    ~CountedGraphic() override { ++freed; }
    int& freed;
  };
  int freed = 0;
  const auto ownProperties = [&](int col, int row) { grid->SetGraphicObjectEx(col, row, new CountedGraphic(freed)); };

  ownProperties(1, 5);
  grid->CopyRows(5, 2);
  EXPECT_EQ(freed, 1);
  ownProperties(4, 3);
  grid->CopyCols(4, 6);
  EXPECT_EQ(freed, 2);

  ownProperties(1, 5);
  grid->CopyRows(6, 5);  // (1, 6) shares them
  grid->CopyRows(5, 2);
  EXPECT_EQ(freed, 2);
  grid->CopyCols(1, 2);  // over the last holder
  EXPECT_EQ(freed, 3);
  // Copying a cell's own properties over themselves keeps them.
  ownProperties(3, 4);
  grid->CopyRows(7, 4);
  grid->CopyRows(7, 4);
  grid->CopyCols(3, 3);
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(grid->GetGridObject(3, 7), grid->GetGridObject(3, 4));
  grid->ClearProps();  // freed once, before the count goes
  EXPECT_EQ(freed, 4);
}

// A copy writes the target row only, each column's stored text into its own
// cell, also where a merge covers the target; what the display hooks make of
// a text is never stored.
TEST_F(BaseGridTest, CopiedRowTextsStayInTheTargetRowUnderAMerge) {
  grid->OnGetDisplText = [](TObject*, int, int, AnsiString& v) { v = "<" + v + ">"; };
  grid->OnGetDisplWideText = [](TObject*, int, int, WideString&) {};
  grid->SetDisplRowLimit(grid->RowCount());
  grid->MergeCells(1, 1, 1, 2);  // from the row above down over row 2
  grid->SetCellEx(1, 1, "above");
  grid->MergeCells(3, 2, 2, 1);  // across columns 3 and 4 of row 2
  for (int c = 1; c <= 4; ++c) grid->SetCellEx(c, 5, "src" + IntToStr(c));
  grid->CopyRows(2, 5);
  EXPECT_EQ(grid->GetGridCell(1, 1), "above");
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(grid->GetGridCell(c, 2), "src" + IntToStr(c)) << "column " << c;
}

TEST_F(BaseGridTest, ObjectsLiveInTheCellProperties) {
  TObject user;
  grid->SetObjectEx(3, 3, &user);
  EXPECT_EQ(grid->GetObjectEx(3, 3), &user);
  EXPECT_EQ(grid->GetObjectEx(3, 4), nullptr);
  EXPECT_FALSE(grid->HasCellProperties(3, 4));
}

TEST_F(BaseGridTest, DisplayHooksApplyBelowTheDisplayRowLimitOnly) {
  grid->OnGetDisplText = [](TObject*, int, int, AnsiString& v) { v = "<" + v + ">"; };
  grid->SetCellEx(1, 1, "raw");
  EXPECT_EQ(grid->GetCellEx(1, 1), "raw");
  grid->SetDisplRowLimit(grid->RowCount());
  EXPECT_EQ(grid->GetCellEx(1, 1), "<raw>");

  // The wide hook is handed a Unicode cell's own text, not its stored form.
  grid->OnGetDisplText = nullptr;
  grid->OnGetDisplWideText = [](TObject*, int, int, WideString& v) { v += u'!'; };
  grid->SetCellEx(2, 1, EncodeWideStr(u"\u0416x"));
  EXPECT_EQ(DecodeWideStr(grid->GetCellEx(2, 1)), u"\u0416x!");
  EXPECT_EQ(DecodeWideStr(grid->GetCellEx(1, 1)), u"raw!");
}

TEST_F(BaseGridTest, ArrowKeysLeaveAMergedAreaToTheNextCell) {
  grid->MergeCells(2, 1, 3, 1);  // columns 2..4 of row 1
  grid->MergeCells(1, 3, 1, 3);  // rows 3..5 of column 1
  struct Case {
    const char* name;
    TGridCoord from;
    unsigned short key;
    TGridCoord to;
  };
  const Case cases[] = {
      {"left from a covered cell", {4, 1}, VK_LEFT, {1, 1}},
      {"left from the base cell", {2, 1}, VK_LEFT, {1, 1}},
      {"right from the base cell", {2, 1}, VK_RIGHT, {5, 1}},
      {"up from a covered cell", {1, 5}, VK_UP, {1, 2}},
      {"down from the base cell", {1, 3}, VK_DOWN, {1, 6}},
      {"into an area lands on its base", {1, 1}, VK_RIGHT, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetCol(c.from.X);
    grid->SetRow(c.from.Y);
    grid->Perform(WM_KEYDOWN, c.key);
    EXPECT_EQ(grid->Col(), c.to.X);
    EXPECT_EQ(grid->Row(), c.to.Y);
  }
}

// Real columns 3..5 of row 1 show at display columns 2..4.
TEST_F(BaseGridTest, ArrowKeysFindAMergeBehindAHiddenColumnWhereItIsStored) {
  auto* shifted = new ShiftedGrid(&form);
  shifted->SetParent(&form);
  shifted->SetColCount(8);
  shifted->SetBounds(0, 0, 600, 300);
  shifted->MergeCells(3, 1, 3, 1);
  struct Case {
    const char* name;
    int from;
    unsigned short key;
    int to;
  };
  const Case cases[] = {
      {"left from a covered cell", 4, VK_LEFT, 1},
      {"right from the base cell", 2, VK_RIGHT, 5},
      {"right into the area lands on its base", 1, VK_RIGHT, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shifted->SetCol(c.from);
    shifted->SetRow(1);
    shifted->Perform(WM_KEYDOWN, c.key);
    EXPECT_EQ(shifted->Col(), c.to);
  }
  shifted->SetCol(3);
  shifted->SelectBaseCell();
  EXPECT_EQ(shifted->Col(), 2);
  // With the current cell on the base, every shown cell of the area counts
  // as selected, and the cell after it does not.
  for (int col : {3, 4}) EXPECT_TRUE(shifted->IsSelected(col, 1)) << col;
  EXPECT_FALSE(shifted->IsSelected(5, 1));
}

TEST_F(BaseGridTest, FooterOverTheLastRowStopsPageDownAndIsToldOfWrites) {
  class FooterGrid : public TBaseGrid {
   public:
    using TBaseGrid::TBaseGrid;
    int updates = 0;
    void FloatFooterUpdate() override { ++updates; }
  };
  auto* footed = new FooterGrid(&form);
  footed->SetParent(&form);
  footed->SetRowCount(6);
  footed->SetBounds(0, 0, 400, 400);  // every row visible
  footed->SetLastRowFooter(true);
  footed->Perform(WM_KEYDOWN, VK_NEXT);
  EXPECT_EQ(footed->Row(), 4);
  footed->SetCellEx(1, 4, "body");
  EXPECT_EQ(footed->updates, 0);
  footed->SetCellEx(1, 5, "total");
  EXPECT_EQ(footed->updates, 1);
}

// A grid that keeps the rectangle each cell's contents were given; the
// cells it names fixed paint as fixed, as a descendant's footer cells do.
class ContentsGrid : public TBaseGrid {
 public:
  using TBaseGrid::TBaseGrid;
  bool IsFixed(int col, int row) override { return fixedCells.count({col, row}) > 0; }
  std::set<std::pair<int, int>> fixedCells;
  std::map<std::pair<int, int>, TRect> contents;
  int drawn = 0;

 protected:
  void DrawGridCell(TCanvas* canvas, int col, int row, TRect& rect, TGridDrawState state) override {
    contents[{col, row}] = rect;
    ++drawn;
    TBaseGrid::DrawGridCell(canvas, col, row, rect, state);
  }
};

TEST_F(BaseGridTest, WideGridLinesLieInsideTheCellAndTheContentsShrinkByTheirWidth) {
  auto* lined = new ContentsGrid(&form);
  lined->SetParent(&form);
  lined->SetBounds(0, 0, 400, 300);
  lined->SetOptions(goVertLine | goHorzLine | goFixedVertLine | goFixedHorzLine);
  lined->SetGridLineColor(clRed);
  lined->SetGridLineWidth(3);
  lined->fixedCells = {{4, 2}};
  lined->Repaint();
  const QImage& image = lined->BackingImage();
  const TRect r = lined->CellRect(2, 2);
  const int midX = (r.Left + r.Right) / 2, midY = (r.Top + r.Bottom) / 2;
  // The bottom and right lines: 3 pixels wide, centred 2 pixels in.
  for (int d = 1; d <= 3; ++d) {
    EXPECT_EQ(harness::PixelAt(image, midX, r.Bottom - d), clRed) << d;
    EXPECT_EQ(harness::PixelAt(image, r.Right - d, midY), clRed) << d;
  }
  EXPECT_NE(harness::PixelAt(image, midX, r.Bottom - 4), clRed);
  EXPECT_NE(harness::PixelAt(image, r.Right - 4, midY), clRed);
  const TRect inner = lined->contents.at({2, 2});
  EXPECT_EQ(inner, (TRect{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3}));
  // A fixed cell keeps its own one-pixel grey line and shrinks by 1: a cell
  // of the fixed column or row, and one the grid names fixed.
  for (const auto& [col, row] : {std::pair{0, 2}, std::pair{3, 0}, std::pair{4, 2}}) {
    const TRect f = lined->CellRect(col, row);
    EXPECT_EQ(harness::PixelAt(image, (f.Left + f.Right) / 2, f.Bottom - 1), 0x808080) << col << "," << row;
    EXPECT_EQ(harness::PixelAt(image, f.Right - 1, (f.Top + f.Bottom) / 2), 0x808080) << col << "," << row;
    EXPECT_EQ(lined->contents.at({col, row}), (TRect{f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1}))
        << col << "," << row;
  }
}

TEST_F(BaseGridTest, AMergedAreaIsDrawnOnceWhenOnlyACoveredCellIsRepainted) {
  auto* merged = new ContentsGrid(&form);
  merged->SetParent(&form);
  merged->SetBounds(0, 0, 400, 300);
  merged->MergeCells(1, 1, 2, 2);
  merged->SetCellEx(1, 1, "area");
  merged->Repaint();
  merged->contents.clear();
  merged->drawn = 0;
  // Only the bottom-right covered cell is out of date.
  merged->InvalidateRect(merged->TStringGrid::CellRect(2, 2));
  merged->Update();
  ASSERT_EQ(merged->contents.count({1, 1}), 1u);
  EXPECT_EQ(merged->contents.count({2, 2}), 0u);
  const TRect area = merged->CellRect(1, 1);
  EXPECT_EQ(merged->contents.at({1, 1}), (TRect{area.Left + 1, area.Top + 1, area.Right - 1, area.Bottom - 1}));
  EXPECT_EQ(merged->drawn, 1);
}

// The base grid's own drawing shows what the wide display hook gives, not
// its stored encoding.
TEST_F(BaseGridTest, TheCellDrawsTheTextTheWideHookGives) {
  grid->SetGridCell(3, 3, "WWWW");
  grid->SetGridCell(4, 3, "WWWW");
  auto ink = [&](int col) {
    grid->Repaint();
    const TRect r = grid->CellRect(col, 3);
    const TColor ground = harness::PixelAt(grid->BackingImage(), r.Left + 2, r.Top + 2);
    int count = 0;
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 2; ++x) count += harness::PixelAt(grid->BackingImage(), x, y) != ground;
    return count;
  };
  const int plain = ink(3);
  ASSERT_GT(plain, 0);
  grid->OnGetDisplWideText = [](TObject*, int col, int, WideString& v) {
    if (col == 4) v.clear();
  };
  grid->SetDisplRowLimit(grid->RowCount());
  EXPECT_EQ(ink(3), plain);
  EXPECT_EQ(ink(4), 0);
}

// A merge stored behind a hidden column is drawn where its columns show:
// real columns 2..3 at display columns 1..2.
class ShiftedContentsGrid : public ContentsGrid {
 public:
  using ContentsGrid::ContentsGrid;
  int DisplColIndex(int col) const override { return col - 1; }
  int RealColIndex(int col) const override { return col + 1; }
};

TEST_F(BaseGridTest, AMergeBehindAHiddenColumnIsDrawnWhereItsColumnsShow) {
  auto* shifted = new ShiftedContentsGrid(&form);
  shifted->SetParent(&form);
  shifted->SetBounds(0, 0, 400, 300);
  shifted->MergeCells(2, 1, 2, 2);
  const TRect first = shifted->TStringGrid::CellRect(1, 1), last = shifted->TStringGrid::CellRect(2, 2);
  const TRect area{first.Left, first.Top, last.Right, last.Bottom};
  for (int col : {1, 2}) EXPECT_EQ(shifted->CellRect(col, 2), area) << col;
  EXPECT_EQ(shifted->CellRect(3, 1), shifted->TStringGrid::CellRect(3, 1));
  shifted->Repaint();
  EXPECT_EQ(shifted->contents.count({2, 1}), 0u);
  EXPECT_EQ(shifted->contents.at({1, 1}), (TRect{area.Left + 1, area.Top + 1, area.Right - 1, area.Bottom - 1}));
}

// The node column, stored column 0, draws no bottom line; with it hidden
// the column that shows first draws its own.
TEST_F(BaseGridTest, OnlyTheStoredNodeColumnGoesWithoutABottomLine) {
  struct NodesGrid : ContentsGrid {
    NodesGrid(TComponent* owner, int hidden) : ContentsGrid(owner), hidden_(hidden) {}
    bool HasNodes() override { return true; }
    int DisplColIndex(int col) const override { return col - hidden_; }
    int RealColIndex(int col) const override { return col + hidden_; }
    int hidden_;
  };
  for (const int hidden : {0, 1}) {
    auto* nodes = new NodesGrid(&form, hidden);
    nodes->SetParent(&form);
    nodes->SetBounds(0, 0, 400, 300);
    nodes->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
    nodes->Repaint();
    const TRect r = nodes->CellRect(0, 2);
    const bool line = harness::PixelAt(nodes->BackingImage(), (r.Left + r.Right) / 2, r.Bottom - 1) == 0x808080;
    EXPECT_EQ(line, hidden == 1) << "stored column 0 hidden: " << hidden;
    delete nodes;
  }
}

// The text a shown cell draws is its real column's.
TEST_F(BaseGridTest, AShownCellDrawsTheTextOfItsRealColumn) {
  auto* shifted = new ShiftedContentsGrid(&form);
  shifted->SetParent(&form);
  shifted->SetBounds(0, 0, 400, 300);
  shifted->SetGridCell(4, 3, "WWWW");
  shifted->Repaint();
  auto ink = [&](int col) {
    const TRect r = shifted->CellRect(col, 3);
    const TColor ground = harness::PixelAt(shifted->BackingImage(), r.Left + 2, r.Top + 2);
    int count = 0;
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 2; ++x) count += harness::PixelAt(shifted->BackingImage(), x, y) != ground;
    return count;
  };
  EXPECT_GT(ink(3), 0);
  EXPECT_EQ(ink(4), 0);
}

TEST(UndoRedo, UndoAndRedoWalkTheRegisteredChanges) {
  TForm form(nullptr);
  auto* grid = new ShiftedGrid(&form);
  grid->SetColCount(8);
  auto* undo = new TDurUzavUndoRedo(&form);
  grid->SetUndoRedo(undo);
  EXPECT_EQ(undo->Grid(), grid);

  auto change = [&](int col, int row, const AnsiString& value) {
    undo->RegisterChange(col, row, grid->GetCellEx(col, row), value);
    grid->SetCellEx(col, row, value);
  };
  change(3, 2, "a");
  change(3, 2, "b");
  change(5, 4, "c");
  undo->Undo();
  EXPECT_EQ(grid->GetCellEx(5, 4), "");
  EXPECT_EQ(grid->Col(), 4);  // displayed place of column 5
  EXPECT_EQ(grid->Row(), 4);
  undo->Undo();
  EXPECT_EQ(grid->GetCellEx(3, 2), "a");
  grid->SetCol(1);
  undo->Redo();
  EXPECT_EQ(grid->GetCellEx(3, 2), "b");
  EXPECT_EQ(grid->Col(), 2);  // mapped like Undo
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_TRUE(undo->CanRedo());

  undo->Reset();
  EXPECT_FALSE(undo->CanUndo());
  EXPECT_FALSE(undo->CanRedo());
  undo->Undo();
  undo->Redo();
  EXPECT_EQ(grid->GetCellEx(3, 2), "b");
  change(1, 1, "d");
  EXPECT_EQ(undo->Position(), 1);
}

TEST(UndoRedo, MaxLevelKeepsTheNewestAndNoGridChangesNothing) {
  TForm form(nullptr);
  auto* grid = new TBaseGrid(&form);
  auto* undo = new TDurUzavUndoRedo(&form);
  undo->SetMaxLevel(2);
  undo->RegisterChange(1, 1, "", "x");
  undo->Undo();  // no grid yet
  EXPECT_EQ(undo->Position(), 1);
  grid->SetUndoRedo(undo);
  for (const char* v : {"1", "2", "3"}) {
    undo->RegisterChange(1, 1, grid->GetCellEx(1, 1), v);
    grid->SetCellEx(1, 1, v);
  }
  EXPECT_EQ(undo->ItemCount(), 2);
  // The oldest change left the list; the others moved up in it.
  const TUndoRedoCollection& changes = undo->Changes();
  ASSERT_EQ(changes.Count(), 2);
  EXPECT_EQ(changes.Items(0)->Value, "2");
  EXPECT_EQ(changes.Items(1)->Collection(), &changes);
  EXPECT_EQ(changes.Items(1)->Index(), 1);
  undo->Undo();
  undo->Undo();
  undo->Undo();
  EXPECT_EQ(grid->GetCellEx(1, 1), "1");
  delete grid;
  EXPECT_EQ(undo->Grid(), nullptr);
  undo->Redo();
  EXPECT_EQ(undo->Position(), 0);

  // A limit lowered under the changes kept holds from the next change on.
  undo->SetMaxLevel(0);
  for (const char* v : {"4", "5", "6", "7"}) undo->RegisterChange(1, 1, "", v);
  undo->SetMaxLevel(2);
  undo->RegisterChange(1, 1, "", "8");
  ASSERT_EQ(undo->ItemCount(), 2);
  EXPECT_EQ(undo->Items(0).Value, "7");
  EXPECT_EQ(undo->Position(), 2);
}

}  // namespace
