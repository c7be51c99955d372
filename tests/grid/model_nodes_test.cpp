// Nodes and grouping.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;
using Strings = std::vector<std::string>;

// Ten numbered rows: a node at row 1 over rows 1 to 6, holding a node at row
// 3 over rows 3 and 4; another node at row 7 over rows 7 and 8.
void NestedNodes(GridOnForm& fresh) {
  fresh.grid.SetRowCount(10);
  fresh.NumberRows(1);
  fresh.grid.AddNode(1, 6);
  fresh.grid.AddNode(3, 2);
  fresh.grid.AddNode(7, 2);
}

class Nodes : public ::testing::Test, public GridOnForm {
 protected:
  void SetUp() override {
    grid.SetRowCount(10);
    NumberRows(1);
  }
};

TEST_F(Nodes, ANodeFoldsItsSpanAwayAndBack) {
  grid.AddNode(2, 3);
  EXPECT_TRUE(grid.IsNode(2));
  EXPECT_EQ(grid.GetNodeSpan(2), 3);
  EXPECT_EQ(grid.GetNodeLevel(2), 1);
  EXPECT_EQ(grid.GetCellProperties(0, 4)->NodeLevel, 1);
  EXPECT_EQ(grid.GetCellProperties(0, 5)->NodeLevel, 0);
  grid.ContractNode(2);
  EXPECT_TRUE(grid.GetNodeState(2));
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "5", "6", "7", "8", "9"}));
  grid.ExpandNode(2);
  EXPECT_FALSE(grid.GetNodeState(2));
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(grid.GetParentRow(2), 2);
  EXPECT_EQ(grid.GetParentRow(3), 2);
  EXPECT_EQ(grid.GetParentRow(7), -1);
  EXPECT_EQ(grid.GetNodeSpanType(2), 0);
  EXPECT_EQ(grid.GetNodeSpanType(grid.RowCount() - 1), 1);
}

// How the tree line goes on at a row: 0 on a node, 2 when the next row's
// level is at least the row's own (a row without cell properties has level
// 0), 1 otherwise and from the last normal row on.
TEST_F(Nodes, SpanTypeComparesTheNextRowsLevelWithTheRowsOwn) {
  grid.AddNode(4, 2);
  grid.GetCellProperties(0, 7);  // level 0, but with cell properties
  GridOnForm nested;
  NestedNodes(nested);
  const struct {
    GridOnForm* on;
    int row;
    int type;
  } cases[] = {
      {this, 2, 1},    {this, 3, 2},    {this, 4, 0},    {this, 5, 1},    {this, 6, 2},    {this, 7, 1},
      {this, 9, 1},    {&nested, 2, 2}, {&nested, 4, 1}, {&nested, 6, 2}, {&nested, 8, 1}, {&nested, 9, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.on == this ? "flat" : "nested") << " row " << c.row);
    EXPECT_EQ(c.on->grid.GetNodeSpanType(c.row), c.type);
  }
}

// Rows leave a grid with nodes (folded away or removed) with the current
// cell in column 1; without nodes the column stays.
TEST_F(Nodes, RowsLeavingAGridWithNodesMakeColumnOneCurrent) {
  grid.SetColCount(5);
  grid.SetCol(3);
  grid.RemoveRows(8, 1);
  EXPECT_EQ(grid.Col(), 3);
  grid.AddNode(2, 3);
  grid.ContractNode(2);
  EXPECT_EQ(grid.Col(), 1);
  grid.ExpandNode(2);
  grid.SetCol(4);
  grid.RemoveRows(7, 1);
  EXPECT_EQ(grid.Col(), 1);
  grid.SetCol(4);
  grid.SetGridCell(1, 7, grid.GetGridCell(1, 6));
  grid.RemoveDuplicates(1, true);
  EXPECT_EQ(grid.Col(), 1);
}

