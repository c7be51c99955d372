/*
 * Paints the grid's floating footer and answers its hints. Paint syncs the panel's bidi mode with
 * the grid, sets the grid's footerPanelPainting_ flag for the duration and hands the used width to
 * one of three painters chosen by the footer style. The last-row painter lays cells out through
 * LastRowCells, which walks ShownColumns and lets a merged cell span the columns it covers. The
 * two previews draw a bevelled frame, then the current row's cell or the filled template, with the
 * selection text colour held black meanwhile. Hints are asked per column under the cursor, and
 * moving to another column cancels the shown one.
 */
#include "grid/footerpanel.h"

#include "framework/hints.h"
#include "grid/duruzav.h"

namespace {

// The grid's selection text colour is black while footer cells are drawn:
// the current row's cell shows in the footer unselected.
class TPlainSelectionText {
 public:
  explicit TPlainSelectionText(TVudUvizidIzed& grid)
      : grid_(grid), saved_(grid.Props().SelectionTextColor) {
    grid.Props().SelectionTextColor = 0;
  }
  // Restored on any exit from the scope, so an exception from a paint handler does not leave the
  // grid's colour black.
  ~TPlainSelectionText() { grid_.Props().SelectionTextColor = saved_; }
  TPlainSelectionText(const TPlainSelectionText&) = delete;
  TPlainSelectionText& operator=(const TPlainSelectionText&) = delete;

 private:
  TVudUvizidIzed& grid_;
  TColor saved_;
};

// Pen and brush share the colour, so the outline Rectangle draws blends into the fill.
void FillOutlined(TCanvas* canvas, const TRect& r, TColor color) {
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(color);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(color);
  canvas->Rectangle(r);
}

}  // namespace

TFooterPanel::TFooterPanel(TComponent* owner) : TCustomPanel(owner), grid_(dynamic_cast<TVudUvizidIzed*>(owner)) {
  // The dynamic_cast yields null for any other owner; throwing here keeps grid_ non-null for every
  // other method.
  if (!grid_) throw EDurUzavError("A footer panel must be owned by its grid");
  SetBevelOuter(bvNone);
}

AnsiString TFooterPanel::HTMLColReplace(const AnsiString& s) const {
  AnsiString result;
  size_t pos = 0;
  // Example: "A<#1>B" with cell (1, row) holding "x": marker 1, end 4, result "A", then "x", pos
  // 5, no further marker, result "AxB". A marker like "<#z>" adds nothing but is still skipped.
  for (size_t marker = s.find("<#"); marker != AnsiString::npos; marker = s.find("<#", pos)) {
    const size_t end = s.find('>', marker);
    if (end == AnsiString::npos) break;
    result += s.substr(pos, marker - pos);
    int col = 0;
    if (TryStrToInt(s.substr(marker + 2, end - marker - 2), col) && col >= 0 && col < grid_->TotalColCount())
      result += grid_->GetCellEx(col, grid_->Row());
    pos = end + 1;
  }
  return result + s.substr(pos);
}

TRect TFooterPanel::RTLCoord(bool rtl, const TRect& r) const {
  if (!rtl) return r;
  const int w = ClientWidth();
  // Example: client width 100, r {10,0,30,5} becomes {70,0,90,5}.
  return {w - r.Right, r.Top, w - r.Left, r.Bottom};
}

std::vector<int> TFooterPanel::ShownColumns() const {
  std::vector<int> cols;
  for (int c = 0; c < grid_->FixedCols(); ++c) cols.push_back(c);
  // Columns from FixedCols up to LeftCol are scrolled out and left out here.
  for (int c = grid_->LeftCol(); c < grid_->ColCount(); ++c) cols.push_back(c);
  return cols;
}

int TFooterPanel::UsedWidth() const {
  int w = 0;
  for (const int c : ShownColumns()) w += grid_->ColWidths(c);
  return w;
}

int TFooterPanel::ColumnAt(int x) const {
  // Laid out from the right edge when the grid is right to left (the panel
  // takes the grid's mode only when it paints).
  const int layoutX = grid_->UseRightToLeftAlignment() ? ClientWidth() - 1 - x : x;
  if (layoutX < 0 || layoutX >= UsedWidth()) return -1;
  for (const TLastRowCell& cell : LastRowCells())
    if (layoutX >= cell.left && layoutX < cell.left + cell.width) return cell.col;
  return -1;
}

