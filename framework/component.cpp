/*
 * Components form an ownership tree in which each one keeps a list of the components it owns and a
 * two-way list of free-notification links. The constructor puts the new component in its owner's
 * list. Insertions and removals are told through Notification to the owner and to every other
 * component it owns. The destructor tells each linked component first, then destroys the
 * components it owns from the last one back, and then leaves its owner. BeginLoading sets the
 * loading flag down the tree, and FinishLoading clears it from the leaves upward, calling Loaded
 * on each component.
 */
#include "framework/component.h"

#include <algorithm>
#include <new>

namespace {
// Removes every copy of the pointer, not just the first. A pointer that is not in the list leaves
// the list unchanged.
void Erase(std::vector<TComponent*>& list, TComponent* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
}  // namespace

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The flag is set before any notification goes out, so it can already be read by code called
  // from here.
  state_ |= csDestroying;
  // Everyone who asked is told first, while the object is still whole
  // enough to be compared by address.
  for (TComponent* other : std::vector<TComponent*>(freeNotifies_)) {
    other->Notification(this, opRemove);
    // The link is dropped from the other side too. This keeps the other component from pointing
    // back at this one. The loop walks a copy because Notification may change freeNotifies_.
    Erase(other->freeNotifies_, this);
  }
  freeNotifies_.clear();
  // Owned components go before this one leaves its owner.
  DestroyComponents();
  // Leaving the owner notifies the owner and its other components through NotifyAll.
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const AnsiString& name) {
  // Names must be unique only among the components of one owner, and FindComponent compares them
  // without case, so "Edit1" clashes with "edit1". Empty names never clash.
  if (owner_ && !name.empty()) {
    TComponent* other = owner_->FindComponent(name);
    if (other && other != this)
      throw EInvalidOperation("A component named " + name + " already exists");
  }
  name_ = name;
}

TComponent* TComponent::Components(int index) const {
  // Throws for -1 and also for an index equal to the count.
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return components_[index];
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  // An unnamed component can never be found by name.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // Inserting into the same owner again does nothing. A component that has a different owner is
  // moved here from it.
  if (!component || component->owner_ == this) return;
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  try {
    NotifyAll(component, opInsert);
  } catch (...) {
    // The component is not made: the owner must not keep it.
    Erase(components_, component);
    component->owner_ = nullptr;
    throw;
  }
}

void TComponent::RemoveComponent(TComponent* component) {
  // A component owned elsewhere is ignored.
  if (!component || component->owner_ != this) return;
  // Handlers are told while the component is still listed and still points to this owner.
  NotifyAll(component, opRemove);
  Erase(components_, component);
  component->owner_ = nullptr;
}

void TComponent::NotifyAll(TComponent* component, TOperation operation) {
  // The owner hears first, then each owned component except the one the change is about.
  Notification(component, operation);
  // Over a copy, since a notification may change the list; a removal, which
  // a destructor makes, must not fail where memory has run out: then the
  // list itself is walked.
  std::vector<TComponent*> others;
  try {
    others = components_;
  } catch (const std::bad_alloc&) {
    if (operation != opRemove) throw;
    // The size is read again on each pass, so the walk stops at the list's current end.
    for (std::size_t i = 0; i < components_.size(); ++i)
      if (components_[i] != component) components_[i]->Notification(component, operation);
    return;
  }
  for (TComponent* c : others)
    if (c != component) c->Notification(component, operation);
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // The link is recorded on both sides and only once. A repeated call is ignored.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
    component->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  Erase(freeNotifies_, component);
  Erase(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::Loaded() { state_ &= ~csLoading; }

void TComponent::SetComponentState(unsigned flags, bool on) {
  state_ = on ? (state_ | flags) : (state_ & ~flags);
}

void TComponent::BeginLoading() {
  state_ |= csLoading;
  // Top-down: the parent's flag is set before its children's.
  for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::FinishLoading() {
  // Children finish first, over a copy, because Loaded may add or remove components.
  for (TComponent* c : std::vector<TComponent*>(components_)) c->FinishLoading();
  if (state_ & csLoading) {
    Loaded();
    // This covers a Loaded override that does not call the base.
    state_ &= ~csLoading;
  }
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // The component leaves the list before it is deleted, so its destructor finds no owner and
    // does not remove itself again.
    RemoveComponent(last);
    last->BeforeDestruction();
    delete last;
  }
}
