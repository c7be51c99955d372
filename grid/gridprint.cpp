/*
 * Lays out a rectangle of the grid's cells on printer pages or a preview canvas, in tenths of a
 * millimetre. The print and preview entry points first run a counting pass (prCalcPrint,
 * prCalcPreview) that only returns the page count, unless SkipPageCount is set, and then a drawing
 * pass (prPrint, prPreview). BuildPages runs one pass. It sets up the canvas, measures the page,
 * sizes and fits the columns, splits the columns into bands as wide as a page, and has PlaceRows
 * lay each band's rows down page by page with header, footer and borders. pass_ holds one pass's
 * state and is reset at every BuildPages. measures_ carries widths and row heights from the
 * counting pass to the drawing pass of the same call. The grid's handlers are called at fixed
 * points: print start, column width, row height, page start, new page, page done and cancel.
 */
#include "grid/gridprint.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/datetime.h"
#include "framework/printer.h"
#include "grid/duruzav.h"
#include "grid/gridprintsettings.h"
#include "gridutil/zgutil.h"

namespace {

// The positions are tested as ranges. The three top positions lie from ppTopLeft to ppTopCenter in
// the enum, and the three bottom ones from ppBottomLeft to ppBottomCenter.
bool IsTop(TPrintPosition p) { return p >= ppTopLeft && p <= ppTopCenter; }
bool IsBottom(TPrintPosition p) { return p >= ppBottomLeft && p <= ppBottomCenter; }

// The canvas's mapping mode, put back when the scope ends.
class TMapModeKeeper {
 public:
  // Saved at construction and put back in the destructor. An exception out of the layout therefore
  // still leaves the canvas in its former mode.
  explicit TMapModeKeeper(TCanvas* canvas) : canvas_(canvas), saved_(canvas->MapMode()) {}
  ~TMapModeKeeper() { canvas_->SetMapMode(saved_); }
  TMapModeKeeper(const TMapModeKeeper&) = delete;
  TMapModeKeeper& operator=(const TMapModeKeeper&) = delete;

 private:
  TCanvas* canvas_;
  int saved_;
};

// esExportStart on entry, esExportDone on the way out, also when a handler
// or the printer raises.
class TExportBracket {
 public:
  explicit TExportBracket(TVudUvizidIzed& grid) : grid_(grid) { grid_.ExportNotification(esExportStart, -1); }
  ~TExportBracket() { grid_.ExportNotification(esExportDone, -1); }
  TExportBracket(const TExportBracket&) = delete;
  TExportBracket& operator=(const TExportBracket&) = delete;

 private:
  TVudUvizidIzed& grid_;
};

// The height of a row: that of its tallest cell not spanning rows, else of
// its last cell.
class TallestCell {
 public:
  // last_ is overwritten by every cell, so Height falls back to the last cell only when every cell
  // spans rows. Heights 30 (spans), 50, 20 (spans) give 50. Heights 30 and 20, both spanning, give
  // 20.
  void Add(int height, bool spansRows) {
    last_ = height;
    if (!spansRows) highest_ = std::max(highest_, height);
  }
  int Height() const { return highest_ >= 0 ? highest_ : last_; }

 private:
  // -1 means no cell that doesn't span rows has been added yet.
  int highest_ = -1;
  int last_ = 0;
};

// The counting pass's measures serve the drawing pass of the same call,
// and no later one: the cells may change in between.
class TMeasuresKeeper {
 public:
  // kept stops BuildPages from clearing the measures between the two passes. The destructor clears
  // them, so the next call measures afresh.
  explicit TMeasuresKeeper(TPrintMeasures& measures) : measures_(measures) {
    measures_ = TPrintMeasures{};
    measures_.kept = true;
  }
  ~TMeasuresKeeper() { measures_ = TPrintMeasures{}; }
  TMeasuresKeeper(const TMeasuresKeeper&) = delete;
  TMeasuresKeeper& operator=(const TMeasuresKeeper&) = delete;

 private:
  TPrintMeasures& measures_;
};

}  // namespace

// ---- Entry points ----

void TGridPrint::PrivatePrintRect(const TGridRect& rect, bool selectedOnly) {
  // Declared first, so it is destroyed last: esExportDone follows everything else, the printer's
  // Abort included.
  const TExportBracket bracket(grid_);
  const TMeasuresKeeper measures(measures_);
  PrintRange = rect;
  TPrinter* printer = Printer();
  TPrintSettings& settings = *grid_.PrintSettings();
  // Set before the page size is read below, so that the size is that of the chosen orientation.
  if (!settings.UseDefaultOrientation) printer->SetOrientation(settings.Orientation == poLandscape ? 1 : 0);
  TCanvas* canvas = printer->Canvas();
  // Device pixels to tenths of a millimetre: 4960 pixels at 600 dpi give 4960 * 254 / 600 =
  // 2099.7, rounded to 2100.
  PrintPageRect = {0, 0, static_cast<int>(std::lround(printer->PageWidth() * 254.0 / canvas->DeviceCaps(LOGPIXELSX))),
                   static_cast<int>(std::lround(printer->PageHeight() * 254.0 / canvas->DeviceCaps(LOGPIXELSY)))};
  printer->SetTitle(settings.JobName);
  // The pages are counted before the job starts, so that a range with
  // nothing in it leaves neither a job nor a file behind.
  int pages = 1;
  {
    const TMapModeKeeper mapMode(canvas);
    // With SkipPageCount, pages stays 1 and the range 1..1 is offered to the handler.
    if (!SkipPageCount) pages = BuildPages(canvas, prCalcPrint, -1, selectedOnly);
  }
  FromPage = 1;
  ToPage = pages;
  PrintPageCount = pages;
  // The handler may change FromPage and ToPage, so they are checked only after it returns.
  // BuildPages returns 0 for a range outside the grid, which makes FromPage 1 lie past the end.
  if (grid_.OnPrintStart) grid_.OnPrintStart(&grid_, pages, FromPage, ToPage);
  // Without a count the last page is not known.
  const bool pastTheEnd = !SkipPageCount && FromPage > pages;
  if (FromPage <= 0 || ToPage <= 0 || ToPage < FromPage || pastTheEnd) {
    printer->EndDoc();
    return;
  }
  // From here on the count is the last page asked for, not the layout's total.
  PrintPageCount = ToPage;
  printer->BeginDoc();
  // On any exception the job is aborted before the exception goes on, so no half-written document
  // is ended as if complete.
  try {
    const TMapModeKeeper mapMode(canvas);
    // The counted total goes in as pass_.pages, for the page number's "of" part.
    BuildPages(canvas, prPrint, pages, selectedOnly);
  } catch (...) {
    printer->Abort();
    throw;
  }
  printer->EndDoc();
}

