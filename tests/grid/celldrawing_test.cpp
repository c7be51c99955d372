// The cell's look on screen: appearance queries, bands, colour events, the
// text kinds and the cell graphics, read back from the grid's pixels.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "gridscreen.h"
#include "framework/imglist.h"
#include "gridutil/zgutil.h"

namespace {

// Each drawing test starts from a grid made by MakeGrid(4, 8), with its options reset to just the
// vertical and horizontal grid lines.
class CellDrawing : public GridOnScreen {
 protected:
  void SetUp() override {
    MakeGrid(4, 8);
    grid->SetOptions(goVertLine | goHorzLine);
  }
};

TEST_F(CellDrawing, BandsColourRowsWithoutTheirOwnColour) {
  TBands& bands = *grid->Bands();
  bands.SetActive(true);
  bands.SetPrimaryColor(clYellow);
  bands.SetPrimaryLength(2);
  bands.SetSecondaryColor(clAqua);
  bands.SetSecondaryLength(1);
  grid->SetColors(2, 2, clLime);
  grid->Repaint();
  // The primary band is 2 rows of yellow and the secondary band is 1 row of aqua, which gives a
  // period of 3 counted from row 1. Rows 1 to 7 therefore go yellow, yellow, aqua, yellow, yellow,
  // aqua, yellow.
  const TColor expected[] = {clYellow, clYellow, clAqua, clYellow, clYellow, clAqua, clYellow};
  for (int row = 1; row < 8; ++row) EXPECT_EQ(Centre(3, row), expected[row - 1]) << "row " << row;
  EXPECT_EQ(Centre(2, 2), clLime) << "a cell's own colour wins over the band";
  EXPECT_EQ(Centre(0, 3), Centre(0, 1)) << "fixed cells are not banded";

  // With both lengths at 0 there is no band period, and row 3 must show the grid's own colour.
  bands.SetSecondaryLength(0);
  bands.SetPrimaryLength(0);
  grid->Repaint();
  EXPECT_EQ(Centre(3, 3), ColorToRGB(grid->Color())) << "a band period of 0 keeps the grid colour";
}

// The row indicator leaves out its bottom-left pixel's colour, not its
// top-left one's.
TEST_F(CellDrawing, TheRowIndicatorIsTransparentInItsBottomLeftColour) {
  grid->SetFixedCols(1);
  TBitmap indicator;
  indicator.SetSize(6, 6);
  indicator.Canvas()->Brush()->SetColor(clBlue);
  indicator.Canvas()->FillRect({0, 0, 6, 6});
  // Red marks the top-left pixel and lime the bottom-left one. Only lime must disappear, which
  // shows that the transparent colour comes from the bottom-left pixel.
  indicator.Canvas()->SetPixel(0, 0, clRed);
  indicator.Canvas()->SetPixel(0, 5, clLime);
  grid->SetRowIndicator(indicator);
  grid->SetRow(2);
  grid->Repaint();
  EXPECT_TRUE(Shows(0, 2, clBlue));
  EXPECT_TRUE(Shows(0, 2, clRed));
  EXPECT_FALSE(Shows(0, 2, clLime));
  // Row 1 is not the current row, so the indicator's blue must not appear in its fixed cell.
  EXPECT_FALSE(Shows(0, 1, clBlue)) << "only the current row shows it";
}

TEST_F(CellDrawing, TheColourEventGetsTheRowFirstAndHasTheLastWord) {
  std::vector<std::pair<int, int>> calls;
  grid->SetColors(3, 5, clLime);
  // The event's arguments come row first, then column, so (5,3) here is column 3, row 5, the lime
  // cell.
  grid->OnGetCellColor = [&](TObject*, int row, int col, TGridDrawState, TBrush* brush, TFont*) {
    calls.push_back({row, col});
    if (row == 5 && col == 3) brush->SetColor(clRed);
  };
  grid->Repaint();
  EXPECT_EQ(Centre(3, 5), clRed);
  // Cell (3,5) is asked for its colour twice in one paint, and because the red set by the event
  // wins, the event gets the last word over the stored lime.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(5, 3)), 2)
      << "asked by the cell's fill and again by its painter";
}

TEST_F(CellDrawing, ActiveRowColourMarksTheCurrentRowButNotTheCurrentCell) {
  grid->SetActiveRowColor(clYellow);
  grid->SetActiveRowShow(true);
  grid->SetCol(2);
  grid->SetRow(3);
  grid->Repaint();
  // The current cell is (2,3). Columns 1 and 3 of row 3 take the active row colour, the current
  // cell itself does not, and row 4 keeps the grid colour.
  EXPECT_EQ(Centre(1, 3), clYellow);
  EXPECT_EQ(Centre(3, 3), clYellow);
  const TRect cell = grid->CellRect(1, 3);
  // These pixels are sampled at the cell's left and top edges, so the active row fill must reach
  // the edges and not stop inside a margin.
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), cell.Left, cell.Top + 5), clYellow) << "up to the left edge";
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), cell.Left + 5, cell.Top), clYellow) << "up to the top edge";
  EXPECT_NE(Centre(2, 3), clYellow);
  EXPECT_EQ(Centre(1, 4), ColorToRGB(grid->Color()));
}

