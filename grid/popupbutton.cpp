/*
 * Shows a caption in a hidden, input-free top-level window. The constructor sets window flags so
 * the window never takes mouse input or focus. Each setter stores its value and invalidates, so
 * the next Paint draws the change. Paint draws in layers: border, background, optional raised
 * frame, optional gradient, then the caption.
 */
#include "grid/popupbutton.h"

#include <QWidget>

#include "gridutil/zgutil.h"
#include "markup/zghtmle.h"

namespace {
// The number of colour bands DrawGradient splits the gradient into.
constexpr int kGradientSteps = 64;
}  // namespace

TPopupButton::TPopupButton(TComponent* owner) : TCustomControl(owner) {
  Widget()->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput);
  Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  Widget()->setFocusPolicy(Qt::NoFocus);
  // Hidden and disabled until the grid shows it.
  SetVisibleFlag(false);
  SetEnabled(false);
  SetColor(clBtnFace);
}

void TPopupButton::SetFlat(bool flat) {
  flat_ = flat;
  Invalidate();
}

void TPopupButton::SetGradFrom(TColor color) {
  gradFrom_ = color;
  Invalidate();
}

void TPopupButton::SetGradTo(TColor color) {
  gradTo_ = color;
  Invalidate();
}

void TPopupButton::WndProc(TMessage& message) {
  // Paint reads Caption, so a new caption has to repaint.
  if (message.Msg == CM_TEXTCHANGED) Invalidate();
  TCustomControl::WndProc(message);
}

void TPopupButton::Paint() {
  TCanvas* c = Canvas();
  // The window's thin border, then its own background inside it: what no
  // frame or gradient covers.
  TRect r = ClientRect();
  c->Brush()->SetColor(clWindowFrame);
  c->FrameRect(r);
  // Everything after this draws one pixel inside the border, so nothing covers it.
  InflateRect(r, -1, -1);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (!flat_) Frame3D(c, r, clWhite, clGray, 1);
  if (gradFrom_ != clNone) DrawGradient(c, gradFrom_, gradTo_, kGradientSteps, r, false);
  c->SetFont(*Font());
  // A clear brush lets the text lie over the gradient without filling its own background; the
  // solid style is restored at the end.
  c->Brush()->SetStyle(bsClear);
  const AnsiString caption = Caption();
  // A closing tag marks the caption as mark-up; anything else is drawn as one centred line, cut
  // with an ellipsis when too long.
  if (caption.find("</") != AnsiString::npos) {
    AnsiString anchor, plain, focusAnchor, title, controlID, controlValue, controlType;
    int width = 0, height = 0, links = 0, mouseLink = -1;
    TRect hover, control;
    HTMLDrawEx(c, caption, r, images_, -1, -1, -1, 0, 1, false, false, false, false, false, false, true, false, 1.0,
               clBlue, clNone, clNone, clGray, anchor, plain, focusAnchor, title, width, height, links, mouseLink,
               hover, control, controlID, controlValue, controlType, nullptr, nullptr, this);
  } else {
    c->DrawText(caption, r, DT_CENTER | DT_END_ELLIPSIS);
  }
  c->Brush()->SetStyle(bsSolid);
}
