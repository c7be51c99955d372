// Copy, cut and paste of cells through the clipboard service: the text
// layout, the paste and its growth, the smart fill, the private format
// between grids, and the X clipboard shared with another program.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <chrono>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "framework/filer.h"
#include "framework/forms.h"
#include "framework/streams.h"
#include "framework/testing/harness.h"
#include "grid/duruzav.h"
#include "grid/gridcellio.h"
#include "grid/gridclipboard.h"
#include "tests/grid/addressspace.h"
#include "tests/grid/hiddenfixedright.h"

namespace {

// Records what a paste reports.
class NotedGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  struct Note {
    TPoint from;
    TGridRect to;
    TClipOperation op;
  };
  std::vector<Note> notes;
  void PasteNotify(const TPoint& from, const TGridRect& to, TClipOperation op) override {
    notes.push_back({from, to, op});
  }
  std::vector<std::pair<TGridImportState, int>> imports;
  bool keepsImports = true;
  void ImportNotification(TGridImportState state, int row) override {
    if (keepsImports) imports.emplace_back(state, row);
  }
};

class Clipboard : public ::testing::Test {
 protected:
  TScopedServices services;
  TForm form{nullptr};
  NotedGrid a{&form};
  NotedGrid b{&form};
  void SetUp() override {
    for (NotedGrid* g : {&a, &b}) {
      g->SetColCount(5);
      g->SetRowCount(6);
      g->SetOptions(g->Options() | goEditing);
    }
  }
  void Select(TVudUvizidIzed& g, int left, int top, int right, int bottom) {
    g.SetSelection(TGridRect{left, top, right, bottom});
  }
  std::vector<std::string> Column(TVudUvizidIzed& g, int col, int from, int to) {
    std::vector<std::string> texts;
    for (int r = from; r <= to; ++r) texts.push_back(g.GetGridCell(col, r));
    return texts;
  }
};

TEST_F(Clipboard, CopyLaysCellsOutAsTabbedLines) {
  a.SetGridCell(1, 1, "a");
  a.SetGridCell(2, 1, "b");
  a.SetGridCell(1, 2, "c");
  a.SetGridCell(2, 2, "d");
  a.SetGridCell(3, 3, "x\r\ny");
  Select(a, 1, 1, 2, 2);
  a.CopySelectionToClipboard();
  EXPECT_EQ(services->clipboard, "a\tb\r\nc\td\r\n");
  EXPECT_EQ(a.TransferState().lastOperation, coCopy);
  EXPECT_EQ(a.TransferState().lastCopyOrigin, (TPoint{1, 1}));
  Select(a, 1, 1, 1, 1);
  a.CopySelectionToClipboard();
  EXPECT_EQ(services->clipboard, "a");
  Select(a, 3, 3, 3, 3);
  a.CopySelectionToClipboard();
  EXPECT_EQ(services->clipboard, "\"x\ny\"");
}

// The whole-grid copy ends before the fixed right columns: a hidden one
// leaves the last data column in, whether or not the exports add hidden columns.
TEST_F(Clipboard, WholeGridCopyKeepsTheLastDataColumnBesideAHiddenFixedRightColumn) {
  FillBesideAHiddenFixedRightColumn(a);
  for (const bool hiddenExported : {false, true}) {
    SCOPED_TRACE(hiddenExported ? "with ExportHiddenColumns" : "without ExportHiddenColumns");
    a.ExportHiddenColumns = hiddenExported;
    a.CopyToClipBoard();
    EXPECT_EQ(services->clipboard.rfind("c1\tc2\tc3", 0), 0u) << services->clipboard;
  }
}

TEST_F(Clipboard, MarkUpAndRichTextGoOutAsTheirTextQuotedWhereItWouldSplit) {
  a.Navigation()->CopyHTMLTagsToClipboard = false;
  a.SetGridCell(1, 1, "<b>a\tb</b>");
  a.SetGridCell(2, 1, "{\\rtf1\\ansi one\\par two}");
  Select(a, 1, 1, 2, 1);
  a.CopySelectionToClipboard();
  EXPECT_EQ(services->clipboard, "\"a\tb\"\t\"one\ntwo\"");
}

TEST_F(Clipboard, RichTextFormatHoldsTheTopLeftCellOfTheCopiedText) {
  a.Navigation()->AllowRTFClipboard = true;
  a.SetGridCell(1, 1, "{\\rtf1\\ansi hidden}");
  a.SetGridCell(2, 1, "{\\rtf1\\ansi shown}");
  a.HideColumn(1);
  Select(a, 1, 1, 1, 1);  // display column 1 is real column 2
  a.CopySelectionToClipboard();
  EXPECT_EQ(services->clipboard, "shown");
  EXPECT_EQ(services->clipboardFormats.formats[TGridClipboard::RichTextFormat()], "{\\rtf1\\ansi shown}");
}

