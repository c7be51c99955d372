// Sub-groups inside the groups: their header and summary rows, their
// figures, and taking them away again.
#include <gtest/gtest.h>

#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;
using Strings = std::vector<std::string>;

// Labels, a group column, a sub-group column and numbers; grouped with
// summary rows by column 2, so that the sub-group column is column 2 and
// the numbers are in column 3.
class SubGroups : public ::testing::Test, public GridOnForm {
 protected:
  void SetUp() override {
    Column(1, {"x1", "x2", "x3", "x4", "x5"});
    Column(2, {"A", "A", "A", "B", "B"});
    Column(3, {"p", "p", "q", "p", "r"});
    Column(4, {"1", "2", "3", "4", "5"});
    for (int c = 1; c <= 4; ++c) grid.SetGridCell(c, 0, "h" + std::to_string(c));
    grid.SetColWidths(2, 77);
    grid.SetColWidths(3, 55);
    grid.Grouping()->Summary = true;
    grid.Group(2);
  }
  // Rows by their look: H header, S summary, h and s those of a sub-group
  // level, else the label.
  Strings Layout() {
    Strings out;
    for (int r = 1; r < grid.RowCount(); ++r) {
      const bool sub = grid.IsNode(r) ? grid.GetNodeLevel(r) >= 2
                                      : grid.IsSummary(r) && grid.GetCellGraphic(0, r)->CellValue > 0;
      out.push_back(grid.IsNode(r) ? (sub ? "h" : "H") : grid.IsSummary(r) ? (sub ? "s" : "S") : grid.GetGridCell(1, r));
    }
    return out;
  }
  void ExpectUngrouped() {
    EXPECT_EQ(Texts(1), (Strings{"x1", "x2", "x3", "x4", "x5"}));
    EXPECT_EQ(Texts(2), (Strings{"A", "A", "A", "B", "B"}));
    EXPECT_EQ(Texts(3), (Strings{"p", "p", "q", "p", "r"}));
    EXPECT_EQ(grid.GetGridCell(2, 0), "h2");
    EXPECT_EQ(grid.GetGridCell(3, 0), "h3");
    EXPECT_EQ(grid.ColWidths(2), 77);
    EXPECT_EQ(grid.ColWidths(3), 55);
    EXPECT_EQ(grid.NodeCount(), 0);
  }
};

TEST_F(SubGroups, EachRunGetsAHeaderInsideItsGroupAndOneSummaryFollows) {
  grid.SubGroup(2);
  // The last row opens a sub-group of its own when its value differs.
  EXPECT_EQ(Layout(), (Strings{"H", "h", "x1", "x2", "h", "x3", "S", "H", "h", "x4", "h", "x5", "S", "s"}));
  EXPECT_EQ(Texts(3), (Strings{"", "p", "1", "2", "q", "3", "", "", "p", "4", "r", "5", "", ""}));
  for (int r = 1; r < grid.RowCount(); ++r) EXPECT_EQ(grid.GetGridCell(2, r), "") << r;
  EXPECT_EQ(grid.GetNodeSpan(1), 6);
  EXPECT_EQ(grid.GetNodeSpan(2), 3);
  EXPECT_EQ(grid.GetNodeSpan(5), 2);
  EXPECT_EQ(grid.GetNodeSpan(8), 5);

  grid.ContractNode(grid.RemapRowInv(2));
  EXPECT_EQ(Layout(), (Strings{"H", "h", "h", "x3", "S", "H", "h", "x4", "h", "x5", "S", "s"}));
  grid.ContractNode(grid.RemapRowInv(1));
  EXPECT_EQ(Layout(), (Strings{"H", "S", "H", "h", "x4", "h", "x5", "S", "s"}));
}

