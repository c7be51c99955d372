// Areas merged over rows while some of their rows are hidden, and while
// rows are inserted into them and removed from them.
//
// Shown cells count an area's rows in display rows, as ever. A hidden row
// keeps its cells' distance to the area's base in real rows, and a hidden
// base its area's height in real rows: those stay true while other rows
// are hidden and shown. The shown part of an area whose base is hidden is
// split off (its cells stand alone) until the base comes back and gathers
// the rows of its area again.
//
// Rows inserted inside an area join it and rows removed from it leave it;
// with its base row removed, its first row left becomes its base. Left
// with its old height, an area would cover rows that are not its own, and
// a write through a cell of it would land in another row.
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "grid/duruzav.h"

namespace {

// The properties of a cell, none created.
TCellProperties* CellProps(const TVudUvizidIzed& grid, int col, int row) {
  return static_cast<TCellProperties*>(grid.GetGridObject(col, row));
}

bool IsRowMergeBase(const TCellProperties* p) { return p && p->IsBaseCell && p->CellSpanX >= 0 && p->CellSpanY >= 1; }

// A cell below its area's base: CellSpanY counts the rows up to the base.
bool IsCoveredBelowBase(const TCellProperties* p) {
  return p && !p->IsBaseCell && p->CellSpanX >= 0 && p->CellSpanY >= 1;
}

bool StandsAlone(const TCellProperties* p) { return !p || (p->IsBaseCell && p->CellSpanX < 0 && p->CellSpanY < 0); }

void SplitOff(TCellProperties* p) {
  p->IsBaseCell = true;
  p->CellSpanX = -1;
  p->CellSpanY = -1;
}

void AddOnce(std::vector<TPoint>& points, TPoint point) {
  if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
}

}  // namespace

// Before the flagged display rows leave the display.
void TVudUvizidIzed::MergesLeaving(const std::vector<char>& leaving) {
  const int cols = StoredColCount();
  std::vector<TPoint> bases;
  for (int d = 0; d < static_cast<int>(leaving.size()) && d < RowCount(); ++d) {
    if (!leaving[d]) continue;
    for (int c = 0; c < cols; ++c) {
      const TCellProperties* p = CellProps(*this, c, d);
      if (IsRowMergeBase(p)) AddOnce(bases, {c, d});
      else if (IsCoveredBelowBase(p)) AddOnce(bases, p->GetBaseCell(c, d));
    }
  }
  const auto leaves = [&](int d) { return d < static_cast<int>(leaving.size()) && leaving[d]; };
  for (const TPoint& at : bases) {
    TCellProperties* base = CellProps(*this, at.X, at.Y);
    if (!IsRowMergeBase(base)) continue;
    const int last = std::min(at.Y + base->CellSpanY, RowCount() - 1);
    const int lastCol = std::min(at.X + base->CellSpanX, cols - 1);
    const int baseReal = RemapRowInv(at.Y);
    const bool baseLeaves = leaves(at.Y);
    int left = 0;
    for (int d = at.Y + 1; d <= last; ++d) {
      const int realOffset = RemapRowInv(d) - baseReal;
      for (int c = at.X; c <= lastCol; ++c) {
        TCellProperties* p = CellProps(*this, c, d);
        if (!p) continue;
        if (leaves(d)) p->CellSpanY = realOffset;
        else if (baseLeaves) SplitOff(p);
        else p->CellSpanY = d - at.Y - left;
      }
      if (leaves(d)) ++left;
    }
    if (baseLeaves) base->CellSpanY = RealAreaEnd(at.X, baseReal, RemapRowInv(last)) - baseReal;
    else base->CellSpanY -= left;
  }
}

// Rows of the area hidden behind its last shown row belong to it still.
int TVudUvizidIzed::RealAreaEnd(int baseCol, int baseReal, int lastReal) const {
  for (;;) {
    const TStringList* hidden = HiddenRow(lastReal + 1);
    if (!hidden || baseCol >= hidden->Count()) return lastReal;
    const auto* p = dynamic_cast<const TCellProperties*>(hidden->GetObject(baseCol));
    if (!IsCoveredBelowBase(p) || p->CellSpanX != 0 || lastReal + 1 - p->CellSpanY != baseReal) return lastReal;
    ++lastReal;
  }
}