TEST_F(Clipboard, RichTextAndCellFormatsAreAddedToWhatTheClipboardHolds) {
  a.SetGridCell(1, 1, "{\\rtf1\\ansi rich}");
  a.SetGridCell(2, 1, "plain");
  services->SetClipboardText("kept");
  a.CopyRTFFunc(2, 1);  // no rich text there: nothing added
  EXPECT_TRUE(services->clipboardFormats.formats.empty());
  a.CopyRTFFunc(1, 1);
  a.CopyBinFunc(TGridRect{1, 1, 2, 1});
  EXPECT_EQ(services->clipboard, "kept");
  EXPECT_EQ(services->clipboardFormats.formats[TGridClipboard::RichTextFormat()], "{\\rtf1\\ansi rich}");
  ASSERT_EQ(services->clipboardFormats.formats.count(TGridClipboard::CellsFormat()), 1u);
  b.Navigation()->AllowFmtClipboard = true;
  EXPECT_EQ(b.PasteFunc(1, 2), 2);
  EXPECT_EQ(b.GetGridCell(2, 2), "plain");
}

TEST_F(Clipboard, DisjunctRowsCopyAndCutAlone) {
  for (int r = 1; r < 6; ++r) a.SetGridCell(1, r, "r" + std::to_string(r));
  a.MouseActions()->SetDisjunctRowSelect(true);
  a.SetRowSelect(2, true);
  a.SetRowSelect(5, true);
  a.CopySelectionToClipboard();
  EXPECT_EQ(services->clipboard, "\tr2\t\t\t\r\n\tr5\t\t\t\r\n");
  a.CutSelectionToClipboard();
  EXPECT_EQ(Column(a, 1, 1, 5), (std::vector<std::string>{"r1", "", "r3", "r4", ""}));
  EXPECT_EQ(a.TransferState().lastOperation, coCut);
}

// A column selected behind a hidden one is the shown column: the cut clears
// what it copied, not the hidden column stored at the same index.
TEST_F(Clipboard, DisjunctColumnCutBehindAHiddenColumnClearsTheShownColumn) {
  a.SetRowCount(2);
  a.SetGridCell(1, 1, "hidden");
  a.SetGridCell(2, 1, "shown");
  a.HideColumn(1);
  a.MouseActions()->SetDisjunctColSelect(true);
  a.SetColSelect(1, true);
  a.CutSelectionToClipboard();
  EXPECT_EQ(services->clipboard, "\r\nshown\r\n");
  EXPECT_EQ(a.GetGridCell(1, 1), "hidden");
  EXPECT_EQ(a.GetGridCell(2, 1), "");
}

// The selection widens to the merged area its corner cell belongs to, found
// where the shown column is stored.
TEST_F(Clipboard, SelectionWidensToAMergedAreaBehindAHiddenColumn) {
  a.SetGridCell(2, 1, "merged");
  a.MergeCells(2, 1, 2, 1);
  a.HideColumn(1);
  Select(a, 2, 1, 2, 1);
  a.CorrectSelection();
  EXPECT_EQ(a.Selection(), (TGridRect{1, 1, 2, 1}));
  Select(a, 1, 1, 1, 1);
  a.CorrectSelection();
  EXPECT_EQ(a.Selection(), (TGridRect{1, 1, 2, 1}));
}

TEST_F(Clipboard, CutLeavesReadOnlyCellsUnlessClipboardAlways) {
  a.SetGridCell(1, 1, "locked");
  a.SetGridCell(2, 1, "free");
  a.SetReadOnly(1, 1, true);
  Select(a, 1, 1, 2, 1);
  a.CutSelectionToClipboard();
  EXPECT_EQ(services->clipboard, "locked\tfree");
  EXPECT_EQ(Column(a, 1, 1, 1), (std::vector<std::string>{"locked"}));
  EXPECT_EQ(a.GetGridCell(2, 1), "");
  a.Navigation()->AllowClipboardAlways = true;
  a.CutSelectionToClipboard();
  EXPECT_EQ(a.GetGridCell(1, 1), "");
}

// Moving onto a read-only cell switches the grid's editing off until the
// next editable cell; the cells around it stay editable for a cut or paste.
TEST_F(Clipboard, CutAndPasteFromAReadOnlyCurrentCellReachTheEditableCells) {
  a.SetGridCell(1, 1, "free");
  a.SetGridCell(2, 1, "locked");
  a.SetReadOnly(2, 1, true);
  Select(a, 1, 1, 2, 1);
  ASSERT_FALSE(a.Options() & goEditing);
  a.CutSelectionToClipboard();
  EXPECT_EQ(services->clipboard, "free\tlocked");
  EXPECT_EQ(a.GetGridCell(1, 1), "");
  EXPECT_EQ(a.GetGridCell(2, 1), "locked");
  services->clipboard = "x\ty";
  a.PasteSelectionFromClipboard();
  EXPECT_EQ(a.GetGridCell(1, 1), "x");
  EXPECT_EQ(a.GetGridCell(2, 1), "locked");
}

TEST_F(Clipboard, HtmlCopyPlacesTheExportAndLeavesTheLastCopyAlone) {
  a.SetGridCell(1, 1, "cellA");
  a.CopyToClipBoardAsHTML();
  EXPECT_NE(services->clipboardFormats.html.find("<table"), std::string::npos);
  EXPECT_NE(services->clipboardFormats.html.find("cellA"), std::string::npos);
  EXPECT_EQ(services->clipboard, services->clipboardFormats.html);
  EXPECT_EQ(a.TransferState().lastCopyOrigin, (TPoint{-1, -1}));
  EXPECT_EQ(a.TransferState().lastOperation, coCut);
}

