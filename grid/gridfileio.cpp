#include "grid/gridfileio.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "framework/streams.h"
#include "platform/textfile.h"
#include "grid/duruzav.h"

namespace {

[[noreturn]] void CannotOpen(const AnsiString& fileName, const std::string& cause) {
  throw EDurUzavError("Cannot open file " + fileName + " (" + cause + ")");
}

}  // namespace

bool FileNotThere(const AnsiString& fileName) {
  std::error_code unreadable;
  return !std::filesystem::exists(std::filesystem::path(fileName), unreadable) && !unreadable;
}

std::string ReadFileForLoad(const AnsiString& fileName) {
  int fd = -1;
  switch (platform::OpenRegularFile(fileName, &fd)) {
    case platform::RegularFileOpen::kFailed: CannotOpen(fileName, std::strerror(errno));
    case platform::RegularFileOpen::kNotRegular: CannotOpen(fileName, "not a regular file but a folder, pipe or device");
    case platform::RegularFileOpen::kOpened: break;
  }
  std::string bytes;
  try {
    char block[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd, block, sizeof block);
      if (got == 0) break;
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) CannotOpen(fileName, std::strerror(errno));
      bytes.append(block, static_cast<std::size_t>(got));
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return bytes;
}

TBufferedFileWriter::TBufferedFileWriter(const AnsiString& fileName, bool append, const AnsiString& cannotCreate)
    : fileName_(fileName), file_(std::make_unique<platform::FileReplacement>()) {
  if (!file_->Open(fileName, append)) throw EDurUzavError(cannotCreate + fileName + " (" + file_->Reason() + ")");
  buffer_.reserve(kBlock + 4096);
}

TBufferedFileWriter::~TBufferedFileWriter() = default;

void TBufferedFileWriter::WriteFailed() const {
  throw EDurUzavError("Cannot write file " + fileName_ + " (" + file_->Reason() + ")");
}

void TBufferedFileWriter::Flush() {
  if (!file_->Write(buffer_)) WriteFailed();
  buffer_.clear();
}

void TBufferedFileWriter::Close() {
  Flush();
  if (!file_->Commit()) WriteFailed();
}

TLoadUndo::TLoadUndo(TVudUvizidIzed& grid, bool replacesCells)
    : grid_(grid),
      cells_(std::in_place, grid),
      hiddenColWidths_(grid.hiddenColWidths_.begin(), grid.hiddenColWidths_.end()),
      hiddenRows_(grid.hiddenRows_.Indexes()),
      rowMarks_(grid.rowSelect_),
      cellControls_(grid.cellControls_),
      undoRedo_(grid.UndoRedo()),
      undoState_(undoRedo_ ? undoRedo_->State() : TDurUzavUndoRedo::TState{}),
      replacesCells_(replacesCells),
      outerLoadRunning_(std::exchange(grid.loadRunning_, true)) {}

TLoadUndo::~TLoadUndo() {
  grid_.loadRunning_ = outerLoadRunning_;
  if (committed_) return;
  if (grid_.hiddenRows_.Count() == static_cast<int>(hiddenRows_.size())) grid_.hiddenRows_.RestoreIndexes(hiddenRows_);
  if (undoRedo_ && grid_.UndoRedo() == undoRedo_) undoRedo_->RestoreState(undoState_);
  cells_.reset();
  std::copy(hiddenColWidths_.begin(), hiddenColWidths_.end(), grid_.hiddenColWidths_.begin());
  grid_.rowSelect_.swap(rowMarks_);
  // The controls the load's dropped rows took along count again.
  const int controlsKept = grid_.cellControls_.Count();
  grid_.cellControls_.Restore(cellControls_);
  grid_.cellControlCount_ += grid_.cellControls_.Count() - controlsKept;
  grid_.RecountNodes();
  // Placing and showing the controls again is left to the next change
  // when there is no memory for it now.
  try {
    grid_.CellControlsUpdate();
  } catch (const std::bad_alloc&) {
  }
}

