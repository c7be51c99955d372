// Printing and preview: the page layout (fit, bands, page breaks, page
// numbers, page ranges) seen through a preview canvas, and printed PDF
// files read back with poppler's tools.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/forms.h"
#include "framework/imglist.h"
#include "framework/printer.h"
#include "framework/testing/recordingtheme.h"
#include "framework/theme.h"
#include "grid/duruzav.h"
#include "grid/gridprint.h"
#include "tests/support/commandoutput.h"
#include "tests/support/scratch.h"

namespace {

// A page of 1000 x 1400 print units: at 254 dots per inch one pixel is one
// print unit (0.1 mm).
struct PreviewPage {
  PreviewPage() {
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    canvas.AttachDevice(&image);
    canvas.OnCall = [this](const TCanvasCall& call) {
      if (!call.text.empty()) texts.push_back(call.text);
    };
  }
  bool Shows(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  bool ShowsPart(const std::string& part) const {
    return std::any_of(texts.begin(), texts.end(), [&](const AnsiString& t) { return t.find(part) != t.npos; });
  }
  const TRect r{0, 0, 1000, 1400};
  QImage image{1000, 1400, QImage::Format_RGB32};
  TCanvas canvas;
  std::vector<AnsiString> texts;
};

class GridPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Created());
    grid = new TVudUvizidIzed(&form);
    grid->SetParent(&form);
    TPrintSettings& s = *grid->PrintSettings();
    s.LeftSize = s.RightSize = 100;
    s.ColumnSpacing = 20;
    s.Centered = false;
    // A scalable font that PDF files embed and their readers map back to
    // text.
    for (TFont* font : {grid->Font(), grid->FixedFont(), s.HeaderFont(), s.FooterFont()}) font->SetName("DejaVu Sans");
  }
  void TearDown() override {
    Printer()->SetOutputFileName("");
    InstallThemeService(nullptr);
  }

  // Cell texts name their column and row: "c1r7".
  void Fill(int cols, int rows) {
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) grid->SetCellEx(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
  }
  // Columns of `width` screen pixels print (width - 4) x 254 / 96 wide.
  void FixColumns(int width) {
    grid->PrintSettings()->NoAutoSize = true;
    for (int c = 0; c < grid->ColCount(); ++c) grid->SetColWidths(c, width);
  }
  // A page break before every `rows`-th row.
  void BreakEvery(int rows) {
    grid->OnPrintNewPage = [this, rows](TObject*, int row, bool& newPage) {
      newPage = row % rows == 0 && row < grid->RowCount();
    };
  }
  std::string PrintToPdf(const std::function<void()>& print = {}) {
    const std::string path = dir.File("grid.pdf");
    Printer()->SetOutputFileName(path);
    if (print) print();
    else grid->Print();
    return path;
  }
  static int Pages(const std::string& pdf) {
    const auto [status, out] = RunCommand("pdfinfo '" + pdf + "' 2>/dev/null");
    const auto at = out.find("Pages:");
    return status == 0 && at != out.npos ? std::stoi(out.substr(at + 6)) : -1;
  }
  // The page's text without blanks, which readers place by the glyphs'
  // distances.
  static std::string PageText(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    std::string text = RunCommand("pdftotext -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null").second;
    std::erase(text, ' ');
    return text;
  }

  // The longest horizontal run of the colour in the image.
  static int WidestRun(const QImage& image, QColor color) {
    int widest = 0;
    for (int y = 0; y < image.height(); ++y) {
      int run = 0;
      for (int x = 0; x < image.width(); ++x) {
        run = image.pixelColor(x, y) == color ? run + 1 : 0;
        widest = std::max(widest, run);
      }
    }
    return widest;
  }
  // The smallest rectangle holding every pixel of the colour; empty when
  // there is none.
  static TRect Extent(const QImage& image, QColor color) {
    TRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == color) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                                                  std::max(r.Bottom, y + 1)};
    return r.Left == INT_MAX ? TRect{} : r;
  }
  // A square of the colour whose top-left pixel is the transparent one.
  static std::unique_ptr<TBitmap> Solid(TColor color, int size) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(size, size);
    bitmap->Canvas()->Brush()->SetColor(color);
    bitmap->Canvas()->FillRect({0, 0, size, size});
    bitmap->Canvas()->SetPixel(0, 0, clWhite);
    return bitmap;
  }

  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream split(text);
    for (std::string word; split >> word;) words.push_back(word);
    return words;
  }

  TForm form{nullptr};
  TVudUvizidIzed* grid = nullptr;
  benchtest::TempDir dir{"flashwright-print"};
};

TEST_F(GridPrinting, MapFontHeightFollowsTheScale) {
  TGridPrint& printing = grid->Printing();
  EXPECT_EQ(grid->MapFontHeight(10), -35);
  printing.ScaleFactor = 0.5;
  EXPECT_EQ(printing.MapFontHeight(10), -18);
  EXPECT_EQ(TGridPrint::MapFontSize(35), 10);
  EXPECT_EQ(grid->MapFontSize(35), 10);
}

// Text turned by 90 degrees in the grid's font, within the rectangle less
// 2 on every side: its extent's width runs upward from the start.
TEST_F(GridPrinting, CalcTextPosPlacesRotatedTextOfTheGridsFont) {
  grid->Font()->SetSize(12);
  grid->Canvas()->Font()->Assign(*grid->Font());
  const TSize extent = grid->Canvas()->TextExtent("Node");
  TRect r{0, 0, 200, 100};
  grid->CalcTextPos(r, 90, "Node", taLeftJustify, vtaTop);
  EXPECT_EQ(r.Left, 2);
  EXPECT_EQ(r.Top, 2 + extent.cx);
  r = {0, 0, 200, 100};
  grid->CalcTextPos(r, 90, "Node", taRightJustify, vtaBottom);
  EXPECT_EQ(r.Left, 198 - extent.cy);
  EXPECT_EQ(r.Top, 98);
}

// Three columns of 299 print units on a page 1000 wide with margins of 100
// and column spacing 20 (40 between columns): too wide by 117.
struct FitCase {
  TFitToPage fit;
  int screenWidth;
  int printWidth;
};

