// Cell geometry and painting: merged areas painted once per paint, the
// grid's own lines, the current-row highlight.
#include <algorithm>

#include "framework/codec.h"
#include "grid/basegrid.h"
#include "gridutil/zgutil.h"

// ---- Geometry ----

int TBaseGrid::FixedColsWidth() const { return static_cast<int>(ColAxis().SizeSum(FixedCols())); }
int TBaseGrid::FixedRowsHeight() const { return static_cast<int>(RowAxis().SizeSum(FixedRows())); }

TRect TBaseGrid::GetCellRect(int col, int row) const {
  // Sizes alone: this grid draws its own lines inside the cells.
  // Indexes past the end count with the default size, as their sizes read.
  auto sizesBefore = [](const TGridAxis& axis, int index) {
    const int count = axis.Count();
    if (index <= count) return axis.SizeSum(std::max(index, 0));
    return axis.SizeSum(count) + std::int64_t{index - count} * axis.DefaultSize();
  };
  auto edge = [&](const TGridAxis& axis, int index, int fixed, int first) {
    const std::int64_t before = sizesBefore(axis, index);
    if (index < fixed) return static_cast<int>(before);
    return static_cast<int>(before - sizesBefore(axis, first) + sizesBefore(axis, fixed));
  };
  const int x = edge(ColAxis(), col, FixedCols(), LeftCol());
  const int y = edge(RowAxis(), row, FixedRows(), TopRow());
  return Bounds(x, y, ColWidths(col), RowHeights(row));
}

// col is a shown column; the merge that covers it is stored at its real
// column and drawn from the shown columns of its first and last.
TRect TBaseGrid::AreaRect(int col, int row) const {
  const int realCol = RealColIndex(col);
  const TPoint base = BaseCell(realCol, row), span = CellSpan(realCol, row);
  const TRect first = GetCellRect(DisplColIndex(base.X), base.Y);
  const TRect last = GetCellRect(ShownAreaEnd(base.X + span.X), base.Y + span.Y);
  return {std::min(first.Left, last.Left), std::min(first.Top, last.Top), std::max(first.Right, last.Right),
          std::max(first.Bottom, last.Bottom)};
}

TRect TBaseGrid::CellRect(int col, int row) const {
  const TCellProperties* p = PropsAt(RealColIndex(col), row);
  if (!p || (p->CellSpanX == -1 && p->CellSpanY == -1)) {
    if (p && p->Control) return GetCellRect(col, row);
    return TStringGrid::CellRect(col, row);
  }
  return AreaRect(col, row);
}

TPoint TBaseGrid::CellSize(int col, int row) const {
  const TRect area = AreaRect(col, row);
  return {area.Right - area.Left, area.Bottom - area.Top};
}

// col is a shown column; its merge is stored at its real column.
bool TBaseGrid::IsSelected(int col, int row) const {
  if (Selection().Contains(col, row)) return true;
  const int realCol = RealColIndex(col);
  if (!IsMergedCell(realCol, row)) return false;
  const TRect area = FullCell(realCol, row);
  return Col() >= DisplColIndex(area.Left) && Col() <= ShownAreaEnd(area.Right) && Row() >= area.Top &&
         Row() <= area.Bottom;
}

void TBaseGrid::RepaintCell(int col, int row) { InvalidateRect(CellRect(col, row)); }

// ---- Painting ----

void TBaseGrid::Paint() {
  TStringGrid::Paint();
  ++paintCycle_;
}

