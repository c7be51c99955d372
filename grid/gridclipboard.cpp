#include "grid/gridclipboard.h"

#include <QTextDocument>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "framework/datetime.h"
#include "framework/services.h"
#include "framework/streams.h"
#include "grid/duruzav.h"
#include "grid/gridbinstream.h"
#include "grid/gridcellio.h"
#include "grid/gridfileio.h"
#include "grid/richtext.h"
#include "gridutil/zgutil.h"

namespace {

constexpr char kCellsFormatName[] = "TVudUvizidIzed Cells";
constexpr char kSource[] = "clipboard";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The plain text of a rich-text cell, its paragraphs ended by CR LF.
AnsiString RichPlainText(const AnsiString& rtf) {
  QTextDocument document;
  RichTextToDocument(rtf, document);
  AnsiString text = document.toPlainText().toStdString();
  AnsiString out;
  for (char c : text) out += c == '\n' ? AnsiString("\r\n") : AnsiString(1, c);
  return out;
}

constexpr std::size_t kNone = std::string_view::npos;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The first position from a given one where a test holds, for searches
// that never go back: each byte is tested once over all of them.
class TForwardSearch {
 public:
  using Test = bool (*)(std::string_view, std::size_t);
  TForwardSearch(std::string_view text, Test test) : text_(text), test_(test) {}
  std::size_t From(std::size_t from) {
    if (found_ != kNone && found_ >= from) return found_;
    std::size_t i = std::max(from, scanned_);
    while (i < text_.size() && !test_(text_, i)) ++i;
    scanned_ = i;
    found_ = i < text_.size() ? i : kNone;
    return found_;
  }

 private:
  std::string_view text_;
  Test test_;
  std::size_t scanned_ = 0;
  std::size_t found_ = kNone;
};

// A double quote that can close a quoted field: the field's TAB, line break
// or the text's end follows it.
bool ClosingQuote(std::string_view text, std::size_t i) {
  return text[i] == '"' && (i + 1 == text.size() || text[i + 1] == '\t' || IsLineBreak(text[i + 1]));
}

// What splits a field unless quotes hold it together.
bool FieldBreakAt(std::string_view text, std::size_t i) { return text[i] == '\t' || IsLineBreak(text[i]); }

// Whether the closing candidate at i ends the field opened at `open`: the
// run of quotes it ends is odd, so it is no doubled quote of the text.
bool ClosesField(std::string_view text, std::size_t open, std::size_t i) {
  std::size_t run = 0;
  while (i - run > open && text[i - run] == '"') ++run;
  return run % 2 == 1;
}

// The pasted text's fields in order: field(text, final) for each, final
// for the text's last, and lineEnd() between lines. A line ends at CR LF,
// CR or LF, a field at a TAB; nothing after a zero byte is read. A field
// that starts with a double quote and holds a TAB or line break before its
// closing quote is a quoted cell, as spreadsheets copy one: its TABs and
// line breaks are its own. A text ending in a break ends in a line of one
// empty field, its empty rest. Nothing is kept: a text of a million line
// breaks costs no memory per line before its size is checked.
template <typename Field, typename LineEnd>
void ForEachPastedField(std::string_view text, Field field, LineEnd lineEnd) {
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  TForwardSearch closes(text, ClosingQuote), splits(text, FieldBreakAt);
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = kNone;
    if (pos < text.size() && text[pos] == '"') {
      std::size_t close = closes.From(pos + 1);
      while (close != kNone && !ClosesField(text, pos, close)) close = closes.From(close + 1);
      if (close != kNone && splits.From(pos) < close) end = close + 1;
    }
    if (end == kNone) end = std::min(text.find_first_of("\t\r\n", pos), text.size());
    field(text.substr(pos, end - pos), end == text.size());
    if (end == text.size()) return;
    pos = end + 1;
    if (text[end] == '\t') continue;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    lineEnd();
  }
}

