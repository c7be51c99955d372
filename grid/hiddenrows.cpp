// The hidden-row store: items ordered by real index, found by binary search.
#include "grid/hiddenrows.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace {

// Room for one more element, growing as push_back would: a reserve of just
// one more would copy the whole array on every insert.
template <class Vector>
void RoomForOneMore(Vector& v) {
  if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(8, 2 * v.capacity()));
}

}  // namespace

template <typename F>
bool THiddenRows::AnyObject(F f) const {
  for (int c = 0; c < SlotColumns(); ++c)
    for (int slot = 0; slot < slots_; ++slot)
      if (const TStringGrid::Cell* cell = SlotCell(c, slot); cell && cell->object && f(cell->object)) return true;
  for (const auto& item : items_) {
    if (!item) continue;
    TStringList& cells = *item->Items();
    for (int c = 0; c < cells.Count(); ++c)
      if (TObject* object = cells.GetObject(c); object && f(object)) return true;
  }
  return false;
}

THiddenRows::~THiddenRows() {
  for (TObject* object : Objects()) delete object;
}

std::set<TObject*> THiddenRows::Objects() const {
  // A properties object copied into several cells is counted once.
  std::set<TObject*> owned;
  AnyObject([&](TObject* object) {
    owned.insert(object);
    return false;
  });
  return owned;
}

std::set<TObject*> THiddenRows::Forget() {
  Unpark();
  std::set<TObject*> objects = Objects();
  Clear();
  return objects;
}

bool THiddenRows::Holds(const TObject* object) const {
  return AnyObject([&](const TObject* held) { return held == object; });
}

void THiddenRows::SetIdx(int index, int idx) {
  idx_[index] = idx;
  if (places_[index] < 0) items_[~places_[index]]->Idx = idx;
}

int THiddenRows::SlotWidth(int slot) const {
  const auto after = std::upper_bound(widths_.begin(), widths_.end(), slot,
                                      [](int s, const std::pair<int, int>& run) { return s < run.first; });
  return std::prev(after)->second;
}

int THiddenRows::SlotColumns() const {
  return parked_ ? grid_.StoredColCount() : static_cast<int>(packed_.size());
}

TStringGrid::Cell* THiddenRows::SlotCell(int col, int slot) const {
  if (parked_) {
    const bool kept = col < grid_.StoredColCount() && slot < grid_.ParkedCount();
    return kept ? &grid_.ParkedCell(col, slot) : nullptr;
  }
  const bool kept = col < static_cast<int>(packed_.size()) && slot < static_cast<int>(packed_[col].size());
  return kept ? &packed_[col][slot] : nullptr;
}

TStringList* THiddenRows::Unpack(int index) const {
  const int place = places_[index];
  if (place < 0) return items_[~place]->Items();
  auto item = std::make_unique<TGridItem>();
  item->Idx = idx_[index];
  item->Height = heights_[index];
  TStringList& cells = *item->Items();
  for (int c = 0; c < SlotWidth(place); ++c) {
    if (const TStringGrid::Cell* cell = SlotCell(c, place)) cells.AddObject(cell->text, cell->object);
    else cells.Add(AnsiString());
  }
  ClearSlot(place);
  items_.push_back(std::move(item));
  itemSlots_.push_back(place);
  places_[index] = ~static_cast<int>(items_.size() - 1);
  return &cells;
}

// The slot's cells are held elsewhere now (or are gone): their objects are
// no longer this store's.
void THiddenRows::ClearSlot(int slot) const {
  for (int c = 0; c < SlotColumns(); ++c)
    if (TStringGrid::Cell* cell = SlotCell(c, slot)) *cell = {};
}

TStringList* THiddenRows::Items(int index) const { return Unpack(index); }

TObject* THiddenRows::Object(int index, int col) const {
  const int place = places_[index];
  if (place < 0) {
    const TStringList& cells = *items_[~place]->Items();
    return col < cells.Count() ? cells.GetObject(col) : nullptr;
  }
  const TStringGrid::Cell* cell = col < SlotWidth(place) ? SlotCell(col, place) : nullptr;
  return cell ? cell->object : nullptr;
}

