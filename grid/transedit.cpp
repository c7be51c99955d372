#include "grid/transedit.h"

#include "grid/duruzav.h"

TGridTransEdit::TGridTransEdit(TVudUvizidIzed* grid) : TEdit(grid), grid_(grid) { Hide(); }

void TGridTransEdit::SetCell(int col, int row) {
  col_ = col;
  row_ = row;
}

bool TGridTransEdit::StopEdit() {
  if (!grid_ || !Visible()) return true;
  AnsiString text = Text();
  bool valid = true;
  // Named by its stored column, as the cell editor's validation names it.
  const int realCol = grid_->RemapCol(col_);
  if (grid_->OnCellValidate) grid_->OnCellValidate(grid_, realCol, row_, text, valid);
  if (!valid) {
    grid_->SetCol(col_);
    grid_->SetRow(row_);
    if (CanFocus()) SetFocus();
    return false;
  }
  if (grid_->OnEditingDone) grid_->OnEditingDone(grid_);
  grid_->SetCellEx(realCol, row_, text);
  // Hidden last: the focus leaving it then finds nothing more to do.
  Hide();
  return true;
}

void TGridTransEdit::DoExit() {
  TEdit::DoExit();
  StopEdit();
}

void TGridTransEdit::KeyPress(char& key) {
  if (key == VK_RETURN) key = 0;
  TEdit::KeyPress(key);
}
