// The arrow buttons of the spin family: the auto-repeating speed button and
// the spin button that pairs two of them.
#include <QWidget>
#include <utility>

#include "controls/zgspin.h"
#include "framework/application.h"
#include "framework/messaging.h"
#include "framework/resources.h"
#include "framework/theme.h"

namespace {

// MouseDown arms the repeat timer with the first delay, and its first expiry switches it to
// kRepeatMs. A held press therefore clicks at about 400, 500, 600 ms and so on, then once more on
// release if the pointer is still over the arrow.
constexpr unsigned kFirstRepeatMs = 400;
constexpr unsigned kRepeatMs = 100;

// The theme class of spin arrows, its parts and states.
constexpr const char* kThemeSpin = "spin";
// ThemePart maps the arrow directions onto these parts: bdRight uses the up-horizontal part and
// bdLeft the down-horizontal one.
constexpr int SPNP_UP = 1;
constexpr int SPNP_DOWN = 2;
constexpr int SPNP_UPHORZ = 3;
constexpr int SPNP_DOWNHORZ = 4;
// PaintThemed picks one of these states, and pressed wins over hot.
constexpr int SPS_NORMAL = 1;
constexpr int SPS_HOT = 2;
constexpr int SPS_PRESSED = 3;

// AdjustSize widens the spin button to at least the minimum width of its direction, and
// SetDirection resets the width to it.
constexpr int kVerticalMinWidth = 15;
constexpr int kHorizontalMinWidth = 20;
constexpr int kDefaultWidth = 15;
constexpr int kDefaultHeight = 25;

// A small arrow, 9 x 6 pixels, on the glyph's transparent colour (the
// bottom-left pixel stays background).
void PaintArrowGlyph(TCanvas& canvas, int width, int height, bool up) {
  // The whole bitmap is filled with the background first, then rows 1 to 4 get the arrow. For an
  // up arrow, row 0 has half 0, a single pixel at x 4, y 1, and row 3 has half 3, pixels x 1 to 7
  // at y 4. A down arrow reverses the rows.
  canvas.Brush()->SetColor(clOlive);
  canvas.FillRect({0, 0, width, height});
  for (int row = 0; row < 4; ++row) {
    const int half = up ? row : 3 - row;
    for (int x = 4 - half; x <= 4 + half; ++x) canvas.SetPixel(x, row + 1, clBlack);
  }
}

// The function-local static makes the registration run once per process, on the first spin button
// built. Both name pairs get the same arrows.
void RegisterSpinGlyphs() {
  static const bool registered = [] {
    for (const char* name : {"ZurSpinUp", "ZozEzedUp"})
      RegisterBitmapResource(name, 9, 6, [](TCanvas& c, int w, int h) { PaintArrowGlyph(c, w, h, true); });
    for (const char* name : {"ZurSpinDown", "ZozEzedDown"})
      RegisterBitmapResource(name, 9, 6, [](TCanvas& c, int w, int h) { PaintArrowGlyph(c, w, h, false); });
    return true;
  }();
  (void)registered;
}

// Any direction other than up, down and right falls to the default, so bdLeft draws as the
// down-horizontal part.
int ThemePart(TButtonDirection direction) {
  switch (direction) {
    case bdUp: return SPNP_UP;
    case bdDown: return SPNP_DOWN;
    case bdRight: return SPNP_UPHORZ;
    default: return SPNP_DOWNHORZ;
  }
}

}  // namespace

// ---- TZidOvadoSpeedButton ----

TZidOvadoSpeedButton::TZidOvadoSpeedButton(TComponent* owner) : TCustomControl(owner) {
  // The arrow never takes the keyboard focus. Its spin button shows the focus on it through
  // tbFocusRect instead.
  Widget()->setFocusPolicy(Qt::NoFocus);
  SetTabStop(false);
  SetColor(clBtnFace);
  glyph_.SetTransparent(true);
  glyph_.OnChange = [this](TObject*) { Invalidate(); };
}

void TZidOvadoSpeedButton::SetTimeBtnState(TTimeBtnState state) {
  if (timeBtnState_ == state) return;
  timeBtnState_ = state;
  Invalidate();
}

void TZidOvadoSpeedButton::SetButtonDirection(TButtonDirection direction) {
  if (direction_ == direction) return;
  direction_ = direction;
  Invalidate();
}

