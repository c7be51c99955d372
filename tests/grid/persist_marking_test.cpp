// Marking texts in cells, checking cells through a checker, fills, and
// cells as dates and times.
#include <gtest/gtest.h>

#include <functional>

#include "controls/zgcheck.h"
#include "framework/datetime.h"
#include "framework/forms.h"
#include "grid/duruzav.h"

namespace {

struct Cells {
  TForm form{nullptr};
  TVudUvizidIzed grid{&form};

  // A grid of cols x rows whose every cell holds text.
  void Fill(int cols, int rows, const AnsiString& text) {
    grid.SetColCount(cols);
    grid.SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) grid.SetCellEx(c, r, text);
  }
  // Every stored column of row r, hidden ones included.
  std::vector<std::string> Stored(int r) {
    std::vector<std::string> out;
    for (int c = 0; c < grid.TotalColCount(); ++c) out.push_back(grid.GetCellEx(c, r));
    return out;
  }
  std::vector<std::string> Row(int r) {
    std::vector<std::string> out;
    for (int c = 0; c < grid.ColCount(); ++c) out.push_back(grid.GetCellEx(c, r));
    return out;
  }
};

TEST(Marking, HighlightWrapsTheTextInACellAndComesOffAgain) {
  Cells g;
  g.grid.SetCellEx(1, 1, "xAby");
  g.grid.HilightInCell(false, 1, 1, "ab");
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "x<hi>Ab</hi>y");
  g.grid.UnHilightInCell(1, 1);
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "xAby");
  g.grid.HilightInCell(true, 1, 1, "ab");
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "xAby");
}

// One fixed row and column at each end of a 4 x 4 grid: only the middle
// four cells are the grid's without its fixed border.
TEST(Marking, GridRangeWithoutTheFixedBorderLeavesAllFourStrips) {
  Cells g;
  g.Fill(4, 4, "ab");
  g.grid.SetFixedRows(1);
  g.grid.SetFixedCols(1);
  g.grid.SetFixedFooters(1);
  g.grid.SetFixedRightCols(1);
  g.grid.HilightInGrid(false, false, "a");
  EXPECT_EQ(g.Row(0), (std::vector<std::string>{"ab", "ab", "ab", "ab"}));
  EXPECT_EQ(g.Row(1), (std::vector<std::string>{"ab", "<hi>a</hi>b", "<hi>a</hi>b", "ab"}));
  EXPECT_EQ(g.Row(2), g.Row(1));
  EXPECT_EQ(g.Row(3), g.Row(0));
  g.grid.MarkInGrid(true, false, "b");
  EXPECT_EQ(g.grid.GetCellEx(0, 0), "a<e>b</e>");
}

// A grid that keeps its header row and column always counts one of each even
// when the framework's counts have dropped to none: the ranges leave them.
TEST(Marking, TheAlwaysKeptHeaderRowAndColumnAreFixedForTheRanges) {
  Cells g;
  g.Fill(3, 3, "ab");
  g.grid.Props().FixedRowAlways = true;
  g.grid.Props().FixedColAlways = true;
  g.grid.SetFixedRows(0);
  g.grid.SetFixedCols(0);
  g.grid.HilightInGrid(false, false, "a");
  EXPECT_EQ(g.Row(0), (std::vector<std::string>{"ab", "ab", "ab"}));
  EXPECT_EQ(g.Row(1), (std::vector<std::string>{"ab", "<hi>a</hi>b", "<hi>a</hi>b"}));
}

TEST(Marking, UnmarkTakesErrorMarksOfAnyCaseAndLeavesHighlights) {
  Cells g;
  g.Fill(2, 2, "<E>x</E><hi>y</hi><e>z</e>");
  g.grid.UnMarkInGrid(true);
  EXPECT_EQ(g.Row(1), (std::vector<std::string>{"x<hi>y</hi>z", "x<hi>y</hi>z"}));
  EXPECT_EQ(g.grid.UnHilightText(g.grid.MarkText(false, "abc", "B")), "a<e>b</e>c");
}