// Node rows a smaller RowCount drops are nodes no more; a node folded away
// inside a kept one still counts. With no node left, rows leave without
// moving the current cell.
TEST_F(Nodes, NodeRowsASmallerRowCountDropsAreNoLongerCounted) {
  GridOnForm nested;
  TVudUvizidIzed& g = nested.grid;
  NestedNodes(nested);
  g.ContractNode(1);  // the node at row 3 folds away with it
  g.SetRowCount(3);   // drops the rows holding 8 and 9
  EXPECT_EQ(g.NodeCount(), 3);
  g.SetRowCount(2);  // drops the node shown at row 2, real row 7
  EXPECT_EQ(g.NodeCount(), 2);
  g.ExpandAll();
  EXPECT_EQ(nested.AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6"}));

  grid.SetColCount(5);
  grid.AddNode(7, 2);
  grid.SetRowCount(7);
  EXPECT_EQ(grid.NodeCount(), 0);
  grid.SetCol(3);
  grid.RemoveRows(5, 1);
  EXPECT_EQ(grid.Col(), 3);
}

// A folded node that a smaller RowCount drops takes its folded rows along,
// as a removed node row does: none stays hidden with no node left to show
// it. A folded node that stays keeps its rows folded, and ExpandOne folds
// no other group meanwhile.
TEST_F(Nodes, ASmallerRowCountTakesTheRowsOfTheFoldedNodesItDrops) {
  const struct {
    const char* name;
    std::vector<int> folded;  // real rows, folded in this order
    bool expandOne;
    int count;
    Strings shown;
    int hidden;
  } cases[] = {
      {"folded node dropped", {7}, false, 7, {"0", "1", "2", "3", "4", "5", "6"}, 0},
      {"with ExpandOne", {7}, true, 7, {"0", "1", "2", "3", "4", "5", "6"}, 0},
      {"a folded node inside it", {3, 1}, false, 1, {"0"}, 0},
      {"folded node kept", {7}, false, 8, {"0", "1", "2", "3", "4", "5", "6", "7"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm nested;
    TVudUvizidIzed& g = nested.grid;
    NestedNodes(nested);
    g.CellNode()->ExpandOne = c.expandOne;
    for (int real : c.folded) g.ContractNode(real);
    g.SetRowCount(c.count);
    EXPECT_EQ(nested.AllTexts(1), c.shown);
    EXPECT_EQ(g.NumHiddenRows(), c.hidden);
  }
}

// The current cell leaves the node column when a node is added; with that
// column hidden, the column shown first holds data and the cell stays.
TEST_F(Nodes, AddingANodeMovesTheCurrentCellOffTheShownNodeColumnOnly) {
  grid.SetColCount(4);
  grid.SetFixedCols(0);
  grid.SetCol(0);
  grid.AddNode(2, 3);
  EXPECT_EQ(grid.Col(), 1);
  grid.RemoveAllNodes();
  grid.HideColumn(0);
  grid.SetCol(0);
  grid.AddNode(2, 3);
  EXPECT_EQ(grid.Col(), 0);
}

TEST_F(Nodes, NestedNodesFoldAsOneRunAndComeBackExpanded) {
  grid.AddNode(1, 6);
  grid.AddNode(3, 2);
  EXPECT_EQ(grid.GetNodeLevel(3), 2);
  grid.ContractNode(3);
  grid.ContractNode(1);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "7", "8", "9"}));
  for (int r = 2; r <= 6; ++r) EXPECT_TRUE(grid.IsHiddenRow(r)) << r;
  grid.ExpandNode(1);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_FALSE(grid.GetNodeState(3));
}

TEST_F(Nodes, SpanZeroReachesTheNextNodeAndExpandOneKeepsOneOpen) {
  grid.AddNode(1, 0);
  grid.AddNode(5, 2);
  EXPECT_EQ(grid.GetParentRow(4), 1);
  EXPECT_EQ(grid.GetParentRow(5), 5);
  grid.InsertChildRow(2, 1);
  EXPECT_EQ(grid.GetCellProperties(0, 3)->NodeLevel, 1);
  grid.RemoveChildRow(3);
  grid.ContractNode(1);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "5", "6", "7", "8", "9"}));
  grid.CellNode()->ExpandOne = true;
  grid.ExpandNode(1);
  EXPECT_TRUE(grid.GetNodeState(5));
  EXPECT_FALSE(grid.GetNodeState(1));
}

// The last node of span 0 reaches the fixed footer row, not into it: the
// footer stays shown and outside every node.
TEST_F(Nodes, SpanZeroStopsAtTheFixedFooterRow) {
  grid.Props().FixedFooters = 1;
  grid.AddNode(7, 0);
  EXPECT_EQ(grid.GetCellProperties(0, 8)->NodeLevel, 1);
  EXPECT_FALSE(grid.HasCellProperties(0, 9) && grid.GetCellProperties(0, 9)->NodeLevel != 0);
  EXPECT_EQ(grid.GetParentRow(9), -1);
  for (const auto& fold : std::vector<std::function<void()>>{[&] { grid.ContractNode(7); }, [&] { grid.ContractAll(); }}) {
    fold();
    EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "9"}));
    grid.ExpandNode(7);
    EXPECT_EQ(grid.RowCount(), 10);
  }
}

// Expanding a node leaves a range selection below it as it stands and asks
// no cell to be selected; with row selection the current row and the view
// are put back and row selection is on again.
TEST_F(Nodes, ExpandingANodeKeepsTheSelection) {
  grid.SetColCount(4);
  grid.AddNode(2, 3);
  grid.ContractNode(2);
  int asked = 0;
  grid.OnSelectCell = [&](TObject*, int, int, bool&) { ++asked; };
  grid.SetOptions(grid.Options() | goRangeSelect);
  grid.SetSelection(TGridRect{1, 5, 2, 6});
  asked = 0;
  grid.ExpandNode(2);
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 5, 2, 6}));
  EXPECT_EQ(asked, 0);

  grid.ContractNode(2);
  grid.SetOptions(grid.Options() | goRowSelect);
  grid.SetRow(6);
  const int top = grid.TopRow();
  grid.ExpandNode(2);
  EXPECT_TRUE(grid.Options() & goRowSelect);
  EXPECT_EQ(grid.Row(), 6);
  EXPECT_EQ(grid.TopRow(), top);
}

