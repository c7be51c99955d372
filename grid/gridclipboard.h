#pragma once
// Copy, cut and paste of grid cells through the system clipboard: plain
// text (tab-separated, always; a cell holding a TAB or line break goes in
// double quotes, its own doubled, as spreadsheets copy it, and such a
// quoted field pastes whole), the rich text of the top-left cell and the
// grid's private format "TVudUvizidIzed Cells", whose payload is the
// binary cell stream, so that a paste into a grid restores properties and
// graphics. A selection paste fills the selection "smartly": one value
// repeated, or two continued as a date, time, number or pattern series.
//
// What the grid remembers between copies and pastes is its
// TGridTransferState; this class holds nothing of its own.
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/grids.h"
#include "framework/strings.h"

class TVudUvizidIzed;
struct TClipboardData;
class TCellGraphic;

class TGridClipboard {
 public:
  explicit TGridClipboard(TVudUvizidIzed& grid) : grid_(grid) {}

  // The clipboard key of the private format.
  static AnsiString CellsFormat();
  // The clipboard key of rich text.
  static const char* RichTextFormat() { return "text/rtf"; }

  void CopyToClipBoard();
  void CopySelectionToClipboard();
  void CutToClipboard();
  void CutSelectionToClipboard();
  // The grid's HTML export as the clipboard's HTML and text; the last copy
  // stays as it was.
  void CopyToClipBoardAsHTML();
  // Widens the selection to whole merged cells.
  void CorrectSelection();
  // The text of the range (of its selected rows and columns only, with
  // selectedOnly under a disjunct selection) and the formats the grid's
  // navigation settings add; the last copy's origin becomes the range's
  // top-left cell.
  void CopyFunc(const TGridRect& range, bool selectedOnly);
  // Add one format to what the clipboard holds: the rich text of the cell
  // shown at (col, row), when it holds rich text; the range's cells in the
  // private format.
  void CopyRTFFunc(int col, int row);
  void CopyBinFunc(const TGridRect& range);

  void PasteFromClipboard();
  void PasteSelectionFromClipboard();
  // Pastes at (col, row) the private format, else rich text, else text;
  // returns the number of cells pasted (0 when the clipboard holds nothing
  // to paste).
  int PasteFunc(int col, int row);
  // Returns the number of fields visited, the empty rest after a final line
  // break included.
  int PasteText(int col, int row, const AnsiString& text);
  // The fields with text that the last PasteText could not write: beyond a
  // grid that may not grow, on a cell it may not write, or refused by the
  // paste event.
  int FieldsLeftOut() const { return fieldsLeftOut_; }
  // Whether PasteText writes anything at all: editing is allowed, or the
  // clipboard pastes always.
  bool MayPasteText();
  // The grid's own way of writing one pasted value.
  void WriteCell(int col, int row, const AnsiString& value);
  // x: the most fields of a line; y: the non-empty lines less one.
  static TPoint PasteSize(const AnsiString& text);
  // A cell's text as one field of a pasted text: quoted, as spreadsheets
  // copy such a cell, where its TABs or line breaks would split it or a
  // leading double quote would make a paste read it as quoted.
  static AnsiString AsPastedField(const AnsiString& text);

 private:
  void AddRichText(TClipboardData& data, int col, int row);
  void AddCells(TClipboardData& data, const TGridRect& range);
  AnsiString CopiedText(const TGridRect& range, bool selectedOnly);
  AnsiString CopiedCell(int col, int row);
  int PasteCells(int col, int row, const std::string& bytes);
  // Grows the grid for lineCount lines of at most `widest` fields and
  // writes them; returns the fields visited.
  int PasteLines(int col, int row, std::string_view text, std::size_t widest, std::size_t lineCount);
  // Runs a paste that is undone when it raises (running out of memory
  // raises the growth refusal).
  void PasteOrUndo(const std::function<void()>& paste);
  // PasteInCell, noting a check box's state first.
  void WritePasted(int col, int row, const AnsiString& value);
  // "Cannot paste more cells than the grid can hold from the clipboard".
  static AnsiString GrowthRefusal();
  // EDurUzavError, before anything is pasted, when lineCount lines of at
  // most `widest` fields pasted at (col, row) would grow the grid past what
  // memory holds. Each count is bounded by the text (a row per line, a
  // column per field); their product is not.
  void CheckPasteGrowth(int col, int row, std::size_t widest, std::size_t lineCount);
  // False when the paste event refused the value.
  bool PasteField(int col, int row, std::string_view field);
  // Whether a paste may write the cell (col as stored).
  bool Editable(int col, int row);
  // Editing is on (or switched off only for a read-only current cell), or
  // the user's own gesture pastes (a selection resize).
  bool EditingAllowed();
  bool Writable(int col, int row);
  // Offers the value to OnClipboardBeforePasteCell (not for the top-left
  // cell of sel) and writes it when allowed.
  void OfferAndWrite(int col, int row, AnsiString value, bool offer);
  // The text of the cell shown at display column col.
  AnsiString ShownCell(int col, int row);
  // Pastes at the selection and fills it smartly from what was pasted.
  void PasteAndFillSelection();
  void FillWithOne(const TGridRect& sel);
  void FillSeries(const TGridRect& sel, int count);
  void FillPattern(const TGridRect& sel, int count);
  TGridRect SaveArea() const;

  // The areas merged from the rows above into the footer row, as a paste
  // that grows the grid finds them before the footer row moves (and splits
  // them), so that a paste that fails can merge them again.
  void NoteAreasIntoFooter(int footerRow);
  void MergeNotedAreasAgain();

  TVudUvizidIzed& grid_;
  // The check boxes this paste set, with the state each had before.
  std::vector<std::pair<TCellGraphic*, bool>> boxesSet_;
  // Base cell (stored column) and extent of each area noted above.
  std::vector<std::pair<TPoint, TPoint>> areasIntoFooter_;
  int fieldsLeftOut_ = 0;
};
