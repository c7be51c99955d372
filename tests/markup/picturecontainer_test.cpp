// Pictures of mark-up text: decoding, GIF frames and animation, loading by
// address, the cache, the named container and the picture control.
#include "markup/picturecontainer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "framework/canvas.h"
#include "framework/resources.h"
#include "framework/thread.h"
#include "tests/support/eventually.h"
#include "tests/support/giffixture.h"
#include "tests/support/scratch.h"

namespace {

using benchtest::GifFrame;
using benchtest::MakeGif;

std::string EncodeImage(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

QImage SolidImage(int width, int height, Qt::GlobalColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

void LoadBytes(THTMLPicture& picture, const std::string& bytes) {
  TStringStream stream(bytes);
  picture.LoadFromStream(&stream);
}

// The three frames of the animation most tests use: red over the whole
// screen, then green and blue in smaller rectangles.
std::string ThreeFrameGif(int delay = 50) {
  return MakeGif(20, 10,
                 {GifFrame{0, 0, 20, 10, 1, delay}, GifFrame{2, 3, 5, 4, 2, delay}, GifFrame{8, 1, 6, 6, 3, delay}});
}

QRgb PixelOf(const THTMLPicture& picture, int x, int y) { return picture.Image().pixel(x, y) & 0xFFFFFF; }

// ---- Decoding and GIF frames ----

TEST(HTMLPicture, ReadsEachFormatQtDecodesAndKeepsTheFileBytes) {
  for (const char* format : {"PNG", "BMP", "JPEG", "ICO"}) {
    SCOPED_TRACE(format);
    const std::string bytes = EncodeImage(SolidImage(12, 7, Qt::red), format);
    THTMLPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    LoadBytes(picture, bytes);
    EXPECT_FALSE(picture.GetEmpty());
    EXPECT_EQ(picture.Width(), 12);
    EXPECT_EQ(picture.Height(), 7);
    EXPECT_EQ(picture.GetMaxWidth(), 12);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture.GetFrameCount(), -1);
    EXPECT_FALSE(picture.Step());
    TMemoryStream saved;
    picture.SaveToStream(&saved);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.Memory()), saved.Size()), bytes);
  }
}

TEST(HTMLPicture, SelectsAGifFrameWithItsPlaceAndSize) {
  THTMLPicture picture;
  LoadBytes(picture, ThreeFrameGif());
  EXPECT_TRUE(picture.IsGIFFile());
  EXPECT_EQ(picture.GetFrameCount(), 3);
  EXPECT_EQ(PixelOf(picture, 0, 0), benchtest::kGifPalette[1]);

  int frameChanges = 0;
  picture.OnFrameChange = [&](TObject*) { ++frameChanges; };
  picture.SetFrame(2);
  EXPECT_EQ(frameChanges, 1);
  EXPECT_EQ(picture.FrameLeft(), 2);
  EXPECT_EQ(picture.FrameTop(), 3);
  EXPECT_EQ(picture.Width(), 5);
  EXPECT_EQ(picture.Height(), 4);
  EXPECT_EQ(picture.GetMaxWidth(), 20);
  EXPECT_EQ(picture.GetMaxHeight(), 10);
  EXPECT_EQ(PixelOf(picture, 0, 0), benchtest::kGifPalette[2]);

  picture.SetFrame(3);
  EXPECT_EQ(picture.FrameLeft(), 8);
  EXPECT_EQ(picture.Width(), 6);
  EXPECT_EQ(PixelOf(picture, 5, 5), benchtest::kGifPalette[3]);
}

