// The sorting engine: the nineteen comparison kinds, line and indexed
// comparisons, whole-grid and range sorts, and undoing the sorts.
//
// A sort orders a list of row indexes with a stable merge sort whose only
// test is the comparison's out-of-order answer, then moves every row once.
// Rows that compare equal keep their order. Every comparison asks the
// column's format; while one sort runs, the values a column's rows convert
// to under its format are kept, so that no text is converted twice.
#include <QCollator>
#include <algorithm>
#include <numeric>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "framework/datetime.h"
#include "grid/collationkeys.h"
#include "grid/duruzav.h"
#include "grid/plainfloat.h"
#include "gridutil/zgutil.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

template <class T>
int ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

void EraseFirst(AnsiString& text, const AnsiString& part) {
  if (part.empty()) return;
  if (const auto at = text.find(part); at != AnsiString::npos) text.erase(at, part.size());
}

QCollator& Collator(bool caseSensitive) {
  static thread_local QCollator sensitive = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  static thread_local QCollator insensitive = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  QCollator& collator = caseSensitive ? sensitive : insensitive;
  // The locale of the moment, as the keys of a sort take it.
  if (collator.locale() != QLocale()) collator.setLocale(QLocale());
  return collator;
}

bool LooksLikeDate(const AnsiString& text) {
  const auto p = text.find(FormatSettings.DateSeparator);
  if (p == AnsiString::npos || p < 1 || p > 2 || p + 1 >= text.size()) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return digit(text[p - 1]) && digit(text[p + 1]);
}

// One column's comparison. With cache set, the values of its rows are kept
// for the duration of a sort.
class SortColumn {
 public:
  // The format asked here serves the first comparison.
  SortColumn(TVudUvizidIzed& grid, int col, bool cache) : grid_(grid), col_(col), cache_(cache) {
    AskFormat();
    answered_ = true;
  }

  // Each comparison asks the column's format (OnGetFormat) once. A format
  // that differs from the last drops the values made with the last.
  void AskFormat() {
    if (std::exchange(answered_, false)) return;
    TSortStyle style = grid_.SortSettings()->AutoFormat ? ssAutomatic : ssAlphabetic;
    AnsiString prefix, suffix;
    grid_.GetColFormat(col_, style, prefix, suffix);
    if (formatVersion_ > 0 && style == style_ && prefix == prefix_ && suffix == suffix_) return;
    style_ = style;
    prefix_ = std::move(prefix);
    suffix_ = std::move(suffix);
    ++formatVersion_;
    numbers_.clear();
    numberState_.clear();
    collation_.reset();
  }
  // Changes with every new format.
  int FormatVersion() const { return formatVersion_; }

  // A style whose comparison reads only a key made from each text alone:
  // a number, or a locale collation key.
  bool KeyedStyle() const {
    const bool keyed = style_ == ssNumeric || style_ == ssFinancial || style_ == ssAnsiAlphaCase ||
                       style_ == ssAnsiAlphaNoCase;
    return keyed && !grid_.SortSettings()->IgnoreBlanks;
  }
  bool NumericStyle() const { return style_ == ssNumeric || style_ == ssFinancial; }
  // A number key; a text that does not convert keeps no value.
  std::optional<double> NumberKey(int row) {
    double value;
    return ConvertNumber(style_ == ssFinancial, Text(row, 0), value) ? std::optional(value) : std::nullopt;
  }
  // The locale order keys of every row of the grid, made on first use.
  const TCollationKeys& Collation() {
    if (!collation_) {
      collation_.emplace(style_ == ssAnsiAlphaCase);
      collation_->Reserve(grid_.RowCount());
      for (int r = 0; r < grid_.RowCount(); ++r) collation_->Add(Text(r, 0));
    }
    return *collation_;
  }

  int Compare(int row1, int row2, TSortDirection direction) {
    AskFormat();
    return CompareAsked(row1, row2, direction);
  }

