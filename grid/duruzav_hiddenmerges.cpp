// Areas merged over rows while some of their rows are hidden.
//
// Shown cells count an area's rows in display rows, as ever. A hidden row
// keeps its cells' distance to the area's base in real rows, and a hidden
// base its area's height in real rows: those stay true while other rows
// are hidden and shown. The shown part of an area whose base is hidden is
// split off (its cells stand alone) until the base comes back and gathers
// the rows of its area again.
#include <algorithm>
#include <functional>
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