// A frame marker counts only with more than 8 bytes after its 0x21: one
// whose image descriptor is the file's last byte starts no frame.
TEST(HTMLPicture, AFrameMarkerNeedsMoreThanEightBytesAfterIt) {
  const std::string marker("\x21\xF9\x04\x00\x05\x00\x00\x00\x2C", 9);
  const std::pair<std::string, int> cases[] = {{marker, 3}, {marker + '\0', 4}};
  for (const auto& [tail, frames] : cases) {
    THTMLPicture picture;
    LoadBytes(picture, ThreeFrameGif() + tail);
    EXPECT_EQ(picture.GetFrameCount(), frames) << tail.size();
    EXPECT_EQ(picture.GetFrameTime(4), frames == 4 ? 5 : -1) << tail.size();
  }
}

TEST(HTMLPicture, FrameTimesAndStepsWrapAroundTheFrames) {
  THTMLPicture picture;
  LoadBytes(picture, MakeGif(4, 4, {GifFrame{0, 0, 4, 4, 1, 30}, GifFrame{0, 0, 4, 4, 2, 70}}));
  EXPECT_EQ(picture.GetFrameTime(1), 30);
  EXPECT_EQ(picture.GetFrameTime(2), 70);
  EXPECT_EQ(picture.GetFrameTime(3), -1);

  picture.FramePrev();
  EXPECT_EQ(picture.Frame(), 2);
  picture.FrameNext();
  EXPECT_EQ(picture.Frame(), 1);
  picture.FrameNext();
  EXPECT_EQ(picture.Frame(), 2);
}

TEST(HTMLPicture, StepChangesFramesWhenTheirDelaysHaveRunOut) {
  THTMLPicture picture;
  LoadBytes(picture, ThreeFrameGif(50));
  std::vector<int> changedAtTick;
  for (int tick = -1; tick < 16; ++tick)
    if (picture.Step()) changedAtTick.push_back(tick);
  EXPECT_EQ(changedAtTick, (std::vector<int>{0, 5, 10, 15}));
  EXPECT_EQ(picture.Frame(), 2);  // 2, 3, 1, 2
  EXPECT_EQ(PixelOf(picture, 0, 0), benchtest::kGifPalette[2]);
}

TEST(HTMLPicture, ALoadKeepsTheChosenFrameWhenTheNewBytesHoldIt) {
  THTMLPicture picture;
  LoadBytes(picture, ThreeFrameGif());
  picture.SetFrame(2);
  LoadBytes(picture, MakeGif(4, 4, {GifFrame{0, 0, 4, 4, 3, 10}, GifFrame{0, 0, 4, 4, 1, 10}}));
  EXPECT_EQ(picture.GetFrameCount(), 2);
  EXPECT_EQ(picture.Frame(), 2);
  EXPECT_EQ(PixelOf(picture, 1, 1), benchtest::kGifPalette[1]);

  LoadBytes(picture, MakeGif(3, 3, {GifFrame{0, 0, 3, 3, 2, 10}}));
  EXPECT_EQ(picture.GetFrameCount(), 1);
  EXPECT_EQ(picture.Frame(), 1) << "one frame: the first shows";
  EXPECT_EQ(PixelOf(picture, 1, 1), benchtest::kGifPalette[2]);

  // Stepped back while no frames were counted (a picture that is no GIF),
  // the frame is none of the next GIF's: its first shows.
  LoadBytes(picture, EncodeImage(SolidImage(2, 2, Qt::red), "PNG"));
  picture.FramePrev();
  LoadBytes(picture, ThreeFrameGif());
  EXPECT_EQ(picture.Frame(), 1);
  EXPECT_EQ(picture.FrameWidth(), 20);
}

TEST(HTMLPicture, GarbageAndCutDataFailWithTheMessageAndNeverReadPastTheEnd) {
  const std::string gif = ThreeFrameGif();
  std::vector<std::string> inputs = {"GIF89a", "GIF8", std::string(40, '\x21'), "not a picture at all"};
  // Every prefix of a real animation, cut inside headers, extensions and
  // image data alike.
  for (std::size_t length = 5; length < gif.size(); ++length) inputs.push_back(gif.substr(0, length));
  for (const std::string& bytes : inputs) {
    THTMLPicture picture;
    try {
      LoadBytes(picture, bytes);
      EXPECT_GE(picture.GetFrameCount(), 1);
      for (int frame = 1; frame <= 4; ++frame) picture.GetFrameTime(frame);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "Could not load image. Invalid format");
      EXPECT_TRUE(picture.GetEmpty());
    }
  }
}