// The lines and fields of a pasted text, counted without keeping them.
struct TPastedShape {
  std::size_t lines = 1;
  // The most fields on a line.
  std::size_t widest = 0;
  // Lines other than one empty field.
  std::size_t filledLines = 0;
  // The text ends in a line break: its last line is one empty field, the
  // empty rest, which counts as a field but not as a line.
  bool emptyRest = false;
};

TPastedShape PastedShape(std::string_view text) {
  TPastedShape shape;
  std::size_t fields = 0;
  bool blank = true;
  const auto endLine = [&] {
    shape.widest = std::max(shape.widest, fields);
    if (!blank) ++shape.filledLines;
  };
  ForEachPastedField(
      text,
      [&](std::string_view field, bool final) {
        ++fields;
        blank = fields == 1 && field.empty();
        if (!final) return;
        endLine();
        shape.emptyRest = shape.lines > 1 && blank;
      },
      [&] {
        endLine();
        ++shape.lines;
        fields = 0;
      });
  return shape;
}

// Whether every double quote of the text is one of a doubled pair.
bool QuotesDoubled(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (i + 1 == text.size() || text[i + 1] != '"') return false;
    ++i;
  }
  return true;
}

// A quoted cell (see ForEachPastedField), and a field on one line quoted as
// spreadsheets and CSV quote one (its own quotes doubled), lose their
// quotes; doubled quotes become one and the byte 0x0B a line break. Other
// fields stay as they are.
AnsiString UnquoteField(std::string_view field) {
  const bool enclosed = field.size() >= 2 && field.front() == '"' && field.back() == '"';
  const bool quoted = enclosed && (field.find_first_of("\t\r\n") != std::string_view::npos ||
                                   QuotesDoubled(field.substr(1, field.size() - 2)));
  if (!quoted) return AnsiString(field);
  AnsiString value = StringReplace(field.substr(1, field.size() - 2), "\"\"", "\"");
  CSVToLineFeeds(value);
  return value;
}

}  // namespace

AnsiString TGridClipboard::CellsFormat() { return NamedClipboardFormat(kCellsFormatName); }

AnsiString TGridClipboard::GrowthRefusal() {
  return "Cannot paste more cells than the grid can hold from the clipboard";
}

TGridRect TGridClipboard::SaveArea() const {
  return TGridRect{grid_.GetSaveStartCol(), grid_.GetSaveStartRow(), grid_.GetSaveEndCol(), grid_.GetSaveEndRow()};
}

// ---- Editing permission ----

bool TGridClipboard::Editable(int col, int row) {
  if (!EditingAllowed()) return false;
  const TPoint base = grid_.BaseCell(col, row);
  bool canEdit = true;
  grid_.GetCellReadOnly(base.X, base.Y, canEdit);
  bool fixed = false;
  grid_.GetCellFixed(grid_.RemapColInv(base.X), base.Y, fixed);
  return canEdit && !fixed;
}

bool TGridClipboard::EditingAllowed() {
  return (grid_.Options() & goEditing) || grid_.EditingSwitchedOff() || grid_.MouseActions()->RangeSelectAndEdit ||
         grid_.Hover().State().pasteAnywhere;
}

bool TGridClipboard::MayPasteText() { return EditingAllowed() || grid_.Navigation()->AllowClipboardAlways; }

bool TGridClipboard::Writable(int col, int row) {
  return grid_.Navigation()->AllowClipboardAlways || Editable(grid_.RemapCol(col), row);
}

// ---- Copy and cut ----

AnsiString TGridClipboard::CopiedCell(int col, int row) {
  AnsiString s = grid_.SaveCell(col, row);
  if (!grid_.Navigation()->CopyHTMLTagsToClipboard && Contains(s, "</")) s = grid_.GetStrippedCell(col, row);
  else if (Contains(s, "{\\")) s = RichPlainText(grid_.GetCellEx(col, row));
  return AsPastedField(s);
}

// A text that starts with a double quote is quoted too: pasted as it stands
// it would read as a quoted field and lose its quotes, or take the cells
// after it in.
AnsiString TGridClipboard::AsPastedField(const AnsiString& text) {
  const bool splits = text.find_first_of("\t\r\n") != AnsiString::npos;
  if (!splits && (text.empty() || text.front() != '"')) return text;
  return "\"" + CSVQuotes(CRToLF(text)) + "\"";
}