// A merged area is painted once, in the state of its base cell, whichever
// of its cells the repainted region meets.
TEST_F(CellDrawing, AMergedAreaIsPaintedInItsBaseCellsState) {
  // The form is shown and focus given, so the base cell's draw state can include gdFocused.
  form.Show();
  grid->SetFocus();
  harness::ProcessEvents();
  ASSERT_TRUE(grid->Focused());
  grid->MergeCells(1, 1, 2, 2);
  grid->SetCol(1);
  grid->SetRow(1);
  std::vector<TGridDrawState> states;
  grid->OnDrawCell = [&](TObject*, int col, int row, const TRect&, TGridDrawState state) {
    if (col == 1 && row == 1) states.push_back(state);
  };
  grid->Repaint();
  const TRect area = grid->CellRect(1, 1);
  // Only the bottom-right 5 by 5 pixels of the merged area are invalidated, which fall in its last
  // cell (2,2). The draw event must still be raised for the base cell (1,1).
  grid->InvalidateRect({area.Right - 5, area.Bottom - 5, area.Right, area.Bottom});
  grid->Repaint();
  // One state comes from the full repaint and one from the partial repaint. Equal states show that
  // the area was painted in the base cell's state both times.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(states[0] & gdFocused);
  EXPECT_EQ(states[1], states[0]) << "met at its last cell";
}

// The focus rectangle frames the current cell (a merged one whole) while
// the grid has the focus, except under row selection or HideFocusRect.
TEST_F(CellDrawing, TheFocusRectangleFramesTheCurrentCellOnlyWhereItShould) {
  form.Show();
  grid->MergeCells(1, 1, 2, 2);
  grid->SetCol(1);
  grid->SetRow(1);
  std::vector<std::vector<int>> frames;
  // Each canvas call is watched, and the arguments of every DrawFocusRect are recorded, so the
  // frames can be counted and their bounds compared.
  grid->Canvas()->OnCall = [&](const TCanvasCall& call) {
    if (call.name == "DrawFocusRect") frames.push_back(call.args);
  };
  // framesPainted forces a full repaint and returns how many focus frames it drew.
  auto framesPainted = [&] {
    frames.clear();
    grid->Invalidate();
    grid->Repaint();
    return frames.size();
  };
  EXPECT_EQ(framesPainted(), 0u) << "not focused";
  grid->SetFocus();
  harness::ProcessEvents();
  ASSERT_TRUE(grid->Focused());
  ASSERT_EQ(framesPainted(), 1u) << "one frame for the merged area";
  const TRect area = grid->CellRect(1, 1);
  // One frame spans the whole merged area, minus its right and bottom pixel.
  EXPECT_EQ(frames[0], (std::vector<int>{area.Left, area.Top, area.Right - 1, area.Bottom - 1}));
  grid->Props().HideFocusRect = true;
  EXPECT_EQ(framesPainted(), 0u) << "HideFocusRect";
  grid->Props().HideFocusRect = false;
  grid->SetOptions(grid->Options() | goRowSelect);
  EXPECT_EQ(framesPainted(), 0u) << "row selection";
  // The hook is removed so that later paints no longer write into this test's local vector.
  grid->Canvas()->OnCall = nullptr;
}

TEST_F(CellDrawing, AutoNumAlignRightAlignsNumbersUnlessTheCellSaysOtherwise) {
  grid->Props().AutoNumAlign = true;
  // With AutoNumAlign, "12.5" and "-3" read as numbers and go right. Text and the empty string
  // stay left.
  const std::pair<const char*, TAlignment> cases[] = {
      {"12.5", taRightJustify}, {"-3", taRightJustify}, {"abc", taLeftJustify}, {"", taLeftJustify}};
  for (auto [text, align] : cases) {
    grid->SetCellEx(1, 1, text);
    EXPECT_EQ(grid->GetCellAlignment(1, 1).HAlign, align) << text;
  }
  grid->SetCellEx(1, 1, "12");
  // An alignment stored for the cell beats AutoNumAlign, and the OnGetAlignment event then beats
  // the stored alignment.
  grid->SetAlignments(1, 1, taCenter);
  EXPECT_EQ(grid->GetCellAlignment(1, 1).HAlign, taCenter);
  grid->OnGetAlignment = [](TObject*, int, int, TAlignment& h, TVAlignment& v) {
    h = taLeftJustify;
    v = vtaBottom;
  };
  EXPECT_EQ(grid->GetCellAlignment(1, 1).HAlign, taLeftJustify);
  EXPECT_EQ(grid->GetCellAlignment(1, 1).VAlign, vtaBottom);
}

