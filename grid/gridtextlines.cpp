/*
 * Builds and parses the grid text file's lines: a size line "cols,rows", width lines "cw
 * col,width", and cell lines "col,row,text", which carry a "ce " tag in front when their text is
 * backslash-escaped. CellLine chooses between raw text, the LfToFile encoding and escaping, and
 * SplitCellLine with StoreCell take that choice apart again. TLineReader pulls the stream in
 * blocks into data_ and hands out lines ended by CR, LF or CRLF, with consumed_ marking where the
 * next line starts.
 */
#include "grid/gridtextlines.h"

#include <algorithm>
#include <cstdint>

#include "framework/sysutils.h"
#include "grid/duruzav.h"
#include "grid/gridfileio.h"
#include "gridutil/zgutil.h"

namespace gridtext {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kEscape = '\\';
constexpr std::string_view kEscapedTag = "ce ";
// Each Fill appends up to this many bytes to data_, which keeps growing while lines are read.
constexpr std::size_t kBlock = 64 * 1024;
constexpr std::size_t kExcerpt = 80;

// The text before the first comma, taken off the front of rest with the
// comma; empty (rest unchanged) when there is no comma.
std::string_view TakeField(std::string_view& rest, bool& found) {
  const std::size_t comma = rest.find(',');
  found = comma != std::string_view::npos;
  if (!found) return {};
  const std::string_view field = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return field;
}

// A whole decimal number: no blanks, no hexadecimal.
bool DecimalField(std::string_view field, int& value) {
  // Only the sign is stripped so the digit check sees the rest: "+12" passes, while " 12" and
  // "0x1A" fail before TryStrToInt judges the range.
  const std::string_view digits = !field.empty() && (field[0] == '-' || field[0] == '+') ? field.substr(1) : field;
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         TryStrToInt(field, value);
}

// Backslash, CR and LF as "\\", "\r" and "\n"; everything else as it is.
AnsiString Escape(std::string_view text) {
  AnsiString out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == kEscape) out += "\\\\";
    else if (c == kCR) out += "\\r";
    else if (c == kLF) out += "\\n";
    else out += c;
  }
  return out;
}

// Undoes Escape; a backslash before anything else stays as it is.
AnsiString Unescape(std::string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end sees '\0' as its successor and is copied unchanged.
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] != kEscape || (next != kEscape && next != 'r' && next != 'n')) {
      out += text[i];
      continue;
    }
    out += next == 'r' ? kCR : next == 'n' ? kLF : kEscape;
    ++i;
  }
  return out;
}

}  // namespace

AnsiString SizeLine(int cols, int rows) { return IntToStr(cols) + "," + IntToStr(rows); }

AnsiString WidthLine(int col, int width) { return "cw " + IntToStr(col) + "," + IntToStr(width); }

AnsiString CellLine(int col, int row, const AnsiString& text) {
  const AnsiString position = IntToStr(col) + "," + IntToStr(row) + ",";
  // Text with no CR, LF or backspace is written as it stands, with no tag.
  if (text.find_first_of("\r\n\b") == AnsiString::npos) return position + text;
  const AnsiString encoded = LfToFile(text);
  // The encoded form is used only when FileToLf gives back exactly the original text; otherwise
  // the line is tagged and escaped.
  if (FileToLf(encoded, true) == text) return position + encoded;
  return AnsiString(kEscapedTag) + position + Escape(text);
}

void CheckSaveColumns(long long cols, const AnsiString& target) {
  if (cols > kMaxCols) throw EDurUzavError("Cannot save more than " + IntToStr(kMaxCols) + " columns to " + target);
}

void CheckLoadColumns(long long cols, const AnsiString& source) {
  if (cols > kMaxCols) throw EDurUzavError("Cannot load more than " + IntToStr(kMaxCols) + " columns from " + source);
}

AnsiString QuotedExcerpt(std::string_view line) {
  return line.size() <= kExcerpt ? QuotedStr(line) : QuotedStr(line.substr(0, kExcerpt)) + "...";
}

bool IsWidthLine(std::string_view line) { return line.substr(0, 2) == "cw"; }