class FitToPage : public GridPrinting, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitToPage, ScalesTheColumnsAsTheModeAllows) {
  const FitCase& c = GetParam();
  Fill(3, 3);
  FixColumns(c.screenWidth);
  grid->PrintSettings()->FitToPage = c.fit;
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  const std::vector<int>& widths = grid->Printing().PrintColWidths;
  EXPECT_EQ(widths[0], c.printWidth);
  EXPECT_EQ(widths[2], c.printWidth);
  EXPECT_EQ(grid->GetPrintColWidth(1), c.printWidth);
  EXPECT_EQ(grid->Printing().ScaleFactor, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FitToPage,
    ::testing::Values(FitCase{fpNever, 117, 299}, FitCase{fpShrink, 117, 226}, FitCase{fpGrow, 117, 299},
                      FitCase{fpAlways, 117, 226},
                      // Narrow: 95 print units each, room for 226.
                      FitCase{fpShrink, 40, 95}, FitCase{fpGrow, 40, 226}, FitCase{fpAlways, 40, 226}));

// Columns left out of a print of selected columns take no room, their
// spacing neither: the printed ones fill the page between the margins.
TEST_F(GridPrinting, FitToPageCountsThePrintedColumnsOnly) {
  Fill(4, 3);
  for (int screenWidth : {117, 40}) {  // 299 and 95 print units
    SCOPED_TRACE(screenWidth);
    FixColumns(screenWidth);
    grid->PrintSettings()->FitToPage = fpAlways;
    grid->SetSelection({1, 1, 2, 2});
    PreviewPage page;
    grid->PrintPreviewSelectedCols(&page.canvas, page.r);
    const std::vector<int>& widths = grid->Printing().PrintColWidths;
    EXPECT_EQ(widths[1], 360);  // (800 - 2 x 40) / 2
    EXPECT_EQ(widths[2], 360);
  }
}

// Columns left out of a print of selected columns take no room in the
// column bands either: the selected ones share one page, no blank page
// stands for the columns before them, and a fit to the page stays on it.
TEST_F(GridPrinting, SelectedColumnsOfAWideGridShareOnePage) {
  struct Case {
    int cols;
    TFitToPage fit;
  };
  for (const Case& c : {Case{30, fpNever}, Case{12, fpAlways}}) {
    SCOPED_TRACE(c.cols);
    Fill(c.cols, 3);
    FixColumns(40);  // 95 print units
    grid->PrintSettings()->PageNr = ppTopRight;
    grid->PrintSettings()->FitToPage = c.fit;
    grid->SetSelection({c.cols - 2, 1, c.cols - 1, 2});
    PreviewPage page;
    grid->PrintPreviewSelectedCols(&page.canvas, page.r);
    EXPECT_EQ(grid->Printing().PrintPageCount, 1);
    EXPECT_TRUE(page.ShowsPart(" 1 "));
    EXPECT_TRUE(page.Shows("c" + std::to_string(c.cols - 2) + "r1"));
    EXPECT_TRUE(page.Shows("c" + std::to_string(c.cols - 1) + "r1"));
  }
}

// Grown to the page, the header and footer grow with the cells: their
// bands make room for the grown text, which neither covers the first row
// nor leaves the paper.
TEST_F(GridPrinting, GrownHeaderAndFooterKeepToTheirBands) {
  Fill(2, 80);
  FixColumns(40);
  TPrintSettings& s = *grid->PrintSettings();
  s.FitToPage = fpGrow;
  s.TitleLines()->Add("first title");
  s.TitleLines()->Add("second title");
  for (const TPrintPosition title : {ppTopLeft, ppBottomLeft}) {
    s.Title = title;
    PreviewPage page;
    std::map<std::string, int> tops;
    int rowTop = INT_MIN;  // of the first row, in print units
    page.canvas.OnCall = [&](const TCanvasCall& call) {
      if (call.name == "TextOut") tops[call.text] = call.args[1];
      if (call.name == "DrawText" && call.text == "c0r0") rowTop = -call.args[1];
    };
    int rowsEnd = INT_MAX;
    grid->OnPrintPageDone = [&](TObject*, TCanvas*, int, int lastRowOffset, int page, int, int) {
      if (page == 1) rowsEnd = lastRowOffset;
    };
    grid->PrintPreview(&page.canvas, page.r);
    ASSERT_TRUE(tops.contains("first title ") && tops.contains("second title")) << "title at " << title;
    const int lineHeight = tops["first title "] - tops["second title"];
    const int titleBottom = tops["second title"] - lineHeight;
    if (title == ppTopLeft) {
      EXPECT_GE(titleBottom, rowTop);
    } else {
      EXPECT_GE(titleBottom, -1400);
      EXPECT_GE(rowsEnd, tops["first title "]);
    }
  }
}

TEST_F(GridPrinting, CustomFitRefusedPrintsAtFullSize) {
  Fill(3, 3);
  FixColumns(117);
  grid->PrintSettings()->FitToPage = fpCustom;
  double offered = 0;
  grid->OnFitToPage = [&](TObject*, double& scale, bool& allow) {
    offered = scale;
    allow = false;
  };
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_NEAR(offered, 680.0 / 897.0, 1e-9);
  EXPECT_EQ(grid->Printing().PrintColWidths[1], 299);
}

// At a scale of 0.75 a 9-point font prints at 7 points (6.75 rounded);
// mark-up, laid out in whole points, takes 6 (cut down).
TEST_F(GridPrinting, MarkupPrintsInTheScaledPointSizeCutDown) {
  Fill(3, 3);
  FixColumns(117);
  grid->Font()->SetSize(9);
  grid->SetCellEx(1, 1, "<b>mark</b>");
  grid->PrintSettings()->FitToPage = fpCustom;
  grid->OnFitToPage = [](TObject*, double& scale, bool&) { scale = 0.75; };
  PreviewPage page;
  std::map<std::string, int> sizes;
  page.canvas.OnCall = [&](const TCanvasCall& call) {
    if (!call.text.empty()) sizes[call.text] = call.fontSize;
  };
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_EQ(sizes["mark"], 6);
  EXPECT_EQ(sizes["c2r1"], 7);
}

// Margins wider than the page leave no room to scale to: the columns keep
// their widths rather than getting negative ones.
TEST_F(GridPrinting, MarginsWiderThanThePageKeepTheScale) {
  Fill(3, 3);
  FixColumns(117);
  TPrintSettings& s = *grid->PrintSettings();
  s.LeftSize = s.RightSize = 600;
  s.FitToPage = fpAlways;
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_EQ(grid->Printing().PrintColWidths[1], 299);
}

// The drawing pass takes the counting pass's measures; rows grown with the
// scale must break the pages where the count did.
TEST_F(GridPrinting, AGrownLayoutDrawsThePagesItCounted) {
  Fill(2, 200);
  grid->PrintSettings()->FitToPage = fpGrow;
  std::vector<int> nextRows;
  grid->OnPrintPageDone = [&](TObject*, TCanvas*, int lastRow, int, int, int, int) { nextRows.push_back(lastRow); };
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  const int grown = grid->Printing().PrintPageCount;
  EXPECT_EQ(static_cast<int>(nextRows.size()), grown);
  EXPECT_EQ(nextRows.back(), 200);
  grid->PrintSettings()->FitToPage = fpNever;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_LT(grid->Printing().PrintPageCount, grown);
}

TEST_F(GridPrinting, ColumnsTooWideSplitIntoBandsNumberedPageAndBand) {
  Fill(3, 3);
  FixColumns(117);
  grid->PrintSettings()->PageNr = ppTopRight;
  PreviewPage first;
  grid->PrintPreview(&first.canvas, first.r);
  EXPECT_EQ(grid->Printing().PrintPageCount, 2);
  EXPECT_TRUE(first.ShowsPart(" 1-1 "));
  EXPECT_TRUE(first.Shows("c1r2"));
  EXPECT_FALSE(first.Shows("c2r2"));

  PreviewPage second;
  grid->SetPreviewPage(2);
  grid->PrintPreview(&second.canvas, second.r);
  EXPECT_TRUE(second.ShowsPart(" 1-2 "));
  EXPECT_TRUE(second.Shows("c2r2"));
  EXPECT_FALSE(second.Shows("c0r2"));
}

TEST_F(GridPrinting, OneBandNumbersPagesWithTheTotal) {
  Fill(2, 120);
  BreakEvery(10);
  TPrintSettings& s = *grid->PrintSettings();
  s.PageNr = ppTopRight;
  s.PageNumSep = "/";
  PreviewPage page;
  grid->SetPreviewPage(3);
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_EQ(grid->Printing().PrintPageCount, 12);
  EXPECT_TRUE(page.ShowsPart(" 3/12 "));
  EXPECT_TRUE(page.Shows("c0r20"));
  EXPECT_FALSE(page.Shows("c0r19"));
  EXPECT_FALSE(page.Shows("c0r30"));
}

TEST_F(GridPrinting, PreviewShowsPageOneFirstAndThenTheRowsThatFollow) {
  Fill(2, 200);
  PreviewPage first;
  grid->PrintPreview(&first.canvas, first.r);
  ASSERT_GT(grid->Printing().PrintPageCount, 1);
  EXPECT_TRUE(first.Shows("c0r0"));
  int lastOnFirst = 0;
  while (first.Shows("c0r" + std::to_string(lastOnFirst + 1))) ++lastOnFirst;

  PreviewPage second;
  grid->SetPreviewPage(2);
  grid->PrintPreview(&second.canvas, second.r);
  EXPECT_TRUE(second.Shows("c0r" + std::to_string(lastOnFirst + 1)));
  EXPECT_FALSE(second.Shows("c0r" + std::to_string(lastOnFirst)));
}

TEST_F(GridPrinting, PrintsThePdfWithEveryRow) {
  Fill(3, 20);
  const std::string pdf = PrintToPdf();
  ASSERT_EQ(Pages(pdf), 1);
  const std::string text = PageText(pdf, 1);
  EXPECT_NE(text.find("c0r0"), std::string::npos);
  EXPECT_NE(text.find("c2r19"), std::string::npos);
}

TEST_F(GridPrinting, PrintStartRangeChoosesThePagesThatReachTheFile) {
  Fill(2, 50);
  BreakEvery(10);
  grid->PrintSettings()->PageNr = ppTopRight;
  grid->PrintSettings()->PageNumSep = "";
  grid->PrintSettings()->PagePrefix = "page";
  int offered = 0;
  grid->OnPrintStart = [&](TObject*, int pages, int& from, int& to) {
    offered = pages;
    from = 2;
    to = 3;
  };
  const std::string pdf = PrintToPdf();
  EXPECT_EQ(offered, 5);
  ASSERT_EQ(Pages(pdf), 2);
  const std::string second = PageText(pdf, 1), third = PageText(pdf, 2);
  EXPECT_NE(second.find("page2"), std::string::npos);
  EXPECT_NE(second.find("c0r10"), std::string::npos);
  EXPECT_EQ(second.find("c0r20"), std::string::npos);
  EXPECT_NE(third.find("page3"), std::string::npos);
  EXPECT_NE(third.find("c0r29"), std::string::npos);
}

TEST_F(GridPrinting, ASinglePageRangeDrawsOnlyThatPage) {
  Fill(2, 50);
  BreakEvery(10);
  grid->OnPrintStart = [](TObject*, int, int& from, int& to) { from = to = 3; };
  std::vector<int> announced;
  grid->OnPrintPage = [&](TObject*, TCanvas*, int page, int, int) { announced.push_back(page); };
  const std::string pdf = PrintToPdf();
  ASSERT_EQ(Pages(pdf), 1);
  const std::string text = PageText(pdf, 1);
  EXPECT_NE(text.find("c1r20"), std::string::npos);
  EXPECT_EQ(text.find("c1r19"), std::string::npos);
  EXPECT_EQ(text.find("c1r30"), std::string::npos);
  EXPECT_EQ(announced, (std::vector<int>{1, 3}));
}

// Nothing in range: no job, no file, and the printer is free again.
struct EmptyRange {
  int from;
  int to;
};

class EmptyPrintRange : public GridPrinting, public ::testing::WithParamInterface<EmptyRange> {};

TEST_P(EmptyPrintRange, PrintsNothingAndLeavesThePrinterFree) {
  Fill(2, 50);
  BreakEvery(10);
  std::vector<TGridExportState> states;
  grid->OnPrintStart = [&](TObject*, int, int& from, int& to) {
    from = GetParam().from;
    to = GetParam().to;
  };
  const std::string pdf = PrintToPdf();
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_FALSE(Printer()->Printing());

  grid->OnPrintStart = nullptr;
  PrintToPdf();
  EXPECT_EQ(Pages(pdf), 5);
}

INSTANTIATE_TEST_SUITE_P(Ranges, EmptyPrintRange,
                         ::testing::Values(EmptyRange{1, 0}, EmptyRange{0, 3}, EmptyRange{4, 2}, EmptyRange{6, 9}));

// The one selected column fits the page: shrinking to fit leaves its scale.
TEST_F(GridPrinting, SelectedColumnsOfADisjunctSelectionKeepTheScale) {
  Fill(4, 3);
  FixColumns(27);  // 61 print units
  grid->PrintSettings()->FitToPage = fpShrink;
  grid->MouseActions()->SetDisjunctColSelect(true);
  grid->SetColSelect(1, true);
  grid->SetSelection({1, 1, 1, 2});
  const std::string pdf = PrintToPdf([this] { grid->PrintSelectedCols(); });
  EXPECT_EQ(grid->Printing().PrintColWidths[1], 61);
  const std::string text = PageText(pdf, 1);
  EXPECT_NE(text.find("c1r2"), std::string::npos);
  EXPECT_EQ(text.find("c2r2"), std::string::npos);
  EXPECT_EQ(text.find("c0r2"), std::string::npos);
  EXPECT_EQ(text.find("c1r0"), std::string::npos);
}

// A handler asked after the last row too may want a break there; no row
// follows, so no page does: neither a blank sheet nor one more in the
// count, and a band that follows starts its own page only once.
TEST_F(GridPrinting, ABreakAskedAfterTheLastRowStartsNoPage) {
  struct Case {
    int cols, pages;
  };
  for (const Case m : {Case{2, 3}, Case{3, 6}}) {
    SCOPED_TRACE(testing::Message() << m.cols << " columns");
    Fill(m.cols, 30);
    FixColumns(400);  // two to a band on the paper
    grid->OnPrintNewPage = [](TObject*, int row, bool& newPage) { newPage = row % 10 == 0; };
    std::vector<int> announced;
    grid->OnPrintPage = [&](TObject*, TCanvas*, int page, int, int) { announced.push_back(page); };
    const std::string pdf = PrintToPdf();
    EXPECT_EQ(grid->Printing().PrintPageCount, m.pages);
    EXPECT_EQ(Pages(pdf), m.pages);
    EXPECT_EQ(static_cast<int>(announced.size()), m.pages);
    EXPECT_NE(PageText(pdf, m.pages).find("r29"), std::string::npos);
  }
}

TEST_F(GridPrinting, CancelStopsAfterThePage) {
  Fill(2, 50);
  BreakEvery(10);
  grid->OnPrintCancel = [](TObject*, int page, bool& cancel) { cancel = page == 2; };
  const std::string pdf = PrintToPdf();
  ASSERT_EQ(Pages(pdf), 2);
  EXPECT_EQ(PageText(pdf, 2).find("c0r20"), std::string::npos);
}

TEST_F(GridPrinting, FixedRowsRepeatOnEveryPage) {
  Fill(2, 30);
  grid->SetFixedRows(1);
  BreakEvery(10);
  grid->PrintSettings()->RepeatFixedRows = true;
  const std::string pdf = PrintToPdf();
  ASSERT_EQ(Pages(pdf), 3);
  EXPECT_NE(PageText(pdf, 3).find("c1r0"), std::string::npos);
}

// A range that starts inside the fixed rows prints its own fixed rows
// itself: a later band repeats only the fixed rows above them, none twice.
TEST_F(GridPrinting, RepeatedFixedRowsAboveARangeStartingAmongThemComeOnce) {
  Fill(3, 6);
  FixColumns(117);  // two bands: columns 0 and 1, then column 2
  grid->SetFixedRows(2);
  grid->PrintSettings()->RepeatFixedRows = true;
  PreviewPage second;
  grid->SetPreviewPage(2);
  grid->PrintPreviewRect(&second.canvas, second.r, {0, 1, 2, 5});
  ASSERT_EQ(grid->Printing().PrintPageCount, 2);
  EXPECT_EQ(std::count(second.texts.begin(), second.texts.end(), "c2r0"), 1);
  EXPECT_EQ(std::count(second.texts.begin(), second.texts.end(), "c2r1"), 1);
  EXPECT_TRUE(second.Shows("c2r5"));
}

// The same for columns: a band that starts among the fixed columns repeats
// only those left of it, and every column keeps a place of its own.
TEST_F(GridPrinting, RepeatedFixedColumnsLeftOfABandStartingAmongThemComeOnce) {
  Fill(4, 3);
  FixColumns(117);  // 299 print units: columns 0 and 1, then 2 and 3
  grid->SetFixedCols(3);
  grid->PrintSettings()->RepeatFixedCols = true;
  PreviewPage second;
  grid->SetPreviewPage(2);
  grid->PrintPreview(&second.canvas, second.r);
  ASSERT_EQ(grid->Printing().PrintPageCount, 2);
  for (const char* text : {"c0r1", "c1r1", "c2r1", "c3r1"})
    EXPECT_EQ(std::count(second.texts.begin(), second.texts.end(), text), 1) << text;
  const std::vector<int>& at = grid->Printing().PrintColPositions;
  EXPECT_LT(at[1], at[2]);
  EXPECT_LT(at[2], at[3]);
  EXPECT_LT(at[3], at[4]);
}

TEST_F(GridPrinting, CellColoursAndBordersReachThePaper) {
  Fill(2, 2);
  grid->SetColors(1, 1, clRed);
  const std::string pdf = PrintToPdf();
  const std::string png = dir.File("page");
  ASSERT_EQ(RunCommand("pdftoppm -r 30 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + png + "'").first, 0);
  QImage image(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(image.isNull());
  int red = 0, dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
      if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++dark;
    }
  EXPECT_GT(red, 4);
  EXPECT_GT(dark, 4);
}

// A cell picked into the selection prints in the selection's colours, or
// in its own where the selection has none; never in no colour.
TEST_F(GridPrinting, ACellPickedIntoASelectionWithoutColoursPrintsInItsOwn) {
  Fill(3, 4);
  grid->SetColors(2, 3, clYellow);
  grid->SetFontColors(2, 3, clRed);
  grid->MouseActions()->SetDisjunctCellSelect(true);
  grid->SetSelectedCells(2, 3, true);
  struct Case {
    TColor selection, selectionText, fill, text;
  };
  for (const Case c : {Case{clLime, clBlue, clLime, clBlue}, Case{clNone, clNone, clYellow, clRed}}) {
    SCOPED_TRACE(c.selection == clNone ? "none" : "coloured");
    grid->SetSelectionColor(c.selection);
    grid->SetSelectionTextColor(c.selectionText);
    PreviewPage page;
    grid->PrintPreview(&page.canvas, page.r);
    const std::vector<int>& x = grid->Printing().PrintColPositions;
    const TRect cell = Extent(page.image, ToQColor(c.fill));
    EXPECT_GE(cell.Left, x[2]);
    EXPECT_GT(cell.Right, x[2] + (x[3] - x[2]) / 2) << "the cell is filled";
    EXPECT_FALSE(Extent(page.image, ToQColor(c.text)).IsEmpty()) << "its text is written";
  }
}

// Paper shows what the cells hold in their print colours: not the rows
// held by the selection, its frame, a selected rich text in the
// selection's text colour, nor the header's sort mark; a row outside a
// disjunct selection keeps the colours printing gave it.
TEST_F(GridPrinting, TheSelectionAndTheSortMarkShowOnScreenOnly) {
  Fill(3, 5);
  grid->PrintSettings()->Borders = pbNoborder;
  grid->Font()->SetColor(clMaroon);
  grid->FixedFont()->SetColor(clMaroon);
  grid->SetCellEx(1, 2, "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 WWWW}");
  grid->SetSelectionColor(clLime);
  grid->SetSelectionTextColor(clBlue);
  grid->SetSelectionRectangle(true);
  grid->SetSelection({1, 3, 2, 3});
  grid->SetOptions(grid->Options() | goRowSelect);
  grid->MouseActions()->SetDisjunctRowSelect(true);
  grid->SetRowSelect(2, true);
  grid->OnGetCellPrintColor = [](TObject*, int row, int col, TGridDrawState, TBrush*, TFont* font) {
    if (row == 4 && col == 2) font->SetColor(clGreen);
  };
  grid->SortSettings()->Column = 1;
  grid->SortSettings()->SetShow(true);
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_TRUE(Extent(page.image, ToQColor(clBlue)).IsEmpty()) << "selection text colour";
  EXPECT_TRUE(Extent(page.image, ToQColor(clBlack)).IsEmpty()) << "selection frame";
  EXPECT_TRUE(Extent(page.image, ToQColor(TColor{0x808080})).IsEmpty()) << "sort mark";
  EXPECT_FALSE(Extent(page.image, ToQColor(clRed)).IsEmpty()) << "rich text in its own colour";
  EXPECT_FALSE(Extent(page.image, ToQColor(clGreen)).IsEmpty()) << "print colour of an unselected row";
}

// The grid's wallpaper belongs to the control: printing neither puts it on
// paper nor draws it on the screen at the page's places.
TEST_F(GridPrinting, TheWallpaperStaysOnTheScreen) {
  Fill(3, 5);
  grid->SetBounds(0, 0, 400, 300);
  grid->BackGround()->SetBitmap(*Solid(clRed, 8));
  grid->BackGround()->SetDisplay(bdTile);
  grid->Repaint();
  const QImage screen = grid->BackingImage().copy();
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_TRUE(Extent(page.image, ToQColor(clRed)).IsEmpty());
  EXPECT_TRUE(grid->BackingImage() == screen) << "the screen is left as it was";
}

// The grid's own faces, left as a new grid has them: the screen face is
// bitmap-only, and paper and preview need a face that scales.
class DefaultFontPrinting : public GridPrinting {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Created());
    grid = new TVudUvizidIzed(&form);
    grid->SetParent(&form);
    grid->PrintSettings()->Title = ppTopLeft;
    grid->PrintSettings()->TitleText = "Report";
    grid->PrintSettings()->PageNr = ppBottomCenter;
  }
};

// Poppler's complaints go to standard error; the file must give none.
TEST_F(DefaultFontPrinting, PdfEmbedsEveryFaceAndReadsBackEveryCell) {
  Fill(3, 12);
  const std::string pdf = PrintToPdf();
  ASSERT_EQ(Pages(pdf), 1);
  const auto [fontsStatus, fonts] = RunCommand("pdffonts '" + pdf + "' 2>/dev/null");
  ASSERT_EQ(fontsStatus, 0);
  // Below the two heading lines, one line per face: "emb" is its fifth
  // column from the right (emb sub uni object-number generation).
  int faces = 0;
  std::istringstream lines(fonts);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2 || line.empty()) continue;
    ++faces;
    const std::vector<std::string> columns = Words(line);
    ASSERT_GE(columns.size(), 5u) << line;
    EXPECT_EQ(columns[columns.size() - 5], "yes") << "not embedded: " << line;
  }
  EXPECT_GT(faces, 0) << fonts;
  for (const std::string& reader : {"pdffonts '" + pdf + "'", "pdftotext '" + pdf + "' -"})
    EXPECT_EQ(RunCommand(reader + " 2>&1 >/dev/null").second, "") << reader;
  const std::vector<std::string> words = Words(RunCommand("pdftotext '" + pdf + "' - 2>/dev/null").second);
  const auto shows = [&](const std::string& word) { return std::find(words.begin(), words.end(), word) != words.end(); };
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(shows("c" + std::to_string(c) + "r" + std::to_string(r))) << c << "," << r;
  EXPECT_TRUE(shows("Report"));
}