void TFooterPanel::Paint() {
  // Synced first, so UseRightToLeftAlignment below follows the grid.
  if (BiDiMode() != grid_->BiDiMode()) SetBiDiMode(grid_->BiDiMode());
  struct PaintingScope {
    bool& painting;
    explicit PaintingScope(bool& flag) : painting(flag) { painting = true; }
    // Clears the flag on return or exception; it does not restore an earlier value.
    ~PaintingScope() { painting = false; }
    PaintingScope(const PaintingScope&) = delete;
    PaintingScope& operator=(const PaintingScope&) = delete;
  } scope(grid_->footerPanelPainting_);
  const TRect client = ClientRect();
  // Example: used width 150, client 200: {0,0,150,h} left to right, mirrored to {50,0,200,h} right
  // to left.
  const TRect used = RTLCoord(UseRightToLeftAlignment(), {0, 0, std::min(UsedWidth(), client.Right), client.Bottom});
  switch (grid_->FloatingFooter()->FooterStyle()) {
    case fsFixedLastRow: PaintLastRow(used); break;
    case fsColumnPreview: PaintColPreview(used); break;
    case fsCustomPreview: PaintCustomPreview(used); break;
  }
}

void TFooterPanel::PaintUnused(const TRect& used) {
  const TRect client = ClientRect();
  const TRect rest = UseRightToLeftAlignment() ? TRect{0, 0, used.Left, client.Bottom}
                                               : TRect{used.Right, 0, client.Right, client.Bottom};
  // Nothing is filled when the columns take the whole client width.
  if (rest.Right > rest.Left) FillOutlined(Canvas(), rest, grid_->Color());
}

void TFooterPanel::PaintPreviewFrame(const TRect& used) {
  TCanvas* canvas = Canvas();
  FillOutlined(canvas, used, grid_->FloatingFooter()->Color());
  // Grey bottom and right edges, then white top and left continuing from the last LineTo point,
  // giving a raised bevel.
  canvas->Pen()->SetColor(TColor{0x808080});
  canvas->MoveTo(used.Left, used.Bottom - 1);
  canvas->LineTo(used.Right - 1, used.Bottom - 1);
  canvas->LineTo(used.Right - 1, used.Top);
  canvas->Pen()->SetColor(TColor{0xFFFFFF});
  canvas->LineTo(used.Left, used.Top);
  canvas->LineTo(used.Left, used.Bottom - 1);
}

void TFooterPanel::PaintColPreview(const TRect& used) {
  PaintPreviewFrame(used);
  {
    TPlainSelectionText plain(*grid_);
    const int col = grid_->FloatingFooter()->Column();
    TRect r = used;
    // The handler replaces the default drawing and receives the column even when the grid lacks
    // it.
    if (grid_->OnFooterPaint) grid_->OnFooterPaint(this, col, Canvas(), r);
    // A column the grid does not have shows nothing.
    else if (col >= 0 && col < grid_->ColCount()) grid_->DrawGridCell(Canvas(), col, grid_->Row(), r, 0);
  }
  PaintUnused(used);
}

void TFooterPanel::PaintCustomPreview(const TRect& used) {
  PaintPreviewFrame(used);
  {
    TPlainSelectionText plain(*grid_);
    const AnsiString& layout = grid_->FloatingFooter()->CustomTemplate();
    TRect r = used;
    // Two pixels down keeps the text clear of the bevel's top line.
    r.Top += 2;
    Canvas()->Brush()->SetStyle(bsClear);
    // At design time the template shows raw, with no cell substitution.
    if (grid_->ComponentState() & csDesigning) Canvas()->DrawText(layout, r, DT_LEFT);
    else grid_->DrawMarkupText(Canvas(), HTMLColReplace(layout), r, true);
  }
  PaintUnused(used);
}

// From the shown column to the shown position of the merge's last stored
// column (the shown one before it when that is hidden); a column's own
// width when it is not merged.
int TFooterPanel::MergedWidth(int col, int realCol, int row) const {
  const int baseCol = grid_->BaseCell(realCol, row).X;
  // Example: base stored at column 2 with span 2 ends at stored column 4; the shown index of
  // stored column 5, less one, is the last shown column of the merge.
  const int lastCol = grid_->DisplColIndex(baseCol + grid_->CellSpan(realCol, row).X + 1) - 1;
  return grid_->GetCellRect(lastCol, row).Right - grid_->GetCellRect(col, row).Left;
}