void TZidOvadoSpeedButton::SetIsWinXP(bool on) {
  isWinXP_ = on;
  Invalidate();
}

void TZidOvadoSpeedButton::SetFlat(bool on) {
  flat_ = on;
  Invalidate();
}

void TZidOvadoSpeedButton::SetTransparent(bool on) {
  transparent_ = on;
  Invalidate();
}

void TZidOvadoSpeedButton::SetNumGlyphs(int count) {
  // Paint divides the glyph width by this count, so zero or a negative count is stored as 1.
  numGlyphs_ = std::max(count, 1);
  Invalidate();
}

// MouseMove calls this on every move while pressed, so it repaints only when the state really
// changes.
void TZidOvadoSpeedButton::SetDown(bool on) {
  if (down_ == on) return;
  down_ = on;
  Invalidate();
}

void TZidOvadoSpeedButton::InvalidateParent() {
  if (Parent()) Parent()->Invalidate();
}

void TZidOvadoSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && Enabled()) {
    pressed_ = true;
    SetDown(true);
    SetCapture(this);
  }
  TCustomControl::MouseDown(button, shift, x, y);
  // pressed_ is read again because the base call ran the OnMouseDown handler. A capture change in
  // between can already have ended the press through EndPressWithoutClick, and then no timer
  // starts.
  if (button != mbLeft || !pressed_) return;
  if (timeBtnState_ & tbAllowTimer) {
    // The timer is created on the first press, owned by the button and idle. Each press sets the
    // interval back to the first delay, because an earlier expiry left it at kRepeatMs.
    if (!repeatTimer_) {
      repeatTimer_ = new TTimer(this);
      repeatTimer_->SetEnabled(false);
    }
    repeatTimer_->OnTimer = Method(this, &TZidOvadoSpeedButton::RepeatTimerExpired);
    repeatTimer_->SetInterval(kFirstRepeatMs);
    repeatTimer_->SetEnabled(true);
  }
  InvalidateParent();
}

void TZidOvadoSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  // While pressed, down_ follows whether the pointer is inside the button. Dragging out shows the
  // arrow raised, and a release there gives no click.
  if (pressed_) SetDown(ClientRect().Contains({x, y}));
  TCustomControl::MouseMove(shift, x, y);
}

void TZidOvadoSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Whether to click is decided before the press state is cleared. The click comes after the
  // capture is released, and the timer stops on any release.
  const bool click = button == mbLeft && pressed_ && down_;
  if (button == mbLeft && pressed_) {
    pressed_ = false;
    SetDown(false);
    if (GetCapture() == this) ReleaseCapture();
  }
  TCustomControl::MouseUp(button, shift, x, y);
  if (click) Click();
  if (repeatTimer_) repeatTimer_->SetEnabled(false);
  InvalidateParent();
}

// An exception out of a repeated click ends the repetition and goes to the
// application's handler: it must not stop the user's next press working.
void TZidOvadoSpeedButton::RepeatTimerExpired(TObject*) {
  // The interval changes before the check. The timer keeps running while the pointer is outside,
  // so moving back over the arrow resumes the clicks.
  repeatTimer_->SetInterval(kRepeatMs);
  if (!down_ || GetCapture() != this) return;
  try {
    Click();
  } catch (...) {
    repeatTimer_->SetEnabled(false);
    Application->HandleException(this);
  }
}

// A press whose capture another control took ends without a click: no
// release will come to stop the repeat.
void TZidOvadoSpeedButton::EndPressWithoutClick() {
  pressed_ = false;
  SetDown(false);
  if (repeatTimer_) repeatTimer_->SetEnabled(false);
  InvalidateParent();
}

void TZidOvadoSpeedButton::WndProc(TMessage& message) {
  TCustomControl::WndProc(message);
  // The base handler runs first. A capture lost while pressed ends the press, since no MouseUp
  // will come.
  if (message.Msg == WM_CAPTURECHANGED && pressed_ && GetCapture() != this) EndPressWithoutClick();
  if (message.Msg == CM_ENABLEDCHANGED) Invalidate();
  if (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) {
    hot_ = message.Msg == CM_MOUSEENTER;
    Invalidate();
  }
}