// The decoder composes a frame on the logical screen the header declares,
// data or none: a picture larger than its data can paint is refused at once
// (a 15620 x 1280 screen with a frame 63777 wide cost seconds a frame),
// while a small one, or a large one its data fills, still loads.
TEST(HTMLPicture, AGifIsRefusedWhenItsDataCannotPaintTheScreen) {
  const std::string claims[] = {
      MakeGif(15620, 1280, {GifFrame{0, 0, 63777, 1280, 1, 10, 20}}),
      MakeGif(15620, 1280, {GifFrame{0, 0, 10, 10, 1, 10}}),
      MakeGif(4, 4, {GifFrame{0, 0, 63777, 1280, 1, 10, 20}}),
  };
  for (const std::string& bytes : claims) {
    THTMLPicture picture;
    try {
      LoadBytes(picture, bytes);
      ADD_FAILURE() << "loaded a GIF of " << bytes.size() << " bytes";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "Could not load image. Invalid format");
    }
    EXPECT_TRUE(picture.GetEmpty());
    EXPECT_EQ(picture.GetFrameCount(), 1);
    EXPECT_THROW(picture.SetFrame(1), Exception);
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.GetMaxWidth(), 0);
  }

  THTMLPicture small;
  LoadBytes(small, MakeGif(1024, 1024, {GifFrame{5, 6, 4, 3, 2, 10}}));
  EXPECT_EQ(small.GetMaxWidth(), 1024);
  EXPECT_EQ(small.Width(), 4) << "the frame itself";
  EXPECT_EQ(PixelOf(small, 3, 2), benchtest::kGifPalette[2]);

  THTMLPicture filled;
  LoadBytes(filled, MakeGif(1100, 1000, {GifFrame{0, 0, 1100, 1000, 3, 10}}));
  EXPECT_EQ(filled.Width(), 1100);
  EXPECT_EQ(PixelOf(filled, 1099, 999), benchtest::kGifPalette[3]);
}

// The decoder works on no more than the frame paints, whatever screen the
// header declares: with the decoder's memory limited below a wide screen of
// no height (which the decoder makes as tall as its frame), a 97-byte file
// and a small frame on a large screen still load.
TEST(HTMLPicture, AGifFrameIsDecodedOnNoMoreThanItsOwnArea) {
  const int limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1);  // MiB: less than 65286 x 13 pixels
  struct Case {
    std::string bytes;
    int maxWidth, maxHeight, width, height;
  };
  const Case cases[] = {
      {MakeGif(65286, 0, {GifFrame{0, 0, 6, 13, 1, 10, 66}}), 65286, 13, 6, 13},
      {MakeGif(1024, 1024, {GifFrame{5, 6, 4, 3, 2, 10}}), 1024, 1024, 4, 3},
  };
  for (const Case& c : cases) {
    THTMLPicture picture;
    EXPECT_NO_THROW(LoadBytes(picture, c.bytes)) << c.bytes.size() << " bytes";
    EXPECT_EQ(picture.GetMaxWidth(), c.maxWidth);
    EXPECT_EQ(picture.GetMaxHeight(), c.maxHeight);
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
    if (!picture.GetEmpty()) {
      EXPECT_EQ(PixelOf(picture, 0, 0), benchtest::kGifPalette[c.width == 6 ? 1 : 2]);
    }
  }
  QImageReader::setAllocationLimit(limit);
  EXPECT_EQ(cases[0].bytes.size(), 97u);
}

