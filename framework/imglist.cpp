/*
 * Holds equal-sized bitmaps that AddMasked cuts from wider strips, and notifies registered
 * TChangeLink objects after every add, delete, clear or resize. The list and each link point at
 * each other. RegisterChanges sets the link's back-pointer, and UnRegisterChanges clears it. The
 * list's destructor unsets every link, and a link's destructor unregisters it, so either side may
 * be destroyed first.
 */
#include "framework/imglist.h"

#include <algorithm>

// Sizes below 1 become 1, so the division in AddMasked never divides by zero.
TImageList::TImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(std::max(width, 1)), height_(std::max(height, 1)) {}

TImageList::~TImageList() {
  // Links are not owned: they are only unset, never deleted.
  for (TChangeLink* link : links_) link->images_ = nullptr;
}

TChangeLink::~TChangeLink() {
  if (images_) images_->UnRegisterChanges(this);
}

void TImageList::RegisterChanges(TChangeLink* link) {
  // A link already registered here is left alone, so it never appears twice or hears a change
  // twice.
  if (!link || link->images_ == this) return;
  if (link->images_) link->images_->UnRegisterChanges(link);
  link->images_ = this;
  links_.push_back(link);
}

void TImageList::UnRegisterChanges(TChangeLink* link) {
  const auto it = std::find(links_.begin(), links_.end(), link);
  if (it == links_.end()) return;
  links_.erase(it);
  link->images_ = nullptr;
}

// A handler may unregister or destroy links, its own too: the list is
// walked on a copy, and a link is called only while it is still registered.
void TImageList::Change() {
  const std::vector<TChangeLink*> links = links_;
  for (TChangeLink* link : links)
    if (std::find(links_.begin(), links_.end(), link) != links_.end() && link->OnChange) link->OnChange(this);
}

void TImageList::SetSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  Clear();
}

int TImageList::AddMasked(TBitmap& bitmap, TColor maskColor) {
  const int first = Count();
  // With width_ 16: a 64-wide strip gives 4 images, a 40-wide one gives 2 and drops the last 8
  // columns, and a 10-wide one gives 1.
  const int pieces = std::max(1, bitmap.Width() / width_);
  for (int i = 0; i < pieces; ++i) {
    auto image = std::make_unique<TBitmap>();
    image->SetSize(width_, height_);
    TCanvas* canvas = image->Canvas();
    canvas->Brush()->SetColor(maskColor);
    // Filling with the mask colour first makes any part the strip does not cover see-through.
    canvas->FillRect({0, 0, width_, height_});
    canvas->CopyRect({0, 0, width_, height_}, bitmap.Canvas(), Bounds(i * width_, 0, width_, height_));
    image->SetTransparentColor(maskColor);
    image->SetTransparent(true);
    images_.push_back(std::move(image));
  }
  // Links hear once per call, after all pieces are added.
  Change();
  return first;
}

void TImageList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  images_.erase(images_.begin() + index);
  Change();
}

void TImageList::Clear() {
  images_.clear();
  Change();
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index) const {
  if (!canvas || index < 0 || index >= Count()) return;
  canvas->Draw(x, y, images_[index].get());
}
