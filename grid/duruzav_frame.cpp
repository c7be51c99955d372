// The frame around cell painting: what a paint does after the cells, the
// empty area right of and below the cells (gradient or wallpaper), the thin
// border of the flat looks, the colour schemes of the visual styles, rich
// text in a cell, and the hooks and automatic row changes beside painting.
#include <algorithm>
#include <cstddef>

#include <QImage>
#include <QTextDocument>

#include "framework/theme.h"
#include "grid/duruzav.h"
#include "grid/richtext.h"
#include "gridutil/zgutil.h"

// ---- Paint ----

void TVudUvizidIzed::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetStyle(psSolid);
  // Everything below draws in the grid's own order; a right-to-left grid
  // mirrors it as a whole.
  SetGridOrientation(UseRightToLeftAlignment());
  TBaseGrid::Paint();
  if (EditorOpen()) {
    // An editor (the text editor or one of the controls) covers the cell
    // but not its lines: they are drawn again around it in the colour the
    // lines have.
    const bool lines = Options() & (goVertLine | goHorzLine);
    canvas->Pen()->SetColor(lines && GridLineWidth() >= 1 ? GridLineColor() : Color());
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(CellRect(Col(), Row()));
    canvas->Brush()->SetStyle(bsSolid);
  }
  canvas->Pen()->SetColor(clBlack);
  PaintBackground();
  SetGridOrientation(false);
  if (OnAfterPaint) OnAfterPaint(this);
}

// ---- The empty area ----

void TVudUvizidIzed::PaintBackground() {
  const bool lastRowShown = VisibleRowCount() + TopRow() >= RowCount();
  const bool lastColShown = VisibleColCount() + LeftCol() >= ColCount();
  if (!lastRowShown && !lastColShown) return;
  const TBackGroundDisplay display = backGround_.Display();
  const bool gradient = display == bdGradientHorz || display == bdGradientVert;
  if (gradient && backGround_.ColorTo() == clNone) return;

  // The panels below the cells paint themselves.
  TRect client = ClientRect();
  client.Bottom -= SearchPanelHeight() + FooterPanelHeight();
  TRect lastCol = CellRect(ColCount() - 1, TopRow());
  InflateRect(lastCol, 1, 1);
  TRect lastRow = CellRect(LeftCol(), RowCount() - 1);
  InflateRect(lastRow, 1, 1);
  const bool rightStrip = lastColShown && client.Right > lastCol.Right;
  const bool bottomStrip = lastRowShown && client.Bottom > lastRow.Bottom;
  if (!rightStrip && !bottomStrip) return;

  // The strip right of the cells (full height) and the one below them
  // (full width) together are the client less the cells' corner.
  TCanvas* canvas = Canvas();
  canvas->SetClipRect(client);
  canvas->ExcludeClipRect({client.Left, client.Top, rightStrip ? lastCol.Right : client.Right,
                           bottomStrip ? lastRow.Bottom : client.Bottom});
  TBitmap* bitmap = backGround_.Bitmap();
  if (bitmap->Empty()) {
    if (gradient) DrawGradient(canvas, backGround_.Color(), backGround_.ColorTo(), 128, client, display == bdGradientHorz);
  } else if (display == bdFixed) {
    DrawWallPaperFixed(canvas, client);
  } else if (display == bdTile && backGround_.Cells() != bcFixed) {
    TRect tile = client;
    if (backGround_.Cells() == bcNormal) {
      // The tiles line up with the scrolling area, the first normal cell's
      // corner when nothing is scrolled.
      tile.Left = FixedColsWidth() + XYOffset.X;
      tile.Top = FixedRowsHeight() + XYOffset.Y;
    }
    DrawWallPaperTile(tile);
  }
  canvas->ResetClip();
}

void TVudUvizidIzed::DrawWallPaperFixed(TCanvas* canvas, const TRect& r) {
  TBitmap* bitmap = backGround_.Bitmap();
  const TRect placed = Bounds(backGround_.Left(), backGround_.Top(), bitmap->Width(), bitmap->Height());
  TRect shown;
  if (!IntersectRect(shown, placed, r)) return;
  TRect source = shown;
  OffsetRect(source, -placed.Left, -placed.Top);
  canvas->CopyRect(shown, bitmap->Canvas(), source);
}

void TVudUvizidIzed::DrawWallPaperTile(const TRect& r) { TileBitmap(Canvas(), r, {0, 0}); }