void TZidOvadoSpeedButton::Paint() {
  // The themed look needs IsWinXP, and also an active theme when ThemedOnlyWhenActive is set.
  const bool themed = isWinXP_ && (!themedOnlyWhenActive_ || ThemeService().IsThemeActive());
  // Without a theme class to draw with, the classic look stands in.
  if (!themed || !PaintThemed()) PaintClassic();
  // In every look the arrow that has the keyboard focus shows it.
  if (timeBtnState_ & tbFocusRect) {
    // The focus mark is inset 3 pixels and drawn after the face, so it lies on top of either look.
    TRect focus = ClientRect();
    InflateRect(focus, -3, -3);
    Canvas()->DrawFocusRect(focus);
  }
}

bool TZidOvadoSpeedButton::PaintThemed() {
  TThemeService& theme = ThemeService();
  // The theme data is opened and closed on each paint. Null means no spin class is available, and
  // the caller falls back to the classic look.
  const HTHEME data = theme.OpenThemeData(Parent(), kThemeSpin);
  if (!data) return false;
  const int state = down_ ? SPS_PRESSED : hot_ ? SPS_HOT : SPS_NORMAL;
  const bool drawn = theme.DrawThemeBackground(data, *Canvas(), ThemePart(direction_), state, ClientRect());
  theme.CloseThemeData(data);
  return drawn;
}

void TZidOvadoSpeedButton::PaintClassic() {
  // Horizontal arrows are drawn as scroll arrows by the frame control and ignore the glyph. Only
  // vertical ones paint the glyph face.
  if (direction_ == bdLeft || direction_ == bdRight) {
    TRect r = ClientRect();
    const unsigned flags = (direction_ == bdLeft ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT) | (down_ ? DFCS_PUSHED : 0) |
                           (flat_ ? DFCS_FLAT : 0);
    DrawFrameControl(Canvas(), &r, DFC_SCROLL, flags);
    return;
  }
  PaintGlyphFace();
}

// The speed button's own look: a face (framed unless flat and idle) with
// the glyph in its middle, shifted by a pixel while pressed.
void TZidOvadoSpeedButton::PaintGlyphFace() {
  TCanvas& canvas = *Canvas();
  TRect r = ClientRect();
  // A transparent button takes its parent's colour, and clBtnFace when it has no parent.
  const TColor face = transparent_ && Parent() ? Parent()->Color() : clBtnFace;
  canvas.Brush()->SetColor(face);
  canvas.FillRect(r);
  if (!flat_ || hot_ || down_)
    DrawFrameControl(&canvas, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down_ ? DFCS_PUSHED : 0) | (flat_ ? DFCS_FLAT : 0));
  if (glyph_.Empty()) return;
  // For example, a 27-pixel glyph with 3 images gives 9-pixel images, and the down image is the
  // slice from x 18. A 9 x 6 image on a 15 x 12 arrow lands at 3, 3, and at 4, 4 while pressed.
  const int glyphWidth = glyph_.Width() / numGlyphs_;
  const int shift = down_ ? 1 : 0;
  const int x = (Width() - glyphWidth) / 2 + shift;
  const int y = (Height() - glyph_.Height()) / 2 + shift;
  const QImage image = glyph_.Image().copy(GlyphImageIndex() * glyphWidth, 0, glyphWidth, glyph_.Height());
  // A disabled glyph with a single image is embossed. With more images, GlyphImageIndex already
  // chose the disabled slice.
  if (!Enabled() && numGlyphs_ == 1) {
    PaintDisabledGlyph(canvas, image, x, y);
    return;
  }
  TBitmap shown;
  shown.SetImage(image);
  shown.SetTransparent(true);
  shown.SetTransparentColor(glyph_.TransparentColor());
  canvas.Draw(x, y, &shown);
}

// The glyph's images stand side by side: up, disabled, down. A state
// without an image of its own shows the first.
int TZidOvadoSpeedButton::GlyphImageIndex() const {
  // For example, a down press with two images asks for index 2, which is not below 2, so the up
  // image at 0 is shown.
  const int index = !Enabled() ? 1 : down_ ? 2 : 0;
  return index < numGlyphs_ ? index : 0;
}

