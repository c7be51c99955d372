// The program's windows in DeviceNet mode, end to end: the main window reads
// its settings from a store of the test's own, goes online through VRK_DNET
// and the whole stack to simulated slaves, and the sector download window
// runs the update sequence with the progress window, the user's answers and
// file choices scripted.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>

#include "app/Form_FW_Download.h"
#include "app/Form_downloadprogress_file.h"
#include "app/Form_main.h"
#include "app/Class_fw_dnld_dnet.h"
#include "app/endonrequest.h"
#include "platform/serial.h"
#include "tests/app/windowtestsupport.h"
#include "tests/devicenet/dnetbench.h"

namespace {

using windowtest::PumpUntil;
using windowtest::SettingsStore;
using windowtest::Shown;

constexpr const char* kPasswordText = "1234ABCD";
constexpr std::uint8_t kSector = 2;

class DnetWindowTest : public dnettest::DnetBench {
 protected:
  void SetUp() override {
    dnettest::DnetBench::SetUp();
    app = std::make_unique<windowtest::MainWindowDriver>(TForm_FW_Download_Main::kDeviceNet,
                                                         SettingsStore::DeviceNet());
    window = app->window.get();
  }
  void TearDown() override {
    app.reset();
    dnettest::DnetBench::TearDown();
  }
  TScriptedServices& services() { return app->services(); }

  // Presses Cancel in the progress window as soon as it shows the writes.
  static void CancelProgressOnceShown() {
    windowtest::WhenProgressShown([](TForm_DownloadProgress& progress) { harness::Click(progress.Button_Cancel); },
                                  TDownloadStep::Write);
  }

  // The windows add a polling thread and the window thread's own work to the
  // stack's: a milder speed-up keeps the stack's reply waits comfortable.
  ScopedTimeScale milder{2};
  std::unique_ptr<windowtest::MainWindowDriver> app;
  TForm_FW_Download_Main* window = nullptr;
};

// Counts the progress windows shown and the captions they showed, as a user
// sees them come and go.
class ProgressWindowWatch : public QObject {
 public:
  ProgressWindowWatch() { qApp->installEventFilter(this); }
  ~ProgressWindowWatch() override { qApp->removeEventFilter(this); }

  int shown = 0;
  std::vector<std::string> captions;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(object);
    if (window == nullptr || !window->isWindow() || !window->windowTitle().endsWith(" Progress")) return false;
    const bool show = event->type() == QEvent::Show && !event->spontaneous();
    if (show) ++shown;
    const std::string title = window->windowTitle().toStdString();
    const bool retitled = event->type() == QEvent::WindowTitleChange && window->isVisible();
    if ((show || retitled) && (captions.empty() || captions.back() != title)) captions.push_back(title);
    return false;
  }
};

