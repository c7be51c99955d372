// Gradient fills and progress painters of cells.
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/resources.h"
#include "framework/standardcontrols.h"
#include "framework/theme.h"
#include "gridutil/zgutil.h"

namespace {

// Nearest integer, halves to the even neighbour.
int RoundEven(double value) { return static_cast<int>(std::lrint(value)); }

// Pen and brush take the same colour, so each rectangle drawn after it has a border the colour of
// its fill.
void SetPenAndBrush(TCanvas* canvas, TColor color) {
  canvas->Pen()->SetColor(color);
  canvas->Brush()->SetColor(color);
}

}  // namespace

void DrawGradient(TCanvas* canvas, TColor from, TColor to, int steps, TRect r, bool horizontal) {
  canvas->Brush()->SetStyle(bsSolid);
  if (to == clNone) {
    SetPenAndBrush(canvas, ColorToRGB(from));
    canvas->Rectangle(r);
    return;
  }
  // Zero steps would divide by zero in the per-channel steps and the band width below.
  if (steps == 0) steps = 1;
  const TColor a = ColorToRGB(from), b = ColorToRGB(to);
  // Each channel's step toward `to` per band. For example, black to white in 4 steps over 100
  // pixels gives a step of 63.75 and bands of 25 pixels. The bands get channels 0, 64, 128 (127.5
  // rounds to even) and 191, so the last band stays a step short of 255.
  const double dR = double(GetRValue(b) - GetRValue(a)) / steps;
  const double dG = double(GetGValue(b) - GetGValue(a)) / steps;
  const double dB = double(GetBValue(b) - GetBValue(a)) / steps;
  const double band = double(horizontal ? r.Right - r.Left : r.Bottom - r.Top) / steps;
  const int w = RoundEven(band);
  // Bands overlap by a pixel so no gap shows; the last one stops a step
  // short of `to`.
  for (int i = 0; i < steps; ++i) {
    SetPenAndBrush(canvas, RGB(GetRValue(a) + RoundEven(i * dR), GetGValue(a) + RoundEven(i * dG),
                               GetBValue(a) + RoundEven(i * dB)));
    // The offset is rounded from i * band each time rather than summed from w, so rounding errors
    // do not pile up across the bands.
    const int offset = RoundEven(i * band);
    if (horizontal)
      canvas->Rectangle(r.Left + offset, r.Top, r.Left + offset + w + 1, r.Bottom);
    else
      canvas->Rectangle(r.Left, r.Top + offset, r.Right, r.Top + offset + w + 1);
  }
}

void Frame3D(TCanvas* canvas, TRect& r, TColor topColor, TColor bottomColor, int width) {
  canvas->Pen()->SetWidth(1);
  // Right and Bottom are exclusive edges: the lines are drawn on the last pixel row and column
  // inside r.
  --r.Bottom;
  --r.Right;
  for (; width > 0; --width) {
    canvas->Pen()->SetColor(topColor);
    canvas->Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
    canvas->Pen()->SetColor(bottomColor);
    canvas->Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left - 1, r.Bottom}});
    // Each pass draws one ring and moves the next ring a pixel in on every side.
    InflateRect(r, -1, -1);
  }
  // The exclusive edges come back, so r returns shrunk by `width` on each side.
  ++r.Bottom;
  ++r.Right;
}