AnsiString TGridClipboard::CopiedText(const TGridRect& range, bool selectedOnly) {
  const TMouseActions& mouse = *grid_.MouseActions();
  const bool allBodyRows = range.Top <= grid_.FixedRows() && range.Bottom >= grid_.RowCount() - 1 - grid_.Props().FixedFooters;
  const auto rowLeftOut = [&](int r) {
    return selectedOnly && mouse.DisjunctRowSelect() && !mouse.DisjunctColSelect() &&
           !grid_.GetRowSelect(mouse.RowSelectPersistent ? grid_.RemapRowInv(r) : r);
  };
  const auto colLeftOut = [&](int c) { return selectedOnly && mouse.DisjunctColSelect() && !grid_.GetColSelect(c); };
  for (int r = range.Top; r <= range.Bottom; ++r) grid_.ExportNotification(allBodyRows ? esExportNewRow : esExportSelRow, r);
  const bool multiRow = range.Bottom > range.Top;
  AnsiString text;
  for (int r = range.Top; r <= range.Bottom; ++r) {
    grid_.ExportNotification(esExportNewRow, r);
    if (rowLeftOut(r)) continue;
    bool first = true;
    for (int c = range.Left; c <= range.Right; ++c) {
      if (colLeftOut(c)) continue;
      if (!first) text += '\t';
      first = false;
      text += CopiedCell(grid_.RemapCol(c), r);
    }
    if (multiRow) text += "\r\n";
  }
  return text;
}

void TGridClipboard::CopyFunc(const TGridRect& range, bool selectedOnly) {
  TGridTransferState& state = grid_.TransferState();
  state.lastCopyOrigin = TPoint{range.Left, range.Top};
  grid_.ExportNotification(esExportStart, -1);
  TClipboardData data;
  data.text = CopiedText(range, selectedOnly);
  const TNavigation& nav = *grid_.Navigation();
  // The formats go onto the clipboard together, in one change of it.
  if (nav.AllowRTFClipboard) AddRichText(data, range.Left, range.Top);
  if (nav.AllowFmtClipboard) AddCells(data, range);
  Services().SetClipboardData(data);
  grid_.ExportNotification(esExportDone, -1);
}

// The cell shown at (col, row): by real column, past hidden ones.
void TGridClipboard::AddRichText(TClipboardData& data, int col, int row) {
  const AnsiString rich = grid_.GetCellEx(grid_.RemapCol(col), row);
  if (Contains(rich, "{\\")) data.formats[RichTextFormat()] = rich;
}

