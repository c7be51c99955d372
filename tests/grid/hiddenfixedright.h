#pragma once
// A grid of five columns whose fixed right column (4) is hidden, holding
// "c0".."c4" in row 1 and saving without its fixed cells: every export and
// copy of it must end with the last data column, "c3".
#include <string>

#include "grid/duruzav.h"

inline void FillBesideAHiddenFixedRightColumn(TVudUvizidIzed& grid) {
  grid.SetColCount(5);
  grid.SetRowCount(2);
  for (int c = 0; c < 5; ++c) grid.SetGridCell(c, 1, "c" + std::to_string(c));
  grid.SetFixedRightCols(1);
  grid.HideColumn(4);
  grid.ExportFixedCells = false;
}
