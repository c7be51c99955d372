// The extended spin editor: values, steps and keys.
#include "controls/zozezed.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>

#include "framework/messaging.h"
#include "framework/services.h"

using zgspin::Contains;
using zgspin::Count;
using zgspin::IsControlChar;
using zgspin::IsDigit;
using zgspin::PosAfter;

namespace {

constexpr unsigned kVersionNr = 0x01040100;  // 1.4.1.0
constexpr int kHexPrefixLength = 2;
constexpr double kHalfMillisecond = 0.5 / 86400000.0;

// A hex digit's value as the editor reads it: the character's code less 48,
// or less 55 past 10; other characters give what that arithmetic gives.
std::uint32_t HexDigit(char c) {
  const auto code = static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(c)));
  const std::uint32_t value = code - 48;
  return static_cast<std::int32_t>(value) > 10 ? code - 55 : value;
}

bool IsHexDigit(char key) { return std::isxdigit(static_cast<unsigned char>(key)) != 0; }

double PowerOfTen(int exponent) { return std::pow(10.0, exponent); }

// Whether the digits of a hex text (behind its prefix) make a 32-bit value:
// eight digits at most, leading zeros not counted.
bool HexDigitsFit(std::string_view text) {
  const std::string_view digits = text.substr(std::min<std::size_t>(kHexPrefixLength, text.size()));
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos || digits.size() - first <= 8;
}

// WM_PASTE, WM_CUT or WM_CLEAR for the line edit menu's paste, cut and
// delete commands (known by their captions, as the line edit words them
// ahead of the shortcut); 0 for the others.
unsigned EditingCommandOf(const QAction& action) {
  const QString caption = action.text().section('\t', 0, 0);
  if (caption == QCoreApplication::translate("QLineEdit", "&Paste")) return WM_PASTE;
  if (caption == QCoreApplication::translate("QLineEdit", "Cu&t")) return WM_CUT;
  if (caption == QCoreApplication::translate("QLineEdit", "Delete")) return WM_CLEAR;
  return 0;
}

}  // namespace

TZozEzedButton::TZozEzedButton(TComponent* owner) : TZurSpinButton(owner) {
  SetUpGlyph(nullptr);
  SetDownGlyph(nullptr);
  for (TZidOvadoSpeedButton* arrow : {UpButton(), DownButton()}) arrow->SetThemedOnlyWhenActive(true);
  // Every system this runs on has the visual styles the arrows were made
  // for; whether a theme is active decides the look.
  SetIsWinXP(true);
}

TZozEzedEdit::TZozEzedEdit(TComponent* owner)
    : TZurSpinEdit(owner, [](TComponent* o) -> TZurSpinButton* { return new TZozEzedButton(o); }) {
  SetMaxValue(0);
  SetMaxFloatValue(0);
  normalColor_ = Color();
  labelFont_.OnChange = [this](TObject*) { PlaceLabel(); };
  CreateDecorations();
  Relayout();
}

TZozEzedEdit::~TZozEzedEdit() {
  labelFont_.OnChange = nullptr;
  delete label_;
}

unsigned TZozEzedEdit::GetVersionNr() const { return kVersionNr; }

AnsiString TZozEzedEdit::Version() const {
  const unsigned v = GetVersionNr();
  return IntToStr(v >> 24) + "." + IntToStr((v >> 16) & 0xFF) + "." + IntToStr((v >> 8) & 0xFF) + "." +
         IntToStr(v & 0xFF);
}

// ---- Values ----

void TZozEzedEdit::SetSpinType(TZurSpinType type) {
  const bool intoHex = type == sptHex && spinType_ != sptHex;
  spinType_ = type;
  RewriteValue();
  if (intoHex && !Loading()) ForgetEditHistory();
}

// The line edit's undo would bring back texts of the former kind, which
// have no "0x" prefix; the rewrite drops them only when it changes the
// text. Setting the text anew drops them always.
void TZozEzedEdit::ForgetEditHistory() {
  const int caret = SelStart();
  const int selLength = SelLength();
  LineEdit()->setText(LineEdit()->text());
  SetSelStart(caret);
  SetSelLength(selLength);
}

AnsiString TZozEzedEdit::FloatText(double v) const {
  if (Precision() >= 0) return TZurSpinEdit::FloatText(v);
  char text[64];
  std::snprintf(text, sizeof text, "%.4G", v);
  AnsiString result = text;
  std::replace(result.begin(), result.end(), '.', FormatSettings.DecimalSeparator);
  return result;
}

