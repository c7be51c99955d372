// The registered undo changes against loads and clears of the whole grid:
// an undo never writes an old text over data that came after its change,
// and a load that fails leaves the changes as the grid is left, as before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/standardcontrols.h"
#include "framework/streams.h"
#include "grid/basegrid.h"
#include "grid/vazeri.h"
#include "tests/grid/allocationfailure.h"
#include "tests/grid/textfiletesting.h"

namespace {

using Texts = std::vector<std::vector<AnsiString>>;

// A 4 x 5 grid of texts with a fixed row and column; the user changed
// (2, 2) from "old" to "new".
struct UndoneLoad : ::testing::Test, textfiletesting::GridWithFolder {
  void SetUp() override {
    Size(4, 5);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 5; ++r) grid.SetGridCell(c, r, IntToStr(c) + "," + IntToStr(r));
    grid.SetUndoRedo(&undo);
    undo.Reset();
    grid.SetGridCell(2, 2, "new");
    undo.RegisterChange(2, 2, "old", "new");
  }
  void TearDown() override { grid.SetUndoRedo(nullptr); }

  Texts State() {
    Texts texts;
    for (int r = 0; r < grid.RowCount(); ++r) texts.push_back(grid.Rows(r));
    return texts;
  }

  TDurUzavUndoRedo undo{nullptr};
};

struct Replacement {
  const char* name;
  std::function<void(UndoneLoad&)> replace;
  bool fileLoad = true;
};

// Files of each format the grid reads, made by a grid of loaded texts.
std::vector<Replacement> Replacements(UndoneLoad& t) {
  TForm sourceForm(nullptr);
  TVudUvizidIzed source(&sourceForm);
  source.SetColCount(4);
  source.SetRowCount(5);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 5; ++r) source.SetGridCell(c, r, "L" + IntToStr(c) + IntToStr(r));
  source.SaveToCSV(t.Path("load.csv"));
  source.SaveToFile(t.Path("load.txt"));
  source.SaveToBinFile(t.Path("load.bin"));
  const std::string fixed = t.Write("load.fix", "aaaabbbbcccc\r\ndddd    ffff\r\ngggghhhhiiii\r\n");
  const std::string xml = t.Write("load.xml", "<list><r><a>x1</a><b>y1</b></r><r><a>x2</a><b>y2</b></r></list>");
  return {
      {"CSV", [](UndoneLoad& t) { t.grid.LoadFromCSV(t.Path("load.csv")); }},
      {"grid text file", [](UndoneLoad& t) { t.grid.LoadFromFile(t.Path("load.txt")); }},
      {"text stream",
       [](UndoneLoad& t) {
         TStringStream stream(t.Read(t.Path("load.txt")));
         t.grid.LoadFromStream(stream);
       }},
      {"binary stream", [](UndoneLoad& t) { t.grid.LoadFromBinFile(t.Path("load.bin")); }},
      {"fixed width",
       [fixed](UndoneLoad& t) {
         TIntList positions(0, 0);
         for (int p : {1, 5, 9, 13}) positions.Add(p);
         t.grid.LoadFromFixed(fixed, positions);
       }},
      {"XML", [xml](UndoneLoad& t) { t.grid.LoadFromXML(xml, false); }},
      {"Clear, then typed in", [](UndoneLoad& t) {
         t.grid.Clear();
         t.grid.SetGridCell(2, 2, "typed");
       }, false},
      {"rows dropped and grown again", [](UndoneLoad& t) {
         t.grid.SetRowCount(2);
         t.grid.SetRowCount(5);
         t.grid.SetGridCell(2, 2, "typed");
       }, false},
      {"columns dropped and grown again", [](UndoneLoad& t) {
         t.grid.SetColCount(2);
         t.grid.SetColCount(4);
         t.grid.SetGridCell(2, 2, "typed");
       }, false},
  };
}

TEST_F(UndoneLoad, UndoAndRedoNeverWriteOverWhatReplacedTheGrid) {
  for (const Replacement& r : Replacements(*this)) {
    SCOPED_TRACE(r.name);
    SetUp();
    r.replace(*this);
    const Texts replaced = State();
    undo.Undo();
    undo.Redo();
    undo.Undo();
    EXPECT_TRUE(State() == replaced);
  }
}