void TGridClipboard::AddCells(TClipboardData& data, const TGridRect& range) {
  TMemoryStream stream;
  TGridBinStream(grid_).SaveRect(TRect{range.Left, range.Top, range.Right, range.Bottom}, stream);
  data.formats[CellsFormat()] =
      std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

void TGridClipboard::CopyRTFFunc(int col, int row) {
  TClipboardData data = Services().ClipboardData();
  AddRichText(data, col, row);
  Services().SetClipboardData(data);
}

void TGridClipboard::CopyBinFunc(const TGridRect& range) {
  TClipboardData data = Services().ClipboardData();
  AddCells(data, range);
  Services().SetClipboardData(data);
}

void TGridClipboard::CopyToClipBoard() {
  CopyFunc(SaveArea(), false);
  grid_.TransferState().lastOperation = coCopy;
}

void TGridClipboard::CopySelectionToClipboard() {
  CorrectSelection();
  const TMouseActions& mouse = *grid_.MouseActions();
  if (mouse.DisjunctRowSelect() || mouse.DisjunctColSelect()) CopyFunc(SaveArea(), true);
  else CopyFunc(grid_.Selection(), false);
  grid_.TransferState().lastOperation = coCopy;
}

void TGridClipboard::CutToClipboard() {
  CopyFunc(SaveArea(), false);
  const TGridRect area = SaveArea();
  for (int r = area.Top; r <= area.Bottom; ++r)
    for (int c = area.Left; c <= area.Right; ++c) {
      const int real = grid_.RemapCol(c);
      if (grid_.Navigation()->AllowClipboardAlways || Editable(real, r)) grid_.SetCellEx(real, r, "");
    }
  grid_.TransferState().lastOperation = coCut;
}

void TGridClipboard::CutSelectionToClipboard() {
  CopySelectionToClipboard();
  const TMouseActions& mouse = *grid_.MouseActions();
  const TNavigation& nav = *grid_.Navigation();
  if (mouse.DisjunctRowSelect()) {
    for (int r = grid_.FixedRows(); r < grid_.RowCount(); ++r)
      if (grid_.GetRowSelect(mouse.RowSelectPersistent ? grid_.RemapRowInv(r) : r)) grid_.ClearRows(r, 1);
  } else if (mouse.DisjunctColSelect()) {
    // The flags are kept by shown column, the cells by stored column.
    for (int c = grid_.FixedCols(); c < grid_.ColCount(); ++c)
      if (grid_.GetColSelect(c)) grid_.ClearCols(grid_.RemapCol(c), 1);
  } else {
    const TGridRect sel = grid_.Selection();
    for (int c = sel.Left; c <= sel.Right; ++c) {
      const int real = grid_.RealColIndex(c);
      for (int r = sel.Top; r <= sel.Bottom; ++r)
        if (Editable(real, r) || nav.AllowClipboardAlways) grid_.SetCellEx(real, r, "");
      // The properties freed are those of the cells just cleared: by real
      // column, past hidden columns.
      if (nav.AllowFmtClipboard) {
        grid_.ClearPropRect(real, sel.Top, real, sel.Bottom);
        grid_.CellControlsCleared(real, sel.Top, real, sel.Bottom);
      }
    }
  }
  grid_.TransferState().lastOperation = coCut;
  if (grid_.NumHiddenColumns() > 0) grid_.Invalidate();
}

// The platform's HTML format is the mark-up itself: it needs no
// description header with byte offsets.
void TGridClipboard::CopyToClipBoardAsHTML() {
  TClipboardData data;
  data.html = grid_.SaveToHTMLString();
  data.text = data.html;
  Services().SetClipboardData(data);
}

// Merged areas are kept by stored column; the selection is in shown ones.
void TGridClipboard::CorrectSelection() {
  TGridRect sel = grid_.Selection();
  bool merged = false;
  const int left = grid_.RemapCol(sel.Left), right = grid_.RemapCol(sel.Right);
  if (grid_.IsMergedCell(left, sel.Top)) {
    const TPoint base = grid_.BaseCell(left, sel.Top);
    sel.Left = std::min(sel.Left, grid_.RemapColInv(base.X));
    sel.Top = std::min(sel.Top, base.Y);
    merged = true;
  }
  if (grid_.IsMergedCell(right, sel.Bottom)) {
    const TPoint base = grid_.BaseCell(right, sel.Bottom);
    const TPoint span = grid_.CellSpan(base.X, base.Y);
    // The last shown column at or before the area's last stored one.
    sel.Right = std::max(sel.Right, grid_.RemapColInv(base.X + span.X + 1) - 1);
    sel.Bottom = std::max(sel.Bottom, base.Y + span.Y);
    merged = true;
  }
  if (merged) grid_.SetSelection(sel);
}

// ---- Paste ----

void TGridClipboard::PasteFromClipboard() {
  grid_.ImportNotification(isImportStart, -1);
  grid_.TransferState().wholeGridPaste = true;
  PasteFunc(grid_.GetSaveStartCol(), grid_.GetSaveStartRow());
  grid_.ImportNotification(isImportDone, -1);
  grid_.CellsLoaded();
}

int TGridClipboard::PasteFunc(int col, int row) {
  const TClipboardData data = Services().ClipboardData();
  const TNavigation& nav = *grid_.Navigation();
  if (nav.AllowFmtClipboard) {
    const auto cells = data.formats.find(CellsFormat());
    if (cells != data.formats.end()) return PasteCells(col, row, cells->second);
  }
  if (nav.AllowRTFClipboard) {
    const auto rich = data.formats.find(RichTextFormat());
    if (rich != data.formats.end()) {
      const std::string& bytes = rich->second;
      if (Editable(grid_.RemapCol(col), row)) grid_.PasteInCell(col, row, bytes.substr(0, bytes.find('\0')));
      return 0;
    }
  }
  // An empty text is one empty field: a smart fill then repeats the
  // selection's first value over it.
  return PasteText(col, row, data.text);
}

int TGridClipboard::PasteCells(int col, int row, const std::string& bytes) {
  TStringStream stream(bytes);
  TGridBinStream(grid_).LoadAtPoint(TPoint{col, row}, stream, kSource);
  TGridPropIO header(&grid_);
  TGridBinStream::ReadHeader(stream, header, kSource);
  const TGridTransferState& state = grid_.TransferState();
  const TPoint from = header.ID == state.id ? state.lastCopyOrigin : TPoint{-1, -1};
  // The block a stream claims may reach past the largest index.
  const auto blockEnd = [](int start, int count) {
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(start) + count - 1, INT_MAX));
  };
  const TGridRect block{col, row, blockEnd(col, header.ColCount), blockEnd(row, header.RowCount)};
  grid_.PasteNotify(from, block, state.lastOperation);
  return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(header.ColCount) * header.RowCount, INT_MAX));
}

