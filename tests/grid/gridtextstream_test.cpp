// The grid's text lines on a stream, and fixed-width text; and what loads of
// these, of the grid text file and of CSV and XML files without the fixed
// cells leave of the fixed right columns and footer rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "framework/standardcontrols.h"
#include "framework/streams.h"
#include "grid/gridtextlines.h"
#include "grid/gridtextstream.h"
#include "grid/vazeri.h"
#include "tests/grid/hiddenfixedright.h"
#include "tests/grid/textfiletesting.h"

namespace {

struct GridTextStream : ::testing::Test, textfiletesting::GridWithFolder {};

TEST_F(GridTextStream, AGridInsideALargerStreamReadsBackAndLeavesTheRestUnread) {
  Size(3, 3);
  grid.SetFixedCols(1);
  grid.SetFixedRows(1);
  grid.ExportFixedCells = false;
  grid.SetColWidths(0, 20);
  grid.SetGridCell(1, 1, "a,b");
  grid.SetGridCell(2, 2, "l1\r\nl2");
  TStringStream stream("head");
  stream.Seek(0, soEnd);
  grid.SaveToStream(stream);
  stream.WriteBuffer("tail", 4);
  EXPECT_EQ(stream.DataString(),
            "head2,2\r\ncw 0,20\r\ncw 1,64\r\ncw 2,64\r\n0,0,a,b\r\n1,1,l1\t\bl2\r\ntail");

  TVudUvizidIzed other(&form);
  other.SetFixedCols(1);
  other.SetFixedRows(1);
  other.ExportFixedCells = false;
  other.Props().Multilinecells = true;
  stream.SetPosition(4);
  other.LoadFromStream(stream);
  EXPECT_EQ(other.ColCount(), 3);
  EXPECT_EQ(other.ColWidths(0), 20);
  EXPECT_EQ(other.GetGridCell(1, 1), "a,b");
  EXPECT_EQ(other.GetGridCell(2, 2), "l1\r\nl2");
  char rest[4] = {};
  stream.ReadBuffer(rest, 4);
  EXPECT_EQ(std::string(rest, 4), "tail");
}

// The stream holds the columns as shown: a hidden column's text stays out
// and the column shown in its place is written.
TEST_F(GridTextStream, HoldsTheShownColumns) {
  Size(3, 1);
  grid.SetGridCell(0, 0, "a");
  grid.SetGridCell(1, 0, "hidden");
  grid.SetGridCell(2, 0, "c");
  grid.HideColumn(1);
  TStringStream stream("");
  grid.SaveToStream(stream);
  stream.SetPosition(0);
  TVudUvizidIzed other(&form);
  other.LoadFromStream(stream);
  EXPECT_EQ(other.ColCount(), 2);
  EXPECT_EQ(other.GetGridCell(0, 0), "a");
  EXPECT_EQ(other.GetGridCell(1, 0), "c");
}

// With ExportHiddenColumns it holds every stored column at its own index,
// hidden ones too; read back beside the column still hidden, each column
// gets its own cells and width again.
TEST_F(GridTextStream, WithExportHiddenColumnsHoldsEveryStoredColumn) {
  Size(3, 1);
  grid.SetGridCell(0, 0, "a");
  grid.SetGridCell(1, 0, "hidden");
  grid.SetGridCell(2, 0, "c");
  grid.SetColWidths(1, 30);
  grid.HideColumn(1);
  grid.ExportHiddenColumns = true;
  TStringStream stream("");
  grid.SaveToStream(stream);
  EXPECT_EQ(stream.DataString(), "3,1\r\ncw 0,64\r\ncw 1,30\r\ncw 2,64\r\n0,0,a\r\n1,0,hidden\r\n2,0,c\r\n");

  stream.SetPosition(0);
  grid.Clear();
  grid.SetAllColWidths(1, 10);
  grid.LoadFromStream(stream);
  EXPECT_EQ(grid.ColCount(), 2);
  grid.UnHideColumnsAll();
  EXPECT_EQ(grid.Rows(0), (std::vector<AnsiString>{"a", "hidden", "c"}));
  EXPECT_EQ(grid.ColWidths(1), 30);
}

// A hidden fixed right column leaves the last data column in the stream,
// whether it holds the shown columns or every stored one.
TEST_F(GridTextStream, AHiddenFixedRightColumnKeepsTheLastDataColumn) {
  FillBesideAHiddenFixedRightColumn(grid);
  for (const bool hiddenExported : {false, true}) {
    SCOPED_TRACE(hiddenExported ? "with ExportHiddenColumns" : "without ExportHiddenColumns");
    grid.ExportHiddenColumns = hiddenExported;
    TStringStream stream("");
    grid.SaveToStream(stream);
    stream.SetPosition(0);
    TVudUvizidIzed other(&form);
    other.ExportFixedCells = false;
    other.LoadFromStream(stream);
    EXPECT_EQ(other.ColCount(), 4);
    EXPECT_EQ(other.GetGridCell(3, 1), "c3");
  }
}

TEST_F(GridTextStream, AReaderUsedTwiceReadsEachStreamFromItsOwnStart) {
  TStringStream first("1,1\r\n0,0,first\r\n");
  TStringStream second("2,1\r\n1,0,second\r\n");
  TGridTextStream reader(grid);
  reader.Load(first);
  reader.Load(second);
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.GetGridCell(0, 0), "first");
  EXPECT_EQ(grid.GetGridCell(1, 0), "second");
}