std::vector<TFooterPanel::TLastRowCell> TFooterPanel::LastRowCells() const {
  std::vector<TLastRowCell> cells;
  const int row = grid_->RowCount() - 1;
  int x = 0;
  for (const int col : ShownColumns()) {
    const int left = x;
    // x grows for every shown column, skipped ones included, so each left edge matches the screen.
    x += grid_->ColWidths(col);
    // The cell's merge is kept where its column is stored.
    const int realCol = grid_->RemapCol(col);
    // A merged cell is laid out across the columns it covers, from its base
    // column or, while that is hidden, from the first of them that shows; a
    // covered column shows on its own only while that one is scrolled out.
    const int storedBase = grid_->BaseCell(realCol, row).X;
    const int baseCol = grid_->DisplColIndex(storedBase);
    // The base also counts as laid out at the shown position of its base column when that position
    // maps to another stored column, the base itself being hidden.
    const bool base = grid_->IsBaseCell(realCol, row) || (col == baseCol && grid_->RemapCol(baseCol) != storedBase);
    // A covered column is skipped while its base column is on screen (fixed or from LeftCol on),
    // since the base's merged width already spans it.
    if (!base && (baseCol < grid_->FixedCols() || baseCol >= grid_->LeftCol())) continue;
    cells.push_back({col, left, base ? MergedWidth(col, realCol, row) : grid_->ColWidths(col), base});
  }
  return cells;
}

void TFooterPanel::PaintLastRow(const TRect& used) {
  TCanvas* canvas = Canvas();
  FillOutlined(canvas, used, grid_->FloatingFooter()->Color());
  PaintUnused(used);
  const int row = grid_->RowCount() - 1;
  const unsigned options = grid_->Options();
  // The soft look adds white highlight lines on the left and top edges.
  const bool soft = grid_->Props().Look == glSoft && !grid_->Props().Flat;
  const int bottom = ClientHeight();
  for (const TLastRowCell& laidOut : LastRowCells()) {
    const int col = laidOut.col;
    const bool fixed = col < grid_->FixedCols();
    TRect cell = RTLCoord(UseRightToLeftAlignment(), {laidOut.left, 0, laidOut.left + laidOut.width, bottom});
    if (soft) {
      canvas->Pen()->SetColor(TColor{0xFFFFFF});
      if (options & goFixedVertLine) canvas->MoveTo(cell.Left, cell.Top), canvas->LineTo(cell.Left, cell.Bottom);
      if (options & goFixedHorzLine) canvas->MoveTo(cell.Left, cell.Top), canvas->LineTo(cell.Right, cell.Top);
    }
    if (options & goFixedVertLine) {
      canvas->Pen()->SetColor(TColor{0x808080});
      canvas->MoveTo(cell.Right - 1, cell.Top);
      canvas->LineTo(cell.Right - 1, cell.Bottom);
    }
    // A covered column shown on its own has its own colour.
    if (!fixed) {
      const TColor color = grid_->GetColors(grid_->RemapCol(col), row);
      // clNone leaves the footer colour already filled.
      if (color != clNone) FillOutlined(canvas, cell, color);
    }
    if (!laidOut.base) continue;
    // Fixed columns are always drawn by the grid as fixed cells; the handler paints only the
    // others.
    if (!fixed && grid_->OnFooterPaint) grid_->OnFooterPaint(this, col, canvas, cell);
    else grid_->DrawGridCell(canvas, col, row, cell, gdFixed);
  }
}

void TFooterPanel::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_HINTSHOW: {
      // For CM_HINTSHOW, LParam points at the hint info the hint system fills.
      auto& info = *reinterpret_cast<THintInfo*>(message.LParam);
      const int col = ColumnAt(info.CursorPos.X);
      // The handler may rewrite HintStr for the last row's cell under the cursor.
      if (grid_->OnGridHint && col >= 0) grid_->OnGridHint(grid_, grid_->RowCount() - 1, col, info.HintStr);
      lastHintCol_ = col;
      // Returns without the base handler; the result is 0 with ShowHint on, 1 with it off.
      message.Result = ShowHint() ? 0 : 1;
      return;
    }
    // Reset so a later move does not cancel a hint that was never shown for this visit.
    case CM_MOUSELEAVE: lastHintCol_ = -1; break;
    default: break;
  }
  TCustomPanel::WndProc(message);
}

void TFooterPanel::MouseMove(TShiftState shift, int x, int y) {
  TCustomPanel::MouseMove(shift, x, y);
  const int col = ColumnAt(x);
  // Cancels only after a hint was asked for and the cursor reached another column, so the next
  // CM_HINTSHOW asks again for the new one.
  if (ShowHint() && lastHintCol_ != -1 && lastHintCol_ != col) {
    CancelHint();
    lastHintCol_ = col;
  }
}
