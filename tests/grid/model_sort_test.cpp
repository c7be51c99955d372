// The sorting engine: the comparison kinds, blank cells, tie-breaks, the
// indexed sort, undoing sorts and the current row.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "modeltesting.h"

namespace {

using modeltesting::GridOnForm;
using Strings = std::vector<std::string>;

// One row of the comparison table: the sort style and prefix the format handler reports, the two
// texts put in rows 1 and 2 of column 1, and the result expected of Compare.
struct CompareCase {
  const char* name;
  TSortStyle style;
  const char* prefix;
  const char* t1;
  const char* t2;
  // The sign Compare gives in ascending order: 1 when t1 goes after t2, -1 when before, 0 when
  // equal. For NumericEmptyIsZero the empty text reads as 0, which is above -1, so the result is
  // 1.
  int expected;
};

class CompareStyles : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareStyles, ComparesTwoCells) {
  const CompareCase& c = GetParam();
  GridOnForm g;
  // The handler reports the same style and prefix for whatever column it is asked about. It
  // captures the case by reference, which stays valid for the whole test body.
  g.grid.OnGetFormat = [&](TObject*, int, TSortStyle& style, AnsiString& prefix, AnsiString&) {
    style = c.style;
    prefix = c.prefix;
  };
  g.grid.SetGridCell(1, 1, c.t1);
  g.grid.SetGridCell(1, 2, c.t2);
  // Column 1, rows 1 and 2, ascending. For ShortDateEU, 02/01/2003 is 2 January and 01/02/2003 is
  // 1 February, so the result is -1; read as US dates they are 1 February and 2 January, so it is
  // 1.
  EXPECT_EQ(g.grid.Compare(1, 1, 2, sdAscending), c.expected);
}

// The generator names each instance after its case, so the names must stay unique and hold only
// letters, digits and underscores. In AutomaticLateSeparatorIsText the texts compare as text,
// where '2' after '1' gives 1 although 2 is less than 10.
INSTANTIATE_TEST_SUITE_P(
    Sorting, CompareStyles,
    ::testing::Values(CompareCase{"AutomaticNumberFromFirstRow", ssAutomatic, "", "12", "abc", 1},
                      CompareCase{"AutomaticDate", ssAutomatic, "", "1/2/2003", "12/1/2002", 1},
                      CompareCase{"AutomaticLateSeparatorIsText", ssAutomatic, "", "2003/1/2", "2003/1/10", 1},
                      CompareCase{"NumericPrefix", ssNumeric, "$", "$10", "$9", 1},
                      CompareCase{"FinancialThousands", ssFinancial, "", "1,234.5", "1234.5", 0},
                      CompareCase{"NumericTwoTexts", ssNumeric, "", "abc", "xyz", 0},
                      CompareCase{"NumericEmptyIsZero", ssNumeric, "", "", "-1", 1},
                      CompareCase{"NumericInfinityIsNoNumber", ssNumeric, "", "inf", "5", -1},
                      CompareCase{"NumericNanIsNoNumber", ssNumeric, "", "-nan", "5", -1},
                      CompareCase{"AlphabeticIsOrdinal", ssAlphabetic, "", "B", "a", -1},
                      CompareCase{"AlphaNoCaseBreaksTiesOrdinally", ssAlphaNoCase, "", "abc", "ABC", 1},
                      CompareCase{"AlphaNoCaseIgnoresCase", ssAlphaNoCase, "", "b", "A", 1},
                      CompareCase{"AlphaNumericNumbers", ssAlphaNumeric, "", "9", "10", -1},
                      CompareCase{"AlphaNumericText", ssAlphaNumeric, "", "9", "10x", 1},
                      CompareCase{"LocaleNoCase", ssAnsiAlphaNoCase, "", "apple", "Banana", -1},
                      CompareCase{"LocaleCaseEqual", ssAnsiAlphaCase, "", "same", "same", 0},
                      CompareCase{"ShortDateEU", ssShortDateEU, "", "02/01/2003", "01/02/2003", -1},
                      CompareCase{"ShortDateUS", ssShortDateUS, "", "02/01/2003", "01/02/2003", 1},
                      CompareCase{"UnicodeIgnoresCase", ssUnicode, "", "ABC", "abd", -1},
                      CompareCase{"CustomWithoutHandlerIsEqual", ssCustom, "", "a", "b", 0},
                      CompareCase{"HTMLComparesPlainText", ssHTML, "", "<b>b</b>", "a", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives each test a fresh grid on a form, with the helpers Column, which fills a column below the
// header, and Texts, which reads one back.
class Sorting : public ::testing::Test, public GridOnForm {};

TEST_F(Sorting, OrdinalSortAndUnsortRestoresTheFirstOrder) {
  Column(1, {"b", "a", "B", ""});
  grid.SetRowHeights(1, 50);
  // With AutoFormat off the texts compare as plain ordinal strings. The empty text comes first and
  // capitals come before small letters, so b, a, B, "" sorts to "", B, a, b.
  grid.SortSettings()->AutoFormat = false;
  grid.SortSettings()->Column = 1;
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"", "B", "a", "b"}));
  // Row 1 held "b" at height 50. "b" ends in row 4, and row 1 falls back to the default height.
  EXPECT_EQ(grid.RowHeights(4), 50);  // the height goes with its row
  EXPECT_EQ(grid.RowHeights(1), grid.DefaultRowHeight());
  grid.SortSettings()->Direction = sdDescending;
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"b", "a", "B", ""}));
  // The descending order equals the first order, so this check alone cannot tell an unsort from no
  // change. The ascending sort and unsort below can.
  grid.QUnSort();
  EXPECT_EQ(Texts(1), (Strings{"b", "a", "B", ""}));
  grid.SortSettings()->Direction = sdAscending;
  grid.QSort();
  grid.QUnSort();
  EXPECT_EQ(Texts(1), (Strings{"b", "a", "B", ""}));
}

