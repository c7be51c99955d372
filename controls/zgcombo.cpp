// The flat combo box: its border decisions and drawing.
#include "controls/zgcombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include "controls/zguni.h"
#include "framework/messaging.h"
#include "framework/theme.h"

namespace {

constexpr unsigned kVersionNr = 0x01020000;  // 1.2.0.0
// SetButtonWidth drops any width outside 14 to 32, while the constructor sets its default of
// scroll bar width plus 4 directly, without this check.
constexpr int kMinButtonWidth = 14;
constexpr int kMaxButtonWidth = 32;
// The state of a themed drop-down button while a mouse button is held.
constexpr int kComboButtonPressed = 3;

// Shows the border drawn over the combo; lets the mouse through to it.
class BorderOverlay : public QWidget {
 public:
  // A child of the inner combo box painted over it; being transparent to the mouse, clicks and
  // hovering still reach the combo beneath.
  explicit BorderOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  void SetImage(QImage image) {
    image_ = std::move(image);
    update();
  }

 protected:
  // The image is drawn unscaled at the overlay's top left, so it must match the overlay's size,
  // which DrawBorders sets together.
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

 private:
  QImage image_;
};

int ScrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

}  // namespace

template <class TComboBase>
TFlatComboOf<TComboBase>::TFlatComboOf(TComponent* owner)
    : TComboBase(owner),
      overlay_(new BorderOverlay(this->ComboBox())),
      savedColor_(this->Color()),
      buttonWidth_(ScrollBarWidth() + 4) {
  // overlay_ already exists here, which DrawBorders needs, as it draws nothing while overlay_ is
  // empty.
  DrawBorders();
}

template <class TComboBase>
TFlatComboOf<TComboBase>::~TFlatComboOf() = default;

