// The grid's exchanges against the real outside programs: a headless office
// suite driven through the helper, and ODBC data sources (SQLite, which the
// test fills itself, and the Access driver over mdbtools). Skipped where
// they are not installed (scripts/setup --office installs them).
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

#include <sys/resource.h>

#include "addressspace.h"
#include "filetesting.h"
#include "framework/strings.h"
#include "framework/testing/harness.h"
#include "grid/griddatabase.h"
#include "grid/gridofficeport.h"
#include "grid/gridofficeprocess.h"

namespace {

// A path counts as installed when it can be opened for reading, so a file that exists but cannot
// be read also makes the tests skip.
bool Installed(const char* path) { return std::ifstream(path).good(); }

class OfficeSuite : public GridFiles {
 protected:
  // Both the suite's program and its Python bridge module must be present, since the helper
  // process needs both to drive the suite.
  void SetUp() override {
    if (!Installed("/usr/bin/soffice") || !Installed("/usr/lib/python3/dist-packages/uno.py"))
      GTEST_SKIP() << "no office suite: scripts/setup --office installs it";
    GridFiles::SetUp();
    // Passing nullptr leaves no scripted back-end in place, so every exchange in these tests
    // reaches the installed suite.
    SetOfficeAutomation(nullptr);
  }

  void Fill3x3() {
    Fill({{"a", "b", "c"}, {"1", "two\r\nlines", ""}, {"x y", "2.5", "last"}});
  }

  // The texts of the document's first table and whether a table ends it,
  // asked of the suite directly.
  static std::pair<std::vector<std::vector<AnsiString>>, bool> DocumentTable(const std::string& file) {
    // The helper is a separate process opened on the written file, so what is read back comes from
    // the suite and not from the grid's own reader.
    TOfficeHelperProcess helper(TOfficeHelperProcess::DefaultCommand("word"), {});
    // EXPECT rather than ASSERT because an ASSERT cannot return from a function that returns a
    // value.
    EXPECT_TRUE(helper.Start());
    helper.Call({{"op", "open"}, {"file", QString::fromStdString(file)}});
    std::vector<std::vector<AnsiString>> rows;
    // table_texts answers an array of rows, each an array of cell strings, which is copied row by
    // row into AnsiString vectors.
    for (const QJsonValue& row : helper.Call({{"op", "table_texts"}}).toArray()) {
      rows.emplace_back();
      for (const QJsonValue& cell : row.toArray()) rows.back().push_back(cell.toString().toStdString());
    }
    return {rows, helper.Call({{"op", "last_is_table"}}).toBool()};
  }
};

TEST_F(OfficeSuite, WorkbookRoundTripKeepsTheTexts) {
  Fill3x3();
  // The grid goes from one cell to three by three on load, so the counts it reaches come from the
  // workbook alone; the "\r\n" written in the middle cell comes back as "\n".
  grid->SaveToXLS(File("grid.xls"), true);
  ASSERT_TRUE(std::ifstream(File("grid.xls")).good());

  grid->Clear();
  grid->SetColCount(1);
  grid->SetRowCount(1);
  grid->LoadFromXLS(File("grid.xls"));
  ASSERT_EQ(grid->ColCount(), 3);
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(Row(0), (std::vector<AnsiString>{"a", "b", "c"}));
  EXPECT_EQ(Row(1), (std::vector<AnsiString>{"1", "two\nlines", ""}));
  EXPECT_EQ(Row(2), (std::vector<AnsiString>{"x y", "2.5", "last"}));
}

TEST_F(OfficeSuite, TheSuiteReadsTheCsvLineBreaksInsideCells) {
  Fill3x3();
  grid->Props().Multilinecells = true;
  // With multiline cells on, the break stays inside one CSV cell, and the suite must read it back
  // as one cell: three rows, not four.
  grid->SaveToCSV(File("grid.csv"));
  TVudUvizidIzed fresh(&form);
  fresh.LoadFromXLS(File("grid.csv"));
  ASSERT_EQ(fresh.RowCount(), 3);
  EXPECT_EQ(fresh.GetCellEx(1, 1), "two\nlines");
  EXPECT_EQ(fresh.GetCellEx(2, 2), "last");
}

TEST_F(OfficeSuite, SingleUsedCellLoadsIntoTheFirstNonFixedCell) {
  {
    // The block ends the helper before the grid opens the file, so the workbook is no longer held
    // open by the helper.
    TOfficeHelperProcess helper(TOfficeHelperProcess::DefaultCommand("excel"), {});
    ASSERT_TRUE(helper.Start());
    helper.Call({{"op", "add"}});
    helper.Call({{"op", "select_sheet"}, {"index", 1}});
    // Only C5 is set, so the sheet's used range is that single cell; with one fixed row and column
    // the grid becomes two by two and puts the value at (1, 1).
    helper.Call({{"op", "set_values"}, {"address", "C5:C5"}, {"rows", QJsonArray{QJsonArray{"x"}}}});
    helper.Call({{"op", "save_as"}, {"file", QString::fromStdString(File("one.xls"))}});
  }
  grid->SetColCount(4);
  grid->SetRowCount(4);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  grid->ExportFixedCells = false;
  grid->LoadFromXLS(File("one.xls"));
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->GetCellEx(1, 1), "x");
}