  // Compares by the format asked last.
  int CompareAsked(int row1, int row2, TSortDirection direction) {
    const AnsiString& t1 = Text(row1, 0);
    const AnsiString& t2 = Text(row2, 1);
    TSortStyle style = style_;
    if (style == ssAutomatic) style = AutomaticStyle(row1, t1);
    if (style == ssAlphaNumeric || style == ssAlphaNumericNoCase) {
      const bool numbers = IsType(t1) < 2 && IsType(t2) < 2;
      style = numbers ? ssNumeric : (style == ssAlphaNumeric ? ssAlphabetic : ssAlphaNoCase);
    }
    const int result = ByStyle(style, row1, row2, t1, t2);
    return BlankRule(result, t1.empty(), t2.empty(), direction);
  }

 private:
  int ByStyle(TSortStyle style, int row1, int row2, const AnsiString& t1, const AnsiString& t2) {
    switch (style) {
      case ssNumeric:
      case ssFinancial:
        return CompareNumbers(style == ssFinancial, row1, row2, t1, t2);
      case ssDate:
        return ThreeWay(Date(row1, t1), Date(row2, t2));
      case ssShortDateEU:
        return ThreeWay(StrToShortDateEU(t1), StrToShortDateEU(t2));
      case ssShortDateUS:
        return ThreeWay(StrToShortdateUS(t1), StrToShortdateUS(t2));
      case ssAlphaNoCase:
        if (const int res = Sign(UpperCase(t1).compare(UpperCase(t2)))) return res;
        return Sign(t1.compare(t2));
      case ssCustom: {
        int res = 0;
        if (grid_.OnCustomCompare) grid_.OnCustomCompare(&grid_, t1, t2, res);
        return res;
      }
      case ssRaw: {
        int res = 0;
        if (grid_.OnRawCompare) grid_.OnRawCompare(&grid_, col_, row1, row2, res);
        return res;
      }
      case ssAnsiAlphaCase:
        return CompareCollated(true, row1, row2, t1, t2);
      case ssAnsiAlphaNoCase:
        return CompareCollated(false, row1, row2, t1, t2);
      case ssUnicode:
        return Sign(Collator(false).compare(QString::fromStdU16String(grid_.GetWideCells(col_, row1)),
                                            QString::fromStdU16String(grid_.GetWideCells(col_, row2))));
      case ssHTML:
        return Sign(grid_.GetStrippedCell(col_, row1).compare(grid_.GetStrippedCell(col_, row2)));
      case ssImages:
        return ThreeWay(grid_.GetCellImageIdx(col_, row1), grid_.GetCellImageIdx(col_, row2));
      case ssCheckBox:
        return ThreeWay(CheckState(row1), CheckState(row2));
      default:
        return Sign(t1.compare(t2));
    }
  }

  int BlankRule(int result, bool empty1, bool empty2, TSortDirection direction) const {
    const TSortSettings& s = *grid_.SortSettings();
    if (!s.IgnoreBlanks || empty1 == empty2) return result;
    int res = empty1 ? (s.BlankPos == blLast ? 1 : -1) : (s.BlankPos == blLast ? -1 : 1);
    return direction == sdDescending ? -res : res;
  }

  // The cell's text as the sort sees it: through the display hook, and the
  // base cell's for a merged one.
  const AnsiString& Text(int row, int slot) {
    if (!grid_.OnGetDisplText && !grid_.GetGridObject(col_, row)) return grid_.CellText(col_, row);
    if (!cache_) return scratch_[slot] = grid_.GetCellEx(col_, row);
    if (texts_.empty()) {
      texts_.resize(grid_.RowCount());
      textKnown_.resize(grid_.RowCount());
    }
    if (!textKnown_[row]) {
      texts_[row] = grid_.GetCellEx(col_, row);
      textKnown_[row] = 1;
    }
    return texts_[row];
  }