// A hidden column keeps its cells where they are stored: the row and grid
// ranges cover the columns as shown, the last one included, and pass the
// hidden one over.
TEST(Marking, RowAndGridRangesCoverTheShownColumnsAndPassAHiddenOne) {
  Cells g;
  g.Fill(4, 2, "ab");
  g.grid.HideColumn(1);
  g.grid.MarkInGrid(true, false, "a");
  for (int r : {0, 1})
    EXPECT_EQ(g.Stored(r), (std::vector<std::string>{"<e>a</e>b", "ab", "<e>a</e>b", "<e>a</e>b"})) << r;
  g.grid.UnMarkInGrid(true);
  g.grid.HilightInRow(true, false, 1, "b");
  EXPECT_EQ(g.Stored(0), (std::vector<std::string>{"ab", "ab", "ab", "ab"}));
  EXPECT_EQ(g.Stored(1), (std::vector<std::string>{"a<hi>b</hi>", "ab", "a<hi>b</hi>", "a<hi>b</hi>"}));
}

// A merged area holds one text, read and written through its base cell:
// each range operation changes it once, however many of its cells the range
// covers. Wrapped twice, "<hi><hi>ab</hi></hi>y" would show the y
// highlighted too.
TEST(Marking, AMergedAreaIsMarkedCheckedAndFilledOnce) {
  Cells g;
  g.Fill(4, 4, "");
  g.grid.MergeCells(1, 1, 2, 2);
  g.grid.SetCellEx(1, 1, "xaby");
  g.grid.HilightInGrid(false, false, "ab");
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "x<hi>ab</hi>y");
  g.grid.UnHilightInGrid(false);
  g.grid.MarkInRow(true, false, 2, "y");
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "xab<e>y</e>");
  g.grid.MarkInCol(false, false, 2, "x");
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "<e>x</e>ab<e>y</e>");

  g.grid.SetCellEx(1, 1, "t");
  struct Wrapping : TVudUvizidIzedCheck {
    using TVudUvizidIzedCheck::TVudUvizidIzedCheck;
    AnsiString MarkError(int, int, AnsiString s) override { return "<e>" + s + "</e>"; }
  };
  auto* checker = new Wrapping(&g.form);
  checker->SetUseMarkError(true);
  g.grid.SetCellChecker(checker);
  EXPECT_FALSE(g.grid.CheckGrid(false));
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "<e>t</e>");
  delete checker;

  // The area shows the place of its base cell.
  g.grid.LinearFill(false);
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "1:1");
  EXPECT_EQ(g.grid.GetCellEx(3, 3), "3:3");
}

// Corrects the text of one cell and counts its calls.
class OneCellChecker : public TVudUvizidIzedCheck {
 public:
  using TVudUvizidIzedCheck::TVudUvizidIzedCheck;
  AnsiString Correct(int col, int row, AnsiString s) override {
    return col == 2 && row == 1 ? s + "!" : s;
  }
  AnsiString MarkError(int, int, AnsiString s) override { return "<e>" + s + "</e>"; }
  void StartCheck() override { ++starts; }
  void StopCheck() override { ++stops; }
  int starts = 0, stops = 0;
};

TEST(CellChecks, WithoutACheckerEverythingPassesAndNothingMoves) {
  Cells g;
  g.Fill(4, 4, "t");
  g.grid.SetCol(2);
  g.grid.SetRow(3);
  EXPECT_TRUE(g.grid.CheckGrid(true));
  EXPECT_EQ(g.grid.Col(), 2);
  EXPECT_EQ(g.grid.Row(), 3);
}

TEST(CellChecks, ACorrectedCellFailsTheCheckAndTheCurrentCellComesBack) {
  Cells g;
  g.Fill(4, 4, "t");
  auto* checker = new OneCellChecker(&g.form);
  checker->SetUseCorrect(true);
  checker->SetGotoCell(true);
  g.grid.SetCellChecker(checker);
  g.grid.SetCol(3);
  g.grid.SetRow(3);
  EXPECT_FALSE(g.grid.CheckGrid(false));
  EXPECT_EQ(g.grid.GetCellEx(2, 1), "t!");
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "t");
  EXPECT_EQ(checker->starts, 1);
  EXPECT_EQ(checker->stops, 1);
  EXPECT_EQ(g.grid.Col(), 3);
  EXPECT_EQ(g.grid.Row(), 3);
  EXPECT_TRUE(g.grid.CheckCell(1, 2));

  // With both options the error marking, made from the text as read, counts.
  checker->SetUseMarkError(true);
  EXPECT_FALSE(g.grid.CheckCell(2, 1));
  EXPECT_EQ(g.grid.GetCellEx(2, 1), "<e>t!</e>");
  delete checker;
  EXPECT_EQ(g.grid.CellChecker(), nullptr);
}

