// Grouping: rows with equal values in a column go under a header row that
// is a node, with optional summary rows, and the column leaves the grid.
#include <algorithm>
#include <exception>
#include <utility>

#include "grid/duruzav.h"

void TVudUvizidIzed::SetGroupColumn(int col) {
  if (col == -1) UnGroup();
  else if (col > 0) Group(col);
}

// After the group column left, the header text stands in column 1; a
// sub-group header's in the column behind its sub-group column. A merged
// header reaches the last stored column, which shows last while a column
// before it is hidden.
void TVudUvizidIzed::StyleGroupRow(int row, bool header, int textCol) {
  const TGrouping& g = *Grouping();
  const bool merge = header ? g.MergeHeader : g.MergeSummary;
  const TColor color = header ? g.HeaderColor : g.SummaryColor;
  const TColor colorTo = header ? g.HeaderColorTo : g.SummaryColorTo;
  const TColor text = header ? g.HeaderTextColor : g.SummaryTextColor;
  if (merge) {
    MergeCells(textCol, row, TotalColCount() - textCol, 1);
    if (color != clNone) SetColors(textCol, row, color);
    if (colorTo != clNone) SetColorsTo(textCol, row, colorTo);
    if (text != clNone) SetFontColors(textCol, row, text);
    return;
  }
  if (color != clNone) SetRowColor(row, color);
  if (colorTo != clNone) SetRowColorTo(row, colorTo);
  if (text != clNone) SetRowFontColor(row, text);
}

// The grid's own node and summary rows are grouped as data rows: left
// marked, UnGroup would take each for a row of the grouping and remove it
// with its cells.
void TVudUvizidIzed::DropNodeAndSummaryMarks() {
  bool marked = false;
  for (int r = 0; r < RowCount() && !marked; ++r) marked = IsNode(r) || IsSummary(r);
  if (!marked) return;
  RemoveAllNodes();
  for (int r = 0; r < RowCount(); ++r)
    if (IsSummary(r)) RemoveCellGraphic(0, r, ctSummary);
}

// A header row's node keeps the value its rows had: a group figure
// written into the header's text cell (GroupSum of that column without
// summary rows) must not become their value when the column comes back.
AnsiString TVudUvizidIzed::GroupValue(int headerRow, int textCol) {
  const AnsiString& kept = NodeGraphic(headerRow)->CellText;
  return kept.empty() ? GetGridCell(textCol, headerRow) : kept;
}