int TGridClipboard::PasteText(int col, int row, const AnsiString& text) {
  fieldsLeftOut_ = 0;
  if (col < 0 || row < 0 || !MayPasteText()) return 0;
  const TPastedShape shape = PastedShape(text);
  const std::size_t lineCount = shape.lines - (shape.emptyRest ? 1 : 0);
  const std::size_t widest = shape.widest;
  CheckPasteGrowth(col, row, widest, lineCount);
  int count = 0;
  PasteOrUndo([&] { count = PasteLines(col, row, text, widest, lineCount); });
  TGridRect block{col, row, col + static_cast<int>(widest) - 1, row + static_cast<int>(lineCount) - 1};
  const TGridTransferState& state = grid_.TransferState();
  grid_.PasteNotify(state.lastCopyOrigin, block, state.lastOperation);
  grid_.CellsChanged(TRect{grid_.RemapCol(block.Left), block.Top, grid_.RemapCol(block.Right), block.Bottom});
  return count;
}

// A paste that raises halfway (an event refusing, memory running out)
// leaves the grid as it was: grown rows and columns and the cells written
// go back with the grid's cells, the check boxes it set here before them,
// while every graphic it noted is still alive.
void TGridClipboard::PasteOrUndo(const std::function<void()>& paste) {
  const std::size_t noted = boxesSet_.size();
  areasIntoFooter_.clear();
  try {
    try {
      LoadOrUndo(grid_, [&] {
        try {
          paste();
        } catch (...) {
          for (std::size_t i = boxesSet_.size(); i > noted; --i)
            boxesSet_[i - 1].first->CellBoolean = boxesSet_[i - 1].second;
          boxesSet_.resize(noted);
          grid_.Invalidate();
          throw;
        }
      }, false);
    } catch (...) {
      // The rows are back where they were: so are the areas the footer
      // row's move split.
      MergeNotedAreasAgain();
      throw;
    }
  } catch (const std::bad_alloc&) {
    throw EDurUzavError(GrowthRefusal());
  }
  // Kept: a paste inside another leaves its notes for the outer one to give
  // back; the outermost forgets them.
  if (noted == 0) boxesSet_.clear();
}

// A check box keeps its state in its graphic, which the grid's cells only
// point to: a paste notes the state before it writes.
void TGridClipboard::WritePasted(int col, int row, const AnsiString& value) {
  TCellGraphic* graphic = grid_.GetCellGraphic(grid_.RemapCol(col), row);
  if (graphic && graphic->CellType == ctCheckBox) boxesSet_.emplace_back(graphic, graphic->CellBoolean);
  grid_.PasteInCell(col, row, value);
}