  bool CheckState(int row) const {
    bool state = false;
    grid_.GetCheckBoxState(col_, row, state);
    return state;
  }

  TSortStyle AutomaticStyle(int row, const AnsiString& text) const {
    if (IsCheckBoxKind(grid_.GetCellType(col_, row))) return ssCheckBox;
    if (IsType(text) < 2) return ssNumeric;
    return LooksLikeDate(text) ? ssDate : ssAlphabetic;
  }

  int CompareNumbers(bool financial, int row1, int row2, const AnsiString& t1, const AnsiString& t2) {
    double v1, v2;
    const bool ok1 = Number(financial, row1, t1, v1), ok2 = Number(financial, row2, t2, v2);
    if (!ok1 && !ok2) return 0;
    return ThreeWay(v1, v2);
  }

  bool Number(bool financial, int row, const AnsiString& text, double& value) {
    if (!cache_) return ConvertNumber(financial, text, value);
    if (numbers_.empty()) {
      numbers_.resize(grid_.RowCount());
      numberState_.resize(grid_.RowCount());
    }
    if (numberState_[row] == 0) numberState_[row] = ConvertNumber(financial, text, numbers_[row]) ? 1 : 2;
    value = numbers_[row];
    return numberState_[row] == 1;
  }

  bool ConvertNumber(bool financial, const AnsiString& raw, double& value) const {
    AnsiString text = raw;
    EraseFirst(text, prefix_);
    EraseFirst(text, suffix_);
    if (financial) std::erase(text, FormatSettings.ThousandSeparator);
    if (FormatSettings.DecimalSeparator != '.')
      if (const auto at = text.find(FormatSettings.DecimalSeparator); at != AnsiString::npos) text[at] = '.';
    return PlainToFloat(text, value) || raw.empty();
  }

  double Date(int row, const AnsiString& text) {
    if (!cache_) return text.empty() ? 0.0 : static_cast<double>(StrToDateTime(text));
    if (dates_.empty()) {
      dates_.resize(grid_.RowCount());
      dateKnown_.resize(grid_.RowCount());
    }
    if (!dateKnown_[row]) {
      dates_[row] = text.empty() ? 0.0 : static_cast<double>(StrToDateTime(text));
      dateKnown_[row] = 1;
    }
    return dates_[row];
  }

  int CompareCollated(bool caseSensitive, int row1, int row2, const AnsiString& t1, const AnsiString& t2) {
    if (cache_) return Collation().Compare(row1, row2);
    return Sign(Collator(caseSensitive).compare(QString::fromStdString(t1), QString::fromStdString(t2)));
  }

  TVudUvizidIzed& grid_;
  int col_;
  bool cache_;
  TSortStyle style_ = ssAlphabetic;
  AnsiString prefix_, suffix_;
  bool answered_ = false;
  int formatVersion_ = 0;
  AnsiString scratch_[2];
  std::vector<AnsiString> texts_;
  std::vector<char> textKnown_;
  std::vector<double> numbers_;
  std::vector<char> numberState_;
  std::vector<double> dates_;
  std::vector<char> dateKnown_;
  std::optional<TCollationKeys> collation_;
};

// The columns of one comparison or one sort.
class SortKeys {
 public:
  SortKeys(TVudUvizidIzed& grid, bool cache) : grid_(grid), cache_(cache), columns_(grid.TotalColCount()) {}

  int Compare(int col, int row1, int row2, TSortDirection direction) {
    if (col < 0 || col >= static_cast<int>(columns_.size())) return SortColumn(grid_, col, false).Compare(row1, row2, direction);
    return Column(col).Compare(row1, row2, direction);
  }

  // Ties go on to the next columns, hidden ones included.
  SortColumn& Column(int col) {
    if (!columns_[col]) columns_[col] = std::make_unique<SortColumn>(grid_, col, cache_);
    return *columns_[col];
  }