void TBaseGrid::DrawCell(int col, int row, TRect rect, TGridDrawState state) {
  TCanvas* canvas = Canvas();
  if (lastRowFooter_ && row == RowCount() - 1) {
    canvas->Brush()->SetColor(Color());
    canvas->Pen()->SetColor(Color());
    canvas->Rectangle(rect);
    return;
  }
  // col is a shown column; merges are stored at real columns. A covered
  // cell draws its area from the base cell, unless that base is hidden.
  const int realCol = RealColIndex(col);
  int baseCol = realCol, baseRow = row;
  const bool base = IsBaseCellEx(realCol, row, baseCol, baseRow);
  // The area shows in its base cell's state (focused, selected), whichever
  // of its cells the paint meets.
  if (!base && RealColIndex(DisplColIndex(baseCol)) == baseCol) {
    DrawCell(DisplColIndex(baseCol), baseRow, rect, CellDrawState(DisplColIndex(baseCol), baseRow));
    return;
  }
  // A merged area is drawn once per paint, whichever of its cells the
  // paint meets first (the base cell included).
  if (IsMergedCell(realCol, row)) {
    auto* props = static_cast<TCellProperties*>(GetGridObject(baseCol, baseRow));
    if (props->PaintedInCycle == paintCycle_) return;
    props->PaintedInCycle = paintCycle_;
  }

  // The fixed rows and columns paint as fixed, and so does any cell a
  // descendant names fixed.
  if (IsFixed(col, row)) state = (state & ~gdSelected) | gdFixed;
  const bool fixed = state & gdFixed;
  rect = CellRect(col, row);

  const TRect savedClip = canvas->ClipRect();
  const bool underFixedCols = col >= FixedCols() && FixedCols() > 0 && rect.Left < FixedColsWidth();
  const bool underFixedRows = row >= FixedRows() && FixedRows() > 0 && rect.Top < FixedRowsHeight();
  if (underFixedCols || underFixedRows)
    canvas->IntersectClipRect({col >= FixedCols() ? FixedColsWidth() : 0, row >= FixedRows() ? FixedRowsHeight() : 0,
                               Width(), Height()});

  canvas->Pen()->SetWidth(1);
  canvas->SetFont(*Font());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor((state & gdFixed) ? FixedColor() : Color());
  TColor colorTo = clNone;
  TAlignment hAlign = taLeftJustify;
  TVAlignment vAlign = vtaTop;
  bool wordWrap = WordWrap();
  GetVisualProperties(col, row, state, false, true, true, canvas->Brush(), colorTo, canvas->Font(), hAlign, vAlign,
                      wordWrap);

  if (activeRowShow_ && row == Row() && col != Col()) canvas->Brush()->SetColor(activeRowColor_);
  // The outline is the fill's colour: the cell is one colour to its edges.
  canvas->Pen()->SetColor(canvas->Brush()->Color());
  if (colorTo == clNone) canvas->Rectangle(rect);
  else DrawGradient(canvas, canvas->Brush()->Color(), colorTo, 64, rect, false);

  int h = 1;
  if (fixed) {
    canvas->Pen()->SetColor(0x808080);
    canvas->Pen()->SetWidth(1);
  } else {
    if (gridLineWidth_ > 0) canvas->Pen()->SetColor(gridLineColor_);
    canvas->Pen()->SetWidth(gridLineWidth_);
    h = (gridLineWidth_ + 1) / 2;
  }
  const TGridOptions options = Options();
  const bool lineWidth = fixed || gridLineWidth_ > 0;
  // The node column, stored column 0, leaves the bottom line to its tree.
  if (lineWidth && !(RealColIndex(col) == 0 && HasNodes()) &&
      ((!fixed && (options & goHorzLine)) || (fixed && (options & goFixedHorzLine)))) {
    canvas->MoveTo(rect.Left - h + 1, rect.Bottom - h);
    canvas->LineTo(rect.Right - h + 1, rect.Bottom - h);
  }
  if (lineWidth && ((!fixed && (options & goVertLine)) || (fixed && (options & goFixedVertLine)))) {
    // On the mirrored canvas a line at x lands on the device pixel just
    // left of the one a fill at x covers: one further keeps it in the cell.
    const int x = UseRightToLeftAlignment() ? rect.Right - h + 1 : rect.Right - h;
    canvas->MoveTo(x, rect.Bottom - h);
    canvas->LineTo(x, rect.Top - h);
  }

  const int shrink = fixed ? 1 : gridLineWidth_;
  InflateRect(rect, -shrink, -shrink);
  DrawGridCell(canvas, col, row, rect, state);
  canvas->SetClipRect(savedClip);
}

void TBaseGrid::SetGridOrientation(bool rightToLeft) { Canvas()->SetHorizontalMirror(rightToLeft ? ClientWidth() : 0); }

// col is a shown column; the text is stored at its real column. A Unicode
// text (as the wide display hook gives every text) is drawn decoded.
void TBaseGrid::DrawGridCell(TCanvas* canvas, int col, int row, TRect& rect, TGridDrawState) {
  canvas->Brush()->SetStyle(bsClear);
  const AnsiString text = WideToUtf8(DecodeWideStr(GetCellEx(RealColIndex(col), row)));
  canvas->DrawText(text, rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  canvas->Brush()->SetStyle(bsSolid);
}

// c is a shown column; its merge is stored at its real column.
void TBaseGrid::RepaintFixedMergedCols() {
  if (FixedRows() <= 0) return;
  for (int r = 0; r < FixedRows(); ++r)
    for (int c = LeftCol(); c <= std::min(LeftCol() + VisibleColCount(), ColCount() - 1); ++c)
      if (IsMergedCell(RealColIndex(c), r)) RepaintCell(c, r);
}

void TBaseGrid::RepaintFixedMergedRows() {
  if (FixedCols() <= 0) return;
  for (int c = 0; c < FixedCols(); ++c)
    for (int r = TopRow(); r <= std::min(TopRow() + VisibleRowCount(), RowCount() - 1); ++r)
      if (IsMergedCell(RealColIndex(c), r)) RepaintCell(c, r);
}