namespace {

// A small bitmap is copied in blocks of about this many pixels a side, so
// that a wallpaper costs by its area rather than by its number of tiles.
constexpr int kTileBlockSide = 256;
// Up to this many tiles are copied one by one: a block would cost more.
constexpr long long kFewTiles = 16;

// width x height pixels of the picture repeated from phase on: pixel (x, y)
// is the picture's pixel ((x + phase.X) mod its width, (y + phase.Y) mod its
// height).
QImage RepeatedFromPhase(const QImage& picture, TPoint phase, int width, int height) {
  QImage block(width, height, picture.format());
  const int w = picture.width(), bytes = picture.depth() / 8;
  for (int y = 0; y < height; ++y) {
    const uchar* source = picture.constScanLine((y + phase.Y) % picture.height());
    uchar* line = block.scanLine(y);
    for (int x = 0, sx = phase.X; x < width; x += w - sx, sx = 0) {
      const int run = std::min(w - sx, width - x);
      std::copy_n(source + sx * bytes, static_cast<std::size_t>(run) * bytes, line + x * bytes);
    }
  }
  return block;
}

}  // namespace

void TVudUvizidIzed::TileBitmap(TCanvas* canvas, const TRect& r, TPoint phase) {
  TBitmap* bitmap = backGround_.Bitmap();
  const QImage& picture = bitmap->Image();
  const int w = picture.width(), h = picture.height();
  const TRect area{r.Left - 1, r.Top - 1, r.Right, r.Bottom};
  if (w <= 0 || h <= 0 || area.IsEmpty()) return;
  phase = {(phase.X % w + w) % w, (phase.Y % h + h) % h};
  const auto tiles = [](int length, int start, int step) { return (static_cast<long long>(length) + start + step - 1) / step; };
  TCanvas* source = bitmap->Canvas();
  int blockW = w, blockH = h;
  TBitmap block;
  if (tiles(area.Width(), phase.X, w) * tiles(area.Height(), phase.Y, h) > kFewTiles) {
    // A block is a whole number of pictures wide and high (or the whole
    // area), so that block after block the pattern runs on unbroken.
    blockW = std::min(area.Width(), w * std::max(1, kTileBlockSide / w));
    blockH = std::min(area.Height(), h * std::max(1, kTileBlockSide / h));
    block.SetImage(RepeatedFromPhase(picture, phase, blockW, blockH));
    source = block.Canvas();
    phase = {0, 0};
  }
  for (int y = area.Top, sy = phase.Y; y < area.Bottom; y += blockH - sy, sy = 0) {
    for (int x = area.Left, sx = phase.X; x < area.Right; x += blockW - sx, sx = 0) {
      const TRect dest{x, y, std::min(x + blockW - sx, area.Right), std::min(y + blockH - sy, area.Bottom)};
      canvas->CopyRect(dest, source, Bounds(sx, sy, dest.Width(), dest.Height()));
    }
  }
}

// ---- The border of the flat looks ----

bool TVudUvizidIzed::ThemesActive() { return ThemeService().IsThemeActive(); }

void TVudUvizidIzed::NCPaintProc() {
  const TGridLook look = settings_.Look;
  if (look != glSoft && look != glRUD && look != glXP && look != glListView) return;
  if (!settings_.SingleBorder || settings_.Flat) return;
  TCanvas* canvas = Canvas();
  TPen saved;
  saved.Assign(*canvas->Pen());
  canvas->ResetClip();
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetWidth(1);
  auto outline = [&](int inset, TColor color) {
    canvas->Pen()->SetColor(color);
    const int right = Width() - 1 - inset, bottom = Height() - 1 - inset;
    canvas->Polyline({{inset, Height()}, {inset, inset}, {right, inset}, {right, bottom}, {inset, bottom}});
  };
  outline(1, themedLook_ ? TColor{0xB99D7F} : TColor{0x808080});
  if (Parent()) outline(0, Parent()->Color());
  canvas->Pen()->Assign(saved);
}

void TVudUvizidIzed::WMNCPaint(TMessage& message) {
  TBaseGrid::WndProc(message);
  if (!GetLockFlag()) NCPaintProc();
  message.Result = 0;
}

// ---- Colour schemes of the visual styles ----

TXPColorScheme TVudUvizidIzed::CurrentXPColorScheme() {
  TThemeService& themes = ThemeService();
  TThemeName name;
  if (!themes.IsThemeActive() || !themes.CurrentThemeName(name)) return xpNone;
  if (name.colorName == "NormalColor") return xpBlue;
  if (name.colorName == "HomeStead") return xpGreen;
  if (name.colorName == "Metallic") return xpGray;
  return xpNone;
}

