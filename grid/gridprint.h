#pragma once
// Printing and preview of the grid: the page layout engine (column widths
// at print scale, fit to page, column bands, page breaks, repeated fixed
// rows and columns, headers and footers), the print rendering of cells
// and the print, preview and draw entry points.
//
// Layout works in print units of 0.1 mm with y growing upward (the canvas
// in MM_LOMETRIC): x from the page's left edge, y 0 at its top edge, so
// everything on a page has a negative y. Cells are drawn by the grid's own
// cell painters in device pixels at the print scale.
#include <functional>
#include <vector>

#include "framework/canvas.h"
#include "framework/grids.h"
#include "grid/duruzav.h"

enum TPrintMethod { prPreview, prPrint, prCalcPrint, prCalcPreview };

// What the cells of a print range need, measured once for both passes of a
// print or preview: the drawing pass lays out the cells the counting pass
// has just measured. Sizes are the cells' own, before the fit to the page
// and before the handlers' say.
struct TPrintMeasures {
  bool kept = false;  // an entry point holds them from one pass to the next
  bool columnsKnown = false;
  std::vector<int> colWidths;  // per column index
  double rowScale = 1.0;       // the scale rowHeights were measured at
  std::vector<int> rowHeights;  // per row, -1 until measured
};

// Moves r's left and top to where text rotated by `angle` degrees starts so
// that the text, whose rotated extents are a = |cos x h|, b = |sin x w|,
// c = |sin x h| and d = |cos x w|, lies aligned in r.
void PlaceRotatedText(TRect& r, TAlignment hAlign, TVAlignment vAlign, int a, int b, int c, int d, int angle);

class TGridPrint {
 public:
  explicit TGridPrint(TVudUvizidIzed& grid) : grid_(grid) {}

  // ---- Entry points ----
  // On Printer(): counts the pages, asks OnPrintStart for the range, then
  // prints it. An empty range (FromPage or ToPage 0, ToPage below
  // FromPage, FromPage past the last page) starts no job at all.
  void PrivatePrintRect(const TGridRect& rect, bool selectedOnly);
  // The pages FromPage..ToPage of the layout on a page of r's size, drawn
  // at the canvas origin; PrintPageCount tells how many pages there are.
  void PrivatePrintPreviewRect(TCanvas* canvas, const TRect& r, const TGridRect& rect, bool selectedOnly);
  void PrintPreviewSelection(TCanvas* canvas, const TRect& r);
  void PrintPreviewSelectedRows(TCanvas* canvas, const TRect& r) { PrivatePrintPreviewRect(canvas, r, All(), true); }
  void PrintPreviewSelectedCols(TCanvas* canvas, const TRect& r) { PrivatePrintPreviewRect(canvas, r, All(), true); }
  // The range as page 1 of r's size, without export notifications.
  void PrintDrawRect(TCanvas* canvas, const TRect& r, const TGridRect& rect);
  void PrintDraw(TCanvas* canvas, const TRect& r) { PrintDrawRect(canvas, r, All()); }
  // Every cell, fixed ones included.
  TGridRect All() const;
  void SetPreviewPage(int page) { FromPage = ToPage = page; }

  // Lays the range PrintRange out; draws with the drawing passes. Returns
  // the number of pages laid out.
  int BuildPages(TCanvas* canvas, TPrintMethod method, int pages, bool selectedOnly);

  // Print units of a point size at ScaleFactor (negative: character height),
  // and back.
  int MapFontHeight(int size) const;
  static int MapFontSize(int height);
  // PlaceRotatedText for `text` in the grid's font on its canvas (device
  // pixels), within r less 2 on every side.
  void CalcTextPos(TRect& r, int angle, const AnsiString& text, TAlignment hAlign, TVAlignment vAlign);
  // What cell (real col, row) needs in print units at ScaleFactor.
  TPoint MeasurePrintCell(int col, int row);
  // The whole bitmap stretched into r on the canvas, copied (the first
  // form) or combined with what the canvas holds by rop.
  static void StretchPrintBitmap(TCanvas* canvas, const TRect& r, TBitmap* bitmap);
  static void StretchPrintBitmapRop(TCanvas* canvas, const TRect& r, TBitmap* bitmap, TCopyMode rop);

  // ---- Print state ----
  TGridRect PrintRange;
  TRect PrintPageRect;
  double ScaleFactor = 1.0;
  TRect PrintPageBounds;
  int PrintBandWidth = 0;
  int PrintFirstCol = 0;
  int PrintLastCol = 0;
  int FromPage = 1;
  int ToPage = 1;
  int PrintPageCount = 0;
  bool SkipPageCount = false;
  // Print width (without spacing) and left edge on the page of each column.
  std::vector<int> PrintColWidths;
  std::vector<int> PrintColPositions;

