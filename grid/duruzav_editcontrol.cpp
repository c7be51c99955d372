// The editing control: which editor a cell gets, placing and filling the
// grid's editor control over it, and writing its value back.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextDocument>
#include <utility>

#include "framework/codec.h"
#include "framework/messaging.h"
#include "grid/duruzav.h"
#include "grid/editlink.h"
#include "grid/gridcombo.h"
#include "grid/gridunieditors.h"
#include "grid/zurinplaceedit.h"
#include "grid/zurrichedit.h"

namespace {

int IntOfCell(const AnsiString& text) {
  int value = 0;
  return TryStrToInt(text, value) ? value : 0;
}

double FloatOfCell(const AnsiString& text) {
  double value = 0;
  return TryStrToFloat(StringReplace(text, std::string(1, FormatSettings.ThousandSeparator), ""), value) ? value : 0;
}

// Now for an empty text or one that is no date (time) at all.
TDateTime DateOfCell(const AnsiString& text, bool time) {
  TDateTime value;
  if (text.empty() || !(time ? TryStrToTime(text, value) : TryStrToDate(text, value))) return Now();
  return value;
}

// Clears a flag as its scope ends, also when a handler called within raises.
class TFlagReset {
 public:
  explicit TFlagReset(bool& flag) : flag_(flag) {}
  ~TFlagReset() { flag_ = false; }
  TFlagReset(const TFlagReset&) = delete;
  TFlagReset& operator=(const TFlagReset&) = delete;

 private:
  bool& flag_;
};

// Filled and placed while locked (UnlockRichEdit ends it): the cell's own
// text does not grow its row. The text starts 2 pixels in from the cell's
// corner and ends 2 pixels before its right edge.
void FillRichEdit(TVudUvizidIzed& grid, int realCol, int row, const TRect& cell) {
  TZurRichEdit* rich = grid.EditControls().RichEdit();
  rich->Lock();
  grid.CellToRich(realCol, row, rich);
  if (grid.Navigation()->EditSelectAll) rich->SelectAll();
  rich->SetFormattingRect({2, 2, cell.Width() - 2, cell.Height()});
}

// The size the placed text needs is taken while still locked; from then on
// only a change of it counts, and only what the user does marks the text
// modified.
void UnlockRichEdit(TZurRichEdit* rich) {
  rich->RequestSize();
  rich->Document()->setModified(false);
  rich->Unlock();
}

}  // namespace

// ---- Choosing the editor ----

bool TVudUvizidIzed::IsPassword(int col, int row) {
  bool password = false;
  GetCellPassword(col, row, password);
  return password;
}

bool TVudUvizidIzed::CanEditShow() {
  if (editState_.editorHeld) {
    editState_.heldEditorAsked = true;
    return false;
  }
  bool show = TBaseGrid::CanEditShow();
  if (ComponentState() & csDesigning) return show;
  const TPoint base = BaseCell(RemapCol(Col()), Row());
  TGridEditControls& edit = *editControls_;
  // The mark of an editor that closed on its own (the text editor on Enter)
  // does not count.
  const bool editorOpen = edit.controlShown && (edit.active ? edit.active->Visible() : EditorMode());
  // The text editor never opens over an editor control.
  if (edit.active && edit.active->Visible()) return false;
  if (show && !editorOpen) {
    if (HasStaticEdit(base.X, base.Y)) return false;
    edit.cachedText = GetCurrentCell();
    edit.editorType = Props().DefaultEditor;
    GetCellEditor(base.X, base.Y, edit.editorType);
    if (edit.editorType == edNone) return false;
    edit.controlShown = true;
    if (IsTextEditorType(edit.editorType)) {
      if (auto* editor = dynamic_cast<TZurInplaceEdit*>(InplaceEditor())) editor->SetEditorType(edit.editorType);
    } else {
      ShowEditControl(RemapColInv(base.X), base.Y);
      show = false;
    }
  }
  return show;
}

// ---- Showing the editor control ----