void TGridClipboard::NoteAreasIntoFooter(int footerRow) {
  for (int col = 0; col < grid_.TotalColCount(); ++col) {
    const TPoint base = grid_.BaseCell(col, footerRow);
    const bool noted = std::any_of(areasIntoFooter_.begin(), areasIntoFooter_.end(),
                                   [&](const auto& area) { return area.first == base; });
    if (base.Y < footerRow && !noted) areasIntoFooter_.emplace_back(base, grid_.CellSpan(base.X, base.Y));
  }
}

void TGridClipboard::MergeNotedAreasAgain() {
  for (const auto& [base, span] : areasIntoFooter_) grid_.MergeCells(base.X, base.Y, span.X + 1, span.Y + 1);
  areasIntoFooter_.clear();
}

int TGridClipboard::PasteLines(int col, int row, std::string_view text, std::size_t widest, std::size_t lineCount) {
  const TNavigation& nav = *grid_.Navigation();
  // The grid grows once for the widest line and the last one: growing it
  // cell by cell and line by line made a large paste cost the square of
  // its width. The rows stop above a footer row.
  const long long wantedCols = col + static_cast<long long>(widest);
  if (nav.AllowClipboardColGrow && wantedCols > grid_.ColCount()) grid_.SetColCount(static_cast<int>(wantedCols));
  const int footer = grid_.FloatingFooter()->FixedLastRow() ? 1 : 0;
  const long long wantedRows = row + static_cast<long long>(lineCount) + footer;
  if (nav.AllowClipboardRowGrow && lineCount > 1 && wantedRows > grid_.RowCount()) {
    const int footerRow = grid_.RowCount() - 1;
    grid_.SetRowCountEx(static_cast<int>(wantedRows));
    // The footer row goes to the new end whole: its texts and the cell
    // properties that hold its calculations and its look. It moves as any
    // swapped row does, so that an area merged from the rows above into it
    // is split rather than left naming a base in a row of new cells.
    if (footer) {
      NoteAreasIntoFooter(footerRow);
      grid_.SwapRows(footerRow, grid_.RowCount() - 1);
    }
  }
  const TGridImportState rowState = grid_.TransferState().wholeGridPaste ? isImportNewRow : isImportSelRow;
  int count = 0;
  int r = row, c = col;
  std::size_t line = 0;
  bool lineStart = true;
  ForEachPastedField(
      text,
      [&](std::string_view field, bool final) {
        // The empty rest after a final line break is no line to announce.
        const bool emptyRest = final && field.empty() && lineStart && line == lineCount;
        if (lineStart && !emptyRest) grid_.ImportNotification(rowState, r);
        lineStart = false;
        const int at = c++;
        ++count;
        // The empty rest after a final TAB or line break is no field to paste.
        if (final && field.empty()) return;
        const bool written = at < grid_.ColCount() && r < grid_.RowCount() && Writable(at, r) && PasteField(at, r, field);
        if (!written && !field.empty()) ++fieldsLeftOut_;
      },
      [&] {
        if (++line < lineCount) ++r;
        c = col;
        lineStart = true;
      });
  return count;
}

// One field of a pasted text into the cell, through the paste events.
bool TGridClipboard::PasteField(int col, int row, std::string_view field) {
  AnsiString value = UnquoteField(field);
  bool allow = true;
  if (value.rfind("|\\", 0) == 0) {
    WideString wide = DecodeWideStr(value);
    if (grid_.OnClipboardBeforePasteWideCell) grid_.OnClipboardBeforePasteWideCell(&grid_, col, row, wide, allow);
    value = EncodeWideStr(wide);
  } else if (grid_.OnClipboardBeforePasteCell) {
    grid_.OnClipboardBeforePasteCell(&grid_, col, row, value, allow);
  }
  if (allow) WritePasted(col, row, value);
  return allow;
}