void TZozEzedEdit::RewriteValue() {
  if (Loading()) return;
  if (spinType_ == sptHex) SetHexValue(HexValue());
  else TZurSpinEdit::RewriteValue();
}

int TZozEzedEdit::HexValue() const {
  const AnsiString text = Text();
  std::uint32_t result = 0;
  std::size_t i = kHexPrefixLength;
  for (; i + 1 < text.size(); i += 2) result = (result << 8) + HexDigit(text[i]) * 16 + HexDigit(text[i + 1]);
  if (i < text.size()) result = (result << 4) + HexDigit(text[i]);
  return static_cast<int>(result);
}

void TZozEzedEdit::SetHexValue(int v) {
  hexValue_ = ClampInt(v);
  if (Loading()) return;
  SetText("0x" + IntToHex(static_cast<std::uint32_t>(hexValue_), 0));
}

TDateTime TZozEzedEdit::GetDateValue() const {
  const AnsiString text = Text();
  if (text.empty() || text == "0") return Now();
  TDateTime v;
  return TryStrToDate(text, v) ? TDateTime(v.Val + zgspin::TimeOfDay(storedDateValue_)) : MinDateValue();
}

TDateTime TZozEzedEdit::GetTimeValue() const {
  AnsiString text = Text();
  if (!showSeconds_) text += FormatSettings.TimeSeparator + AnsiString("00");
  TDateTime v;
  if (!TryStrToTime(text, v)) return 0;
  return std::trunc(storedTimeValue_.Val) + v.Val;
}

AnsiString TZozEzedEdit::TimeText(TDateTime v) const {
  return FormatDateTime(showSeconds_ ? "h:nn:ss" : "h:nn", v);
}

void TZozEzedEdit::SetTimeValue(TDateTime v) {
  storedTimeValue_ = v;
  if (Loading()) return;
  WriteKeepingCaret(TimeText(v));
}

void TZozEzedEdit::SetShowSeconds(bool on) {
  if (spinType_ != sptTime) return;
  showSeconds_ = on;
  SetTimeValue(storedTimeValue_);
}

void TZozEzedEdit::CheckValueOnExit() {
  switch (spinType_) {
    case sptFloat: SetFloatValue(GetFloatValue()); break;
    case sptHex: {
      const int v = HexValue();
      if (ClampInt(v) != v) SetHexValue(v);
      break;
    }
    default: TZurSpinEdit::CheckValueOnExit(); break;
  }
}

void TZozEzedEdit::Loaded() {
  TCustomMaskEdit::Loaded();
  normalColor_ = Color();
  if (spinType_ == sptDate) SetText(DateToStr(storedDateValue_));
  if (spinType_ == sptTime) SetText(TimeText(storedTimeValue_));
  if (spinType_ == sptHex) SetText("0x" + IntToHex(static_cast<std::uint32_t>(hexValue_), 0));
  SetSpinType(spinType_);
  // The flat look stored while loading takes effect now. Without it the
  // stored BorderStyle stands: switching the flat look off here would put
  // a border back on an editor stored without one.
  if (flat_) {
    flat_ = false;
    SetFlat(true);
  }
  SetBounds(Left(), Top(), Width(), Height());
  if (!Enabled() && label_ && !labelAlwaysEnabled_) label_->SetEnabled(false);
}

// ---- Steps ----

void TZozEzedEdit::UpClick(TObject*) { StepAndNotify(+1); }
void TZozEzedEdit::DownClick(TObject*) { StepAndNotify(-1); }

void TZozEzedEdit::StepAndNotify(int d) {
  const int caret = SelStart();
  const int selLength = SelLength();
  const AnsiString before = Text();
  // A read-only value stays, but the arrow click is still reported: the
  // program may step the value itself.
  if (ReadOnly()) MessageBeep(0);
  else Step(d);
  RestoreCaret(before, caret, selLength);
  const TNotifyEvent& event = d > 0 ? OnUpClick : OnDownClick;
  if (event) event(this);
}

