// The extended spin editor's look: the attached label, the flat and
// transparent looks, focus colours and the focus border.
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include "controls/zozezed.h"
#include "framework/messaging.h"

namespace {

// Drawn over the line edit (its own painting is Qt's): the flat look's
// underline and the focus border. Mouse input passes through it.
class TEditDecorations : public QWidget {
 public:
  // The paint callback is called on each repaint of this widget, so what it draws is always taken
  // from the editor's current state.
  TEditDecorations(QWidget* parent, std::function<void(QPainter&)> paint)
      : QWidget(parent), paint_(std::move(paint)) {
    // Clicks and the mouse wheel reach the line edit beneath, so the overlay never gets in the way
    // of editing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The overlay never takes the focus, which would otherwise trigger the editor's focus-out
    // handling.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_(painter);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

}  // namespace

// The overlay is a child of the line edit and is deleted by Qt together with it; it calls back
// into this editor for every paint.
void TZozEzedEdit::CreateDecorations() {
  decorations_ = new TEditDecorations(LineEdit(), [this](QPainter& painter) { PaintDecorations(painter); });
  UpdateDecorations();
}

// This does nothing until CreateDecorations has run; it is called again on resize, focus changes
// and look changes, so the overlay keeps the editor's size and stays above the line edit's other
// children.
void TZozEzedEdit::UpdateDecorations() {
  if (!decorations_) return;
  decorations_->setGeometry(0, 0, Width(), Height());
  decorations_->raise();
  decorations_->show();
  decorations_->update();
}

void TZozEzedEdit::PaintDecorations(QPainter& painter) {
  if (flat_ && Button()) {
    painter.setPen(ToQColor(flatLineColor_));
    // The underline stops short of the arrows: with a client width of 100 and arrows 17 wide,
    // right is 79, so the line runs from x 2 to 78 on the bottom row.
    const int right = ClientWidth() - Button()->Width() - 4;
    painter.drawLine(2, Height() - 1, right - 1, Height() - 1);
  }
  // The border shows only while the editor is focused, because the focus messages in WndProc
  // repaint the overlay whenever the focus changes.
  if (focusBorderColor_ != clNone && Focused()) {
    painter.setPen(ToQColor(focusBorderColor_));
    painter.drawRect(0, 0, Width() - 1, Height() - 1);
  }
}

// ---- Label ----

AnsiString TZozEzedEdit::LabelCaption() const { return label_ ? label_->Caption() : AnsiString(); }

// The label is owned by the editor. FreeNotification makes Notification clear label_ when the
// label is freed elsewhere. The editor font set here is replaced by labelFont_ in PlaceLabel.
void TZozEzedEdit::SetLabelCaption(const AnsiString& caption) {
  if (!label_) {
    label_ = new TLabel(this);
    label_->FreeNotification(this);
    label_->SetParent(Parent());
    label_->SetFocusControl(this);
    label_->SetFont(*Font());
    // The label follows the editor from the start, as it does afterwards.
    label_->SetVisible(Visible());
    label_->SetEnabled(Enabled() || labelAlwaysEnabled_);
  }
  label_->SetCaption(caption);
  PlaceLabel();
}

void TZozEzedEdit::Notification(TComponent* component, TOperation operation) {
  TZurSpinEdit::Notification(component, operation);
  if (operation == opRemove && component == label_) label_ = nullptr;
}

void TZozEzedEdit::SetLabelPosition(TLabelPosition position) {
  labelPosition_ = position;
  PlaceLabel();
}

void TZozEzedEdit::SetLabelMargin(int margin) {
  labelMargin_ = margin;
  PlaceLabel();
}

void TZozEzedEdit::SetLabelTransparent(bool on) {
  labelTransparent_ = on;
  PlaceLabel();
}

// Switching this off does not disable the label; it stays enabled until the editor's enabled state
// next changes.
void TZozEzedEdit::SetLabelAlwaysEnabled(bool on) {
  labelAlwaysEnabled_ = on;
  if (label_ && on) label_->SetEnabled(true);
  Invalidate();
}

// The left-side positions put the label by the caption's text width (tw), not the label's width.
// Example: with L 100, T 50, H 21, h 13, tw 40 and m 4, lpLeftTop gives (56, 50) and lpLeftCenter
// gives top 54. lpTopLeft gives (100, 33).
void TZozEzedEdit::PlaceLabel() {
  if (!label_) return;
  label_->SetTransparent(labelTransparent_);
  label_->SetFont(labelFont_);
  const int L = Left(), T = Top(), W = Width(), H = Height();
  const int w = label_->Width(), h = label_->Height();
  const int tw = QFontMetrics(labelFont_.ToQFont()).horizontalAdvance(QString::fromStdString(label_->Caption()));
  const int m = labelMargin_;
  // Centred placement halves the difference with its sign: a label larger
  // than the editor sticks out equally on both sides.
  const int middleTop = T + (H - h) / 2;
  // These starting values are the lpLeftTop placement; every other case overrides one or both of
  // them.
  int top = T, left = L - tw - m;
  switch (labelPosition_) {
    case lpLeftTop: break;
    case lpLeftCenter: top = middleTop; break;
    case lpLeftBottom: top = T + H - h; break;
    case lpTopLeft: top = T - h - m, left = L; break;
    case lpBottomLeft: top = T + H + m, left = L; break;
    case lpLeftTopLeft: left = L - m; break;
    case lpLeftCenterLeft: top = middleTop, left = L - m; break;
    case lpLeftBottomLeft: top = T + H - h, left = L - m; break;
    case lpTopCenter: top = T - h - m, left = L + (W - w) / 2; break;
    case lpBottomCenter: top = T + H + m, left = L + (W - w) / 2; break;
  }
  label_->SetBounds(left, top, w, h);
}

// ---- Bounds, visibility, state ----

void TZozEzedEdit::SetBounds(int left, int top, int width, int height) {
  // The label and the overlay follow each move or resize of the editor.
  TZurSpinEdit::SetBounds(left, top, width, height);
  PlaceLabel();
  UpdateDecorations();
}

void TZozEzedEdit::SetVisible(bool visible) {
  TZurSpinEdit::SetVisible(visible);
  if (label_) label_->SetVisible(visible);
}

void TZozEzedEdit::SetEnabled(bool enabled) {
  // This must be read before the base call, because that call changes Enabled().
  const bool changed = enabled != Enabled();
  TZurSpinEdit::SetEnabled(enabled);
  if ((ComponentState() & (csLoading | csDesigning)) != 0) return;
  if (changed && label_ && !labelAlwaysEnabled_) label_->SetEnabled(enabled);
}

// The label's coordinates are in the parent's space, so it must share the editor's parent before
// it can be placed.
void TZozEzedEdit::SetParent(TWinControl* parent) {
  TZurSpinEdit::SetParent(parent);
  if (label_) {
    label_->SetParent(parent);
    PlaceLabel();
  }
}

// ---- Colours and looks ----

void TZozEzedEdit::SetColor(TColor color) {
  // What the user or the program sets is the colour to come back to.
  if (!applyingFocusColor_) normalColor_ = color;
  TZurSpinEdit::SetColor(color);
}

// The flag keeps SetColor from recording the focus colour as the colour to return to.
void TZozEzedEdit::ApplyColor(TColor color) {
  applyingFocusColor_ = true;
  SetColor(color);
  applyingFocusColor_ = false;
}

// Each change of colour is copied into the line edit's palette, unless the editor is transparent.
void TZozEzedEdit::ColorChanged() {
  TZurSpinEdit::ColorChanged();
  ApplyTransparency();
}

void TZozEzedEdit::SetFlat(bool on) {
  // While loading, only the flag is stored; the border and margins are left unchanged.
  if (Loading()) {
    flat_ = on;
    return;
  }
  if (on == flat_) return;
  flat_ = on;
  if (on) {
    // While the focus colour shows, the colour to come back to is the one
    // the editor had before it.
    if (!focusColorShown_) normalColor_ = Color();
    SetBorderStyle(bsNone);
  } else {
    // With clNone as the colour to return to, the current colour is kept.
    if (normalColor_ != clNone) {
      ApplyColor(normalColor_);
      focusColorShown_ = false;
    }
    SetBorderStyle(bsSingle);
  }
  SetTextRect();
  UpdateDecorations();
}

void TZozEzedEdit::SetFlatLineColor(TColor color) {
  flatLineColor_ = color;
  UpdateDecorations();
}

void TZozEzedEdit::SetFocusBorderColor(TColor color) {
  focusBorderColor_ = color;
  UpdateDecorations();
}

void TZozEzedEdit::SetTransparent(bool on) {
  if (on == transparent_) return;
  transparent_ = on;
  ApplyTransparency();
}

// The parent's background shows through the line edit: its base is not
// filled.
void TZozEzedEdit::ApplyTransparency() {
  QLineEdit* edit = LineEdit();
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, transparent_ ? QColor(Qt::transparent) : ToQColor(Color()));
  edit->setPalette(palette);
  edit->update();
}

// Example with arrows 17 wide: bsSingle with Ctl3D gives margins (0, 0, 19, 0), and bsNone without
// Ctl3D gives (4, 2, 21, 0).
void TZozEzedEdit::SetTextRect() {
  if (!Button()) return;
  const int arrows = Button()->Width();
  if (flat_) {
    LineEdit()->setTextMargins(2, 4, arrows + 4, 4);
    return;
  }
  const int m = BorderStyle() == bsNone ? 2 : 0;
  LineEdit()->setTextMargins(m + (Ctl3D() ? 0 : 2), m, arrows + 2 + m, 0);
}

void TZozEzedEdit::FontChanged() {
  // Only while loading or designing does the label font follow the editor's font; at run time the
  // two fonts are independent.
  if (ComponentState() & (csLoading | csDesigning)) labelFont_.Assign(*Font());
  TZurSpinEdit::FontChanged();
}

// ---- Messages ----

void TZozEzedEdit::WndProc(TMessage& message) {
  // Editor key messages are handled before the switch and take no further handling here.
  if (HandleEditorKeyMessage(message)) return;
  switch (message.Msg) {
    case WM_KEYDOWN: {
      // The Ctrl state is read before the key is handled. Ctrl+Enter then posts an up-arrow key,
      // which steps the value once after the current key has been handled.
      const bool ctrlEnter = message.WParam == VK_RETURN && GetKeyState(VK_CONTROL) < 0;
      HandleCommonMessage(message);
      if (ctrlEnter) PostMessage(this, WM_KEYDOWN, VK_UP, 0);
      return;
    }
    case WM_CHAR: HandleChar(message); return;
    case WM_SETFOCUS:
      HandleCommonMessage(message);
      if (focusColor_ != clNone) {
        ApplyColor(focusColor_);
        focusColorShown_ = true;
      }
      UpdateDecorations();
      return;
    case WM_KILLFOCUS:
      HandleCommonMessage(message);
      // The normal colour comes back only when a focus colour was in use, so an editor without one
      // keeps its colour.
      if (focusColor_ != clNone && normalColor_ != clNone) ApplyColor(normalColor_);
      focusColorShown_ = false;
      UpdateDecorations();
      return;
    case CM_MOUSEENTER:
      HandleCommonMessage(message);
      if (autoFocus_ && CanFocus() && !Focused()) SetFocus();
      return;
    case WM_SIZE:
      HandleCommonMessage(message);
      UpdateDecorations();
      return;
    case WM_PASTE: case WM_CUT:
      // Paste and cut in non-hex modes go to the common handling. In hex mode they are swallowed
      // when the editor is disabled or read-only.
      if (spinType_ != sptHex) break;
      if (EditorEnabled() && !ReadOnly()) PasteOrCutHex(message.Msg);
      return;
    default: break;
  }
  HandleCommonMessage(message);
}