// Rows hidden or filtered out since the sort leave the record of the
// order before sorting without a row for each entry: as a click on the
// sort row does, the unsort then takes the rows' order as it is.
TEST(UnsortAfterHiding, KeepsTheShownOrderAsAClickOnTheSortRowDoes) {
  const struct {
    const char* name;
    std::function<void(TVudUvizidIzed&)> hide;
  } cases[] = {
      {"row hidden", [](TVudUvizidIzed& g) { g.HideRow(2); }},
      {"rows hidden in one pass", [](TVudUvizidIzed& g) { g.HideRowList(modeltesting::Ints({1, 3})); }},
      {"rows filtered out",
       [](TVudUvizidIzed& g) {
         // Keeps the rows whose column 2 reads "kept", so only the row holding "d" goes.
         TFilterData* f = g.Filter()->Add();
         f->Column = 2;
         f->Condition = "kept";
         g.SetFilterActive(true);
       }},
  };
  // Each case builds its own grid, so hidden rows and filters never carry into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm g;
    g.Column(1, {"c", "a", "d", "b", "e"});
    g.Column(2, {"kept", "kept", "out", "kept", "kept"});
    g.grid.SortSettings()->Column = 1;
    g.grid.SortSettings()->Direction = sdDescending;
    g.grid.QSort();
    c.hide(g.grid);
    // Column 1 as it reads with the rows hidden; the unsort must leave exactly this.
    const Strings shown = g.Texts(1);
    g.grid.QUnSort();
    EXPECT_EQ(g.Texts(1), shown);
  }
}

TEST_F(Sorting, BlankCellsEndLastInBothDirections) {
  Column(1, {"2", "", "1", "3", ""});
  Column(2, {"p", "q", "r", "s", "t"});
  grid.SortSettings()->Column = 1;
  // IgnoreBlanks with BlankPos set to blLast keeps empty cells below the others whichever way the
  // sort runs.
  grid.SortSettings()->IgnoreBlanks = true;
  grid.SortSettings()->BlankPos = blLast;
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"1", "2", "3", "", ""}));
  // Traced: 1 is row 3 (r), 2 is row 1 (p), 3 is row 4 (s), then come the blank rows 2 (q) and 5
  // (t) in their first order.
  EXPECT_EQ(Texts(2), (Strings{"r", "p", "s", "q", "t"}));  // equal rows keep their order
  grid.SortSettings()->Direction = sdDescending;
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"3", "2", "1", "", ""}));
}

