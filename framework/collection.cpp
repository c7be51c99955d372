/*
 * Holds items as owned pointers in a vector, so deleting or clearing frees them; an item finds its
 * place by a linear search.
 */
#include "framework/collection.h"

#include <algorithm>

#include "framework/sysutils.h"

int TCollectionItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return items_[static_cast<std::size_t>(index)].get();
}

void TCollection::Delete(int index) {
  // Called only for its bounds check, so a bad index throws before erase.
  GetItem(index);
  items_.erase(items_.begin() + index);
}

void TCollection::Clear() { items_.clear(); }

int TCollection::IndexOf(const TCollectionItem* item) const {
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& held) { return held.get() == item; });
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TCollectionItem* TCollection::AddItem(std::unique_ptr<TCollectionItem> item) {
  // Set before the vector takes ownership; Index and Collection read it.
  item->collection_ = this;
  return items_.emplace_back(std::move(item)).get();
}
