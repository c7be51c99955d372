// TStringGrid: a text and an object per cell, moving with its column or row.
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "framework/grids.h"

TStringGrid::TStringGrid(TComponent* owner) : TCustomGrid(owner) { SizeChanged(0, 0); }

namespace {

bool IsEmpty(const TStringGrid::Cell& cell) { return cell.text.empty() && !cell.object; }

// Room for count cells, grown as resize grows it (at least doubled), so
// that rows added a few at a time cost amortised constant time.
void ReserveRows(std::vector<TStringGrid::Cell>& column, std::size_t count) {
  if (count > column.capacity()) column.reserve(std::max(count, 2 * column.size()));
}

// Gives a column `rows` shown cells, keeping the parked ones behind them.
void ResizeShown(std::vector<TStringGrid::Cell>& column, std::size_t rows, std::size_t parked) {
  const std::size_t shown = column.size() - parked;
  if (rows < shown) column.erase(column.begin() + rows, column.begin() + shown);
  else column.insert(column.begin() + shown, rows - shown, TStringGrid::Cell{});
}

// Turns a permutation of 0 .. n-1 into its inverse in place: each cycle is
// walked once, its entries marked as done by storing them complemented.
void InvertPermutation(std::vector<int>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] < 0) continue;
    int previous = static_cast<int>(i);
    for (int current = p[i]; current != static_cast<int>(i);) {
      const int next = p[current];
      p[current] = ~previous;
      previous = current;
      current = next;
    }
    p[i] = ~previous;
  }
  for (int& entry : p) entry = ~entry;
}

// Runs work on every column. The columns of a large grid are shared out
// among the processors, each column to one thread; where no thread can be
// started, the calling thread does the rest.
template <typename Work>
void ForEachColumn(TStringGrid::ColumnCells& columns, Work work) {
  constexpr std::size_t kCellsWorthAThread = std::size_t{1} << 18;
  const std::size_t rows = columns.empty() ? 0 : columns.front().size();
  const std::size_t threads = std::min<std::size_t>(columns.size(), std::thread::hardware_concurrency());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t c = next++; c < columns.size(); c = next++) work(columns[c]);
  };
  std::vector<std::jthread> helpers;
  if (rows * columns.size() >= kCellsWorthAThread) {
    try {
      while (helpers.size() + 1 < threads) helpers.emplace_back(worker);
    } catch (const std::system_error&) {
    }
  }
  worker();
}

// Three moves, which the compiler keeps inline; the string's own swap is a
// call into the library that then copies each short text by another call.
void SwapCells(TStringGrid::Cell& a, TStringGrid::Cell& b) { std::swap(a, b); }

// Swaps cell first + j with cell moves[j] for each j: in ascending order to
// park rows, in descending order to put them back. The cells at moves[j]
// lie at irregular gaps the processor cannot foresee, so each is asked for
// a few swaps ahead.
void SwapParked(std::vector<TStringGrid::Cell>& column, std::size_t first, const std::vector<int>& moves,
                bool parking) {
  constexpr std::size_t kAhead = 16;
  const std::size_t n = moves.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = parking ? i : n - 1 - i;
    if (i + kAhead < n) __builtin_prefetch(&column[moves[parking ? j + kAhead : j - kAhead]], 1);
    SwapCells(column[first + j], column[moves[j]]);
  }
}

// Gives `advice` for the whole pages of multiple `page` within [begin, end).
void AdvisePages(std::uintptr_t begin, std::uintptr_t end, std::uintptr_t page, int advice) {
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1), last = end & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, advice);
}

// Room for count cells in an empty column. Memory the process has never
// touched costs a page fault per 4 KiB page on its first write, which on a
// virtual machine costs more than moving the cells into it: new room is
// asked to be backed by large pages (one fault per 2 MiB) and to be mapped
// in one call before the cells move in. Both are hints; where the system
// does not take them, the room works as before.
void ReserveCells(std::vector<TStringGrid::Cell>& column, std::size_t count) {
  if (count <= column.capacity()) return;
  column.reserve(count);
  const auto begin = reinterpret_cast<std::uintptr_t>(column.data());
  const std::uintptr_t end = begin + column.capacity() * sizeof(TStringGrid::Cell);
  AdvisePages(begin, end, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
  AdvisePages(begin, end, 4096, MADV_POPULATE_WRITE);
}

}  // namespace

