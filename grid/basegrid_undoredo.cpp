// The undo/redo component: registered cell changes walked back and forth.
#include "grid/basegrid.h"

std::unique_ptr<TUndoRedoCollection> TUndoRedoCollection::Copy() const {
  auto copy = std::make_unique<TUndoRedoCollection>();
  for (int i = 0; i < Count(); ++i) {
    const TUndoRedoItem& item = *Items(i);
    TUndoRedoItem* added = copy->Add();
    added->Row = item.Row;
    added->Col = item.Col;
    added->Value = item.Value;
    added->OrigValue = item.OrigValue;
  }
  return copy;
}

TDurUzavUndoRedo::TDurUzavUndoRedo(TComponent* owner) : TComponent(owner) {}

TDurUzavUndoRedo::~TDurUzavUndoRedo() {
  if (grid_) grid_->RemoveFreeNotification(this);
}

void TDurUzavUndoRedo::SetGrid(TBaseGrid* grid) {
  if (grid_ == grid) return;
  if (grid_) grid_->RemoveFreeNotification(this);
  grid_ = grid;
  if (grid_) grid_->FreeNotification(this);
}

void TDurUzavUndoRedo::RegisterChange(int col, int row, const AnsiString& origValue, const AnsiString& value) {
  // A limit lowered under the changes kept drops all the oldest beyond it.
  while (maxLevel_ > 0 && ItemCount() >= maxLevel_) items_->Delete(0);
  TUndoRedoItem* item = items_->Add();
  item->Row = grid_ ? grid_->RealRowIndex(row) : row;
  item->Col = col;
  item->Value = value;
  item->OrigValue = origValue;
  position_ = ItemCount();
}

void TDurUzavUndoRedo::RowsMoved(const std::function<int(int, int)>& newRow) {
  for (int i = 0; i < ItemCount(); ++i) {
    TUndoRedoItem& item = *items_->Items(i);
    if (item.Row >= 0 && item.Col >= 0) item.Row = newRow(item.Col, item.Row);
  }
}

void TDurUzavUndoRedo::ColumnsMoved(const std::function<int(int)>& newCol) {
  for (int i = 0; i < ItemCount(); ++i) {
    TUndoRedoItem& item = *items_->Items(i);
    if (item.Col >= 0 && item.Row >= 0) item.Col = newCol(item.Col);
  }
}

// A cell whose row or column has been removed is gone: nothing is written.
// A row or column hidden since keeps the text, and the current cell stays:
// a hidden cell cannot take it.
void TDurUzavUndoRedo::Apply(const TUndoRedoItem& item, const AnsiString& text) {
  if (item.Row < 0 || item.Col < 0) return;
  if (grid_->IsHiddenRow(item.Row)) {
    grid_->SetCellsEx(item.Col, item.Row, text);
    return;
  }
  const int row = grid_->DisplRowIndex(item.Row);
  if (row >= grid_->RowCount()) return;
  grid_->SetCellEx(item.Col, row, text);
  if (grid_->IsHiddenColumn(item.Col)) return;
  grid_->SetCol(grid_->DisplColIndex(item.Col));
  grid_->SetRow(row);
  grid_->RepaintCell(grid_->Col(), row);
}

void TDurUzavUndoRedo::Undo() {
  if (!grid_ || position_ < 1 || position_ > ItemCount()) return;
  const TUndoRedoItem& item = Items(position_ - 1);
  Apply(item, item.OrigValue);
  --position_;
}

// The column is mapped to its displayed place as Undo does, so the focus
// lands on the changed cell also when columns are hidden.
void TDurUzavUndoRedo::Redo() {
  if (!grid_ || ItemCount() <= position_) return;
  ++position_;
  const TUndoRedoItem& item = Items(position_ - 1);
  Apply(item, item.Value);
}

void TDurUzavUndoRedo::Reset() {
  items_->Clear();
  position_ = 0;
}

void TDurUzavUndoRedo::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == grid_) grid_ = nullptr;
  TComponent::Notification(component, operation);
}