TEST_F(Sorting, FullBreaksTiesOnTheFollowingColumnsHiddenOnesIncluded) {
  Column(1, {"x", "x", "a"});
  Column(2, {"same", "same", "same"});
  Column(4, {"2", "1", "0"});
  grid.HideColumn(4);
  grid.SortSettings()->Column = 1;
  // Full tie-breaking is on by default here. Rows 1 and 2 tie on x and on "same", column 3 is
  // empty in both, and hidden column 4 puts 1 before 2. The row with a comes first.
  grid.QSort();
  EXPECT_EQ(Texts(4), (Strings{"0", "1", "2"}));
  // With Full off, a sort on column 2, where every row reads "same", finds all rows equal, and the
  // order from the first sort stays.
  grid.SortSettings()->Full = false;
  grid.SortSettings()->Column = 2;
  grid.QSort();
  EXPECT_EQ(Texts(4), (Strings{"0", "1", "2"}));
}

TEST_F(Sorting, IndexedSortHonoursEachKeysDirection) {
  Column(0, {"b", "a", "c", "d"});
  Column(2, {"1", "2", "2", "1"});
  // The inner try checks the message and rethrows, so EXPECT_THROW still sees the exception's
  // type.
  EXPECT_THROW(
      {
        try {
          grid.QSortIndexed();
        } catch (const EDurUzavError& e) {
          EXPECT_STREQ(e.what(), "No indexes specified for indexed sort");
          throw;
        }
      },
      EDurUzavError);
  EXPECT_EQ(Texts(0), (Strings{"b", "a", "c", "d"}));
  // A second argument of true makes a key ascending and false makes it descending. Column 2
  // descending gives 2, 2, 1, 1, and column 0 ascending breaks the ties as a, c and then b, d.
  grid.SortIndexes()->AddIndex(2, false);
  grid.SortIndexes()->AddIndex(0, true);
  grid.QSortIndexed();
  EXPECT_EQ(Texts(0), (Strings{"a", "c", "b", "d"}));
  EXPECT_EQ(Texts(2), (Strings{"2", "2", "1", "1"}));
}

TEST_F(Sorting, TheCurrentRowFollowsItsDataOnlyWhenAsked) {
  Column(1, {"c", "a", "b"});
  std::vector<std::pair<int, int>> reports;
  // Collects each (old, new) pair the grid reports for the current row.
  grid.OnRowUpdate = [&](TObject*, int oldRow, int newRow) { reports.emplace_back(oldRow, newRow); };
  grid.SortSettings()->Column = 1;
  grid.SetRow(1);
  // Without MoveRowOnSort the current row keeps its number 1, which now shows "a", and one report
  // of (1, 1) arrives.
  grid.QSort();
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 1}}));

  grid.QUnSort();
  grid.Navigation()->MoveRowOnSort = true;
  grid.SetRow(1);  // "c"
  // With MoveRowOnSort the current row goes where "c" lands, row 3. No further report arrives
  // through the unsort, the SetRow or this sort.
  grid.QSort();
  EXPECT_EQ(grid.GetGridCell(1, grid.Row()), "c");
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(Sorting, AComparisonThatRaisesLeavesTheGridAsItWas) {
  // Column 1 mixes dates with a text that is not one, so the ssDate comparison raises
  // EConvertError part way through.
  Column(1, {"3/1/2003", "not a date", "1/1/2003"});
  Column(2, {"p", "q", "r"});
  grid.HideColumn(2);
  grid.SetColWidths(3, 77);
  grid.SetRow(2);
  // The shape before the failed sort. The checks after it also cover the hidden column, a width,
  // the current row and both columns' texts.
  const int rows = grid.RowCount(), cols = grid.ColCount();
  grid.OnGetFormat = [](TObject*, int, TSortStyle& style, AnsiString&, AnsiString&) { style = ssDate; };
  grid.SortSettings()->Column = 1;
  EXPECT_THROW(grid.QSort(), EConvertError);
  EXPECT_EQ(grid.RowCount(), rows);
  EXPECT_EQ(grid.ColCount(), cols);
  EXPECT_EQ(grid.NumHiddenColumns(), 1);
  EXPECT_EQ(grid.ColWidths(3), 77);
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(Texts(1), (Strings{"3/1/2003", "not a date", "1/1/2003"}));
  EXPECT_EQ(Texts(2), (Strings{"p", "q", "r"}));
}

