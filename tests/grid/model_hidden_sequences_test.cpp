// Rows hidden many at once in one pass (the filter's way) and rows hidden
// one by one must be indistinguishable. Two grids filled alike hide the same
// rows each way, then go through the same operations; after every step their
// cells, objects and heights are compared in every index space: display and
// real rows, display and real columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;

// Column 0 and row 0 are fixed, as the grid has them by default.
constexpr int kCols = 6;
constexpr int kRows = 32;
constexpr int kEmptyCol = 4;

enum class Path { kOnePass, kRowByRow };

// The numbers a step draws. Each grid turns them into indexes by its own
// counts, which are equal as long as the grids agree.
struct Draw {
  unsigned a, b, c;
  int step;
};

struct Operation {
  const char* name;
  std::function<void(TVudUvizidIzed&, Path, const Draw&)> apply;
};

void PrintTo(const Operation& op, std::ostream* out) { *out << op.name; }

// The objects the cells hold. Both grids hold the same ones (never owning
// them), so a cell's object compares by identity.
std::array<TObject, 7> cellObjects;

std::string ObjectName(const TObject* object) {
  if (!object) return "-";
  for (std::size_t i = 0; i < cellObjects.size(); ++i)
    if (object == &cellObjects[i]) return "o" + std::to_string(i);
  return "?";
}

TObject* AnyObject(unsigned n) { return n % 5 == 0 ? nullptr : &cellObjects[n % cellObjects.size()]; }

// Runs of consecutive real rows go in one HideRows call, the runs from the
// last one up: each hides its rows one at a time.
void HideRowByRow(TVudUvizidIzed& grid, const std::vector<int>& reals) {
  for (auto end = reals.rbegin(); end != reals.rend();) {
    auto first = end;
    while (std::next(first) != reals.rend() && *std::next(first) == *first - 1) ++first;
    grid.HideRows(*first, *end);
    end = std::next(first);
  }
}

void HideRowsBy(Path path, TVudUvizidIzed& grid, const std::vector<int>& reals) {
  if (path == Path::kRowByRow) return HideRowByRow(grid, reals);
  TIntList list(0, 0);
  for (int r : reals) list.Insert(list.Count(), r);
  grid.HideRowList(list);
}

void ShowAllBy(Path path, TVudUvizidIzed& grid) {
  if (path == Path::kOnePass) grid.UnHideRowList();
  else grid.UnHideRowsAll();
}

// The k-th hidden row (k below NumHiddenRows) by real index.
int NthHiddenRow(const TVudUvizidIzed& grid, int k) {
  for (int r = 0; r < grid.TotalRowCount() + grid.NumHiddenRows(); ++r)
    if (grid.IsHiddenRow(r) && k-- == 0) return r;
  return -1;
}

int AnyRealCol(const TVudUvizidIzed& grid, unsigned n) { return 1 + static_cast<int>(n % (grid.TotalColCount() - 1)); }
int AnyBodyRow(const TVudUvizidIzed& grid, unsigned n) { return 1 + static_cast<int>(n % (grid.RowCount() - 1)); }

void Sort(TVudUvizidIzed& grid, const Draw& d, TSortDirection direction) {
  grid.SortSettings()->Column = AnyRealCol(grid, d.a);
  grid.SortSettings()->Direction = direction;
  grid.QSort();
}

class HiddenRowPaths : public ::testing::Test {
 protected:
  HiddenRowPaths() {
    Fill(onePass_.grid);
    Fill(rowByRow_.grid);
  }

  // Every column is shown again at the end: the cells of hidden columns come
  // back alike too.
  void TearDown() override {
    onePass_.grid.UnHideColumnsAll();
    rowByRow_.grid.UnHideColumnsAll();
    ExpectSame("after showing all columns");
  }