// A wide-text cell is checked as the text it shows and keeps its wide form:
// the checker's marks do not land inside the cell's stored encoding.
TEST(CellChecks, AWideCellIsCheckedAsItsTextAndStaysWide) {
  Cells g;
  g.Fill(3, 3, "t");
  g.grid.SetWideCells(1, 1, u"\u03b1b");
  auto* checker = new OneCellChecker(&g.form);
  checker->SetUseMarkError(true);
  g.grid.SetCellChecker(checker);
  EXPECT_FALSE(g.grid.CheckCell(1, 1));
  EXPECT_EQ(g.grid.GetWideCells(1, 1), u"<e>\u03b1b</e>");
  EXPECT_TRUE(g.grid.GetStoredCell(1, 1).starts_with("|\\"));
  // A check that changes nothing leaves the stored text as it was.
  checker->SetUseMarkError(false);
  const AnsiString stored = g.grid.GetStoredCell(1, 1);
  EXPECT_TRUE(g.grid.CheckCell(1, 1));
  EXPECT_EQ(g.grid.GetStoredCell(1, 1), stored);
  delete checker;
}

// A checker that raises on a cell has its check closed all the same, and
// the current cell it was moved from comes back.
TEST(CellChecks, ACheckerThatRaisesHasItsCheckClosedAndTheCurrentCellBack) {
  struct Raising : OneCellChecker {
    using OneCellChecker::OneCellChecker;
    AnsiString Correct(int col, int row, AnsiString s) override {
      if (col == 2 && row == 2) throw Exception("word list missing");
      return s;
    }
  };
  Cells g;
  g.Fill(4, 4, "t");
  auto* checker = new Raising(&g.form);
  checker->SetUseCorrect(true);
  checker->SetGotoCell(true);
  g.grid.SetCellChecker(checker);
  g.grid.SetCol(3);
  g.grid.SetRow(3);
  EXPECT_THROW(g.grid.CheckGrid(false), Exception);
  EXPECT_EQ(checker->starts, 1);
  EXPECT_EQ(checker->stops, 1);
  EXPECT_EQ(g.grid.Col(), 3);
  EXPECT_EQ(g.grid.Row(), 3);
  delete checker;
}

// The checks walk the shown columns where they are stored, and a cell
// checked with GotoCell becomes current where its column is shown.
TEST(CellChecks, ChecksCoverTheShownColumnsAndGoToTheShownCell) {
  Cells g;
  g.Fill(4, 2, "t");
  g.grid.HideColumn(1);
  auto* checker = new OneCellChecker(&g.form);
  checker->SetUseMarkError(true);
  g.grid.SetCellChecker(checker);
  EXPECT_FALSE(g.grid.CheckRow(true, 1));
  EXPECT_EQ(g.Stored(1), (std::vector<std::string>{"<e>t</e>", "t", "<e>t</e>", "<e>t</e>"}));
  checker->SetGotoCell(true);
  g.grid.CheckCell(3, 1);
  EXPECT_EQ(g.grid.Col(), 2);
  delete checker;
}

