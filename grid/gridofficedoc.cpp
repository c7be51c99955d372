/*
 * Writes the grid as a table into a word-processing document through an office automation server.
 * Save attaches to a running server or starts one, then runs WriteTable inside QuittingAfter,
 * telling it whether the server was started here. WriteTable picks the document, types the grid's
 * text as a paragraph above the table, adds a table of the grid's size, fills each cell with the
 * text and horizontal alignment of the column shown there, and saves under the given name. The
 * grid's entry points all go through SaveToDOCInt.
 */
#include "grid/gridofficedoc.h"

#include "grid/duruzav.h"
#include "grid/gridoffice.h"

namespace {

// Codes passed to SetAlignment; left-justified cells get no call and keep the table's own
// alignment.
constexpr int kCentred = 1;
constexpr int kRight = 2;

}  // namespace

void TGridDocument::Save(const AnsiString& fileName, const AnsiString& bookmark, bool newDocument, bool append) {
  const TOfficeHourglass hourglass;
  std::unique_ptr<TWordServer> server = OfficeAutomation().AttachWord();
  // An attached server belongs to the user; started records that this call launched one, and
  // QuittingAfter is told so.
  const bool started = !server;
  if (started) server = OfficeAutomation().StartWord();
  if (!server) throw EDurUzavError("Word OLE server not found");
  QuittingAfter(*server, started, [&] { WriteTable(*server, fileName, bookmark, newDocument, append); });
}

void TGridDocument::WriteTable(TWordServer& server, const AnsiString& fileName, const AnsiString& bookmark,
                               bool newDocument, bool append) {
  // An append opens the named file; otherwise a new document is added when asked for or when none
  // is open, else the active document is written into.
  if (append) {
    server.OpenDocument(fileName);
  } else if (newDocument || server.DocumentCount() == 0) {
    server.AddDocument();
  } else {
    server.UseActiveDocument();
  }
  server.ShowSpellingErrors(false);
  server.TypeText(grid_.GetText());
  server.TypeParagraph();

  TDocumentPlace place = dpStart;
  // Only an append can place the table at the bookmark, and only when one is named and exists,
  // else at the end; every other save puts it at the start.
  if (append) place = !bookmark.empty() && server.BookmarkExists(bookmark) ? dpBookmark : dpEnd;
  const int rows = grid_.RowCount(), cols = grid_.ColCount();
  server.AddTable(place, bookmark, rows, cols);
  grid_.ExportNotification(esExportStart, -1);
  // The server's table is 1-based while the grid is 0-based: table cell (1, 3) takes grid row 0
  // and the column shown at index 2.
  for (int i = 1; i <= rows; ++i) {
    grid_.ExportNotification(esExportNewRow, i - 1);
    for (int j = 1; j <= cols; ++j) {
      // Text and alignment both of the column shown here.
      const int col = grid_.RemapCol(j - 1);
      server.InsertAfter(i, j, grid_.SaveCell(col, i - 1));
      const TAlignment alignment = grid_.GetCellAlignment(col, i - 1).HAlign;
      if (alignment == taRightJustify) server.SetAlignment(i, j, kRight);
      if (alignment == taCenter) server.SetAlignment(i, j, kCentred);
    }
  }
  grid_.ExportNotification(esExportDone, -1);
  // A save that fails is the exchange's failure, whatever came before.
  try {
    server.SaveAs(fileName);
  } catch (const EAutomationError& e) {
    throw EDurUzavError("Cannot save file " + fileName + ": " + e.Message);
  }
}

// ---- The grid's entry point ----

void TVudUvizidIzed::SaveToDOCInt(const AnsiString& file, const AnsiString& bookmark, bool newDocument, bool append) {
  TGridDocument(*this).Save(file, bookmark, newDocument, append);
}
// SaveToDOC never appends and uses no bookmark; AppendToDoc always appends and never asks for a
// new document.
void TVudUvizidIzed::SaveToDOC(const AnsiString& file, bool newDocument) { SaveToDOCInt(file, "", newDocument, false); }
void TVudUvizidIzed::AppendToDoc(const AnsiString& file, const AnsiString& bookmark) {
  SaveToDOCInt(file, bookmark, false, true);
}