// The window reads the sector table while the download thread writes: both
// use the node's one explicit connection, one exchange at a time. One
// progress window shows the whole update, naming each phase.
TEST_F(DnetWindowTest, ShowsTheBenchNodesAndUpdatesOneOfThem) {
  AddSlave(Slave(5));
  sim::DeviceNetSlave& node = AddSlave(Slave(9, "Second Node"));
  EXPECT_EQ(window->GroupBox_Interface->Caption(), "DeviceNet Interface:");
  EXPECT_EQ(window->StaticText_InterfaceType->Caption(), "VRK QX240");
  EXPECT_EQ(window->StaticText_InterfaceConfigLabel1->Caption(), "COM Port:");
  EXPECT_EQ(window->StaticText_InterfaceConfig1->Caption(), "COM1");
  EXPECT_EQ(window->StaticText_InterfaceConfig2->Caption(), "57600");
  EXPECT_EQ(window->StaticText_NetworkBaud->Caption(), "125k");
  EXPECT_EQ(window->StaticText4->Caption(), "MacId:");

  app->GoOnline({5, 9});
  TVudUvizidIzed* table = window->VudUvizidIzed_NodesOnline;
  EXPECT_EQ(table->GetCellEx(0, 0), "Node");
  EXPECT_EQ(table->GetCellEx(0, 2), "9");
  EXPECT_EQ(table->GetCellEx(6, 2), "Second Node");
  EXPECT_EQ(window->RowNode(3), TForm_FW_Download_Main::kNoNode);
  // An empty row or the header row cannot be chosen.
  for (int row : {0, 3}) {
    window->VudUvizidIzed_NodesOnlineClickCell(table, row, 0);
    EXPECT_FALSE(window->Button_DownloadFirmware->Enabled()) << row;
  }
  window->VudUvizidIzed_NodesOnlineClickCell(table, 2, 0);
  EXPECT_TRUE(window->Button_DownloadFirmware->Enabled());

  const std::vector<std::uint8_t> image = apptest::Image(4000);
  const std::string hexFile = app->HexFile(image);
  const std::size_t restarts = node.Restarts();
  ProgressWindowWatch progress;
  app->InSectorWindow(2, [&](TForm_FW_Download& sectors) {
    EXPECT_EQ(sectors.StaticText_NodeNumber->Caption(), "9");
    app->UpgradeFirmware(sectors, kPasswordText, hexFile);
  });

  EXPECT_TRUE(Shown(services(), "Download Successful")) << ::testing::PrintToString(windowtest::Texts(services()));
  EXPECT_EQ(progress.shown, 1) << "the progress window closed and opened again";
  EXPECT_EQ(progress.captions, (std::vector<std::string>{"Erase Progress", "Download Progress", "Verify Progress"}));
  const sim::FirmwareFlash flash = node.Flash();
  const auto written = flash.Image(kSector);
  ASSERT_GE(written.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin()));
  EXPECT_TRUE(flash.ChecksumValid(kSector));
  EXPECT_EQ(flash.BootSector(), kSector);
  EXPECT_TRUE(PumpUntil([&] { return node.Restarts() > restarts && node.Mode() == sim::FlashMode::Application; }))
      << ::testing::PrintToString(windowtest::Texts(services()));
  // The sector window showed the progress window on the way and is closed now.
  ASSERT_NE(window->DownloadWindow(), nullptr) << "no sector window was opened";
  EXPECT_FALSE(window->DownloadWindow()->Visible());
  ASSERT_FALSE(services().fileRequests.empty());
  EXPECT_EQ(services().fileRequests.back().title, "Open Hex File");
  // The dialog opens in a folder of this system (the user's), not in the
  // Windows folder the window names.
  EXPECT_TRUE(std::filesystem::is_directory(services().fileRequests.back().initialDir))
      << services().fileRequests.back().initialDir;
}

// The node table from the keyboard: End goes to the last node, not to the
// empty rows below it; an empty row chosen with the arrows cannot be opened,
// as a click on it cannot; Enter opens the node of the row.
TEST_F(DnetWindowTest, TheKeyboardMovesOverTheNodesAndEnterOpensOne) {
  AddSlave(Slave(5));
  AddSlave(Slave(9));
  app->GoOnline({5, 9});
  TVudUvizidIzed* table = window->VudUvizidIzed_NodesOnline;
  table->SetFocus();
  harness::ProcessEvents();
  for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ControlModifier}) {
    table->SetRowEx(1);
    harness::PressKey(table, Qt::Key_End, modifiers);
    EXPECT_EQ(table->GetRowEx(), 2);
    EXPECT_EQ(table->TopRow(), 1) << "both nodes stay in view";
    EXPECT_TRUE(window->Button_DownloadFirmware->Enabled());
  }
  harness::PressKey(table, Qt::Key_Down);
  EXPECT_EQ(table->GetRowEx(), 3);
  EXPECT_FALSE(window->Button_DownloadFirmware->Enabled());
  harness::PressKey(table, Qt::Key_Return);
  EXPECT_EQ(window->DownloadWindow(), nullptr) << "an empty row opens nothing";
  harness::PressKey(table, Qt::Key_Up);
  EXPECT_TRUE(window->Button_DownloadFirmware->Enabled());

  AnsiString openedFor;
  harness::WhenIdle([&] {
    if (TForm_FW_Download* sectors = window->DownloadWindow(); sectors != nullptr && sectors->Modal()) {
      openedFor = sectors->StaticText_NodeNumber->Caption();
      EXPECT_EQ(sectors->Caption(), "Flashwright - Node 9") << "the title tells it from the main window";
      sectors->SetModalResult(mrCancel);
    }
  });
  harness::PressKey(table, Qt::Key_Return);
  EXPECT_EQ(openedFor, "9");
}

