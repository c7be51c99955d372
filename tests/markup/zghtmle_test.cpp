// The mark-up engine drawn on a recording canvas in the fixed test face:
// where each piece of text goes and in which font and colours, what a
// measure and a hit test return, pictures, controls and the label variant.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <tuple>

#include "framework/testing/recordingtheme.h"
#include "markup/picturecontainer.h"
#include "markup/zghtmle.h"
#include "framework/resources.h"
#include "framework/streams.h"
#include "tests/support/giffixture.h"
#include "tests/support/recordingcanvas.h"
#include "tests/support/scratch.h"

namespace {

using benchtest::RecordingCanvas;

struct Options {
  TRect bounds{0, 0, 300, 100};
  int x = -1;
  int y = -1;
  int focusLink = -1;
  int hoverLink = 0;
  bool hitTestOnly = false;
  bool measureOnly = false;
  bool selected = false;
  bool hoverOnly = false;
  bool wordWrap = true;
  bool blinkOn = true;
  bool controlDown = false;
  TColor hoverColor = clNone;
  TColor hoverFontColor = clNone;
  TImageList* images = nullptr;
  THTMLPictureCache* cache = nullptr;
  TPictureContainer* container = nullptr;
  AnsiString controlID = "";
};

struct Drawn {
  bool hit = false;
  AnsiString anchor, plain, focus, title, controlID, controlValue, controlType;
  int xSize = 0, ySize = 0, links = 0, mouseLink = 0;
  TRect hoverRect, controlRect;
};

Drawn Draw(TCanvas& canvas, const AnsiString& text, const Options& o = {}) {
  Drawn d;
  d.controlID = o.controlID;
  d.hit = HTMLDrawEx(&canvas, text, o.bounds, o.images, o.x, o.y, o.focusLink, o.hoverLink, 2, o.hitTestOnly,
                     o.measureOnly, false, o.blinkOn, o.selected, o.hoverOnly, o.wordWrap, o.controlDown, 1.0, clBlue,
                     o.hoverColor, o.hoverFontColor, clGray, d.anchor, d.plain, d.focus, d.title, d.xSize, d.ySize,
                     d.links, d.mouseLink, d.hoverRect, d.controlRect, d.controlID, d.controlValue, d.controlType,
                     o.cache, o.container, nullptr);
  return d;
}

class MarkupEngine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rec.fontFound) << "the fixed test face is missing (fonts-dejavu-core)"; }
  int Width(const AnsiString& s) { return rec.canvas.TextWidth(s); }
  int GhHeight() { return rec.canvas.TextHeight("gh"); }
  // The DrawText call that drew text.
  const TCanvasCall& Drew(const AnsiString& text) {
    const TCanvasCall* call = rec.Text(text);
    if (!call) ADD_FAILURE() << "not drawn: " << text;
    static const TCanvasCall none;
    return call ? *call : none;
  }

  RecordingCanvas rec{400, 200};
};

TEST_F(MarkupEngine, EmptyTextMeasuresTheHeightOfOneLine) {
  const Drawn d = Draw(rec.canvas, "", {.measureOnly = true});
  EXPECT_FALSE(d.hit);
  EXPECT_EQ(d.xSize, 0);
  EXPECT_EQ(d.ySize, GhHeight());
  EXPECT_EQ(d.mouseLink, -1);
}

TEST_F(MarkupEngine, PiecesFollowEachOtherInTheirFonts) {
  const Drawn d = Draw(rec.canvas, "ab <b>cd</b><i>e</i> <u>f</u><s>g</s>");
  const TCanvasCall& ab = Drew("ab ");
  const TCanvasCall& cd = Drew("cd");
  EXPECT_EQ(ab.args[0], 1);  // one pixel in from the left edge
  EXPECT_EQ(cd.args[0], 1 + Width("ab "));
  EXPECT_EQ(ab.fontStyle, 0u);
  EXPECT_EQ(cd.fontStyle, unsigned(fsBold));
  EXPECT_EQ(Drew("e").fontStyle, unsigned(fsItalic));
  EXPECT_EQ(Drew("f").fontStyle, unsigned(fsUnderline));
  EXPECT_EQ(Drew("g").fontStyle, unsigned(fsStrikeOut));
  EXPECT_EQ(Drew("cd").args[4] & DT_NOPREFIX, unsigned(DT_NOPREFIX));
  EXPECT_EQ(d.plain, "ab cde fg");
  EXPECT_EQ(d.ySize, GhHeight());
  // Pen, brush and font are as they were.
  EXPECT_EQ(rec.canvas.Font()->Style(), 0u);
  EXPECT_EQ(rec.canvas.Font()->Name(), benchtest::kTestFontName);
  EXPECT_EQ(rec.canvas.Brush()->Color(), clWhite);
}

TEST_F(MarkupEngine, FontTagsSetFaceColourAndSize) {
  Draw(rec.canvas,
       "<FONT COLOR=\"#ff0000\">a</FONT><font color=\"CLNAVY\">b</font><FONT COLOR=\"clnosuch\">c</FONT>"
       "<FONT SIZE=\"3\">d</FONT><FONT size=\"9\">e</FONT><FONT COLOR=\"#GG0000\">f</FONT>g");
  EXPECT_EQ(Drew("a").fontColor, 0x0000FF);
  EXPECT_EQ(Drew("b").fontColor, 0x800000);
  EXPECT_EQ(Drew("c").fontColor, clBlack);
  EXPECT_EQ(Drew("d").fontSize, 12);
  EXPECT_EQ(Drew("e").fontSize, 9);
  // Digits that are not hexadecimal leave the colour as it was.
  EXPECT_EQ(Drew("f").fontColor, clBlack);
  EXPECT_EQ(Drew("g").fontSize, 10);
  // A face longer than any family's name is cut to the longest one kept.
  const AnsiString face(300, 'f');
  Draw(rec.canvas, "<FONT FACE=\"" + face + "\">h</FONT>");
  EXPECT_EQ(Drew("h").fontName, face.substr(0, 255));
}

