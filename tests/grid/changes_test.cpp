// Change notifications of the grid and the footer row they keep up to date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grid/modeltesting.h"

namespace {

using modeltesting::GridOnForm;

// Each call appends "name left,top,right,bottom" to a log shared by all recorders, so one vector
// shows the order the notifiers were told in, and then runs onTold.
struct Recorder : TGridChangeNotifier {
  Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void CellsChanged(const TRect& r) override {
    log_.push_back(name_ + " " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                   std::to_string(r.Right) + "," + std::to_string(r.Bottom));
    if (onTold) onTold();
  }
  // Runs after the entry is logged, so a test can act from inside the notification, for example by
  // unregistering this recorder.
  std::function<void()> onTold;

 private:
  // Held by reference: the vector must outlive every recorder that writes to it.
  std::vector<std::string>& log_;
  std::string name_;
};

// One fixed row, data rows 1..3 in column 1 and the footer as row 4.
class Footer : public ::testing::Test, public GridOnForm {
 protected:
  // With five rows, row 0 is fixed, rows 1..3 hold 1, 2 and 3, and row 4 is the footer. So a sum
  // gives 6, an average 2 and a count 3.
  Footer() {
    grid.SetRowCount(5);
    for (int r = 1; r <= 3; ++r) grid.SetGridCell(1, r, std::to_string(r));
    footer().SetVisible(true);
  }
  TFloatingFooter& footer() { return *grid.FloatingFooter(); }
  // Reads whatever the last row is at the moment, so it follows the footer when rows are added or
  // removed.
  AnsiString FooterText(int col = 1) { return grid.GetGridCell(col, grid.RowCount() - 1); }
};

// freed is registered ahead of kept, so a stale entry left behind by the delete would be reached
// before kept's.
TEST_F(Footer, ANotifierFreedWhileRegisteredLeavesTheGrid) {
  std::vector<std::string> log;
  Recorder kept(log, "kept");
  auto* freed = new Recorder(log, "freed");
  grid.RegisterNotifier(freed);
  grid.RegisterNotifier(&kept);
  delete freed;
  grid.CellsChanged(TRect{1, 1, 1, 1});
  EXPECT_EQ(log, (std::vector<std::string>{"kept 1,1,1,1"}));
}

// The order is the grid's OnCellsChanged event first, then the registered notifiers in
// registration order, then the footer recalculation. The base notifier logs nothing, and gone is
// unregistered before any change.
TEST_F(Footer, EventThenNotifiersInOrderThenTheFooter) {
  std::vector<std::string> log;
  Recorder first(log, "first"), second(log, "second"), gone(log, "gone");
  grid.OnCellsChanged = [&](TObject* sender, const TRect&) {
    EXPECT_EQ(sender, &grid);
    log.push_back("event");
  };
  TGridChangeNotifier plain;  // hears nothing
  grid.RegisterNotifier(&plain);
  grid.RegisterNotifier(&first);
  grid.RegisterNotifier(&gone);
  grid.RegisterNotifier(&second);
  grid.UnRegisterNotifier(&gone);
  // first is still told, and second is still reached after first leaves during dispatch. In the
  // second round first is gone.
  first.onTold = [&] { grid.UnRegisterNotifier(&first); };  // leaving while told
  // acCUSTOM takes the footer value from OnCalcFooter, which logs "footer".
  footer().SetColumnCalc(1, acCUSTOM);
  footer().OnCalcFooter = [&](TObject*, int, int, AnsiString& value) {
    log.push_back("footer");
    value = "x";
  };
  grid.CellsChanged(TRect{1, 2, 3, 4});
  EXPECT_EQ(log, (std::vector<std::string>{"event", "first 1,2,3,4", "second 1,2,3,4", "footer"}));
  log.clear();
  grid.CellsChanged(TRect{0, 0, 0, 0});
  EXPECT_EQ(log, (std::vector<std::string>{"event", "second 0,0,0,0", "footer"}));
}

// Each case first writes "old" into the footer cell, to show the calculation overwrites it.
// acNONE, and acCUSTOM with no handler, leave it empty. Results have two decimals, for example
// acSUM gives 1+2+3 = "6.00".
TEST_F(Footer, CalculationsOfTheDataRows) {
  const struct {
    TColumnCalcType type;
    const char* text;
  } cases[] = {{acSUM, "6.00"}, {acAVG, "2.00"}, {acCOUNT, "3.00"}, {acMIN, "1.00"}, {acMAX, "3.00"},
               {acNONE, ""}, {acCUSTOM, ""}};
  for (const auto& c : cases) {
    grid.SetGridCell(1, 4, "old");
    footer().SetColumnCalc(1, c.type);
    EXPECT_EQ(FooterText(), c.text) << c.type;
  }
  // acSPREAD does no calculation, so the cell keeps its own text.
  grid.SetGridCell(1, 4, "kept");
  footer().SetColumnCalc(1, acSPREAD);
  EXPECT_EQ(FooterText(), "kept");
}

// ColumnMin and ColumnMax refuse a first cell that is no number; the footer
// then shows nothing, and the change that asked for it goes through.
TEST_F(Footer, AnExtremeWithoutANumberToStartFromLeavesTheFooterEmpty) {
  footer().SetColumnCalc(1, acMIN);
  footer().SetColumnCalc(2, acMAX);
  grid.SetGridCell(1, 1, "x");
  grid.SetGridCell(2, 1, "x");
  // Removing row 3 triggers the recalculation and shrinks the grid from 5 rows to 4, so the footer
  // becomes row 3.
  grid.RemoveRows(3, 1);
  EXPECT_EQ(FooterText(1), "");
  EXPECT_EQ(FooterText(2), "");
  EXPECT_EQ(grid.RowCount(), 4);
}

// CellsLoaded recalculates only when the style is fsFixedLastRow and EnableCalculation is true.
// Otherwise the emptied cell stays "".
TEST_F(Footer, CalculatesOnlyAsAVisibleFixedLastRow) {
  footer().SetColumnCalc(1, acSUM);
  grid.SetGridCell(1, 4, "");
  footer().SetFooterStyle(fsColumnPreview);
  grid.CellsLoaded();
  EXPECT_EQ(FooterText(), "");
  footer().SetFooterStyle(fsFixedLastRow);
  footer().EnableCalculation = false;
  grid.CellsLoaded();
  EXPECT_EQ(FooterText(), "");
  footer().EnableCalculation = true;
  grid.CellsLoaded();
  EXPECT_EQ(FooterText(), "6.00");
}

// The fixture's SetVisible(true) under the default style made one fixed footer. Becoming visible
// under another style, or hidden under fsFixedLastRow, gives none.
TEST_F(Footer, VisibilityMakesTheLastRowTheFixedFooter) {
  EXPECT_EQ(grid.Props().FixedFooters, 1);
  EXPECT_TRUE(grid.LastRowFooter());
  footer().SetFooterStyle(fsColumnPreview);
  EXPECT_FALSE(grid.LastRowFooter());
  footer().SetVisible(true);
  EXPECT_EQ(grid.Props().FixedFooters, 0);
  footer().SetFooterStyle(fsFixedLastRow);
  footer().SetVisible(false);
  EXPECT_EQ(grid.Props().FixedFooters, 0);
  EXPECT_FALSE(grid.LastRowFooter());
}

// The new empty row becomes row 4 and the footer moves to row 5. acCOUNT counts the empty row too,
// giving 4.00.
TEST_F(Footer, AnAddedRowGoesBeforeTheFooterRow) {
  footer().SetColumnCalc(1, acCOUNT);
  grid.AddRow();
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.GetGridCell(1, 4), "");
  EXPECT_EQ(FooterText(), "4.00");
}

