// The mark-up engine and its text utilities: any text is laid out, drawn,
// measured and hit-tested in both variants without running away, and the
// utilities keep their promises: escaped text holds no mark-up,
// highlighting plain text adds tags and nothing else, and a value written
// into an embedded control reads back as written.
//
// Input: a byte that chooses the call (bits 0-1: draw, measure, hit test;
// bit 2: the label's variant), a byte whose bit 0 turns word wrap on, a byte
// for the rectangle's width, then the text; the highlight searches for the
// text's last few characters. Seeds of long lines (to 100,000 characters,
// as a loaded file's cell brings) keep their drawing near-linear: the
// regression run fails a seed that takes seconds, and scripts/fuzz lets
// inputs grow that long. A picture container holds one small picture, "p",
// so that IMG tags with any WIDTH and HEIGHT are laid out and drawn; the
// program's data resources hold the same picture as "pic" and bytes that are
// no picture as "notes", which IMG and BODY sources with an address load
// into a picture cache of the input's own.
#include <fuzzer/FuzzedDataProvider.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "framework/application.h"
#include "framework/canvas.h"
#include "framework/resources.h"
#include "framework/streams.h"
#include "markup/picturecontainer.h"
#include "markup/zghtmle.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

enum class Call { Draw, Measure, HitTest };

struct Choice {
  Call call = Call::Draw;
  bool label = false;
  bool wordWrap = false;
  TRect bounds;
};

// A 4 x 3 picture file.
std::string SmallPicture() {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A container of one picture named "p", made once.
TPictureContainer& Pictures() {
  static TPictureContainer* container = [] {
    auto* pictures = new TPictureContainer(nullptr);
    TPictureItem* item = pictures->Items()->Add();
    item->SetName("p");
    TStringStream stream(SmallPicture());
    item->Picture()->LoadFromStream(&stream);
    return pictures;
  }();
  return *container;
}

void LayOut(TCanvas& canvas, const AnsiString& text, const Choice& c) {
  const bool hitTest = c.call == Call::HitTest;
  const bool measure = c.call == Call::Measure;
  const int x = c.bounds.Width() / 2, y = 5;
  AnsiString anchor, plain, focus, title, controlID, controlValue, controlType;
  int xSize = -1, ySize = -1, links = 0, mouseLink = 0;
  TRect hover, control;
  THTMLPictureCache cache;
  bool hit = false;
  if (c.label) {
    hit = HTMLDrawEx(&canvas, text, c.bounds, nullptr, x, y, 0, 1, 2, hitTest, measure, false, true, false, false,
                     c.wordWrap, 1.0, clBlue, clYellow, clRed, clGray, anchor, plain, focus, xSize, ySize, links,
                     mouseLink, hover, &cache, &Pictures(), 0);
  } else {
    hit = HTMLDrawEx(&canvas, text, c.bounds, nullptr, x, y, 0, 1, 2, hitTest, measure, false, true, false, false,
                     c.wordWrap, false, 1.0, clBlue, clYellow, clRed, clGray, anchor, plain, focus, title, xSize,
                     ySize, links, mouseLink, hover, control, controlID, controlValue, controlType, &cache,
                     &Pictures(), nullptr);
  }
  FUZZ_CHECK(xSize >= 0 && ySize > 0);
  FUZZ_CHECK(links >= 0);
  if (measure) FUZZ_CHECK(!hit);
}

void CheckUtilities(const AnsiString& text, const AnsiString& search) {
  const AnsiString escaped = FixMarkup(text);
  FUZZ_CHECK(escaped.find_first_of("<>\"") == AnsiString::npos);
  FUZZ_CHECK(HTMLStrip(escaped) == escaped);
  FUZZ_CHECK(HiLight(text, "", "hl", true) == text);
  // A value written into the first editable control is read back as written.
  const AnsiString id = GetNextControlID(text, "");
  AnsiString edited = text;
  if (SetControlValue(edited, id, search)) {
    AnsiString value;
    FUZZ_CHECK(GetControlValue(edited, id, value) && value == search);
  }
  if (text.find_first_of("<>") == AnsiString::npos) {
    for (bool caseSensitive : {true, false}) {
      const AnsiString marked = HiLight(text, search, "hl", caseSensitive);
      FUZZ_CHECK(HTMLStrip(marked) == text);
      FUZZ_CHECK(UnHiLight(marked, "hl") == text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize(*argc, *argv);
  RegisterDataResource("pic", SmallPicture());
  RegisterDataResource("notes", "plain words, no picture");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::uint8_t how = input.ConsumeIntegral<std::uint8_t>();
  Choice choice;
  choice.call = static_cast<Call>((how & 3) % 3);
  choice.label = how & 4;
  choice.wordWrap = input.ConsumeIntegral<std::uint8_t>() & 1;
  choice.bounds = {0, 0, 2 * input.ConsumeIntegral<std::uint8_t>(), 120};
  const AnsiString text = input.ConsumeRemainingBytesAsString();

  static QImage image(520, 120, QImage::Format_RGB32);
  TCanvas canvas;
  canvas.Attach(&image);
  LayOut(canvas, text, choice);
  CheckUtilities(text, text.substr(text.size() - std::min<std::size_t>(text.size(), 2)));
  return 0;
}