// After the listed display rows (ascending) came back into the display.
void TVudUvizidIzed::MergesReturning(const std::vector<int>& returned) {
  const int cols = StoredColCount();
  const auto isReturned = [&](int d) { return std::binary_search(returned.begin(), returned.end(), d); };
  std::vector<TPoint> bases;
  for (int d : returned) {
    if (d < 0 || d >= RowCount()) continue;
    for (int c = 0; c < cols; ++c) {
      TCellProperties* p = CellProps(*this, c, d);
      if (IsRowMergeBase(p)) {
        AddOnce(bases, {c, d});
      } else if (IsCoveredBelowBase(p)) {
        const int baseReal = RemapRowInv(d) - p->CellSpanY;
        const int baseCol = c - p->CellSpanX;
        const int baseRow = baseReal >= 0 && !IsHiddenRow(baseReal) ? RemapRow(baseReal) : -1;
        const TCellProperties* base = baseRow >= 0 ? CellProps(*this, baseCol, baseRow) : nullptr;
        if (base && base->IsBaseCell && base->CellSpanX >= 0 && base->CellSpanY >= 0) AddOnce(bases, {baseCol, baseRow});
        else SplitOff(p);  // its base is hidden, or no longer a base
      }
    }
  }
  for (const TPoint& at : bases) GatherArea(at, isReturned(at.Y), isReturned);
}

// The rows that follow a base and belong to its area become its covered
// rows again: rows that came back pointing at it, rows still covered by
// it, and, for a base that came back, the rows of its height split off
// while it was hidden, hidden ones included.
void TVudUvizidIzed::GatherArea(TPoint at, bool baseReturned, const std::function<bool(int)>& isReturned) {
  TCellProperties* base = CellProps(*this, at.X, at.Y);
  const int lastCol = std::min(at.X + base->CellSpanX, StoredColCount() - 1);
  const int baseReal = RemapRowInv(at.Y);
  const auto pointsAtBase = [&](const TCellProperties* p, int real) {
    return IsCoveredBelowBase(p) && p->CellSpanX == 0 && real - p->CellSpanY == baseReal;
  };
  const auto rowStandsAlone = [&](int d) {
    for (int c = at.X; c <= lastCol; ++c)
      if (!StandsAlone(CellProps(*this, c, d))) return false;
    return true;
  };
  // A hidden row joins by its distance in real rows.
  const auto hiddenRowJoins = [&](TStringList& hidden, int real) {
    const auto cell = [&](int c) {
      return c < hidden.Count() ? dynamic_cast<TCellProperties*>(hidden.GetObject(c)) : nullptr;
    };
    if (pointsAtBase(cell(at.X), real)) return true;
    for (int c = at.X; c <= lastCol; ++c)
      if (!cell(c) || !StandsAlone(cell(c))) return false;
    for (int c = at.X; c <= lastCol; ++c) {
      cell(c)->IsBaseCell = false;
      cell(c)->CellSpanX = c - at.X;
      cell(c)->CellSpanY = real - baseReal;
    }
    return true;
  };
  int last = at.Y;
  if (baseReturned) {
    const int lastReal = std::min(baseReal + base->CellSpanY, TotalRowCount() - 1);
    for (int real = baseReal + 1; real <= lastReal; ++real) {
      if (TStringList* hidden = HiddenRow(real)) {
        if (!hiddenRowJoins(*hidden, real)) break;
        continue;
      }
      const int d = RemapRow(real);
      if (!pointsAtBase(CellProps(*this, at.X, d), real) && !rowStandsAlone(d)) break;
      last = d;
    }
  } else {
    for (int d = at.Y + 1; d < RowCount(); ++d) {
      const TCellProperties* p = CellProps(*this, at.X, d);
      const bool belongs =
          isReturned(d) ? pointsAtBase(p, RemapRowInv(d)) : IsCoveredBelowBase(p) && p->CellSpanX == 0;
      if (!belongs) break;
      last = d;
    }
  }
  base->CellSpanY = last - at.Y;
  for (int d = at.Y + 1; d <= last; ++d) {
    for (int c = at.X; c <= lastCol; ++c) {
      TCellProperties* p = GetCellProperties(c, d);
      p->IsBaseCell = false;
      p->CellSpanX = c - at.X;
      p->CellSpanY = d - at.Y;
    }
  }
}

// ---- Rows inserted and removed ----

namespace {

// An area is found once, whichever of its cells led to it.
template <class Area>
void AddArea(std::vector<Area>& areas, const Area& area) {
  const auto same = [&](const Area& a) { return a.col == area.col && a.first == area.first; };
  if (std::none_of(areas.begin(), areas.end(), same)) areas.push_back(area);
}

}  // namespace

