// The grid text file: its bytes, reading it back, and what a bad file does.
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <fstream>
#include <functional>
#include <vector>

#include "framework/streams.h"
#include "grid/gridtextfile.h"
#include "grid/gridtextlines.h"
#include "grid/vazeri.h"
#include "tests/grid/textfiletesting.h"

namespace {

struct GridTextFile : ::testing::Test, textfiletesting::GridWithFolder {
  // 3 x 3 with one fixed row and column, every column 64 wide.
  void FillThreeByThree() {
    Size(3, 3);
    for (int c = 0; c < 3; ++c) grid.SetColWidths(c, 64);
    grid.SetGridCell(0, 0, "a");
    grid.SetGridCell(2, 1, "x,y");
    grid.SetGridCell(1, 2, "l1\r\nl2");
  }
};

TEST_F(GridTextFile, WritesTheSizeWidthAndCellLinesAndReadsThemBack) {
  FillThreeByThree();
  const std::string path = Path("grid.txt");
  grid.SaveToFile(path);
  EXPECT_EQ(Read(path),
            "3,3\r\ncw 0,64\r\ncw 1,64\r\ncw 2,64\r\n0,0,a\r\n2,1,x,y\r\n1,2,l1\t\bl2\r\n");

  TVudUvizidIzed other(&form);
  other.Props().Multilinecells = true;
  other.LoadFromFile(path);
  EXPECT_EQ(other.ColCount(), 3);
  EXPECT_EQ(other.RowCount(), 3);
  EXPECT_EQ(other.ColWidths(2), 64);
  EXPECT_EQ(other.GetGridCell(0, 0), "a");
  EXPECT_EQ(other.GetGridCell(2, 1), "x,y");
  EXPECT_EQ(other.GetGridCell(1, 2), "l1\r\nl2");

  other.Props().Multilinecells = false;
  other.LoadFromFile(path);
  EXPECT_EQ(other.GetGridCell(1, 2), "l1");
}

// Without ExportHiddenColumns the file holds the columns as shown: a hidden
// column is left out and the shown ones behind it move up. With it, every
// stored column is written at its own index.
TEST_F(GridTextFile, HiddenColumnsAreLeftOutUnlessExported) {
  FillThreeByThree();
  grid.SetColWidths(2, 70);
  grid.HideColumn(1);
  const std::string path = Path("hidden.txt");
  grid.SaveToFile(path);
  EXPECT_EQ(Read(path), "2,3\r\ncw 0,64\r\ncw 1,70\r\n0,0,a\r\n1,1,x,y\r\n");

  grid.ExportHiddenColumns = true;
  grid.SaveToFile(path);
  const std::string all = Read(path);
  EXPECT_EQ(all.substr(0, 5), "3,3\r\n");
  EXPECT_NE(all.find("\r\n2,1,x,y\r\n"), std::string::npos) << all;
  EXPECT_NE(all.find("\r\n1,2,l1\t\bl2\r\n"), std::string::npos) << all;

  // Read back with the column still hidden, each stored column gets its
  // own cells again, the hidden one included; a fresh grid shows them all.
  grid.Clear();
  grid.LoadFromFile(path);
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.NumHiddenColumns(), 1);
  EXPECT_EQ(grid.GetGridCell(0, 0), "a");
  EXPECT_EQ(grid.GetGridCell(2, 1), "x,y");
  EXPECT_EQ(grid.GetGridCell(1, 2), "l1");
  EXPECT_EQ(grid.ColWidths(1), 70);
  TVudUvizidIzed fresh(&form);
  fresh.ExportHiddenColumns = true;
  fresh.LoadFromFile(path);
  EXPECT_EQ(fresh.ColCount(), 3);
  EXPECT_EQ(fresh.GetGridCell(2, 1), "x,y");
  EXPECT_EQ(fresh.GetGridCell(1, 2), "l1");
}

TEST_F(GridTextFile, ALineFeedInsideACellStaysInTheCell) {
  Size(2, 2);
  grid.SetGridCell(0, 0, "top\nbottom");
  grid.SetGridCell(1, 1, "b");
  const std::string path = Path("lf.txt");
  grid.SaveToFile(path);
  EXPECT_NE(Read(path).find("\r\n0,0,top\bbottom\r\n"), std::string::npos);
  grid.Clear();
  grid.LoadFromFile(path);
  EXPECT_EQ(grid.GetGridCell(0, 0), "top\nbottom");
  EXPECT_EQ(grid.GetGridCell(1, 1), "b");
}