// A kept load of the whole grid leaves no row of the data it replaced
// hidden: shown again, such a row would come back among the file's records.
// Records added to the grid keep the rows hidden in it.
TEST_F(UndoneLoad, AKeptLoadLeavesNoReplacedRowHidden) {
  const auto hideRow2 = [this](bool parked) {
    grid.UnHideRowsAll();
    SetUp();
    TIntList rows(0, 0);
    rows.Add(2);
    if (parked) grid.HideRowList(rows);
    else grid.HideRow(2);
  };
  for (const Replacement& r : Replacements(*this)) {
    if (!r.fileLoad) continue;
    for (bool parked : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + (parked ? ", parked" : ""));
      hideRow2(parked);
      r.replace(*this);
      EXPECT_EQ(grid.NumHiddenRows(), 0);
      const Texts loaded = State();
      grid.UnHideRowsAll();
      EXPECT_TRUE(State() == loaded);
    }
  }
  hideRow2(false);
  grid.InsertFromCSV(Write("more.csv", "a,b,c\r\n"));
  EXPECT_EQ(grid.NumHiddenRows(), 1);
  grid.UnHideRowsAll();
  EXPECT_EQ(grid.GetGridCell(2, 2), "new");
}

// The hidden rows a kept load forgets free their objects, but for one that
// a copied row shares with a shown cell the load kept.
TEST_F(UndoneLoad, ForgottenHiddenRowsFreeOnlyWhatNoShownCellHolds) {
  // The count outlives the test body: the grid frees the kept object later.
  struct CountedGraphic : TObject {
    explicit CountedGraphic(std::shared_ptr<int> freed) : freed(std::move(freed)) {}
    ~CountedGraphic() override { ++*freed; }
    std::shared_ptr<int> freed;
  };
  const auto freed = std::make_shared<int>(0);
  Replacements(*this);
  grid.SetGraphicObjectEx(2, 1, new CountedGraphic(freed));
  grid.SetGraphicObjectEx(1, 2, new CountedGraphic(freed));
  grid.CopyRows(3, 2);  // (1, 3) shares the properties of (1, 2)
  grid.HideRow(1);
  grid.HideRow(2);
  grid.LoadFromFile(Path("load.txt"));
  EXPECT_EQ(grid.NumHiddenRows(), 0);
  EXPECT_EQ(*freed, 1);
  EXPECT_NE(grid.GetGridObject(1, 1), nullptr);
}

// What the grid keeps by real row beside its rows follows the hidden rows a
// kept load forgets as it follows removed rows: the marks and controls of
// the forgotten rows go, those behind close up onto their shown rows. No
// node stays folded, or counted, over rows that are gone, and the filter
// whose rows went is off, so that switching it on filters the loaded rows.
TEST_F(UndoneLoad, AKeptLoadLeavesNothingKeptForTheRowsItForgets) {
  Replacements(*this);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.MouseActions()->RowSelectPersistent = true;
  auto* shown = new TEdit(nullptr);  // the grid frees them as its children
  auto* folded = new TEdit(nullptr);
  grid.SetCellControls(2, 4, shown);
  grid.SetCellControls(3, 3, folded);
  grid.SetRowSelect(3, true);
  grid.SetRowSelect(4, true);
  grid.AddNode(1, 3);
  grid.AddNode(2, 2);
  grid.SetNodeState(1, true);  // real rows 2 and 3 fold away
  ASSERT_EQ(grid.NumHiddenRows(), 2);
  grid.LoadFromFile(Path("load.txt"));
  ASSERT_EQ(grid.NumHiddenRows(), 0);
  EXPECT_EQ(grid.GetRowSelectCount(), 1);
  EXPECT_TRUE(grid.GetRowSelect(2));
  ASSERT_EQ(grid.CellControls()->Count(), 1);
  EXPECT_EQ(grid.CellControls()->Items(0)->Control, shown);
  EXPECT_EQ(grid.CellControls()->Items(0)->Y, 2);
  EXPECT_FALSE(folded->Visible());
  EXPECT_FALSE(grid.GetNodeState(1));
  EXPECT_EQ(grid.NodeCount(), 1);

  SetUp();
  grid.RemoveAllNodes();
  TFilterData* onlyTwo = grid.Filter()->Add();
  onlyTwo->Column = 1;
  onlyTwo->Condition = "*2*";
  grid.SetFilterActive(true);
  ASSERT_EQ(grid.RowCount(), 2);
  grid.LoadFromFile(Path("load.txt"));
  EXPECT_FALSE(grid.FilterActive());
  EXPECT_EQ(grid.RowCount(), 5);
  grid.SetFilterActive(true);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.GetGridCell(1, 1), "L12");
}