  int CompareLine(int col, int row1, int row2) {
    const TSortSettings& s = *grid_.SortSettings();
    for (;; ++col) {
      const int res = Compare(col, row1, row2, s.Direction);
      if (res != 0 || !s.Full || col > grid_.TotalColCount() - 2) return res;
    }
  }

  // Past the last key (or with none) the rows tie.
  int CompareLineIndexed(int index, int row1, int row2) {
    const TSortIndexList& keys = *grid_.SortIndexes();
    for (; index < keys.Count(); ++index) {
      const int entry = keys.Items(index);
      const bool descending = entry < 0;
      const int res = Compare(entry & 0x7FFFFFFF, row1, row2, descending ? sdDescending : sdAscending);
      if (res == 0 && grid_.SortSettings()->Full && index < keys.Count() - 1) continue;
      return descending ? -res : res;
    }
    return 0;
  }

 private:
  TVudUvizidIzed& grid_;
  bool cache_;
  std::vector<std::unique_ptr<SortColumn>> columns_;
};

// Under NormalCellsOnly the cells of the fixed column 0 stay where they are
// through a whole-grid sort or unsort, also one that fails. The range sorts
// move them with their rows. They stay by real row: a hidden row goes along
// with the shown row it was hidden behind, but its column-0 cell stays, so
// that once shown again every row is labelled as before.
class KeptColumn0 {
 public:
  explicit KeptColumn0(TVudUvizidIzed& grid) : grid_(grid) {
    const TSortSettings& s = *grid.SortSettings();
    if (!s.NormalCellsOnly || grid.FixedCols() == 0 || s.SingleColumn) return;
    for (int real = 0; real < grid.TotalRowCount(); ++real) {
      if (const TStringList* hidden = grid.HiddenRow(real))
        cells_.emplace_back(hidden->Count() > 0 ? hidden->Get(0) : AnsiString(),
                            hidden->Count() > 0 ? hidden->GetObject(0) : nullptr);
      else cells_.emplace_back(grid.GetGridCell(0, grid.RemapRow(real)), grid.GetGridObject(0, grid.RemapRow(real)));
    }
  }
  KeptColumn0(const KeptColumn0&) = delete;
  KeptColumn0& operator=(const KeptColumn0&) = delete;
  ~KeptColumn0() {
    for (int real = 0; real < std::min(static_cast<int>(cells_.size()), grid_.TotalRowCount()); ++real) {
      const auto& [text, object] = cells_[real];
      if (TStringList* hidden = grid_.HiddenRow(real)) {
        if (hidden->Count() == 0) hidden->Add(AnsiString());
        hidden->Put(0, text);
        hidden->PutObject(0, object);
      } else {
        grid_.SetGridCell(0, grid_.RemapRow(real), text);
        grid_.SetGridObject(0, grid_.RemapRow(real), object);
      }
    }
  }

 private:
  TVudUvizidIzed& grid_;
  std::vector<std::pair<AnsiString, TObject*>> cells_;  // by real row
};

// The grid whose rows a sort on this thread is moving through SortSwapRows:
// the sort has the hidden rows and undo changes follow once, when its rows
// are in place, not at each exchange.
thread_local const TVudUvizidIzed* gridInSortPass = nullptr;

class SortPass {
 public:
  explicit SortPass(const TVudUvizidIzed& grid) : outer_(std::exchange(gridInSortPass, &grid)) {}
  SortPass(const SortPass&) = delete;
  SortPass& operator=(const SortPass&) = delete;
  ~SortPass() { gridInSortPass = outer_; }

 private:
  const TVudUvizidIzed* const outer_;
};

int OutOfOrder(const TVudUvizidIzed& grid) {
  return const_cast<TVudUvizidIzed&>(grid).SortSettings()->Direction == sdAscending ? 1 : -1;
}

