// Hidden rows and columns, the mapping between display and real indexes,
// the current row, the hidden selection, the save range and the column order.
#include <algorithm>
#include <numeric>

#include "grid/duruzav.h"
#include "gridutil/zgutil.h"

// ---- Index mapping ----

int TVudUvizidIzed::RemapRow(int realRow) const { return realRow - hiddenRows_.CountBelow(realRow); }

int TVudUvizidIzed::RemapRowInv(int displayRow) const {
  return displayRow < 0 ? -1 : hiddenRows_.RealOfDisplay(displayRow);
}

// Every hidden column lies below kHideableCols: past them the shown
// columns follow the real ones at the distance of the hidden count.
int TVudUvizidIzed::RemapCol(int displayCol) const {
  if (displayCol < 0 || hiddenColCount_ == 0) return displayCol;
  int shown = 0;
  for (int c = 0; c < kHideableCols; ++c) {
    if (!columnVisible_[c]) continue;
    if (shown == displayCol) return c;
    ++shown;
  }
  return kHideableCols + displayCol - shown;
}

int TVudUvizidIzed::RemapColInv(int realCol) const {
  if (realCol < 0 || hiddenColCount_ == 0) return realCol;
  const auto end = columnVisible_.begin() + std::min(realCol, kHideableCols);
  return realCol - static_cast<int>(std::count(columnVisible_.begin(), end, false));
}

TStringList* TVudUvizidIzed::HiddenRow(int realRow) const { return hiddenRows_.Find(realRow); }

// ---- Hiding rows ----

void TVudUvizidIzed::HideRows(int fromReal, int toReal) {
  fromReal = std::max(fromReal, 0);
  if (fromReal <= toReal) CloseEditorsFromRow(RemapRow(fromReal));
  toReal = std::min(toReal, TotalRowCount() - 1);
  std::vector<int> shown;
  for (int r = fromReal; r <= toReal; ++r)
    if (!IsHiddenRow(r)) shown.push_back(r);
  // The grid keeps one row.
  shown.resize(std::min<int>(shown.size(), RowCount() - 1));
  if (shown.empty()) return;
  // The shown rows of the range are consecutive display rows.
  const int display = RemapRow(shown.front());
  const int rowCount = RowCount();
  std::vector<int> leavingRows(shown.size());
  std::iota(leavingRows.begin(), leavingRows.end(), display);
  std::vector<char> leaving(display + shown.size(), 0);
  std::fill(leaving.begin() + display, leaving.end(), 1);
  try {
    MergesLeaving(leaving);
    for (int i = 0; i < static_cast<int>(shown.size()); ++i)
      ReadRow(display + i, *hiddenRows_.Insert(shown[i], RowHeights(display + i)));
    IRemoveRows(display, static_cast<int>(shown.size()), false);
  } catch (...) {
    // Rows still shown must not be kept hidden as well: each would come
    // back a second time.
    if (RowCount() == rowCount) {
      ForgetHiddenRows(shown);
      MergesReturning(leavingRows);
    }
    throw;
  }
}

void TVudUvizidIzed::ForgetHiddenRows(const std::vector<int>& realRows) {
  for (int real : realRows) {
    if (!hiddenRows_.Contains(real)) continue;
    const int index = hiddenRows_.CountBelow(real);
    hiddenRows_.Erase(index, index + 1);
  }
}

// The forgotten rows leave as removed rows do: what is kept by real row
// (persistent row marks, cell controls) loses theirs and closes up behind
// them. No node stays folded over rows that are gone, nor counts a node
// that lay in them, and the filter, whose rows went, is off: switched on,
// it filters the rows the grid holds now.
void TVudUvizidIzed::ForgetAllHiddenRows() {
  // The load is kept already: nothing before the store forgets its rows
  // may run out of memory.
  const std::vector<int>& gone = hiddenRows_.Indexes();
  CellControlsRealRowsGone(gone);
  if (mouseActions_.RowSelectPersistent) RowSelectRealRowsGone(gone);
  for (TObject* object : hiddenRows_.Forget()) ReleaseObject(object);
  for (int r = 0; r < RowCount(); ++r)
    if (TCellGraphic* g = NodeGraphic(r)) g->CellBoolean = false;
  RecountNodes();
  Props().FilterActive = false;
}

void TVudUvizidIzed::HideRowList(const TIntList& realRows) {
  // Rows listed by real index may lie behind rows hidden before: their
  // display rows are found first.
  std::vector<char> leaving(RowCount(), 0);
  for (int i = 0; i < realRows.Count(); ++i) {
    const int real = realRows.Items(i);
    if (real >= 0 && real < TotalRowCount() && !IsHiddenRow(real)) leaving[RemapRow(real)] = 1;
  }
  HideFlaggedRows(leaving);
}

