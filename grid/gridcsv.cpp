#include "grid/gridcsv.h"

#include <algorithm>
#include <vector>

#include "grid/duruzav.h"
#include "grid/duruzav_update.h"
#include "grid/gridfileio.h"
#include "gridutil/zgutil.h"

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kQuote = '"';
constexpr std::string_view kCandidates = ",;#\t|@*-+&";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool Holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

bool HoldsLineBreak(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == kCR || c == kLF; });
}

bool StartsWithByteOrderMark(std::string_view bytes) { return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark; }

// A UTF-8 byte order mark marks the encoding; it is no text of the first
// cell.
std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (StartsWithByteOrderMark(bytes)) bytes.remove_prefix(kUtf8Mark.size());
  return bytes;
}

// The physical line starting at `from` (without its CR LF, LF or CR) and
// where the next one starts.
std::string_view LineAt(std::string_view bytes, std::size_t& from) {
  const std::size_t start = std::min(from, bytes.size());
  std::size_t end = bytes.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = bytes.size();
  from = end;
  if (from < bytes.size() && bytes[from] == kCR) ++from;
  if (from < bytes.size() && bytes[from] == kLF && (from == end || bytes[from - 1] == kCR)) ++from;
  return bytes.substr(start, end - start);
}

// Splits the file into records of fields. A field that starts with a double
// quote runs to the quote that closes it, over line ends if need be (each
// becomes CR LF in the field); doubled quotes inside stand for one. In an
// unquoted field a doubled quote stands for one and a lone one is dropped.
// A record that ends with the separator has no empty last field, and an
// empty line has no field at all. Without keeping, only the fields are
// counted.
class TCsvScanner {
 public:
  TCsvScanner(std::string_view bytes, char separator, bool keep)
      : bytes_(bytes), separator_(separator), hasSeparator_(separator != '\0'), keep_(keep) {}

  // False at the end of the file.
  bool NextRecord(std::vector<AnsiString>& fields, int& count) {
    if (pos_ >= bytes_.size()) return false;
    count = 0;
    if (AtLineEnd()) {
      SkipLineEnd();
      return true;
    }
    for (;;) {
      AnsiString* field = nullptr;
      if (keep_) {
        if (fields.size() <= static_cast<std::size_t>(count)) fields.emplace_back();
        field = &fields[static_cast<std::size_t>(count)];
        field->clear();
      }
      ++count;
      if (bytes_[pos_] == kQuote) {
        QuotedField(field);
      } else {
        PlainField(field);
      }
      if (pos_ >= bytes_.size()) return true;
      if (AtLineEnd()) {
        SkipLineEnd();
        return true;
      }
      ++pos_;  // the separator
      if (pos_ >= bytes_.size()) return true;
      if (AtLineEnd()) {
        SkipLineEnd();
        return true;
      }
    }
  }

 private:
  bool AtLineEnd() const { return bytes_[pos_] == kCR || bytes_[pos_] == kLF; }
  bool AtSeparator() const { return hasSeparator_ && bytes_[pos_] == separator_; }
  void SkipLineEnd() { LineAt(bytes_, pos_); }

  void PlainField(AnsiString* field) {
    const std::size_t start = pos_;
    while (pos_ < bytes_.size() && !AtSeparator() && !AtLineEnd()) ++pos_;
    if (!field) return;
    const std::string_view text = bytes_.substr(start, pos_ - start);
    if (Holds(text, kQuote)) {
      *field = DoubleToSingleChar(kQuote, AnsiString(text));
    } else {
      field->assign(text);
    }
  }

  // A quote that nothing closes up to the end of the file opens no field
  // of several lines: the field ends on its line as an unquoted one, its
  // opening quote dropped, so one stray quote swallows no records. (Only
  // one such search can run to the end: every later field that starts
  // with a quote starts a run of them that all closes within itself.)
  void QuotedField(AnsiString* field) {
    const std::size_t opening = pos_;
    if (field) field->clear();
    ++pos_;
    bool closed = false;
    while (pos_ < bytes_.size()) {
      const char c = bytes_[pos_];
      if (c == kQuote) {
        if (pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == kQuote) {
          if (field) field->push_back(kQuote);
          pos_ += 2;
          continue;
        }
        ++pos_;
        closed = true;
        break;
      }
      if (c == kCR || c == kLF) {
        SkipLineEnd();
        if (field) field->append("\r\n");
        continue;
      }
      if (field) field->push_back(c);
      ++pos_;
    }
    if (!closed) {
      pos_ = opening + 1;
      PlainField(field);
      return;
    }
    // Whatever follows the closing quote up to the separator is dropped.
    while (pos_ < bytes_.size() && !AtSeparator() && !AtLineEnd()) ++pos_;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  char separator_;
  bool hasSeparator_;
  bool keep_;
};

// The file's records counted and its widest record measured, before the
// grid is touched.
struct TCsvShape {
  long long records = 0;
  int widest = 0;
};

TCsvShape Measure(std::string_view bytes, char separator) {
  TCsvShape shape;
  TCsvScanner scanner(bytes, separator, false);
  std::vector<AnsiString> none;
  for (int count = 0; scanner.NextRecord(none, count);) {
    ++shape.records;
    shape.widest = std::max(shape.widest, count);
  }
  return shape;
}

}  // namespace