TEST_F(OfficeSuite, NamedSheetJoinsTheWorkbookAndMissingSheetsAreReported) {
  Fill3x3();
  grid->SaveToXLS(File("book.xls"), true);
  grid->SetCellEx(0, 0, "second");
  // The first save created a workbook of one sheet, so the named save adds "Grid" as the second;
  // an unknown sheet name then raises the grid's own error.
  grid->SaveToXLSSheet(File("book.xls"), "Grid");

  const std::unique_ptr<TStringList> names(grid->GetXLSSheets(File("book.xls")));
  ASSERT_EQ(names->Count(), 2);
  EXPECT_EQ(names->Strings(1), "Grid");
  grid->LoadFromXLSSheet(File("book.xls"), names->Strings(0));
  EXPECT_EQ(grid->GetCellEx(0, 0), "a");
  grid->LoadFromXLSSheet(File("book.xls"), "Grid");
  EXPECT_EQ(grid->GetCellEx(0, 0), "second");
  EXPECT_THROW(grid->LoadFromXLSSheet(File("book.xls"), "None"), EDurUzavError);
}

TEST_F(OfficeSuite, SaveThatCannotBeWrittenIsReported) {
  Fill3x3();
  Write(File("plain"), "a file, not a folder");
  // A regular file named "plain" cannot also be a folder, so neither the spreadsheet nor the
  // document save can create its file beneath it.
  EXPECT_THROW(grid->SaveToXLS(File("plain") + "/grid.xls", true), EDurUzavError);
  EXPECT_THROW(grid->SaveToDOC(File("plain") + "/grid.doc", true), EDurUzavError);
}

TEST_F(OfficeSuite, DocumentTablesHoldTheCellsInOrder) {
  Fill3x3();
  grid->SaveToDOC(File("grid.doc"), true);
  const auto [rows, tableLast] = DocumentTable(File("grid.doc"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<AnsiString>{"a", "b", "c"}));
  EXPECT_EQ(rows[2], (std::vector<AnsiString>{"x y", "2.5", "last"}));

  // Without the bookmark the table goes to the end of the document.
  grid->SetCellEx(0, 0, "appended");
  // "nowhere" is no bookmark in this document, so the new table goes to the end and the document
  // ends with a table.
  grid->AppendToDoc(File("grid.doc"), "nowhere");
  const auto [again, endsWithTable] = DocumentTable(File("grid.doc"));
  EXPECT_EQ(again[0][0], "a");  // the first table stays first
  EXPECT_TRUE(endsWithTable);
}

TEST_F(OfficeSuite, AppendedTableGoesToTheBookmark) {
  {
    // A document of "before", a paragraph break, the bookmark "here" and then "after", so a table
    // put at the bookmark has text following it.
    TOfficeHelperProcess helper(TOfficeHelperProcess::DefaultCommand("word"), {});
    ASSERT_TRUE(helper.Start());
    helper.Call({{"op", "add"}});
    helper.Call({{"op", "type_text"}, {"text", "before"}});
    helper.Call({{"op", "type_paragraph"}});
    helper.Call({{"op", "add_bookmark"}, {"name", "here"}});
    helper.Call({{"op", "type_text"}, {"text", "after"}});
    helper.Call({{"op", "save_as"}, {"file", QString::fromStdString(File("marked.doc"))}});
  }
  Fill3x3();
  grid->AppendToDoc(File("marked.doc"), "here");
  const auto [rows, endsWithTable] = DocumentTable(File("marked.doc"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][1], "two\nlines");
  EXPECT_FALSE(endsWithTable);  // the text after the bookmark follows it
}

