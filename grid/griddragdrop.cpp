#include "grid/griddragdrop.h"

#include <algorithm>
#include <cstdlib>

#include "framework/messaging.h"
#include "framework/sysutils.h"
#include "grid/arrowwindow.h"
#include "grid/duruzav.h"
#include "grid/gridclipboard.h"
#include "grid/gridfileio.h"
#include "grid/popupbutton.h"
#include "gridutil/zgutil.h"

namespace {

// A drag starts after more movement than this from the press point.
constexpr int kDragThreshold = 3;
constexpr DWORD kCopyOrMove = DROPEFFECT_COPY | DROPEFFECT_MOVE;
// The grid's arrow windows that mark a drop (TGridHover::Arrow).
constexpr int kColArrowTop = 0;
constexpr int kColArrowBottom = 1;
constexpr int kRowArrow = 2;

std::optional<TPoint> ShownAt(const TControl& window) {
  if (!window.Visible()) return std::nullopt;
  return TPoint{window.Left(), window.Top()};
}

void ShowAt(TControl& window, TPoint at) {
  window.SetBounds(at.X, at.Y, window.Width(), window.Height());
  window.Show();
}

bool HoldsNoCase(const AnsiString& text, const AnsiString& part) {
  return UpperCase(text).find(UpperCase(part)) != AnsiString::npos;
}

// The runs of consecutive rows as (top, bottom), the bottom run first.
std::vector<std::pair<int, int>> RowRuns(std::vector<int> rows) {
  std::sort(rows.rbegin(), rows.rend());
  std::vector<std::pair<int, int>> runs;
  for (int row : rows) {
    if (!runs.empty() && runs.back().first == row + 1) runs.back().first = row;
    else runs.emplace_back(row, row);
  }
  return runs;
}

}  // namespace

TGridDragDrop& TVudUvizidIzed::OleDragDrop() {
  if (!oleDragDrop_) oleDragDrop_ = std::make_unique<TGridDragDrop>(*this);
  return *oleDragDrop_;
}

// ---- TGridDragDrop ----

void TGridDragDrop::RegisterTarget() { RegisterDragDrop(&grid_, std::make_shared<TGridDropTarget>(grid_)); }

void TGridDragDrop::RevokeTarget() { RevokeDragDrop(&grid_); }

bool TGridDragDrop::TargetRegistered() const { return RegisteredDropTarget(&grid_) != nullptr; }

bool TGridDragDrop::StartDrag(TPoint pressPoint, TPoint point, int col, int row) {
  const bool moved = std::abs(point.X - pressPoint.X) > kDragThreshold || std::abs(point.Y - pressPoint.Y) > kDragThreshold;
  if (col < 0 || row < 0 || !moved || !grid_.DragDropSettings()->OleDropSource || grid_.GridState() == gsColSizing)
    return false;
  const int realCol = grid_.RemapCol(col);
  bool allow = true;
  if (grid_.OnOleDrag) grid_.OnOleDrag(&grid_, row, realCol, grid_.Cells(realCol, row), allow);
  if (!allow) {
    if (grid_.GridState() == gsNormal) grid_.SetGridState(gsSelecting);
    return true;
  }
  TGridDropSource source(grid_);
  if (grid_.OnOleDragStart) grid_.OnOleDragStart(&grid_, row, realCol);
  if (row < grid_.FixedRows() && grid_.DragDropSettings()->OleColumnDragDrop)
    DragColumn(source, col, row);
  else
    DragText(source, realCol, row);
  return true;
}

void TGridDragDrop::DragColumn(TGridDropSource& source, int col, int row) {
  ShowColumnDragWindow(col, row);
  DWORD effect = DROPEFFECT_NONE;
  if (StartColDoDragDrop(source, grid_.RemapCol(col), kCopyOrMove, effect) != DRAGDROP_S_CANCEL && grid_.OnOleDragStop)
    grid_.OnOleDragStop(&grid_, static_cast<int>(effect));
  HideIndicators();
}