const TStringGrid::Cell* TStringGrid::Find(int col, int row) const {
  if (col < 0 || row < 0 || col >= StoredColCount() || row >= RowCount()) return nullptr;
  return &cells_[col][row];
}

TStringGrid::Cell& TStringGrid::At(int col, int row) {
  if (col < 0 || row < 0 || col >= StoredColCount() || row >= RowCount())
    throw EInvalidOperation("Grid index out of range (" + IntToStr(col) + ", " + IntToStr(row) + ")");
  return cells_[col][row];
}

AnsiString TStringGrid::Cells(int col, int row) const {
  const Cell* c = Find(col, row);
  return c ? c->text : AnsiString();
}

void TStringGrid::SetCells(int col, int row, const AnsiString& value) {
  Cell& c = At(col, row);
  if (c.text == value) return;
  c.text = value;
  InvalidateCell(col, row);
}

TObject* TStringGrid::Objects(int col, int row) const {
  const Cell* c = Find(col, row);
  return c ? c->object : nullptr;
}

void TStringGrid::SetObjects(int col, int row, TObject* object) { At(col, row).object = object; }

std::vector<AnsiString> TStringGrid::Cols(int col) const {
  std::vector<AnsiString> texts;
  for (int r = 0; r < RowCount(); ++r) texts.push_back(Cells(col, r));
  return texts;
}

std::vector<AnsiString> TStringGrid::Rows(int row) const {
  std::vector<AnsiString> texts;
  for (int c = 0; c < ColCount(); ++c) texts.push_back(Cells(c, row));
  return texts;
}

void TStringGrid::SetCols(int col, const std::vector<AnsiString>& texts) {
  for (int r = 0; r < RowCount(); ++r) SetCells(col, r, r < static_cast<int>(texts.size()) ? texts[r] : AnsiString());
}

void TStringGrid::SetRows(int row, const std::vector<AnsiString>& texts) {
  for (int c = 0; c < ColCount(); ++c) SetCells(c, row, c < static_cast<int>(texts.size()) ? texts[c] : AnsiString());
}

void TStringGrid::ObjectDropped(TObject*) {}

void TStringGrid::SizeChanged(int oldColCount, int oldRowCount) {
  const std::size_t storedCols = static_cast<std::size_t>(ColCount() + reservedCols_);
  const std::size_t rows = static_cast<std::size_t>(RowCount());
  if (storedCols != cells_.size()) ReleaseParked();
  // Each object that no kept cell still holds is reported once. Only the
  // dropped cells are visited, so growing costs no more than the cells added.
  std::set<TObject*> dropped;
  for (std::size_t c = 0; c < cells_.size(); ++c)
    for (std::size_t r = c >= storedCols ? 0 : rows; r < cells_[c].size() - parked_; ++r)
      if (cells_[c][r].object) dropped.insert(cells_[c][r].object);
  // A parked cell keeps its object too.
  for (std::size_t c = 0; c < std::min(cells_.size(), storedCols) && !dropped.empty(); ++c) {
    const std::size_t shown = cells_[c].size() - parked_;
    for (std::size_t r = 0; r < std::min(rows, shown); ++r) dropped.erase(cells_[c][r].object);
    for (std::size_t r = shown; r < cells_[c].size(); ++r) dropped.erase(cells_[c][r].object);
  }
  // All the room comes first: out of memory, the cells stay as they were.
  ColumnCells added(storedCols > cells_.size() ? storedCols - cells_.size() : 0);
  for (auto& column : added) column.resize(rows);
  cells_.reserve(storedCols);
  for (std::size_t c = 0; c < std::min(cells_.size(), storedCols); ++c) ReserveRows(cells_[c], rows + parked_);
  // From here on nothing allocates.
  if (!cells_.empty() && cells_.front().size() - parked_ != rows) parkedInPlace_ = false;
  cells_.resize(std::min(cells_.size(), storedCols));
  for (auto& column : cells_) ResizeShown(column, rows, parked_);
  for (auto& column : added) cells_.push_back(std::move(column));
  for (TObject* object : dropped)
    if (!HeldForUndo(object)) ObjectDropped(object);
  TCustomGrid::SizeChanged(oldColCount, oldRowCount);
}

