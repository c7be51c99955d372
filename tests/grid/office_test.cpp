// The grid's spreadsheet and word-processor exchanges through a scripted
// office back-end: column letters and used ranges, where loaded cells land
// and how the grid sizes itself, what is written where, and that every
// server the exchange starts is quit, also when the exchange fails.
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "fakeoffice.h"
#include "filetesting.h"
#include "framework/strings.h"
#include "grid/gridoffice.h"

namespace {

// Three value builders for the scripted back-end: a text cell, a number with its shown text, and a
// cell of one kind (error, null) with no text.
TAutomationValue Text(const AnsiString& text) { return {TAutomationValue::avText, text, 0}; }
TAutomationValue Number(double number, const AnsiString& text) { return {TAutomationValue::avNumber, text, number}; }
TAutomationValue Kind(TAutomationValue::TKind kind) { return {kind, "", 0}; }

class OfficeExchange : public GridFiles {
 protected:
  void SetUp() override {
    GridFiles::SetUp();
    // Every exchange in these tests goes to this scripted office, which records each call so the
    // tests can count them; TearDown takes it away again.
    SetOfficeAutomation(office);
  }
  void TearDown() override { SetOfficeAutomation(nullptr); }

  // The exchange's message, or "" when it raised none.
  template <typename Work>
  static AnsiString Failure(Work work) {
    // Only EDurUzavError is caught; any other exception, such as EAutomationError, passes on to
    // the test.
    try {
      work();
    } catch (const EDurUzavError& e) {
      return e.Message;
    }
    return "";
  }

  // Each cell gets the text "<prefix><col>,<row>", so any written or loaded text shows which grid
  // cell it came from.
  void FillData(int cols, int rows, const AnsiString& prefix = "c") {
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) grid->SetCellEx(c, r, prefix + std::to_string(c) + "," + std::to_string(r));
  }

  std::shared_ptr<TFakeOffice> office = std::make_shared<TFakeOffice>();
};

// ---- Addresses ----

