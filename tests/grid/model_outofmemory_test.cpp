// Hiding and showing rows and columns, filtering and grouping when memory
// runs out halfway: one allocation fails, at each point of the operation in
// turn, and the operation either raises with the grid as it was or is done.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modeltesting.h"
#include "tests/grid/allocationfailure.h"

namespace {

// A snapshot of everything an operation may change: the shown and total counts, the group column,
// the filter flag, every real row's texts, the shown widths and the node data. The tests compare
// snapshots taken before and after an operation.
struct GridState {
  int rows, cols, totalRows, totalCols, group;
  bool filter;
  // Every real row's texts, hidden or shown, over every stored column.
  std::vector<std::vector<AnsiString>> texts;
  // The shown columns' widths; each shown row's node span, level and
  // summary mark.
  std::vector<int> widths, nodes;
  // The defaulted equality compares member by member. A single changed text, width or node value
  // makes two snapshots unequal.
  bool operator==(const GridState&) const = default;
};

// Column 2 takes its number from r / 3, so rows 0-2 read "2.0", rows 3-5 read "2.1" and so on. Row
// 4 holds "1.4" in column 1 and "2.1" in column 2.
struct FilledGrid : modeltesting::GridOnForm {
  // 12 rows of 5 columns; column 2 holds runs of equal values.
  FilledGrid() {
    grid.SetColCount(5);
    grid.SetRowCount(12);
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 5; ++c) grid.SetGridCell(c, r, std::to_string(c) + "." + std::to_string(c == 2 ? r / 3 : r));
    // One column has a width of its own, so a width that is lost, or moved to another column,
    // shows up in the snapshot.
    grid.SetColWidths(2, 33);
  }

  GridState State() {
    GridState s{grid.RowCount(), grid.ColCount(), grid.TotalRowCount(), grid.TotalColCount(),
                grid.GroupColumn(), grid.FilterActive(), {}, {}, {}};
    // The loop walks real rows, so hidden rows are counted as well. A hidden row's texts come from
    // its stored list; a shown row is read at its shown index, which RemapRow gives for the real
    // one.
    for (int real = 0; real < grid.TotalRowCount(); ++real) {
      std::vector<AnsiString> row;
      if (TStringList* hidden = grid.HiddenRow(real)) {
        for (int c = 0; c < hidden->Count(); ++c) row.push_back(hidden->Get(c));
      } else {
        for (int c = 0; c < grid.TotalColCount(); ++c) row.push_back(grid.GetGridCell(c, grid.RemapRow(real)));
      }
      s.texts.push_back(row);
    }
    for (int c = 0; c < grid.ColCount(); ++c) s.widths.push_back(grid.ColWidths(c));
    // Each shown row adds three values in turn (span, level, summary mark) to one flat vector.
    for (int r = 0; r < grid.RowCount(); ++r)
      s.nodes.insert(s.nodes.end(), {grid.GetNodeSpan(r), grid.GetNodeLevel(r), grid.IsSummary(r)});
    return s;
  }
};