void TZozEzedEdit::Step(int d) {
  switch (spinType_) {
    case sptNormal:
      if (incrementSmart_) SmartStep(d);
      else SetValue(zgspin::SaturatedSum(Value(), std::int64_t{d} * Increment()));
      break;
    case sptFloat:
      if (incrementSmart_) SmartStep(d);
      else SetFloatValue(GetFloatValue() + d * IncrementFloat());
      break;
    case sptHex:
      // Unsigned 32-bit arithmetic: stepping past 0x7FFFFFFF or below 0
      // wraps as the digits do, with no signed overflow.
      SetHexValue(static_cast<int>(static_cast<std::uint32_t>(HexValue()) +
                                   static_cast<std::uint32_t>(d) * static_cast<std::uint32_t>(Increment())));
      break;
    case sptDate: {
      TDateTime stepped;
      if (StepDate(GetDateValue(), d, stepped)) SetDateValue(stepped);
      break;
    }
    case sptTime: StepTime(d); break;
  }
}

void TZozEzedEdit::SmartStep(int d) {
  if (spinType_ != sptNormal && spinType_ != sptFloat) return;
  const bool integer = spinType_ == sptNormal;
  const AnsiString text = Text();
  const int length = static_cast<int>(text.size());
  const int caret = SelStart();
  const int right = length - caret;
  const int separator = PosAfter(std::string_view(&FormatSettings.DecimalSeparator, 1), text, 0);
  int fraction = length - separator;
  if (caret == 0 || (Contains(text, '-') && caret == 1)) {
    if (integer) SetValue(zgspin::SaturatedSum(Value(), std::int64_t{d} * Increment()));
    else SetFloatValue(GetFloatValue() + d * IncrementFloat());
    return;
  }
  if (fraction == length) fraction = -1;
  if (fraction <= right) {
    const double step = PowerOfTen(std::max(right - fraction - 1, 0));
    if (integer) SetValue(zgspin::SaturatedSum(Value(), static_cast<std::int64_t>(std::min(step, 1e10)) * d));
    else SetFloatValue(GetFloatValue() + d * step);
  } else if (!integer) {
    SetFloatValue(GetFloatValue() + d * PowerOfTen(-(fraction - right)));
  }
}

void TZozEzedEdit::StepTime(int d) {
  TTimeField field = TimeFieldAtCaret();
  if (field == tfSeconds && !showSeconds_) field = tfMinutes;
  double step = 1.0 / 86400;
  if (field == tfHours && incrementHours_ != 0) step = incrementHours_ / 24.0;
  else if (field != tfSeconds) step = incrementMinutes_ / 1440.0;
  const double t = GetTimeValue().Val;
  if (d > 0) SetTimeValue(t + step);
  else if (t + kHalfMillisecond >= step) SetTimeValue(t - step);  // stepping down stops at midnight
}

void TZozEzedEdit::RestoreCaret(const AnsiString& before, int caret, int selLength) {
  const AnsiString after = Text();
  const bool hadSign = Contains(before, '-');
  const bool hasSign = Contains(after, '-');
  if (hadSign && !hasSign) --caret;
  if (!hadSign && hasSign) ++caret;
  SetSelStart(std::max(caret, 0));
  SetSelLength(selLength);
  if (after != before) SetModified(true);
}

// A read-only editor takes no step from a key either: it beeps, as its
// arrows do.
bool TZozEzedEdit::RefusesStep() const {
  if (!ReadOnly()) return false;
  MessageBeep(0);
  return true;
}

void TZozEzedEdit::ToggleSign() {
  const int caret = SelStart();
  const int selLength = SelLength();
  const AnsiString text = Text();
  SetText(!text.empty() && text[0] == '-' ? text.substr(1) : "-" + text);
  SetSelStart(caret);
  SetSelLength(selLength);
}

// ---- Keys ----

void TZozEzedEdit::KeyDown(unsigned short& key, TShiftState shift) {
  const int caret = SelStart();
  const int selLength = SelLength();
  const AnsiString before = Text();
  TCustomMaskEdit::KeyDown(key, shift);
  const bool smart = incrementSmart_ && selLength == 0;
  const bool number = spinType_ == sptNormal || spinType_ == sptFloat;
  bool restore = true;
  switch (key) {
    case VK_UP: case VK_DOWN: {
      const int d = key == VK_UP ? +1 : -1;
      if (!smart || !number) d > 0 ? UpClick(this) : DownClick(this);
      else if (!RefusesStep()) SmartStep(d);
      break;
    }
    case VK_PRIOR: case VK_NEXT: {
      const int d = key == VK_PRIOR ? +1 : -1;
      if (RefusesStep()) break;
      if (smart) SmartStep(d);
      else if (spinType_ == sptNormal) SetValue(zgspin::SaturatedSum(Value(), std::int64_t{d} * incrementPage_));
      else if (spinType_ == sptFloat) SetFloatValue(GetFloatValue() + d * incrementFloatPage_);
      break;
    }
    case VK_RETURN:
      if (ReturnIsTab()) TurnReturnIntoTab(key);
      break;
    case VK_DELETE:
      if (!EditorEnabled() || (spinType_ == sptHex && caret < kHexPrefixLength)) key = 0;
      break;
    default: restore = false; break;
  }
  if (restore) {
    SetSelStart(caret);
    SetSelLength(selLength);
  }
  if (Text() != before) SetModified(true);
}

