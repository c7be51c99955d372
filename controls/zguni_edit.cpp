// The Unicode edit and memo.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "controls/zguni.h"

// ---- TCustomUNIEdit ----

TCustomUNIEdit::TCustomUNIEdit(TComponent* owner) : TWideControl<TEdit>(owner) {
  Font()->SetCharset(kWideFontCharset);
}

// Qt's line edit already holds UTF-16, so the text needs no conversion.
WideString TCustomUNIEdit::WideWindowText() const { return LineEdit()->text().toStdU16String(); }

void TCustomUNIEdit::StoreWideWindowText(const WideString& text) {
  LineEdit()->setText(QString::fromStdU16String(text));
}

WideString TCustomUNIEdit::SelText() const { return LineEdit()->selectedText().toStdU16String(); }

void TCustomUNIEdit::SetSelText(const WideString& text) { LineEdit()->insert(QString::fromStdU16String(text)); }

// ---- TZurUniCustomMemo ----

TZurUniCustomMemo::TZurUniCustomMemo(TComponent* owner) : TWideControl<TMemo>(owner) {
  Font()->SetCharset(kWideFontCharset);
  // Keeps the position and sets only the size.
  SetBounds(Left(), Top(), 200, 100);
  SetWordWrap(false);
  SetWantReturns(false);
  SetWantTabs(false);
}

WideString TZurUniCustomMemo::WideWindowText() const {
  // Qt separates lines with "\n"; the window text uses "\r\n", so "a\nb" reads as "a\r\nb".
  return TextEdit()->toPlainText().replace('\n', "\r\n").toStdU16String();
}

void TZurUniCustomMemo::StoreWideWindowText(const WideString& text) {
  // "\r\n" is replaced before a lone "\r", so "a\r\nb\rc" becomes "a\nb\nc"; the other order would
  // turn each "\r\n" into two breaks.
  TextEdit()->setPlainText(QString::fromStdU16String(text).replace("\r\n", "\n").replace('\r', '\n'));
}

// Without WantReturns Enter is left to the form and breaks no line.
void TZurUniCustomMemo::WndProc(TMessage& m) {
  // Returning here keeps the character from every handler of the memo.
  if (m.Msg == WM_CHAR && (m.WParam & 0xFFFF) == '\r' && !WantReturns()) return;
  TWideControl<TMemo>::WndProc(m);
}