// Formatting is flags, not a stack: a closing FONT goes back to the base
// font whatever FONT lies around it, and to the background before the last
// FONT BGCOLOR (the body's colour).
TEST_F(MarkupEngine, AClosingFontTagReturnsToTheBaseFont) {
  Draw(rec.canvas,
       "<FONT COLOR=\"clRed\" SIZE=\"4\">a<FONT COLOR=\"clBlue\" SIZE=\"1\">b</FONT>c</FONT>d"
       "<B><B>x</B>y");
  EXPECT_EQ(Drew("a").fontColor, clRed);
  EXPECT_EQ(Drew("b").fontColor, clBlue);
  EXPECT_EQ(Drew("b").fontSize, 8);
  EXPECT_EQ(Drew("c").fontColor, clBlack);
  EXPECT_EQ(Drew("c").fontSize, 10);
  EXPECT_EQ(Drew("d").fontColor, clBlack);
  EXPECT_EQ(Drew("d").fontSize, 10);
  // Flags do not nest: one </B> ends bold.
  EXPECT_EQ(Drew("y").fontStyle, 0u);

  rec.calls.clear();
  Draw(rec.canvas, "<FONT BGCOLOR=\"clRed\">e<FONT BGCOLOR=\"clBlue\">f</FONT>g</FONT>h");
  EXPECT_EQ(Drew("e").brushColor, clRed);
  EXPECT_EQ(Drew("f").brushColor, clBlue);
  EXPECT_EQ(Drew("g").brushColor, clRed) << "the background before the last FONT BGCOLOR";
  EXPECT_EQ(Drew("h").brushColor, clRed);
  rec.calls.clear();
  Draw(rec.canvas, "<BODY BGCOLOR=\"clYellow\"><FONT BGCOLOR=\"clRed\">i</FONT>j<FONT COLOR=\"clRed\">k</FONT>l");
  EXPECT_EQ(Drew("i").brushColor, clRed);
  EXPECT_EQ(Drew("j").brushColor, clYellow);
  EXPECT_EQ(Drew("l").brushColor, clYellow);
}

TEST_F(MarkupEngine, BreaksEntitiesAndTheEndOfTheText) {
  Drawn d = Draw(rec.canvas, "a<BR>b&amp;c &copy; &AMP; &lt;x&gt; &LT;");
  EXPECT_EQ(d.plain, "a\rb&c \xC2\xA9 & <x> &LT;");
  EXPECT_EQ(d.ySize, 2 * GhHeight());
  EXPECT_GT(Drew("b&c ").args[1], Drew("a").args[1]);
  // "&amp;" is replaced until none is left, in any case.
  EXPECT_EQ(Draw(rec.canvas, "x&amp;amp;AMP;y &AmP;&amp;quot;").plain, "x&y &\"");
  // A carriage return is a break; a line feed is dropped.
  EXPECT_EQ(Draw(rec.canvas, "a\r\nb").plain, "a\rb");
  // "<#word>" shows as "#word".
  EXPECT_EQ(Draw(rec.canvas, "<#tag> x").plain, "#tag x");
  // A "<" at the end or without ">" ends the text.
  EXPECT_EQ(Draw(rec.canvas, "ab<").plain, "ab");
  EXPECT_EQ(Draw(rec.canvas, "ab<x").plain, "ab");
  EXPECT_EQ(Draw(rec.canvas, "a<b c").plain, "a");
  // Unknown tags are removed without effect.
  EXPECT_EQ(Draw(rec.canvas, "a<DIV>b<TABLE>c").plain, "abc");
}

TEST_F(MarkupEngine, SubscriptAndSuperscriptTakeExactTagsAndRaiseTheLine) {
  const int h = GhHeight();
  EXPECT_EQ(Draw(rec.canvas, "a<SUB>b</SUB>", {.measureOnly = true}).ySize, h + h / 4);
  EXPECT_EQ(Draw(rec.canvas, "a<sup>b</sup><sub>c</sub>", {.measureOnly = true}).ySize, h + 2 * (h / 4));
  // A SUB tag with an attribute is not subscript.
  EXPECT_EQ(Draw(rec.canvas, "a<SUB x=\"1\">b", {.measureOnly = true}).ySize, h);
  rec.calls.clear();
  Draw(rec.canvas, "a<SUB>b</SUB><SUP>c</SUP>");
  EXPECT_EQ(Drew("b").args[3], Drew("a").args[3] + h / 4);
  EXPECT_EQ(Drew("c").args[3], Drew("a").args[3] - h / 4);
}

TEST_F(MarkupEngine, ListItemsGoOnLinesOfTheirOwnWithBullets) {
  const Drawn d = Draw(rec.canvas, "<UL><LI>one<LI>two</UL>");
  const TCanvasCall& one = Drew("one");
  const TCanvasCall& two = Drew("two");
  EXPECT_EQ(one.args[0], 1 + 12);
  EXPECT_EQ(two.args[0], 1 + 12);
  EXPECT_EQ(two.args[1], one.args[1] + GhHeight());
  EXPECT_EQ(rec.Named("DrawText").size(), 4u);  // two bullets, two words
  EXPECT_EQ(d.xSize, 12 + Width("one"));
  // Outside a list the bullet stands left of the text and takes no room.
  rec.calls.clear();
  Draw(rec.canvas, "<LI>x");
  EXPECT_EQ(Drew("x").args[0], 1);
}

TEST_F(MarkupEngine, WrappingAtBlanksAndEllipsisWithout) {
  // A piece fits with its trailing blank; the line's width leaves it out.
  const Options narrow{.bounds = {0, 0, Width("aaa bbb ") + 2, 100}};
  Drawn d = Draw(rec.canvas, "aaa bbb ccc", narrow);
  EXPECT_EQ(Drew("ccc").args[0], 1);
  EXPECT_EQ(Drew("ccc").args[1], Drew("aaa ").args[1] + GhHeight());
  EXPECT_EQ(d.xSize, Width("aaa bbb"));
  // A word wider than the rectangle stays on its line.
  d = Draw(rec.canvas, "abcdefghijklmnop", {.bounds = {0, 0, 20, 100}, .measureOnly = true});
  EXPECT_EQ(d.ySize, GhHeight());
  // Without wrapping the first overflowing piece is the last shown, with an
  // ellipsis.
  rec.calls.clear();
  d = Draw(rec.canvas, "aaa <U>bbb </U>ccc ddd<BR>eee", {.bounds = {0, 0, Width("aaa bbb ") + 3, 100}, .wordWrap = false});
  EXPECT_EQ(rec.Texts(), (std::vector<AnsiString>{"aaa ", "bbb ", "ccc ddd"}));
  EXPECT_TRUE(rec.Named("DrawText")[2].args[4] & DT_END_ELLIPSIS);
  EXPECT_EQ(d.ySize, GhHeight());
}