// An 8 point face is about 28 print units high; the bitmap face kept its
// screen pixels, a third of that.
TEST_F(DefaultFontPrinting, PreviewTextHasItsPointSize) {
  Fill(2, 2);
  PreviewPage page;
  std::vector<int> heights;
  page.canvas.OnCall = [&](const TCanvasCall& call) {
    if (call.text.starts_with("c1r")) heights.push_back(page.canvas.TextHeight(call.text));
  };
  grid->PrintPreview(&page.canvas, page.r);
  ASSERT_EQ(heights.size(), 2u);
  for (int height : heights) EXPECT_GE(height, 24);
}

TEST_F(GridPrinting, AFileThatCannotBeWrittenRaisesAndEndsTheExport) {
  Fill(2, 2);
  Printer()->SetOutputFileName(dir.File("missing/folder/grid.pdf"));
  EXPECT_THROW(grid->Print(), EPrinter);
  EXPECT_FALSE(Printer()->Printing());
}

TEST_F(GridPrinting, HeaderTextsGatherTheirItemsByPosition) {
  Fill(2, 3);
  TPrintSettings& s = *grid->PrintSettings();
  s.PageNr = ppTopLeft;
  s.Title = ppTopLeft;
  s.TitleText = "Report";
  PreviewPage left;
  grid->PrintPreview(&left.canvas, left.r);
  EXPECT_TRUE(left.Shows("Report  1  "));

  s.PageNr = s.Title = ppBottomRight;
  s.Date = ppTopCenter;
  s.DateFormat = "yyyy";
  PreviewPage right;
  grid->PrintPreview(&right.canvas, right.r);
  EXPECT_TRUE(right.Shows("  1  Report"));
  EXPECT_TRUE(right.Shows(" " + FormatDateTime("yyyy", Now())));
}

