#pragma once
// The HTML and XHTML export of a cell grid: one table whose cells carry
// their fonts, colours and alignment as generated CSS classes, merged cells
// as spans and, with URLShow, web and mail addresses as links. All choices
// come from the grid's HTMLSettings.
#include <vector>

#include "framework/graphics.h"
#include "framework/strings.h"

class TVudUvizidIzed;

class TGridHtmlExport {
 public:
  explicit TGridHtmlExport(TVudUvizidIzed& grid) : grid_(grid) {}
  // The whole mark-up; in XHTML it starts with the XML declaration.
  AnsiString SaveToString();
  // The mark-up between the header and footer files (when they can be
  // read), into a new file or appended to an existing one; EDurUzavError
  // "Cannot Create file " + the name when the file cannot be made.
  void Output(const AnsiString& fileName, bool append);

 private:
  struct CellLook;
  // The cell's font, brush, alignments and word wrap as the grid shows it.
  CellLook LookOf(int col, int row);
  // The <td> line of the cell shown at (col, row) whose text is ready; its
  // spans are those of the stored cell. Width -1 for none.
  AnsiString CellElement(int col, int row, const AnsiString& text, const CellLook& look, int width);
  AnsiString LinkWrapped(const AnsiString& text) const;
  // A cell's or a style's text as the document carries it: in XHTML always
  // escaped and cleared of what XML cannot hold, so that the document stays
  // well-formed; in HTML escaped as ConvertSpecialChars says.
  AnsiString DocumentText(const AnsiString& text) const;
  // Line breaks, and the text of an empty cell (which keeps its borders),
  // as the document kind writes them.
  AnsiString LineBreaks(const AnsiString& text) const;
  AnsiString EmptyCell() const;
  // The index of the declaration in the style list, added when new.
  int StyleIndex(const AnsiString& declaration);
  void AddHeaderRow(std::vector<AnsiString>& lines);
  // Whether a shown cell holds an element: a cell of its own, or the first
  // cell of a merged area the table holds (its base, its first shown cell
  // while the base column is hidden, or its first cell from firstCol and
  // firstRow on when the base lies before them).
  bool StartsElement(int col, int row, int firstCol, int firstRow) const;
  void AddBodyRow(std::vector<AnsiString>& lines, int row, int firstCol, int firstRow, bool withWidths);

  TVudUvizidIzed& grid_;
  std::vector<AnsiString> styles_;
};