// A load that cuts the grid to fewer rows takes the marks and controls of
// the rows it drops; failing after that, it gives them back with the rows.
TEST_F(UndoneLoad, AFailedLoadGivesBackTheMarksAndControlsOfTheRowsItDropped) {
  grid.SetParent(&form);
  grid.MouseActions()->SetDisjunctRowSelect(true);
  grid.MouseActions()->RowSelectPersistent = true;
  const std::string cutShort = Write("cut.txt", "3,2\r\n1,1,a");  // no line end after the last line
  const std::pair<const char*, std::function<void()>> loads[] = {
      {"grid text file", [&] { grid.LoadFromFile(cutShort); }},
      {"text stream",
       [&] {
         TStringStream stream("3,2\r\ncw x,5\r\n");  // no number where the column goes
         grid.LoadFromStream(stream);
       }},
  };
  for (const auto& [name, load] : loads) {
    SCOPED_TRACE(name);
    auto* edit = new TEdit(nullptr);  // the grid frees it as its child
    grid.SetCellControls(2, 4, edit);
    grid.SetRowSelect(4, true);
    grid.AddNode(4, 1);
    EXPECT_THROW(load(), EDurUzavError);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_TRUE(grid.GetRowSelect(4));
    EXPECT_EQ(grid.NodeCount(), 1);
    grid.RemoveNode(4);
    ASSERT_EQ(grid.CellControls()->Count(), 1);
    EXPECT_EQ(grid.CellControls()->Items(0)->Y, 4);
    EXPECT_TRUE(edit->Visible());
    EXPECT_EQ(edit->BoundsRect(), grid.CellRect(2, 4));
    grid.SetCellControls(2, 4, nullptr);
    grid.ClearRowSelect();
  }
}

// A folded node that a failed load cut off, or cleared, stays folded over
// its rows, whichever allocation failed: the grid text file cuts the grid
// down to the node's row, the binary stream clears the grid it keeps.
TEST_F(UndoneLoad, AFailedLoadGivesBackTheFoldedRowsOfTheNodesItDropped) {
  const std::string cutShort = Write("cut.txt", "3,2\r\n1,1,a");  // no line end after the last line
  {
    TForm sourceForm(nullptr);
    TVudUvizidIzed source(&sourceForm);
    source.SetColCount(3);
    source.SetRowCount(3);
    source.SetGridCell(1, 1, "b");
    source.SaveToBinFile(Path("small.bin"));
  }
  const std::string bin = Path("small.bin");
  // A failure in the frame's repaint after the load is left to the next
  // paint: only allocations as large as a row's cells fail.
  constexpr std::size_t kCellsOfARow = 3 * sizeof(TStringGrid::Cell);
  const struct {
    const char* name;
    std::function<void()> load;
    int node;  // folded over the row below it
  } loads[] = {
      {"grid text file", [&] { grid.LoadFromFile(cutShort); }, 3},
      {"binary stream", [&] { grid.LoadFromBinFile(bin); }, 1},
  };
  for (const auto& [name, load, node] : loads) {
    int refusals = 0;
    for (int point = 1;; ++point) {
      SCOPED_TRACE(std::string(name) + ", allocation " + std::to_string(point));
      grid.RemoveAllNodes();
      SetUp();
      grid.AddNode(node, 2);
      grid.ContractNode(node);
      const Texts before = State();
      bool refused = false, fired = false;
      {
        allocationfailure::TArmed armed(point, kCellsOfARow);
        try {
          load();
        } catch (const EDurUzavError&) {
          refused = true;
        }
        fired = armed.Fired();
      }
      if (refused) {
        ++refusals;
        ASSERT_TRUE(State() == before);
        ASSERT_EQ(grid.NumHiddenRows(), 1);
        ASSERT_TRUE(grid.GetNodeState(node));
        grid.ExpandNode(node);
        ASSERT_EQ(grid.GetGridCell(1, node + 1), "1," + IntToStr(node + 1));
      }
      if (!fired) break;
    }
    EXPECT_GT(refusals, 0);
  }
}

