// A load that memory cannot hold, in every format the grid reads: refused
// in the grid's own words, with the grid left exactly as it was, whether
// the process's own limit is what stops it or an allocation fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "framework/streams.h"
#include "grid/gridfileio.h"
#include "grid/vazeri.h"
#include "tests/grid/addressspace.h"
#include "tests/grid/allocationfailure.h"
#include "tests/grid/textfiletesting.h"

namespace {

struct GridState {
  int cols, rows, fixedCols, fixedRows;
  std::vector<std::vector<AnsiString>> texts;
  bool operator==(const GridState&) const = default;
};

struct LoadFailure : ::testing::Test, textfiletesting::GridWithFolder {
  struct Format {
    const char* name;
    std::function<void()> load;
  };

  // A 4 x 4 grid of texts with one fixed row and column.
  void SetUp() override {
    Size(4, 4);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) grid.SetGridCell(c, r, IntToStr(c) + "," + IntToStr(r));
  }

  GridState State() {
    GridState state{grid.ColCount(), grid.RowCount(), grid.FixedCols(), grid.FixedRows(), {}};
    for (int r = 0; r < grid.RowCount(); ++r) state.texts.push_back(grid.Rows(r));
    return state;
  }

  // Loads of each format that ask for 15 columns of `rows` rows.
  std::vector<Format> Formats(int rows) {
    const std::string sizeLine = "15," + std::to_string(rows) + "\r\n";
    // A cell text long enough that the file's bytes may bring that many cells.
    const std::string textFile = sizeLine + "0,0," + std::string(static_cast<std::size_t>(rows) / 4, 'x') + "\r\n";
    const std::string csv = Write("load.csv", std::string(14, ',') + std::string(static_cast<std::size_t>(rows), '\n'));
    const std::string text = Write("load.txt", textFile);
    const std::string fixed = Write("load.fix", std::string(static_cast<std::size_t>(rows), '\n'));
    std::string xml = "<list>";
    for (int r = 0; r < rows; ++r) xml += "<r><a>x</a><b>y</b></r>";
    const std::string xmlFile = Write("load.xml", xml + "</list>");
    return {
        {"CSV", [=, this] { grid.LoadFromCSV(csv); }},
        {"grid text file", [=, this] { grid.LoadFromFile(text); }},
        {"text stream",
         [=, this] {
           TStringStream stream(textFile);
           grid.LoadFromStream(stream);
         }},
        {"XML", [=, this] { grid.LoadFromXML(xmlFile, false); }},
        {"fixed width",
         [=, this] {
           TIntList positions(0, 0);
           for (int p = 1; p <= 16; ++p) positions.Add(p);
           grid.LoadFromFixed(fixed, positions);
         }},
    };
  }
};

TEST_F(LoadFailure, AResizeThatRunsOutOfMemoryLeavesTheGridAsItWas) {
  constexpr int kRows = 20000;
  std::vector<Format> formats = Formats(kRows);
  // A whole grid of that size in the binary cell stream.
  {
    TVudUvizidIzed source(&form);
    source.SetColCount(15);
    source.SetRowCount(kRows);
    source.SetGridCell(1, 1, "x");
    source.SaveToBinFile(Path("load.bin"));
  }
  const std::string bin = Path("load.bin");
  formats.push_back({"binary stream", [=, this] { grid.LoadFromBinFile(bin); }});
  const GridState before = State();
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    // The first allocation of a whole column of the grown grid fails.
    allocationfailure::TArmed armed(1, kRows * sizeof(TStringGrid::Cell));
    try {
      format.load();
      ADD_FAILURE() << "loaded";
    } catch (const EDurUzavError& e) {
      EXPECT_NE(e.Message.find("than the grid can hold"), AnsiString::npos) << e.Message;
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "a bare std::bad_alloc";
    }
    EXPECT_TRUE(armed.Fired());
    EXPECT_TRUE(State() == before);
  }
}