// Stable bottom-up merge sort: an item goes behind another only when the
// comparison says they are out of order.
template <class Item, class Compare>
void MergeSort(std::vector<Item>& items, Compare compare, int outOfOrder) {
  const int n = static_cast<int>(items.size());
  std::vector<Item> merged = items;  // items need not be default-constructible
  for (int width = 1; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      const int mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      if (mid >= hi || compare(items[mid - 1], items[mid]) != outOfOrder) {
        std::move(items.begin() + lo, items.begin() + hi, merged.begin() + lo);
        continue;
      }
      int i = lo, j = mid, k = lo;
      while (i < mid && j < hi)
        merged[k++] = std::move(compare(items[i], items[j]) == outOfOrder ? items[j++] : items[i++]);
      std::move(items.begin() + i, items.begin() + mid, merged.begin() + k);
      std::move(items.begin() + j, items.begin() + hi, merged.begin() + k + (mid - i));
    }
    items.swap(merged);
  }
}

template <class Compare>
std::vector<int> SortedRows(int first, int last, Compare compare, int outOfOrder) {
  std::vector<int> rows(last - first + 1);
  std::iota(rows.begin(), rows.end(), first);
  MergeSort(rows, compare, outOfOrder);
  return rows;
}

}  // namespace

// ---- Comparisons ----

int TVudUvizidIzed::Compare(int col, int row1, int row2, TSortDirection direction) {
  return SortKeys(*this, false).Compare(col, row1, row2, direction);
}

int TVudUvizidIzed::CompareLine(int col, int row1, int row2) { return SortKeys(*this, false).CompareLine(col, row1, row2); }

int TVudUvizidIzed::CompareLineIndexed(int index, int row1, int row2) {
  return SortKeys(*this, false).CompareLineIndexed(index, row1, row2);
}

bool TVudUvizidIzed::SortLine(int col, int row1, int row2) {
  for (SortKeys keys(*this, false);; ++col) {
    const int res = keys.Compare(col, row1, row2, SortSettings()->Direction);
    if (res == OutOfOrder(*this)) {
      SortSwapRows(row1, row2);
      CellControlsUpdate();
      return true;
    }
    if (res != 0 || col >= TotalColCount() - 1) return false;
  }
}

// ---- Moving rows ----

namespace {

// A sort of the sort column's cells alone takes a cell out of the cells
// beside it: an area holding it is split before it moves, so that no cell
// is left naming a base in another area.
void SplitSortColumnArea(TVudUvizidIzed& grid, int row) {
  const int col = grid.SortSettings()->Column;
  if (grid.IsMergedCell(col, row)) grid.SplitCells(col, row);
}

}  // namespace

void TVudUvizidIzed::InitSortXRef() {
  sortXRef_.Clear();
  for (int r = 0; r < RowCount(); ++r) sortXRef_.Insert(r, r);
}

// Called on its own, the exchange takes the rows hidden behind the two rows,
// the undo changes and the areas merged over rows along, as SwapRows does;
// a sort has them follow once for all its exchanges.
void TVudUvizidIzed::SortSwapRows(int row1, int row2) {
  const bool onItsOwn = gridInSortPass != this && row1 != row2;
  const int low = std::min(row1, row2), high = std::max(row1, row2);
  const bool rowsMove = onItsOwn && !SortSettings()->SingleColumn && low >= 0 && high < RowCount();
  if (onItsOwn && low >= 0 && high < RowCount()) CloseEditorOnReorder(low, ExchangeOrder(low, high));
  const auto layAreas = rowsMove ? AreasThroughReorder(low, ExchangeOrder(low, high)) : std::function<void()>([] {});
  if (row1 >= 0 && row2 >= 0 && row1 < sortXRef_.Count() && row2 < sortXRef_.Count()) {
    const int origin = sortXRef_.Items(row1);
    sortXRef_.SetItems(row1, sortXRef_.Items(row2));
    sortXRef_.SetItems(row2, origin);
  }
  if (SortSettings()->SingleColumn) {
    const int col = SortSettings()->Column;
    if (row1 != row2) {
      SplitSortColumnArea(*this, row1);
      SplitSortColumnArea(*this, row2);
    }
    const AnsiString text = GetGridCell(col, row1);
    TObject* object = GetGridObject(col, row1);
    SetGridCell(col, row1, GetGridCell(col, row2));
    SetGridObject(col, row1, GetGridObject(col, row2));
    SetGridCell(col, row2, text);
    SetGridObject(col, row2, object);
  } else {
    ExchangeRows(row1, row2);
    if (RowSelectFollowsSort()) ExchangeRowSelect(DisjunctRow(row1), DisjunctRow(row2));
    if (trackedRow_ == row1) trackedRow_ = row2;
    else if (trackedRow_ == row2) trackedRow_ = row1;
  }
  if (onItsOwn) {
    HiddenRowsFollow(low, ExchangeOrder(low, high));
    layAreas();
  }
}