// The map mode is kept for the whole preview, both passes included.
void TGridPrint::PrivatePrintPreviewRect(TCanvas* canvas, const TRect& r, const TGridRect& rect, bool selectedOnly) {
  const TExportBracket bracket(grid_);
  const TMeasuresKeeper measures(measures_);
  PrintRange = rect;
  const TMapModeKeeper mapMode(canvas);
  PrintPageRect = r;
  int pages = 1;
  if (!SkipPageCount) {
    pages = BuildPages(canvas, prCalcPreview, -1, selectedOnly);
    PrintPageCount = pages;
  }
  // Set again because MeasurePageSize turns the preview's pixel rectangle into print units in
  // place. Without this, the drawing pass would convert values that are already converted.
  PrintPageRect = r;
  BuildPages(canvas, prPreview, pages, selectedOnly);
}

void TGridPrint::PrintPreviewSelection(TCanvas* canvas, const TRect& r) {
  PrivatePrintPreviewRect(canvas, r, grid_.Selection(), false);
}

// The whole grid, fixed rows and columns included.
TGridRect TGridPrint::All() const { return {0, 0, grid_.ColCount() - 1, grid_.RowCount() - 1}; }

// A single drawing pass with no counting pass and no TMeasuresKeeper, so BuildPages clears any
// kept measures first.
void TGridPrint::PrintDrawRect(TCanvas* canvas, const TRect& r, const TGridRect& rect) {
  PrintRange = rect;
  PrintPageRect = r;
  FromPage = ToPage = PrintPageCount = 1;
  const TMapModeKeeper mapMode(canvas);
  BuildPages(canvas, prPrint, 1, false);
}

// ---- The layout ----

int TGridPrint::MapFontHeight(int size) const {
  // Points to tenths of a millimetre at the current scale. 10 pt at scale 1 gives 10 * 254 / 72 =
  // 35.3, so -35. Under the usual font mapping, the negative sign asks for the character height.
  return -static_cast<int>(std::lround(size * 254 / 72.0 * ScaleFactor));
}

// The inverse without scale: 35 gives 35 * 72 / 254 = 9.9, rounded to 10.
int TGridPrint::MapFontSize(int height) { return static_cast<int>(std::lround(height * 72 / 254.0)); }

// Filters only in selected-only passes. Fixed rows are printed too when PrintFixedWithSelection is
// set. Disjunct row selection is looked up through RemapRowInv when it is persistent, else by the
// row itself.
bool TGridPrint::IsPrintRow(int row) const {
  if (!pass_.selectedOnly) return true;
  if (row < grid_.FixedRows() && grid_.PrintSettings()->PrintFixedWithSelection) return true;
  if (grid_.MouseActions()->DisjunctRowSelect()) {
    const bool persistent = grid_.MouseActions()->RowSelectPersistent;
    return grid_.GetRowSelect(persistent ? grid_.RemapRowInv(row) : row);
  }
  const TGridRect s = grid_.Selection();
  return row >= s.Top && row <= s.Bottom;
}

bool TGridPrint::IsPrintCol(int col) const {
  if (!pass_.selectedOnly) return true;
  if (col < grid_.FixedCols() && grid_.PrintSettings()->PrintFixedWithSelection) return true;
  if (grid_.MouseActions()->DisjunctColSelect()) return grid_.GetColSelect(col);
  const TGridRect s = grid_.Selection();
  return col >= s.Left && col <= s.Right;
}

// Pen for the borders, and the text heights of the header, footer and
// cell fonts; the canvas keeps the cell font.
void TGridPrint::SetUpCanvas() {
  TCanvas* canvas = pass_.canvas;
  TPrintSettings& settings = *grid_.PrintSettings();
  // In MM_LOMETRIC one unit is 0.1 mm and y grows upward. This is why rows are placed at negative
  // y and pass_.bottom is negative. The border pen is 1 mm wide for double borders and 0.2 mm
  // otherwise.
  canvas->SetMapMode(MM_LOMETRIC);
  ScaleFactor = 1.0;
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetStyle(settings.BorderStyle);
  canvas->Pen()->SetWidth(settings.Borders == pbDouble ? 10 : 2);
  MeasureBandTexts();
  SetScaledFont(canvas->Font(), *settings.Font());
  // One eighth of the cell font's text height. It serves as the padding in row heights and below
  // the last row.
  pass_.gap = canvas->TextHeight("gh") / 8;
}

// Header and footer texts are drawn at the pass's scale: their bands are
// as high as the texts then are.
void TGridPrint::MeasureBandTexts() {
  TCanvas* canvas = pass_.canvas;
  TPrintSettings& settings = *grid_.PrintSettings();
  // The canvas font is saved and put back because this runs both inside SetUpCanvas and again
  // after scaling, and the cell font must stay on the canvas.
  TFont kept;
  kept.Assign(*canvas->Font());
  ScaleFactor = pass_.scale;
  SetScaledFont(canvas->Font(), *settings.HeaderFont());
  pass_.headerTextHeight = canvas->TextHeight("gh");
  SetScaledFont(canvas->Font(), *settings.FooterFont());
  pass_.footerTextHeight = canvas->TextHeight("gh");
  ScaleFactor = 1.0;
  canvas->Font()->Assign(kept);
}