void TVudUvizidIzed::SetTheme(TXPColorScheme scheme) {
  struct Colours {
    TColor from, to, active, activeTo, search, searchTo;
  };
  Colours c{0xFFFFFF, clBtnFace, 0xFFFFFF, 0xFFD9B3, 0xFFFFFF, 0xFFD9B3};
  switch (scheme) {
    case xpBlue: c = {0xFCE1CB, 0xE0A57D, 0x94E6FB, 0x1595EE, 0xFCE1CB, 0xE0A57D}; break;
    case xpGreen: c = {0xCFF0EA, 0x8CC0B1, 0x94E6FB, 0x1595EE, 0xCFF0EA, 0x8CC0B1}; break;
    case xpGray: c = {0xECE2E1, 0xB39698, 0x94E6FB, 0x1595EE, 0xECE2E1, 0xB39698}; break;
    case xpNone: break;
  }
  // The control look's setters hand their colours on to the fixed-cell
  // gradient in the other order: they go first, so that the gradient keeps
  // the scheme's light-to-dark order.
  const bool plain = scheme == xpNone;
  controlLook_.SetFixedGradientTo(plain ? clNone : c.from);
  controlLook_.SetFixedGradientFrom(plain ? clNone : c.to);
  rudFrom_ = ColorToRGB(c.from);
  rudTo_ = ColorToRGB(c.to);
  settings_.ActiveCellColor = c.active;
  settings_.ActiveCellColorTo = c.activeTo;
  SearchFooter()->SetColor(c.search);
  SearchFooter()->SetColorTo(c.searchTo);
}

void TVudUvizidIzed::SetAutoThemeAdapt(bool on) {
  settings_.AutoThemeAdapt = on;
  SearchFooter()->SetAutoThemeAdapt(on);
  if (!on) return;
  ThemeAdapt();
  Invalidate();
}

// ---- Rich text ----

void TVudUvizidIzed::RTFPaint(int col, int row, TCanvas* canvas, const TRect& r) {
  QTextDocument document;
  document.setDefaultFont(canvas->Font()->ToQFont());
  RichTextToDocument(GetCellEx(col, row), document);

  const int displayCol = RemapColInv(col);
  const bool focused = displayCol == Col() && row == Row() && Focused() && !(Options() & goDrawFocusSelected);
  const TMouseActions& mouse = mouseActions_;
  bool selected = false;
  if (mouse.DisjunctRowSelect())
    selected = GetRowSelect(mouse.RowSelectPersistent ? RemapRowInv(row) : row);
  else
    selected = Selection().Contains(displayCol, row) && !focused;
  if (mouse.DisjunctColSelect()) selected = selected || GetColSelect(displayCol);
  const bool selectionText = settings_.SelectionTextColor != clNone;
  if (selected && selectionText && !settings_.SelectionRTFKeep && canvas->MapMode() == MM_TEXT)
    ColourRichText(document, settings_.SelectionTextColor);

  const int m = XYOffset.X * canvas->DeviceCaps(LOGPIXELSX) / 96;
  const int n = XYOffset.Y * canvas->DeviceCaps(LOGPIXELSY) / 96;
  const int savedMode = ::SetMapMode(canvas, MM_TEXT);
  DrawRichDocument(canvas, document, {r.Left + m, r.Top + n, r.Right - m, r.Bottom - n});
  ::SetMapMode(canvas, savedMode);
}

// ---- Hooks beside painting ----

void TVudUvizidIzed::SelectionChanged(int left, int top, int right, int bottom) {
  if (OnSelectionChanged) OnSelectionChanged(this, left, top, right, bottom);
}

// The node operations take real rows: with a node contracted above the
// row, its display index names another row.
void TVudUvizidIzed::DoInsertRow(int row) {
  if (!HasNodes()) InsertRows(row, 1);
  else if (GetParentRow(row) == -1) InsertNormalRow(RemapRowInv(row));
  else InsertChildRow(RemapRowInv(row), 0);
  if (OnAutoInsertRow) OnAutoInsertRow(this, row);
}

void TVudUvizidIzed::DoDeleteRow(int row) {
  if (!HasNodes()) {
    const bool onlyRow = RowCount() - FixedRows() - settings_.FixedFooters == 1;
    if (onlyRow && !settings_.FixedRowAlways) ClearRows(row, 1);
    else RemoveRowsInternal(row, 1);
  } else if (GetParentRow(row) == -1) {
    RemoveNormalRow(RemapRowInv(row));
  } else {
    RemoveChildRow(RemapRowInv(row));
  }
  if (OnAutoDeleteRow) OnAutoDeleteRow(this, row);
}