TEST_F(GridTextFile, EveryTextComesBackAsItWas) {
  // Texts whose TABs or backspaces the line-break code would take for
  // line breaks go on escaped lines; the others keep the code files have.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"l1\t\nc\x05\x03\xfa", "ce 0,0,l1\t\\nc\x05\x03\xfa"},
      {"a\tb\r\nc", "ce 0,0,a\tb\\r\\nc"},
      {"bs\bonly", "ce 0,0,bs\bonly"},
      {"lone\rcr", "ce 0,0,lone\\rcr"},
      {"x\t\\n\n", "ce 0,0,x\t\\\\n\\n"},
      {"\b\r\n", "ce 0,0,\b\\r\\n"},
      {"\r\n\r", "0,0,\t\b\t"},
      {"tab\tonly", "0,0,tab\tonly"},
      {"l1\r\nl2\nl3", "0,0,l1\t\bl2\bl3"},
      {"back\\slash", "0,0,back\\slash"},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    Size(1, 1);
    grid.SetGridCell(0, 0, text);
    const std::string path = Path("texts.txt");
    grid.SaveToFile(path);
    EXPECT_EQ(Read(path).substr(Read(path).find("\r\n", 5) + 2), line + "\r\n");
    TVudUvizidIzed other(&form);
    other.Props().Multilinecells = true;
    other.LoadFromFile(path);
    EXPECT_EQ(other.GetGridCell(0, 0), text);
    // Without Multilinecells a text keeps its first line, escaped or not.
    other.Props().Multilinecells = false;
    other.LoadFromFile(path);
    EXPECT_EQ(other.GetGridCell(0, 0), text.substr(0, text.find('\r')));
  }
}

TEST_F(GridTextFile, LinesMayEndInCrLfCrOrLf) {
  for (const char* end : {"\r\n", "\r", "\n"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    Size(1, 1);
    const std::string e = end;
    grid.Props().Multilinecells = true;
    grid.LoadFromFile(Write("ends.txt", "2,2" + e + "cw 1,40" + e + e + "0,1,x,y" + e + "1,1,a\t\bb" + e));
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.ColWidths(1), 40);
    EXPECT_EQ(grid.GetGridCell(0, 1), "x,y");
    EXPECT_EQ(grid.GetGridCell(1, 1), "a\r\nb");
  }
}

TEST_F(GridTextFile, WhatIsSavedCanBeLoaded) {
  // More cells than 2^24, as a long list has: saved and loaded again.
  constexpr int kRows = (1 << 24) + 1;
  Size(1, kRows);
  // A file may claim no more cells than its bytes can bring: this list
  // holds a text in every 32nd row.
  for (int r = 0; r < kRows; r += 32) grid.SetGridCell(0, r, "r");
  grid.SetGridCell(0, kRows - 1, "last");
  const std::string path = Path("long.txt");
  grid.SaveToFile(path);
  Size(1, 1);
  grid.LoadFromFile(path);
  EXPECT_EQ(grid.RowCount(), kRows);
  EXPECT_EQ(grid.GetGridCell(0, kRows - 1), "last");
  Size(1, 1);

  // Wider than the format holds: refused before the file is touched.
  const std::string wide = Write("wide.txt", "kept");
  Size(gridtext::kMaxCols + 1, 1);
  try {
    grid.SaveToFile(wide);
    ADD_FAILURE() << "saved";
  } catch (const EDurUzavError& e) {
    EXPECT_EQ(e.Message, "Cannot save more than 32768 columns to " + wide);
  }
  EXPECT_EQ(Read(wide), "kept");

  // A size line asking for more than memory holds: named as such.
  Size(2, 2);
  const std::string huge = Write("huge.txt", "30000,2000000000\r\n");
  try {
    grid.LoadFromFile(huge);
    ADD_FAILURE() << "loaded";
  } catch (const EDurUzavError& e) {
    EXPECT_EQ(e.Message, "Cannot load more cells than the grid can hold from file " + huge);
  }
  EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(GridTextFile, WithoutFixedCellsTheBodyGoesBackToTheSamePlaces) {
  Size(4, 5);
  grid.SetFixedCols(1);
  grid.SetFixedRows(1);
  grid.Props().FixedFooters = 1;
  grid.ExportFixedCells = false;
  grid.SetGridCell(0, 0, "fixed");
  grid.SetGridCell(2, 3, "body");
  grid.SetGridCell(1, 4, "footer");
  const std::string path = Path("body.txt");
  grid.SaveToFile(path);
  EXPECT_EQ(Read(path).substr(0, 5), "3,3\r\n");
  grid.Clear();
  grid.LoadFromFile(path);
  // The footer row the file does not hold stays after the body.
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.GetGridCell(2, 3), "body");
  EXPECT_EQ(grid.GetGridCell(0, 0), "");
}