void TVudUvizidIzed::ShowEditControl(int col, int row) {
  TGridEditControls& edit = *editControls_;
  edit.editingStarted = true;
  edit.cancelled = false;
  const int realCol = RemapCol(col);
  const TRect cell = CellRect(col, row);
  // Over the cell where it shows: mirrored in a right-to-left layout.
  const int left = UseRightToLeftAlignment() ? ClientWidth() - cell.Right + 1 : cell.Left;
  const TRect r = Bounds(left, cell.Top, cell.Width() - 1, cell.Height() - 1);
  TGridDrawState state = 0;
  TColor colorTo = clNone;
  TAlignment hAlign = taLeftJustify;
  TVAlignment vAlign = vtaTop;
  bool wordWrap = false;
  GetVisualProperties(col, row, state, false, false, true, Canvas()->Brush(), colorTo, Canvas()->Font(), hAlign,
                      vAlign, wordWrap);
  const TColor color = Canvas()->Brush()->Color();
  const AnsiString text = GetGridCell(realCol, row);
  edit.active = nullptr;
  TWinControl* control = nullptr;
  switch (edit.editorType) {
    case edSpinEdit: case edFloatSpinEdit: case edTimeSpinEdit: case edDateSpinEdit:
      FillSpin(edit.editorType, text);
      control = edit.Spin();
      break;
    case edComboEdit: case edComboList: case edUniComboEdit: case edUniComboList:
      ShowComboControl(edit.editorType, text, r);
      return;
    case edEditBtn: case edNumericEditBtn: case edFloatEditBtn:
      edit.EditBtn()->SetText(text);
      control = edit.EditBtn();
      break;
    case edCheckBox:
      edit.CheckBox()->SetText(text);
      edit.CheckBox()->SetChecked(false);
      control = edit.CheckBox();
      break;
    case edDateEdit: case edDateEditUpDown: case edTimeEdit:
      ShowDatePicker(edit.editorType, text, r);
      return;
    case edButton:
      edit.Button()->SetText(text);
      control = edit.Button();
      break;
    case edUnitEditBtn:
      edit.UnitEditBtn()->LoadCellText(text);
      control = edit.UnitEditBtn();
      break;
    case edCustom:
      // Without an edit link nothing shows.
      if (TWinControl* linked = ShowEditLink(col, row, edit.startKey)) {
        edit.active = linked;
        EditStarted();
      }
      return;
    case edRichEdit:
      FillRichEdit(*this, realCol, row, cell);
      control = edit.RichEdit();
      break;
    case edUniEdit: edit.UniEdit()->SetText(GetStoredWideCell(realCol, row)); control = edit.UniEdit(); break;
    case edUniEditBtn: edit.UniEditBtn()->SetText(GetStoredWideCell(realCol, row)); control = edit.UniEditBtn(); break;
    case edUniMemo: edit.UniMemo()->SetText(GetStoredWideCell(realCol, row)); control = edit.UniMemo(); break;
    default: return;
  }
  control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  control->SetColor(color);
  if (control == edit.MadeRichEdit()) UnlockRichEdit(edit.MadeRichEdit());
  ActivateEditControl(control);
}

void TVudUvizidIzed::ActivateEditControl(TWinControl* control) {
  TGridEditControls& edit = *editControls_;
  control->Show();
  control->BringToFront();
  control->SetEnabled(true);
  if (control->CanFocus()) control->SetFocus();
  edit.active = control;
  EditStarted();
  if (edit.startKey && edit.TakesStartingKey(control)) PostStartingKey(control, edit.startKey);
}

// A key reaches the grid from an editor control only by bubbling up from
// it, which the controls' own windows would never do.
bool TVudUvizidIzed::HandleQtEvent(QObject* source, QEvent* event) {
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  // A grid being designed has no editor controls, and events come before
  // the constructor has made them.
  const TWinControl* control = editControls_ ? editControls_->active : nullptr;
  if (key && control && control->Widget() && source == Widget()) {
    const QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == control->Widget() || control->Widget()->isAncestorOf(focused))) return true;
  }
  return TBaseGrid::HandleQtEvent(source, event);
}

