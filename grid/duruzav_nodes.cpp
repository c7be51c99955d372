// Nodes: rows that fold the rows of their span away and show them again,
// nested by level.
#include <algorithm>
#include <optional>
#include <utility>

#include "grid/duruzav.h"

namespace {

constexpr double kNoGroupValue = -1;

// The first node row or fixed footer row from displayRow on.
int NextNodeOrFooter(TVudUvizidIzed& grid, int displayRow) {
  const int lastNormal = grid.RowCount() - 1 - grid.Props().FixedFooters;
  int e = displayRow;
  while (e <= lastNormal && !grid.IsNode(e)) ++e;
  return e;
}

}  // namespace

// ---- The node graphic ----
// CellBoolean holds the contracted state, CellIndex the span, CellErrFrom
// the row the node was made for and CellValue the group value.

TCellGraphic* TVudUvizidIzed::NodeGraphic(int displayRow) {
  if (displayRow < 0 || displayRow >= RowCount()) return nullptr;
  TCellGraphic* g = GetCellGraphic(0, displayRow);
  return g && g->CellType == ctNode ? g : nullptr;
}

// A hidden real row has no display row: RemapRow would name the shown row
// behind it, and a node operation would act on that row.
int TVudUvizidIzed::ShownRow(int realRow) const { return IsHiddenRow(realRow) ? -1 : RemapRow(realRow); }

bool TVudUvizidIzed::IsNode(int displayRow) { return NodeGraphic(displayRow) != nullptr; }

bool TVudUvizidIzed::IsSummary(int displayRow) {
  return displayRow >= 0 && displayRow < RowCount() && GetCellType(0, displayRow) == ctSummary;
}

bool TVudUvizidIzed::GetNodeState(int displayRow) {
  const TCellGraphic* g = NodeGraphic(displayRow);
  return g && g->CellBoolean;
}

void TVudUvizidIzed::SetNodeState(int displayRow, bool contracted) {
  if (!IsNode(displayRow) || GetNodeState(displayRow) == contracted) return;
  if (contracted) ContractNode(RemapRowInv(displayRow));
  else ExpandNode(RemapRowInv(displayRow));
}

int TVudUvizidIzed::GetNodeLevel(int displayRow) {
  return IsNode(displayRow) ? GetCellProperties(0, displayRow)->NodeLevel : -1;
}

int TVudUvizidIzed::GetNodeSpan(int displayRow) {
  const TCellGraphic* g = NodeGraphic(displayRow);
  return g ? g->CellIndex : -1;
}

void TVudUvizidIzed::SetNodeSpan(int displayRow, int span) {
  if (TCellGraphic* g = NodeGraphic(displayRow)) g->CellIndex = span;
}

void TVudUvizidIzed::UpdateNodeSpan(int displayRow, int delta) {
  if (TCellGraphic* g = NodeGraphic(displayRow)) g->CellIndex += delta;
}

// A node of span 0 reaches the next node row, or the fixed footer rows,
// which no node folds away.
int TVudUvizidIzed::NodeEnd(int displayRow) {
  if (const int span = GetNodeSpan(displayRow); span >= 1) return displayRow + span;
  return NextNodeOrFooter(*this, displayRow + 1);
}

// Spans count real rows: the levels of hidden rows change in their kept
// column-0 properties.
void TVudUvizidIzed::AddNodeLevel(int realRow, int count, int delta) {
  for (int r = realRow; r < std::min(realRow + count, TotalRowCount()); ++r) {
    TCellProperties* p = nullptr;
    if (TStringList* hidden = HiddenRow(r)) {
      p = static_cast<TCellProperties*>(hidden->GetObject(0));
      if (!p) hidden->PutObject(0, p = new TCellProperties(this, 0, r));
    } else {
      p = GetCellProperties(0, RemapRow(r));
    }
    p->NodeLevel = std::max(p->NodeLevel + delta, 0);
  }
}

int TVudUvizidIzed::NodeRealSpan(int displayRow) {
  if (const int span = GetNodeSpan(displayRow); span >= 1) return span;
  const int end = NodeEnd(displayRow);
  return (end < RowCount() ? RemapRowInv(end) : TotalRowCount()) - RemapRowInv(displayRow);
}

int TVudUvizidIzed::NodeIndent(int row) {
  if (nodeCount_ == 0 || row < 0 || !HasCellProperties(0, row)) return 0;
  return PropsAt(0, row)->NodeLevel * CellNode()->NodeIndent();
}

// ---- Adding and removing ----

