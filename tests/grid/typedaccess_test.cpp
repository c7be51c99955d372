// Cells read and written as numbers, the per-cell look, row colours,
// headers and zooming.
#include <gtest/gtest.h>

#include "framework/forms.h"
#include "grid/duruzav.h"

namespace {

class TypedAccess : public ::testing::Test {
 protected:
  TForm form{nullptr};
  TVudUvizidIzed grid{&form};
};

// Empty text and a lone "-" read as 0. The cases bracket the 32-bit int range: 2147483647 is
// accepted, and one past either end is refused like any non-integer text.
TEST_F(TypedAccess, IntegersReadEmptyAndMinusAsZeroAndRefuseOtherTexts) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {{"", true, 0},           {"-", true, 0},         {"42", true, 42},
                        {"-17", true, -17},      {"12.5", false, 0},     {"12a", false, 0},
                        {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483649", false, 0}};
  for (const Case& c : cases) {
    grid.SetCellEx(1, 1, c.text);
    if (c.ok) {
      EXPECT_EQ(grid.GetInts(1, 1), c.value) << c.text;
    } else {
      // A refused text must raise EDurUzavError with this exact message and leave the cell's text
      // as it was, so a failed read never rewrites the cell.
      try {
        grid.GetInts(1, 1);
        ADD_FAILURE() << "no error for " << c.text;
      } catch (const EDurUzavError& e) {
        EXPECT_STREQ(e.what(), "Cell does not contain integer value");
      }
      EXPECT_EQ(grid.GetCellEx(1, 1), c.text) << "the cell is unchanged";
    }
  }
  grid.SetInts(2, 3, -905);
  EXPECT_EQ(grid.GetCellEx(2, 3), "-905");
}

TEST_F(TypedAccess, FloatsReadThroughTheSeparatorsAndWriteWithTheFloatFormat) {
  // The test expects the thousands separator to be skipped and parentheses to mean a negative
  // value, so "(12.25)" reads as -12.25.
  grid.SetCellEx(1, 1, "1,234.5");
  EXPECT_DOUBLE_EQ(grid.GetFloats(1, 1), 1234.5);
  grid.SetCellEx(1, 1, "-");
  EXPECT_DOUBLE_EQ(grid.GetFloats(1, 1), 0);
  grid.SetCellEx(1, 1, "(12.25)");
  EXPECT_DOUBLE_EQ(grid.GetFloats(1, 1), -12.25);
  grid.SetCellEx(1, 1, "abc");
  // The inner catch checks the message and then rethrows, so that EXPECT_THROW still sees the
  // EDurUzavError type.
  EXPECT_THROW(
      {
        try {
          grid.GetFloats(1, 1);
        } catch (const EDurUzavError& e) {
          EXPECT_STREQ(e.what(), "Cell does not contain a float value");
          throw;
        }
      },
      EDurUzavError);
  // The float format keeps two decimals: 3.14159 is written as "3.14".
  grid.SetFloats(2, 2, 3.14159);
  EXPECT_EQ(grid.GetCellEx(2, 2), "3.14");
}

// Every getter answers a default (clNone, 0, empty, left-justified), and HasCellProperties stays
// false afterwards. Reading a look therefore must not create a property record for the cell.
TEST_F(TypedAccess, LookGettersAnswerDefaultsWithoutCreatingProperties) {
  EXPECT_EQ(grid.GetColors(1, 1), clNone);
  EXPECT_EQ(grid.GetColorsTo(1, 1), clNone);
  EXPECT_EQ(grid.GetFontColors(1, 1), clNone);
  EXPECT_EQ(grid.GetFontStyles(1, 1), 0u);
  EXPECT_EQ(grid.GetFontNames(1, 1), "");
  EXPECT_EQ(grid.GetFontSizes(1, 1), 0);
  EXPECT_EQ(grid.GetAlignments(1, 1), taLeftJustify);
  EXPECT_FALSE(grid.HasCellProperties(1, 1));

  grid.SetColors(1, 1, clRed);
  grid.SetColorsTo(1, 1, clBlue);
  grid.SetFontColors(1, 1, clGreen);
  grid.SetFontStyles(1, 1, fsBold | fsItalic);
  grid.SetFontNames(1, 1, "Tahoma");
  grid.SetFontSizes(1, 1, 11);
  grid.SetAlignments(1, 1, taRightJustify);
  grid.SetWordWraps(1, 1, false);
  grid.SetReadOnly(1, 1, true);
  EXPECT_EQ(grid.GetColors(1, 1), clRed);
  EXPECT_EQ(grid.GetColorsTo(1, 1), clBlue);
  EXPECT_EQ(grid.GetFontColors(1, 1), clGreen);
  EXPECT_EQ(grid.GetFontStyles(1, 1), fsBold | fsItalic);
  EXPECT_EQ(grid.GetFontNames(1, 1), "Tahoma");
  EXPECT_EQ(grid.GetFontSizes(1, 1), 11);
  EXPECT_EQ(grid.GetAlignments(1, 1), taRightJustify);
  EXPECT_FALSE(grid.GetWordWraps(1, 1));
  EXPECT_TRUE(grid.GetReadOnly(1, 1));
}

TEST_F(TypedAccess, RowColourCoversTheNormalCellsAndClNoneTakesTheLookBackButKeepsTheRest) {
  grid.SetColCount(4);
  grid.SetRowColor(2, clYellow);
  // Column 0 is the default fixed column, so the row colour covers only columns 1 to 3.
  EXPECT_EQ(grid.GetColors(0, 2), clNone) << "fixed column untouched";
  for (int c = 1; c < 4; ++c) EXPECT_EQ(grid.GetColors(c, 2), clYellow);

  grid.SetFontColors(1, 2, clRed);
  grid.SetAlignments(2, 2, taCenter);
  grid.MergeCells(2, 2, 2, 1);
  grid.AddComment(1, 2, "kept");
  // Clearing with clNone takes back colour, font colour and alignment, but the merge and the
  // comment set on the same row must remain.
  grid.SetRowColor(2, clNone);

  EXPECT_EQ(grid.GetColors(1, 2), clNone);
  EXPECT_EQ(grid.GetFontColors(1, 2), clNone);
  EXPECT_EQ(grid.GetAlignments(2, 2), taLeftJustify);
  EXPECT_TRUE(grid.IsMergedCell(3, 2)) << "merge survives";
  AnsiString comment;
  EXPECT_TRUE(grid.IsComment(1, 2, comment)) << "graphic survives";
  EXPECT_EQ(comment, "kept");

  // Row 3's cells carry nothing but a font colour, so once it is cleared no property record may be
  // left behind.
  grid.SetRowFontColor(3, clBlue);
  grid.SetRowFontColor(3, clNone);
  EXPECT_FALSE(grid.HasCellProperties(1, 3)) << "a cell with only a look loses its properties";
}

// Each setter and getter pair runs through the same steps through member pointers, so all three
// row setters are held to the same rule.
TEST_F(TypedAccess, RowColoursReachHiddenColumns) {
  struct Case {
    const char* name;
    void (TVudUvizidIzed::*set)(int, TColor);
    TColor (TVudUvizidIzed::*get)(int, int) const;
  };
  const Case cases[] = {{"SetRowColor", &TVudUvizidIzed::SetRowColor, &TVudUvizidIzed::GetColors},
                        {"SetRowColorTo", &TVudUvizidIzed::SetRowColorTo, &TVudUvizidIzed::GetColorsTo},
                        {"SetRowFontColor", &TVudUvizidIzed::SetRowFontColor, &TVudUvizidIzed::GetFontColors}};
  for (const Case& c : cases) {
    // A fresh grid for each case keeps properties from one pair out of the next.
    TVudUvizidIzed g(&form);
    g.SetColCount(5);
    // Columns 2 and 3 are hidden when the colour is set, yet they must show it after unhiding, so
    // the row setters reach hidden columns too.
    g.HideColumns(2, 3);
    (g.*c.set)(1, clYellow);
    g.UnHideColumnsAll();
    for (int col = 1; col < 5; ++col) EXPECT_EQ((g.*c.get)(col, 1), clYellow) << c.name << " column " << col;
    // Column 4 is hidden while the colour is cleared; its record must still be dropped.
    g.HideColumn(4);
    (g.*c.set)(1, clNone);
    g.UnHideColumnsAll();
    EXPECT_FALSE(g.HasCellProperties(4, 1)) << c.name;
  }
}

TEST_F(TypedAccess, ColumnHeadersFillTheFixedRowWithLineBreaks) {
  TStringList headers;
  headers.Add("Node");
  // The source holds a backslash followed by n, two characters, which SetColumnHeaders turns into
  // "\r" as a line break.
  headers.Add("Vendor\\nName");
  grid.SetCellEx(3, 0, "old");
  grid.SetColumnHeaders(headers);
  EXPECT_EQ(grid.GetCellEx(0, 0), "Node");
  EXPECT_EQ(grid.GetCellEx(1, 0), "Vendor\rName");
  EXPECT_EQ(grid.GetCellEx(3, 0), "") << "old headers are cleared";
  EXPECT_EQ(grid.ColumnHeaders()->Count(), 2);
}

TEST_F(TypedAccess, ClearingHeadersEmptiesTheFixedCellsAndKeepsTheLists) {
  TStringList headers;
  headers.Add("Node");
  headers.Add("Vendor");
  grid.SetColumnHeaders(headers);
  grid.SetRowHeaders(headers);
  grid.SetCellEx(1, 1, "body");
  grid.ClearColumnHeaders();
  EXPECT_EQ(grid.GetCellEx(1, 0), "");
  EXPECT_EQ(grid.GetCellEx(0, 1), "Vendor") << "the row headers stay";
  grid.ClearRowHeaders();
  EXPECT_EQ(grid.GetCellEx(0, 1), "");
  EXPECT_EQ(grid.GetCellEx(1, 1), "body");
  EXPECT_EQ(grid.ColumnHeaders()->Count(), 2);
  EXPECT_EQ(grid.RowHeaders()->Count(), 2);
  grid.ShowColumnHeaders();
  EXPECT_EQ(grid.GetCellEx(1, 0), "Vendor");

  // Without fixed rows and columns there is no header to clear.
  grid.SetFixedRows(0);
  grid.SetFixedCols(0);
  grid.ClearColumnHeaders();
  grid.ClearRowHeaders();
  EXPECT_EQ(grid.GetCellEx(1, 0), "Vendor");
}

// Each zoom step adds a pixel to every size, but a size that would not stay above 0 keeps its
// value. Zoom(-5) leaves a height of 3 alone (3 - 5 = -2) and takes the width to width - 5.
// Zoom(15) from -5 stops at level 10, moving the width by 15 to width + 10. A further step at 10
// changes nothing.
TEST_F(TypedAccess, ZoomStaysWithinTenStepsAndKeepsSizesAboveZero) {
  grid.SetRowHeights(1, 3);
  const int width = grid.ColWidths(1);
  grid.Zoom(-5);
  EXPECT_EQ(grid.RowHeights(1), 3) << "3 - 5 is not above 0";
  EXPECT_EQ(grid.ColWidths(1), width - 5);
  grid.Zoom(15);
  EXPECT_EQ(grid.ZoomLevel(), 10);
  grid.Zoom(1);
  EXPECT_EQ(grid.ZoomLevel(), 10);
  EXPECT_EQ(grid.ColWidths(1), width + 10);
}

// Hidden sizes are zoomed as well: 50 and 20 come back as 55 and 25 after Zoom(5). The later
// Zoom(-5) returns to level 0, yet a hidden height of 3 still stays 3.
TEST_F(TypedAccess, HiddenColumnsAndRowsComeBackZoomedLikeTheOthers) {
  grid.SetColWidths(2, 50);
  grid.SetRowHeights(3, 20);
  grid.HideColumn(2);
  grid.HideRow(3);
  grid.Zoom(5);
  grid.UnHideColumnsAll();
  grid.UnHideRowsAll();
  EXPECT_EQ(grid.ColWidths(2), 55);
  EXPECT_EQ(grid.RowHeights(3), 25);
  grid.SetRowHeights(3, 3);
  grid.HideRow(3);
  grid.Zoom(-5);
  grid.UnHideRowsAll();
  EXPECT_EQ(grid.RowHeights(3), 3) << "3 - 5 is not above 0";
}

}  // namespace