TEST(HTMLPicture, AssignCopiesTheBytesAndNullEmpties) {
  THTMLPicture source;
  LoadBytes(source, ThreeFrameGif());
  source.SetFrame(2);
  THTMLPicture copy;
  int frameChanges = 0;
  copy.OnFrameChange = [&](TObject*) { ++frameChanges; };
  copy.Assign(&source);
  EXPECT_EQ(frameChanges, 0) << "no picture held, no frame changed";
  EXPECT_FALSE(copy.GetEmpty());
  EXPECT_EQ(copy.Frame(), 1);
  EXPECT_EQ(copy.Width(), 20);
  // Assigned its own picture (an item's picture set to itself), a picture
  // keeps its bytes and goes back to the first frame.
  copy.SetFrame(3);
  copy.Assign(&copy);
  EXPECT_FALSE(copy.GetEmpty());
  EXPECT_EQ(copy.Frame(), 1);
  EXPECT_EQ(copy.GetFrameCount(), 3);
  EXPECT_EQ(copy.Width(), 20);
  copy.SetFrame(3);
  frameChanges = 0;
  copy.Assign(nullptr);
  EXPECT_EQ(frameChanges, 1) << "back at the first frame";
  EXPECT_EQ(copy.Frame(), 1);
  EXPECT_TRUE(copy.GetEmpty());
  EXPECT_EQ(copy.Width(), 0);
  TMemoryStream saved;
  copy.SaveToStream(&saved);
  EXPECT_EQ(saved.Size(), 0);
}

TEST(HTMLPicture, DrawsAtNaturalSizeOrStretched) {
  THTMLPicture picture;
  LoadBytes(picture, EncodeImage(SolidImage(4, 3, Qt::red), "PNG"));
  QImage target(20, 20, QImage::Format_RGB32);
  target.fill(Qt::white);
  TCanvas canvas;
  canvas.Attach(&target);

  picture.Draw(&canvas, Rect(2, 2, 18, 18));
  EXPECT_EQ(canvas.Pixels(5, 4), clRed);
  EXPECT_EQ(canvas.Pixels(6, 4), clWhite);
  EXPECT_EQ(canvas.Pixels(5, 5), clWhite);

  picture.SetStretch(true);
  picture.Draw(&canvas, Rect(2, 2, 18, 18));
  EXPECT_EQ(canvas.Pixels(17, 17), clRed);
  EXPECT_EQ(canvas.Pixels(18, 18), clWhite);
}

// Tiling leaves the pixels that drawing the picture at every step, each
// draw over the one before, leaves: with see-through pixels where the draws
// do not overlap or the tiles are few, and also where a canvas of a higher
// resolution draws an opaque picture larger than its step, so each draw
// covers part of the one before.
TEST(HTMLPicture, TilingLeavesThePixelsOfADrawAtEveryStep) {
  const auto pattern = [](bool seeThrough) {
    QImage tile(3, 2, QImage::Format_ARGB32);
    tile.setPixelColor(0, 0, Qt::red);
    tile.setPixelColor(1, 0, seeThrough ? QColor(0, 0, 255, 128) : QColor(Qt::blue));
    tile.setPixelColor(2, 0, seeThrough ? QColor(Qt::transparent) : QColor(Qt::cyan));
    tile.setPixelColor(0, 1, Qt::green);
    tile.setPixelColor(1, 1, Qt::black);
    tile.setPixelColor(2, 1, seeThrough ? QColor(255, 255, 0, 64) : QColor(Qt::yellow));
    return tile;
  };
  struct Case {
    int dpi;
    bool seeThrough;
    TRect area;
  };
  for (const auto& [dpi, seeThrough, area] : {Case{96, true, {3, 4, 290, 95}}, Case{192, false, {3, 4, 290, 95}},
                                              Case{192, true, {3, 4, 12, 8}}}) {
    THTMLPicture picture;
    LoadBytes(picture, EncodeImage(pattern(seeThrough), "PNG"));
    QImage tiled(300, 100, QImage::Format_RGB32);
    tiled.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    tiled.setDotsPerMeterY(tiled.dotsPerMeterX());
    tiled.fill(Qt::white);
    QImage stepped = tiled;
    TCanvas canvas, reference;
    canvas.Attach(&tiled);
    reference.Attach(&stepped);
    ASSERT_EQ(canvas.DeviceCaps(LOGPIXELSX), dpi);
    canvas.IntersectClipRect(area);
    reference.IntersectClipRect(area);
    picture.DrawTiled(&canvas, area);
    for (int y = area.Top; y < area.Bottom; y += picture.Height())
      for (int x = area.Left; x < area.Right; x += picture.Width())
        picture.Draw(&reference, Bounds(x, y, picture.Width(), picture.Height()));
    EXPECT_TRUE(tiled == stepped) << dpi << " dpi";
  }
}