// The application's size of a cell counts as measured: a wider cell widens
// its column, a taller one its row; a mark-up cell is asked like the rest.
TEST_F(GridPrinting, CustomCellSizeHasTheLastWordOnTheMeasure) {
  Fill(3, 4);
  grid->Props().EnableHTML = true;
  grid->SetCellEx(2, 3, "<b>bold</b>");
  std::vector<std::pair<int, int>> asked;
  grid->OnCustomCellSize = [&](TObject*, TCanvas* canvas, int col, int row, TPoint& size, bool printing) {
    EXPECT_TRUE(printing);
    EXPECT_NE(canvas, nullptr);
    asked.emplace_back(col, row);
    if (col == 1 && row == 2) size = {700, 333};
  };
  int measuredHeight = 0;
  grid->OnPrintSetRowHeight = [&](TObject*, int row, int& height) {
    if (row == 2) measuredHeight = height;
  };
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_EQ(grid->Printing().PrintColWidths[1], 700);
  EXPECT_LT(grid->Printing().PrintColWidths[2], 700);
  EXPECT_EQ(measuredHeight, 333);
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(2, 3)), asked.end()) << "the mark-up cell";
}

// A page ends before the row whose gaps and spacing would reach into the
// footer, whatever the spacing.
TEST_F(GridPrinting, TheLastRowOfAPageEndsAboveTheFooter) {
  Fill(2, 80);
  TPrintSettings& s = *grid->PrintSettings();
  s.PageNr = ppBottomCenter;
  s.UseFixedHeight = true;
  s.FixedHeight = 20;
  for (const int spacing : {0, 45, 90, 135, 180, 225, 270, 315}) {
    s.RowSpacing = spacing;
    PreviewPage page;
    int footerTop = INT_MAX;  // header and footer texts are the only TextOut calls
    page.canvas.OnCall = [&](const TCanvasCall& call) {
      if (call.name == "TextOut") footerTop = std::min(footerTop, call.args[1]);
    };
    std::vector<int> pageEnds;
    grid->OnPrintPageDone = [&](TObject*, TCanvas*, int, int lastRowOffset, int, int, int) {
      pageEnds.push_back(lastRowOffset);
    };
    grid->PrintPreview(&page.canvas, page.r);
    ASSERT_FALSE(pageEnds.empty());
    EXPECT_GE(pageEnds.front(), footerTop) << "row spacing " << spacing;
  }
}