void TVudUvizidIzed::AddNode(int row, int span) {
  const int d = ShownRow(row);
  if (d < 0 || d >= RowCount()) return;
  TCellGraphic* g = CreateCellGraphic(0, d);
  g->CellType = ctNode;
  g->CellBoolean = false;
  g->CellIndex = span;
  g->CellErrFrom = d;
  g->CellValue = kNoGroupValue;
  g->CellHAlign = static_cast<TCellHAlign>(2);
  g->CellVAlign = static_cast<TCellVAlign>(3);
  AddNodeLevel(row, NodeRealSpan(d), 1);
  if (nodeCount_++ == 0) InvalidateCol(0);
  // The current cell leaves the node glyphs: stored column 0, when shown.
  if (RemapCol(Col()) == 0) SetCol(1);
}

void TVudUvizidIzed::AddSummary(int row) {
  const int d = ShownRow(row);
  if (d < 0 || d >= RowCount()) return;
  CreateCellGraphic(0, d)->CellType = ctSummary;
}

void TVudUvizidIzed::RemoveNode(int row) {
  const int d = ShownRow(row);
  if (!IsNode(d)) return;
  ExpandNode(row);
  AddNodeLevel(row, NodeRealSpan(d), -1);
  RemoveCellGraphic(0, d, ctNode);
  nodeCount_ = std::max(nodeCount_ - 1, 0);
}

// Every node is expanded first, so that display and real rows agree while
// the nodes are taken away; nested nodes go too.
void TVudUvizidIzed::RemoveAllNodes() {
  ExpandAll();
  for (int r = 0; r < RowCount();) {
    if (!IsNode(r)) {
      ++r;
      continue;
    }
    const int end = NodeEnd(r);
    for (int s = r; s < end; ++s) GetCellProperties(0, s)->NodeLevel = 0;
    RemoveCellGraphic(0, r, ctNode);
    nodeCount_ = std::max(nodeCount_ - 1, 0);
    ++r;
  }
}

// A node whose row is removed is a node no more. A folded one opens first:
// its rows stay, under the level around it, rather than lie hidden with no
// node left to show them. Other groups stay as they are, ExpandOne or not.
std::vector<int> TVudUvizidIzed::EndRemovedNodes(std::vector<int> displayRows) {
  std::vector<int> nodes;  // real rows
  for (int d : displayRows)
    if (IsNode(d)) nodes.push_back(RemapRowInv(d));
  if (nodes.empty()) return displayRows;
  for (int& d : displayRows) d = RemapRowInv(d);
  const bool expandOne = std::exchange(CellNode()->ExpandOne, false);
  try {
    for (int real : nodes) RemoveNode(real);
  } catch (...) {
    CellNode()->ExpandOne = expandOne;
    throw;
  }
  CellNode()->ExpandOne = expandOne;
  for (int& d : displayRows) d = RemapRow(d);
  return displayRows;
}

// ---- Expanding and contracting ----

void TVudUvizidIzed::ExpandNode(int row) {
  if (IsHiddenRow(row)) return;
  if (CellNode()->ExpandOne) {
    // The nodes that hold the row stay open: folding one would hide the
    // node being expanded.
    const auto holdsRow = [&](int r) { return RemapRowInv(r) <= row && RemapRowInv(r) + NodeRealSpan(r) > row; };
    const int last = RowCount() - 1;
    for (int r = FixedRows(); r <= last && r < RowCount(); ++r)
      if (IsNode(r) && !GetNodeState(r) && !holdsRow(r)) ContractNode(RemapRowInv(r));
  }
  const int d = ShownRow(row);
  TCellGraphic* g = NodeGraphic(d);
  if (!g || !g->CellBoolean) return;
  g->CellBoolean = false;
  const int e = g->CellIndex == 0 ? NextNodeOrFooter(*this, d + 1) : d + 1;
  const int current = Row(), top = TopRow();
  // Row selection is off while the rows come back; the selected row is put
  // back where it was. Any other selection is left as it stands.
  const bool rowSelect = Options() & goRowSelect;
  if (rowSelect) SetOptions(Options() & ~TGridOptions{goRowSelect});
  // Cell controls are placed while the rows come back, which needs painting.
  std::optional<TGridUpdate> update;
  if (CellControlCount() == 0) update.emplace(*this);
  // The rows hidden between the node and the next shown row come back.
  const int last = e < RowCount() ? RemapRowInv(e) - 1 : TotalRowCount() - 1;
  try {
    UnHideRows(RemapRowInv(d) + 1, last);
  } catch (...) {
    if (rowSelect) SetOptions(Options() | goRowSelect);
    throw;
  }
  if (rowSelect) {
    SetOptions(Options() | goRowSelect);
    SetRow(current);
    SetTopRow(top);
  }
  InvalidateRow(d);
  update.reset();
  CalcFooter(-1);
}

