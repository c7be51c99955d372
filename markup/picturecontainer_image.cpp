// THTMLImage: a control that shows one picture at a chosen position.
#include "markup/picturecontainer.h"

#include <algorithm>

#include "framework/canvas.h"

THTMLImage::THTMLImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<THTMLPicture>()) {
  // Any change to the picture repaints the control. The download events below are passed on with
  // the control, not the picture, as Sender.
  picture_->OnChange = [this](TObject*) { Invalidate(); };
  picture_->OnDownLoadProgress = [this](TObject*, std::uint32_t size, std::uint32_t total) {
    if (OnDownLoadProgress) OnDownLoadProgress(this, size, total);
  };
  picture_->OnDownLoadCancel = [this](TObject*, bool& cancel) {
    if (OnDownLoadCancel) OnDownLoadCancel(this, cancel);
  };
  picture_->OnDownLoadComplete = [this](TObject*) {
    if (OnDownLoadComplete) OnDownLoadComplete(this);
  };
  picture_->OnDownLoadError = [this](TObject*, const AnsiString& err) {
    if (OnDownLoadError) OnDownLoadError(this, err);
  };
  // Keeps the position and starts at 100 × 100.
  SetBounds(Left(), Top(), 100, 100);
}

THTMLImage::~THTMLImage() = default;

void THTMLImage::Loaded() {
  TGraphicControl::Loaded();
  // Once streaming is done, the picture's pixels per inch are taken from the canvas's device, and
  // its Width and Height are measured in those pixels.
  picture_->SetPixelsPerInch(Canvas()->DeviceCaps(LOGPIXELSX), Canvas()->DeviceCaps(LOGPIXELSY));
}

void THTMLImage::SetHTMLPicture(const THTMLPicture* picture) {
  picture_->Assign(picture);
  Invalidate();
}

void THTMLImage::SetPicturePosition(TPicturePosition position) {
  if (position_ == position) return;
  position_ = position;
  Invalidate();
}

void THTMLImage::DrawPictureAt(int x, int y) {
  // The rectangle is exactly the picture's own size, so Draw shows it unscaled even when the
  // picture's Stretch is on.
  picture_->Draw(Canvas(), Bounds(x, y, picture_->Width(), picture_->Height()));
}

void THTMLImage::Paint() {
  TGraphicControl::Paint();
  if (picture_->GetEmpty()) return;
  const int w = picture_->Width();
  const int h = picture_->Height();
  // Clamped to zero, so a picture larger than the control is anchored at the left or top edge and
  // clipped on the far side. With the control 100 wide and the picture 60 wide, freeX is 40 and
  // bpCenter draws at x = 20. With the picture 150 wide, freeX is 0.
  const int freeX = std::max(0, Width() - w);
  const int freeY = std::max(0, Height() - h);
  switch (position_) {
    case bpTopLeft: DrawPictureAt(0, 0); break;
    case bpTopRight: DrawPictureAt(freeX, 0); break;
    case bpBottomLeft: DrawPictureAt(0, freeY); break;
    case bpBottomRight: DrawPictureAt(freeX, freeY); break;
    case bpCenter: DrawPictureAt(freeX / 2, freeY / 2); break;
    case bpTiled:
      picture_->DrawTiled(Canvas(), Rect(0, 0, Width(), Height()));
      break;
    case bpStretched:
      // Scaled whatever the picture's own Stretch flag says.
      Canvas()->StretchDraw(Rect(0, 0, Width(), Height()), picture_.get());
      break;
  }
}