// Queued as typed into the part of the control that takes the keys: the
// platform's controls take text from key input only, where a posted
// character message would not reach them.
void TVudUvizidIzed::PostStartingKey(TWinControl* editor, char key) {
  QWidget* target = editor->Widget();
  while (target->focusProxy()) target = target->focusProxy();
  const QString typed = QString::fromStdString(Win1252ToUtf8(std::string(1, key)));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, typed));
}

void TVudUvizidIzed::FillSpin(TEditorType type, const AnsiString& text) {
  TGridSpin* spin = editControls_->Spin();
  spin->SetExcelStyleDecimalSeparator(Props().ExcelStyleDecimalSeparator);
  switch (type) {
    case edSpinEdit:
      spin->SetSpinType(sptNormal);
      spin->SetValue(IntOfCell(text));
      break;
    case edFloatSpinEdit:
      spin->SetSpinType(sptFloat);
      spin->SetFloatValue(FloatOfCell(text));
      break;
    case edTimeSpinEdit:
      spin->SetSpinType(sptTime);
      spin->SetText(text);
      break;
    default:
      spin->SetDateValue(DateOfCell(text, false));
      spin->SetSpinType(sptDate);
      break;
  }
}

void TVudUvizidIzed::ShowComboControl(TEditorType type, const AnsiString& text, const TRect& r) {
  TGridEditControls& edit = *editControls_;
  const bool wide = type == edUniComboEdit || type == edUniComboList;
  const bool list = type == edComboList || type == edUniComboList;
  TComboBox* combo = wide ? static_cast<TComboBox*>(edit.UniCombo()) : edit.Combo();
  combo->SetStyle(list ? csDropDownList : csDropDown);
  combo->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  // A click that opens the combo puts its caret under the pointer.
  edit.caretOnClick = editState_.clickStarted;
  bool firstItemChosen = false;
  if (wide) {
    edit.UniCombo()->SetText(GetStoredWideCell(RemapCol(Col()), Row()));
  } else {
    edit.Combo()->SetFlat(Props().Flat);
    // The list fits this cell's items, or takes the combo's own width again
    // after another cell's items sized it.
    if (navigation_.AutoComboDropSize) edit.Combo()->SizeDropDownWidth();
    else edit.Combo()->SetDroppedWidth(edit.Combo()->DropWidth());
    if (!list) {
      combo->SetText(text);
    } else {
      int index = combo->Items()->IndexOf(text);
      if (index < 0) {
        firstItemChosen = edit.comboSelection == -1;
        index = firstItemChosen ? 0 : edit.comboSelection;
      }
      combo->SetItemIndex(index);
    }
  }
  ActivateEditControl(combo);
  if (firstItemChosen && combo->Items()->Count() > 0) {
    const int col = RealColIndex(Col());
    const AnsiString first = combo->Items()->Get(0);
    if (OnComboChange) OnComboChange(this, col, Row(), 0, first);
    if (OnComboObjectChange) OnComboObjectChange(this, col, Row(), 0, first, combo->Items()->Objects(0));
  }
  if (mouseActions_.DirectComboDrop) combo->SetDroppedDown(true);
}

void TVudUvizidIzed::ShowDatePicker(TEditorType type, const AnsiString& text, const TRect& r) {
  TGridDatePicker* picker = editControls_->DatePicker();
  const bool time = type == edTimeEdit;
  picker->SetKind(time ? dtkTime : dtkDate);
  picker->SetDateMode(type == edDateEditUpDown ? dmUpDown : dmComboBox);
  picker->SetDateTime(DateOfCell(text, time));
  picker->SetChecked(true);
  const int natural = picker->Widget()->sizeHint().height();
  picker->SetBounds(r.Left, r.Top, r.Width(), natural < r.Height() ? r.Height() : natural);
  ActivateEditControl(picker);
  if (!time && mouseActions_.DirectDateDrop) picker->DropDownCalendar();
}

// ---- Writing back ----