void TGridClipboard::CheckPasteGrowth(int col, int row, std::size_t widest, std::size_t lineCount) {
  const TNavigation& nav = *grid_.Navigation();
  const long long footer = grid_.FloatingFooter()->FixedLastRow() ? 1 : 0;
  const long long wanted = col + static_cast<long long>(widest);
  const long long cols = nav.AllowClipboardColGrow ? std::max<long long>(grid_.ColCount(), wanted) : grid_.ColCount();
  const long long below = row + static_cast<long long>(lineCount) + footer;
  const long long rows = nav.AllowClipboardRowGrow ? std::max<long long>(grid_.RowCount(), below) : grid_.RowCount();
  if (!GridCellsFit(grid_, cols, rows)) throw EDurUzavError(GrowthRefusal());
}

// The cell shown at (col, row): its check box, if it has one, takes the
// value; behind a hidden column that is another stored column's.
void TGridClipboard::WriteCell(int col, int row, const AnsiString& value) {
  const int real = grid_.RemapCol(col);
  if (grid_.HasCheckBox(real, row)) grid_.SetCheckBoxState(real, row, value == grid_.CheckTrue());
  else grid_.SetCellEx(real, row, value);
  if (real != col) grid_.RepaintCell(col, row);
}

TPoint TGridClipboard::PasteSize(const AnsiString& text) {
  const TPastedShape shape = PastedShape(text);
  const auto capped = [](std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); };
  return TPoint{capped(shape.widest), capped(shape.filledLines) - 1};
}

// ---- Selection paste and smart fill ----

void TGridClipboard::PasteSelectionFromClipboard() {
  grid_.ImportNotification(isImportStart, -1);
  grid_.TransferState().wholeGridPaste = false;
  CorrectSelection();
  // The paste and the fill that follows it are kept together or not at
  // all: a fill that raises halfway takes the pasted cells back too.
  PasteOrUndo([&] { PasteAndFillSelection(); });
  grid_.ImportNotification(isImportDone, -1);
  grid_.CellsLoaded();
}

void TGridClipboard::PasteAndFillSelection() {
  TGridRect sel = grid_.Selection();
  const int count = PasteFunc((grid_.Options() & goRowSelect) ? grid_.FixedCols() : sel.Left, sel.Top);
  // A paste of a whole grid may have made the grid smaller than the
  // selection: the fill stays inside the grid.
  sel.Right = std::min(sel.Right, grid_.ColCount() - 1);
  sel.Bottom = std::min(sel.Bottom, grid_.RowCount() - 1);
  const std::int64_t cells = static_cast<std::int64_t>(sel.Bottom - sel.Top + 1) * (sel.Right - sel.Left + 1);
  const bool inside = sel.Right >= sel.Left && sel.Bottom >= sel.Top;
  if (!grid_.Navigation()->AllowSmartClipboard || !inside || count - 1 == cells) return;
  const bool line = sel.Left == sel.Right || sel.Top == sel.Bottom;
  if (count == 1 && cells > 1) FillWithOne(sel);
  else if (count >= 2 && line) FillSeries(sel, count);
}

AnsiString TGridClipboard::ShownCell(int col, int row) { return grid_.GetCellEx(grid_.RemapCol(col), row); }

void TGridClipboard::OfferAndWrite(int col, int row, AnsiString value, bool offer) {
  bool allow = true;
  if (offer && grid_.OnClipboardBeforePasteCell) grid_.OnClipboardBeforePasteCell(&grid_, col, row, value, allow);
  if (allow) WritePasted(col, row, value);
}

void TGridClipboard::FillWithOne(const TGridRect& sel) {
  const TGridTransferState& state = grid_.TransferState();
  const int first = grid_.RemapCol(sel.Left);
  for (int c = sel.Left; c <= sel.Right; ++c)
    for (int r = sel.Top; r <= sel.Bottom; ++r) {
      if (!Writable(c, r)) continue;
      AnsiString value = grid_.GetCellEx(first, sel.Top);
      bool checked = false;
      if (grid_.HasCheckBox(first, sel.Top)) {
        grid_.GetCheckBoxState(first, sel.Top, checked);
        value = checked ? grid_.CheckTrue() : grid_.CheckFalse();
      }
      OfferAndWrite(c, r, value, c != sel.Left || r != sel.Top);
      grid_.PasteNotify(state.lastCopyOrigin, TGridRect{c, r, c, r}, coCopy);
    }
}