void TVudUvizidIzed::ContractNode(int row) {
  HideEditor();
  const int d = ShownRow(row);
  TCellGraphic* g = NodeGraphic(d);
  if (!g || g->CellBoolean) return;
  g->CellBoolean = true;
  const int last = row + NodeRealSpan(d) - 1;
  // Nested contracted nodes are marked expanded: the whole subtree is hidden
  // as one run and comes back expanded.
  for (int r = d + 1; r < RowCount() && RemapRowInv(r) <= last; ++r)
    if (TCellGraphic* nested = NodeGraphic(r)) nested->CellBoolean = false;
  if (last > row) HideRows(row + 1, last);
  InvalidateRow(d);
  CalcFooter(-1);
}

// A node's rows come back right behind it, among the rows that are dropped
// too; nested nodes it folded come back open. ExpandOne would fold kept
// groups meanwhile.
void TVudUvizidIzed::OpenFoldedNodesFrom(int first) {
  if (NumHiddenRows() == 0) return;
  const bool expandOne = std::exchange(CellNode()->ExpandOne, false);
  try {
    for (int d = std::max(first, FixedRows()); d < RowCount(); ++d)
      if (GetNodeState(d)) ExpandNode(RemapRowInv(d));
  } catch (...) {
    CellNode()->ExpandOne = expandOne;
    throw;
  }
  CellNode()->ExpandOne = expandOne;
}

void TVudUvizidIzed::ExpandAll() {
  UnHideRowList();
  for (int r = FixedRows(); r < RowCount(); ++r)
    if (TCellGraphic* g = NodeGraphic(r)) g->CellBoolean = false;
  CalcFooter(-1);
}

void TVudUvizidIzed::ContractAll() {
  TGridUpdate update(*this);
  ExpandAll();
  TIntList rows(0, 0);
  for (int r = FixedRows(); r < RowCount();) {
    TCellGraphic* g = NodeGraphic(r);
    if (!g) {
      ++r;
      continue;
    }
    g->CellBoolean = true;
    const int end = std::min(NodeEnd(r), RowCount());
    for (int s = r + 1; s < end; ++s) rows.Insert(rows.Count(), s);
    r = std::max(end, r + 1);
  }
  HideRowList(rows);
  CalcFooter(-1);
}

// ---- Structure ----

// A span counts real rows: the rows of a contracted node lie hidden, and
// the shown rows behind it are outside it. A node of span 0 holds the rows
// up to the next node.
int TVudUvizidIzed::GetParentRow(int displayRow) {
  if (nodeCount_ == 0) return -1;
  const bool node = IsNode(displayRow);
  const int level = node ? GetNodeLevel(displayRow) : 65535;
  const int real = RemapRowInv(displayRow);
  for (int r = displayRow; r >= FixedRows(); --r)
    if (IsNode(r) && GetNodeLevel(r) < level && RemapRowInv(r) + NodeRealSpan(r) > real) return r;
  return node ? displayRow : -1;
}

bool TVudUvizidIzed::InNodeGlyph(int col, int displayRow, int x) {
  return col >= 0 && RemapCol(col) == 0 && IsNode(displayRow) && InNodeRect(displayRow, x);
}

bool TVudUvizidIzed::InNodeRect(int displayRow, int x) {
  const int level = GetNodeLevel(displayRow), indent = CellNode()->NodeIndent();
  if (!UseRightToLeftAlignment()) return (level - 1) * indent < x && x < level * indent;
  // The band counts from the right edge of the cells, left of which the
  // client ends (the vertical bar stays outside it).
  const int right = ClientWidth();
  return right - 2 - level * indent <= x && x < right - (level - 1) * indent;
}

int TVudUvizidIzed::GetNodeSpanType(int displayRow) {
  if (IsNode(displayRow)) return 0;
  const int next = displayRow + 1;
  if (displayRow >= LastNormalRow() || !HasCellProperties(0, next)) return 1;
  // A row without cell properties lies outside every node: its level is 0.
  const TCellProperties* own = PropsAt(0, displayRow);
  return PropsAt(0, next)->NodeLevel >= (own ? own->NodeLevel : 0) ? 2 : 1;
}

// ---- Rows inside node groups ----
// Hidden rows are renumbered by the real index of the row that comes or
// goes, so that they keep meaning the same rows.

void TVudUvizidIzed::InsertNormalRow(int row) { InsertRows(RemapRow(row), 1); }

