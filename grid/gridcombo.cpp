/*
 * Implements the grid's combo in-place editor once for both the flat and the Unicode combo,
 * instantiated for each at the end. A key goes through KeyDown to EndKeyDown, which commits and
 * validates the cell for Tab, Enter, Up and Down, hands the key to the grid and zeroes it; KeyDown
 * then sends Enter again as a character so that KeyPress fires OnReturnKey. KeyUp runs DoChange,
 * which completes the text typed up to the caret from the items, then from the grid's lookup list,
 * unless EndKeyDown saw Backspace or Delete. The wide variant reads and writes the cell's wide
 * text at the remapped column, the other the current cell, and WndProc turns the wheel into item
 * steps that fire the change events.
 */
#include "grid/gridcombo.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>
#include <type_traits>

#include "framework/messaging.h"
#include "grid/duruzav.h"

namespace {

// The longest completion taken from one item.
constexpr int kMaxCompletion = 255;

QStringList ItemTexts(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

QStringList LookupTexts(const TStrings& list) {
  QStringList items;
  for (int i = 0; i < list.Count(); ++i) items << QString::fromStdString(list[i]);
  return items;
}

bool IsKeyOf(unsigned short key, std::initializer_list<unsigned short> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The Unicode combo edits the cell's wide text: it reads, stores and
// validates that, never the encoded form the cell keeps it in.
template <class TBase>
constexpr bool kEditsWideText = std::is_base_of_v<TZurUniComboBox, TBase>;

}  // namespace

template <class TBase>
TGridComboOf<TBase>::TGridComboOf(TComponent* owner) : TGridEditorOf<TBase>(owner) {
  this->SetButtonWidth(16);
}

template <class TBase>
void TGridComboOf<TBase>::SizeDropDownWidth() {
  const QComboBox* combo = this->ComboBox();
  const QFontMetrics metrics(combo->font());
  const bool scrolling = combo->count() > this->DropDownCount();
  int width = this->Width();
  for (const QString& item : ItemTexts(combo)) {
    const int textWidth = metrics.horizontalAdvance(item);
    if (scrolling && width - 25 < textWidth) width = textWidth + 25;
    if (!scrolling && width - 5 < textWidth) width = textWidth + 8;
  }
  this->SetDroppedWidth(width);
}

template <class TBase>
int TGridComboOf<TBase>::CompletingItem(const QString& prefix, const QStringList& items) const {
  // The first item in list order that starts with the prefix wins, with case compared as
  // LookupCaseSensitive says.
  const Qt::CaseSensitivity cs = this->grid_->Props().LookupCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = 0; i < items.size(); ++i)
    if (items[i].startsWith(prefix, cs)) return i;
  return -1;
}

template <class TBase>
void TGridComboOf<TBase>::Complete(const QString& typed, const QString& item) {
  QLineEdit* line = this->ComboBox()->lineEdit();
  // The typed text keeps its own case and the item's rest is selected, so the next key typed
  // replaces it; e.g. typed "ap", item "apple": text "apple", selection from 2 for 3 characters.
  line->setText(typed + item.mid(typed.size(), kMaxCompletion));
  line->setSelection(static_cast<int>(typed.size()), static_cast<int>(line->text().size() - typed.size()));
  completed_ = true;
}

template <class TBase>
void TGridComboOf<TBase>::DoChange() {
  QLineEdit* line = this->ComboBox()->lineEdit();
  if (!completionAllowed_ || !this->grid_->Props().Lookup || !line) return;
  // After a completion the completed tail is selected, so the typed prefix ends where the
  // selection starts, not at the caret.
  const int caret = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
  const int end = line->hasSelectedText() ? line->selectionEnd() : caret;
  // Only a prefix whose selection or caret reaches the end of the text is
  // completed, so that no typed text behind it is lost; an empty one
  // completes nothing.
  if (end != line->text().size()) return;
  const QString typed = line->text().left(caret);
  if (typed.isEmpty()) return;
  // A match among the items also selects that item; a lookup entry only fills the text and leaves
  // the item index as it was.
  if (const int item = CompletingItem(typed, ItemTexts(this->ComboBox())); item >= 0) {
    this->SetItemIndex(item);
    lastCompleted_ = item;
    Complete(typed, this->ComboBox()->itemText(item));
    return;
  }
  const QStringList lookup = LookupTexts(*this->grid_->LookupItems());
  if (const int entry = CompletingItem(typed, lookup); entry >= 0) Complete(typed, lookup[entry]);
}

// The list the combo drops down takes the keyboard from its edit part while
// it is open: the edit goes on in the combo.
template <class TBase>
void TGridComboOf<TBase>::DoExit() {
  if (this->DroppedDown()) return;
  QComboBox* combo = this->ComboBox();
  const QString text = combo->currentText();
  // With LookupHistory on, a non-empty text that no item matches exactly is added to the items
  // before the edit ends.
  if (this->grid_->Props().LookupHistory && !text.isEmpty() && combo->findText(text, Qt::MatchExactly) < 0)
    this->Items()->Add(this->Text());
  TGridEditorOf<TBase>::DoExit();
}

template <class TBase>
void TGridComboOf<TBase>::Change() {
  TBase::Change();
  TVudUvizidIzed* grid = this->grid_;
  if (grid->OnEditChange)
    grid->OnEditChange(grid, grid->Col(), grid->Row(), this->ComboBox()->currentText().toStdString());
}

template <class TBase>
void TGridComboOf<TBase>::EndKeyDown(unsigned short& key, TShiftState shift) {
  // After Backspace or Delete the KeyUp that follows must not complete again what was just
  // deleted.
  completionAllowed_ = key != VK_BACK && key != VK_DELETE;
  completed_ = false;
  // Alt+Down is never handled here and goes to the base; in list mode Left and Right end the edit,
  // otherwise PgUp, PgDn, End, Up and Down do.
  const bool listMode = this->Style() == csDropDownList || this->DroppedDown();
  const bool handled = !(key == VK_DOWN && (shift & ssAlt)) &&
                       (listMode ? IsKeyOf(key, {VK_TAB, VK_RETURN, VK_ESCAPE, VK_LEFT, VK_RIGHT})
                                 : IsKeyOf(key, {VK_TAB, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_END, VK_UP,
                                                 VK_DOWN}));
  if (!handled) {
    TBase::KeyDown(key, shift);
    return;
  }
  TVudUvizidIzed* grid = this->grid_;
  if (key == VK_ESCAPE) {
    // Escape puts the cell's text back and selects the item that matches it exactly, if there is
    // one.
    const int index = this->ComboBox()->findText(ReloadFromCell(), Qt::MatchExactly);
    if (index >= 0) this->SetItemIndex(index);
  }
  // A value the cell refuses keeps the editor open: the key is zeroed and the grid never sees it.
  if (IsKeyOf(key, {VK_TAB, VK_RETURN, VK_UP, VK_DOWN}) && !CommitAndValidateCell()) {
    key = 0;
    return;
  }
  if (this->TabToNextCell(key, shift)) {
    key = 0;
    return;
  }
  if (listMode) {
    grid->HideInplaceEdit();
    // The grid moves once: the key is spent here.
    if (key == VK_LEFT || key == VK_RIGHT) {
      grid->Perform(WM_KEYDOWN, key);
      key = 0;
    }
  }
  // The key is zeroed after the grid has handled it, so the base's KeyDown receives no key.
  grid->DoneInplaceEdit(key, shift);
  key = 0;
  TBase::KeyDown(key, shift);
}

template <class TBase>
QString TGridComboOf<TBase>::ReloadFromCell() {
  TVudUvizidIzed* grid = this->grid_;
  if constexpr (kEditsWideText<TBase>) {
    // The cell is read at the stored column that RemapCol gives for the shown one.
    const WideString cell = grid->GetStoredWideCell(grid->RemapCol(grid->Col()), grid->Row());
    this->SetText(cell);
    return QString::fromStdU16String(cell);
  } else {
    const AnsiString cell = grid->GetCurrentCell();
    this->SetText(cell);
    return QString::fromStdString(cell);
  }
}

template <class TBase>
bool TGridComboOf<TBase>::CommitAndValidateCell() {
  // The flat combo uses the editor's own commit; the wide one writes the wide cell directly and
  // validates the same wide text.
  if constexpr (!kEditsWideText<TBase>) {
    return this->CommitAndValidate();
  } else {
    TVudUvizidIzed* grid = this->grid_;
    const WideString text = this->Text();
    grid->SetWideCells(grid->RemapCol(grid->Col()), grid->Row(), text);
    const bool valid = grid->ValidateCellWide(text);
    ReloadFromCell();
    if (!valid) {
      if (QLineEdit* line = this->ComboBox()->lineEdit()) line->end(false);
      this->Invalidate();
    }
    return valid;
  }
}

// Enter is typed after its key went down, whatever the key did: the
// character reaches KeyPress (OnReturnKey) once the key's handling is done.
template <class TBase>
void TGridComboOf<TBase>::KeyDown(unsigned short& key, TShiftState shift) {
  // Whether the key was Enter is noted first, because EndKeyDown zeroes it.
  const bool enter = key == VK_RETURN;
  EndKeyDown(key, shift);
  if (enter && key == 0) this->Perform(WM_CHAR, VK_RETURN);
}

template <class TBase>
void TGridComboOf<TBase>::KeyPress(char& key) {
  const int before = this->ItemIndex();
  if (key == VK_RETURN && OnReturnKey) OnReturnKey(this);
  // Tab and Enter are taken out before the base sees them; a change of the item index fires
  // OnComboChange without the object.
  if (key == VK_TAB || key == VK_RETURN) key = 0;
  TBase::KeyPress(key);
  const int after = this->ItemIndex();
  if (after != before) FireComboChange(after, this->ComboBox()->currentText().toStdString(), false);
}

template <class TBase>
void TGridComboOf<TBase>::KeyUp(unsigned short& key, TShiftState shift) {
  if (key != VK_RETURN) TBase::KeyUp(key, shift);
  DoChange();
}

template <class TBase>
void TGridComboOf<TBase>::FireComboChange(int index, const AnsiString& selection, bool withObject) {
  TVudUvizidIzed* grid = this->grid_;
  // Events get the real column index, and OnComboObjectChange gets an object only for an index
  // inside the items, else nullptr.
  const int col = grid->RealColIndex(grid->Col());
  if (grid->OnComboChange) grid->OnComboChange(grid, col, grid->Row(), index, selection);
  if (withObject && grid->OnComboObjectChange) {
    TObject* object = index >= 0 && index < this->Items()->Count() ? this->Items()->GetObject(index) : nullptr;
    grid->OnComboObjectChange(grid, col, grid->Row(), index, selection, object);
  }
}

template <class TBase>
void TGridComboOf<TBase>::WheelStep(int delta) {
  const int count = this->ComboBox()->count();
  // E.g. index 0 of 3 items and a negative delta gives 1; a positive delta at 0 stays at 0; with
  // no items the index stays as it was.
  int index = this->ItemIndex();
  // An empty list has no item to step to: the event names none (-1).
  if (delta < 0 && index + 1 < count) ++index;
  if (delta > 0 && count > 0) index = std::max(index - 1, 0);
  if (count > 0) this->SetItemIndex(index);
  FireComboChange(index, this->ComboBox()->itemText(index).toStdString(), true);
}

template <class TBase>
void TGridComboOf<TBase>::PlaceCaretFromClick() {
  TGridEditControls& state = this->grid_->EditControls();
  QLineEdit* line = this->ComboBox()->lineEdit();
  // The caret is placed only once per click-begun edit, and only when the cursor is inside the
  // editor and over a text position.
  if (!state.caretOnClick || !line) return;
  const TPoint p = this->ScreenToClient(GetCursorPos());
  if (!this->ClientRect().Contains(p)) return;
  const QPoint inLine = line->mapFrom(this->Widget(), QPoint(p.X, p.Y));
  const int position = line->cursorPositionAt(inLine);
  if (position < 0) return;
  line->setCursorPosition(position);
  state.caretOnClick = false;
}

template <class TBase>
void TGridComboOf<TBase>::WndProc(TMessage& message) {
  if (message.Msg == WM_MOUSEWHEEL) {
    // The high word of WParam carries the wheel's delta; the message is marked handled and is not
    // passed to the editor base.
    WheelStep(HiWord(static_cast<LPARAM>(message.WParam)));
    message.Result = 0;
    return;
  }
  TGridEditorOf<TBase>::WndProc(message);
  // The base handles the focus first, then the caret goes under the mouse.
  if (message.Msg == WM_SETFOCUS) PlaceCaretFromClick();
}

template class TGridComboOf<TZurComboBox>;
template class TGridComboOf<TZurUniComboBox>;
