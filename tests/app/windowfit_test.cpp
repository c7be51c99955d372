// The program's windows as the user reads them: every caption shows whole
// in the faces the windows are drawn with, and the tables' headers and cells
// fit their columns on one line. Run offscreen and, with the same fonts, on
// a real display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFontInfo>

#include "app/Form_FW_Download.h"
#include "app/Form_downloadprogress_file.h"
#include "app/Form_main.h"
#include "framework/graphics.h"
#include "sim/canopen/canopenslave.h"
#include "tests/app/windowtestsupport.h"
#include "tests/support/qx240bench.h"

namespace {

TEST(WindowText, FontsOfTheDesignAreTheRegisteredFaces) {
  if (!QDir(kWindowFontFolder).exists()) GTEST_SKIP() << "no face folder " << kWindowFontFolder;
  TForm_DownloadProgress progress(nullptr);
  EXPECT_EQ(QFontInfo(progress.Button_Cancel->Widget()->font()).family().toStdString(), "MS Sans Serif");
  TVudUvizidIzed grid(nullptr);
  EXPECT_EQ(QFontInfo(grid.FixedFont()->ToQFont()).family().toStdString(), "Tahoma");
}

TEST(WindowText, EveryCaptionOfTheMainDownloadAndProgressWindowsFits) {
  struct Mode {
    std::uint8_t mode;
    std::string settings;
  };
  const Mode modes[] = {{TForm_FW_Download_Main::kDeviceNet, windowtest::SettingsStore::DeviceNet()},
                        {TForm_FW_Download_Main::kCANopen, windowtest::SettingsStore::CANopen()}};
  for (const Mode& m : modes) {
    windowtest::MainWindowDriver app(m.mode, m.settings);
    EXPECT_EQ(harness::CutCaptions(app.window.get()), std::vector<AnsiString>{}) << "mode " << int{m.mode};
  }

  TForm_FW_Download sectors(nullptr);
  sectors.AfterConstruction();
  sectors.Show();
  for (TTabSheet* page : {sectors.TabSheet_Standard, sectors.TabSheet_Advanced}) {
    sectors.PageControl1->SetActivePage(page);
    harness::ProcessEvents();
    EXPECT_EQ(harness::CutCaptions(&sectors), std::vector<AnsiString>{}) << page->Caption();
  }
  // The row of advanced buttons stays inside its page, and the page is no
  // wider than the row or the table needs.
  const int rowRight = sectors.Button_RebootNode->Left() + sectors.Button_RebootNode->Width();
  const int tableRight = sectors.VudUvizidIzed_Modules->Left() + sectors.VudUvizidIzed_Modules->Width();
  EXPECT_LE(rowRight, sectors.TabSheet_Advanced->ClientWidth());
  EXPECT_LT(sectors.TabSheet_Advanced->ClientWidth() - std::max(rowRight, tableRight), 40);
  sectors.Hide();

  // The progress window names each step whole, and its title bar has room
  // for either caption beside the window's icon and its buttons.
  TForm_DownloadProgress progress(nullptr);
  progress.AfterConstruction();
  for (TDownloadStep step : {TDownloadStep::Erase, TDownloadStep::Write, TDownloadStep::Verify,
                             TDownloadStep::Checksum}) {
    progress.ShowStep(step, true);
    EXPECT_EQ(progress.Label_Step->Caption(), TForm_DownloadProgress::StepText(step));
    EXPECT_EQ(harness::CutCaptions(&progress), std::vector<AnsiString>{}) << progress.Label_Step->Caption();
  }
  const QFontMetrics title(QApplication::font());
  for (const char* caption : {"Download Progress", "Verify Progress"}) {
    EXPECT_LE(title.horizontalAdvance(caption) + 6 * title.height(), progress.Width()) << caption;
  }
}

// A node whose sector 1 holds a checksum error and whose boot sector is 2.
class NodeWithABadSector : public windowtest::NodeWithFourSectors {
 public:
  int GetSectorSize(std::uint8_t, std::uint32_t* size) override {
    *size = 0x2FFFF;
    return 1;
  }
  int ChecksumOk(std::uint8_t sector, std::uint32_t* ok) override {
    *ok = sector == 1 ? 0 : 1;
    return 1;
  }
};

// The status of a sector reads on its row's colour: black text on the red
// of a checksum error and on the lime of the boot sector, whichever row is
// the current one.
TEST(WindowText, SectorStatusesReadOnTheirRowColours) {
  NodeWithABadSector node;
  TForm_FW_Download window(nullptr);
  window.AfterConstruction();
  window.SetDownloader(&node);
  window.Show();
  window.Button_RetrieveClick(nullptr);
  window.PageControl1->SetActivePage(window.TabSheet_Advanced);
  TVudUvizidIzed* grid = window.VudUvizidIzed_Modules;
  struct Row {
    int row;
    TColor background;
  };
  const Row rows[] = {{2, clRed}, {3, clLime}};
  for (const int current : {1, 2, 3}) {
    grid->SetRowEx(current);
    harness::ProcessEvents();
    const QImage image = harness::Grab(grid);
    for (const Row& row : rows) {
      if (row.row == current) continue;  // shown in the selection's colours
      SCOPED_TRACE("row " + std::to_string(row.row) + ", current row " + std::to_string(current));
      const TRect cell = grid->CellRect(2, row.row);
      int background = 0, text = 0, other = 0;
      for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y) {
        for (int x = cell.Left + 1; x < cell.Right - 1; ++x) {
          const TColor pixel = harness::PixelAt(image, x, y);
          if (pixel == row.background) {
            ++background;
          } else if (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 0x40) {
            ++text;
          } else {
            ++other;  // the edges of smoothed glyphs
          }
        }
      }
      EXPECT_GT(background, text);
      EXPECT_GT(text, 20) << "the status is drawn dark on the row's colour";
      EXPECT_LT(other, text);
    }
  }
  window.Hide();
}

// What a node reports shows whole in the node table, and the node's sector
// texts in the sector window's tables: each row one line.
class TablesOfANode : public benchtest::Qx240Bench {
 protected:
  ScopedTimeScale fast{2};
};

TEST_F(TablesOfANode, ShowWhatTheNodeReportsOnOneLine) {
  sim::CanopenSlaveConfig config;
  config.node = 7;
  config.deviceName = "Flashwright CANopen Node";
  sim::CanopenSlave node(bus, config);
  // A name with a tab shows at once, the text after the tab at its stop.
  config.node = 9;
  config.deviceName = "QX\t24";
  sim::CanopenSlave tabbed(bus, config);

  windowtest::MainWindowDriver app(TForm_FW_Download_Main::kCANopen, windowtest::SettingsStore::CANopen());
  app.GoOnline({7, 9});
  ASSERT_EQ(app.window->VudUvizidIzed_NodesOnline->GetCellEx(6, 1), "Flashwright CANopen Node");
  ASSERT_EQ(app.window->VudUvizidIzed_NodesOnline->GetCellEx(6, 2), "QX\t24");
  EXPECT_EQ(harness::CutCaptions(app.window.get()), std::vector<AnsiString>{});
  app.InSectorWindow(1, [](TForm_FW_Download& sectors) {
    for (TTabSheet* page : {sectors.TabSheet_Standard, sectors.TabSheet_Advanced}) {
      sectors.PageControl1->SetActivePage(page);
      harness::ProcessEvents();
      EXPECT_EQ(harness::CutCaptions(&sectors), std::vector<AnsiString>{}) << page->Caption();
    }
  });
  app.window.reset();
}

}  // namespace