void TLoadUndo::Commit() {
  committed_ = true;
  cells_->Commit();
  if (!replacesCells_) return;
  if (grid_.UndoRedo()) grid_.UndoRedo()->Reset();
  // The rows hidden before were rows of the data the file replaced: kept,
  // they would come back among the file's records when shown, and a later
  // save would write them there.
  grid_.ForgetAllHiddenRows();
}

TFileProgress::TFileProgress(TVudUvizidIzed& grid) : grid_(grid) {}

void TFileProgress::Report(double done, double total) {
  if (!grid_.OnFileProgress) return;
  const int percent = total > 0 ? static_cast<int>(std::nearbyint(std::clamp(100.0 * done / total, 0.0, 100.0))) : 100;
  if (percent == last_) return;
  last_ = percent;
  grid_.OnFileProgress(&grid_, static_cast<short>(percent));
}

namespace {

// Cells a file may always add, whatever its size, and per byte beyond that.
constexpr long long kFreeCells = 1LL << 20;
constexpr long long kCellsPerByte = 64;
// What a cell costs beyond its text, and a row or column beyond its cells.
constexpr long long kCellBytes = sizeof(TStringGrid::Cell);
constexpr long long kLineBytes = 64;
constexpr long long kUnlimited = std::numeric_limits<long long>::max();

// MemAvailable of /proc/meminfo in bytes; the free physical pages where
// the system does not report it.
long long AvailableMemory() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  long long kib = 0;
  while (info >> key >> kib) {
    if (key == "MemAvailable:") return kib * 1024;
    info.ignore(64, '\n');
  }
  return static_cast<long long>(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

// Room left under a resource limit of the process, given what it uses of
// it now; unlimited when no limit is set.
long long RoomUnderLimit(int resource, long long used) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  return std::max(0LL, static_cast<long long>(limit.rlim_cur) - used);
}

// The process's address space and data segment in bytes (/proc/self/statm
// counts pages: size, resident, shared, text, library, data).
struct TProcessSize {
  long long addressSpace = 0, data = 0;
};
TProcessSize ProcessSize() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
  statm >> size >> resident >> shared >> text >> library >> data;
  const long long page = sysconf(_SC_PAGESIZE);
  return {size * page, data * page};
}

// A number from a cgroup file; nullopt for "max" or a file that is not there.
std::optional<long long> CgroupValue(const std::string& file) {
  std::ifstream in(file);
  long long value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

// A value of a cgroup's memory.stat; 0 when it is not there.
long long CgroupStat(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string name;
  long long value = 0;
  while (in >> name >> value)
    if (name == key) return value;
  return 0;
}

// A cgroup hierarchy that can limit memory: its line in /proc/self/cgroup,
// where it is mounted, the files of its limit and use, and the file cache
// in that use which the system gives back before it fails an allocation.
struct TCgroupKind {
  const char* membership;
  const char* mount;
  const char* limit;
  const char* usage;
  const char* reclaimable;
};
constexpr TCgroupKind kCgroupKinds[] = {
    {"0::", "/sys/fs/cgroup", "/memory.max", "/memory.current", "inactive_file"},
    {":memory:", "/sys/fs/cgroup/memory", "/memory.limit_in_bytes", "/memory.usage_in_bytes", "total_inactive_file"},
};

// Room left under the memory limit of the process's group and of the groups
// above it, up to the root a container sees as its own.
long long RoomInCgroup(const TCgroupKind& kind) {
  std::ifstream membership("/proc/self/cgroup");
  std::string line, group;
  bool member = false;
  while (std::getline(membership, line)) {
    const std::size_t at = line.find(kind.membership);
    if (at == std::string::npos || (at != 0 && line.find(':') != at)) continue;
    group = line.substr(at + std::string_view(kind.membership).size());
    member = true;
  }
  long long room = kUnlimited;
  if (!member) return room;
  if (group == "/") group.clear();
  for (;;) {
    const std::string folder = kind.mount + group;
    if (const auto max = CgroupValue(folder + kind.limit)) {
      const long long used = CgroupValue(folder + kind.usage).value_or(0) -
                             CgroupStat(folder + "/memory.stat", kind.reclaimable);
      room = std::min(room, std::max(0LL, *max - std::max(0LL, used)));
    }
    if (group.empty()) return room;
    group.erase(group.rfind('/'));
  }
}

// What the process may still allocate: the system's available memory, or
// less under an address-space, data or cgroup memory limit.
long long UsableMemory() {
  const TProcessSize used = ProcessSize();
  long long room = std::min({AvailableMemory(), RoomUnderLimit(RLIMIT_AS, used.addressSpace),
                             RoomUnderLimit(RLIMIT_DATA, used.data)});
  for (const TCgroupKind& kind : kCgroupKinds) room = std::min(room, RoomInCgroup(kind));
  return room;
}

}  // namespace