TVudUvizidIzed::RowArea TVudUvizidIzed::AreaOfShownBase(TPoint at) const {
  const TCellProperties* base = CellProps(*this, at.X, at.Y);
  const int first = RemapRowInv(at.Y);
  const int lastShown = std::min(at.Y + base->CellSpanY, RowCount() - 1);
  return {at.X, base->CellSpanX, first, RealAreaEnd(at.X, first, RemapRowInv(lastShown))};
}

// Read without making a list for each hidden row: a filter may hide many.
std::vector<TVudUvizidIzed::RowArea> TVudUvizidIzed::HiddenBaseAreas(int beforeReal) const {
  std::vector<RowArea> areas;
  const int cols = StoredColCount();
  for (int k = 0; k < hiddenRows_.Count() && hiddenRows_.Idx(k) < beforeReal; ++k) {
    for (int c = 0; c < cols; ++c) {
      const auto* p = dynamic_cast<const TCellProperties*>(hiddenRows_.Object(k, c));
      if (IsRowMergeBase(p)) areas.push_back({c, p->CellSpanX, hiddenRows_.Idx(k), hiddenRows_.Idx(k) + p->CellSpanY});
    }
  }
  return areas;
}

std::vector<TVudUvizidIzed::RowArea> TVudUvizidIzed::AreasAround(int displayRow, int realAt) const {
  std::vector<RowArea> areas = HiddenBaseAreas(realAt);
  std::erase_if(areas, [&](const RowArea& a) { return a.last < realAt; });
  if (displayRow < 0 || displayRow >= RowCount()) return areas;
  for (int c = 0; c < StoredColCount(); ++c) {
    const TCellProperties* p = CellProps(*this, c, displayRow);
    if (!IsCoveredBelowBase(p)) continue;
    const TPoint base = p->GetBaseCell(c, displayRow);
    if (base.Y >= 0 && IsRowMergeBase(CellProps(*this, base.X, base.Y))) AddArea(areas, AreaOfShownBase(base));
  }
  return areas;
}

std::vector<TVudUvizidIzed::RowArea> TVudUvizidIzed::AreasOver(const std::vector<int>& displayRows) const {
  if (displayRows.empty()) return {};
  std::vector<int> realRows;
  for (int d : displayRows) realRows.push_back(RemapRowInv(d));
  std::vector<RowArea> areas = HiddenBaseAreas(realRows.back());
  std::erase_if(areas, [&](const RowArea& a) {
    const auto after = std::upper_bound(realRows.begin(), realRows.end(), a.first);
    return after == realRows.end() || *after > a.last;
  });
  for (int d : displayRows) AddAreasOfShownRow(areas, d);
  return areas;
}

void TVudUvizidIzed::AddAreasOfShownRow(std::vector<RowArea>& areas, int displayRow) const {
  for (int c = 0; c < StoredColCount(); ++c) {
    const TCellProperties* p = CellProps(*this, c, displayRow);
    if (IsRowMergeBase(p)) {
      AddArea(areas, AreaOfShownBase({c, displayRow}));
    } else if (IsCoveredBelowBase(p)) {
      const TPoint base = p->GetBaseCell(c, displayRow);
      if (base.Y >= 0 && IsRowMergeBase(CellProps(*this, base.X, base.Y))) AddArea(areas, AreaOfShownBase(base));
    }
  }
}

void TVudUvizidIzed::AreasInserted(std::vector<RowArea> areas, int count) {
  for (RowArea& area : areas) {
    area.last += count;
    LayRowArea(area);
  }
  if (!areas.empty()) Invalidate();
}

void TVudUvizidIzed::AreasRemoved(const std::vector<RowArea>& areas, const std::vector<int>& realRows) {
  const auto removedBefore = [&](int real) {
    return static_cast<int>(std::lower_bound(realRows.begin(), realRows.end(), real) - realRows.begin());
  };
  for (const RowArea& area : areas) {
    int first = area.first;
    while (first <= area.last && std::binary_search(realRows.begin(), realRows.end(), first)) ++first;
    if (first > area.last) continue;  // every row of it went
    LayRowArea({area.col, area.spanX, first - removedBefore(first), area.last - removedBefore(area.last + 1)});
  }
  if (!areas.empty()) Invalidate();
}