// A glyph with no disabled image of its own is drawn embossed: its shape in
// the highlight colour a pixel down and right, and in the shadow colour
// over it.
void TZidOvadoSpeedButton::PaintDisabledGlyph(TCanvas& canvas, const QImage& image, int x, int y) {
  // QImage pixels carry alpha, so only the RGB bits are compared. The highlight pass at offset 1
  // comes first, so the shadow pass covers it where they overlap.
  const QRgb background = ToQColor(glyph_.TransparentColor()).rgb();
  for (const auto& [offset, color] : {std::pair{1, clBtnHighlight}, std::pair{0, clBtnShadow}})
    for (int row = 0; row < image.height(); ++row)
      for (int col = 0; col < image.width(); ++col)
        if ((image.pixel(col, row) & 0xFFFFFF) != (background & 0xFFFFFF))
          canvas.SetPixel(x + col + offset, y + row + offset, color);
}

// ---- TZurSpinButton ----

TZurSpinButton::TZurSpinButton(TComponent* owner) : TCustomControl(owner) {
  // The glyphs are registered before SetUpGlyph and SetDownGlyph load them by resource name.
  RegisterSpinGlyphs();
  SetTabStop(false);
  SetColor(clBtnFace);
  upButton_ = CreateButton();
  downButton_ = CreateButton();
  // In the constructor these virtual resource calls resolve to this class's own UpGlyphResource
  // and DownGlyphResource.
  SetUpGlyph(nullptr);
  SetDownGlyph(nullptr);
  upButton_->SetButtonDirection(bdUp);
  downButton_->SetButtonDirection(bdDown);
  // This goes through the SetBounds override, which lays out both arrows at the default 15 x 25.
  SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight);
  focusedButton_ = upButton_;
}

TZidOvadoSpeedButton* TZurSpinButton::CreateButton() {
  auto* button = new TZidOvadoSpeedButton(this);
  // Both arrows route their clicks and presses to this spin button. They start with auto-repeat on
  // and no focus mark.
  button->OnClick = Method(this, &TZurSpinButton::BtnClick);
  button->OnMouseDown = Method(this, &TZurSpinButton::BtnMouseDown);
  button->SetVisible(true);
  button->SetEnabled(true);
  button->SetTimeBtnState(tbAllowTimer);
  button->SetParent(this);
  return button;
}

void TZurSpinButton::LoadGlyph(TZidOvadoSpeedButton* button, const TBitmap* bitmap, const char* resource) {
  if (bitmap) {
    // A given bitmap replaces only the image and leaves NumGlyphs as it was. Loading the resource
    // resets it to 1.
    button->Glyph()->SetImage(bitmap->Image());
    return;
  }
  LoadBitmapResource(*button->Glyph(), resource);
  button->SetNumGlyphs(1);
  button->Invalidate();
}

void TZurSpinButton::SetUpGlyph(const TBitmap* bitmap) { LoadGlyph(upButton_, bitmap, UpGlyphResource()); }
void TZurSpinButton::SetDownGlyph(const TBitmap* bitmap) { LoadGlyph(downButton_, bitmap, DownGlyphResource()); }

void TZurSpinButton::SetTabStop(bool on) {
  TCustomControl::SetTabStop(on);
  // The widget's focus policy follows TabStop, so only Tab focuses the spin button.
  Widget()->setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
}

void TZurSpinButton::SetDirection(TSpinDirection direction) {
  if (direction_ == direction) return;
  // direction_ is stored before the width changes, so any layout the change sets off uses the new
  // arrangement.
  direction_ = direction;
  const bool vertical = direction == spVertical;
  upButton_->SetButtonDirection(vertical ? bdUp : bdRight);
  downButton_->SetButtonDirection(vertical ? bdDown : bdLeft);
  SetWidth(vertical ? kVerticalMinWidth : kHorizontalMinWidth);
  Invalidate();
}

void TZurSpinButton::SetFocusControl(TWinControl* control) {
  focusControl_ = control;
  // FreeNotification lets Notification clear the pointer when the control goes away.
  if (control) control->FreeNotification(this);
}

void TZurSpinButton::SetIsWinXP(bool on) {
  isWinXP_ = on;
  upButton_->SetIsWinXP(on);
  downButton_->SetIsWinXP(on);
}