void TStringGrid::ColumnMovedData(int from, int to) {
  ReleaseParked();
  auto column = std::move(cells_[from]);
  cells_.erase(cells_.begin() + from);
  cells_.insert(cells_.begin() + to, std::move(column));
}

void TStringGrid::RowMovedData(int from, int to) {
  parkedInPlace_ = false;
  for (auto& column : cells_) {
    Cell cell = std::move(column[from]);
    column.erase(column.begin() + from);
    column.insert(column.begin() + to, std::move(cell));
  }
}

void TStringGrid::DrawCell(int col, int row, TRect rect, TGridDrawState state) {
  if (DefaultDrawing()) {
    TCanvas* canvas = Canvas();
    canvas->SetFont(*Font());
    if (state & gdSelected) canvas->Font()->SetColor(clHighlightText);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row));
    canvas->Brush()->SetStyle(bsSolid);
  }
  TCustomGrid::DrawCell(col, row, rect, state);
}

AnsiString TStringGrid::GetEditText(int col, int row) { return Cells(col, row); }

void TStringGrid::SetEditText(int col, int row, const AnsiString& value) { SetCells(col, row, value); }

void TStringGrid::SetReservedCols(int count) {
  reservedCols_ = std::max(count, 0);
  SizeChanged(ColCount(), RowCount());
}

const AnsiString& TStringGrid::CellText(int col, int row) const {
  static const AnsiString empty;
  const Cell* c = Find(col, row);
  return c ? c->text : empty;
}

void TStringGrid::ExchangeRows(int row1, int row2) {
  if (row1 == row2) return;
  if (row1 < 0 || row2 < 0 || row1 >= RowCount() || row2 >= RowCount())
    throw EInvalidOperation("Grid index out of range (" + IntToStr(row1) + ", " + IntToStr(row2) + ")");
  for (auto& column : cells_) std::swap(column[row1], column[row2]);
  const int height1 = RowHeights(row1), height2 = RowHeights(row2);
  if (height1 != height2) {
    SetRowHeights(row1, height2);
    SetRowHeights(row2, height1);
  }
  InvalidateRow(row1);
  InvalidateRow(row2);
}

void TStringGrid::PermuteRows(int first, const std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  if (n == 0) return;
  std::vector<Cell> moved(n);
  for (auto& column : cells_) {
    // An empty column stays as it is; a sequential look is cheaper than
    // moving its cells.
    if (std::all_of(column.begin() + first, column.begin() + first + n, IsEmpty)) continue;
    for (int i = 0; i < n; ++i) moved[i] = std::move(column[order[i]]);
    std::move(moved.begin(), moved.end(), column.begin() + first);
  }
  PermuteRowHeights(first, order);
  Invalidate();
}

void TStringGrid::InsertRowsAt(int row, int count) {
  row = std::clamp(row, 0, RowCount());
  if (count < 1) return;
  parkedInPlace_ = false;
  for (auto& column : cells_) column.insert(column.begin() + row, count, Cell{});
  RowsInserted(row, count);
}

void TStringGrid::EraseRowsAt(int row, int count) {
  count = std::min(count, RowCount() - row);
  if (row < 0 || count < 1) return;
  count = std::min(count, RowCount() - 1);  // the grid keeps one row
  parkedInPlace_ = false;
  for (auto& column : cells_) column.erase(column.begin() + row, column.begin() + row + count);
  RowsErased(row, count);
}

