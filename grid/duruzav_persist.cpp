// The grid's persistence operations, forwarded to their stores, and the
// attached cell checker.
#include "controls/zgcheck.h"
#include "framework/imglist.h"
#include "grid/columnsizestore.h"
#include "grid/duruzav.h"
#include "grid/visualprops.h"

// Each call builds a fresh TColumnSizeStore over this grid, which lasts only for that call.
void TVudUvizidIzed::SaveColSizes() { TColumnSizeStore(*this).SaveSizes(); }
void TVudUvizidIzed::LoadColSizes() { TColumnSizeStore(*this).LoadSizes(); }
void TVudUvizidIzed::SaveColPositions() { TColumnSizeStore(*this).SavePositions(); }
void TVudUvizidIzed::LoadColPositions() { TColumnSizeStore(*this).LoadPositions(); }

void TVudUvizidIzed::SaveVisualProps(const AnsiString& fileName) { TVisualPropsFile(*this).Save(fileName); }
void TVudUvizidIzed::LoadVisualProps(const AnsiString& fileName) { TVisualPropsFile(*this).Load(fileName); }

// Swapping checkers drops the free notification on the old one before registering the new one, so
// Notification can clear persist_.CellChecker if the checker is freed; passing null just detaches.
void TVudUvizidIzed::SetCellChecker(TVudUvizidIzedCheck* checker) {
  if (persist_.CellChecker) RemoveFreeNotification(persist_.CellChecker);
  persist_.CellChecker = checker;
  if (checker) FreeNotification(checker);
}

// When a component is removed, each reference to it held here is set to null and every matching
// entry is erased from notifiers_, before the base grid handles the notice.
void TVudUvizidIzed::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == persist_.CellChecker) persist_.CellChecker = nullptr;
  if (operation == opRemove && component == gridImages_) gridImages_ = nullptr;
  if (operation == opRemove && component == pictureContainer_) pictureContainer_ = nullptr;
  if (operation == opRemove) std::erase(notifiers_, component);
  TBaseGrid::Notification(component, operation);
}
