// Cell pictures kept by file name: read from disk on every paint, and a file
// that cannot be read leaves the cell empty and is reported once.
#include <QImage>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/recordingcanvas.h"
#include "../support/scratch.h"
#include "framework/sysutils.h"
#include "gridscreen.h"
#include "markup/picturecontainer.h"

namespace {

// Writes a PNG filled with one colour; ASSERT inside a void helper returns from the helper on a
// failed save and marks the calling test failed.
void WritePicture(const std::string& file, int width, int height, Qt::GlobalColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
}

// Creates or truncates the file; the temporary stream closes it at the end of the statement.
void WriteText(const std::string& file, const char* text) { std::ofstream(file) << text; }

TEST(FilePicture, NameSizeAndErrors) {
  benchtest::TempDir dir;
  const std::string file = dir.File("wide.png");
  WritePicture(file, 200, 100, Qt::red);

  TFilePicture picture;
  // Setting the name reads the file to learn its size, 200 by 100 here.
  picture.SetFileName(file);
  EXPECT_EQ(picture.Width(), 200);
  EXPECT_EQ(picture.Height(), 100);

  TFilePicture copy;
  // Assign carries over the name and the size read from the file.
  copy.Assign(&picture);
  EXPECT_EQ(copy.Filename(), file);
  EXPECT_EQ(copy.Width(), 200);

  const std::string missing = dir.File("missing.png");
  // A missing file throws, but the name is kept, so later draws try the same file again.
  EXPECT_THROW(picture.SetFileName(missing), Exception);
  EXPECT_EQ(picture.Filename(), missing) << "the name stays set";
  const std::string text = dir.File("notes.png");
  WriteText(text, "not a picture");
  EXPECT_THROW(picture.SetFileName(text), EInvalidGraphic);

  benchtest::RecordingCanvas canvas;
  // The name left by the failed set (the text file) is read again at draw time, so the draw throws
  // the same way.
  EXPECT_THROW(picture.DrawPicture(&canvas.canvas, Bounds(0, 0, 10, 10)), EInvalidGraphic);
  TFilePicture empty;
  empty.DrawPicture(&canvas.canvas, Bounds(0, 0, 10, 10));
  EXPECT_TRUE(canvas.calls.empty()) << "an empty name draws nothing and reads no file";
}

// A name that is a named pipe (or a device) is no picture: refused at once,
// never waited on for a writer nor read without end, here and when drawn.
TEST(FilePicture, APipeIsRefusedWithoutWaitingForAWriter) {
  benchtest::TempDir dir;
  const std::string pipe = dir.File("feed.png");
  // Opening a FIFO for reading without O_NONBLOCK blocks until some process opens it for writing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Should a read wait for a writer, one comes after a while, so that the
  // test ends and says how long it was held.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  // Waits up to three seconds for `done`; if the picture code is still stuck on the pipe, opening
  // the write end releases it, so the test ends and reports the time instead of hanging.
  std::thread writer([&] {
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, std::chrono::seconds(3), [&] { return done; })) return;
    // O_NONBLOCK keeps the writer itself from blocking; with no reader the open fails and nothing
    // is closed.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  const auto start = std::chrono::steady_clock::now();
  TFilePicture picture;
  EXPECT_THROW(picture.SetFileName(pipe), EInvalidGraphic);
  EXPECT_EQ(picture.Filename(), pipe);
  benchtest::RecordingCanvas canvas;
  EXPECT_THROW(picture.DrawPicture(&canvas.canvas, Bounds(0, 0, 10, 10)), EInvalidGraphic);
  // The measured time covers both the set and the draw.
  const auto held = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_one();
  writer.join();
  // One second is well below the writer's three, so a read that waited for the writer fails this
  // check.
  EXPECT_LT(held, std::chrono::seconds(1)) << "the window thread waited on the pipe";
  EXPECT_TRUE(canvas.calls.empty());
}

// Each test gets a 4 by 4 grid whose cell (1, 1) is 100 by 100, a 200 by 100 red PNG in a
// temporary folder, and a list of the reported draw problems.
class FilePictureCells : public GridOnScreen {
 protected:
  void SetUp() override {
    MakeGrid(4, 4);
    grid->SetColWidths(1, 100);
    grid->SetRowHeights(1, 100);
    file = dir.File("cell.png");
    WritePicture(file, 200, 100, Qt::red);
    // Each report is kept as "col,row: message", so tests can count reports and check which cell
    // they came from.
    grid->OnCellDrawProblem = [this](TObject*, int col, int row, const AnsiString& problem) {
      problems.push_back(IntToStr(col) + "," + IntToStr(row) + ": " + problem);
    };
  }

