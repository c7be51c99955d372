#include "grid/gridtextfile.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "framework/streams.h"
#include "framework/sysutils.h"
#include "grid/duruzav.h"
#include "grid/gridfileio.h"
#include "grid/gridtextlines.h"

namespace {

void WriteLine(std::string& out, const AnsiString& line) {
  out += line;
  out += "\r\n";
}

}  // namespace

void TGridTextFile::SaveToFile(const AnsiString& fileName) {
  const int extra = grid_.SavedHiddenColumns();
  // The reader adds the fixed columns before the saved ones back.
  gridtext::CheckSaveColumns(static_cast<long long>(grid_.GetSaveStartCol()) + grid_.GetSaveColCount() + extra,
                             fileName);
  TBufferedFileWriter file(fileName, false, "Cannot Create ");
  const int firstCol = grid_.GetSaveStartCol(), lastCol = grid_.GetSaveEndCol() + extra;
  const int firstRow = grid_.GetSaveStartRow(), lastRow = grid_.GetSaveEndRow();
  // The columns as shown, or with ExportHiddenColumns every stored one at
  // its own index: either way the file's column c holds stored column
  // cellCols[c - firstCol].
  std::vector<int> cellCols;
  for (int c = firstCol; c <= lastCol; ++c) cellCols.push_back(grid_.ExportHiddenColumns ? c : grid_.RemapCol(c));
  const auto cellCol = [&](int c) { return cellCols[static_cast<std::size_t>(c - firstCol)]; };
  std::string out;
  WriteLine(out, gridtext::SizeLine(grid_.GetSaveColCount() + extra, grid_.GetSaveRowCount()));
  for (int c = firstCol; c <= lastCol; ++c) WriteLine(out, gridtext::WidthLine(c, grid_.GetAllColWidths(cellCol(c))));
  TFileProgress progress(grid_);
  grid_.ExportNotification(esExportStart, -1);
  for (int r = firstRow; r <= lastRow; ++r) {
    grid_.ExportNotification(esExportNewRow, r);
    for (int c = firstCol; c <= lastCol; ++c) {
      const AnsiString text = grid_.SaveCell(cellCol(c), r);
      if (!text.empty()) WriteLine(out, gridtext::CellLine(c, r, text));
    }
    file.Write(out);
    out.clear();
    progress.Report(r - firstRow, std::max(1, grid_.GetSaveRowCount() - 1));
  }
  file.Write(out);
  grid_.ExportNotification(esExportDone, -1);
  file.Close();
}

void TGridTextFile::LoadFromFile(const AnsiString& fileName) try {
  const std::string bytes = ReadFileForLoad(fileName);
  TStringStream file(bytes);
  gridtext::TLineReader lines(file);
  AnsiString line;
  lines.Next(line);
  const bool withFixed = grid_.ExportFixedCells;
  std::optional<gridtext::GridSize> size;
  // Fixed right columns and footer rows a file without fixed cells does not
  // hold stay after its cells.
  TLoadTrail trail(grid_);
  if (!line.empty()) {
    size = gridtext::ParseSizeLine(line, withFixed ? 0 : grid_.FixedCols(), withFixed ? 0 : grid_.FixedRows());
    if (!size) throw EDurUzavError("File contains no data or corrupt file " + fileName);
    gridtext::CheckLoadColumns(size->cols, fileName);
    if (!GridGrowthFits(grid_, std::int64_t{size->cols} + trail.Cols(), std::int64_t{size->rows} + trail.Rows(),
                        static_cast<std::size_t>(file.Size())))
      throw EDurUzavError(FileGrowthRefusal(fileName));
  }
  const AnsiString refusal = FileGrowthRefusal(fileName);
  LoadOrUndo(grid_, [&] {
    // With ExportHiddenColumns the file holds the stored columns, as the
    // writer wrote them.
    const bool storedColumns = grid_.ExportHiddenColumns;
    if (size) {
      const auto cols = ShownColumnsForFile(grid_, size->cols, storedColumns) + trail.Cols();
      ResizeForLoad(grid_, static_cast<int>(cols), size->rows + trail.Rows(), refusal);
      trail.MoveToEnd(grid_);
    }
    TFileProgress progress(grid_);
    while (lines.Next(line)) {
      int col = 0, row = 0;
      if (gridtext::IsWidthLine(line)) {
        gridtext::ApplyWidthLine(grid_, line, storedColumns);
        continue;
      }
      const gridtext::CellFields f = gridtext::SplitCellLine(line);
      if (!TryStrToInt(f.col, col) || !TryStrToInt(f.row, row)) continue;
      gridtext::StoreCell(grid_, col, row, f, storedColumns);
      progress.Report(row, std::max(1, grid_.RowCount() - 1));
    }
    // Every line the writer writes ends in a line break: a file whose last
    // line lacks one was cut short, and its load is undone.
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r')
      throw EDurUzavError("File contains no data or corrupt file " + fileName + " (it was cut short)");
  });
  trail.Settle(grid_);
  grid_.CellsChanged(TRect{0, 0, grid_.ColCount(), grid_.RowCount()});
  grid_.CellsLoaded();
} catch (const std::bad_alloc&) {
  throw EDurUzavError(FileGrowthRefusal(fileName));
}
