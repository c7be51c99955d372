#include "app/programpictures.h"

#include "framework/extracontrols.h"
#include "framework/resources.h"

namespace programpictures {

namespace {

constexpr const char* kInterfaceModule = "FLASHWRIGHT_INTERFACE";
constexpr const char* kProgramIcon = "FLASHWRIGHT_ICON";
// The ground that is not drawn: the bitmap's bottom-left pixel.
constexpr TColor kGround = clFuchsia;

void Fill(TCanvas& canvas, TColor colour, const TRect& r) {
  canvas.Brush()->SetColor(colour);
  canvas.Pen()->SetColor(clBlack);
  canvas.Rectangle(r);
}

// An interface module: its case with a label, a lit LED and the terminals
// of its bus, the plug of its serial or USB link at the left.
void PaintInterfaceModule(TCanvas& canvas, int width, int height) {
  canvas.Brush()->SetColor(kGround);
  canvas.FillRect({0, 0, width, height});
  Fill(canvas, clSilver, {0, 27, 8, 37});
  canvas.Brush()->SetColor(clGray);
  canvas.Pen()->SetColor(clBlack);
  canvas.RoundRect(7, 14, 58, 50, 8, 8);
  Fill(canvas, clSilver, {13, 20, 40, 31});
  canvas.Brush()->SetColor(clLime);
  canvas.Ellipse(45, 20, 52, 27);
  for (int terminal = 0; terminal < 5; ++terminal) {
    Fill(canvas, clYellow, {13 + terminal * 8, 38, 18 + terminal * 8, 44});
  }
}

// A chip with the arrow of a download above it.
void PaintProgramIcon(TCanvas& canvas, int width, int height) {
  canvas.Brush()->SetColor(kGround);
  canvas.FillRect({0, 0, width, height});
  for (int pin = 0; pin < 4; ++pin) {
    Fill(canvas, clSilver, {5, 16 + pin * 4, 27, 18 + pin * 4});
  }
  Fill(canvas, clBlack, {9, 14, 23, 31});
  canvas.Brush()->SetColor(clLime);
  canvas.Pen()->SetColor(clGreen);
  canvas.Polygon({{13, 0}, {19, 0}, {19, 5}, {24, 5}, {16, 12}, {8, 5}, {13, 5}});
}

void Register() {
  static const bool registered = [] {
    RegisterBitmapResource(kInterfaceModule, 64, 64, PaintInterfaceModule);
    RegisterBitmapResource(kProgramIcon, 32, 32, PaintProgramIcon);
    return true;
  }();
  (void)registered;
}

void Load(TBitmap& picture, const char* name) {
  Register();
  LoadBitmapResource(picture, name);
  picture.SetTransparent(true);
}

void Show(TImage* image, const char* name) {
  TBitmap picture;
  Load(picture, name);
  image->Picture()->SetGraphic(&picture);
  image->SetCenter(true);
}

}  // namespace

void ShowInterfaceModule(TImage* image) { Show(image, kInterfaceModule); }

void ShowProgramIcon(TImage* image) { Show(image, kProgramIcon); }

void UseProgramIconForWindows() {
  TBitmap picture;
  Load(picture, kProgramIcon);
  SetProgramIcon(picture);
}

}  // namespace programpictures
