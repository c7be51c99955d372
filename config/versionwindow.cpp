/*
 * Builds the version window, sets its border style and, when a file is given, its kept placement,
 * passes it the source and shows it modally.
 */
#include "config/versionwindow.h"

#include <memory>

#include "config/dialogparts.h"

namespace dialogparts {

void ShowVersionWindow(TVersionSource* source, const VersionPlacement& placement) {
  // Owned here, so the window is freed as soon as ShowModal returns.
  auto window = std::make_unique<TForm_VersionInformation>(nullptr);
  window->SetBorderStyle(placement.border);
  if (placement.border == bsSingle) window->SetBorderIcons(biSystemMenu | biMinimize);
  if (placement.file != nullptr) KeepPlacement(window.get(), placement.file, placement.key, false);
  window->ListBeforeShowing(source);
  window->ShowModal();
}

}  // namespace dialogparts