 private:
  // The working values of one BuildPages call.
  struct Pass {
    TCanvas* canvas = nullptr;
    TPrintMethod method = prPrint;
    int pages = -1;
    bool selectedOnly = false;
    int width = 0;    // W
    int bottom = 0;   // B, negative
    int spacing = 0;  // S
    double scale = 1.0;
    // Print units per screen pixel, and the canvas's pixels per screen pixel.
    double screenFactor = 1.0;
    double resolution = 1.0;
    int pageCounter = 0;
    int band = 0;
    int pageInBand = 0;
    bool split = false;
    bool repeatCols = false;
    bool repeatRows = false;  // the fixed rows head the current page
    int pageFirstRow = 0;     // the first body row of the current page
    int headerHeight = 0;  // Hh
    int footerHeight = 0;  // Hf
    int gap = 0;           // G
    int headerTextHeight = 0;
    int footerTextHeight = 0;
    bool cancel = false;
    int cachedRow = -1;
    int cachedHeight = 0;
  };

  bool Drawing() const { return pass_.method == prPreview || pass_.method == prPrint; }
  bool PageInRange(int page) const { return page >= FromPage && page <= ToPage; }
  bool IsPrintRow(int row) const;
  bool IsPrintCol(int col) const;
  void SetUpCanvas();
  void MeasureBandTexts();
  void MeasurePageSize();
  void CalcPrintColWidths();
  void FitToPage();
  // The fixed columns left of the range that later bands repeat: their
  // widths are not the range's, and the fit's scale reaches them here.
  int RepeatedColsLeftOfRange() const;
  void ScaleRepeatedColsLeftOfRange();
  int GetPrintRowHeight(int row);
  // The height row's cells need at the pass's scale, before OnPrintSetRowHeight.
  int MeasureRowHeight(int row);
  // Widths of the printed columns and, as they come with them, the rows'
  // heights at scale 1.0.
  void MeasureColumnsAndRows();
  // Kept row heights hold for one scale only.
  void KeepRowHeightsForScale(double scale);
  // The row's screen height in print units, less the gap.
  int ScreenRowHeight(int row) const;
  // The height on the page of a row whose cells need h: its gaps and the
  // row spacing included.
  int RowPageHeight(int h) const;
  // Height on the page of row and the `rows` rows below it, each drawn as
  // high as on the screen; the second counts them. Rows left out of the
  // print take no room.
  int RowSpan(int row, int rows) const;
  int PrintedRowsOf(int row, int rows) const;
  AnsiString PrintPageNumberText() const;
  void BandHeights();
  void PrintHeaderFooter();
  void FinishPrintPage(int firstCol, int lastCol, int y);
  // announce: OnPrintPage for the new page (a band's first page tells it itself).
  void StartPrintPage(bool announce);
  int PlaceBandColumns(int bandStart);
  void PlaceRows();
  // How many fixed columns the current band repeats: those left of it, as a
  // band that starts among them prints the rest itself.
  int RepeatedCols() const;
  // How many fixed rows head the current page: those above its first row,
  // as a page that starts among them prints the rest itself.
  int RepeatedRows() const;
  // The first row from row on that is printed; past the range when none is.
  int NextPrintRow(int row) const;
  // Draws the row's repeated fixed columns, then the band; the height taken.
  int PrintBandRow(int y, int row);
  void ExportRow(int row);
  void ShareColumnsWithGrid();

  // ---- Cells (gridprintcell.cpp) ----
  int PrintRow(int y, int firstCol, int lastCol, int row);
  // rowHeight: the printed height of the cell's first row, which the
  // application's own drawing of the cell gets.
  void PrintCell(int c, int row, const TRect& cell, int rowHeight);
  void PrintCellGraphic(TVudUvizidIzed::CellPaint& paint);
  void PrintCheckBox(TVudUvizidIzed::CellPaint& paint);
  // draw paints `screen` pixels on a bitmap in the cell's colour, which is
  // stretched into place.
  void StretchScreenDrawing(const TVudUvizidIzed::CellPaint& paint, const TRect& place, TSize screen,
                            const std::function<void(TCanvas*)>& draw);
  // Whether the shown cell is where its merged area is drawn from on this
  // page: the area's own opening cell, or, when a page break cut the area
  // from its opening cell, the area's first cell on this page.
  bool OpensAreaOnPage(int c, int row, int firstCol) const;
  // Whether the row is drawn on the current page when it comes: the
  // repeated fixed rows always are.
  bool IsRowOnPage(int row) const;
  // cut: the cell continues on the next page, so it has no bottom line here.
  void PrintCellBorders(int c, int row, TRect cell, bool cut, bool opens);
  // Canvas font at a point size times the scale: rounded, or cut down to a
  // whole point for mark-up, which is laid out in the font's points.
  void SetScaledFont(TFont* font, const TFont& source, bool markup = false) const;
  TRect ToDevice(const TRect& r) const;
  TPoint MeasureMarkup(const AnsiString& text, int col);
  // What the cell's content needs, before the application's say. A width
  // up to knownWidth is of no interest: upright text that cannot be wider
  // is not shaped, and the width found may then fall short (knownWidth
  // INT_MAX: a row's height needs no width at all).
  TPoint MeasureCellContent(int col, int row, int knownWidth = -1);
  // The height cell (real col, row) needs in print units at ScaleFactor.
  int MeasurePrintCellHeight(int col, int row);

  TVudUvizidIzed& grid_;
  Pass pass_;
  TPrintMeasures measures_;
};