// ---- Loading by address ----

class HTMLPictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Created());
    path_ = dir_.File("Chart.png");
    std::ofstream(path_, std::ios::binary) << EncodeImage(SolidImage(6, 5, Qt::blue), "PNG");
  }
  benchtest::TempDir dir_;
  std::string path_;
};

TEST_F(HTMLPictureFiles, FileAddressesLoadThePathAsWritten) {
  THTMLPicture picture;
  picture.LoadFromURL("file://" + path_);
  EXPECT_FALSE(picture.GetEmpty());
  EXPECT_EQ(picture.Width(), 6);
  EXPECT_EQ(picture.ID(), "file://" + path_);

  THTMLPicture upperPrefix;
  upperPrefix.LoadFromURL("FILE://" + path_);
  EXPECT_FALSE(upperPrefix.GetEmpty());

  // File names differ by case on this system.
  THTMLPicture otherCase;
  otherCase.LoadFromURL("file://" + dir_.File("chart.png"));
  EXPECT_TRUE(otherCase.GetEmpty());
}

TEST_F(HTMLPictureFiles, AFileThatCannotBeReadLeavesThePictureEmpty) {
  THTMLPicture picture;
  picture.LoadFromFile(dir_.File("missing.png"));
  EXPECT_TRUE(picture.GetEmpty());
  std::ofstream(dir_.File("bad.png")) << "plain text";
  picture.LoadFromFile(dir_.File("bad.png"));
  EXPECT_TRUE(picture.GetEmpty());
  EXPECT_EQ(picture.Width(), 0);
  // Empty is empty: the picture loaded before does not stay behind to be
  // stored with the form, nor to come back with another frame.
  for (const char* name : {"missing.png", "bad.png"}) {
    SCOPED_TRACE(name);
    LoadBytes(picture, ThreeFrameGif());
    picture.LoadFromFile(dir_.File(name));
    EXPECT_TRUE(picture.GetEmpty());
    TMemoryStream stored;
    picture.WriteData(&stored);
    EXPECT_EQ(stored.Size(), 0);
    EXPECT_EQ(picture.GetFrameCount(), -1);
  }
}