TEST(OfficeAddresses, ColumnLettersRunPastTwoLetters) {
  // Letters count in base 26 with no zero digit: 27 = 1×26 + 1 gives "AA", 703 = 26² + 26 + 1
  // gives "AAA", and 16384 gives "XFD".
  const std::pair<int, const char*> cases[] = {{1, "A"},   {26, "Z"},    {27, "AA"},   {52, "AZ"},
                                               {53, "BA"}, {702, "ZZ"},  {703, "AAA"}, {16384, "XFD"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(XLSColumnLetters(column), letters) << column;
  // Column 0 has no letters and yields an empty string.
  EXPECT_EQ(XLSColumnLetters(0), "");
}

TEST(OfficeAddresses, UsedRangesReadAsTheSpreadsheetWritesThem) {
  struct Case {
    const char* address;
    std::optional<TXLSRange> range;
  };
  // Ranges read as first column, first row, last column, last row; a whole-row range such as
  // "$3:$10" spans columns 1 to 256.
  const Case cases[] = {
      {"$B$3:$D$10", TXLSRange{2, 3, 4, 10}},
      {"$C$5", TXLSRange{3, 5, 3, 5}},  // one cell is that cell, not A1
      {"$A$1", TXLSRange{1, 1, 1, 1}},
      {"$3:$10", TXLSRange{1, 3, 256, 10}},
      {"$AA$1:$AAA$2", TXLSRange{27, 1, 703, 2}},
      {"", std::nullopt},
      {"$D$10:$B$3", std::nullopt},
      {"$B$x:$D$10", std::nullopt},
      {"$B$0", std::nullopt},
      {"$AAAA$1", std::nullopt},
      {"$B$99999999", std::nullopt},
      {"$b$3", std::nullopt},
  };
  // Reversed corners, a non-digit row, row 0, four letters, an eight-digit row and lower-case
  // letters are all expected to give no range.
  for (const Case& c : cases) {
    const std::optional<TXLSRange> range = ParseUsedRange(c.address);
    ASSERT_EQ(range.has_value(), c.range.has_value()) << c.address;
    if (!range) continue;
    EXPECT_EQ(range->Address(), c.range->Address()) << c.address;
  }
}

// ---- Loading ----

TEST_F(OfficeExchange, UsedRangeLoadsIntoTheFirstNonFixedCell) {
  TFakeWorkbook book;
  book.Sheets[0].UsedRange = "$B$3:$D$10";
  // The range B3:D10 is 3 columns by 8 rows, so eight rows of three values are provided.
  book.Sheets[0].Values.assign(8, std::vector<TAutomationValue>(3));
  book.Sheets[0].Values[0] = {Text("B3"), Number(2.5, "2.5"), Kind(TAutomationValue::avError)};
  book.Sheets[0].Values[7] = {Kind(TAutomationValue::avNull), Text("line\nbreak"), Text("D10")};
  office->BookFiles["book.xls"] = book;
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  grid->ExportFixedCells = false;
  int changes = 0;
  grid->OnCellsChanged = [&](TObject*, TRect) { ++changes; };

  grid->LoadFromXLS("book.xls");
  // The spreadsheet is asked for the range without the $ signs.
  EXPECT_EQ(TFakeSpreadsheet::AskedAddress, "B3:D10");
  // One fixed column and row stay in front of the 3 by 8 data: 4 columns and 9 rows; the error
  // value loads as empty, as does the null.
  EXPECT_EQ(grid->ColCount(), 1 + 3);
  EXPECT_EQ(grid->RowCount(), 1 + 8);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(Row(1, 1), (std::vector<AnsiString>{"B3", "2.5", ""}));
  EXPECT_EQ(Row(8, 1), (std::vector<AnsiString>{"", "line\nbreak", "D10"}));
  EXPECT_EQ(office->Count("CloseWorkbook"), 1);
  EXPECT_EQ(office->Count("Quit"), 1);
  // The whole load reports one change to the cells, not one per cell.
  EXPECT_EQ(changes, 1);
}

TEST_F(OfficeExchange, SingleCellUsedRangeIsThatCell) {
  TFakeWorkbook book;
  book.Sheets[0].UsedRange = "$C$5";
  book.Sheets[0].Values = {{Text("x")}};
  office->BookFiles["one.xls"] = book;
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  grid->ExportFixedCells = false;

  grid->LoadFromXLS("one.xls");
  // A one-cell range is asked for as C5:C5, so the grid holds one data cell behind its fixed row
  // and column.
  EXPECT_EQ(TFakeSpreadsheet::AskedAddress, "C5:C5");
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->GetCellEx(1, 1), "x");
}

TEST_F(OfficeExchange, ValuesShortOfTheRangeLoadWhatThereIs) {
  TFakeWorkbook book;
  book.Sheets[0].UsedRange = "$A$1:$C$3";
  book.Sheets[0].Values = {{Text("a")}};  // a server that hands back less
  office->BookFiles["short.xls"] = book;
  // The grid is sized from the used range, 3 by 3, even though the server returns a single value;
  // the cells with no value are simply not filled.
  grid->LoadFromXLS("short.xls");
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->GetCellEx(0, 0), "a");
}

// A save writes the shown columns side by side; loading that back into the
// same grid fills the shown columns again and leaves a hidden column its
// cells.
TEST_F(OfficeExchange, RoundTripBehindAHiddenColumnLandsInTheShownColumns) {
  FillData(5, 3);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  grid->ExportFixedCells = false;
  grid->HideColumn(2);
  grid->SaveToXLS(File("round.xls"), true);
  TFakeSheet& sheet = office->BookFiles[File("round.xls")].Sheets[0];
  // Only the two data rows and the three shown data columns are written; column 2, hidden, is left
  // out of the sheet.
  EXPECT_EQ(sheet.Written, (TAutomationTexts{{"c1,1", "c3,1", "c4,1"}, {"c1,2", "c3,2", "c4,2"}}));

  // The written texts are handed back as the sheet's values so the load reads exactly what the
  // save wrote.
  sheet.UsedRange = "$A$1:$C$2";
  for (const std::vector<AnsiString>& row : sheet.Written) {
    std::vector<TAutomationValue>& values = sheet.Values.emplace_back();
    for (const AnsiString& text : row) values.push_back(Text(text));
  }
  for (int c : {1, 3, 4})
    for (int r : {1, 2}) grid->SetCellEx(c, r, "");
  grid->LoadFromXLS(File("round.xls"));
  for (int c : {1, 2, 3, 4})
    for (int r : {1, 2}) EXPECT_EQ(grid->GetCellEx(c, r), "c" + std::to_string(c) + "," + std::to_string(r));
}