// prPrint takes the printer canvas's clip rectangle, whose bottom is already negative. prCalcPrint
// negates the positive page rectangle: {0,0,2100,2970} gives width 2100 and bottom -2970. The
// preview cases convert pixels: right 800 and bottom 1100 at 96 dpi become 2117 and -2910.
void TGridPrint::MeasurePageSize() {
  TCanvas* canvas = pass_.canvas;
  switch (pass_.method) {
    case prPrint: {
      const TRect clip = canvas->ClipRect();
      pass_.width = clip.Right - clip.Left;
      pass_.bottom = clip.Bottom;
      break;
    }
    case prCalcPrint:
      pass_.width = PrintPageRect.Right - PrintPageRect.Left;
      pass_.bottom = -PrintPageRect.Bottom - PrintPageRect.Top;
      break;
    default: {
      // Device pixels of the canvas to print units.
      const double x = 254.0 / std::max(1, canvas->DeviceCaps(LOGPIXELSX));
      const double y = 254.0 / std::max(1, canvas->DeviceCaps(LOGPIXELSY));
      const TRect& d = PrintPageRect;
      PrintPageRect = {static_cast<int>(std::lround(d.Left * x)), static_cast<int>(std::lround(-d.Top * y)),
                       static_cast<int>(std::lround(d.Right * x)), static_cast<int>(std::lround(-d.Bottom * y))};
      pass_.width = PrintPageRect.Right - PrintPageRect.Left;
      pass_.bottom = PrintPageRect.Bottom - PrintPageRect.Top;
      break;
    }
  }
  // The bounds keep MM_LOMETRIC's negative bottom.
  PrintPageBounds = {0, 0, pass_.width, pass_.bottom};
}

// Fills the repeated fixed columns left of the range and the range's own columns. Columns that are
// not printed stay at 0.
void TGridPrint::CalcPrintColWidths() {
  TPrintSettings& settings = *grid_.PrintSettings();
  const TGridRect& range = PrintRange;
  const int repeated = RepeatedColsLeftOfRange();
  auto each = [&](const auto& set) {
    for (int c = 0; c < repeated; ++c) set(c);
    for (int c = range.Left; c <= range.Right; ++c) set(c);
  };
  each([&](int c) { PrintColWidths[c] = 0; });
  if (settings.NoAutoSize) {
    each([&](int c) {
      if (IsPrintCol(c))
        PrintColWidths[c] = static_cast<int>(std::lround((grid_.ColWidths(c) - 4) * pass_.screenFactor));
    });
    return;
  }
  // The drawing pass reuses the counting pass's widths when they were kept.
  if (!measures_.columnsKnown) MeasureColumnsAndRows();
  each([&](int c) { PrintColWidths[c] = measures_.colWidths[c]; });
}

// Only fixed columns before the range's first column count. With 2 fixed columns and a range
// starting at column 1, the result is 1.
int TGridPrint::RepeatedColsLeftOfRange() const {
  return grid_.PrintSettings()->RepeatFixedCols ? std::min(grid_.FixedCols(), PrintRange.Left) : 0;
}

// FitToPage scales only range.Left..range.Right, so the repeated columns left of the range are
// scaled here by the same factor.
void TGridPrint::ScaleRepeatedColsLeftOfRange() {
  if (pass_.scale == 1.0) return;
  for (int c = 0; c < RepeatedColsLeftOfRange(); ++c)
    PrintColWidths[c] = static_cast<int>(PrintColWidths[c] * pass_.scale);
}

void TGridPrint::MeasureColumnsAndRows() {
  TPrintSettings& settings = *grid_.PrintSettings();
  const TGridRect& range = PrintRange;
  std::vector<int>& widths = measures_.colWidths;
  widths.assign(PrintColWidths.size(), 0);
  // The heights gathered here are taken at scale 1. KeepRowHeightsForScale at the pass's scale
  // discards them later if the page fit chose another scale.
  KeepRowHeightsForScale(1.0);
  // A row's height needs every cell of it measured, which the widths do
  // anyway; the application's say on a cell's size is asked at every
  // measuring, so with it nothing is kept.
  const bool rowsToo = !grid_.OnCustomCellSize && !settings.UseFixedWidth;
  const int repeated = RepeatedColsLeftOfRange();
  auto measureRow = [&](int r) {
    // The fixed columns left of the range print as wide as their cells,
    // but have no say in the row's height, which the range's cells make.
    for (int c = 0; c < repeated; ++c) {
      const int rc = grid_.RemapCol(c);
      if (grid_.IsXMergedCell(rc, r)) continue;
      // A fixed-width setting replaces the measured width of every cell.
      widths[c] = std::max(widths[c], settings.UseFixedWidth ? settings.FixedWidth : MeasurePrintCell(rc, r).X);
    }
    TallestCell tallest;
    for (int c = range.Left; c <= range.Right; ++c) {
      const int rc = grid_.RemapCol(c);
      const bool counts = IsPrintCol(c) && !grid_.IsXMergedCell(rc, r);
      if (!rowsToo) {
        if (counts)
          widths[c] = std::max(widths[c], settings.UseFixedWidth ? settings.FixedWidth : MeasurePrintCell(rc, r).X);
        continue;
      }
      const TPoint size = MeasureCellContent(rc, r, counts ? widths[c] : INT_MAX);
      if (counts) widths[c] = std::max(widths[c], size.X);
      tallest.Add(size.Y, grid_.IsYMergedCell(rc, r));
    }
    // Recorded for each row measured, the repeated fixed rows included.
    if (rowsToo) measures_.rowHeights[r] = tallest.Height();
  };
  if (settings.RepeatFixedRows)
    for (int r = 0; r < grid_.FixedRows(); ++r) measureRow(r);
  for (int r = range.Top; r <= range.Bottom; ++r) measureRow(r);
  // With a custom cell size handler nothing is marked known, and the drawing pass measures again.
  measures_.columnsKnown = !grid_.OnCustomCellSize;
}