// Expanding a nested node folds the other nodes, not the nodes around it.
TEST_F(Nodes, ExpandOneKeepsTheNodesAroundTheExpandedNodeOpen) {
  grid.AddNode(1, 6);
  grid.AddNode(3, 2);
  grid.AddNode(7, 2);
  grid.ContractNode(3);
  grid.CellNode()->ExpandOne = true;
  grid.ExpandNode(3);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "9"}));
  EXPECT_FALSE(grid.GetNodeState(1));
  EXPECT_FALSE(grid.GetNodeState(3));
  EXPECT_TRUE(grid.GetNodeState(7));
}

TEST_F(Nodes, GlyphBandAndAllAtOnce) {
  grid.AddNode(1, 6);
  grid.AddNode(3, 2);
  EXPECT_FALSE(grid.InNodeRect(3, 12));
  EXPECT_TRUE(grid.InNodeRect(3, 13));
  EXPECT_TRUE(grid.InNodeRect(3, 23));
  EXPECT_FALSE(grid.InNodeRect(3, 24));
  grid.ContractAll();
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "7", "8", "9"}));
  grid.ExpandAll();
  EXPECT_EQ(grid.RowCount(), 10);
  grid.ContractNode(3);
  grid.RemoveAllNodes();  // contracted nodes are expanded first
  EXPECT_EQ(grid.RowCount(), 10);
  EXPECT_EQ(grid.NodeCount(), 0);
  EXPECT_EQ(grid.GetCellProperties(0, 4)->NodeLevel, 0);
}

// The rows a folded node keeps out of sight come back before the cells are
// emptied: none keeps its text, and no node is left over the empty rows.
TEST_F(Nodes, ClearingTheGridRemovesTheNodesFirst) {
  grid.AddNode(1, 6);
  grid.AddNode(3, 2);
  grid.ContractNode(3);
  grid.ContractNode(1);
  grid.Clear();
  EXPECT_EQ(grid.NodeCount(), 0);
  EXPECT_EQ(grid.RowCount(), 10);
  EXPECT_EQ(AllTexts(1), Strings(10, ""));
}