// A used range reaching far out (a stray cell at the sheet's end) is a
// request for more cells than memory holds: refused before the server is
// asked for its values, with the grid as it was.
TEST_F(OfficeExchange, UsedRangeBeyondMemoryIsRefused) {
  TFakeWorkbook book;
  // ZZZ is column 26³ + 26² + 26 = 18278, times 9,999,999 rows, about 1.8 × 10¹¹ cells.
  book.Sheets[0].UsedRange = "$A$1:$ZZZ$9999999";
  office->BookFiles["huge.xls"] = book;
  FillData(2, 2);
  TFakeSpreadsheet::AskedAddress = "";
  EXPECT_EQ(Failure([&] { grid->LoadFromXLS("huge.xls"); }),
            "Cannot load more cells than the grid can hold from file huge.xls");
  // The empty asked address shows the values were never requested, yet the server was still quit
  // once.
  EXPECT_EQ(TFakeSpreadsheet::AskedAddress, "");
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->GetCellEx(1, 1), "c1,1");
  EXPECT_EQ(office->Count("Quit"), 1);
}

TEST_F(OfficeExchange, NamedSheetLoadsTheLastOfThatName) {
  TFakeWorkbook book;
  book.Sheets = {TFakeSheet{"Data"}, TFakeSheet{"Data"}};
  book.Sheets[0].Values = {{Text("first")}};
  book.Sheets[1].Values = {{Text("second")}};
  office->BookFiles["two.xls"] = book;
  // Both sheets are called "Data"; the grid loads the second.
  grid->LoadFromXLSSheet("two.xls", "Data");
  EXPECT_EQ(grid->GetCellEx(0, 0), "second");
}

TEST_F(OfficeExchange, FailedLoadsQuitTheServerAndRefreshTheGrid) {
  office->BookFiles["book.xls"] = TFakeWorkbook{};
  int changes = 0;
  grid->OnCellsChanged = [&](TObject*, TRect) { ++changes; };
  EXPECT_EQ(Failure([&] { grid->LoadFromXLSSheet("book.xls", "Missing"); }), "Excel worksheet Missing not found");
  EXPECT_EQ(office->Count("Quit"), 1);
  EXPECT_EQ(changes, 1);

  // "$R1C1" is not an A1-style address, so the used range cannot be parsed.
  office->BookFiles["bad.xls"].Sheets[0].UsedRange = "$R1C1";
  EXPECT_EQ(Failure([&] { grid->LoadFromXLS("bad.xls"); }), "Cannot read the used range $R1C1 of bad.xls");
  EXPECT_THROW(grid->LoadFromXLS("absent.xls"), EAutomationError);
  // One quit and one change report follow each of the three failed loads, including the missing
  // file's, and the cursor is back to default.
  EXPECT_EQ(office->Count("Quit"), 3);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// A load that fails while it places the values (here the application's
// own handler refuses one) leaves the grid's counts and texts as they were.
TEST_F(OfficeExchange, LoadFailingMidwayLeavesTheGridAsItWas) {
  TFakeWorkbook book;
  book.Sheets[0].UsedRange = "$A$1:$C$3";
  book.Sheets[0].Values.assign(3, {Text("x"), Text("y"), Text("z")});
  office->BookFiles["book.xls"] = book;
  FillData(2, 2);
  grid->OnLoadCell = [](TObject*, int col, int row, AnsiString&) {
    // Column 2, row 2 lies inside the 3 by 3 range, so the refusal falls while the values are
    // being placed, after the grid would already have grown.
    if (col == 2 && row == 2) throw EDurUzavError("refused");
  };
  EXPECT_EQ(Failure([&] { grid->LoadFromXLS("book.xls"); }), "refused");
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->GetCellEx(0, 0), "c0,0");
  EXPECT_EQ(grid->GetCellEx(1, 1), "c1,1");
  EXPECT_EQ(office->Count("Quit"), 1);
}

// The server fails the load when it cannot close the workbook it read:
// the grid has not taken the cells it was reporting a failure for.
TEST_F(OfficeExchange, AWorkbookThatWillNotCloseFailsTheLoadBeforeTheGridChanges) {
  TFakeWorkbook book;
  book.Sheets[0].UsedRange = "$A$1:$C$3";
  book.Sheets[0].Values.assign(3, {Text("x"), Text("y"), Text("z")});
  office->BookFiles["book.xls"] = book;
  // Every call named in Failing makes the scripted server fail; here only closing the workbook
  // fails.
  office->Failing.insert("CloseWorkbook");
  FillData(2, 2);
  EXPECT_THROW(grid->LoadFromXLS("book.xls"), EAutomationError);
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->GetCellEx(0, 0), "c0,0");
  EXPECT_EQ(office->Count("Quit"), 1);
}

