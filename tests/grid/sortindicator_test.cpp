// The sort indicator in the header row: where it shows, and the key numbers
// of a multi-column sort.
#include <map>
#include <set>
#include <utility>

#include "gridscreen.h"

namespace {

class SortIndicator : public GridOnScreen {
 protected:
  void SetUp() override {
    MakeGrid(5, 6);
    // A plain header, so that every pixel of the indicator stands out.
    grid->SetLook(glStandard);
    grid->SortSettings()->SetShow(true);
    grid->SortSettings()->Column = 2;
  }

  // Pixels of the header cell that are neither its ground nor its frame.
  int Pixels(int col, int row, TColor colour = clNone) {
    grid->Repaint();
    const TRect r = grid->CellRect(col, row);
    const QImage& image = grid->BackingImage();
    const TColor ground = harness::PixelAt(image, r.Left + r.Width() / 2, r.Top + 2);
    int n = 0;
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 2; ++x) {
        const TColor p = harness::PixelAt(image, x, y);
        n += colour == clNone ? p != ground : p == colour;
      }
    return n;
  }
};

TEST_F(SortIndicator, ShowsInTheSortRowOfTheSortColumnOnly) {
  EXPECT_GT(Pixels(2, 0), 0);
  EXPECT_EQ(Pixels(3, 0), 0);
  EXPECT_EQ(Pixels(2, 1), 0) << "not in a normal row";

  grid->SortSettings()->Column = 0;
  EXPECT_EQ(Pixels(0, 0), 0) << "not on a fixed column unless asked";
  grid->SortSettings()->FixedCols = true;
  EXPECT_GT(Pixels(0, 0), 0);

  grid->SortSettings()->Column = 2;
  grid->SortSettings()->SetShow(false);
  EXPECT_EQ(Pixels(2, 0), 0);
  grid->SortSettings()->SetShow(true);
  grid->SetRowCount(2);
  EXPECT_EQ(Pixels(2, 0), 0) << "a grid of two rows has nothing to sort";
}

TEST_F(SortIndicator, TheIndicatorFollowsTheRealColumnWhileColumnsAreHidden) {
  grid->HideColumn(1);
  EXPECT_GT(Pixels(1, 0), 0);
  EXPECT_EQ(Pixels(2, 0), 0);
}

TEST_F(SortIndicator, AMultiColumnSortNumbersItsKeys) {
  grid->SortIndexes()->AddIndex(3, true);
  grid->SortIndexes()->AddIndex(1, false);
  EXPECT_EQ(Pixels(1, 0), 0) << "only the first key shows without IndexShow";
  EXPECT_GT(Pixels(3, 0), 0);

  grid->SortSettings()->IndexShow = true;
  EXPECT_GT(Pixels(1, 0, clYellow), 0);
  EXPECT_GT(Pixels(3, 0, clYellow), 0);
  EXPECT_EQ(Pixels(2, 0), 0) << "the sort column outside the keys shows nothing";
}

// On a right-to-left grid the key number reads as it is: its ink is the
// left-to-right number's, beside the indicator's mirrored place.
TEST_F(SortIndicator, AKeyNumberReadsNormallyOnAMirroredCanvas) {
  grid->SortSettings()->IndexShow = true;
  grid->SortIndexes()->AddIndex(3, false);
  constexpr int kWidth = 60, kX = 20, kY = 12;
  auto inkOfNumber = [&](bool mirrored) {
    QImage image(kWidth, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas;
    canvas.Attach(&image);
    if (mirrored) canvas.SetHorizontalMirror(kWidth);
    canvas.Pen()->SetColor(grid->SortSettings()->IndexColor);  // the triangle leaves no black
    grid->DrawSortIndicator(&canvas, 3, kX, kY);
    canvas.Font()->SetSize(6);  // the number's size, which the indicator does not leave behind
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < kWidth; ++x)
        if (harness::PixelAt(image, x, y) == clBlack) ink.insert({x, y});
    return std::pair{ink, canvas.TextWidth("1")};
  };
  const auto [plain, width] = inkOfNumber(false);
  const auto mirrored = inkOfNumber(true).first;
  ASSERT_FALSE(plain.empty());
  // The number's box [x - 2, x - 2 + width) lands at [W - x + 2 - width, W - x + 2).
  const int shift = (kWidth - kX + 2 - width) - (kX - 2);
  std::set<std::pair<int, int>> moved;
  for (const auto& [x, y] : plain) moved.insert({x + shift, y});
  EXPECT_EQ(mirrored, moved);
}

