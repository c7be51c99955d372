// XML files of the grid: the document written (checked by xmllint), its
// escaping read back, UTF-8 cells that stay themselves, how a document's tree
// fills the grid, and documents that are refused before the grid changes.
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <iterator>

#include "filetesting.h"
#include "grid/gridxmlattributes.h"
#include "tests/grid/hiddenfixedright.h"

namespace {

class XmlFiles : public GridFiles {
 protected:
  void ExpectWellFormed(const std::string& path) {
    EXPECT_EQ(Run("xmllint --noout " + path + " 2>&1").first, 0) << Read(path);
  }
  // The message of the Exception the load raises; empty when none.
  std::string LoadError(const std::string& path, bool attributeRows = false) {
    try {
      grid->LoadFromXML(path, attributeRows);
    } catch (const Exception& e) {
      return e.Message;
    }
    return {};
  }
};

TEST_F(XmlFiles, EscapesAsThePairOfWriterAndReaderAgree) {
  Fill({{"a&b", ""}, {"<x>", "q\""}});
  grid->SaveToXML(File("grid.xml"), "LIST", "ROW");
  EXPECT_EQ(Read(File("grid.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<LIST>\r\n"
            "<ROW>\r\n<FIELD0>a$ampb</FIELD0>\r\n</ROW>\r\n"
            "<ROW>\r\n<FIELD0>&lt;x&gt;</FIELD0>\r\n<FIELD1>q&quot;</FIELD1>\r\n</ROW>\r\n</LIST>\r\n");
  ExpectWellFormed(File("grid.xml"));

  TVudUvizidIzed fresh(&form);
  fresh.ExportFixedCells = false;  // no captions: the data starts at (1, 1)
  fresh.LoadFromXML(File("grid.xml"), false);
  EXPECT_EQ(fresh.GetCellEx(1, 1), "a&b");
  EXPECT_EQ(fresh.GetCellEx(1, 2), "<x>");
  EXPECT_EQ(fresh.GetCellEx(2, 2), "q\"");
  EXPECT_EQ(fresh.ColCount(), 3);
  EXPECT_EQ(fresh.RowCount(), 3);
}

TEST_F(XmlFiles, CellsStayThemselvesAcrossAFile) {
  // UTF-8 text, a multi-line cell, and the reader's own escapes.
  Fill({{"é ü €", "l1\r\nl2", "$amp &gt;"}});
  TStringList names;
  names.Add("Name");
  grid->SaveToXML(File("text.xml"), "L", "R", &names);
  const std::string bytes = Read(File("text.xml"));
  EXPECT_NE(bytes.find("<Name>\xC3\xA9 \xC3\xBC \xE2\x82\xAC</Name>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<FIELD1>"), std::string::npos);
  ExpectWellFormed(File("text.xml"));

  TVudUvizidIzed fresh(&form);
  fresh.ExportFixedCells = false;
  fresh.LoadFromXML(File("text.xml"), false);
  EXPECT_EQ(fresh.GetCellEx(1, 1), "é ü €");
  EXPECT_EQ(fresh.GetCellEx(2, 1), "l1\r\nl2");
  EXPECT_EQ(fresh.GetCellEx(3, 1), "& >");
}

// The document holds the shown columns whether or not the exports add the
// hidden ones: a hidden fixed right column leaves the last data column in.
TEST_F(XmlFiles, AHiddenFixedRightColumnKeepsTheLastDataColumn) {
  FillBesideAHiddenFixedRightColumn(*grid);
  for (const bool hiddenExported : {false, true}) {
    SCOPED_TRACE(hiddenExported ? "with ExportHiddenColumns" : "without ExportHiddenColumns");
    grid->ExportHiddenColumns = hiddenExported;
    grid->SaveToXML(File("body.xml"), "L", "R");
    TVudUvizidIzed fresh(&form);
    fresh.ExportFixedCells = false;
    fresh.LoadFromXML(File("body.xml"), false);
    EXPECT_EQ(fresh.ColCount(), 4);
    EXPECT_EQ(fresh.GetCellEx(3, 1), "c3");
  }
}

// A merged area gives one field, from the first of its cells the file
// holds: its base, its first shown cell when the base column is hidden, or
// its first saved cell when the base lies in a fixed column left out.
TEST_F(XmlFiles, AMergedAreaGivesOneFieldFromItsFirstSavedCell) {
  const struct {
    const char* name;
    int mergeFrom, hidden;
    bool fixedCells;
    const char* lastRecord;
  } cases[] = {
      {"all shown", 1, -1, true, "a merged z"},
      {"base column hidden", 1, 1, true, "a merged z"},
      {"base in a fixed column left out", 0, -1, false, "a covered z"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Fill({{"h0", "h1", "h2", "h3"}, {"a", "merged", "covered", "z"}});
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->ExportFixedCells = test.fixedCells;
    grid->MergeCells(test.mergeFrom, 1, 2, 1);
    if (test.hidden >= 0) grid->HideColumn(test.hidden);
    grid->SaveToXML(File("merged.xml"), "L", "R");
    TVudUvizidIzed fresh(&form);
    fresh.ExportFixedCells = false;
    fresh.LoadFromXML(File("merged.xml"), false);
    AnsiString last;
    for (int c = 1; c < fresh.ColCount(); ++c)
      last += (c > 1 ? " " : "") + fresh.GetCellEx(c, fresh.RowCount() - 1);
    while (!last.empty() && last.back() == ' ') last.pop_back();
    EXPECT_EQ(last, test.lastRecord) << Read(File("merged.xml"));
    grid->UnHideColumnsAll();
    grid->SplitCells(test.mergeFrom, 1);
  }
}

TEST_F(XmlFiles, WhatXmlCannotCarryIsReplacedAndTheFileStaysWellFormed) {
  const AnsiString replacement = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    AnsiString cell;
    AnsiString readBack;
  } cases[] = {
      {AnsiString("nul\0!", 5), "nul" + replacement + "!"},
      {"bell\x07 esc\x1B", "bell" + replacement + " esc" + replacement},
      {"bad \xFF\xFE utf \xC3", "bad " + replacement + replacement + " utf " + replacement},
      {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong " + replacement + replacement + " surrogate " + replacement},
      {"nonchar \xEF\xBF\xBF", "nonchar " + replacement},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},  // what XML carries stays
  };
  grid->SetColCount(1);
  grid->SetRowCount(static_cast<int>(std::size(cases)));
  for (int r = 0; r < grid->RowCount(); ++r) grid->SetCellEx(0, r, cases[r].cell);
  grid->SaveToXML(File("controls.xml"), "L", "R");
  ExpectWellFormed(File("controls.xml"));

  TVudUvizidIzed fresh(&form);
  fresh.ExportFixedCells = false;
  fresh.LoadFromXML(File("controls.xml"), false);
  for (int r = 0; r < grid->RowCount(); ++r) EXPECT_EQ(fresh.GetCellEx(1, r + 1), cases[r].readBack) << r;
}

TEST_F(XmlFiles, ANameNoDocumentCanCarryIsRefusedBeforeTheFileIsMade) {
  Fill({{"a", "b"}});
  TStringList names;
  names.Add("ok");
  names.Add("two words");
  struct Case {
    const char* list;
    const char* record;
    const TStrings* fields;
  } cases[] = {{"L", "R", &names}, {"1st", "R", nullptr}, {"L", "a<b", nullptr}};
  for (const auto& [list, record, fields] : cases) {
    try {
      grid->SaveToXML(File("names.xml"), list, record, fields);
      ADD_FAILURE() << list << " " << record;
    } catch (const EDurUzavError& e) {
      EXPECT_EQ(e.Message.rfind("Cannot name an XML element \"", 0), 0u) << e.Message;
      EXPECT_NE(e.Message.find(File("names.xml")), AnsiString::npos) << e.Message;
    }
    EXPECT_FALSE(std::filesystem::exists(File("names.xml")));
  }
  names.Delete(1);
  names.Add("\xC3\xA9t\xC3\xA9.d-1");  // letters beyond ASCII are name characters
  grid->SaveToXML(File("names.xml"), "ns:L", "_R", &names);
  ExpectWellFormed(File("names.xml"));
}

TEST_F(XmlFiles, ElementsOfVeryManyAttributesReadInOnePass) {
  // The attributes of one element reach the reader in groups; their values,
  // their order and the element's place in the tree stay as written.
  std::string doc = "<!DOCTYPE l [<!ENTITY e \"<x y='1'/>\">]>\n<l>\n<r";
  const int count = 1000;
  for (int i = 0; i < count; ++i) doc += (i % 100 == 99 ? "\n a" : " a") + std::to_string(i) + "='v" + std::to_string(i) + "&amp;'";
  doc += "\n/>\n<!-- <r a='1' -->\n<r><![CDATA[<q b='2'>]]></r>\n</l>\n";
  Write(File("many.xml"), doc);
  grid->ExportFixedCells = false;
  grid->SetFixedCols(0);
  grid->SetFixedRows(0);
  grid->LoadFromXML(File("many.xml"), false);
  ASSERT_EQ(grid->ColCount(), count);
  EXPECT_EQ(grid->RowCount(), 2);
  bool inOrder = true;
  for (int i = 0; i < count; ++i) inOrder &= grid->GetCellEx(i, 0) == "v" + std::to_string(i) + "&";
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(grid->GetCellEx(0, 1), "<q b='2'>");

  // A name twice in one such element is still an error, on its line.
  const std::size_t last = doc.find(" a999=");
  Write(File("twice.xml"), doc.substr(0, last) + " a5='x'" + doc.substr(last));
  EXPECT_EQ(LoadError(File("twice.xml")).rfind("XMLDOM Parsing error ", 0), 0u);
  EXPECT_NE(LoadError(File("twice.xml")).find(" on line 13"), std::string::npos) << LoadError(File("twice.xml"));
  // Malformed attributes past the first group are the reader's to find.
  Write(File("bad.xml"), doc.substr(0, last) + " a1000=x" + doc.substr(last));
  EXPECT_EQ(LoadError(File("bad.xml")).rfind("XMLDOM Parsing error ", 0), 0u);
}

TEST_F(XmlFiles, NoStartTagTheReaderSeesHoldsMoreThanOneGroup) {
  // The reader's work per tag grows with the square of its attributes: a
  // file of one element with 200,000 of them must reach it in small tags.
  std::string doc = "<l><r";
  for (int i = 0; i < 200000; ++i) doc += " a" + std::to_string(i) + "=\"\"";
  doc += "/><r b=\"1\">t</r></l>";
  const gridxml::TSpreadDocument spread = gridxml::SpreadAttributes(doc);
  ASSERT_TRUE(spread.spread);
  EXPECT_EQ(doc.find(spread.carrier), std::string::npos);
  QXmlStreamReader xml(QByteArray::fromStdString(spread.bytes));
  qsizetype most = 0, total = 0;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      most = std::max(most, xml.attributes().size());
      total += xml.attributes().size();
    }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_LE(most, static_cast<qsizetype>(gridxml::kAttributesPerTag));
  EXPECT_EQ(total, 200001);
  EXPECT_FALSE(gridxml::SpreadAttributes("<l><r a=\"1\" b=\"2\"/></l>").spread);
}

TEST_F(XmlFiles, TheTreeFillsConsecutiveCells) {
  // Attributes first, a nested element flattened depth first, captions from
  // the first names met; a text-only element is one cell.
  Write(File("tree.xml"),
        "<list>\n"
        "  <rec id=\"1\"><a>x</a><b><c>y</c><d>z</d></b></rec>\n"
        "  <rec id=\"2\"><a>w</a><e></e><a>v</a></rec>\n"
        "</list>\n");
  grid->SetColCount(9);
  grid->SetRowCount(9);
  grid->SetCellEx(1, 0, "mine");  // a caption already there stays
  grid->LoadFromXML(File("tree.xml"), false);
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(Row(0), (std::vector<AnsiString>{"", "mine", "a", "c", "d"}));
  EXPECT_EQ(Row(1), (std::vector<AnsiString>{"", "1", "x", "y", "z"}));
  EXPECT_EQ(Row(2), (std::vector<AnsiString>{"", "2", "w", "v", ""}));

  // Attribute rows: a record's attributes fill a row, its elements the next,
  // an element of several children one more.
  grid->ExportFixedCells = false;
  grid->LoadFromXML(File("tree.xml"), true);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(Row(1), (std::vector<AnsiString>{"", "1", "", "", ""}));
  EXPECT_EQ(Row(2), (std::vector<AnsiString>{"", "", "x", "", ""}));
  EXPECT_EQ(Row(3), (std::vector<AnsiString>{"", "2", "", "y", "z"}));
  EXPECT_EQ(Row(4), (std::vector<AnsiString>{"", "", "w", "v", ""}));

  // A first record of text alone starts no attribute row: above a grid
  // without fixed rows its text has no cell to go to.
  Write(File("text.xml"), "<list><rec>t</rec><rec><a>1</a><b>2</b></rec></list>");
  grid->SetFixedRows(0);
  grid->LoadFromXML(File("text.xml"), true);
  EXPECT_EQ(Row(0), (std::vector<AnsiString>{"", "1", "2"}));
}

TEST_F(XmlFiles, BadDocumentsAreRefusedBeforeTheGridChanges) {
  Fill({{"keep", "me"}});
  EXPECT_EQ(LoadError(File("missing.xml")), "XML file not found");
  EXPECT_EQ(LoadError(dir.Path().string()),
            "Cannot open file " + dir.Path().string() + " (not a regular file but a folder, pipe or device)");
  Write(File("broken.xml"), "<list>\n<rec><a>1</a></rec>\n<rec><a>2</b></rec>\n</list>\n");
  EXPECT_EQ(LoadError(File("broken.xml")).rfind("XMLDOM Parsing error ", 0), 0u);
  EXPECT_NE(LoadError(File("broken.xml")).find(" on line 3"), std::string::npos);
  Write(File("empty.xml"), "");
  EXPECT_EQ(LoadError(File("empty.xml")).rfind("XMLDOM Parsing error ", 0), 0u);
  // Many records of many attributes each would ask for a dense grid far
  // beyond the file's size.
  std::string wide = "<l>";
  for (int i = 0; i < 2000; ++i) wide += "<r/>";
  wide += "<r";
  for (int i = 0; i < 2000; ++i) wide += " a" + std::to_string(i) + "=\"\"";
  wide += "/></l>";
  Write(File("wide.xml"), wide);
  EXPECT_NE(LoadError(File("wide.xml")).find(File("wide.xml")), std::string::npos);
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_EQ(Row(0), (std::vector<AnsiString>{"keep", "me"}));

  // Nesting deeper than any stack would carry.
  std::string deep = "<l><r>";
  for (int i = 0; i < 100000; ++i) deep += "<n>";
  deep += "t";
  for (int i = 0; i < 100000; ++i) deep += "</n>";
  deep += "<x>1</x></r></l>";
  Write(File("deep.xml"), deep);
  EXPECT_EQ(LoadError(File("deep.xml")), "");
  EXPECT_EQ(grid->GetCellEx(grid->FixedCols(), grid->FixedRows()), "t");
}

}  // namespace