TEST_F(GridTextStream, CellsOutsideTheGridAreDroppedAndBadNumbersRaise) {
  TStringStream stream("2,2\r\n5,0,far\r\n0,-3,above\r\n1,99999999,below\r\n1,1,in\r\n");
  grid.LoadFromStream(stream);
  EXPECT_EQ(grid.GetGridCell(1, 1), "in");
  EXPECT_EQ(grid.ColCount(), 2);

  // Too wide for the format, or more cells than the stream's bytes bring.
  const std::pair<std::string, std::string> refused[] = {
      {"70000,70000\r\n", "Cannot load more than 32768 columns from stream"},
      {"32769,1\r\n", "Cannot load more than 32768 columns from stream"},
      {"64,1000000\r\n", "Cannot load more cells than the grid can hold from stream"}};
  for (const auto& [bytes, message] : refused) {
    TStringStream stream(bytes);
    try {
      grid.LoadFromStream(stream);
      ADD_FAILURE() << "loaded " << bytes;
    } catch (const EDurUzavError& e) {
      EXPECT_EQ(e.Message, message);
    }
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(stream.Position(), 0);
  }
  // A bad number after good lines: the load is undone, the grid as it was,
  // and the stream is back where the load began, behind what came before.
  TStringStream garbled("head\r\n3,3\r\n0,0,undone\r\nx,1,bad\r\n");
  garbled.SetPosition(6);
  EXPECT_THROW(grid.LoadFromStream(garbled), EDurUzavError);
  EXPECT_EQ(grid.GetGridCell(0, 0), "");
  EXPECT_EQ(grid.GetGridCell(1, 1), "in");
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(garbled.Position(), 6);
}

TEST_F(GridTextStream, EscapedCellsAndLinesEndingInLfReadBack) {
  Size(2, 1);
  grid.SetGridCell(1, 0, "a\tb\r\nc");
  TStringStream stream("");
  grid.SaveToStream(stream);
  EXPECT_EQ(stream.DataString(), "2,1\r\ncw 0,64\r\ncw 1,64\r\nce 1,0,a\tb\\r\\nc\r\n");

  TStringStream edited("2,1\ncw 0,30\nce 1,0,a\tb\\r\\nc\n0,0,x\rtail");
  TVudUvizidIzed other(&form);
  other.Props().Multilinecells = true;
  other.LoadFromStream(edited);
  EXPECT_EQ(other.ColWidths(0), 30);
  EXPECT_EQ(other.GetGridCell(1, 0), "a\tb\r\nc");
  EXPECT_EQ(other.GetGridCell(0, 0), "x");
  EXPECT_EQ(edited.Position(), static_cast<std::int64_t>(edited.DataString().size() - 4));
}

