#pragma once
// The rows a grid has taken out of its display, ordered by their real index
// (the index each has with every row shown), each with its texts, objects
// and height.
//
// Rows hidden many at once (a filter, contracted nodes) are kept column by
// column as the grid keeps its own, so that hiding them and showing them all
// again moves each cell once and makes no object per row. The first such
// rows stay parked in the grid's own columns (no new memory for their
// cells); they move to the store's own columns when the grid's columns
// change or more rows are hidden that way. A row's own list of texts and
// objects (its TGridItem) is made the first time it is asked for, and holds
// them from then on.
//
// Why three ways, where one would be easier to follow: each of the other
// two fails where it is used.
// - Parked in the grid's columns: a filter on a fresh grid swaps cells
//   within memory the grid already has. Columns of the store's own are
//   fresh memory, and its first touch (a page fault per page) costs more
//   than the move itself: moved there at once, the first filter of 100,000
//   and 1,000,000 rows on a cheap condition took 4.2 to 4.8 times its
//   matcher, parked 2.2 to 2.9 (the target is 3).
// - The store's own columns: the parked cells sit behind the grid's shown
//   rows in an order only the swaps that made it can undo, so they hold one
//   block alone and cannot follow columns moved, inserted or removed; rows
//   hidden a second time, or a change of columns, move them out.
// - Row by row: callers read and change a hidden row as one list of texts
//   and objects (Items); a list for every row at once would be an object
//   per row, so the lists are made for the rows asked for alone.
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "framework/grids.h"
#include "grid/duruzav_settings.h"

class THiddenRows {
 public:
  // Rows taken out together: their real indexes (ascending), heights, and
  // cells column by column in the same order. A column may be left empty
  // when every cell the rows have in it is empty. Parked rows have their
  // cells in the grid instead, the row at rows[i] in slot places[i].
  struct Block {
    std::vector<int> rows;
    std::vector<int> heights;
    TStringGrid::ColumnCells cells;
    bool parked = false;
    std::vector<int> places;
  };

  explicit THiddenRows(TStringGrid& grid) : grid_(grid) {}
  THiddenRows(const THiddenRows&) = delete;
  THiddenRows& operator=(const THiddenRows&) = delete;
  // Frees the cell objects the kept rows still hold.
  ~THiddenRows();
  // Whether a kept row holds the object.
  bool Holds(const TObject* object) const;

  int Count() const { return static_cast<int>(idx_.size()); }
  int Idx(int index) const { return idx_[index]; }
  int Height(int index) const { return heights_[index]; }
  void SetHeight(int index, int height) { heights_[index] = height; }
  // The texts and objects of the item at index, one for each column the grid
  // stored when the row was hidden. Making the list changes nothing kept.
  TStringList* Items(int index) const;
  // The object of the item at index in a column, or null; reading it makes
  // no list.
  TObject* Object(int index, int col) const;
  // The number of items with Idx below realRow.
  int CountBelow(int realRow) const;
  bool Contains(int realRow) const;
  // The Items of the item with that Idx, or null.
  TStringList* Find(int realRow) const;
  // The real index of display row displayRow: the row that has exactly
  // displayRow shown rows before it.
  int RealOfDisplay(int displayRow) const;
  // Adds an item at its place by Idx (not kept yet), for the caller to fill.
  TStringList* Insert(int realRow, int height);
  // Adds the rows of a block, none of them kept yet, in one pass. Out of
  // memory, it raises with the store and the block as they were.
  void Merge(Block& block);
  // Takes items first..last-1 out; their objects are the caller's now.
  void Erase(int first, int last);
  // Forgets every item and gives the parked cells' room back to the grid;
  // the objects the items held, each once, are the caller's now.
  std::set<TObject*> Forget();
  // Takes every item out as one block; the objects are the caller's now.
  // The block is a parked one while the grid can put the rows back by
  // undoing their park (UnparkRows); else its cells are in the block.
  Block TakeAll();
  // Moves the cells parked in the grid to the store's own columns.
  void Unpark();
  // Keeps the room of a block whose cells have moved back into the grid,
  // and hands it out for the next rows taken out: a filter switched on and
  // off again needs no new memory.
  void KeepRoom(Block block);
  Block TakeRoom() { return std::move(room_); }
  // Shifts the Idx of every item with Idx >= fromReal by delta.
  void Shift(int fromReal, int delta);
  // Renumbers after count shown rows from display row displayRow on were
  // taken out: an item loses one for each of them that lay before it.
  void RowsRemoved(int displayRow, int count);
  // Renumbers after the shown rows first.. were put in a new order (row
  // first+i is the row that was at order[i]): each item follows the shown
  // row it was hidden behind, and items hidden before every shown row stay
  // in front.
  void ShownRowsMoved(int first, const std::vector<int>& order);
  // Where ShownRowsMoved(first, order) will take the real rows, shown or
  // hidden: made before the move, the function gives a real row's index
  // after it.
  std::function<int(int)> RealRowsAfterMove(int first, const std::vector<int>& order) const;
  // The real indexes of the items, and back (as many as there are items):
  // what a change of the grid that fails halfway puts back.
  const std::vector<int>& Indexes() const { return idx_; }
  void RestoreIndexes(const std::vector<int>& indexes);

 private:
  // The items are kept as arrays rather than one record per row, so that a
  // block's indexes and heights become the store's without a copy.
  void SetIdx(int index, int idx);
  // The columns the slots are kept in, and the cell a slot has in a column,
  // wherever it is kept (null past the columns and slots kept).
  int SlotColumns() const;
  TStringGrid::Cell* SlotCell(int col, int slot) const;
  // Every item's cells are in the slots the grid parked them in.
  bool AllInParkedSlots() const;
  TStringList* Unpack(int index) const;
  // Writes the lists made from parked slots back into their slots.
  void ReturnListsToSlots();
  // Every item's cells, column by column in item order.
  TStringGrid::ColumnCells TakeCellsInRowOrder();
  void ClearSlot(int slot) const;
  // The number of columns the rows of a slot were hidden with.
  int SlotWidth(int slot) const;
  // Forgets every item and slot; the objects are no longer the store's.
  void Clear();
  // The objects the kept rows hold, each once.
  std::set<TObject*> Objects() const;
  // Calls f with each object of the kept rows, as often as cells hold it,
  // until f returns true.
  template <typename F>
  bool AnyObject(F f) const;

  TStringGrid& grid_;
  // The slots are the grid's parked cells rather than packed_.
  bool parked_ = false;
  std::vector<int> idx_;
  std::vector<int> heights_;
  // Where each item's cells are: slot s >= 0 of packed_ while the item has
  // no list of its own, else its list in items_[~s]. Items() makes lists on
  // demand: a change of form, not of content.
  mutable std::vector<int> places_;
  mutable std::vector<std::unique_ptr<TGridItem>> items_;
  // The slot each list was made from (-1 for an item added with its list).
  mutable std::vector<int> itemSlots_;
  // Packed cells by column and slot. A column may end before the last slot,
  // and a slot's cells past its width are empty.
  mutable TStringGrid::ColumnCells packed_;
  int slots_ = 0;
  // (first slot, width) of each block merged, in slot order.
  std::vector<std::pair<int, int>> widths_;
  Block room_;
};