void TVudUvizidIzed::HideFlaggedRows(std::vector<char>& leaving) {
  if (const auto first = std::find(leaving.begin(), leaving.end(), 1); first != leaving.end())
    CloseEditorsFromRow(static_cast<int>(first - leaving.begin()));
  leaving.resize(RowCount(), 0);  // a caller's handler may have changed the rows
  const int count = static_cast<int>(std::count(leaving.begin(), leaving.end(), 1));
  if (count == 0) return;
  // The grid keeps one row.
  if (count == RowCount()) leaving.back() = 0;
  THiddenRows::Block block = hiddenRows_.TakeRoom();
  block.rows.clear();
  block.rows.reserve(count);
  for (int d = 0; d < RowCount(); ++d)
    if (leaving[d]) block.rows.push_back(RemapRowInv(d));
  const int row = Row(), top = TopRow();
  std::vector<int> leavingRows;
  leavingRows.reserve(count);
  for (int d = 0; d < RowCount(); ++d)
    if (leaving[d]) leavingRows.push_back(d);
  // The grid closes up in one pass. The first rows hidden stay parked in
  // the grid's own columns; rows hidden behind them move out, into the room
  // the last rows shown again left.
  block.parked = hiddenRows_.Count() == 0;
  MergesLeaving(leaving);
  try {
    if (block.parked) ParkRows(leaving, block.heights, block.places);
    else TakeRows(leaving, block.cells, block.heights);
  } catch (...) {
    MergesReturning(leavingRows);
    throw;
  }
  try {
    hiddenRows_.Merge(block);
  } catch (...) {
    // Out of memory for the store: the rows go back to the display rows
    // they left.
    if (block.parked) UnparkRows(leavingRows, block.heights);
    else PutRowsBack(leavingRows, block.cells, block.heights);
    MergesReturning(leavingRows);
    throw;
  }
  RestoreCurrentRow(row, top);
  CellControlsUpdate();
}

void TVudUvizidIzed::HideRowsEx(int fromReal, int toReal) {
  // Hiding leaves the real indexes of the other hidden rows as they are.
  if (!IsHiddenRow(fromReal)) HideRows(fromReal, toReal);
}

// ---- Showing rows ----

void TVudUvizidIzed::UnHideRow(int realRow) { UnHideRows(realRow, realRow); }

void TVudUvizidIzed::UnHideRows(int fromReal, int toReal) {
  if (!IsHiddenRow(fromReal)) return;
  // The rows come back from the first one's display row on. The closing
  // editor's validation handler may have shown the row already.
  CloseEditorsFromRow(fromReal - hiddenRows_.CountBelow(fromReal));
  if (!IsHiddenRow(fromReal)) return;
  const int first = hiddenRows_.CountBelow(fromReal);
  const int last = hiddenRows_.CountBelow(toReal + 1);
  std::vector<int> returned;
  returned.reserve(last - first);
  // Once shown, each row's display index is its real index less the
  // hidden rows that stay before it.
  for (int k = first; k < last;) {
    int run = 1;
    while (k + run < last && hiddenRows_.Idx(k + run) == hiddenRows_.Idx(k) + run) ++run;
    const int display = hiddenRows_.Idx(k) - first;
    InsertRowsAt(display, run);
    for (int i = 0; i < run; ++i) {
      WriteRow(display + i, *hiddenRows_.Items(k + i));
      SetRowHeights(display + i, hiddenRows_.Height(k + i));
      returned.push_back(display + i);
    }
    k += run;
  }
  hiddenRows_.Erase(first, last);
  MergesReturning(returned);
  if (last > first) {
    CellsChanged(TRect{0, RemapRow(fromReal), ColCount() - 1, RemapRow(std::min(toReal, TotalRowCount() - 1))});
  }
  CellControlsUpdate();
}

void TVudUvizidIzed::UnHideRowsAll() {
  while (hiddenRows_.Count() > 0) {
    int run = 1;
    while (run < hiddenRows_.Count() && hiddenRows_.Idx(run) == hiddenRows_.Idx(0) + run) ++run;
    UnHideRows(hiddenRows_.Idx(0), hiddenRows_.Idx(run - 1));
  }
}