TEST_F(GridTextStream, ErrorsQuoteOnlyTheStartOfALongLine) {
  const std::string longText(100000, '7');
  const std::pair<std::string, std::string> cases[] = {
      {longText + ",x\r\n", "Invalid size line in grid stream '" + longText.substr(0, 80) + "'..."},
      {"1,1\r\n" + longText + "x,0,a\r\n", "Invalid number in grid stream line '" + longText.substr(0, 80) + "'..."},
      {"1,1\r\n0,x,a\r\n", "Invalid number in grid stream line '0,x,a'"},
  };
  for (const auto& [bytes, message] : cases) {
    TStringStream stream(bytes);
    try {
      grid.LoadFromStream(stream);
      ADD_FAILURE() << "loaded";
    } catch (const EDurUzavError& e) {
      EXPECT_EQ(e.Message, message);
    }
  }
  // Wider than the format holds: refused before anything is written.
  Size(gridtext::kMaxCols + 1, 1);
  TStringStream stream("");
  EXPECT_THROW(grid.SaveToStream(stream), EDurUzavError);
  EXPECT_EQ(stream.Size(), 0);
}

struct FixedWidth : ::testing::Test, textfiletesting::GridWithFolder {
  static TIntList List(std::initializer_list<int> values) {
    TIntList list(0, 0);
    for (int v : values) list.Add(v);
    return list;
  }
};

TEST_F(FixedWidth, MissingWidthsComeFromTheLongestTextAndLongTextsAreCut) {
  Size(3, 2);
  grid.SetGridCell(0, 0, "abcdef");
  grid.SetGridCell(1, 0, "é");
  grid.SetGridCell(2, 0, "zz");
  grid.SetGridCell(0, 1, "ab");
  grid.SetGridCell(1, 1, "çàé");
  TIntList widths = List({4});
  const std::string path = Path("fixed.txt");
  grid.SaveToFixed(path, widths);
  EXPECT_EQ(widths.StrValue(), "4,4,3");
  EXPECT_EQ(Read(path), "abcdé   zz \r\nab  çàé    \r\n");

  TVudUvizidIzed other(&form);
  other.SetFixedCols(0);
  other.SetRowCount(1);
  other.LoadFromFixed(path, List({1, 5, 9, 12}));
  EXPECT_EQ(other.ColCount(), 3);
  EXPECT_EQ(other.RowCount(), 2);
  EXPECT_EQ(other.GetGridCell(0, 0), "abcd");
  EXPECT_EQ(other.GetGridCell(1, 1), "çàé");
  EXPECT_EQ(other.GetGridCell(2, 0), "zz");
}

// With ExportHiddenColumns the fields are the stored columns: read back
// with the column still hidden, each gets its own cells again.
TEST_F(FixedWidth, StoredColumnsLoadBackBesideAColumnStillHidden) {
  grid.SetFixedCols(0);
  Size(3, 2);
  for (int c = 0; c < 3; ++c) grid.SetGridCell(c, 0, AnsiString(2, static_cast<char>('a' + c)));
  grid.HideColumn(1);
  grid.ExportFixedCells = true;
  grid.ExportHiddenColumns = true;
  TIntList widths = List({3, 3, 3});
  const std::string path = Path("all.txt");
  grid.SaveToFixed(path, widths);
  grid.Clear();
  grid.LoadFromFixed(path, List({1, 4, 7, 10}));
  EXPECT_EQ(grid.ColCount(), 2);
  grid.UnHideColumnsAll();
  EXPECT_EQ(grid.Rows(0), (std::vector<AnsiString>{"aa", "bb", "cc"}));
}

TEST_F(FixedWidth, LineBreaksInACellStayOnItsRow) {
  Size(3, 2);
  grid.SetGridCell(0, 0, "a\r\nb");
  grid.SetGridCell(1, 0, "c\nd");
  grid.SetGridCell(2, 0, "e\rf");
  grid.SetGridCell(0, 1, "next");
  TIntList widths = List({4, 4, 4});
  const std::string path = Path("breaks.txt");
  grid.SaveToFixed(path, widths);
  EXPECT_EQ(Read(path), "a b c d e f \r\nnext        \r\n");

  TVudUvizidIzed other(&form);
  other.SetFixedCols(0);
  other.SetRowCount(1);
  other.LoadFromFixed(path, List({1, 5, 9, 13}));
  EXPECT_EQ(other.RowCount(), 2);
  EXPECT_EQ(other.GetGridCell(2, 0), "e f");
  EXPECT_EQ(other.GetGridCell(0, 1), "next");
}

