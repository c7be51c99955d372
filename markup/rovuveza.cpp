/*
 * A graphic control that paints mark-up text kept in a string list, over a solid or gradient
 * background inside bevels and a border, and reacts to anchors under the mouse. Any text change
 * clears the picture cache and invalidates the control. Paint fills the background, draws the
 * frames, then lays the text out through HTMLPaint, which wraps HTMLDrawEx with the label's
 * settings and stores the measured text size. Auto-sizing reads that stored size at the end of the
 * same paint. Mouse moves, clicks and hints go through IsAnchor, which repeats the layout in
 * check-only mode at the mouse and updates hoverIndex_.
 */
#include "markup/rovuveza.h"

#include <algorithm>
#include <cmath>

#include "framework/hints.h"
#include "framework/messaging.h"
#include "framework/services.h"
#include "gridutil/zgutil.h"
#include "markup/zghtmle.h"

namespace {

// Pixels added to the measured text size when the label sizes itself; also the width or height it
// shrinks to when auto-sizing is switched on.
constexpr int kAutoSizeMargin = 6;
// Room for a text laid out without limit in one direction.
constexpr int kUnlimited = 65535;

// The label's colour conversion for gradients: clNone is white here, its
// colour bytes being all set.
TColor GradientRGB(TColor color) { return color == clNone ? clWhite : ColorToRGB(color); }

// In the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// steps bands from `from` to `to` across r (left to right when horizontal,
// else top to bottom); each band one pixel wider than its share so no gap
// shows, clipped to r.
void GradientFill(TCanvas* canvas, TColor from, TColor to, bool horizontal, const TRect& r, int steps) {
  // Zero or negative steps become one band of the from colour. PaintBackground passes 0 for a
  // label narrower than 4 pixels.
  if (steps <= 0) steps = 1;
  const TColor a = GradientRGB(from), b = GradientRGB(to);
  const double dR = double(GetRValue(b) - GetRValue(a)) / steps;
  const double dG = double(GetGValue(b) - GetGValue(a)) / steps;
  const double dB = double(GetBValue(b) - GetBValue(a)) / steps;
  // Band i starts at the rounded i × band and takes from's channels plus the rounded i × delta, so
  // band 0 is exactly from. For example, 100 pixels in 25 steps gives band 4.0, and band 3 covers
  // pixels 12 to 17 before the next band paints over its last pixel.
  const double band = double(horizontal ? r.Right - r.Left : r.Bottom - r.Top) / steps;
  canvas->Brush()->SetStyle(bsSolid);
  for (int i = 0; i < steps; ++i) {
    const int offset = RoundHalfEven(i * band);
    const TColor color = RGB(GetRValue(a) + RoundHalfEven(i * dR), GetGValue(a) + RoundHalfEven(i * dG),
                             GetBValue(a) + RoundHalfEven(i * dB));
    canvas->Pen()->SetColor(color);
    canvas->Brush()->SetColor(color);
    // The width is truncated, and the extra pixel overlaps the next band, so rounding the offsets
    // never leaves an unpainted column.
    const int end = offset + static_cast<int>(band) + 1;
    if (horizontal)
      canvas->Rectangle(r.Left + offset, r.Top, std::min(r.Left + end, r.Right), r.Bottom);
    else
      canvas->Rectangle(r.Left, r.Top + offset, r.Right, std::min(r.Top + end, r.Bottom));
  }
}

// Moves all four sides inward: by 2, (0,0,100,50) becomes (2,2,98,48).
void ShrinkRect(TRect& r, int by) { InflateRect(r, -by, -by); }

// Drops every CR and LF, so text set through SetHTMLText ends up as a single line in the list.
AnsiString WithoutLineEnds(const AnsiString& text) {
  AnsiString out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

TROVUveza::TROVUveza(TComponent* owner)
    : TGraphicControl(owner),
      pictureCache_(std::make_unique<THTMLPictureCache>()),
      htmlText_(std::make_unique<TStringList>()) {
  // Every change to the list, whether from SetHTMLText or from the mark and highlight calls, goes
  // through HTMLChanged.
  htmlText_->OnChange = [this](TObject*) { HTMLChanged(); };
  imageLink_.OnChange = [this](TObject*) { ImageListChanged(); };
  SetCaption("");
  SetBevelWidth(1);
}

TROVUveza::~TROVUveza() { pictureCache_->ClearPictures(); }

// ---- Text ----

void TROVUveza::SetHTMLText(const TStrings* text) {
  // A null list keeps the current text but still repaints.
  if (text) htmlText_->SetText(WithoutLineEnds(text->Text()));
  UpdateDisplText();
}

// The shown text with its hidden parts removed by HTMLStripHidden.
AnsiString TROVUveza::GetText() const { return HTMLStripHidden(GetDisplText()); }

void TROVUveza::HilightText(const AnsiString& text, bool caseSensitive) {
  // The whole text is rewritten through SetText, so the OnChange handler clears the picture cache
  // and repaints. The mark calls below do the same with the tag name "e".
  htmlText_->SetText(HiLight(htmlText_->Text(), text, "hi", caseSensitive));
}

void TROVUveza::UnHilightText() { htmlText_->SetText(UnHiLight(htmlText_->Text(), "hi")); }

void TROVUveza::MarkText(const AnsiString& text, bool caseSensitive) {
  htmlText_->SetText(HiLight(htmlText_->Text(), text, "e", caseSensitive));
}

void TROVUveza::UnMarkText() { htmlText_->SetText(UnHiLight(htmlText_->Text(), "e")); }

AnsiString TROVUveza::GetDisplText() const {
  AnsiString text;
  // Lines are joined with no separator between them.
  for (int i = 0; i < htmlText_->Count(); ++i) text += htmlText_->Get(i);
  return text;
}

void TROVUveza::UpdateDisplText() { Invalidate(); }

void TROVUveza::HTMLChanged() {
  // Pictures loaded for the old text's sources are freed; the next paint loads the ones the new
  // text needs.
  pictureCache_->ClearPictures();
  Invalidate();
}

void TROVUveza::ImageListChanged() { Invalidate(); }

void TROVUveza::Loaded() {
  TGraphicControl::Loaded();
  SetCaption("");
}

void TROVUveza::Notification(TComponent* component, TOperation operation) {
  // The stored pointers are cleared before the image list or container is freed, so painting never
  // uses a freed component.
  if (operation == opRemove) {
    if (component == images_) images_ = nullptr;
    if (component == pictureContainer_) pictureContainer_ = nullptr;
  }
  TGraphicControl::Notification(component, operation);
}

// ---- Setters ----

void TROVUveza::SetAutoSizing(bool on) {
  autoSizing_ = on;
  if (on) {
    // Painting grows the label from here to its text.
    if (Align() == alLeft || Align() == alRight) SetWidth(kAutoSizeMargin);
    if (Align() == alTop || Align() == alBottom) SetHeight(kAutoSizeMargin);
  }
  Invalidate();
}

void TROVUveza::SetAutoSizeType(Rovuveza::TAutoSizeType type) {
  autoSizeType_ = type;
  // Applies the current auto-sizing again, so the new type takes effect with the present
  // alignment.
  SetAutoSizing(autoSizing_);
}

// ROVUVEZA_SETTER always repaints. ROVUVEZA_SETTER_ON_CHANGE skips both the store and the repaint
// when the value is unchanged.
#define ROVUVEZA_SETTER(Name, Type, field) \
  void TROVUveza::Set##Name(Type value) {  \
    field = value;                         \
    Invalidate();                          \
  }
#define ROVUVEZA_SETTER_ON_CHANGE(Name, Type, field) \
  void TROVUveza::Set##Name(Type value) {            \
    if (field == value) return;                      \
    field = value;                                   \
    Invalidate();                                    \
  }