TEST_F(Clipboard, PastedTextFillsItsBlockAndCountsTheEmptyRest) {
  services->clipboard = "a\tb\r\nc\td\r\n";
  EXPECT_EQ(b.PasteFunc(1, 1), 5);
  EXPECT_EQ(Column(b, 1, 1, 2), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Column(b, 2, 1, 2), (std::vector<std::string>{"b", "d"}));
  ASSERT_EQ(b.notes.size(), 1u);
  EXPECT_EQ(b.notes[0].to, (TGridRect{1, 1, 2, 2}));
  // A quoted multi-line field loses its quotes and keeps its line feed.
  EXPECT_EQ(b.PasteText(3, 4, "\"x\ny\""), 1);
  EXPECT_EQ(b.GetGridCell(3, 4), "x\ny");
}

// Each pasted line is announced once with its row: the empty rest after a
// final line break is no line of its own.
TEST_F(Clipboard, PasteAnnouncesEachLineOnce) {
  using Imports = std::vector<std::pair<TGridImportState, int>>;
  services->clipboard = "a\tb\r\nc\td\r\n";
  Select(b, 1, 2, 1, 2);
  b.PasteSelectionFromClipboard();
  EXPECT_EQ(b.imports, (Imports{{isImportStart, -1}, {isImportSelRow, 2}, {isImportSelRow, 3}, {isImportDone, -1}}));
  b.imports.clear();
  services->clipboard = "x";
  b.PasteFromClipboard();
  EXPECT_EQ(b.imports, (Imports{{isImportStart, -1}, {isImportNewRow, 0}, {isImportDone, -1}}));
  b.imports.clear();
  EXPECT_EQ(b.PasteText(1, 1, ""), 1);
  EXPECT_EQ(b.imports, (Imports{{isImportNewRow, 1}}));
}