void TZozEzedEdit::HandleChar(TMessage& message) {
  NarrowTypedChar(message);
  if (DropsReturnTurnedTab(message)) return;
  const char key = static_cast<char>(message.WParam);
  if (key == '+') return;
  if (key == '-' && !(spinType_ == sptDate && FormatSettings.DateSeparator == '-')) {
    // Only a number has a sign: one before a hex value, a time or a date
    // would make text that reads as no value.
    if (!signed_ || (spinType_ != sptNormal && spinType_ != sptFloat)) return;
    // The sign is typed: refused, as any typing is, on a read-only editor
    // and while the editor is off.
    if (ReadOnly() || !EditorEnabled()) MessageBeep(0);
    else ToggleSign();
    return;
  }
  if (key == '\r') {
    char pressed = key;
    if (OnKeyPress) OnKeyPress(this, pressed);
    return;
  }
  HandleCommonMessage(message);
}

// The word and line deletions pass the filter as a Backspace or not at
// all, but take more than one character.
bool TZozEzedEdit::HandleQtEvent(QObject* source, QEvent* event) {
  if (TZurSpinEdit::HandleQtEvent(source, event)) return true;
  if (spinType_ != sptHex) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      if (!DeletesHexPrefix(*static_cast<QKeyEvent*>(event))) return false;
      MessageBeep(0);
      return true;
    case QEvent::ContextMenu:
      ShowHexContextMenu(*static_cast<QContextMenuEvent*>(event));
      return true;
    case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
      if (AcceptsHexDrop(*static_cast<QDropEvent*>(event))) return false;
      event->ignore();
      return true;
    default: return false;
  }
}

// The line edit's own menu, with its paste, cut and delete done as the keys
// do them, so that they too leave the prefix in place.
void TZozEzedEdit::ShowHexContextMenu(const QContextMenuEvent& event) {
  QLineEdit* edit = LineEdit();
  QMenu* menu = edit->createStandardContextMenu();
  for (QAction* action : menu->actions()) {
    const unsigned msg = EditingCommandOf(*action);
    if (!msg) continue;
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, edit, [this, msg] {
      if (msg != WM_CLEAR) {
        Perform(msg);
        return;
      }
      SelectBehindHexPrefix();
      if (SelLength() > 0) SetSelText("");
    });
  }
  // Shown as the line edit shows its own: the menu goes when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event.globalPos());
}

// A drop goes in as typing does: hex digits only, behind the prefix, within
// 32 bits.
bool TZozEzedEdit::AcceptsHexDrop(const QDropEvent& event) const {
  const AnsiString dropped = event.mimeData()->text().toStdString();
  const AnsiString text = Text();
  const int at = LineEdit()->cursorPositionAt(event.position().toPoint());
  if (at < kHexPrefixLength || dropped.empty() || !std::all_of(dropped.begin(), dropped.end(), IsHexDigit))
    return false;
  const auto split = std::min(static_cast<std::size_t>(at), text.size());
  return HexDigitsFit(text.substr(0, split) + dropped + text.substr(split));
}