// The key number's small font is its own: the header cell's drawing event
// gets the same font as a header without a number.
TEST_F(SortIndicator, TheDrawingEventGetsTheCellsFontAfterAKeyNumber) {
  grid->SortSettings()->IndexShow = true;
  grid->SortIndexes()->AddIndex(3, false);
  std::map<int, int> sizeSeen;
  grid->OnCustomCellDraw = [&](TObject*, TCanvas* canvas, int col, int row, TGridDrawState, TRect, bool) {
    if (row == 0) sizeSeen[col] = canvas->Font()->Size();
  };
  grid->Repaint();
  ASSERT_TRUE(sizeSeen.count(3) && sizeSeen.count(4));
  EXPECT_NE(sizeSeen[3], 6);
  EXPECT_EQ(sizeSeen[3], sizeSeen[4]);
}

// The direction indicator leaves the pen black, drawn as glyphs or as an outline.
TEST_F(SortIndicator, TheDirectionIndicatorLeavesThePenBlack) {
  QImage image(40, 30, QImage::Format_RGB32);
  TCanvas canvas;
  canvas.Attach(&image);
  for (const bool glyphs : {false, true}) {
    TBitmap glyph;
    if (glyphs) glyph.SetSize(8, 8);
    grid->SortSettings()->SetUpGlyph(glyph);
    grid->SortSettings()->SetDownGlyph(glyph);
    canvas.Pen()->SetColor(clRed);
    grid->DrawSortIndicator(&canvas, 2, 20, 15);
    EXPECT_EQ(canvas.Pen()->Color(), clBlack) << (glyphs ? "glyphs" : "outline");
  }
}

// A title wraps between words only, and a line the cell would cut is not
// drawn: "Number" beside the indicator is not split into "Numbe" and "r",
// and a long title in a header of one and a half lines shows its first.
TEST_F(SortIndicator, ATitleWrapsBetweenWordsAndShowsWholeLinesOnly) {
  grid->Canvas()->SetFont(*grid->Font());
  const int line = grid->Canvas()->TextHeight("Wg");
  grid->SetGridCell(2, 0, "Number");
  grid->SetColWidths(2, grid->Canvas()->TextWidth("Number") + 8);
  grid->SetGridCell(3, 0, "A long title of words");
  grid->SetColWidths(3, 60);
  // Ink below the first line of the title, left of where the indicator may stand.
  auto belowFirstLine = [&](int col) {
    grid->Repaint();
    const TRect r = grid->CellRect(col, 0);
    const QImage& image = grid->BackingImage();
    const TColor ground = harness::PixelAt(image, r.Left + r.Width() / 2, r.Bottom - 3);
    int n = 0;
    for (int y = r.Top + 2 + line; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 16; ++x) n += harness::PixelAt(image, x, y) != ground;
    return n;
  };
  grid->SetRowHeights(0, 2 * line + 6);
  EXPECT_EQ(belowFirstLine(2), 0) << "a word goes whole into the first line";
  EXPECT_GT(belowFirstLine(3), 0) << "words wrap into a second line that fits";
  grid->SetRowHeights(0, line + line / 2 + 4);
  EXPECT_EQ(belowFirstLine(3), 0) << "the cut second line is not drawn";
}

}  // namespace