  benchtest::TempDir dir;
  std::string file;
  std::vector<AnsiString> problems;
};

TEST_F(FilePictureCells, IsReadFromDiskWhenDrawnAndFitsTheCell) {
  // The cell holds the same object GetFilePicture returns, so the name set next is the one the
  // cell draws.
  TFilePicture* picture = grid->CreateFilePicture(1, 1, false, StretchWithAspectRatio, 0, haLeft, vaTop);
  picture->SetFileName(file);
  ASSERT_EQ(grid->GetFilePicture(1, 1), picture);
  EXPECT_EQ(grid->GetCellType(1, 1), ctFilePicture);

  int w = 0, h = 0;
  bool displayText = false;
  TCellHAlign ha;
  TCellVAlign va;
  grid->GetGraphicDetails(1, 1, w, h, displayText, ha, va);
  const TRect cell = grid->CellRect(1, 1);
  // Fitted with its aspect ratio, 200 by 100 takes the cell's width and half of it rounded up: a
  // 100-pixel cell gives 100 by 50, and a 101-pixel cell gives 101 by 51.
  EXPECT_EQ(w, cell.Width()) << "200 x 100 fitted with its aspect ratio";
  EXPECT_EQ(h, (cell.Width() + 1) / 2);

  grid->Repaint();
  const TRect r = grid->CellRect(1, 1);
  // With left and top alignment, the point (20, 10) into the cell lies inside the fitted picture.
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), r.Left + 20, r.Top + 10), clRed);

  // Same name, new contents: blue after the repaint shows the file is read again on each paint.
  WritePicture(file, 200, 100, Qt::blue);
  grid->Repaint();
  EXPECT_EQ(harness::PixelAt(grid->BackingImage(), r.Left + 20, r.Top + 10), clBlue) << "the file as it is now";
  EXPECT_TRUE(problems.empty());

  // RemovePicture returns false for a file picture; RemoveFilePicture then finds it still there
  // and clears the cell.
  EXPECT_FALSE(grid->RemovePicture(1, 1));
  EXPECT_TRUE(grid->RemoveFilePicture(1, 1));
  EXPECT_EQ(grid->GetCellType(1, 1), ctEmpty);
}

TEST_F(FilePictureCells, AFileThatCannotBeReadDrawsNothingAndIsReportedOnce) {
  TFilePicture picture;
  picture.SetFileName(file);
  // The cell is given the caller's stack object; the last check shows that object is still usable
  // after the cell drops it.
  grid->AddFilePicture(2, 2, &picture, false, Stretch, 0, haLeft, vaTop);
  // Deleted after the picture was added, so the failure only appears at paint time.
  std::filesystem::remove(file);

  EXPECT_NO_THROW(grid->Repaint());
  // The second paint meets the same failure and adds no report.
  EXPECT_NO_THROW(grid->Repaint());
  ASSERT_EQ(problems.size(), 1u);
  // rfind with position 0 is a starts-with test: the message must begin with "2,2: ".
  EXPECT_EQ(problems[0].rfind("2,2: ", 0), 0u) << problems[0];
  EXPECT_NE(problems[0].find(file), AnsiString::npos) << "the message names the file";
  // The colour at the cell's centre equals the grid colour, so nothing was drawn in the cell.
  EXPECT_EQ(Centre(2, 2), ColorToRGB(grid->Color()));

  // The file now exists but is not a picture, which is a different failure of the same cell.
  WriteText(file, "garbage");
  grid->Repaint();
  EXPECT_EQ(problems.size(), 2u) << "another problem of the same cell is reported too";
  grid->RemoveFilePicture(2, 2);
  EXPECT_EQ(picture.Filename(), file) << "a caller's picture outlives its cell";
}

// The IMG tags of mark-up cells find their pictures by name in the grid's
// picture container, or by address through the grid's own picture cache.
TEST_F(FilePictureCells, MarkupCellsShowPicturesByNameAndByAddress) {
  const std::string logo = dir.File("logo.png");
  WritePicture(logo, 20, 10, Qt::red);
  // Owned and deleted by the test; the checks at the end show the grid drops its pointer when the
  // container is freed.
  auto* container = new TPictureContainer(nullptr);
  TPictureItem* item = container->Items()->Add();
  item->SetName("logo");
  item->Picture()->LoadFromFile(logo);
  grid->SetPictureContainer(container);
  grid->SetColWidths(2, 100);
  // The tag names "LOGO" while the item is named "logo", and the test expects a match.
  grid->SetCellEx(1, 1, "<IMG SRC=\"LOGO\">");
  grid->SetCellEx(2, 1, "<IMG SRC=\"file://" + logo + "\">");
  // Paints afresh and counts pixels that are exactly red in the cell; a 20 by 10 picture drawn
  // unscaled gives 200.
  auto redIn = [&](int col, int row) {
    grid->Repaint();
    const TRect r = grid->CellRect(col, row);
    int red = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) red += harness::PixelAt(grid->BackingImage(), x, y) == clRed;
    return red;
  };
  EXPECT_EQ(redIn(1, 1), 20 * 10) << "by name";
  EXPECT_EQ(redIn(2, 1), 20 * 10) << "by address";

  // Deleted while still set on the grid; afterwards the grid reports no container and the name tag
  // draws no red.
  delete container;
  EXPECT_EQ(grid->PictureContainer(), nullptr) << "a freed container is let go";
  EXPECT_EQ(redIn(1, 1), 0);
}

}  // namespace