void TStringGrid::ReadRow(int row, TStrings& items) const {
  items.Clear();
  for (int c = 0; c < StoredColCount(); ++c) items.AddObject(CellText(c, row), Objects(c, row));
}

void TStringGrid::WriteRow(int row, const TStrings& items) {
  for (int c = 0; c < StoredColCount(); ++c) {
    Cell& cell = At(c, row);
    cell.text = c < items.Count() ? items.Get(c) : AnsiString();
    cell.object = c < items.Count() ? items.GetObject(c) : nullptr;
  }
  InvalidateRow(row);
}

namespace {

// Moves the cells whose flag equals `moving` to the end of `into`; the others
// close up in place.
void SplitCells(std::vector<TStringGrid::Cell>& column, const std::vector<char>& flags, bool moving,
                std::vector<TStringGrid::Cell>& into) {
  std::size_t kept = 0;
  for (std::size_t r = 0; r < column.size(); ++r) {
    if ((flags[r] != 0) == moving) {
      into.push_back(std::move(column[r]));
    } else {
      if (kept != r) column[kept] = std::move(column[r]);
      ++kept;
    }
  }
  column.resize(kept);
}

}  // namespace

// Only the smaller group of cells moves to other storage (the caller's
// columns when it hands some in); the larger closes up where it is. An
// empty column only shortens: no cell moves and no new memory is touched.
void TStringGrid::CollectHeights(const std::vector<char>& leaving, std::vector<int>& heights) const {
  heights.clear();
  heights.reserve(static_cast<std::size_t>(std::count(leaving.begin(), leaving.begin() + RowCount(), 1)));
  for (int r = 0; r < RowCount(); ++r)
    if (leaving[r]) heights.push_back(RowHeights(r));
}

void TStringGrid::TakeRows(const std::vector<char>& leaving, ColumnCells& taken, std::vector<int>& heights) {
  ReleaseParked();
  CollectHeights(leaving, heights);
  const std::size_t staying = static_cast<std::size_t>(RowCount()) - heights.size();
  const bool mostLeave = heights.size() > staying;
  // All the room comes first: out of memory, the cells stay as they were.
  taken.resize(cells_.size());
  std::vector<char> empty(cells_.size());
  for (std::size_t c = 0; c < cells_.size(); ++c) {
    empty[c] = std::all_of(cells_[c].begin(), cells_[c].end(), IsEmpty);
    taken[c].clear();
    if (!empty[c]) ReserveCells(taken[c], mostLeave ? staying : heights.size());
  }
  for (std::size_t c = 0; c < cells_.size(); ++c) {
    std::vector<Cell>& column = cells_[c];
    std::vector<Cell>& moved = taken[c];
    if (empty[c]) {
      column.resize(staying);
      continue;
    }
    SplitCells(column, leaving, !mostLeave, moved);
    if (mostLeave) std::swap(column, moved);
  }
  RowsTakenOut(leaving);
}

void TStringGrid::PutRowsBack(const std::vector<int>& rows, ColumnCells& cells, const std::vector<int>& heights) {
  ReleaseParked();
  const std::size_t shown = static_cast<std::size_t>(RowCount());
  const std::size_t total = shown + rows.size();
  if (cells.size() < cells_.size()) cells.resize(cells_.size());
  for (std::size_t c = 0; c < cells_.size(); ++c) {
    std::vector<Cell>& returning = cells[c];
    // The cells come together in whichever column has the room already.
    const bool intoReturning = returning.capacity() > cells_[c].capacity();
    std::vector<Cell>& into = intoReturning ? returning : cells_[c];
    if (std::all_of(returning.begin(), returning.end(), IsEmpty) &&
        std::all_of(cells_[c].begin(), cells_[c].begin() + shown, IsEmpty)) {
      // Only the length changes.
      into.clear();
      into.resize(total);
      if (intoReturning) std::swap(cells_[c], returning);
      continue;
    }
    returning.resize(rows.size());  // a column the rows had no cells in
    std::vector<Cell>& other = intoReturning ? cells_[c] : returning;
    std::vector<Cell>& staying = intoReturning ? other : into;
    std::vector<Cell>& back = intoReturning ? into : other;
    into.resize(total);
    // From the back, so that each cell moves once and none is overwritten
    // before it has moved.
    std::size_t old = shown, k = rows.size();
    for (std::size_t r = total; r-- > 0;) {
      const bool fromBack = k > 0 && rows[k - 1] == static_cast<int>(r);
      std::vector<Cell>& source = fromBack ? back : staying;
      const std::size_t at = fromBack ? --k : --old;
      if (&source != &into || at != r) into[r] = std::move(source[at]);
    }
    if (intoReturning) std::swap(cells_[c], returning);
  }
  RowsPutBack(rows, heights);
}