// Folded groups inside folded groups are opened for the figures and left
// folded as the user had them.
TEST_F(SubGroups, FoldedGroupsInsideFoldedGroupsGetTheirOwnFigures) {
  grid.SubGroup(2);
  grid.ContractNode(grid.RemapRowInv(2));  // sub-group p of A
  grid.ContractNode(grid.RemapRowInv(1));  // A, with p folded inside
  grid.ContractNode(grid.RemapRowInv(6));  // sub-group r of B
  const Strings folded = Layout();
  grid.GroupSum(3);
  EXPECT_EQ(Layout(), folded);
  EXPECT_TRUE(grid.GetNodeState(1));
  EXPECT_TRUE(grid.GetNodeState(6));
  grid.ExpandAll();
  EXPECT_EQ(Layout(), (Strings{"H", "h", "x1", "x2", "h", "x3", "S", "H", "h", "x4", "h", "x5", "S", "s"}));
  Strings figures;
  for (int r : {2, 5, 7, 9, 11, 13}) figures.push_back(FloatToStr(grid.GetFloats(3, r)));
  EXPECT_EQ(figures, (Strings{"3", "3", "6", "4", "5", "9"}));
}

TEST_F(SubGroups, ASecondSubGroupAddsALevel) {
  grid.SubGroup(2);
  grid.Grouping()->Summary = false;
  grid.SubGroup(1);  // the labels: every data row a run of its own
  EXPECT_EQ(grid.GetNodeSpan(1), 9);   // A: 2 sub-groups, 3 labels
  EXPECT_EQ(grid.GetNodeSpan(2), 5);   // p: x1, x2
  EXPECT_EQ(grid.GetNodeSpan(3), 2);   // x1
  EXPECT_EQ(grid.GetNodeLevel(3), 3);
  EXPECT_EQ(grid.GetGridCell(2, 3), "x1");
  EXPECT_EQ(grid.GetGridCell(1, 4), "");

  grid.SubUnGroup(1);
  EXPECT_EQ(Layout(), (Strings{"H", "h", "x1", "x2", "h", "x3", "S", "H", "h", "x4", "h", "x5", "S", "s"}));
  grid.SubUnGroup(2);
  EXPECT_EQ(Layout(), (Strings{"H", "x1", "x2", "x3", "S", "H", "x4", "x5", "S"}));
  EXPECT_EQ(Texts(2), (Strings{"", "p", "p", "q", "", "", "p", "r", ""}));
  EXPECT_EQ(grid.GetNodeSpan(1), 4);
}

TEST_F(SubGroups, AGroupSortSortsTheRowsOfEachSubGroupAndKeepsTheLevels) {
  grid.SubGroup(2);
  grid.SortSettings()->Column = 1;
  grid.SortSettings()->Direction = sdDescending;
  grid.QSortGroup();
  EXPECT_EQ(Layout(), (Strings{"H", "h", "x2", "x1", "h", "x3", "S", "H", "h", "x4", "h", "x5", "S", "s"}));
  EXPECT_EQ(grid.GetNodeSpan(2), 3);
  EXPECT_EQ(grid.GetGridCell(3, 5), "q");
}

// The sub-groups' summary row comes in above the footer row: a cell merged
// from the last group's summary over the footer is split, not widened.
TEST_F(SubGroups, TheSummaryRowComingAboveTheFooterSplitsACellMergedOverIt) {
  grid.SetRowCount(grid.RowCount() + 1);
  grid.Props().FixedFooters = 1;
  const int footer = grid.RowCount() - 1;
  grid.MergeCells(3, footer - 1, 1, 2);
  grid.SubGroup(2);
  // The footer row stays last, the new summary comes right above it.
  const int summary = grid.RowCount() - 2;
  ASSERT_TRUE(grid.IsSummary(summary));
  ASSERT_TRUE(grid.IsSummary(summary - 1));
  for (int r : {summary - 1, summary, summary + 1}) {
    EXPECT_FALSE(grid.IsMergedCell(3, r)) << r;
    EXPECT_EQ(grid.BaseCell(3, r), (TPoint{3, r})) << r;
  }
}