int THiddenRows::CountBelow(int realRow) const {
  return static_cast<int>(std::lower_bound(idx_.begin(), idx_.end(), realRow) - idx_.begin());
}

bool THiddenRows::Contains(int realRow) const {
  const int i = CountBelow(realRow);
  return i < Count() && idx_[i] == realRow;
}

TStringList* THiddenRows::Find(int realRow) const {
  return Contains(realRow) ? Items(CountBelow(realRow)) : nullptr;
}

int THiddenRows::RealOfDisplay(int displayRow) const {
  // Item k has Idx - k shown rows before it; that number never falls.
  int k = 0;
  for (int span = Count(); span > 0;) {
    const int half = span / 2;
    if (idx_[k + half] - (k + half) <= displayRow) {
      k += half + 1;
      span -= half + 1;
    } else {
      span = half;
    }
  }
  return displayRow + k;
}

// Room for the new item is made first: out of memory, the store stays as
// it was, every array as long as the others.
TStringList* THiddenRows::Insert(int realRow, int height) {
  const int at = CountBelow(realRow);
  auto item = std::make_unique<TGridItem>();
  item->Idx = realRow;
  item->Height = height;
  RoomForOneMore(items_);
  RoomForOneMore(itemSlots_);
  RoomForOneMore(idx_);
  RoomForOneMore(heights_);
  RoomForOneMore(places_);
  items_.push_back(std::move(item));
  itemSlots_.push_back(-1);
  idx_.insert(idx_.begin() + at, realRow);
  heights_.insert(heights_.begin() + at, height);
  places_.insert(places_.begin() + at, ~static_cast<int>(items_.size() - 1));
  return items_.back()->Items();
}

// Room is made before anything moves: out of memory, the store and the
// block stay as they were (parked cells that move to the store's own
// columns keep their contents), so that the caller can put the rows back.
void THiddenRows::Merge(Block& block) {
  const int base = slots_;
  const int added = static_cast<int>(block.rows.size());
  const bool parkHere = block.parked && base == 0;
  if (!parkHere) Unpark();
  RoomForOneMore(widths_);
  std::vector<int> idx, heights, places;
  if (idx_.empty()) {
    places_.reserve(added);
  } else {
    idx.reserve(idx_.size() + added);
    heights.reserve(idx.capacity());
    places.reserve(idx.capacity());
  }
  if (base != 0) {
    if (packed_.size() < block.cells.size()) packed_.resize(block.cells.size());
    for (std::size_t c = 0; c < block.cells.size(); ++c)
      if (!block.cells[c].empty()) packed_[c].reserve(base + added);
  }
  if (parkHere) {
    widths_.emplace_back(base, grid_.StoredColCount());
    parked_ = true;
  } else {
    widths_.emplace_back(base, static_cast<int>(block.cells.size()));
  }
  if (base == 0) {
    packed_ = std::move(block.cells);
  } else {
    for (std::size_t c = 0; c < packed_.size(); ++c) {
      auto& column = packed_[c];
      const bool arriving = c < block.cells.size() && !block.cells[c].empty();
      // A column that ends before the new slots stays short unless cells
      // arrive in it.
      if (!arriving) continue;
      column.resize(base);
      std::move(block.cells[c].begin(), block.cells[c].end(), std::back_inserter(column));
      column.resize(base + added);
    }
  }
  slots_ += added;
  if (idx_.empty()) {
    // The block's arrays become the store's; the store's empty ones are
    // kept as room.
    std::swap(idx_, block.rows);
    std::swap(heights_, block.heights);
    if (parked_) {
      places_ = std::move(block.places);
    } else {
      places_.resize(added);
      std::iota(places_.begin(), places_.end(), base);
    }
  } else {
    std::size_t k = 0;
    for (int i = 0; i < added; ++i) {
      for (; k < idx_.size() && idx_[k] < block.rows[i]; ++k) {
        idx.push_back(idx_[k]);
        heights.push_back(heights_[k]);
        places.push_back(places_[k]);
      }
      idx.push_back(block.rows[i]);
      heights.push_back(block.heights[i]);
      places.push_back(base + i);
    }
    idx.insert(idx.end(), idx_.begin() + k, idx_.end());
    heights.insert(heights.end(), heights_.begin() + k, heights_.end());
    places.insert(places.end(), places_.begin() + k, places_.end());
    idx_.swap(idx);
    heights_.swap(heights);
    places_.swap(places);
  }
  block.rows.clear();
  block.heights.clear();
  room_.rows = std::move(block.rows);
  room_.heights = std::move(block.heights);
}