// Without wrapping, a line of 100,000 characters (as a loaded file's cell
// brings) is cut with an ellipsis where the first few hundred of it are.
TEST_F(MarkupEngine, ALongLineWithoutWrappingIsCutWhereItsHeadIs) {
  AnsiString line;
  for (int word = 0; line.size() < 100'000; ++word) line += "cell" + std::to_string(word) + " ";
  RecordingCanvas head{400, 200};
  QImage blank(400, 200, QImage::Format_RGB32);
  blank.fill(Qt::white);
  for (const AnsiString& prefix : {AnsiString(), AnsiString("<B>x</B> <I>")}) {
    for (RecordingCanvas* paper : {&rec, &head}) {
      paper->canvas.Brush()->SetColor(clWhite);
      paper->canvas.FillRect({0, 0, 400, 200});
    }
    const Options cell{.bounds = {0, 0, 300, 100}, .wordWrap = false};
    const Drawn whole = Draw(rec.canvas, prefix + line, cell);
    Draw(head.canvas, prefix + line.substr(0, 300), cell);
    EXPECT_FALSE(rec.Image() == blank) << prefix;
    EXPECT_TRUE(rec.Image() == head.Image()) << prefix;
    EXPECT_EQ(whole.ySize, GhHeight());
  }
}

// A tab takes a piece's text to the next tab stop counted from the piece's
// start, in the measure as in the drawing, in both variants.
TEST_F(MarkupEngine, TabsReachTheNextStopOfTheirPiece) {
  TRect probe{0, 0, 1, 1};
  rec.canvas.DrawText("\tx", probe, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  const int stop = probe.Width() - Width("x");
  ASSERT_GT(stop, Width("ab"));
  EXPECT_EQ(Draw(rec.canvas, "ab\tc", {.measureOnly = true}).xSize, stop + Width("c"));
  EXPECT_EQ(Draw(rec.canvas, "a\tb\tc\td", {.bounds = {0, 0, 1000, 100}, .measureOnly = true}).xSize,
            3 * stop + Width("d"));
  Draw(rec.canvas, "ab\tc <b>d</b>", {.bounds = {0, 0, 1000, 100}});
  EXPECT_EQ(Drew("d").args[0], 1 + stop + Width("c "));

  AnsiString anchor, plain, focus;
  int xSize = 0, ySize = 0, links = 0, mouseLink = 0;
  TRect hover;
  HTMLDrawEx(&rec.canvas, "ab\tc", {0, 0, 1000, 100}, nullptr, -1, -1, -1, 0, 2, false, true, false, true, false,
             false, true, 1.0, clBlue, clNone, clNone, clGray, anchor, plain, focus, xSize, ySize, links, mouseLink,
             hover, nullptr, nullptr, 0);
  EXPECT_EQ(xSize, stop + Width("c"));
}

TEST_F(MarkupEngine, DrawingStopsAtTheBottomMeasuringGoesOn) {
  const AnsiString text = "1<BR>2<BR>3<BR>4";
  const int h = GhHeight();
  const Drawn drawn = Draw(rec.canvas, text, {.bounds = {0, 0, 100, 2 * h + h / 2}});
  EXPECT_EQ(rec.Texts(), (std::vector<AnsiString>{"1", "2"}));
  EXPECT_EQ(drawn.plain, "1\r2\r");
  EXPECT_EQ(Draw(rec.canvas, text, {.bounds = {0, 0, 100, 2 * h}, .measureOnly = true}).ySize, 4 * h);
}

TEST_F(MarkupEngine, ParagraphAlignmentIndentAndRule) {
  Draw(rec.canvas, "<P ALIGN=\"RIGHT\">ab</P><P align=\"center\">cd</P><P INDENT=\"7\" ALIGN=\"LEFT\">ef<HR>gh",
       {.bounds = {0, 0, 200, 200}});
  EXPECT_EQ(Drew("ab").args[0], 200 - Width("ab"));
  EXPECT_EQ(Drew("cd").args[0], 1 + (200 - 1 - Width("cd")) / 2);
  EXPECT_EQ(Drew("ef").args[0], 1 + 7);
  EXPECT_EQ(Drew("gh").args[0], 1 + 7);
  const std::vector<TCanvasCall> lines = rec.Named("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].penColor, clBlack);
  EXPECT_EQ(lines[0].args[0], 200);
}

TEST_F(MarkupEngine, AnchorsAreFoundByHitTestsWithTheirTitles) {
  const AnsiString text = "go <A HREF=\"Docs/Page\" title=\"More here\">there</A> now";
  const int x = 1 + Width("go ") + 2;
  const int y = GhHeight() / 2;
  Drawn d = Draw(rec.canvas, text, {.x = x, .y = y, .hitTestOnly = true});
  EXPECT_TRUE(d.hit);
  EXPECT_EQ(d.anchor, "Docs/Page");  // as written
  EXPECT_EQ(d.title, "MORE HERE");
  EXPECT_EQ(d.mouseLink, 1);
  EXPECT_EQ(d.links, 1);
  EXPECT_EQ(d.hoverRect, (TRect{1 + Width("go "), 0, 1 + Width("go there"), GhHeight()}));
  EXPECT_TRUE(rec.Named("DrawText").empty());  // hit tests draw nothing

  d = Draw(rec.canvas, text, {.x = 1, .y = y, .hitTestOnly = true});
  EXPECT_FALSE(d.hit);
  EXPECT_EQ(d.mouseLink, -1);
  // Below the line's text band the anchor is not hit.
  EXPECT_FALSE(Draw(rec.canvas, text, {.x = x, .y = GhHeight() + 3, .hitTestOnly = true}).hit);
  // Drawing reports no anchor through its text.
  EXPECT_FALSE(Draw(rec.canvas, text, {.x = x, .y = y}).hit);
}

TEST_F(MarkupEngine, AnchorColoursFocusAndHover) {
  const AnsiString text = "<A HREF=\"1\">one</A> <A HREF=\"2\">two</A> x";
  Drawn d = Draw(rec.canvas, text, {.focusLink = 1});
  EXPECT_EQ(Drew("one").fontColor, clBlue);
  EXPECT_EQ(Drew("one").fontStyle, unsigned(fsUnderline));
  EXPECT_EQ(Drew("x").fontColor, clBlack);
  EXPECT_EQ(Drew("x").fontStyle, 0u);
  EXPECT_EQ(d.focus, "2");
  const std::vector<TCanvasCall> focus = rec.Named("DrawFocusRect");
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].args[0], 1 + Width("one ") - 1);
  EXPECT_EQ(focus[0].args[2], 1 + Width("one two") + 1);

  rec.calls.clear();
  Draw(rec.canvas, text, {.hoverLink = 2, .hoverOnly = true, .hoverColor = clYellow, .hoverFontColor = clRed});
  EXPECT_EQ(Drew("one").fontStyle, 0u);
  EXPECT_EQ(Drew("one").fontColor, clBlue);
  EXPECT_EQ(Drew("two").fontStyle, unsigned(fsUnderline));
  EXPECT_EQ(Drew("two").fontColor, clRed);
  EXPECT_EQ(Drew("two").brushColor, clYellow);
  EXPECT_EQ(Drew("x").brushStyle, bsClear);

  // Drawing selected keeps the caller's colours.
  rec.calls.clear();
  rec.canvas.Font()->SetColor(clWhite);
  Draw(rec.canvas, "<FONT COLOR=\"clRed\">a</FONT><A HREF=\"h\">b</A>", {.selected = true});
  EXPECT_EQ(Drew("a").fontColor, clWhite);
  EXPECT_EQ(Drew("b").fontColor, clWhite);
}

TEST_F(MarkupEngine, FlagsLeftOpenOnALineDoNotReachBackToItsStart) {
  Draw(rec.canvas, "one <SHAD>two<BR>three <E>four");
  // Only "two" is shadowed (drawn twice); "one" before the tag once.
  const std::vector<AnsiString> texts = rec.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "one "), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "two"), 2);
  // The shadow stays on across the break; the error line starts at "four".
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "three "), 2);
  const std::vector<TCanvasCall> zigzags = rec.Named("Polyline");
  ASSERT_EQ(zigzags.size(), 1u);
  EXPECT_EQ(zigzags[0].penColor, clRed);
}