TEST_F(Clipboard, LinesEndAtAnyLineBreakButNotInsideAQuotedCell) {
  const struct {
    const char* name;
    const char* clip;
    int count;
    std::vector<std::string> col1, col2;
  } cases[] = {
      {"LF", "a\tb\nc\td\n", 5, {"a", "c", ""}, {"b", "d", ""}},
      {"CR", "a\tb\rc\td", 4, {"a", "c", ""}, {"b", "d", ""}},
      {"mixed", "a\r\nc\nx\ry", 4, {"a", "c", "x"}, {"", "", ""}},
      {"quoted lines", "\"l1\nl2\"\tb\nc\t\"m1\r\nm2\tm3\"\n", 5, {"l1\nl2", "c", ""}, {"b", "m1\r\nm2\tm3", ""}},
      {"quotes on one line", "\"a\"\t\"b\nc", 3, {"a", "c", ""}, {"\"b", "", ""}},
      {"a quoted field with a doubled quote", "\"x\"\"y\"\t\"a\"b\"", 2, {"x\"y", "", ""}, {"\"a\"b\"", "", ""}},
      {"a quote that never closes", "\"a\nb\tc\n", 4, {"\"a", "b", ""}, {"", "c", ""}},
      {"quoted TAB", "\"a\tb\"\tc", 2, {"a\tb", "", ""}, {"c", "", ""}},
      {"doubled quotes", "\"say \"\"hi\"\"\tx\"\t\"\"\"q\"\"\"", 2, {"say \"hi\"\tx", "", ""}, {"\"q\"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int r = 1; r <= 3; ++r)
      for (int col = 1; col <= 2; ++col) b.SetGridCell(col, r, "");
    b.notes.clear();
    EXPECT_EQ(b.PasteText(1, 1, c.clip), c.count);
    EXPECT_EQ(Column(b, 1, 1, 3), c.col1);
    EXPECT_EQ(Column(b, 2, 1, 3), c.col2);
  }
  EXPECT_EQ(TGridClipboard::PasteSize("a\tb\nc\n"), (TPoint{2, 1}));
  EXPECT_EQ(TGridClipboard::PasteSize("\"x\ny\"\tz"), (TPoint{2, 0}));

  // Cells holding a lone LF, a lone CR or a TAB go out quoted, as
  // spreadsheets copy them, and come back whole.
  a.SetGridCell(1, 1, "p\nq");
  a.SetGridCell(2, 1, "r");
  a.SetGridCell(3, 1, "c\rd");
  a.SetGridCell(4, 1, "say \"t\"\tu");
  Select(a, 1, 1, 4, 1);
  a.CopySelectionToClipboard();
  EXPECT_EQ(services->clipboard, "\"p\nq\"\tr\t\"c\nd\"\t\"say \"\"t\"\"\tu\"");
  EXPECT_EQ(b.PasteText(1, 4, services->clipboard), 4);
  EXPECT_EQ(b.GetGridCell(1, 4), "p\nq");
  EXPECT_EQ(b.GetGridCell(2, 4), "r");
  EXPECT_EQ(b.GetGridCell(3, 4), "c\nd");
  EXPECT_EQ(b.GetGridCell(4, 4), "say \"t\"\tu");
}

// A cell whose text starts with a double quote reads, pasted, as a quoted
// field: it goes out quoted so that it comes back as it was typed.
TEST_F(Clipboard, CellsStartingWithAQuoteComeBackAsTyped) {
  const std::vector<std::string> texts{"\"x\"\"y\"", "\"a", "b\"", "\"\""};
  for (int c = 1; c <= 4; ++c) a.SetGridCell(c, 1, texts[c - 1]);
  Select(a, 1, 1, 4, 1);
  a.CopySelectionToClipboard();
  EXPECT_EQ(b.PasteText(1, 2, services->clipboard), 4);
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(b.GetGridCell(c, 2), texts[c - 1]) << "column " << c;
}

TEST_F(Clipboard, PasteGrowsColumnsOnlyWhenAllowed) {
  b.PasteText(4, 1, "a\tb\tc");
  EXPECT_EQ(b.ColCount(), 7);
  EXPECT_EQ(b.GetGridCell(6, 1), "c");
  b.SetColCount(5);
  b.Navigation()->AllowClipboardColGrow = false;
  b.SetGridCell(4, 2, "");
  b.PasteText(4, 2, "a\tb\tc");
  EXPECT_EQ(b.ColCount(), 5);
  EXPECT_EQ(b.GetGridCell(4, 2), "a");
}

// A text is counted before it is cut into fields: 20 million line breaks
// pasted into a grid that may not grow cost nothing per line (they took
// gigabytes, and a lowered address-space limit failed the paste).
TEST_F(Clipboard, AHugeTextIsPastedWithoutMemoryForEachLine) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve the address space themselves";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  b.Navigation()->AllowClipboardColGrow = false;
  b.Navigation()->AllowClipboardRowGrow = false;
  b.keepsImports = false;  // a note for each of the lines would take the memory
  const AnsiString text = "a\tb\n" + AnsiString(20000000, '\n');
  const auto pasteUnderALimit = [&] {
    const rlim_t limit = static_cast<rlim_t>(AddressSpace() + (256LL << 20));
    const rlimit lowered{limit, limit};
    if (setrlimit(RLIMIT_AS, &lowered) != 0) std::_Exit(2);
    try {
      b.PasteText(1, 1, text);
    } catch (const std::bad_alloc&) {
      std::_Exit(3);
    }
    std::_Exit(b.GetGridCell(2, 1) == "b" && b.RowCount() == 6 ? 0 : 4);
  };
  EXPECT_EXIT(pasteUnderALimit(), ::testing::ExitedWithCode(0), "");
}

// Rows grow for the lines below the grid and stop above a footer row,
// which stays the last row; one line never grows the grid.
TEST_F(Clipboard, PasteGrowsRowsOnlyWhenAllowedAndKeepsTheFooterLast) {
  const struct {
    const char* name;
    bool footer, allowed;
    int row;
    const char* clip;
    int rows;
    std::vector<std::string> column;  // column 1 from row 4 on
  } cases[] = {
      {"plain", false, true, 4, "a\nb\nc", 7, {"a", "b", "c"}},
      {"under a footer", true, true, 4, "a\nb\nc", 8, {"a", "b", "c", ""}},
      {"not allowed", false, false, 4, "a\nb\nc", 6, {"a", "b"}},
      {"one line at the footer", true, true, 5, "a", 6, {"", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NotedGrid g{&form};
    g.SetColCount(5);
    g.SetRowCount(6);
    g.SetOptions(g.Options() | goEditing);
    g.Navigation()->AllowClipboardRowGrow = c.allowed;
    g.FloatingFooter()->SetVisible(c.footer);
    // A footer row keeps its label and its calculation below the rows.
    g.SetCellEx(0, 5, "Total");
    g.FloatingFooter()->SetColumnCalc(2, acCOUNT);
    g.PasteText(1, c.row, c.clip);
    EXPECT_EQ(g.RowCount(), c.rows);
    EXPECT_EQ(Column(g, 1, 4, g.RowCount() - 1), c.column);
    if (!c.footer) continue;
    EXPECT_EQ(Column(g, 0, 5, g.RowCount() - 1).back(), "Total");
    EXPECT_EQ(g.FloatingFooter()->GetColumnCalc(2), acCOUNT);
    EXPECT_EQ(g.GetFloats(2, g.RowCount() - 1), g.RowCount() - 2);
  }
}

// The footer row goes to the new end with its areas: one merged over the
// footer row alone stays whole, one reaching from the rows above into it is
// split, so that no cell names a base in another row's area and a write
// through the footer lands in the footer.
TEST_F(Clipboard, PasteThatMovesTheFooterKeepsOrSplitsItsMergedAreas) {
  NotedGrid g{&form};
  g.SetColCount(5);
  g.SetRowCount(6);
  g.SetOptions(g.Options() | goEditing);
  g.FloatingFooter()->SetVisible(true);
  g.MergeCells(2, 4, 1, 2);
  g.MergeCells(3, 5, 2, 1);
  g.PasteText(1, 4, "a\nb\nc");
  ASSERT_EQ(g.RowCount(), 8);
  for (int d = 0; d < g.RowCount(); ++d) {
    const TPoint base = g.BaseCell(2, d);
    EXPECT_TRUE(g.IsBaseCell(base.X, base.Y)) << "row " << d;
    EXPECT_LE(base.Y, d) << "row " << d;
    EXPECT_GE(base.Y + g.CellSpan(base.X, base.Y).Y, d) << "row " << d << " lies outside its base's area";
  }
  EXPECT_EQ(g.CellSpan(3, 7), (TPoint{1, 0}));
  g.SetCellEx(2, 7, "sum");
  EXPECT_EQ(g.GetGridCell(2, 7), "sum");
  EXPECT_EQ(g.GetGridCell(2, 6), "");
}

// A growing paste that fails puts the footer row back, and the area merged
// from the rows above into it is whole again.
TEST_F(Clipboard, AFailedPasteThatMovedTheFooterLeavesItsMergedAreaWhole) {
  NotedGrid g{&form};
  g.SetColCount(5);
  g.SetRowCount(6);
  g.SetOptions(g.Options() | goEditing);
  g.FloatingFooter()->SetVisible(true);
  g.SetGridCell(2, 4, "total");
  g.MergeCells(2, 4, 1, 2);
  g.OnClipboardBeforePasteCell = [](TObject*, int, int row, AnsiString&, bool&) {
    if (row == 6) throw EDurUzavError("refused");
  };
  EXPECT_THROW(g.PasteText(1, 4, "a\nb\nc"), EDurUzavError);
  ASSERT_EQ(g.RowCount(), 6);
  EXPECT_EQ(g.CellSpan(2, 4), (TPoint{0, 1}));
  EXPECT_EQ(g.BaseCell(2, 5), (TPoint{2, 4}));
  EXPECT_EQ(g.GetGridCell(2, 4), "total");
}

TEST_F(Clipboard, SmartFillContinuesSeries) {
  b.Navigation()->AllowSmartClipboard = true;
  const struct {
    const char* clip;
    std::vector<std::string> filled;
  } cases[] = {
      {"1\r\n3\r\n", {"1", "3", "5", "7", "9"}},
      {"1.5\r\n2.0\r\n", {"1.50", "2.00", "2.50", "3.00", "3.50"}},
      {"a\r\nb\r\n", {"a", "b", "a", "b", "a"}},
      {"7", {"7", "7", "7", "7", "7"}},
      // Backwards by days and by months: the steps keep their sign.
      {"1/10/2024\r\n1/9/2024\r\n", {"1/10/2024", "1/9/2024", "1/8/2024", "1/7/2024", "1/6/2024"}},
      {"5/1/2024\r\n4/1/2024\r\n", {"5/1/2024", "4/1/2024", "3/1/2024", "2/1/2024", "1/1/2024"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    for (int r = 1; r <= 5; ++r) b.SetGridCell(1, r, "");
    services->clipboard = c.clip;
    Select(b, 1, 1, 1, 5);
    b.PasteSelectionFromClipboard();
    EXPECT_EQ(Column(b, 1, 1, 5), c.filled);
  }
}

// A single selected cell is one column and one row at once: the series
// reads its second value from the next cell along the row.
TEST_F(Clipboard, SmartFillOfOneCellTakesTheSecondValueFromItsRow) {
  b.Navigation()->AllowSmartClipboard = true;
  b.SetGridCell(1, 2, "below");
  services->clipboard = "1.5\t2\t3";
  Select(b, 1, 1, 1, 1);
  b.PasteSelectionFromClipboard();
  EXPECT_EQ(b.GetGridCell(1, 1), "1.50");
  EXPECT_EQ(b.GetGridCell(1, 2), "below");
}

// Behind a hidden column the shown column is another stored one: the paste,
// its check boxes and the smart fill all work on the column shown.
TEST_F(Clipboard, PasteAndSmartFillBehindAHiddenColumnWorkOnTheShownColumn) {
  b.Navigation()->AllowSmartClipboard = true;
  b.HideColumn(1);
  b.AddCheckBox(1, 1, false, false);
  for (int r = 1; r <= 5; ++r) b.SetGridCell(1, r, "hidden");
  const struct {
    const char* clip;
    std::vector<std::string> filled;
  } cases[] = {
      {"7", {"7", "7", "7", "7", "7"}},
      {"1\r\n3\r\n", {"1", "3", "5", "7", "9"}},
      {"a\r\nb\r\n", {"a", "b", "a", "b", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    for (int r = 1; r <= 5; ++r) b.SetGridCell(2, r, "");
    services->clipboard = c.clip;
    Select(b, 1, 1, 1, 5);
    b.PasteSelectionFromClipboard();
    EXPECT_EQ(Column(b, 2, 1, 5), c.filled);
    EXPECT_EQ(Column(b, 1, 1, 5), std::vector<std::string>(5, "hidden"));
    bool checked = true;
    b.GetCheckBoxState(1, 1, checked);
    EXPECT_FALSE(checked);
  }
}

// An empty text is one empty field: the smart fill repeats the top-left value.
TEST_F(Clipboard, EmptyClipboardOverASelectionRepeatsItsFirstValue) {
  b.Navigation()->AllowSmartClipboard = true;
  b.SetGridCell(1, 1, "top");
  b.SetGridCell(1, 2, "over");
  services->clipboard = "";
  Select(b, 1, 1, 1, 3);
  b.PasteSelectionFromClipboard();
  EXPECT_EQ(Column(b, 1, 1, 3), (std::vector<std::string>{"top", "top", "top"}));
}

TEST_F(Clipboard, PrivateCopyCarriesPropertiesToAnotherGrid) {
  a.Navigation()->AllowFmtClipboard = true;
  b.Navigation()->AllowFmtClipboard = true;
  a.SetGridCell(1, 1, "bold");
  a.GetCellProperties(1, 1)->FontStyle = fsBold;
  a.GetCellProperties(2, 1)->SetBrushColor(clYellow);
  Select(a, 1, 1, 2, 1);
  a.CopySelectionToClipboard();
  ASSERT_EQ(services->clipboardFormats.formats.count(TGridClipboard::CellsFormat()), 1u);

  EXPECT_EQ(b.PasteFunc(2, 3), 2);
  EXPECT_EQ(b.GetGridCell(2, 3), "bold");
  EXPECT_EQ(b.GetCellProperties(2, 3)->FontStyle, fsBold);
  EXPECT_EQ(b.GetCellProperties(3, 3)->BrushColor(), clYellow);
  ASSERT_EQ(b.notes.size(), 1u);
  EXPECT_EQ(b.notes[0].from, (TPoint{-1, -1}));
  EXPECT_EQ(b.notes[0].to, (TGridRect{2, 3, 3, 3}));
  // Back into the grid it came from, the origin is known.
  a.PasteFunc(1, 4);
  ASSERT_EQ(a.notes.size(), 1u);
  EXPECT_EQ(a.notes[0].from, (TPoint{1, 1}));
}

// Pasted cells land in the columns shown from the paste point on, as a
// text paste places them: a hidden column keeps its cells.
TEST_F(Clipboard, PrivateCellsPastedBehindAHiddenColumnLandInTheShownColumns) {
  a.Navigation()->AllowFmtClipboard = true;
  b.Navigation()->AllowFmtClipboard = true;
  a.SetGridCell(1, 1, "x");
  a.SetGridCell(2, 1, "y");
  a.GetCellProperties(2, 1)->FontStyle = fsBold;
  Select(a, 1, 1, 2, 1);
  a.CopySelectionToClipboard();
  b.SetGridCell(2, 2, "hidden");
  b.HideColumn(2);
  EXPECT_EQ(b.PasteFunc(1, 2), 2);
  EXPECT_EQ(b.GetGridCell(1, 2), "x");
  EXPECT_EQ(b.GetGridCell(2, 2), "hidden");
  EXPECT_FALSE(b.HasCellProperties(2, 2));
  EXPECT_EQ(b.GetGridCell(3, 2), "y");
  ASSERT_TRUE(b.HasCellProperties(3, 2));
  EXPECT_EQ(b.GetCellProperties(3, 2)->FontStyle, fsBold);
}

// Cells pasted onto part of a merged area leave the area whole: the text
// goes to its base cell and every cell of it still names that base. A
// pasted area that would reach into the merged one is pasted unmerged.
TEST_F(Clipboard, PrivateCellsPastedOntoAMergedAreaLeaveItWhole) {
  a.Navigation()->AllowFmtClipboard = true;
  b.Navigation()->AllowFmtClipboard = true;
  a.SetGridCell(1, 1, "wide");
  a.MergeCells(1, 1, 2, 1);
  a.SetGridCell(1, 2, "plain");
  a.GetCellProperties(1, 2)->FontStyle = fsBold;
  a.SetGridCell(2, 2, "next");
  Select(a, 1, 1, 2, 2);
  a.CopySelectionToClipboard();
  b.SetGridCell(2, 2, "area");
  b.MergeCells(2, 2, 2, 2);

  b.PasteFunc(1, 2);
  // The pasted two-wide area would take the area's base: unmerged.
  EXPECT_EQ(b.GetGridCell(1, 2), "wide");
  EXPECT_FALSE(b.IsMergedCell(1, 2));
  EXPECT_EQ(b.GetGridCell(1, 3), "plain");
  EXPECT_EQ(b.GetCellProperties(1, 3)->FontStyle, fsBold);
  EXPECT_EQ(b.GetGridCell(2, 2), "next");
  for (int c = 2; c <= 3; ++c)
    for (int r = 2; r <= 3; ++r) {
      EXPECT_EQ(b.FullCell(c, r), (TRect{2, 2, 3, 3})) << c << "," << r;
      EXPECT_EQ(b.IsBaseCell(c, r), c == 2 && r == 2) << c << "," << r;
    }
  // A later write through a covered cell still reaches the base alone.
  b.SetCellEx(3, 3, "later");
  EXPECT_EQ(b.GetCellEx(2, 2), "later");
  EXPECT_EQ(b.GetCellEx(3, 3), "later");
}

TEST_F(Clipboard, WholeGridPastedOverALargerSelectionFillsOnlyTheGrid) {
  a.Navigation()->AllowFmtClipboard = true;
  b.Navigation()->AllowFmtClipboard = true;
  b.Navigation()->AllowSmartClipboard = true;
  a.SetColCount(2);
  a.SetRowCount(2);
  a.SetGridCell(1, 1, "only");
  a.CopyToClipBoard();
  Select(b, 1, 1, 4, 5);
  b.PasteSelectionFromClipboard();
  EXPECT_EQ(b.ColCount(), 2);
  EXPECT_EQ(b.RowCount(), 2);
  EXPECT_EQ(b.GetGridCell(1, 1), "only");
}

TEST_F(Clipboard, DamagedPrivateDataIsRefusedAndChangesNothing) {
  b.Navigation()->AllowFmtClipboard = true;
  b.SetGridCell(1, 1, "kept");
  services->clipboard = "text";
  services->clipboardFormats.formats[TGridClipboard::CellsFormat()] = std::string("TPF0\x0bTGridPropIO\x00\x08", 18);
  EXPECT_THROW(b.PasteFunc(1, 1), EDurUzavError);
  EXPECT_EQ(b.GetGridCell(1, 1), "kept");
}

TEST_F(Clipboard, PastesThatWouldOutgrowMemoryAreRefusedAndChangeNothing) {
  b.Navigation()->AllowFmtClipboard = true;
  b.SetGridCell(1, 1, "kept");
  // Private data of a whole grid of 10^10 cells, in a few hundred kilobytes.
  TGridPropIO header(&a);
  header.ColCount = header.RowCount = 100000;
  header.FullGrid = true;
  header.ColWidths = "1";
  for (int i = 1; i < header.ColCount; ++i) header.ColWidths += ",1";
  header.RowHeights = header.ColWidths;
  TMemoryStream bytes;
  TWriter writer(bytes);
  header.WriteRecord(writer);
  services->clipboardFormats.formats[TGridClipboard::CellsFormat()] =
      std::string(reinterpret_cast<const char*>(bytes.Memory()), static_cast<std::size_t>(bytes.Size()));
  EXPECT_THROW(b.PasteFunc(1, 1), EDurUzavError);
  // A line of 4096 fields and a million line ends: 4 x 10^9 cells, some
  // 160 GB, from 1 MB of text.
  EXPECT_THROW(b.PasteText(0, 0, std::string(4095, '\t') + std::string(1 << 20, '\r')), EDurUzavError);
  EXPECT_EQ(b.ColCount(), 5);
  EXPECT_EQ(b.RowCount(), 6);
  EXPECT_EQ(b.GetGridCell(1, 1), "kept");
}

// Private data whose block claims up to 2^31 - 1 columns or rows and holds
// no cell: the block is reported as it reaches from the paste point, and
// the smart fill repeats nothing, wherever the selection starts.
TEST_F(Clipboard, PrivateDataClaimingTheLargestBlockPastesNothingAndRepeatsNothing) {
  b.Navigation()->AllowFmtClipboard = true;
  b.Navigation()->AllowSmartClipboard = true;
  b.SetGridCell(1, 2, "kept");
  b.SetGridCell(1, 3, "below");
  b.SetGridCell(2, 4, "beside");
  struct Block {
    int cols, rows;
  };
  for (const Block block : {Block{INT_MAX, 1}, Block{1, INT_MAX}, Block{INT_MAX, INT_MAX}}) {
    SCOPED_TRACE(std::to_string(block.cols) + " x " + std::to_string(block.rows));
    TGridPropIO header(&a);
    header.ColCount = block.cols;
    header.RowCount = block.rows;
    TMemoryStream bytes;
    TWriter writer(bytes);
    header.WriteRecord(writer);
    services->clipboardFormats.formats[TGridClipboard::CellsFormat()] =
        std::string(reinterpret_cast<const char*>(bytes.Memory()), static_cast<std::size_t>(bytes.Size()));
    b.notes.clear();
    b.PasteFunc(2, 3);
    ASSERT_EQ(b.notes.size(), 1u);
    EXPECT_EQ(b.notes[0].to, (TGridRect{2, 3, block.cols == 1 ? 2 : INT_MAX, block.rows == 1 ? 3 : INT_MAX}));
    for (const TGridRect sel : {TGridRect{1, 2, 1, 3}, TGridRect{2, 4, 3, 4}}) {
      Select(b, sel.Left, sel.Top, sel.Right, sel.Bottom);
      b.PasteSelectionFromClipboard();
    }
    EXPECT_EQ(Column(b, 1, 1, 5), (std::vector<std::string>{"", "kept", "below", "", ""}));
    EXPECT_EQ(b.GetGridCell(2, 4), "beside");
    EXPECT_EQ(b.GetGridCell(3, 4), "");
  }
}

TEST_F(Clipboard, CutFreesThePropertiesOfTheCellsItClears) {
  a.Navigation()->AllowFmtClipboard = true;
  a.SetGridCell(2, 1, "shown");
  a.GetCellProperties(1, 1)->FontSize = 5;  // in the hidden column
  a.GetCellProperties(2, 1)->FontSize = 6;
  a.HideColumn(1);
  Select(a, 1, 1, 1, 1);  // display column 1 is real column 2
  a.CutSelectionToClipboard();
  EXPECT_EQ(services->clipboard, "shown");
  EXPECT_EQ(a.GetGridCell(2, 1), "");
  EXPECT_FALSE(a.HasCellProperties(2, 1));
  ASSERT_TRUE(a.HasCellProperties(1, 1));
  EXPECT_EQ(a.GetCellProperties(1, 1)->FontSize, 5);
  EXPECT_EQ(a.TransferState().lastOperation, coCut);
}

// One value over a selection whose first cell has a check box: every cell
// takes the box's state as the check texts.
TEST_F(Clipboard, SmartFillFromACheckBoxWritesItsCheckText) {
  b.Navigation()->AllowSmartClipboard = true;
  b.AddCheckBox(1, 1, false, false);
  services->clipboard = "7";
  Select(b, 1, 1, 3, 3);
  b.PasteSelectionFromClipboard();
  EXPECT_EQ(Column(b, 2, 1, 3), (std::vector<std::string>{"N", "N", "N"}));
  EXPECT_EQ(Column(b, 1, 2, 3), (std::vector<std::string>{"N", "N"}));
}

// A one-row copy ends in no line break: its pattern repeats every count
// cells, not count - 1 as a column's does.
TEST_F(Clipboard, SmartFillRepeatsARowPatternByItsFieldCount) {
  b.Navigation()->AllowSmartClipboard = true;
  services->clipboard = "a\tb";
  Select(b, 1, 1, 4, 1);
  b.PasteSelectionFromClipboard();
  std::vector<std::string> row;
  for (int c = 1; c < 5; ++c) row.push_back(b.GetGridCell(c, 1));
  EXPECT_EQ(row, (std::vector<std::string>{"a", "b", "a", "b"}));
}

// A paste that raises halfway, here from the application's paste event,
// leaves the grid as it was: no grown rows or columns, no cell written,
// the footer row where it stood, a check box as it was set, the hidden
// column in front as it was; also when the text was pasted and the smart
// fill after it failed.
TEST_F(Clipboard, APasteThatFailsHalfwayLeavesTheGridAsItWas) {
  const struct {
    const char* name;
    const char* clip;
    TGridRect sel;
  } cases[] = {
      {"growing text", "Y\tb\tc\r\nd\te\tf\r\ng\th\ti", TGridRect{3, 4, 3, 4}},
      {"smart fill of one value", "v", TGridRect{1, 1, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NotedGrid g{&form};
    g.SetColCount(5);
    g.SetRowCount(6);
    g.SetOptions(g.Options() | goEditing);
    g.Navigation()->AllowSmartClipboard = true;
    g.FloatingFooter()->SetVisible(true);
    g.SetCellEx(0, 5, "Total");
    for (int col = 1; col < 5; ++col)
      for (int row = 1; row < 5; ++row) g.SetGridCell(col, row, "old");
    g.AddCheckBox(4, 4, false, false);
    g.HideColumn(1);
    int offered = 0;
    g.OnClipboardBeforePasteCell = [&](TObject*, int, int, AnsiString&, bool&) {
      if (++offered == 4) throw Exception("refused");
    };
    services->clipboard = c.clip;
    Select(g, c.sel.Left, c.sel.Top, c.sel.Right, c.sel.Bottom);
    EXPECT_THROW(g.PasteSelectionFromClipboard(), Exception);
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.GetGridCell(0, 5), "Total");
    for (int col = 1; col < 5; ++col) EXPECT_EQ(Column(g, col, 1, 4), std::vector<std::string>(4, "old")) << col;
    bool checked = true;
    g.GetCheckBoxState(4, 4, checked);
    EXPECT_FALSE(checked);
  }
}

TEST_F(Clipboard, WideFieldsGoThroughTheWideEventAlone) {
  int ansi = 0, wide = 0;
  b.OnClipboardBeforePasteCell = [&](TObject*, int, int, AnsiString&, bool&) { ++ansi; };
  b.OnClipboardBeforePasteWideCell = [&](TObject*, int, int, WideString&, bool&) { ++wide; };
  b.PasteText(1, 1, "|\\0041\tx");
  EXPECT_EQ(ansi, 1);
  EXPECT_EQ(wide, 1);
}

// ---- The X clipboard, with another program at the other end ----

TEST(RealDisplay, GridCellsTravelThroughTheXClipboard) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X display";
  if (QProcess::execute("sh", {"-c", "command -v xclip >/dev/null"}) != 0) GTEST_SKIP() << "no xclip";
  TForm form{nullptr};
  TVudUvizidIzed a{&form}, b{&form};
  for (TVudUvizidIzed* g : {&a, &b}) {
    g->SetColCount(4);
    g->SetRowCount(4);
    g->SetOptions(g->Options() | goEditing);
    g->Navigation()->AllowFmtClipboard = true;
  }
  a.SetGridCell(1, 1, "a");
  a.SetGridCell(2, 1, "b");
  a.GetCellProperties(1, 1)->FontName = "Courier";
  a.SetSelection(TGridRect{1, 1, 2, 1});
  a.CopySelectionToClipboard();
  const QString cells = QString::fromStdString(TGridClipboard::CellsFormat());
  EXPECT_EQ(harness::RunServed("xclip", {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"}).toStdString(), "a\tb");
  const QByteArray payload = harness::RunServed("xclip", {"-selection", "clipboard", "-o", "-t", cells});
  EXPECT_TRUE(payload.startsWith("TPF0"));

  // The private bytes, handed back by another program, paste with their
  // properties into the other grid.
  harness::RunServed("xclip", {"-selection", "clipboard", "-i", "-t", cells}, payload);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (b.GetGridCell(1, 2) != "a" && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    b.PasteFunc(1, 2);
  }
  EXPECT_EQ(b.GetGridCell(1, 2), "a");
  EXPECT_EQ(b.GetGridCell(2, 2), "b");
  EXPECT_EQ(b.GetCellProperties(1, 2)->FontName, "Courier");

  // Text from another program pastes as text.
  b.Navigation()->AllowFmtClipboard = false;
  harness::RunServed("xclip", {"-selection", "clipboard", "-i"}, "x\ty");
  while (b.GetGridCell(2, 3) != "y" && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(20)) {
    QCoreApplication::processEvents();
    b.PasteFunc(1, 3);
  }
  EXPECT_EQ(b.GetGridCell(1, 3), "x");
  EXPECT_EQ(b.GetGridCell(2, 3), "y");
}

}  // namespace
