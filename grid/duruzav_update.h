#pragma once
// What the cell grid's update locking and change notifications share with
// their users: the listener interface, the event and a scope that holds
// painting off for a bulk change.
#include <functional>

#include "framework/component.h"
#include "framework/types.h"

class TVudUvizidIzed;

// A listener that the grid tells about every changed range of cells
// (register it with RegisterNotifier). The grid does not own it; one that
// is freed while registered leaves the grid's list.
class TGridChangeNotifier : public TComponent {
 public:
  explicit TGridChangeNotifier(TComponent* owner = nullptr) : TComponent(owner) {}
  // r holds columns in Left/Right and rows in Top/Bottom; a notifier hears
  // only what it overrides.
  virtual void CellsChanged(const TRect&) {}
};

using TCellsChangedEvent = std::function<void(TObject* Sender, const TRect& R)>;

// BeginUpdate for its lifetime: EndUpdate runs also when the bulk change
// ends with an exception.
class TGridUpdate {
 public:
  explicit TGridUpdate(TVudUvizidIzed& grid);
  ~TGridUpdate();
  TGridUpdate(const TGridUpdate&) = delete;
  TGridUpdate& operator=(const TGridUpdate&) = delete;

 private:
  TVudUvizidIzed& grid_;
};

// StartUpdate for its lifetime and ResetUpdate at its end, also when the
// change it holds raises: a locked grid would never paint again.
class TGridStartUpdate {
 public:
  explicit TGridStartUpdate(TVudUvizidIzed& grid);
  ~TGridStartUpdate();
  TGridStartUpdate(const TGridStartUpdate&) = delete;
  TGridStartUpdate& operator=(const TGridStartUpdate&) = delete;

 private:
  TVudUvizidIzed& grid_;
};