TEST_F(MarkupEngine, HiddenHighlightAndBlink) {
  Drawn d = Draw(rec.canvas, "a<Z>secret</Z>b<HI>c</HI>d<BLINK>e</BLINK>", {.blinkOn = false});
  EXPECT_EQ(rec.Text("secret"), nullptr);
  EXPECT_EQ(d.plain, "abcde");
  EXPECT_EQ(Drew("b").args[0], 1 + Width("a"));
  EXPECT_EQ(Drew("c").brushColor, clHighlight);
  EXPECT_EQ(Drew("c").fontColor, clHighlightText);
  EXPECT_EQ(Drew("d").brushStyle, bsClear);
  EXPECT_EQ(Drew("d").fontColor, clBlack);
  EXPECT_EQ(Drew("e").fontColor, clWhite);  // the background at the call
}

// Pasted HTML brings closing tags whose opening tag the mark-up does not
// know (</H1>, a </P> of a paragraph without colour): with nothing saved
// they restore nothing.
TEST_F(MarkupEngine, ClosingTagsWithoutTheirOpeningTagKeepTheColours) {
  rec.canvas.Font()->SetColor(clNavy);
  Draw(rec.canvas, "<H1>a</H1>b<FONT BGCOLOR=\"#FFFF00\">c<P ALIGN=\"LEFT\">d</P>e</FONT>f<HI>g</HI>h");
  EXPECT_EQ(Drew("b").fontColor, clNavy);
  EXPECT_EQ(Drew("b").brushStyle, bsClear);
  EXPECT_EQ(Drew("e").brushColor, clYellow);
  EXPECT_EQ(Drew("e").brushStyle, bsSolid);
  EXPECT_EQ(Drew("f").brushStyle, bsClear);
  EXPECT_EQ(Drew("g").brushColor, clHighlight);
  EXPECT_EQ(Drew("h").fontColor, clNavy);
  EXPECT_EQ(Drew("h").brushStyle, bsClear);
}

TEST_F(MarkupEngine, BodyFillsTheRectangle) {
  Draw(rec.canvas, "<BODY BGCOLOR=\"clYellow\">a", {.bounds = {5, 5, 105, 55}});
  const std::vector<TCanvasCall> fills = rec.Named("Rectangle");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].args, (std::vector<int>{5, 5, 105, 55}));
  EXPECT_EQ(fills[0].brushColor, clYellow);
  EXPECT_EQ(Drew("a").brushColor, clYellow);
  EXPECT_EQ(rec.Image().pixelColor(50, 50), QColor(Qt::yellow));
}

