#pragma once
// What the grid's delimited and XML files share: the whole file read into
// memory, a buffered writer, the percentage reported through OnFileProgress
// and the bound on how much a file may grow the grid.
#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/grids.h"
#include "framework/sysutils.h"
#include "grid/basegrid.h"
#include "grid/vazeri.h"

namespace platform {
class FileReplacement;
}
class TVudUvizidIzed;

// The file's bytes for a load, read to its end however its size changes
// meanwhile. A file that cannot be opened or read (a folder, pipe or device
// among them) raises EDurUzavError "Cannot open file " + name and the
// cause in brackets, in every format alike.
std::string ReadFileForLoad(const AnsiString& fileName);
// Whether the file is known not to be there; one that cannot be looked at
// is left to ReadFileForLoad, which names the cause.
bool FileNotThere(const AnsiString& fileName);

// Collects the text and writes it in large blocks to a new file beside the
// file, which Close flushes to disk and renames over the file: a save that
// fails, or never reaches Close, leaves the old file byte for byte.
// Appending, the new file starts with the old one's bytes. A file that
// cannot be made raises EDurUzavError with the format's words for it
// (cannotCreate, "Cannot Create file " by default), the file's name and the
// cause in brackets; a failed write, flush or rename raises "Cannot write
// file " + name, and the cause, in every format alike.
class TBufferedFileWriter {
 public:
  TBufferedFileWriter(const AnsiString& fileName, bool append, const AnsiString& cannotCreate = "Cannot Create file ");
  ~TBufferedFileWriter();
  TBufferedFileWriter(const TBufferedFileWriter&) = delete;
  TBufferedFileWriter& operator=(const TBufferedFileWriter&) = delete;

  void Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBlock) Flush();
  }
  void Put(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kBlock) Flush();
  }
  // Writes what is left and puts the file in place.
  void Close();

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  void Flush();
  [[noreturn]] void WriteFailed() const;
  AnsiString fileName_;
  std::unique_ptr<platform::FileReplacement> file_;
  std::string buffer_;
};

// A percentage for OnFileProgress: done of total rounded to the nearest
// integer (ties to even), kept within 0..100, fired only when it changed.
class TFileProgress {
 public:
  explicit TFileProgress(TVudUvizidIzed& grid);
  void Report(double done, double total);

 private:
  TVudUvizidIzed& grid_;
  int last_ = -1;
};

// Whether the grid may grow to cols x rows cells: both counts are grid
// indexes and the cells it adds take at most half of the memory the process
// may still use: the system's available memory, or less under the
// process's address-space or data limit or its cgroup's memory limit.
// textBytes: what the texts to be stored take besides. The grid's cells are dense, so a count read from
// foreign data is a memory request, checked here before the grid grows.
bool GridCellsFit(const TVudUvizidIzed& grid, long long cols, long long rows, long long textBytes = 0);

// "Cannot load more cells than the grid can hold from file " + name.
AnsiString FileGrowthRefusal(const AnsiString& fileName);

// Whether giving the grid cols x rows cells fits (above) and adds no more
// than input of `bytes` may bring: a few bytes of separators, tags or a
// size line could otherwise ask for a grid of billions of cells.
bool GridGrowthFits(const TVudUvizidIzed& grid, long long cols, long long rows, std::size_t bytes);

// Raises EDurUzavError FileGrowthRefusal(name) when the growth does not fit
// (GridGrowthFits) a file of fileBytes.
void CheckGridGrowth(const TVudUvizidIzed& grid, long long cols, long long rows, std::size_t fileBytes,
                     const AnsiString& fileName);

// Runs a load that is undone when it fails halfway: the grid's cells,
// counts and sizes go back to what they were, whatever the load raised.
// What follows the load (CellsChanged, CellsLoaded) comes after, once it is
// kept. Each load raises running out of memory, here or before, as its
// refusal (FileGrowthRefusal).
// A load that replaces the grid's cells (replacesCells) forgets the
// registered undo changes once it is kept: undoing one would write an old
// text over the loaded data. It forgets the hidden rows too, which belong
// to the data replaced: the grid then holds the file's rows alone. A failed
// load gives the list and the hidden rows back as they were, and the row
// marks and cell controls that rows a smaller row count dropped took along.
class TLoadUndo {
 public:
  TLoadUndo(TVudUvizidIzed& grid, bool replacesCells);
  ~TLoadUndo();
  TLoadUndo(const TLoadUndo&) = delete;
  TLoadUndo& operator=(const TLoadUndo&) = delete;
  void Commit();