// 200 rows of 6 texts, in each format the grid reads, into the 4 x 4 grid:
// one allocation fails, at each point of the load in turn. Every failure is
// refused in the grid's own words with the grid as it was and its painting
// unlocked; once no allocation is left to fail, the load succeeds.
TEST_F(LoadFailure, AnAllocationFailingAnywhereInALoadLeavesTheGridAsItWas) {
  constexpr int kCols = 6, kRows = 200;
  std::string csv, gridText = std::to_string(kCols) + "," + std::to_string(kRows) + "\r\n", fixed;
  TIntList positions(0, 0);
  for (int c = 0; c <= kCols; ++c) positions.Add(1 + 8 * c);
  TForm sourceForm(nullptr);
  TVudUvizidIzed source(&sourceForm);
  source.SetColCount(kCols);
  source.SetRowCount(kRows);
  source.SetFixedCols(0);
  source.SetFixedRows(0);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const std::string text = "t" + std::to_string(c) + "." + std::to_string(r);
      source.SetGridCell(c, r, text);
      csv += (c ? "," : "") + text;
      gridText += std::to_string(c + 1) + "," + std::to_string(r + 1) + "," + text + "\r\n";
      fixed += text + std::string(8 - text.size(), ' ');
    }
    csv += "\r\n";
    fixed += "\r\n";
  }
  source.ExportFixedCells = true;
  source.SaveToBinFile(Path("texts.bin"));
  const std::string bin = Path("texts.bin"), csvPath = Write("texts.csv", csv),
                    textPath = Write("texts.txt", gridText), fixedPath = Write("texts.fix", fixed);
  TStringStream stream(gridText);
  // XML is left out: its reader parses with Qt, whose code cannot carry an
  // exception; an allocation failing inside it ends the process, as Qt ends
  // it on running out of memory anywhere. Its load is refused where the
  // grid grows (above).
  const std::vector<Format> formats = {
      {"binary stream", [&] { grid.LoadFromBinFile(bin); }},
      {"CSV", [&] { grid.LoadFromCSV(csvPath); }},
      {"grid text file", [&] { grid.LoadFromFile(textPath); }},
      {"text stream",
       [&] {
         stream.SetPosition(0);
         grid.LoadFromStream(stream);
       }},
      {"fixed width", [&] { grid.LoadFromFixed(fixedPath, positions); }},
  };
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    const GridState before = State();
    format.load();
    const GridState loaded = State();
    ASSERT_GE(loaded.rows, kRows);
    SetUp();
    int point = 1;
    for (;; ++point) {
      SCOPED_TRACE("allocation " + std::to_string(point));
      bool refused = false, fired = false;
      try {
        allocationfailure::TArmed armed(point, 1);
        format.load();
        fired = armed.Fired();
      } catch (const EDurUzavError& e) {
        EXPECT_NE(e.Message.find("than the grid can hold"), AnsiString::npos) << e.Message;
        refused = true;
      } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "a bare std::bad_alloc";
        refused = true;
      }
      EXPECT_FALSE(grid.GetLockFlag());
      if (refused) {
        ASSERT_TRUE(State() == before);
        continue;
      }
      // A load that got over the failure is whole.
      ASSERT_TRUE(State() == loaded);
      if (!fired) break;
      SetUp();
    }
    EXPECT_GT(point, 20);
    SetUp();
  }
}

// Rows hidden before a load that fails stay hidden, and come back where
// they were with their texts.
TEST_F(LoadFailure, AFailedLoadKeepsTheHiddenRows) {
  const std::string csv = Write("rows.csv", "a,b,c,d,e,f\r\ng,h\r\n");
  // XML loads cut the grid to one body row before they grow it. Qt parses
  // the document, and cannot carry an exception: only allocations as large
  // as a column of the grown grid fail, which Qt's never are.
  constexpr int kXmlRows = 4000;
  std::string xml = "<list>";
  for (int r = 0; r < kXmlRows; ++r) xml += "<r><a>x</a></r>";
  const std::string xmlFile = Write("rows.xml", xml + "</list>");
  const struct {
    Format format;
    std::size_t failing;
  } formats[] = {
      {{"CSV", [&] { grid.LoadFromCSV(csv); }}, 1},
      {{"XML", [&] { grid.LoadFromXML(xmlFile, false); }}, kXmlRows * sizeof(TStringGrid::Cell)},
  };
  for (const auto& [format, failing] : formats) {
    SCOPED_TRACE(format.name);
    for (bool parked : {true, false}) {
      for (int point = 1;; ++point) {
        SCOPED_TRACE("allocation " + std::to_string(point) + (parked ? ", parked" : ""));
        grid.UnHideRowsAll();
        SetUp();
        const GridState whole = State();
        TIntList rows(0, 0);
        rows.Add(3);
        if (parked) grid.HideRowList(rows);
        else grid.HideRow(3);
        const GridState before = State();
        bool refused = false, fired = false;
        try {
          allocationfailure::TArmed armed(point, failing);
          format.load();
          fired = armed.Fired();
        } catch (const EDurUzavError&) {
          refused = true;
        }
        if (!refused && !fired) break;
        if (!refused) continue;
        ASSERT_TRUE(State() == before);
        ASSERT_EQ(grid.NumHiddenRows(), 1);
        grid.UnHideRowsAll();
        ASSERT_TRUE(State() == whole);
      }
    }
  }
}

TEST_F(LoadFailure, TheProcesssAddressSpaceLimitBoundsALoad) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve the address space themselves";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 15 x 2,000,000 cells: about a gigabyte, which the machine has and the
  // limit below does not allow.
  const std::vector<Format> formats = Formats(2000000);
  const GridState before = State();
  const auto loadAllUnderALimit = [&] {
    const rlim_t limit = static_cast<rlim_t>(AddressSpace() + (256LL << 20));
    const rlimit lowered{limit, limit};
    if (setrlimit(RLIMIT_AS, &lowered) != 0) std::_Exit(2);
    int failures = 0;
    for (const Format& format : formats) {
      try {
        format.load();
        ++failures;
      } catch (const EDurUzavError&) {
      } catch (const std::bad_alloc&) {
        ++failures;
      }
      if (!(State() == before)) ++failures;
    }
    std::_Exit(failures);
  };
  EXPECT_EXIT(loadAllUnderALimit(), ::testing::ExitedWithCode(0), "");
}

// Sizes whose cells take more bytes than 64 bits count: none fits, however
// the product of the counts and the bytes of a cell would wrap.
TEST_F(LoadFailure, SizesWhoseBytesOverflowNeverFit) {
  struct Size {
    long long cols, rows;
  };
  const Size sizes[] = {{1LL << 30, (1LL << 30) + 1}, {(1LL << 30) + 1, 1LL << 30}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const Size& size : sizes) EXPECT_FALSE(GridCellsFit(grid, size.cols, size.rows)) << size.cols << " x " << size.rows;
  EXPECT_TRUE(GridCellsFit(grid, 100, 100));
}

}  // namespace