// The border pen is each side's until the application restyles one.
TEST_F(CellDrawing, EachUserBorderDrawsWithItsOwnPen) {
  grid->OnGetCellBorder = [](TObject*, int row, int col, TPen* pen, TCellBorders& borders) {
    // Only the cell at column 2, row 3 gets a black border on all four sides; every other cell
    // keeps its defaults.
    if (row != 3 || col != 2) return;
    pen->SetColor(clBlack);
    borders = cbLeft | cbTop | cbRight | cbBottom;
  };
  std::vector<std::pair<int, int>> asked;
  grid->OnGetCellBorderProp = [&](TObject*, int row, int col, TPen* left, TPen* top, TPen* right, TPen* bottom) {
    asked.push_back({row, col});
    if (row != 3 || col != 2) return;
    // Each side's pen starts as a copy of the border pen set in OnGetCellBorder, so top still
    // reads black here.
    EXPECT_EQ(top->Color(), clBlack) << "each pen starts as the border pen";
    left->SetColor(clRed);
    bottom->SetColor(clBlue);
    // Only the right pen's width is changed, so its colour must stay black and must not pick up
    // the left pen's red.
    right->SetWidth(1);
  };
  grid->Repaint();
  // The property event runs once for the cell in each paint, with its row given first.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), std::make_pair(3, 2)), 1) << "row first, once per paint";
  const TRect r = grid->CellRect(2, 3);
  const int midX = r.Left + r.Width() / 2, midY = r.Top + r.Height() / 2;
  // Which colours a line of pixels holds near one edge of the cell.
  auto colours = [&](int x0, int y0, int dx, int dy) {
    std::set<TColor> found;
    for (int i = 0; i < 4; ++i)
      found.insert(harness::PixelAt(grid->BackingImage(), x0 + i * dx, y0 + i * dy));
    return found;
  };
  // Four pixels are sampled inward from each edge, because the line may sit a pixel or two inside
  // the cell rectangle.
  EXPECT_TRUE(colours(r.Left, midY, 1, 0).count(clRed)) << "left";
  EXPECT_TRUE(colours(midX, r.Bottom - 1, 0, -1).count(clBlue)) << "bottom";
  EXPECT_TRUE(colours(r.Right - 1, midY, -1, 0).count(clBlack)) << "right keeps the border pen's colour";
  EXPECT_FALSE(colours(r.Right - 1, midY, -1, 0).count(clRed));
}

// Group headers are underlined and summaries ruled off above in the
// grouping's pens, which the application's border event starts from.
TEST_F(CellDrawing, GroupHeaderAndSummaryLinesSetTheBorderBeforeTheEvent) {
  // Column 2 holds A, A, B, so grouping on it gives an A group and a B group, each with a summary
  // row.
  const char* kinds[] = {"A", "A", "B"};
  for (int i = 0; i < 3; ++i) {
    grid->SetCellEx(1, i + 1, "x" + std::to_string(i));
    grid->SetCellEx(2, i + 1, kinds[i]);
  }
  TGrouping& grouping = *grid->Grouping();
  grouping.Summary = true;
  grouping.HeaderUnderline = true;
  grouping.HeaderLineColor = clRed;
  grouping.HeaderLineWidth = 3;
  grouping.SummaryLine = true;
  grouping.SummaryLineColor = clLime;
  grouping.SummaryLineWidth = 1;
  grid->Group(2);
  ASSERT_TRUE(grid->IsNode(1));
  // The summary row's number depends on how Group lays out the rows, so it is found by scanning
  // down from row 2.
  int summary = 2;
  while (summary < grid->RowCount() && !grid->IsSummary(summary)) ++summary;
  ASSERT_LT(summary, grid->RowCount());
  struct Seen { TCellBorders borders; TColor color; int width; };
  std::map<std::pair<int, int>, Seen> seen;
  // Records the borders and pen that each cell brings into the event, before the application
  // changes them.
  grid->OnGetCellBorder = [&](TObject*, int row, int col, TPen* pen, TCellBorders& borders) {
    seen[{col, row}] = {borders, pen->Color(), pen->Width()};
  };
  grid->Repaint();
  const struct { int col, row; TCellBorders borders; TColor color; int width; } cases[] = {
      {1, 1, cbBottom, clRed, 3}, {2, 1, cbBottom, clRed, 3}, {1, summary, cbTop, clLime, 1}};
  for (const auto& c : cases) {
    const Seen& s = seen[{c.col, c.row}];
    EXPECT_EQ(s.borders, c.borders) << c.col << "," << c.row;
    EXPECT_EQ(s.color, c.color) << c.col << "," << c.row;
    EXPECT_EQ(s.width, c.width) << c.col << "," << c.row;
  }
  // Column 0 of the header row and the plain row 2 must reach the event with no borders set.
  EXPECT_EQ(seen[std::make_pair(0, 1)].borders, 0u) << "the node column keeps no line";
  EXPECT_EQ(seen[std::make_pair(1, 2)].borders, 0u) << "a plain row keeps no line";
  const TRect header = grid->CellRect(1, 1);
  std::set<TColor> bottom;
  for (int y = header.Bottom - 4; y < header.Bottom; ++y)
    bottom.insert(harness::PixelAt(grid->BackingImage(), header.Left + header.Width() / 2, y));
  EXPECT_TRUE(bottom.count(clRed)) << "the underline is drawn";
}

