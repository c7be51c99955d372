// The ASCII report and the HTML and XHTML exports, read back by readers
// that were not written here: Qt's HTML reader and xmllint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "framework/streams.h"
#include "framework/sysutils.h"
#include "framework/testing/harness.h"
#include "grid/vazeri.h"
#include "gridutil/zgutil.h"
#include "tests/grid/textfiletesting.h"

namespace {

struct AsciiExport : ::testing::Test, textfiletesting::GridWithFolder {
  std::string Report() {
    const std::string path = Path("report.txt");
    grid.SaveToASCII(path);
    return Read(path);
  }
};

TEST_F(AsciiExport, ColumnsArePaddedToTheirLongestTextAndAligned) {
  Size(2, 2);
  grid.SetGridCell(0, 0, "a");
  grid.SetGridCell(1, 0, "x");
  grid.SetAlignments(1, 0, taRightJustify);
  grid.SetGridCell(0, 1, "bbb");
  grid.SetGridCell(1, 1, "yy");
  TScopedServices services;
  EXPECT_EQ(Report(), "a    x \r\nbbb yy \r\n");
  EXPECT_EQ(services->cursors, (std::vector<TCursor>{crHourGlass, crDefault}));
  grid.AppendToASCII(Path("report.txt"));
  EXPECT_EQ(Read(Path("report.txt")), "a    x \r\nbbb yy \r\na    x \r\nbbb yy \r\n");
}

TEST_F(AsciiExport, WidthsCountCharactersNotBytes) {
  Size(2, 2);
  grid.SetGridCell(0, 0, "éé");
  grid.SetGridCell(1, 0, "x");
  grid.SetGridCell(0, 1, "abc");
  EXPECT_EQ(Report(), "éé  x \r\nabc   \r\n");
}

// A centred text an odd number of characters short of its column grows one
// past it and takes the separator's place; an empty column keeps its
// separator.
TEST_F(AsciiExport, CentredTextOneLongerThanItsColumnDropsTheSeparator) {
  Size(2, 2);
  grid.SetGridCell(0, 0, "abcd");
  grid.SetGridCell(0, 1, "a");
  grid.SetAlignments(0, 1, taCenter);
  EXPECT_EQ(Report(), "abcd  \r\n  a   \r\n");
}

// A CR LF pair, a lone LF and a lone CR each end a cell's line; none of
// them reaches the report, where it would break the row's line. A column
// is as wide as the grid counts its longest line (MaxCharsInCol), which
// splits at CRs only.
TEST_F(AsciiExport, FurtherLinesOfMultiLineCellsGoUnderTheirColumn) {
  struct Case {
    const char* second;
    const char* third;
    const char* single;
    const char* multi;
  };
  const Case cases[] = {
      {"c\r\nd", "e", "a c e \r\n", "a  c e \r\nbb d\r\n"},
      {"c\nd", "e\rf", "a c   e \r\n", "a  c   e \r\nbb d   f\r\n"},
      {"c\n\rdd", "e\r\rf", "a c  e \r\n", "a  c  e \r\nbb    \r\n   dd f\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.second) + " | " + c.third));
    Size(3, 1);
    grid.Props().Multilinecells = false;
    grid.SetGridCell(0, 0, "a\r\nbb");
    grid.SetGridCell(1, 0, c.second);
    grid.SetGridCell(2, 0, c.third);
    EXPECT_EQ(Report(), c.single);
    grid.Props().Multilinecells = true;
    EXPECT_EQ(Report(), c.multi);
  }
}

// A column of 256 characters and more is as wide as its longest text: the
// next column starts after it and its separating space on every line, so
// no two cells run into one.
TEST_F(AsciiExport, ColumnsOf256CharactersAndMoreKeepTheirWholeWidth) {
  for (const int length : {256, 300}) {
    SCOPED_TRACE(length);
    Size(2, 2);
    const AnsiString wide(static_cast<std::size_t>(length), 'w');
    grid.SetGridCell(0, 0, wide);
    grid.SetGridCell(1, 0, "x");
    grid.SetGridCell(0, 1, "a");
    grid.SetGridCell(1, 1, "y");
    EXPECT_EQ(Report(), wide + " x \r\na" + AnsiString(static_cast<std::size_t>(length), ' ') + "y \r\n");
  }
}

TEST_F(AsciiExport, HiddenColumnsAreLeftOutUnlessExportedInTheirStoredPlaces) {
  Size(3, 1);
  grid.SetGridCell(0, 0, "a");
  grid.SetGridCell(1, 0, "bb");
  grid.SetGridCell(2, 0, "c");
  grid.HideColumn(1);
  EXPECT_EQ(Report(), "a c \r\n");
  grid.ExportHiddenColumns = true;
  EXPECT_EQ(Report(), "a bb c \r\n");
}

struct HtmlExport : ::testing::Test, textfiletesting::GridWithFolder {
  // The table the export wrote, as Qt's HTML reader sees it.
  static QTextTable* FirstTable(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames())
      if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
    return nullptr;
  }
  void Fill() {
    Size(3, 3);
    grid.SetFixedCols(0);
    grid.SetFixedRows(1);
    grid.SetGridCell(0, 0, "Name");
    grid.SetGridCell(1, 0, "Value");
    grid.SetGridCell(0, 1, "é & <b>");
    grid.SetGridCell(1, 1, "two words");
    grid.SetGridCell(0, 2, "l1\r\nl2");
    grid.SetGridCell(1, 2, "http://example.org/x");
    grid.SetGridCell(2, 2, "mailto:someone@example.org");
  }
  // xmllint's complaints about the file; empty when it accepts it.
  static std::string XmllintComplaints(const std::string& path) {
    QProcess xmllint;
    xmllint.start("xmllint", {"--noout", QString::fromStdString(path)});
    if (!xmllint.waitForFinished(30000)) return "xmllint (libxml2-utils) is needed";
    // Some errors (an entity the document does not define) leave the exit
    // code 0: only a silent xmllint accepts the document.
    const std::string complaints = xmllint.readAllStandardError().toStdString();
    return xmllint.exitCode() == 0 && complaints.empty() ? "" : "exit " + std::to_string(xmllint.exitCode()) + ": " + complaints;
  }
};

TEST_F(HtmlExport, QtsReaderFindsTheTableAndTheCellTexts) {
  Fill();
  grid.MergeCells(0, 0, 2, 1);
  grid.SetGridCell(2, 1, "l3\nl4");
  grid.HTMLSettings()->ConvertSpecialChars = true;
  QTextDocument document;
  document.setHtml(QString::fromStdString(grid.SaveToHTMLString()));
  QTextTable* table = FirstTable(document);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows(), 3);
  ASSERT_EQ(table->columns(), 3);
  const auto text = [&](int row, int col) {
    const QTextTableCell cell = table->cellAt(row, col);
    QTextCursor cursor(&document);
    cursor.setPosition(cell.firstPosition());
    cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::LineSeparator, '|').toStdString();
  };
  EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
  EXPECT_EQ(text(0, 0), "Name");
  EXPECT_EQ(text(1, 0), "é & <b>");
  EXPECT_EQ(text(1, 1), "two words");
  EXPECT_EQ(text(2, 0), "l1|l2");
  EXPECT_EQ(text(1, 2), "l3|l4");  // a lone LF breaks the line too
  EXPECT_EQ(text(2, 1), "http://example.org/x");
  grid.HTMLSettings()->XHTML = true;
  EXPECT_NE(grid.SaveToHTMLString().find(">l3<br/>\nl4</td>"), AnsiString::npos);
}

