// Inserting, removing and clearing rows and columns, merging runs of equal
// cells and splitting merged cells.
#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "grid/duruzav.h"
#include "gridutil/zgutil.h"

// ---- Rows ----

// The new rows go right before the shown row at row: hidden rows from its
// real index on move behind them, so that each comes back between the rows
// it was hidden between.
void TVudUvizidIzed::InsertRows(int row, int count) {
  if (count < 1) return;
  row = std::clamp(row, 0, RowCount());
  CloseEditorsFromRow(row);
  const int realAt = RemapRowInv(row);
  std::vector<RowArea> areas = AreasAround(row, realAt);
  CellControlsRowsInserted(row, count);
  // The selection marks of the rows behind move along with them.
  const int mark = DisjunctRow(row);
  if (mouseActions_.DisjunctRowSelect() && mark < static_cast<int>(rowSelect_.size()))
    rowSelect_.insert(rowSelect_.begin() + mark, static_cast<std::size_t>(count), 0);
  RowsFollowInsert(row, realAt, count);
  InsertRowsAt(row, count);
  hiddenRows_.Shift(realAt, count);
  AreasInserted(std::move(areas), count);
  RestoreFixedRows();
  CellControlsUpdate();
  if (!(ComponentState() & csDestroying)) CellsChanged(TRect{0, row, ColCount() - 1, row + count});
}

// Rows that leave for good (renumber) free their cell properties and leave
// the areas merged over them; the hidden rows behind them are renumbered by
// their real indexes, so that they keep meaning the same rows.
void TVudUvizidIzed::IRemoveRows(int row, int count, bool renumber) {
  if (row < 0 || row >= RowCount()) return;
  count = std::min(count, RowCount() - row);
  if (count < 1) return;
  CloseEditorsFromRow(row);
  const int current = Row(), top = TopRow();
  TGridUpdate update(*this);
  LeaveNodeColumn();
  std::vector<RowArea> areas;
  std::vector<int> realRows;
  if (renumber) {
    std::vector<int> rows(count);
    std::iota(rows.begin(), rows.end(), row);
    areas = AreasOver(rows);
    for (int d : rows) realRows.push_back(RemapRowInv(d));
    ClearPropRect(0, row, StoredColCount() - 1, row + count - 1);
    RowSelectRowsRemoved(rows);
    CellControlsRowsRemoved(rows);
    RowsFollowRemoval(rows);
    hiddenRows_.RowsRemoved(row, count);
  }
  EraseRowsAt(row, count);
  AreasRemoved(areas, realRows);
  RestoreCurrentRow(current, top);
  CellsChanged(TRect{0, row, ColCount() - 1, row + count});
  CellControlsUpdate();
}

// Rows under node glyphs leave with the current cell in the first column
// of cells, whichever column it was in. A range selection stays as it
// stands: moving its current cell would shrink it to that one cell.
void TVudUvizidIzed::LeaveNodeColumn() {
  if (HasNodes() && Anchor() == TGridCoord{Col(), Row()}) SetCol(1);
}

void TVudUvizidIzed::CloseEditorsFromRow(int row) {
  if (Row() >= row) HideInplaceEdit();
}

void TVudUvizidIzed::CloseEditorOnReorder(int first, const std::vector<int>& order) {
  const int at = Row() - first;
  if (at >= 0 && at < static_cast<int>(order.size()) && order[at] != Row()) HideInplaceEdit();
}

void TVudUvizidIzed::CloseEditorsInRows(int first, int last) {
  if (Row() >= first && Row() <= last) HideInplaceEdit();
}

void TVudUvizidIzed::CloseEditorsFromCol(int realCol) {
  if (RemapCol(Col()) >= realCol) HideInplaceEdit();
}

void TVudUvizidIzed::RemoveRowsInternal(int row, int count) {
  if (row < 0 || row >= RowCount() || count < 1) return;
  count = std::min(count, RowCount() - row);
  std::vector<int> rows(count);
  std::iota(rows.begin(), rows.end(), row);
  rows = EndRemovedNodes(std::move(rows));
  // Rows a folded node showed again among them stay: the rest go as a set.
  if (rows.back() - rows.front() + 1 != count) {
    RemoveRowSet(rows);
    return;
  }
  IRemoveRows(row, count, true);
}

// The three removals free the rows' cell properties and renumber the
// hidden rows alike; each stays a slot of its own for descendants.
void TVudUvizidIzed::RemoveRows(int row, int count) { TVudUvizidIzed::RemoveRowsInternal(row, count); }

