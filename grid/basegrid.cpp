// The base grid: construction, cell text and cell objects.
#include "grid/basegrid.h"

#include <utility>

#include "gridutil/zgutil.h"

TBaseGrid::TBaseGrid(TComponent* owner) : TStringGrid(owner) {
  SetGridLineWidth(1);
  SetGridLineColor(0xC0C0C0);
  SetDefaultDrawing(false);
  SetOptions(Options() | goDrawFocusSelected);
}

TBaseGrid::~TBaseGrid() {
  ClearProps();
  if (undoRedo_) undoRedo_->RemoveFreeNotification(this);
}

// ---- Own look ----

void TBaseGrid::SetDefaultDrawing(bool on) {
  defaultDrawing_ = on;
  // The framework's drawing stays off in every case: this grid paints its
  // cells itself.
  TStringGrid::SetDefaultDrawing(false);
}

void TBaseGrid::SetGridLineWidth(int width) {
  gridLineWidth_ = width;
  // Cells touch; this grid draws its lines inside them.
  TStringGrid::SetGridLineWidth(0);
  Invalidate();
}

void TBaseGrid::SetGridLineColor(TColor color) {
  gridLineColor_ = color;
  Invalidate();
}

void TBaseGrid::SetActiveRowShow(bool on) {
  activeRowShow_ = on;
  Invalidate();
}

void TBaseGrid::SetActiveRowColor(TColor color) {
  activeRowColor_ = color;
  Invalidate();
}

// ---- Cell text ----

AnsiString TBaseGrid::GetCellEx(int col, int row) {
  const TPoint base = BaseCell(col, row);
  AnsiString text = GetGridCell(base.X, base.Y);
  if (base.Y < DisplRowLimit()) {
    GetDisplText(base.X, base.Y, text);
    if (OnGetDisplWideText) {
      // A Unicode cell is stored encoded: the hook is given its text.
      WideString wide = DecodeWideStr(text);
      GetDisplWideText(base.X, base.Y, wide);
      text = EncodeWideStr(wide);
    }
  }
  return text;
}

AnsiString TBaseGrid::GetStoredCell(int col, int row) const {
  const TPoint base = BaseCell(col, row);
  return GetGridCell(base.X, base.Y);
}

void TBaseGrid::SetCellEx(int col, int row, const AnsiString& value) {
  const bool props = HasCellProperties(col, row);
  const TPoint base = props ? BaseCell(col, row) : TPoint{col, row};
  SetGridCell(base.X, base.Y, value);
  // col is stored; the cell repaints where it shows (the framework repainted
  // a plain cell at its stored index).
  if (Parent() && (props || DisplColIndex(col) != col)) RepaintCell(DisplColIndex(col), row);
  if (lastRowFooter_ && row == RowCount() - 1) FloatFooterUpdate();
}

void TBaseGrid::GetDisplText(int col, int row, AnsiString& value) {
  if (OnGetDisplText) OnGetDisplText(this, col, row, value);
}

void TBaseGrid::GetDisplWideText(int col, int row, WideString& value) {
  if (OnGetDisplWideText) OnGetDisplWideText(this, col, row, value);
}

// ---- Cell objects ----

TObject* TBaseGrid::GetObjectEx(int col, int row) const {
  const TCellProperties* p = PropsAt(col, row);
  return p ? p->CellObject : nullptr;
}

void TBaseGrid::SetObjectEx(int col, int row, TObject* object) {
  if (!HasCellProperties(col, row)) SetCellProperties(col, row, new TCellProperties(this, col, row));
  static_cast<TCellProperties*>(GetGridObject(col, row))->CellObject = object;
}

TObject* TBaseGrid::GetGraphicObjectEx(int col, int row) const {
  const TCellProperties* p = PropsAt(col, row);
  return p ? p->GraphicObject : nullptr;
}

// The cell owns its graphic, so the one replaced is freed.
void TBaseGrid::SetGraphicObjectEx(int col, int row, TObject* object) {
  if (!HasCellProperties(col, row)) SetCellProperties(col, row, new TCellProperties(this, col, row));
  TObject*& slot = static_cast<TCellProperties*>(GetGridObject(col, row))->GraphicObject;
  if (slot == object) return;
  delete std::exchange(slot, object);
}

// These drop the pointer only: row and column operations move properties
// between cells with them.
void TBaseGrid::NilCell(int col, int row) {
  SetGridCell(col, row, "");
  SetGridObject(col, row, nullptr);
}

void TBaseGrid::NilCol(int col) {
  for (int r = 0; r < RowCount(); ++r) NilCell(col, r);
}

// Rows span every stored column: a descendant keeps hidden columns past
// ColCount.
void TBaseGrid::NilRow(int row) {
  for (int c = 0; c < StoredColCount(); ++c) NilCell(c, row);
}

// Texts and property pointers are shared, not duplicated (freeing is safe
// against that: see ClearPropRect). The properties a target cell held
// before are freed unless another cell, shown or hidden, still holds them.
void TBaseGrid::CopyCols(int target, int source) {
  for (int r = 0; r < RowCount(); ++r) {
    SetGridCell(target, r, GetGridCell(source, r));
    ShareObject(target, r, GetGridObject(source, r));
  }
}

// A target cell that a merge covers keeps the text itself: written through
// the merge, it would land in the area's base cell, which may lie in another
// row or hold a column of this row copied before it.
// The stored text is copied: what the display hooks make of it is for the
// screen, and stored it would be changed again on its next way there.
void TBaseGrid::CopyRows(int target, int source) {
  for (int c = 0; c < StoredColCount(); ++c) {
    const TPoint base = BaseCell(c, source);
    const AnsiString text = GetGridCell(base.X, base.Y);
    if (IsBaseCell(c, target)) SetCellEx(c, target, text);
    else SetGridCell(c, target, text);
    ShareObject(c, target, GetGridObject(c, source));
  }
}

void TBaseGrid::ShareObject(int col, int row, TObject* object) {
  if (GetGridObject(col, row) != object) ClearPropCell(col, row);
  SetGridObject(col, row, object);
  if (object) shared_.insert(object);
}

// ---- Hooks ----

bool TBaseGrid::IsFixed(int, int) { return false; }
int TBaseGrid::NodeIndent(int) { return 0; }
bool TBaseGrid::HasNodes() { return false; }
void TBaseGrid::FloatFooterUpdate() {}
int TBaseGrid::DisplColIndex(int col) const { return col; }
int TBaseGrid::RealColIndex(int col) const { return col; }

void TBaseGrid::GetDefaultProps(int, int, TFont* font, TBrush* brush, TColor& colorTo, TAlignment& alignment,
                                TVAlignment& vAlignment, bool& wordWrap) {
  font->Assign(*Font());
  brush->SetColor(Color());
  colorTo = clNone;
  alignment = taLeftJustify;
  vAlignment = vtaTop;
  wordWrap = wordWrap_;
}

void TBaseGrid::GetVisualProperties(int, int, TGridDrawState&, bool, bool, bool, TBrush*, TColor&, TFont*,
                                    TAlignment&, TVAlignment&, bool&) {}

// ---- Undo/redo link ----

void TBaseGrid::SetUndoRedo(TDurUzavUndoRedo* value) {
  if (undoRedo_) undoRedo_->RemoveFreeNotification(this);
  undoRedo_ = value;
  if (value) {
    value->SetGrid(this);
    value->FreeNotification(this);
  }
}

void TBaseGrid::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == undoRedo_) undoRedo_ = nullptr;
  TStringGrid::Notification(component, operation);
}