bool TVudUvizidIzed::RowSelectFollowsSort() const {
  return mouseActions_.DisjunctRowSelect() && navigation_.MoveRowOnSort;
}

// A descendant may have replaced SortSwapRows: its rows move through it,
// one exchange at a time, so that it sees each. The grid's own class moves
// them in one pass, column by column, which is several times faster on
// large grids.
void TVudUvizidIzed::ApplyRowOrder(int first, const std::vector<int>& order) {
  CloseEditorOnReorder(first, order);
  // A sort of the sort column's cells alone moves no area: it splits those
  // its cells leave.
  const auto layAreas = SortSettings()->SingleColumn ? std::function<void()>([] {}) : AreasThroughReorder(first, order);
  if (typeid(*this) == typeid(TVudUvizidIzed)) {
    MoveRowsInOnePass(first, order);
  } else {
    const SortPass pass(*this);
    MoveRowsBySwaps(first, order);
  }
  HiddenRowsFollow(first, order);
  layAreas();
  CellControlsUpdate();
}

// A row hidden behind a shown row (a filtered row, a contracted node's
// children) comes back behind it wherever the sort put it. A sort of the
// sort column's cells alone moves no row.
void TVudUvizidIzed::HiddenRowsFollow(int first, const std::vector<int>& order) {
  if (!SortSettings()->SingleColumn) {
    ShownRowsReordered(first, order);
    return;
  }
  // The changes in the sort column follow its cells.
  if (!UndoRedo()) return;
  const int sortCol = SortSettings()->Column;
  UndoRedo()->RowsMoved([&](int col, int realRow) {
    const int display = RemapRow(realRow);
    if (col != sortCol || IsHiddenRow(realRow) || display < first || display >= first + static_cast<int>(order.size()))
      return realRow;
    return RemapRowInv(first + static_cast<int>(std::find(order.begin(), order.end(), display) - order.begin()));
  });
}

// Rows take their places one by one: at most one exchange per row.
void TVudUvizidIzed::MoveRowsBySwaps(int first, const std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  std::vector<int> rowAt(n), placeOf(n);  // the original row at each place, and back
  std::iota(rowAt.begin(), rowAt.end(), 0);
  std::iota(placeOf.begin(), placeOf.end(), 0);
  for (int i = 0; i < n; ++i) {
    const int from = placeOf[order[i] - first];
    if (from == i) continue;
    SortSwapRows(first + i, first + from);
    std::swap(rowAt[i], rowAt[from]);
    placeOf[rowAt[i]] = i;
    placeOf[rowAt[from]] = from;
  }
}

