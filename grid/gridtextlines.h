#pragma once
// The line format the grid text file and the grid's text stream share: a
// size line, width lines ("cw <col>,<width>") and cell lines
// ("<col>,<row>,<text>"), each ended by CR LF, and the reader that cuts a
// byte stream into such lines.
//
// A cell text's CRs and LFs are written as TABs and backspaces (LfToFile),
// which a reader turns back only when the line holds a backspace. A text
// that would not come back so (one holding a TAB or backspace of its own
// next to a line break, a lone CR, or a backspace) goes on an escaped cell
// line instead, "ce <col>,<row>,<text>", with "\\", "\r" and "\n" for
// backslash, CR and LF. Readers before escaped lines skip them.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/streams.h"
#include "framework/strings.h"

class TVudUvizidIzed;

namespace gridtext {

// Columns and pixel widths a file may hold: their product stays well inside
// the grid's pixel arithmetic. A grid of more columns is not written.
inline constexpr int kMaxCols = 1 << 15;
inline constexpr int kMaxWidth = (1 << 15) - 1;

AnsiString SizeLine(int cols, int rows);
AnsiString WidthLine(int col, int width);
// The text goes on one line, encoded so that it reads back as it is.
AnsiString CellLine(int col, int row, const AnsiString& text);
// EDurUzavError "Cannot save more than <kMaxCols> columns to " + target
// for a grid wider than the format holds; on loading, "Cannot load more
// than <kMaxCols> columns from " + source.
void CheckSaveColumns(long long cols, const AnsiString& target);
void CheckLoadColumns(long long cols, const AnsiString& source);
// A line for an error message: at most its first 80 characters, quoted.
AnsiString QuotedExcerpt(std::string_view line);

bool IsWidthLine(std::string_view line);
// Sets the width a width line ("cw 3,64") gives when its column lies in the
// grid and the width is 0..kMaxWidth; false when a field is no number.
// With storedColumns the line's column is a stored one (StoredColumnOfFile).
bool ApplyWidthLine(TVudUvizidIzed& grid, std::string_view line, bool storedColumns);
// "2,1,x,y": column "2", row "1", text "x,y"; an escaped line ("ce 2,1,x")
// the same after its tag. A missing comma leaves the field empty and the
// line where it was.
struct CellFields {
  std::string_view col, row, text;
  bool hasCol = false, hasRow = false, escaped = false;
};
CellFields SplitCellLine(std::string_view line);

// The decoded text of a cell line into the cell of its column through
// LoadCell, with Multilinecells deciding on its further lines; nothing for
// a cell outside the grid. The column is the one shown there (past hidden
// columns, which keep their cells), or with storedColumns the stored
// column of that index (StoredColumnOfFile).
void StoreCell(TVudUvizidIzed& grid, std::int64_t col, std::int64_t row, const CellFields& fields,
               bool storedColumns);

// Column and row counts of a size line that the format holds: both fields
// whole decimal numbers, the totals with the added fixed cells at least 1
// and within int. nullopt for anything else. Whether the format holds that
// many columns (CheckLoadColumns) and the input and memory that many cells
// (GridGrowthFits) is the caller's check.
struct GridSize {
  int cols, rows;
};
std::optional<GridSize> ParseSizeLine(std::string_view line, int addCols, int addRows);

// Reads lines ended by CR LF, CR or LF from a stream in blocks. Finish puts the stream right after the last line
// taken (or back before a line given back with Unread).
class TLineReader {
 public:
  explicit TLineReader(TStream& stream) : stream_(stream), start_(stream.Position()) {}
  // False at the end of the stream.
  bool Next(AnsiString& line);
  // The last line read goes back to the stream.
  void Unread() { consumed_ = lineStart_; }
  void Finish() { stream_.SetPosition(start_ + static_cast<std::int64_t>(consumed_)); }
  // The stream back where reading began, as if nothing had been read.
  void Rewind() { stream_.SetPosition(start_); }
  bool AtEnd();

 private:
  bool Fill();
  TStream& stream_;
  std::int64_t start_;
  std::vector<char> data_;
  std::size_t consumed_ = 0, lineStart_ = 0;
  bool streamDone_ = false;
};

}  // namespace gridtext
