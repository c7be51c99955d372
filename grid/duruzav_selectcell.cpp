// Whether the current cell may move: the footer row is never selected, the
// changing events may refuse, editing is switched off on read-only cells and
// back on on editable ones, and the cell being left must validate.
#include "grid/duruzav.h"

bool TVudUvizidIzed::SelectCell(int col, int row) {
  if (editState_.selectBypass) return true;
  if (!FooterAllowsMove(col, row) || col < 0 || row < 0) return false;
  if (!ChangingAllowed(col, row)) return false;
  // Column 0 holds the node glyphs (while it is hidden, they do not show).
  if (RemapCol(col) == 0 && HasNodes() && !(Options() & goRowSelect)) return false;
  const int oldCol = Col(), oldRow = Row();
  const bool editingBegun = editState_.editingBegun;
  const bool editorFocused = InplaceEditor() && InplaceEditor()->Focused();
  SwitchEditing(col, row);
  // A value its validation refused keeps the editor control open on its cell.
  if (editingBegun && EditControlOpen() && (col != oldCol || row != oldRow)) return false;
  bool result;
  if (!editingBegun || editorFocused)
    result = !IsFixed(col, row) && TBaseGrid::SelectCell(col, row);
  else
    result = LeftCellValid() && TBaseGrid::SelectCell(col, row);
  // The edit of the cell left is over once the move is allowed.
  if (result && !EditorMode()) editState_.editingBegun = false;
  RepaintForMove(oldCol, oldRow, col, row);
  // Only a move that happens is reported.
  if (result && !(ComponentState() & csLoading) && row != rowUpdateMemory_ && OnRowUpdate && updateCount_ == 0) {
    OnRowUpdate(this, rowUpdateMemory_, row);
    rowUpdateMemory_ = row;
  }
  const int searchHeight = SearchPanelHeight();
  if (searchHeight > 0 && TBaseGrid::GetCellRect(col, row).Bottom > Height() - searchHeight) SetTopRow(TopRow() + 1);
  return result;
}

bool TVudUvizidIzed::EditorOpen() const { return EditorMode() || EditControlOpen(); }

bool TVudUvizidIzed::EditControlOpen() const {
  return editControls_ && editControls_->active && editControls_->active->Visible();
}

bool TVudUvizidIzed::FooterAllowsMove(int col, int row) {
  if (!floatingFooter_.Visible()) return true;
  const bool lastRowFooter = floatingFooter_.FooterStyle() == fsFixedLastRow;
  // The previews show the current row: they follow the move.
  if (!lastRowFooter) UpdateFooter();
  const int below = ClientHeight() - FooterPanelHeight() + 2;
  if (TBaseGrid::GetCellRect(col, row).Bottom > below && row < RowCount() - (lastRowFooter ? 1 : 0))
    SetTopRow(TopRow() + 1);
  return !(lastRowFooter && row == RowCount() - 1);
}

bool TVudUvizidIzed::ChangingAllowed(int col, int row) {
  bool allow = true;
  const bool rowChanges = row != Row(), colChanges = col != Col();
  if (rowChanges && OnRowChanging) OnRowChanging(this, Row(), row, allow);
  if (colChanges && OnColChanging) OnColChanging(this, Col(), col, allow);
  if ((rowChanges || colChanges) && OnCellChanging && !editState_.advancing)
    OnCellChanging(this, Row(), Col(), row, col, allow);
  return allow;
}

// col is the shown column; the cell is asked by its real one.
void TVudUvizidIzed::SwitchEditing(int col, int row) {
  TGridEditState& s = editState_;
  const int realCol = RemapCol(col);
  // The editor of the cell being left closes first: an editor control
  // writes its value back into that cell, not into the one moved to.
  const auto hideEditors = [&] {
    HideEditor();
    if (EditControlOpen() && (col != Col() || row != Row())) HideEditControl(Col(), Row());
  };
  if (HasStaticEdit(realCol, row)) {
    const bool editing = Options() & goEditing;
    bool canEdit = true;
    GetCellReadOnly(realCol, row, canEdit);
    if (editing || (Options() & goRowSelect) || !canEdit) return;
    SetEditingOption(true);
    // Parked off on a read-only cell, the grid's own editing is back; in a
    // grid without editing it is on for the static editors only. Editing
    // that stays off keeps its way back on an editable cell.
    s.staticEditOn = !s.forcedEdit;
    s.forcedEdit = false;
    return;
  }
  if (s.staticEditOn) {
    s.staticEditOn = false;
    SetEditingOption(false);
  }
  const bool editing = Options() & goEditing;
  bool canEdit = editing || s.forcedEdit;
  GetCellReadOnly(realCol, row, canEdit);
  if (!canEdit) {
    if (s.editingBegun) hideEditors();
    if (editing) {
      s.forcedEdit = true;
      SetEditingOption(false);
    }
    return;
  }
  s.forcedEdit = false;
  if (!editing) {
    if (!s.editingBegun) InitValidate(col, row);
    SetEditingOption(true);
  }
  if (s.editingBegun) hideEditors();
}

void TVudUvizidIzed::SetEditingOption(bool on) {
  const TGridOptions options = on ? Options() | goEditing : Options() & ~goEditing;
  if (options != Options()) SetOptions(options);
}

// The text the cell holds, as GetCurrentCell gives it: the display hooks'
// form of a wide text would count as a change and be stored.
bool TVudUvizidIzed::LeftCellValid() {
  const int c = RemapCol(Col());
  if (IsWideCell(c, Row())) return ValidateCellWide(GetStoredWideCell(c, Row()));
  return ValidateCell(GetCurrentCell());
}

void TVudUvizidIzed::RepaintForMove(int oldCol, int oldRow, int col, int row) {
  if (!rowIndicator_.Empty() && FixedCols() > 0) {
    RepaintCell(0, oldRow);
    RepaintCell(0, row);
  }
  if (settings_.ActiveCellShow) UpdateActiveCells(oldCol, oldRow, col, row);
  if (ActiveRowShow()) {
    RepaintRow(oldRow);
    RepaintRow(row);
  }
  if (settings_.SelectionRectangle) Invalidate();
}
