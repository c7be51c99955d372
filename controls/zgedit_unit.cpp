// The unit edit: the unit text beside the value and the menu of units.
#include "controls/zgedit.h"

namespace {

// A menu reads "&" as the mark of an access key; a unit name shows as it is.
AnsiString MenuText(const AnsiString& unit) {
  // For example, "m&s" becomes "m&&s", which the menu shows as "m&s".
  AnsiString text;
  for (const char ch : unit) {
    text += ch;
    if (ch == '&') text += '&';
  }
  return text;
}

}  // namespace

TZurUnitEditBtn::TZurUnitEditBtn(TComponent* owner)
    : TZurEditBtn(owner), units_(std::make_unique<TStringList>()), unitLabel_(new TLabel(this)) {
  // ShowUnit sizes the label itself; with no accelerator character an "&" shows as it is, and the
  // transparent label lets the edit's background show through.
  unitLabel_->SetAutoSize(false);
  unitLabel_->SetShowAccelChar(false);
  unitLabel_->SetTransparent(true);
  unitLabel_->SetParent(this);
  // The value is right-aligned against the unit text, which gets 20 pixels by default.
  SetRightAlign(true);
  SetUnitSize(20);
}

TZurUnitEditBtn::~TZurUnitEditBtn() = default;

void TZurUnitEditBtn::SetUnits(const TStrings* units) {
  // The strings are copied, so the caller keeps its own list.
  if (units) units_->Assign(*units);
}

void TZurUnitEditBtn::SetUnitID(const AnsiString& unit) {
  unitID_ = unit;
  ShowUnit();
}

TRect TZurUnitEditBtn::UnitRect() const {
  const int frame = BorderStyle() == bsSingle ? 2 : 0;
  const int clientWidth = Width() - 2 * frame, clientHeight = Height() - 2 * frame;
  // The unit text sits left of the button, 3 pixels from it: framed, width 100, button 18 and unit
  // 20 give left 2+96-18-3-20 = 57 and right 77.
  const int left = frame + clientWidth - ButtonWidth() - 3 - UnitSize();
  return {left, frame + 2, left + UnitSize(), frame + clientHeight};
}

void TZurUnitEditBtn::Relayout() {
  TZurEditBtn::Relayout();
  ShowUnit();
}

void TZurUnitEditBtn::ShowUnit() {
  if (!unitLabel_) return;
  const TRect r = UnitRect();
  unitLabel_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  unitLabel_->SetFont(*Font());
  unitLabel_->SetText(unitID_);
  // A UnitSize of 0 hides the label.
  unitLabel_->SetVisible(UnitSize() > 0);
}

void TZurUnitEditBtn::BtnClick(TObject*) {
  // The menu is made once, owned by the edit, and filled again on every click.
  if (!menu_) menu_ = new TPopupMenu(this);
  TMenuItem* root = menu_->Items();
  // The old items are removed from the last one back and deleted, so only the current units
  // remain.
  while (root->Count() > 0) {
    TMenuItem* item = root->Items(root->Count() - 1);
    root->Remove(item);
    delete item;
  }
  for (int i = 0; i < units_->Count(); ++i) {
    auto* item = new TMenuItem(menu_);
    item->SetCaption(MenuText(units_->Get(i)));
    // Item i gets id i+1, so no unit has id 0; WndProc maps an id back with id-1.
    const WPARAM id = static_cast<WPARAM>(i + 1);
    item->OnClick = [this, id](TObject*) { Perform(WM_COMMAND, id); };
    root->Add(item);
  }
  menu_->Rebuild();
  // The menu opens at the bottom of the client area, 15 pixels from its right edge, which puts it
  // under the button.
  const TPoint at = ClientToScreen({ClientWidth() - 15, ClientHeight()});
  menu_->Popup(at.X, at.Y);
}

void TZurUnitEditBtn::WndProc(TMessage& m) {
  if (m.Msg == WM_COMMAND) {
    const int id = LoWord(static_cast<LPARAM>(m.WParam));
    // A changed edit text carries no unit.
    if (HiWord(static_cast<LPARAM>(m.WParam)) != EN_CHANGE && id >= 1 && id <= units_->Count())
      SetUnitID(units_->Get(id - 1));
    // Every WM_COMMAND stops here, including unmatched ones; none goes on to the edit.
    return;
  }
  TZurEditBtn::WndProc(m);
}
