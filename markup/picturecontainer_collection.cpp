// The picture cache, the named picture collection and its container.
#include "markup/picturecontainer.h"

#include <algorithm>

// ---- THTMLPictureCache ----

THTMLPictureCache::THTMLPictureCache() = default;
THTMLPictureCache::~THTMLPictureCache() = default;

// Appends a new empty picture and returns it. The cache keeps ownership, so the pointer stays
// valid only until ClearPictures, a SetPicture on its index, or the cache's destruction.
THTMLPicture* THTMLPictureCache::AddPicture() {
  pictures_.push_back(std::make_unique<THTMLPicture>());
  return pictures_.back().get();
}

// A linear scan in the order the pictures were added, so when two pictures carry the same ID the
// earlier one is found.
THTMLPicture* THTMLPictureCache::FindPicture(const AnsiString& name) const {
  for (const auto& picture : pictures_)
    if (picture->ID() == name) return picture.get();
  return nullptr;
}

// Throws before any access. With three pictures, index 3 raises EListError with the text "List
// index out of bounds (3)".
THTMLPicture* THTMLPictureCache::GetPicture(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return pictures_[static_cast<std::size_t>(index)].get();
}

void THTMLPictureCache::SetPicture(int index, THTMLPicture* picture) {
  // GetPicture checks the index first. Giving back the pointer the slot already holds returns
  // early, because reset would otherwise free the very picture it goes on holding.
  if (GetPicture(index) == picture) return;
  pictures_[static_cast<std::size_t>(index)].reset(picture);
}

// The entries go with their pictures, so nothing in the cache can point at a
// freed picture afterwards.
void THTMLPictureCache::ClearPictures() { pictures_.clear(); }

// Every picture is stepped, with no early exit once a change is seen, so each animation advances
// on every tick.
bool THTMLPictureCache::Animate() {
  bool changed = false;
  for (const auto& picture : pictures_)
    if (picture->Step()) changed = true;
  return changed;
}

// ---- TPictureItem ----

TPictureItem::TPictureItem(TPictureCollection* collection)
    : collection_(collection), picture_(std::make_unique<THTMLPicture>()) {}

TPictureItem::~TPictureItem() = default;

void TPictureItem::Assign(const TPictureItem& source) {
  // Guards against copying onto itself. The item keeps its own collection; the picture's bytes go
  // through THTMLPicture::Assign, which empties the picture first.
  if (&source == this) return;
  name_ = source.name_;
  tag_ = source.tag_;
  picture_->Assign(source.picture_.get());
}

// -1 for an item without a collection, or one that its collection does not hold.
int TPictureItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

// ---- TPictureCollection ----

TPictureCollection::TPictureCollection(TComponent* owner) : owner_(owner) {}
TPictureCollection::~TPictureCollection() = default;

// Count() is always a valid place for Insert, so Add cannot throw EListError.
TPictureItem* TPictureCollection::Add() { return Insert(Count()); }

TPictureItem* TPictureCollection::Insert(int index) {
  if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  auto item = std::make_unique<TPictureItem>(this);
  // The raw pointer is taken before the move, since item is empty once it has been moved into the
  // vector.
  TPictureItem* added = item.get();
  items_.insert(items_.begin() + index, std::move(item));
  return added;
}

TPictureItem* TPictureCollection::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return items_[static_cast<std::size_t>(index)].get();
}

void TPictureCollection::SetItems(int index, const TPictureItem& item) { Items(index)->Assign(item); }

void TPictureCollection::Delete(int index) {
  // Called only for its range check, so a bad index throws before erase. Erasing frees the item
  // and moves every later item down by one index.
  Items(index);
  items_.erase(items_.begin() + index);
}

void TPictureCollection::Clear() { items_.clear(); }

// The copies are made aside: a picture that fails to copy leaves the
// collection as it was.
void TPictureCollection::Assign(const TPictureCollection& source) {
  if (&source == this) return;
  std::vector<std::unique_ptr<TPictureItem>> copies;
  copies.reserve(source.items_.size());
  for (const auto& item : source.items_) {
    // Each copy is made with this as its collection, so Index and Collection work once the copies
    // replace the items.
    copies.push_back(std::make_unique<TPictureItem>(this));
    copies.back()->Assign(*item);
  }
  // The move assignment frees the old items, so TPictureItem pointers taken before Assign no
  // longer point at live items afterwards.
  items_ = std::move(copies);
}

int TPictureCollection::IndexOf(const TPictureItem* item) const {
  // Compares by identity, not by name. A copy made by Assign is a different item and is not found.
  const auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& own) { return own.get() == item; });
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool TPictureCollection::Animate() {
  bool changed = false;
  for (const auto& item : items_)
    if (item->Picture()->Step()) changed = true;
  return changed;
}

// ---- TPictureContainer ----

TPictureContainer::TPictureContainer(TComponent* owner)
    : TComponent(owner), items_(std::make_unique<TPictureCollection>(this)) {}

TPictureContainer::~TPictureContainer() = default;

// Both names are upper-cased before comparing, so "Logo" finds an item named "LOGO". Items(i)
// cannot throw here, because i stays below Count().
THTMLPicture* TPictureContainer::FindPicture(const AnsiString& name) const {
  const AnsiString wanted = UpperCase(name);
  for (int i = 0; i < items_->Count(); ++i)
    if (UpperCase(items_->Items(i)->Name()) == wanted) return items_->Items(i)->Picture();
  return nullptr;
}

void TPictureContainer::SetItems(const TPictureCollection* items) {
  // A null collection leaves the items unchanged.
  if (items) items_->Assign(*items);
}

// Four byte fields, highest first, giving 0x01000000.
std::uint32_t TPictureContainer::GetVersionNr() const { return (1u << 24) | (0u << 16) | (0u << 8) | 0u; }

AnsiString TPictureContainer::GetVersion() const {
  const std::uint32_t nr = GetVersionNr();
  return IntToStr(nr >> 24) + "." + IntToStr((nr >> 16) & 0xFF) + "." + IntToStr((nr >> 8) & 0xFF) + "." +
         IntToStr(nr & 0xFF);
}