ROVUVEZA_SETTER(BevelInner, TBevelCut, bevelInner_)
ROVUVEZA_SETTER(BevelOuter, TBevelCut, bevelOuter_)
ROVUVEZA_SETTER(BevelWidth, int, bevelWidth_)
ROVUVEZA_SETTER(BorderWidth, int, borderWidth_)
ROVUVEZA_SETTER(BorderStyle, TFormBorderStyle, borderStyle_)
ROVUVEZA_SETTER(ColorTo, TColor, colorTo_)
ROVUVEZA_SETTER(GradientType, Rovuveza::TGradientType, gradientType_)
ROVUVEZA_SETTER(LineWidth, int, lineWidth_)
ROVUVEZA_SETTER(Hover, bool, hover_)
ROVUVEZA_SETTER(HoverColor, TColor, hoverColor_)
ROVUVEZA_SETTER(HoverFontColor, TColor, hoverFontColor_)
ROVUVEZA_SETTER(ShadowColor, TColor, shadowColor_)
ROVUVEZA_SETTER(ShadowOffset, int, shadowOffset_)
ROVUVEZA_SETTER(Transparent, bool, transparent_)
ROVUVEZA_SETTER_ON_CHANGE(Ellipsis, bool, ellipsis_)
ROVUVEZA_SETTER_ON_CHANGE(URLColor, TColor, urlColor_)
ROVUVEZA_SETTER_ON_CHANGE(VAlignment, Rovuveza::TVAlignment, vAlignment_)
#undef ROVUVEZA_SETTER
#undef ROVUVEZA_SETTER_ON_CHANGE