void TGridPrint::KeepRowHeightsForScale(double scale) {
  // Enough slots for the fixed rows and every row up to the range's bottom. -1 marks a row not yet
  // measured.
  const size_t rows = static_cast<size_t>(std::max(PrintRange.Bottom + 1, grid_.FixedRows()));
  if (measures_.rowScale == scale && measures_.rowHeights.size() == rows) return;
  measures_.rowScale = scale;
  measures_.rowHeights.assign(rows, -1);
}

// The scale is the room left on the page over the printed widths. With width 2000, margins 100
// each and ten printed columns of 200 with spacing 30: total 2300, spacing 300, scale (2000 - 200
// - 300) / 2000 = 0.75. fpShrink keeps 0.75 and the columns become 150. fpGrow gives 1.0.
void TGridPrint::FitToPage() {
  TPrintSettings& settings = *grid_.PrintSettings();
  const TGridRect& range = PrintRange;
  // Only the printed columns take room on the page, their spacing too: with
  // selected columns only, counting the spacing of the columns left out
  // scaled the printed ones past the page's edge.
  int total = 0;
  int spacingTotal = 0;
  for (int c = range.Left; c <= range.Right; ++c)
    if (IsPrintCol(c)) {
      total += PrintColWidths[c] + pass_.spacing;
      spacingTotal += pass_.spacing;
    }
  double scale = 1.0;
  // With no printed width, the scale stays 1.
  if (total - spacingTotal > 0)
    scale = static_cast<double>(pass_.width - settings.RightSize - settings.LeftSize - spacingTotal) /
            (total - spacingTotal);
  switch (settings.FitToPage) {
    case fpShrink: scale = std::min(scale, 1.0); break;
    case fpGrow: scale = std::max(scale, 1.0); break;
    case fpCustom:
      // The handler may change the scale, which it receives by reference, or refuse it through
      // allow.
      if (scale != 1.0 && grid_.OnFitToPage) {
        bool allow = true;
        grid_.OnFitToPage(&grid_, scale, allow);
        if (!allow) scale = 1.0;
      }
      break;
    default: break;
  }
  // A page too narrow for even the spacing leaves nothing to scale to.
  if (scale <= 0) scale = 1.0;
  pass_.scale = scale;
  if (scale == 1.0) return;
  for (int c = range.Left; c <= range.Right; ++c)
    PrintColWidths[c] = static_cast<int>(PrintColWidths[c] * scale);
}

// The order matters: screen heights win over a fixed height, and both skip the handler. Only the
// last row asked is cached. PlaceRows asks for the next row's height to test the fit and then
// prints that row, so the handler runs once for both.
int TGridPrint::GetPrintRowHeight(int row) {
  TPrintSettings& settings = *grid_.PrintSettings();
  if (settings.NoAutoSizeRow) return ScreenRowHeight(row);
  if (settings.UseFixedHeight) return settings.FixedHeight;
  if (pass_.cachedRow == row) return pass_.cachedHeight;
  int height = MeasureRowHeight(row);
  if (grid_.OnPrintSetRowHeight) grid_.OnPrintSetRowHeight(&grid_, row, height);
  pass_.cachedRow = row;
  pass_.cachedHeight = height;
  return height;
}

int TGridPrint::ScreenRowHeight(int row) const {
  // 24 pixels at 96 dpi give 63.5, rounded to 64, less 4, so 60.
  return static_cast<int>(std::lround(grid_.RowHeights(row) * pass_.screenFactor)) - 4;
}

int TGridPrint::MeasureRowHeight(int row) {
  std::vector<int>& kept = measures_.rowHeights;
  // Heights are kept only without a custom cell size handler and only at the scale they were taken
  // at.
  const bool keep = !grid_.OnCustomCellSize && measures_.rowScale == pass_.scale && row >= 0 &&
                    static_cast<size_t>(row) < kept.size();
  if (keep && kept[row] >= 0) return kept[row];
  TallestCell tallest;
  for (int c = PrintRange.Left; c <= PrintRange.Right; ++c) {
    // Set before every cell, at the pass's scale.
    ScaleFactor = pass_.scale;
    const int rc = grid_.RemapCol(c);
    tallest.Add(MeasurePrintCellHeight(rc, row), grid_.IsYMergedCell(rc, row));
  }
  if (keep) kept[row] = tallest.Height();
  return tallest.Height();
}

// The height rows row..row+rows take with the grid's own row heights.
int TGridPrint::RowSpan(int row, int rows) const {
  // Covers rows+1 rows from row. Rows after the first are skipped when not on the page, and the
  // count stops at the grid's last row.
  int height = 0;
  for (int r = row; r <= row + rows && r < grid_.RowCount(); ++r) {
    if (r > row && !IsRowOnPage(r)) continue;
    height += RowPageHeight(ScreenRowHeight(r));
  }
  return height;
}

int TGridPrint::RowPageHeight(int h) const {
  // Padding above and below, an eighth more for the text, and the row spacing. h 60, gap 5,
  // spacing 0 give 10 + 60 + 7 = 77.
  return 2 * pass_.gap + h + h / 8 + grid_.PrintSettings()->RowSpacing;
}

int TGridPrint::PrintedRowsOf(int row, int rows) const {
  // The first row always counts, whether on the page or not.
  int printed = 1;
  for (int r = row + 1; r <= row + rows; ++r)
    if (IsRowOnPage(r)) ++printed;
  return printed;
}