// The pressed cell's text when it is rich text and all that is dragged.
// Offered with a larger selection, a grid that takes rich text would keep
// that one cell while a move clears the whole block.
AnsiString TGridDragDrop::DraggedRichText(int realCol, int row) const {
  const TGridRect s = grid_.Selection();
  const bool oneCell = s.Left == s.Right && s.Top == s.Bottom && s.Left == grid_.DisplColIndex(realCol) &&
                       s.Top == row && !grid_.MouseActions()->DisjunctRowSelect();
  const AnsiString text = grid_.Cells(realCol, row);
  return oneCell && TextType(text, false) == ttRTF ? text : AnsiString();
}

void TGridDragDrop::TDraggedCells::RowsInserted(int row, int count) {
  for (int& r : rows)
    if (r >= row) r += count;
}

void TGridDragDrop::DragText(TGridDropSource& source, int realCol, int row) {
  const TGridRect r = grid_.Selection();
  Dragged = TDraggedCells{r.Left, r.Right, {}, std::nullopt};
  for (int line = r.Top; line <= r.Bottom; ++line) Dragged->rows.push_back(line);
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result =
      StartTextDoDragDrop(source, grid_.SelectedText(), DraggedRichText(realCol, row), kCopyOrMove, effect);
  if (result != DRAGDROP_S_CANCEL) {
    if (effect == DROPEFFECT_MOVE) ClearMovedSource();
    if (grid_.OnOleDragStop) grid_.OnOleDragStop(&grid_, static_cast<int>(effect));
  }
  Dragged.reset();
}

// The text moved into this grid itself stays where it was dropped: only the
// dragged rows (cells) the drop did not write are removed (cleared), a run
// of consecutive rows at a time, the bottom run first so that a removed run
// moves none still to go.
void TGridDragDrop::ClearMovedSource() {
  const TDragDropSettings& settings = *grid_.DragDropSettings();
  const bool disjunct = grid_.MouseActions()->DisjunctRowSelect();
  const bool removeRows = settings.OleRemoveRows && (grid_.Options() & goRowSelect);
  if (!removeRows && settings.OleCopyAlways) return;
  const TDraggedCells& dragged = *Dragged;
  const std::optional<TGridRect>& dropped = dragged.dropped;
  if (disjunct) {
    // Selected rows that the drop wrote hold the moved text now. Their
    // marks are found as the removal finds them (by stored row when they
    // persist).
    if (dropped)
      for (int row = dropped->Top; row <= dropped->Bottom; ++row) grid_.SetRowSelect(grid_.DisjunctRow(row), false);
    if (removeRows) grid_.RemoveSelectedRows();
    else grid_.ClearSelection();
    return;
  }
  std::vector<int> untouched, written;
  for (int row : dragged.rows)
    (dropped && row >= dropped->Top && row <= dropped->Bottom ? written : untouched).push_back(row);
  for (const auto& [top, bottom] : RowRuns(untouched)) {
    if (removeRows) grid_.RemoveRowsInternal(top, bottom - top + 1);
    else grid_.ClearShownRect({dragged.left, top, dragged.right, bottom});  // the text carried no hidden column
  }
  if (removeRows) return;
  for (int row : written) {
    if (dragged.left < dropped->Left)
      grid_.ClearShownRect({dragged.left, row, std::min(dragged.right, dropped->Left - 1), row});
    if (dragged.right > dropped->Right)
      grid_.ClearShownRect({std::max(dragged.left, dropped->Right + 1), row, dragged.right, row});
  }
}

// ---- The indicators ----

TDropIndicators TGridDragDrop::Indicators() {
  TGridHover& windows = grid_.Hover();
  TDropIndicators shown;
  shown.RowArrow = ShownAt(*windows.Arrow(kRowArrow));
  shown.ColArrowTop = ShownAt(*windows.Arrow(kColArrowTop));
  shown.ColArrowBottom = ShownAt(*windows.Arrow(kColArrowBottom));
  if (const TPopupButton* window = windows.MovingCell(); window->Visible()) shown.ColumnDragWindow = window->BoundsRect();
  return shown;
}