// A cell merged over the page break ends where its page does: neither its
// colour nor its frame reaches over the footer.
TEST_F(GridPrinting, ACellMergedOverThePageBreakStopsAboveTheFooter) {
  Fill(2, 80);
  TPrintSettings& s = *grid->PrintSettings();
  s.PageNr = ppBottomCenter;
  s.Borders = pbSingle;
  int nextRow = 0;
  grid->OnPrintPageDone = [&](TObject*, TCanvas*, int lastRow, int, int page, int, int) {
    if (page == 1) nextRow = lastRow;
  };
  PreviewPage counted;
  grid->PrintPreview(&counted.canvas, counted.r);
  ASSERT_GT(nextRow, 1);
  grid->MergeCells(1, nextRow - 1, 1, 4);
  grid->SetColors(1, nextRow - 1, clRed);
  PreviewPage page;
  int footerTop = INT_MAX;
  int lowestLine = 0;
  page.canvas.OnCall = [&](const TCanvasCall& call) {
    if (call.name == "TextOut") footerTop = std::min(footerTop, call.args[1]);
    if (call.name == "LineTo") lowestLine = std::min(lowestLine, call.args[1]);
  };
  grid->PrintPreview(&page.canvas, page.r);
  // One print unit is one pixel of the page, y downward.
  EXPECT_LE(Extent(page.image, ToQColor(clRed)).Bottom, -footerTop);
  EXPECT_GE(lowestLine, footerTop);
}

// The application draws a printed cell in its first row's height: a cell
// merged over rows gets the row's rectangle, as wide as its columns.
TEST_F(GridPrinting, CustomCellDrawingGetsTheCellsFirstRowOnPaper) {
  Fill(4, 5);
  grid->MergeCells(1, 1, 2, 3);
  std::map<std::pair<int, int>, TRect> drawn;
  grid->OnCustomCellDraw = [&](TObject*, TCanvas*, int col, int row, TGridDrawState, TRect r, bool printing) {
    EXPECT_TRUE(printing);
    drawn[{col, row}] = r;
  };
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  ASSERT_TRUE(drawn.contains({1, 1}) && drawn.contains({3, 1}));
  const TRect merged = drawn[{1, 1}], beside = drawn[{3, 1}];
  EXPECT_EQ(merged.Top, beside.Top);
  EXPECT_EQ(merged.Bottom, beside.Bottom);
  EXPECT_EQ(merged.Right, beside.Left);
  EXPECT_LT(merged.Left, merged.Right - (beside.Right - beside.Left));
}

TEST_F(GridPrinting, HandlersSizeColumnsAndRowsAndHearOfEveryPage) {
  Fill(2, 30);
  BreakEvery(10);
  TGridPrint& printing = grid->Printing();
  grid->OnPrintSetColumnWidth = [](TObject*, int col, int& width) { width = 100 + col; };
  grid->OnPrintSetRowHeight = [](TObject*, int, int& height) { height = 50; };
  std::vector<std::pair<int, int>> done;  // page, next row
  grid->OnPrintPageDone = [&](TObject*, TCanvas*, int lastRow, int, int lastPage, int xSize, int ySize) {
    done.emplace_back(lastPage, lastRow);
    EXPECT_EQ(xSize, 1000);
    EXPECT_EQ(ySize, -1400);
  };
  PreviewPage page;
  grid->SetPreviewPage(2);
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_EQ(printing.PrintColWidths[1], 101);
  EXPECT_EQ(printing.PrintColPositions[2] - printing.PrintColPositions[1], 101 + 40);
  EXPECT_EQ(done, (std::vector<std::pair<int, int>>{{1, 10}, {2, 20}, {3, 30}}));
}

// Below the rows and above the page's bottom edge, whatever the footer's
// size: the lines of a footer title were drawn down past the paper.
TEST_F(GridPrinting, FurtherTitleLinesFollowTheFirst) {
  Fill(2, 80);
  TPrintSettings& s = *grid->PrintSettings();
  s.Title = ppBottomCenter;
  for (const char* line : {"Network", "second line", "third line"}) s.TitleLines()->Add(line);
  for (const int footerSize : {0, 60}) {
    s.FooterSize = footerSize;
    PreviewPage page;
    std::map<std::string, int> tops;
    page.canvas.OnCall = [&](const TCanvasCall& call) {
      if (call.name == "TextOut") tops[call.text] = call.args[1];
    };
    int rowsEnd = INT_MAX;
    grid->OnPrintPageDone = [&](TObject*, TCanvas*, int, int lastRowOffset, int page, int, int) {
      if (page == 1) rowsEnd = lastRowOffset;
    };
    grid->PrintPreview(&page.canvas, page.r);
    ASSERT_TRUE(tops.contains(" Network") && tops.contains("second line") && tops.contains("third line"));
    const int lineHeight = tops["second line"] - tops["third line"];
    EXPECT_GT(lineHeight, 0);
    EXPECT_EQ(tops[" Network"] - tops["second line"], lineHeight);
    EXPECT_GE(tops["third line"] - lineHeight, -1400) << "footer size " << footerSize;
    EXPECT_GE(rowsEnd, tops[" Network"]) << "footer size " << footerSize;
  }
}

// A mark-up title prints in the header or in the footer, on the paper.
TEST_F(GridPrinting, MarkupCellsAndTitlesPrintTheirText) {
  Fill(2, 3);
  grid->SetCellEx(1, 1, "<b>bold</b> and <i>plain</i>");
  grid->PrintSettings()->TitleLines()->Add("<u>Nodes</u> list");
  for (const TPrintPosition title : {ppTopCenter, ppBottomCenter}) {
    grid->PrintSettings()->Title = title;
    const std::string text = PageText(PrintToPdf(), 1);
    EXPECT_NE(text.find("boldandplain"), std::string::npos);
    EXPECT_NE(text.find("Nodeslist"), std::string::npos) << "title at " << title;
    EXPECT_EQ(text.find("<b>"), std::string::npos);
  }
}

TEST_F(GridPrinting, ASelectedCellPrintsBelowTheRepeatedFixedRows) {
  Fill(4, 8);
  grid->SetFixedRows(1);
  grid->PrintSettings()->RepeatFixedRows = true;
  grid->SetSelection({2, 5, 2, 5});
  PreviewPage page;
  grid->Printing().PrintPreviewSelection(&page.canvas, page.r);
  EXPECT_TRUE(page.Shows("c2r0"));
  EXPECT_TRUE(page.Shows("c2r5"));
  EXPECT_FALSE(page.Shows("c1r5"));
  EXPECT_FALSE(page.Shows("c2r4"));
}

// Printing selected rows leaves the fixed row out unless the print
// settings ask for it or the row is itself selected.
TEST_F(GridPrinting, SelectedRowsTakeTheFixedRowWhenAskedOrSelected) {
  Fill(3, 6);
  grid->SetFixedRows(1);
  grid->MouseActions()->SetDisjunctRowSelect(true);
  grid->SetRowSelect(3, true);
  struct Case {
    bool withSelection, fixedRowSelected, printed;
  };
  for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.withSelection << c.fixedRowSelected);
    grid->PrintSettings()->PrintFixedWithSelection = c.withSelection;
    grid->SetRowSelect(0, c.fixedRowSelected);
    PreviewPage page;
    grid->PrintPreviewSelectedRows(&page.canvas, page.r);
    EXPECT_TRUE(page.Shows("c1r3"));
    EXPECT_FALSE(page.Shows("c1r2"));
    EXPECT_EQ(page.Shows("c1r0"), c.printed);
  }
}

TEST_F(GridPrinting, AColumnWiderThanThePageSharesItsBandWithTheNext) {
  Fill(3, 2);
  FixColumns(400);  // 1048 print units, wider than the page
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_EQ(grid->Printing().PrintFirstCol, 2);
  EXPECT_EQ(grid->Printing().PrintPageCount, 2);
  EXPECT_TRUE(page.Shows("c1r1"));
}

// Check boxes print only with PrintGraphics, and then show their state.
TEST_F(GridPrinting, CheckBoxesPrintWithGraphics) {
  Fill(3, 3);
  auto preview = [this](bool graphics, bool checked) {
    grid->PrintSettings()->PrintGraphics = graphics;
    grid->AddCheckBox(1, 1, checked, false);
    PreviewPage page;
    grid->PrintPreview(&page.canvas, page.r);
    return page.image;
  };
  EXPECT_NE(preview(true, true), preview(true, false));
  EXPECT_EQ(preview(false, true), preview(false, false));
}