// ---- Databases ----

class OdbcTables : public GridFiles {
 protected:
  void SetUp() override {
    if (!QSqlDatabase::isDriverAvailable("QODBC") || !Installed("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"))
      GTEST_SKIP() << "no ODBC drivers: scripts/setup --office installs them";
    GridFiles::SetUp();
    // The SQLite ODBC driver creates test.db on first open, inside the test's own file area.
    connection = "Driver={SQLite3};Database=" + File("test.db");
    // parts has one NULL in each of its two rows, and empty has columns but no rows.
    Execute({"CREATE TABLE parts (name TEXT, size INTEGER, note TEXT)", "CREATE TABLE empty (id INTEGER, label TEXT)",
             "INSERT INTO parts VALUES ('bolt', 3, NULL)", "INSERT INTO parts VALUES ('nut', NULL, 'hex')"});
  }

  void Execute(const std::vector<const char*>& statements) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "setup");
      db.setDatabaseName(QString::fromStdString(connection));
      ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
      QSqlQuery query(db);
      for (const char* statement : statements) ASSERT_TRUE(query.exec(statement)) << statement;
    }
    QSqlDatabase::removeDatabase("setup");
  }

  std::string connection;
};

TEST_F(OdbcTables, RecordsFillTheDataRowsAndNullsLoadEmpty) {
  grid->SetColCount(2);
  grid->SetRowCount(2);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  TScopedServices services;
  // The grid grows to one fixed column plus the three fields and one header row plus the two
  // records: 4 by 3, with NULLs loaded as empty texts.
  TGridDatabase(*grid).Load(connection, "SELECT * FROM parts");
  // The cursor shows busy for the load and is set back afterwards, in that order.
  EXPECT_EQ(services->cursors, (std::vector<TCursor>{crHourGlass, crDefault}));
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(Row(0, 1), (std::vector<AnsiString>{"name", "size", "note"}));
  EXPECT_EQ(Row(1, 1), (std::vector<AnsiString>{"bolt", "3", ""}));
  EXPECT_EQ(Row(2, 1), (std::vector<AnsiString>{"nut", "", "hex"}));
}

TEST_F(OdbcTables, TableWithoutRowsNamesTheFieldsAndKeepsTheRowCount) {
  grid->SetColCount(5);
  grid->SetRowCount(6);
  grid->SetFixedRows(2);
  grid->SetFixedCols(1);
  // The field names go to row 1, the last fixed row, and the two fields take columns 1 and 2:
  // ColCount 1 + 2 = 3, while the six rows stay because no record came.
  TGridDatabase(*grid).Load(connection, "SELECT * FROM empty");
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->RowCount(), 6);
  EXPECT_EQ(Row(1, 1), (std::vector<AnsiString>{"id", "label"}));
}

// Fields fill the shown columns: a hidden column keeps its cells.
TEST_F(OdbcTables, FieldsFillTheShownColumnsBehindAHiddenColumn) {
  grid->SetColCount(5);
  grid->SetRowCount(3);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  for (int r = 0; r < 3; ++r) grid->SetCellEx(2, r, "hidden");
  grid->HideColumn(2);
  TGridDatabase(*grid).Load(connection, "SELECT * FROM parts");
  const auto shown = [&](int row) {
    std::vector<AnsiString> texts;
    // RemapCol turns a shown column index into the grid column that holds it, so column 2, hidden,
    // is skipped and the three fields land in 1, 3 and 4.
    for (int c = 1; c < grid->ColCount(); ++c) texts.push_back(grid->GetCellEx(grid->RemapCol(c), row));
    return texts;
  };
  EXPECT_EQ(shown(0), (std::vector<AnsiString>{"name", "size", "note"}));
  EXPECT_EQ(shown(1), (std::vector<AnsiString>{"bolt", "3", ""}));
  EXPECT_EQ(shown(2), (std::vector<AnsiString>{"nut", "", "hex"}));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(grid->GetCellEx(2, r), "hidden") << r;
}