void TGridDragDrop::ShowRowArrow(TPoint at) {
  grid_.Hover().Arrow(kColArrowTop)->Hide();
  grid_.Hover().Arrow(kColArrowBottom)->Hide();
  ShowAt(*grid_.Hover().Arrow(kRowArrow), at);
}

void TGridDragDrop::ShowColumnArrows(TPoint top, TPoint bottom) {
  grid_.Hover().Arrow(kRowArrow)->Hide();
  ShowAt(*grid_.Hover().Arrow(kColArrowTop), top);
  ShowAt(*grid_.Hover().Arrow(kColArrowBottom), bottom);
}

void TGridDragDrop::HideArrows() {
  for (int arrow : {kColArrowTop, kColArrowBottom, kRowArrow}) grid_.Hover().Arrow(arrow)->Hide();
}

void TGridDragDrop::HideIndicators() {
  HideArrows();
  grid_.Hover().MovingCell()->Hide();
}

void TGridDragDrop::ShowColumnDragWindow(int col, int row) {
  const TRect cell = grid_.CellRect(col, row);
  const TPoint topLeft = grid_.ClientToScreen({cell.Left, cell.Top});
  grid_.Hover().ShowMovingCell(grid_.GetCellEx(grid_.RemapCol(col), row),
                               Bounds(topLeft.X, topLeft.Y, grid_.ColWidths(col), grid_.RowHeights(0)));
}

void TGridDragDrop::MoveColumnDragWindow(TPoint cursor) {
  TPopupButton* window = grid_.Hover().MovingCell();
  if (!window->Visible()) return;
  window->SetBounds(cursor.X, cursor.Y - window->Height(), window->Width(), window->Height());
}

bool StartOleDrag(TVudUvizidIzed& grid, TPoint pressPoint, TPoint point, int col, int row) {
  return grid.OleDragDrop().StartDrag(pressPoint, point, col, row);
}

// ---- TGridDropTarget ----

TGridDragDrop& TGridDropTarget::State() { return grid_.OleDragDrop(); }

HRESULT TGridDropTarget::DragEnter(const std::shared_ptr<IDataObject>& data, DWORD keyState, TPoint point,
                                   DWORD* effect) {
  const TDragDropSettings& settings = *grid_.DragDropSettings();
  AcceptText = settings.OleAcceptText;
  AcceptFiles = settings.OleAcceptFiles;
  AcceptCols = settings.OleColumnDragDrop;
  return TZurDropTarget::DragEnter(data, keyState, point, effect);
}

// The source of a move clears what it sent: text that did not all land
// must stay there too.
HRESULT TGridDropTarget::Drop(const std::shared_ptr<IDataObject>& data, DWORD keyState, TPoint point,
                              DWORD* effect) {
  leftOut_ = false;
  const HRESULT result = TZurDropTarget::Drop(data, keyState, point, effect);
  if (leftOut_ && effect && *effect == DROPEFFECT_MOVE) *effect = DROPEFFECT_COPY;
  return result;
}

void TGridDropTarget::DragMouseMove(TPoint point, bool& allow, TDropFormats formats) {
  TZurDropTarget::DragMouseMove(point, allow, formats);
  int col = -1, row = -1;
  grid_.ScreenToCell(point, col, row);
  allow = col >= 0 && row >= 0;
  const bool column = (formats & DropFormatBit(dfCol)) != 0;
  if (allow && !column) ScrollTowards(col, row);
  if (column)
    allow = allow && row < grid_.FixedRows() && col >= grid_.FixedCols();
  else if (row < grid_.FixedRows() && !(grid_.RowCount() == 1 && grid_.Props().FixedRowAlways))
    allow = false;
  if (grid_.OnOleDragOver) grid_.OnOleDragOver(&grid_, row, col, allow);
  ShowIndicators(allow, column, col, row);
}