// A printed check box has the look of the grid's ControlStyle, as on the
// screen, at its screen size.
TEST_F(GridPrinting, CheckBoxesPrintInTheGridsControlStyle) {
  TRecordingThemeService theme;
  InstallThemeService(&theme);
  delete grid;
  grid = new TVudUvizidIzed(&form);
  grid->SetParent(&form);
  Fill(3, 3);
  grid->SetCellEx(1, 1, "");
  grid->PrintSettings()->PrintGraphics = true;
  // Cells may be edited: their check boxes show enabled.
  grid->SetOptions(grid->Options() | goEditing);
  grid->ControlLook()->SetColor(clRed);
  grid->ControlLook()->SetCheckedGlyph(*Solid(clLime, 12));
  grid->AddCheckBox(1, 1, true, false);
  constexpr TControlStyle styles[] = {csClassic, csFlat, csWinXP, csBorland, csRUD, csGlyph, csTheme};
  std::map<TControlStyle, QImage> looks;
  for (TControlStyle style : styles) {
    grid->ControlLook()->SetControlStyle(style);
    theme.drawn.clear();
    PreviewPage page;
    grid->PrintPreview(&page.canvas, page.r);
    looks[style] = page.image;
    const bool themedBox = std::any_of(theme.drawn.begin(), theme.drawn.end(), [](const auto& d) {
      return d.className == "button" && d.part == BP_CHECKBOX && d.state == CBS_CHECKEDNORMAL;
    });
    EXPECT_EQ(themedBox, style == csTheme) << style;
  }
  InstallThemeService(nullptr);
  for (TControlStyle a : styles)
    for (TControlStyle b : styles)
      if (a < b) {
        EXPECT_FALSE(looks[a] == looks[b]) << a << " and " << b << " print alike";
      }
  // The glyph of 12 screen pixels, less its see-through corner, and the
  // marks of the Borland and RUD looks.
  EXPECT_NEAR(WidestRun(looks[csGlyph], Qt::green), 32, 1);
  EXPECT_GT(WidestRun(looks[csBorland], Qt::red), 0);
  EXPECT_GT(WidestRun(looks[csRUD], ToQColor(TColor{0xF7E7D6})), 0);
}

// A check box sits where its graphic's alignment puts it; in a cell without
// text a right or centred cell alignment places it.
TEST_F(GridPrinting, CheckBoxesPrintWhereTheirAlignmentPutsThem) {
  Fill(3, 3);
  FixColumns(100);
  grid->Props().Multilinecells = true;
  grid->SetCellEx(2, 1, "one\rtwo\rthree\rfour");
  grid->PrintSettings()->PrintGraphics = true;
  grid->ControlLook()->SetControlStyle(csGlyph);
  grid->ControlLook()->SetCheckedGlyph(*Solid(clLime, grid->ControlLook()->CheckSize()));
  const struct {
    AnsiString text;
    TAlignment cell;
    TCellVAlign vAlign;
    TAlignment expectedH;
    TCellVAlign expectedV;
  } cases[] = {{"text", taRightJustify, vaTop, taLeftJustify, vaTop},
               {"", taRightJustify, vaTop, taRightJustify, vaTop},
               {"", taCenter, vaBottom, taCenter, vaBottom},
               {"", taLeftJustify, vaCenter, taLeftJustify, vaCenter}};
  std::map<TCellVAlign, int> tops;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.cell) + " " + std::to_string(c.vAlign));
    grid->SetCellEx(1, 1, c.text);
    grid->SetAlignments(1, 1, c.cell);
    grid->AddCheckBox(1, 1, true, false);
    grid->GetCellGraphic(1, 1)->CellVAlign = c.vAlign;
    PreviewPage page;
    grid->PrintPreview(&page.canvas, page.r);
    const TRect box = Extent(page.image, Qt::green);
    ASSERT_GT(box.Right, box.Left);
    const std::vector<int>& x = grid->Printing().PrintColPositions;
    const int centre = (x[1] + x[2]) / 2;
    switch (c.expectedH) {
      case taLeftJustify: EXPECT_LT(box.Left, x[1] + 10); break;
      case taRightJustify: EXPECT_GT(box.Right, x[2] - 10); break;
      default: EXPECT_NEAR((box.Left + box.Right) / 2, centre, 3); break;
    }
    tops[c.expectedV] = box.Top;
  }
  // The row holds four lines: far more than the box.
  EXPECT_GT(tops[vaCenter] - tops[vaTop], 30);
  EXPECT_GT(tops[vaBottom] - tops[vaCenter], 30);
}

// A bitmap of 20 x 20 screen pixels prints 53 print units (5.3 mm) wide.
TEST_F(GridPrinting, BitmapsPrintAtTheirScreenSize) {
  Fill(3, 3);
  grid->PrintSettings()->PrintGraphics = true;
  grid->SetCellEx(1, 1, "");
  TBitmap* bitmap = grid->CreateBitmap(1, 1, false, haLeft, vaTop);
  bitmap->SetSize(20, 20);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect({0, 0, 20, 20});
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_NEAR(WidestRun(page.image, Qt::red), 53, 1);
}

// A bitmap goes onto the page stretched whole: copied, or combined with the
// page by a raster operation (red over red, exclusive or: black).
TEST_F(GridPrinting, PrintedBitmapsAreStretchedWholeThroughTheirRasterOperation) {
  const std::unique_ptr<TBitmap> red = Solid(clRed, 4);
  red->Canvas()->SetPixel(0, 0, clRed);
  PreviewPage page;
  TGridPrint::StretchPrintBitmap(&page.canvas, {10, 10, 30, 30}, red.get());
  EXPECT_EQ(Extent(page.image, Qt::red), (TRect{10, 10, 30, 30}));
  TGridPrint::StretchPrintBitmapRop(&page.canvas, {10, 10, 30, 20}, red.get(), cmSrcInvert);
  EXPECT_EQ(Extent(page.image, Qt::black), (TRect{10, 10, 30, 20}));
  EXPECT_EQ(Extent(page.image, Qt::red), (TRect{10, 20, 30, 30}));
}

// A rich-text cell is as wide on paper as the text it shows, not as its
// source.
TEST_F(GridPrinting, RichTextIsMeasuredByTheTextItShows) {
  Fill(3, 2);
  grid->SetCellEx(1, 1, "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 node}");
  grid->SetCellEx(2, 1, "node");
  grid->SetCellEx(1, 0, "");
  grid->SetCellEx(2, 0, "");
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_EQ(grid->Printing().PrintColWidths[1], grid->Printing().PrintColWidths[2]);
}

// Rich text prints at the size plain text of its points has: in the
// grid's font, and in a size of its own.
TEST_F(GridPrinting, RichTextPrintsAtTheSizeOfItsPoints) {
  Fill(4, 3);
  grid->Font()->SetSize(10);
  grid->SetCellEx(1, 1, "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 HHHH}");
  grid->SetCellEx(2, 1, "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\cf1\\fs20 HHHH}");
  grid->SetCellEx(3, 1, "HHHH");
  grid->SetFontColors(3, 1, clLime);
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  const TRect plain = Extent(page.image, ToQColor(clLime));
  ASSERT_GT(plain.Height(), 10);
  for (const TColor rich : {clRed, clBlue}) {
    const TRect drawn = Extent(page.image, ToQColor(rich));
    EXPECT_NEAR(drawn.Height(), plain.Height(), 2) << std::hex << rich;
    EXPECT_NEAR(drawn.Width(), plain.Width(), 4) << std::hex << rich;
  }
}

// Mark-up cells show the pictures of the grid's picture container by name
// and pictures from addresses through the grid's own picture cache; a
// container that goes away is let go.
TEST_F(GridPrinting, MarkupCellsShowPicturesOfTheContainerAndTheCache) {
  Fill(3, 3);
  auto write = [this](const char* name, Qt::GlobalColor color) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(color);
    const std::string path = dir.File(name);
    image.save(QString::fromStdString(path), "PNG");
    return path;
  };
  auto container = std::make_unique<TPictureContainer>(nullptr);
  TPictureItem* item = container->Items()->Add();
  item->SetName("Logo");
  item->Picture()->LoadFromFile(write("red.png", Qt::red));
  grid->SetPictureContainer(container.get());
  grid->SetCellEx(1, 1, "<b>a</b><img src=\"logo\">");
  grid->SetCellEx(2, 1, "<b>b</b><img src=\"file://" + write("blue.png", Qt::blue) + "\">");
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  EXPECT_NE(Extent(page.image, Qt::red), TRect{});
  EXPECT_NE(Extent(page.image, Qt::blue), TRect{});
  EXPECT_EQ(grid->PictureCache()->Count(), 1);

  container.reset();
  EXPECT_EQ(grid->PictureContainer(), nullptr);
}

// A picture of the image list in a mark-up cell or title keeps its screen
// size on paper: 20 screen pixels print 53 print units wide.
TEST_F(GridPrinting, MarkupPicturesPrintAtTheirScreenSize) {
  Fill(3, 3);
  TImageList images(nullptr, 20, 20);
  const std::unique_ptr<TBitmap> red = Solid(clRed, 20);
  red->Canvas()->SetPixel(0, 0, clRed);
  images.AddMasked(*red, clWhite);
  grid->SetImages(&images);
  grid->SetCellEx(1, 1, "<b>seen</b> <img src=\"idx:0\">");
  PreviewPage cell;
  grid->PrintPreview(&cell.canvas, cell.r);
  EXPECT_NEAR(WidestRun(cell.image, Qt::red), 53, 1);

  grid->SetCellEx(1, 1, "");
  grid->PrintSettings()->Title = ppTopLeft;
  grid->PrintSettings()->TitleLines()->Add("<b>Title</b> <img src=\"idx:0\">");
  PreviewPage title;
  grid->PrintPreview(&title.canvas, title.r);
  EXPECT_NEAR(WidestRun(title.image, Qt::red), 53, 1);
  grid->SetImages(nullptr);
}