// A node started in its application, among nodes set up alike as on the
// bench: from the mode switch on, the Standard table shows the node's sectors
// behind every question and message of the update, not only once the update
// has ended (which, when the new firmware is started, closes the window).
TEST_F(DnetWindowTest, StandardTableShowsTheSectorsThroughTheUpdate) {
  for (std::uint8_t mac : {5, 9, 12}) {
    sim::DeviceNetSlaveConfig config;
    config.mac = mac;
    config.password = 0x1234ABCD;
    AddSlave(config);
  }
  app->GoOnline({5, 9, 12});
  const std::string hexFile = app->HexFile(apptest::Image(2000));
  // Per box: its text, then the sector number and status of each table row.
  std::vector<std::string> seen;
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    services().whileShown = [&](const TScriptedServices::Box& box) {
      TVudUvizidIzed* table = sectors.VudUvizidIzed_Standard;
      std::string rows;
      for (int row = 1; row < table->GetRowCountEx(); ++row) {
        const std::string sector = table->GetCellEx(0, row);
        if (sector.empty()) continue;  // the body row of a table without sectors
        rows += " | " + sector + " " + std::string(table->GetCellEx(2, row));
      }
      seen.push_back(std::string(box.text) + ":" + rows);
    };
    app->UpgradeFirmware(sectors, kPasswordText, hexFile);
  });
  services().whileShown = nullptr;
  ASSERT_EQ(seen.size(), 4u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0].find(" | "), std::string::npos) << "before the switch nothing of the node is known: " << seen[0];
  for (std::size_t box = 1; box < seen.size(); ++box) {
    EXPECT_NE(seen[box].find(": | 1 <ok> | 2 <ok> | 3 <ok>"), std::string::npos) << seen[box];
  }
}

TEST_F(DnetWindowTest, FailedUpdatesEndInTheirMessageAndLeaveTheWindowUsable) {
  sim::DeviceNetSlave& node = AddSlave(Slave(5));
  app->GoOnline({5});
  const std::string goodFile = app->HexFile(apptest::Image(2000));
  const std::string badFile = app->dir.File("bad.hex");
  {
    std::FILE* file = std::fopen(badFile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(":10000000000102030405060708090A0B0C0D0E0F78\nthis is no record\n:00000001FF\n", file);
    std::fclose(file);
  }
  const std::string largeFile = app->HexFile(apptest::Image(64 * 1024), "large.hex");

  struct Case {
    const char* name;
    const char* password;
    std::string file;
    bool cancel;
    std::string message;
  };
  const Case cases[] = {
      {"wrong password", "1", goodFile, false,
       "Password Not Accepted\r\nNode 5 refused the download-mode password: check it and type it again."},
      {"malformed HEX file", kPasswordText, badFile, false,
       "Download Error\r\nLine 2 of " + badFile + ": the line does not start with \":\"."},
      {"Cancel in the progress window", kPasswordText, largeFile, true, "Download Error\r\nCancelled."},
  };
  for (const Case& k : cases) {
    app->Rescript();
    app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
      if (k.cancel) CancelProgressOnceShown();
      app->UpgradeFirmware(sectors, k.password, k.file);
      EXPECT_TRUE(sectors.Visible()) << k.name;
    });
    EXPECT_TRUE(Shown(services(), k.message)) << k.name << ::testing::PrintToString(windowtest::Texts(services()));
    EXPECT_FALSE(Shown(services(), "Download Successful")) << k.name;
  }
  EXPECT_FALSE(node.Flash().ChecksumValid(kSector));

  // Still usable: the node, in download mode now, shows its sectors.
  app->Rescript();
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    harness::Click(sectors.Button_Retrieve);
    EXPECT_TRUE(sectors.Button_EraseModule->Enabled());
    EXPECT_EQ(sectors.VudUvizidIzed_Modules->GetRowCountEx(), 5) << "header and sectors 0 to 3";
    EXPECT_EQ(sectors.VudUvizidIzed_Modules->GetCellEx(0, 3), "2");
  });
  EXPECT_TRUE(app->services().boxes.empty()) << app->AllTexts();
}