void TGridDropTarget::ScrollTowards(int col, int row) {
  if (row == 0 && grid_.TopRow() > grid_.FixedRows())
    grid_.SetTopRow(grid_.TopRow() - 1);
  else if (row == grid_.TopRow() + grid_.VisibleRowCount())
    grid_.SetTopRow(grid_.TopRow() + 1);
  // Sideways at most once a tick of the grid's timer, so that a column is
  // not skipped past: a step makes the tick count odd until the next tick.
  int& ticks = grid_.input_.ticks;
  if (ticks % 2 != 0) return;
  ++ticks;
  if (col == 0 && grid_.LeftCol() > grid_.FixedCols())
    grid_.SetLeftCol(grid_.LeftCol() - 1);
  else if (col == grid_.LeftCol() + grid_.VisibleColCount())
    grid_.SetLeftCol(grid_.LeftCol() + 1);
}

void TGridDropTarget::ShowIndicators(bool allow, bool column, int col, int row) {
  if (!allow) {
    State().HideArrows();
    return;
  }
  if (column) {
    const TRect cell = grid_.CellRect(col, row);
    State().ShowColumnArrows(grid_.ClientToScreen({cell.Left, cell.Top - 8}), grid_.ClientToScreen({cell.Left, cell.Bottom}));
    return;
  }
  if (row == 0 && grid_.Props().FixedRowAlways) row = 1;
  // Whole rows are marked at their first scrollable column shown.
  const int arrowCol =
      grid_.DragDropSettings()->OleEntireRows ? std::max(grid_.FixedCols(), grid_.LeftCol()) : col;
  // A lone fixed row takes the drop into a row yet to come below it: the
  // arrow marks where that row will begin.
  TPoint at;
  if (row < grid_.RowCount()) {
    const TRect cell = grid_.CellRect(arrowCol, row);
    at = {cell.Left - 10, cell.Top};
  } else {
    const TRect above = grid_.CellRect(arrowCol, row - 1);
    at = {above.Left - 10, above.Bottom};
  }
  State().ShowRowArrow(grid_.ClientToScreen(at));
}

void TGridDropTarget::DragMouseLeave() { State().HideArrows(); }

bool TGridDropTarget::AllowDrop(int row, int col, const AnsiString& data) {
  bool allow = true;
  if (grid_.OnOleDrop) grid_.OnOleDrop(&grid_, row, col, data, allow);
  return allow;
}

bool TGridDropTarget::DropText(TPoint point, const AnsiString& text) {
  int col = -1, row = -1;
  grid_.ScreenToCell(point, col, row);
  const TPoint size = grid_.PasteSize(text);
  if (grid_.Options() & goRowSelect) col = grid_.DragDropSettings()->OleEntireRows ? 0 : grid_.FixedCols();
  State().HideIndicators();
  // A drop outside the cells has no place to go, and one into a grid the
  // paste may not write into brings neither rows nor text.
  if (col < 0 || row < 0 || !AllowDrop(row, col, text) || !TGridClipboard(grid_).MayPasteText()) return false;
  PlaceText(col, row, text, size);
  return true;
}

