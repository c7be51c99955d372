// Everything of a cell that is not its text: the user borders and the cell
// graphic (bitmap, icon, images, picture, check box, radio group, button,
// progress bar and pie, range indicator, comment mark, rotated text).
#include <QPainter>
#include <cmath>
#include <string>

#include "framework/imglist.h"
#include "framework/resources.h"
#include "framework/sysutils.h"
#include "framework/theme.h"
#include "grid/duruzav_cellpaint.h"
#include "grid/gridprint.h"
#include "gridutil/zgutil.h"


// ---- Borders ----

void TGridCellPainter::DrawCellBorders(TCanvas* canvas, int col, int row, TRect r) {
  // The pen is saved first because GetCellBorder restyles the canvas pen, and both exits restore
  // it.
  TPen saved;
  saved.Assign(*canvas->Pen());
  TCellBorders borders = 0;
  grid_.GetCellBorder(col, row, canvas->Pen(), borders);
  // With no border side and no OnGetCellBorderProp handler there is nothing to draw, but the pen
  // GetCellBorder may have changed is still put back.
  if (!borders && !grid_.OnGetCellBorderProp) {
    canvas->Pen()->Assign(saved);
    return;
  }
  // Each side starts with the border pen; the application may restyle any.
  TPen left, top, right, bottom;
  // Each side takes its own copy, so the handler can restyle one side without touching the others.
  for (TPen* side : {&left, &top, &right, &bottom}) side->Assign(*canvas->Pen());
  if (grid_.OnGetCellBorderProp) grid_.OnGetCellBorderProp(&grid_, row, col, &left, &top, &right, &bottom);
  // Half the pen width, rounded up: width 1 gives 1, width 3 gives 2, width 0 gives 0.
  const int half = (canvas->Pen()->Width() + 1) / 2;
  const int h = (grid_.Options() & goVertLine) ? half : 0;
  const int v = (grid_.Options() & goHorzLine) ? half : 0;
  // The rectangle shrinks only on the axes where the grid draws its own lines. With vertical lines
  // and a width-3 pen, Left moves in by 2 and Right moves back by 2.
  r.Left += h, r.Right -= h, r.Top += v, r.Bottom -= v;
  auto line = [canvas](const TPen& pen, int x1, int y1, int x2, int y2) {
    canvas->Pen()->Assign(pen);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  if (borders & cbLeft) line(left, r.Left, r.Top, r.Left, r.Bottom);
  // Right is exclusive, so the right border sits on the last pixel column inside the cell.
  if (borders & cbRight) line(right, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
  if (borders & cbTop) {
    // With no grid lines the top border sits one pixel below the top edge. Otherwise it is lifted
    // over the grid line: Top 10 with GridLineWidth 1 draws at y 9.
    const int y = grid_.GridLineWidth() == 0 ? r.Top + 1 : r.Top - grid_.GridLineWidth();
    line(top, r.Left, y, r.Right, y);
  }
  if (borders & cbBottom) line(bottom, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
  canvas->Pen()->Assign(saved);
}

// ---- Graphic ----

bool TGridCellPainter::CellEnabled(int col, int row) {
  // canEdit starts true, so a cell the query leaves untouched counts as enabled. The result is
  // whatever GetCellReadOnly leaves in the variable.
  bool canEdit = true;
  grid_.GetCellReadOnly(col, row, canEdit);
  return canEdit;
}

void TGridCellPainter::ReportDrawProblem(int col, int row, const AnsiString& problem) {
  // reportedProblems_ is keyed by column, row and text and outlives a paint. A repeated insert
  // fails, so each problem of a cell reaches OnCellDrawProblem only once however often it is
  // painted.
  if (!reportedProblems_.insert({col, row, problem}).second) return;
  if (grid_.OnCellDrawProblem) grid_.OnCellDrawProblem(&grid_, col, row, problem);
}

std::optional<int> TGridCellPainter::PaintedInteger(int col, int row) {
  const AnsiString text = grid_.GetCellEx(col, row);
  int value = 0;
  // An empty cell or a lone "-" counts as 0 and is not reported. Any other text that is not an
  // integer is reported, and nullopt lets callers skip drawing.
  if (text.empty() || text == "-") return 0;
  if (TryStrToInt(text, value)) return value;
  ReportDrawProblem(col, row, "Cell does not contain integer value");
  return std::nullopt;
}

namespace {

// The graphic rectangle of width x height inside the cell rectangle r.
TRect PlaceGraphic(const TRect& r, int width, int height, TCellHAlign hAlign, TCellVAlign vAlign, TAlignment textAlign,
                   int textW) {
  // rightPlaced marks the cases that set g.Right themselves; every other case gets Right from Left
  // plus width further down.
  TRect g;
  const int rw = r.Right - r.Left, rh = r.Bottom - r.Top;
  bool rightPlaced = false;
  switch (hAlign) {
    case haRight: g.Left = r.Right - 1 - width; break;
    // Centring needs room. With rw 40 and width 16, Left is r.Left + 12; a graphic as wide as the
    // cell or wider sits 1 pixel in from the left instead.
    case haCenter: g.Left = width < rw ? r.Left + (rw - width) / 2 : r.Left + 1; break;
    case haBeforeText:
      // With left-justified text the graphic leads at the cell's left; otherwise it sits just
      // before the text at the right.
      g.Left = textAlign == taLeftJustify ? r.Left + 1 : r.Right - textW - width;
      // Without the room before the text, the graphic keeps to what is left
      // of it rather than cover it.
      if (g.Left < r.Left) {
        // Example: r 0..30, textW 20, width 16 gives 30 - 20 - 16 = -6. The graphic then spans
        // 1..10, narrower than its width, so it stops where the text starts.
        g.Left = r.Left + 1;
        g.Right = r.Right - textW;
        rightPlaced = true;
      }
      break;
    // After right-justified text the graphic hugs the right edge; otherwise it follows textW
    // pixels after the cell's left.
    case haAfterText: g.Left = textAlign == taRightJustify ? r.Right - 1 - width : r.Left + textW; break;
    case haFull:
      g.Left = r.Left;
      g.Right = r.Right;
      rightPlaced = true;
      break;
    default: g.Left = r.Left + 1; break;
  }
  if (!rightPlaced) g.Right = g.Left + width;
  switch (vAlign) {
    case vaBottom: g.Top = r.Bottom - 1 - height; break;
    case vaCenter: g.Top = height < rh ? r.Top + (rh - height) / 2 : r.Top + 1; break;
    // vaUnderText sits flush on the bottom edge, without the 1-pixel gap vaBottom keeps.
    case vaUnderText: g.Top = r.Bottom - height; break;
    case vaFull: g.Top = r.Top; break;
    default: g.Top = r.Top + 1; break;
  }
  // Only vaFull stretches to the cell's bottom; every other case keeps the graphic's height.
  g.Bottom = vAlign == vaFull ? r.Bottom : g.Top + height;
  return g;
}

// The resource is loaded again on every call. Only the position goes to DrawBitmapTransp, and a
// missing or empty resource draws nothing.
void DrawResourceBitmap(TCanvas* canvas, const AnsiString& name, TColor background, int x, int y) {
  TBitmap bitmap;
  LoadBitmapResource(bitmap, name);
  if (!bitmap.Empty()) DrawBitmapTransp(canvas, &bitmap, background, Bounds(x, y, 0, 0));
}

}  // namespace

int CheckBoxLeft(const TRect& r, int boxW, TAlignment hAlign, int textW) {
  const int rw = r.Right - r.Left;
  int left = r.Left + 1;
  // Right-justified, the box sits before the text, which ends at the right edge.
  if (hAlign == taRightJustify) left = r.Right - boxW - 1 - textW;
  else if (hAlign == taCenter)
    left = textW > 0 ? r.Left + std::max(0, rw - textW) / 2 - boxW : r.Left + std::max(0, rw - boxW) / 2;
  // Whatever the case, the box never starts left of r.Left + 1.
  return std::max(left, r.Left + 1);
}

TCellVAlign GraphicVAlign(const TCellGraphic& graphic, TVAlignment cellVAlign, TVAlignment gridVAlign) {
  // Only check-box kinds follow the cell's own vertical alignment, and only where it differs from
  // the grid's setting. Everything else keeps the graphic's CellVAlign.
  if (!IsCheckBoxKind(graphic.CellType) || cellVAlign == gridVAlign) return graphic.CellVAlign;
  return cellVAlign == vtaCenter ? vaCenter : cellVAlign == vtaBottom ? vaBottom : vaTop;
}

void TGridCellPainter::DrawCellGraphic(CellPaint& paint, TRect r) {
  TCellGraphic* g = paint.graphic;
  TCanvas* canvas = paint.canvas;
  // Two pixels of gap are added to a text that has width; no text gives 0, so the graphic takes no
  // room for it.
  const int textW = paint.textW > 0 ? paint.textW + 2 : 0;
  const TCellVAlign vAlign = GraphicVAlign(*g, paint.vAlign, grid_.settings_.VAlignment);
  TRect place = PlaceGraphic(r, paint.grW, paint.grH, g->CellHAlign, vAlign, paint.hAlign, textW);
  // Read before any case restyles the brush; transparent bitmaps use it as their key colour.
  const TColor background = canvas->Brush()->Color();
  // The offset is taken from place as PlaceGraphic returned it, before the mirroring guard below
  // is set up over r and place.
  if (g->CellType == ctButton || g->CellType == ctBitButton) KeepButtonOffset(paint, place);
  // On a right-to-left grid pictures and the texts of the graphics read as
  // they are, at their mirrored places; check boxes see to that themselves,
  // the comment corner and the node tree are shapes that mirror.
  std::optional<TUnmirroredOutput> unmirrored;
  // The guard lives in the optional until this method returns, so it covers every case of the
  // switch.
  if (!IsCheckBoxKind(g->CellType) && g->CellType != ctComment && g->CellType != ctNode)
    unmirrored.emplace(canvas, std::initializer_list<TRect*>{&r, &place});

  switch (g->CellType) {
    case ctCheckBox:
    case ctDataCheckBox:
    case ctVirtCheckBox:
    case ctRowCheckBox: {
      // Only ctCheckBox leaves room for its text; the data, virtual and row check boxes are placed
      // as if the cell had none.
      place.Left = CheckBoxLeft(r, paint.grW, paint.hAlign, g->CellType == ctCheckBox ? textW : 0);
      place.Right = place.Left + paint.grW;
      bool checked = false;
      grid_.GetCheckBoxState(paint.realCol, paint.row, checked);
      DrawCheckGlyph(canvas, place, checked, CellEnabled(paint.realCol, paint.row));
      break;
    }
    case ctRotated:
      DrawRotatedText(paint, r);
      break;
    case ctComment:
      // A CommentColor of clNone turns the mark off. CellAngle, when not clNone, overrides the
      // colour for this cell.
      if (grid_.controlLook_.CommentColor() != clNone) {
        const TColor color = g->CellAngle != clNone ? g->CellAngle : grid_.controlLook_.CommentColor();
        canvas->Pen()->SetColor(color);
        canvas->Brush()->SetColor(color);
        // A small filled triangle in the top-right corner, five pixels along each side.
        canvas->Polygon({{r.Right - 7, r.Top + 1}, {r.Right - 2, r.Top + 1}, {r.Right - 2, r.Top + 6}});
        // The brush goes back to the grid's colour, not to the background read above.
        canvas->Brush()->SetColor(grid_.Color());
      }
      break;
    case ctProgressPie:
      // The pie is always 20 by 20 at the graphic's top-left, whatever grW and grH say.
      DrawProgressPie(canvas, Bounds(place.Left, place.Top, 20, 20), g->FirstColor(), g->CellAngle, false);
      break;
    case ctRangeIndicator:
      // A cell whose text is no integer draws no indicator; otherwise r is shrunk by the progress
      // margins first.
      if (const std::optional<int> value = PaintedInteger(paint.realCol, paint.row)) {
        InflateRect(r, -grid_.controlLook_.ProgressMarginX(), -grid_.controlLook_.ProgressMarginY());
        DrawRangeIndicator(canvas, r, *value, g->CellIndex, g->CellBoolean, g->SecondColor(), g->FirstColor());
      }
      break;
    case ctProgress:
      DrawProgressCell(paint, r);
      break;
    case ctBitmap:
      // An empty bitmap has no pixel to take as transparent colour and
      // nothing to show.
      if (TBitmap* b = g->Bitmap(); b && !b->Empty()) {
        if (g->CellTransparent) DrawBitmapTransp(canvas, b, background, place);
        else canvas->Draw(place.Left, place.Top, b);
      }
      break;
    case ctButton:
    case ctBitButton:
      DrawButtonCell(paint, place);
      break;
    case ctPicture:
      if (const TPicture* p = g->Picture(); p && p->Graphic()) {
        // For pictures CellAngle holds a stretch mode; noStretch draws at natural size from the
        // top-left.
        if (static_cast<TStretchMode>(g->CellAngle) == noStretch) canvas->Draw(place.Left, place.Top, p->Graphic());
        else canvas->StretchDraw(place, p->Graphic());
      }
      break;
    case ctFilePicture:
      DrawFilePicture(paint, place);
      break;
    case ctIcon:
      if (const TIcon* icon = g->Icon(); icon && !icon->Empty()) canvas->Draw(place.Left, place.Top, icon);
      break;
    case ctRadio:
      DrawRadioGroup(paint, r, !CellEnabled(paint.realCol, paint.row));
      break;
    case ctImageList:
      // CellIndex is the index into the grid's image list.
      if (grid_.gridImages_) grid_.gridImages_->Draw(canvas, place.Left, place.Top, g->CellIndex);
      break;
    case ctImages:
      if (const TIntList* list = g->Images(); list && grid_.gridImages_) {
        int x = place.Left, y = place.Top;
        for (int i = 0; i < list->Count(); ++i) {
          grid_.gridImages_->Draw(canvas, x, y, list->Items(i));
          (g->CellBoolean ? x : y) += g->CellBoolean ? grid_.gridImages_->Width() : grid_.gridImages_->Height();
        }
      }
      break;
    case ctNode:
      DrawNodeGlyph(paint, r);
      break;
    case ctDataImage:
      if (!grid_.gridImages_) break;
      if (const std::optional<int> value = PaintedInteger(paint.realCol, paint.row)) {
        // The cell's integer is offset by CellIndex: a value of 2 with CellIndex 3 draws image 5,
        // and only if that index lies inside the list.
        const int index = *value + g->CellIndex;
        if (index >= 0 && index < grid_.gridImages_->Count())
          grid_.gridImages_->Draw(canvas, place.Left, place.Top, index);
      }
      break;
    default:
      break;
  }
}

// A progress cell whose text is no number draws an empty bar. The themed
// bar always runs from 0 to 100.
void TGridCellPainter::DrawProgressCell(CellPaint& paint, TRect r) {
  const TCellGraphic* g = paint.graphic;
  // A non-integer is still reported once by PaintedInteger; here value_or turns it into an empty
  // bar.
  const int position = PaintedInteger(paint.realCol, paint.row).value_or(0);
  const TControlLook& look = grid_.controlLook_;
  const bool xpStyle = look.ControlStyle() == csWinXP || look.ControlStyle() == csTheme;
  if (xpStyle && grid_.themedLook_ && look.ProgressXP()) {
    InflateRect(r, -look.ProgressMarginX(), -look.ProgressMarginY());
    DrawThemePart(&grid_, kThemeProgress, *paint.canvas, PP_BAR, 1, r);
    InflateRect(r, -2, -2);
    // The filled width is a share of 100: a position of 37 over a 200-pixel bar fills lround(74.0)
    // = 74 pixels.
    const int filled = static_cast<int>(std::lround(position * (r.Right - r.Left) / 100.0));
    DrawThemePart(&grid_, kThemeProgress, *paint.canvas, PP_CHUNK, 1, {r.Left, r.Top, r.Left + filled, r.Bottom});
    return;
  }
  InflateRect(r, -2, -2);
  const TColor bar = ColorToRGB(g->FirstColor());
  const TColor rest = ColorToRGB(g->SecondColor());
  // With CellBoolean set, CellIndex and CellAngle carry the two text colours. Otherwise each text
  // takes its bar colour inverted within the low 24 bits, so 0x0000FF gives 0xFFFF00.
  const TColor barText = g->CellBoolean ? static_cast<TColor>(g->CellIndex) : (~bar & 0xFFFFFF);
  const TColor restText = g->CellBoolean ? static_cast<TColor>(g->CellAngle) : (~rest & 0xFFFFFF);
  DrawProgressLin(paint.canvas, r, bar, barText, rest, restText, position, grid_.controlLook_.ProgressMarginX(),
                  grid_.controlLook_.ProgressMarginY(), g->CellErrFrom, g->CellErrLen, g->CellText,
                  grid_.controlLook_.ProgressBorderColor, false);
}

// A push button with its caption (and glyph); a pressed one sinks. Themed
// buttons come from the visual style, and without one only the caption
// shows.
// The button's place in its cell, which the mouse finds it by.
void TGridCellPainter::KeepButtonOffset(CellPaint& paint, const TRect& place) {
  // Packs the offset of the button from the cell's corner: x goes in the low 16 bits, y above
  // them. x 5 and y 3 give 5 | (3 << 16) = 196613, kept in CellValue.
  const unsigned offset = static_cast<unsigned>(place.Left - paint.r.Left) & 0xFFFF;
  paint.graphic->CellValue = static_cast<double>(offset | (static_cast<unsigned>(place.Top - paint.r.Top) << 16));
}

void TGridCellPainter::DrawButtonCell(CellPaint& paint, const TRect& place) {
  TCellGraphic* g = paint.graphic;
  TCanvas* canvas = paint.canvas;
  const TControlLook& look = grid_.controlLook_;
  const TColor background = canvas->Brush()->Color();
  canvas->Brush()->SetColor(clBtnFace);
  // NoDisabledButtonLook makes every button look enabled, whatever the cell's read-only state.
  const bool enabled = look.NoDisabledButtonLook() || CellEnabled(paint.realCol, paint.row);
  const bool pressed = g->CellBoolean;
  // A pressed face loses one pixel more, so the caption sits a little deeper.
  const int inset = pressed ? 3 : 2;
  TRect face = place;
  // Themed, but with no active theme, no face is drawn and face stays whole for the caption.
  if (grid_.themedLook_) {
    if (ThemeService().IsThemeActive()) {
      const int state = !enabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
      DrawThemePart(&grid_, kThemeButton, *canvas, BP_PUSHBUTTON, state, face);
      InflateRect(face, -inset, -inset);
    }
  } else {
    DrawFrameControl(canvas, &face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (look.FlatButton() ? DFCS_FLAT : 0) | (pressed ? DFCS_PUSHED : 0));
    InflateRect(face, -inset, -inset);
  }
  if (TBitmap* glyph = g->Glyph(); glyph && !glyph->Empty()) {
    DrawBitmapTransp(canvas, glyph, clBtnFace, face);
    // The caption starts 2 pixels right of the glyph.
    face.Left += glyph->Width() + 2;
  }
  // A clear brush keeps DrawText from filling behind the caption; the solid style and the saved
  // colour come back afterwards.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(enabled ? clBtnText : clGrayText);
  canvas->DrawText(g->CellText, face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(background);
}

// The file is read on every paint; one that cannot be read leaves the cell
// empty and is reported once, not thrown into every paint.
void TGridCellPainter::DrawFilePicture(CellPaint& paint, const TRect& place) {
  const TFilePicture* picture = paint.graphic->FilePicture();
  if (!picture) return;
  try {
    picture->DrawPicture(paint.canvas, place);
  } catch (const Exception& e) {
    // Only Exception and its kinds are caught. Through ReportDrawProblem the same message for the
    // same cell is passed on once.
    ReportDrawProblem(paint.realCol, paint.row, e.Message);
  }
}

namespace {

// One of a look's four built-in bitmaps: checked, unchecked, then the two
// disabled, numbered on from `first`.
AnsiString LookBitmap(const char* prefix, int first, bool checked, bool enabled) {
  // Offsets from first: unchecked adds 1, disabled adds 2. From first 5, unchecked and disabled
  // give 8, so "ZGCHK08"; below 10 a zero pads the number to two digits.
  const int n = first + (checked ? 0 : 1) + (enabled ? 0 : 2);
  return prefix + AnsiString(n < 10 ? "0" : "") + std::to_string(n);
}

int ThemeCheckState(bool checked, bool enabled) {
  if (checked) return enabled ? CBS_CHECKEDNORMAL : CBS_CHECKEDDISABLED;
  return enabled ? CBS_UNCHECKEDNORMAL : CBS_UNCHECKEDDISABLED;
}

void Line(TCanvas* canvas, TColor color, int x1, int y1, int x2, int y2) {
  canvas->Pen()->SetColor(color);
  canvas->MoveTo(x1, y1);
  canvas->LineTo(x2, y2);
}

// A raised box in the button face with a tick of two pixels' weight.
void DrawBorlandCheck(TCanvas* canvas, TRect g, bool checked, bool enabled, TColor tickColor, int checkSize) {
  canvas->Brush()->SetColor(enabled ? clBtnFace : clBtnShadow);
  canvas->Pen()->SetColor(clBtnFace);
  canvas->Rectangle(g);
  // Highlight on the left and top edges, shadow on the right and bottom, so the box looks raised.
  Line(canvas, clBtnHighlight, g.Left, g.Bottom - 1, g.Left, g.Top);
  canvas->LineTo(g.Right - 1, g.Top);
  Line(canvas, clBtnShadow, g.Right - 1, g.Top, g.Right - 1, g.Bottom - 1);
  canvas->LineTo(g.Left, g.Bottom - 1);
  if (!checked) return;
  const TColor tick = enabled ? tickColor : clGray;
  // The tick is drawn one pixel higher than the box.
  g.Top -= 1;
  g.Bottom -= 1;
  // Two short strokes one pixel apart form the tick's left arm, and two long strokes its right
  // arm: each is two pixels wide.
  Line(canvas, tick, g.Left + 2, g.Top + checkSize / 2 + 1, g.Left + 2, g.Bottom - 1);
  Line(canvas, tick, g.Left + 3, g.Top + checkSize / 2, g.Left + 3, g.Bottom - 2);
  Line(canvas, tick, g.Left + 2, g.Bottom - 1, g.Right - 2, g.Top + 3);
  Line(canvas, tick, g.Left + 3, g.Bottom - 1, g.Right - 1, g.Top + 3);
}

// A diamond in the button face, sunk when checked, with a dot diamond.
void DrawBorlandRadio(TCanvas* canvas, int x, int y, bool checked, TColor dotColor) {
  canvas->Brush()->SetColor(clBtnFace);
  canvas->Pen()->SetColor(clBtnFace);
  // The diamond fills a 16-pixel square from offset 2 to 14 on each axis.
  canvas->Polygon({{x + 2, y + 8}, {x + 8, y + 2}, {x + 14, y + 8}, {x + 8, y + 14}});
  // Checked swaps the edge colours, so the diamond looks sunk rather than raised.
  const TColor upperLeft = checked ? clGray : clWhite, lowerRight = checked ? clWhite : clGray;
  Line(canvas, upperLeft, x + 2, y + 8, x + 8, y + 2);
  canvas->LineTo(x + 14, y + 8);
  Line(canvas, lowerRight, x + 14, y + 8, x + 8, y + 14);
  canvas->LineTo(x + 2, y + 8);
  if (!checked) return;
  canvas->Brush()->SetColor(dotColor);
  canvas->Pen()->SetColor(dotColor);
  // A smaller diamond, from offset 6 to 10, marks the choice.
  canvas->Polygon({{x + 6, y + 8}, {x + 8, y + 6}, {x + 10, y + 8}, {x + 8, y + 10}});
}

// Draws the glyph transparent at (x, y) when it has pixels.
void DrawUserGlyph(TCanvas* canvas, TBitmap* glyph, TColor background, int x, int y) {
  if (glyph && !glyph->Empty()) DrawBitmapTransp(canvas, glyph, background, Bounds(x, y, 0, 0));
}

}  // namespace

// The look's own bitmap of a check box, when it has one.
TBitmap* TGridCellPainter::CheckBitmap(bool checked, bool enabled, TBitmap& resource) {
  TControlLook& look = grid_.controlLook_;
  switch (look.ControlStyle()) {
    case csRUD:
    case csWinXP:
      // The resource is loaded into the caller's bitmap and a pointer to it is returned, so the
      // result lives only as long as that variable. csRUD numbers from 1, csWinXP from 5.
      LoadBitmapResource(resource, LookBitmap("ZGCHK", look.ControlStyle() == csRUD ? 1 : 5, checked, enabled));
      return &resource;
    // For csGlyph the look's own glyphs come back; they may be null or empty.
    case csGlyph: return checked ? look.CheckedGlyph() : look.UnCheckedGlyph();
    default: return nullptr;
  }
}

TSize TGridCellPainter::CheckGlyphSize(bool checked) {
  TBitmap resource;
  // The enabled bitmap is measured; the size is never smaller than CheckSize, even when the bitmap
  // is missing or empty.
  const TBitmap* bitmap = CheckBitmap(checked, true, resource);
  const int size = grid_.controlLook_.CheckSize();
  if (!bitmap || bitmap->Empty()) return {size, size};
  return {std::max(size, bitmap->Width()), std::max(size, bitmap->Height())};
}

// Each ControlStyle has a look of its own; the brush and pen come back as
// they were, since the text step and the events read them after.
void TGridCellPainter::DrawCheckGlyph(TCanvas* canvas, const TRect& glyph, bool checked, bool enabled) {
  TControlLook& look = grid_.controlLook_;
  const TControlStyle style = look.ControlStyle();
  // NoDisabledCheckRadioLook or CheckAlwaysActive makes every box draw as enabled.
  if (look.NoDisabledCheckRadioLook() || look.CheckAlwaysActive) enabled = true;
  const int size = look.CheckSize();
  const TColor background = canvas->Brush()->Color();
  // The themed look returns before the pen is saved and draws nothing without themedLook_.
  if (style == csTheme) {
    if (grid_.themedLook_)
      DrawThemePart(&grid_, kThemeButton, *canvas, BP_CHECKBOX, ThemeCheckState(checked, enabled),
                    Bounds(glyph.Left, glyph.Top, size, size));
    return;
  }
  TRect g = glyph;
  const TUnmirroredOutput unmirrored(canvas, g);
  TPen savedPen;
  savedPen.Assign(*canvas->Pen());
  switch (style) {
    case csClassic:
    case csFlat: {
      // The frame box is centred in the glyph rectangle: a glyph 20 wide with CheckSize 13 starts
      // 3 pixels in.
      TRect box = Bounds(g.Left + (g.Right - g.Left - size) / 2, g.Top + (g.Bottom - g.Top - size) / 2, size, size);
      DrawFrameControl(canvas, &box, DFC_BUTTON,
                       DFCS_BUTTONCHECK | (style == csFlat ? DFCS_FLAT : 0) | (checked ? DFCS_CHECKED : 0) |
                           (enabled ? 0 : DFCS_INACTIVE));
      break;
    }
    case csBorland: DrawBorlandCheck(canvas, g, checked, enabled, look.Color(), size); break;
    default: {
      TBitmap resource;
      // Resource and glyph styles draw their bitmap at the top-left, unscaled; a missing or empty
      // one draws nothing.
      DrawUserGlyph(canvas, CheckBitmap(checked, enabled, resource), background, g.Left, g.Top);
      break;
    }
  }
  canvas->Pen()->Assign(savedPen);
  canvas->Brush()->SetColor(background);
}

void TGridCellPainter::DrawRadioGroup(CellPaint& paint, const TRect& r, bool disabled) {
  TCanvas* canvas = paint.canvas;
  const TCellGraphic* g = paint.graphic;
  const TStringList* captions = g->RadioStrings();
  // A graphic without captions draws no group.
  if (!captions) return;
  TControlLook& look = grid_.controlLook_;
  const TControlStyle style = look.ControlStyle();
  if (look.NoDisabledCheckRadioLook() || look.RadioAlwaysActive) disabled = false;
  const bool framed = style == csClassic || style == csFlat;
  // Framed styles use RadioSize; the others use 16-pixel items and lines at least 16 pixels high.
  const int itemSize = framed ? look.RadioSize() : 16;
  const int lineHeight = framed ? canvas->TextHeight("gh") : std::max(16, canvas->TextHeight("gh"));
  const TColor selectionText = grid_.settings_.SelectionTextColor;
  // In a selected cell with selection shown, the captions take the selection text colour unless it
  // is clNone.
  if ((paint.state & gdSelected) && grid_.settings_.ShowSelection && selectionText != clNone)
    canvas->Font()->SetColor(selectionText);
  // A group without an index holds its choice as the stored item text,
  // whatever the display hooks show for it.
  const AnsiString cellText = grid_.GetStoredCell(paint.realCol, paint.row);
  const TColor background = canvas->Brush()->Color();
  TPen savedPen;
  savedPen.Assign(*canvas->Pen());
  int advance = 0;
  for (int i = 0; i < captions->Count(); ++i) {
    const AnsiString caption = captions->Strings(i);
    // With CellIndex -1, every caption equal to the stored text shows checked, so duplicate
    // captions are checked together.
    const bool checked = i == g->CellIndex || (g->CellIndex == -1 && caption == cellText);
    const bool horizontal = g->CellBoolean;
    int x, y;
    if (horizontal) {
      // Horizontal items are spaced by the widths of all earlier captions plus one item each.
      // Widths 30 and 40 with itemSize 16 put item 2 at r.Left + 2 + 70 + 32.
      x = r.Left + 2 + advance + i * itemSize;
      y = r.Top + (r.Bottom - r.Top - itemSize) / 2;
      advance += canvas->TextWidth(caption);
    } else {
      // A vertical item without a caption is centred across the cell.
      x = caption.empty() ? r.Left + (r.Right - r.Left - itemSize) / 2 : r.Left + 2;
      y = r.Top + 2 + i * lineHeight;
    }
    // The default text place serves the bitmap styles; the framed, Borland and themed styles move
    // it next to their own items.
    TPoint text{x + 16, y + 1};
    switch (style) {
      case csClassic:
      case csFlat: {
        const int side = style == csFlat ? itemSize + 2 : itemSize;
        TRect item = Bounds(x, y, side, side);
        DrawFrameControl(canvas, &item, DFC_BUTTON,
                         DFCS_BUTTONRADIO | (style == csFlat ? DFCS_FLAT : 0) | (checked ? DFCS_CHECKED : 0) |
                             (disabled ? DFCS_INACTIVE : 0));
        text = {x + itemSize + (horizontal ? 0 : 4), y - 2};
        break;
      }
      case csWinXP:
      case csRUD:
        DrawResourceBitmap(canvas, LookBitmap("ZGRAD", style == csRUD ? 1 : 5, checked, !disabled), background, x, y);
        break;
      case csGlyph:
        DrawUserGlyph(canvas, checked ? look.RadioOnGlyph() : look.RadioOffGlyph(), background, x, y);
        break;
      case csBorland:
        DrawBorlandRadio(canvas, x, y, checked, look.Color());
        text = {x + (horizontal ? 16 : 18), y - 2};
        break;
      case csTheme:
        if (grid_.themedLook_)
          DrawThemePart(&grid_, kThemeButton, *canvas, BP_RADIOBUTTON, ThemeCheckState(checked, !disabled),
                        Bounds(x, y, 16, 16));
        text = {x + (horizontal ? 16 : 18), y - 2};
        break;
    }
    // Captions are drawn without filling their background.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(text.X, text.Y, caption);
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(background);
  canvas->Pen()->Assign(savedPen);
}

// Turned text is drawn upright into an image of its own that is then
// turned: the canvas knows no text escapement, and glyphs drawn turned would
// each fill a glyph cache that lives as long as the font engine. The turned
// text lies in the cell by the cell's alignment, placed as printing places it.
void TGridCellPainter::DrawRotatedText(CellPaint& paint, TRect r) {
  InflateRect(r, -2, -2);
  const int width = r.Right - r.Left, height = r.Bottom - r.Top;
  // A cell with no room left after the 2-pixel inset draws nothing.
  if (width <= 0 || height <= 0) return;
  const QFont font = paint.canvas->Font()->ToQFont();
  const QString text = QString::fromStdString(grid_.GetCellEx(paint.realCol, paint.row));
  const QFontMetrics metrics(font);
  const int textW = metrics.horizontalAdvance(text), textH = metrics.height();
  // At least 1 by 1, so an empty text still gives a valid image.
  QImage upright(std::max(1, textW), std::max(1, textH), QImage::Format_ARGB32_Premultiplied);
  upright.fill(Qt::transparent);
  {
    QPainter painter(&upright);
    painter.setFont(font);
    painter.setPen(ToQColor(paint.canvas->Font()->Color()));
    painter.drawText(QPointF(0, metrics.ascent()), text);
  }
  // The angle is brought into 0..359 either way round: -90 becomes 270 and 450 becomes 90.
  const int angle = (static_cast<int>(paint.graphic->CellAngle) % 360 + 360) % 360;
  const double radians = angle * M_PI / 180.0;
  // The rotated text's extents are the absolute, rounded projections of its width and height on
  // the two axes.
  auto part = [](double v) { return static_cast<int>(std::lround(std::abs(v))); };
  TRect origin = r;
  PlaceRotatedText(origin, paint.hAlign, paint.vAlign, part(std::cos(radians) * textH),
                   part(std::sin(radians) * textW), part(std::sin(radians) * textH), part(std::cos(radians) * textW),
                   angle);
  // A transparent layer the size of the inset cell; whatever is turned outside it is cut off.
  QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(origin.Left - r.Left, origin.Top - r.Top);
    // On a y-down surface Qt turns clockwise for positive degrees, so the negative angle turns the
    // text counterclockwise.
    painter.rotate(-angle);
    painter.drawImage(QPointF(0, 0), upright);
  }
  TBitmap bitmap;
  // The layer reaches the canvas through a bitmap drawn at the inset cell's corner.
  bitmap.SetImage(layer);
  paint.canvas->Draw(r.Left, r.Top, &bitmap);
}