TEST_F(CellDrawing, ZoomGrowsThePaintedText) {
  grid->SetCellEx(1, 1, "WWW");
  grid->Font()->SetName("DejaVu Sans");  // a face of every size
  grid->Repaint();
  const int plain = InkIn(1, 1);
  grid->Zoom(4);
  grid->Repaint();
  const int zoomed = InkIn(1, 1);
  // Zoom(4) must grow the ink by more than a quarter, and Zoom(-8) must take it below the unzoomed
  // amount.
  EXPECT_GT(zoomed, plain * 5 / 4);
  grid->Zoom(-8);
  grid->Repaint();
  EXPECT_LT(InkIn(1, 1), plain);
}

// A grid whose second column is filtered.
class FilteredGrid : public TVudUvizidIzed {
 public:
  using TVudUvizidIzed::TVudUvizidIzed;
  // Reports a filter on column 2 only, so column 3 serves as the header without a funnel.
  bool GetFilter(int col) override { return col == 2; }
};

// The filtered column's header shows the funnel at its right, and its
// text keeps clear of it.
TEST_F(CellDrawing, AFilteredColumnsHeaderShowsTheFunnelBesideItsText) {
  // The fixture's grid is replaced by a FilteredGrid, and the fixture's size is then given again.
  delete grid;
  grid = new FilteredGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(0, 0, 460, 360);
  grid->SetColCount(4);
  grid->SetRowCount(4);
  // Collects the 16-pixel strip at the right end of a header cell, where the funnel is drawn.
  auto strip = [&](int col) {
    const TRect r = grid->CellRect(col, 0);
    std::vector<TColor> pixels;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Right - 16; x < r.Right; ++x) pixels.push_back(harness::PixelAt(grid->BackingImage(), x, y));
    return pixels;
  };
  grid->Repaint();
  const std::vector<TColor> funnel = strip(2);
  EXPECT_NE(funnel, strip(3)) << "the funnel shows";
  EXPECT_EQ(std::count(funnel.begin(), funnel.end(), clGray) > 0, true);
  // Both headers get text far wider than the cell, aligned right, so unless the funnel's room is
  // kept clear the text would run into the strip.
  for (int col : {2, 3}) {
    grid->SetCellEx(col, 0, "WWWWWWWWWWWWWWWWWWWWWWWWWW");
    grid->SetAlignments(col, 0, taRightJustify);
  }
  grid->Repaint();
  // An unchanged strip in column 2 shows that the text stopped short of the funnel. The ink check
  // shows that the text is still drawn somewhere in the cell.
  EXPECT_EQ(strip(2), funnel) << "the text stops short of the funnel";
  EXPECT_GT(InkIn(grid->CellRect(2, 0)), 0);
}

TEST_F(CellDrawing, FormattedCellsUseTheFormatOfTheEventAndFallBackToTheText) {
  grid->SetCellEx(1, 1, "12");
  EXPECT_EQ(grid->GetFormattedCell(1, 1), "12") << "no event, no formatting";
  AnsiString format = "%.3f";
  grid->OnGetFloatFormat = [&](TObject*, int, int, bool&, AnsiString& f) { f = format; };
  EXPECT_EQ(grid->GetFormattedCell(1, 1), "12.000");
  // "%5d" pads 12 to five places, giving three spaces before "12".
  format = "%5d";
  EXPECT_EQ(grid->GetFormattedCell(1, 1), "   12");
  grid->SetCellEx(1, 1, "12.5");
  // "12.5" does not convert as an integer, so the text is shown unformatted. The same holds for
  // "abc" and for a number with spaces around it.
  EXPECT_EQ(grid->GetFormattedCell(1, 1), "12.5") << "the integer conversion fails: the text stays";
  grid->SetCellEx(1, 1, "abc");
  EXPECT_EQ(grid->GetFormattedCell(1, 1), "abc");
  format = "%.3f";
  grid->SetCellEx(1, 1, " 12 ");
  EXPECT_EQ(grid->GetFormattedCell(1, 1), " 12 ") << "spaces around a number: no number as it stands";
}

TEST_F(CellDrawing, GraphicDetailsByKind) {
  int w = -1, h = -1;
  bool text = false;
  TCellHAlign ha;
  TCellVAlign va;
  // A plain cell has no graphic, so the result is null and the text is drawn.
  EXPECT_EQ(grid->GetGraphicDetails(1, 1, w, h, text, ha, va), nullptr);
  EXPECT_TRUE(text);
  grid->AddCheckBox(1, 1, false, true);
  grid->GetGraphicDetails(1, 1, w, h, text, ha, va);
  // A data check box reports a width of 15 and takes the place of the text.
  EXPECT_EQ(w, 15);
  EXPECT_FALSE(text) << "a data check box replaces the text";
  grid->AddProgress(1, 1, clBlue, clWhite);
  grid->GetGraphicDetails(1, 1, w, h, text, ha, va);
  // A progress bar reports no fixed size: width and height add up to 0.
  EXPECT_EQ(w + h, 0);
  EXPECT_FALSE(text);
  grid->AddButton(1, 1, 33, 17, "B", haRight, vaCenter);
  grid->GetGraphicDetails(1, 1, w, h, text, ha, va);
  EXPECT_EQ(w, 33);
  EXPECT_EQ(h, 17);
  EXPECT_EQ(ha, haRight);
  EXPECT_EQ(va, vaCenter);
}

