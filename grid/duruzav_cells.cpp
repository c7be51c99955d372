// Row and cell access of the program's windows and the editing text.
#include "grid/duruzav.h"

#include "framework/codec.h"
#include "grid/zurinplaceedit.h"
#include "gridutil/zgutil.h"

void TVudUvizidIzed::RepaintRow(int row) {
  if (row >= FixedRows() && (row < TopRow() || row > TopRow() + VisibleRowCount())) return;
  InvalidateRow(row);
}

// A corner out of view leaves the rectangle's place on screen unknown: the
// whole grid is repainted then.
void TVudUvizidIzed::RepaintRect(const TRect& r) {
  if (r.Left < 0 || r.Top < 0 || r.Right < 0 || r.Bottom < 0) return;
  const TRect topLeft = TBaseGrid::CellRect(r.Left, r.Top);
  const TRect bottomRight = TBaseGrid::CellRect(r.Right, r.Bottom);
  if (topLeft.IsEmpty() || bottomRight.IsEmpty()) {
    Invalidate();
    return;
  }
  InvalidateRect(topLeft);
  InvalidateRect(bottomRight);
}

// The current cell's data column: it differs from Col while columns before
// it are hidden.
AnsiString TVudUvizidIzed::GetCurrentCell() {
  const TPoint base = BaseCell(GetRealCol(), Row());
  return GetGridCell(base.X, base.Y);
}

void TVudUvizidIzed::SetCurrentCell(const AnsiString& value) {
  const TPoint base = BaseCell(GetRealCol(), Row());
  SetCellEx(base.X, base.Y, value);
}

AnsiString TVudUvizidIzed::GetEditText(int col, int row) {
  const int realCol = RemapCol(col);
  if (auto* editor = dynamic_cast<TZurInplaceEdit*>(InplaceEditor()))
    editor->SetVAlign(GetCellAlignment(realCol, row).HAlign == taRightJustify);
  const TPoint base = BaseCell(realCol, row);
  return EditForm(GetGridCell(base.X, base.Y));
}

void TVudUvizidIzed::SetEditText(int col, int row, const AnsiString& value) {
  const int realCol = RemapCol(col);
  const TPoint base = BaseCell(realCol, row);
  SetCellEx(realCol, row, StoredForm(GetGridCell(base.X, base.Y), value));
}

// The editor shows what the cell reads, not its mark-up, unless the
// application edits the tags themselves.
AnsiString TVudUvizidIzed::EditForm(const AnsiString& stored) const {
  if (stored.starts_with("|\\")) return WideToUtf8(DecodeWideStr(stored));
  return settings_.EditWithTags ? stored : StripCellMarkup(stored);
}

// A text given back as the editor showed it changes nothing: the tags and
// the wide form it does not show stay.
AnsiString TVudUvizidIzed::StoredForm(const AnsiString& stored, const AnsiString& edited) const {
  if (edited == EditForm(stored)) return stored;
  return stored.starts_with("|\\") ? EncodeWideStr(Utf8ToWide(edited)) : edited;
}

// The checker works on text as the user reads it: the wide encoding is the
// grid's own, and marks put into it would break the cell's text.
AnsiString TVudUvizidIzed::CheckerForm(const AnsiString& stored) const {
  return stored.starts_with("|\\") ? EditForm(stored) : stored;
}

AnsiString TVudUvizidIzed::StoredFromChecker(const AnsiString& stored, const AnsiString& checked) const {
  return stored.starts_with("|\\") ? StoredForm(stored, checked) : checked;
}