TEST_F(Sorting, HandlersDecideCustomAndRawComparisons) {
  Column(1, {"1", "22", "333"});
  grid.OnGetFormat = [](TObject*, int, TSortStyle& style, AnsiString&, AnsiString&) { style = ssCustom; };
  grid.SortSettings()->Column = 1;
  grid.QSort();  // no handler: every pair is equal
  EXPECT_EQ(Texts(1), (Strings{"1", "22", "333"}));
  // The handler puts the longer text first: res is 1 when a is shorter, so ascending gives 333,
  // 22, 1.
  grid.OnCustomCompare = [](TObject*, const AnsiString& a, const AnsiString& b, int& res) {
    res = a.size() < b.size() ? 1 : (a.size() > b.size() ? -1 : 0);
  };
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"333", "22", "1"}));
  grid.OnGetFormat = [](TObject*, int, TSortStyle& style, AnsiString&, AnsiString&) { style = ssRaw; };
  // The raw handler gets row numbers, not texts. It ranks each earlier row after each later one,
  // so the custom order reverses back to 1, 22, 333.
  grid.OnRawCompare = [](TObject*, int, int row1, int row2, int& res) { res = row1 < row2 ? 1 : -1; };
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"1", "22", "333"}));
}

TEST_F(Sorting, EveryComparisonAsksTheColumnsFormatOnce) {
  Column(1, {"$3", "$10", "$1", "$22", "$5"});
  int asked = 0, compared = 0;
  TSortStyle style = ssCustom;
  grid.OnGetFormat = [&](TObject*, int, TSortStyle& s, AnsiString& prefix, AnsiString&) {
    ++asked;
    s = style;
    prefix = "$";
  };
  grid.OnCustomCompare = [&](TObject*, const AnsiString& a, const AnsiString& b, int& res) {
    ++compared;
    // Shorter texts come first, and texts of equal length compare by character, so "$10" goes
    // after "$5" although '1' is below '5'.
    const int diff = a.size() == b.size() ? a.compare(b) : static_cast<int>(a.size()) - static_cast<int>(b.size());
    // Maps any difference to -1, 0 or 1.
    res = (diff > 0) - (diff < 0);
  };
  grid.Compare(1, 1, 2, sdAscending);
  EXPECT_EQ(asked, 1);
  asked = compared = 0;
  grid.SortSettings()->Column = 1;
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"$1", "$3", "$5", "$10", "$22"}));
  // Each comparison asks the format once, and five rows need at least four comparisons.
  EXPECT_EQ(asked, compared);
  EXPECT_GE(compared, 4);

  // Numbers sort by keys made once; the format is still asked per comparison,
  // and a change of format in the middle of a sort is followed.
  style = ssNumeric;
  asked = 0;
  grid.QUnSort();
  // Only the first two asks report the "$" prefix. The test demands at least four asks, so the
  // format is asked per comparison and not once per sort.
  grid.OnGetFormat = [&](TObject*, int, TSortStyle& s, AnsiString& prefix, AnsiString&) {
    s = ssNumeric;
    if (++asked < 3) prefix = "$";  // then the texts no longer convert: all equal
  };
  grid.QSort();
  EXPECT_GE(asked, 4);
}

TEST_F(Sorting, ExchangeSortAndRangeSort) {
  Column(1, {"d", "c", "b", "a"});
  grid.SortByColumn(1);
  EXPECT_EQ(Texts(1), (Strings{"a", "b", "c", "d"}));
  grid.SortSettings()->Direction = sdDescending;
  // Sorts only rows 2 to 3, descending: b, c becomes c, b, while rows 1 and 4 keep a and d.
  grid.QuickSort(1, 2, 3);
  EXPECT_EQ(Texts(1), (Strings{"a", "c", "b", "d"}));
}