TEST_F(CellDrawing, RotatedTextSizeTurnsTheMeasuredBox) {
  grid->SetCellEx(1, 1, "rotated text");
  const TPoint flat = grid->GetCellTextSize(1, 1, false);
  grid->SetRotated(1, 1, 90);
  const TPoint turned = grid->GetCellTextSize(1, 1, false);
  const double a = M_PI / 2;
  // At 90 degrees the cosine is close to 0 and the sine is 1, so A and D truncate to 0, B becomes
  // flat.Y and C becomes flat.X. The turned box must be flat.Y + 12 wide and flat.X + 12 high, so
  // a line wider than it is tall becomes taller than it is wide.
  const int A = std::abs(static_cast<int>(std::cos(a) * flat.X)), B = std::abs(static_cast<int>(std::sin(a) * flat.Y));
  const int C = std::abs(static_cast<int>(std::sin(a) * flat.X)), D = std::abs(static_cast<int>(std::cos(a) * flat.Y));
  EXPECT_EQ(turned.X, std::abs(B - A) + 12);
  EXPECT_EQ(turned.Y, std::abs(D - C) + 12);
  EXPECT_GT(turned.Y, turned.X);
}

TEST_F(CellDrawing, LoadAndSaveCellPassThroughTheirEvents) {
  grid->OnLoadCell = [](TObject*, int, int, AnsiString& v) { v += "!"; };
  grid->LoadCell(1, 1, "in");
  EXPECT_EQ(grid->GetGridCell(1, 1), "in!");
  grid->AddCheckBox(2, 1, true, false);
  // The check box cell holds no text, yet it saves "Y" for its state.
  EXPECT_EQ(grid->SaveCell(2, 1), "Y") << "an empty check box cell saves its state";
  grid->SetCellEx(3, 1, "<b>bold</b>");
  EXPECT_EQ(grid->SaveCell(3, 1), "<b>bold</b>");
  // With SaveWithMarkup off, the tags are stripped; OnSaveCell then wraps whatever would be saved.
  grid->SaveWithMarkup = false;
  EXPECT_EQ(grid->SaveCell(3, 1), "bold");
  grid->OnSaveCell = [](TObject*, int, int, AnsiString& v) { v = "[" + v + "]"; };
  EXPECT_EQ(grid->SaveCell(3, 1), "[bold]");
}

TEST_F(CellDrawing, ABadProgressCellDrawsAnEmptyBarAndIsReportedOnce) {
  std::vector<AnsiString> problems;
  grid->OnCellDrawProblem = [&](TObject*, int col, int row, const AnsiString& problem) {
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    problems.push_back(problem);
  };
  grid->AddProgress(1, 1, clBlue, clWhite);
  grid->SetCellEx(1, 1, "half");
  grid->Repaint();
  // The cell is painted twice, but the problem is reported only once.
  grid->Repaint();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "Cell does not contain integer value");
  const TRect r = grid->CellRect(1, 1);
  // No blue at the centre: text that is not a number draws an empty bar.
  EXPECT_NE(harness::PixelAt(grid->BackingImage(), r.Left + r.Width() / 2, r.Top + r.Height() / 2), clBlue);

  grid->SetCellEx(1, 1, "100");
  grid->Repaint();
  // With "100" the fill reaches the pixel 6 in from the left edge.
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), r.Left + 6, r.Top + r.Height() / 2), clBlue) << "a full bar";
}

// Turned text lies in the cell by the cell's alignment, as printed.
TEST_F(CellDrawing, TurnedTextFollowsTheCellsAlignment) {
  grid->SetColWidths(1, 150);
  grid->SetRowHeights(1, 60);
  grid->AddRotated(1, 1, 90, "up");
  const TRect cell = grid->CellRect(1, 1);
  const int third = cell.Width() / 3;
  // Ink per third of the cell, across its width, inside its grid lines.
  auto inkByThird = [&] {
    grid->Repaint();
    const QImage& image = grid->BackingImage();
    // The ground colour is sampled just inside the bottom-left corner and is taken as background.
    // Any other pixel counts as ink.
    const TColor ground = harness::PixelAt(image, cell.Left + 3, cell.Bottom - 3);
    std::vector<int> ink(3, 0);
    for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y)
      for (int x = cell.Left + 1; x < cell.Right - 1; ++x)
        ink[std::min(2, (x - cell.Left) / third)] += harness::PixelAt(image, x, y) != ground;
    return ink;
  };
  grid->SetAlignments(1, 1, taLeftJustify);
  std::vector<int> ink = inkByThird();
  EXPECT_GT(ink[0], 0);
  // Left-aligned turned text must put all its ink in the left third, and right-aligned text all of
  // it in the right third.
  EXPECT_EQ(ink[1] + ink[2], 0);
  grid->SetAlignments(1, 1, taRightJustify);
  ink = inkByThird();
  EXPECT_GT(ink[2], 0);
  EXPECT_EQ(ink[0] + ink[1], 0);
}