TEST_F(FixedWidth, ComputedWidthsHoldEveryLineOfACell) {
  Size(2, 1);
  grid.SetGridCell(0, 0, "first\r\nsecond");
  grid.SetGridCell(1, 0, "x");
  for (bool multiline : {true, false}) {
    grid.Props().Multilinecells = multiline;
    TIntList widths = List({});
    const std::string path = Path("computed.txt");
    grid.SaveToFixed(path, widths);
    EXPECT_EQ(widths.StrValue(), "13,2") << multiline;
    EXPECT_EQ(Read(path), "first second x \r\n") << multiline;
  }
}

// Computed widths are measured over all rows, the fixed ones left out of
// the file included, so that a caption can head the column.
TEST_F(FixedWidth, ComputedWidthsCountRowsOutsideTheSavedOnes) {
  Size(2, 2);
  grid.SetFixedCols(0);
  grid.SetFixedRows(1);
  grid.ExportFixedCells = false;
  grid.SetGridCell(0, 0, "caption");
  grid.SetGridCell(0, 1, "ab");
  grid.SetGridCell(1, 1, "c");
  TIntList widths = List({});
  const std::string path = Path("captioned.txt");
  grid.SaveToFixed(path, widths);
  EXPECT_EQ(widths.StrValue(), "8,2");
  EXPECT_EQ(Read(path), "ab      c \r\n");
}

TEST_F(FixedWidth, FieldsAreTrimmedAndGoBelowTheFixedRowWithRowsAdded) {
  const std::string path = Write("in.txt", "  one     two       \r\nthree\nfour      five\n");
  Size(2, 2);
  grid.SetFixedRows(1);
  grid.ExportFixedCells = false;
  grid.LoadFromFixed(path, List({1, 11, 21}));
  const int first = grid.FixedCols();
  EXPECT_EQ(grid.ColCount(), first + 2);
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.GetGridCell(first, 1), "one");
  EXPECT_EQ(grid.GetGridCell(first + 1, 1), "two");
  EXPECT_EQ(grid.GetGridCell(first, 2), "three");
  EXPECT_EQ(grid.GetGridCell(first + 1, 3), "five");
  // A file that is not there is named so; one that is there but cannot be
  // read is named with its cause.
  const std::pair<std::string, std::string> refusals[] = {
      {Path("missing.txt"), "File " + Path("missing.txt") + " not found"},
      {dir.path().toStdString(),
       "Cannot open file " + dir.path().toStdString() + " (not a regular file but a folder, pipe or device)"}};
  for (const auto& [file, message] : refusals) {
    try {
      grid.LoadFromFixed(file, List({1, 2}));
      ADD_FAILURE() << "no error for " << file;
    } catch (const EDurUzavError& e) {
      EXPECT_EQ(e.Message, message);
    }
  }
  EXPECT_EQ(grid.GetGridCell(first, 1), "one");
}

// A file whose size says more than it holds by the time it is read, as a
// file that shrinks meanwhile: the system's list of processors online
// claims a page and holds a line.
TEST_F(FixedWidth, AFileHoldingLessThanItsSizeLoadsWhatItHolds) {
  const char* shrunk = "/sys/devices/system/cpu/online";
  std::error_code ignored;
  if (std::filesystem::file_size(shrunk, ignored) <= 64) GTEST_SKIP() << "no such file here";
  grid.LoadFromFixed(shrunk, List({1, 64}));
  EXPECT_FALSE(grid.GetGridCell(grid.GetSaveStartCol(), grid.GetSaveStartRow()).empty());
}

