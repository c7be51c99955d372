/*
 * Tests the canvas layer against exact expectations: pixels for lines, rectangles, colours, XOR
 * drawing, clipping, edges and shapes, plus text measuring, wrapping, alignment, tab expansion and
 * end ellipsis. It also covers the backing images of owner-drawn controls, pictures loaded by
 * content, font scaling with device resolution, and PDF output. Most tests take a fresh Paper,
 * draw through the canvas's pen, brush and font, then read pixels back with Pixels or the bitmap's
 * QImage. The ellipsis tests compare two recording canvases image for image. The PDF test reads
 * word boxes back through the pdftotext tool and skips when that tool is absent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <climits>
#include <random>

#include "framework/canvas.h"
#include "framework/controls.h"
#include "framework/testing/harness.h"
#include "tests/support/recordingcanvas.h"

namespace {

// A white 40 x 30 bitmap to draw on.
struct Paper {
  // The bitmap is sized before its canvas is taken and filled, so every pixel starts white.
  // InkInRow and InkCount depend on this, because they treat any non-white pixel as ink.
  Paper() {
    bitmap.SetSize(40, 30);
    c = bitmap.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect({0, 0, 40, 30});
  }
  TBitmap bitmap;
  TCanvas* c;
  // The columns of row y that are not white.
  std::vector<int> InkInRow(int y) const {
    // The scan is fixed to the 40 columns given to SetSize; if the paper's size changes, these
    // bounds must change with it.
    std::vector<int> xs;
    for (int x = 0; x < 40; ++x)
      if (c->Pixels(x, y) != clWhite) xs.push_back(x);
    return xs;
  }
  // Sums rows 0 to 29, so it counts every non-white pixel on the paper; anything drawn in white
  // counts as nothing.
  int InkCount() const {
    int n = 0;
    for (int y = 0; y < 30; ++y) n += static_cast<int>(InkInRow(y).size());
    return n;
  }
};

TEST(Canvas, LineLeavesOutItsEndPoint) {
  // Each case lists the expected ink count and the last pixel drawn. For example, 3,5 to 10,5 inks
  // x 3 to 9, which is seven pixels: 9,5 is black and 10,5 stays white. The last pixel is only
  // checked when pixels is non-zero, so the zero-length case's -1,-1 is never read.
  struct Case { TPoint from, to; int pixels; TPoint last; };
  const Case cases[] = {
      {{3, 5}, {10, 5}, 7, {9, 5}},    // horizontal: L..R-1
      {{10, 5}, {3, 5}, 7, {4, 5}},    // right to left
      {{6, 2}, {6, 9}, 7, {6, 8}},     // vertical
      {{2, 2}, {8, 8}, 6, {7, 7}},     // diagonal
      {{4, 4}, {4, 4}, 0, {-1, -1}},   // zero length draws nothing
  };
  for (const Case& k : cases) {
    // A new Paper for each case, so ink from one case does not add to the next case's count.
    Paper p;
    p.c->Pen()->SetColor(clBlack);
    p.c->MoveTo(k.from.X, k.from.Y);
    p.c->LineTo(k.to.X, k.to.Y);
    EXPECT_EQ(p.InkCount(), k.pixels) << k.from.X << "," << k.from.Y << " -> " << k.to.X << "," << k.to.Y;
    if (k.pixels) {
      EXPECT_EQ(p.c->Pixels(k.last.X, k.last.Y), clBlack);
      EXPECT_EQ(p.c->Pixels(k.to.X, k.to.Y), clWhite);
    }
    // The pen ends at the target point even though that pixel is not drawn, and this holds for the
    // zero-length case too.
    EXPECT_EQ(p.c->PenPos(), k.to);
  }
}

TEST(Canvas, RectanglesExcludeRightAndBottom) {
  Paper p;
  p.c->Pen()->SetColor(clBlack);
  p.c->Brush()->SetColor(clRed);
  // The frame covers x 2 to 11 and y 3 to 8, so its top row holds ten columns; the red brush fills
  // inside the black outline.
  p.c->Rectangle(2, 3, 12, 9);
  EXPECT_EQ(p.InkInRow(3), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(p.c->Pixels(11, 8), clBlack);   // bottom-right corner of the frame
  EXPECT_EQ(p.c->Pixels(12, 8), clWhite);
  EXPECT_EQ(p.c->Pixels(11, 9), clWhite);
  EXPECT_EQ(p.c->Pixels(5, 5), clRed);      // filled inside

  Paper q;
  q.c->Brush()->SetColor(clBlue);
  q.c->FillRect({5, 5, 8, 7});
  // {5, 5, 8, 7} covers x 5 to 7 and y 5 to 6, which is 3 by 2, so 6 pixels.
  EXPECT_EQ(q.InkCount(), 6);
  q.c->Brush()->SetColor(clLime);
  // FrameRect draws its border with the brush colour, not the pen. Row 20 gets x 20 to 23, and the
  // inside, such as 21,21, stays white.
  q.c->FrameRect({20, 20, 24, 23});
  EXPECT_EQ(q.InkInRow(20), (std::vector<int>{20, 21, 22, 23}));
  EXPECT_EQ(q.c->Pixels(21, 21), clWhite);
}

TEST(Canvas, ColoursAreBlueGreenRed) {
  Paper p;
  // A TColor holds red in its low byte, so 0x0000FF must come out as full red in the QImage.
  p.c->Brush()->SetColor(static_cast<TColor>(0x0000FF));
  p.c->FillRect({0, 0, 4, 4});
  EXPECT_EQ(p.bitmap.Image().pixel(1, 1), qRgb(255, 0, 0));
  // ColorToRGB turns a system colour such as clBtnFace into a plain colour value and returns clRed
  // unchanged.
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4);
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  p.c->Brush()->SetColor(clBtnFace);
  p.c->FillRect({0, 0, 4, 4});
  // A fill with a system colour stores the resolved value, so Pixels returns ColorToRGB's result,
  // not the symbolic colour.
  EXPECT_EQ(p.c->Pixels(0, 0), 0xC8D0D4);
}

TEST(Canvas, XorPenDrawnTwiceRestoresTheImage) {
  Paper p;
  p.c->Brush()->SetColor(clGreen);
  p.c->FillRect({0, 0, 20, 30});
  // copy() gives an independent image, so the final comparison is against the state before either
  // XOR line was drawn.
  const QImage before = p.bitmap.Image().copy();
  p.c->Pen()->SetMode(pmXor);
  p.c->Pen()->SetColor(clWhite);
  // The left half is green and the right half white. XOR with white inverts each pixel, so x 5
  // becomes green ^ 0xFFFFFF and x 30 turns black. The second, identical pass inverts every pixel
  // back.
  for (int pass = 0; pass < 2; ++pass) {
    p.c->MoveTo(0, 10);
    p.c->LineTo(40, 10);
    if (pass == 0) {
      EXPECT_EQ(p.c->Pixels(5, 10), (clGreen ^ 0xFFFFFF));
      EXPECT_EQ(p.c->Pixels(30, 10), clBlack);
    }
  }
  // The whole image is compared, so a pixel touched by only one of the two passes would break the
  // equality.
  EXPECT_EQ(p.bitmap.Image(), before);
}

TEST(Canvas, DrawTextCalculatesWrappedHeight) {
  Paper p;
  // Each expected height is a whole number of lines of this height.
  const int line = p.c->TextHeight("Wg");
  const int word = p.c->TextWidth("word");
  struct Case { const char* text; unsigned flags; int width; int lines; };
  // Width word + 2 fits one word per line, giving three lines; three words plus two spaces plus
  // one pixel fits them all on one line. CRLF and LF each end a line, DT_SINGLELINE ignores both,
  // empty text still counts as one line, and an overlong word stays whole.
  const Case cases[] = {
      {"word word word", DT_WORDBREAK, word + 2, 3},
      {"word word word", DT_WORDBREAK, 3 * word + 2 * p.c->TextWidth(" ") + 1, 1},
      {"one\r\ntwo\nthree", 0, 1000, 3},
      {"one\r\ntwo", DT_SINGLELINE, 1000, 1},
      {"", DT_WORDBREAK, 100, 1},
      {"averyveryverylongword", DT_WORDBREAK, 10, 1},  // a word is not broken
  };
  for (const Case& k : cases) {
    // The rectangle starts one pixel tall at y 20; DT_CALCRECT moves its Bottom to the top plus
    // the text height.
    TRect r{10, 20, 10 + k.width, 21};
    const int height = p.c->DrawText(k.text, r, k.flags | DT_CALCRECT);
    EXPECT_EQ(height, k.lines * line) << k.text;
    EXPECT_EQ(r.Bottom, 20 + k.lines * line) << k.text;
  }
  // Every call above carried DT_CALCRECT, so the paper must still be white.
  EXPECT_EQ(p.InkCount(), 0);  // calculating draws nothing

  TRect single{0, 0, 1, 1};
  // With DT_SINGLELINE the calculated rectangle widens from 1 pixel to the text's width.
  p.c->DrawText("word", single, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(single.Width(), word);
}

// Wrapped text shows whole lines: the line the rectangle would cut is not
// drawn, but a first line always is.
TEST(Canvas, DrawTextLeavesOutALineTheRectangleWouldCut) {
  const unsigned flagSets[] = {DT_WORDBREAK, DT_WORDBREAK | DT_EDITCONTROL};
  for (const unsigned flags : flagSets) {
    Paper p;
    p.c->Brush()->SetStyle(bsClear);
    p.c->Font()->SetColor(clBlack);
    const int line = p.c->TextHeight("Wg");
    // One word wide and a line and a half tall, so "word word" wraps, and its second line would be
    // cut in half.
    TRect r{0, 0, p.c->TextWidth("word") + 2, line + line / 2};
    // Only the first line is drawn and counted in the returned height. The rows below it, down to
    // the rectangle's bottom, must hold no ink.
    EXPECT_EQ(p.c->DrawText("word word", r, flags), line) << flags;
    for (int y = line; y < line + line / 2; ++y) EXPECT_TRUE(p.InkInRow(y).empty()) << flags << " row " << y;
    TRect low{0, 0, 40, line / 2};
    // A rectangle half a line tall still gets its single line, reported at full height.
    EXPECT_EQ(p.c->DrawText("word", low, flags), line) << flags;
  }
}

TEST(Canvas, DrawTextAlignsClipsAndElides) {
  Paper p;
  p.c->Brush()->SetStyle(bsClear);
  p.c->Font()->SetColor(clBlack);
  TRect r{0, 0, 40, 30};
  // DT_RIGHT with DT_BOTTOM puts the "i" in the bottom-right corner, so all of its ink lies past x
  // 30 and y 15.
  p.c->DrawText("i", r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  int minX = 40, minY = 30;
  for (int y = 0; y < 30; ++y)
    for (int x : p.InkInRow(y)) minX = std::min(minX, x), minY = std::min(minY, y);
  EXPECT_GT(minX, 30);
  EXPECT_GT(minY, 15);

  Paper q;
  q.c->Brush()->SetStyle(bsClear);
  TRect narrow{5, 5, 25, 25};
  q.c->DrawText("a long line of text that does not fit", narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  for (int y = 0; y < 30; ++y)
    for (int x : q.InkInRow(y)) EXPECT_TRUE(x >= 5 && x < 25 && y >= 5 && y < 25) << x << "," << y;

  Paper prefix;
  prefix.c->Brush()->SetStyle(bsClear);
  TRect a{0, 0, 100, 30}, b{0, 0, 100, 30};
  // With prefix handling, "&&" measures as one "&"; with DT_NOPREFIX both characters are kept and
  // measured.
  EXPECT_EQ(prefix.c->DrawText("&&", a, DT_SINGLELINE | DT_CALCRECT), prefix.c->TextHeight("&"));
  EXPECT_EQ(a.Width(), prefix.c->TextWidth("&"));
  prefix.c->DrawText("&&", b, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  EXPECT_EQ(b.Width(), prefix.c->TextWidth("&&"));
}

// An end ellipsis keeps the longest head of the text that fits with "..."
// after it, as taking one character off the end at a time finds it.
class EndEllipsis : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both canvases use the same test font, so comparing their pixels compares only what the
    // ellipsis code chose to draw.
    ASSERT_TRUE(benchtest::UseTestFont(*elided.canvas.Font()));
    ASSERT_TRUE(benchtest::UseTestFont(*whole.canvas.Font()));
  }

  // Measures with a zero-sized rectangle that DT_CALCRECT widens to the single-line width. The
  // flags are passed through, so the measured width uses the same tab and prefix handling as the
  // drawing.
  int WidthOf(const std::string& text, unsigned flags) {
    TRect r{0, 0, 0, 0};
    elided.canvas.DrawText(text, r, DT_CALCRECT | DT_SINGLELINE | flags);
    return r.Width();
  }

  // The head found by chopping one character at a time from the end.
  std::string ChoppedHead(const std::string& text, int width, unsigned flags) {
    if (WidthOf(text, flags) <= width) return text;
    std::string head = text;
    while (!head.empty() && WidthOf(head + "...", flags) > width) {
      while (!head.empty()) {  // one character of UTF-8
        const unsigned char last = static_cast<unsigned char>(head.back());
        head.pop_back();
        // Continuation bytes have the form 10xxxxxx and are popped. A lead byte or ASCII byte is
        // popped last, so a two-byte character goes as continuation byte, then lead byte, then
        // stop.
        if ((last & 0xC0) != 0x80) break;
      }
    }
    return head + "...";
  }

  // The text drawn with an end ellipsis into width pixels gives the same
  // image as the expected head drawn whole.
  void ExpectDrawnAs(const std::string& text, int width, const std::string& head, unsigned flags) {
    // Both papers are cleared to white with a solid brush, then switched to a clear brush, so text
    // draws no background and the two images differ only where the glyphs differ.
    for (benchtest::RecordingCanvas* paper : {&elided, &whole}) {
      TBrush& brush = *paper->canvas.Brush();
      brush.SetStyle(bsSolid);
      brush.SetColor(clWhite);
      paper->canvas.FillRect({0, 0, 320, 20});
      brush.SetStyle(bsClear);
    }
    TRect r{2, 2, 2 + width, 18};
    elided.canvas.DrawText(text, r, DT_SINGLELINE | DT_END_ELLIPSIS | flags);
    // Rebuilt so the second call gets the same rectangle, whatever the first call did to r.
    r = {2, 2, 2 + width, 18};
    whole.canvas.DrawText(head, r, DT_SINGLELINE | flags);
    ASSERT_TRUE(elided.Image() == whole.Image()) << "width " << width << ": " << head;
  }

  // 320 by 20 matches the area cleared in ExpectDrawnAs and the text rectangle from y 2 to 18.
  benchtest::RecordingCanvas elided{320, 20};
  benchtest::RecordingCanvas whole{320, 20};
};

TEST_F(EndEllipsis, KeepsTheLongestHeadThatFitsAtEveryWidth) {
  struct Case {
    const char* text;
    unsigned flags;
  };
  const Case cases[] = {
      {"a long line of text that does not fit", DT_NOPREFIX},
      {"WWW iii WWW iii.", DT_NOPREFIX},
      {"Größe — Ärger über Überlänge", DT_NOPREFIX},
      {"node\t12\tonline\tverified", DT_NOPREFIX | DT_EXPANDTABS},
      {"x", DT_NOPREFIX},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Widths run from 0 to two past the full width. This covers the fully elided case, every cut
    // point, and widths where the text fits whole and no ellipsis is drawn.
    for (int width = 0; width <= WidthOf(k.text, k.flags) + 2; ++width)
      ExpectDrawnAs(k.text, width, ChoppedHead(k.text, width, k.flags), k.flags);
  }
}

// Characters beyond the basic plane are two code units: a head keeps both
// or neither.
TEST_F(EndEllipsis, NeverSplitsACharacterBeyondTheBasicPlane) {
  const std::string text = "a😀 b 😀😀 c 𝄞";
  // ChoppedHead removes whole UTF-8 sequences, so the reference head never splits a character; the
  // drawn result must match it at each width.
  for (int width = 0; width <= WidthOf(text, DT_NOPREFIX) + 2; ++width)
    ExpectDrawnAs(text, width, ChoppedHead(text, width, DT_NOPREFIX), DT_NOPREFIX);
}

// A line of 100,000 characters is cut where its first few hundred are.
TEST_F(EndEllipsis, CutsALongLineWhereItsHeadIsCut) {
  std::string line;
  // Builds "cell<n>" words until the line reaches 100,000 bytes. A word whose index is a multiple
  // of 7, including 0, is followed by a tab, and every other word by a space.
  for (int word = 0; line.size() < 100'000; ++word) line += "cell" + std::to_string(word) + (word % 7 ? " " : "\t");
  const std::string head = line.substr(0, 200);
  for (unsigned flags : {DT_NOPREFIX, DT_NOPREFIX | DT_EXPANDTABS}) {
    for (int width : {0, 12, 150, 300}) {
      ASSERT_GT(WidthOf(head, flags), width);
      ExpectDrawnAs(line, width, ChoppedHead(head, width, flags), flags);
    }
  }
}

// A tab moves the pen to the next multiple of the tab stop, counted from
// the start of its line, whatever the blank's width.
TEST(Canvas, ExpandedTabsReachTheNextStop) {
  TBitmap bitmap;
  bitmap.SetSize(400, 30);
  TCanvas& c = *bitmap.Canvas();
  // Starts one pixel wide so DT_CALCRECT sets the width, and it always adds DT_EXPANDTABS.
  auto width = [&](const char* text, unsigned flags = DT_SINGLELINE) {
    TRect r{0, 0, 1, 30};
    c.DrawText(text, r, flags | DT_EXPANDTABS | DT_CALCRECT);
    return r.Width();
  };
  // Eight average characters, the average being the letter "x".
  const int stop = width("\tx") - c.TextWidth("x");
  EXPECT_EQ(stop, 8 * c.TextWidth("x"));
  // "QX" must end before the first stop, so the "QX\t24" case lands on that stop and not on the
  // second.
  ASSERT_GT(stop, c.TextWidth("QX"));
  std::string pastStop = "Q";
  while (c.TextWidth(pastStop) <= stop) pastStop += 'Q';
  struct Case { std::string text; int expected; unsigned flags = DT_SINGLELINE; };
  // In "a\tb\tc\td" each letter is narrower than a stop, so each tab goes to the next stop. A
  // trailing tab still counts up to its stop. In the last case, flags 0 allow a second line, whose
  // tab is counted from x 0, and the width is that of the wider line.
  const Case cases[] = {
      {"QX\t24", stop + c.TextWidth("24")},
      {"\t\tx", 2 * stop + c.TextWidth("x")},
      {"a\tb\tc\td", 3 * stop + c.TextWidth("d")},
      {pastStop + "\ty", 2 * stop + c.TextWidth("y")},
      {"QX\t", stop},
      {pastStop + "\n\tx", std::max(c.TextWidth(pastStop), stop + c.TextWidth("x")), 0},  // stops start each line
  };
  for (const Case& k : cases) EXPECT_EQ(width(k.text.c_str(), k.flags), k.expected) << k.text;
  // Without the flag a tab is a character like any other.
  TRect plain{0, 0, 1000, 30};
  c.DrawText("\tx", plain, DT_SINGLELINE | DT_CALCRECT);
  // Without DT_EXPANDTABS the calculated width equals TextWidth of the raw string, tab included.
  EXPECT_EQ(plain.Width(), c.TextWidth("\tx"));

  // The text after the tab is drawn at the stop.
  c.Brush()->SetColor(clWhite);
  c.FillRect({0, 0, 400, 30});
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(clBlack);
  TRect r{0, 0, 400, 30};
  c.DrawText("\tW", r, DT_SINGLELINE | DT_EXPANDTABS);
  int firstInk = 400, lastInk = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 400; ++x)
      if (c.Pixels(x, y) != clWhite) firstInk = std::min(firstInk, x), lastInk = std::max(lastInk, x);
  // The W's ink starts at the stop, with one pixel of slack for the glyph's bearing, and ends
  // within its advance after the stop.
  EXPECT_GE(firstInk, stop - 1);
  EXPECT_LE(lastInk, stop + c.TextWidth("W"));
}

TEST(Canvas, ClippingLimitsEveryDrawing) {
  Paper p;
  p.c->SetClipRect({10, 10, 20, 20});
  p.c->Brush()->SetColor(clBlack);
  p.c->FillRect({0, 0, 40, 30});
  p.c->SetPixel(0, 0, clBlack);
  // The clip spans x and y 10 to 19, so 10 by 10 is 100 pixels. The SetPixel at 0,0 lies outside
  // the clip and is dropped too.
  EXPECT_EQ(p.InkCount(), 100);
  EXPECT_EQ(p.c->ClipRect(), (TRect{10, 10, 20, 20}));
  p.c->ExcludeClipRect({10, 10, 15, 20});
  // ResetClip removes both the clip rectangle and the exclusion, so 0,0 can then be filled.
  p.c->ResetClip();
  p.c->FillRect({0, 0, 1, 1});
  EXPECT_EQ(p.c->Pixels(0, 0), clBlack);
}

TEST(Canvas, EdgesUseTheButtonColours) {
  Paper p;
  TRect r{0, 0, 10, 10};
  DrawEdge(p.c, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  // A raised edge is two pixels deep on each side, and BF_ADJUST shrinks r by that, from
  // {0,0,10,10} to {2,2,8,8}.
  EXPECT_EQ(r, (TRect{2, 2, 8, 8}));
  // The outer ring uses cl3DLight on the left and top and cl3DDkShadow on the right and bottom;
  // the inner ring uses clBtnHighlight and clBtnShadow.
  EXPECT_EQ(p.c->Pixels(0, 5), ColorToRGB(cl3DLight));
  EXPECT_EQ(p.c->Pixels(9, 5), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(p.c->Pixels(9, 0), ColorToRGB(cl3DDkShadow));  // the shadow owns the far corners
  EXPECT_EQ(p.c->Pixels(1, 5), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(p.c->Pixels(8, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(p.c->Pixels(5, 5), clWhite);

  TRect check{20, 0, 33, 13};
  DrawFrameControl(p.c, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  int dark = 0;
  // Counts window-text pixels in the 9 by 9 area inside the 13 by 13 box. More than 10 means a
  // check mark was drawn.
  for (int y = 2; y < 11; ++y)
    for (int x = 22; x < 31; ++x) dark += p.c->Pixels(x, y) == ColorToRGB(clWindowText);
  EXPECT_GT(dark, 10);
}

TEST(Canvas, ShapesStayInsideTheirBounds) {
  Paper p;
  p.c->Pen()->SetColor(clBlack);
  p.c->Brush()->SetColor(clBlue);
  p.c->Ellipse(5, 5, 25, 25);
  // The pie uses the ellipse's box, with radials toward 25,15 and 15,5.
  p.c->Pie(5, 5, 25, 25, 25, 15, 15, 5);  // a quarter, upper right
  p.c->Polygon({{30, 5}, {38, 5}, {34, 12}});
  for (int y = 0; y < 30; ++y)
    for (int x : p.InkInRow(y)) {
      const bool inEllipse = x >= 5 && x < 25 && y >= 5 && y < 25;
      // The polygon's box is inclusive at x 38 and y 12 because those are vertex coordinates,
      // while the ellipse box excludes its right and bottom edges.
      const bool inPolygon = x >= 30 && x <= 38 && y >= 5 && y <= 12;
      EXPECT_TRUE(inEllipse || inPolygon) << x << "," << y;
    }
  EXPECT_EQ(p.c->Pixels(15, 15), clBlue);
  EXPECT_EQ(p.c->Pixels(34, 7), clBlue);
}

// An owner-drawn control that counts its paints.
class Swatch : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Counts each call to Paint, so tests can tell a repaint from drawing that skipped it.
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clYellow);
    Canvas()->FillRect(ClientRect());
  }
};

TEST(Canvas, OwnerDrawnControlsKeepABackingImage) {
  Swatch swatch(nullptr);
  swatch.SetBounds(0, 0, 30, 20);
  // Repaint paints once and fills the whole client area yellow.
  swatch.Repaint();
  EXPECT_EQ(swatch.paints, 1);
  EXPECT_EQ(FromQColor(swatch.BackingImage().pixelColor(29, 19)), clYellow);
  // Drawing outside Paint stays until the next paint.
  swatch.Canvas()->Brush()->SetColor(clRed);
  swatch.Canvas()->FillRect({0, 0, 5, 5});
  // Nothing is invalid, so Update does not repaint, and the red drawn outside Paint stays in the
  // backing image.
  swatch.Update();
  EXPECT_EQ(swatch.paints, 1);
  EXPECT_EQ(FromQColor(swatch.BackingImage().pixelColor(1, 1)), clRed);
  swatch.Invalidate();
  // After Invalidate, Update repaints once, and the yellow covers the red.
  swatch.Update();
  EXPECT_EQ(swatch.paints, 2);
  EXPECT_EQ(FromQColor(swatch.BackingImage().pixelColor(1, 1)), clYellow);
  swatch.SetBounds(0, 0, 50, 40);
  // Resizing gives a 50 by 40 image that the next paint fills completely.
  swatch.Update();
  EXPECT_EQ(swatch.BackingImage().size(), QSize(50, 40));
  EXPECT_EQ(FromQColor(swatch.BackingImage().pixelColor(49, 39)), clYellow);
}

TEST(Canvas, AControlGetsItsImageWhenDrawnOnAndKeepsWhatWasDrawn) {
  Swatch swatch(nullptr);
  swatch.SetColor(clBlue);
  swatch.SetBounds(0, 0, 10, 10);
  swatch.Canvas()->Brush()->SetColor(clRed);
  // Drawing before any paint makes the backing image at once, filled with the control's blue
  // colour.
  swatch.Canvas()->FillRect({0, 0, 4, 4});
  // Sizes passed through before the next drawing leave nothing behind.
  swatch.SetBounds(0, 0, 2, 2);
  swatch.SetBounds(0, 0, 30, 20);
  // After 10 by 10, then 2 by 2, then 30 by 20, the red 4 by 4 corner still survives at 3,3. The
  // new area is blue, and no Paint ran at any point.
  TCanvas* canvas = swatch.Canvas();
  canvas->Brush()->SetColor(clLime);
  canvas->FillRect({25, 15, 30, 20});
  const QImage& image = swatch.BackingImage();
  EXPECT_EQ(image.size(), QSize(30, 20));
  EXPECT_EQ(FromQColor(image.pixelColor(3, 3)), clRed);
  EXPECT_EQ(FromQColor(image.pixelColor(12, 12)), clBlue);
  EXPECT_EQ(FromQColor(image.pixelColor(29, 19)), clLime);
  EXPECT_EQ(swatch.paints, 0);
  swatch.SetBounds(0, 0, 0, 20);
  // With zero width the backing image is null.
  EXPECT_TRUE(swatch.BackingImage().isNull());
}

// A control that grows while it paints, and reads back what it drew.
class GrowingSwatch : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  TColor readBack = clNone;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clYellow);
    Canvas()->FillRect(ClientRect());
    // Reads back through the same canvas in the middle of the paint, so the fill must already be
    // visible in the image.
    readBack = Canvas()->Pixels(1, 1);
    // Grows only while narrower than 40, so the second paint that follows does not resize again.
    if (Width() < 40) SetBounds(0, 0, 40, 30);
    // The image is made anew at the new size: the paint goes on there.
    Canvas()->Brush()->SetColor(clLime);
    Canvas()->FillRect({30, 20, 40, 30});
  }
};

// A paint draws through one painter kept open on the image: what it drew is
// there at once, and an image replaced under it is drawn on afresh.
TEST(Canvas, APaintReadsWhatItDrewAndGoesOnOnAnImageReplacedUnderIt) {
  GrowingSwatch swatch(nullptr);
  swatch.SetBounds(0, 0, 20, 10);
  swatch.Repaint();
  // The read-back saw yellow, so drawing made during a paint can be read before the paint ends.
  EXPECT_EQ(swatch.readBack, clYellow);
  const QImage& image = swatch.BackingImage();
  ASSERT_EQ(image.size(), QSize(40, 30));
  // The lime corner exists only at the new size, so the paint must have carried on drawing on the
  // replaced image.
  EXPECT_EQ(FromQColor(image.pixelColor(39, 29)), clLime);
  EXPECT_EQ(FromQColor(image.pixelColor(1, 1)), clYellow);
}

TEST(Canvas, MirroredStraightLinesCoverTheMirroredPixels) {
  Paper p;
  // Points map x to 40 - x. The line from 3 to 10 becomes 37 to 30 and, leaving out its end point,
  // covers 31 to 37; the vertical line at 6 lands at column 34.
  p.c->SetHorizontalMirror(40);
  p.c->Pen()->SetColor(clBlack);
  p.c->MoveTo(3, 5);
  p.c->LineTo(10, 5);
  EXPECT_EQ(p.InkInRow(5), (std::vector<int>{31, 32, 33, 34, 35, 36, 37}));
  p.c->MoveTo(6, 10);
  p.c->LineTo(6, 14);
  EXPECT_EQ(p.InkInRow(13), std::vector<int>{34});
  // The vertical line runs from row 10 to 13 and leaves out its end row, 14.
  EXPECT_TRUE(p.InkInRow(14).empty());
  // A rectangle [2, 12) covers the device's [28, 38), its outline too.
  p.c->Brush()->SetStyle(bsClear);
  p.c->Rectangle(2, 20, 12, 26);
  EXPECT_EQ(p.InkInRow(20), (std::vector<int>{28, 29, 30, 31, 32, 33, 34, 35, 36, 37}));
  // The mirrored outline keeps one column on each side: 28 and 37.
  EXPECT_EQ(p.InkInRow(22), (std::vector<int>{28, 37}));
}

TEST(Canvas, PicturesLoadByContent) {
  const QString dir = QDir::tempPath();
  QImage source(6, 4, QImage::Format_RGB32);
  source.fill(qRgb(255, 0, 0));
  for (const char* format : {"BMP", "PNG", "JPG"}) {
    // The ".bin" suffix hides the format from the file name, so loading must go by the file's
    // content.
    const QString path = dir + "/fw_picture_test." + QString(format).toLower() + ".bin";
    ASSERT_TRUE(source.save(path, format));
    TPicture picture;
    picture.LoadFromFile(path.toStdString());
    EXPECT_EQ(picture.Width(), 6) << format;
    EXPECT_EQ(picture.Height(), 4) << format;
    // JPG is lossy, so red is only checked to be strong rather than exactly 255.
    EXPECT_GT(GetRValue(FromQColor(picture.Graphic()->Image().pixelColor(2, 2))), 200) << format;
    QFile::remove(path);
  }
  const QString junk = dir + "/fw_picture_junk.png";
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  TPicture picture;
  // The junk file's ".png" name does not help: bad content raises EInvalidGraphic, and a missing
  // file raises EFOpenError.
  EXPECT_THROW(picture.LoadFromFile(junk.toStdString()), EInvalidGraphic);
  EXPECT_THROW(picture.LoadFromFile((dir + "/fw_no_such_file.bmp").toStdString()), EFOpenError);
  QFile::remove(junk);
}

TEST(Canvas, FloodFillStopsAtTheBorderOrSpreadsOverASurface) {
  Paper paper;
  TCanvas* c = paper.c;
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetColor(clBlack);
  c->Rectangle(5, 5, 15, 12);  // outline: inside is 8 x 5
  c->Brush()->SetColor(clRed);
  // fsBorder fills outward from 8,8 until it meets black, so the inside, x 6 to 13 by y 6 to 10,
  // turns red, and the frame and outside stay as they were.
  c->FloodFill(8, 8, clBlack, fsBorder);
  EXPECT_EQ(c->Pixels(6, 6), clRed);
  EXPECT_EQ(c->Pixels(13, 10), clRed);
  EXPECT_EQ(c->Pixels(5, 5), clBlack);
  EXPECT_EQ(c->Pixels(4, 8), clWhite);

  // The surface outside the frame, limited by the clip.
  c->SetClipRect({0, 0, 20, 30});
  c->Brush()->SetColor(clBlue);
  // fsSurface replaces white connected to 1,1, which is the area outside the frame, and only
  // inside the clip, x below 20. The red inside is not white and stays red.
  c->FloodFill(1, 1, clWhite, fsSurface);
  c->ResetClip();
  EXPECT_EQ(c->Pixels(19, 29), clBlue);
  EXPECT_EQ(c->Pixels(20, 0), clWhite);
  EXPECT_EQ(c->Pixels(8, 8), clRed);
  // A start outside the image or the clip fills nothing.
  c->FloodFill(-1, 3, clBlack, fsBorder);
  // Both starts lie outside the 40 by 30 image, so nothing is filled and 39,3 stays white.
  c->FloodFill(40, 3, clBlack, fsBorder);
  EXPECT_EQ(c->Pixels(39, 3), clWhite);
}

TEST(Canvas, FontsFollowTheDeviceResolution) {
  TCanvas canvas;
  QImage screen(100, 40, QImage::Format_RGB32);
  // Attach binds the canvas to the screen image; the text size there is the reference for the
  // preview.
  canvas.Attach(&screen);
  // A scalable face: the screen's "MS Sans Serif" keeps its designed sizes.
  canvas.Font()->SetName("Tahoma");
  const TSize atScreen = canvas.TextExtent("Preview");
  // A preview image at twice the screen resolution draws text twice as big.
  QImage preview(200, 80, QImage::Format_RGB32);
  preview.setDotsPerMeterX(7559);  // 192 dots per inch
  preview.setDotsPerMeterY(7559);
  // AttachDevice switches to the preview, and its resolution is then reported through
  // GetDeviceCaps.
  canvas.AttachDevice(&preview);
  EXPECT_EQ(GetDeviceCaps(&canvas, LOGPIXELSY), 192);
  const TSize atPreview = canvas.TextExtent("Preview");
  EXPECT_NEAR(atPreview.cy, 2 * atScreen.cy, 2);
  // The width gets a looser margin, a fifth of the screen width, than the height's 2 pixels.
  EXPECT_NEAR(atPreview.cx, 2 * atScreen.cx, atScreen.cx / 5);
}

TEST(Canvas, TextIsMeasuredInTheFontOfTheMoment) {
  TCanvas canvas;
  QImage image(100, 40, QImage::Format_RGB32);
  canvas.Attach(&image);
  canvas.Font()->SetName("DejaVu Sans");
  canvas.Font()->SetSize(8);
  const TSize small = canvas.TextExtent("Measured");
  // A colour or a turn leaves the sizes as they are; a size or style does not.
  canvas.Font()->SetColor(clRed);
  canvas.Font()->SetOrientation(900);
  // Colour and orientation are set, yet the extent equals the one measured before them.
  EXPECT_EQ(canvas.TextExtent("Measured"), small);
  canvas.Font()->SetSize(16);
  const TSize large = canvas.TextExtent("Measured");
  EXPECT_GT(large.cx, small.cx);
  EXPECT_GT(large.cy, small.cy);
  canvas.Font()->SetSize(8);
  canvas.Font()->SetStyle(fsBold);
  EXPECT_GT(canvas.TextWidth("Measured"), small.cx);
  canvas.Font()->SetStyle(0);
  // Back at size 8 and not bold, the extent returns to exactly the first value, so measuring
  // follows the font's current settings.
  EXPECT_EQ(canvas.TextExtent("Measured"), small);
  EXPECT_LT(canvas.TextWidth("Measure"), small.cx);
}

// Print layout skips shaping the texts that cannot widen a column: the bound
// must never fall short, and be tight enough to skip ties.
TEST(Canvas, AWidthBoundNeverFallsShortOfTheShapedWidth) {
  TCanvas canvas;
  QImage image(100, 40, QImage::Format_RGB32);
  canvas.Attach(&image);
  std::vector<std::string> texts = {"", " ", "AVATAR", "To Wa", "Type 0x1F", "ff fi fl ffi", "LT-Yo", "r.,y;",
                                    "1234567", "9999999", "firmware 3.12", "\"W\"/'A'"};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> ascii(0x20, 0x7E), length(1, 24);
  for (int i = 0; i < 2000; ++i) {
    std::string text(length(random), ' ');
    for (char& ch : text) ch = static_cast<char>(ascii(random));
    texts.push_back(text);
  }
  for (const char* face : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"})
    for (const int size : {8, 10, 33}) {
      canvas.Font()->SetName(face);
      canvas.Font()->SetSize(size);
      for (const std::string& text : texts)
        EXPECT_GE(canvas.TextWidthBound(text), canvas.TextWidth(text)) << face << " " << size << " \"" << text << "\"";
      // For digits and a few plain texts the bound must also be within one pixel of the shaped
      // width.
      for (const char* text : {"", "1234567", "9999999", "0x4711", "node 12"})
        EXPECT_LE(canvas.TextWidthBound(text), canvas.TextWidth(text) + 1) << face << " " << size << " " << text;
    }
  // Text with a non-ASCII byte, or with a tab, gets INT_MAX: no usable bound.
  EXPECT_EQ(canvas.TextWidthBound("caf\xC3\xA9"), INT_MAX);
  EXPECT_EQ(canvas.TextWidthBound("a\tb"), INT_MAX);
}

// The words pdftotext finds in a PDF, with their boxes in points.
struct PdfWord {
  QString text;
  // Coordinates as pdftotext reports them, with y counted down from the page's top edge.
  double xMin, yMin, xMax, yMax;
  // Counted from 1: each page tag raises it before that page's words are read.
  int page;
};

std::vector<PdfWord> PdfWords(const QString& path) {
  QProcess run;
  // -bbox prints one word element with its box per word, and "-" sends the output to standard
  // output.
  run.start("pdftotext", {"-bbox", path, "-"});
  // If the tool has not finished within 30 seconds, the result is no words, which fails the size
  // check in the test.
  if (!run.waitForFinished(30000)) return {};
  const QString html = QString::fromUtf8(run.readAllStandardOutput());
  std::vector<PdfWord> words;
  int page = 0;
  // Matches either the start of a page or a word element. Captures 1 to 4 hold xMin, yMin, xMax
  // and yMax, and capture 5 holds the word's text.
  static const QRegularExpression token(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = token.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0) == "<page ") {
      ++page;
      continue;
    }
    words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble(), page});
  }
  return words;
}

TEST(Canvas, WritesPdfPagesInTenthsOfAMillimetre) {
  // The test is skipped when the shell cannot find pdftotext.
  if (QProcess::execute("sh", {"-c", "command -v pdftotext >/dev/null"}) != 0) GTEST_SKIP() << "no pdftotext";
  QTemporaryDir dir;
  const QString path = dir.filePath("pages.pdf");
  {
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageMargins(QMarginsF());  // the origin at the paper's corner
    TCanvas canvas;
    canvas.AttachDevice(&writer);
    // Nothing is drawn before the document is begun.
    canvas.TextOut(0, 0, "Lost");
    ASSERT_TRUE(canvas.BeginDoc());
    // SetMapMode returns the previous mode, so this checks that the canvas started in MM_TEXT.
    EXPECT_EQ(SetMapMode(&canvas, MM_LOMETRIC), MM_TEXT);
    // In MM_LOMETRIC one unit is a tenth of a millimetre, so a page more than 2000 units tall is
    // more than 200 mm.
    const TRect page = canvas.ClipRect();
    EXPECT_EQ(page.Top, 0);
    EXPECT_LT(page.Bottom, -2000);  // y grows upward from the top edge
    canvas.Pen()->SetColor(clBlack);
    canvas.Rectangle(100, -100, 1000, -600);
    canvas.Font()->SetName("Tahoma");
    canvas.Font()->SetSize(12);
    canvas.TextOut(200, -200, "Cells");
    ASSERT_TRUE(canvas.NewPage());
    TRect box{200, -300, 1200, -400};
    canvas.DrawText("Second", box, DT_SINGLELINE);
    canvas.EndDoc();
  }
  const std::vector<PdfWord> words = PdfWords(path);
  // "Lost" was written before BeginDoc, so only the two later words may appear.
  ASSERT_EQ(words.size(), 2u) << (words.empty() ? "" : words[0].text.toStdString());
  // A tenth of a millimetre is 1/254 inch and a point is 1/72 inch. So 200 units is about 56.7
  // points.
  constexpr double kPointsPerUnit = 72 / 254.0;
  const PdfWord& first = words[0];
  EXPECT_EQ(first.text, "Cells");
  EXPECT_EQ(first.page, 1);
  EXPECT_NEAR(first.xMin, 200 * kPointsPerUnit, 3);
  EXPECT_NEAR(first.yMin, 200 * kPointsPerUnit, 3);
  // 12 points tall whatever the device's resolution.
  EXPECT_NEAR(first.yMax - first.yMin, 12 * 1.15, 3);
  EXPECT_EQ(words[1].text, "Second");
  EXPECT_EQ(words[1].page, 2);
  // "Second" has its box top at -300 and "Cells" was drawn at -200. So the word on page 2 sits 100
  // units, about 28.3 points, lower.
  EXPECT_NEAR(words[1].yMin - first.yMin, 100 * kPointsPerUnit, 1);
}

}  // namespace
