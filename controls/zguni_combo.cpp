// The Unicode combo box and its item list.
#include <QComboBox>
#include <QLineEdit>

#include "controls/zguni.h"

namespace {

// The message of the exception Insert throws for an index outside the list.
constexpr const char* kInsertLineError = "Unable to insert a line";

// csDropDown and csSimple have an edit part; any other style is treated as a drop-down list, whose
// SelText is empty and cannot be set.
bool Editable(TComboBoxStyle style) { return style == csDropDown || style == csSimple; }

}  // namespace

// ---- TComboBoxStrings ----

WideString TComboBoxStrings::Get(int index) const {
  // The items live in the combo's own 8-bit list, reached through TComboBox::Items rather than the
  // wide Items(), and are widened from UTF-8 on each read.
  TStrings* items = combo_->TComboBox::Items();
  if (index < 0 || index >= items->Count()) return {};
  return Utf8ToWide(items->Get(index));
}

int TComboBoxStrings::GetCount() const { return combo_->TComboBox::Items()->Count(); }

void TComboBoxStrings::Clear() {
  // The text is taken before the items go and stored again after, so Clear keeps it;
  // SetWideWindowText sends CM_TEXTCHANGED only if the text then differs.
  const WideString text = GetWideWindowText(combo_);
  combo_->TComboBox::Items()->Clear();
  SetWideWindowText(combo_, text);
  combo_->Invalidate();
}

void TComboBoxStrings::Delete(int index) { combo_->TComboBox::Items()->Delete(index); }

void TComboBoxStrings::Insert(int index, const WideString& s) {
  TStrings* items = combo_->TComboBox::Items();
  // An index equal to Count appends: with 3 items, index 3 inserts last and index 4 throws.
  if (index < 0 || index > items->Count()) throw Exception(kInsertLineError);
  items->Insert(index, WideToUtf8(s));
}

int TComboBoxStrings::Add(const WideString& s) { return combo_->TComboBox::Items()->Add(WideToUtf8(s)); }

TObject* TComboBoxStrings::GetObject(int index) const { return combo_->TComboBox::Items()->GetObject(index); }

void TComboBoxStrings::PutObject(int index, TObject* object) {
  combo_->TComboBox::Items()->PutObject(index, object);
}

void TComboBoxStrings::SetUpdateState(bool updating) {
  // BeginUpdate and EndUpdate call this only at the outermost level, so the 8-bit list gets one
  // BeginUpdate and one EndUpdate however deeply updates nest.
  if (updating) combo_->TComboBox::Items()->BeginUpdate();
  else combo_->TComboBox::Items()->EndUpdate();
}

// ---- TCustomUNIComboBox ----

TCustomUNIComboBox::TCustomUNIComboBox(TComponent* owner)
    : TWideControl<TComboBox>(owner), items_(std::make_unique<TComboBoxStrings>(this)) {
  Font()->SetCharset(kWideFontCharset);
}

TCustomUNIComboBox::~TCustomUNIComboBox() = default;

WideString TCustomUNIComboBox::WideWindowText() const { return ComboBox()->currentText().toStdU16String(); }

// The qualified call skips the wide SetText override, which would return here through
// SetWideWindowText.
void TCustomUNIComboBox::StoreWideWindowText(const WideString& text) { TComboBox::SetText(WideToUtf8(text)); }

WideString TCustomUNIComboBox::SelText() const {
  if (!Editable(Style()) || !ComboBox()->lineEdit()) return {};
  return ComboBox()->lineEdit()->selectedText().toStdU16String();
}

void TCustomUNIComboBox::SetSelText(const WideString& text) {
  if (!Editable(Style()) || !ComboBox()->lineEdit()) return;
  // Replaces the selection, or inserts at the cursor when nothing is selected.
  ComboBox()->lineEdit()->insert(QString::fromStdU16String(text));
}

void TCustomUNIComboBox::DoEditCharMsg(TMessage&) {}

void TCustomUNIComboBox::WndProc(TMessage& m) {
  if (m.Msg == WM_CHAR) {
    // DoEditCharMsg sees the character already in the one-byte form the key-press handlers get.
    HideWideChar(m);
    DoEditCharMsg(m);
  }
  TWideControl<TComboBox>::WndProc(m);
}

// Enter and Escape close a dropped-down list and go no further.
void TCustomUNIComboBox::DefaultHandler(TMessage& m) {
  if (m.Msg == WM_CHAR) {
    RestoreWideChar(m);
    // Only the low word is compared; 27 is Escape.
    const WPARAM ch = m.WParam & 0xFFFF;
    if ((ch == '\r' || ch == 27) && DroppedDown()) {
      SetDroppedDown(false);
      return;
    }
  }
  TWideControl<TComboBox>::DefaultHandler(m);
}

void TCustomUNIComboBox::Select() {
  // With no chosen item (ItemIndex -1), Get returns empty and the text is cleared.
  SetText(items_->Get(ItemIndex()));
  Click();
  TWideControl<TComboBox>::Select();
}
