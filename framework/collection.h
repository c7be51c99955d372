#pragma once
// Owned lists of persistent items: a collection makes, keeps and frees its
// items, and every item knows the collection it is in and its place there.
#include <memory>
#include <vector>

#include "framework/component.h"

class TCollection;

class TCollectionItem : public TPersistent {
 public:
  TCollectionItem() = default;
  // A copy belongs to no collection until one takes it.
  TCollectionItem(const TCollectionItem&) : TPersistent() {}
  TCollectionItem& operator=(const TCollectionItem&) { return *this; }
  ~TCollectionItem() override = default;

  // Null while the item is in no collection.
  TCollection* Collection() const { return collection_; }
  // The item's place in its collection; -1 in none.
  int Index() const;

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
};

class TCollection : public TPersistent {
 public:
  TCollection() = default;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  ~TCollection() override;

  int Count() const { return static_cast<int>(items_.size()); }
  // Throws EListError for an index out of range.
  TCollectionItem* GetItem(int index) const;
  // Frees the item at index; throws EListError for an index out of range.
  void Delete(int index);
  void Clear();
  int IndexOf(const TCollectionItem* item) const;

 protected:
  // Takes the item in at the end and returns it.
  TCollectionItem* AddItem(std::unique_ptr<TCollectionItem> item);

 private:
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};