void THiddenRows::Erase(int first, int last) {
  for (int k = first; k < last; ++k) {
    if (places_[k] >= 0) ClearSlot(places_[k]);
    else items_[~places_[k]].reset();
  }
  idx_.erase(idx_.begin() + first, idx_.begin() + last);
  heights_.erase(heights_.begin() + first, heights_.begin() + last);
  places_.erase(places_.begin() + first, places_.begin() + last);
  if (!idx_.empty()) return;
  // The parked cells left are empty now.
  if (parked_) grid_.DropParked();
  Clear();
}

void THiddenRows::Clear() {
  idx_.clear();
  heights_.clear();
  places_.clear();
  items_.clear();
  itemSlots_.clear();
  packed_.clear();
  parked_ = false;
  widths_.clear();
  slots_ = 0;
}

bool THiddenRows::AllInParkedSlots() const {
  if (!parked_ || !grid_.ParkedInPlace() || Count() != grid_.ParkedCount() || slots_ != Count()) return false;
  return std::all_of(places_.begin(), places_.end(), [this](int place) { return place >= 0 || itemSlots_[~place] >= 0; });
}

void THiddenRows::Unpark() {
  if (!parked_) return;
  grid_.TakeParked(packed_);
  parked_ = false;
}

THiddenRows::Block THiddenRows::TakeAll() {
  Block block;
  if (AllInParkedSlots()) {
    ReturnListsToSlots();
    block.parked = true;
    block.cells = std::move(packed_);  // room kept for rows hidden another way
  } else {
    Unpark();
    block.cells = TakeCellsInRowOrder();
  }
  // The indexes and heights go over as they are; the room kept from the
  // last block serves the next rows hidden.
  block.rows = std::exchange(idx_, std::move(room_.rows));
  block.heights = std::exchange(heights_, std::move(room_.heights));
  Clear();
  return block;
}

void THiddenRows::ReturnListsToSlots() {
  for (std::size_t k = 0; k < places_.size(); ++k) {
    if (places_[k] >= 0) continue;
    const TStringList& cells = *items_[~places_[k]]->Items();
    const int slot = itemSlots_[~places_[k]];
    for (int c = 0; c < std::min(cells.Count(), grid_.StoredColCount()); ++c)
      *SlotCell(c, slot) = {cells.Get(c), cells.GetObject(c)};
  }
}

TStringGrid::ColumnCells THiddenRows::TakeCellsInRowOrder() {
  const std::size_t n = idx_.size();
  bool inSlotOrder = slots_ == static_cast<int>(n);
  for (std::size_t k = 0; k < n && inSlotOrder; ++k) inSlotOrder = places_[k] == static_cast<int>(k);
  // Rows hidden in one pass and none asked for since: their columns go
  // over as they are.
  if (inSlotOrder) return std::move(packed_);
  std::size_t width = packed_.size();
  for (const auto& item : items_)
    if (item) width = std::max<std::size_t>(width, item->Items()->Count());
  TStringGrid::ColumnCells cells(width, std::vector<TStringGrid::Cell>(n));
  for (std::size_t k = 0; k < n; ++k) {
    const int place = places_[k];
    if (place >= 0) {
      for (std::size_t c = 0; c < packed_.size(); ++c)
        if (place < static_cast<int>(packed_[c].size())) cells[c][k] = std::move(packed_[c][place]);
      continue;
    }
    const TStringList& list = *items_[~place]->Items();
    for (int c = 0; c < list.Count(); ++c) cells[c][k] = {list.Get(c), list.GetObject(c)};
  }
  return cells;
}