// Marks and checks rewrite the stored text: what a display hook adds to the
// shown text must not become the cell's data.
TEST(CellChecks, MarksAndChecksRewriteTheStoredTextNotTheShownOne) {
  Cells g;
  g.Fill(2, 2, "");
  g.grid.OnGetDisplText = [](TObject*, int, int, AnsiString& v) { v += " [shown]"; };
  auto* checker = new OneCellChecker(&g.form);
  checker->SetUseMarkError(true);
  g.grid.SetCellChecker(checker);
  const struct {
    const char* what;
    AnsiString before;
    std::function<void()> apply;
    AnsiString after;
  } cases[] = {
      {"highlight", "xab", [&] { g.grid.HilightInCell(false, 1, 1, "ab"); }, "x<hi>ab</hi>"},
      {"mark in grid", "xab", [&] { g.grid.MarkInGrid(true, false, "ab"); }, "x<e>ab</e>"},
      {"unmark", "x<e>ab</e>", [&] { g.grid.UnMarkInCell(1, 1); }, "xab"},
      {"check", "xab", [&] { g.grid.CheckCell(1, 1); }, "<e>xab</e>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g.grid.SetCellEx(1, 1, c.before);
    c.apply();
    EXPECT_EQ(g.grid.GetStoredCell(1, 1), c.after);
  }
  delete checker;
}

TEST(Fills, LinearFillWritesColumnColonRowRowByRow) {
  Cells g;
  g.grid.SetColCount(3);
  g.grid.SetRowCount(2);
  std::vector<std::string> written;
  g.grid.LinearFill(true);
  for (int r = 0; r < 2; ++r)
    for (const auto& text : g.Row(r)) written.push_back(text);
  EXPECT_EQ(written, (std::vector<std::string>{"0:0", "1:0", "2:0", "0:1", "1:1", "2:1"}));
  g.grid.TextFill(false, "x");
  EXPECT_EQ(g.grid.GetCellEx(0, 0), "0:0");
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "x");
}

TEST(Fills, CoverTheShownColumnsAndLeaveAHiddenOne) {
  Cells g;
  g.Fill(4, 1, "");
  g.grid.HideColumn(1);
  g.grid.LinearFill(true);
  EXPECT_EQ(g.Stored(0), (std::vector<std::string>{"0:0", "", "2:0", "3:0"}));
  g.grid.TextFill(true, "x");
  EXPECT_EQ(g.Stored(0), (std::vector<std::string>{"x", "", "x", "x"}));
  g.grid.RandomFill(true, 1);
  EXPECT_EQ(g.Stored(0), (std::vector<std::string>{"0", "", "0", "0"}));
}

TEST(Fills, RandomFillStaysBelowItsMaximumAndWritesZerosWithoutOne) {
  Cells g;
  g.Fill(6, 6, "");
  g.grid.RandomFill(true, 3);
  for (int r = 0; r < 6; ++r)
    for (const auto& text : g.Row(r)) EXPECT_TRUE(text == "0" || text == "1" || text == "2") << text;
  for (int maximum : {1, 0, -5}) {
    g.grid.RandomFill(true, maximum);
    for (int r = 0; r < 6; ++r)
      for (const auto& text : g.Row(r)) EXPECT_EQ(text, "0") << maximum;
  }
}

TEST(DatesAndTimes, WrittenInTheShortFormatsAndReadBack) {
  Cells g;
  const TFormatSettings saved = FormatSettings;
  FormatSettings.ShortDateFormat = "dd/mm/yyyy";
  FormatSettings.LongTimeFormat = "hh:nn:ss";
  g.grid.SetDates(1, 1, 0);
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "30/12/1899");
  g.grid.SetDates(1, 1, EncodeDate(2024, 2, 29) + 0.5);
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "29/02/2024");
  EXPECT_EQ(g.grid.GetDates(1, 1), EncodeDate(2024, 2, 29));
  g.grid.SetTimes(2, 1, EncodeTime(13, 5, 9, 0));
  EXPECT_EQ(g.grid.GetCellEx(2, 1), "13:05:09");
  EXPECT_DOUBLE_EQ(g.grid.GetTimes(2, 1), EncodeTime(13, 5, 9, 0));
  g.grid.SetShowNullDates(false);
  g.grid.SetDates(1, 1, -3);
  EXPECT_EQ(g.grid.GetCellEx(1, 1), "");
  g.grid.SetCellEx(1, 1, "soon");
  EXPECT_THROW(g.grid.GetDates(1, 1), EConvertError);
  FormatSettings = saved;
}

}  // namespace