  // Distinct texts ("c3r17"), a column left empty, scattered empty cells, a
  // few rows of their own height and objects in some cells.
  void Fill(TVudUvizidIzed& grid) {
    grid.SetColCount(kCols);
    grid.SetRowCount(kRows);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        if (c == kEmptyCol || (7 * c + r) % 9 == 4) continue;
        grid.SetGridCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        if (c > 0 && (3 * c + r) % 5 == 0) grid.SetObjectEx(c, r, &cellObjects[(c + r) % cellObjects.size()]);
      }
    }
    for (int r : {3, 8, 9, 17, 26, kRows - 1}) grid.SetRowHeights(r, 24 + r);
  }

  std::string CellText(const AnsiString& text, const TObject* object) const {
    return std::string(text) + "/" + ObjectName(object) + " ";
  }

  // The grid described line by line, each line naming its index space.
  std::vector<std::string> Snapshot(TVudUvizidIzed& grid) const {
    std::vector<std::string> lines;
    lines.push_back("rows " + std::to_string(grid.RowCount()) + " total " + std::to_string(grid.TotalRowCount()) +
                    " hidden " + std::to_string(grid.NumHiddenRows()) + ", columns " + std::to_string(grid.ColCount()) +
                    " total " + std::to_string(grid.TotalColCount()) + " hidden " +
                    std::to_string(grid.NumHiddenColumns()));
    std::string widths = "widths by display column:";
    for (int dc = 0; dc < grid.ColCount(); ++dc) widths += " " + std::to_string(grid.ColWidths(dc));
    lines.push_back(widths);
    for (int d = 0; d < grid.RowCount(); ++d) {
      std::string byDisplay = "display row " + std::to_string(d) + " height " + std::to_string(grid.RowHeights(d)) +
                              ", by display column: ";
      for (int dc = 0; dc < grid.ColCount(); ++dc) {
        const int c = grid.RemapCol(dc);
        byDisplay += CellText(grid.GetGridCell(c, d), grid.GetObjectEx(c, d));
      }
      lines.push_back(byDisplay);
      std::string byReal = "display row " + std::to_string(d) + " (real " + std::to_string(grid.RemapRowInv(d)) +
                           "), by real column: ";
      for (int c = 0; c < grid.TotalColCount(); ++c) byReal += CellText(grid.GetGridCell(c, d), grid.GetObjectEx(c, d));
      lines.push_back(byReal);
    }
    // Past TotalRowCount too: a hidden row left there is caught.
    for (int r = 0; r < grid.TotalRowCount() + grid.NumHiddenRows(); ++r) {
      const TStringList* hidden = grid.HiddenRow(r);
      std::string line = "real row " + std::to_string(r) + (grid.IsHiddenRow(r) ? " hidden" : " shown") +
                         (hidden ? " (kept)" : "") + ", by real column: ";
      for (int c = 0; c < grid.TotalColCount(); ++c) line += CellText(grid.GetCellsEx(c, r), grid.GetObjectsEx(c, r));
      if (hidden) {
        line += "; its items: ";
        for (int c = 0; c < grid.TotalColCount(); ++c)
          line += std::string(c < hidden->Count() ? hidden->Get(c) : AnsiString()) + " ";
      }
      lines.push_back(line);
    }
    return lines;
  }

  // Reports the first line the grids differ in.
  void ExpectSame(const std::string& when) {
    const std::vector<std::string> a = Snapshot(onePass_.grid), b = Snapshot(rowByRow_.grid);
    if (a == b) return;
    const auto [onePass, rowByRow] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    ADD_FAILURE() << when << ": the grids differ first at\n  one pass:   "
                  << (onePass == a.end() ? "(no more lines)" : *onePass)
                  << "\n  row by row: " << (rowByRow == b.end() ? "(no more lines)" : *rowByRow);
  }

  void Hide(const std::vector<int>& reals) {
    HideRowsBy(Path::kOnePass, onePass_.grid, reals);
    HideRowsBy(Path::kRowByRow, rowByRow_.grid, reals);
  }

  void Apply(const Operation& op, const Draw& d) {
    op.apply(onePass_.grid, Path::kOnePass, d);
    op.apply(rowByRow_.grid, Path::kRowByRow, d);
  }

  GridOnForm onePass_;
  GridOnForm rowByRow_;
};