// A current row that went with the removed rows starts again at the first
// normal row, at the top of the view.
void TVudUvizidIzed::RemoveRowsEx(int row, int count) {
  const TGridUpdate update(*this);
  const int current = Row();
  TVudUvizidIzed::RemoveRowsInternal(row, count);
  if (current < RowCount() || FixedRows() >= RowCount()) return;
  SetRow(FixedRows());
  SetTopRow(FixedRows());
}

// The footer row stays the last row.
void TVudUvizidIzed::AddRow() {
  if (floatingFooter_.FixedLastRow()) InsertRows(RowCount() - 1, 1);
  else InsertRowsAt(RowCount(), 1);
  RestoreFixedRows();
}

void TVudUvizidIzed::RemoveRowSet(const std::vector<int>& removed) {
  if (removed.empty()) return;
  EraseRowSet(EndRemovedNodes(removed));
}

void TVudUvizidIzed::EraseRowSet(const std::vector<int>& rows) {
  CloseEditorsFromRow(rows.front());
  const int current = Row(), top = TopRow();
  TGridUpdate update(*this);
  LeaveNodeColumn();
  const std::vector<RowArea> areas = AreasOver(rows);
  std::vector<int> realRows;
  for (int d : rows) realRows.push_back(RemapRowInv(d));
  CellControlsRowsRemoved(rows);
  RowSelectRowsRemoved(rows);
  RowsFollowRemoval(rows);
  std::vector<char> leaving(RowCount(), 0);
  for (int r : rows) leaving[r] = 1;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    for (int c = 0; c < StoredColCount(); ++c) {
      if (GetGridObject(c, *it)) {
        ClearPropRect(0, *it, StoredColCount() - 1, *it);
        break;
      }
    }
    hiddenRows_.RowsRemoved(*it, 1);
  }
  std::vector<int> order;
  order.reserve(RowCount());
  for (int d = 0; d < RowCount(); ++d)
    if (!leaving[d]) order.push_back(d);
  for (int r : rows) order.push_back(r);
  PermuteRows(0, order);
  EraseRowsAt(RowCount() - static_cast<int>(rows.size()), static_cast<int>(rows.size()));
  AreasRemoved(areas, realRows);
  RestoreCurrentRow(current, top);
  CellsChanged(TRect{0, rows.front(), ColCount() - 1, rows.back()});
  CellControlsUpdate();
}

// A column outside the grid reads empty in every row: all rows but one
// would go as duplicates.
void TVudUvizidIzed::RemoveDuplicates(int col, bool caseSensitive) {
  if (col < 0 || col >= ColCount()) return;
  const int real = RemapCol(col);
  std::unordered_set<AnsiString> seen;
  std::vector<int> duplicates;
  for (int r = FixedRows(); r <= LastNormalRow(); ++r) {
    const AnsiString& text = GetCellEx(real, r);
    if (!seen.insert(caseSensitive ? text : AnsiUpperCase(text)).second) duplicates.push_back(r);
  }
  RemoveRowSet(duplicates);
}

// Under disjunct row selection the rows' own flags decide, read by real
// row when the flags stay with their rows.
std::vector<int> TVudUvizidIzed::SelectedRows(bool selected) const {
  const TGridRect sel = Selection();
  const auto isSelected = [&](int r) {
    if (mouseActions_.DisjunctRowSelect()) return GetRowSelect(mouseActions_.RowSelectPersistent ? RemapRowInv(r) : r);
    return r >= sel.Top && r <= sel.Bottom;
  };
  std::vector<int> rows;
  for (int r = FixedRows(); r <= LastNormalRow(); ++r)
    if (isSelected(r) == selected) rows.push_back(r);
  return rows;
}

void TVudUvizidIzed::RemoveSelectedRows() { RemoveRowSet(SelectedRows(true)); }
void TVudUvizidIzed::RemoveUnSelectedRows() { RemoveRowSet(SelectedRows(false)); }

namespace {

void HideDisplayRows(TVudUvizidIzed& grid, const std::vector<int>& rows) {
  TGridUpdate update(grid);
  TIntList reals(0, 0);
  for (int r : rows) reals.Insert(reals.Count(), grid.RemapRowInv(r));
  grid.HideRowList(reals);
}

}  // namespace

void TVudUvizidIzed::HideSelectedRows() { HideDisplayRows(*this, SelectedRows(true)); }
void TVudUvizidIzed::HideUnSelectedRows() { HideDisplayRows(*this, SelectedRows(false)); }

// ---- Columns ----