TEST_F(Nodes, ChildRowsGrowAndShrinkTheirNodesAndHiddenRowsKeepTheirRows) {
  grid.AddNode(1, 3);
  grid.AddNode(6, 2);
  grid.ContractNode(6);  // real row 7 hidden
  grid.InsertChildRow(2, 0);
  EXPECT_EQ(grid.GetNodeSpan(1), 4);
  EXPECT_EQ(grid.GetCellProperties(0, 2)->NodeLevel, 1);
  EXPECT_EQ(grid.HiddenRow(8)->Get(1), "7");
  grid.RemoveChildRow(2);
  EXPECT_EQ(grid.GetNodeSpan(1), 3);
  EXPECT_EQ(grid.HiddenRow(7)->Get(1), "7");
  grid.ExpandNode(6);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

// A row inserted at a node's place goes in before it: it belongs to the
// group around the node, or to none, and the node keeps its own rows. A
// node's row deleted takes the node along, and its rows go one level up.
TEST_F(Nodes, ARowInsertedOrDeletedAtANodeLeavesTheNodesRowsTheirOwn) {
  const auto levels = [&] {
    std::vector<int> out;
    for (int r = 1; r < grid.RowCount(); ++r)
      out.push_back(grid.HasCellProperties(0, r) ? grid.GetCellProperties(0, r)->NodeLevel : 0);
    return out;
  };
  grid.AddNode(1, 6);  // over rows 1 .. 6, holding
  grid.AddNode(2, 2);  // a node over rows 2 and 3
  grid.AddNode(7, 2);
  grid.DoInsertRow(7);  // before the top-level node
  EXPECT_EQ(grid.GetNodeSpan(8), 2);
  EXPECT_EQ(grid.GetNodeSpan(1), 6);
  grid.DoInsertRow(2);  // before the nested node, inside the outer one
  EXPECT_EQ(grid.GetNodeSpan(1), 7);
  EXPECT_EQ(grid.GetNodeSpan(3), 2);
  EXPECT_EQ(levels(), (std::vector<int>{1, 1, 2, 2, 1, 1, 1, 0, 1, 1, 0}));
  grid.ContractNode(grid.RemapRowInv(9));
  EXPECT_EQ(grid.RowCount(), 11);

  grid.ExpandAll();
  grid.DoDeleteRow(9);  // the top-level node's own row
  EXPECT_EQ(levels(), (std::vector<int>{1, 1, 2, 2, 1, 1, 1, 0, 0, 0}));
  grid.DoDeleteRow(1);
  EXPECT_EQ(levels(), (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(grid.GetNodeSpan(2), 2);
  EXPECT_EQ(grid.NodeCount(), 1);
}

// A child row inserted behind a nested node is the node's first row.
TEST(ChildRows, ARowBehindANestedNodeGoesIntoIt) {
  GridOnForm g;
  NestedNodes(g);
  g.grid.InsertChildRow(3, 1);
  EXPECT_EQ(g.grid.GetNodeSpan(1), 7);
  EXPECT_EQ(g.grid.GetNodeSpan(3), 3);
  EXPECT_EQ(g.grid.GetNodeSpan(8), 2);
  EXPECT_EQ(g.grid.GetCellProperties(0, 4)->NodeLevel, 2);
  EXPECT_EQ(g.grid.GetCellProperties(0, 6)->NodeLevel, 1);
  EXPECT_EQ(g.AllTexts(1), (Strings{"0", "1", "2", "3", "", "4", "5", "6", "7", "8", "9"}));
}

// A real row folded away under a node has no display row of its own: the
// operations given it leave the shown row behind it, and every row, alone.
TEST_F(Nodes, OperationsOnAFoldedRowLeaveTheRowShownBehindItAlone) {
  struct Case {
    const char* name;
    std::function<void(TVudUvizidIzed&)> prepare, act;
  };
  const auto none = [](TVudUvizidIzed&) {};
  const Case cases[] = {
      {"RemoveNormalRow", none, [](TVudUvizidIzed& g) { g.RemoveNormalRow(3); }},
      {"RemoveChildRow", none, [](TVudUvizidIzed& g) { g.RemoveChildRow(3); }},
      {"RemoveNode", none, [](TVudUvizidIzed& g) { g.RemoveNode(3); }},
      {"AddNode", none, [](TVudUvizidIzed& g) { g.AddNode(5, 1); }},
      {"AddSummary", none, [](TVudUvizidIzed& g) { g.AddSummary(5); }},
      {"ContractNode", none, [](TVudUvizidIzed& g) { g.ContractNode(4); }},
      {"ExpandNode", [](TVudUvizidIzed& g) { g.ContractNode(7); }, [](TVudUvizidIzed& g) { g.ExpandNode(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm fresh;
    TVudUvizidIzed& g = fresh.grid;
    NestedNodes(fresh);
    g.ContractNode(1);  // real rows 2 .. 6 folded away, real row 7 shown as row 2
    c.prepare(g);
    const Strings shown = fresh.AllTexts(1);
    const bool contracted = g.GetNodeState(2);
    c.act(g);
    EXPECT_EQ(fresh.AllTexts(1), shown);
    EXPECT_TRUE(g.IsNode(2));
    EXPECT_EQ(g.GetNodeSpan(2), 2);
    EXPECT_EQ(g.GetNodeState(2), contracted);
    EXPECT_EQ(g.NodeCount(), 3);
    g.ExpandAll();
    EXPECT_EQ(fresh.AllTexts(1), (Strings{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  }
}

// A folded node whose row is removed opens first: its rows stay, one level
// up, instead of lying hidden with no node left to show them. The other
// groups stay as they were, ExpandOne or not.
TEST_F(Nodes, RemovingAFoldedNodesRowShowsItsRowsOneLevelUp) {
  struct Case {
    const char* name;
    std::function<void(TVudUvizidIzed&)> remove;
    Strings shown;
  };
  const Strings nodeGone{"0", "1", "2", "4", "5", "6", "7", "8", "9"};
  const Case cases[] = {
      {"RemoveRows", [](TVudUvizidIzed& g) { g.RemoveRows(3, 1); }, nodeGone},
      {"RemoveNormalRow", [](TVudUvizidIzed& g) { g.RemoveNormalRow(3); }, nodeGone},
      {"RemoveSelectedRows",
       [](TVudUvizidIzed& g) {
         g.SetSelection(TGridRect{1, 3, 1, 3});
         g.RemoveSelectedRows();
       },
       nodeGone},
      // The row shown behind the node goes too; the node's own row stays.
      {"RemoveRows over two", [](TVudUvizidIzed& g) { g.RemoveRows(3, 2); },
       Strings{"0", "1", "2", "4", "6", "7", "8", "9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm fresh;
    TVudUvizidIzed& g = fresh.grid;
    NestedNodes(fresh);
    g.CellNode()->ExpandOne = true;
    g.ContractNode(3);  // real row 4 folded away
    c.remove(g);
    EXPECT_EQ(fresh.AllTexts(1), c.shown);
    EXPECT_EQ(g.NumHiddenRows(), 0);
    EXPECT_EQ(g.NodeCount(), 2);
    EXPECT_EQ(g.GetCellProperties(0, 3)->NodeLevel, 1);
    EXPECT_EQ(g.GetParentRow(3), 1);
  }
}

// A nested node whose outer node reaches only to the next node has no
// parent row of a lower level: a child row under it stops the climb there.
TEST_F(Nodes, AChildRowUnderANodeWithoutAParentIsInserted) {
  grid.AddNode(1, 0);
  grid.AddNode(3, 2);
  ASSERT_EQ(grid.GetNodeLevel(3), 2);
  grid.InsertChildRow(4, 1);
  EXPECT_EQ(grid.RowCount(), 11);
  EXPECT_EQ(grid.GetNodeSpan(3), 3);
  EXPECT_EQ(grid.GetCellProperties(0, 5)->NodeLevel, 2);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "", "5", "6", "7", "8", "9"}));
}

TEST_F(Nodes, AChildRowUnderANodeWithoutAParentIsRemoved) {
  grid.AddNode(1, 0);
  grid.AddNode(3, 5);
  grid.AddNode(4, 2);
  ASSERT_EQ(grid.GetNodeLevel(4), 3);
  grid.RemoveChildRow(5);
  EXPECT_EQ(grid.GetNodeSpan(4), 1);
  EXPECT_EQ(grid.GetNodeSpan(3), 4);
  EXPECT_EQ(AllTexts(1), (Strings{"0", "1", "2", "3", "4", "6", "7", "8", "9"}));
}

TEST_F(Nodes, GroupSortLeavesNodeRowsAndContractedGroupsInPlace) {
  Column(1, {"h1", "c", "a", "b", "h2", "z", "y"});
  grid.AddNode(1, 4);
  grid.AddNode(5, 3);
  grid.ContractNode(5);
  grid.SortSettings()->Column = 1;
  grid.QSortGroup();
  EXPECT_EQ(Texts(1), (Strings{"h1", "a", "b", "c", "h2"}));
  grid.ExpandNode(5);
  EXPECT_EQ(Texts(1), (Strings{"h1", "a", "b", "c", "h2", "z", "y"}));
}

TEST_F(Nodes, GroupSortSortsTheRowsOfANodeOfSpanZero) {
  Column(1, {"h1", "c", "a", "b", "h2", "z", "y"});
  grid.AddNode(1, 0);
  grid.AddNode(5, 0);
  grid.SortSettings()->Column = 1;
  grid.QSortGroup();
  EXPECT_EQ(Texts(1), (Strings{"h1", "a", "b", "c", "h2", "y", "z"}));
}

// With no sort keys every pair of rows ties: the indexed group sort and
// the indexed range sort leave the rows where they are.
TEST_F(Nodes, IndexedSortsWithoutKeysMoveNoRow) {
  Column(1, {"h1", "c", "a", "b"});
  grid.AddNode(1, 4);
  ASSERT_EQ(grid.SortIndexes()->Count(), 0);
  EXPECT_NO_THROW(grid.QSortGroupIndexed());
  EXPECT_NO_THROW(grid.QuickSortIndexed(2, 4));
  EXPECT_EQ(Texts(1), (Strings{"h1", "c", "a", "b"}));
  EXPECT_EQ(grid.RowCount(), 5);
}

// A group's span counts its folded rows too: the shown rows behind the
// group stay out of its sort.
TEST_F(Nodes, GroupSortEndsAtTheGroupAlsoWithAFoldedGroupInside) {
  Column(1, {"h1", "n", "x", "b", "a", "A"});
  grid.AddNode(1, 5);
  grid.AddNode(2, 2);
  grid.ContractNode(2);
  grid.SortSettings()->Column = 1;
  grid.QSortGroup();
  grid.ExpandNode(2);
  EXPECT_EQ(Texts(1), (Strings{"h1", "n", "x", "a", "b", "A"}));
}

class Grouping : public ::testing::Test, public GridOnForm {
 protected:
  void SetUp() override {
    Column(1, {"x1", "x2", "x3"});
    Column(2, {"A", "A", "B"});
    Column(3, {"1", "2", "4"});
    grid.SetGridCell(2, 0, "Kind");
    grid.SetColWidths(2, 77);
  }
};

// The group rows come in above the footer row: a cell merged from the last
// data row over the footer is split, and no footer cell is left covered by
// a cell that no longer spans it.
TEST_F(Grouping, RowsComingAboveTheFooterSplitACellMergedOverIt) {
  for (bool summary : {false, true}) {
    SCOPED_TRACE(summary ? "with summary rows" : "without summary rows");
    GridOnForm g;
    g.Column(1, {"x1", "x2", "x3"});
    g.Column(2, {"A", "A", "B"});
    g.grid.SetRowCount(g.grid.RowCount() + 1);
    g.grid.Props().FixedFooters = 1;
    const int footer = g.grid.RowCount() - 1;
    g.grid.MergeCells(3, footer - 1, 1, 2);
    g.grid.Grouping()->Summary = summary;
    g.grid.Group(2);
    for (int r = 1; r < g.grid.RowCount(); ++r) {
      EXPECT_FALSE(g.grid.IsMergedCell(2, r)) << r;
      EXPECT_EQ(g.grid.BaseCell(2, r), (TPoint{2, r})) << r;
    }
  }
}

TEST_F(Grouping, EqualValuesGoUnderHeaderNodesAndUnGroupRestoresTheColumn) {
  grid.Group(2);
  EXPECT_EQ(grid.GroupColumn(), 2);
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(Texts(1), (Strings{"A", "x1", "x2", "B", "x3"}));
  EXPECT_EQ(grid.GetNodeSpan(1), 3);
  EXPECT_EQ(grid.GetNodeSpan(4), 2);
  EXPECT_EQ(grid.GetGridCell(2, 2), "1");

  grid.UnGroup();
  EXPECT_EQ(grid.GroupColumn(), -1);
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(Texts(1), (Strings{"x1", "x2", "x3"}));
  EXPECT_EQ(Texts(2), (Strings{"A", "A", "B"}));
  EXPECT_EQ(grid.GetGridCell(2, 0), "Kind");
  EXPECT_EQ(grid.ColWidths(2), 77);
  EXPECT_EQ(grid.NodeCount(), 0);
}

// Rows hidden before grouping are grouped by their own values; they would
// otherwise come back inside another group and take its value. A filter
// whose rows came back so is off, and filters the grouped rows when
// switched on again.
TEST_F(Grouping, HiddenRowsAreShownAndGroupedByTheirOwnValues) {
  const std::function<void(TVudUvizidIzed&)> hides[] = {
      [](TVudUvizidIzed& g) { g.HideRow(3); },
      [](TVudUvizidIzed& g) {
        TFilterData* notX3 = g.Filter()->Add();
        notX3->Column = 1;
        notX3->Condition = "!x3";
        g.SetFilterActive(true);
      },
  };
  for (const auto& hide : hides) {
    SetUp();
    hide(grid);
    ASSERT_EQ(grid.NumHiddenRows(), 1);
    grid.Group(2);
    EXPECT_EQ(grid.NumHiddenRows(), 0);
    EXPECT_FALSE(grid.FilterActive());
    EXPECT_EQ(Texts(1), (Strings{"A", "x1", "x2", "B", "x3"}));
    grid.UnGroup();
    EXPECT_EQ(Texts(1), (Strings{"x1", "x2", "x3"}));
    EXPECT_EQ(Texts(2), (Strings{"A", "A", "B"}));
  }
  grid.Group(2);
  grid.SetFilterActive(true);
  EXPECT_EQ(Texts(1), (Strings{"A", "x1", "x2", "B"}));
}

// The grid's own node and summary rows are grouped as data rows, folded
// or not, and come back with their cells.
TEST_F(Grouping, NodeAndSummaryRowsOfTheGridsOwnAreGroupedAsData) {
  for (bool folded : {false, true}) {
    SCOPED_TRACE(folded);
    GridOnForm g;
    g.Column(1, {"x1", "x2", "x3", "x4"});
    g.Column(2, {"A", "B", "A", "B"});
    g.grid.AddNode(1, 2);
    g.grid.AddSummary(4);
    if (folded) g.grid.ContractNode(1);
    g.grid.Group(2);
    EXPECT_EQ(g.Texts(1), (Strings{"A", "x1", "x3", "B", "x2", "x4"}));
    g.grid.UnGroup();
    EXPECT_EQ(g.Texts(1), (Strings{"x1", "x3", "x2", "x4"}));
    EXPECT_EQ(g.Texts(2), (Strings{"A", "A", "B", "B"}));
  }
}

// Without summary rows a figure goes into the header, also into the cell
// that shows the group's value; ungrouping still gives the rows their own.
TEST(GroupFigures, AFigureOverAHeadersValueLeavesTheRowsTheirValue) {
  GridOnForm g;
  g.Column(1, {"A", "A", "B"});
  g.Column(2, {"p", "q", "q"});
  g.Column(3, {"1", "2", "4"});
  g.grid.Group(1);     // the header's value stands in column 1
  g.grid.SubGroup(1);  // a sub-group header's in column 2
  g.grid.GroupCount(1);
  g.grid.GroupCount(2);
  EXPECT_EQ(g.grid.GetGridCell(1, 1), "2.00");
  g.grid.UnGroup();
  EXPECT_EQ(g.Texts(1), (Strings{"A", "A", "B"}));
  EXPECT_EQ(g.Texts(2), (Strings{"p", "q", "q"}));
  EXPECT_EQ(g.Texts(3), (Strings{"1", "2", "4"}));
}

// Header and summary rows take their colours, merged from the text column
// on or over the whole row; a colour left clNone changes nothing.
TEST(GroupLook, HeaderAndSummaryRowsTakeTheirColoursMergedOrNot) {
  for (bool merged : {false, true}) {
    SCOPED_TRACE(merged);
    GridOnForm g;
    g.Column(1, {"x1", "x2", "x3"});
    g.Column(2, {"A", "A", "B"});
    g.Column(3, {"1", "2", "4"});
    TGrouping& look = *g.grid.Grouping();
    look.Summary = true;
    look.MergeHeader = look.MergeSummary = merged;
    look.HeaderColor = clRed;
    look.HeaderColorTo = clBlue;
    look.HeaderTextColor = clGreen;
    look.SummaryColor = clYellow;
    g.grid.Group(2);  // A, x1, x2, summary, B, x3, summary
    EXPECT_EQ(g.grid.IsMergedCell(1, 1), merged);
    EXPECT_EQ(g.grid.IsMergedCell(1, 4), merged);
    EXPECT_EQ((std::vector<TColor>{g.grid.GetColors(1, 1), g.grid.GetColorsTo(1, 1), g.grid.GetFontColors(1, 1)}),
              (std::vector<TColor>{clRed, clBlue, clGreen}));
    EXPECT_EQ(g.grid.GetColors(1, 4), clYellow);
    EXPECT_EQ(g.grid.GetColorsTo(1, 4), clNone);
    EXPECT_EQ(g.grid.GetColors(1, 2), clNone);
    if (!merged) {
      EXPECT_EQ(g.grid.GetColors(3, 5), clRed);
    }
    g.grid.UnGroup();
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(g.grid.GetColors(1, r), clNone);
      EXPECT_FALSE(g.grid.IsMergedCell(1, r));
    }
  }
}

TEST_F(Grouping, SummaryRowsTakeTheGroupFigures) {
  grid.Grouping()->Summary = true;
  grid.Group(2);
  EXPECT_EQ(Texts(1), (Strings{"A", "x1", "x2", "", "B", "x3", ""}));
  EXPECT_TRUE(grid.IsSummary(4));
  EXPECT_TRUE(grid.IsSummary(7));
  grid.GroupSum(2);
  EXPECT_DOUBLE_EQ(grid.GetFloats(2, 4), 3);
  EXPECT_DOUBLE_EQ(grid.GetFloats(2, 7), 4);
  grid.GroupCount(2);
  EXPECT_DOUBLE_EQ(grid.GetFloats(2, 4), 2);
  // While grouped, header and summary rows are left out of the sums.
  EXPECT_DOUBLE_EQ(grid.ColumnSum(2, 1, 7), 7);
}

TEST_F(Grouping, AContractedGroupGetsItsOwnFiguresAndStaysContracted) {
  grid.Grouping()->Summary = true;
  grid.Group(2);
  grid.ContractNode(1);
  grid.GroupSum(2);
  EXPECT_TRUE(grid.GetNodeState(1));
  EXPECT_EQ(grid.GetGridCell(2, 1), "");  // the header keeps no figure
  grid.ExpandNode(1);
  EXPECT_DOUBLE_EQ(grid.GetFloats(2, 4), 3);
  EXPECT_DOUBLE_EQ(grid.GetFloats(2, 7), 4);
}

// A row hidden inside a group (by a filter) moves the group's end up on
// screen: the figure is of the group's shown rows and goes into its summary.
TEST_F(Grouping, ARowHiddenInsideAGroupLeavesTheFigureInItsSummaryRow) {
  grid.Grouping()->Summary = true;
  grid.Group(2);
  grid.HideRow(2);  // x1
  grid.GroupSum(2);
  EXPECT_EQ(grid.GetGridCell(2, 1), "");
  EXPECT_TRUE(grid.IsSummary(3));
  EXPECT_DOUBLE_EQ(grid.GetFloats(2, 3), 2);
}

// A figure that cannot be worked out leaves the groups folded as they were.
TEST_F(Grouping, AFigureThatRaisesLeavesAContractedGroupContracted) {
  grid.Group(2);
  grid.SetGridCell(2, 2, "not a number");
  grid.ContractNode(1);
  EXPECT_ANY_THROW(grid.GroupMax(2));
  EXPECT_TRUE(grid.GetNodeState(1));
}

// With a column hidden before it, the group column is found where it is
// stored, also the last one past ColCount; its width comes back with it,
// and a merged header reaches the last shown column.
TEST(GroupingWithAHiddenColumn, TheStoredColumnGroupsAndComesBackWithItsWidth) {
  for (int col : {3, 4}) {
    SCOPED_TRACE(col);
    GridOnForm g;
    g.grid.SetColCount(5);
    for (int c = 0; c < 5; ++c) g.grid.SetColWidths(c, 20 + c);
    g.Column(col, {"A", "A", "B"});
    g.Column(1, {"x1", "x2", "x3"});
    g.grid.HideColumn(2);
    g.grid.Grouping()->MergeHeader = true;
    g.grid.Group(col);
    ASSERT_EQ(g.grid.GroupColumn(), col);
    EXPECT_EQ(g.grid.ColCount(), 3);
    EXPECT_EQ(g.Texts(1), (Strings{"A", "x1", "x2", "B", "x3"}));
    EXPECT_TRUE(g.grid.IsMergedCell(3, 1));
    g.grid.UnGroup();
    EXPECT_EQ(g.Texts(col), (Strings{"A", "A", "B"}));
    g.grid.UnHideColumnsAll();
    std::vector<int> widths;
    for (int c = 0; c < g.grid.ColCount(); ++c) widths.push_back(g.grid.ColWidths(c));
    EXPECT_EQ(widths, (std::vector<int>{20, 21, 22, 23, 24}));
  }
}

// On a grouped grid every sort of the whole grid sorts inside the groups:
// a header or summary row sorted in among the data rows would give the rows
// below it another group's value, or none, when the grid is ungrouped.
TEST(GroupedGrid, EverySortOfTheWholeGridKeepsEachRowInItsGroup) {
  struct Case {
    const char* name;
    std::function<void(TVudUvizidIzed&)> sort;
    Strings namesAfter;  // empty: the order is not fixed
  };
  const Strings bySecondColumn{"x2", "x4", "x1", "x3"};
  const Case cases[] = {
      {"QSort", [](TVudUvizidIzed& g) { g.QSort(); }, bySecondColumn},
      {"QSortIndexed", [](TVudUvizidIzed& g) { g.SortIndexes()->AddIndex(2, false), g.QSortIndexed(); },
       bySecondColumn},
      {"SortByColumn", [](TVudUvizidIzed& g) { g.SortByColumn(2); }, bySecondColumn},
      {"QSort, QUnSort", [](TVudUvizidIzed& g) { g.QSort(), g.QUnSort(); }, Strings{"x4", "x2", "x3", "x1"}},
      // The order recorded by the sort that grouping ran no longer matches
      // the rows once the header rows are in.
      {"QUnSort", [](TVudUvizidIzed& g) { g.QUnSort(); }, Strings{}},
  };
  for (const Case& c : cases) {
    for (bool summary : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (summary ? " with summary rows" : ""));
      GridOnForm g;
      g.Column(1, {"x1", "x2", "x3", "x4"});
      g.Column(2, {"B", "A", "B", "A"});
      g.Column(3, {"4", "3", "2", "1"});
      g.grid.Grouping()->Summary = summary;
      g.grid.Group(2);  // A: x4, x2; B: x3, x1 (ties go by the numbers, now column 2)
      g.grid.SortSettings()->Column = 2;
      g.grid.SortSettings()->Direction = sdDescending;
      c.sort(g.grid);
      g.grid.UnGroup();
      const Strings names = g.Texts(1), groups = g.Texts(2), numbers = g.Texts(3);
      ASSERT_EQ(names.size(), 4u);
      std::map<std::string, std::string> rows;
      for (std::size_t i = 0; i < names.size(); ++i) rows[names[i]] = groups[i] + numbers[i];
      EXPECT_EQ(rows, (std::map<std::string, std::string>{{"x1", "B4"}, {"x2", "A3"}, {"x3", "B2"}, {"x4", "A1"}}));
      if (!c.namesAfter.empty()) {
        EXPECT_EQ(names, c.namesAfter);
      }
    }
  }
}

TEST_F(Grouping, ColumnZeroAndColumnsPastTheGridAreRefused) {
  grid.SetFixedCols(0);
  grid.Group(0);
  grid.SetGroupColumn(0);
  grid.Group(9);
  EXPECT_EQ(grid.GroupColumn(), -1);
  EXPECT_EQ(grid.ColCount(), 5);
  grid.SortSettings()->AutoSortForGrouping = false;
  Column(2, {"A", "B", "A"});
  grid.SetGroupColumn(2);
  EXPECT_EQ(Texts(1), (Strings{"A", "x1", "B", "x2", "A", "x3"}));
  grid.SetGroupColumn(-1);
  EXPECT_EQ(Texts(2), (Strings{"A", "B", "A"}));
}

}  // namespace

namespace {

using modeltesting::GridOnForm;
using Strings = std::vector<std::string>;

TEST(SubGrouping, ASecondLevelInsideTheGroupsComesAndGoesAndTheMainGroupStaysRestorable) {
  GridOnForm g;
  g.Column(1, {"x1", "x2", "x3", "x4"});
  g.Column(2, {"A", "A", "A", "B"});
  g.Column(3, {"p", "p", "q", "p"});
  g.grid.SetColWidths(2, 77);
  g.grid.Group(2);  // column 3 is now column 2
  g.grid.SubGroup(2);
  EXPECT_EQ(g.Texts(1), (Strings{"A", "", "x1", "x2", "", "x3", "B", "", "x4"}));
  EXPECT_EQ(g.Texts(3), (Strings{"", "p", "", "", "q", "", "", "p", ""}));
  EXPECT_EQ(g.grid.GetNodeSpan(1), 6);
  EXPECT_EQ(g.grid.GetNodeSpan(2), 3);
  EXPECT_EQ(g.grid.GetNodeLevel(2), 2);
  g.grid.ContractNode(g.grid.RemapRowInv(2));
  EXPECT_EQ(g.Texts(1), (Strings{"A", "", "", "x3", "B", "", "x4"}));

  g.grid.SubUnGroup(2);
  EXPECT_EQ(g.Texts(1), (Strings{"A", "x1", "x2", "x3", "B", "x4"}));
  EXPECT_EQ(g.Texts(2), (Strings{"", "p", "p", "q", "", "p"}));
  EXPECT_EQ(g.grid.GetNodeSpan(1), 4);
  g.grid.UnGroup();
  EXPECT_EQ(g.Texts(2), (Strings{"A", "A", "A", "B"}));
  EXPECT_EQ(g.grid.ColWidths(2), 77);
}

}  // namespace
