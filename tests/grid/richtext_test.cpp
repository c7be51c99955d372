// The rich-text subset: RTF read into a document and written back.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QTextBlock>
#include <QTextCursor>

#include "framework/canvas.h"
#include "grid/richtext.h"
#include "tests/grid/addressspace.h"

namespace {

// The formats the round trip is checked on, for one fragment; the colour stays invalid when no
// ForegroundBrush is set, so an unset colour differs from an explicit black.
struct TextRun {
  QString text;
  bool bold, italic, underline;
  QColor color;
  double points;
  QString family;
};

// Walks blocks and their fragments in document order and adds a "<par>" entry after each block, so
// paragraph breaks count when two documents are compared; the family is the first of fontFamilies,
// or empty.
std::vector<TextRun> Runs(const QTextDocument& d) {
  std::vector<TextRun> runs;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      const QStringList families = f.fontFamilies().toStringList();
      runs.push_back({it.fragment().text(), f.fontWeight() >= QFont::Bold, f.fontItalic(), f.fontUnderline(),
                      f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(),
                      f.fontPointSize(), families.isEmpty() ? QString() : families.front()});
    }
    runs.push_back({"<par>", false, false, false, QColor(), 0, QString()});
  }
  return runs;
}

void ExpectSameRuns(const QTextDocument& a, const QTextDocument& b) {
  const std::vector<TextRun> ra = Runs(a), rb = Runs(b);
  // Asserting on the sizes stops the loop from indexing past the shorter list; each failing field
  // names the run's text.
  ASSERT_EQ(ra.size(), rb.size());
  for (size_t i = 0; i < ra.size(); ++i) {
    EXPECT_EQ(ra[i].text, rb[i].text);
    EXPECT_EQ(ra[i].bold, rb[i].bold) << ra[i].text.toStdString();
    EXPECT_EQ(ra[i].italic, rb[i].italic) << ra[i].text.toStdString();
    EXPECT_EQ(ra[i].underline, rb[i].underline) << ra[i].text.toStdString();
    EXPECT_EQ(ra[i].color, rb[i].color) << ra[i].text.toStdString();
    EXPECT_EQ(ra[i].points, rb[i].points) << ra[i].text.toStdString();
    EXPECT_EQ(ra[i].family, rb[i].family) << ra[i].text.toStdString();
  }
}

TEST(RichText, ReadsTheSubsetOfFontsColoursStylesAndParagraphs) {
  const AnsiString rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\*\\generator skipped;}\\f0\\fs20 plain {\\b bold} {\\i\\cf1 red italic}\\par"
      "\\f1\\fs24\\ul under\\ulnone  caf\\'e9 \\u8364?\\par end \\{x\\}}";
  QTextDocument d;
  RichTextToDocument(rtf, d);
  EXPECT_EQ(d.toPlainText().toStdString(), "plain bold red italic\nunder caf\u00e9 \u20ac\nend {x}");
  const std::vector<TextRun> runs = Runs(d);
  // Returns the first run whose text matches exactly; if none does, it records a failure and
  // returns an empty run so the checks can go on.
  auto find = [&](const char* text) {
    for (const TextRun& r : runs)
      if (r.text == text) return r;
    ADD_FAILURE() << "no run " << text;
    return TextRun{};
  };
  EXPECT_TRUE(find("bold").bold);
  EXPECT_TRUE(find("red italic").italic);
  EXPECT_EQ(find("red italic").color, QColor(255, 0, 0));
  EXPECT_EQ(find("plain ").points, 10);
  EXPECT_EQ(find("plain ").family, "Arial");
  EXPECT_TRUE(find("under").underline);
  EXPECT_EQ(find("under").family, "Courier New");
  EXPECT_EQ(find("under").points, 12);
}

TEST(RichText, DocumentsSurviveARoundTrip) {
  QTextDocument original;
  QTextCursor cursor(&original);
  QTextCharFormat f;
  cursor.insertText("Node ", f);
  f.setFontWeight(QFont::Bold);
  f.setForeground(QColor(0, 128, 0));
  cursor.insertText("online", f);
  cursor.insertBlock();
  QTextCharFormat g;
  g.setFontItalic(true);
  g.setFontUnderline(true);
  g.setFontPointSize(14);
  g.setFontFamilies({"Tahoma"});
  // Braces, a backslash and a tab are characters the writer has to escape.
  cursor.insertText("braces {} and \\ and \u00fcber\tend", g);

  const AnsiString rtf = DocumentToRichText(original);
  EXPECT_EQ(rtf.rfind("{\\", 0), 0u) << "a rich-text cell starts with {\\";
  QTextDocument copy;
  RichTextToDocument(rtf, copy);
  ExpectSameRuns(original, copy);
  // Writing the copy must give the same string byte for byte.
  EXPECT_EQ(DocumentToRichText(copy), rtf) << "writing is stable";
}

TEST(RichText, AnEmptyOrBrokenSourceGivesTextWithoutFailing) {
  // These sources only have to be read without crashing; the unclosed group is then checked to
  // still give its text.
  for (const char* source : {"", "{\\rtf1", "plain words", "{\\rtf1 {\\b open group", "}}}{\\"}) {
    QTextDocument d;
    RichTextToDocument(source, d);
    SUCCEED();
  }
  QTextDocument d;
  RichTextToDocument("{\\rtf1 {\\b open group", d);
  EXPECT_EQ(d.toPlainText().toStdString(), "open group");
}

// Groups nest as deep as the text likes without a state kept for each: 40
// million opening braces took a gigabyte (and failed under a lowered
// address-space limit); the formatting still ends with its group.
TEST(RichText, DeeplyNestedGroupsTakeNoMemoryForEachLevel) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve the address space themselves";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr std::size_t kLevels = 40000000;
  const AnsiString source = "{\\rtf1 " + AnsiString(kLevels, '{') + "\\b x" + AnsiString(kLevels, '}') + " y}";
  const auto readUnderALimit = [&] {
    // The limit is the address space already in use plus 256 MiB; in the child, exit code 2 means
    // the limit could not be set, 3 that allocation failed, 4 that the formatting came out wrong.
    const rlim_t limit = static_cast<rlim_t>(AddressSpace() + (256LL << 20));
    const rlimit lowered{limit, limit};
    if (setrlimit(RLIMIT_AS, &lowered) != 0) std::_Exit(2);
    QTextDocument d;
    try {
      RichTextToDocument(source, d);
    } catch (const std::bad_alloc&) {
      std::_Exit(3);
    }
    const std::vector<TextRun> runs = Runs(d);
    // "x" bold and " y" not bold show that the bold ended when the nested groups closed.
    const bool formatted = runs.size() >= 2 && runs[0].text == "x" && runs[0].bold && runs[1].text == " y" && !runs[1].bold;
    std::_Exit(formatted ? 0 : 4);
  };
  EXPECT_EXIT(readUnderALimit(), ::testing::ExitedWithCode(0), "");
}

// A page being printed and a control being painted keep one painter open on
// the canvas: rich text draws through it, not through a second painter.
TEST(RichText, DrawsWhileTheCanvasKeepsItsPainterOpen) {
  QImage image(200, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas;
  canvas.Attach(&image);
  // BeginDoc opens the canvas's painter; DrawRichText runs before EndDoc, and more than 20
  // non-white pixels mean the text was drawn.
  ASSERT_TRUE(canvas.BeginDoc());
  DrawRichText(&canvas, "{\\rtf1 {\\b Node 12}}", {0, 0, 200, 60});
  canvas.EndDoc();
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(inked, 20);
}

}  // namespace