// Shown rows count from a shown base in display rows; hidden rows, and the
// height of a hidden base, in real rows. The shown rows of an area whose
// base is hidden stand alone until it comes back.
void TVudUvizidIzed::LayRowArea(const RowArea& area) {
  const int lastCol = std::min(area.col + area.spanX, StoredColCount() - 1);
  const bool baseShown = !IsHiddenRow(area.first);
  const int baseRow = baseShown ? RemapRow(area.first) : -1;
  const int hiddenInArea = hiddenRows_.CountBelow(area.last + 1) - hiddenRows_.CountBelow(area.first);
  const int shownRows = area.last - area.first + 1 - hiddenInArea;
  const bool singleCell = area.first == area.last && area.spanX == 0;
  for (int real = area.first; real <= area.last; ++real) {
    TStringList* hidden = HiddenRow(real);
    const int d = hidden ? -1 : RemapRow(real);
    for (int c = area.col; c <= lastCol; ++c) {
      TCellProperties* p = AreaCell(hidden, c, d, baseShown);
      if (!p) continue;
      if (singleCell || (!hidden && !baseShown)) {
        SplitOff(p);
        continue;
      }
      const bool isBase = real == area.first && c == area.col;
      p->IsBaseCell = isBase;
      p->CellSpanX = isBase ? area.spanX : c - area.col;
      if (isBase) p->CellSpanY = baseShown ? shownRows - 1 : area.last - area.first;
      else p->CellSpanY = hidden ? real - area.first : d - baseRow;
    }
  }
}

TCellProperties* TVudUvizidIzed::AreaCell(TStringList* hidden, int col, int displayRow, bool create) {
  if (hidden) return col < hidden->Count() ? dynamic_cast<TCellProperties*>(hidden->GetObject(col)) : nullptr;
  return create ? GetCellProperties(col, displayRow) : CellProps(*this, col, displayRow);
}

// ---- Rows put in a new order ----

std::vector<TVudUvizidIzed::RowArea> TVudUvizidIzed::AreasIn(int first, int last) const {
  if (first > last) return {};
  // Hidden rows behind the last shown row move with it.
  const int realFirst = RemapRowInv(first);
  std::vector<RowArea> areas = HiddenBaseAreas(TotalRowCount());
  std::erase_if(areas, [&](const RowArea& a) { return a.last < realFirst; });
  for (int d = first; d <= last; ++d) AddAreasOfShownRow(areas, d);
  return areas;
}

std::function<void()> TVudUvizidIzed::AreasThroughReorder(int first, const std::vector<int>& order) {
  std::vector<RowArea> areas = order.empty() ? std::vector<RowArea>()
                                             : AreasIn(first, first + static_cast<int>(order.size()) - 1);
  if (areas.empty()) return [] {};
  // Where the areas' rows will be, asked while the rows are where they are.
  std::unordered_map<int, int> realAfter;
  const auto after = hiddenRows_.RealRowsAfterMove(first, order);
  for (const RowArea& area : areas)
    for (int real = area.first; real <= area.last; ++real) realAfter[real] = after(real);
  return [this, areas = std::move(areas), realAfter = std::move(realAfter)] {
    AreasReordered(areas, [&](int real) { return realAfter.at(real); });
  };
}

// A split area leaves every row its own cells: none of them names a base
// in a row of another area.
void TVudUvizidIzed::AreasReordered(const std::vector<RowArea>& areas, const std::function<int(int)>& realAfter) {
  for (const RowArea& area : areas) {
    const int first = realAfter(area.first);
    bool together = true;
    for (int real = area.first + 1; real <= area.last && together; ++real)
      together = realAfter(real) == first + (real - area.first);
    if (together) {
      LayRowArea({area.col, area.spanX, first, first + (area.last - area.first)});
      continue;
    }
    SplitRowArea(area, realAfter);
  }
  if (!areas.empty()) Invalidate();
}

void TVudUvizidIzed::SplitRowArea(const RowArea& area, const std::function<int(int)>& realNow) {
  const int lastCol = std::min(area.col + area.spanX, StoredColCount() - 1);
  for (int real = area.first; real <= area.last; ++real) {
    const int now = realNow(real);
    TStringList* hidden = HiddenRow(now);
    for (int c = area.col; c <= lastCol; ++c)
      if (TCellProperties* p = AreaCell(hidden, c, hidden ? -1 : RemapRow(now), false)) SplitOff(p);
  }
}

void TVudUvizidIzed::SplitAreasReaching(int displayRow) {
  const std::vector<RowArea> areas = AreasAround(displayRow, RemapRowInv(displayRow));
  for (const RowArea& area : areas) SplitRowArea(area, [](int real) { return real; });
  if (!areas.empty()) Invalidate();
}