// Behind a hidden column a merged area is found where its cells are
// stored: one element spans the columns it covers, none stands for them.
TEST_F(HtmlExport, MergedCellsBehindAHiddenColumnSpanTheirShownColumns) {
  Size(4, 1);
  grid.SetFixedCols(0);
  grid.SetFixedRows(0);
  grid.SetGridCell(0, 0, "a");
  grid.SetGridCell(1, 0, "hidden");
  grid.SetGridCell(2, 0, "merged");
  grid.MergeCells(2, 0, 2, 1);
  grid.HideColumn(1);
  const AnsiString html = grid.SaveToHTMLString();
  const auto cells = [&] {
    int count = 0;
    for (std::size_t at = html.find("<td"); at != AnsiString::npos; at = html.find("<td", at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(cells(), 2) << html;
  EXPECT_NE(html.find(" colspan=\"2\">merged</td>"), AnsiString::npos) << html;
  EXPECT_EQ(html.find("hidden"), AnsiString::npos);
}

// A hidden column inside a merged area is no column of the table: the
// merged cell spans only the columns it shows, and every row of the table
// keeps the same width.
TEST_F(HtmlExport, AMergeOverAHiddenColumnSpansOnlyItsShownColumnsAndKeepsEveryRowAsWide) {
  // Without its base column the area starts at its first shown cell.
  const struct {
    int hidden;
    const char* lastRow;
  } cases[] = {{1, "a c d"}, {0, "b c d"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.hidden);
    Size(4, 3);
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    for (int c = 0; c < 4; ++c) grid.SetGridCell(c, 2, std::string(1, static_cast<char>('a' + c)));
    grid.SetGridCell(0, 0, "merged");
    grid.SetGridCell(3, 0, "last");
    grid.SetGridCell(3, 1, "next");
    grid.MergeCells(0, 0, 3, 2);
    grid.HideColumn(test.hidden);
    QTextDocument document;
    document.setHtml(QString::fromStdString(grid.SaveToHTMLString()));
    QTextTable* table = FirstTable(document);
    ASSERT_NE(table, nullptr);
    const auto text = [&](int row, int col) {
      return table->cellAt(row, col).firstCursorPosition().block().text().toStdString();
    };
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(text(0, 0), "merged");
    EXPECT_EQ(text(0, 2), "last");
    EXPECT_EQ(text(1, 2), "next");
    EXPECT_EQ(text(2, 0) + " " + text(2, 1) + " " + text(2, 2), test.lastRow);
    grid.UnHideColumnsAll();
    grid.SplitCells(0, 0);
  }
}

// Without the fixed cells, an area merged over the fixed border starts its
// element at its first exported cell: every row keeps its width and the
// area's text is in the table.
TEST_F(HtmlExport, AnAreaMergedOverTheFixedBorderStartsAtItsFirstExportedCell) {
  Size(4, 3);
  grid.SetFixedCols(1);
  grid.SetFixedRows(1);
  grid.ExportFixedCells = false;
  grid.SetGridCell(0, 1, "a");
  grid.SetGridCell(2, 1, "b");
  grid.SetGridCell(3, 1, "c");
  grid.SetGridCell(2, 0, "top");
  grid.SetGridCell(1, 2, "d");
  grid.SetGridCell(3, 2, "e");
  grid.MergeCells(0, 1, 2, 1);
  grid.MergeCells(2, 0, 1, 3);
  QTextDocument document;
  document.setHtml(QString::fromStdString(grid.SaveToHTMLString()));
  QTextTable* table = FirstTable(document);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 3);
  std::string texts;
  for (int r = 0; r < table->rows(); ++r)
    for (int c = 0; c < table->columns(); ++c)
      texts += table->cellAt(r, c).firstCursorPosition().block().text().toStdString() + " ";
  EXPECT_EQ(texts, "a top c d top e ");
  EXPECT_EQ(table->cellAt(0, 1).rowSpan(), 2);
}

TEST_F(HtmlExport, LinksAndClassesFollowTheSettings) {
  Fill();
  grid.Props().URLShow = true;
  grid.SetWordWraps(2, 1, false);
  const AnsiString html = grid.SaveToHTMLString();
  EXPECT_NE(html.find("<a href=http://example.org/x>example.org/x</a>"), AnsiString::npos);
  EXPECT_NE(html.find("<a href=mailto:someone@example.org>someone@example.org</a>"), AnsiString::npos);
  EXPECT_EQ(html.rfind("<style>\r\n.c0 {", 0), 0u);
  EXPECT_NE(html.find("<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\"  width=\"100%\">"), AnsiString::npos);
  // Cells that look alike share their class.
  EXPECT_NE(html.find("<td class=\"c1\">two words</td>\r\n<td class=\"c1\" nowrap><br></td>"), AnsiString::npos);
}

TEST_F(HtmlExport, SystemColoursAreWrittenAsTheirColourAndNoColourAsNone) {
  Fill();
  grid.SetFixedRows(0);
  grid.OnGetCellColor = [](TObject*, int, int, TGridDrawState, TBrush* brush, TFont* font) {
    brush->SetColor(clNone);
    font->SetColor(clHighlight);
  };
  const AnsiString html = grid.SaveToHTMLString();
  EXPECT_EQ(html.find("background-color"), AnsiString::npos);
  EXPECT_NE(html.find("color: #" + HTMLColor(ColorToRGB(clHighlight)) + ";"), AnsiString::npos);
  EXPECT_EQ(html.find("#" + HTMLColor(clHighlight)), AnsiString::npos);
}

TEST_F(HtmlExport, XhtmlIsWellFormedXmlThatStartsWithItsDeclaration) {
  Fill();
  grid.SetGridCell(2, 0, "");
  grid.SetWordWraps(0, 1, false);
  grid.Props().URLShow = true;
  THTMLSettings& settings = *grid.HTMLSettings();
  settings.XHTML = true;
  settings.ConvertSpecialChars = true;
  settings.NonBreakingText = true;
  settings.ColWidths() = {40, 60};
  settings.TableStyle = "class=\"grid\"";
  const std::string path = Path("grid.xhtml");
  grid.SaveToHTML(path);
  const std::string xhtml = Read(path);
  EXPECT_EQ(xhtml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
  EXPECT_EQ(XmllintComplaints(path), "") << xhtml;
}

TEST_F(HtmlExport, XhtmlStaysWellFormedWhateverTheCellsHold) {
  // Special characters left unconverted, in the header row and the body,
  // control characters and malformed UTF-8, a link with "&" in it.
  Fill();
  grid.SetGridCell(0, 0, "R&D");
  grid.SetGridCell(1, 1, "fish & chips");
  grid.SetGridCell(2, 1, AnsiString("nul\0 bell\x07 bad\xFF!", 16));
  grid.SetGridCell(1, 2, "http://example.org/?a=1&b=2");
  grid.Props().URLShow = true;
  THTMLSettings& settings = *grid.HTMLSettings();
  settings.XHTML = true;
  settings.ConvertSpecialChars = false;
  const std::string path = Path("cells.xhtml");
  grid.SaveToHTML(path);
  const std::string xhtml = Read(path);
  EXPECT_EQ(XmllintComplaints(path), "") << xhtml;
  for (const char* part : {">R&amp;D<", ">fish &amp; chips<", "nul\xEF\xBF\xBD bell\xEF\xBF\xBD bad\xEF\xBF\xBD!",
                           "href=\"http://example.org/?a=1&amp;b=2\""})
    EXPECT_NE(xhtml.find(part), std::string::npos) << part << "\n" << xhtml;

  // Plain HTML keeps the text as the settings say.
  settings.XHTML = false;
  EXPECT_NE(grid.SaveToHTMLString().find(">fish & chips<"), AnsiString::npos);
}

// A linked cell's whole text is the address: its double quotes and the
// tags of its line breaks are written as references in the attribute, so
// that they do not end the address or the document, converted or not.
TEST_F(HtmlExport, XhtmlLinksKeepQuotesAndLineBreaksInsideTheirAddress) {
  Size(3, 1);
  grid.SetGridCell(0, 0, "http://example.org/?q=\"a\"");
  grid.SetGridCell(1, 0, "mailto:first\r\nsecond@example.org");
  grid.SetGridCell(2, 0, "see<br>http://example.org");
  grid.Props().URLShow = true;
  THTMLSettings& settings = *grid.HTMLSettings();
  settings.XHTML = true;
  for (const bool convert : {false, true}) {
    SCOPED_TRACE(convert);
    settings.ConvertSpecialChars = convert;
    const std::string path = Path("links.xhtml");
    grid.SaveToHTML(path);
    const std::string xhtml = Read(path);
    EXPECT_EQ(XmllintComplaints(path), "") << xhtml;
    EXPECT_NE(xhtml.find("href=\"http://example.org/?q=&quot;a&quot;\""), std::string::npos) << xhtml;
  }
}

// Non-breaking text makes the spaces of a cell's text non-breaking; those
// inside the tags of its own mark-up still separate the tag's parts.
TEST_F(HtmlExport, NonBreakingTextLeavesTheSpacesInsideTagsAlone) {
  Size(1, 1);
  grid.SetFixedCols(0);
  grid.SetFixedRows(0);
  grid.SetGridCell(0, 0, "<font color=\"red\">two words</font> 1 < 2");
  THTMLSettings& settings = *grid.HTMLSettings();
  settings.NonBreakingText = true;
  settings.ConvertSpecialChars = false;
  EXPECT_NE(grid.SaveToHTMLString().find("\"><font color=\"red\">two&nbsp;words</font>&nbsp;1&nbsp;<&nbsp;2<"),
            AnsiString::npos)
      << grid.SaveToHTMLString();
  settings.XHTML = true;
  const std::string file = Path("nonbreaking.xhtml");
  grid.SaveToHTML(file);
  const std::string xhtml = Read(file);
  EXPECT_EQ(XmllintComplaints(file), "") << xhtml;
  EXPECT_NE(xhtml.find("\"><font color=\"red\">two&#160;words</font>&#160;1&#160;&lt;&#160;2<"), std::string::npos)
      << xhtml;
}

// A link's label is cut to 255 characters of the address, shorter where
// the cut would fall inside a reference or a tag of the document.
TEST_F(HtmlExport, XhtmlLinkLabelsAreCutBetweenCharactersOfTheAddress) {
  Size(2, 1);
  const AnsiString path(252, 'p');
  grid.SetGridCell(0, 0, "http://" + path + "?a&b");
  grid.SetGridCell(1, 0, "http://" + path + "\r\nnext");
  grid.Props().URLShow = true;
  grid.HTMLSettings()->XHTML = true;
  const std::string file = Path("long.xhtml");
  grid.SaveToHTML(file);
  const std::string xhtml = Read(file);
  EXPECT_EQ(XmllintComplaints(file), "") << xhtml;
  EXPECT_NE(xhtml.find(">" + path + "?a</a>"), std::string::npos) << xhtml;
  EXPECT_NE(xhtml.find(">" + path + "</a>"), std::string::npos) << xhtml;
}

// Unconverted, a cell's mark-up goes out as mark-up: in XHTML made
// well-formed, its tags still tags.
TEST_F(HtmlExport, XhtmlWritesACellsMarkUpAsWellFormedMarkUp) {
  Fill();
  const struct {
    const char* cell;
    const char* written;
  } cases[] = {
      {"<b>bold</b> and <I>italic</I>", "<b>bold</b> and <i>italic</i>"},
      {"one<br>two<BR/>three", "one<br/>two<br/>three"},
      {"<font color=red size='2' face=\"A&B\">x</font>", "<font color=\"red\" size=\"2\" face=\"A&amp;B\">x</font>"},
      {"<u>open <b>nested</u> after", "<u>open <b>nested</b></u> after"},
      {"stray </i> end, 1 < 2 & 3 > 2", "stray  end, 1 &lt; 2 &amp; 3 &gt; 2"},
      {"&nbsp;&amp;&#65;&bogus;", "&#160;&amp;&#65;&amp;bogus;"},
      {"<p align=center>left open", "<p align=\"center\">left open</p>"},
      {"<td nowrap>bare</td>", "<td nowrap=\"nowrap\">bare</td>"},
  };
  THTMLSettings& settings = *grid.HTMLSettings();
  settings.XHTML = true;
  settings.ConvertSpecialChars = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    grid.SetGridCell(1, 1, c.cell);
    const std::string path = Path("markup.xhtml");
    grid.SaveToHTML(path);
    const std::string xhtml = Read(path);
    EXPECT_EQ(XmllintComplaints(path), "") << xhtml;
    EXPECT_NE(xhtml.find(std::string(">") + c.written + "<"), std::string::npos) << xhtml;
  }
}

TEST_F(HtmlExport, HeaderAndFooterFilesFrameTheTable) {
  Fill();
  grid.HTMLSettings()->HeaderFile = Write("head.html", "<html>\n<body>\n");
  grid.HTMLSettings()->FooterFile = Write("foot.html", "</body>\r\n</html>");
  const std::string path = Path("page.html");
  grid.SaveToHTML(path);
  EXPECT_EQ(Read(path), "<html>\r\n<body>\r\n" + grid.SaveToHTMLString() + "\r\n</body>\r\n</html>\r\n");
  EXPECT_THROW(grid.SaveToHTML(Path("no/such/folder.html")), EDurUzavError);

  TScopedServices services;
  grid.HTMLSettings()->AutoPreview = true;
  grid.SaveToHTML(Path("my page.html"));
  EXPECT_EQ(services->openedUrls,
            std::vector<AnsiString>{"file://" + StringReplace(Path("my page.html"), " ", "%20")});
}

// A header file that is a named pipe is skipped as one that cannot be
// read: waiting on it would hold the window until some program wrote to it.
// Should the export wait, the pipe is fed after a while, and its line shows.
TEST_F(HtmlExport, AHeaderFileThatIsAPipeIsSkippedWithoutWaiting) {
  Fill();
  const std::string pipe = Path("head.pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  grid.HTMLSettings()->HeaderFile = pipe;
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::thread feeder([&] {
    std::unique_lock lock(mutex);
    if (doneChanged.wait_for(lock, std::chrono::seconds(3), [&] { return done; })) return;
    std::ofstream(pipe) << "waited\n";
  });
  const std::string path = Path("page.html");
  grid.SaveToHTML(path);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  doneChanged.notify_one();
  feeder.join();
  EXPECT_EQ(Read(path), grid.SaveToHTMLString() + "\r\n");
}

}  // namespace

namespace {

// Without fixed cells the table is the body alone, its widths counted from
// the first body column; with them row 0 heads the table, its widths
// counted from column 0, and the fixed column is body.
TEST_F(HtmlExport, FixedCellsMakeTheHeaderRowAndMoveTheWidthList) {
  Size(3, 3);
  grid.SetFixedCols(1);
  grid.SetFixedRows(1);
  grid.SetGridCell(0, 0, "h0");
  grid.SetGridCell(1, 0, "h1");
  grid.SetGridCell(0, 1, "f1");
  grid.SetGridCell(1, 1, "b11");
  grid.SetGridCell(2, 1, "b21");
  grid.HTMLSettings()->ColWidths() = {10, 20, 30};
  grid.ExportFixedCells = false;
  AnsiString html = grid.SaveToHTMLString();
  EXPECT_EQ(html.find("h1"), AnsiString::npos) << html;
  EXPECT_EQ(html.find("f1"), AnsiString::npos) << html;
  EXPECT_NE(html.find(" width=10>b11"), AnsiString::npos) << html;
  EXPECT_NE(html.find(" width=20>b21"), AnsiString::npos) << html;
  grid.ExportFixedCells = true;
  html = grid.SaveToHTMLString();
  EXPECT_NE(html.find(" width=10>h0"), AnsiString::npos) << html;
  EXPECT_NE(html.find(">f1</td>"), AnsiString::npos) << html;
  EXPECT_NE(html.find(">b11</td>"), AnsiString::npos) << html;
}

// Every export tells its descendant where it starts, each row it writes and
// where it ends.
class AnnouncingGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  std::vector<std::pair<TGridExportState, int>> told;
  void ExportNotification(TGridExportState state, int row) override { told.emplace_back(state, row); }
};

TEST(Exports, AnnounceEachRowTheyWrite) {
  using Told = std::vector<std::pair<TGridExportState, int>>;
  const Told saveArea{{esExportStart, -1}, {esExportNewRow, 1}, {esExportNewRow, 2}, {esExportDone, -1}};
  const Told everyRow{{esExportStart, -1}, {esExportNewRow, 0}, {esExportNewRow, 1}, {esExportNewRow, 2},
                      {esExportDone, -1}};
  QTemporaryDir dir;
  const std::string file = dir.filePath("out").toStdString();
  const struct {
    const char* name;
    std::function<void(AnnouncingGrid&)> write;
    Told told;
  } cases[] = {
      {"text file", [&](AnnouncingGrid& g) { g.SaveToFile(file); }, saveArea},
      {"ASCII", [&](AnnouncingGrid& g) { g.SaveToASCII(file); }, everyRow},
      {"HTML", [&](AnnouncingGrid& g) { g.SaveToHTMLString(); }, saveArea},
      {"XML", [&](AnnouncingGrid& g) { g.SaveToXML(file, "list", "record", nullptr); }, saveArea},
      {"CSV", [&](AnnouncingGrid& g) { g.SaveToCSV(file); }, saveArea},
      {"stream", [&](AnnouncingGrid& g) { TMemoryStream s; g.SaveToStream(s); }, saveArea},
      {"fixed width", [&](AnnouncingGrid& g) { TIntList widths(0, 0); g.SaveToFixed(file, widths); }, saveArea},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm form{nullptr};
    AnnouncingGrid grid{&form};
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.ExportFixedCells = false;
    grid.SetGridCell(1, 1, "a");
    c.write(grid);
    EXPECT_EQ(grid.told, c.told);
  }
}

}  // namespace