void TVudUvizidIzed::HideEditControl(int col, int row) {
  TGridEditControls& edit = *editControls_;
  if (edit.hiding || edit.closing) return;
  edit.hiding = true;
  // A handler that raises while the value is written back leaves the
  // control open with its value: the grid can close it again later.
  const TFlagReset hidingEnds(edit.hiding);
  edit.startKey = 0;
  const int realCol = RemapCol(col);
  // Validated first: a refused value leaves the cell as the validation
  // left it and the control open on it.
  bool refused = false;
  // A cancelled value editor writes back what the cell held.
  const bool cancelled = std::exchange(edit.cancelled, false);
  const bool pending = editState_.editPending;
  // A validation that raised took no decision: the value is validated again
  // when the control closes next.
  const auto validated = [&](const auto& validate) {
    try {
      return validate();
    } catch (...) {
      editState_.editPending = pending;
      throw;
    }
  };
  auto write = [&](const AnsiString& value) {
    if (!validated([&] { return ValidateCell(value); })) {
      refused = true;
      return;
    }
    UpdateEditingCell(realCol, row, pending ? GetGridCell(realCol, row) : value);
  };
  auto writeWide = [&](const WideString& value) {
    if (!validated([&] { return ValidateCellWide(value); })) refused = true;
    else SetWideCells(realCol, row, value);
  };
  TWinControl* control = nullptr;
  switch (edit.editorType) {
    case edSpinEdit: case edTimeSpinEdit:
      write(cancelled ? edit.cachedText : edit.Spin()->Text());
      control = edit.Spin();
      break;
    case edFloatSpinEdit: write(cancelled ? edit.cachedText : FloatSpinCellText()); control = edit.Spin(); break;
    case edDateSpinEdit:
      write(cancelled ? edit.cachedText : DateCellText(edit.Spin()->DateValue()));
      control = edit.Spin();
      break;
    case edComboEdit: case edComboList:
      if (edit.controlShown) write(edit.Combo()->Text());
      control = edit.Combo();
      break;
    case edEditBtn: case edNumericEditBtn: case edFloatEditBtn:
      if (edit.controlShown) write(edit.EditBtn()->Text());
      control = edit.EditBtn();
      break;
    case edCustom:
      if (TEditLink* link = EditLink()) write(editorHooks_.LinkValueToStore(link->GetEditorValue()));
      if (refused) break;
      HideEditLink();
      edit.controlShown = false;
      edit.active = nullptr;
      break;
    case edCheckBox: control = edit.CheckBox(); break;
    case edButton: control = edit.Button(); break;
    case edDateEdit: case edDateEditUpDown: case edTimeEdit:
      if (cancelled) write(edit.cachedText);
      else write(edit.DatePicker()->Checked() ? edit.DatePicker()->Text() : AnsiString());
      control = edit.DatePicker();
      break;
    case edUnitEditBtn:
      write(edit.UnitEditBtn()->CellText());
      control = edit.UnitEditBtn();
      break;
    case edRichEdit:
      // Untouched, the cell keeps its text as it was written, not as the
      // editor would write it again.
      write(edit.RichEdit()->Document()->isModified() ? RichToString(edit.RichEdit()) : GetGridCell(realCol, row));
      control = edit.RichEdit();
      break;
    case edUniEdit: writeWide(edit.UniEdit()->Text()); control = edit.UniEdit(); break;
    case edUniEditBtn: writeWide(edit.UniEditBtn()->Text()); control = edit.UniEditBtn(); break;
    case edUniMemo: writeWide(edit.UniMemo()->Text()); control = edit.UniMemo(); break;
    case edUniComboEdit: case edUniComboList:
      writeWide(edit.UniCombo()->Text());
      control = edit.UniCombo();
      break;
    default: break;
  }
  if (refused) {
    edit.hiding = false;
    ShowEditControl(col, row);
    return;
  }
  // Also for the kinds that showed no control (the text editor's, a data
  // check box): nothing is open on the cell any more.
  edit.controlShown = false;
  if (control) {
    const bool hadFocus = control->Focused();
    control->Hide();
    control->SetEnabled(false);
    if (hadFocus && CanFocus()) SetFocus();
  }
  if (edit.active == control) edit.active = nullptr;
  if (edit.editorType != edNormal && edit.editingStarted) DoneEditing();
  edit.editingStarted = false;
}

