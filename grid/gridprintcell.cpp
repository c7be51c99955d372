// Print rendering of cells: their size in print units and the drawing of
// one row of them. The cell look is the grid's own: its painters draw the
// background, the text in every kind and the graphic into the cell's
// rectangle in device pixels, with the fonts at the print scale.
#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/codec.h"
#include "grid/cellgraphic.h"
#include "grid/duruzav_cellpaint.h"
#include "grid/gridprint.h"
#include "grid/richtext.h"
#include "gridutil/zgutil.h"

namespace {

// Brush, font and pen of a canvas, put back when the scope ends.
class TCanvasToolsKeeper {
 public:
  explicit TCanvasToolsKeeper(TCanvas* canvas) : canvas_(canvas) {
    brush_.Assign(*canvas->Brush());
    font_.Assign(*canvas->Font());
    pen_.Assign(*canvas->Pen());
  }
  ~TCanvasToolsKeeper() {
    canvas_->Brush()->Assign(brush_);
    canvas_->Font()->Assign(font_);
    canvas_->Pen()->Assign(pen_);
  }
  TCanvasToolsKeeper(const TCanvasToolsKeeper&) = delete;
  TCanvasToolsKeeper& operator=(const TCanvasToolsKeeper&) = delete;

 private:
  TCanvas* canvas_;
  TBrush brush_;
  TFont font_;
  TPen pen_;
};

int Rounded(double v) { return static_cast<int>(std::lround(v)); }

// Where a graphic of w x h goes in the cell r (device pixels); `gap` keeps
// a left-placed graphic off the cell's edge.
TRect PlacePrintGraphic(const TRect& r, int w, int h, TCellHAlign hAlign, TCellVAlign vAlign, int gap) {
  TRect place = Bounds(r.Left + gap, r.Top, w, h);
  switch (hAlign) {
    case haRight:
    case haAfterText: place.Left = r.Right - w; break;
    case haCenter: place.Left = r.Left + (r.Right - r.Left - w) / 2; break;
    case haFull: place.Left = r.Left; w = r.Right - r.Left; break;
    default: break;
  }
  switch (vAlign) {
    case vaBottom:
    case vaUnderText: place.Top = r.Bottom - h; break;
    case vaCenter: place.Top = r.Top + (r.Bottom - r.Top - h) / 2; break;
    case vaFull: h = r.Bottom - r.Top; break;
    default: break;
  }
  place.Right = place.Left + w;
  place.Bottom = place.Top + h;
  return place;
}

}  // namespace

void PlaceRotatedText(TRect& r, TAlignment hAlign, TVAlignment vAlign, int a, int b, int c, int d, int angle) {
  const int quadrant = angle <= 90 ? 1 : angle <= 180 ? 2 : angle < 271 ? 3 : 4;
  const int l = r.Left, t = r.Top, right = r.Right, bottom = r.Bottom;
  // The vertical centre's common part.
  const int half = (t - bottom + a + b) / 2;
  switch (quadrant) {
    case 1:
      r.Left = hAlign == taRightJustify ? right - d - c : hAlign == taCenter ? l + (right - l - c - d) / 2 : l;
      r.Top = vAlign == vtaBottom ? bottom - a : vAlign == vtaCenter ? t - half + b : t + b;
      break;
    case 2:
      r.Left = hAlign == taRightJustify ? right - c : hAlign == taCenter ? right - (right - l + c - d) / 2 : l + d;
      r.Top = vAlign == vtaBottom ? bottom : vAlign == vtaCenter ? t - half + b + a : t + b + a;
      break;
    case 3:
      r.Left = hAlign == taRightJustify ? right : hAlign == taCenter ? right - (right - l - c - d) / 2 : l + c + d;
      r.Top = vAlign == vtaBottom ? bottom - b : vAlign == vtaCenter ? t - half + a : t + a;
      break;
    default:
      r.Left = hAlign == taRightJustify ? right - d : hAlign == taCenter ? l + (right - l + c - d) / 2 : l + c;
      r.Top = vAlign == vtaBottom ? bottom - a - b : vAlign == vtaCenter ? t - half : t;
      break;
  }
}