void TStringGrid::MoveStoredColumn(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= StoredColCount() || to >= StoredColCount()) return;
  // The storage alone: a descendant's hook is for columns the user moves.
  TStringGrid::ColumnMovedData(from, to);
  Invalidate();
}

void TStringGrid::ReleaseParked() {
  if (parked_ == 0) return;
  ParkedCellsLeaving();
  DropParked();
}

// The shown rows close up by swapping each with the first parked cell
// before it, so the parked cells end up behind them in an order that the
// same swaps, run backwards, undo. The slot of each parked row follows the
// swaps on the row numbers alone: cells hidden so far occupy at most as
// many places as rows are parked, so place p is tracked at p modulo that.
void TStringGrid::ParkRows(const std::vector<char>& leaving, std::vector<int>& heights, std::vector<int>& places) {
  ReleaseParked();
  CollectHeights(leaving, heights);
  const std::size_t total = static_cast<std::size_t>(RowCount());
  const std::size_t hidden = heights.size();
  if (hidden == 0) return;
  // places[p mod hidden] numbers (in row order) the parked row whose cell
  // is at place p; keptRing is the number of shown rows modulo hidden.
  places.assign(hidden, 0);
  std::size_t keptRing = 0, ring = 0;
  int next = 0;
  for (std::size_t r = 0; r < total; ++r, ring = ring + 1 == hidden ? 0 : ring + 1) {
    if (leaving[r]) {
      places[ring] = next++;
      continue;
    }
    places[ring] = places[keptRing];
    keptRing = keptRing + 1 == hidden ? 0 : keptRing + 1;
  }
  // Slot t lies at place shown + t: turn place order into row order.
  std::rotate(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(keptRing), places.end());
  InvertPermutation(places);
  PlanParkMoves(leaving, total);
  ForEachColumn(cells_, [&](std::vector<Cell>& column) {
    if (std::all_of(column.begin(), column.end(), IsEmpty)) return;
    SwapParked(column, parkFirst_, parkMoves_, true);
  });
  parked_ = hidden;
  parkedInPlace_ = true;
  RowsTakenOut(leaving);
}

// Worked out once for all columns, and without a branch on the flags: they
// follow no pattern a processor could predict, and a mispredicted branch
// per row and column cost as much as the swaps.
void TStringGrid::PlanParkMoves(const std::vector<char>& leaving, std::size_t total) {
  const auto end = leaving.begin() + static_cast<std::ptrdiff_t>(total);
  parkFirst_ = static_cast<std::size_t>(std::find(leaving.begin(), end, 1) - leaving.begin());
  parkMoves_.resize(total - parkFirst_);
  std::size_t count = 0;
  for (std::size_t r = parkFirst_; r < total; ++r) {
    parkMoves_[count] = static_cast<int>(r);
    count += leaving[r] == 0;
  }
  parkMoves_.resize(count);
}

TStringGrid::Cell& TStringGrid::ParkedCell(int col, int slot) {
  std::vector<Cell>& column = cells_[col];
  return column[column.size() - parked_ + static_cast<std::size_t>(slot)];
}