template <class Change>
void TVudUvizidIzed::ChangeGroupingOrUndo(Change&& change) {
  const int groupColumn = groupColumn_, groupColumnWidth = groupColumnWidth_, nodeCount = nodeCount_;
  const int hiddenColCount = hiddenColCount_, sortColumn = SortSettings()->Column;
  const AnsiString headerText = groupHeaderText_, footerText = groupFooterText_;
  const std::vector<int> subGroupColumns = subGroupColumns_;
  const auto columnVisible = columnVisible_;
  const auto hiddenColWidths = hiddenColWidths_;
  const TSortIndexList sortIndexes = sortIndexes_;
  // Node spans and levels are kept in the rows' objects, which the change
  // alters in place: they are put back by hand.
  struct NodeMarks {
    TCellGraphic* node;
    int span;
    TCellProperties* props;
    int level;
  };
  std::vector<NodeMarks> marks;
  for (int r = 0; r < RowCount(); ++r) {
    TCellGraphic* node = NodeGraphic(r);
    TCellProperties* props = HasCellProperties(0, r) ? GetCellProperties(0, r) : nullptr;
    if (node || props) marks.push_back({node, node ? node->CellIndex : 0, props, props ? props->NodeLevel : 0});
  }
  std::exception_ptr failure;
  {
    TStringGrid::TUndo cells(*this);
    try {
      change();
      cells.Commit();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!failure) return;
  for (const NodeMarks& m : marks) {
    if (m.node) m.node->CellIndex = m.span;
    if (m.props) m.props->NodeLevel = m.level;
  }
  groupColumn_ = groupColumn;
  groupColumnWidth_ = groupColumnWidth;
  nodeCount_ = nodeCount;
  groupHeaderText_ = headerText;
  groupFooterText_ = footerText;
  subGroupColumns_ = subGroupColumns;
  columnVisible_ = columnVisible;
  hiddenColWidths_ = hiddenColWidths;
  sortIndexes_ = sortIndexes;
  SortSettings()->Column = sortColumn;
  // The cells are back as they were stored: only the count kept behind the
  // shown columns follows.
  if (hiddenColCount_ != hiddenColCount) {
    hiddenColCount_ = hiddenColCount;
    SetReservedCols(hiddenColCount_);
  }
  std::rethrow_exception(failure);
}

// The rows are laid out in one pass: new header (and summary) rows are
// added at the end and every row is moved once to its place. The column is
// a stored one: with columns hidden, the last ones lie past ColCount.
void TVudUvizidIzed::Group(int col) {
  if (col < std::max(FixedCols(), 1) || col >= TotalColCount()) return;
  // Header rows come in above every row, which the groups take from what
  // was typed.
  CloseEditorsFromRow(FixedRows());
  TGridUpdate update(*this);
  if (groupColumn_ > 0) UnGroup();
  // Hidden rows are grouped with the others: left hidden, each would come
  // back inside whatever group took its place, and take that group's value.
  // The filter whose rows come back is off: switched on, it filters the
  // grouped rows.
  if (NumHiddenRows() > 0) {
    ExpandAll();
    Props().FilterActive = false;
  }
  DropNodeAndSummaryMarks();
  ChangeGroupingOrUndo([&] { GroupShownRows(col); });
}

void TVudUvizidIzed::GroupShownRows(int col) {
  groupColumnWidth_ = GetAllColWidths(col);
  groupHeaderText_ = FixedRows() > 0 ? GetGridCell(col, 0) : AnsiString();
  groupFooterText_ = Props().FixedFooters > 0 ? GetGridCell(col, RowCount() - 1) : AnsiString();
  // Sorted while still ungrouped: over the whole grid, not inside groups.
  if (SortSettings()->AutoSortForGrouping) {
    SortSettings()->Column = col;
    QSort();
  }
  groupColumn_ = col;
  struct Run {
    int first, count;
    AnsiString value;
  };
  std::vector<Run> runs;
  for (int r = FixedRows(); r <= LastNormalRow(); ++r) {
    const AnsiString& v = CellText(col, r);
    if (runs.empty() || v != runs.back().value) runs.push_back({r, 0, v});
    ++runs.back().count;
  }
  RemoveCols(col, 1);
  if (runs.empty()) return;
  const bool summary = Grouping()->Summary;
  const int extra = static_cast<int>(runs.size()) * (summary ? 2 : 1);
  const int added = LastNormalRow() + 1;
  // The new rows come in above the footer rows: a cell merged over both
  // would be left covering the footer from a row it no longer spans.
  SplitAreasReaching(added);
  InsertRowsAt(added, extra);
  std::vector<int> order;
  order.reserve(RowCount() - FixedRows());
  int next = added;
  for (const Run& run : runs) {
    order.push_back(next++);
    for (int i = 0; i < run.count; ++i) order.push_back(run.first + i);
    if (summary) order.push_back(next++);
  }
  for (int r = added + extra; r < RowCount(); ++r) order.push_back(r);
  // Every row is shown here: the registered undo changes follow the footer
  // rows pushed down and then each data row into its group.
  if (UndoRedo()) UndoRedo()->RowsMoved([&](int, int row) { return row >= added ? row + extra : row; });
  // An area merged over rows that a header row comes into is split.
  const auto layAreas = AreasThroughReorder(FixedRows(), order);
  ShownRowsReordered(FixedRows(), order);
  PermuteRows(FixedRows(), order);
  layAreas();
  int h = FixedRows();
  for (const Run& run : runs) {
    SetGridCell(1, h, run.value);
    AddNode(RemapRowInv(h), run.count + 1);
    NodeGraphic(h)->CellText = run.value;
    StyleGroupRow(h, true);
    h += run.count + 1;
    if (summary) {
      AddSummary(RemapRowInv(h));
      StyleGroupRow(h, false);
      ++h;
    }
  }
  SetRow(FixedRows());
  CellsChanged(TRect{0, FixedRows(), ColCount() - 1, RowCount() - 1});
}

void TVudUvizidIzed::UnGroup() {
  if (groupColumn_ <= 0) return;
  TGridUpdate update(*this);
  ExpandAll();
  ChangeGroupingOrUndo([&] { UnGroupShownRows(); });
}

void TVudUvizidIzed::UnGroupShownRows() {
  while (!subGroupColumns_.empty()) SubUnGroup(subGroupColumns_.back());
  const int col = groupColumn_;
  InsertCols(col, 1);
  SetAllColWidths(col, groupColumnWidth_);
  if (FixedRows() > 0) SetGridCell(col, 0, groupHeaderText_);
  if (Props().FixedFooters > 0) SetGridCell(col, RowCount() - 1, groupFooterText_);
  const int textCol = col == 1 ? 2 : 1;
  std::vector<int> leaving;
  AnsiString header;
  for (int r = FixedRows(); r <= LastNormalRow(); ++r) {
    if (IsNode(r)) {
      header = GroupValue(r, textCol);
      leaving.push_back(r);
    } else if (IsSummary(r)) {
      leaving.push_back(r);
    } else {
      SetGridCell(col, r, header);
      if (HasCellProperties(0, r)) GetCellProperties(0, r)->NodeLevel = 0;
    }
  }
  for (int r : leaving) SplitRowCells(r);
  // The groups are open and their rows at the top level already: the group
  // rows go as plain rows, and only leave the node count once they are gone.
  const auto groups = std::count_if(leaving.begin(), leaving.end(), [&](int r) { return IsNode(r); });
  EraseRowSet(leaving);
  nodeCount_ = std::max(nodeCount_ - static_cast<int>(groups), 0);
  groupColumn_ = -1;
}

// Every run of equal values among the data rows between two node or
// summary rows gets a header row inside the groups around it, so that each
// SubGroup adds a level. With summaries, one summary row follows the rows,
// outside every group. Runs are handled from the last to the first, so that
// inserted rows move no row still to be handled.
void TVudUvizidIzed::SubGroup(int col) {
  if (col < std::max(FixedCols(), 1) || col + 1 >= TotalColCount()) return;
  // The runs are made of what was typed, and of what the validation of it
  // wrote.
  CloseEditorsFromRow(FixedRows());
  const TGridUpdate update(*this);
  ExpandAll();
  ChangeGroupingOrUndo([&] { SubGroupShownRows(col); });
}

void TVudUvizidIzed::SubGroupShownRows(int col) {
  std::vector<std::pair<int, int>> runs;  // first row and length
  for (int r = FixedRows(); r <= LastNormalRow(); ++r) {
    if (IsNode(r) || IsSummary(r)) continue;
    const bool continues = !runs.empty() && runs.back().first + runs.back().second == r &&
                           GetGridCell(col, r) == GetGridCell(col, runs.back().first);
    if (!continues) runs.emplace_back(r, 0);
    ++runs.back().second;
  }
  if (runs.empty()) return;
  subGroupColumns_.push_back(col);
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const AnsiString value = GetGridCell(col, run->first);
    // A header row coming between rows merged into one cell would be
    // covered by it; so would the summary row below.
    SplitAreasReaching(run->first);
    InsertChildRow(RemapRowInv(run->first), 0);
    const int header = run->first;
    SetGridCell(col + 1, header, value);
    for (int r = header + 1; r <= header + run->second; ++r) SetGridCell(col, r, AnsiString());
    AddNode(RemapRowInv(header), run->second + 1);
    NodeGraphic(header)->CellValue = col;
    NodeGraphic(header)->CellText = value;
    StyleGroupRow(header, true, col + 1);
  }
  if (Grouping()->Summary) {
    const int summary = LastNormalRow() + 1;
    SplitAreasReaching(summary);
    InsertRows(summary, 1);
    AddSummary(RemapRowInv(summary));
    GetCellGraphic(0, summary)->CellValue = col;
    StyleGroupRow(summary, false, col + 1);
  }
  SetRow(FixedRows());
}