 private:
  TVudUvizidIzed& grid_;
  // Put back before the marks and controls, whose places are its cells.
  std::optional<TStringGrid::TUndo> cells_;
  // The widths the hidden columns get back when shown, which a file's
  // width lines may set.
  std::vector<int> hiddenColWidths_;
  // The hidden rows' real indexes, which a smaller row count renumbers.
  std::vector<int> hiddenRows_;
  std::vector<char> rowMarks_;
  TControlList::TCopy cellControls_;
  TDurUzavUndoRedo* undoRedo_;
  TDurUzavUndoRedo::TState undoState_;
  bool replacesCells_;
  bool committed_ = false;
  bool outerLoadRunning_;
};

template <class Load>
void LoadOrUndo(TVudUvizidIzed& grid, Load&& load, bool replacesCells = true) {
  TLoadUndo undo(grid, replacesCells);
  load();
  undo.Commit();
}

// Files written with ExportHiddenColumns hold every stored column at its
// own index, hidden ones included; the others the columns as shown. A grid
// that reads such a file (storedColumns) puts the file's column c in stored
// column c, so that columns it still hides get their own cells back; as
// shown it puts it in the column shown at c, past hidden ones.
int StoredColumnOfFile(const TVudUvizidIzed& grid, int fileCol, bool storedColumns);
// The shown column count that gives each of a file's fileCols columns its
// column: a file of stored columns counts the hidden ones below it too.
long long ShownColumnsForFile(const TVudUvizidIzed& grid, long long fileCols, bool storedColumns);

// The shown fixed right columns and footer rows that lie after the saved
// area while ExportFixedCells is off: a file saved so does not hold them.
// A load keeps them after its cells: the grid gets Cols() and Rows() more
// than its cells need, and MoveToEnd, once the grid has its new counts,
// puts their cells (texts and properties as they were when the trail was
// taken: colours, graphics, controls, merges) in its last columns and rows,
// gives those their widths and heights, and empties the places they left
// and the places they take. No loaded
// cell then lands in a fixed column or footer row, and no total is cut off
// or left among the data. Settle, once the load is kept, tells the moved
// properties and controls their new cells and splits the merged areas whose
// cells the move parted.
class TLoadTrail {
 public:
  // withRows false: the footer rows stay where they are (a load that
  // adds rows after the grid's own).
  explicit TLoadTrail(const TVudUvizidIzed& grid, bool withRows = true);
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  // A load that first cuts the grid down to keptCols x keptRows (besides
  // the trail) keeps the trail's cells beside those only. The registered
  // undo changes of the fixed right columns follow them; those of the
  // cells their texts now cover are gone.
  void MoveToEnd(TVudUvizidIzed& grid, int keptCols = INT_MAX, int keptRows = INT_MAX);
  void Settle(TVudUvizidIzed& grid) const;

 private:
  struct Cell {
    int col;  // shown column and row before the load
    int row;
    AnsiString text;
    TObject* properties;  // the cell's object, its properties
  };
  int cols_ = 0;
  int rows_ = 0;
  int oldCols_ = 0;
  int oldRows_ = 0;
  std::vector<int> storedCols_;  // of the fixed right columns before the load
  std::vector<int> widths_;  // of the fixed right columns
  std::vector<int> heights_;  // of the footer rows
  std::vector<Cell> cells_;
  // Where MoveToEnd put each cell's properties, shown column and row.
  std::vector<std::pair<TObject*, TPoint>> placed_;
  bool moved_ = false;
};

// Gives the grid cols x rows cells for a load. It grows before it cuts, so
// that when memory runs out (std::bad_alloc) the grid goes back to its
// counts with its cells untouched, and raises EDurUzavError with the
// refusal text.
void ResizeForLoad(TVudUvizidIzed& grid, int cols, int rows, const AnsiString& refusal);