TEST_F(OfficeExchange, SheetNamesInOrder) {
  TFakeWorkbook book;
  book.Sheets = {TFakeSheet{"One"}, TFakeSheet{"Two"}};
  office->BookFiles["book.xls"] = book;
  const std::unique_ptr<TStringList> names(grid->GetXLSSheets("book.xls"));
  ASSERT_EQ(names->Count(), 2);
  EXPECT_EQ(names->Strings(0), "One");
  EXPECT_EQ(names->Strings(1), "Two");
  EXPECT_EQ(office->Count("Quit"), 1);
}

TEST_F(OfficeExchange, NoServerIsReportedByEveryExchange) {
  office->Installed = false;
  const TCursor before = Screen->Cursor();
  EXPECT_EQ(Failure([&] { grid->LoadFromXLS("a.xls"); }), "Excel OLE server not found");
  EXPECT_EQ(Failure([&] { grid->SaveToXLS("a.xls", true); }), "Excel OLE server not found");
  EXPECT_EQ(Failure([&] { delete grid->GetXLSSheets("a.xls"); }), "Excel OLE server not found");
  EXPECT_EQ(Failure([&] { grid->SaveToDOC("a.doc", true); }), "Word OLE server not found");
  EXPECT_EQ(Screen->Cursor(), before);
}

// ---- Saving to spreadsheets ----

TEST_F(OfficeExchange, SaveAddressesTheDataColumns) {
  // dataCols data columns behind one fixed column and two data rows behind one fixed row: 27
  // columns give A1:AA2, 703 give A1:AAA2.
  const std::pair<int, const char*> cases[] = {{27, "A1:AA2"}, {52, "A1:AZ2"}, {703, "A1:AAA2"}};
  for (const auto& [dataCols, address] : cases) {
    FillData(dataCols + 1, 3);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->ExportFixedCells = false;
    grid->SaveToXLS(File("wide.xls"), true);
    const TFakeSheet& sheet = office->BookFiles[File("wide.xls")].Sheets[0];
    EXPECT_EQ(sheet.WrittenAddress, address);
    ASSERT_EQ(sheet.Written.size(), 2u);
    EXPECT_EQ(sheet.Written[0].front(), "c1,1");
    EXPECT_EQ(sheet.Written[1].back(), "c" + std::to_string(dataCols) + ",2");
  }
}

TEST_F(OfficeExchange, SaveDropsCarriageReturnsAndSkipsHiddenColumns) {
  FillData(3, 1);
  grid->SetCellEx(0, 0, "two\r\nlines");
  grid->HideColumn(1);
  grid->SaveToXLS(File("out.xls"), true);
  const TFakeSheet& sheet = office->BookFiles[File("out.xls")].Sheets[0];
  // Column 1 is hidden, so two columns go out, A1:B1, and the "\r\n" in the first cell is written
  // as "\n".
  EXPECT_EQ(sheet.WrittenAddress, "A1:B1");
  EXPECT_EQ(sheet.Written, (TAutomationTexts{{"two\nlines", "c2,0"}}));
  EXPECT_EQ(office->Count("SaveAs"), 1);
  EXPECT_EQ(office->Count("Quit"), 1);
}

TEST_F(OfficeExchange, RunningServerTakesTheCellsAtItsActiveRow) {
  office->Running = true;
  office->OpenBooks.resize(1);
  office->OpenBooks[0].ActiveCellRow = 5;
  FillData(2, 2);
  grid->SaveToXLS(File("active.xls"), false);
  // A server already running gets the cells at its active row: two rows from row 5 fill A5:B6,
  // with no new workbook and no quit.
  EXPECT_EQ(office->BookFiles[File("active.xls")].Sheets[0].WrittenAddress, "A5:B6");
  EXPECT_EQ(office->Count("AddWorkbook"), 0);
  EXPECT_EQ(office->Count("Quit"), 0);  // it was running before: it stays
}

