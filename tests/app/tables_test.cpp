// The node and sector tables as a user works them: the keys that move
// through the rows, and the pointer over a column line that may be dragged;
// and the module's sector window with its menu bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "app/Form_FW_Download.h"
#include "app/Form_main.h"
#include "tests/app/windowtestsupport.h"
#include "tests/controls/gridtesting.h"

namespace {

using windowtest::NodeWithFourSectors;

// Home and End, with Ctrl or without, go to the first and the last row of a
// table whose whole rows are selected (End to the given row).
void ExpectHomeAndEndGoToTheEndRows(TVudUvizidIzed* grid, int last) {
  ASSERT_GT(grid->GetRowCountEx(), 3);
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int row;
  };
  for (const Case c : {Case{Qt::Key_End, Qt::NoModifier, last}, Case{Qt::Key_Home, Qt::NoModifier, 1},
                       Case{Qt::Key_End, Qt::ControlModifier, last}, Case{Qt::Key_Home, Qt::ControlModifier, 1}}) {
    grid->SetRowEx(2);
    harness::PressKey(grid, c.key, c.modifiers);
    EXPECT_EQ(grid->GetRowEx(), c.row) << "key " << c.key << (c.modifiers ? " with Ctrl" : "");
  }
}

// The pointer moved to (x, y) of the grid; the shape it shows there.
TCursor ShapeAt(TVudUvizidIzed* grid, int x, int y) {
  gridtesting::SendMouse(grid, QEvent::MouseMove, Qt::NoButton, x, y);
  return grid->ShownCursor();
}

// Over the line between two header cells the pointer shows that the column
// may be sized; over a cell it does not.
void ExpectTheSizingPointerOverAColumnLine(TVudUvizidIzed* grid) {
  const TRect header = grid->CellRect(3, 0);
  const int middle = (header.Top + header.Bottom) / 2;
  EXPECT_EQ(ShapeAt(grid, header.Right, middle), crHSplit);
  EXPECT_NE(ShapeAt(grid, header.Left + header.Width() / 2, middle + 30), crHSplit);
}

TEST(Tables, TheNodeTableMovesWithHomeAndEndAndShowsTheSizingPointer) {
  windowtest::MainWindowDriver app(TForm_FW_Download_Main::kDeviceNet, windowtest::SettingsStore::DeviceNet());
  TVudUvizidIzed* grid = app.window->VudUvizidIzed_NodesOnline;
  grid->SetFocus();
  harness::ProcessEvents();
  // No node listed: End stays on the first row.
  ExpectHomeAndEndGoToTheEndRows(grid, 1);
  ExpectTheSizingPointerOverAColumnLine(grid);
}

// The sector window shown over the node, its tables filled.
void ShowRetrieved(TForm_FW_Download& window, TFlashwright& node) {
  window.AfterConstruction();
  window.SetDownloader(&node);
  window.Show();
  window.Button_RetrieveClick(nullptr);
}

TEST(Tables, TheSectorTablesMoveWithHomeAndEndAndShowTheSizingPointer) {
  NodeWithFourSectors node;
  TForm_FW_Download window(nullptr);
  ShowRetrieved(window, node);
  for (TTabSheet* page : {window.TabSheet_Standard, window.TabSheet_Advanced}) {
    SCOPED_TRACE(page->Caption());
    window.PageControl1->SetActivePage(page);
    TVudUvizidIzed* grid = page == window.TabSheet_Standard ? window.VudUvizidIzed_Standard : window.VudUvizidIzed_Modules;
    grid->SetFocus();
    harness::ProcessEvents();
    ExpectHomeAndEndGoToTheEndRows(grid, grid->GetRowCountEx() - 1);
    ExpectTheSizingPointerOverAColumnLine(grid);
  }
  window.Hide();
}

// The QX24X module's window shows its menu bar ("Set Serial Number"): the
// window grows by it, and its status line stays inside, at the bottom.
TEST(Tables, TheModuleWindowKeepsItsStatusLineInsideBelowTheMenuBar) {
  NodeWithFourSectors module;
  module.SetMode(kModeQx24x);
  TForm_FW_Download window(nullptr);
  window.AfterConstruction();
  window.SetDownloader(&module);
  const int clientHeight = window.ClientHeight();
  window.Show();
  harness::ProcessEvents();
  ASSERT_TRUE(window.MenuItem_SetSerialNumber->Visible());
  EXPECT_EQ(window.ClientHeight(), clientHeight);
  QWidget* status = window.StatusBar1->Widget();
  const QRect inWindow(status->mapTo(window.Widget(), QPoint(0, 0)), status->size());
  EXPECT_EQ(inWindow.bottom(), window.Widget()->height() - 1) << "the status line ends the window";
  const QRect below = window.PageControl1->Widget()->geometry();
  EXPECT_LE(window.PageControl1->Widget()->mapTo(window.Widget(), QPoint(0, below.height())).y(), inWindow.top());
  window.Hide();
}

// The colour that covers most of a cell.
TColor CellColour(TVudUvizidIzed* grid, const QImage& image, int col, int row) {
  const TRect cell = grid->CellRect(col, row);
  std::map<TColor, int> counts;
  for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y) {
    for (int x = cell.Left + 1; x < cell.Right - 1; ++x) ++counts[harness::PixelAt(image, x, y)];
  }
  return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The current row shows that it is selected, and the boot sector's row
// stays green when it is the current one.
TEST(Tables, TheCurrentRowKeepsTheBootSectorsColourSeen) {
  NodeWithFourSectors node;
  TForm_FW_Download window(nullptr);
  ShowRetrieved(window, node);
  window.PageControl1->SetActivePage(window.TabSheet_Advanced);
  TVudUvizidIzed* grid = window.VudUvizidIzed_Modules;
  constexpr int kBootRow = 3;  // sector 2
  grid->SetRowEx(1);
  harness::ProcessEvents();
  QImage image = harness::Grab(grid);
  const TColor selected = CellColour(grid, image, 2, 1);
  EXPECT_EQ(CellColour(grid, image, 2, kBootRow), clLime);
  EXPECT_NE(selected, CellColour(grid, image, 2, 4)) << "the current row stands out";
  EXPECT_EQ(ColorToRGB(window.Panel_CurrentSelection->Color()), selected) << "the legend shows the row's colour";
  // The Standard tab marks the sector its update writes.
  EXPECT_EQ(window.VudUvizidIzed_Standard->GetRowEx(), 2);
  grid->SetRowEx(kBootRow);
  harness::ProcessEvents();
  image = harness::Grab(grid);
  const TColor boot = CellColour(grid, image, 2, kBootRow);
  EXPECT_NE(boot, selected) << "not hidden under the selection";
  EXPECT_NE(boot, clLime) << "still seen as the current row";
  EXPECT_GT(GetGValue(boot), GetRValue(boot) + 0x40) << "green";
  EXPECT_GT(GetGValue(boot), GetBValue(boot) + 0x40) << "green";
  window.Hide();
}

}  // namespace