// The Advanced tab: a 128 KiB download into sector 1 is cancelled. Whether
// Make Boot Sector and Execute Sector come at once or after a Retrieve
// Configuration, the table shows the sector empty and neither takes it.
TEST_F(DnetWindowTest, ACancelledSectorDownloadNeverBecomesTheBootSector) {
  sim::DeviceNetSlave& node = AddSlave(Slave(5));
  app->GoOnline({5});
  std::vector<std::uint8_t> image = apptest::Image(128 * 1024);
  const char description[] = "Cancelled image";
  std::copy(std::begin(description), std::end(description), image.begin() + 0x400 + 16);
  const std::string hexFile = app->HexFile(image);
  std::size_t restarts = 0;
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    sectors.Edit_Password->SetText(kPasswordText);
    services().Answer(IDYES);  // enter download mode
    harness::Click(sectors.Button_Retrieve);
    ASSERT_TRUE(sectors.Button_EraseModule->Enabled()) << app->AllTexts();
    restarts = node.Restarts();
    for (const bool retrieveFirst : {false, true}) {
      SCOPED_TRACE(retrieveFirst ? "after Retrieve Configuration" : "at once");
      sectors.VudUvizidIzed_Modules->SetRowEx(2);  // sector 1
      services().Answer(IDYES);                    // erase sector 1
      harness::Click(sectors.Button_EraseModule);
      CancelProgressOnceShown();
      services().Answer(IDYES);  // download into sector 1
      services().ChooseFiles({hexFile});
      harness::Click(sectors.Button_Upgrade);
      EXPECT_TRUE(Shown(services(), "Download Error\r\nCancelled.")) << app->AllTexts();

      if (retrieveFirst) harness::Click(sectors.Button_Retrieve);
      EXPECT_EQ(sectors.VudUvizidIzed_Modules->GetCellEx(2, 2), "<empty>");
      EXPECT_EQ(sectors.VudUvizidIzed_Modules->GetCellEx(4, 2), "");
      services().boxes.clear();
      sectors.VudUvizidIzed_Modules->SetRowEx(2);
      harness::Click(sectors.Button_MakeActive);
      harness::Click(sectors.Button_Execute);
      EXPECT_EQ(windowtest::Texts(services()),
                (std::vector<std::string>{"Sector Empty.\r\n Cannot make current sector the Boot Sector!",
                                          "Sector Empty!\r\n Cannot make execute an empty sector!"}));
      EXPECT_TRUE(sectors.Visible());
    }
  });
  const sim::FirmwareFlash flash = node.Flash();
  EXPECT_EQ(flash.BootSector(), 0);
  EXPECT_EQ(node.Restarts(), restarts);
  EXPECT_EQ(node.Mode(), sim::FlashMode::BootLoader);
}

// Each bad file is chosen for the node right after it was updated and reset
// into its new firmware: every attempt ends in its own message, and the image
// of the update stays the node's boot image.
TEST_F(DnetWindowTest, BadFilesRightAfterAnUpdateAreRefusedWithTheirCause) {
  sim::DeviceNetSlave& node = AddSlave(Slave(5));
  app->GoOnline({5});
  const std::vector<std::uint8_t> image = apptest::Image(2000);
  const std::string goodFile = app->HexFile(image);
  for (const auto& bad : app->BadHexFiles()) {
    app->Rescript();
    app->UpdateNode(1, kPasswordText, goodFile);
    ASSERT_TRUE(Shown(services(), "Download Successful")) << bad.name << app->AllTexts();
    app->Rescript();
    app->UpdateNode(1, kPasswordText, bad.path);
    EXPECT_TRUE(Shown(services(), bad.message)) << bad.name << app->AllTexts();
    EXPECT_FALSE(Shown(services(), "Download Successful")) << bad.name;
  }
  const sim::FirmwareFlash flash = node.Flash();
  EXPECT_TRUE(flash.ChecksumValid(kSector));
  EXPECT_EQ(flash.BootSector(), kSector);
}