// A progress bar fills its cell on paper as on the screen.
TEST_F(GridPrinting, ProgressBarsPrintAtTheirCellSize) {
  Fill(3, 3);
  grid->PrintSettings()->PrintGraphics = true;
  grid->PrintSettings()->NoAutoSize = true;
  grid->SetColWidths(1, 80);
  grid->SetCellEx(1, 1, "100");
  grid->AddProgress(1, 1, clBlue, clWhite);
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  const int widest = WidestRun(page.image, Qt::blue);
  // The cell: 80 screen pixels less 4 print 201 units, with 40 of spacing.
  EXPECT_GT(widest, 201);
  EXPECT_LE(widest, 241);
}

using PreviewCall = void (TVudUvizidIzed::*)(TCanvas*, const TRect&);

// The rectangle a cell's text is drawn in on a preview of page 1.
TRect PreviewTextRect(TVudUvizidIzed& grid, const std::string& text = "c1r1",
                      PreviewCall preview = &TVudUvizidIzed::PrintPreview) {
  PreviewPage page;
  TRect drawn;
  page.canvas.OnCall = [&](const TCanvasCall& call) {
    if (call.name == "DrawText" && call.text == text) drawn = {call.args[0], call.args[1], call.args[2], call.args[3]};
  };
  (grid.*preview)(&page.canvas, page.r);
  return drawn;
}

// The cell margins (XYOffset, 2 screen pixels) keep their screen size on
// paper: 5 print units, clear of the border line.
TEST_F(GridPrinting, TextKeepsTheCellMarginsOfTheScreen) {
  Fill(3, 3);
  const TRect drawn = PreviewTextRect(*grid);
  const std::vector<int>& x = grid->Printing().PrintColPositions;
  EXPECT_EQ(drawn.Left - x[1], 5);
  EXPECT_EQ(x[2] - drawn.Right, 5);
}

// A node's child rows are indented on paper as far as on the screen.
TEST_F(GridPrinting, ChildRowsKeepTheirScreenIndent) {
  Fill(3, 5);
  grid->AddNode(1, 3);
  PreviewPage page;
  std::map<AnsiString, int> left;
  page.canvas.OnCall = [&](const TCanvasCall& call) {
    if (call.name == "DrawText") left[call.text] = call.args[0];
  };
  grid->PrintPreview(&page.canvas, page.r);
  const double resolution = 254.0 / grid->Canvas()->DeviceCaps(LOGPIXELSX);
  ASSERT_GT(grid->NodeIndent(2), 0);
  EXPECT_EQ(left["c0r2"] - left["c0r4"], std::lround(grid->NodeIndent(2) * resolution));
}

// A grid laid out from the right keeps its texts in their cells on paper:
// the page has no mirror to undo.
TEST_F(GridPrinting, ARightToLeftGridPrintsItsTextsInTheirCells) {
  Fill(3, 3);
  grid->SetBiDiMode(bdRightToLeft);
  const TRect drawn = PreviewTextRect(*grid);
  const std::vector<int>& x = grid->Printing().PrintColPositions;
  EXPECT_GT(drawn.Right, drawn.Left);
  EXPECT_GE(drawn.Left, x[1]);
  EXPECT_LE(drawn.Right, x[2]);
}

TEST_F(GridPrinting, RotatedTextPrintsWithoutGraphics) {
  Fill(3, 3);
  grid->SetCellEx(1, 1, "");
  PreviewPage plain;
  grid->PrintPreview(&plain.canvas, plain.r);
  grid->AddRotated(1, 1, 90, "turned");
  PreviewPage rotated;
  grid->PrintPreview(&rotated.canvas, rotated.r);
  EXPECT_NE(plain.image, rotated.image);
}

// Rotated text in the rectangle (0, 0, 100, 50) with extents a = 4, b = 30,
// c = 6, d = 20.
struct RotatedCase {
  int angle;
  TAlignment h;
  TVAlignment v;
  int left;
  int top;
};

class RotatedPlacement : public ::testing::TestWithParam<RotatedCase> {};

TEST_P(RotatedPlacement, FollowsTheQuadrantAndAlignment) {
  const RotatedCase& c = GetParam();
  TRect r{0, 0, 100, 50};
  PlaceRotatedText(r, c.h, c.v, 4, 30, 6, 20, c.angle);
  EXPECT_EQ(r.Left, c.left);
  EXPECT_EQ(r.Top, c.top);
}

INSTANTIATE_TEST_SUITE_P(Quadrants, RotatedPlacement,
                         ::testing::Values(RotatedCase{45, taLeftJustify, vtaTop, 0, 30},
                                           RotatedCase{90, taRightJustify, vtaBottom, 74, 46},
                                           RotatedCase{135, taCenter, vtaCenter, 57, 42},
                                           RotatedCase{180, taLeftJustify, vtaBottom, 20, 50},
                                           RotatedCase{270, taRightJustify, vtaTop, 100, 4},
                                           RotatedCase{271, taCenter, vtaBottom, 43, 16},
                                           RotatedCase{300, taLeftJustify, vtaCenter, 6, 8}));

// A grid that keeps the export notifications it is sent.
class NotedGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  void ExportNotification(TGridExportState state, int row) override { noted.emplace_back(state, row); }
  std::vector<std::pair<TGridExportState, int>> noted;
};

TEST_F(GridPrinting, PrintingAnnouncesItsRowsAndDrawingDoesNot) {
  NotedGrid noted(&form);
  noted.SetColCount(2);
  noted.SetRowCount(3);
  Printer()->SetOutputFileName(dir.File("noted.pdf"));
  noted.Print();
  using N = std::pair<TGridExportState, int>;
  // Rows are announced by the counting pass and again by the printing one.
  const std::vector<N> expected{{esExportStart, -1},  {esExportNewRow, 0}, {esExportNewRow, 1}, {esExportNewRow, 2},
                                {esExportNewRow, 0}, {esExportNewRow, 1}, {esExportNewRow, 2}, {esExportDone, -1}};
  EXPECT_EQ(noted.noted, expected);

  noted.noted.clear();
  PreviewPage page;
  noted.PrintDraw(&page.canvas, page.r);
  EXPECT_EQ(noted.Printing().PrintPageCount, 1);
  // The rows of its one pass, no start or end.
  EXPECT_EQ(noted.noted, (std::vector<N>{{esExportNewRow, 0}, {esExportNewRow, 1}, {esExportNewRow, 2}}));
}

// Printing a range right of the fixed column, the later bands repeat that
// column as wide as it prints with the whole grid; it had no width at all,
// so the band's first column covered its text.
TEST_F(GridPrinting, FixedColumnsRepeatedBesideARangeKeepTheirWidth) {
  struct Case {
    const char* sizing;
    bool screenWidths;
    double scale;
  };
  for (const Case m : {Case{"screen widths", true, 1.0}, Case{"measured", false, 1.0},
                       Case{"screen widths scaled", true, 0.5}}) {
    SCOPED_TRACE(m.sizing);
    Fill(6, 3);
    grid->SetFixedCols(1);
    grid->PrintSettings()->NoAutoSize = false;
    if (m.screenWidths) {
      FixColumns(400);
    } else {
      for (int r = 0; r < 3; ++r)
        for (int c = 1; c < 6; ++c) grid->SetCellEx(c, r, grid->GetCellEx(c, r) + std::string(60, 'x'));
    }
    grid->PrintSettings()->RepeatFixedCols = true;
    grid->PrintSettings()->FitToPage = m.scale == 1.0 ? fpNever : fpCustom;
    grid->OnFitToPage = [&](TObject*, double& scale, bool&) { scale = m.scale; };
    PreviewPage whole;
    grid->PrintPreview(&whole.canvas, whole.r);
    const int fixedWidth = grid->Printing().PrintColWidths[0];
    ASSERT_GT(fixedWidth, 0);

    PreviewPage page;
    std::map<std::string, int> lefts;
    page.canvas.OnCall = [&](const TCanvasCall& call) {
      if (call.name == "DrawText") lefts[call.text.substr(0, 4)] = call.args[0];
    };
    grid->SetPreviewPage(2);
    grid->PrintPreviewRect(&page.canvas, page.r, {2, 0, 5, 2});
    grid->SetPreviewPage(1);
    ASSERT_EQ(grid->Printing().PrintFirstCol, 4);
    EXPECT_EQ(grid->Printing().PrintColWidths[0], fixedWidth);
    ASSERT_TRUE(lefts.count("c0r1") && lefts.count("c4r1"));
    EXPECT_GE(lefts["c4r1"] - lefts["c0r1"], fixedWidth);
  }
}