// With channels 0 to 255 over first 0 and last 10, position 5 gives 25.5 * 5 = 127.5, rounded to
// 128. Position 20 gives 510, clamped to 255.
TColor GradientAt(TColor from, TColor to, int first, int last, int position) {
  if (to == clNone) return from;
  const TColor a = ColorToRGB(from), b = ColorToRGB(to);
  if (last == first) return a;  // a gradient of no length has only its start
  // The step per unit, then times the position, as DrawGradient takes its
  // bands: halves fall the same way in both. Past either end the gradient
  // runs on, each channel stopping at its limit.
  auto channel = [&](int ca, int cb) {
    return std::clamp(ca + RoundEven(double(cb - ca) / (last - first) * position), 0, 255);
  };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

void DrawProgressLin(TCanvas* canvas, TRect rect, TColor doneColor, TColor doneTextColor, TColor restColor,
                     TColor restTextColor, int position, int marginX, int marginY, int min, int max,
                     const AnsiString& format, TColor borderColor, bool raised) {
  // Kept so the outer ring at the end can be painted back in the cell's own background.
  const TColor background = canvas->Brush()->Color();
  SetPenAndBrush(canvas, doneColor);
  canvas->Font()->SetColor(doneTextColor);

  AnsiString text;
  int percent = position;
  if (format.empty()) {
    text = IntToStr(position) + "%";
  } else {
    text = Format(format, {position});
    percent = max == 0 ? 0 : RoundEven(double(position - min) * 100 / max);
  }
  percent = std::max(std::min(percent, max), min);

  TRect inner = rect;
  InflateRect(inner, -marginX, -marginY);
  // A share outside 0..100 (a range wider than 100, a position below 0)
  // fills the bar or none of it: the bar never reaches beyond its cell.
  TRect done = inner;
  done.Right = inner.Left + RoundEven(double(inner.Right - inner.Left) * std::clamp(percent, 0, 100) / 100);

  // The text's point is worked out once for the whole inner rectangle, not for either part.
  const int x = inner.Left + (inner.Width() - canvas->TextWidth(text)) / 2;
  const int y = inner.Top + (inner.Height() - (raised ? -1 : 1) * canvas->TextHeight(text)) / 2;
  // The same text at the same point is drawn twice, clipped first to the done part and then to the
  // rest. Each part is drawn with its own brush and font colour.
  canvas->TextRect(done, x, y, text);
  SetPenAndBrush(canvas, restColor);
  canvas->Font()->SetColor(restTextColor);
  canvas->TextRect(Rect(done.Right, inner.Top, inner.Right, inner.Bottom), x, y, text);

  // The border lies one pixel outside the bar. The ring a pixel further out is framed in the saved
  // background colour.
  InflateRect(inner, 1, 1);
  if (borderColor != clNone) {
    canvas->Brush()->SetColor(borderColor);
    canvas->FrameRect(inner);
  }
  InflateRect(inner, 1, 1);
  canvas->Brush()->SetColor(background);
  canvas->FrameRect(inner);
}

void DrawRangeIndicator(TCanvas* canvas, TRect rect, int value, int range, bool showValue, TColor negativeColor,
                        TColor positiveColor) {
  TRect r = rect;
  InflateRect(r, -2, -2);
  // Half the inner width is the longest bar either way from the middle.
  const int half = (r.Right - r.Left) / 2;
  if (range <= 0) {
    value = 0;  // no range: an empty bar
  } else {
    value = std::max(-range, std::min(value, range));
  }
  // With an inner width of 100 (half 50), value 30 over range 60 gives a bar of 25 pixels right of
  // the middle. Value -90 is first limited to -60 and gives 50 pixels to the left.
  const int length = range <= 0 ? 0 : RoundEven(double(value) * half / range);
  if (length != 0) {
    SetPenAndBrush(canvas, value >= 0 ? positiveColor : negativeColor);
    const int middle = r.Left + half;
    canvas->Rectangle(std::min(middle, middle + length), r.Top, std::max(middle, middle + length), r.Bottom);
  }
  if (showValue) {
    canvas->Brush()->SetStyle(bsClear);
    // The number shown is the limited value, or 0 when the range is not positive, not the value
    // passed in.
    canvas->DrawText(IntToStr(value), r, DT_CENTER | DT_SINGLELINE);
  }
}

void DrawProgressPie(TCanvas* canvas, TRect rect, TColor color, int position, bool outside) {
  constexpr TColor kOutline = 0x808080;
  canvas->Pen()->SetColor(kOutline);
  canvas->Pen()->SetWidth(1);
  canvas->Ellipse(rect);
  const int cx = rect.Left + (rect.Right - rect.Left) / 2;
  const int cy = rect.Top + (rect.Bottom - rect.Top) / 2;
  // The radius to twelve o'clock is one edge of the slice.
  canvas->MoveTo(cx, rect.Top);
  canvas->LineTo(cx, cy);
  // Sine for x and minus cosine for y turn the angle clockwise from the top, as y grows downward.
  // Position 25 gives a radius to the right edge at mid height, a quarter slice.
  const double angle = position / 100.0 * 2 * M_PI;
  canvas->MoveTo(cx, cy);
  canvas->LineTo(cx + RoundEven(std::sin(angle) * (rect.Right - rect.Left + 1) * 0.5),
                 cy - RoundEven(std::cos(angle) * (rect.Bottom - rect.Top + 1) * 0.5));
  canvas->Brush()->SetColor(color);
  // The fill starts just right of the twelve o'clock radius and spreads up to pixels of the
  // outline colour. Inside the pie that area is the slice between the two radii.
  canvas->FloodFill(cx + 2, outside ? rect.Top - 2 : rect.Top + 2, kOutline, fsBorder);
}

void DrawComboButton(TCanvas* canvas, TWinControl* window, TRect rect, bool themed) {
  // A 16-pixel-wide button inset a pixel at the top and bottom, then moved 2 pixels in from the
  // right edge.
  TRect button = Rect(rect.Right - 16, rect.Top + 1, rect.Right, rect.Bottom - 1);
  OffsetRect(button, -2, 0);
  // When the themed part cannot be drawn, the classic flat button is drawn instead.
  if (themed && DrawThemePart(window, kThemeComboBox, *canvas, CP_DROPDOWNBUTTON, CBXS_NORMAL, button)) return;
  DrawFrameControl(canvas, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT);
}

void DrawBitmapTransp(TCanvas* canvas, TBitmap* bitmap, TColor backgroundColor, TRect rect) {
  const int width = bitmap->Width(), height = bitmap->Height();
  TBitmap copy;
  copy.SetSize(width, height);
  TCanvas* target = copy.Canvas();
  target->Brush()->SetColor(backgroundColor);
  target->FillRect(Rect(0, 0, width, height));
  TCanvas* source = bitmap->Canvas();
  // The top-left pixel decides which colour counts as transparent; every pixel of that colour
  // shows the background.
  const TColor transparent = source->Pixels(0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (const TColor pixel = source->Pixels(x, y); pixel != transparent) target->SetPixel(x, y, pixel);
  // Only the bitmap's own size is copied; the rest of rect is left as it was.
  canvas->CopyRect(Rect(rect.Left, rect.Top, rect.Left + width, rect.Top + height), target, Rect(0, 0, width, height));
}

void DrawBitmapResourceTransp(TCanvas* canvas, TColor backgroundColor, TRect rect, const AnsiString& resourceName) {
  TBitmap bitmap;
  LoadBitmapResource(bitmap, resourceName);
  DrawBitmapTransp(canvas, &bitmap, backgroundColor, rect);
}

namespace {

// The top-left client position of character `index` in a single-line edit.
TPoint PosFromChar(QLineEdit* edit, int index) {
  // This moves the edit's cursor as a side effect, which is why it is only used on the hidden
  // measuring edit.
  edit->setCursorPosition(index);
  const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  return Point(cursor.left(), cursor.top());
}

}  // namespace

void DrawErrorLines(TWinControl* control, TCanvas* canvas, const AnsiString& text, TRect rect, int lineOffset,
                    int firstChar, int charCount) {
  // Character positions are those of an edit of the cell's size and font.
  TEdit measure(nullptr);
  measure.SetVisible(false);
  measure.SetParent(control);
  measure.SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  measure.SetText(text);
  auto* edit = static_cast<QLineEdit*>(measure.Widget());
  // The length as the edit holds the text, in UTF-16 units, which is also what firstChar and
  // charCount count.
  const int length = static_cast<int>(edit->text().size());

  TPoint start = PosFromChar(edit, std::min(firstChar, length));
  // A start at or past the end of the text lies 4 pixels right of the last character.
  if (length <= firstChar) start.X += 4;
  TPoint end;
  if (length > firstChar + charCount) {
    end = PosFromChar(edit, firstChar + charCount - 1);
  } else {
    // When the marked run reaches the end of the text, it ends 4 pixels past the last character,
    // on the start's line.
    end = PosFromChar(edit, std::max(length - 1, 0));
    end.X += 4;
    end.Y = start.Y;
  }

  canvas->Pen()->SetColor(clRed);
  canvas->Pen()->SetWidth(2);
  int x = rect.Left + start.X;
  // The zigzag begins 3 pixels down and then moves 3 pixels right per segment, alternating between
  // the line's top and 3 pixels lower. With start 10 and end 16 it ends at x 19.
  canvas->MoveTo(x, rect.Top + start.Y + lineOffset + 3);
  bool up = true;
  do {  // at least one segment, and one past the end
    x += 3;
    canvas->LineTo(x, rect.Top + end.Y + lineOffset + (up ? 0 : 3));
    up = !up;
  } while (x <= rect.Left + end.X);
}