TEST_F(SubGroups, FiguresOfGroupsCountTheirDataRowsOnly) {
  grid.SubGroup(2);
  struct Case {
    void (TVudUvizidIzed::*calc)(int);
    Strings figures;  // the groups' summary rows, then the sub-groups' headers
  };
  const Case cases[] = {
      {&TVudUvizidIzed::GroupSum, {"6", "9", "3", "3", "4", "5"}},
      {&TVudUvizidIzed::GroupCount, {"3", "2", "2", "1", "1", "1"}},
      {&TVudUvizidIzed::GroupAvg, {"2", "4.5", "1.5", "3", "4", "5"}},
      {&TVudUvizidIzed::GroupMin, {"1", "4", "1", "3", "4", "5"}},
      {&TVudUvizidIzed::GroupMax, {"3", "5", "2", "3", "4", "5"}},
  };
  for (const Case& c : cases) {
    (grid.*c.calc)(3);
    Strings figures;
    for (int r = 1; r < grid.RowCount(); ++r)
      if (grid.IsSummary(r) && grid.GetCellGraphic(0, r)->CellValue <= 0) figures.push_back(FloatToStr(grid.GetFloats(3, r)));
    for (int r = 1; r < grid.RowCount(); ++r)
      if (grid.GetNodeLevel(r) == 2) figures.push_back(FloatToStr(grid.GetFloats(3, r)));
    EXPECT_EQ(figures, c.figures);
  }
}

TEST_F(SubGroups, UngroupingBothLevelsRestoresTheGrid) {
  grid.SubGroup(2);
  grid.SubUnGroup(2);
  EXPECT_EQ(Layout(), (Strings{"H", "x1", "x2", "x3", "S", "H", "x4", "x5", "S"}));
  EXPECT_EQ(Texts(2), (Strings{"", "p", "p", "q", "", "", "p", "r", ""}));
  EXPECT_EQ(grid.GetNodeSpan(1), 4);
  grid.UnGroup();
  ExpectUngrouped();

  grid.Group(2);
  grid.SubGroup(2);
  grid.SubGroup(1);
  grid.UnGroup();  // takes the sub-group levels away first
  ExpectUngrouped();
}

// A sub-group header that comes between rows merged into one cell splits
// that cell: the header's own cells are never covered by the data rows'.
TEST_F(SubGroups, AHeaderComingIntoAMergedAreaSplitsIt) {
  grid.MergeCells(3, 3, 1, 2);  // the numbers of x2 (run p) and x3 (run q)
  ASSERT_TRUE(grid.IsMergedCell(3, 4));
  grid.SubGroup(2);
  ASSERT_EQ(Layout(), (Strings{"H", "h", "x1", "x2", "h", "x3", "S", "H", "h", "x4", "h", "x5", "S", "s"}));
  for (int r : {4, 5, 6}) {
    EXPECT_FALSE(grid.IsMergedCell(3, r)) << r;
    EXPECT_EQ(grid.BaseCell(3, r), (TPoint{3, r})) << r;
  }
  EXPECT_EQ(grid.GetGridCell(3, 5), "q");
}

TEST_F(SubGroups, WithoutSummariesFiguresGoIntoTheHeaders) {
  grid.UnGroup();
  grid.Grouping()->Summary = false;
  grid.Group(2);
  grid.SubGroup(2);
  EXPECT_EQ(Layout(), (Strings{"H", "h", "x1", "x2", "h", "x3", "H", "h", "x4", "h", "x5"}));
  grid.GroupSum(3);
  EXPECT_DOUBLE_EQ(grid.GetFloats(3, 1), 6);
  EXPECT_DOUBLE_EQ(grid.GetFloats(3, 2), 3);
  EXPECT_DOUBLE_EQ(grid.GetFloats(3, 7), 9);
}

}  // namespace
