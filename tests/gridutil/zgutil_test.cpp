// The grid's utility routines: line-break codecs, search and classification
// of cell texts, dates, colours, wide and OEM text, the clipboard fragment, the
// filter matcher and gradient fills.
#include <gtest/gtest.h>

#include <QImage>
#include <tuple>
#include <vector>

#include "framework/forms.h"
#include "framework/resources.h"
#include "framework/testing/recordingtheme.h"
#include "framework/theme.h"
#include "gridutil/zgutil.h"

namespace {

// A canvas on a white image.
struct Painting {
  // The image is filled white before the canvas is attached, so every pixel a test reads as white
  // is one that the drawing routine left untouched.
  explicit Painting(int width, int height) : image(width, height, QImage::Format_RGB32) {
    image.fill(Qt::white);
    canvas.Attach(&image);
  }
  QImage image;
  // The image is declared before the canvas, so it is built first and destroyed last, and the
  // attached canvas never points at a destroyed image.
  TCanvas canvas;
};

TEST(Gradient, BandsStepTowardTheTargetAndOverlapByAPixel) {
  Painting p(120, 10);
  DrawGradient(&p.canvas, clBlack, clWhite, 2, {0, 0, 100, 10}, true);
  for (int x : {0, 49}) EXPECT_EQ(p.canvas.Pixels(x, 5), clBlack) << x;
  for (int x : {50, 75, 100}) EXPECT_EQ(p.canvas.Pixels(x, 5), RGB(128, 128, 128)) << x;  // 127.5 to even
  EXPECT_EQ(p.canvas.Pixels(101, 5), clWhite);  // untouched
  EXPECT_EQ(p.canvas.Pen()->Color(), RGB(128, 128, 128));

  // Vertical, 3 steps of 66.67 over 9 rows: bands at rows 0, 3 and 6.
  DrawGradient(&p.canvas, RGB(0, 0, 0), RGB(0, 200, 0), 3, {0, 0, 20, 9}, false);
  // 200 / 3 gives 66.67 per step over bands three rows high, so row 2 is still in the first band
  // at 0.
  EXPECT_EQ(p.canvas.Pixels(5, 2), RGB(0, 0, 0));
  // Row 4 is in the second band, where 66.67 rounds to 67; row 9 is in the third band, where
  // 133.33 rounds to 133.
  EXPECT_EQ(p.canvas.Pixels(5, 4), RGB(0, 67, 0));
  EXPECT_EQ(p.canvas.Pixels(5, 9), RGB(0, 133, 0));  // the last band, one row past Bottom
}

TEST(Gradient, SingleColourCases) {
  Painting p(20, 10);
  // With a step count of 0 the routine fills a single band, so the bottom row is the start colour
  // as well.
  DrawGradient(&p.canvas, clRed, clBlue, 0, {0, 0, 20, 10}, false);  // 0 steps count as 1: all `from`
  EXPECT_EQ(p.canvas.Pixels(3, 9), clRed);
  // A target of clNone turns the fill into one solid colour, resolved through ColorToRGB, even
  // with 64 steps requested.
  DrawGradient(&p.canvas, clBtnFace, clNone, 64, {0, 0, 20, 10}, false);
  EXPECT_EQ(p.canvas.Pixels(0, 0), ColorToRGB(clBtnFace));
  EXPECT_EQ(p.canvas.Pixels(19, 9), ColorToRGB(clBtnFace));

  // clNone as the target makes GradientAt return the start colour exactly as given, without
  // resolving it to RGB.
  EXPECT_EQ(GradientAt(clBtnFace, clNone, 0, 10, 5), clBtnFace);
  // Position 5 of 0..10: red 255 / 10 * 5 = 127.5 rounds to 128, and green 10 / 10 * 5 = 5.
  EXPECT_EQ(GradientAt(clBlack, RGB(255, 10, 0), 0, 10, 5), RGB(128, 5, 0));
  // The step per unit first, then times the position: -2.55 * 50 falls just
  // short of -127.5.
  EXPECT_EQ(GradientAt(clWhite, clBlack, 0, 100, 50), RGB(128, 128, 128));
  // When start and end are equal the range has no length, so the routine returns the start colour
  // without dividing.
  EXPECT_EQ(GradientAt(clBlack, clWhite, 3, 3, 1), clBlack);  // no length: no division
  // Beyond the range (a cell reaching past the grid's edge) the gradient
  // runs on and each channel stops at its limit instead of wrapping round.
  EXPECT_EQ(GradientAt(clBlack, RGB(200, 100, 0), 0, 100, 150), RGB(255, 150, 0));
  EXPECT_EQ(GradientAt(RGB(100, 200, 50), clBlack, 0, 100, 150), RGB(0, 0, 0));
  // At -60 the steps per unit are 1.55, 0.55 and 2.05, giving 100 - 93 = 7, 200 - 33 = 167 and 50
  // - 123, which is held at 0.
  EXPECT_EQ(GradientAt(RGB(100, 200, 50), clWhite, 0, 100, -60), RGB(7, 167, 0));
}

TEST(Progress, BarFillsItsShareAndKeepsTheBackground) {
  Painting p(120, 20);
  p.canvas.Brush()->SetColor(clYellow);
  // The rectangle 0..104 less a border of 2 on each side leaves an inner bar from 2 to 102. With
  // no format, 30 lands as 30 of those 100 pixels, so x 2..31 are filled.
  DrawProgressLin(&p.canvas, {0, 0, 104, 20}, clBlue, clWhite, clSilver, clBlack, 30, 2, 2, 0, 100, "", clRed, false);
  // Inner 2..102: 30 of its 100 pixels are done.
  EXPECT_EQ(p.canvas.Pixels(3, 17), clBlue);
  EXPECT_EQ(p.canvas.Pixels(31, 17), clBlue);
  EXPECT_EQ(p.canvas.Pixels(32, 17), clSilver);
  EXPECT_EQ(p.canvas.Pixels(101, 17), clSilver);
  // Pixel 1 is the border drawn in the border colour; pixel 0 is outside it and shows the brush
  // colour, which the routine restores afterwards.
  EXPECT_EQ(p.canvas.Pixels(1, 10), clRed);      // border
  EXPECT_EQ(p.canvas.Pixels(0, 10), clYellow);   // background frame
  EXPECT_EQ(p.canvas.Brush()->Color(), clYellow);

  // With a format the share is (position - min) * 100 / max.
  DrawProgressLin(&p.canvas, {0, 0, 104, 20}, clBlue, clWhite, clSilver, clBlack, 60, 2, 2, 10, 200, "%d units",
                  clNone, false);
  // (60 - 10) * 100 / 200 = 25 percent, so x 2..26 are blue and x 28 is already past the filled
  // part.
  EXPECT_EQ(p.canvas.Pixels(26, 17), clBlue);  // 25 percent
  EXPECT_EQ(p.canvas.Pixels(28, 17), clSilver);

  // A maximum of 0 draws an empty bar.
  DrawProgressLin(&p.canvas, {0, 0, 104, 20}, clBlue, clWhite, clSilver, clBlack, 60, 2, 2, 0, 0, "%d", clNone, false);
  // With a maximum of 0 the share is not computed from the range, so no filled part is drawn.
  EXPECT_EQ(p.canvas.Pixels(3, 17), clSilver);
}

// A share beyond 0..100 percent (a range wider than 100, a position below
// zero) fills the bar or leaves it empty; it never paints beside the bar.
TEST(Progress, BarStaysWithinItsRectangle) {
  Painting p(200, 20);
  // The inner bar runs 42..142. Under the empty format, 250 of 0..1000 still gives a full bar, so
  // this path clamps the share instead of scaling it by the range.
  DrawProgressLin(&p.canvas, {40, 0, 144, 20}, clBlue, clWhite, clSilver, clBlack, 250, 2, 2, 0, 1000, "", clNone,
                  false);
  EXPECT_EQ(p.canvas.Pixels(141, 17), clBlue) << "full";
  for (int x : {146, 150, 190}) EXPECT_EQ(p.canvas.Pixels(x, 17), clWhite) << x;

  // A position of -20 gives an empty bar. No fill reaches left of x 40.
  DrawProgressLin(&p.canvas, {40, 0, 144, 20}, clBlue, clWhite, clSilver, clBlack, -20, 2, 2, -50, 100, "", clNone,
                  false);
  EXPECT_EQ(p.canvas.Pixels(43, 17), clSilver) << "empty";
  for (int x : {5, 20, 37}) EXPECT_EQ(p.canvas.Pixels(x, 17), clWhite) << x;
}

TEST(Progress, RangeIndicatorGrowsFromTheMiddle) {
  Painting p(104, 20);
  // The inner area 2..102 has its middle at 52. The value 150 is clamped to the range of 100,
  // which fills the right half 52..102 and writes 100 as the label.
  DrawRangeIndicator(&p.canvas, {0, 0, 104, 20}, 150, 100, true, clRed, clGreen);
  // r = 2..102, half 50: the full right half, the value shown as 100.
  EXPECT_EQ(p.canvas.Pixels(51, 16), clWhite);
  EXPECT_EQ(p.canvas.Pixels(53, 16), clGreen);
  EXPECT_EQ(p.canvas.Pixels(101, 16), clGreen);
  bool dark = false;
  for (int x = 40; x < 64 && !dark; ++x)
    for (int y = 2; y < 14 && !dark; ++y) dark = GetGValue(p.canvas.Pixels(x, y)) < 64;
  EXPECT_TRUE(dark) << "the value is written at the top";

  Painting q(104, 20);
  // -50 of 100 is half of the left half: 25 pixels from the middle, so x 27..51 are red and x 26
  // is white.
  DrawRangeIndicator(&q.canvas, {0, 0, 104, 20}, -50, 100, false, clRed, clGreen);
  EXPECT_EQ(q.canvas.Pixels(27, 10), clRed);
  EXPECT_EQ(q.canvas.Pixels(51, 10), clRed);
  EXPECT_EQ(q.canvas.Pixels(26, 10), clWhite);
  EXPECT_EQ(q.canvas.Pixels(53, 10), clWhite);

  Painting empty(104, 20);
  // A range of 0 draws nothing, not even a frame, across the whole row.
  DrawRangeIndicator(&empty.canvas, {0, 0, 104, 20}, 5, 0, false, clRed, clGreen);  // no range: no bar
  for (int x = 0; x < 104; ++x) ASSERT_EQ(empty.canvas.Pixels(x, 10), clWhite) << x;
}

TEST(Progress, PieFillsClockwiseFromTwelve) {
  Painting p(60, 60);
  // The rectangle 0..41 gives centre 20 and radius 20. 25 percent fills 90 degrees, clockwise from
  // the upward vertical.
  DrawProgressPie(&p.canvas, {0, 0, 41, 41}, clBlue, 25, false);
  // Centre (20, 20); a quarter: the sector from twelve to three o'clock.
  EXPECT_EQ(p.canvas.Pixels(28, 10), clBlue);   // upper right
  EXPECT_EQ(p.canvas.Pixels(12, 10), clWhite);  // upper left
  EXPECT_EQ(p.canvas.Pixels(28, 30), clWhite);  // lower right
  EXPECT_EQ(p.canvas.Pixels(50, 50), clWhite);  // outside the pie
  // The boundary line of the sector is drawn in mid grey, so a pixel straight above the centre
  // reads as grey, not blue.
  EXPECT_EQ(p.canvas.Pixels(20, 5), RGB(128, 128, 128));  // the line to twelve o'clock

  Painting q(60, 60);
  // 75 percent adds the lower two quarters, leaving only the upper-left quarter unfilled.
  DrawProgressPie(&q.canvas, {0, 0, 41, 41}, clBlue, 75, false);
  EXPECT_EQ(q.canvas.Pixels(28, 30), clBlue);
  EXPECT_EQ(q.canvas.Pixels(12, 30), clBlue);
  EXPECT_EQ(q.canvas.Pixels(12, 10), clWhite);
}

TEST(Painters, ComboButtonAndTransparentBitmap) {
  Painting p(60, 20);
  // The button sits at the right end of the cell, 16 wide and inset 2 from the right and 1 from
  // top and bottom. The cell's text area to its left is not painted.
  DrawComboButton(&p.canvas, nullptr, {0, 0, 60, 20}, true);
  // Button 42..58 x 1..19: drawn there, nothing right of it.
  EXPECT_NE(p.canvas.Pixels(50, 10), clWhite);
  EXPECT_EQ(p.canvas.Pixels(59, 10), clWhite);
  EXPECT_EQ(p.canvas.Pixels(30, 10), clWhite);

  // The glyph is fuchsia except for one red pixel. The routine treats fuchsia as the transparent
  // colour.
  TBitmap glyph;
  glyph.SetSize(4, 3);
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect({0, 0, 4, 3});
  glyph.Canvas()->SetPixel(2, 1, clRed);
  Painting q(10, 10);
  // Transparent pixels take the given colour clLime rather than showing the white canvas. Only the
  // glyph's 4 x 3 area at the rectangle's top-left (x 5..8, y 5..7) is drawn.
  DrawBitmapTransp(&q.canvas, &glyph, clLime, {5, 5, 10, 10});
  EXPECT_EQ(q.canvas.Pixels(5, 5), clLime);
  EXPECT_EQ(q.canvas.Pixels(7, 6), clRed);
  EXPECT_EQ(q.canvas.Pixels(8, 7), clLime);
  EXPECT_EQ(q.canvas.Pixels(9, 7), clWhite);  // own size only
  EXPECT_EQ(q.canvas.Pixels(5, 8), clWhite);
}

// The columns holding red pixels of the zigzag.
std::vector<int> RedColumns(const TCanvas& canvas, int width, int height) {
  // Each column appears at most once, in increasing order, because the inner loop stops at the
  // first red pixel in that column.
  std::vector<int> columns;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (canvas.Pixels(x, y) == clRed) {
        columns.push_back(x);
        break;
      }
  return columns;
}

TEST(Painters, ErrorLinesZigzagUnderTheChosenCharacters) {
  TForm form(nullptr);
  const AnsiString text = "hello wrold again";
  Painting whole(300, 40);
  // The arguments are start character 0 and length 5 (the first word), then start 6 and length 5
  // (the second word). The lines are compared by their extent only, since glyph widths depend on
  // the font.
  DrawErrorLines(&form, &whole.canvas, text, {0, 0, 300, 24}, 0, 0, 5);
  Painting word(300, 40);
  DrawErrorLines(&form, &word.canvas, text, {0, 0, 300, 24}, 0, 6, 5);
  const std::vector<int> first = RedColumns(whole.canvas, 300, 40);
  const std::vector<int> second = RedColumns(word.canvas, 300, 40);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Two words of five letters: the second line starts where the first ends
  // (past the blank) and is about as long.
  EXPECT_GT(second.front(), first.back() - 3);
  const int firstSpan = first.back() - first.front(), secondSpan = second.back() - second.front();
  EXPECT_GT(firstSpan, 10);
  EXPECT_GT(secondSpan, firstSpan / 2);
  EXPECT_LT(secondSpan, firstSpan * 2);

  // Past the end of the text the line sits a few pixels after the last character.
  Painting past(300, 40);
  // A start of 40 lies beyond the 17-character text, so the line is placed after the text's last
  // character.
  DrawErrorLines(&form, &past.canvas, text, {0, 0, 300, 24}, 0, 40, 3);
  const std::vector<int> tail = RedColumns(past.canvas, 300, 40);
  ASSERT_FALSE(tail.empty());
  EXPECT_GT(tail.front(), second.back());
}

TEST(WideText, EncodesHighByteFirstAndRoundTrips) {
  const WideString text = u"A\u20ACz";
  // The stored form is a two-character marker, a 0 byte, then each UTF-16 unit as high byte then
  // low byte. Three units plus the marker make 8 bytes, and the euro unit becomes 0x20, 0xAC.
  const AnsiString stored = EncodeWideStr(text);
  EXPECT_EQ(stored, AnsiString("|\\\x00" "A\x20\xAC\x00z", 8));
  EXPECT_EQ(DecodeWideStr(stored), text);
  // Text without the marker is decoded as UTF-8, so ASCII comes back unchanged.
  EXPECT_EQ(DecodeWideStr("plain"), u"plain");
  // Units with the high bit set in either byte, and a dangling odd byte.
  EXPECT_EQ(DecodeWideStr(AnsiString("|\\\xFF\xFE\x80", 5)), u"\uFFFE");
  // A plain cell text is UTF-8, not one character per byte.
  EXPECT_EQ(DecodeWideStr("caf\xC3\xA9 \xE2\x82\xAC"), u"caf\u00E9 \u20AC");
}


// Sets the locale values for one test and restores them after it.
class LocaleTest : public ::testing::Test {
 protected:
  // Tests that change FormatSettings get back the values captured when the fixture was built, even
  // if an expectation failed.
  void TearDown() override { FormatSettings = saved; }
  // The copy is taken when the fixture object is constructed, before the test body runs.
  TFormatSettings saved = FormatSettings;
};

TEST(LineBreaks, CodecsCarryBreaksThroughEachFormat) {
  using Codec = AnsiString (*)(const AnsiString&);
  const std::vector<std::tuple<const char*, Codec, AnsiString, AnsiString>> cases = {
      {"CSVQuotes", CSVQuotes, "say \"hi\"", "say \"\"hi\"\""},
      {"LineFeedsToXLS", LineFeedsToXLS, "a\r\nb\rc", "a\nb\nc"},
      {"CRToLF", CRToLF, "a\r\nb", "a\nb"},
      {"CRToLF of a lone CR", CRToLF, "c\rd\r", "c\nd\n"},
      {"LfToFile", LfToFile, "a\r\nb", "a\t\bb"},
      {"LfToFile of a lone LF", LfToFile, "a\nb", "a\bb"},
      {"CLFToLF", CLFToLF, "a\\nb\\n", "a\rb\r"},
      {"LFToCLF", LFToCLF, "a\r\nb", "a\\nb"},
      {"HTMLLineBreaks", [](const AnsiString& s) { return HTMLLineBreaks(s); }, "a\r\nb\rc\nd", "a<br>\nb<br>c<br>\nd"},
  };
  // Each codec returns a new string. Only the name is streamed on failure, because the inputs hold
  // control characters.
  for (const auto& [name, codec, in, out] : cases) EXPECT_EQ(codec(in), out) << name;

  AnsiString s = "a\r\nb";
  // CRLF becomes a vertical tab and the whole text is put in double quotes. CSVToLineFeeds turns
  // the tab back into CRLF but keeps the quotes.
  LineFeedsToCSV(s);
  EXPECT_EQ(s, "\"a\vb\"");
  CSVToLineFeeds(s);
  EXPECT_EQ(s, "\"a\r\nb\"");
  s = "a\r\nb\rc\n";
  // Only CRLF pairs are collapsed to LF; a lone CR or LF is left as it stands.
  LineFeedsToCSVNQ(s);
  EXPECT_EQ(s, "a\nb\rc\n");
  s = "a\r\nb";
  LineFeedsToJava(s);
  EXPECT_EQ(s, "a~b");
  s = "a\nb\rc";
  LineFeedsToJava(s);
  EXPECT_EQ(s, "a~b~c");  // a lone LF breaks a line too
  s = "a~b";
  JavaToLineFeeds(s);
  EXPECT_EQ(s, "a\r\nb");
  s = "^";
  // A text holding only "^" decodes to empty.
  JavaToLineFeeds(s);
  EXPECT_EQ(s, "");

  // Tab plus character 8 stands for CRLF and a lone character 8 for a lone CR, the reverse of
  // LfToFile. With false, the text is cut at the first encoded break.
  EXPECT_EQ(FileToLf("a\t\bb\tc", true), "a\r\nb\rc");
  EXPECT_EQ(FileToLf("a\t\bb", false), "a");
  EXPECT_EQ(FileToLf("a\tb", true), "a\tb");  // no character 8: not converted
}

TEST(LineBreaks, LinesComeOffOneAtATime) {
  AnsiString s = "one\r\ntwo\rthree";
  // With true a lone CR also ends a line. Each call removes the returned line and its break from
  // s, so repeated calls walk the text.
  EXPECT_EQ(GetNextLine(s, true), "one");
  EXPECT_EQ(s, "two\rthree");
  EXPECT_EQ(GetNextLine(s, true), "two");
  EXPECT_EQ(GetNextLine(s, true), "three");
  EXPECT_EQ(s, "");
  s = "one\r\ntwo";
  // With false only the first line comes back here, and s is left empty.
  EXPECT_EQ(GetNextLine(s, false), "one");
  EXPECT_EQ(s, "");

  // With true a lone CR counts as a break, so three lines. With false only CRLF counts, giving
  // one. An empty text still counts as one line.
  EXPECT_EQ(LinesInText("a\rb\r\nc", true), 3);
  EXPECT_EQ(LinesInText("a\rb", false), 1);
  EXPECT_EQ(LinesInText("", true), 1);

  // A doubled character collapses to one copy, and a single one is dropped.
  EXPECT_EQ(DoubleToSingleChar('&', "a&&b&c"), "a&bc");
  TStringList list;
  list.Add("a");
  list.Add("bc");
  EXPECT_EQ(StringListToText(&list), "abc");
  s = "secret";
  StringToPassword(s, '*');
  EXPECT_EQ(s, "******");
  // The mask is written once per UTF-8 character, not per byte, so 8 bytes become 5 masks.
  s = "p\xC3\xA4ss\xE2\x82\xAC";  // p, a umlaut, s, s, euro sign
  StringToPassword(s, '*');
  EXPECT_EQ(s, "*****");
}

TEST(TextRoutines, ShiftCaseCapitalisesNames) {
  // Words start after a blank, apostrophe or hyphen; "Mc" capitalises the following letter; the
  // short numerals II and III stay upper case while "xiv" is treated as a word.
  const std::vector<std::pair<AnsiString, AnsiString>> cases = {
      {"henry ii", "Henry II"},       {"mcdonald", "McDonald"},
      {"ronald mcdonald", "Ronald McDonald"}, {"JOHN o'neil-smith", "John O'Neil-Smith"},
      {"louis xiv", "Louis Xiv"},     {"louis iii", "Louis III"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ShiftCase(in), out) << in;
}

TEST(TextRoutines, SearchHelpers) {
  int pos = 99;
  // Positions are 1-based, and 0 means not found.
  EXPECT_EQ(CharPos('b', "abc"), 2);
  EXPECT_EQ(CharPos('x', "abc"), 0);
  // VarCharPos writes pos only on a hit. VarPos writes pos on every call, including misses.
  EXPECT_EQ(VarCharPos('x', "abc", pos), 0);
  EXPECT_EQ(pos, 99);  // untouched when absent
  EXPECT_EQ(VarCharPos('c', "abc", pos), 3);
  EXPECT_EQ(pos, 3);
  // The NC variant ignores case, so 'B' is found at 2; FIPos likewise.
  EXPECT_EQ(VarCharPosNC('B', "abc", pos), 2);
  EXPECT_EQ(VarPos("cd", "abcd", pos), 3);
  EXPECT_EQ(VarPos("x", "abcd", pos), 0);
  EXPECT_EQ(pos, 0);  // always stored
  EXPECT_EQ(FIPos("CD", "abcd"), 3);
  // An empty text is found nowhere.
  pos = 99;
  EXPECT_EQ(VarPos("", "abcd", pos), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(FIPos("", "abcd"), 0);

  // Single characters among doubled ones.
  EXPECT_EQ(SinglePos('&', "a&&b&c", pos), 5);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(SinglePos('&', "a&&&b", pos), 4);
  EXPECT_EQ(SinglePos('&', "ab&", pos), 3);
  EXPECT_EQ(SinglePos('&', "a&&b", pos), 0);
  // Only the singles at positions 1 and 6 count. NumChar and NumCharInStr count every occurrence.
  EXPECT_EQ(NumSingleChar('&', "&a&&b&c"), 2);
  EXPECT_EQ(NumChar('a', "banana"), 3);
  EXPECT_EQ(NumCharInStr('a', "banana"), 3);

  // Characters inside double quotes are skipped, so the '&' in the quoted part is passed over and
  // '|' at 1-based position 6 comes first. With no hit the result is the 0 character and pos is
  // -1.
  EXPECT_EQ(FirstChar("&|", "\"a&b\"|c&d", pos), '|');
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(FirstChar("&", "\"a&b\"", pos), '\0');
  EXPECT_EQ(pos, -1);

  AnsiString s = "key=value";
  // The token before the first delimiter match is returned and removed together with one character
  // of the delimiter.
  EXPECT_EQ(GetToken(s, "="), "key");
  EXPECT_EQ(s, "value");
  s = "a::b";
  EXPECT_EQ(GetToken(s, "::"), "a");
  EXPECT_EQ(s, ":b");  // only the delimiter's first character goes
  // When the delimiter is absent the result is empty and s is not changed.
  EXPECT_EQ(GetToken(s, ";"), "");
  EXPECT_EQ(s, ":b");

  EXPECT_TRUE(IsURL("http://x"));
  EXPECT_TRUE(IsURL("mailto:a@b"));
  EXPECT_FALSE(IsURL("www.x"));
  s = "https://host/a://b";
  StripURLProtocol(s);
  EXPECT_EQ(s, "host/a://b");
  s = "mailto:a@b";
  StripURLProtocol(s);
  EXPECT_EQ(s, "a@b");

  // StrPosWide is 1-based on UTF-16 units. An empty pattern, or one longer than the text, gives 0.
  EXPECT_EQ(StrPosWide(u"\u20AC", u"a\u20ACb"), 2);
  EXPECT_EQ(StrPosWide(u"", u"abc"), 0);
  EXPECT_EQ(StrPosWide(u"abcd", u"abc"), 0);
}

TEST(SmallRoutines, LimitsCellNamesAndRectangles) {
  // In these rows a bound of 0 is not applied: -3 stays below a minimum of 0 and 20 above a
  // maximum of 0. A value of 0 is also returned unchanged against 5..5.
  const std::vector<std::tuple<int, int, int, int>> limits = {
      // value, min, max, result
      {0, 5, 5, 0}, {0, 1, 10, 1}, {20, 0, 10, 10}, {-3, 0, 10, -3}, {20, 1, 0, 20}, {5, 1, 10, 5},
  };
  for (const auto& [value, min, max, result] : limits)
    EXPECT_EQ(CheckLimits(value, min, max), result) << value << " in " << min << ".." << max;
  EXPECT_EQ(Max(2, 3), 3);
  EXPECT_EQ(Min(2, 3), 2);

  TPoint point{-1, -1};
  // The number after R becomes y and the number after C becomes x, with either letter in either
  // case.
  EXPECT_TRUE(NameToCell("r3c7", point));
  EXPECT_EQ(point, Point(7, 3));
  EXPECT_TRUE(NameToCell("R12C0", point));
  EXPECT_EQ(point, Point(0, 12));
  point = Point(-1, -1);
  // Each malformed name returns false and leaves point as it was.
  for (const char* bad : {"R3", "R3C", "RxC7", "A3C7", "r3d7"}) {
    EXPECT_FALSE(NameToCell(bad, point)) << bad;
    EXPECT_EQ(point, Point(-1, -1)) << bad;
  }

  // Both column bounds are included (3 lies in 1..3), and 4 falls outside.
  EXPECT_TRUE(IsInGridRect({1, 2, 3, 4}, 3, 2));
  EXPECT_FALSE(IsInGridRect({1, 2, 3, 4}, 4, 2));
  EXPECT_EQ(RectString(Rect(1, 2, 3, 4)), "[1:2][3:4]");
}

TEST_F(LocaleTest, DecimalSeparatorFixedOnlyForCommaLocales) {
  EXPECT_EQ(FixDecimalSeparator("1,5"), "1,5");
  FormatSettings.DecimalSeparator = ',';
  // Only the first comma is replaced by a point, and only once the locale's decimal separator is a
  // comma.
  EXPECT_EQ(FixDecimalSeparator("1,5,6"), "1.5,6");
}

TEST(Classification, TextTypes) {
  // The second field is the markup flag. The Unicode marker is recognised first, and a decoded
  // text starting with '=' is still a formula.
  const std::vector<std::tuple<AnsiString, bool, TTextType>> cases = {
      {"", true, ttText},
      {"=A1+1", false, ttFormula},
      {AnsiString("|\\\0a", 4), true, ttUnicode},
      {AnsiString("|\\\0=", 4), true, ttFormula},
      {"{\\rtf1 x}", true, ttRTF},
      {"a <b>bold</b>", true, ttHTML},
      {"<B>bold", true, ttHTML},
      {"<I>it", true, ttHTML},
      {"<b>bold", true, ttText},
      {"a </b>", false, ttText},
      {"http://x", true, ttText},
  };
  for (const auto& [text, markup, type] : cases) EXPECT_EQ(TextType(text, markup), type) << text;
}

TEST_F(LocaleTest, NumbersAndSeparators) {
  // 0 is a whole number, 1 a number with a point or thousand separators, and 2 not a number. A
  // lone "-" counts as 0 and an empty text as 2; a separator at the start or misplaced gives 2.
  const std::vector<std::pair<const char*, int>> types = {
      {"", 2},  {"123", 0},       {"-12", 0},   {"-", 0},     {"1,000", 1},    {"1,000,000", 2},
      {"1.5", 1}, {"-1,234.5", 1}, {"1.2.3", 2}, {"1-2", 2},   {"--1", 2},      {"12a", 2},
      {",000", 2}, {",5", 2},
  };
  for (const auto& [text, type] : types) EXPECT_EQ(IsType(text), type) << text;

  const std::vector<std::pair<const char*, const char*>> plain = {
      {"", ""}, {"1,234.50", "1234.50"}, {"(1,234)", "-1234"}, {"$ -12", "-12"},
      {"1.5e3 kg", "1.5e3"}, {"EUR 7", "7"},
  };
  for (const auto& [text, number] : plain) EXPECT_EQ(RemoveSeps(text), number) << text;

  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  // With the separators swapped by the locale, the result still uses '.' as the decimal point.
  EXPECT_EQ(RemoveSeps("1.234,5"), "1234.5");
  EXPECT_EQ(IsType("1.234,5"), 1);
}

TEST(Classification, DateTexts) {
  // Three parts with two slashes are needed, and no part may be empty.
  for (const char* text : {"1/2/3", "12/31/2004"}) EXPECT_TRUE(IsDateStr(text)) << text;
  for (const char* text : {"/1/2", "1//2", "1/2", "12"}) EXPECT_FALSE(IsDateStr(text)) << text;
}

TEST(Dates, ShortDatesTakeFourDigitYearsAsTheyStand) {
  // Two-digit years 25 and below go to 2000 onward, and 26 upward to 1900 onward. A point or
  // hyphen separates like a slash, and three digits such as 100 are taken as the year itself.
  const std::vector<std::tuple<const char*, int, int, int>> us = {
      {"2/3/04", 2004, 2, 3}, {"2/3/26", 1926, 2, 3}, {"2/3/2004", 2004, 2, 3},
      {"12.31.1999", 1999, 12, 31}, {"1-2-25", 2025, 1, 2}, {"2/3/100", 100, 2, 3},
  };
  for (const auto& [text, y, m, d] : us) EXPECT_EQ(StrToShortdateUS(text), EncodeDate(y, m, d)) << text;
  EXPECT_EQ(StrToShortDateEU("3/2/2004"), EncodeDate(2004, 2, 3));
  EXPECT_EQ(StrToShortDateEU("31.12.99"), EncodeDate(1999, 12, 31));
  // Texts without three numeric parts give 0. A date with three numbers that does not exist, or a
  // negative year, raises EConvertError instead.
  for (const char* none : {"20040203", "2/3", "a/3/4", "2/3/x"}) EXPECT_EQ(StrToShortdateUS(none), 0.0) << none;
  EXPECT_THROW(StrToShortdateUS("2/30/04"), EConvertError);
  EXPECT_THROW(StrToShortdateUS("2/3/-5"), EConvertError);
}

TEST(Dates, NextDateStepsByOneUnit) {
  const TDateTime start = EncodeDate(2004, 1, 31);
  // The arguments are years, months, days and then a span. Days add 3 to 31 January, giving 3
  // February.
  EXPECT_EQ(GetNextDate(start, 0, 0, 3, 0), EncodeDate(2004, 2, 3));
  EXPECT_EQ(GetNextDate(start, 2, 0, 0, 0), EncodeDate(2006, 1, 31));
  // Months carry across the year: November + 3 is February of the next year, and February - 3 is
  // November of the year before.
  EXPECT_EQ(GetNextDate(EncodeDate(2004, 11, 15), 0, 3, 0, 0), EncodeDate(2005, 2, 15));
  EXPECT_EQ(GetNextDate(EncodeDate(2004, 2, 15), 0, -3, 0, 0), EncodeDate(2003, 11, 15));
  // A nonzero span is added as it stands, and the year and month steps are not applied.
  EXPECT_EQ(GetNextDate(start, 1, 1, 0, 7.5), start + 7.5);
  EXPECT_THROW(GetNextDate(start, 0, 1, 0, 0), EConvertError);  // 31 February
}

TEST(Colours, HtmlAndDarkened) {
  // The hex digits are upper case in red, green, blue order.
  EXPECT_EQ(HTMLColor(RGB(0x12, 0xAB, 0xFF)), "12ABFF");
  EXPECT_EQ(HTMLColor(clBlack), "000000");
  // Each channel is halved with integer division: 101 / 2 = 50. A system colour is first resolved
  // to RGB.
  EXPECT_EQ(DarkenColor(RGB(200, 101, 0)), RGB(100, 50, 0));
  EXPECT_EQ(DarkenColor(clBtnFace), RGB(GetRValue(ColorToRGB(clBtnFace)) / 2, GetGValue(ColorToRGB(clBtnFace)) / 2,
                                        GetBValue(ColorToRGB(clBtnFace)) / 2));
}

TEST(Clipboard, FragmentOffsetsCountBytesOfTheUtf8Text) {
  AnsiString s = "<b>caf\xC3\xA9</b>";  // 11 characters, 12 bytes
  // MakeFragment wraps the text in place in the clipboard HTML format, with a header whose five
  // offsets are eight-digit byte counts.
  MakeFragment(s);
  // The header is 97 bytes: five CRLF-terminated lines. StartHTML points just past it.
  const size_t header = 97;
  EXPECT_EQ(s.substr(0, header),
            "Version:1.0\r\nStartHTML:00000097\r\nEndHTML:00000251\r\n"
            "StartFragment:00000207\r\nEndFragment:00000219\r\n");
  EXPECT_EQ(s.size(), 251u);
  // EndFragment 219 = StartFragment 207 + 12 bytes of the UTF-8 fragment, and EndHTML equals the
  // total length of 251.
  EXPECT_EQ(s.substr(207, 12), "<b>caf\xC3\xA9</b>");
  EXPECT_EQ(s.substr(219), "<!--EndFragment--></body></html>");
  EXPECT_NE(s.find("charset=utf-8"), AnsiString::npos);
}

TEST(Filter, PatternsComparisonsAndWildcards) {
  // When both sides parse as numbers they compare numerically, so 10 > 9 and 1,000 is not below
  // 2.5. Dates compare as dates, letters as text, and quotes around an operand are stripped.
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {">=10", "10", true},   {">10", "10", false},     {">9", "10", true},  // numbers, not texts
      {"<=2.5", "2.5", true}, {"<2.5", "1,000", false},
      {">b", "c", true},      {">b", "a", false},       {">\"b\"", "c", true},
      {">1/2/2004", "1/3/2004", true}, {"<1/2/2004", "12/31/2003", true},
      {">5&<10", "7", true},  {">5&<10", "12", false},
      {">5^<2", "1", true},   {">5^<2", "3", false},
      {"a*a", "a", false},    {"a*a", "aba", true},     {"a**c", "abc", true},
      {"!a*", "abc", false},  {"!a*", "xyz", true},
      {"a?c", "abc", true},   {"a?c", "ac", false},     {"a\\*", "a*", true}, {"a\\*", "ab", false},
      {"\"a b\"", "a b", true}, {"", "", true},         {"abc", "ab", false},
  };
  for (const auto& [pattern, value, result] : cases) EXPECT_EQ(Matches(pattern, value), result) << pattern << " / " << value;
}

TEST(Filter, WildcardsTakeWholeCharactersOfTheText) {
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {"caf?", "caf\xC3\xA9", true},       {"?", "\xE2\x82\xAC", true},  {"??", "\xC3\xA9", false},
      {"a?c", "a\xC3\xA9" "c", true},      {"*?", "\xC3\xA9", true},      {"*??", "\xC3\xA9", false},
      {"?*\xA9", "\xC3\xA9", false},       {"*\xC3\xA9", "x\xC3\xA9", true},
  };
  for (const auto& [pattern, value, result] : cases) EXPECT_EQ(Matches(pattern, value), result) << pattern << " / " << value;
}

TEST(Filter, NanAndInfCompareAsWords) {
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {"<=5", "nan", false}, {">=5", "nan", true},  // as texts
      {">-10", "-inf", true}, {"<=5", "5", true},
  };
  for (const auto& [pattern, value, result] : cases) EXPECT_EQ(Matches(pattern, value), result) << pattern << " / " << value;
}