// A grid of two data columns and rows between a fixed column and row, a
// fixed right column of totals and a footer row, saved and loaded without
// its fixed cells. A file of d x r cells, loaded by the format that wrote
// it, fills the data columns and rows; the totals and the footer come after
// them, moved with the grid's new end; the fixed column and row keep their
// texts (an XML load first cuts the grid to one data cell).
struct SavedAreaLoad : ::testing::Test, textfiletesting::GridWithFolder {
  static void Lay(TVudUvizidIzed& g, int dataCols, int dataRows, const char* prefix) {
    g.SetColCount(dataCols + 2);
    g.SetRowCount(dataRows + 2);
    g.SetFixedCols(1);
    g.SetFixedRows(1);
    for (int c = 0; c < g.ColCount(); ++c)
      for (int r = 0; r < g.RowCount(); ++r) g.SetGridCell(c, r, prefix + IntToStr(c) + IntToStr(r));
    g.SetFixedRightCols(1);
    g.SetFixedFooters(1);
    g.ExportFixedCells = false;
  }
  // The text the loaded grid holds at (c, r): the file's in the data area,
  // else the text that stood there, the totals and footer moved to the end.
  AnsiString Expected(int c, int r, int dataCols, int dataRows, int lastKept) const {
    if (c >= 1 && c <= dataCols && r >= 1 && r <= dataRows) return "x" + IntToStr(c) + IntToStr(r);
    const int oldC = c == grid.ColCount() - 1 ? 3 : c <= lastKept ? c : -1;
    const int oldR = r == grid.RowCount() - 1 ? 3 : r <= lastKept ? r : -1;
    return oldC < 0 || oldR < 0 ? AnsiString() : "g" + IntToStr(oldC) + IntToStr(oldR);
  }

  struct Format {
    const char* name;
    std::function<void(TVudUvizidIzed& source, TVudUvizidIzed& target)> saveAndLoad;
    bool colsOnlyGrow;
    bool rowsOnlyGrow;
    int lastKept;  // the last column and row of the old grid kept
  };
  std::vector<Format> Formats() const {
    const std::string path = Path("data");
    return {
        {"text stream",
         [](TVudUvizidIzed& source, TVudUvizidIzed& target) {
           TStringStream stream("");
           source.SaveToStream(stream);
           stream.SetPosition(0);
           target.LoadFromStream(stream);
         },
         false, false, 2},
        {"grid text file",
         [path](TVudUvizidIzed& source, TVudUvizidIzed& target) {
           source.SaveToFile(path);
           target.LoadFromFile(path);
         },
         false, false, 2},
        {"fixed width",
         [path](TVudUvizidIzed& source, TVudUvizidIzed& target) {
           TIntList widths(0, 0), positions(0, 0);
           source.SaveToFixed(path, widths);
           positions.Add(1);
           for (int i = 0; i < widths.Count(); ++i) positions.Add(positions.Items(i) + widths.Items(i));
           target.LoadFromFixed(path, positions);
         },
         false, true, 2},
        {"CSV",
         [path](TVudUvizidIzed& source, TVudUvizidIzed& target) {
           source.SaveToCSV(path);
           target.LoadFromCSV(path);
         },
         true, false, 2},
        {"XML",
         [path](TVudUvizidIzed& source, TVudUvizidIzed& target) {
           source.SaveToXML(path, "LIST", "ROW", nullptr);
           target.LoadFromXML(path, false);
         },
         false, false, 1},
    };
  }
};

// A grid of two data columns and rows between a fixed column and row, a
// fixed right column of totals and a footer row, saved and loaded without
// its fixed cells. A file of d x r cells, loaded by the format that wrote
// it, fills the data columns and rows; the totals and the footer come after
// them, moved with the grid's new end; the fixed column and row keep their
// texts (an XML load first cuts the grid to one data cell).
TEST_F(SavedAreaLoad, FixedRightColumnsAndFooterRowsStayAfterTheLoadedCells) {
  for (const Format& format : Formats()) {
    for (const auto& [dataCols, dataRows] : {std::pair{2, 2}, {3, 3}, {1, 1}}) {
      SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(dataCols) + " x " + std::to_string(dataRows));
      Lay(grid, 2, 2, "g");
      TForm sourceForm(nullptr);
      TVudUvizidIzed source(&sourceForm);
      Lay(source, dataCols, dataRows, "x");
      format.saveAndLoad(source, grid);
      ASSERT_EQ(grid.ColCount(), (format.colsOnlyGrow ? std::max(dataCols, 2) : dataCols) + 2);
      ASSERT_EQ(grid.RowCount(), format.rowsOnlyGrow ? std::max(dataRows, 2) + 2 : dataRows + 2);
      for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
          EXPECT_EQ(grid.GetGridCell(c, r), Expected(c, r, dataCols, dataRows, format.lastKept))
              << c << "," << r;
    }
  }
}