AnsiString TGridPrint::PrintPageNumberText() const {
  const TPrintSettings& settings = *grid_.PrintSettings();
  // Split bands number as page-in-band and band: the second page of the third band is "2-3".
  if (pass_.split) return IntToStr(pass_.pageInBand + 1) + "-" + IntToStr(pass_.band);
  // The total appears only when it is known. The counting pass runs with pages -1. pageCounter 0,
  // offsets 0, pages 5 and separator "/" give "1/5".
  if (!settings.PageNumSep.empty() && pass_.pages > 1)
    return IntToStr(pass_.pageCounter + 1 + settings.PageNumberOffset) + settings.PageNumSep +
           IntToStr(pass_.pages + settings.MaxPagesOffset);
  return IntToStr(pass_.pageCounter + 1 + settings.PageNumberOffset);
}

void TGridPrint::BandHeights() {
  TPrintSettings& settings = *grid_.PrintSettings();
  // Title lines past the first add height only to the band that holds the title.
  const int extraTitleLines = settings.TitleLines()->Count() > 0 ? settings.TitleLines()->Count() - 1 : 0;
  const TPrintPosition items[] = {settings.Time, settings.Date, settings.PageNr, settings.Title};
  if (std::any_of(std::begin(items), std::end(items), IsTop)) {
    // Gap 5, text 40 and HeaderSize 100 give 145. Two extra title lines make it 225.
    pass_.headerHeight = pass_.gap + pass_.headerTextHeight + settings.HeaderSize;
    if (IsTop(settings.Title)) pass_.headerHeight += extraTitleLines * pass_.headerTextHeight;
  } else {
    pass_.headerHeight = settings.HeaderSize;
  }
  if (std::any_of(std::begin(items), std::end(items), IsBottom)) {
    // A footer with items reserves two gaps and two text heights. Without items it reserves one of
    // each.
    pass_.footerHeight = 2 * (pass_.gap + pass_.footerTextHeight) + settings.FooterSize;
    if (IsBottom(settings.Title)) pass_.footerHeight += extraTitleLines * pass_.footerTextHeight;
  } else {
    pass_.footerHeight = pass_.gap + pass_.footerTextHeight + settings.FooterSize;
  }
}

void TGridPrint::PrintHeaderFooter() {
  // Counting passes set only the scale, so the band texts are measured at it, and draw nothing.
  ScaleFactor = pass_.scale;
  if (!Drawing() || !PageInRange(pass_.pageCounter + 1)) return;
  TPrintSettings& settings = *grid_.PrintSettings();
  TCanvas* canvas = pass_.canvas;
  // Top left, top right, top centre, bottom left, bottom right, bottom centre.
  AnsiString texts[6];
  auto put = [&](TPrintPosition position, const AnsiString& item) {
    if (position == ppNone) return;
    // position - 1 indexes texts, so the six positions follow ppNone in the order listed above.
    // Left texts grow leftward and the others rightward, each joined with a space.
    AnsiString& text = texts[position - 1];
    const bool left = position == ppTopLeft || position == ppBottomLeft;
    text = left ? item + " " + text : text + " " + item;
  };
  // One clock reading serves both time and date, so they agree.
  const TDateTime now = Now();
  put(settings.Time, FormatDateTime("hh:nn", now));
  put(settings.Date, FormatDateTime(settings.DateFormat, now));
  put(settings.PageNr, settings.PagePrefix + " " + PrintPageNumberText() + " " + settings.PageSuffix);
  TStringList& lines = *settings.TitleLines();
  AnsiString joined;
  for (int i = 0; i < lines.Count(); ++i) joined += lines.Strings(i);
  // A markup title is drawn whole by DrawMarkupText, not as plain lines in the band.
  const bool markupTitle = settings.TitleText.empty() && TextType(joined, grid_.Props().EnableHTML) == ttHTML;
  AnsiString title = settings.TitleText;
  if (title.empty() && !markupTitle && lines.Count() > 0) title = lines.Strings(0);
  if (!title.empty()) put(settings.Title, title);

  TFont savedFont;
  savedFont.Assign(*canvas->Font());
  const TColor savedBrush = canvas->Brush()->Color();
  const TBrushStyle savedStyle = canvas->Brush()->Style();
  canvas->Brush()->SetStyle(bsClear);
  const int w = pass_.width;
  // The further title lines below the first, at the title's alignment.
  auto titleLines = [&](int x0, int y, bool right, bool centre) {
    for (int i = 1; i < lines.Count(); ++i) {
      // y grows upward, so each further line goes one text height lower.
      y -= canvas->TextHeight("gh");
      const int tw = canvas->TextWidth(lines.Strings(i));
      canvas->TextOut(right ? w - tw - 20 - settings.RightSize : centre ? (w - tw) / 2 : x0, y, lines.Strings(i));
    }
  };
  auto band = [&](const AnsiString* three, int y, bool titleHere) {
    canvas->TextOut(settings.LeftSize, y, three[0]);
    canvas->TextOut(w - canvas->TextWidth(three[1]) - 20 - settings.RightSize, y, three[1]);
    canvas->TextOut((w - canvas->TextWidth(three[2])) / 2, y, three[2]);
    if (!titleHere || lines.Count() < 2 || markupTitle) return;
    // 0 is left, 1 right and 2 centre, for top and bottom positions alike.
    const int at = (settings.Title - 1) % 3;
    titleLines(settings.LeftSize, y, at == 1, at == 2);
  };
  SetScaledFont(canvas->Font(), *settings.HeaderFont());
  // The header's texts stand HeaderSize units below the page's top.
  band(texts, -settings.HeaderSize, IsTop(settings.Title));
  SetScaledFont(canvas->Font(), *settings.FooterFont());
  // The further lines of a footer title go below its first: the footer
  // starts higher by them, so that they end where a one-line footer does
  // and not past the paper's edge.
  const int footerTitleLines = IsBottom(settings.Title) ? std::max(lines.Count() - 1, 0) : 0;
  const int footerRaise = footerTitleLines * canvas->TextHeight("gh");
  // pass_.bottom is negative. Bottom -2900, text 40, gap 5 and FooterSize 50 give -2805. Two extra
  // title lines of 40 raise it to -2725.
  const int footerTop = pass_.bottom + pass_.footerTextHeight + pass_.gap + settings.FooterSize + footerRaise;
  band(texts + 3, footerTop, IsBottom(settings.Title));
  if (markupTitle && settings.Title != ppNone) {
    const bool top = IsTop(settings.Title);
    SetScaledFont(canvas->Font(), top ? *settings.HeaderFont() : *settings.FooterFont());
    // Each in its band, down from where the band's texts stand.
    const TRect r = top ? TRect{settings.LeftSize, -settings.HeaderSize, w, -pass_.headerHeight}
                        : TRect{settings.LeftSize, footerTop, w, pass_.bottom};
    // Markup is drawn in device units on a rectangle converted by ToDevice, and the print mapping
    // is restored right after.
    canvas->SetMapMode(MM_TEXT);
    grid_.DrawMarkupText(canvas, joined, ToDevice(r), true, {pass_.resolution, true});
    canvas->SetMapMode(MM_LOMETRIC);
  }

  canvas->Font()->Assign(savedFont);
  canvas->Brush()->SetColor(savedBrush);
  canvas->Brush()->SetStyle(savedStyle);
}