// The active row is another program's answer: one that names no range for
// the grid's rows is refused, and nothing is written.
TEST_F(OfficeExchange, AnActiveRowWithoutRoomForTheCellsIsRefused) {
  office->Running = true;
  office->OpenBooks.resize(1);
  FillData(2, 2);
  const std::pair<int, const char*> cases[] = {{0, "Cannot write 2 rows at row 0 of the sheet"},
                                               {INT_MAX, "Cannot write 2 rows at row 2147483647 of the sheet"}};
  for (const auto& [row, refusal] : cases) {
    office->OpenBooks[0].ActiveCellRow = row;
    EXPECT_EQ(Failure([&] { grid->SaveToXLS(File("active.xls"), false); }), refusal);
  }
  EXPECT_EQ(office->Count("SetRangeValues"), 0);
}

TEST_F(OfficeExchange, NamedSheetIsAddedToAnExistingWorkbook) {
  // The file exists on disk, so the workbook is opened and saved in place (Save, not SaveAs) and
  // "Grid" is added after "Keep".
  Write(File("book.xls"), "");
  TFakeWorkbook book;
  book.Sheets = {TFakeSheet{"Keep"}};
  office->BookFiles[File("book.xls")] = book;
  FillData(2, 2);
  grid->SaveToXLSSheet(File("book.xls"), "Grid");
  EXPECT_EQ(office->Count("Save"), 1);
  EXPECT_EQ(office->Count("SaveAs"), 0);
  const TFakeWorkbook& saved = office->BookFiles[File("book.xls")];
  ASSERT_EQ(saved.Sheets.size(), 2u);
  EXPECT_EQ(saved.Sheets[0].Name, "Keep");
  EXPECT_EQ(saved.Sheets[1].Name, "Grid");
  EXPECT_EQ(saved.Sheets[1].WrittenAddress, "A1:B2");

  // A sheet of that name is written over, not added again.
  grid->SaveToXLSSheet(File("book.xls"), "Keep");
  EXPECT_EQ(office->BookFiles[File("book.xls")].Sheets.size(), 2u);
  EXPECT_EQ(office->BookFiles[File("book.xls")].Sheets[0].WrittenAddress, "A1:B2");
}