// ---- Separator ----

char TGridCsv::DetectSeparator(std::string_view firstLine, std::string_view secondLine) {
  const std::string_view lines[] = {firstLine, secondLine};
  auto counts = [&](char c, auto count) { return std::pair{count(c, lines[0]), count(c, lines[1])}; };
  auto single = [](char c, std::string_view s) { return NumSingleChar(c, s); };
  auto plain = [](char c, std::string_view s) { return NumChar(c, s); };
  // Both lines holding the same number of the candidate, first of lone
  // occurrences, then of any.
  for (bool lone : {true, false}) {
    char chosen = '\0';
    int best = 0;
    for (char c : kCandidates) {
      const auto [a, b] = lone ? counts(c, single) : counts(c, plain);
      if (a == b && a > best) chosen = c, best = a;
    }
    if (chosen != '\0') return chosen;
  }
  // Then the candidate either line holds most of.
  char chosen = '\0';
  int best = 0;
  for (char c : kCandidates) {
    const auto [a, b] = counts(c, plain);
    if (a > best || b > best) chosen = c, best = std::max(a, b);
  }
  return chosen;
}

// ---- Writing ----

AnsiString TGridCsv::Field(AnsiString text, char separator) const {
  const TCsvSettings& csv = grid_.Csv();
  if (Holds(text, kQuote)) text = CSVQuotes(text);
  if (grid_.Props().OemConvert) StringToOem(text);
  bool quoted = false;
  if (csv.CsvQuoteAll || (!Holds(text, separator) && Holds(text, kQuote))) {
    text = kQuote + text + kQuote;
    quoted = true;
  }
  if (text.empty()) {
    if (csv.JavaLineBreaks) {
      text = "^";
    } else if (csv.CsvQuoteEmpty) {
      text = "\"\"";
    }
  }
  // A line break left bare would end the record, whatever Multilinecells
  // says; a bare separator would split the field. Inside quotes the break
  // itself goes into the file, as spreadsheets write and read it.
  const bool lineBreak = HoldsLineBreak(text);
  if (csv.JavaLineBreaks) {
    if (lineBreak) LineFeedsToJava(text);
    if (!quoted && Holds(text, separator)) text = kQuote + text + kQuote;
  } else if (lineBreak || Holds(text, separator)) {
    if (!quoted) {
      text = kQuote + text + kQuote;
    } else {
      LineFeedsToCSVNQ(text);
    }
  }
  // At the start of the file a bare mark would be read as the file's own.
  if (StartsWithByteOrderMark(text)) text = kQuote + text + kQuote;
  return text;
}

void TGridCsv::Output(const AnsiString& fileName, bool append) {
  const char separator = grid_.Csv().CsvSeparator != '\0' ? grid_.Csv().CsvSeparator : ',';
  const int extraCols = grid_.SavedHiddenColumns();
  TBufferedFileWriter file(fileName, append);
  TFileProgress progress(grid_);
  grid_.ExportNotification(esExportStart, -1);
  const int lastCol = grid_.GetSaveEndCol() + extraCols;
  for (int row = grid_.GetSaveStartRow(); row <= grid_.GetSaveEndRow(); ++row) {
    grid_.ExportNotification(esExportNewRow, row);
    for (int index = grid_.GetSaveStartCol(); index <= lastCol; ++index) {
      if (index > grid_.GetSaveStartCol()) file.Put(separator);
      const int col = grid_.ExportHiddenColumns ? index : grid_.RemapCol(index);
      file.Write(Field(grid_.SaveCell(col, row), separator));
    }
    file.Write("\r\n");
    progress.Report(row, grid_.RowCount() - 1);
  }
  grid_.ExportNotification(esExportDone, -1);
  file.Close();
}

// ---- Reading ----