// Going online takes seconds (the duplicate MAC ID check alone): the window
// thread meanwhile keeps serving its events, so the windows stay painted.
TEST_F(DnetWindowTest, GoingOnlineLeavesTheWindowThreadServingItsEvents) {
  AddSlave(Slave(5));
  services().Answer(IDYES);
  QTimer ticking;
  int ticks = 0;
  QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
  ticking.start(20);
  harness::Click(window->Button_NetworkStart);
  ticking.stop();
  EXPECT_GE(ticks, 10);
  EXPECT_TRUE(window->Button_NetworkStop->Enabled());
  // The warning, and no message after it.
  EXPECT_EQ(windowtest::Texts(services()).size(), 1u) << ::testing::PrintToString(windowtest::Texts(services()));
}

// After the update the new boot sector is read back before the user is asked
// to start the firmware: a node slow to answer leaves the window thread
// serving its events meanwhile.
TEST_F(DnetWindowTest, ReadingBackTheNewBootSectorLeavesTheWindowThreadServingItsEvents) {
  constexpr std::uint8_t kMac = 5;
  AddSlave(Slave(kMac));
  app->GoOnline({kMac});
  const std::string hexFile = app->HexFile(apptest::Image(1000));
  // Every Get_Attribute_Single of the boot sector attribute (14) reaches the node late.
  bus.AddFault(sim::Fault::Delay(
      [](const sim::CanFrame& frame, sim::PeerId) {
        return frame.id == 0x404u + kMac * 8u && frame.dlc == 5 && (frame.data[0] & 0x80) == 0 &&
               frame.data[1] == 0x0E && frame.data[2] == dnettest::kFirmwareClass && frame.data[4] == 14;
      },
      std::chrono::milliseconds(1000)));
  QTimer ticking;
  int ticksAfterSuccess = 0;
  QObject::connect(&ticking, &QTimer::timeout, [&] {
    const auto texts = windowtest::Texts(services());
    if (!texts.empty() && texts.back() == "Download Successful") ++ticksAfterSuccess;
  });
  ticking.start(20);
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    app->UpgradeFirmware(sectors, kPasswordText, hexFile);
    EXPECT_EQ(sectors.Steps().BootSector(), kSector);
  });
  ticking.stop();
  bus.ClearFaults();
  EXPECT_GE(ticksAfterSuccess, 10);
  const std::vector<std::string> texts = windowtest::Texts(services());
  ASSERT_GE(texts.size(), 2u) << app->AllTexts();
  EXPECT_EQ(texts[texts.size() - 2], "Download Successful") << app->AllTexts();
  EXPECT_EQ(texts.back(), "Sector Download Complete\r\nExecute new Firmware?") << app->AllTexts();
}

// Going offline releases the node's connections, each release awaiting its
// answer: a node that no longer answers leaves the window thread serving its
// events meanwhile.
TEST_F(DnetWindowTest, GoingOfflineLeavesTheWindowThreadServingItsEvents) {
  constexpr std::uint8_t kMac = 5;
  AddSlave(Slave(kMac));
  app->GoOnline({kMac});
  // Every answer of the node (Group 2 message ID 3) is lost.
  bus.AddFault(sim::Fault::Drop([](const sim::CanFrame& frame, sim::PeerId) { return frame.id == 0x403u + kMac * 8u; }));
  EXPECT_GE(windowtest::TicksServedDuring([&] { harness::Click(window->Button_NetworkStop); }), 10);
  bus.ClearFaults();
  EXPECT_TRUE(window->Button_NetworkStart->Enabled());
  EXPECT_FALSE(window->Button_NetworkStop->Enabled());
  EXPECT_EQ(window->RowNode(1), TForm_FW_Download_Main::kNoNode);
  EXPECT_EQ(services().boxes.size(), 1u) << app->AllTexts();
}

TEST_F(DnetWindowTest, StoppingAndClosingReturnPromptly) {
  AddSlave(Slave(5));
  app->GoOnline({5});
  using Clock = std::chrono::steady_clock;
  const auto before = Clock::now();
  harness::Click(window->Button_NetworkStop);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
  EXPECT_TRUE(window->Button_NetworkStart->Enabled());
  EXPECT_FALSE(window->Button_NetworkStop->Enabled());
  EXPECT_FALSE(window->Button_DownloadFirmware->Enabled());
  EXPECT_EQ(window->RowNode(1), TForm_FW_Download_Main::kNoNode);

  app->GoOnline({5});
  const auto closing = Clock::now();
  window->Close();
  EXPECT_LT(Clock::now() - closing, std::chrono::seconds(10));
}