// Every operation draws its places afresh; one that does not fit the
// grid's state (nothing hidden, too few rows) does nothing.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"SortAscending", [](TVudUvizidIzed& g, Path, const Draw& d) { Sort(g, d, sdAscending); }},
      {"SortDescending", [](TVudUvizidIzed& g, Path, const Draw& d) { Sort(g, d, sdDescending); }},
      {"InsertRow", [](TVudUvizidIzed& g, Path, const Draw& d) { g.InsertRows(1 + d.a % g.RowCount(), 1); }},
      {"RemoveRow",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         if (g.RowCount() > 4) g.RemoveRows(AnyBodyRow(g, d.a), 1);
       }},
      {"MoveColumn",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         if (g.ColCount() > 2) g.MoveColumn(1 + d.a % (g.ColCount() - 1), 1 + d.b % (g.ColCount() - 1));
       }},
      {"SwapColumns",
       [](TVudUvizidIzed& g, Path, const Draw& d) { g.SwapColumns(AnyRealCol(g, d.a), AnyRealCol(g, d.b)); }},
      {"InsertColumn",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         if (g.TotalColCount() < 9) g.InsertCols(1 + d.a % g.TotalColCount(), 1);
       }},
      {"RemoveColumn",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         if (g.ColCount() > 3) g.RemoveCols(AnyRealCol(g, d.a), 1);
       }},
      {"HideAndShowColumn",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         const int c = AnyRealCol(g, d.a);
         if (g.IsHiddenColumn(c) || g.ColCount() < 3) return;
         g.HideColumn(c);
         g.UnHideColumn(c);
       }},
      {"HideOrShowColumn",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         const int c = AnyRealCol(g, d.a);
         if (g.IsHiddenColumn(c)) g.UnHideColumn(c);
         else if (g.ColCount() > 3) g.HideColumn(c);
       }},
      {"SetHiddenCell",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         if (g.NumHiddenRows() == 0) return;
         const int r = NthHiddenRow(g, static_cast<int>(d.a % g.NumHiddenRows()));
         g.SetCellsEx(static_cast<int>(d.b % g.TotalColCount()), r, "s" + std::to_string(d.step));
       }},
      {"SetHiddenObject",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         if (g.NumHiddenRows() == 0) return;
         const int r = NthHiddenRow(g, static_cast<int>(d.a % g.NumHiddenRows()));
         g.SetObjectsEx(AnyRealCol(g, d.b), r, AnyObject(d.c));
       }},
      {"SetShownCell",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         const int c = g.RemapCol(static_cast<int>(d.b % g.ColCount()));
         g.SetGridCell(c, static_cast<int>(d.a % g.RowCount()), "s" + std::to_string(d.step));
       }},
      {"SetShownObject",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         g.SetObjectEx(g.RemapCol(1 + d.b % (g.ColCount() - 1)), AnyBodyRow(g, d.a), AnyObject(d.c));
       }},
      {"SetRowHeight",
       [](TVudUvizidIzed& g, Path, const Draw& d) { g.SetRowHeights(AnyBodyRow(g, d.a), 18 + d.b % 20); }},
      {"GrowRowCount", [](TVudUvizidIzed& g, Path, const Draw& d) { g.SetRowCount(g.RowCount() + 1 + d.a % 3); }},
      {"ShrinkRowCount",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         const int count = g.RowCount() - 1 - static_cast<int>(d.a % 3);
         if (count > 5) g.SetRowCount(count);
       }},
      {"ShowHiddenRange",
       [](TVudUvizidIzed& g, Path, const Draw& d) {
         if (g.NumHiddenRows() == 0) return;
         const int from = NthHiddenRow(g, static_cast<int>(d.a % g.NumHiddenRows()));
         g.UnHideRows(from, from + static_cast<int>(d.b % 5));
       }},
      {"HideMoreRows",
       [](TVudUvizidIzed& g, Path path, const Draw& d) {
         if (g.RowCount() < 5) return;
         std::vector<int> reals;
         for (unsigned i = 0; i <= d.c % 4; ++i) reals.push_back(g.RemapRowInv(AnyBodyRow(g, d.a + i * (1 + d.b % 7))));
         std::sort(reals.begin(), reals.end());
         reals.erase(std::unique(reals.begin(), reals.end()), reals.end());
         HideRowsBy(path, g, reals);
       }},
      {"ShowAllRows", [](TVudUvizidIzed& g, Path path, const Draw&) { ShowAllBy(path, g); }},
  };
  return operations;
}

