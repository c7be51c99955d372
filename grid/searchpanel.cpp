/*
 * Builds the search bar's children in the constructor at fixed places, loading their glyphs from
 * resources. Each click goes to its own private handler, which passes it to the event of the same
 * name when one is set. Typing enables or disables the three search buttons before reporting the
 * change. Paint lays a gradient from Color to ColorTo over the panel.
 */
#include "grid/searchpanel.h"

#include "framework/resources.h"
#include "grid/gridresources.h"
#include "grid/vazeri_button.h"
#include "gridutil/zgutil.h"

namespace {

// The panel's glyphs are resources of the grid library itself; a program
// that links the grid statically registers them on their first use.
void SetGlyph(TDurUzavButton* button, void (TDurUzavButton::*set)(const TBitmap&), const char* name) {
  // A function-local static is initialised once, so registration runs before the first glyph loads
  // and never again.
  static const bool registered = (RegisterGridResources(), true);
  (void)registered;
  TBitmap bitmap;
  LoadBitmapResource(bitmap, name);
  (button->*set)(bitmap);
}

// A search button: glyph and disabled glyph, disabled until there is text.
TDurUzavButton* SearchButton(TSearchPanel* panel, int left, const char* glyph, const char* disabledGlyph) {
  auto* button = new TDurUzavButton(panel);
  button->SetParent(panel);
  // 90 pixels wide at the top; the constructor places the three buttons at 140, 235 and 330,
  // leaving 5 pixels between them.
  button->SetBounds(left, 5, 90, 23);
  SetGlyph(button, &TDurUzavButton::SetGlyph, glyph);
  SetGlyph(button, &TDurUzavButton::SetGlyphDisabled, disabledGlyph);
  // Stays disabled until EditChange sees text.
  button->SetEnabled(false);
  return button;
}

}  // namespace

TSearchPanel::TSearchPanel(TComponent* owner)
    : TPanel(owner),
      edit_(new TEdit(this)),
      close_(new TDurUzavButton(this)),
      forward_(SearchButton(this, 140, "ZGARDOWN", "ZGARDOWND")),
      backward_(SearchButton(this, 235, "ZGARUP", "ZGARUPD")),
      highlight_(SearchButton(this, 330, "ZGHI", "ZGHID")),
      matchCase_(new TCheckBox(this)) {
  SetBevelOuter(bvNone);
  close_->SetParent(this);
  close_->SetBounds(5, 7, 14, 14);
  // Normal, hot and pressed glyphs; the close button shows no caption.
  SetGlyph(close_, &TDurUzavButton::SetGlyph, "ZGCLOSE");
  SetGlyph(close_, &TDurUzavButton::SetGlyphHot, "ZGCLOSEH");
  SetGlyph(close_, &TDurUzavButton::SetGlyphDown, "ZGCLOSED");
  close_->SetShowCaption(false);
  close_->OnClick = [this](TObject*) { ExitClick(); };
  edit_->SetParent(this);
  edit_->SetBounds(25, 6, 110, edit_->Height());
  edit_->OnChange = [this](TObject*) { EditChange(); };
  forward_->OnClick = [this](TObject*) { ForwardClick(); };
  backward_->OnClick = [this](TObject*) { BackwardClick(); };
  // The check style keeps the highlight button down until it is clicked again.
  highlight_->SetStyle(tasCheck);
  highlight_->Font()->SetStyle(0);
  highlight_->OnClick = [this](TObject*) { HighlightClick(); };
  matchCase_->SetParent(this);
  matchCase_->SetLeft(425);
  matchCase_->SetTop(8);
}

void TSearchPanel::SetColorTo(TColor value) {
  colorTo_ = value;
  Invalidate();
}

void TSearchPanel::ForwardClick() {
  if (OnForwardClick) OnForwardClick(this);
}

void TSearchPanel::BackwardClick() {
  if (OnBackwardClick) OnBackwardClick(this);
}

void TSearchPanel::HighlightClick() {
  if (OnHighlightClick) OnHighlightClick(this);
}

void TSearchPanel::ExitClick() {
  if (OnExitClick) OnExitClick(this);
}

void TSearchPanel::EditChange() {
  const bool any = !edit_->Text().empty();
  // Emptying the box disables all three again.
  for (TDurUzavButton* button : {forward_, backward_, highlight_}) button->SetEnabled(any);
  if (OnEditChange) OnEditChange(this);
}

void TSearchPanel::Paint() {
  TPanel::Paint();
  // Drawn after TPanel's own painting, in 32 bands, so the gradient covers the plain background.
  DrawGradient(Canvas(), Color(), colorTo_, 32, ClientRect(), false);
}