void TROVUveza::SetImages(TImageList* images) {
  // The label leaves the old list's free and change notifications before it switches, so a list it
  // no longer uses cannot reach it.
  if (images_) {
    images_->RemoveFreeNotification(this);
    images_->UnRegisterChanges(&imageLink_);
  }
  images_ = images;
  if (images_) {
    // FreeNotification makes the list's destruction arrive as Notification with opRemove, which
    // clears images_.
    images_->FreeNotification(this);
    images_->RegisterChanges(&imageLink_);
  }
  Invalidate();
}

void TROVUveza::SetPictureContainer(TPictureContainer* container) {
  if (pictureContainer_) pictureContainer_->RemoveFreeNotification(this);
  pictureContainer_ = container;
  if (pictureContainer_) pictureContainer_->FreeNotification(this);
  Invalidate();
}

void TROVUveza::BeginUpdate() { ++updateCount_; }

void TROVUveza::EndUpdate() {
  // An unmatched EndUpdate is ignored. Only the outermost EndUpdate repaints: after Begin, Begin,
  // End the count is 1 and nothing repaints, and the next End brings it to 0 and invalidates.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) Invalidate();
}

std::uint32_t TROVUveza::GetVersionNr() const { return (1u << 24) | (7u << 16) | (1u << 8) | 1u; }

AnsiString TROVUveza::GetVersion() const {
  const std::uint32_t nr = GetVersionNr();
  return IntToStr(nr >> 24) + "." + IntToStr((nr >> 16) & 0xFF) + "." + IntToStr((nr >> 8) & 0xFF) + "." +
         IntToStr(nr & 0xFF);
}

// ---- Painting ----

bool TROVUveza::GrowsHorizontally() const {
  // True only while auto-sizing, with alignment none, left or right, and a horizontal or both-ways
  // type. A top- or bottom-aligned label keeps the width its alignment gives it.
  return autoSizing_ && (Align() == alNone || Align() == alLeft || Align() == alRight) &&
         (autoSizeType_ == asHorizontal || autoSizeType_ == asBoth);
}

bool TROVUveza::GrowsVertically() const {
  return autoSizing_ && (Align() == alNone || Align() == alTop || Align() == alBottom) &&
         (autoSizeType_ == asVertical || autoSizeType_ == asBoth);
}