// A range indicator's first colour paints values above zero, its second
// values below, each growing from the middle of the cell.
TEST_F(CellDrawing, RangeIndicatorsPaintPositiveValuesInTheirFirstColour) {
  grid->AddRangeIndicator(1, 1, 100, clLime, clRed, false);
  grid->SetCellEx(1, 1, "50");
  grid->Repaint();
  const TRect r = grid->CellRect(1, 1);
  const int middle = r.Top + r.Height() / 2, centre = r.Left + r.Width() / 2;
  // With a range of 100, the value 50 grows to the right from the middle, so just right of centre
  // is lime. The value -50 grows left and paints red.
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), centre + 4, middle), clLime);
  EXPECT_FALSE(Shows(1, 1, clRed));
  grid->SetCellEx(1, 1, "-50");
  grid->Repaint();
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), centre - 4, middle), clRed);
  EXPECT_FALSE(Shows(1, 1, clLime));
}

// A graphic before right-aligned text that has no room there keeps to what
// is left of the text instead of covering it.
TEST_F(CellDrawing, AGraphicBeforeTextWithoutRoomStaysLeftOfTheText) {
  grid->SetColWidths(1, 120);
  grid->SetRowHeights(1, 30);
  TBitmap red;
  red.SetSize(10, 10);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 10, 10});
  TPicture picture;
  picture.SetGraphic(&red);
  // The picture is placed before the text. With right alignment and "WWW", the text and the
  // picture must both fit in 120 pixels.
  grid->AddPicture(1, 1, &picture, false, Stretch, 0, haBeforeText, vaTop);
  grid->SetAlignments(1, 1, taRightJustify);
  grid->SetCellEx(1, 1, "WWW");
  grid->Repaint();
  const TRect r = grid->CellRect(1, 1);
  const int middle = r.Top + r.Height() / 2;
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), r.Left + 4, middle), clRed);
  // The picture stays at the left, and the text's end at the right is not covered.
  EXPECT_NE(harness::PixelAt(grid->BackingImage(), r.Right - 4, middle), clRed) << "the text's end shows";
  grid->SetAlignments(1, 1, taLeftJustify);
  grid->Repaint();
  // With left alignment the picture comes last and is drawn over the right end of the cell.
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), r.Right - 4, middle), clRed) << "before left-aligned text";
}

TEST_F(CellDrawing, MarkersOverProgressAndEmptyBitmapsDrawSafely) {
  // A progress bar with a 0 to 100 range and a format, a marker, an empty bitmap, a 45-degree turn
  // and a radio group without items are all drawn in one paint. The test passes if that paint
  // finishes.
  grid->AddProgressFormatted(1, 1, clBlue, clWhite, clBlack, clBlack, "%d%%", 0, 100);
  grid->SetCellEx(1, 1, "40");
  grid->AddMarker(1, 1, 0, 0);  // minimum and maximum become 0: a zero range
  TBitmap empty;
  grid->AddBitmap(2, 1, &empty, true, haLeft, vaTop);
  grid->SetRotated(3, 1, 45);
  grid->AddRadio(1, 2, 1, 0, nullptr);
  grid->Repaint();
  // The empty bitmap leaves no ink in its cell.
  EXPECT_EQ(InkIn(grid->CellRect(2, 1)), 0);
}

TEST_F(CellDrawing, GraphicsLeaveInkInTheirCells) {
  grid->SetColWidths(1, 90);
  grid->SetRowHeights(1, 40);
  grid->Repaint();
  const TRect cell = grid->CellRect(1, 1);
  const int blank = InkIn(cell);
  EXPECT_EQ(blank, 0);
  auto inkOf = [&](const std::function<void()>& add) {
    add();
    grid->Repaint();
    const int ink = InkIn(cell);
    // Each graphic and its text are removed again, so the next measurement starts from the blank
    // cell.
    grid->FreeCellGraphic(1, 1);
    grid->SetCellEx(1, 1, "");
    return ink;
  };
  EXPECT_GT(inkOf([&] { grid->AddCheckBox(1, 1, true, false); }), 0);
  EXPECT_GT(inkOf([&] { grid->AddButton(1, 1, 40, 18, "Go", haLeft, vaTop); }), 0);
  EXPECT_GT(inkOf([&] { grid->AddComment(1, 1, "note"); }), 0);
  EXPECT_GT(inkOf([&] { grid->AddProgressPie(1, 1, clRed, 60); }), 0);
  EXPECT_GT(inkOf([&] { grid->AddRotated(1, 1, 90, "up"); }), 0);
  TStringList items;
  items.Add("one");
  items.Add("two");
  EXPECT_GT(inkOf([&] { grid->AddRadio(1, 1, 0, 1, &items); }), 0);
  TBitmap bitmap;
  bitmap.SetSize(8, 8);
  bitmap.Canvas()->Brush()->SetColor(clRed);
  bitmap.Canvas()->FillRect({0, 0, 8, 8});
  EXPECT_GT(inkOf([&] { grid->AddBitmap(1, 1, &bitmap, false, haCenter, vaCenter); }), 0);
  // Rich text counts as well: "{\rtf1 {\b rich} text}" must leave ink in the cell.
  EXPECT_GT(inkOf([&] { grid->SetCellEx(1, 1, "{\\rtf1 {\\b rich} text}"); }), 0);
}