// The system asks the program to end in the middle of a download (SIGTERM):
// the download stops as Cancel stops it, the windows close, and the main
// window goes offline, which frees the adapter's port.
TEST_F(DnetWindowTest, AnEndRequestMidDownloadStopsItSafelyAndGoesOffline) {
  sim::DeviceNetSlave& node = AddSlave(Slave(5));
  app->GoOnline({5});
  const std::string largeFile = app->HexFile(apptest::Image(64 * 1024), "large.hex");
  const QPointer<QWidget> alive(window->Widget());
  {
    const TEndOnRequest endOnRequest(*window);
    app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
      windowtest::WhenProgressShown([](TForm_DownloadProgress&) { raise(SIGTERM); }, TDownloadStep::Write);
      app->UpgradeFirmware(sectors, kPasswordText, largeFile);
    });
    // The main window closes and frees itself.
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
  }
  if (alive.isNull()) app->window.release();
  EXPECT_TRUE(Shown(services(), "Download Error\r\nCancelled.")) << app->AllTexts();
  EXPECT_FALSE(Shown(services(), "Download Successful"));
  EXPECT_FALSE(node.Flash().ChecksumValid(kSector));
  platform::SerialPort port;
  EXPECT_TRUE(port.Open("COM1")) << "the adapter's port is still held";
}

// The adapter is unplugged while online: the node polling learns of it, the
// window goes offline with the message a start without the adapter gives,
// and a new start gives it again.
TEST_F(DnetWindowTest, UnpluggedAdapterIsReportedAsAtStart) {
  AddSlave(Slave(5));
  app->GoOnline({5});
  app->Rescript();
  adapter.Stop();
  // Its pseudo-terminal's name goes back to the system, which may hand it to
  // anyone: the port is pointed where no device can appear.
  benchtest::ScopedEnv gone("FLASHWRIGHT_COM1", "/nonexistent/ttyS0");
  EXPECT_TRUE(PumpUntil([&] { return window->Button_NetworkStart->Enabled(); }));
  EXPECT_FALSE(window->Button_NetworkStop->Enabled());
  EXPECT_EQ(window->RowNode(1), TForm_FW_Download_Main::kNoNode);
  EXPECT_EQ(windowtest::Texts(services()), std::vector<std::string>{windowtest::kQx240OnCom1Lost});

  app->Rescript();
  services().Answer(IDYES);
  harness::Click(window->Button_NetworkStart);
  EXPECT_TRUE(Shown(services(), windowtest::kQx240OnCom1Lost)) << app->AllTexts();
  EXPECT_TRUE(window->Button_NetworkStart->Enabled());
}

// Unplugged while the sector download window is open: the window keeps the
// network until the sector window has closed, then goes offline.
TEST_F(DnetWindowTest, UnpluggedAdapterIsReportedOnceTheSectorWindowCloses) {
  AddSlave(Slave(5));
  app->GoOnline({5});
  app->Rescript();
  app->InSectorWindow(1, [&](TForm_FW_Download&) {
    adapter.Stop();
    EXPECT_TRUE(PumpUntil([&] { return window->RowNode(1) == TForm_FW_Download_Main::kNoNode; }));
    PumpUntil([] { return false; }, 500);  // the refresh's queued call has run
    EXPECT_TRUE(window->Button_NetworkStop->Enabled());
    EXPECT_TRUE(services().boxes.empty()) << app->AllTexts();
  });
  EXPECT_TRUE(PumpUntil([&] { return window->Button_NetworkStart->Enabled(); }));
  EXPECT_FALSE(window->Button_NetworkStop->Enabled());
  EXPECT_EQ(windowtest::Texts(services()), std::vector<std::string>{windowtest::kQx240OnCom1Lost});
}