// A saved file cut inside a line says so, and its load is undone.
TEST_F(GridTextFile, AFileCutShortIsRefusedAndTheLoadUndone) {
  Size(3, 3);
  grid.SetGridCell(1, 1, "first");
  grid.SetGridCell(2, 2, "second");
  const std::string whole = Path("whole.txt");
  grid.SaveToFile(whole);
  const std::string bytes = Read(whole);
  const std::string cut = Write("cut.txt", bytes.substr(0, bytes.size() - 4));
  Size(2, 2);
  grid.SetGridCell(1, 1, "kept");
  try {
    grid.LoadFromFile(cut);
    ADD_FAILURE() << "loaded";
  } catch (const EDurUzavError& e) {
    EXPECT_EQ(e.Message, "File contains no data or corrupt file " + cut + " (it was cut short)");
  }
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.GetGridCell(1, 1), "kept");
}

TEST_F(GridTextFile, ABadSizeLineNamesTheFileAndLeavesTheGridAsItWas) {
  const std::string corrupt = "File contains no data or corrupt file ";
  const std::string tooWide = "Cannot load more than 32768 columns from ";
  const std::string tooMany = "Cannot load more cells than the grid can hold from file ";
  const std::vector<std::pair<std::string, std::string>> sizeLines = {
      {"0,0", corrupt},       {"abc", corrupt},          {"3", corrupt},
      {"-2,4", corrupt},      {"3,x", corrupt},          {"32769,1", tooWide},
      {"99999,99999", tooWide}, {"2147483647,2", tooWide},
      // A 12-byte file claiming 64 million cells.
      {"64,1000000", tooMany}};
  for (const auto& [sizeLine, message] : sizeLines) {
    SCOPED_TRACE(sizeLine);
    Size(2, 2);
    grid.SetGridCell(1, 1, "kept");
    const std::string path = Write("bad.txt", sizeLine + "\r\n0,0,new\r\n");
    try {
      grid.LoadFromFile(path);
      ADD_FAILURE() << "no error";
    } catch (const EDurUzavError& e) {
      EXPECT_EQ(e.Message, message + path);
    }
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.GetGridCell(1, 1), "kept");
    EXPECT_EQ(grid.GetGridCell(0, 0), "");
  }
  EXPECT_THROW(grid.LoadFromFile(Path("missing.txt")), EDurUzavError);
}

TEST_F(GridTextFile, LinesOutsideTheGridOrWithoutNumbersAreSkipped) {
  Size(1, 1);
  const std::string path = Write("odd.txt",
                                 "2,2\r\ncw 7,30\r\ncw 1,-5\r\ncw x,9\r\n5,0,far\r\n0,-1,above\r\n"
                                 "stray text\r\n,1,no column\r\n1,1,in\r\n");
  grid.LoadFromFile(path);
  EXPECT_EQ(grid.GetGridCell(0, 0), "");
  EXPECT_EQ(grid.GetGridCell(1, 1), "in");
  EXPECT_EQ(grid.ColWidths(1), grid.DefaultColWidth());
}

TEST_F(GridTextFile, ProgressRunsFromZeroToAHundredAndNoFurther) {
  Size(2, 6);
  grid.SetFixedRows(2);
  grid.ExportFixedCells = false;
  for (int r = 0; r < 6; ++r) grid.SetGridCell(1, r, "x");
  std::vector<int> seen;
  grid.OnFileProgress = [&](TObject*, short p) { seen.push_back(p); };
  grid.SaveToFile(Path("p.txt"));
  EXPECT_EQ(seen, (std::vector<int>{0, 33, 67, 100}));

  seen.clear();
  grid.ExportFixedCells = true;
  grid.LoadFromFile(Write("far.txt", "2,2\r\n0,0,a\r\n0,1,b\r\n0,900,c\r\n0,-4,d\r\n"));
  for (int p : seen) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  EXPECT_EQ(seen.back(), 0);
}

TEST_F(GridTextFile, WindowEventsWaitUntilTheLoadIsDone) {
  FillThreeByThree();
  const std::string path = Path("grid.txt");
  grid.SaveToFile(path);
  bool timerRan = false;
  std::vector<bool> ranDuringLoad;
  QObject lifetime;  // takes the timer away with the test's variables
  QTimer::singleShot(0, &lifetime, [&] { timerRan = true; });
  grid.OnFileProgress = [&](TObject*, short) { ranDuringLoad.push_back(timerRan); };
  grid.LoadFromFile(path);
  EXPECT_EQ(ranDuringLoad, std::vector<bool>(ranDuringLoad.size(), false));
  EXPECT_FALSE(ranDuringLoad.empty());
}