// A picture of w x h pixels in one colour, as PNG bytes in a file.
AnsiString WritePicture(const benchtest::TempDir& dir, const char* name, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  const AnsiString path = dir.File(name);
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

TEST_F(MarkupEngine, PicturesFromTheContainerAndFiles) {
  const benchtest::TempDir dir;
  const AnsiString path = WritePicture(dir, "Logo.png", 20, 30);
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("logo");
  item->Picture()->LoadFromFile(path);
  THTMLPictureCache cache;

  Drawn d = Draw(rec.canvas, "a<IMG SRC=\"LOGO\">b", {.cache = &cache, .container = &container});
  EXPECT_EQ(d.xSize, Width("a") + 20 + Width("b"));
  EXPECT_EQ(d.ySize, 30);
  EXPECT_EQ(Drew("b").args[0], 1 + Width("a") + 20);
  const std::vector<TCanvasCall> drawn = rec.Named("StretchDraw");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].args, (std::vector<int>{1 + Width("a"), 0, 1 + Width("a") + 20, 30}));
  // A blank before a picture or control that ends the line is not trailing:
  // the line is as wide as what is drawn on it.
  EXPECT_EQ(Draw(rec.canvas, "a <IMG SRC=\"logo\">", {.measureOnly = true, .container = &container}).xSize,
            Width("a ") + 20);
  EXPECT_EQ(Draw(rec.canvas, "a <CONTROL TYPE=\"EDIT\" WIDTH=\"30\">", {.measureOnly = true}).xSize, Width("a ") + 30);

  // Files are named as written: a name in other letters is another file.
  d = Draw(rec.canvas, "<IMG SRC=\"file://" + path + "\" WIDTH=\"8\" HEIGHT=\"6\">", {.measureOnly = true, .cache = &cache});
  EXPECT_EQ(d.xSize, 8);
  EXPECT_EQ(d.ySize, GhHeight());
  const AnsiString wrongCase = (std::filesystem::path(path).parent_path() / "LOGO.PNG").string();
  d = Draw(rec.canvas, "x<IMG SRC=\"file://" + wrongCase + "\">", {.measureOnly = true, .cache = &cache});
  EXPECT_EQ(d.xSize, Width("x"));
  EXPECT_EQ(cache.Count(), 2);
  // Without a cache or container, or with an unknown source, nothing shows.
  EXPECT_EQ(Draw(rec.canvas, "<IMG SRC=\"logo\"><IMG SRC=\"web:x\">", {.measureOnly = true}).xSize, 0);
}

// A program resource that is no picture shows nothing and takes no room: the
// text around it is drawn, and the picture is not loaded again.
TEST_F(MarkupEngine, AResourceThatIsNoPictureShowsNothing) {
  RegisterDataResource("MarkupTestNotes", "plain words, no picture");
  THTMLPictureCache cache;
  const AnsiString text = "a<IMG SRC=\"res://MarkupTestNotes\">b<BODY BACKGROUND=\"res://MarkupTestNotes\">";
  for (int call = 0; call < 2; ++call) {
    rec.calls.clear();
    Drawn d;
    ASSERT_NO_THROW(d = Draw(rec.canvas, text, {.cache = &cache}));
    EXPECT_EQ(d.xSize, Width("a") + Width("b"));
    EXPECT_EQ(Drew("b").args[0], 1 + Width("a"));
    EXPECT_TRUE(rec.Named("StretchDraw").empty());
  }
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_TRUE(cache.GetPicture(0)->GetEmpty());
}

// A text may ask for any size; a picture or control is at most as large as
// the grid's largest row or column, so several in a line add up soundly.
TEST_F(MarkupEngine, StretchedPicturesAndControlsStayWithinTheLargestCellSize) {
  const benchtest::TempDir dir;
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("logo");
  item->Picture()->LoadFromFile(WritePicture(dir, "Logo.png", 20, 30));
  const AnsiString huge = "<IMG SRC=\"logo\" WIDTH=\"999999999\" HEIGHT=\"999999999\">";
  Drawn d = Draw(rec.canvas, huge + huge + huge, {.measureOnly = true, .container = &container});
  EXPECT_EQ(d.xSize, 3 * 65535);
  EXPECT_EQ(d.ySize, 65535);
  d = Draw(rec.canvas, "<CONTROL TYPE=\"EDIT\" WIDTH=\"999999999\">", {.measureOnly = true});
  EXPECT_EQ(d.xSize, 65535);
  // So many that their widths add up past the largest integer: the line
  // stops growing far past any screen instead of wrapping round.
  AnsiString many;
  for (int i = 0; i < 40000; ++i) many += huge;
  d = Draw(rec.canvas, many, {.measureOnly = true, .container = &container});
  EXPECT_EQ(d.xSize, 1 << 28);
}

// Sizes and angles a text gives stay within what a screen can use, and the
// sums of many of them cannot overflow: a font at most 65535 pixels high,
// indents of at most 65535 pixels, a control of a negative width takes no
// room, an angle within one turn, and the height of very many tall lines
// stops far past any screen.
TEST_F(MarkupEngine, SizesAndAnglesFromTheTextStayWithinWhatAScreenCanUse) {
  Draw(rec.canvas,
       "<FONT SIZE=\"999999999\">a</FONT><R a=\"999999999\">b</R><R a=\"-370\">c</R>"
       "<BR><P INDENT=\"999999999\">d</P><P INDENT=\"0\">e");
  EXPECT_EQ(Drew("a").fontSize, 49151);
  EXPECT_EQ(Drew("b").fontOrientation, 2790);
  EXPECT_EQ(Drew("c").fontOrientation, -3700);  // an angle that fits is taken as given
  EXPECT_EQ(Drew("d").args[0], 1 + 65535);

  Drawn d = Draw(rec.canvas, "<IND x=\"999999999\">", {.measureOnly = true});
  EXPECT_EQ(d.xSize, 65535);
  const AnsiString backwards = "<CONTROL TYPE=\"EDIT\" WIDTH=\"-999999999\">";
  rec.calls.clear();
  d = Draw(rec.canvas, backwards + backwards + backwards + "g");
  EXPECT_EQ(Drew("g").args[0], 1);
  EXPECT_EQ(d.xSize, Width("g"));

  const benchtest::TempDir dir;
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("bar");
  item->Picture()->LoadFromFile(WritePicture(dir, "bar.png", 1, 1));
  AnsiString tall;
  for (int i = 0; i < 5000; ++i) tall += "<IMG SRC=\"bar\" WIDTH=\"1\" HEIGHT=\"65535\"><BR>";
  d = Draw(rec.canvas, tall, {.measureOnly = true, .container = &container});
  EXPECT_EQ(d.ySize, 1 << 28);
  // An indent cut to the largest width still moves only forward.
  const AnsiString wide = "<IMG SRC=\"bar\" WIDTH=\"65535\" HEIGHT=\"1\">";
  d = Draw(rec.canvas, wide + wide + "<IND x=\"999999999\">", {.measureOnly = true, .container = &container});
  EXPECT_EQ(d.xSize, 2 * 65535);

  AnsiString deep;
  for (int i = 0; i < 6000; ++i) deep += "<UL>";
  d = Draw(rec.canvas, deep + "<LI>h", {.measureOnly = true, .wordWrap = false});
  EXPECT_EQ(d.xSize, 65535 / 12 * 12 + Width("h"));
}