void TGridClipboard::FillSeries(const TGridRect& sel, int count) {
  // A single cell is one row too: its second value is the next along the row.
  const bool oneRow = sel.Top == sel.Bottom;
  const AnsiString s1 = ShownCell(sel.Left, sel.Top);
  const AnsiString s2 = oneRow ? ShownCell(sel.Left + 1, sel.Top) : ShownCell(sel.Left, sel.Top + 1);
  const TFormatSettings& locale = FormatSettings;
  // Writes value() over the selection, advancing after every cell.
  const auto series = [&](const std::function<AnsiString()>& value, const std::function<void()>& advance) {
    for (int c = sel.Left; c <= sel.Right; ++c)
      for (int r = sel.Top; r <= sel.Bottom; ++r, advance())
        if (Editable(grid_.RemapCol(c), r)) OfferAndWrite(c, r, value(), c != sel.Left || r != sel.Top);
  };
  const auto timeLike = [&](const AnsiString& s) { return IsDateStr(s) || Contains(s, std::string(1, locale.TimeSeparator)); };
  if (timeLike(s1) && timeLike(s2)) {
    try {
      TDateTime d = StrToDateTime(s1);
      const TDateTime d2 = StrToDateTime(s2);
      int y1 = 0, m1 = 0, day1 = 0, y2 = 0, m2 = 0, day2 = 0;
      DecodeDate(d, y1, m1, day1);
      DecodeDate(d2, y2, m2, day2);
      const double delta = d2 - d;
      const bool asDate = Contains(s1, std::string(1, locale.DateSeparator));
      // Signed steps: a series may run backwards by days, months or years.
      series([&] { return asDate ? DateToStr(d) : TimeToStr(d); },
             [&] { d = GetNextDate(d, y2 - y1, m2 - m1, day2 - day1, delta); });
    } catch (const Exception&) {
    }
    return;
  }
  const std::string decimal(1, locale.DecimalSeparator);
  if (Contains(s1, decimal) || Contains(s2, decimal)) {
    try {
      double f = StrToFloat(s1);
      const double step = StrToFloat(s2) - f;
      series([&] { return Format(grid_.Props().FloatFormat, {f}); }, [&] { f += step; });
    } catch (const Exception&) {
    }
    return;
  }
  int i1 = 0, i2 = 0;
  if (TryStrToInt(s1, i1) && TryStrToInt(s2, i2)) {
    std::int64_t i = i1;
    const std::int64_t step = static_cast<std::int64_t>(i2) - i1;
    series([&] { return AnsiString(std::to_string(i)); }, [&] { i += step; });
    return;
  }
  FillPattern(sel, count);
}

// Repeats the pasted cells: a one-column copy's text ends with a line
// break, so its period is count - 1; a one-row copy's is count.
// The count of pasted cells may be as large as an int holds: the first
// repeat is found in 64 bits, and lies past the selection then.
void TGridClipboard::FillPattern(const TGridRect& sel, int count) {
  if (sel.Left == sel.Right) {
    const std::int64_t firstRow = static_cast<std::int64_t>(sel.Top) + count - 1;
    for (int r = static_cast<int>(std::min<std::int64_t>(firstRow, sel.Bottom + 1LL)); r <= sel.Bottom; ++r)
      if (Editable(grid_.RemapCol(sel.Left), r))
        OfferAndWrite(sel.Left, r, ShownCell(sel.Left, r - count + 1), r != sel.Top);
  }
  if (sel.Top == sel.Bottom) {
    const std::int64_t firstCol = static_cast<std::int64_t>(sel.Left) + count;
    for (int c = static_cast<int>(std::min<std::int64_t>(firstCol, sel.Right + 1LL)); c <= sel.Right; ++c)
      if (Editable(grid_.RemapCol(c), sel.Top))
        OfferAndWrite(c, sel.Top, ShownCell(c - count, sel.Top), c != sel.Left);
  }
}