void TVudUvizidIzed::UnHideRowList() {
  if (hiddenRows_.Count() == 0) return;
  // The closing editor's validation handler may show the rows itself.
  CloseEditorsFromRow(hiddenRows_.Idx(0));
  if (hiddenRows_.Count() == 0) return;
  // With every row shown, a row's display index is its real index.
  THiddenRows::Block block = hiddenRows_.TakeAll();
  if (block.parked) UnparkRows(block.rows, block.heights);
  else PutRowsBack(block.rows, block.cells, block.heights);
  MergesReturning(block.rows);
  hiddenRows_.KeepRoom(std::move(block));
  CellControlsUpdate();
}

// ---- Hiding columns ----

void TVudUvizidIzed::SetVisibleCol(int realCol, bool visible) {
  if (realCol >= 0 && realCol < kHideableCols) columnVisible_[realCol] = visible;
}

// A range hides whole or not at all: out of memory halfway, the columns it
// hid come back.
void TVudUvizidIzed::HideColumns(int fromReal, int toReal) {
  HideEditor();
  std::vector<int> hidden;
  hidden.reserve(std::max(std::min(toReal, kHideableCols - 1) - std::max(fromReal, 0) + 1, 0));
  try {
    for (int c = std::max(fromReal, 0); c <= toReal; ++c) {
      if (c >= kHideableCols || c >= TotalColCount() || ColCount() < 2) break;
      if (IsHiddenColumn(c)) continue;
      HideOneColumn(c);
      hidden.push_back(c);
    }
  } catch (...) {
    for (auto c = hidden.rbegin(); c != hidden.rend(); ++c) ShowOneColumn(*c);
    throw;
  }
  Invalidate();
  CellControlsUpdate();
}

void TVudUvizidIzed::UnHideColumns(int fromReal, int toReal) {
  HideEditor();
  std::vector<int> shown;
  shown.reserve(std::max(std::min(toReal, kHideableCols - 1) - std::max(fromReal, 0) + 1, 0));
  try {
    for (int c = std::max(fromReal, 0); c <= std::min(toReal, kHideableCols - 1); ++c) {
      if (!IsHiddenColumn(c)) continue;
      ShowOneColumn(c);
      shown.push_back(c);
    }
  } catch (...) {
    for (auto c = shown.rbegin(); c != shown.rend(); ++c) HideOneColumn(*c);
    throw;
  }
  Invalidate();
  CellControlsUpdate();
}

// The column's cells stay stored behind the shown ones. The storage grows
// by that column before the shown count falls: out of memory, the column
// stays shown with its width.
void TVudUvizidIzed::HideOneColumn(int realCol) {
  const int display = RemapColInv(realCol);
  std::vector<int> widths;
  for (int d = display; d < ColCount(); ++d) widths.push_back(ColWidths(d));
  ++hiddenColCount_;
  columnVisible_[realCol] = false;
  try {
    SetReservedCols(hiddenColCount_);
    SetColCount(ColCount() - 1);
  } catch (...) {
    --hiddenColCount_;
    columnVisible_[realCol] = true;
    SetReservedCols(hiddenColCount_);
    throw;
  }
  hiddenColWidths_[realCol] = widths.front();
  for (int d = display; d < ColCount(); ++d) SetColWidths(d, widths[d - display + 1]);
}

// The shown count grows first: the other way round the last stored column
// would be dropped for a moment, and its cells with it.
void TVudUvizidIzed::ShowOneColumn(int realCol) {
  --hiddenColCount_;
  columnVisible_[realCol] = true;
  try {
    SetColCount(ColCount() + 1);
  } catch (...) {
    ++hiddenColCount_;
    columnVisible_[realCol] = false;
    throw;
  }
  SetReservedCols(hiddenColCount_);
  const int display = RemapColInv(realCol);
  for (int d = ColCount() - 1; d > display; --d) SetColWidths(d, ColWidths(d - 1));
  SetColWidths(display, hiddenColWidths_[realCol]);
}

// ---- Current row, view and selection ----

void TVudUvizidIzed::SetRowEx(int row) {
  SetRow(row);
  if (Row() != rowUpdateMemory_ && OnRowUpdate) {
    OnRowUpdate(this, rowUpdateMemory_, Row());
    rowUpdateMemory_ = Row();
  }
}

void TVudUvizidIzed::ScrollInView(int col, int row) {
  if (col >= ColCount() || row >= RowCount()) return;
  int left = LeftCol(), top = TopRow();
  if (col < LeftCol() || col >= LeftCol() + VisibleColCount()) {
    SetCol(col);
    left = std::max(col - VisibleColCount() / 2, FixedCols());
  }
  if (row < TopRow() || row >= TopRow() + VisibleRowCount()) {
    SetRowEx(row);
    top = std::max(row - VisibleRowCount() / 2, FixedRows());
  }
  SetLeftCol(std::min(left, ColCount() - VisibleColCount()));
  SetTopRow(std::min(top, RowCount() - VisibleRowCount()));
}