TEST(Filter, ExpressionsJoinPartsLeftToRight) {
  // '|' and ';' join alternatives and '&' requires both. A leading '=' and the blanks around each
  // part are dropped, and quotes keep '|' or a blank inside one operand.
  const std::vector<std::tuple<const char*, const char*, bool, bool>> cases = {
      // filter, value, case sensitive, result
      {"a*|b*", "apple", true, true},     {"a*|b*", "banana", true, true},
      {"a*|b*", "cherry", true, false},   {"=a*|b*", "banana", true, true},
      {" a* | b* ", "banana", true, true}, {"a*&*e", "apple", true, true},
      {"a*&*e", "avocado", true, false},  {"x*;a*", "apple", true, true},
      {"A*", "apple", true, false},       {"A*", "apple", false, true},
      {"\xC3\xA9*", "\xC3\x89t\xC3\xA9", false, true},  // locale-aware upper case
      {"a*&b*|c*", "cat", true, true},    // (a & b) | c, no precedence
      {"c*|a*&b*", "cat", true, false},   // (c | a) & b
      {"\"a|b\"", "a|b", true, true},     {"\"a b\"", "a b", true, true},
  };
  for (const auto& [filter, value, cs, result] : cases)
    EXPECT_EQ(MatchStrEx(filter, value, cs), result) << filter << " / " << value;
}