// The same result as the exchanges of SortSwapRows.
void TVudUvizidIzed::MoveRowsInOnePass(int first, const std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  if (first + n <= sortXRef_.Count()) {
    std::vector<int> origins(n);
    for (int i = 0; i < n; ++i) origins[i] = sortXRef_.Items(order[i]);
    for (int i = 0; i < n; ++i) sortXRef_.SetItems(first + i, origins[i]);
  }
  if (SortSettings()->SingleColumn) {
    const int col = SortSettings()->Column;
    for (int i = 0; i < n; ++i)
      if (order[i] != first + i) SplitSortColumnArea(*this, first + i);
    std::vector<std::pair<AnsiString, TObject*>> cells(n);
    for (int i = 0; i < n; ++i) cells[i] = {GetGridCell(col, order[i]), GetGridObject(col, order[i])};
    for (int i = 0; i < n; ++i) SetGridCell(col, first + i, cells[i].first), SetGridObject(col, first + i, cells[i].second);
    return;
  }
  PermuteRows(first, order);
  if (RowSelectFollowsSort()) {
    std::vector<char> flags(n);
    for (int i = 0; i < n; ++i) flags[i] = GetRowSelect(DisjunctRow(order[i]));
    for (int i = 0; i < n; ++i) SetRowSelect(DisjunctRow(first + i), flags[i]);
  }
  if (trackedRow_ >= first && trackedRow_ < first + n)
    trackedRow_ = first + static_cast<int>(std::find(order.begin(), order.end(), trackedRow_) - order.begin());
}

// ---- Sorts ----

namespace {

// A range sort is asked for rows the grid has: any other row is refused
// before a row moves.
void CheckSortRange(TVudUvizidIzed& grid, int left, int right) {
  if (left < 0 || right >= grid.RowCount()) throw EDurUzavError("Invalid row accessed");
}

}  // namespace

void TVudUvizidIzed::QuickSort(int col, int left, int right) {
  if (right <= left) return;
  CheckSortRange(*this, left, right);
  SortKeys keys(*this, true);
  const int outOfOrder = OutOfOrder(*this);
  if (col < 0 || col >= TotalColCount() || !keys.Column(col).KeyedStyle()) {
    ApplyRowOrder(left, SortedRows(left, right, [&](int a, int b) { return keys.CompareLine(col, a, b); }, outOfOrder));
    return;
  }
  const bool full = SortSettings()->Full && col <= TotalColCount() - 2;
  const TSortDirection direction = SortSettings()->Direction;
  SortColumn& column = keys.Column(col);
  const int keyedFormat = column.FormatVersion();
  // Every comparison asks the format; while it stays the one the keys were
  // made with, the keys decide.
  const auto compareBy = [&](auto compareKeys) {
    return [&, compareKeys](int a, int b) {
      column.AskFormat();
      const int res = column.FormatVersion() == keyedFormat ? compareKeys(a, b) : column.CompareAsked(a, b, direction);
      return res != 0 || !full ? res : keys.CompareLine(col + 1, a, b);
    };
  };
  if (column.NumericStyle()) {
    std::vector<std::optional<double>> numbers;
    numbers.reserve(right - left + 1);
    for (int r = left; r <= right; ++r) numbers.push_back(column.NumberKey(r));
    ApplyRowOrder(left, SortedRows(left, right, compareBy([&](int a, int b) {
                                     const auto &x = numbers[a - left], &y = numbers[b - left];
                                     return !x && !y ? 0 : ThreeWay(x.value_or(0), y.value_or(0));
                                   }),
                                   outOfOrder));
    return;
  }
  const TCollationKeys& collation = column.Collation();
  ApplyRowOrder(left, SortedRows(left, right, compareBy([&](int a, int b) { return collation.Compare(a, b); }),
                                 outOfOrder));
}

void TVudUvizidIzed::QuickSortIndexed(int left, int right) {
  if (right <= left) return;
  CheckSortRange(*this, left, right);
  SortKeys keys(*this, true);
  ApplyRowOrder(left, SortedRows(left, right, [&](int a, int b) { return keys.CompareLineIndexed(0, a, b); }, 1));
}

void TVudUvizidIzed::SortByColumn(int col) {
  if (RowCount() < 2) return;
  if (SortsWithinGroups()) ForEachGroupRun([this, col](int first, int last) { ExchangeSort(col, first, last); });
  else ExchangeSort(col, FixedRows(), LastNormalRow());
}

