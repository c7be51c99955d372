// A grid cell of mark-up, about 200 characters of it, measured and then
// drawn as the grid's painter does, against Qt's rich-text document laying
// out and drawing the same text as HTML in the same run. Then one line of
// 10,000 and one of 100,000 characters cut with an end ellipsis, as a
// loaded file's cell brings them, by the canvas's DrawText and by the
// mark-up engine without word wrap, against Qt's own elision of the same
// line and drawing of its head. Last, long texts that ask for much searching,
// each at two lengths, for how their time grows.
// Usage: markup_bench [cells]
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "perf/benchtiming.h"

#include "controls/zgcheck.h"
#include "framework/application.h"
#include "framework/canvas.h"
#include "markup/zghtmle.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCellWidth = 320;
constexpr int kCellHeight = 80;
constexpr const char* kFace = "DejaVu Sans";

const AnsiString kCellText =
    "<B>Node 12</B> is <FONT COLOR=\"#0000FF\">online</FONT> at <I>500 kbit/s</I><BR>"
    "Firmware <U>2.14</U> in sector 2, <A HREF=\"details\">details</A> &amp; more; "
    "<FONT SIZE=\"2\">checksum 3FA2</FONT> verified";

double MicrosecondsPerCell(Clock::time_point start, int cells) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / cells;
}

double MarkupCells(int cells) {
  QImage image(kCellWidth, kCellHeight, QImage::Format_RGB32);
  TCanvas canvas;
  canvas.Attach(&image);
  canvas.Font()->SetName(kFace);
  canvas.Font()->SetSize(10);
  const TRect cell{0, 0, kCellWidth, kCellHeight};
  AnsiString anchor, plain, focus, title, id, value, type;
  int xSize = 0, ySize = 0, links = 0, mouseLink = 0;
  TRect hover, control;
  auto draw = [&](bool measureOnly) {
    HTMLDrawEx(&canvas, kCellText, cell, nullptr, -1, -1, -1, 0, 1, false, measureOnly, false, true, false, false,
               true, false, 0.0, clBlue, clNone, clNone, clGray, anchor, plain, focus, title, xSize, ySize, links,
               mouseLink, hover, control, id, value, type, nullptr, nullptr, nullptr);
  };
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < cells; ++i) {
    draw(true);
    draw(false);
  }
  return MicrosecondsPerCell(start, cells);
}

double DocumentCells(int cells) {
  QImage image(kCellWidth, kCellHeight, QImage::Format_RGB32);
  QTextDocument document;
  QFont font(kFace);
  font.setPixelSize(13);
  document.setDefaultFont(font);
  const QString html = QString::fromStdString(kCellText);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < cells; ++i) {
    document.setHtml(html);
    document.setTextWidth(kCellWidth);
    const QSizeF size = document.size();
    QPainter painter(&image);
    document.drawContents(&painter, QRectF(0, 0, kCellWidth, std::min<double>(size.height(), kCellHeight)));
  }
  return MicrosecondsPerCell(start, cells);
}

// A line of words without line breaks or tags.
AnsiString LongLine(size_t length) {
  AnsiString line;
  for (int word = 0; line.size() < length; ++word) line += "cell" + std::to_string(word) + " ";
  line.resize(length);
  return line;
}

template <class Draw>
double MillisecondsPerLine(Draw draw) {
  return perf::Best([&] {
           const Clock::time_point start = Clock::now();
           draw();
           return perf::SecondsSince(start);
         }) *
         1000;
}

// A canvas on one cell's image, in the face every case of the benchmark uses.
struct CellCanvas {
  QImage image{kCellWidth, kCellHeight, QImage::Format_RGB32};
  TCanvas canvas;
  CellCanvas() {
    canvas.Attach(&image);
    canvas.Font()->SetName(kFace);
    canvas.Font()->SetSize(10);
  }
};

double CanvasEllipsis(const AnsiString& line) {
  CellCanvas cell;
  TCanvas& canvas = cell.canvas;
  canvas.Brush()->SetStyle(bsClear);
  return MillisecondsPerLine([&] {
    TRect cell{0, 0, kCellWidth, kCellHeight};
    canvas.DrawText(line, cell, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS);
  });
}

double MarkupEllipsis(const AnsiString& line) {
  CellCanvas cellCanvas;
  TCanvas& canvas = cellCanvas.canvas;
  const TRect cell{0, 0, kCellWidth, kCellHeight};
  const AnsiString text = "<B>" + line + "</B>";
  AnsiString anchor, plain, focus, title, id, value, type;
  int xSize = 0, ySize = 0, links = 0, mouseLink = 0;
  TRect hover, control;
  return MillisecondsPerLine([&] {
    for (bool measureOnly : {true, false})
      HTMLDrawEx(&canvas, text, cell, nullptr, -1, -1, -1, 0, 1, false, measureOnly, false, true, false, false,
                 false, false, 0.0, clBlue, clNone, clNone, clGray, anchor, plain, focus, title, xSize, ySize, links,
                 mouseLink, hover, control, id, value, type, nullptr, nullptr, nullptr);
  });
}

double QtEllipsis(const AnsiString& line) {
  QImage image(kCellWidth, kCellHeight, QImage::Format_RGB32);
  QFont font(kFace);
  font.setPointSize(10);
  const QString text = QString::fromStdString(line);
  return MillisecondsPerLine([&] {
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetrics metrics(font, &image);
    painter.drawText(QPoint(0, metrics.ascent()), metrics.elidedText(text, Qt::ElideRight, kCellWidth));
  });
}