void TROVUveza::PaintBackground(TRect r) {
  TCanvas* canvas = Canvas();
  // One band per 4 pixels of width: a label 200 pixels wide gets 50 bands. The line gradients use
  // the same count.
  const int steps = (r.Right - r.Left) / 4;
  const bool fullGradient = gradientType_ == gtFullHorizontal || gradientType_ == gtFullVertical;
  if (!transparent_) {
    // A full gradient needs a colorTo_ other than clNone; otherwise the label is filled with
    // Color(). A transparent label gets no fill.
    if (colorTo_ != clNone && fullGradient) {
      GradientFill(canvas, Color(), colorTo_, gradientType_ == gtFullHorizontal, r, steps);
    } else {
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Pen()->SetColor(Color());
      canvas->Brush()->SetColor(Color());
      canvas->Rectangle(r);
    }
  }
  if (fullGradient) return;
  // The line gradients: a 2-pixel band, drawn even over a transparent label.
  if (gradientType_ == gtBottomLine) r.Top = r.Bottom - 2;
  if (gradientType_ == gtCenterLine) {
    // With Top 0 and Bottom 21 the band runs from 10 to 12.
    r.Top += (r.Bottom - r.Top) / 2;
    r.Bottom = r.Top + 2;
  }
  if (gradientType_ == gtTopLine) r.Bottom = r.Top + 2;
  // Line gradients always run left to right; a colorTo_ of clNone ends them in white through
  // GradientRGB.
  GradientFill(canvas, Color(), colorTo_, true, r, steps);
}

void TROVUveza::PaintFrames() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  // A lowered cut uses shadow over highlight, a raised cut the reverse. bvNone draws nothing and
  // leaves r as it is.
  const auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    const bool lowered = cut == bvLowered;
    Frame3D(canvas, r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
  };
  // Outer bevel, then a band of width borderWidth_ in the label's colour, then the inner bevel,
  // each drawn with the same r in that order.
  bevel(bevelOuter_);
  Frame3D(canvas, r, Color(), Color(), borderWidth_);
  bevel(bevelInner_);
  if (borderStyle_ == bsSingle && borderWidth_ != 0) {
    // An outline only: the text area keeps the background.
    canvas->Pen()->SetWidth(borderWidth_);
    canvas->Pen()->SetColor(clBlack);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(r);
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetStyle(bsSolid);
  }
}

TRect TROVUveza::TextRect() {
  TRect r = ClientRect();
  // For example, bevelWidth_ 1 with both bevels set, borderWidth_ 2 and bsSingle: 4 for the
  // frames, 1 more for the bevels and 2 for the border, 7 per side in all. A 100 × 40 client area
  // gives (7,7,93,33).
  const int frames = (bevelOuter_ != bvNone ? bevelWidth_ : 0) + borderWidth_ + (bevelInner_ != bvNone ? bevelWidth_ : 0);
  ShrinkRect(r, frames);
  if (bevelOuter_ != bvNone || bevelInner_ != bvNone) ShrinkRect(r, bevelWidth_);
  if (borderStyle_ == bsSingle) ShrinkRect(r, borderWidth_);
  return r;
}

void TROVUveza::AlignVertically(TRect& r, const AnsiString& text, TPoint mouse) {
  if (vAlignment_ == tvaTop) return;
  TLabelMarkupResult measured;
  // A check-only layout that measures the text; as a side effect it also stores textWidth_ and
  // textHeight_.
  HTMLPaint(Canvas(), text, r, images_, mouse.X, mouse.Y, -1, hoverIndex_, shadowOffset_, true, false, false, false,
            true, hover_, 1.0, urlColor_, hoverColor_, hoverFontColor_, shadowColor_, measured);
  // Text as tall as the control or taller stays at the top. With r running from 2 to 38 and text
  // 20 high, centring moves Top to 10 and bottom alignment moves it to 18.
  if (measured.YSize >= Height()) return;
  if (vAlignment_ == tvaCenter)
    r.Top += ((r.Bottom - r.Top) - measured.YSize) / 2;
  else
    r.Top = r.Bottom - measured.YSize;
}