// The value in the grid's float format, as SetFloats writes it, unless the
// format would round it or takes no float at all (an integer's "%d"): then
// as the spin shows it, so that no digit the user typed, or the cell held,
// is lost by writing it back.
AnsiString TVudUvizidIzed::FloatSpinCellText() const {
  const TGridSpin* spin = editControls_->Spin();
  const double value = spin->FloatValue();
  try {
    const AnsiString formatted = Format(Props().FloatFormat, {value});
    if (FloatOfCellText(formatted) == value) return formatted;
  } catch (const EConvertError&) {
  } catch (const EDurUzavError&) {
  }
  return spin->Text();
}

void TVudUvizidIzed::UpdateEditingCell(int col, int row, const AnsiString& value) {
  SetEditText(RemapColInv(col), row, value);
  SetCellEx(col, row, value);
}

void TVudUvizidIzed::RestoreCache() {
  SetCurrentCell(editControls_->cachedText);
  RepaintCell(Col(), Row());
}

void TVudUvizidIzed::ShowCellEdit() { PostMessage(this, WM_KEYDOWN, VK_F2, 0); }

// The plain looks light the first fixed row and column (GetCellColor), the
// gradient looks the last ones, next to the cells (DrawFixedGradient): with
// several fixed rows or columns both are repainted.
void TVudUvizidIzed::UpdateActiveCells(int oldCol, int oldRow, int newCol, int newRow) {
  if (FixedRows() > 0) {
    for (int row : {0, FixedRows() - 1}) {
      RepaintCell(oldCol, row);
      RepaintCell(newCol, row);
    }
  }
  if (FixedCols() > 0) {
    for (int col : {0, FixedCols() - 1}) {
      RepaintCell(col, oldRow);
      RepaintCell(col, newRow);
    }
  }
}

TGridDatePicker* TVudUvizidIzed::GetDateTimePicker() { return editControls_->DatePicker(); }

// Any window may send the grid a notification: one without its record, or
// one reaching a grid being designed (which has no editor controls), tells
// of no change.
void TVudUvizidIzed::DateTimeChanged(const TMessage& message) {
  const auto* change = reinterpret_cast<const TNMDateTimeChange*>(message.LParam);
  const TGridDatePicker* picker = editControls_ ? editControls_->MadeDatePicker() : nullptr;
  if (!change || !picker || change->hdr.code != DTN_DATETIMECHANGE || change->hdr.hwndFrom != picker) return;
  if (OnDateTimeChange) OnDateTimeChange(this, Col(), Row(), change->st);
}

// ---- The combo editor's items ----

void TVudUvizidIzed::ClearComboString() { editControls_->Combo()->Items()->Clear(); }

void TVudUvizidIzed::AddComboString(const AnsiString& s) { editControls_->Combo()->Items()->Add(s); }

void TVudUvizidIzed::AddComboStringObject(const AnsiString& s, TObject* object) {
  TStrings* items = editControls_->Combo()->Items();
  items->PutObject(items->Add(s), object);
}

bool TVudUvizidIzed::RemoveComboString(const AnsiString& s) {
  TStrings* items = editControls_->Combo()->Items();
  const int index = items->IndexOf(s);
  if (index < 0) return false;
  items->Delete(index);
  return true;
}

void TVudUvizidIzed::SetComboSelection(int index) { editControls_->comboSelection = index; }

bool TVudUvizidIzed::SetComboSelectionString(const AnsiString& s) {
  const int index = editControls_->Combo()->Items()->IndexOf(s);
  if (index < 0) return false;
  editControls_->comboSelection = index;
  return true;
}

int TVudUvizidIzed::GetComboCount() { return editControls_->Combo()->Items()->Count(); }
