// Controls placed in cells: kept by stored column and real row, so that
// they follow their cells while rows and columns are hidden and shown.
#include <algorithm>
#include <unordered_map>

#include "grid/duruzav.h"

namespace {

// A control whose cell left the grid: hidden for good, and its cell no
// longer counts as one that holds a control.
void DropItem(TControlList& controls, int index, int& cellsWithControl) {
  controls.Items(index)->Control->Hide();
  controls.RemoveControl(index);
  cellsWithControl = std::max(cellsWithControl - 1, 0);
}

bool Listed(const TControlList& controls, const TControl* control) {
  for (int i = 0; i < controls.Count(); ++i)
    if (controls.Items(i)->Control == control) return true;
  return false;
}

}  // namespace

TControl* TVudUvizidIzed::GetCellControls(int col, int row) const {
  const TCellProperties* p = PropsAt(col, row);
  return p ? p->Control : nullptr;
}

// The control covers the cell but its grid lines. The count of cells with a
// control falls again when a cell's control is taken away, so that it stays
// the number of cells that hold one. A control that leaves its cell is
// hidden: nothing places it any more, so it would stay where it was while
// the cells scroll under it.
void TVudUvizidIzed::SetCellControls(int col, int row, TControl* control) {
  const int realRow = RemapRowInv(row);
  TControl* leaving = nullptr;
  if (const int old = cellControls_.ControlIndex(col, realRow); old >= 0) {
    leaving = cellControls_.Items(old)->Control;
    cellControls_.RemoveControl(old);
  }
  TCellProperties* p = HasCellProperties(col, row) ? GetCellProperties(col, row) : nullptr;
  if (p && p->Control && !leaving) leaving = p->Control;
  if (leaving && leaving != control && !Listed(cellControls_, leaving)) leaving->Hide();
  if (!control) {
    if (p && p->Control) {
      p->Control = nullptr;
      --cellControlCount_;
    }
    return;
  }
  if (!p) p = GetCellProperties(col, row);
  if (!p->Control) ++cellControlCount_;
  cellControls_.AddControl(col, realRow, control);
  p->Control = control;
  control->SetParent(this);
  // In a hidden column the control would cover the next shown column's
  // cell; it shows when its column does (UnHideColumn places it).
  if (IsHiddenColumn(col)) {
    control->SetVisible(false);
    return;
  }
  const TRect r = CellRect(RemapColInv(col), row);
  PlaceOverCell(control, r, r.Width() - 1, r.Height() - 1);
  // One placed again after it left a cell, or put into a cell out of view.
  control->SetVisible(CellControlInView(col, realRow));
}

bool TVudUvizidIzed::CellControlInView(int col, int realRow) {
  if (realRow < 0 || IsHiddenColumn(col) || IsHiddenRow(realRow)) return false;
  const int shownCol = RemapColInv(col), row = RemapRow(realRow);
  return shownCol >= LeftCol() && shownCol <= LeftCol() + VisibleColCount() && row >= TopRow() &&
         row <= TopRow() + VisibleRowCount();
}

// Controls are placed in the window's own coordinates, where a right-to-left
// layout shows the cell mirrored; a control narrower than its cell keeps
// clear of the grid line, which is then at the cell's left.
void TVudUvizidIzed::PlaceOverCell(TControl* control, const TRect& cell, int width, int height) {
  const int left = UseRightToLeftAlignment() ? ClientWidth() - cell.Right + cell.Width() - width : cell.Left;
  control->SetBounds(left, cell.Top, width, height);
}

// The control a cell's properties hold, at a stored column and real row.
TControl* TVudUvizidIzed::ControlInCell(int col, int realRow) const {
  if (col < 0 || realRow < 0 || realRow >= TotalRowCount()) return nullptr;
  if (const TStringList* hidden = HiddenRow(realRow)) {
    const auto* props = col < hidden->Count() ? dynamic_cast<const TCellProperties*>(hidden->GetObject(col)) : nullptr;
    return props ? props->Control : nullptr;
  }
  return col < StoredColCount() ? GetCellControls(col, RemapRow(realRow)) : nullptr;
}