TEST_F(GridTextFile, AReaderUsedTwiceReportsTheSecondFileInFull) {
  Size(1, 2);
  grid.SetGridCell(0, 1, "x");
  const std::string path = Path("one.txt");
  grid.SaveToFile(path);
  std::vector<int> seen;
  grid.OnFileProgress = [&](TObject*, short p) { seen.push_back(p); };
  TGridTextFile reader(grid);
  reader.LoadFromFile(path);
  reader.LoadFromFile(path);
  EXPECT_EQ(seen, (std::vector<int>{100, 100}));
}

}  // namespace

namespace {

// A file's column c is the column shown at c, as the writers write it: a
// load into a grid with a hidden column fills the shown columns and leaves
// the hidden one its cells (XML starts from a grid of one column, which
// cuts the hidden column's cells off first).
TEST(FileLoads, FillTheShownColumnsAndLeaveAHiddenColumnItsCells) {
  QTemporaryDir dir;
  const auto write = [&](const char* name, const std::string& bytes) {
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const struct {
    const char* name;
    std::function<void(TVudUvizidIzed&)> load;
    bool keepsHidden = true;
  } cases[] = {
      {"text file", [&](TVudUvizidIzed& g) { g.LoadFromFile(write("g.txt", "3,3\r\n0,1,a\r\n1,1,b\r\n2,1,c\r\n")); }},
      {"stream",
       [&](TVudUvizidIzed& g) {
         TStringStream stream("3,3\r\n0,1,a\r\n1,1,b\r\n2,1,c\r\n");
         g.LoadFromStream(stream);
       }},
      {"CSV", [&](TVudUvizidIzed& g) { g.LoadFromCSV(write("g.csv", "x\r\na,b,c\r\n")); }},
      {"fixed width",
       [&](TVudUvizidIzed& g) {
         TIntList positions(0, 0);
         for (int p : {1, 2, 3, 4}) positions.Add(p);
         g.LoadFromFixed(write("g.fix", "xyz\r\nabc\r\n"), positions);
       }},
      {"XML",
       [&](TVudUvizidIzed& g) {
         g.LoadFromXML(write("g.xml", "<l><r><F>x</F></r><r><F>a</F><G>b</G><H>c</H></r></l>"), false);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm form{nullptr};
    TVudUvizidIzed grid{&form};
    grid.SetColCount(4);
    grid.SetRowCount(3);
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    for (int r = 0; r < 3; ++r) grid.SetGridCell(1, r, "hidden");
    grid.HideColumn(1);
    c.load(grid);
    EXPECT_EQ(grid.GetGridCell(grid.RemapCol(0), 1), "a");
    EXPECT_EQ(grid.GetGridCell(grid.RemapCol(1), 1), "b");
    EXPECT_EQ(grid.GetGridCell(grid.RemapCol(2), 1), "c");
    if (c.keepsHidden) {
      EXPECT_EQ(grid.GetGridCell(1, 1), "hidden");
    }
  }
}

}  // namespace

namespace {

// A file of stored columns sets the width a hidden column gets back when it
// is shown; a load that fails leaves that width as it was too.
TEST_F(GridTextFile, AFailedLoadLeavesAHiddenColumnItsWidth) {
  const std::string cutShort = Write("cut.txt", "4,3\r\ncw 2,99\r\n1,1,x");
  const std::vector<std::pair<const char*, std::function<void()>>> loads = {
      {"grid text file", [&] { grid.LoadFromFile(cutShort); }},
      {"text stream",
       [&] {
         TStringStream stream("4,3\r\ncw 2,99\r\n1,x,1\r\n");
         grid.LoadFromStream(stream);
       }},
  };
  for (const auto& [format, load] : loads) {
    SCOPED_TRACE(format);
    Size(4, 3);
    grid.SetColWidths(2, 50);
    grid.HideColumn(2);
    grid.ExportHiddenColumns = true;
    grid.ExportFixedCells = true;
    EXPECT_ANY_THROW(load());
    EXPECT_EQ(grid.GetAllColWidths(2), 50);
    grid.UnHideColumn(2);
    EXPECT_EQ(grid.ColWidths(2), 50);
  }
}

}  // namespace