// A cell may name any path: one that is not a plain file is never opened.
// Opening a named pipe for reading waits for a writer: with none, the load
// (on the window thread) would never end.
TEST_F(HTMLPictureFiles, APathThatIsNoPlainFileIsNotOpened) {
  const std::string pipe = dir_.File("pipe.png");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> loaded{false};
  THTMLPicture picture;
  std::thread load([&] {
    picture.LoadFromURL("file://" + pipe);
    loaded = true;
  });
  const bool ended = benchtest::Eventually([&] { return loaded.load(); });
  if (!ended) {
    // A writer lets the waiting open go, so that the test ends.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  load.join();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(picture.GetEmpty());
}

// A file larger than the image reader decodes (a few bytes of mark-up may
// name /proc/kcore) is not read into memory.
TEST_F(HTMLPictureFiles, AFileLargerThanAnyPictureIsNotRead) {
  if (QImageReader::allocationLimit() <= 0) GTEST_SKIP() << "the image reader has no size limit here";
  const std::string huge = dir_.File("huge.png");
  std::filesystem::copy_file(path_, huge);
  std::filesystem::resize_file(huge, (std::uintmax_t(QImageReader::allocationLimit()) << 20) + 1);  // sparse
  THTMLPicture picture;
  picture.LoadFromURL("file://" + huge);
  EXPECT_TRUE(picture.GetEmpty());
  TMemoryStream kept;
  picture.SaveToStream(&kept);
  EXPECT_EQ(kept.Size(), 0);
}

TEST(HTMLPicture, ResourceAddressesLoadTheProgramsDataResources) {
  RegisterDataResource("PictureTestLogo", EncodeImage(SolidImage(3, 2, Qt::green), "PNG"));
  RegisterDataResource("#7001", EncodeImage(SolidImage(2, 2, Qt::green), "BMP"));
  THTMLPicture named;
  named.LoadFromURL("res://PictureTestLogo");
  EXPECT_EQ(named.Width(), 3);
  EXPECT_EQ(named.ID(), "res://PictureTestLogo");

  THTMLPicture missing;
  missing.LoadFromURL("RES://NoSuchResource");
  EXPECT_TRUE(missing.GetEmpty());
  missing.LoadFromResourceID(7001);
  EXPECT_EQ(missing.Width(), 2);
  EXPECT_THROW(missing.LoadFromResourceID(7002), EResNotFound);
}

TEST(HTMLPicture, OtherAddressesAreRecordedButNotLoaded) {
  THTMLPicture synchronous;
  synchronous.SetAsynchronous(false);
  synchronous.LoadFromURL("http://example.invalid/a.gif");
  EXPECT_EQ(synchronous.ID(), "http://example.invalid/a.gif");
  EXPECT_TRUE(synchronous.GetEmpty());
  EXPECT_FALSE(synchronous.Busy());

  const auto threads = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}); };
  const auto before = threads();
  THTMLPicture asynchronous;
  asynchronous.LoadFromURL("http://example.invalid/b.gif");
  EXPECT_TRUE(asynchronous.Busy());
  EXPECT_EQ(asynchronous.URL(), "http://example.invalid/b.gif");
  EXPECT_EQ(asynchronous.ID(), "");
  EXPECT_TRUE(asynchronous.GetEmpty());
  // The download thread ends at once and frees itself on the window thread.
  EXPECT_TRUE(benchtest::Eventually([&] {
    QCoreApplication::processEvents();
    CheckSynchronize();
    return threads() <= before;
  }));
  QCoreApplication::processEvents();
  CheckSynchronize();
}

// ---- Cache and container ----

TEST(HTMLPictureCache, FindsBySourceTextInItsExactCase) {
  THTMLPictureCache cache;
  THTMLPicture* first = cache.AddPicture();
  first->SetID("file:///tmp/A.png");
  THTMLPicture* second = cache.AddPicture();
  second->SetID("file:///tmp/b.png");
  EXPECT_EQ(cache.FindPicture("file:///tmp/A.png"), first);
  EXPECT_EQ(cache.FindPicture("file:///tmp/b.png"), second);
  EXPECT_EQ(cache.FindPicture("FILE:///TMP/A.PNG"), nullptr);
  EXPECT_EQ(cache.GetPicture(1), second);
}

TEST(HTMLPictureCache, ClearPicturesLeavesNoEntryBehind) {
  THTMLPictureCache cache;
  cache.AddPicture()->SetID("x://one");
  cache.AddPicture()->SetID("x://two");
  cache.ClearPictures();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.FindPicture("x://one"), nullptr);
  EXPECT_THROW(cache.GetPicture(0), EListError);
  EXPECT_FALSE(cache.Animate());
  // Still usable afterwards.
  cache.AddPicture()->SetID("x://three");
  EXPECT_NE(cache.FindPicture("x://three"), nullptr);
}