TEST_F(OfficeExchange, FailedSavesAreReportedAndQuitTheServer) {
  FillData(2, 2);
  // A file there that the server cannot open is not replaced.
  Write(File("locked.xls"), "");
  // locked.xls exists on disk but the scripted office has no workbook for it, so opening fails and
  // nothing new is created in its place.
  EXPECT_EQ(Failure([&] { grid->SaveToXLSSheet(File("locked.xls"), "Grid"); }).rfind("Cannot open file " + File("locked.xls"), 0), 0u);
  EXPECT_EQ(office->Count("AddWorkbook"), 0);
  EXPECT_EQ(office->Count("Quit"), 1);

  office->Failing = {"AddWorkbook"};
  EXPECT_EQ(Failure([&] { grid->SaveToXLSSheet(File("new.xls"), "Grid"); }).rfind("Cannot open file", 0), 0u);
  EXPECT_EQ(office->Count("Quit"), 2);

  office->Failing = {"SaveAs"};
  EXPECT_EQ(Failure([&] { grid->SaveToXLS(File("new.xls"), true); }).rfind("Cannot save file " + File("new.xls"), 0),
            0u);
  EXPECT_EQ(office->Count("Quit"), 3);
  // After SaveAs fails, the scripted office holds no file under that name.
  EXPECT_EQ(office->BookFiles.count(File("new.xls")), 0u);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// ---- Documents ----

TEST_F(OfficeExchange, DocumentTableHoldsEveryCellInOrder) {
  FillData(2, 3);
  grid->SetText("Caption");
  grid->OnGetAlignment = [](TObject*, int, int col, TAlignment& h, TVAlignment&) {
    if (col == 1) h = taRightJustify;
  };
  grid->SaveToDOC(File("out.doc"), true);
  const TFakeDocument& document = office->DocumentFiles[File("out.doc")];
  EXPECT_EQ(document.Typed, "Caption\n");
  // A new document gets its caption typed first and then the table at its start.
  EXPECT_EQ(document.TablePlace, dpStart);
  EXPECT_EQ(document.Rows, 3);
  EXPECT_EQ(document.Columns, 2);
  // Keys are table row and column from 1, so row 3 column 2 holds grid column 1, row 2.
  EXPECT_EQ(document.Cells.at(TFakeWord::Key(1, 1)), "c0,0");
  EXPECT_EQ(document.Cells.at(TFakeWord::Key(3, 2)), "c1,2");
  EXPECT_EQ(document.Alignments.count(TFakeWord::Key(1, 1)), 0u);
  // Left-aligned cells record no alignment; the test expects 2 for a right-aligned cell and,
  // below, 1 for a centred one.
  EXPECT_EQ(document.Alignments.at(TFakeWord::Key(2, 2)), 2);
  EXPECT_EQ(office->Count("Quit"), 1);
}

// The document's table is an export like the others: the grid's
// descendant is told where it starts, each row and where it ends.
TEST_F(OfficeExchange, DocumentTableAnnouncesEachRow) {
  struct AnnouncingGrid : TVudUvizidIzed {
    using TVudUvizidIzed::TVudUvizidIzed;
    std::vector<std::pair<TGridExportState, int>> told;
    void ExportNotification(TGridExportState state, int row) override { told.emplace_back(state, row); }
  };
  AnnouncingGrid announcing(&form);
  announcing.SetColCount(2);
  announcing.SetRowCount(2);
  announcing.SaveToDOC(File("told.doc"), true);
  // The export is told it starts, then each of rows 0 and 1, then that it is done, with -1 as the
  // row at start and end.
  EXPECT_EQ(announcing.told, (std::vector<std::pair<TGridExportState, int>>{
                                 {esExportStart, -1}, {esExportNewRow, 0}, {esExportNewRow, 1}, {esExportDone, -1}}));
}

// With a column hidden, each table column takes its text and its
// alignment from the same grid column, the one shown there.
TEST_F(OfficeExchange, DocumentTableAlignsEachCellAsTheColumnItHolds) {
  FillData(3, 2);
  grid->OnGetAlignment = [](TObject*, int, int col, TAlignment& h, TVAlignment&) {
    if (col == 2) h = taCenter;
  };
  grid->HideColumn(1);
  grid->SaveToDOC(File("out.doc"), true);
  const TFakeDocument& document = office->DocumentFiles[File("out.doc")];
  EXPECT_EQ(document.Columns, 2);
  // With column 1 hidden, table column 2 holds grid column 2 and takes its centring, while table
  // column 1 keeps the default.
  EXPECT_EQ(document.Cells.at(TFakeWord::Key(2, 2)), "c2,1");
  EXPECT_EQ(document.Alignments.at(TFakeWord::Key(2, 2)), 1);
  EXPECT_EQ(document.Alignments.count(TFakeWord::Key(2, 1)), 0u);
}

TEST_F(OfficeExchange, AppendGoesToTheBookmarkOrElseTheEnd) {
  TFakeDocument existing;
  existing.Bookmarks = {"here"};
  office->DocumentFiles["doc.doc"] = existing;
  FillData(1, 1);
  grid->AppendToDoc("doc.doc", "here");
  EXPECT_EQ(office->DocumentFiles["doc.doc"].TablePlace, dpBookmark);
  grid->AppendToDoc("doc.doc", "elsewhere");
  EXPECT_EQ(office->DocumentFiles["doc.doc"].TablePlace, dpEnd);
  grid->AppendToDoc("doc.doc", "");
  EXPECT_EQ(office->DocumentFiles["doc.doc"].TablePlace, dpEnd);
  // Only the two non-empty names are looked up; an empty name goes straight to the end without a
  // bookmark check.
  EXPECT_EQ(office->Count("BookmarkExists"), 2);
}

TEST_F(OfficeExchange, RunningWordProcessorWritesIntoItsActiveDocument) {
  office->Running = true;
  office->OpenDocuments.resize(1);
  FillData(1, 1);
  grid->SaveToDOC(File("active.doc"), false);
  // A running word processor writes into its active document and is left running: no new document
  // and no quit.
  EXPECT_EQ(office->Count("UseActiveDocument"), 1);
  EXPECT_EQ(office->Count("AddDocument"), 0);
  EXPECT_EQ(office->Count("Quit"), 0);
}

TEST_F(OfficeExchange, FailedDocumentSaveIsReported) {
  FillData(1, 1);
  office->Failing = {"SaveAs"};
  EXPECT_EQ(Failure([&] { grid->SaveToDOC(File("out.doc"), true); }).rfind("Cannot save file " + File("out.doc"), 0),
            0u);
  EXPECT_EQ(office->Count("Quit"), 1);
  office->Failing = {"OpenDocument"};
  // A failing OpenDocument arrives as EAutomationError rather than the grid's own error, and the
  // server is still quit.
  EXPECT_THROW(grid->AppendToDoc(File("out.doc"), ""), EAutomationError);
  EXPECT_EQ(office->Count("Quit"), 2);
}

}  // namespace