// No ODBC driver here reports a record count before the fetch, so the
// check of a reported count is driven with the counts themselves.
TEST_F(OdbcTables, RecordCountsBeyondTheGridAreRefusedBeforeItChanges) {
  grid->SetColCount(2);
  grid->SetRowCount(3);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  grid->SetCellEx(1, 1, "kept");
  struct Case {
    int fields;
    long long records;
  };
  // Each case asks for more cells than the grid can hold: 2^40 records, the largest 32-bit int of
  // records at three fields, 4 × 2,000,000,000 cells, and the largest 32-bit int of fields with no
  // records.
  for (const Case& c : {Case{3, 1LL << 40}, Case{3, 0x7FFFFFFF}, Case{4, 2000000000}, Case{0x7FFFFFFF, 0}}) {
    try {
      TGridDatabase(*grid).SizeFor(c.fields, c.records);
      ADD_FAILURE() << c.fields << " fields, " << c.records << " records taken";
    } catch (const EDurUzavError& e) {
      EXPECT_EQ(e.Message, "Cannot load more cells than the grid can hold from the database");
    }
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->GetCellEx(1, 1), "kept");
  }
  // A reasonable size, 3 fields by 1000 records, is still accepted after the refusals.
  EXPECT_NO_THROW(TGridDatabase(*grid).SizeFor(3, 1000));
}

// The peak address space of the process so far, in bytes.
long long PeakAddressSpace() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmPeak:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  return 0;
}

// Records no count announced grow the grid as they come, checked as they
// come: a result too large for the memory the process may use is refused
// while the grid still takes far less than that, not where the memory ends.
TEST_F(OdbcTables, UncountedRecordsBeyondWhatMemoryHoldsAreRefusedEarly) {
  // Sanitizer builds reserve large address ranges of their own, so an address-space limit would
  // not measure the grid.
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve the address space themselves";
  grid->SetCellEx(1, 1, "kept");
  std::string nulls = "NULL";
  for (int i = 1; i < 200; ++i) nulls += ", NULL";
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) SELECT " + nulls + " FROM n";
  constexpr long long kRoom = 256LL << 20;
  const auto loadUnderLimit = [&] {
        const long long start = AddressSpace();
        // The limit allows 256 MiB above what the process already maps; the load counts as refused
        // early when its peak stays under 192 MiB of that, three quarters.
        const rlimit limit{static_cast<rlim_t>(start + kRoom), static_cast<rlim_t>(start + kRoom)};
        setrlimit(RLIMIT_AS, &limit);
        bool refused = false;
        try {
          TGridDatabase(*grid).Load(connection, sql);
        } catch (const EDurUzavError& e) {
          refused = e.Message == DatabaseGrowthRefusal();
        }
        const bool early = PeakAddressSpace() - start < kRoom * 3 / 4;
        std::exit(refused && early && grid->GetCellEx(1, 1) == "kept" ? 0 : 1);
  };
  // EXPECT_EXIT runs the lambda in a child process, so the address limit and the exit code never
  // reach the test process itself.
  EXPECT_EXIT(loadUnderLimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(OdbcTables, FailuresCarryTheDriversTextAndKeepTheCells) {
  grid->SetCellEx(1, 1, "kept");
  // The driver's failure on a missing table arrives as EAutomationError, and the cell set before
  // the load is still there.
  EXPECT_THROW(TGridDatabase(*grid).Load(connection, "SELECT * FROM missing"), EAutomationError);
  EXPECT_EQ(grid->GetCellEx(1, 1), "kept");
  // The Access driver is there by its own name, and a missing file is its
  // error, not a crash.
  if (!Installed("/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so")) return;
  EXPECT_THROW(grid->LoadFromMDBTable(File("absent.mdb"), "parts"), EAutomationError);
  EXPECT_EQ(grid->GetCellEx(1, 1), "kept");
}

}  // namespace
