// The speed button of the edits and the control that hosts it.
#include "controls/zgedit.h"
#include "framework/theme.h"

// ---- TDorUzavaButton ----

TDorUzavaButton::TDorUzavaButton(TComponent* owner) : TGraphicControl(owner) {
  SetCursor(crArrow);
}

void TDorUzavaButton::SetIsWinXP(bool on) {
  isWinXP_ = on;
  Invalidate();
}

void TDorUzavaButton::SetFlat(bool on) {
  flat_ = on;
  Invalidate();
}

void TDorUzavaButton::SetDown(bool on) {
  // Returning when the state is unchanged spares a repaint on every repeated mouse-up or
  // mouse-down.
  if (down_ == on) return;
  down_ = on;
  Invalidate();
}

void TDorUzavaButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER: case CM_MOUSELEAVE:
      // Entering sets hot_ and leaving clears it; the repaint lets the themed frame switch between
      // its hot and normal states.
      hot_ = m.Msg == CM_MOUSEENTER;
      Invalidate();
      break;
    // A double click counts as a press too, so the second of two quick clicks also shows the
    // button down.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: SetDown(true); break;
    case WM_LBUTTONUP: SetDown(false); break;
    default: break;
  }
  // Every message, mouse ones included, still goes to the base afterwards, so the base's mouse
  // handling and OnMouseDown still run.
  TGraphicControl::WndProc(m);
}

// The button keeps its mouse buttons: none goes on to the edit it sits in,
// which would move its caret and drop its selection.
void TDorUzavaButton::DefaultHandler(TMessage& m) {
  if (m.Msg >= WM_LBUTTONDOWN && m.Msg <= WM_MBUTTONDBLCLK) return;
  TGraphicControl::DefaultHandler(m);
}

bool TDorUzavaButton::PaintThemedFrame(const TRect& r) {
  TThemeService& themes = ThemeService();
  // The theme is opened on the parent and closed after each draw; with no theme, Paint draws the
  // classic or flat frame instead.
  const HTHEME theme = themes.OpenThemeData(Parent(), kThemeButton);
  if (!theme) return false;
  // Pressed wins over hot: with down_ and hot_ both set the state is PBS_PRESSED.
  const int state = down_ ? PBS_PRESSED : hot_ ? PBS_HOT : PBS_NORMAL;
  const bool drawn = themes.DrawThemeBackground(theme, *Canvas(), BP_PUSHBUTTON, state, r);
  themes.CloseThemeData(theme);
  return drawn;
}

void TDorUzavaButton::Paint() {
  TCanvas* canvas = Canvas();
  canvas->SetFont(*Font());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(ClientRect());
  TRect r = ClientRect();
  // Without a theme to draw it the themed look falls back to the classic.
  if (!isWinXP_ || !PaintThemedFrame(r)) {
    if (!flat_) {
      // DFCS_ADJUSTRECT shrinks r to the inside of the frame, so the caption is centred on the
      // face and not over the edge.
      DrawFrameControl(canvas, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down_ ? DFCS_PUSHED : 0));
    } else {
      DrawEdge(canvas, &r, down_ ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
      // The flat edge is one pixel wide; shrinking r by one keeps the caption inside it.
      InflateRect(r, -1, -1);
    }
  }
  // While down, the glyph and the caption move one pixel right and down.
  const int shift = down_ ? 1 : 0;
  if (!glyph_.Empty()) {
    glyph_.SetTransparent(true);
    // Centred: a glyph 8 wide on a button 18 wide starts at x 5; a glyph as wide as the button or
    // wider starts at 0.
    const int x = glyph_.Width() < Width() ? (Width() - glyph_.Width()) / 2 : 0;
    const int y = glyph_.Height() < Height() ? (Height() - glyph_.Height()) / 2 : 0;
    canvas->Draw(x + shift, y + shift, &glyph_);
  }
  const AnsiString caption = Caption();
  if (caption.empty()) return;
  // A clear brush keeps the text from painting a background over the glyph and the frame.
  canvas->Brush()->SetStyle(bsClear);
  OffsetRect(r, shift, shift);
  canvas->DrawText(caption, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- TZurEditButton ----

TZurEditButton::TZurEditButton(TComponent* owner) : TCustomControl(owner), button_(new TDorUzavaButton(this)) {
  // The host is skipped by Tab; the edit it sits in keeps the focus.
  SetTabStop(false);
  button_->SetParent(this);
  button_->OnMouseDown = Method(this, &TZurEditButton::ButtonMouseDown);
  // 20 by 25 holds until the edit sizes the host itself.
  SetBounds(Left(), Top(), 20, 25);
}

void TZurEditButton::SetFocusControl(TWinControl* control) {
  focusControl_ = control;
  // With the free notification, Notification clears focusControl_ when that control is destroyed,
  // so no dangling pointer is left.
  if (control) control->FreeNotification(this);
}

void TZurEditButton::SetFlat(bool on) {
  flat_ = on;
  button_->SetFlat(on);
}

void TZurEditButton::SetButtonCaption(const AnsiString& caption) {
  button_->SetCaption(caption);
  button_->Invalidate();
}

void TZurEditButton::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TZurEditButton::PlaceButton() {
  // While loading, the bounds are not final yet; Loaded places the button once they are.
  if (ComponentState() & csLoading) return;
  button_->SetBounds(0, 0, Width(), Height());
}

void TZurEditButton::Loaded() {
  TCustomControl::Loaded();
  PlaceButton();
}

void TZurEditButton::WndProc(TMessage& m) {
  TCustomControl::WndProc(m);
  // After the base has taken the new size, the button is stretched over the whole host.
  if (m.Msg == WM_SIZE) PlaceButton();
}

// The button acts when it goes down, not when it is released.
void TZurEditButton::ButtonMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft) return;
  if (OnClick) OnClick(this);
  // The focus goes to the focus control when it can take it; otherwise to the host, which only
  // happens if its TabStop has been turned on.
  if (focusControl_ && focusControl_->TabStop() && focusControl_->CanFocus() && !focusControl_->Focused())
    focusControl_->SetFocus();
  else if (TabStop() && !Focused() && CanFocus())
    SetFocus();
}