void TVudUvizidIzed::InsertCols(int col, int count) {
  if (count < 1) return;
  col = std::clamp(col, 0, TotalColCount());
  CloseEditorsFromCol(col);
  const int display = RemapColInv(col);
  // The new columns are stored behind all others, then moved to col.
  SetColCount(ColCount() + count);
  for (int i = 0; i < count; ++i) MoveStoredColumn(StoredColCount() - 1, col);
  for (int d = ColCount() - 1; d >= display + count; --d) SetColWidths(d, ColWidths(d - count));
  for (int d = display; d < display + count; ++d) SetColWidths(d, DefaultColWidth());
  ColumnTablesInserted(col, count);
}

void TVudUvizidIzed::RemoveCols(int col, int count) {
  count = std::min(count, TotalColCount() - col);
  if (col < 0 || count < 1) return;
  CloseEditorsFromCol(col);
  ClearCols(col, count);
  int hidden = 0, shown = 0;
  for (int c = col; c < col + count; ++c) (IsHiddenColumn(c) ? hidden : shown) += 1;
  shown = std::min(shown, ColCount() - 1);  // the grid keeps one column
  const int display = RemapColInv(col);
  for (int d = display; d + shown < ColCount(); ++d) SetColWidths(d, ColWidths(d + shown));
  for (int i = 0; i < count; ++i) MoveStoredColumn(col, StoredColCount() - 1);
  ColumnTablesRemoved(col, count);
  hiddenColCount_ -= hidden;
  SetReservedCols(hiddenColCount_);
  // The storage drops the moved-out columns; with only hidden ones gone the
  // shown count stays and the storage is trimmed by hand.
  if (shown > 0) SetColCount(ColCount() - shown);
  else SizeChanged(ColCount(), RowCount());
  CellsChanged(TRect{col, 0, col + count, RowCount() - 1});
}

// The hidden rows merge too: removing the column takes it from them. A
// column merged with itself or with none would only lose its text.
void TVudUvizidIzed::MergeCols(int col1, int col2, const AnsiString& separator) {
  const auto stored = [this](int col) { return col >= 0 && col < TotalColCount(); };
  if (col1 == col2 || !stored(col1) || !stored(col2)) return;
  const auto merged = [&](const AnsiString& first, const AnsiString& second) {
    return Trim(first + separator + second);
  };
  for (int r = FixedRows(); r < RowCount(); ++r)
    SetGridCell(col1, r, merged(GetGridCell(col1, r), GetGridCell(col2, r)));
  for (int k = 0; k < hiddenRows_.Count(); ++k) {
    TStringList& cells = *hiddenRows_.Items(k);
    if (hiddenRows_.Idx(k) >= FixedRows() && std::max(col1, col2) < cells.Count())
      cells.Put(col1, merged(cells.Get(col1), cells.Get(col2)));
  }
  RemoveCols(col2, 1);
}

// ---- Clearing ----

void TVudUvizidIzed::ClearRect(int col1, int row1, int col2, int row2) {
  col1 = std::max(col1, 0), row1 = std::max(row1, 0);
  col2 = std::min(col2, StoredColCount() - 1), row2 = std::min(row2, RowCount() - 1);
  if (SortScratchClear) {
    // The scratch cells only borrow their objects.
    for (int r = row1; r <= row2; ++r)
      for (int c = col1; c <= col2; ++c) SetGridObject(c, r, nullptr);
  } else {
    ClearPropRect(col1, row1, col2, row2);
  }
  if (ComponentState() & csDestroying) return;
  if (!SortScratchClear) CellControlsCleared(col1, row1, col2, row2);
  for (int r = row1; r <= row2; ++r)
    for (int c = col1; c <= col2; ++c)
      if (!CellText(c, r).empty()) SetGridCell(c, r, AnsiString());
  CellsChanged(TRect{col1, row1, col2, row2});
}

void TVudUvizidIzed::ClearRows(int row, int count) {
  if (count >= 1) ClearRect(0, row, TotalColCount() - 1, row + count - 1);
}

void TVudUvizidIzed::ClearCols(int col, int count) {
  if (count >= 1) ClearRect(col, 0, col + count - 1, RowCount() - 1);
}

void TVudUvizidIzed::ClearNormalCols(int col, int count) {
  if (count >= 1) ClearRect(col, FixedRows(), col + count - 1, LastNormalRow());
}

void TVudUvizidIzed::ClearNormalRows(int row, int count) {
  if (count >= 1) ClearRect(FixedCols(), row, TotalColCount() - 1 - Props().FixedRightCols, row + count - 1);
}

void TVudUvizidIzed::ClearNormalCells() {
  if (FixedCols() == 0 && HasNodes()) RemoveAllNodes();
  ClearRect(FixedCols(), FixedRows(), TotalColCount() - 1 - Props().FixedRightCols, LastNormalRow());
}