void TStringGrid::UnparkRows(const std::vector<int>& rows, const std::vector<int>& heights) {
  const std::size_t shown = static_cast<std::size_t>(RowCount());
  const std::size_t total = shown + parked_;
  // Undoing swaps the rows were not parked with would scramble the cells.
  if (!ParkedInPlace() || rows.size() != parked_ || heights.size() != parked_ ||
      static_cast<std::size_t>(rows.back()) >= total)
    throw EInvalidOperation("The parked rows cannot go back where they were");
  ForEachColumn(cells_, [&](std::vector<Cell>& column) {
    if (std::all_of(column.begin(), column.end(), IsEmpty)) return;
    SwapParked(column, parkFirst_, parkMoves_, false);
  });
  parked_ = 0;
  parkMoves_ = {};
  RowsPutBack(rows, heights);
}

void TStringGrid::TakeParked(ColumnCells& cells) {
  ColumnCells taken(cells_.size(), std::vector<Cell>(parked_));
  for (std::size_t c = 0; c < cells_.size(); ++c) {
    std::vector<Cell>& column = cells_[c];
    std::move(column.end() - static_cast<std::ptrdiff_t>(parked_), column.end(), taken[c].begin());
  }
  cells = std::move(taken);
  DropParked();
}

void TStringGrid::DropParked() {
  for (auto& column : cells_) column.resize(column.size() - parked_);
  parked_ = 0;
  parkMoves_ = {};
}

// ---- Undoing a bulk change ----

namespace {

// The distinct objects the cells hold, sorted.
std::vector<TObject*> ObjectsOf(const TStringGrid::ColumnCells& cells) {
  std::vector<TObject*> objects;
  for (const auto& column : cells)
    for (const TStringGrid::Cell& cell : column)
      if (cell.object) objects.push_back(cell.object);
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  return objects;
}

}  // namespace

TStringGrid::TUndo::TUndo(TStringGrid& grid) {
  if (grid.undo_) return;
  // Parked cells go to their owner's keeping first: put back with the
  // copy, they would be both there and with the owner.
  grid.ReleaseParked();
  geometry_ = grid.Geometry();
  cells_ = grid.cells_;
  objects_ = ObjectsOf(cells_);
  stillHeld_.assign(objects_.size(), false);
  parked_ = grid.parked_;
  parkedInPlace_ = grid.parkedInPlace_;
  grid_ = &grid;
  grid.undo_ = this;
}

TStringGrid::TUndo::~TUndo() {
  if (grid_) RollBack();
}

bool TStringGrid::TUndo::Holds(const TObject* object) const {
  return std::binary_search(objects_.begin(), objects_.end(), object);
}

// Needs no memory (the marks were made with the copy), so that running out
// of it cannot keep the dropped objects alive unowned.
void TStringGrid::TUndo::Commit() {
  if (!grid_) return;
  TStringGrid& grid = *grid_;
  grid.undo_ = nullptr;
  grid_ = nullptr;
  for (const auto& column : grid.cells_) {
    for (const Cell& cell : column) {
      if (!cell.object) continue;
      const auto entry = std::lower_bound(objects_.begin(), objects_.end(), cell.object);
      if (entry != objects_.end() && *entry == cell.object) stillHeld_[entry - objects_.begin()] = true;
    }
  }
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (!stillHeld_[i]) grid.ObjectDropped(objects_[i]);
}

void TStringGrid::TUndo::RollBack() {
  TStringGrid& grid = *grid_;
  grid.undo_ = nullptr;
  grid_ = nullptr;
  grid.cells_.swap(cells_);
  grid.parked_ = parked_;
  grid.parkedInPlace_ = parkedInPlace_;
  grid.RestoreGeometry(geometry_);
  try {
    for (TObject* object : ObjectsOf(cells_))
      if (!std::binary_search(objects_.begin(), objects_.end(), object)) grid.ObjectDropped(object);
  } catch (const std::bad_alloc&) {
  }
}