// The rows of a removed header's span get its value back, rows of the
// levels inside it included.
void TVudUvizidIzed::SubUnGroup(int col) {
  TGridUpdate update(*this);
  ExpandAll();
  AnsiString header;
  int headerRows = 0;  // rows still to get the header's value
  for (int r = FixedRows(); r <= LastNormalRow();) {
    TCellGraphic* node = NodeGraphic(r);
    if (node && node->CellValue == col) {
      header = GroupValue(r, col + 1);
      headerRows = GetNodeSpan(r) - 1;
      RemoveNode(RemapRowInv(r));
      SplitRowCells(r);
      RemoveChildRow(RemapRowInv(r));
      continue;
    }
    if (IsSummary(r) && GetCellGraphic(0, r)->CellValue == col) {
      SplitRowCells(r);
      RemoveChildRow(RemapRowInv(r));
      continue;
    }
    if (headerRows > 0) {
      if (!node && !IsSummary(r)) SetGridCell(col, r, header);
      --headerRows;
    }
    ++r;
  }
  std::erase(subGroupColumns_, col);
}

// Sub-groups get their figures as the groups do. A group's figures are
// of its data rows alone, never of the header and summary rows of the
// sub-groups inside it; a figure goes into a summary row only where there
// is one below the group, never into the data row that follows it.
// Spans count real rows: contracted groups are opened for the figures and
// closed again, so that each group counts its own rows and writes its own
// summary row.
void TVudUvizidIzed::GroupCalc(int col, int kind) {
  // The figures count what was typed.
  CloseEditorsFromRow(FixedRows());
  const TGridUpdate update(*this);
  std::vector<int> contracted;
  for (int r = FixedRows(); r < RowCount(); ++r)
    if (GetNodeState(r)) contracted.push_back(RemapRowInv(r));
  const bool expandOne = std::exchange(CellNode()->ExpandOne, false);
  // Also when a figure raises, the groups are left as the user had them.
  const auto closeAgain = [&] {
    for (int real : contracted) ContractNode(real);
    CellNode()->ExpandOne = expandOne;
  };
  try {
    for (int real : contracted) ExpandNode(real);
    WriteGroupFigures(col, kind);
  } catch (...) {
    closeAgain();
    throw;
  }
  closeAgain();
}

