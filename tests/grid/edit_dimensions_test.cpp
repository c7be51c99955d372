// The dimension properties over the framework grid's: the fixed counts kept
// by FixedRowAlways and FixedColAlways, and the fixed sizes.
#include <functional>

#include "tests/grid/edit_fixture.h"

namespace {

using DimensionsTest = EditGridTest;

// With FixedColAlways, a saved count of 2 outlives the framework count dropping to 0. The Ex
// getter reports 1 in the meantime, and growing the grid restores 2.
TEST_F(DimensionsTest, FixedCountsReadOneAndComeBackWhenTheGridGrows) {
  grid->Props().FixedRowAlways = true;
  grid->Props().FixedColAlways = true;
  grid->SetFixedColsEx(2);
  // The framework's count drops without the grid saving it.
  grid->TCustomGrid::SetFixedCols(0);
  EXPECT_EQ(grid->GetFixedColsEx(), 1) << "no fixed column reads as one";
  // Growing the column count is what brings the saved fixed count back into the framework.
  grid->SetColCountEx(6);
  EXPECT_EQ(grid->FixedCols(), 2) << "the saved count comes back";
  grid->TCustomGrid::SetFixedRows(0);
  EXPECT_EQ(grid->GetFixedRowsEx(), 1);
}

// Shrinking the grid to one row leaves only the header. Growing it to 4 makes that row fixed again
// with its text, and moves the current cell onto a data row.
TEST_F(DimensionsTest, AGridEmptiedToItsHeaderGetsItBackWhenRefilled) {
  grid->Props().FixedRowAlways = true;
  grid->SetCellEx(1, 0, "Name");
  grid->SetRowCountEx(1);
  EXPECT_EQ(grid->GetFixedRowsEx(), 1);
  grid->SetRowCountEx(4);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->GetCellEx(1, 0), "Name");
  EXPECT_GE(grid->Row(), 1) << "the current cell is a data cell again";

  // The same through the Delete and Insert keys.
  grid->Navigation()->AllowDeleteRow = true;
  grid->Navigation()->AllowInsertRow = true;
  grid->SetOptions(grid->Options() & ~goEditing);
  grid->SetRowCountEx(2);
  grid->SetRow(1);
  // Two rows, the current one is row 1: the first Delete leaves only the header.
  harness::PressKey(grid, Qt::Key_Delete);
  ASSERT_EQ(grid->RowCount(), 1);
  // With only the header left, a second Delete keeps the count at 1.
  harness::PressKey(grid, Qt::Key_Delete);
  EXPECT_EQ(grid->RowCount(), 1) << "the header row is never deleted";
  EXPECT_EQ(grid->GetCellEx(1, 0), "Name");
  harness::PressKey(grid, Qt::Key_Insert);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->GetCellEx(1, 0), "Name");
  EXPECT_EQ(grid->Row(), 1);
}

// Each case starts from 3 rows with the header fixed, then empties the grid to the header alone.
TEST_F(DimensionsTest, EveryWayOfRefillingAGridEmptiedToItsHeaderKeepsTheHeader) {
  const struct {
    const char* name;
    std::function<void(TVudUvizidIzed&)> refill;
  } cases[] = {
      {"SetRowCountEx", [](TVudUvizidIzed& g) { g.SetRowCountEx(3); }},
      {"InsertRows", [](TVudUvizidIzed& g) { g.InsertRows(1, 2); }},
      {"AddRow", [](TVudUvizidIzed& g) { g.AddRow(), g.AddRow(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid->Props().FixedRowAlways = true;
    grid->SetRowCountEx(3);
    grid->SetFixedRows(1);
    grid->SetCellEx(1, 0, "Name");
    grid->SetRowCountEx(1);
    // Every refill ends at 3 rows. SetRowCountEx sets 3 directly, InsertRows(1, 2) adds 2 to the 1
    // left, and two AddRow calls add one each.
    c.refill(*grid);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->FixedRows(), 1) << "the header is a fixed row again";
    EXPECT_EQ(grid->GetCellEx(1, 0), "Name");
  }
}

TEST_F(DimensionsTest, FixedSizesAndTheDefaults) {
  grid->SetFixedColWidth(grid->DefaultColWidth());
  grid->SetColWidths(0, 30);
  // Column 0 was set to 30 by hand, so passing the default width leaves it at 30.
  grid->SetFixedColWidth(grid->DefaultColWidth());
  EXPECT_EQ(grid->GetFixedColWidth(), 30) << "the default width leaves the fixed columns";
  grid->SetFixedColWidth(40);
  EXPECT_EQ(grid->GetFixedColWidth(), 40);

  // Only the fixed row 0 takes 30; the data row 1 keeps the default height.
  grid->SetFixedRowHeight(30);
  EXPECT_EQ(grid->RowHeights(0), 30);
  EXPECT_EQ(grid->RowHeights(1), grid->DefaultRowHeight());
  grid->SetFixedRowHeight(grid->DefaultRowHeight());
  EXPECT_EQ(grid->GetFixedRowHeight(), grid->DefaultRowHeight());
  EXPECT_EQ(grid->RowHeights(0), grid->DefaultRowHeight()) << "the default height sizes every row again";
}

TEST_F(DimensionsTest, WordWrapReachesTheEditor) {
  // The editor is opened before wrapping is switched off, so the change must reach an editor that
  // is already open.
  TZurInplaceEdit* editor = OpenEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  grid->SetWordWrapEx(false);
  EXPECT_FALSE(grid->GetWordWrapEx());
  ASSERT_NE(editor->TextEdit(), nullptr);
  EXPECT_EQ(editor->TextEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

}  // namespace