// The captions of a radio group shown selected take the selection's text
// colour, or keep the cell's font colour when the selection has none.
TEST_F(CellDrawing, RadioCaptionsOfASelectedCellTakeTheSelectionTextColour) {
  grid->SetColWidths(1, 120);
  grid->SetRowHeights(1, 40);
  grid->SetFontColors(1, 1, clRed);
  TStringList items;
  items.Add("WWWW");
  grid->AddRadio(1, 1, 0, 0, &items);
  grid->SetSelection({1, 1, 2, 2});
  // With lime as the selection text colour the captions are lime. With clNone they keep the cell's
  // red font colour.
  for (const TColor text : {clLime, clNone}) {
    grid->SetSelectionTextColor(text);
    grid->Repaint();
    EXPECT_TRUE(Shows(1, 1, text == clNone ? clRed : clLime)) << (text == clNone ? "none" : "lime");
  }
}

// A selection without colours shows the cell in its own, whether the
// cell lies in the selected range or was picked on its own.
TEST_F(CellDrawing, ASelectionWithoutColoursLeavesTheCellsOwn) {
  grid->SetColWidths(1, 120);
  grid->SetColors(1, 2, clYellow);
  grid->SetFontColors(1, 2, clRed);
  grid->SetCellEx(1, 2, "WWWW");
  grid->SetSelectionColor(clNone);
  grid->SetSelectionTextColor(clNone);
  TColor eventBrush = clNone;
  grid->OnDrawCell = [&](TObject*, int col, int row, const TRect&, TGridDrawState) {
    if (col == 1 && row == 2) eventBrush = grid->Canvas()->Brush()->Color();
  };
  for (const bool picked : {false, true}) {
    SCOPED_TRACE(picked ? "picked" : "in the range");
    // One pass picks the cell on its own with disjunct selection. The other selects a range
    // containing it.
    grid->MouseActions()->SetDisjunctCellSelect(picked);
    if (picked) grid->SetSelectedCells(1, 2, true);
    else grid->SetSelection({1, 2, 2, 3});
    grid->Repaint();
    EXPECT_EQ(Centre(1, 2), clYellow);
    EXPECT_TRUE(Shows(1, 2, clRed));
    // The cell keeps its yellow and red on screen, while the drawing event still sees clHighlight
    // in the brush.
    EXPECT_EQ(eventBrush, clHighlight) << "the drawing event sees the system's highlight";
  }
}

TEST_F(CellDrawing, ButtonsRememberWhereTheyWerePainted) {
  grid->SetColWidths(1, 90);
  grid->SetRowHeights(1, 40);
  grid->AddButton(1, 1, 30, 20, "Go", haRight, vaBottom);
  grid->Repaint();
  const TRect cell = grid->CellRect(1, 1), button = grid->ButtonRect(1, 1);
  EXPECT_EQ(button.Right - button.Left, 30);
  // The cell is 90 wide and the button 30, so a right-aligned button starts near 60, past
  // cell.Left + 40. In a 40-high cell, a 20-high button at the bottom starts past cell.Top + 10.
  EXPECT_GT(button.Left, cell.Left + 40) << "placed right";
  EXPECT_GT(button.Top, cell.Top + 10) << "placed at the bottom";
}

TEST_F(CellDrawing, DrawCellEventsGetTheCellRectangle) {
  TRect drawn{}, custom{};
  bool printing = true;
  grid->OnDrawCell = [&](TObject*, int col, int row, TRect r, TGridDrawState) {
    if (col == 2 && row == 3) drawn = r;
  };
  grid->OnCustomCellDraw = [&](TObject*, TCanvas*, int col, int row, TGridDrawState, TRect r, bool p) {
    if (col == 2 && row == 3) custom = r, printing = p;
  };
  grid->Repaint();
  EXPECT_FALSE(printing);
  // The draw event's rectangle is one pixel in from the custom draw rectangle at the left and top.
  // At the right it is in by the grid line width.
  EXPECT_EQ(drawn.Left, custom.Left + 1);
  EXPECT_EQ(drawn.Top, custom.Top + 1);
  EXPECT_EQ(drawn.Right, custom.Right - grid->GridLineWidth());
}