// A range reaching past the grid's rows is refused, and no row moves.
TEST_F(Sorting, ARangeSortOverRowsTheGridDoesNotHaveIsRefused) {
  Column(1, {"a", "b", "c", "d"});
  grid.SortSettings()->Direction = sdDescending;
  grid.SortIndexes()->AddIndex(1, false);
  // The grid has rows 0 to 4 (RowCount 5), so a right end of 5 or 100 and a left end of -1 each
  // fall outside it.
  const std::pair<int, int> ranges[] = {{1, 5}, {1, 100}, {-1, 3}};
  for (const auto& [left, right] : ranges) {
    // Both range sorts refuse each range, and the column stays a, b, c, d.
    EXPECT_THROW(grid.QuickSort(1, left, right), EDurUzavError);
    EXPECT_THROW(grid.QuickSortIndexed(left, right), EDurUzavError);
  }
  EXPECT_EQ(Texts(1), (Strings{"a", "b", "c", "d"}));
  EXPECT_EQ(grid.RowCount(), 5);
}

TEST_F(Sorting, NormalCellsOnlyAndSingleColumnLeaveTheOtherCellsInPlace) {
  Column(0, {"r1", "r2", "r3"});
  Column(1, {"c", "a", "b"});
  Column(2, {"x", "y", "z"});
  grid.SortSettings()->Column = 1;
  // NormalCellsOnly keeps fixed column 0 in place while the normal cells of each row move
  // together. c, a, b becomes a, b, c, and column 2 goes from x, y, z to y, z, x.
  grid.SortSettings()->NormalCellsOnly = true;
  grid.QSort();
  EXPECT_EQ(Texts(0), (Strings{"r1", "r2", "r3"}));
  EXPECT_EQ(Texts(2), (Strings{"y", "z", "x"}));
  grid.QUnSort();
  EXPECT_EQ(Texts(0), (Strings{"r1", "r2", "r3"}));
  // A range sort moves the fixed column with its rows.
  grid.QuickSort(1, 1, 3);
  // Rows 1 to 3 held c, a, b with labels r1, r2, r3. Sorted to a, b, c, the labels follow as r2,
  // r3, r1.
  EXPECT_EQ(Texts(0), (Strings{"r2", "r3", "r1"}));

  grid.QUnSort();
  // SingleColumn moves only the sort column's cells: column 1 goes descending while column 2 keeps
  // x, y, z.
  grid.SortSettings()->SingleColumn = true;
  grid.SortSettings()->Direction = sdDescending;
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"c", "b", "a"}));
  EXPECT_EQ(Texts(2), (Strings{"x", "y", "z"}));
}