void TZurSpinButton::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TZurSpinButton::AdjustSize(int& width, int& height) {
  // No layout runs before the arrows exist or while loading; Loaded runs it afterwards. At 15 x 25
  // vertical, the up arrow is 15 x 12 and the down arrow starts at y 11 with height 14,
  // overlapping one row. At a width of 20 horizontal, the halves are 10 wide at x 0 and x 11.
  if (!upButton_ || (ComponentState() & csLoading)) return;
  if (direction_ == spVertical) {
    width = std::max(width, kVerticalMinWidth);
    upButton_->SetBounds(0, 0, width, height / 2);
    downButton_->SetBounds(0, upButton_->Height() - 1, width, height - upButton_->Height() + 1);
  } else {
    width = std::max(width, kHorizontalMinWidth);
    downButton_->SetBounds(0, 0, width / 2, height);
    upButton_->SetBounds(width / 2 + 1, 0, width / 2, height);
  }
}

void TZurSpinButton::SetBounds(int left, int top, int width, int height) {
  AdjustSize(width, height);
  TCustomControl::SetBounds(left, top, width, height);
}

void TZurSpinButton::AdjustCurrentSize() {
  int width = Width(), height = Height();
  AdjustSize(width, height);
  // The base SetBounds is called directly so the override does not run AdjustSize a second time.
  if (width != Width() || height != Height()) TCustomControl::SetBounds(Left(), Top(), width, height);
}

void TZurSpinButton::Loaded() {
  TCustomControl::Loaded();
  AdjustCurrentSize();
}

void TZurSpinButton::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SIZE:
      TCustomControl::WndProc(message);
      // After the base handles the size, the arrows are laid out again, and the message ends here.
      AdjustCurrentSize();
      message.Result = 0;
      return;
    case WM_SETFOCUS: case WM_KILLFOCUS: {
      // The focus mark follows the focus onto the arrow that holds it. The message still goes on
      // to the base handler.
      const TTimeBtnState state = focusedButton_->TimeBtnState();
      focusedButton_->SetTimeBtnState(message.Msg == WM_SETFOCUS ? state | tbFocusRect : state & ~tbFocusRect);
      focusedButton_->Repaint();
      break;
    }
    case WM_GETDLGCODE:
      // Asking for arrow keys brings Up and Down to KeyDown instead of dialog navigation.
      message.Result = DLGC_WANTARROWS;
      return;
    default: break;
  }
  TCustomControl::WndProc(message);
}

void TZurSpinButton::KeyDown(unsigned short& key, TShiftState) {
  // Up and Down move the focus mark and then click that arrow. Space clicks whichever arrow has
  // the mark.
  switch (key) {
    case VK_SPACE: focusedButton_->Click(); break;
    case VK_UP:
      SetFocusBtn(upButton_);
      upButton_->Click();
      break;
    case VK_DOWN:
      SetFocusBtn(downButton_);
      downButton_->Click();
      break;
    default: break;
  }
}

void TZurSpinButton::SetFocusBtn(TZidOvadoSpeedButton* button) {
  // The mark moves only when the spin button is a focusable tab stop. It is drawn on the new arrow
  // only while the spin button has the focus.
  if (!TabStop() || !CanFocus() || button == focusedButton_) return;
  focusedButton_->SetTimeBtnState(focusedButton_->TimeBtnState() & ~tbFocusRect);
  focusedButton_ = button;
  if (Focused()) {
    focusedButton_->SetTimeBtnState(focusedButton_->TimeBtnState() | tbFocusRect);
    Invalidate();
  }
}

void TZurSpinButton::BtnClick(TObject* sender) {
  // Any sender other than the up arrow counts as the down arrow.
  if (sender == upButton_) {
    if (OnUpClick) OnUpClick(this);
  } else if (OnDownClick) {
    OnDownClick(this);
  }
}

void TZurSpinButton::BtnMouseDown(TObject* sender, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft) return;
  SetFocusBtn(sender == upButton_ ? upButton_ : downButton_);
  // A press hands the focus to FocusControl when that control can take it. Otherwise a tab-stop
  // spin button takes the focus itself.
  if (focusControl_ && focusControl_->TabStop() && focusControl_->CanFocus() && !focusControl_->Focused()) {
    focusControl_->SetFocus();
    return;
  }
  if (TabStop() && !Focused() && CanFocus()) SetFocus();
}