// A password cell shows as many password characters as its text has,
// whatever kind of text it holds, never the text itself.
TEST_F(CellDrawing, APasswordCellShowsOnlyItsPasswordCharacters) {
  grid->SetColWidths(1, 200);
  // Row 2 is a password row. Row 3 holds plain password characters, one for each character of the
  // stored string in row 2, so a matching image means row 2 shows exactly those characters.
  grid->OnIsPasswordCell = [](TObject*, int row, int, bool& password) { password = row == 2; };
  auto image = [&](int col, int row) {
    const TRect r = grid->CellRect(col, row);
    return grid->BackingImage().copy(r.Left, r.Top, r.Width(), r.Height());
  };
  grid->SetURLShow(true);
  const std::vector<AnsiString> texts = {"secret", "{\\rtf1 secret}", "<b>secret</b>", EncodeWideStr(u"secret"),
                                         "http://secret"};
  for (const AnsiString& text : texts) {
    SCOPED_TRACE(text);
    grid->SetCellEx(1, 2, text);
    grid->SetCellEx(1, 3, AnsiString(text.size(), grid->PasswordChar()));
    grid->Repaint();
    EXPECT_TRUE(image(1, 2) == image(1, 3));
  }
}

TEST_F(CellDrawing, MultilineCellsAreAMatterOfTheirOwnGrid) {
  TVudUvizidIzed other(&form);
  other.SetParent(&form);
  other.SetBounds(0, 0, 460, 360);
  other.SetOptions(goVertLine | goHorzLine);
  // Only the fixture's grid gets multi-line cells. The other grid is set up and filled the same
  // way, with word wrap off.
  grid->Props().Multilinecells = true;
  for (TVudUvizidIzed* g : {grid, &other}) {
    g->SetRowHeights(1, 60);
    g->SetColWidths(1, 80);
    g->SetWordWraps(1, 1, false);
    g->SetCellEx(1, 1, "first\r\nsecond\r\nthird");
    g->Repaint();
  }
  const TRect r = grid->CellRect(1, 1);
  // The lower half of the 60-pixel row, from 30 pixels down, is where the second and third lines
  // would appear.
  const TRect lower{r.Left, r.Top + 30, r.Right, r.Bottom};
  EXPECT_GT(InkIn(lower), 0) << "the grid with multi-line cells shows the later lines";
  const QImage& image = other.BackingImage();
  const TColor ground = harness::PixelAt(image, lower.Left + 2, lower.Top + 2);
  int ink = 0;
  for (int y = lower.Top + 1; y < lower.Bottom - 1; ++y)
    for (int x = lower.Left + 1; x < lower.Right - 1; ++x) ink += harness::PixelAt(image, x, y) != ground;
  EXPECT_EQ(ink, 0) << "the other grid keeps its single line";
}

}  // namespace

namespace {

TEST_F(CellDrawing, SizingLinesShowOnAnyColourAndVanishWhenDrawnAgain) {
  grid->Repaint();
  const QImage before = grid->BackingImage().copy();
  const TRect cell = grid->CellRect(2, 3);
  const int x = cell.Left + 10;
  // Drawing the same line twice must restore the image exactly, so the line is drawn reversibly
  // and shows on any colour.
  grid->DrawSizingLine(x);
  int changed = 0;
  for (int y = 0; y < before.height(); ++y)
    changed += harness::PixelAt(grid->BackingImage(), x, y) != harness::PixelAt(before, x, y);
  EXPECT_GT(changed, before.height() / 4) << "the line is visible on the white cells";
  grid->DrawSizingLine(x);
  EXPECT_EQ(grid->BackingImage(), before);
  // DrawSizingLineR is the row version and follows the same rule: drawing it twice restores the
  // image.
  grid->DrawSizingLineR(cell.Top + 5);
  EXPECT_NE(grid->BackingImage(), before);
  grid->DrawSizingLineR(cell.Top + 5);
  EXPECT_EQ(grid->BackingImage(), before);
}

// A cell's images repaint where the cell is now: rows inserted above it
// since the images were given moved it down.
TEST_F(CellDrawing, ACellsImagesRepaintWhereItsRowWent) {
  TImageList images(nullptr, 16, 16);
  TBitmap red;
  red.SetSize(16, 16);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 16, 16});
  // Red is masked with white as the transparent colour, so the red square itself is drawn.
  images.AddMasked(red, clWhite);
  grid->SetImages(&images);
  grid->AddMultiImage(1, 1, 0, haLeft, vaTop);
  // Inserting two rows at 1 moves the cell that got the image from row 1 to row 3.
  grid->InsertRows(1, 2);
  grid->Update();
  // Nothing has repainted row 3 yet. Adding an image to the cell's list must then repaint the cell
  // at row 3, where it is now.
  ASSERT_FALSE(Shows(1, 3, clRed));
  grid->GetCellImages(1, 3)->Add(0);
  grid->Update();
  EXPECT_TRUE(Shows(1, 3, clRed));
  // The grid is detached from the image list before the local list is destroyed.
  grid->SetImages(nullptr);
}

}  // namespace