void TVudUvizidIzed::WriteGroupFigures(int col, int kind) {
  for (int r = FixedRows(); r < RowCount(); ++r) {
    const int span = GetNodeSpan(r);
    if (span < 1) continue;
    // The span counts real rows: rows a filter hid inside the group end it
    // earlier on screen.
    const int past = RemapRow(RemapRowInv(r) + span);
    const int last = past - 1;
    // A summary row is the node's when it lies right below it at the level
    // around it; a group's own summary is not one of its sub-groups'.
    const bool ownSummary =
        Grouping()->Summary && IsSummary(past) && PropsAt(0, past)->NodeLevel == GetNodeLevel(r) - 1;
    const int target = ownSummary ? past : r;
    int first = -1, dataRows = 0;
    for (int d = r + 1; d <= last; ++d) {
      if (IsNode(d) || IsSummary(d)) continue;
      if (first < 0) first = d;
      ++dataRows;
    }
    double value = dataRows;
    if (dataRows == 0) value = 0;
    else if (kind == 1) value = ColumnSum(col, first, last);
    else if (kind == 2) value = ColumnSum(col, first, last) / dataRows;
    else if (kind == 3) value = ColumnMin(col, first, last);
    else if (kind == 4) value = ColumnMax(col, first, last);
    SetFloats(col, target, value);
  }
}