void TGridPrint::FinishPrintPage(int firstCol, int lastCol, int y) {
  if (!Drawing() || !PageInRange(pass_.pageCounter + 1)) return;
  const TPrintSettings& settings = *grid_.PrintSettings();
  TCanvas* canvas = pass_.canvas;
  const std::vector<int>& pos = PrintColPositions;
  // With repeated columns the frame starts at the first repeated column, else at the band's first
  // column.
  const int x0 = pass_.repeatCols ? pos[0] : pos[firstCol];
  const int right = pos[lastCol + 1];
  const int top = -pass_.headerHeight - settings.TitleSpacing;
  // The frame closes half a gap below the last row drawn.
  const int bottom = y + pass_.gap / 2;
  const TPrintBorders b = settings.Borders;
  if (b == pbAround || b == pbAroundVertical || b == pbAroundHorizontal)
    canvas->Polyline({{x0, top}, {right, top}, {right, bottom}, {x0, bottom}, {x0, top}});
  if (b == pbDouble || b == pbHorizontal || b == pbAroundHorizontal) {
    canvas->MoveTo(x0, bottom);
    canvas->LineTo(right, bottom);
  }
  if (b == pbDouble || b == pbVertical || b == pbAroundVertical)
    for (int f = 0; f < RepeatedCols(); ++f) {
      canvas->MoveTo(pos[f], top);
      canvas->LineTo(pos[f], bottom);
    }
}

void TGridPrint::StartPrintPage(bool announce) {
  // pageCounter is zero-based and is raised only after this call, so page is the new page's
  // number.
  const int page = pass_.pageCounter + 2;
  if (!PageInRange(page)) return;
  // The first page drawn is the document's first page.
  if (pass_.method == prPrint && pass_.pageCounter + 1 >= FromPage) pass_.canvas->NewPage();
  // Set again for the new page.
  pass_.canvas->SetMapMode(MM_LOMETRIC);
  if (announce && Drawing() && grid_.OnPrintPage) grid_.OnPrintPage(&grid_, pass_.canvas, page, pass_.width, pass_.bottom);
}

void TGridPrint::ExportRow(int row) {
  const TGridRect& range = PrintRange;
  // The whole grid means a range reaching from at most the first scrolling row to at least the
  // last row before the fixed footers.
  const bool wholeGrid =
      range.Top <= grid_.FixedRows() && range.Bottom >= grid_.RowCount() - 1 - grid_.Props().FixedFooters;
  grid_.ExportNotification(wholeGrid ? esExportNewRow : esExportSelRow, row);
}

int TGridPrint::PrintBandRow(int y, int row) {
  int height = 0;
  // Repeated fixed columns print in the same row, and the row takes the taller of the two heights.
  if (pass_.repeatCols) height = PrintRow(y, 0, RepeatedCols() - 1, row);
  return std::max(height, PrintRow(y, PrintFirstCol, PrintLastCol, row));
}

// Columns bandStart..c that fit on the page (at least two but for the
// last one) and their positions; returns c.
int TGridPrint::PlaceBandColumns(int bandStart) {
  const TPrintSettings& settings = *grid_.PrintSettings();
  const TGridRect& range = PrintRange;
  const int fixedCols = grid_.FixedCols();
  std::vector<int>& pos = PrintColPositions;
  const std::vector<int>& width = PrintColWidths;
  const int s = pass_.spacing;
  pass_.repeatCols = bandStart > range.Left && fixedCols > 0 && settings.RepeatFixedCols;
  PrintFirstCol = bandStart;
  const int repeated = RepeatedCols();
  // A column left out of the print takes no room on the page, its spacing
  // neither: the fit to the page counted it so, and the positions place it so.
  auto room = [&](int k) { return IsPrintCol(k) ? width[k] + s : 0; };
  int fixedWidth = 0;
  if (pass_.repeatCols)
    for (int k = 0; k < repeated; ++k) fixedWidth += room(k);

  const int limit = pass_.width - settings.RightSize;
  int x = fixedWidth;
  int c = bandStart;
  // Adds columns until one passes the limit, then takes it back. Limit 1900, columns of 500 and
  // spacing 30: x runs 530, 1060, 1590 and 2120, and the 2120 step is undone. The band holds three
  // columns, 1590 wide.
  while (x <= limit && c <= range.Right) {
    x += room(c);
    if (x <= limit) ++c;
  }
  if (x > limit) {
    x -= room(c);
    --c;
  }
  if (c <= bandStart) c = bandStart + 1;
  if (c > range.Right) c = range.Right;
  PrintBandWidth = x;
  // A band that ends before the range's last column switches page numbers to the page-band form.
  if (c < range.Right) pass_.split = true;

  const int startX = settings.Centered ? 0 : settings.LeftSize;
  // When bandStart is 0, pos[0] and pos[bandStart] are the same slot.
  pos[bandStart] = pos[0] = startX;
  for (int k = bandStart; k <= c; ++k) pos[k + 1] = pos[k] + room(k);
  if (pass_.repeatCols)
    for (int k = 0; k + 1 < repeated; ++k) pos[k + 1] = pos[k] + room(k);
  if (settings.Centered && x < pass_.width) {
    // Centring shares the room left: a page 2100 wide and a band 1590 wide shift everything by
    // 255.
    const int shift = (pass_.width - x) / 2;
    for (int k = bandStart; k <= c + 1; ++k) pos[k] += shift;
    if (pass_.repeatCols)
      for (int k = 0; k < repeated; ++k) pos[k] += shift;
  }
  // The band's columns move right past the repeated columns, which keep the positions from pos[0]
  // on.
  for (int k = bandStart; k <= c + 1; ++k) pos[k] += fixedWidth;
  PrintLastCol = c;
  return c;
}