TEST(HTMLPictureCache, AnimateStepsEveryPicture) {
  THTMLPictureCache cache;
  LoadBytes(*cache.AddPicture(), ThreeFrameGif(10));
  LoadBytes(*cache.AddPicture(), EncodeImage(SolidImage(2, 2, Qt::red), "PNG"));
  EXPECT_FALSE(cache.Animate());
  EXPECT_TRUE(cache.Animate());
  EXPECT_EQ(cache.GetPicture(0)->Frame(), 2);
  cache.SetPicture(0, new THTMLPicture);
  EXPECT_TRUE(cache.GetPicture(0)->GetEmpty());
}

TEST(PictureContainer, FindsNamesWithoutRegardToCase) {
  TPictureContainer container(nullptr);
  TPictureItem* logo = container.Items()->Add();
  logo->SetName("Logo");
  LoadBytes(*logo->Picture(), EncodeImage(SolidImage(2, 2, Qt::red), "PNG"));
  container.Items()->Insert(0)->SetName("Other");
  EXPECT_EQ(container.FindPicture("LOGO"), logo->Picture());
  EXPECT_EQ(container.FindPicture("logo"), logo->Picture());
  EXPECT_EQ(container.FindPicture("Logos"), nullptr);
  EXPECT_EQ(logo->Index(), 1);
  EXPECT_EQ(container.Items()->GetOwner(), &container);
  EXPECT_EQ(container.GetVersion(), "1.0.0.0");
  EXPECT_THROW(container.Items()->Insert(5), EListError);
}

TEST(PictureContainer, ItemsAreCopiedNotShared) {
  TPictureCollection given(nullptr);
  TPictureItem* item = given.Add();
  item->SetName("Mark");
  item->SetTag(42);
  LoadBytes(*item->Picture(), EncodeImage(SolidImage(3, 3, Qt::red), "PNG"));
  TPictureContainer container(nullptr);
  container.SetItems(&given);
  given.Clear();
  ASSERT_EQ(container.Items()->Count(), 1);
  EXPECT_EQ(container.Items()->Items(0)->Tag(), 42);
  ASSERT_NE(container.FindPicture("mark"), nullptr);
  EXPECT_EQ(container.FindPicture("mark")->Width(), 3);
}

// An item not yet given a picture is copied as an item without one; the
// items after it are copied too.
TEST(PictureContainer, ItemsWithoutAPictureAreCopiedToo) {
  TPictureCollection given(nullptr);
  given.Add()->SetName("Blank");
  TPictureItem* mark = given.Add();
  mark->SetName("Mark");
  LoadBytes(*mark->Picture(), EncodeImage(SolidImage(3, 3, Qt::red), "PNG"));
  TPictureContainer container(nullptr);
  container.SetItems(&given);
  ASSERT_EQ(container.Items()->Count(), 2);
  ASSERT_NE(container.FindPicture("blank"), nullptr);
  EXPECT_TRUE(container.FindPicture("blank")->GetEmpty());
  ASSERT_NE(container.FindPicture("mark"), nullptr);
  EXPECT_EQ(container.FindPicture("mark")->Width(), 3);
  // A picture given an empty one is empty, as after Assign(nullptr).
  THTMLPicture picture;
  LoadBytes(picture, EncodeImage(SolidImage(2, 2, Qt::red), "PNG"));
  picture.Assign(container.FindPicture("blank"));
  EXPECT_TRUE(picture.GetEmpty());
  EXPECT_EQ(picture.Width(), 0);
  // Bytes that do not decode are copied, refused, and show nothing.
  THTMLPicture garbage;
  EXPECT_ANY_THROW(LoadBytes(garbage, "not a picture"));
  EXPECT_ANY_THROW(picture.Assign(&garbage));
  EXPECT_TRUE(picture.GetEmpty());
  // A collection holding such a picture is not copied, and the container
  // keeps the items it had.
  EXPECT_ANY_THROW(given.Add()->Picture()->Assign(&garbage));
  EXPECT_ANY_THROW(container.SetItems(&given));
  EXPECT_EQ(container.Items()->Count(), 2);
  ASSERT_NE(container.FindPicture("mark"), nullptr);
  EXPECT_EQ(container.FindPicture("mark")->Width(), 3);
}