// Runs of several rows, single rows, rows of their own height or with
// objects, and the last row.
const std::vector<int> kHiddenSet = {2, 3, 5, 8, 9, 10, 14, 17, 21, 22, 23, 26, 27, kRows - 1};

TEST_F(HiddenRowPaths, HidingAndShowingEveryWayBringsTheFillBack) {
  GridOnForm untouched;
  Fill(untouched.grid);
  Hide(kHiddenSet);
  ExpectSame("after hiding");
  EXPECT_EQ(onePass_.grid.NumHiddenRows(), static_cast<int>(kHiddenSet.size()));

  ShowAllBy(Path::kOnePass, onePass_.grid);
  ShowAllBy(Path::kRowByRow, rowByRow_.grid);
  ExpectSame("after showing all");
  EXPECT_EQ(Snapshot(onePass_.grid), Snapshot(untouched.grid));
}

// Rows hidden one by one and shown again in one pass come back alike.
TEST_F(HiddenRowPaths, RowsHiddenOneByOneShowInOnePass) {
  Hide(kHiddenSet);
  onePass_.grid.UnHideRowList();
  rowByRow_.grid.UnHideRowList();
  ExpectSame("after showing all in one pass");
}

class EachOperation : public HiddenRowPaths, public ::testing::WithParamInterface<Operation> {};

// A few places for the operation, each compared, then all rows shown.
TEST_P(EachOperation, AloneAfterHiding) {
  const Operation& op = GetParam();
  Hide(kHiddenSet);
  for (const Draw& d : {Draw{0, 0, 0, 1}, Draw{7, 3, 2, 2}, Draw{29, 11, 5, 3}}) {
    Apply(op, d);
    ExpectSame("step " + std::to_string(d.step));
  }
  ShowAllBy(Path::kOnePass, onePass_.grid);
  ShowAllBy(Path::kRowByRow, rowByRow_.grid);
  ExpectSame("after showing all");
}

INSTANTIATE_TEST_SUITE_P(Operations, EachOperation, ::testing::ValuesIn(Operations()),
                         [](const auto& info) { return std::string(info.param.name); });

// Seeds and how the sequence ends: showing all each grid its own way, or
// both in one pass.
class RandomSequences : public HiddenRowPaths, public ::testing::WithParamInterface<std::tuple<unsigned, bool>> {};

TEST_P(RandomSequences, StayAlikeAfterEveryStep) {
  const auto [seed, bothInOnePass] = GetParam();
  std::mt19937 random(seed);
  std::vector<int> hidden;
  for (int r = 1; r < kRows; ++r)
    if (random() % 3 == 0) hidden.push_back(r);
  Hide(hidden);
  ExpectSame("after hiding");

  const std::vector<Operation>& operations = Operations();
  const auto next = [&random] { return static_cast<unsigned>(random()); };
  for (int step = 1; step <= 40 && !HasFailure(); ++step) {
    const Operation& op = operations[next() % operations.size()];
    const Draw d{next(), next(), next(), step};
    SCOPED_TRACE("step " + std::to_string(step) + ": " + op.name);
    Apply(op, d);
    ExpectSame("after the step");
  }
  if (HasFailure()) return;
  ShowAllBy(Path::kOnePass, onePass_.grid);
  ShowAllBy(bothInOnePass ? Path::kOnePass : Path::kRowByRow, rowByRow_.grid);
  ExpectSame("after showing all");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequences, ::testing::Combine(::testing::Range(1u, 13u), ::testing::Bool()),
                         [](const auto& info) {
                           return "Seed" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "BothShownInOnePass" : "EachShownItsWay");
                         });

}  // namespace