void TVudUvizidIzed::HideSelection() {
  savedSelection_ = Selection();
  SetSelection({ColCount(), RowCount(), ColCount(), RowCount()});
  selectionHidden_ = true;
}

void TVudUvizidIzed::UnHideSelection() {
  selectionHidden_ = false;
  if (savedSelection_.Top < RowCount() && savedSelection_.Left < ColCount()) {
    // A range that reached rows or columns gone meanwhile ends at the last
    // ones left.
    TGridRect kept = savedSelection_;
    kept.Bottom = std::min(kept.Bottom, RowCount() - 1);
    kept.Right = std::min(kept.Right, ColCount() - 1);
    SetSelection(kept);
    return;
  }
  const int top = Props().FixedRowAlways && FixedRows() == RowCount() ? 0 : FixedRows();
  const int left = Props().FixedColAlways && FixedCols() == ColCount() ? 0 : FixedCols();
  SetSelection({left, top, left, top});
}

// Rows left around the current row: a current row that is still a normal
// row stays, and with it the selection; its far end, pulled up by the rows
// that left, stays among the normal rows. Moving the current row to the
// last normal row selects that row alone.
void TVudUvizidIzed::RestoreCurrentRow(int row, int topRow) {
  if (row <= LastNormalRow() && row < RowCount()) {
    if (Row() != row) SetRow(row);
    LimitAnchorRow(LastNormalRow());
    SetTopRow(topRow);
  } else if (LastNormalRow() >= FixedRows()) {
    SetRow(LastNormalRow());
  } else {
    HideSelection();
    return;
  }
  selectionHidden_ = false;
}

// ---- Save range ----

int TVudUvizidIzed::GetSaveStartCol() const { return ExportFixedCells ? 0 : FixedCols(); }
int TVudUvizidIzed::GetSaveStartRow() const { return ExportFixedCells ? 0 : FixedRows(); }
// Without the fixed columns the range ends before the fixed right columns
// that are shown.
int TVudUvizidIzed::GetSaveEndCol() const { return ExportFixedCells ? ColCount() - 1 : LastNormalCol(); }
int TVudUvizidIzed::GetSaveEndRow() const { return ExportFixedCells ? RowCount() - 1 : LastNormalRow(); }
int TVudUvizidIzed::GetSaveColCount() const {
  return ExportFixedCells ? ColCount() : GetSaveEndCol() + 1 - FixedCols();
}
int TVudUvizidIzed::GetSaveRowCount() const {
  return ExportFixedCells ? RowCount() : RowCount() - FixedRows() - Props().FixedFooters;
}
// A hidden fixed right column lies behind the range unless the fixed
// cells are saved too.
int TVudUvizidIzed::SavedHiddenColumns() const {
  if (!ExportHiddenColumns) return 0;
  const int hiddenFixedRight = Props().FixedRightCols - NumFixedRightVis();
  return ExportFixedCells ? NumHiddenColumns() : NumHiddenColumns() - hiddenFixedRight;
}

// ---- Column order ----

void TVudUvizidIzed::SetColumnOrder() {
  columnOrder_.Clear();
  for (int c = 0; c < ColCount(); ++c) columnOrder_.Add(c);
}

void TVudUvizidIzed::MoveColumn(int from, int to) {
  if (columnOrder_.Count() == 0) SetColumnOrder();
  TCustomGrid::MoveColumn(from, to);
}

void TVudUvizidIzed::ResetColumnOrder() {
  // A list that is no order of the columns must not move them for ever.
  for (int pass = 0, moved = true; moved && pass <= ColCount(); ++pass) {
    moved = false;
    for (int i = 0; i < std::min(ColCount(), columnOrder_.Count()); ++i) {
      const int recorded = columnOrder_.Items(i);
      if (recorded < i) {
        MoveColumn(i, recorded);
        moved = true;
      }
    }
  }
}

WideString TVudUvizidIzed::GetWideCells(int col, int row) { return DecodeWideStr(GetCellEx(col, row)); }

WideString TVudUvizidIzed::GetStoredWideCell(int realCol, int row) {
  const TPoint base = BaseCell(realCol, row);
  return DecodeWideStr(GetGridCell(base.X, base.Y));
}

// Written as a plain text is: into the base cell of a merged area, where
// GetWideCells reads it back, and repainted where the cell shows.
void TVudUvizidIzed::SetWideCells(int col, int row, const WideString& value) {
  SetCellEx(col, row, EncodeWideStr(value));
}
