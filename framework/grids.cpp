// The grid's size, geometry, current cell, selection and scrolling.
#include "framework/grids.h"

#include <algorithm>
#include <new>

// The defaults are set before Resize, because Resize gives every entry it adds the axis's current
// default size: five columns of 64 and five rows of 24, each followed by a 1-pixel line.
TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
  cols_.Reset(64);
  rows_.Reset(24);
  cols_.Resize(5);
  rows_.Resize(5);
  cols_.SetLineWidth(1);
  rows_.SetLineWidth(1);
  CreateScrollBars();
  SetColor(clWindow);
  SetBounds(0, 0, 320, 120);
  Widget()->setFocusPolicy(Qt::StrongFocus);
}

TCustomGrid::~TCustomGrid() = default;

// ---- Size ----

void TCustomGrid::SetColCount(int count) {
  // At least one entry stays, so that ResizeAxis can always leave the fixed count at count - 1 or
  // less, never below 0.
  count = std::max(count, 1);
  if (count == ColCount()) return;
  const int oldCols = ColCount();
  // The lambda hands SizeChanged the old column count next to the unchanged row count; the axis
  // has already taken the new count when it runs.
  ResizeAxis(cols_, fixedCols_, count, [&] { SizeChanged(oldCols, RowCount()); });
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::SetRowCount(int count) {
  count = std::max(count, 1);
  if (count == RowCount()) return;
  const int oldRows = RowCount();
  ResizeAxis(rows_, fixedRows_, count, [&] { SizeChanged(ColCount(), oldRows); });
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::ResizeAxis(TGridAxis& axis, int& fixed, int count, const std::function<void()>& sizeChanged) {
  const int oldCount = axis.Count(), oldFixed = fixed;
  // The sizes a smaller count cuts off, to put back should the cells fail.
  std::vector<int> cut;
  // The sizes are saved before Resize drops them. For example, going from 7 to 5 entries saves the
  // sizes of entries 5 and 6. On a throw, Resize(7) reopens them at the default size and SetSize
  // gives them their old sizes back.
  for (int i = count; i < oldCount; ++i) cut.push_back(axis.Size(i));
  axis.Resize(count);
  // Keeps at least one scrollable entry; for example, a count of 1 leaves 0 fixed entries.
  if (fixed >= count) fixed = count - 1;
  // The current cell, the anchor and the scroll position are clamped to the new count before the
  // descendant hears of it. The rollback below does not undo this clamping.
  ClampCurrent();
  try {
    sizeChanged();
  } catch (...) {
    // The cells kept their old size (a descendant's SizeChanged changes
    // them all or none): the axis goes back to match them.
    axis.Resize(oldCount);
    for (int i = 0; i < static_cast<int>(cut.size()); ++i) axis.SetSize(count + i, cut[static_cast<std::size_t>(i)]);
    fixed = oldFixed;
    throw;
  }
}

// Copies both axes, so this can allocate; RestoreGeometry only swaps those copies back in.
TCustomGrid::TGeometry TCustomGrid::Geometry() const {
  return TGeometry{cols_, rows_, fixedCols_, fixedRows_, current_, anchor_, topLeft_};
}

void TCustomGrid::RestoreGeometry(TGeometry& geometry) {
  // Swapping instead of assigning means nothing is allocated here. The geometry passed in ends up
  // holding the axes it replaced.
  std::swap(cols_, geometry.cols);
  std::swap(rows_, geometry.rows);
  fixedCols_ = geometry.fixedCols;
  fixedRows_ = geometry.fixedRows;
  current_ = geometry.current;
  anchor_ = geometry.anchor;
  topLeft_ = geometry.topLeft;
  // An undo runs while an error unwinds: bars and painting that cannot be
  // had for lack of memory are left to the next change.
  try {
    // Only std::bad_alloc is swallowed; any other exception still leaves the function.
    SyncScrollBars();
    Invalidate();
  } catch (const std::bad_alloc&) {
  }
}

void TCustomGrid::RowsInserted(int index, int count) {
  // The subclass has already moved its cell data, so the axis follows it, and RowCountChanged then
  // repairs the fixed rows, the cells and the scroll bars.
  rows_.Insert(index, count);
  RowCountChanged();
}

void TCustomGrid::RowsErased(int index, int count) {
  rows_.Erase(index, count);
  RowCountChanged();
}

void TCustomGrid::RowsTakenOut(const std::vector<char>& leaving) {
  rows_.EraseFlagged(leaving);
  RowCountChanged();
}

void TCustomGrid::RowsPutBack(const std::vector<int>& rows, const std::vector<int>& heights) {
  rows_.InsertAt(rows, heights);
  RowCountChanged();
}

void TCustomGrid::RowCountChanged() {
  // Keeps the fixed rows below the row count, as SetFixedRows requires.
  if (fixedRows_ >= RowCount()) fixedRows_ = RowCount() - 1;
  ClampCurrent();
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::PermuteRowHeights(int first, const std::vector<int>& order) {
  // When every height is the default, any reordering leaves the heights unchanged, so no
  // notification or repaint is needed.
  if (rows_.AllDefault()) return;
  rows_.Permute(first, order);
  RowHeightsChanged();
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedCols(int count) {
  // At least one column must stay scrollable: with 5 columns, only 0..4 is accepted.
  if (count < 0 || count >= ColCount()) throw EInvalidOperation("Fixed column count must be less than column count");
  fixedCols_ = count;
  ClampCurrent();
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int count) {
  if (count < 0 || count >= RowCount()) throw EInvalidOperation("Fixed row count must be less than row count");
  fixedRows_ = count;
  ClampCurrent();
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int width) {
  // Negative widths become 0. Reset gives every column the new width, so any width set one by one
  // is lost.
  cols_.Reset(std::max(width, 0));
  ColWidthsChanged();
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int height) {
  rows_.Reset(std::max(height, 0));
  RowHeightsChanged();
  SyncScrollBars();
  Invalidate();
}

int TCustomGrid::ColWidths(int col) const {
  // An index outside the grid reads the default size instead of throwing.
  return col >= 0 && col < ColCount() ? cols_.Size(col) : cols_.DefaultSize();
}

int TCustomGrid::RowHeights(int row) const {
  return row >= 0 && row < RowCount() ? rows_.Size(row) : rows_.DefaultSize();
}

void TCustomGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= ColCount()) throw EInvalidOperation("Grid index out of range");
  width = std::max(width, 0);
  // This comparison comes after the clamp, so a negative width on a column that is already 0 wide
  // triggers no notification.
  if (cols_.Size(col) == width) return;
  cols_.SetSize(col, width);
  ColWidthsChanged();
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::SetRowHeights(int row, int height) {
  if (row < 0 || row >= RowCount()) throw EInvalidOperation("Grid index out of range");
  height = std::max(height, 0);
  if (rows_.Size(row) == height) return;
  rows_.SetSize(row, height);
  RowHeightsChanged();
  SyncScrollBars();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int width) {
  // Both axes get the same line width; GridLineWidth reads it from the rows.
  cols_.SetLineWidth(std::max(width, 0));
  rows_.SetLineWidth(std::max(width, 0));
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor color) {
  fixedColor_ = color;
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool on) {
  defaultDrawing_ = on;
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions options) {
  if (options_ == options) return;
  options_ = options;
  // Turning editing off closes the editor, which also writes back its text. Turning range
  // selection off collapses the selection onto the current cell.
  if (!(options_ & goEditing)) HideEditor();
  if (!(options_ & goRangeSelect)) anchor_ = current_;
  Invalidate();
}

void TCustomGrid::SizeChanged(int, int) {}
void TCustomGrid::ColWidthsChanged() { UpdateEditorBounds(); }
void TCustomGrid::RowHeightsChanged() { UpdateEditorBounds(); }

void TCustomGrid::TopLeftChanged() {
  UpdateEditorBounds();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// ---- Geometry ----

int TCustomGrid::FixedWidth() const { return cols_.Offset(fixedCols_); }
// The heights of the fixed rows plus one line after each of them.
int TCustomGrid::FixedHeight() const { return rows_.Offset(fixedRows_); }

// Where an entry starts on screen: fixed ones from the edge, scrolled ones
// after the fixed ones from the first shown. Entries scrolled out before
// the first shown lie at smaller positions so that their edges stay
// consistent.
static int ScreenPosition(const TGridAxis& axis, int index, int fixed, int first) {
  if (index < fixed) return axis.Offset(index);
  // Scrolled entries are measured from the first shown entry. Example with 1 fixed column and 65
  // pixels per column including its line: for first 3 and index 5, the result is 65 + 325 - 195 =
  // 195. Column 1, which is scrolled out, lands at -65.
  return axis.Offset(fixed) + axis.Offset(index) - axis.Offset(first);
}

int TCustomGrid::ColumnLeft(int col) const { return ScreenPosition(cols_, col, fixedCols_, LeftCol()); }
int TCustomGrid::RowTop(int row) const { return ScreenPosition(rows_, row, fixedRows_, TopRow()); }

TRect TCustomGrid::CellRect(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
  // Cells scrolled out before the first shown entry have no rectangle.
  if ((col >= fixedCols_ && col < LeftCol()) || (row >= fixedRows_ && row < TopRow())) return {};
  const int x = ColumnLeft(col), y = RowTop(row);
  // A cell that starts past the client edge is empty. A cell cut off by the edge keeps its full
  // size.
  if (x >= ClientWidth() || y >= ClientHeight()) return {};
  return Bounds(x, y, cols_.Size(col), rows_.Size(row));
}

// The entry under a screen position, -1 for none: one of the fixed ones,
// else one of the scrolled ones from the first shown.
static int EntryAt(const TGridAxis& axis, int pos, int fixed, int first) {
  if (pos < 0) return -1;
  const int fixedExtent = axis.Offset(fixed);
  const int index = pos < fixedExtent ? axis.CountWithin(pos)
                                      : axis.CountWithin(std::int64_t{pos} - fixedExtent + axis.Offset(first));
  // CountWithin returns Count() past the last entry, which is reported here as -1.
  return index < axis.Count() ? index : -1;
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
  // Only x is mirrored; rows always run top down.
  x = LayoutX(x);
  const int col = EntryAt(cols_, x, fixedCols_, LeftCol());
  const int row = EntryAt(rows_, y, fixedRows_, TopRow());
  if (col < 0 || row < 0 || x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return {-1, -1};
  return {col, row};
}

void TCustomGrid::MouseToCell(int x, int y, int& col, int& row) const {
  const TGridCoord c = MouseCoord(x, y);
  col = c.X;
  row = c.Y;
}

void TCustomGrid::InvalidateRect(const TRect& r) {
  if (r.IsEmpty()) return;
  // An empty invalid_ is replaced instead of merged, since merging would stretch the region out to
  // the origin.
  if (invalid_.IsEmpty()) {
    invalid_ = r;
  } else {
    invalid_ = {std::min(invalid_.Left, r.Left), std::min(invalid_.Top, r.Top), std::max(invalid_.Right, r.Right),
                std::max(invalid_.Bottom, r.Bottom)};
  }
  TCustomControl::Invalidate();
}

void TCustomGrid::Invalidate() { InvalidateRect(ClientRect()); }

void TCustomGrid::InvalidateCell(int col, int row) { InvalidateRect(CellRect(col, row)); }

void TCustomGrid::InvalidateRow(int row) {
  // The row's top and bottom come from its first visible column, and the row is then marked over
  // the whole client width. A row that is scrolled out marks nothing.
  const TRect cell = CellRect(fixedCols_ > 0 ? 0 : LeftCol(), row);
  if (!cell.IsEmpty()) InvalidateRect({0, cell.Top, ClientWidth(), cell.Bottom});
}

void TCustomGrid::InvalidateCol(int col) {
  const TRect cell = CellRect(col, fixedRows_ > 0 ? 0 : TopRow());
  if (!cell.IsEmpty()) InvalidateRect({cell.Left, 0, cell.Right, ClientHeight()});
}

void TCustomGrid::Resize() {
  TCustomControl::Resize();
  SyncScrollBars();
  // MoveTopLeft clamps the scroll position to the maxima for the new client size. A grown client
  // therefore scrolls back to show more entries.
  MoveTopLeft(LeftCol(), TopRow());
  Invalidate();
}

// ---- Scrolling ----

// Scrolled entries from the first shown that fit wholly into the extent.
static int FittingCount(const TGridAxis& axis, int fixed, int first, int extent) {
  const std::int64_t room = std::int64_t{extent} - axis.Offset(fixed);
  // Counts the entries after first whose extent, line included, ends within the room. For an
  // extent of 320, 1 fixed column and first 1: CountWithin(65 + 255) = 4, so 3 columns fit.
  return std::max(axis.CountWithin(axis.Offset(first) + room) - first, 0);
}

int TCustomGrid::VisibleColCount() const { return FittingCount(cols_, fixedCols_, LeftCol(), ClientWidth()); }
int TCustomGrid::VisibleRowCount() const { return FittingCount(rows_, fixedRows_, TopRow(), ClientHeight()); }

// The first entry from which all the remaining ones fit beside the fixed
// ones (the last one when even it does not).
static int LastFirst(const TGridAxis& axis, int fixed, int extent) {
  const std::int64_t room = std::int64_t{extent} - axis.Offset(fixed);
  // The smallest start from which all the rest ends inside the room. With 5 columns of 65: 325 -
  // 255 = 70, and FirstReaching(70) = 2, so columns 2..4 take up 195 pixels.
  const int first = axis.FirstReaching(axis.Offset(axis.Count()) - room);
  return std::clamp(first, fixed, axis.Count() - 1);
}

int TCustomGrid::MaxLeftCol() const { return LastFirst(cols_, fixedCols_, ClientWidth()); }
// Rows must also clear the panels covering the bottom, so the room shrinks by their height.
int TCustomGrid::MaxTopRow() const { return LastFirst(rows_, fixedRows_, ClientHeight() - CoveredBottomHeight()); }

void TCustomGrid::MoveTopLeft(int leftCol, int topRow) {
  // Clamping uses the current maxima, so asking for too far a scroll stops at the last possible
  // start.
  const TGridCoord next{std::clamp(leftCol, fixedCols_, MaxLeftCol()), std::clamp(topRow, fixedRows_, MaxTopRow())};
  if (next == topLeft_) return;
  topLeft_ = next;
  SyncScrollBars();
  Invalidate();
  // Runs after the bars are placed, so the editor and the OnTopLeftChanged handler see the new
  // position.
  TopLeftChanged();
}

// The first shown entry that brings index wholly into view with as little
// scrolling as possible: index itself when it lies before first, else the
// nearest one after first from which index ends within the extent.
static int FirstShowing(const TGridAxis& axis, int index, int fixed, int first, int extent) {
  // Fixed entries are always visible, so they never cause scrolling.
  if (index < fixed) return first;
  if (index <= first) return index;
  const std::int64_t room = std::int64_t{extent} - axis.Offset(fixed);
  const std::int64_t end = std::int64_t{axis.Offset(index)} + axis.Size(index);
  // Example with columns of 65, first 1, index 6 and a room of 255: the end is 454, and
  // FirstReaching(199) = 4. The min with index makes an entry wider than the room start at its own
  // left edge.
  return std::min(std::max(first, axis.FirstReaching(end - room)), index);
}

// A row is brought clear of the panels over the grid's bottom, as far as
// the scroll bar reaches.
void TCustomGrid::ScrollToCell(int col, int row) {
  MoveTopLeft(FirstShowing(cols_, col, fixedCols_, LeftCol(), ClientWidth()),
              FirstShowing(rows_, row, fixedRows_, TopRow(), ClientHeight() - CoveredBottomHeight()));
}

static int ScalePosition(int offset, int range) {
  // Maps the scroll offset onto 0..127: an offset of 10 in a range of 20 gives 63. A grid that
  // cannot scroll reports 0.
  return range <= 0 ? 0 : std::clamp(offset * kGridScrollScale / range, 0, kGridScrollScale);
}

int TCustomGrid::VertScrollPos() const { return ScalePosition(TopRow() - fixedRows_, MaxTopRow() - fixedRows_); }
int TCustomGrid::HorzScrollPos() const { return ScalePosition(LeftCol() - fixedCols_, MaxLeftCol() - fixedCols_); }

// ---- Current cell and selection ----

TGridRect TCustomGrid::Selection() const {
  const int top = std::min(anchor_.Y, current_.Y), bottom = std::max(anchor_.Y, current_.Y);
  // Row selection spans from the first scrollable column to the last, whatever the anchor's column
  // is.
  if (options_ & goRowSelect) return {fixedCols_, top, ColCount() - 1, bottom};
  return {std::min(anchor_.X, current_.X), top, std::max(anchor_.X, current_.X), bottom};
}

void TCustomGrid::SetSelection(const TGridRect& s) {
  // If the top-left corner is refused, nothing changes. If the bottom-right corner is refused, the
  // current cell stays at the top-left corner.
  if (!FocusCell(s.Left, s.Top, true)) return;
  if (options_ & goRangeSelect) FocusCell(s.Right, s.Bottom, false);
  // The anchor is set after the second FocusCell, so the selection always runs from Left, Top.
  anchor_ = {s.Left, s.Top};
  Invalidate();
}

bool TCustomGrid::SelectCell(int col, int row) {
  bool canSelect = true;
  // The handler may clear canSelect; without a handler every cell can be selected.
  if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
  return canSelect;
}

bool TCustomGrid::FocusCell(int col, int row, bool moveAnchor) {
  // Fixed and outside cells are refused before SelectCell is asked.
  if (col < fixedCols_ || row < fixedRows_ || col >= ColCount() || row >= RowCount()) return false;
  if (!(options_ & goRangeSelect)) moveAnchor = true;
  const TGridCoord next{col, row};
  if (next != current_) {
    // The editor closes, writing back its text, even when SelectCell then refuses the move.
    HideEditor();
    if (!SelectCell(col, row)) return false;
  }
  // The whole client is marked, so the old and the new selection are both repainted.
  InvalidateRect(ClientRect());
  current_ = next;
  if (moveAnchor) anchor_ = next;
  ScrollToCell(col, row);
  if ((options_ & goAlwaysShowEditor) && (options_ & goEditing)) ShowEditor();
  return true;
}

void TCustomGrid::ClampCurrent() {
  const int minCol = fixedCols_, minRow = fixedRows_;
  auto clampCoord = [&](TGridCoord& c) {
    // The upper bound is never below the lower one, which std::clamp requires even when no
    // scrollable column exists.
    c.X = std::clamp(c.X, minCol, std::max(ColCount() - 1, minCol));
    c.Y = std::clamp(c.Y, minRow, std::max(RowCount() - 1, minRow));
  };
  clampCoord(current_);
  clampCoord(anchor_);
  // The scroll position is clamped against the maxima, which take the new counts and fixed counts
  // into account.
  topLeft_ = {std::clamp(topLeft_.X, minCol, MaxLeftCol()), std::clamp(topLeft_.Y, minRow, MaxTopRow())};
}

// ---- Moving ----

void TCustomGrid::MoveColumn(int from, int to) {
  // Identical or outside indexes are ignored silently.
  if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount()) return;
  cols_.Move(from, to);
  // The widths move first, then the subclass's data, and only then is the notification sent, so
  // that handlers see both already moved.
  ColumnMovedData(from, to);
  ColumnMoved(from, to);
  Invalidate();
}

void TCustomGrid::MoveRow(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= RowCount() || to >= RowCount()) return;
  rows_.Move(from, to);
  RowMovedData(from, to);
  RowMoved(from, to);
  Invalidate();
}

void TCustomGrid::ColumnMovedData(int, int) {}
void TCustomGrid::RowMovedData(int, int) {}

void TCustomGrid::ColumnMoved(int from, int to) {
  if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TCustomGrid::RowMoved(int from, int to) {
  if (OnRowMoved) OnRowMoved(this, from, to);
}