void TVudUvizidIzed::ExchangeSort(int col, int first, int last) {
  // The sort reads what was typed.
  CloseEditorsInRows(first, last);
  const int outOfOrder = OutOfOrder(*this);
  std::vector<int> order(std::max(last - first + 1, 0));
  std::iota(order.begin(), order.end(), first);
  // The areas merged over rows are found while the rows stand where they
  // were, and kept or split once they have landed, as in every reorder.
  const std::vector<RowArea> areas = SortSettings()->SingleColumn ? std::vector<RowArea>() : AreasIn(first, last);
  const SortPass pass(*this);
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int r = first; r < last; ++r) {
      if (Compare(col, r, r + 1, SortSettings()->Direction) == outOfOrder) {
        SortSwapRows(r, r + 1);
        std::swap(order[r - first], order[r + 1 - first]);
        swapped = true;
      }
    }
  }
  // Where the areas' rows land, asked before the hidden rows follow theirs.
  std::unordered_map<int, int> realAfter;
  const auto after = hiddenRows_.RealRowsAfterMove(first, order);
  for (const RowArea& area : areas)
    for (int real = area.first; real <= area.last; ++real) realAfter[real] = after(real);
  HiddenRowsFollow(first, order);
  AreasReordered(areas, [&](int real) { return realAfter.at(real); });
  CellControlsUpdate();
}

void TVudUvizidIzed::QSort() {
  if (RowCount() != sortXRef_.Count()) InitSortXRef();
  sortIndexes_.Clear();
  SortWholeGrid(
      [this] {
        if (SortsWithinGroups()) SortGroupRuns(false);
        else QuickSort(SortSettings()->Column, FixedRows(), LastNormalRow());
      },
      true);
}

void TVudUvizidIzed::QSortIndexed() {
  if (sortIndexes_.Count() == 0) throw EDurUzavError("No indexes specified for indexed sort");
  if (RowCount() != sortXRef_.Count()) InitSortXRef();
  SortWholeGrid(
      [this] {
        if (SortsWithinGroups()) SortGroupRuns(true);
        else QuickSortIndexed(FixedRows(), LastNormalRow());
      },
      false);
}

// A sort that fails (a date that does not convert) has moved no row: the
// rows move only once the order is complete.
void TVudUvizidIzed::SortWholeGrid(const std::function<void()>& sort, bool reportRow) {
  // The sort reads what was typed.
  CloseEditorsInRows(FixedRows(), LastNormalRow());
  TGridUpdate update(*this);
  const KeptColumn0 column0(*this);
  const int row = Row();
  trackedRow_ = row;
  sort();
  if (Navigation()->MoveRowOnSort) {
    SetRow(trackedRow_);
    rowUpdateMemory_ = -1;
  } else {
    SetRow(row);
    if (reportRow && OnRowUpdate) OnRowUpdate(this, row, Row());
  }
  trackedRow_ = -1;
}

// On a grouped grid each group's data rows go back into the order they
// had among themselves. A record without one entry per row (rows were
// hidden, filtered or added since it was made) no longer tells where the
// rows came from: as a click on the sort row does, the rows' order now
// becomes the order before sorting.
void TVudUvizidIzed::QUnSort() {
  TGridUpdate update(*this);
  const KeptColumn0 column0(*this);
  if (RowCount() != sortXRef_.Count()) InitSortXRef();
  if (SortsWithinGroups()) ForEachGroupRun([this](int first, int last) { UnSortRows(first, last); });
  else UnSortRows(0, RowCount() - 1);
}

void TVudUvizidIzed::UnSortRows(int first, int last) {
  std::vector<int> order(std::max(last - first + 1, 0));
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return sortXRef_.Items(a) < sortXRef_.Items(b); });
  ApplyRowOrder(first, order);
}