// A merge over a hidden column prints over the columns it shows: its text
// ends where the screen's cell does, clear of the next column, which
// would cover it. Without its base column it prints from its first shown
// column, with the merged text.
TEST_F(GridPrinting, AMergeOverAHiddenColumnPrintsOverTheColumnsItShows) {
  struct Case {
    int mergedCols, hidden, lastShown;
  };
  for (const Case m : {Case{3, 2, 2}, Case{2, 2, 1}, Case{3, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << m.mergedCols << " columns, hidden " << m.hidden);
    Fill(5, 3);
    grid->MergeCells(1, 1, m.mergedCols, 1);
    grid->SetAlignments(1, 1, taRightJustify);
    grid->HideColumn(m.hidden);
    const TRect drawn = PreviewTextRect(*grid);
    const std::vector<int>& x = grid->Printing().PrintColPositions;
    EXPECT_GE(drawn.Left, x[1]);
    EXPECT_LT(drawn.Left, x[2]);
    EXPECT_GT(drawn.Right, x[m.lastShown]);
    EXPECT_LT(drawn.Right, x[m.lastShown + 1]);
    grid->UnHideColumnsAll();
    grid->SplitCells(1, 1);
  }
}

// A merged cell cut by a page break prints its text once on each page
// that holds part of it, from its first column or row there; the page
// without its base cell was left blank over it. An area that opens in the
// fixed rows prints from where they repeat, not again below them.
TEST_F(GridPrinting, AMergedCellCutByAPageBreakPrintsOnTheNextPageToo) {
  struct Case {
    const char* cut;
    int cols, rows, row, mergedCols, mergedRows;
  };
  for (const Case m : {Case{"between column bands", 3, 3, 2, 2, 1}, Case{"between rows", 2, 6, 2, 1, 2},
                       Case{"below repeated fixed rows", 2, 6, 0, 1, 4}}) {
    SCOPED_TRACE(m.cut);
    Fill(m.cols, m.rows);
    FixColumns(117);
    BreakEvery(3);
    grid->SetFixedRows(1);
    grid->PrintSettings()->RepeatFixedRows = true;
    grid->MergeCells(1, m.row, m.mergedCols, m.mergedRows);
    const std::string text = "c1r" + std::to_string(m.row);
    for (int page : {1, 2}) {
      PreviewPage shown;
      grid->SetPreviewPage(page);
      grid->PrintPreview(&shown.canvas, shown.r);
      EXPECT_EQ(std::count(shown.texts.begin(), shown.texts.end(), text), 1) << "page " << page;
    }
    grid->SetPreviewPage(1);
    grid->SplitCells(1, m.row);
  }
}

// A merged cell cut by the page's right edge aligns its text within the
// part on the page: right-aligned text went past the paper.
TEST_F(GridPrinting, AMergedCellCutByThePageEdgeAlignsItsTextOnThePage) {
  Fill(3, 3);
  FixColumns(117);
  grid->MergeCells(1, 2, 2, 1);
  grid->SetAlignments(1, 2, taRightJustify);
  const TRect drawn = PreviewTextRect(*grid, "c1r2");
  ASSERT_EQ(grid->Printing().PrintPageCount, 2);
  ASSERT_FALSE(drawn.IsEmpty());
  EXPECT_LE(drawn.Right, PreviewPage().r.Right);
}

// Printing selected rows or columns, a merged cell whose first row or
// column is left out prints its text once, from its first printed cell;
// that part of it was left blank.
TEST_F(GridPrinting, AMergedCellPrintsFromItsFirstSelectedRowOrColumn) {
  struct Case {
    const char* selected;
    bool rows, disjunct;
  };
  for (const Case m : {Case{"rows of a disjunct selection", true, true}, Case{"rows of a range", true, false},
                       Case{"columns of a disjunct selection", false, true}, Case{"columns of a range", false, false}}) {
    SCOPED_TRACE(m.selected);
    Fill(5, 5);
    grid->MouseActions()->SetDisjunctRowSelect(m.rows && m.disjunct);
    grid->MouseActions()->SetDisjunctColSelect(!m.rows && m.disjunct);
    grid->MergeCells(1, 1, m.rows ? 1 : 3, m.rows ? 3 : 1);
    for (int k : {2, 3}) m.rows ? grid->SetRowSelect(k, true) : grid->SetColSelect(k, true);
    grid->SetSelection(m.rows ? TGridRect{1, 2, 4, 3} : TGridRect{2, 1, 3, 4});
    PreviewPage page;
    if (m.rows) grid->PrintPreviewSelectedRows(&page.canvas, page.r);
    else grid->PrintPreviewSelectedCols(&page.canvas, page.r);
    EXPECT_EQ(std::count(page.texts.begin(), page.texts.end(), "c1r1"), 1);
    EXPECT_TRUE(page.Shows("c2r2"));
    EXPECT_FALSE(page.Shows(m.rows ? "c2r1" : "c1r2"));
    grid->SplitCells(1, 1);
    for (int k : {2, 3}) m.rows ? grid->SetRowSelect(k, false) : grid->SetColSelect(k, false);
  }
}

// A column left out of a print of selected columns takes no room: a
// merged cell over it ends where its last printed column does.
TEST_F(GridPrinting, AMergedCellEndsAtItsLastSelectedColumn) {
  Fill(5, 3);
  grid->MouseActions()->SetDisjunctColSelect(true);
  for (int c : {1, 3}) grid->SetColSelect(c, true);
  grid->MergeCells(1, 1, 3, 1);
  grid->SetAlignments(1, 1, taRightJustify);
  const TRect drawn = PreviewTextRect(*grid, "c1r1", &TVudUvizidIzed::PrintPreviewSelectedCols);
  const std::vector<int>& x = grid->Printing().PrintColPositions;
  EXPECT_GT(drawn.Right, x[3]);
  EXPECT_LT(drawn.Right, x[4]);
}

// A merged cell ends where its last printed row does: a row left out of
// a print of selected rows takes no room, and rows as high as on the
// screen add up as they are drawn.
TEST_F(GridPrinting, AMergedCellEndsAtItsLastPrintedRow) {
  Fill(4, 6);
  grid->MouseActions()->SetDisjunctRowSelect(true);
  for (int r : {1, 3}) grid->SetRowSelect(r, true);
  grid->SetSelection({1, 1, 3, 3});
  grid->MergeCells(1, 1, 1, 3);
  for (bool selectedOnly : {false, true})
    for (bool screenHeights : {false, true}) {
      SCOPED_TRACE(testing::Message() << "selected rows " << selectedOnly << ", screen heights " << screenHeights);
      grid->PrintSettings()->NoAutoSizeRow = screenHeights;
      PreviewPage page;
      std::map<std::string, TRect> drawn;
      page.canvas.OnCall = [&](const TCanvasCall& call) {
        if (!call.text.empty()) drawn[call.text] = {call.args[0], call.args[1], call.args[2], call.args[3]};
      };
      if (selectedOnly) grid->PrintPreviewSelectedRows(&page.canvas, page.r);
      else grid->PrintPreview(&page.canvas, page.r);
      ASSERT_TRUE(drawn.contains("c1r1") && drawn.contains("c2r3"));
      EXPECT_EQ(drawn["c1r1"].Bottom, drawn["c2r3"].Bottom);
    }
}

// Rows left out of a print of selected rows take no room: a page that
// the last printed row fills is the last page, as when the same rows are
// printed as a range.
TEST_F(GridPrinting, RowsLeftOutOfTheSelectionStartNoPage) {
  Fill(2, 60);
  grid->SetFixedRows(0);
  grid->SetFixedCols(0);
  PreviewPage page;
  for (int last = 1; last < 59; ++last) {
    grid->SetSelection({0, 0, 1, last});
    grid->PrintPreviewRect(&page.canvas, page.r, grid->Selection());
    const int pages = grid->Printing().PrintPageCount;
    grid->PrintPreviewSelectedRows(&page.canvas, page.r);
    EXPECT_EQ(grid->Printing().PrintPageCount, pages) << "rows up to " << last;
  }
}

// A merged cell's text spreads over its rows: none of them, the last one
// no more than the others, takes the height of the whole text.
TEST_F(GridPrinting, RowsOfAVerticallyMergedCellKeepTheHeightOfTheirOtherCells) {
  Fill(3, 6);
  grid->Props().Multilinecells = true;
  grid->MergeCells(1, 1, 1, 3);
  grid->SetCellEx(1, 1, "a\rb\rc\rd\re");
  std::map<int, int> heights;
  grid->OnPrintSetRowHeight = [&](TObject*, int row, int& height) { heights[row] = height; };
  PreviewPage page;
  grid->PrintPreview(&page.canvas, page.r);
  ASSERT_EQ(heights.size(), 6u);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(heights[row], heights[4]) << "row " << row;
}

}  // namespace