template <class TComboBase>
void TFlatComboOf<TComboBase>::SetFlat(bool on) {
  // Acts only on a change; turning Flat on switches the native frame off and turning it off
  // switches it back on, and SetCtl3D redraws, hiding the overlay when not flat.
  if (flat_ == on) return;
  flat_ = on;
  SetCtl3D(!on);
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::SetCtl3D(bool on) {
  // Unlike SetFlat and SetEtched, this redraws even when the value is unchanged.
  ctl3D_ = on;
  this->ComboBox()->setFrame(on);
  DrawBorders();
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::SetEtched(bool on) {
  if (etched_ == on) return;
  etched_ = on;
  DrawBorders();
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::SetFocusBorder(bool on) {
  focusBorder_ = on;
  DrawBorders();
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::SetButtonWidth(int width) {
  if (width < kMinButtonWidth || width > kMaxButtonWidth) return;
  buttonWidth_ = width;
  DrawBorders();
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::SetDropWidth(int width) {
  dropWidth_ = width;
  SetDroppedWidth(width);
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::SetDroppedWidth(int width) {
  // Only sets the drop-down list's minimum width; 0 or less leaves the current minimum as it is,
  // though SetDropWidth still stores it in dropWidth_.
  if (width > 0) this->ComboBox()->view()->setMinimumWidth(width);
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::SetIsWinXP(bool on) {
  isWinXP_ = on;
  DrawBorders();
}

template <class TComboBase>
bool TFlatComboOf<TComboBase>::ActiveOrHovered() const {
  return mouseIn_ || this->Focused();
}

template <class TComboBase>
bool TFlatComboOf<TComboBase>::Designing() const {
  return this->ComponentState() & csDesigning;
}

template <class TComboBase>
bool TFlatComboOf<TComboBase>::Is3DBorderControl() const {
  // The sunken border shows only at run time, only with FocusBorder on, and only while hovered or
  // focused.
  return !Designing() && ActiveOrHovered() && focusBorder_;
}

// On a form being designed the button shows raised whenever it may be used.
template <class TComboBase>
bool TFlatComboOf<TComboBase>::Is3DBorderButton() const {
  // At run time this follows hover and focus, like the control border, but ignores FocusBorder.
  return Designing() ? this->Enabled() : ActiveOrHovered();
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::DrawBorders() {
  if (!overlay_) return;
  // When not flat the native frame draws the border, so the overlay is hidden.
  if (!flat_) {
    overlay_->hide();
    return;
  }
  const TRect window{0, 0, this->Width(), this->Height()};
  // At least 1 by 1, so a combo of zero width or height still gets a valid image; it starts fully
  // transparent, so only what is drawn covers the combo.
  QImage image(std::max(window.Width(), 1), std::max(window.Height(), 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  TCanvas canvas;
  canvas.Attach(&image);
  // The drop button goes first, so the control border's rings and then the button's edge paint
  // over it; a csSimple combo has no button and skips both button steps.
  const bool button = this->Style() != csSimple;
  if (button) DrawDropButton(canvas, window);
  DrawControlBorder(canvas, window);
  if (button) DrawButtonBorder(canvas, window);
  canvas.Attach(nullptr);
  overlay_->setGeometry(0, 0, window.Width(), window.Height());
  static_cast<BorderOverlay*>(overlay_.data())->SetImage(std::move(image));
  overlay_->show();
  overlay_->raise();
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::DrawControlBorder(TCanvas& canvas, const TRect& window) {
  // Three rings from the outside in: a sunken edge (BF_ADJUST shrinks r past it) or a
  // parent-coloured ring, then a face ring, then one in the combo's colour; e.g. a 100 by 21 combo
  // not sunken gets rings at 0,0-100,21, 1,1-99,20 and 2,2-98,19.
  const bool sunken = Is3DBorderControl();
  const TColor parentColor = this->Parent() ? this->Parent()->Color() : clBtnFace;
  const TColor face = sunken ? clBtnFace : parentColor;
  TRect r = window;
  canvas.Brush()->SetStyle(bsSolid);
  auto frame = [&](TColor color) {
    canvas.Brush()->SetColor(color);
    canvas.FrameRect(r);
  };
  if (sunken) {
    DrawEdge(&canvas, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  } else {
    frame(face);
    InflateRect(r, -1, -1);
  }
  frame(face);
  InflateRect(r, -1, -1);
  frame(this->Color());
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::DrawButtonBorder(TCanvas& canvas, const TRect& window) {
  const unsigned edge = etched_ ? EDGE_ETCHED : EDGE_RAISED;
  TRect r = window;
  if (!InsetButton()) {
    if (isWinXP_) return;
    // E.g. width 100 and buttonWidth_ 20: Left becomes 76, then 78 after the shrink; Right 98,
    // then 99, and Bottom grows back to the full height.
    r.Left += window.Width() - buttonWidth_ - 4;
    InflateRect(r, -2, -2);
    r.Bottom += 2;
    r.Right += 1;
    DrawEdge(&canvas, &r, edge, BF_RECT);
    return;
  }
  // The inset edge sits 2 pixels further in; when not raised, its area, one more pixel in at top,
  // bottom and right, is filled with clBtnFace instead.
  r.Left += window.Width() - buttonWidth_ - 2;
  InflateRect(r, -2, -2);
  if (Is3DBorderButton()) {
    DrawEdge(&canvas, &r, edge, BF_RECT | (this->DroppedDown() ? BF_FLAT : 0));
    return;
  }
  InflateRect(r, 0, -1);
  r.Right -= 1;
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(clBtnFace);
  canvas.FillRect(r);
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::DrawDropButton(TCanvas& canvas, const TRect& window) {
  TRect r = window;
  // The drop button takes the rightmost buttonWidth_ pixels.
  r.Left += window.Width() - buttonWidth_;
  if (isWinXP_) {
    InflateRect(r, -1, -1);
    TThemeService& themes = ThemeService();
    if (const HTHEME theme = themes.OpenThemeData(this, kThemeComboBox)) {
      // GetKeyState is negative while a key is down, so any held left or right mouse button draws
      // the pressed state, wherever the pointer is.
      const bool held = GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0;
      const bool drawn =
          themes.DrawThemeBackground(theme, canvas, CP_DROPDOWNBUTTON, held ? kComboButtonPressed : CBXS_NORMAL, r);
      // The theme handle is closed before deciding whether to fall back.
      themes.CloseThemeData(theme);
      if (drawn) return;
    }
    // Without a theme to draw it the classic button stands in.
    InflateRect(r, 1, 1);
  }
  // The classic arrow shrinks by one on each side when inset; otherwise it loses a pixel at top
  // and bottom and moves 2 left and 1 down.
  if (InsetButton()) {
    InflateRect(r, -1, -1);
  } else {
    InflateRect(r, 0, -1);
    OffsetRect(r, -2, 1);
  }
  DrawFrameControl(&canvas, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT);
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::EnabledChanging() {
  // A combo disabled while flat takes its parent's colour; enabling gives
  // it its own back, whatever Flat became meanwhile. One disabled while not
  // flat keeps its colour throughout.
  if (!this->Enabled()) {
    if (!flat_) return;
    savedColor_ = this->Color();
    holdsParentColor_ = true;
    // Without a parent the colour stays, but holdsParentColor_ is still set, so enabling restores
    // the saved colour.
    if (this->Parent()) this->SetColor(this->Parent()->Color());
  } else if (holdsParentColor_) {
    holdsParentColor_ = false;
    this->SetColor(savedColor_);
  }
}

template <class TComboBase>
void TFlatComboOf<TComboBase>::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER: {
      TComboBase::WndProc(m);
      // Redraws only on a real change of hover state, and only on an enabled combo.
      if (!mouseIn_ && this->Enabled()) {
        mouseIn_ = true;
        DrawBorders();
      }
      if (autoFocus_ && this->CanFocus()) this->SetFocus();
      return;
    }
    case CM_MOUSELEAVE:
      TComboBase::WndProc(m);
      // A leave is counted only while enabled, so a combo disabled while hovered keeps mouseIn_
      // set until a later leave while enabled.
      if (mouseIn_ && this->Enabled()) {
        mouseIn_ = false;
        DrawBorders();
      }
      return;
    case CM_ENABLEDCHANGED:
      // Runs before the base handler, which the break reaches at the end.
      EnabledChanging();
      break;
    case CN_COMMAND: {
      TComboBase::WndProc(m);
      // The notification code is in WParam's high word; opening or closing the list redraws, so
      // the inset button's edge turns flat while dropped down and raised again after.
      const unsigned code = HiWord(static_cast<LPARAM>(m.WParam));
      if (code == CBN_DROPDOWN || code == CBN_CLOSEUP) DrawBorders();
      return;
    }
    case CM_ENTER: case CM_EXIT:
      TComboBase::WndProc(m);
      // At design time no border follows focus, so there is nothing to redraw.
      if (!Designing()) DrawBorders();
      return;
    case WM_SIZE: case CM_COLORCHANGED:
      TComboBase::WndProc(m);
      // A new size needs an image of that size, and a new colour changes the innermost ring.
      DrawBorders();
      return;
    default: break;
  }
  TComboBase::WndProc(m);
}

// The members are defined only in this file, so each combo base used is instantiated here.
template class TFlatComboOf<TComboBox>;
template class TFlatComboOf<TCustomUNIComboBox>;

// ---- TZurCustomCombo ----

unsigned TZurCustomCombo::GetVersionNr() const { return kVersionNr; }

AnsiString TZurCustomCombo::GetVersion() const {
  const unsigned nr = GetVersionNr();
  // Each byte of the number, highest first, becomes one dot-separated part.
  return IntToStr(nr >> 24) + "." + IntToStr((nr >> 16) & 0xFF) + "." + IntToStr((nr >> 8) & 0xFF) + "." +
         IntToStr(nr & 0xFF);
}
