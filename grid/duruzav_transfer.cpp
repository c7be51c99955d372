// The grid's binary cell stream and clipboard operations, forwarded to the
// classes that do the work.
#include <unistd.h>

#include <atomic>

#include "grid/duruzav.h"
#include "grid/gridbinstream.h"
#include "grid/gridclipboard.h"

// The counter is one per process, shared by all grids, and atomic, so two grids asking at once
// still get different serials; with process 5 and serial 1 the id is (5 << 12) ^ 1 = 20481.
int TGridTransferState::NewGridId() {
  static std::atomic<int> serial{0};
  // The process in the high bits, so that grids of two running programs
  // differ too.
  return static_cast<int>((static_cast<unsigned>(::getpid()) << 12) ^ static_cast<unsigned>(++serial));
}

void TVudUvizidIzed::SaveToBinStream(TStream& stream) { TGridBinStream(*this).Save(stream); }
void TVudUvizidIzed::SaveRectToBinStream(const TRect& r, TStream& stream) { TGridBinStream(*this).SaveRect(r, stream); }
void TVudUvizidIzed::SaveToBinFile(const AnsiString& fileName) { TGridBinStream(*this).SaveToFile(fileName); }

void TVudUvizidIzed::LoadAtPointFromBinStream(TPoint pt, TStream& stream) {
  // The stream's own source name goes to LoadAtPoint with the cells; this call alone leaves
  // nodeCount_ as it was.
  TGridBinStream(*this).LoadAtPoint(pt, stream, TGridBinStream::SourceName(stream));
}

void TVudUvizidIzed::LoadFromBinStream(TStream& stream) {
  // A whole load starts at the top-left cell, and then the node count is taken again, because the
  // loaded cells may bring nodes in or take them away.
  LoadAtPointFromBinStream(TPoint{0, 0}, stream);
  RecountNodes();
}

void TVudUvizidIzed::LoadFromBinFile(const AnsiString& fileName) {
  // Like LoadFromBinStream, the file load is followed by a fresh node count.
  TGridBinStream(*this).LoadFromFile(fileName);
  RecountNodes();
}

// A node folded away inside another node lies in the hidden rows, and
// counts too.
void TVudUvizidIzed::RecountNodes() {
  // The count starts from zero each time, so calling it twice never counts a node twice.
  nodeCount_ = 0;
  // Fixed rows are skipped, and only column 0 of each shown row is tested for a node.
  for (int r = FixedRows(); r < RowCount(); ++r)
    if (GetCellType(0, r) == ctNode) ++nodeCount_;
  for (int k = 0; k < hiddenRows_.Count(); ++k) {
    const TStringList& cells = *hiddenRows_.Items(k);
    // A hidden row counts only if its first cell holds properties whose graphic object is a
    // TCellGraphic of type ctNode; an empty row or one lacking either object is passed over.
    const auto* props = cells.Count() > 0 ? dynamic_cast<const TCellProperties*>(cells.GetObject(0)) : nullptr;
    const auto* graphic = props ? dynamic_cast<const TCellGraphic*>(props->GraphicObject) : nullptr;
    if (hiddenRows_.Idx(k) >= FixedRows() && graphic && graphic->CellType == ctNode) ++nodeCount_;
  }
  // Column 0 is repainted only when at least one node was found.
  if (nodeCount_ > 0) RepaintCol(0);
}

void TVudUvizidIzed::CopyToClipBoard() { TGridClipboard(*this).CopyToClipBoard(); }
void TVudUvizidIzed::CopySelectionToClipboard() { TGridClipboard(*this).CopySelectionToClipboard(); }
void TVudUvizidIzed::CutToClipboard() { TGridClipboard(*this).CutToClipboard(); }
void TVudUvizidIzed::CutSelectionToClipboard() { TGridClipboard(*this).CutSelectionToClipboard(); }
void TVudUvizidIzed::CopyToClipBoardAsHTML() { TGridClipboard(*this).CopyToClipBoardAsHTML(); }
void TVudUvizidIzed::CorrectSelection() { TGridClipboard(*this).CorrectSelection(); }
void TVudUvizidIzed::CopyFunc(const TGridRect& range, bool selectedOnly) {
  TGridClipboard(*this).CopyFunc(range, selectedOnly);
}
void TVudUvizidIzed::CopyRTFFunc(int col, int row) { TGridClipboard(*this).CopyRTFFunc(col, row); }
void TVudUvizidIzed::CopyBinFunc(const TGridRect& range) { TGridClipboard(*this).CopyBinFunc(range); }
void TVudUvizidIzed::PasteFromClipboard() { TGridClipboard(*this).PasteFromClipboard(); }
void TVudUvizidIzed::PasteSelectionFromClipboard() { TGridClipboard(*this).PasteSelectionFromClipboard(); }
int TVudUvizidIzed::PasteFunc(int col, int row) { return TGridClipboard(*this).PasteFunc(col, row); }
int TVudUvizidIzed::PasteText(int col, int row, const AnsiString& text) {
  return TGridClipboard(*this).PasteText(col, row, text);
}
// Works from the text alone through a static call, with no grid state involved.
TPoint TVudUvizidIzed::PasteSize(const AnsiString& text) { return TGridClipboard::PasteSize(text); }
void TVudUvizidIzed::PasteInCell(int col, int row, AnsiString value) { TGridClipboard(*this).WriteCell(col, row, value); }
// Has an empty body: all three arguments are ignored here.
void TVudUvizidIzed::PasteNotify(const TPoint&, const TGridRect&, TClipOperation) {}
