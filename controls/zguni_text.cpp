// The wide text of controls and the character messages of the Unicode
// controls.
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <algorithm>

#include "controls/zguni.h"

namespace {

// Stands in the low byte of a character message's WParam for a character above 0xFF while that
// character rides in bits 16 to 31.
constexpr WPARAM kPlaceholder = 0xFF;

// Set while a replacement input-method event is delivered, so it is not
// taken apart again.
thread_local bool deliveringImeResult = false;

}  // namespace

WideString GetWideWindowText(const TWinControl* control) {
  // A control that keeps its own wide text answers from it; any other control's UTF-8 text is
  // converted.
  if (const auto* wide = dynamic_cast<const TWideTextWindow*>(control)) return wide->WideWindowText();
  return Utf8ToWide(control->GetText());
}

void SetWideWindowText(TWinControl* control, const WideString& text) {
  auto* wide = dynamic_cast<TWideTextWindow*>(control);
  if (!wide) {
    control->SetText(WideToUtf8(text));
    return;
  }
  // An unchanged text stores nothing and sends no CM_TEXTCHANGED.
  if (wide->WideWindowText() == text) return;
  wide->StoreWideWindowText(text);
  control->Perform(CM_TEXTCHANGED);
}

void HideWideChar(TMessage& m) {
  const WPARAM ch = m.WParam & 0xFFFF;
  // Bits above 31 are kept. For example, WParam 0x4E2D becomes 0x4E2D00FF; characters up to 0xFF
  // pass unchanged.
  if (ch > kPlaceholder) m.WParam = (m.WParam & ~WPARAM{0xFFFFFFFF}) | (ch << 16) | kPlaceholder;
}

void RestoreWideChar(TMessage& m) {
  const WPARAM high = (m.WParam >> 16) & 0xFFFF, low = m.WParam & 0xFFFF;
  // The character comes back only if the low word still holds the placeholder, so a handler's
  // replacement stands; bits 16 to 31 are cleared either way.
  if (high != 0 && low == kPlaceholder) m.WParam = (m.WParam & ~WPARAM{0xFFFF}) | high;
  m.WParam &= ~(WPARAM{0xFFFF} << 16);
}

bool IsWindowTextMessage(unsigned msg) {
  return msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH;
}

namespace {

// The length of text cut to at most room bytes without splitting a
// character.
std::size_t WholeCharactersIn(const AnsiString& text, std::size_t room) {
  if (text.size() <= room) return text.size();
  std::size_t length = room;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

void HandleWindowTextMessage(TWinControl* control, TMessage& m) {
  switch (m.Msg) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(m.LParam);
      SetWideWindowText(control, Utf8ToWide(text ? text : ""));
      m.Result = 1;
      return;
    }
    // Counts UTF-8 bytes, the same unit WM_GETTEXT copies.
    case WM_GETTEXTLENGTH: m.Result = static_cast<LRESULT>(WideToUtf8(GetWideWindowText(control)).size()); return;
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(m.LParam);
      const std::size_t size = static_cast<std::size_t>(m.WParam);
      m.Result = 0;
      if (!buffer || size == 0) return;
      const AnsiString text = WideToUtf8(GetWideWindowText(control));
      // One byte of the buffer is kept for the terminating zero.
      const std::size_t length = WholeCharactersIn(text, size - 1);
      std::copy_n(text.data(), length, buffer);
      buffer[length] = '\0';
      m.Result = static_cast<LRESULT>(length);
      return;
    }
    default: return;
  }
}

bool InsertImeResult(TWinControl* control, QObject* source, QEvent* event) {
  // The replacement event is sent to the same source, so without the flag it would come back here
  // and be split again.
  if (event->type() != QEvent::InputMethod || deliveringImeResult) return false;
  auto* composition = static_cast<QInputMethodEvent*>(event);
  if (composition->commitString().isEmpty()) return false;
  QString passed;
  // Each UTF-16 unit goes through WindowProc as its own WM_CHAR; only the units the handler leaves
  // Defaulted are kept, with any new value it gave them.
  for (const QChar unit : composition->commitString()) {
    TMessage m{WM_CHAR, unit.unicode(), 0, 0, false};
    control->WindowProc(m);
    if (m.Defaulted) passed += QChar(static_cast<char16_t>(m.WParam & 0xFFFF));
  }
  QInputMethodEvent result(composition->preeditString(), composition->attributes());
  result.setCommitString(passed, composition->replacementStart(), composition->replacementLength());
  deliveringImeResult = true;
  QCoreApplication::sendEvent(source, &result);
  deliveringImeResult = false;
  // The original event is consumed, so only the filtered replacement reaches the source.
  return true;
}
