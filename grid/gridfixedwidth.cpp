#include "grid/gridfixedwidth.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/streams.h"
#include "framework/sysutils.h"
#include "grid/duruzav.h"
#include "grid/gridfileio.h"
#include "grid/vazeri.h"
#include "gridutil/zgutil.h"

namespace {

// The text on one line: each line break (CR LF, CR or LF) becomes a space,
// since a break in the file would end the row and push the fields after it
// onto a line of their own.
AnsiString OneLine(const AnsiString& text) {
  if (text.find_first_of("\r\n") == AnsiString::npos) return text;
  AnsiString line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return line;
}

// The text on one line, brought to width characters: cut, or padded with
// spaces.
AnsiString Fitted(const AnsiString& cell, int width) {
  const AnsiString text = OneLine(cell);
  const int length = CharCount(text);
  return length > width ? CharPrefix(text, width) : text + AnsiString(width - length, ' ');
}

// The characters first .. next - 1 (1-based) of the line, blanks trimmed.
AnsiString Field(std::string_view line, int first, int next) {
  first = std::max(first, 1);
  if (next <= first) return {};
  const AnsiString upToEnd = CharPrefix(line, next - 1);
  return Trim(std::string_view(upToEnd).substr(std::min(upToEnd.size(), CharPrefix(upToEnd, first - 1).size())));
}

// The file's lines, ended by LF or CR LF.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return lines;
}

AnsiString LinesRefusal(const AnsiString& fileName) {
  return "File " + fileName + " has more lines than the grid can hold";
}

}  // namespace

void TGridFixedWidth::Save(const AnsiString& fileName, TIntList& widths) {
  TBufferedFileWriter file(fileName, false);
  const int extra = grid_.SavedHiddenColumns();
  std::vector<int> cellCols;
  for (int c = grid_.GetSaveStartCol(); c <= grid_.GetSaveEndCol() + extra; ++c) {
    cellCols.push_back(grid_.ExportHiddenColumns ? c : grid_.RemapCol(c));
    if (widths.Count() < static_cast<int>(cellCols.size())) widths.Add(WrittenWidth(cellCols.back()) + 1);
  }
  grid_.ExportNotification(esExportStart, -1);
  for (int r = grid_.GetSaveStartRow(); r <= grid_.GetSaveEndRow(); ++r) {
    grid_.ExportNotification(esExportNewRow, r);
    AnsiString line;
    for (std::size_t i = 0; i < cellCols.size(); ++i)
      line += Fitted(grid_.SaveCell(cellCols[i], r), widths.Items(static_cast<int>(i)));
    line += "\r\n";
    file.Write(line);
  }
  grid_.ExportNotification(esExportDone, -1);
  file.Close();
}

// The characters of the longest text the column puts on a line, over all
// its rows: all the lines of a cell go on one.
int TGridFixedWidth::WrittenWidth(int cellCol) {
  int chars = 0;
  for (int r = 0; r < grid_.RowCount(); ++r)
    chars = std::max(chars, CharCount(OneLine(grid_.SaveCell(cellCol, r))));
  return chars;
}

void TGridFixedWidth::Load(const AnsiString& fileName, const TIntList& positions) try {
  if (FileNotThere(fileName)) throw EDurUzavError("File " + fileName + " not found");
  const std::string content = ReadFileForLoad(fileName);
  const std::vector<std::string_view> lines = Lines(content);
  const int fields = std::max(positions.Count() - 1, 0);
  const int firstCol = grid_.GetSaveStartCol(), firstRow = grid_.GetSaveStartRow();
  // With ExportHiddenColumns the fields are the stored columns, as the
  // writer wrote them.
  const bool storedColumns = grid_.ExportHiddenColumns;
  // Fixed right columns and footer rows a file without fixed cells does not
  // hold stay after the fields and lines.
  TLoadTrail trail(grid_);
  const std::int64_t cols = ShownColumnsForFile(grid_, grid_.FixedCols() + fields, storedColumns) + trail.Cols();
  const std::int64_t rows =
      std::max<std::int64_t>(firstRow + static_cast<std::int64_t>(lines.size()), grid_.RowCount() - trail.Rows()) +
      trail.Rows();
  const AnsiString refusal = LinesRefusal(fileName);
  if (!GridCellsFit(grid_, cols, rows, static_cast<long long>(content.size()))) throw EDurUzavError(refusal);
  LoadOrUndo(grid_, [&] {
    // Every row the lines need is made at once, before any cell changes.
    ResizeForLoad(grid_, static_cast<int>(cols), static_cast<int>(rows), refusal);
    trail.MoveToEnd(grid_);
    // Field i goes to the column shown at firstCol + i - 1: a hidden column
    // keeps its cells. With stored columns it goes to that stored column.
    std::vector<int> cellCols;
    const int fileCols = (storedColumns ? grid_.TotalColCount() : grid_.ColCount()) - trail.Cols();
    for (int c = firstCol; c < fileCols && c - firstCol < fields; ++c)
      cellCols.push_back(StoredColumnOfFile(grid_, c, storedColumns));
    int row = firstRow;
    for (std::string_view line : lines) {
      for (std::size_t i = 0; i < cellCols.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        grid_.LoadCell(cellCols[i], row, Field(line, positions.Items(at - 1), positions.Items(at)));
      }
      ++row;
    }
  });
  trail.Settle(grid_);
  grid_.CellsChanged(TRect{0, 0, grid_.ColCount(), grid_.RowCount()});
  grid_.CellsLoaded();
} catch (const std::bad_alloc&) {
  throw EDurUzavError(LinesRefusal(fileName));
}