bool GridCellsFit(const TVudUvizidIzed& grid, long long cols, long long rows, long long textBytes) {
  constexpr long long kIndexLimit = 0x7FFFFFFF;
  if (cols > kIndexLimit || rows > kIndexLimit) return false;
  const long long now = static_cast<long long>(grid.ColCount()) * grid.RowCount();
  const long long added = std::max(0LL, cols * rows - now);
  const long long lines = std::max(0LL, cols - grid.ColCount()) + std::max(0LL, rows - grid.RowCount());
  // Up to 2^62 cells, whose bytes 64 bits cannot hold: the cells are
  // counted against the room the lines and texts leave, never multiplied.
  const long long room = UsableMemory() / 2 - lines * kLineBytes - textBytes;
  return room >= 0 && added <= room / kCellBytes;
}

AnsiString FileGrowthRefusal(const AnsiString& fileName) {
  return "Cannot load more cells than the grid can hold from file " + fileName;
}

bool GridGrowthFits(const TVudUvizidIzed& grid, long long cols, long long rows, std::size_t bytes) {
  const long long now = static_cast<long long>(grid.ColCount()) * grid.RowCount();
  const long long allowed = std::max(kFreeCells, kCellsPerByte * static_cast<long long>(bytes));
  return GridCellsFit(grid, cols, rows, static_cast<long long>(bytes)) && cols * rows - now <= allowed;
}

void CheckGridGrowth(const TVudUvizidIzed& grid, long long cols, long long rows, std::size_t fileBytes,
                     const AnsiString& fileName) {
  if (!GridGrowthFits(grid, cols, rows, fileBytes)) throw EDurUzavError(FileGrowthRefusal(fileName));
}

int StoredColumnOfFile(const TVudUvizidIzed& grid, int fileCol, bool storedColumns) {
  return storedColumns ? fileCol : grid.RemapCol(fileCol);
}

long long ShownColumnsForFile(const TVudUvizidIzed& grid, long long fileCols, bool storedColumns) {
  if (!storedColumns) return fileCols;
  int hidden = 0;
  for (int c = 0; c < std::min<long long>(fileCols, grid.TotalColCount()); ++c) hidden += grid.IsHiddenColumn(c);
  // The grid keeps a shown column.
  return std::max(fileCols - hidden, 1LL);
}