void TGridPrint::CalcTextPos(TRect& r, int angle, const AnsiString& text, TAlignment hAlign, TVAlignment vAlign) {
  TCanvas* canvas = grid_.Canvas();
  canvas->Font()->Assign(*grid_.Font());
  const TSize size = canvas->TextExtent(text);
  InflateRect(r, -2, -2);
  const double x = angle * M_PI / 180.0;
  auto part = [](double v) { return static_cast<int>(std::lround(std::abs(v))); };
  PlaceRotatedText(r, hAlign, vAlign, part(std::cos(x) * size.cy), part(std::sin(x) * size.cx),
                   part(std::sin(x) * size.cy), part(std::cos(x) * size.cx), angle);
}

void TGridPrint::StretchPrintBitmap(TCanvas* canvas, const TRect& r, TBitmap* bitmap) {
  StretchPrintBitmapRop(canvas, r, bitmap, cmSrcCopy);
}

void TGridPrint::StretchPrintBitmapRop(TCanvas* canvas, const TRect& r, TBitmap* bitmap, TCopyMode rop) {
  if (!canvas || !bitmap || bitmap->Empty()) return;
  const TCopyMode saved = canvas->CopyMode();
  canvas->SetCopyMode(rop);
  canvas->CopyRect(r, bitmap->Canvas(), {0, 0, bitmap->Width(), bitmap->Height()});
  canvas->SetCopyMode(saved);
}

void TGridPrint::SetScaledFont(TFont* font, const TFont& source, bool markup) const {
  font->Assign(source);
  if (ScaleFactor == 1.0) return;
  const double size = source.Size() * ScaleFactor;
  font->SetSize(std::max(1, markup ? static_cast<int>(size) : Rounded(size)));
}

TRect TGridPrint::ToDevice(const TRect& r) const {
  const double x = pass_.canvas->DeviceCaps(LOGPIXELSX) / 254.0;
  const double y = pass_.canvas->DeviceCaps(LOGPIXELSY) / 254.0;
  return {Rounded(r.Left * x), Rounded(-r.Top * y), Rounded(r.Right * x), Rounded(-r.Bottom * y)};
}

// Mark-up is laid out by the mark-up engine in device pixels.
TPoint TGridPrint::MeasureMarkup(const AnsiString& text, int col) {
  TCanvas* canvas = pass_.canvas;
  const int dpi = std::max(1, canvas->DeviceCaps(LOGPIXELSX));
  const int right = grid_.PrintSettings()->NoAutoSize
                        ? Rounded((grid_.GetAllColWidths(col) + 12) * pass_.screenFactor * dpi / 254.0)
                        : 0xFFFF;
  canvas->SetMapMode(MM_TEXT);
  const TSize size = grid_.DrawMarkupText(canvas, text, {0, 0, right, 0xFFFF}, false);
  canvas->SetMapMode(MM_LOMETRIC);
  return {Rounded(size.cx * 254.0 / dpi), Rounded(size.cy * 254.0 / std::max(1, canvas->DeviceCaps(LOGPIXELSY)))};
}

TPoint TGridPrint::MeasurePrintCell(int col, int row) {
  TPoint size = MeasureCellContent(col, row);
  if (grid_.OnCustomCellSize) grid_.OnCustomCellSize(&grid_, pass_.canvas, col, row, size, true);
  return size;
}

// The application's say on a cell's size may read its width: only without
// it is the width left out.
int TGridPrint::MeasurePrintCellHeight(int col, int row) {
  return grid_.OnCustomCellSize ? MeasurePrintCell(col, row).Y : MeasureCellContent(col, row, INT_MAX).Y;
}