// What the user set on the totals and the footer (colours, a control, a
// merge of footer cells, the width and height) goes with their texts; the data cells they leave,
// or come to, keep none of it, and a merge whose cells part ways is split.
TEST_F(SavedAreaLoad, TheTotalsAndFooterTakeTheirColoursControlsAndMergesAlong) {
  const auto brush = [&](int c, int r) {
    return grid.HasCellProperties(c, r) ? grid.GetCellProperties(c, r)->BrushColor() : clNone;
  };
  for (const Format& format : Formats()) {
    for (const auto& [dataCols, dataRows] : {std::pair{3, 3}, {1, 1}}) {
      SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(dataCols) + " x " + std::to_string(dataRows));
      Lay(grid, 2, 2, "g");
      grid.GetCellProperties(3, 1)->SetBrushColor(clRed);  // a total
      grid.GetCellProperties(2, 1)->SetBrushColor(clYellow);  // a data cell
      grid.GetCellProperties(3, 3)->SetBrushColor(clLime);  // the footer's total
      grid.MergeCells(1, 3, 2, 1);
      grid.GetCellProperties(1, 3)->SetBrushColor(clBlue);
      auto* edit = new TEdit(nullptr);  // the grid frees it as its child
      grid.SetCellControls(3, 1, edit);
      grid.SetColWidths(3, 91);
      grid.SetRowHeights(3, 41);
      TForm sourceForm(nullptr);
      TVudUvizidIzed source(&sourceForm);
      Lay(source, dataCols, dataRows, "x");
      // The text stream writes every column's width: its totals' too.
      source.SetColWidths(source.ColCount() - 1, 91);
      format.saveAndLoad(source, grid);
      const int last = grid.ColCount() - 1, footer = grid.RowCount() - 1;
      EXPECT_EQ(brush(last, 1), clRed);
      EXPECT_EQ(brush(last, footer), clLime);
      EXPECT_EQ(brush(1, footer), clBlue);
      EXPECT_EQ(grid.ColWidths(last), 91);
      EXPECT_EQ(grid.RowHeights(footer), 41);
      EXPECT_EQ(grid.GetCellControls(last, 1), edit);
      ASSERT_EQ(grid.CellControls()->Count(), 1);
      EXPECT_EQ(grid.CellControls()->Items(0)->X, last);
      EXPECT_EQ(grid.CellControls()->Items(0)->Y, 1);
      if (last > 3) {
        EXPECT_EQ(brush(3, 1), clNone);
        EXPECT_EQ(brush(3, 3), clNone);
        EXPECT_EQ(grid.GetCellControls(3, 1), nullptr);
      }
      if (last > 3 && format.lastKept >= 2) {
        EXPECT_EQ(brush(2, 1), clYellow);
      }
      // The merge stays where both its cells are still footer cells of the
      // data columns; else both stand alone.
      const bool together = last >= 3 && format.lastKept >= 2;
      EXPECT_EQ(grid.CellSpan(1, footer).X, together ? 1 : 0);
      EXPECT_EQ(grid.IsBaseCell(2, footer), !together);
      EXPECT_EQ(grid.IsBaseCell(last, footer), true);
      EXPECT_EQ(grid.BaseCell(last, footer), (TPoint{last, footer}));
      grid.SetCellControls(last, 1, nullptr);
      grid.ClearPropRect(0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
    }
  }
}

// A load that fails after the totals moved leaves them, and what the user
// set on them, where they were.
TEST_F(SavedAreaLoad, AFailedLoadLeavesTheTotalsAndTheirLookWhereTheyWere) {
  Lay(grid, 2, 2, "g");
  grid.GetCellProperties(3, 1)->SetBrushColor(clRed);
  grid.SetColWidths(3, 91);
  grid.MergeCells(1, 3, 3, 1);
  TStringStream stream("3,3\r\ncw x,5\r\n");  // no number where the column goes
  EXPECT_THROW(grid.LoadFromStream(stream), EDurUzavError);
  ASSERT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.GetGridCell(3, 1), "g31");
  EXPECT_EQ(grid.GetCellProperties(3, 1)->BrushColor(), clRed);
  EXPECT_EQ(grid.ColWidths(3), 91);
  EXPECT_EQ(grid.CellSpan(1, 3), (TPoint{2, 0}));
  EXPECT_EQ(grid.BaseCell(3, 3), (TPoint{1, 3}));
}

}  // namespace