bool ApplyWidthLine(TVudUvizidIzed& grid, std::string_view line, bool storedColumns) {
  // Skips "cw "; the min keeps substr in range when the line is shorter than that.
  std::string_view rest = line.substr(std::min<std::size_t>(3, line.size()));
  bool found = false;
  const std::string_view colField = TakeField(rest, found);
  int col = 0, width = 0;
  // The width field is cut to 255 characters; a line without a comma or with a non-numeric field
  // reports false.
  if (!found || !TryStrToInt(colField, col) || !TryStrToInt(rest.substr(0, 255), width)) return false;
  // A width beyond 0..kMaxWidth still counts as a parsed line but changes nothing.
  if (width < 0 || width > kMaxWidth) return true;
  // Stored column indexes go through as they are; shown columns are bounds-checked against
  // ColCount.
  if (storedColumns) grid.SetAllColWidths(col, width);
  else if (col >= 0 && col < grid.ColCount()) grid.SetColWidths(col, width);
  return true;
}

CellFields SplitCellLine(std::string_view line) {
  CellFields f;
  f.escaped = line.substr(0, kEscapedTag.size()) == kEscapedTag;
  if (f.escaped) line.remove_prefix(kEscapedTag.size());
  f.col = TakeField(line, f.hasCol);
  f.row = TakeField(line, f.hasRow);
  f.text = line;
  return f;
}

void StoreCell(TVudUvizidIzed& grid, std::int64_t col, std::int64_t row, const CellFields& fields,
               bool storedColumns) {
  const int cols = storedColumns ? grid.TotalColCount() : grid.ColCount();
  // Cells outside the grid are dropped without an error.
  if (col < 0 || col >= cols || row < 0 || row >= grid.RowCount()) return;
  const bool multiline = grid.Props().Multilinecells;
  AnsiString text = fields.escaped ? Unescape(fields.text) : FileToLf(AnsiString(fields.text), multiline);
  // Escaped text can hold line breaks, so in a grid without multiline cells it is passed through
  // GetNextLine.
  if (fields.escaped && !multiline) text = GetNextLine(text, false);
  grid.LoadCell(StoredColumnOfFile(grid, static_cast<int>(col), storedColumns), static_cast<int>(row),
                std::move(text));
}

std::optional<GridSize> ParseSizeLine(std::string_view line, int addCols, int addRows) {
  bool found = false;
  std::string_view rowField = line;
  const std::string_view colField = TakeField(rowField, found);
  int cols = 0, rows = 0;
  if (!DecimalField(colField, cols) || !DecimalField(rowField, rows)) return std::nullopt;
  // The sums are 64-bit so adding the fixed counts cannot overflow; "5,3" with addCols 1 and
  // addRows 1 gives 6 x 4.
  const std::int64_t totalCols = std::int64_t{cols} + addCols, totalRows = std::int64_t{rows} + addRows;
  if (cols < 0 || rows < 0 || totalCols < 1 || totalRows < 1 || totalCols > INT32_MAX || totalRows > INT32_MAX)
    return std::nullopt;
  return GridSize{static_cast<int>(totalCols), static_cast<int>(totalRows)};
}

bool TLineReader::Fill() {
  // After a read returns zero or less, the stream is never read again.
  if (streamDone_) return false;
  const std::size_t old = data_.size();
  data_.resize(old + kBlock);
  const std::int64_t got = stream_.Read(data_.data() + old, static_cast<std::int64_t>(kBlock));
  // A negative count is treated as zero bytes read.
  data_.resize(old + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
  streamDone_ = got <= 0;
  return !streamDone_;
}

bool TLineReader::AtEnd() { return consumed_ == data_.size() && !Fill(); }

bool TLineReader::Next(AnsiString& line) {
  if (AtEnd()) return false;
  lineStart_ = consumed_;
  std::size_t end = consumed_;
  for (;;) {
    const auto from = data_.begin() + static_cast<std::ptrdiff_t>(end);
    end = static_cast<std::size_t>(std::find_if(from, data_.end(), [](char c) { return c == kCR || c == kLF; }) -
                                   data_.begin());
    // When no break is found and Fill adds data, the search resumes at the old end, so bytes
    // already scanned are not searched twice.
    if (end < data_.size() || !Fill()) break;
  }
  line.assign(data_.data() + consumed_, end - consumed_);
  const bool cr = end < data_.size() && data_[end] == kCR;
  // Steps past the break, or only to the end for a last line that has none.
  consumed_ = std::min(end + 1, data_.size());
  if (!cr) return true;
  // A CR at the end of a block may have its LF in the next block, so that block is read first to
  // keep CRLF from yielding an empty line.
  if (consumed_ == data_.size()) Fill();
  if (consumed_ < data_.size() && data_[consumed_] == kLF) ++consumed_;
  return true;
}

}  // namespace gridtext