TPoint TGridPrint::MeasureCellContent(int col, int row, int knownWidth) {
  TCanvas* canvas = pass_.canvas;
  const TPrintSettings& settings = *grid_.PrintSettings();
  const TVudUvizidIzed::Settings& look = grid_.Props();
  AnsiString text = grid_.HasDataCell(col, row) ? AnsiString() : grid_.GetCellEx(col, row);
  TTextType kind = TextType(text, look.EnableHTML);
  if (kind == ttFormula) {
    text = grid_.CalcCell(col, row);
    kind = TextType(text, look.EnableHTML);
  }
  const TCanvasToolsKeeper tools(canvas);
  TGridDrawState state = 0;
  TColor colorTo = clNone;
  TFont font;
  TAlignment hAlign = taLeftJustify;
  TVAlignment vAlign = vtaTop;
  bool wordWrap = false;
  grid_.GetVisualProperties(col, row, state, true, false, false, canvas->Brush(), colorTo, &font, hAlign, vAlign,
                            wordWrap);
  SetScaledFont(canvas->Font(), font, kind == ttHTML);
  if (kind == ttHTML) return MeasureMarkup(text, col);
  if (kind == ttRTF) text = RichTextToPlainText(text);
  if (kind == ttUnicode) text = WideToUtf8(DecodeWideStr(text));

  TPoint graphic{0, 0};
  if (settings.PrintGraphics) {
    const TPoint g = grid_.GetPrintGraphicSize(col, row, grid_.GetAllColWidths(col), grid_.RowHeights(row), 1.0);
    graphic = {Rounded(g.X * pass_.screenFactor), Rounded(g.Y * pass_.screenFactor)};
  }
  if (text.empty()) text.push_back(' ');
  int angle = 0;
  const bool rotated = grid_.IsRotated(col, row, angle);
  TPoint size{0, 0};
  if (!grid_.WordWrap() || !settings.NoAutoSize || rotated) {
    int lines = 0;
    std::string_view rest = text;
    const bool stripURLs = look.URLShow && !look.URLFull;
    AnsiString stripped;
    do {
      std::string_view line = TakeNextLine(rest, look.Multilinecells);
      if (stripURLs) {
        stripped = line;
        StripURLProtocol(stripped);
        line = stripped;
      }
      const bool wanted = rotated || knownWidth < 0 ||
                          (knownWidth < INT_MAX && canvas->TextWidthBound(line) > knownWidth - graphic.X);
      if (wanted) size.X = std::max(size.X, canvas->TextWidth(line) + graphic.X);
      ++lines;
    } while (!rest.empty() && lines < 10000);
    size.Y = canvas->TextHeight("gh") * lines;
  } else {
    const int c = grid_.RemapColInv(col);
    const bool spans = grid_.CellExt(col, row).X > 0;
    TRect r{0, 0, spans || c < 0 || c >= static_cast<int>(PrintColWidths.size()) ? 0xFFFF : PrintColWidths[c], -50};
    const int height = canvas->DrawText(text, r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    size = {r.Right - r.Left, height};
  }
  if (rotated) {
    const double a = angle * M_PI / 180.0;
    const int w = size.X, h = size.Y;
    size = {std::abs(Rounded(std::cos(a) * w)) + std::abs(Rounded(std::sin(a) * h)),
            std::abs(Rounded(std::sin(a) * w)) + std::abs(Rounded(std::cos(a) * h))};
  }
  return {std::max(size.X, graphic.X), std::max(size.Y, graphic.Y)};
}

int TGridPrint::PrintRow(int y, int firstCol, int lastCol, int row) {
  const TPrintSettings& settings = *grid_.PrintSettings();
  ScaleFactor = pass_.scale;
  const int h = GetPrintRowHeight(row);
  const int rowHeight = RowPageHeight(h);
  if (!Drawing() || !PageInRange(pass_.pageCounter + 1)) {
    ScaleFactor = 1.0;
    return rowHeight;
  }
  const int lastIndex = static_cast<int>(PrintColWidths.size()) - 1;
  for (int c = firstCol; c <= lastCol; ++c) {
    if (!IsPrintCol(c)) continue;
    const int rc = grid_.RemapCol(c);
    const TPoint span = grid_.CellExt(rc, row);
    // A merge ends at the shown column of its last stored one, or at the
    // one before it when that is hidden, as on the screen.
    const int spanEnd = span.X > 0 ? grid_.RemapColInv(rc + span.X + 1) - 1 : c;
    // A column left out of the print takes no room, as in the positions.
    int width = 0;
    for (int k = c; k <= std::min(spanEnd, lastIndex); ++k)
      if (IsPrintCol(k)) width += PrintColWidths[k] + pass_.spacing;
    int height = PrintedRowsOf(row, span.Y) * rowHeight;
    if (settings.NoAutoSizeRow && span.Y > 0) height = RowSpan(row, span.Y);
    TRect cell{PrintColPositions[c], y, PrintColPositions[c] + width, y - height};
    // A cell merged on past the paper's edge ends with the page's last
    // column: its text aligns there, on the paper.
    if (cell.Right > pass_.width) cell.Right = PrintColPositions[PrintLastCol + 1];
    // A cell merged on past the page's last row is cut to its first row, so
    // that neither its colour nor its lines cover the footer.
    const bool cut = cell.Bottom < pass_.bottom + pass_.footerHeight;
    if (cut) cell.Bottom = y - rowHeight;
    const bool opens = OpensAreaOnPage(c, row, firstCol);
    if (opens) PrintCell(c, row, cell, rowHeight);
    PrintCellBorders(c, row, cell, cut, opens);
  }
  ScaleFactor = 1.0;
  return rowHeight;
}

// An area whose opening cell lies in the repeated fixed rows or columns is
// printed from there; any other opening cell off the page, or left out of
// a print of selected rows or columns, would leave the page's part of the
// area blank.
bool TGridPrint::OpensAreaOnPage(int c, int row, int firstCol) const {
  const TPoint base = grid_.ShownBaseCell(c, row);
  if (base == TPoint{c, row}) return true;
  if (base.X < RepeatedCols() && firstCol >= RepeatedCols()) return false;
  if (base.Y < RepeatedRows() && row >= RepeatedRows()) return false;
  const int fromCol = base.X < firstCol ? firstCol : base.X;
  const int fromRow = base.Y < pass_.pageFirstRow && row >= pass_.pageFirstRow ? pass_.pageFirstRow : base.Y;
  for (int k = fromCol; k < c; ++k)
    if (IsPrintCol(k)) return false;
  for (int r = fromRow; r < row; ++r)
    if (IsRowOnPage(r)) return false;
  return true;
}

bool TGridPrint::IsRowOnPage(int row) const {
  return row < RepeatedRows() || IsPrintRow(row);
}

// The cell through the grid's cell painters, in device pixels.
void TGridPrint::PrintCell(int c, int row, const TRect& cell, int rowHeight) {
  TCanvas* canvas = pass_.canvas;
  const TCanvasToolsKeeper tools(canvas);
  const int rc = grid_.RemapCol(c);
  TGridDrawState state = 0;
  TColor colorTo = clNone;
  TFont font;
  TAlignment hAlign = taLeftJustify;
  TVAlignment vAlign = vtaTop;
  bool wordWrap = grid_.WordWrap();
  grid_.GetVisualProperties(rc, row, state, true, false, false, canvas->Brush(), colorTo, &font, hAlign, vAlign,
                            wordWrap);
  const TTextType kind = TextType(grid_.GetFormattedCell(rc, row), grid_.Props().EnableHTML);
  SetScaledFont(canvas->Font(), font, kind == ttHTML);

  TVudUvizidIzed::CellPaint paint{canvas, c, rc, row, ToDevice(cell), state};
  paint.fixed = grid_.IsFixed(c, row) || c < grid_.FixedCols() || row < grid_.FixedRows();
  paint.wordWrap = wordWrap;
  const TVudUvizidIzed::TCellAlignment alignment = grid_.GetCellAlignment(rc, row);
  paint.hAlign = alignment.HAlign;
  paint.vAlign = alignment.VAlign;
  const double toDevice = pass_.resolution;
  paint.paperResolution = toDevice;
  int angle = 0;
  // Rotated text is a graphic of the cell, printed whether graphics are or not.
  if (grid_.PrintSettings()->PrintGraphics || grid_.IsRotated(rc, row, angle)) {
    paint.graphic =
        grid_.GetGraphicDetails(rc, row, paint.grW, paint.grH, paint.showText, paint.grHA, paint.grVA);
    paint.grW = Rounded(paint.grW * toDevice);
    paint.grH = Rounded(paint.grH * toDevice);
  }
  paint.savedBrush = canvas->Brush()->Color();
  paint.savedFont = canvas->Font()->Color();

  canvas->SetMapMode(MM_TEXT);
  // The screen's frame fills the cell before its painter runs; here the
  // print does.
  canvas->FillRect(paint.r);
  grid_.painter_->DrawCellText(paint);
  if (paint.graphic) PrintCellGraphic(paint);
  if (grid_.OnCustomCellDraw) {
    const TRect firstRow{cell.Left, cell.Top, cell.Right, cell.Top - rowHeight};
    grid_.OnCustomCellDraw(&grid_, canvas, rc, row, 0, ToDevice(firstRow), true);
  }
  canvas->SetMapMode(MM_LOMETRIC);
}

// Rotated text (its font at the device's resolution: the painter sizes it
// for the screen) and progress bars by the grid's graphic painter on the
// page; bitmaps stretched to their screen size; check boxes and the other
// graphics by the painter at screen size, stretched the same way.
void TGridPrint::PrintCellGraphic(TVudUvizidIzed::CellPaint& paint) {
  TCanvas* canvas = paint.canvas;
  const double toDevice = pass_.resolution;
  const TCellType kind = paint.graphic->CellType;
  // The painter's font has its pixels at 96 per inch.
  if (kind == ctRotated)
    canvas->Font()->SetSize(Rounded(canvas->Font()->Size() * canvas->DeviceCaps(LOGPIXELSX) / 96.0));
  // A bar fills the cell, whatever its resolution.
  if (kind == ctRotated || kind == ctProgress) {
    grid_.painter_->DrawCellGraphic(paint, paint.r);
    return;
  }
  if (IsCheckBoxKind(kind)) {
    PrintCheckBox(paint);
    return;
  }
  const TRect place = PlacePrintGraphic(paint.r, paint.grW, paint.grH, paint.graphic->CellHAlign,
                                        paint.graphic->CellVAlign, Rounded(toDevice));
  if (kind == ctBitmap) {
    StretchPrintBitmap(canvas, place, paint.graphic->Bitmap());
    return;
  }
  // The painter draws pictures, icons and images at their pixel sizes.
  const TSize screen{Rounded(paint.grW / toDevice), Rounded(paint.grH / toDevice)};
  StretchScreenDrawing(paint, place, screen, [&](TCanvas* image) {
    TVudUvizidIzed::CellPaint onImage = paint;
    onImage.canvas = image;
    onImage.r = {0, 0, screen.cx, screen.cy};
    onImage.left = 0;
    onImage.grW = screen.cx;
    onImage.grH = screen.cy;
    onImage.textW = 0;
    grid_.painter_->DrawCellGraphic(onImage, onImage.r);
  });
}

// The check box of the grid's look, placed by its graphic's alignment; in
// a cell without text a right or centred cell alignment places it.
void TGridPrint::PrintCheckBox(TVudUvizidIzed::CellPaint& paint) {
  TGridCellPainter& painter = *grid_.painter_;
  TCellHAlign hAlign = paint.graphic->CellHAlign;
  if (!paint.showText || grid_.GetFormattedCell(paint.realCol, paint.row).empty()) {
    if (paint.hAlign == taRightJustify) hAlign = haRight;
    if (paint.hAlign == taCenter) hAlign = haCenter;
  }
  bool checked = false;
  grid_.GetCheckBoxState(paint.realCol, paint.row, checked);
  const bool enabled = painter.CellEnabled(paint.realCol, paint.row);
  const TSize glyph = painter.CheckGlyphSize(checked);
  const double toDevice = pass_.resolution;
  const TRect place = PlacePrintGraphic(paint.r, Rounded(glyph.cx * toDevice), Rounded(glyph.cy * toDevice), hAlign,
                                        paint.graphic->CellVAlign, Rounded(toDevice));
  StretchScreenDrawing(paint, place, glyph, [&](TCanvas* image) {
    painter.DrawCheckGlyph(image, {0, 0, glyph.cx, glyph.cy}, checked, enabled);
  });
}

// What the painter draws at screen size, on a bitmap in the cell's colour
// that the paper gets stretched to the size it has on the screen.
void TGridPrint::StretchScreenDrawing(const TVudUvizidIzed::CellPaint& paint, const TRect& place, TSize screen,
                                      const std::function<void(TCanvas*)>& draw) {
  if (screen.cx <= 0 || screen.cy <= 0) return;
  TCanvas* canvas = paint.canvas;
  TBitmap image;
  image.SetSize(screen.cx, screen.cy);
  image.Canvas()->Brush()->SetColor(canvas->Brush()->Color());
  image.Canvas()->FillRect({0, 0, screen.cx, screen.cy});
  image.Canvas()->Font()->Assign(*canvas->Font());
  draw(image.Canvas());
  canvas->StretchDraw(place, &image);
}

void TGridPrint::PrintCellBorders(int c, int row, TRect cell, bool cut, bool opens) {
  const TPrintSettings& settings = *grid_.PrintSettings();
  TCanvas* canvas = pass_.canvas;
  const int rc = grid_.RemapCol(c);
  const TPrintBorders b = settings.Borders;
  TCellBorders borders = 0;
  if (b == pbSingle || b == pbDouble) borders = cbTop | cbLeft | cbRight | cbBottom;
  if (b == pbHorizontal || b == pbAroundHorizontal) borders = cbTop | cbBottom;
  if (b == pbVertical || b == pbAroundVertical) borders = cbLeft | cbRight;
  const TPoint span = grid_.CellExt(rc, row);
  if (span.X > 0) borders &= ~(cbLeft | cbRight);
  if (span.Y > 0) borders &= ~(cbTop | cbBottom);
  if (grid_.IsYMergedCell(rc, row) && span.Y == 0) borders &= ~cbTop;
  if (grid_.IsXMergedCell(rc, row) && span.X == 0) borders &= ~cbLeft;
  if (opens && (b == pbSingle || b == pbDouble)) borders |= cbTop | cbLeft;
  TPen savedPen;
  savedPen.Assign(*canvas->Pen());
  grid_.GetCellPrintBorder(rc, row, canvas->Pen(), borders);
  if (cut) borders &= ~cbBottom;
  auto line = [&](int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  if (borders & cbLeft) line(cell.Left, cell.Top, cell.Left, cell.Bottom);
  if (borders & cbRight) line(cell.Right, cell.Top, cell.Right, cell.Bottom);
  if (borders & cbTop) line(cell.Left, cell.Top, cell.Right, cell.Top);
  if (borders & cbBottom) line(cell.Left, cell.Bottom, cell.Right, cell.Bottom);
  canvas->Pen()->Assign(savedPen);
}