// The rows of the current band, page by page.
void TGridPrint::PlaceRows() {
  const TPrintSettings& settings = *grid_.PrintSettings();
  const TGridRect& range = PrintRange;
  const int fixedRows = grid_.FixedRows();
  int row = range.Top;
  int rowsOnPage = 0;
  int y = 0;
  // Announces the band's first page. Later pages are announced by StartPrintPage(true).
  if (Drawing() && grid_.OnPrintPage) grid_.OnPrintPage(&grid_, pass_.canvas, pass_.pageCounter + 1, pass_.width, pass_.bottom);
  while (row <= range.Bottom && !pass_.cancel) {
    ExportRow(row);
    if (rowsOnPage == 0) {
      y = -pass_.headerHeight;
      PrintHeaderFooter();
      y -= settings.TitleSpacing;
      pass_.pageFirstRow = row;
      // Fixed rows are repeated on every page after the first. On the first page they are repeated
      // only when the range starts at or below them. With 2 fixed rows and the range starting at
      // row 1, the first page prints rows 1 on as they are. The repeated rows count once toward
      // rowsOnPage.
      pass_.repeatRows =
          row > 0 && (pass_.pageCounter > 0 || fixedRows <= range.Top) && settings.RepeatFixedRows && fixedRows > 0;
      if (pass_.repeatRows) {
        for (int f = 0; f < RepeatedRows(); ++f) y -= PrintBandRow(y, f);
        ++rowsOnPage;
      }
    }
    if (IsPrintRow(row)) y -= PrintBandRow(y, row);
    ++row;
    ++rowsOnPage;
    bool newPage = false;
    // The handler is asked about a break before row, which now is the next row.
    if (grid_.OnPrintNewPage) grid_.OnPrintNewPage(&grid_, row, newPage);
    // A break asked for after the last row has no row to go before: it
    // would leave a blank page.
    newPage = newPage && row <= range.Bottom;
    // Rows left out of the print take no room: the next printed row decides,
    // with all the height it takes, lest its gaps and spacing reach into the
    // footer.
    const int next = NextPrintRow(row);
    // Both sides are negative. y -2700 and a next row of 77 give -2777, which fits above -2805
    // (bottom -2900 plus footer 95).
    const bool full =
        next <= range.Bottom && y - RowPageHeight(GetPrintRowHeight(next)) < pass_.bottom + pass_.footerHeight;
    // The page-done and cancel handlers run only in drawing passes. The cancel handler may set
    // pass_.cancel, which ends the row loop.
    if (Drawing() && (full || row > range.Bottom || newPage)) {
      if (grid_.OnPrintPageDone)
        grid_.OnPrintPageDone(&grid_, pass_.canvas, row, y, pass_.pageCounter + 1, pass_.width, pass_.bottom);
      if (grid_.OnPrintCancel) grid_.OnPrintCancel(&grid_, pass_.pageCounter + 1, pass_.cancel);
    }
    // A cancelled layout starts no further page (it would stay blank).
    if ((full || newPage) && !pass_.cancel) {
      FinishPrintPage(PrintFirstCol, PrintLastCol, y);
      rowsOnPage = 0;
      StartPrintPage(true);
      if (SkipPageCount && FromPage < pass_.pageCounter) row = range.Bottom + 1;
      ++pass_.pageCounter;
      ++pass_.pageInBand;
      BandHeights();
    }
  }
  // A page just begun has nothing on it to finish.
  if (rowsOnPage > 0) FinishPrintPage(PrintFirstCol, PrintLastCol, y);
}

int TGridPrint::RepeatedCols() const {
  return pass_.repeatCols ? std::min(grid_.FixedCols(), PrintFirstCol) : 0;
}

int TGridPrint::RepeatedRows() const {
  return pass_.repeatRows ? std::min(grid_.FixedRows(), pass_.pageFirstRow) : 0;
}

int TGridPrint::NextPrintRow(int row) const {
  while (row <= PrintRange.Bottom && !IsPrintRow(row)) ++row;
  return row;
}

void TGridPrint::ShareColumnsWithGrid() {
  // The grid's arrays hold kPrintColumns entries, so no more than that are copied.
  const int count = std::min<int>(TVudUvizidIzed::kPrintColumns, static_cast<int>(PrintColWidths.size()));
  for (int c = 0; c < count; ++c) {
    grid_.printColWidths_[c] = PrintColWidths[c];
    grid_.printColOffsets_[c] = PrintColPositions[c];
  }
}