void THiddenRows::KeepRoom(Block block) {
  block.rows.clear();
  block.heights.clear();
  for (auto& column : block.cells) column.clear();
  room_ = std::move(block);
}

void THiddenRows::Shift(int fromReal, int delta) {
  for (int i = CountBelow(fromReal); i < Count(); ++i) SetIdx(i, idx_[i] + delta);
}

void THiddenRows::RestoreIndexes(const std::vector<int>& indexes) {
  for (int k = 0; k < Count() && k < static_cast<int>(indexes.size()); ++k) SetIdx(k, indexes[static_cast<std::size_t>(k)]);
}

void THiddenRows::RowsRemoved(int displayRow, int count) {
  for (int k = 0; k < Count(); ++k) {
    const int shownBefore = idx_[k] - k;
    SetIdx(k, idx_[k] - std::clamp(shownBefore - displayRow, 0, count));
  }
}

// A shown row lands at its new display row, behind the items whose shown
// row lands before it; an item lands behind its shown row, after the items
// that land there before it or, landing at the same row, were before it.
std::function<int(int)> THiddenRows::RealRowsAfterMove(int first, const std::vector<int>& order) const {
  const int n = static_cast<int>(order.size());
  std::vector<int> placeOf(n);
  for (int i = 0; i < n; ++i) placeOf[order[i] - first] = first + i;
  const auto moved = [first, n, placeOf](int display) {
    return display >= first && display < first + n ? placeOf[display - first] : display;
  };
  std::vector<std::pair<int, int>> landings(Count());  // (shown row landed behind, item)
  for (int k = 0; k < Count(); ++k) landings[k] = {moved(idx_[k] - k - 1), k};
  std::sort(landings.begin(), landings.end());
  return [this, moved, landings = std::move(landings)](int realRow) {
    const int self = CountBelow(realRow);
    if (self < Count() && idx_[self] == realRow) {
      const std::pair<int, int> landing{moved(realRow - self - 1), self};
      return landing.first + 1 + static_cast<int>(std::lower_bound(landings.begin(), landings.end(), landing) - landings.begin());
    }
    const int display = moved(realRow - self);
    const std::pair<int, int> landing{display, -1};
    return display + static_cast<int>(std::lower_bound(landings.begin(), landings.end(), landing) - landings.begin());
  };
}

void THiddenRows::ShownRowsMoved(int first, const std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  if (Count() == 0 || n == 0) return;
  std::vector<int> placeOf(n);
  for (int i = 0; i < n; ++i) placeOf[order[i] - first] = first + i;
  // The display row of the shown row each item lies behind, after the move.
  std::vector<int> behind(Count());
  for (int k = 0; k < Count(); ++k) {
    const int before = idx_[k] - k - 1;
    behind[k] = before >= first && before < first + n ? placeOf[before - first] : before;
  }
  bool moved = false;
  for (int k = 0; k < Count() && !moved; ++k) moved = behind[k] != idx_[k] - k - 1;
  if (!moved) return;
  // Parked cells go back only to the places they were parked from.
  Unpark();
  std::vector<int> items(Count());
  std::iota(items.begin(), items.end(), 0);
  std::stable_sort(items.begin(), items.end(), [&](int a, int b) { return behind[a] < behind[b]; });
  std::vector<int> heights(Count()), places(Count());
  for (int j = 0; j < Count(); ++j) {
    heights[j] = heights_[items[j]];
    places[j] = places_[items[j]];
  }
  heights_.swap(heights);
  places_.swap(places);
  // Item j has j items and behind+1 shown rows before it.
  for (int j = 0; j < Count(); ++j) SetIdx(j, behind[items[j]] + 1 + j);
}
