/*
 * Writes the grid's text lines to a stream at its position and reads them back from there. Save
 * writes a size line, a width line per column, then a cell line for each non-empty cell of the
 * save range, with positions counted from the range's first column and row. Load reads the size
 * line and checks it against the column limit and the bytes left in the stream. It then resizes
 * inside LoadOrUndo and stores lines through ReadGridLines until a line that is no grid line. On
 * success Finish leaves the stream after the last line taken; on failure Rewind puts it back where
 * reading began.
 */
#include "grid/gridtextstream.h"

#include <optional>

#include "framework/streams.h"
#include "framework/sysutils.h"
#include "grid/duruzav.h"
#include "grid/gridfileio.h"
#include "grid/gridtextlines.h"

namespace {

constexpr const char* kStreamRefusal = "Cannot load more cells than the grid can hold from stream";

void WriteLine(TStream& stream, const AnsiString& line) {
  const AnsiString bytes = line + "\r\n";
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

[[noreturn]] void InvalidNumber(const AnsiString& line) {
  throw EDurUzavError("Invalid number in grid stream line " + gridtext::QuotedExcerpt(line));
}

int StreamNumber(std::string_view field, const AnsiString& line) {
  int value = 0;
  if (!TryStrToInt(field, value)) InvalidNumber(line);
  return value;
}

// Reads the lines after the size line up to the end or up to a line that
// is no grid line, which is given back. With ExportHiddenColumns the
// stream's columns are the stored ones, as the writer wrote them.
void ReadGridLines(TVudUvizidIzed& grid, gridtext::TLineReader& lines) {
  const int firstCol = grid.GetSaveStartCol(), firstRow = grid.GetSaveStartRow();
  const bool stored = grid.ExportHiddenColumns;
  AnsiString line;
  while (lines.Next(line)) {
    if (gridtext::IsWidthLine(line)) {
      if (!gridtext::ApplyWidthLine(grid, line, stored)) InvalidNumber(line);
      continue;
    }
    const gridtext::CellFields f = gridtext::SplitCellLine(line);
    // A line without both column and row fields, an empty one included, ends the grid's lines;
    // Unread puts the stream before it when Finish runs.
    if (!f.hasCol || !f.hasRow || f.col.empty() || f.row.empty()) {
      lines.Unread();
      return;
    }
    // Coordinates are offsets from the save start, so "2,1,x" with a save start of column 1, row 1
    // lands in column 3, row 2; the sum is taken in 64 bits so it cannot overflow int.
    gridtext::StoreCell(grid, std::int64_t{StreamNumber(f.col, line)} + firstCol,
                        std::int64_t{StreamNumber(f.row, line)} + firstRow, f, stored);
  }
}

}  // namespace

// The columns as shown, a hidden column left out, or with
// ExportHiddenColumns every stored column at its own index.
void TGridTextStream::Save(TStream& stream) {
  const bool stored = grid_.ExportHiddenColumns;
  const int columns = stored ? grid_.TotalColCount() : grid_.ColCount();
  gridtext::CheckSaveColumns(columns, "stream");
  const int extra = grid_.SavedHiddenColumns();
  // SavedHiddenColumns widens both the size line's column count and the range of columns walked
  // below.
  WriteLine(stream, gridtext::SizeLine(grid_.GetSaveColCount() + extra, grid_.GetSaveRowCount()));
  for (int c = 0; c < columns; ++c)
    WriteLine(stream, gridtext::WidthLine(c, stored ? grid_.GetAllColWidths(c) : grid_.ColWidths(c)));
  const int firstCol = grid_.GetSaveStartCol(), lastCol = grid_.GetSaveEndCol() + extra;
  const int firstRow = grid_.GetSaveStartRow();
  grid_.ExportNotification(esExportStart, -1);
  for (int r = firstRow; r <= grid_.GetSaveEndRow(); ++r) {
    grid_.ExportNotification(esExportNewRow, r);
    for (int c = firstCol; c <= lastCol; ++c) {
      // With stored columns c is already a stored index; otherwise the shown column goes through
      // RemapCol.
      const AnsiString text = grid_.SaveCell(stored ? c : grid_.RemapCol(c), r);
      if (!text.empty()) WriteLine(stream, gridtext::CellLine(c - firstCol, r - firstRow, text));
    }
  }
  grid_.ExportNotification(esExportDone, -1);
}

void TGridTextStream::Load(TStream& stream) try {
  // Measured before the reader takes any bytes, so the growth check weighs the requested cells
  // against what the rest of the stream holds.
  const auto bytes = static_cast<std::size_t>(std::max<std::int64_t>(stream.Size() - stream.Position(), 0));
  gridtext::TLineReader lines(stream);
  try {
    AnsiString line;
    std::optional<gridtext::GridSize> size;
    TLoadTrail trail(grid_);
    // An empty stream or an empty first line gives no size, so the grid is not resized and the
    // following lines are read into it as it stands.
    if (lines.Next(line) && !line.empty()) {
      size = gridtext::ParseSizeLine(line, grid_.GetSaveStartCol(), grid_.GetSaveStartRow());
      if (!size) throw EDurUzavError("Invalid size line in grid stream " + gridtext::QuotedExcerpt(line));
      gridtext::CheckLoadColumns(size->cols, "stream");
      if (!GridGrowthFits(grid_, std::int64_t{size->cols} + trail.Cols(), std::int64_t{size->rows} + trail.Rows(),
                          bytes))
        throw EDurUzavError(kStreamRefusal);
    }
    LoadOrUndo(grid_, [&] {
      if (size) {
        const auto cols = ShownColumnsForFile(grid_, size->cols, grid_.ExportHiddenColumns) + trail.Cols();
        ResizeForLoad(grid_, static_cast<int>(cols), size->rows + trail.Rows(), kStreamRefusal);
        trail.MoveToEnd(grid_);
      }
      ReadGridLines(grid_, lines);
    });
    trail.Settle(grid_);
  } catch (...) {
    // The grid is as it was: so is the stream, for the caller to read
    // again or otherwise.
    lines.Rewind();
    throw;
  }
  // Runs only after a load that succeeded, so a failed load never moves the stream past where it
  // began.
  lines.Finish();
  grid_.CellsChanged(TRect{0, 0, grid_.ColCount(), grid_.RowCount()});
  grid_.CellsLoaded();
} catch (const std::bad_alloc&) {
  throw EDurUzavError(kStreamRefusal);
}