// A control belongs to its cell: sorts and moved or swapped rows carry the
// cell's properties, and with them the control, to another row. The list
// learns the new place from the shown cells. A control whose cell lies in a
// hidden row now has no row (-1) until that row is shown again.
void TVudUvizidIzed::CellControlsFollowCells() {
  std::vector<TControlItem*> moved;
  for (int i = 0; i < cellControls_.Count(); ++i)
    if (TControlItem* item = cellControls_.Items(i); ControlInCell(item->X, item->Y) != item->Control)
      moved.push_back(item);
  if (moved.empty()) return;
  std::unordered_map<const TControl*, TGridCoord> placeOf;  // stored column, display row
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < StoredColCount(); ++c)
      if (const TCellProperties* p = PropsAt(c, r); p && p->Control) placeOf.emplace(p->Control, TGridCoord{c, r});
  for (TControlItem* item : moved) {
    const auto place = placeOf.find(item->Control);
    if (place == placeOf.end()) {
      item->Y = -1;
      continue;
    }
    item->X = place->second.X;
    item->Y = RemapRowInv(place->second.Y);
  }
}

// A control in view takes its cell's whole rectangle (placed in the cell at
// first it keeps clear of the cell's right and bottom pixel).
void TVudUvizidIzed::CellControlsUpdate() {
  CellControlsFollowCells();
  std::vector<TControl*> inView;
  for (int i = 0; i < cellControls_.Count(); ++i) {
    const TControlItem* item = cellControls_.Items(i);
    const bool shown = CellControlInView(item->X, item->Y);
    if (shown) {
      const TRect r = CellRect(RemapColInv(item->X), RemapRow(item->Y));
      PlaceOverCell(item->Control, r, r.Width(), r.Height());
      inView.push_back(item->Control);
    }
    item->Control->SetVisible(shown);
  }
  for (TControl* control : inView) control->Invalidate();
}

void TVudUvizidIzed::CellControlsRowsRemoved(const std::vector<int>& displayRows) {
  if (cellControls_.Count() == 0) return;
  std::vector<int> removed;  // real rows, ascending
  for (int d : displayRows) removed.push_back(RemapRowInv(d));
  // A removal may free the rows' cell properties first: a control placed in
  // one of them that its cell no longer holds went with that cell.
  for (int i = cellControls_.Count() - 1; i >= 0; --i)
    if (const TControlItem* item = cellControls_.Items(i);
        std::binary_search(removed.begin(), removed.end(), item->Y) && ControlInCell(item->X, item->Y) != item->Control)
      DropItem(cellControls_, i, cellControlCount_);
  CellControlsFollowCells();
  CellControlsRealRowsGone(removed);
}

// A cleared cell loses its properties and, with them, its control, which
// leaves as the control of a removed cell does. A control whose cell still
// holds it (its properties shared with a cell outside) stays.
void TVudUvizidIzed::CellControlsCleared(int col1, int row1, int col2, int row2) {
  for (int i = cellControls_.Count() - 1; i >= 0; --i) {
    const TControlItem* item = cellControls_.Items(i);
    const int row = item->Y >= 0 ? ShownRow(item->Y) : -1;
    if (item->X >= col1 && item->X <= col2 && row >= row1 && row <= row2 &&
        ControlInCell(item->X, item->Y) != item->Control)
      DropItem(cellControls_, i, cellControlCount_);
  }
}

void TVudUvizidIzed::CellControlsRealRowsGone(const std::vector<int>& realRows) {
  for (int i = cellControls_.Count() - 1; i >= 0; --i) {
    TControlItem* item = cellControls_.Items(i);
    const auto below = std::lower_bound(realRows.begin(), realRows.end(), item->Y);
    if (below != realRows.end() && *below == item->Y) {
      DropItem(cellControls_, i, cellControlCount_);
    } else {
      item->Y -= static_cast<int>(below - realRows.begin());
    }
  }
}

// A control whose column is gone is hidden for good, as one whose row is.
void TVudUvizidIzed::CellControlsColumnsMoved(const std::function<int(int)>& movedTo) {
  if (cellControls_.Count() == 0) return;
  for (int i = cellControls_.Count() - 1; i >= 0; --i) {
    TControlItem* item = cellControls_.Items(i);
    if (const int col = movedTo(item->X); col >= 0) {
      item->X = col;
    } else {
      DropItem(cellControls_, i, cellControlCount_);
    }
  }
  CellControlsUpdate();
}

void TVudUvizidIzed::CellControlsRowsInserted(int displayRow, int count) {
  if (cellControls_.Count() == 0) return;
  CellControlsFollowCells();
  const int at = displayRow < RowCount() ? RemapRowInv(displayRow) : TotalRowCount();
  for (int i = 0; i < cellControls_.Count(); ++i)
    if (TControlItem* item = cellControls_.Items(i); item->Y >= at) item->Y += count;
}