// Where each deletion starts, as the line edit deletes: a word to the left
// from the selection's anchor (or the caret) to the start of the word
// before the caret; the rest from the selection or the caret on.
bool TZozEzedEdit::DeletesHexPrefix(const QKeyEvent& key) const {
  QLineEdit* edit = LineEdit();
  if (edit->isReadOnly()) return false;
  const int caret = edit->cursorPosition();
  const int start = edit->hasSelectedText() ? std::min(edit->selectionStart(), caret) : caret;
  if (key.matches(QKeySequence::DeleteCompleteLine)) return true;
  if (key.matches(QKeySequence::DeleteEndOfWord) || key.matches(QKeySequence::DeleteEndOfLine))
    return start < kHexPrefixLength;
  if (!key.matches(QKeySequence::DeleteStartOfWord)) return false;
  const int anchor = !edit->hasSelectedText() ? caret
                     : caret == edit->selectionStart() ? edit->selectionEnd()
                                                       : edit->selectionStart();
  edit->cursorWordBackward(true);
  const int from = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  edit->setSelection(anchor, caret - anchor);
  return from < kHexPrefixLength;
}

// A cut takes only the digits of the selection; a paste goes in behind the
// prefix, and only as hex digits (after a prefix of its own, which is left
// out). Anything else would leave a text that reads as another value.
void TZozEzedEdit::PasteOrCutHex(unsigned msg) {
  if (msg == WM_CUT) {
    SelectBehindHexPrefix();
    PasteOrCutSelection(WM_CUT);
    return;
  }
  AnsiString pasted = Trim(Services().ClipboardText());
  if (pasted.size() >= kHexPrefixLength && pasted[0] == '0' && (pasted[1] == 'x' || pasted[1] == 'X'))
    pasted.erase(0, kHexPrefixLength);
  const int caret = SelStart();
  const int selLength = SelLength();
  SelectBehindHexPrefix();
  if (pasted.empty() || !std::all_of(pasted.begin(), pasted.end(), IsHexDigit) ||
      !HexDigitsFit(TextTypedOver(pasted))) {
    SetSelStart(caret);
    SetSelLength(selLength);
    MessageBeep(0);
    return;
  }
  SetSelText(pasted);
}

AnsiString TZozEzedEdit::TextTypedOver(const AnsiString& typed) const {
  const AnsiString text = Text();
  const auto start = std::min(static_cast<std::size_t>(SelStart()), text.size());
  const auto end = std::min(start + static_cast<std::size_t>(SelLength()), text.size());
  return text.substr(0, start) + typed + text.substr(end);
}

void TZozEzedEdit::SelectBehindHexPrefix() {
  const int prefixEnd = std::min(kHexPrefixLength, static_cast<int>(Text().size()));
  const int start = SelStart();
  if (start >= prefixEnd) return;
  const int end = std::max(start + SelLength(), prefixEnd);
  SetSelStart(prefixEnd);
  SetSelLength(end - prefixEnd);
}

bool TZozEzedEdit::IsValidChar(char& key) {
  const TFormatSettings& fs = FormatSettings;
  const AnsiString text = Text();
  const bool separator = key == fs.DecimalSeparator || key == fs.ThousandSeparator || key == fs.TimeSeparator ||
                         key == fs.DateSeparator;
  bool valid = separator || key == '+' || key == '-' || IsDigit(key) || (IsControlChar(key) && key != VK_RETURN);
  if (spinType_ == sptNormal && separator) valid = false;
  if (!SeparatorAllowed(key)) valid = false;
  if (spinType_ == sptFloat && key != VK_BACK && key != VK_RETURN && key != VK_ESCAPE) {
    if (key == fs.ThousandSeparator) key = fs.DecimalSeparator;
    // A separator is typed wherever there is none yet, whatever the
    // precision: Precision 0 (general format) holds decimals too.
    if (key == fs.DecimalSeparator) {
      const bool allSelected = !text.empty() && SelLength() == static_cast<int>(text.size());
      valid = allSelected || !Contains(text, fs.DecimalSeparator);
    }
    if (valid && DecimalsFull(text)) valid = false;
  }
  if (spinType_ == sptTime) {
    if (key == ',' || key == '.') key = fs.TimeSeparator;
    if (key == fs.TimeSeparator && Count(text, fs.TimeSeparator) >= 1) valid = false;
  }
  if (spinType_ == sptHex) {
    const bool character = IsHexDigit(key) || (IsControlChar(key) && key != VK_RETURN);
    const bool prefixKept = SelStart() >= kHexPrefixLength &&
                            !(key == VK_BACK && SelStart() == kHexPrefixLength && SelLength() == 0);
    valid = character && prefixKept && (!IsHexDigit(key) || HexDigitsFit(TextTypedOver(AnsiString(1, key))));
  }
  if (!EditorEnabled() && !(IsControlChar(key) && key != VK_BACK)) valid = false;
  return valid;
}