// ---- The picture control ----

struct PlacementCase {
  TPicturePosition position;
  TPoint redAt;       // a pixel of the picture
  TPoint whiteAt;     // a pixel next to it; none when X is -1
};

std::string PositionName(const ::testing::TestParamInfo<PlacementCase>& info) {
  static const char* const kNames[] = {"TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center", "Tiled", "Stretched"};
  return kNames[info.param.position];
}

class HTMLImagePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(HTMLImagePlacement, DrawsThePictureWhereThePositionSays) {
  THTMLImage image(nullptr);
  image.SetColor(clWhite);
  image.SetBounds(0, 0, 25, 25);
  LoadBytes(*image.HTMLPicture(), EncodeImage(SolidImage(10, 10, Qt::red), "PNG"));
  image.SetPicturePosition(GetParam().position);
  image.Repaint();
  const QImage& shown = image.BackingImage();
  EXPECT_EQ(shown.pixel(GetParam().redAt.X, GetParam().redAt.Y) & 0xFFFFFF, 0xFF0000u);
  if (GetParam().whiteAt.X >= 0) {
    EXPECT_EQ(shown.pixel(GetParam().whiteAt.X, GetParam().whiteAt.Y) & 0xFFFFFF, 0xFFFFFFu);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, HTMLImagePlacement,
    ::testing::Values(PlacementCase{bpTopLeft, {9, 9}, {10, 10}}, PlacementCase{bpTopRight, {15, 0}, {14, 0}},
                      PlacementCase{bpBottomLeft, {0, 15}, {0, 14}}, PlacementCase{bpBottomRight, {24, 24}, {14, 14}},
                      PlacementCase{bpCenter, {7, 7}, {6, 6}}, PlacementCase{bpTiled, {24, 24}, {-1, -1}},
                      PlacementCase{bpStretched, {24, 0}, {-1, -1}}),
    PositionName);

TEST(HTMLImage, TilesCopiesAcrossAndDownAndSkipsAPictureOfNoSize) {
  THTMLImage image(nullptr);
  image.SetColor(clWhite);
  image.SetBounds(0, 0, 25, 25);
  LoadBytes(*image.HTMLPicture(), EncodeImage(SolidImage(10, 10, Qt::red), "PNG"));
  image.SetPicturePosition(bpTiled);
  image.Repaint();
  for (int y = 0; y < 25; y += 5)
    for (int x = 0; x < 25; x += 5) EXPECT_EQ(image.BackingImage().pixel(x, y) & 0xFFFFFF, 0xFF0000u) << x << "," << y;

  // A one-pixel picture fills a large control in a few draws.
  image.SetBounds(0, 0, 600, 400);
  LoadBytes(*image.HTMLPicture(), EncodeImage(SolidImage(1, 1, Qt::blue), "PNG"));
  int draws = 0;
  image.Canvas()->OnCall = [&draws](const TCanvasCall& call) { draws += call.name == "StretchDraw"; };
  image.Repaint();
  image.Canvas()->OnCall = nullptr;
  EXPECT_LE(draws, 8);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{599, 399}, std::pair{300, 200}})
    EXPECT_EQ(image.BackingImage().pixel(x, y) & 0xFFFFFF, 0x0000FFu) << x << "," << y;

  // At one pixel per inch the loaded picture measures 0 x 0.
  image.HTMLPicture()->SetPixelsPerInch(1, 1);
  ASSERT_FALSE(image.HTMLPicture()->GetEmpty());
  ASSERT_EQ(image.HTMLPicture()->Width(), 0);
  image.Repaint();
  EXPECT_EQ(image.BackingImage().pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