TEST_F(MarkupEngine, PictureInsideAnAnchorIsHit) {
  const benchtest::TempDir dir;
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("pic");
  item->Picture()->LoadFromFile(WritePicture(dir, "p.png", 20, 20));
  const Drawn d = Draw(rec.canvas, "<A HREF=\"open\"><IMG SRC=\"pic\"></A>",
                       {.x = 10, .y = 10, .hitTestOnly = true, .container = &container});
  EXPECT_TRUE(d.hit);
  EXPECT_EQ(d.anchor, "open");
}

TEST_F(MarkupEngine, AltPictureIsShownWhileThePointerIsOverThePicture) {
  const benchtest::TempDir dir;
  TPictureContainer container(nullptr);
  for (const auto& [name, size] : {std::pair{"pic", 20}, std::pair{"hot", 12}}) {
    TPictureItem* item = container.Items()->Add();
    item->SetName(name);
    item->Picture()->LoadFromFile(WritePicture(dir, name, size, size));
  }
  const AnsiString text = "<A HREF=\"open\"><IMG SRC=\"pic\" ALT=\"hot\"></A>";
  Draw(rec.canvas, text, {.x = 10, .y = 10, .container = &container});
  std::vector<TCanvasCall> drawn = rec.Named("StretchDraw");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].args, (std::vector<int>{1, 0, 13, 12}));
  rec.calls.clear();
  const Drawn away = Draw(rec.canvas, text, {.x = 100, .y = 10, .container = &container});
  drawn = rec.Named("StretchDraw");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].args, (std::vector<int>{1, 0, 21, 20}));
  EXPECT_EQ(away.xSize, 20);
}

TEST_F(MarkupEngine, ImageListPictures) {
  TImageList images(nullptr, 16, 16);
  TBitmap strip;
  strip.SetSize(32, 16);
  images.AddMasked(strip, clFuchsia);
  EXPECT_EQ(Draw(rec.canvas, "<IMG SRC=\"IDX:1\">", {.measureOnly = true, .images = &images}).xSize, 16);
  EXPECT_EQ(Draw(rec.canvas, "<IMG SRC=\"idx:2\">", {.measureOnly = true, .images = &images}).xSize, 0);
  EXPECT_EQ(Draw(rec.canvas, "<IMG SRC=\"IDX:0\">", {.measureOnly = true}).xSize, 0);
}

TEST_F(MarkupEngine, AnimatedPictureShowsItsFrameOnTheClearedScreen) {
  const std::string gif = benchtest::MakeGif(12, 10, {{.left = 0, .top = 0, .width = 12, .height = 10, .colorIndex = 1},
                                                      {.left = 4, .top = 3, .width = 5, .height = 4, .colorIndex = 2}});
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("anim");
  TMemoryStream stream;
  stream.WriteBuffer(gif.data(), static_cast<std::int64_t>(gif.size()));
  stream.SetPosition(0);
  item->Picture()->LoadFromStream(&stream);
  item->Picture()->SetFrame(2);
  rec.canvas.Brush()->SetColor(clAqua);
  const Drawn d = Draw(rec.canvas, "<IMG SRC=\"anim\">", {.container = &container});
  EXPECT_EQ(d.xSize, 12);
  const std::vector<TCanvasCall> cleared = rec.Named("FillRect");
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].args, (std::vector<int>{1, 0, 13, 10}));
  EXPECT_EQ(cleared[0].brushColor, clAqua);
  const std::vector<TCanvasCall> drawn = rec.Named("StretchDraw");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].args, (std::vector<int>{1 + 4, 3, 1 + 4 + 5, 3 + 4}));
}

// A still GIF whose one frame covers part of its screen shows the frame at
// its place on the screen, and nothing is laid under it.
TEST_F(MarkupEngine, AStillPictureShowsItsFrameWhereItsScreenHasIt) {
  const std::string gif = benchtest::MakeGif(20, 16, {{.left = 5, .top = 4, .width = 10, .height = 8}});
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("still");
  TStringStream stream(gif);
  item->Picture()->LoadFromStream(&stream);
  const Drawn d = Draw(rec.canvas, "<IMG SRC=\"still\">", {.container = &container});
  EXPECT_EQ(d.xSize, 20);
  EXPECT_TRUE(rec.Named("FillRect").empty());
  const std::vector<TCanvasCall> drawn = rec.Named("StretchDraw");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].args, (std::vector<int>{1 + 5, 4, 1 + 5 + 10, 4 + 8}));

  // Stretched, the screen takes the size asked for and the frame its share.
  rec.calls.clear();
  Draw(rec.canvas, "<IMG SRC=\"still\" WIDTH=\"40\" HEIGHT=\"32\">", {.container = &container});
  const std::vector<TCanvasCall> stretched = rec.Named("StretchDraw");
  ASSERT_EQ(stretched.size(), 1u);
  EXPECT_EQ(stretched[0].args, (std::vector<int>{1 + 10, 8, 1 + 30, 24}));
}

// A 3 × 2 picture with an opaque, a half-transparent and a clear pixel.
QImage PatternTile() {
  QImage tile(3, 2, QImage::Format_ARGB32);
  tile.setPixelColor(0, 0, Qt::red);
  tile.setPixelColor(1, 0, QColor(0, 0, 255, 128));
  tile.setPixelColor(2, 0, Qt::transparent);
  tile.setPixelColor(0, 1, Qt::green);
  tile.setPixelColor(1, 1, Qt::black);
  tile.setPixelColor(2, 1, QColor(255, 255, 0, 64));
  return tile;
}