TLoadTrail::TLoadTrail(const TVudUvizidIzed& grid, bool withRows)
    : cols_(grid.ExportFixedCells ? 0 : grid.NumFixedRightVis()),
      rows_(grid.ExportFixedCells || !withRows ? 0 : grid.Props().FixedFooters),
      oldCols_(grid.ColCount()),
      oldRows_(grid.RowCount()) {
  cols_ = std::clamp(cols_, 0, oldCols_);
  rows_ = std::clamp(rows_, 0, oldRows_);
  for (int c = oldCols_ - cols_; c < oldCols_; ++c) {
    storedCols_.push_back(grid.RemapCol(c));
    widths_.push_back(grid.ColWidths(c));
  }
  for (int r = oldRows_ - rows_; r < oldRows_; ++r) heights_.push_back(grid.RowHeights(r));
  const auto keep = [&](int c, int r) {
    const int stored = grid.RemapCol(c);
    AnsiString text = grid.GetGridCell(stored, r);
    TObject* properties = grid.GetGridObject(stored, r);
    if (!text.empty() || properties) cells_.push_back({c, r, std::move(text), properties});
  };
  for (int r = 0; r < oldRows_; ++r) {
    const bool footer = r >= oldRows_ - rows_;
    for (int c = footer ? 0 : oldCols_ - cols_; c < oldCols_; ++c) keep(c, r);
  }
}

void TLoadTrail::MoveToEnd(TVudUvizidIzed& grid, int keptCols, int keptRows) {
  const int dc = grid.ColCount() - oldCols_, dr = grid.RowCount() - oldRows_;
  const bool colsMove = cols_ > 0 && dc != 0, rowsMove = rows_ > 0 && dr != 0;
  moved_ = colsMove || rowsMove;
  const auto kept = [&](const Cell& cell) {
    return (cell.col < keptCols || cell.col >= oldCols_ - cols_) &&
           (cell.row < keptRows || cell.row >= oldRows_ - rows_);
  };
  const auto movedTo = [&](const Cell& cell) {
    return TPoint{cell.col >= oldCols_ - cols_ ? cell.col + dc : cell.col,
                  cell.row >= oldRows_ - rows_ ? cell.row + dr : cell.row};
  };
  const auto inside = [&](TPoint p) { return p.X >= 0 && p.X < grid.ColCount() && p.Y >= 0 && p.Y < grid.RowCount(); };
  // Emptied cells give up their properties too; the grid frees those no
  // cell holds once the load is kept.
  const auto empty = [&](int c, int r) {
    grid.SetGridCell(grid.RemapCol(c), r, AnsiString());
    grid.SetGridObject(grid.RemapCol(c), r, nullptr);
  };
  for (const Cell& cell : cells_) {
    const TPoint from{cell.col, cell.row};
    if (inside(from) && !(movedTo(cell) == from)) empty(from.X, from.Y);
  }
  // The places taken: what stood there gives way, also where the trail's
  // cell was empty.
  const int firstCol = grid.ColCount() - cols_, firstRow = grid.RowCount() - rows_;
  if (colsMove)
    for (int c = std::max(firstCol, 0); c < grid.ColCount(); ++c) {
      grid.SetColWidths(c, widths_[static_cast<std::size_t>(c - firstCol)]);
      for (int r = 0; r < grid.RowCount(); ++r) empty(c, r);
    }
  if (rowsMove)
    for (int r = std::max(firstRow, 0); r < grid.RowCount(); ++r) {
      grid.SetRowHeights(r, heights_[static_cast<std::size_t>(r - firstRow)]);
      for (int c = 0; c < grid.ColCount(); ++c) empty(c, r);
    }
  placed_.clear();
  for (const Cell& cell : cells_) {
    const TPoint to = movedTo(cell);
    if (!inside(to) || !kept(cell)) continue;
    grid.SetGridCell(grid.RemapCol(to.X), to.Y, cell.text);
    if (!cell.properties) continue;
    grid.SetGridObject(grid.RemapCol(to.X), to.Y, cell.properties);
    placed_.emplace_back(cell.properties, to);
  }
  if (!grid.UndoRedo() || dc == 0) return;
  std::vector<int> newStored;
  for (int k = 0; k < cols_; ++k) newStored.push_back(grid.RemapCol(oldCols_ - cols_ + k + dc));
  grid.UndoRedo()->ColumnsMoved([&](int col) {
    const auto from = std::find(storedCols_.begin(), storedCols_.end(), col);
    if (from != storedCols_.end()) return newStored[static_cast<std::size_t>(from - storedCols_.begin())];
    return std::find(newStored.begin(), newStored.end(), col) != newStored.end() ? -1 : col;
  });
}