// The sector window as the keyboard and the eye meet it: Escape closes it as
// it closes the other windows, the password typed for one node is gone when
// the window opens again, and both tables keep their header row a header.
TEST_F(DnetWindowTest, SectorWindowClosesOnEscapeForgetsThePasswordAndKeepsItsHeaders) {
  AddSlave(Slave(5));
  app->GoOnline({5});
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    for (TVudUvizidIzed* table : {sectors.VudUvizidIzed_Standard, sectors.VudUvizidIzed_Modules}) {
      EXPECT_EQ(table->FixedRows(), 1);
      EXPECT_EQ(table->GetCellEx(2, 0), "Status");
    }
    sectors.Edit_Password->SetText(kPasswordText);
    harness::PressKey(sectors.Edit_Password, Qt::Key_Escape);
    EXPECT_NE(sectors.ModalResult(), mrNone) << "Escape closes the window";
  });
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    EXPECT_EQ(sectors.Edit_Password->Text(), "");
    harness::Click(sectors.Button_Retrieve);  // the node's sectors, read in download mode
    for (TVudUvizidIzed* table : {sectors.VudUvizidIzed_Standard, sectors.VudUvizidIzed_Modules}) {
      EXPECT_EQ(table->FixedRows(), 1);
    }
  });
}

// A failed update of the boot sector leaves the node nothing to start: the
// message says so, and the table no longer shows the erased sector in the
// colour of the sector the node starts from.
TEST_F(DnetWindowTest, AFailedUpdateOfTheBootSectorSaysTheNodeHasNothingToStart) {
  sim::DeviceNetSlave& node = AddSlave(Slave(5));
  app->GoOnline({5});
  app->UpdateNode(1, kPasswordText, app->HexFile(apptest::Image(2000)));
  ASSERT_TRUE(Shown(services(), "Download Successful")) << app->AllTexts();
  ASSERT_EQ(node.Flash().BootSector(), kSector);

  app->Rescript();
  const std::string large = app->HexFile(apptest::Image(64 * 1024), "large.hex");
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    CancelProgressOnceShown();
    app->UpgradeFirmware(sectors, kPasswordText, large);
    EXPECT_TRUE(Shown(services(), "Download Error\r\nCancelled.\r\nSector 2 is erased: the node has no firmware to "
                                  "start until an update succeeds."))
        << app->AllTexts();
    EXPECT_EQ(sectors.VudUvizidIzed_Standard->GetCellEx(2, 2), "<empty>");
    const auto colours = sectors.Steps().RowColours(TSectorDownload::Table::Standard, 2);
    ASSERT_TRUE(colours.has_value());
    EXPECT_EQ(colours->brush, TSectorDownload::kRed) << "not the colour of the sector the node starts from";
  });
}

// The adapter is unplugged in the middle of a download: the loss is told
// first, the failure is laid to it and not to the node, and the window goes
// offline without telling of the loss twice.
TEST_F(DnetWindowTest, AnAdapterLostInTheMiddleOfADownloadIsToldFirst) {
  AddSlave(Slave(5));
  app->GoOnline({5});
  app->Rescript();
  const std::string large = app->HexFile(apptest::Image(64 * 1024), "large.hex");
  std::optional<benchtest::ScopedEnv> gone;
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    windowtest::WhenProgressShown([&](TForm_DownloadProgress&) {
      adapter.Stop();
      // Its pseudo-terminal's name goes back to the system.
      gone.emplace("FLASHWRIGHT_COM1", "/nonexistent/ttyS0");
    }, TDownloadStep::Write);
    app->UpgradeFirmware(sectors, kPasswordText, large);
    EXPECT_NE(sectors.ModalResult(), mrNone) << "nothing more can be done in the window";
    // The table tells what the message tells.
    EXPECT_EQ(sectors.VudUvizidIzed_Standard->GetCellEx(2, 2), "<checksum error>");
  });
  EXPECT_TRUE(PumpUntil([&] { return window->Button_NetworkStart->Enabled(); }));
  app->ExpectLossToldFirst(windowtest::kQx240OnCom1Lost);
  const std::vector<std::string> texts = windowtest::Texts(services());
  EXPECT_TRUE(std::ranges::any_of(texts, [](const std::string& text) {
    // What the sector holds depends on whether the node had confirmed a write.
    return text.ends_with("\r\nSector 2 was erased before the download; it holds part of the file.") ||
           text.ends_with("\r\nSector 2 was erased before the download; no write of the file was confirmed, but it "
                          "may hold part of the first.");
  }))
      << app->AllTexts();
}

