#include <gtest/gtest.h>

#include <memory>

#include "framework/imglist.h"

namespace {

// A strip of two 4 x 4 images on a fuchsia mask: red square, then a blue
// dot in the middle.
void PaintStrip(TBitmap& strip) {
  strip.SetSize(8, 4);
  TCanvas* c = strip.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect({0, 0, 8, 4});
  c->Brush()->SetColor(clRed);
  c->FillRect({0, 0, 4, 4});
  c->SetPixel(5, 1, clBlue);
}

TEST(ImageList, CutsAStripAndDrawsByIndexOverTheBackground) {
  TImageList list(nullptr, 4, 4);
  TBitmap strip;
  PaintStrip(strip);
  EXPECT_EQ(list.AddMasked(strip, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 2);

  TBitmap target;
  target.SetSize(20, 10);
  TCanvas* c = target.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect({0, 0, 20, 10});
  list.Draw(c, 0, 0, 0);
  list.Draw(c, 10, 0, 1);
  list.Draw(c, 10, 5, 7);   // outside the list: nothing
  list.Draw(c, 10, 5, -1);
  EXPECT_EQ(c->Pixels(3, 3), clRed);
  EXPECT_EQ(c->Pixels(11, 1), clBlue);
  EXPECT_EQ(c->Pixels(10, 0), clWhite);  // the mask colour is see-through
  EXPECT_EQ(c->Pixels(12, 7), clWhite);

  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
  list.SetSize(16, 16);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace

namespace {

TEST(ImageList, ChangeLinksHearEveryChangeUntilEitherSideGoes) {
  TBitmap strip;
  PaintStrip(strip);
  auto list = std::make_unique<TImageList>(nullptr, 4, 4);
  TChangeLink link;
  int changes = 0;
  link.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, list.get());
    ++changes;
  };
  list->RegisterChanges(&link);
  EXPECT_EQ(link.Images(), list.get());
  list->AddMasked(strip, clFuchsia);
  list->Delete(1);
  list->Delete(5);  // nothing to delete: no change
  list->Clear();
  list->SetSize(8, 8);
  EXPECT_EQ(changes, 4);

  // A link taken to another list leaves the first.
  TImageList other(nullptr, 4, 4);
  other.RegisterChanges(&link);
  list->Clear();
  EXPECT_EQ(changes, 4);
  other.RegisterChanges(&link);
  other.UnRegisterChanges(&link);
  EXPECT_EQ(link.Images(), nullptr);

  // A handler that destroys a later link: that one is not called.
  auto later = std::make_unique<TChangeLink>();
  bool laterCalled = false;
  later->OnChange = [&](TObject*) { laterCalled = true; };
  TChangeLink first;
  first.OnChange = [&](TObject*) { later.reset(); };
  list->RegisterChanges(&first);
  list->RegisterChanges(later.get());
  list->Clear();
  EXPECT_FALSE(laterCalled);

  // The list goes first: the link is left unset and goes safely.
  list->RegisterChanges(&link);
  list.reset();
  EXPECT_EQ(link.Images(), nullptr);
  EXPECT_EQ(first.Images(), nullptr);
}

}  // namespace