// Records added to the grid keep its rows: the change is still undone, also
// in the footer row that moves below the records, and in a fixed right
// column that moves past wider records.
TEST_F(UndoneLoad, InsertedRecordsKeepTheChangesInTheGridsRows) {
  const std::string csv = Write("more.csv", "a,b,c\r\nd,e,f\r\n");
  grid.InsertFromCSV(csv);
  undo.Undo();
  EXPECT_EQ(grid.GetGridCell(2, 2), "old");

  SetUp();
  grid.FloatingFooter()->SetVisible(true);
  grid.SetGridCell(2, 4, "total");
  undo.RegisterChange(2, 4, "sum", "total");
  grid.InsertFromCSV(csv);
  ASSERT_EQ(grid.GetGridCell(2, 6), "total");
  Texts expected = State();
  expected[6][2] = "sum";
  undo.Undo();
  EXPECT_TRUE(State() == expected);

  SetUp();
  grid.FloatingFooter()->SetVisible(false);
  grid.SetFixedRightCols(1);
  grid.ExportFixedCells = false;
  grid.SetGridCell(3, 1, "total");
  undo.RegisterChange(3, 1, "sum", "total");
  grid.InsertFromCSV(Write("wide.csv", "a,b,c\r\n"));
  ASSERT_EQ(grid.GetGridCell(4, 1), "total");
  ASSERT_EQ(grid.GetGridCell(3, 5), "c");
  expected = State();
  expected[1][4] = "sum";
  undo.Undo();
  EXPECT_TRUE(State() == expected);
}

// A load that fails halfway puts the rows back, and the changes with them:
// an XML load cuts the grid to one body row before it grows it, a binary
// load of a whole grid clears it.
TEST_F(UndoneLoad, AFailedLoadKeepsTheChangesOfTheRowsItPutsBack) {
  constexpr int kXmlRows = 4000;
  std::string xml = "<list>";
  for (int r = 0; r < kXmlRows; ++r) xml += "<r><a>x</a></r>";
  const std::string xmlFile = Write("rows.xml", xml + "</list>");
  {
    TForm sourceForm(nullptr);
    TVudUvizidIzed source(&sourceForm);
    source.SetColCount(6);
    source.SetRowCount(30);
    for (int r = 0; r < 30; ++r) source.SetGridCell(1, r, "b" + IntToStr(r));
    source.SaveToBinFile(Path("rows.bin"));
  }
  const std::string binFile = Path("rows.bin");
  const struct {
    const char* name;
    std::function<void()> load;
    std::size_t failing;
  } loads[] = {
      {"XML", [&] { grid.LoadFromXML(xmlFile, false); }, kXmlRows * sizeof(TStringGrid::Cell)},
      {"binary stream", [&] { grid.LoadFromBinFile(binFile); }, 1},
  };
  for (const auto& load : loads) {
    SCOPED_TRACE(load.name);
    int refusals = 0;
    for (int point = 1;; ++point) {
      SCOPED_TRACE("allocation " + std::to_string(point));
      SetUp();
      bool refused = false, fired = false;
      try {
        allocationfailure::TArmed armed(point, load.failing);
        load.load();
        fired = armed.Fired();
      } catch (const EDurUzavError&) {
        refused = true;
      } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "a bare std::bad_alloc";
        refused = true;
      }
      if (!refused && !fired) break;
      if (!refused) continue;
      ++refusals;
      ASSERT_EQ(grid.GetGridCell(2, 2), "new");
      undo.Undo();
      ASSERT_EQ(grid.GetGridCell(2, 2), "old");
    }
    EXPECT_GT(refusals, 0);
  }
}

}  // namespace