// Runs act on the progress window once it names the step, if one does within
// a while: the window thread serves these polls while the node switches into
// its download mode, before any progress window is shown.
void WhenProgressNames(TDownloadStep step, const std::function<void(TForm_DownloadProgress&)>& act,
                       int polls = 20000) {
  harness::WhenIdle([=] {
    TForm* modal = harness::ModalForm();
    auto* progress = dynamic_cast<TForm_DownloadProgress*>(modal);
    if (progress != nullptr && progress->Label_Step->Caption() == TForm_DownloadProgress::StepText(step)) {
      act(*progress);
    } else if (polls > 0) {
      platform::Sleep(5);
      WhenProgressNames(step, act, polls - 1);
    }
  });
}

// Every erase of an update shows the progress window naming it: the first,
// before the download (the table behind still shows the sector as it was),
// under the caption of its phase, and the one after a Cancel, in the window
// that stays until it is over.
// Escape in the progress window cancels as its button does.
TEST_F(DnetWindowTest, EveryEraseOfAnUpdateShowsTheProgressWindow) {
  sim::DeviceNetSlave& node = AddSlave(Slave(5));
  app->GoOnline({5});
  const std::string large = app->HexFile(apptest::Image(64 * 1024), "large.hex");
  std::string sectorAtFirstErase, firstEraseCaption;
  bool erasingAfterCancel = false;
  app->InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    WhenProgressNames(TDownloadStep::Erase, [&](TForm_DownloadProgress& progress) {
      sectorAtFirstErase = sectors.VudUvizidIzed_Standard->GetCellEx(2, 2);
      firstEraseCaption = progress.Caption();
    });
    WhenProgressNames(TDownloadStep::Write, [&](TForm_DownloadProgress& progress) {
      harness::PressKey(&progress, Qt::Key_Escape);
      WhenProgressNames(TDownloadStep::Erase, [&](TForm_DownloadProgress& stayed) {
        erasingAfterCancel = stayed.CancelRequested() && stayed.Modal();
      });
    });
    app->UpgradeFirmware(sectors, kPasswordText, large);
  });
  EXPECT_EQ(sectorAtFirstErase, "<ok>") << "the first erase ran without the progress window";
  EXPECT_EQ(firstEraseCaption, "Erase Progress");
  EXPECT_TRUE(erasingAfterCancel) << "the erase after the Cancel ran without the progress window";
  EXPECT_TRUE(Shown(services(), "Download Error\r\nCancelled.")) << app->AllTexts();
  EXPECT_TRUE(std::ranges::all_of(node.Flash().Image(kSector), [](std::uint8_t b) { return b == 0xFF; }));
}

// A main window whose DeviceNet library is not there.
class WithoutLibrary : public TForm_FW_Download_Main {
 public:
  using TForm_FW_Download_Main::TForm_FW_Download_Main;

 protected:
  std::unique_ptr<TFlashwright> CreateDownloader(std::uint8_t) override {
    return std::make_unique<TDNet_Downloader>("VRK_DNET_MISSING.dll");
  }
};

TEST(DnetWindowWithoutLibrary, StaysOfflineAndUsable) {
  TScopedServices scoped;
  TScriptedServices& services = *scoped;
  TWindowPrompt prompt;
  WithoutLibrary window(nullptr);
  window.SetMode(TForm_FW_Download_Main::kDeviceNet);
  window.AfterConstruction();
  window.Show();
  EXPECT_EQ(window.StaticText_InterfaceType->Caption(), "None");
  for (int attempt = 0; attempt < 2; ++attempt) {
    services.boxes.clear();
    services.Answer(IDYES);
    harness::Click(window.Button_NetworkStart);
    EXPECT_TRUE(Shown(services, "Cannot Open Interface\r\nVRK_DNET.dll cannot be loaded: check that it lies "
                                "beside the program."))
        << ::testing::PrintToString(windowtest::Texts(services));
    EXPECT_TRUE(window.Button_NetworkStart->Enabled());
    EXPECT_FALSE(window.Button_NetworkStop->Enabled());
  }
  // The configuration window's entry point is missing too: a clean failure.
  window.Configuration2->Click();
  window.VersionInfo1->Click();
  EXPECT_TRUE(window.Button_NetworkStart->Enabled());
}

}  // namespace