void TGridDropTarget::PlaceText(int col, int row, const AnsiString& text, TPoint size) {
  const int rows = size.Y + 1;
  // A grid of its fixed row alone takes the drop below that row, in rows
  // made for it: pasted there without them, the text would be lost.
  if (row == 0 && grid_.RowCount() == 1 && grid_.Props().FixedRowAlways) row = 1;
  const bool insert = rows > 0 && (grid_.DragDropSettings()->OleInsertRows || row == grid_.RowCount());
  // A row per line of the text goes in before its cells are pasted: a short
  // text of line breaks on a wide grid would otherwise ask for billions of
  // cells before the paste checks what it may add.
  if (insert && !GridCellsFit(grid_, std::max<long long>(grid_.ColCount(), col + static_cast<long long>(size.X)),
                              grid_.RowCount() + static_cast<long long>(rows)))
    throw EDurUzavError("Cannot paste more cells than the grid can hold from the clipboard");
  // Cells dragged out of this grid that the inserted rows push down leave
  // from their new place; the inserted rows bring their own empty marks.
  std::optional<TGridDragDrop::TDraggedCells>& dragged = State().Dragged;
  const std::optional<TGridDragDrop::TDraggedCells> draggedBefore = dragged;
  const int topBefore = grid_.TopRow();
  if (insert && dragged) dragged->RowsInserted(row, rows);
  if (insert) {
    int top = topBefore;
    if (top > grid_.FixedRows()) ++top;
    grid_.InsertRows(row, rows);
    if (top > 0) grid_.SetTopRow(top);
  }
  TGridClipboard clipboard(grid_);
  try {
    clipboard.PasteText(col, row, text);
  } catch (...) {
    // The paste put its own cells back; the rows made for it go too, so
    // that a failed drop leaves the grid as it was.
    if (insert) {
      grid_.RemoveRows(row, rows);
      grid_.SetTopRow(topBefore);
    }
    dragged = draggedBefore;
    throw;
  }
  leftOut_ = clipboard.FieldsLeftOut() > 0;
  col = std::max(col, grid_.FixedCols());
  const int right = (grid_.Options() & goRowSelect) ? col + size.X - grid_.FixedCols() : col + size.X - 1;
  const TGridRect block{col, row, right, row + rows - 1};
  if (rows > 0 && size.X > 0) grid_.SetSelection(block);
  if (dragged) dragged->dropped = block;
  if (grid_.OnOleDropped) grid_.OnOleDropped(&grid_, block);
}

bool TGridDropTarget::DropRTF(TPoint point, const AnsiString& rtf) {
  int col = -1, row = -1;
  grid_.ScreenToCell(point, col, row);
  State().HideIndicators();
  // A direct write of the cell shown there: the base cell of merged ones;
  // a grid that text may not be pasted into takes no rich text either.
  if (col < 0 || row < 0 || !AllowDrop(row, col, rtf) || !TGridClipboard(grid_).MayPasteText()) return false;
  grid_.SetCellEx(grid_.RemapCol(col), row, rtf);
  if (std::optional<TGridDragDrop::TDraggedCells>& dragged = State().Dragged)
    dragged->dropped = TGridRect{col, row, col, row};
  return true;
}

// The column goes where the application's handler puts it; without one it
// goes nowhere.
bool TGridDropTarget::DropCol(TPoint point, int column) {
  int col = -1, row = -1;
  grid_.ScreenToCell(point, col, row);
  State().HideIndicators();
  if (!grid_.OnOleDropCol) return false;
  grid_.OnOleDropCol(&grid_, row, col, column);
  return true;
}

bool TGridDropTarget::DropFiles(TPoint point, TStrings& files) {
  State().HideIndicators();
  if (files.Count() != 1) return false;
  const AnsiString name = files[0];
  bool allow = true;
  if (grid_.OnOleDropFile) {
    int col = -1, row = -1;
    grid_.ScreenToCell(point, col, row);
    grid_.OnOleDropFile(&grid_, row, col, name, allow);
  }
  if (!allow) return false;
  // A name holding ".CSV" in any case is read as CSV, and then one holding
  // ".XLS" (".xlsx", ".xlsm", ".xlsb" too) as a workbook.
  bool loaded = false;
  if (HoldsNoCase(name, ".CSV") && AllowDrop(-1, -1, name)) {
    grid_.LoadFromCSV(name);
    loaded = true;
  }
  if (HoldsNoCase(name, ".XLS") && AllowDrop(-1, -1, name)) {
    grid_.LoadFromXLS(name);
    loaded = true;
  }
  return loaded;
}

// ---- TGridDropSource ----

TGridDropSource::TGridDropSource(TVudUvizidIzed& grid) : TZurDropSource(&grid), grid_(grid) {}

void TGridDropSource::CurrentEffect(DWORD effect) {
  if (effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE) lastEffect_ = effect;
}

void TGridDropSource::QueryDrag() { grid_.OleDragDrop().MoveColumnDragWindow(GetCursorPos()); }