TEST_F(MarkupEngine, BodyBackgroundIsTiledOverTheRectangleOnly) {
  const benchtest::TempDir dir;
  const AnsiString tilePath = dir.File("t.png");
  ASSERT_TRUE(PatternTile().save(QString::fromStdString(tilePath), "PNG"));
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("tile");
  item->Picture()->LoadFromFile(tilePath);
  container.Items()->Add()->SetName("empty");
  const TRect bounds{5, 7, 300, 190};
  Draw(rec.canvas, "<BODY BACKGROUND=\"tile\"> ", {.bounds = bounds, .container = &container});

  // The pixels of the picture drawn once per step, each over the one before.
  QImage expected(rec.Image().size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter painter(&expected);
    painter.setClipRect(QRect(bounds.Left, bounds.Top, bounds.Width(), bounds.Height()));
    for (int y = bounds.Top; y < bounds.Bottom; y += 2)
      for (int x = bounds.Left; x < bounds.Right; x += 3) painter.drawImage(x, y, PatternTile());
  }
  EXPECT_EQ(rec.Image(), expected);
  // The cost follows the area: a few block draws, not one per tile.
  EXPECT_LE(rec.Named("StretchDraw").size(), 4u);

  // An empty picture draws nothing (and does not loop).
  rec.calls.clear();
  Draw(rec.canvas, "<BODY BACKGROUND=\"empty\">x", {.bounds = {0, 0, 25, 25}, .container = &container});
  EXPECT_TRUE(rec.Named("StretchDraw").empty());
}

TEST_F(MarkupEngine, BodyBackgroundOfOnePixelFillsALargeRectangleInFewDraws) {
  const benchtest::TempDir dir;
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("dot");
  item->Picture()->LoadFromFile(WritePicture(dir, "dot.png", 1, 1));
  RecordingCanvas large(520, 520);
  Draw(large.canvas, "<BODY BACKGROUND=\"dot\"> ", {.bounds = {10, 10, 510, 510}, .container = &container});
  EXPECT_LE(large.Named("StretchDraw").size(), 4u);
  for (const auto& [x, y, color] : std::vector<std::tuple<int, int, QColor>>{
           {10, 10, Qt::red}, {509, 509, Qt::red}, {260, 400, Qt::red}, {9, 10, Qt::white}, {510, 509, Qt::white}})
    EXPECT_EQ(large.Image().pixelColor(x, y), color) << x << "," << y;
}

TEST_F(MarkupEngine, RotatedTextRestoresTheRotationItFound) {
  Draw(rec.canvas, "a<R a=\"90\">b<R A=\"45\">c</R>d</R>e");
  EXPECT_EQ(Drew("a").fontOrientation, 0);
  EXPECT_EQ(Drew("b").fontOrientation, 900);
  EXPECT_EQ(Drew("c").fontOrientation, 450);
  EXPECT_EQ(Drew("d").fontOrientation, 900);
  EXPECT_EQ(Drew("e").fontOrientation, 0);
  EXPECT_EQ(rec.canvas.Font()->Orientation(), 0);
  // Rotations left open across lines: each line's drawing starts from what
  // its measuring started from, though the measuring closed some of them.
  rec.calls.clear();
  Draw(rec.canvas, "<R a=\"10\"><R a=\"20\"><R a=\"30\">f<BR></R></R><R a=\"40\">g</R>h<BR></R>i");
  EXPECT_EQ(Drew("f").fontOrientation, 300);
  EXPECT_EQ(Drew("g").fontOrientation, 400);
  EXPECT_EQ(Drew("h").fontOrientation, 100);
  EXPECT_EQ(Drew("i").fontOrientation, 0);
  // However many a text leaves open, they go with the call.
  AnsiString open;
  for (int i = 0; i < 500'000; ++i) open += "<R a=\"1\">";
  EXPECT_EQ(Draw(rec.canvas, open + "j<BR>k", {.measureOnly = true}).plain, "j\rk");
}

// Angles too large for tenths in an int keep their direction, up to the
// nine digits a number may have; the others are taken as they are.
TEST_F(MarkupEngine, RotationsTooLargeForTenthsKeepTheirDirection) {
  const struct {
    const char* angle;
    int tenths;
  } cases[] = {{"405", 4050}, {"214748364", 2147483640}, {"999999999", 2790}, {"-999999999", -2790}};
  for (const auto& c : cases) {
    rec.calls.clear();
    Draw(rec.canvas, std::string("<R A=\"") + c.angle + "\">b");
    EXPECT_EQ(Drew("b").fontOrientation, c.tenths) << c.angle;
  }
}

TEST_F(MarkupEngine, IndentParagraphBackgroundAndPictureAlignment) {
  Draw(rec.canvas, "a<IND x=\"50\">b<IND x=\"5\">c<BR><P BGCOLOR=\"#00FF00\">d</P>e", {.bounds = {0, 0, 200, 100}});
  EXPECT_EQ(Drew("b").args[0], 50);
  EXPECT_EQ(Drew("c").args[0], 50 + Width("b"));  // only forward
  EXPECT_EQ(Drew("d").brushColor, RGB(0, 0xFF, 0));
  EXPECT_EQ(Drew("e").brushStyle, bsClear);
  const std::vector<TCanvasCall> fills = rec.Named("FillRect");
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills[0].args, (std::vector<int>{0, GhHeight(), 200, 2 * GhHeight()}));

  const benchtest::TempDir dir;
  TPictureContainer container(nullptr);
  TPictureItem* item = container.Items()->Add();
  item->SetName("tall");
  item->Picture()->LoadFromFile(WritePicture(dir, "tall.png", 8, 40));
  rec.calls.clear();
  Draw(rec.canvas, "x<IMG SRC=\"tall\" ALIGN=\"TOP\">", {.container = &container});
  EXPECT_EQ(Drew("x").args[3], GhHeight());  // the text's bottom at the top of the picture's band
  rec.calls.clear();
  Draw(rec.canvas, "x<IMG SRC=\"tall\">", {.container = &container});
  EXPECT_EQ(Drew("x").args[3], 40);
}