TEST(OutOfMemory, EachOperationRaisesWithTheGridAsItWasOrIsDone) {
  struct Operation {
    const char* name;
    std::function<void(TVudUvizidIzed&)> setUp, run;
  };
  const auto none = [](TVudUvizidIzed&) {};
  const auto filterOn = [](TVudUvizidIzed& g) {
    TFilterData* f = g.Filter()->Add();
    f->Column = 2;
    f->Condition = "2.1";
    g.SetFilterActive(true);
  };
  const std::vector<Operation> operations = {
      {"HideRows around a hidden row", [](TVudUvizidIzed& g) { g.HideRow(7); },
       [](TVudUvizidIzed& g) { g.HideRows(2, 9); }},
      {"HideRowList behind a hidden row", [](TVudUvizidIzed& g) { g.HideRow(7); },
       [](TVudUvizidIzed& g) { g.HideRowList(modeltesting::Ints({2, 3, 9})); }},
      {"UnHideRows", [](TVudUvizidIzed& g) { g.HideRows(2, 5); },
       [](TVudUvizidIzed& g) { g.UnHideRows(2, 5); }},
      {"UnHideRowList", [](TVudUvizidIzed& g) { g.HideRowList(modeltesting::Ints({2, 3, 9})); g.HideRow(5); },
       [](TVudUvizidIzed& g) { g.UnHideRowList(); }},
      {"HideColumns", none, [](TVudUvizidIzed& g) { g.HideColumns(1, 2); }},
      {"UnHideColumns", [](TVudUvizidIzed& g) { g.HideColumns(1, 3); },
       [](TVudUvizidIzed& g) { g.UnHideColumns(1, 3); }},
      {"filter on", none, filterOn},
      {"filter off", filterOn, [](TVudUvizidIzed& g) { g.SetFilterActive(false); }},
      {"Group with summaries and a hidden column",
       [](TVudUvizidIzed& g) {
         g.Grouping()->Summary = true;
         g.HideColumn(1);
       },
       [](TVudUvizidIzed& g) { g.Group(2); }},
      {"Group sorting", [](TVudUvizidIzed& g) { g.SortSettings()->AutoSortForGrouping = true; },
       [](TVudUvizidIzed& g) { g.Group(3); }},
      {"UnGroup", [](TVudUvizidIzed& g) { g.Group(2); }, [](TVudUvizidIzed& g) { g.UnGroup(); }},
      {"SubGroup", [](TVudUvizidIzed& g) { g.Group(2); }, [](TVudUvizidIzed& g) { g.SubGroup(2); }},
  };
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    // A run with no armed failure sets the state that every successful run must reach.
    FilledGrid done;
    operation.setUp(done.grid);
    operation.run(done.grid);
    const GridState after = done.State();
    // Each pass arms a failure at a later allocation. The loop ends once a run completes without
    // the failure firing, that is, once point lies past the operation's last allocation.
    for (int point = 1;; ++point) {
      SCOPED_TRACE("allocation " + std::to_string(point));
      // Every attempt gets a fresh grid, so a failed run cannot leave anything behind for the next
      // one.
      auto grid = std::make_unique<FilledGrid>();
      operation.setUp(grid->grid);
      const GridState before = grid->State();
      bool fired = false;
      try {
        allocationfailure::TArmed armed(point, 1);
        operation.run(grid->grid);
        fired = armed.Fired();
      } catch (...) {
        // Any exception must leave exactly the state from before the operation. The ASSERT ends
        // the test at the first allocation point that breaks this.
        ASSERT_TRUE(grid->State() == before);
        continue;
      }
      // A run that does not throw must match the full result, even if the failure fired and was
      // recovered from inside the operation.
      ASSERT_TRUE(grid->State() == after);
      if (!fired) break;
    }
  }
}

// A cell graphic that cannot be made leaves the cell as it was: its text
// and the graphic it had.
TEST(OutOfMemory, AGraphicThatCannotBeMadeLeavesTheCellAsItWas) {
  for (int point = 1;; ++point) {
    SCOPED_TRACE("allocation " + std::to_string(point));
    modeltesting::GridOnForm on;
    TVudUvizidIzed& grid = on.grid;
    grid.AddComment(2, 1, "old");
    bool fired = false;
    try {
      allocationfailure::TArmed armed(point, 1);
      grid.AddComment(1, 1, "new");
      grid.AddComment(2, 1, "new");
      fired = armed.Fired();
    } catch (const std::bad_alloc&) {
      AnsiString comment;
      if (!grid.IsComment(1, 1, comment)) {
        EXPECT_EQ(grid.GetGridCell(1, 1), "");
        EXPECT_EQ(grid.GetCellGraphic(1, 1), nullptr);
      }
      // Cell (2,1) must still hold a comment, whichever call the failure hit.
      ASSERT_TRUE(grid.IsComment(2, 1, comment));
      continue;
    }
    AnsiString comment;
    ASSERT_TRUE(grid.IsComment(2, 1, comment));
    // After a run that succeeds, the second call has replaced "old".
    EXPECT_EQ(comment, "new");
    if (!fired) break;
  }
}

}  // namespace