void TVudUvizidIzed::RemoveNormalRow(int row) {
  const int d = ShownRow(row);
  if (d < 0 || d >= RowCount()) return;
  // The rows a folded node shows again come in behind it.
  EndRemovedNodes({d});
  IRemoveRows(d, 1, true);
}

// A folded row comes into view first, so that the row goes into its own
// group: the insert opens the row's parents anyway.
bool TVudUvizidIzed::UnfoldRow(int realRow) {
  while (IsHiddenRow(realRow)) {
    int node = RemapRow(realRow) - 1;
    while (node >= FixedRows() && !(GetNodeState(node) && RemapRowInv(node) + NodeRealSpan(node) > realRow)) --node;
    if (node < FixedRows()) return false;
    ExpandNode(RemapRowInv(node));
  }
  return true;
}

void TVudUvizidIzed::InsertChildRow(int row, int offset) {
  if (!UnfoldRow(row)) return;
  const int d = RemapRow(row);
  // A row inserted in a node's place goes in before it, under the node's
  // parent (a node without a parent of a lower level is its own parent
  // row); a row inserted behind it is its first row.
  const int parent = GetParentRow(d);
  int p = parent;
  if (IsNode(d)) p = offset >= 1 ? d : (parent == d ? -1 : parent);
  int level = 1;
  // A node of span 0 reaches the next node whatever rows come, and keeps
  // its span.
  const auto grow = [this](int node) {
    if (GetNodeSpan(node) >= 1) UpdateNodeSpan(node, 1);
    ExpandNode(RemapRowInv(node));
  };
  if (p != -1) {
    grow(p);
    level = GetNodeLevel(p);
  }
  for (int l = level, q = p; l > 1 && q >= FixedRows();) {
    q = GetParentRow(q);
    // A node without a parent of a lower level is its own parent row.
    if (q == -1 || GetNodeLevel(q) >= l) break;
    grow(q);
    l = GetNodeLevel(q);
  }
  const int at = RemapRow(row) + offset;
  InsertRows(at, 1);
  if (p != -1) GetCellProperties(0, at)->NodeLevel = level;
}

void TVudUvizidIzed::RemoveChildRow(int row) {
  int d = ShownRow(row);
  if (d < 0 || d >= RowCount()) return;
  const auto shrink = [this](int node) {
    if (GetNodeSpan(node) > 1) UpdateNodeSpan(node, -1);
    ExpandNode(RemapRowInv(node));
  };
  // A node without a parent of a lower level is its own parent row: its
  // row goes with the node, whose rows all go one level up.
  if (int p = GetParentRow(d); p != -1 && p != d) {
    const int level = GetNodeLevel(p);
    shrink(p);
    while (GetNodeLevel(p) >= 2) {
      // A node without a parent of a lower level is its own parent row.
      const int up = GetParentRow(p);
      if (up == -1 || up == p || GetNodeLevel(up) >= level) break;
      shrink(p = up);
    }
  }
  d = RemapRow(row);
  RemoveRowsInternal(d, 1);
}

// ---- Sorting inside node groups ----

void TVudUvizidIzed::QSortGroup() { QSortGroupInt(false); }
void TVudUvizidIzed::QSortGroupIndexed() { QSortGroupInt(true); }

void TVudUvizidIzed::QSortGroupInt(bool indexed) {
  if (RowCount() != sortXRef_.Count()) InitSortXRef();
  SortWholeGrid([this, indexed] { SortGroupRuns(indexed); }, false);
}

void TVudUvizidIzed::SortGroupRuns(bool indexed) {
  ForEachGroupRun([this, indexed](int first, int last) {
    if (indexed) QuickSortIndexed(first, last);
    else QuickSort(SortSettings()->Column, first, last);
  });
}

// The runs are the data rows of each shown group, between its node rows
// and summary rows: the rows of a nested group stay inside it, and node and
// summary rows stay where they are.
void TVudUvizidIzed::ForEachGroupRun(const std::function<void(int, int)>& sortRun) {
  for (int r = FixedRows(); r <= LastNormalRow();) {
    const int parent = IsNode(r) || IsSummary(r) ? -1 : GetParentRow(r);
    if (parent == -1) {
      ++r;
      continue;
    }
    // The span counts real rows, the folded rows of a group inside too.
    const int pastGroup = RemapRow(RemapRowInv(parent) + NodeRealSpan(parent));
    const int groupEnd = std::min(pastGroup - 1, LastNormalRow());
    int last = r;
    while (last < groupEnd && !IsNode(last + 1) && !IsSummary(last + 1)) ++last;
    if (last > r) sortRun(r, last);
    r = last + 1;
  }
}