// Disjunct selections clear their flagged rows or columns; with both on,
// both are cleared.
void TVudUvizidIzed::ClearSelection() {
  const bool rows = mouseActions_.DisjunctRowSelect(), cols = mouseActions_.DisjunctColSelect();
  if (rows)
    for (int r : SelectedRows(true)) ClearRows(r, 1);
  if (cols)
    for (int c = FixedCols(); c < ColCount(); ++c)
      if (GetColSelect(c)) ClearCols(RemapCol(c), 1);
  if (rows || cols) return;
  ClearShownRect(Selection());
}

// The rectangle is in shown columns and the cells lie in stored ones: each
// run of shown columns stored side by side is cleared at once.
void TVudUvizidIzed::ClearShownRect(const TGridRect& r) {
  int runStart = r.Left;
  for (int c = r.Left; c <= r.Right; ++c) {
    const bool runEnds = c == r.Right || RemapCol(c + 1) != RemapCol(c) + 1;
    if (!runEnds) continue;
    ClearRect(RemapCol(runStart), r.Top, RemapCol(c), r.Bottom);
    runStart = c + 1;
  }
}

// The text typed to find a row goes too: it was typed for the old cells.
// The registered undo changes go with the texts they would put back: an
// undo after the grid is filled anew would write over the new data.
// A load that clears the grid leaves the nodes to go with the cleared
// cells and the hidden rows it forgets once it is kept: opened here, the
// folded rows could not be given back by a load that fails.
void TVudUvizidIzed::Clear() {
  if (HasNodes() && !loadRunning_) RemoveAllNodes();
  ClearRect(0, 0, TotalColCount() - 1, RowCount() - 1);
  editState_.searchText.clear();
  if (UndoRedo()) UndoRedo()->Reset();
}

// ---- Merging and splitting ----

void TVudUvizidIzed::MergeColumnCells(int col, bool mainMerge) {
  int first = FixedRows();
  const auto mergeRun = [&](int end) {
    if (end - first >= 2) MergeCells(col, first, 1, end - first);
  };
  for (int r = FixedRows() + 1; r <= LastNormalRow(); ++r) {
    const bool continues = GetCellEx(col, r) == GetCellEx(col, r - 1) && (mainMerge || RowSpanIdentical(r - 1, r));
    if (continues) continue;
    mergeRun(r);
    first = r;
  }
  mergeRun(LastNormalRow() + 1);
}

// The shown columns, each where it is stored. A run ends at a hidden
// column: a merge over it would cover the hidden cell's text.
void TVudUvizidIzed::MergeRowCells(int row, bool mainMerge) {
  const int last = LastNormalCol();
  int first = FixedCols();
  for (int c = FixedCols() + 1; c <= last + 1; ++c) {
    if (c <= last) {
      const int real = RemapCol(c), before = RemapCol(c - 1);
      if (real == before + 1 && GetCellEx(real, row) == GetCellEx(before, row) &&
          (mainMerge || ColSpanIdentical(before, real)))
        continue;
    }
    MergeCells(RemapCol(first), row, c - first, 1);
    first = c;
  }
}

// Every area that covers a cell of the column goes, wherever its base cell
// lies.
void TVudUvizidIzed::SplitColumnCells(int col) {
  for (int r = 0; r <= LastNormalRow(); ++r)
    if (IsMergedCell(col, r)) SplitCells(col, r);
}

// The shown columns, each where it is stored; as for a column, every area
// that covers a cell of the row goes.
void TVudUvizidIzed::SplitRowCells(int row) {
  for (int c = 0; c <= LastNormalCol(); ++c)
    if (const int real = RemapCol(c); IsMergedCell(real, row)) SplitCells(real, row);
}

// Unlike a row's split, the whole grid's reaches the fixed right columns,
// and every stored column, hidden ones included.
void TVudUvizidIzed::SplitAllCells() {
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < TotalColCount(); ++c)
      if (IsMergedCell(c, r) && IsBaseCell(c, r)) SplitCells(c, r);
}

// ---- Queries ----

bool TVudUvizidIzed::IsWideCell(int col, int row) const { return CellText(col, row).starts_with("|\\"); }

// The shown columns, as the shown rows, each where it is stored; the
// column found is the stored one.
bool TVudUvizidIzed::IsCell(const AnsiString& text, int& col, int& row) const {
  for (int r = 0; r < RowCount(); ++r) {
    for (int c = 0; c < ColCount(); ++c) {
      if (const int real = RemapCol(c); CellText(real, r) == text) {
        col = real, row = r;
        return true;
      }
    }
  }
  return false;
}