TEST_F(MarkupEngine, AnAnchorOverTwoLinesIsHitOnItsSecondLine) {
  const Options narrow{.bounds = {0, 0, Width("aaa bbb ") + 2, 100}};
  const AnsiString text = "aaa <A HREF=\"x\">bbb ccc</A>";
  Options at = narrow;
  at.x = 3;
  at.y = GhHeight() + GhHeight() / 2;
  at.hitTestOnly = true;
  const Drawn d = Draw(rec.canvas, text, at);
  EXPECT_TRUE(d.hit);
  EXPECT_EQ(d.anchor, "x");
  EXPECT_EQ(d.mouseLink, 1);
  // The part on its last line, from that line's left.
  EXPECT_EQ(d.hoverRect, (TRect{1, GhHeight(), 1 + Width("ccc"), 2 * GhHeight()}));
}

class MarkupControls : public MarkupEngine {
 protected:
  void SetUp() override {
    MarkupEngine::SetUp();
    InstallThemeService(&theme);
  }
  void TearDown() override { InstallThemeService(nullptr); }
  TRecordingThemeService theme;
};

TEST_F(MarkupControls, ControlsTakeTheirSizesAndDrawThemedParts) {
  const AnsiString text =
      "<CONTROL TYPE=\"EDIT\" ID=\"e\" VALUE=\"v\" WIDTH=\"50\">"
      "<CONTROL TYPE=\"CHECK\" ID=\"c\" VALUE=\"true\" WIDTH=\"99\">"
      "<CONTROL TYPE=\"BUTTON\" ID=\"b\" VALUE=\"Go\" WIDTH=\"40\">"
      "<CONTROL TYPE=\"PASSWORD\" ID=\"p\" VALUE=\"abc\" WIDTH=\"x\">"
      "<CONTROL TYPE=\"EDIT\" ID=\"none\">";
  const Drawn d = Draw(rec.canvas, text, {.bounds = {0, 0, 400, 100}});
  // 50 + 16 + 40, and the password keeps the size of the button before it.
  EXPECT_EQ(d.xSize, 50 + 16 + 40 + 40);
  EXPECT_NE(rec.Text("v"), nullptr);
  EXPECT_NE(rec.Text("Go"), nullptr);
  EXPECT_NE(rec.Text("***"), nullptr);
  ASSERT_EQ(theme.drawn.size(), 2u);
  EXPECT_EQ(theme.drawn[0].className, "button");
  EXPECT_EQ(theme.drawn[0].part, BP_CHECKBOX);
  EXPECT_EQ(theme.drawn[0].state, CBS_CHECKEDNORMAL);
  EXPECT_EQ(theme.drawn[1].part, BP_PUSHBUTTON);
  EXPECT_EQ(theme.drawn[1].state, PBS_NORMAL);
  EXPECT_EQ(theme.closed, 2);

  // Drawn where it was laid out: a WIDTH that is not a number takes the size
  // of what came before it in the text (here nothing), not of what the
  // laying out met after it.
  rec.calls.clear();
  const Drawn after = Draw(rec.canvas,
                           "<CONTROL TYPE=\"EDIT\" ID=\"x\" WIDTH=\"x\">"
                           "<CONTROL TYPE=\"EDIT\" ID=\"w\" VALUE=\"w\" WIDTH=\"50\">");
  EXPECT_EQ(after.xSize, 50);
  EXPECT_EQ(Drew("w").args[0], 1 + 2);
}

TEST_F(MarkupControls, ControlsAreFoundByPointAndByIdentifier) {
  const AnsiString text = "ab<CONTROL TYPE=\"combo\" ID=\"city\" VALUE=\"Bern\" WIDTH=\"60\">";
  const int left = 1 + Width("ab");
  Drawn d = Draw(rec.canvas, text, {.x = left + 5, .y = 5, .hitTestOnly = true});
  EXPECT_TRUE(d.hit);
  EXPECT_EQ(d.anchor, "ctrl");
  EXPECT_EQ(d.controlID, "city");
  EXPECT_EQ(d.controlType, "COMBO");
  EXPECT_EQ(d.controlValue, "Bern");
  EXPECT_EQ(d.controlRect, (TRect{left, 0, left + 60, 25}));

  d = Draw(rec.canvas, text, {.hitTestOnly = true, .controlID = "city"});
  EXPECT_TRUE(d.hit);
  EXPECT_EQ(d.controlRect.Left, left);
  d = Draw(rec.canvas, text, {.x = 1, .y = 5, .hitTestOnly = true});
  EXPECT_FALSE(d.hit);
  EXPECT_EQ(d.controlID, "");
}

TEST_F(MarkupEngine, LabelVariantDrawsAmpersandsWithPrefixesAndGradients) {
  AnsiString anchor, plain, focus;
  int xSize = 0, ySize = 0, links = 0, mouseLink = 0;
  TRect hover;
  HTMLDrawEx(&rec.canvas, "<BODY BGCOLOR=\"clWhite\" BGCOLORTO=\"clBlack\">a&amp;b<CONTROL TYPE=\"EDIT\" WIDTH=\"50\">",
             {0, 0, 128, 40}, nullptr, -1, -1, -1, 0, 2, false, false, false, true, false, false, true, 1.0, clBlue,
             clNone, clNone, clGray, anchor, plain, focus, xSize, ySize, links, mouseLink, hover, nullptr, nullptr, 0);
  const TCanvasCall& text = Drew("a&&b");
  EXPECT_EQ(text.args[4] & DT_NOPREFIX, 0u);
  EXPECT_EQ(xSize, Width("a&b"));  // no room for the control
  const std::vector<TCanvasCall> bands = rec.Named("FillRect");
  ASSERT_EQ(bands.size(), 64u);
  EXPECT_EQ(bands[0].args, (std::vector<int>{0, 0, 2, 40}));
  EXPECT_EQ(bands[0].brushColor, clWhite);
  EXPECT_EQ(bands[63].brushColor, RGB(4, 4, 4));
}

}  // namespace
