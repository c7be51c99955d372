// Marking search texts in cells, checking cells through the attached
// checker, filling ranges with test content, and cells as dates and times.
#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "controls/zgcheck.h"
#include "grid/duruzav.h"
#include "markup/zghtmle.h"

namespace {

const AnsiString kHilightTag = "hi";
const AnsiString kMarkTag = "e";

}  // namespace

// ---- Ranges ----

// Without the fixed border: a header row or column the grid always keeps
// counts even while the framework's count is none.
TGridRect TVudUvizidIzed::StandardRange(bool includeFixed) const {
  if (includeFixed) return {0, 0, ColCount() - 1, RowCount() - 1};
  return {GetFixedColsEx(), GetFixedRowsEx(), LastNormalCol(),
          RowCount() - 1 - settings_.FixedFooters};
}

namespace {

// The cells an operation walks, rows outer and each row's columns in turn,
// by the real columns their texts are stored in. A merged area holds one
// text, read and written through its base cell: it is visited once, at the
// first of its cells the walk meets, so that no operation applies twice to
// its text.
struct CellWalk {
  std::vector<int> cols;
  int top, bottom;

  template <class Visit>
  void ForEach(const TBaseGrid& grid, Visit visit) const {
    std::set<std::pair<int, int>> areasVisited;
    for (int r = top; r <= bottom; ++r)
      for (int c : cols) {
        if (grid.IsMergedCell(c, r)) {
          const TPoint base = grid.BaseCell(c, r);
          if (!areasVisited.insert({base.X, base.Y}).second) continue;
        }
        visit(c, r);
      }
  }
};

// A rectangle the caller gave in real columns.
CellWalk RealCells(int fromCol, int fromRow, int toCol, int toRow) {
  CellWalk walk{{}, fromRow, toRow};
  for (int c = fromCol; c <= toCol; ++c) walk.cols.push_back(c);
  return walk;
}

// The standard ranges count the columns as shown: each shown column is
// walked where it is stored, so a hidden column is passed over and the
// last shown column is reached.
CellWalk ShownCells(const TVudUvizidIzed& grid, const TGridRect& r) {
  CellWalk walk{{}, r.Top, r.Bottom};
  for (int c = r.Left; c <= r.Right; ++c) walk.cols.push_back(grid.RemapCol(c));
  return walk;
}

CellWalk OneCell(int col, int row) { return RealCells(col, row, col, row); }
CellWalk ColumnOf(const TGridRect& all, int col) { return RealCells(col, all.Top, col, all.Bottom); }
CellWalk RowOf(const TVudUvizidIzed& grid, const TGridRect& all, int row) {
  return ShownCells(grid, {all.Left, row, all.Right, row});
}

// Marks go into the stored texts: what a display hook shows of a cell must
// not take the stored text's place.
void Mark(TVudUvizidIzed& grid, const CellWalk& cells, const AnsiString& tag, bool caseSensitive,
          const AnsiString& text) {
  cells.ForEach(grid, [&](int c, int r) {
    grid.SetCellEx(c, r, HiLight(grid.GetStoredCell(c, r), text, tag, caseSensitive));
  });
}

void UnMark(TVudUvizidIzed& grid, const CellWalk& cells, const AnsiString& tag) {
  cells.ForEach(grid, [&](int c, int r) { grid.SetCellEx(c, r, UnHiLight(grid.GetStoredCell(c, r), tag)); });
}

// A checker that raises on a cell still has its check closed and the
// current cell put back, as after a check that ran to its end.
bool Check(TVudUvizidIzed& grid, const CellWalk& cells) {
  TVudUvizidIzedCheck* checker = grid.CellChecker();
  if (!checker) return true;
  checker->StartCheck();
  const int row = grid.GetRowEx(), col = grid.Col();
  const auto finish = [&] {
    checker->StopCheck();
    if (checker->GotoCell()) {
      grid.SetRowEx(row);
      grid.SetCol(col);
    }
  };
  bool unchanged = true;
  try {
    cells.ForEach(grid, [&](int c, int r) { unchanged = grid.CheckCell(c, r) && unchanged; });
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return unchanged;
}

}  // namespace

// ---- Marking ----

void TVudUvizidIzed::MarkCells(const AnsiString& text, const AnsiString& tag, bool caseSensitive, int fromCol,
                               int fromRow, int toCol, int toRow) {
  Mark(*this, RealCells(fromCol, fromRow, toCol, toRow), tag, caseSensitive, text);
}

void TVudUvizidIzed::UnMarkCells(const AnsiString& tag, int fromCol, int fromRow, int toCol, int toRow) {
  UnMark(*this, RealCells(fromCol, fromRow, toCol, toRow), tag);
}

AnsiString TVudUvizidIzed::HilightText(bool caseSensitive, const AnsiString& s, const AnsiString& text) {
  return HiLight(s, text, kHilightTag, caseSensitive);
}
AnsiString TVudUvizidIzed::UnHilightText(const AnsiString& s) { return UnHiLight(s, kHilightTag); }
AnsiString TVudUvizidIzed::MarkText(bool caseSensitive, const AnsiString& s, const AnsiString& text) {
  return HiLight(s, text, kMarkTag, caseSensitive);
}
AnsiString TVudUvizidIzed::UnMarkText(const AnsiString& s) { return UnHiLight(s, kMarkTag); }

void TVudUvizidIzed::HilightInCell(bool caseSensitive, int col, int row, const AnsiString& text) {
  Mark(*this, OneCell(col, row), kHilightTag, caseSensitive, text);
}
void TVudUvizidIzed::HilightInCol(bool includeFixed, bool caseSensitive, int col, const AnsiString& text) {
  Mark(*this, ColumnOf(StandardRange(includeFixed), col), kHilightTag, caseSensitive, text);
}
void TVudUvizidIzed::HilightInRow(bool includeFixed, bool caseSensitive, int row, const AnsiString& text) {
  Mark(*this, RowOf(*this, StandardRange(includeFixed), row), kHilightTag, caseSensitive, text);
}
void TVudUvizidIzed::HilightInGrid(bool includeFixed, bool caseSensitive, const AnsiString& text) {
  Mark(*this, ShownCells(*this, StandardRange(includeFixed)), kHilightTag, caseSensitive, text);
}
void TVudUvizidIzed::UnHilightInCell(int col, int row) { UnMark(*this, OneCell(col, row), kHilightTag); }
void TVudUvizidIzed::UnHilightInCol(bool includeFixed, int col) {
  UnMark(*this, ColumnOf(StandardRange(includeFixed), col), kHilightTag);
}
void TVudUvizidIzed::UnHilightInRow(bool includeFixed, int row) {
  UnMark(*this, RowOf(*this, StandardRange(includeFixed), row), kHilightTag);
}
void TVudUvizidIzed::UnHilightInGrid(bool includeFixed) {
  UnMark(*this, ShownCells(*this, StandardRange(includeFixed)), kHilightTag);
}

void TVudUvizidIzed::MarkInCell(bool caseSensitive, int col, int row, const AnsiString& text) {
  Mark(*this, OneCell(col, row), kMarkTag, caseSensitive, text);
}
void TVudUvizidIzed::MarkInCol(bool includeFixed, bool caseSensitive, int col, const AnsiString& text) {
  Mark(*this, ColumnOf(StandardRange(includeFixed), col), kMarkTag, caseSensitive, text);
}
void TVudUvizidIzed::MarkInRow(bool includeFixed, bool caseSensitive, int row, const AnsiString& text) {
  Mark(*this, RowOf(*this, StandardRange(includeFixed), row), kMarkTag, caseSensitive, text);
}
void TVudUvizidIzed::MarkInGrid(bool includeFixed, bool caseSensitive, const AnsiString& text) {
  Mark(*this, ShownCells(*this, StandardRange(includeFixed)), kMarkTag, caseSensitive, text);
}
void TVudUvizidIzed::UnMarkInCell(int col, int row) { UnMark(*this, OneCell(col, row), kMarkTag); }
void TVudUvizidIzed::UnMarkInCol(bool includeFixed, int col) {
  UnMark(*this, ColumnOf(StandardRange(includeFixed), col), kMarkTag);
}
void TVudUvizidIzed::UnMarkInRow(bool includeFixed, int row) {
  UnMark(*this, RowOf(*this, StandardRange(includeFixed), row), kMarkTag);
}
void TVudUvizidIzed::UnMarkInGrid(bool includeFixed) {
  UnMark(*this, ShownCells(*this, StandardRange(includeFixed)), kMarkTag);
}

// ---- Cell checks ----

bool TVudUvizidIzed::CheckCell(int col, int row) {
  TVudUvizidIzedCheck* checker = persist_.CellChecker;
  if (!checker) return true;
  // The checker corrects what is stored, not what a display hook shows.
  const AnsiString stored = GetStoredCell(col, row);
  const AnsiString text = CheckerForm(stored);
  // The cell is stored at col and shown where its column is shown.
  if (checker->GotoCell()) FocusCell(RemapColInv(col), row, true);
  AnsiString result = text;
  if (checker->UseCorrect()) result = checker->Correct(col, row, text);
  // Both see the text as it was read: with both options the marking counts.
  if (checker->UseMarkError()) result = checker->MarkError(col, row, text);
  const AnsiString checked = StoredFromChecker(stored, result);
  SetCellEx(col, row, checked);
  return checked == stored;
}

bool TVudUvizidIzed::CheckCells(int fromCol, int fromRow, int toCol, int toRow) {
  return Check(*this, RealCells(fromCol, fromRow, toCol, toRow));
}

bool TVudUvizidIzed::CheckCol(bool includeFixed, int col) {
  return Check(*this, ColumnOf(StandardRange(includeFixed), col));
}
bool TVudUvizidIzed::CheckRow(bool includeFixed, int row) {
  return Check(*this, RowOf(*this, StandardRange(includeFixed), row));
}
bool TVudUvizidIzed::CheckGrid(bool includeFixed) {
  return Check(*this, ShownCells(*this, StandardRange(includeFixed)));
}

// ---- Fills ----

void TVudUvizidIzed::FillCells(bool includeFixed, const std::function<AnsiString(int col, int row)>& text) {
  {
    const TGridUpdate update(*this);
    ShownCells(*this, StandardRange(includeFixed)).ForEach(*this, [&](int c, int r) { SetCellEx(c, r, text(c, r)); });
  }
  CellsLoaded();
}

void TVudUvizidIzed::TextFill(bool includeFixed, const AnsiString& text) {
  FillCells(includeFixed, [&](int, int) { return text; });
}

void TVudUvizidIzed::RandomFill(bool includeFixed, int maximum) {
  static std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> numbers(0, std::max(maximum, 1) - 1);
  FillCells(includeFixed, [&](int, int) { return IntToStr(numbers(engine)); });
}

void TVudUvizidIzed::LinearFill(bool includeFixed) {
  FillCells(includeFixed, [](int col, int row) { return IntToStr(col) + ":" + IntToStr(row); });
}

// ---- Dates and times ----

void TVudUvizidIzed::SetDates(int col, int row, TDateTime value) { SetCellEx(col, row, DateCellText(value)); }

AnsiString TVudUvizidIzed::DateCellText(TDateTime value) const {
  return value <= 0 && !persist_.ShowNullDates ? AnsiString() : DateToStr(value);
}

TDateTime TVudUvizidIzed::GetDates(int col, int row) { return StrToDate(GetCellEx(col, row)); }

void TVudUvizidIzed::SetTimes(int col, int row, TDateTime value) { SetCellEx(col, row, TimeToStr(value)); }

TDateTime TVudUvizidIzed::GetTimes(int col, int row) { return StrToTime(GetCellEx(col, row)); }