void CompareLongLines() {
  for (size_t length : {10'000, 100'000}) {
    const AnsiString line = LongLine(length);
    const double qt = QtEllipsis(line);
    const double canvas = CanvasEllipsis(line);
    const double markup = MarkupEllipsis(line);
    std::printf("a line of %zu characters with an end ellipsis: Qt's elision %.1f ms\n", length, qt);
    std::printf("  canvas DrawText:             %8.1f ms, ratio %.2f (target: at most 2.00)\n", canvas, canvas / qt);
    std::printf("  mark-up without word wrap:   %8.1f ms, ratio %.2f (target: at most 2.00)\n", markup, markup / qt);
  }
}

// Texts of a loaded file's cells that ask for much searching: words with
// no tag after them wrapped onto thousands of lines (the grid's automatic
// row sizing measures every line), unclosed "<" to strip, "<#" pieces and
// the label's hidden sections; and the cell checker's highlight over many
// occurrences and over unclosed "<".
// Each is timed at two lengths; a time that grows with the square of the
// length would stall the window on a long cell.
double MeasureWrapped(const AnsiString& text) {
  CellCanvas cellCanvas;
  AnsiString anchor, plain, focus, title, id, value, type;
  int xSize = 0, ySize = 0, links = 0, mouseLink = 0;
  TRect hover, control;
  return MillisecondsPerLine([&] {
    HTMLDrawEx(&cellCanvas.canvas, text, {0, 0, kCellWidth, kCellHeight}, nullptr, -1, -1, -1, 0, 1, false, true,
               false, true, false, false, true, false, 0.0, clBlue, clNone, clNone, clGray, anchor, plain, focus,
               title, xSize, ySize, links, mouseLink, hover, control, id, value, type, nullptr, nullptr, nullptr);
  });
}

AnsiString Repeated(const char* piece, size_t length) {
  AnsiString text;
  while (text.size() < length) text += piece;
  return text;
}

void CompareGrowth() {
  constexpr size_t kShort = 50'000, kLong = 200'000;
  struct Case {
    const char* name;
    double (*time)(size_t length);
  };
  const Case cases[] = {
      {"wrapped words, measured", [](size_t n) { return MeasureWrapped("</B>" + Repeated("word ", n)); }},
      {"\"<#>\" pieces, measured", [](size_t n) { return MeasureWrapped(Repeated("<#>", n)); }},
      {"rotations left open, lines",
       [](size_t n) { return MeasureWrapped(Repeated("<R a=\"1\">", n / 2) + Repeated("x<BR>", n / 2)); }},
      {"long address, lines",
       [](size_t n) { return MeasureWrapped("<A HREF=\"" + Repeated("h", n / 2) + "\">" + Repeated("x<BR>", n / 2)); }},
      {"long face, words",
       [](size_t n) { return MeasureWrapped("<FONT FACE=\"" + Repeated("f", n / 2) + "\">" + Repeated("x ", n / 2)); }},
      {"unclosed \"<\", stripped",
       [](size_t n) {
         const AnsiString text = "</" + Repeated("<", n);
         return MillisecondsPerLine([&] { HTMLStrip(text); });
       }},
      {"unclosed \"<\", highlighted",
       [](size_t n) {
         const AnsiString text = "</" + Repeated("<", n);
         return MillisecondsPerLine([&] { HiLight(text, "x", "hi", false); });
       }},
      {"checker, many matches",
       [](size_t n) {
         const AnsiString text = Repeated("ab ", n);
         return MillisecondsPerLine([&] { TVudUvizidIzedCheck::HiLight(text, "a", "e", false); });
       }},
      {"checker, unclosed \"<\"",
       [](size_t n) {
         const AnsiString text = "</" + Repeated("<", n);
         return MillisecondsPerLine([&] { TVudUvizidIzedCheck::HiLight(text, "x", "e", false); });
       }},
      {"hidden sections, label strip",
       [](size_t n) {
         const AnsiString text = Repeated("a<z>b</z>", n);
         return MillisecondsPerLine([&] { HTMLStripHidden(text); });
       }},
  };
  std::printf("long texts at %zu and %zu characters (4 times as long)\n", kShort, kLong);
  for (const Case& c : cases) {
    const double shorter = c.time(kShort), longer = c.time(kLong);
    std::printf("  %-28s %8.1f ms, %8.1f ms, growth %.1f (target: at most 6.0)\n", c.name, shorter, longer,
                longer / std::max(shorter, 0.01));
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int cells = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  Application->Initialize(argc, argv);
  std::printf("a cell of %zu characters of mark-up, measured and drawn, %d times\n", kCellText.size(), cells);
  // Warm both up (font caches) before timing.
  MarkupCells(cells / 10 + 1);
  DocumentCells(cells / 10 + 1);
  // Rounds of the two taken in turn, the best of each: a load that comes
  // and goes on the shared machine weighs on both alike.
  double ours = 1e300, theirs = 1e300;
  for (int round = 0; round < perf::kRounds; ++round) {
    ours = std::min(ours, MarkupCells(cells));
    theirs = std::min(theirs, DocumentCells(cells));
  }
  std::printf("mark-up engine:     %8.1f us per cell\n", ours);
  std::printf("rich-text document: %8.1f us per cell\n", theirs);
  std::printf("ratio %.2f (target: at most 1.00)\n", ours / theirs);
  CompareLongLines();
  CompareGrowth();
  Application->Shutdown();
  return 0;
}
