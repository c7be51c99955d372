// What names rows by index follows them as rows are inserted, removed and
// put in a new order: the hidden rows, the record of the order before
// sorting (which the click that undoes a sort restores) and the registered
// undo changes, so that neither puts the user's data in another row.
#include <algorithm>
#include <numeric>

#include "grid/duruzav.h"

namespace {

void Refill(TIntList& list, const std::vector<int>& items) {
  list.Clear();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) list.Insert(i, items[i]);
}

}  // namespace

void TVudUvizidIzed::ShownRowsReordered(int first, const std::vector<int>& order) {
  if (UndoRedo() && UndoRedo()->ItemCount() > 0) {
    const auto realAfter = hiddenRows_.RealRowsAfterMove(first, order);
    UndoRedo()->RowsMoved([&](int, int realRow) { return realAfter(realRow); });
  }
  hiddenRows_.ShownRowsMoved(first, order);
}

std::vector<int> TVudUvizidIzed::ExchangeOrder(int low, int high) {
  std::vector<int> order(high - low + 1);
  std::iota(order.begin(), order.end(), low);
  std::swap(order.front(), order.back());
  return order;
}

// An inserted row takes its place in the order before sorting right behind
// the row above it, so that undoing the sort keeps it there.
void TVudUvizidIzed::RowsFollowInsert(int displayRow, int realAt, int count) {
  if (UndoRedo()) UndoRedo()->RowsMoved([&](int, int realRow) { return realRow >= realAt ? realRow + count : realRow; });
  if (sortXRef_.Count() != RowCount() || displayRow > RowCount()) return;
  const int origin = displayRow > 0 ? sortXRef_.Items(displayRow - 1) + 1 : 0;
  std::vector<int> items;
  items.reserve(sortXRef_.Count() + count);
  for (int d = 0; d <= sortXRef_.Count(); ++d) {
    if (d == displayRow)
      for (int i = 0; i < count; ++i) items.push_back(origin + i);
    if (d == sortXRef_.Count()) break;
    const int o = sortXRef_.Items(d);
    items.push_back(o >= origin ? o + count : o);
  }
  Refill(sortXRef_, items);
}

// The removed rows leave the order before sorting, and the rows behind
// them in that order close up.
void TVudUvizidIzed::RowsFollowRemoval(const std::vector<int>& displayRows) {
  UndoFollowsRemoval(displayRows);
  if (sortXRef_.Count() != RowCount() || displayRows.empty()) return;
  std::vector<char> leaving(RowCount(), 0);
  std::vector<int> gone;  // origins, ascending
  for (int d : displayRows) {
    leaving[d] = 1;
    gone.push_back(sortXRef_.Items(d));
  }
  std::sort(gone.begin(), gone.end());
  std::vector<int> kept;
  kept.reserve(RowCount() - displayRows.size());
  for (int d = 0; d < RowCount(); ++d) {
    if (leaving[d]) continue;
    const int o = sortXRef_.Items(d);
    kept.push_back(o - static_cast<int>(std::lower_bound(gone.begin(), gone.end(), o) - gone.begin()));
  }
  Refill(sortXRef_, kept);
}

// A change in a removed row is gone; one behind it moves up with its row.
// Asked before the hidden rows are renumbered.
void TVudUvizidIzed::UndoFollowsRemoval(const std::vector<int>& displayRows) {
  if (!UndoRedo() || UndoRedo()->ItemCount() == 0) return;
  std::vector<int> gone;  // real rows, ascending
  for (int d : displayRows) gone.push_back(hiddenRows_.RealOfDisplay(d));
  UndoRedo()->RowsMoved([&](int, int realRow) {
    const auto below = std::lower_bound(gone.begin(), gone.end(), realRow);
    if (below != gone.end() && *below == realRow) return -1;
    return realRow - static_cast<int>(below - gone.begin());
  });
}