TEST(OemText, ConvertsCellTextToTheConsoleCodePageAndBack) {
  AnsiString s = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x94\x80 \xE2\x82\xAC";  // "Grüße ─ €"
  // The UTF-8 text is converted in place to the console code page, and a character with no OEM
  // form becomes '?'.
  StringToOem(s);
  EXPECT_EQ(s, "Gr\x81\xE1" "e \xC4 ?");  // the euro sign has no OEM character
  // The round trip restores every character except the one already replaced by '?'.
  OemToString(s);
  EXPECT_EQ(s, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x94\x80 ?");

  // Conversion stops at the first 0 byte, so the bytes after it are lost.
  s = AnsiString("ab\0cd", 5);  // the text ends at character 0
  StringToOem(s);
  EXPECT_EQ(s, "ab");
  s = AnsiString("\xFF\x00x", 3);
  // Here too the text ends at the 0, and the single byte before it comes back as a two-byte UTF-8
  // sequence.
  OemToString(s);
  EXPECT_EQ(s, "\xC2\xA0");
}

}  // namespace

namespace {

// The combo button asks the theme only when its caller wants the themed
// look and a theme is active; otherwise it draws the classic button.
TEST(Painters, ComboButtonTakesTheThemeOnlyWhenAskedAndActive) {
  TRecordingThemeService theme;
  // The recording service logs each open, draw and close, and reports itself active until told
  // otherwise.
  InstallThemeService(&theme);
  Painting themed(60, 20);
  DrawComboButton(&themed.canvas, nullptr, {0, 0, 60, 20}, true);
  // One themed draw opens the combo box class, draws the drop-down part in its normal state on the
  // button rectangle, and closes the handle once.
  ASSERT_EQ(theme.drawn.size(), 1u);
  EXPECT_EQ(theme.opened, std::vector<AnsiString>{kThemeComboBox});
  EXPECT_EQ(theme.drawn[0].part, CP_DROPDOWNBUTTON);
  EXPECT_EQ(theme.drawn[0].state, CBXS_NORMAL);
  EXPECT_EQ(theme.drawn[0].rect, (TRect{42, 1, 58, 19}));
  EXPECT_EQ(theme.closed, 1);
  // The pixel shows the colour the recording service paints, so the theme draw reached the canvas.
  EXPECT_EQ(themed.canvas.Pixels(50, 10), theme.partColor);

  Painting classic(60, 20);
  DrawComboButton(&classic.canvas, nullptr, {0, 0, 60, 20}, false);
  theme.active = false;
  // With themes off, or the caller not asking for them, nothing is added to the log and the
  // classic button is painted instead.
  DrawComboButton(&classic.canvas, nullptr, {0, 0, 60, 20}, true);
  EXPECT_EQ(theme.drawn.size(), 1u);
  EXPECT_NE(classic.canvas.Pixels(50, 10), theme.partColor);
  EXPECT_NE(classic.canvas.Pixels(50, 10), clWhite);
  // The service is uninstalled so that later tests do not draw through this local object.
  InstallThemeService(nullptr);
}

TEST(Painters, BitmapResourceDrawnTransparentOrRefusedWhole) {
  // The resource is registered under a name with a 3 x 3 drawing callback, which paints fuchsia
  // with one blue pixel in the middle.
  RegisterBitmapResource("TESTDOT", 3, 3, [](TCanvas& c, int w, int h) {
    c.Brush()->SetColor(clFuchsia);
    c.FillRect({0, 0, w, h});
    c.SetPixel(1, 1, clBlue);
  });
  Painting p(10, 10);
  // Fuchsia is replaced by clLime as with DrawBitmapTransp, and only the 3 x 3 area at the
  // rectangle's corner is drawn.
  DrawBitmapResourceTransp(&p.canvas, clLime, {2, 2, 10, 10}, "TESTDOT");
  EXPECT_EQ(p.canvas.Pixels(2, 2), clLime);
  EXPECT_EQ(p.canvas.Pixels(3, 3), clBlue);
  EXPECT_EQ(p.canvas.Pixels(5, 5), clWhite);

  Painting untouched(10, 10);
  // An unknown name raises EResNotFound before anything is drawn, so the canvas is still white.
  EXPECT_THROW(DrawBitmapResourceTransp(&untouched.canvas, clLime, {0, 0, 10, 10}, "NOSUCHBITMAP"), EResNotFound);
  EXPECT_EQ(untouched.canvas.Pixels(0, 0), clWhite);
}

}  // namespace