void TGridCsv::Input(const AnsiString& fileName, bool insert) try {
  const std::string file = ReadFileForLoad(fileName);
  const std::string_view bytes = WithoutByteOrderMark(file);
  char separator = grid_.Csv().CsvSeparator;
  if (separator == '\0') {
    std::size_t next = 0;
    const std::string_view first = LineAt(bytes, next);
    separator = DetectSeparator(first, LineAt(bytes, next));
  }
  const TCsvShape shape = Measure(bytes, separator);

  const int firstCol = grid_.ExportFixedCells ? 0 : grid_.FixedCols();
  const int firstRow = grid_.ExportFixedCells ? 0 : grid_.FixedRows();
  const int footers = grid_.Props().FixedFooters;
  // The floating footer's row is the grid's last, whatever FixedFooters
  // says: the records go before it, and the load empties it for the
  // footer's calculation.
  const int gridFooterRows = std::max(footers, grid_.FloatingFooter()->FixedLastRow() ? 1 : 0);
  // Inserting above the footer rows: the new rows start at the first footer
  // row, and the footer rows come back below them.
  const int footerRows = insert ? std::min(gridFooterRows, grid_.RowCount()) : 0;
  const int startRow = insert ? grid_.RowCount() - footerRows : firstRow;
  const long long rows = startRow + shape.records + std::max(footers, insert ? footerRows : gridFooterRows);
  // With ExportHiddenColumns the fields are the stored columns, as the
  // writer wrote them.
  const long long fileCols = firstCol + static_cast<long long>(shape.widest);
  // Fixed right columns and footer rows a file without fixed cells does not
  // hold stay after the fields and records; rows added after the grid's
  // leave its footer rows where they are.
  TLoadTrail trail(grid_, !insert);
  const long long cols = std::max<long long>(grid_.ColCount() - trail.Cols(),
                                             ShownColumnsForFile(grid_, fileCols, grid_.ExportHiddenColumns)) +
                         trail.Cols();
  CheckGridGrowth(grid_, cols, rows, file.size(), fileName);
  const AnsiString refusal = FileGrowthRefusal(fileName);
  // Inserted records keep the grid's rows and the changes registered in
  // them; the footer rows move below the records, and their changes with
  // them.
  LoadOrUndo(
      grid_,
      [&] {
        ResizeForLoad(grid_, static_cast<int>(cols), static_cast<int>(rows), refusal);
        trail.MoveToEnd(grid_);
        if (footerRows > 0 && grid_.UndoRedo()) {
          const int realFooter = grid_.RemapRowInv(startRow);
          const int moved = static_cast<int>(shape.records);
          grid_.UndoRedo()->RowsMoved([&](int, int row) { return row >= realFooter ? row + moved : row; });
        }
        Store(bytes, separator, startRow, footerRows, shape.records);
      },
      !insert);
  trail.Settle(grid_);
  grid_.CellsChanged(TRect{0, 0, grid_.ColCount(), grid_.RowCount()});
  grid_.CellsLoaded();
} catch (const std::bad_alloc&) {
  throw EDurUzavError(FileGrowthRefusal(fileName));
}

void TGridCsv::Store(std::string_view bytes, char separator, int startRow, int footerRows, long long records) {
  const int firstCol = grid_.ExportFixedCells ? 0 : grid_.FixedCols();
  // The footer rows' texts by stored column, a hidden column's included.
  std::vector<std::vector<AnsiString>> footerTexts(static_cast<std::size_t>(footerRows));
  for (int k = 0; k < footerRows; ++k) {
    for (int c = 0; c < grid_.StoredColCount(); ++c)
      footerTexts[static_cast<std::size_t>(k)].push_back(grid_.GetGridCell(c, startRow + k));
    grid_.NilRow(startRow + k);
  }
  const TGridUpdate update(grid_);
  TFileProgress progress(grid_);
  TCsvScanner scanner(bytes, separator, true);
  std::vector<AnsiString> fields;
  const bool java = grid_.Csv().JavaLineBreaks;
  const bool oem = grid_.Props().OemConvert;
  // Field i goes to the column shown at firstCol + i: a hidden column keeps
  // its cells. With ExportHiddenColumns it goes to stored column
  // firstCol + i, a hidden one's own.
  const bool storedColumns = grid_.ExportHiddenColumns;
  std::vector<int> cellCols;
  const int fileCols = storedColumns ? grid_.TotalColCount() : grid_.ColCount();
  for (int c = firstCol; c < fileCols; ++c) cellCols.push_back(StoredColumnOfFile(grid_, c, storedColumns));
  int row = startRow;
  for (int count = 0; scanner.NextRecord(fields, count); ++row) {
    for (int i = 0; i < count; ++i) {
      AnsiString& field = fields[static_cast<std::size_t>(i)];
      if (oem) OemToString(field);
      if (java) {
        JavaToLineFeeds(field);
      } else if (Holds(field, '\x0B')) {
        CSVToLineFeeds(field);
      }
      grid_.LoadCell(cellCols[static_cast<std::size_t>(i)], row, std::move(field));
    }
    progress.Report(row - startRow + 1, static_cast<double>(records));
  }
  // A load leaves the floating footer's row empty for its calculation.
  const int footerStart = grid_.RowCount() - footerRows;
  if (footerRows == 0 && grid_.FloatingFooter()->FixedLastRow()) grid_.NilRow(grid_.RowCount() - 1);
  for (int k = 0; k < footerRows; ++k) {
    const std::vector<AnsiString>& texts = footerTexts[static_cast<std::size_t>(k)];
    grid_.NilRow(footerStart + k);
    for (int c = 0; c < static_cast<int>(texts.size()) && c < grid_.StoredColCount(); ++c)
      grid_.SetGridCell(c, footerStart + k, texts[static_cast<std::size_t>(c)]);
  }
}