// SetGridCell alone does not recalculate, so column 1 keeps 6.00 although its first cell now holds
// 10. UpdateCell recalculates column 2 only, giving 10.00.
TEST_F(Footer, UpdateCellRecalculatesItsColumnOnly) {
  grid.SetGridCell(2, 1, "5");
  footer().SetColumnCalc(1, acSUM);
  footer().SetColumnCalc(2, acSUM);
  grid.SetGridCell(1, 1, "10");
  grid.SetGridCell(2, 1, "10");
  grid.UpdateCell(2, 1);
  EXPECT_EQ(FooterText(1), "6.00");
  EXPECT_EQ(FooterText(2), "10.00");
}

// With the hidden rows counted the data rows are read by real row; the
// footer's own cell never adds to its sum, also with a single hidden row.
TEST_F(Footer, HiddenRowsCountWhenAsked) {
  // Column 2 is empty, yet acCOUNT counts its rows. With hidden rows included, the sum stays 6
  // whether one or two rows are hidden. Without them, only row 1 is left: sum 1, count 1.
  footer().SetColumnCalc(1, acSUM);
  footer().SetColumnCalc(2, acCOUNT);
  grid.HideRow(2);
  footer().CalculateHiddenRows = true;
  grid.CellsLoaded();
  EXPECT_EQ(FooterText(1), "6.00");
  EXPECT_EQ(FooterText(2), "3.00");
  grid.HideRow(3);
  grid.CellsLoaded();
  EXPECT_EQ(FooterText(1), "6.00");
  EXPECT_EQ(FooterText(2), "3.00");
  footer().CalculateHiddenRows = false;
  grid.CellsLoaded();
  EXPECT_EQ(FooterText(1), "1.00");
  EXPECT_EQ(FooterText(2), "1.00");
}

// The handler runs once, with column 2 and row 4, which is the footer's row in the grid, unshifted
// by the hidden row 1.
TEST_F(Footer, CustomCalculationGetsTheColumnAndTheRealFooterRow) {
  std::vector<std::pair<int, int>> asked;
  footer().OnCalcFooter = [&](TObject*, int col, int row, AnsiString& value) {
    asked.emplace_back(col, row);
    value = "total";
  };
  footer().CalculateHiddenRows = true;
  grid.HideRow(1);
  footer().SetColumnCalc(2, acCUSTOM);
  EXPECT_EQ(FooterText(2), "total");
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 4}}));
}

// Each pass gives the source the opposite EnableCalculation, so a copied switch would fail the
// check that the target kept its own.
TEST_F(Footer, AssignCopiesTheSettingsButKeepsItsOwnCalculationSwitch) {
  GridOnForm other;
  TFloatingFooter& source = *other.grid.FloatingFooter();
  source.CalculateHiddenRows = true;
  source.SetColor(clRed);
  source.SetColumn(3);
  source.SetShowHint(true);
  source.SetFooterStyle(fsCustomPreview);
  for (bool own : {false, true}) {
    SCOPED_TRACE(own);
    source.EnableCalculation = !own;
    footer().EnableCalculation = own;
    footer().Assign(&source);
    EXPECT_EQ(footer().EnableCalculation, own);
    EXPECT_TRUE(footer().CalculateHiddenRows && footer().ShowHint());
    EXPECT_EQ(footer().Color(), clRed);
    EXPECT_EQ(footer().Column(), 3);
    EXPECT_EQ(footer().FooterStyle(), fsCustomPreview);
  }
}

}  // namespace
