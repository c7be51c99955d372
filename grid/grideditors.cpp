/*
 * Adds to each grid editor control the behaviour shared through TGridEditorOf, plus the key,
 * message and click handling specific to each editor. Each editor finds its grid through its owner
 * and throws if the owner is anything else. Keys that end an edit follow one order: commit and
 * validate into the current cell, stay open with the key zeroed when that is refused, move to the
 * next cell on Tab under goTabs, and otherwise hand the key to DoneInplaceEdit. The WndProc
 * overrides drop the Enter and Tab characters that KeyDown has already handled. Value changes and
 * spin steps are forwarded to the grid's events.
 */
#include "grid/grideditors.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <algorithm>

#include "framework/services.h"
#include "grid/duruzav.h"
#include "grid/gridcombo.h"
#include "grid/gridunieditors.h"

namespace {

TVudUvizidIzed* GridOf(TComponent* owner) {
  auto* grid = dynamic_cast<TVudUvizidIzed*>(owner);
  // Checked in the constructor, before grid_ is ever used, so a wrongly owned editor fails at
  // creation time.
  if (!grid) throw EDurUzavError("An in-place editor must be owned by its grid");
  return grid;
}

void CaretToEnd(TEdit* edit) { edit->SetSelStart(static_cast<int>(edit->LineEdit()->text().size())); }
void CaretToEnd(TComboBox* combo) {
  if (QLineEdit* line = combo->ComboBox()->lineEdit()) line->setCursorPosition(static_cast<int>(line->text().size()));
}
// Fallback for controls without a text caret. CommitAndValidate calls CaretToEnd(this), and
// overload resolution picks the edit or combo version when the base derives from one of those.
void CaretToEnd(TControl*) {}

bool IsKeyOf(unsigned short key, std::initializer_list<unsigned short> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The characters that the filtering kinds always let through.
bool IsEditingControlChar(char ch) { return ch == VK_BACK || ch == VK_TAB || ch == VK_ESCAPE; }

}  // namespace

// ---- What every editor control shares ----

template <class TBase>
TGridEditorOf<TBase>::TGridEditorOf(TComponent* owner) : TBase(owner), grid_(GridOf(owner)) {}

template <class TBase>
void TGridEditorOf<TBase>::DoExit() {
  // closing is set by FreeControls, so an exit during teardown does not hide the edit a second
  // time.
  if (!grid_->EditControls().closing) grid_->HideInplaceEdit();
  TBase::DoExit();
}

template <class TBase>
bool TGridEditorOf<TBase>::WantsDialogKey(unsigned short key) const {
  return key == VK_RETURN || TBase::WantsDialogKey(key);
}

template <class TBase>
bool TGridEditorOf<TBase>::TabToNextCell(unsigned short key, TShiftState shift) {
  // Returns false when the key is not Tab or goTabs is off, so the caller goes on to end the edit
  // normally.
  if (key != VK_TAB || !(grid_->Options() & goTabs)) return false;
  // The edit is hidden and the grid focused before TabEdit, which moves backwards when Shift is
  // held.
  grid_->HideInplaceEdit();
  if (grid_->CanFocus()) grid_->SetFocus();
  grid_->TabEdit((shift & ssShift) != 0);
  return true;
}

template <class TBase>
bool TGridEditorOf<TBase>::CommitAndValidate() {
  const AnsiString text = this->GetText();
  grid_->SetCurrentCell(text);
  const bool valid = grid_->ValidateCell(text);
  // The editor is reloaded from the cell, not from the typed text, so any change ValidateCell made
  // to the cell shows in the editor.
  this->SetText(grid_->GetCurrentCell());
  if (!valid) {
    CaretToEnd(this);
    this->Invalidate();
  }
  return valid;
}

// The template's members are defined only in this file, so every base an editor uses has to be
// instantiated here or the editors will not link.
template class TGridEditorOf<TZurSpinEdit>;
template class TGridEditorOf<TZurEditBtn>;
template class TGridEditorOf<TZurUnitEditBtn>;
template class TGridEditorOf<TDateTimePicker>;
template class TGridEditorOf<TCheckBox>;
template class TGridEditorOf<TButton>;
template class TGridEditorOf<TZurUniEdit>;
template class TGridEditorOf<TZurUniEditBtn>;
template class TGridEditorOf<TZurUniMemo>;
template class TGridEditorOf<TZurComboBox>;
template class TGridEditorOf<TZurUniComboBox>;

// ---- TGridSpin ----

TGridSpin::TGridSpin(TComponent* owner) : TGridEditorOf<TZurSpinEdit>(owner) {
  // Default range 0 to 100, stepping by 1.
  SetMaxValue(100);
  SetMinValue(0);
  SetIncrement(1);
}

void TGridSpin::StepByKey(unsigned short key) {
  if (SpinType() == sptNormal) {
    // Steps only when the result stays within range. For example, with value 98, increment 5 and
    // maximum 100, the sum 103 is over the maximum, so Page Up leaves the value unchanged.
    if (key == VK_PRIOR && Value() + Increment() <= MaxValue()) SetValue(Value() + Increment());
    if (key == VK_NEXT && Value() - Increment() >= MinValue()) SetValue(Value() - Increment());
    if (key == VK_END) SetValue(MinValue());
    // Home jumps to the maximum and End to the minimum; date and time kinds are not stepped by
    // these keys.
    if (key == VK_HOME) SetValue(MaxValue());
  } else if (SpinType() == sptFloat) {
    if (key == VK_PRIOR && FloatValue() + IncrementFloat() <= MaxFloatValue())
      SetFloatValue(FloatValue() + IncrementFloat());
    if (key == VK_NEXT && FloatValue() - IncrementFloat() >= MinFloatValue())
      SetFloatValue(FloatValue() - IncrementFloat());
    if (key == VK_END) SetFloatValue(MinFloatValue());
    if (key == VK_HOME) SetFloatValue(MaxFloatValue());
  }
}

void TGridSpin::KeyDown(unsigned short& key, TShiftState shift) {
  StepByKey(key);
  // Fired after StepByKey, so the handler sees the stepped value.
  if (grid_->OnSpinClick && IsKeyOf(key, {VK_PRIOR, VK_HOME, VK_NEXT, VK_END}))
    grid_->OnSpinClick(grid_, grid_->Col(), grid_->Row(), Value(), false);
  // Editing keys go to the spin edit's own handling; only these keys end or move the edit.
  if (!IsKeyOf(key, {VK_TAB, VK_RETURN, VK_ESCAPE, VK_UP, VK_DOWN})) {
    TZurSpinEdit::KeyDown(key, shift);
    return;
  }
  if (key == VK_ESCAPE) {
    SetText(grid_->EditControls().cachedText);
    // After the text is restored, the value is assigned again from what the control now reads.
    if (SpinType() == sptNormal) SetValue(Value());
    if (SpinType() == sptFloat) SetFloatValue(FloatValue());
  } else if (!CommitAndValidate()) {
    key = 0;
    return;
  }
  if (TabToNextCell(key, shift)) {
    key = 0;
    return;
  }
  grid_->EditControls().cancelled = key == VK_ESCAPE;
  grid_->DoneInplaceEdit(key, shift);
  key = 0;
  // The base still runs, but it receives the key already zeroed.
  TZurSpinEdit::KeyDown(key, shift);
}

void TGridSpin::WndProc(TMessage& message) {
  // KeyDown has already acted on Tab and Enter; dropping their characters keeps them out of the
  // edit.
  if (message.Msg == WM_CHAR && (message.WParam == VK_TAB || message.WParam == VK_RETURN)) {
    message.Result = 0;
    return;
  }
  // These keys skip TZurSpinEdit's own WndProc and go to the mask edit level.
  if (message.Msg == WM_KEYDOWN && IsKeyOf(static_cast<unsigned short>(message.WParam), {VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN})) {
    TCustomMaskEdit::WndProc(message);
    return;
  }
  TZurSpinEdit::WndProc(message);
}

void TGridSpin::UpClick(TObject* sender) {
  // The base steps the value first, so the grid's event reports the new value.
  TZurSpinEdit::UpClick(sender);
  FireSpinClick(true);
}

void TGridSpin::DownClick(TObject* sender) {
  TZurSpinEdit::DownClick(sender);
  FireSpinClick(false);
}

void TGridSpin::FireSpinClick(bool up) {
  const int col = grid_->Col(), row = grid_->Row();
  // Each spin kind fires its own event with a value of its own type; any other kind fires nothing.
  switch (SpinType()) {
    case sptNormal: if (grid_->OnSpinClick) grid_->OnSpinClick(grid_, col, row, Value(), up); break;
    case sptFloat: if (grid_->OnFloatSpinClick) grid_->OnFloatSpinClick(grid_, col, row, FloatValue(), up); break;
    case sptDate: if (grid_->OnDateSpinClick) grid_->OnDateSpinClick(grid_, col, row, DateValue(), up); break;
    case sptTime: if (grid_->OnTimeSpinClick) grid_->OnTimeSpinClick(grid_, col, row, TimeValue(), up); break;
    default: break;
  }
}

void TGridSpin::Change() {
  TZurSpinEdit::Change();
  // Reports the editor's current text for the current cell.
  if (grid_->OnEditChange) grid_->OnEditChange(grid_, grid_->Col(), grid_->Row(), Text());
}

// ---- TGridEditBtn ----

TGridEditBtn::TGridEditBtn(TComponent* owner) : TGridEditorOf<TZurEditBtn>(owner) {
  OnClickBtn = [this](TObject* sender) { ExtClick(sender); };
}

void TGridEditBtn::ExtClick(TObject*) {
  // The grid's EllipsClick turns the current text into the new one; the result is then fully
  // selected.
  SetText(grid_->EllipsClick(Text()));
  SetSelStart(0);
  SetSelLength(static_cast<int>(LineEdit()->text().size()));
  Invalidate();
}

void TGridEditBtn::KeyDown(unsigned short& key, TShiftState shift) {
  if (!IsKeyOf(key, {VK_TAB, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN})) {
    TZurEditBtn::KeyDown(key, shift);
    return;
  }
  // The handler gets the key by reference, so it can change or zero it before the checks below.
  if (OnKeyDown) OnKeyDown(this, key, shift);
  // Escape, Page Up and Page Down end the edit without committing.
  if (IsKeyOf(key, {VK_TAB, VK_RETURN, VK_UP, VK_DOWN}) && !CommitAndValidate()) {
    key = 0;
    return;
  }
  if (TabToNextCell(key, shift)) {
    key = 0;
    return;
  }
  // Nothing was committed, so the cell still holds its text from before the edit.
  if (key == VK_ESCAPE) SetText(grid_->GetCurrentCell());
  grid_->DoneInplaceEdit(key, shift);
  key = 0;
}

void TGridEditBtn::KeyUp(unsigned short& key, TShiftState shift) {
  // The release of Enter, whose press ended the edit, is kept from the base control.
  if (key != VK_RETURN) TZurEditBtn::KeyUp(key, shift);
}

bool TGridEditBtn::AcceptsChar(char ch) {
  const TEditorType kind = grid_->EditControls().editorType;
  if (kind == edNumericEditBtn) {
    // One minus sign, and only at the start. For example, with text "12" and the caret at 0 the
    // minus is taken; with text "-12" it is refused with a beep.
    const bool minusAllowed = ch == '-' && Text().find('-') == AnsiString::npos && SelStart() == 0;
    if (IsEditingControlChar(ch) || (ch >= '0' && ch <= '9') || minusAllowed) return true;
    MessageBeep(0);
    return false;
  }
  // Kinds other than numeric and float take every character.
  if (kind != edFloatEditBtn) return true;
  if (IsEditingControlChar(ch) || (ch >= '0' && ch <= '9')) return true;
  if (ch == '-') {
    const bool atStartWithoutMinus = SelStart() == 0 && Text().find('-') == AnsiString::npos;
    // A minus is also allowed when it would replace a selection that contains the existing minus.
    if (atStartWithoutMinus || SelText().find('-') != AnsiString::npos) return true;
    MessageBeep(0);
    return false;
  }
  // Any other character, such as a letter, is dropped without a beep.
  if (ch != ',' && ch != '.') return false;
  const TFormatSettings& fs = FormatSettings;
  if (ch == fs.ThousandSeparator) return false;
  // One decimal separator; a ',' or '.' that is neither separator is typed.
  if (ch == fs.DecimalSeparator)
    return Text().find(ch) == AnsiString::npos || SelText().find(ch) != AnsiString::npos;
  return true;
}

void TGridEditBtn::WndProc(TMessage& message) {
  if (message.Msg == WM_CHAR) {
    const char ch = static_cast<char>(message.WParam);
    // The Enter character is dropped, as is every character AcceptsChar refuses.
    if (ch == VK_RETURN || !AcceptsChar(ch)) {
      message.Result = 0;
      return;
    }
  }
  TZurEditBtn::WndProc(message);
}

void TGridEditBtn::Change() {
  TZurEditBtn::Change();
  if (grid_->OnEditChange) grid_->OnEditChange(grid_, grid_->Col(), grid_->Row(), Text());
}

// ---- TGridUnitEditBtn ----

void TGridUnitEditBtn::LoadCellText(const AnsiString& text) {
  AnsiString value, unit;
  // The split goes character by character, not by position. "12.5kg" gives value "12.5" and unit
  // "kg"; "m2" gives value "2" and unit "m".
  for (char c : text) ((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.' ? value : unit) += c;
  SetText(value);
  SetUnitID(unit);
}

// The value is committed and validated with its unit, as the cell will
// hold it, and the cell's text comes back split: the unit is never taken
// into the value, where writing it back would double it.
void TGridUnitEditBtn::KeyDown(unsigned short& key, TShiftState shift) {
  if (!IsKeyOf(key, {VK_TAB, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN})) {
    TZurUnitEditBtn::KeyDown(key, shift);
    return;
  }
  if (IsKeyOf(key, {VK_TAB, VK_RETURN, VK_UP, VK_DOWN})) {
    // The committed text is the value followed by the unit.
    const AnsiString text = CellText();
    grid_->SetCurrentCell(text);
    const bool valid = grid_->ValidateCell(text);
    LoadCellText(grid_->GetCurrentCell());
    if (!valid) {
      key = 0;
      return;
    }
  }
  if (TabToNextCell(key, shift)) {
    key = 0;
    return;
  }
  if (key == VK_ESCAPE) {
    // On Escape the unit is cleared and the cell's whole text becomes the value text.
    SetUnitID("");
    SetText(grid_->GetCurrentCell());
  }
  grid_->DoneInplaceEdit(key, shift);
  key = 0;
}

void TGridUnitEditBtn::WndProc(TMessage& message) {
  // KeyDown handles Enter, so its character is not passed on.
  if (message.Msg == WM_CHAR && message.WParam == VK_RETURN) {
    message.Result = 0;
    return;
  }
  TZurUnitEditBtn::WndProc(message);
}

// ---- TGridDatePicker ----

TGridDatePicker::TGridDatePicker(TComponent* owner) : TGridEditorOf<TDateTimePicker>(owner) {
  // The cell's own lines frame the editor.
  DateTimeEdit()->setFrame(false);
}

void TGridDatePicker::KeyDown(unsigned short& key, TShiftState shift) {
  if (!IsKeyOf(key, {VK_TAB, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_END})) {
    TDateTimePicker::KeyDown(key, shift);
    return;
  }
  if (key == VK_ESCAPE) {
    const AnsiString text = grid_->GetCurrentCell();
    TDateTime value;
    // The picker is reset from the cell, read as a time or a date according to Kind; text that
    // cannot be read gives the current date and time.
    const bool read = Kind() == dtkTime ? TryStrToTime(text, value) : TryStrToDate(text, value);
    if (!read) SetDateTime(::Now());
    else if (Kind() == dtkTime) SetTime(value);
    else SetDate(value);
  }
  if (TabToNextCell(key, shift)) {
    key = 0;
    return;
  }
  // While the calendar is open the edit stays open, and the key, not zeroed, goes on to the
  // calendar.
  if (!dropped_) {
    grid_->EditControls().cancelled = key == VK_ESCAPE;
    grid_->DoneInplaceEdit(key, shift);
    key = 0;
  }
}

void TGridDatePicker::WndProc(TMessage& message) {
  const auto* header = reinterpret_cast<const TNMHdr*>(message.LParam);
  // LParam is read as a notification header only for CN_NOTIFY messages.
  if (message.Msg == CN_NOTIFY && header) {
    const int code = header->code;
    if (code == DTN_DROPDOWN) dropped_ = true;
    if (code == DTN_CLOSEUP) dropped_ = false;
  }
  // The calendar takes the focus while it is open: the edit goes on.
  if (message.Msg == CM_EXIT && dropped_) return;
  TGridEditorOf<TDateTimePicker>::WndProc(message);
}

// ---- TGridCheckBox ----

void TGridCheckBox::KeyDown(unsigned short& key, TShiftState shift) {
  if (!IsKeyOf(key, {VK_RETURN, VK_PRIOR, VK_NEXT, VK_END, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})) {
    // Space toggles the box on its release, as the check box does.
    TCheckBox::KeyDown(key, shift);
    return;
  }
  // These keys end the edit. Enter advances to the next cell, and Up or Down is sent again to the
  // grid so it moves; the others only return the focus to the grid.
  grid_->HideInplaceEdit();
  if (grid_->CanFocus()) grid_->SetFocus();
  if (key == VK_RETURN) grid_->AdvanceEdit(grid_->Col(), grid_->Row(), false, true, true, false);
  if (key == VK_UP || key == VK_DOWN) grid_->Perform(WM_KEYDOWN, key);
  key = 0;
}

// ---- TGridButton ----

bool TGridButton::WantsDialogKey(unsigned short key) const {
  // Escape and the arrows are kept from dialog navigation so that KeyDown receives them.
  return IsKeyOf(key, {VK_ESCAPE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) || TButton::WantsDialogKey(key);
}

void TGridButton::LeaveToGrid() {
  Hide();
  SetEnabled(false);
  grid_->EditControls().controlShown = false;
  if (grid_->CanFocus()) grid_->SetFocus();
}

void TGridButton::KeyDown(unsigned short& key, TShiftState shift) {
  if (IsKeyOf(key, {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})) {
    const unsigned short arrow = key;
    // The grid receives the arrow press while the button is still shown, and the release only
    // after the button has left.
    grid_->Perform(WM_KEYDOWN, arrow);
    LeaveToGrid();
    grid_->Perform(WM_KEYUP, arrow);
    key = 0;
    return;
  }
  if (key == VK_ESCAPE) {
    LeaveToGrid();
    // The cell gets its cached text back before the grid handles Escape.
    grid_->RestoreCache();
    grid_->Perform(WM_KEYDOWN, VK_ESCAPE);
    key = 0;
    return;
  }
  TButton::KeyDown(key, shift);
}

void TGridButton::KeyUp(unsigned short& key, TShiftState shift) {
  if (key == VK_SPACE) {
    // Releasing Space runs EllipsClick on the caption.
    SetText(grid_->EllipsClick(Text()));
    if (grid_->CanFocus()) grid_->SetFocus();
    Invalidate();
  }
  TButton::KeyUp(key, shift);
}

void TGridButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TButton::MouseUp(button, shift, x, y);
  // Runs on every mouse release, whichever button, after the base has handled it.
  SetText(grid_->EllipsClick(Text()));
}