// A sort of the sort column's cells alone takes them out of their rows: an
// area holding one that moves is split, one whose cells stay is kept, and
// no cell is left naming a base whose area does not reach it.
TEST(SortingASingleColumn, SplitsTheMergedAreasItsCellsLeave) {
  using Sort = std::function<void(TVudUvizidIzed&)>;
  const struct {
    const char* name;
    Sort sort;
  } cases[] = {
      {"quick sort", [](TVudUvizidIzed& g) { g.QSort(); }},
      {"exchange sort", [](TVudUvizidIzed& g) { g.SortByColumn(1); }},
      {"one exchange", [](TVudUvizidIzed& g) { g.SortSwapRows(1, 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridOnForm g;
    g.Column(1, {"c", "a", "b", "d"});
    g.grid.SetColCount(4);
    g.grid.SortSettings()->Column = 1;
    g.grid.SortSettings()->SingleColumn = true;
    g.grid.MergeCells(1, 1, 1, 2);  // over rows in the sort column
    g.grid.MergeCells(1, 3, 2, 1);  // from the sort column into the next
    g.grid.MergeCells(0, 0, 2, 1);  // into the sort column, on the header row that no sort moves
    c.sort(g.grid);
    for (int col = 0; col < g.grid.ColCount(); ++col) {
      for (int row = 0; row < g.grid.RowCount(); ++row) {
        // Each cell's base must be a base cell whose span reaches back over the cell. A span below
        // zero counts as covering only the base itself.
        const TPoint base = g.grid.BaseCell(col, row), span = g.grid.CellSpan(base.X, base.Y);
        EXPECT_TRUE(g.grid.IsBaseCell(base.X, base.Y) && col <= base.X + std::max(span.X, 0) &&
                    row <= base.Y + std::max(span.Y, 0))
            << "cell " << col << "," << row << " names " << base.X << "," << base.Y;
      }
    }
    // The header merge of two columns by one row stays. Its span counts the cells beyond the base:
    // 1 column and 0 rows.
    EXPECT_EQ(g.grid.CellSpan(0, 0), (TPoint{1, 0}));
  }
}

// A row hidden behind another goes along with it, but keeps no fixed cell
// of its own: shown again, the rows are labelled in order as before.
TEST(SortingAmongHiddenRows, NormalCellsOnlyKeepsTheFixedCellsOfHiddenRowsInPlace) {
  // Rows hidden one by one, and many at once as a filter hides them.
  for (bool oneByOne : {true, false}) {
    SCOPED_TRACE(oneByOne);
    GridOnForm g;
    g.Column(0, {"1", "2", "3", "4", "5"});
    g.Column(1, {"e", "d", "c", "b", "a"});
    g.grid.SortSettings()->Column = 1;
    g.grid.SortSettings()->NormalCellsOnly = true;
    const auto hideC = [&] { oneByOne ? g.grid.HideRow(3) : g.grid.HideRowList(modeltesting::Ints({3})); };
    const auto showAll = [&] { oneByOne ? g.grid.UnHideRowsAll() : g.grid.UnHideRowList(); };
    hideC();  // c, behind d
    g.grid.QSort();
    // A sort and an unsort with c hidden must give both columns back unchanged once c is shown.
    g.grid.QUnSort();
    showAll();
    EXPECT_EQ(g.Texts(0), (Strings{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(g.Texts(1), (Strings{"e", "d", "c", "b", "a"}));

    hideC();
    // Sorted ascending, d carries the hidden c, giving a, b, d, c, e in column 1, while the fixed
    // labels stay 1 to 5 in place.
    g.grid.QSort();
    showAll();
    EXPECT_EQ(g.Texts(0), (Strings{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(g.Texts(1), (Strings{"a", "b", "d", "c", "e"}));
  }
}

TEST_F(Sorting, FixedFooterRowsStayBelowTheSortedRows) {
  Column(1, {"b", "c", "a", "total"});
  // One fixed footer makes the last row, "total" here, a footer row that the sort leaves last.
  grid.Props().FixedFooters = 1;
  grid.SortSettings()->Column = 1;
  grid.QSort();
  EXPECT_EQ(Texts(1), (Strings{"a", "b", "c", "total"}));
}

// Each sort of rows, run on the rows d, c, b, a below an expanded node row
// (so that the group sorts see the same rows) whose text sorts first.
struct SortRun {
  const char* name;
  void (*run)(TVudUvizidIzed&);
  int swaps;  // the rows the sort exchanges
};

void PrepareSortRun(TVudUvizidIzed& grid) {
  // Six rows: the header, the node row with text G, and d, c, b, a below it.
  grid.SetRowCount(6);
  const char* texts[] = {"G", "d", "c", "b", "a"};
  for (int r = 1; r <= 5; ++r) grid.SetGridCell(1, r, texts[r - 1]);
  // The node at row 1 spans five rows: itself and the four data rows.
  grid.AddNode(1, 5);
  grid.SortSettings()->Column = 1;
  // The key the indexed sorts use: column 1 ascending.
  grid.SortIndexes()->AddIndex(1, true);
  grid.InitSortXRef();  // the range sorts leave it as it is
}

// Sorting d, c, b, a to a, b, c, d takes the quick sorts two exchanges, d with a and c with b.
// SortByColumn makes six, as many as the pairs out of order among four reversed rows.
const SortRun kSortRuns[] = {
    {"QSort", [](TVudUvizidIzed& g) { g.QSort(); }, 2},
    {"QSortIndexed", [](TVudUvizidIzed& g) { g.QSortIndexed(); }, 2},
    {"QSortGroup", [](TVudUvizidIzed& g) { g.QSortGroup(); }, 2},
    {"QSortGroupIndexed", [](TVudUvizidIzed& g) { g.QSortGroupIndexed(); }, 2},
    {"QuickSort", [](TVudUvizidIzed& g) { g.QuickSort(1, 2, 5); }, 2},
    {"QuickSortIndexed", [](TVudUvizidIzed& g) { g.QuickSortIndexed(2, 5); }, 2},
    {"SortByColumn", [](TVudUvizidIzed& g) { g.SortByColumn(1); }, 6},
};

class EverySort : public ::testing::TestWithParam<SortRun>, public GridOnForm {};

TEST_P(EverySort, SelectedRowsKeepTheirMarksWhenTheCurrentRowFollowsItsData) {
  PrepareSortRun(grid);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.Navigation()->MoveRowOnSort = true;
  grid.SetRowSelect(2, true);  // "d"
  grid.SetRowSelect(4, true);  // "b"
  // With MoveRowOnSort the marks go with their rows: d ends in row 5 and b in row 3.
  GetParam().run(grid);
  // ASSERT, so that the mark checks do not run on a grid that did not sort as expected.
  ASSERT_EQ(Texts(1), (Strings{"G", "a", "b", "c", "d"}));
  EXPECT_EQ(grid.GetRowSelectCount(), 2);
  EXPECT_TRUE(grid.GetRowSelect(5));
  EXPECT_TRUE(grid.GetRowSelect(3));
  // The unsort brings d and b back to rows 2 and 4, marks included.
  grid.QUnSort();
  EXPECT_TRUE(grid.GetRowSelect(2));
  EXPECT_TRUE(grid.GetRowSelect(4));
}

TEST_P(EverySort, WithoutMoveRowOnSortTheMarksStayByRowNumber) {
  PrepareSortRun(grid);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.SetRowSelect(2, true);
  GetParam().run(grid);
  // The mark stays on row 2, which now holds a.
  EXPECT_TRUE(grid.GetRowSelect(2));
  EXPECT_EQ(grid.GetRowSelectCount(), 1);
}

// A descendant that replaces the row exchange sees every row a sort moves.
class SwapCountingGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  // Counts each exchange and still calls the base, so the rows move as before. The count is right
  // only if the sorts reach rows through this virtual call.
  void SortSwapRows(int row1, int row2) override {
    ++swaps;
    TVudUvizidIzed::SortSwapRows(row1, row2);
  }
  int swaps = 0;
};

TEST_P(EverySort, RowsMoveThroughAReplacedRowExchange) {
  // The grid takes the form as its owner. counted is declared after form, so it is destroyed
  // first.
  TForm form(nullptr);
  SwapCountingGrid counted(&form);
  PrepareSortRun(counted);
  counted.MouseActions()->SetDisjunctRowSelect(true);
  counted.Navigation()->MoveRowOnSort = true;
  counted.SetRowSelect(2, true);  // "d"
  GetParam().run(counted);
  // The count must equal the entry's expected exchanges, so a sort that moved rows by another path
  // would show here.
  EXPECT_EQ(counted.swaps, GetParam().swaps);
  EXPECT_EQ(counted.GetGridCell(1, 2), "a");
  EXPECT_TRUE(counted.GetRowSelect(5));
  EXPECT_EQ(counted.GetRowSelectCount(), 1);
  counted.swaps = 0;
  counted.QUnSort();
  // The unsort also moves its rows through the replaced exchange.
  EXPECT_GT(counted.swaps, 0);
  EXPECT_EQ(counted.GetGridCell(1, 2), "d");
}

// Each instance is named after its entry, so the names in kSortRuns must stay unique.
INSTANTIATE_TEST_SUITE_P(Sorting, EverySort, ::testing::ValuesIn(kSortRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