namespace {

// The cell's properties, none created.
TCellProperties* PropertiesAt(const TVudUvizidIzed& grid, int col, int row) {
  return dynamic_cast<TCellProperties*>(grid.GetGridObject(col, row));
}

void StandAlone(TCellProperties& p) {
  p.IsBaseCell = true;
  p.CellSpanX = p.CellSpanY = -1;
}

// Cells that moved apart no longer make the area their base spans: each
// cell of an area must count its own distance to the base, and each
// covered cell lie in its base's area. Whatever fails that stands alone.
void SplitPartedMerges(const TVudUvizidIzed& grid) {
  const std::int64_t cols = grid.TotalColCount(), rows = grid.RowCount();
  const auto areaHolds = [&](int baseCol, int baseRow, const TCellProperties& base) {
    if (baseCol + std::int64_t{base.CellSpanX} >= cols || baseRow + std::int64_t{base.CellSpanY} >= rows) return false;
    for (int dx = 0; dx <= base.CellSpanX; ++dx)
      for (int dy = 0; dy <= base.CellSpanY; ++dy) {
        if (dx == 0 && dy == 0) continue;
        const TCellProperties* p = PropertiesAt(grid, baseCol + dx, baseRow + dy);
        if (!p || p->IsBaseCell || p->CellSpanX != dx || p->CellSpanY != dy) return false;
      }
    return true;
  };
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r)
      if (TCellProperties* p = PropertiesAt(grid, c, r);
          p && p->IsBaseCell && p->CellSpanX >= 0 && p->CellSpanY >= 0 && !areaHolds(c, r, *p))
        StandAlone(*p);
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      TCellProperties* p = PropertiesAt(grid, c, r);
      if (!p || p->IsBaseCell) continue;
      const int baseCol = c - p->CellSpanX, baseRow = r - p->CellSpanY;
      const TCellProperties* base =
          p->CellSpanX >= 0 && p->CellSpanY >= 0 && baseCol >= 0 && baseRow >= 0 ? PropertiesAt(grid, baseCol, baseRow)
                                                                                 : nullptr;
      if (!base || !base->IsBaseCell || base->CellSpanX < p->CellSpanX || base->CellSpanY < p->CellSpanY)
        StandAlone(*p);
    }
}

}  // namespace

void TLoadTrail::Settle(TVudUvizidIzed& grid) const {
  if (!moved_) return;
  for (const auto& [object, at] : placed_) {
    // Only what a cell still holds is alive: a cell placed over another at
    // the same place took its place, and the kept load freed the other.
    const int stored = grid.RemapCol(at.X);
    TObject* held = grid.GetGridObject(stored, at.Y);
    auto* properties = held == object ? dynamic_cast<TCellProperties*>(held) : nullptr;
    if (!properties) continue;
    properties->OwnerCol = stored;
    properties->OwnerRow = at.Y;
  }
  SplitPartedMerges(grid);
  // The load is kept: placing and showing the controls again is left to
  // the next change when there is no memory for it now.
  try {
    grid.CellControlsUpdate();
  } catch (const std::bad_alloc&) {
  }
}

void ResizeForLoad(TVudUvizidIzed& grid, int cols, int rows, const AnsiString& refusal) {
  const int oldCols = grid.ColCount(), oldRows = grid.RowCount();
  try {
    grid.SetColCount(std::max(cols, oldCols));
    grid.SetRowCount(std::max(rows, oldRows));
  } catch (const std::bad_alloc&) {
    // Only empty lines were added: giving them up loses nothing.
    grid.SetRowCount(oldRows);
    grid.SetColCount(oldCols);
    throw EDurUzavError(refusal);
  }
  grid.SetColCount(cols);
  grid.SetRowCount(rows);
}