void TROVUveza::Paint() {
  // The background is painted even during an update; only the frames and the text wait until
  // updateCount_ returns to 0.
  SetCaption("");
  PaintBackground(ClientRect());
  Canvas()->SetFont(*Font());
  if (updateCount_ > 0) return;
  PaintFrames();

  TRect r = TextRect();
  Canvas()->Brush()->SetColor(Color());
  const AnsiString text = GetDisplText();
  // The text gets unlimited room in each direction the label grows, so it is measured at its full
  // size rather than wrapped or cut.
  if (GrowsHorizontally()) r.Right += kUnlimited;
  if (GrowsVertically()) r.Bottom += kUnlimited;
  const TPoint mouse = ScreenToClient(GetCursorPos());
  AlignVertically(r, text, mouse);

  TLabelMarkupResult drawn;
  HTMLPaint(Canvas(), text, r, images_, mouse.X, mouse.Y, -1, hoverIndex_, shadowOffset_, false, false, false, false,
            true, hover_, 1.0, urlColor_, hoverColor_, hoverFontColor_, shadowColor_, drawn);

  // textHeight_ and textWidth_ come from the HTMLPaint just above. The size changes only when it
  // differs, so the paint it triggers measures the same text and stops there. For example, text 30
  // high gives height 36, and the next paint leaves 36 alone.
  if (GrowsVertically() && textHeight_ + kAutoSizeMargin != Height()) SetHeight(textHeight_ + kAutoSizeMargin);
  if (GrowsHorizontally() && textWidth_ + kAutoSizeMargin != Width()) SetWidth(textWidth_ + kAutoSizeMargin);
}

void TROVUveza::HTMLPrint(TCanvas* canvas, const TRect& r) {
  TLabelMarkupResult printed;
  // Printing ignores the label's mouse, hover and colour settings. It uses no hover link, a shadow
  // offset of 1, blue links and a gray shadow.
  HTMLPaint(canvas, GetDisplText(), r, images_, 0, 0, -1, -1, 1, false, false, true, false, true, false, 1.0, clBlue,
            clNone, clNone, clGray, printed);
}

TSize TROVUveza::GetSize() {
  TLabelMarkupResult measured;
  // Measured in a 4096 × 4096 box from position 0,0; like every HTMLPaint call it also overwrites
  // textWidth_ and textHeight_.
  HTMLPaint(Canvas(), htmlText_->Text(), Rect(0, 0, 4096, 4096), images_, 0, 0, -1, -1, shadowOffset_, true, false,
            false, false, true, hover_, 1.0, urlColor_, hoverColor_, hoverFontColor_, shadowColor_, measured);
  return {measured.XSize, measured.YSize};
}

bool TROVUveza::HTMLPaint(TCanvas* canvas, const AnsiString& text, TRect r, TImageList* images, int x, int y,
                          int /*focusLink*/, int hoverLink, int shadowOffset, bool checkOnly, bool measureOnly,
                          bool print, bool selected, bool blinkHidden, bool hoverStyle, double scale,
                          TColor urlColor, TColor hoverColor, TColor hoverFontColor, TColor shadowColor,
                          TLabelMarkupResult& result) {
  // The label draws no focus rectangle; Ellipsis turns word wrap off.
  const bool hit = HTMLDrawEx(canvas, text, r, images, x, y, -1, hoverLink, shadowOffset, checkOnly, measureOnly, print,
                              !blinkHidden, selected, hoverStyle, !ellipsis_, scale, urlColor, hoverColor,
                              hoverFontColor, shadowColor, result.AnchorValue, result.StrippedText,
                              result.FocusAnchor, result.XSize, result.YSize, result.HyperLinks, result.MouseLink,
                              result.HoverRect, pictureCache_.get(), pictureContainer_, 0);
  // Every layout, check-only ones included, records its size here, so Paint's auto-sizing reads
  // the size from its own last call. blinkHidden and ellipsis_ reach HTMLDrawEx inverted.
  textWidth_ = result.XSize;
  textHeight_ = result.YSize;
  return hit;
}

// ---- Anchors under the mouse ----

bool TROVUveza::IsAnchor(int x, int y, AnsiString& anchor, TRect& rect) {
  // A miss returns an empty anchor and a rectangle of -1s.
  anchor.clear();
  rect = {-1, -1, -1, -1};
  const AnsiString text = GetDisplText();
  TRect r = TextRect();
  // The same text rectangle and vertical alignment as Paint, so hits match the text where it is
  // drawn.
  AlignVertically(r, text, {x, y});
  TLabelMarkupResult hit;
  hit.HoverRect = rect;
  const bool found = HTMLPaint(Canvas(), text, r, images_, x, y, -1, -1, shadowOffset_, true, false, false, false,
                               true, hover_, 1.0, urlColor_, hoverColor_, hoverFontColor_, shadowColor_, hit);
  // Updated on every call, which is how MouseMove and HintShow change the hovered link shown by
  // the next paint.
  hoverIndex_ = found ? hit.MouseLink : -1;
  rect = hit.HoverRect;
  if (found) anchor = hit.AnchorValue;
  return found;
}