int TGridPrint::BuildPages(TCanvas* canvas, TPrintMethod method, int pages, bool selectedOnly) {
  pass_ = Pass{};
  pass_.canvas = canvas;
  pass_.method = method;
  pass_.pages = pages;
  pass_.selectedOnly = selectedOnly;
  if (!measures_.kept) measures_ = TPrintMeasures{};
  const TPrintSettings& settings = *grid_.PrintSettings();
  const TGridRect& range = PrintRange;
  // A range outside the grid gives 0 pages before the canvas is touched.
  if (range.Left > range.Right || range.Top > range.Bottom || range.Left < 0 || range.Top < 0 ||
      range.Right >= grid_.ColCount() || range.Bottom >= grid_.RowCount())
    return 0;
  TFont savedFont;
  savedFont.Assign(*canvas->Font());
  TPen savedPen;
  savedPen.Assign(*canvas->Pen());
  SetUpCanvas();
  MeasurePageSize();
  const int gridDpi = grid_.Canvas()->DeviceCaps(LOGPIXELSX);
  // 96 dpi stands in when the grid's canvas reports none. resolution is the printer's dpi over the
  // screen's: 600 over 96 is 6.25.
  const int screenDpi = gridDpi > 0 ? gridDpi : 96;
  pass_.screenFactor = 254.0 / screenDpi;
  pass_.resolution = static_cast<double>(canvas->DeviceCaps(LOGPIXELSX)) / screenDpi;
  // Columns are ColumnSpacing plus 2 mm apart, and touch with fixed widths.
  pass_.spacing = settings.UseFixedWidth ? 0 : settings.ColumnSpacing + 20;
  // One slot beyond the last column, and one more position for its right edge.
  const int columns = std::max(grid_.ColCount(), range.Right + 1) + 1;
  PrintColWidths.assign(columns, 0);
  PrintColPositions.assign(columns + 1, 0);
  CalcPrintColWidths();
  if (settings.FitToPage != fpNever) FitToPage();
  // Header and footer are drawn at the pass's scale, so their heights are taken again at it.
  if (pass_.scale != 1.0) MeasureBandTexts();
  ScaleRepeatedColsLeftOfRange();
  KeepRowHeightsForScale(pass_.scale);
  if (grid_.OnPrintSetColumnWidth)
    for (int c = range.Left; c <= range.Right; ++c) grid_.OnPrintSetColumnWidth(&grid_, c, PrintColWidths[c]);

  int bandStart = range.Left;
  while (bandStart <= range.Right && !pass_.cancel) {
    ++pass_.band;
    pass_.pageInBand = 0;
    const int last = PlaceBandColumns(bandStart);
    BandHeights();
    PlaceRows();
    bandStart = last + 1;
    // The next band's first page starts unannounced, since PlaceRows announces it.
    if (bandStart <= range.Right && !pass_.cancel) StartPrintPage(false);
    // Counts the band's last page, so the return value is the number of pages laid out.
    ++pass_.pageCounter;
  }
  ShareColumnsWithGrid();
  ScaleFactor = 1.0;
  canvas->Font()->Assign(savedFont);
  canvas->Pen()->Assign(savedPen);
  return pass_.pageCounter;
}

// ---- The grid's entry points ----

TGridPrint& TVudUvizidIzed::Printing() {
  // Made on first use and reused by every later call.
  if (!print_) print_ = std::make_shared<TGridPrint>(*this);
  return *print_;
}

void TVudUvizidIzed::Print() { Printing().PrivatePrintRect(Printing().All(), false); }
void TVudUvizidIzed::PrintRect(const TGridRect& rect) { Printing().PrivatePrintRect(rect, false); }
void TVudUvizidIzed::PrintSelection() { Printing().PrivatePrintRect(Selection(), false); }
// The selected-only rows and columns calls are the same. IsPrintRow and IsPrintCol each filter by
// their own selection.
void TVudUvizidIzed::PrintSelectedRows() { Printing().PrivatePrintRect(Printing().All(), true); }
void TVudUvizidIzed::PrintSelectedCols() { Printing().PrivatePrintRect(Printing().All(), true); }

void TVudUvizidIzed::PrintPreview(TCanvas* canvas, const TRect& r) {
  Printing().PrivatePrintPreviewRect(canvas, r, Printing().All(), false);
}

void TVudUvizidIzed::PrintPreviewRect(TCanvas* canvas, const TRect& r, const TGridRect& rect) {
  Printing().PrivatePrintPreviewRect(canvas, r, rect, false);
}

void TVudUvizidIzed::PrintPreviewSelection(TCanvas* canvas, const TRect& r) {
  Printing().PrintPreviewSelection(canvas, r);
}

void TVudUvizidIzed::PrintPreviewSelectedRows(TCanvas* canvas, const TRect& r) {
  Printing().PrintPreviewSelectedRows(canvas, r);
}

void TVudUvizidIzed::PrintPreviewSelectedCols(TCanvas* canvas, const TRect& r) {
  Printing().PrintPreviewSelectedCols(canvas, r);
}

void TVudUvizidIzed::PrintDraw(TCanvas* canvas, const TRect& r) { Printing().PrintDraw(canvas, r); }

void TVudUvizidIzed::PrintDrawRect(TCanvas* canvas, const TRect& r, const TGridRect& rect) {
  Printing().PrintDrawRect(canvas, r, rect);
}

void TVudUvizidIzed::SetPreviewPage(int page) { Printing().SetPreviewPage(page); }

void TVudUvizidIzed::SavePrintSettings(const AnsiString& fileName, const AnsiString& section) {
  TIniFile store(fileName);
  TPrintSettingsStore(printSettings_).Save(store, section);
}

void TVudUvizidIzed::LoadPrintSettings(const AnsiString& fileName, const AnsiString& section) {
  // One reading of the file gives every value: no value comes from another
  // version of the file, and a file that is there but cannot be read, which
  // holds settings the defaults would overwrite, changes none.
  const TIniFileContents store{TIniFile(fileName)};
  TPrintSettingsStore(printSettings_).Load(store, section);
}

int TVudUvizidIzed::MapFontHeight(int size) { return Printing().MapFontHeight(size); }

int TVudUvizidIzed::MapFontSize(int height) { return TGridPrint::MapFontSize(height); }

void TVudUvizidIzed::CalcTextPos(TRect& r, int angle, const AnsiString& text, TAlignment hAlign, TVAlignment vAlign) {
  Printing().CalcTextPos(r, angle, text, hAlign, vAlign);
}