void TROVUveza::RepaintRect(TRect r) {
  // The whole label is one backing image; the part asked for is in it.
  (void)r;
  Invalidate();
}

void TROVUveza::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  AnsiString anchor;
  TRect rect;
  IsAnchor(x, y, anchor, rect);
  if (!anchor.empty()) {
    // An anchor counts as entered when the cursor is still the default one, or the anchor or its
    // link index differs from the last move.
    const bool entered = Cursor() == crDefault || anchor != lastAnchor_ || hoverIndex_ != previousHoverIndex_;
    // On a different anchor or hover rectangle, the old rectangle is repainted, which drops its
    // hover highlight.
    if ((anchor != lastAnchor_ || !(rect == hoverRect_) || hoverIndex_ == -1) && hover_ && rect.Left != -1)
      RepaintRect(hoverRect_);
    if (entered) {
      if (anchorHint_) CancelHint();
      SetCursor(crHandPoint);
      if (OnAnchorEnter) OnAnchorEnter(this, anchor);
      if (hover_) RepaintRect(rect.Left == -1 ? ClientRect() : hoverRect_);
    }
    lastAnchor_ = anchor;
    previousHoverIndex_ = hoverIndex_;
    hoverRect_ = rect;
    if (hover_) RepaintRect(hoverRect_);
  } else if (Cursor() == crHandPoint) {
    SetCursor(crDefault);
    if (OnAnchorExit) OnAnchorExit(this, anchor);
    if (hover_) RepaintRect(hoverRect_.Left == -1 ? ClientRect() : hoverRect_);
    hoverRect_ = rect;
    if (hover_) RepaintRect(hoverRect_);
  }
}

void TROVUveza::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  AnsiString anchor;
  TRect rect;
  IsAnchor(x, y, anchor, rect);
  if (anchor.empty()) return;
  // An anchor containing "://" or "mailto:" anywhere is opened by the platform's service and is
  // not passed to OnAnchorClick. An anchor such as "page2" goes to OnAnchorClick.
  if (anchor.find("://") != AnsiString::npos || anchor.find("mailto:") != AnsiString::npos)
    Services().OpenUrl(anchor);
  else if (OnAnchorClick)
    OnAnchorClick(this, anchor);
}

void TROVUveza::HintShow(THintInfo& info) {
  bool onAnchor = false;
  if (anchorHint_) {
    AnsiString anchor;
    TRect rect;
    if (IsAnchor(info.CursorPos.X, info.CursorPos.Y, anchor, rect)) {
      onAnchor = true;
      if (OnAnchorHint) OnAnchorHint(this, anchor);
      const TPoint screen = ClientToScreen(info.CursorPos);
      // The hint sits 10 pixels right of and 10 above the cursor, in screen coordinates, and shows
      // the anchor itself.
      info.HintPos = {screen.X + 10, screen.Y - 10};
      info.HintStr = anchor;
    }
  }
  // Off an anchor, a full hint replaces the hint text with the mark-up when htmlHint_ is on, else
  // with the stripped text.
  if (hintShowFull_ && !onAnchor) info.HintStr = htmlHint_ ? GetDisplText() : GetText();
}

void TROVUveza::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_HINTSHOW:
      // The hint is handled here and not passed to the base class; LParam holds the THintInfo to
      // fill in.
      HintShow(*reinterpret_cast<THintInfo*>(message.LParam));
      message.Result = 0;
      return;
    case CM_MOUSEENTER:
      TGraphicControl::WndProc(message);
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      // The hover rectangle is repainted before the index is reset, so the highlight does not stay
      // after the mouse leaves.
      if (hover_ && hoverIndex_ != -1) RepaintRect(hoverRect_);
      hoverIndex_ = -1;
      TGraphicControl::WndProc(message);
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    default: TGraphicControl::WndProc(message);
  }
}
