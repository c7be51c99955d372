// The program's windows in CANopen and QX24X mode, end to end: a full update
// of a CANopen node through VRK_COPN and of a QX24X module over serial and
// USB through the QX24X driver, each ending with the image in the bench's
// flash under a valid checksum and the new sector booted.
#include <atomic>
#include <cstdio>
#include <cstring>

#include <QTimer>

#include "app/Class_qx24xs.h"
#include "framework/codec.h"
#include "platform/serial.h"

#include "sim/canbus.h"
#include "sim/canopen/canopenslave.h"
#include "sim/qx240/qx240adapter.h"
#include "sim/qx24x/qx24xmodule.h"
#include "sim/qx24x/qx24xserialport.h"
#include "sim/qx24x/qx24xusbdevice.h"
#include "tests/app/windowtestsupport.h"
#include "tests/platform/scoped_time_scale.h"
#include "tests/support/scratch.h"

namespace {

using windowtest::MainWindowDriver;
using windowtest::PumpUntil;
using windowtest::SettingsStore;

constexpr std::uint8_t kSector = 2;

// A CANopen node on the bench, reached through the QX240 adapter on COM1.
class CopnWindowTest : public testing::Test {
 protected:
  static constexpr std::uint32_t kPassword = 0x1234ABCD;

  void SetUp() override {
    ASSERT_TRUE(adapter.Start());
    adapter.AttachToBus(bus);
    setenv("FLASHWRIGHT_COM1", adapter.SlavePath().c_str(), 1);
    sim::CanopenSlaveConfig config;
    config.node = 7;
    config.password = kPassword;
    config.deviceName = "CANopen Node";
    node = std::make_unique<sim::CanopenSlave>(bus, config);
  }

  ScopedTimeScale fast{2};
  sim::CanBus bus;
  sim::Qx240Adapter adapter;
  std::unique_ptr<sim::CanopenSlave> node;
};

TEST_F(CopnWindowTest, UpdatesANodeFromTheTable) {
  MainWindowDriver app(TForm_FW_Download_Main::kCANopen, SettingsStore::CANopen());
  EXPECT_EQ(app.window->GroupBox_Interface->Caption(), "CANopen Interface:");
  EXPECT_EQ(app.window->VudUvizidIzed_NodesOnline->GetCellEx(0, 0), "Node ID");
  EXPECT_EQ(app.window->StaticText4->Caption(), "NodeID:");
  app.GoOnline({7});
  EXPECT_EQ(app.window->VudUvizidIzed_NodesOnline->GetCellEx(6, 1), "CANopen Node");

  const std::vector<std::uint8_t> image = apptest::Image(3000, 5);
  app.UpdateNode(1, "1234abcd", app.HexFile(image));
  EXPECT_TRUE(app.Shown("Download Successful")) << app.AllTexts();
  const sim::FirmwareFlash flash = node->Flash();
  const auto written = flash.Image(kSector);
  ASSERT_GE(written.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin()));
  EXPECT_TRUE(flash.ChecksumValid(kSector));
  EXPECT_EQ(flash.BootSector(), kSector);
  EXPECT_TRUE(PumpUntil([&] { return node->Mode() == sim::FlashMode::Application; })) << app.AllTexts();
  app.window.reset();
}

// Going online (the adapter opened, 127 nodes entered in the node table)
// leaves the window thread serving its events, so the windows stay painted.
// The adapter is slow to start: it answers the driver's synchronisation only
// once the window thread has served the ticks of a timer, which a window
// thread held by the open never serves (the open then fails).
TEST_F(CopnWindowTest, GoingOnlineLeavesTheWindowThreadServingItsEvents) {
  MainWindowDriver app(TForm_FW_Download_Main::kCANopen, SettingsStore::CANopen());
  app.services().Answer(IDYES);
  QTimer ticking;
  std::atomic<int> ticks = 0;
  QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
  adapter.SetStartedUp([&] { return ticks >= 5; });
  ticking.start(2);
  harness::Click(app.window->Button_NetworkStart);
  ticking.stop();
  adapter.SetStartedUp(nullptr);
  EXPECT_GE(ticks, 5);
  EXPECT_TRUE(app.window->Button_NetworkStop->Enabled()) << app.AllTexts();
  app.window.reset();
}

// Each bad file is chosen for the node right after it was updated and reset
// into its new firmware: every attempt ends in its own message, and the image
// of the update stays the node's boot image.
TEST_F(CopnWindowTest, BadFilesRightAfterAnUpdateAreRefusedWithTheirCause) {
  MainWindowDriver app(TForm_FW_Download_Main::kCANopen, SettingsStore::CANopen());
  app.GoOnline({7});
  const std::string goodFile = app.HexFile(apptest::Image(2000, 5));
  for (const auto& bad : app.BadHexFiles()) {
    app.Rescript();
    app.UpdateNode(1, "1234abcd", goodFile);
    ASSERT_TRUE(app.Shown("Download Successful")) << bad.name << app.AllTexts();
    app.Rescript();
    app.UpdateNode(1, "1234abcd", bad.path);
    EXPECT_TRUE(app.Shown(bad.message)) << bad.name << app.AllTexts();
    EXPECT_FALSE(app.Shown("Download Successful")) << bad.name;
  }
  const sim::FirmwareFlash flash = node->Flash();
  EXPECT_TRUE(flash.ChecksumValid(kSector));
  EXPECT_EQ(flash.BootSector(), kSector);
  app.window.reset();
}

enum class Link { kSerial, kUsb };

// The bench's module on the test's link: COM2 or USB.
class Qx24xWindowTest : public testing::TestWithParam<Link> {
 protected:
  void SetUp() override {
    benchtest::UseOwnUsbDirectory();
    if (GetParam() == Link::kSerial) {
      serial = std::make_unique<sim::Qx24xSerialPort>(module);
      ASSERT_TRUE(serial->Start());
      setenv("FLASHWRIGHT_COM2", serial->SlavePath().c_str(), 1);
      comPort = 2;
    } else {
      usb = std::make_unique<sim::Qx24xUsbDevice>(module);
      ASSERT_TRUE(usb->Start());
    }
  }

  // The module is unplugged: its port or its USB device is gone. (The
  // pseudo-terminal's name goes back to the system, which may hand it to
  // anyone: the port is pointed where no device can appear.)
  void Unplug() {
    if (serial) {
      serial->Stop();
      setenv("FLASHWRIGHT_COM2", "/nonexistent/ttyS1", 1);
    }
    if (usb) usb->Stop();
  }

  // The serial link's reply waits are short: the clock runs only a little fast there.
  ScopedTimeScale fast{GetParam() == Link::kSerial ? 2.0 : 10.0};
  sim::Qx24xModule module;
  std::unique_ptr<sim::Qx24xSerialPort> serial;
  std::unique_ptr<sim::Qx24xUsbDevice> usb;
  int comPort = 0;
};

TEST_P(Qx24xWindowTest, UpdatesTheModule) {
  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, SettingsStore::Qx24x(comPort));
  EXPECT_EQ(app.window->GroupBox_Interface->Caption(), "QX24X Interface:");
  EXPECT_FALSE(app.window->StaticText_NetworkBaud->Visible());
  app.GoOnline({0});

  char password[16];
  std::snprintf(password, sizeof password, "%X", sim::Qx24xModuleOptions{}.password);
  const std::vector<std::uint8_t> image = apptest::Image(1000, 11);
  app.InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    EXPECT_TRUE(sectors.MenuItem_SetSerialNumber->Visible());
    app.UpgradeFirmware(sectors, password, app.HexFile(image));
  });
  EXPECT_TRUE(app.Shown("Download Successful")) << app.AllTexts();
  const auto flashed = module.SectorImage(kSector);
  ASSERT_GE(flashed.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flashed.begin()));
  EXPECT_EQ(module.State().bootSector, kSector);
  app.window.reset();
}

// The module's confirmation code with two more digits before it is no code:
// nothing goes to the module. A wrong code is refused by the module. Both
// messages name the code that was asked for.
TEST_P(Qx24xWindowTest, OnlyTheConfirmationCodeItselfIsAccepted) {
  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, SettingsStore::Qx24x(comPort));
  app.GoOnline({0});
  char longer[32];
  std::snprintf(longer, sizeof longer, "aa%X", sim::Qx24xModuleOptions{}.password);
  app.InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    for (const char* password : {static_cast<const char*>(longer), "24F0C0DF"}) {
      sectors.Edit_Password->SetText(password);
      app.services().Answer(IDYES);  // enter the upgrade mode
      harness::Click(sectors.Button_Retrieve);
    }
  });
  EXPECT_EQ(windowtest::Texts(app.services()),
            (std::vector<std::string>{
                "The module is not currently in the download mode.\r\nEntering Download mode will stop current Node "
                "Application Firmware!\r\nMake sure the Node is in a safe state!\r\nEnter download mode?\r\n",
                "Password Not Accepted\r\nThe password typed is longer than the upgrade-mode confirmation "
                "code, which has at most 8 hexadecimal digits.",
                "The module is not currently in the download mode.\r\nEntering Download mode will stop current Node "
                "Application Firmware!\r\nMake sure the Node is in a safe state!\r\nEnter download mode?\r\n",
                "Password Not Accepted\r\nThe module refused the upgrade-mode confirmation code: check it "
                "and type it again."}));
  EXPECT_EQ(module.State().mode, 1) << "still in its application";
  app.window.reset();
}

// The module takes the right code and restarts into its upgrade mode, but its
// link cannot be opened again: the lost interface is told, not a refused
// code, and the module leaves the table.
TEST_P(Qx24xWindowTest, AnUpgradeModeTheLinkCannotFollowIsToldAsALostInterface) {
  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, SettingsStore::Qx24x(comPort));
  app.GoOnline({0});
  char password[16];
  std::snprintf(password, sizeof password, "%X", sim::Qx24xModuleOptions{}.password);
  app.InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    benchtest::ScopedEnv gone(comPort != 0 ? "FLASHWRIGHT_COM2" : "FLASHWRIGHT_USB_DIR",
                              comPort != 0 ? "/nonexistent/ttyS1" : "/nonexistent");
    sectors.Edit_Password->SetText(password);
    app.services().Answer(IDYES);  // enter the upgrade mode
    harness::Click(sectors.Button_Retrieve);
  });
  EXPECT_EQ(module.State().mode, sim::Qx24xModule::kBootLoaderMode);
  const std::vector<std::string> texts = windowtest::Texts(app.services());
  ASSERT_EQ(texts.size(), 2u) << app.AllTexts();
  EXPECT_EQ(texts[1].rfind("Cannot Open Interface\r\nVRK QX24X on ", 0), 0u) << texts[1];
  EXPECT_TRUE(PumpUntil([&] { return app.window->Button_NetworkStart->Enabled(); }, 5000));
  EXPECT_EQ(app.window->RowNode(1), TForm_FW_Download_Main::kNoNode);
  app.window.reset();
}

// The sector window names the module as the main table does, and shows each
// sector's description record field by field, its bytes as characters of the
// code page: the module's factory sectors and a sector written from a file
// whose record holds bytes that are not text.
TEST(Qx24xSectorWindow, ShowsTheModuleAndItsSectorDescriptions) {
  ScopedTimeScale fast{10.0};
  benchtest::UseOwnUsbDirectory();
  sim::Qx24xModule module;
  sim::Qx24xUsbDevice usb(module);
  ASSERT_TRUE(usb.Start());
  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, SettingsStore::Qx24x(0));
  app.GoOnline({0});
  const std::string tableNode = app.window->VudUvizidIzed_NodesOnline->GetCellEx(0, 1);
  EXPECT_EQ(tableNode, "1");

  constexpr std::size_t kRecord = 0x400;
  std::vector<std::uint8_t> image = apptest::Image(kRecord + 76, 7);
  const std::string name = "Lift \xB5" "C \x80";
  std::copy(name.begin(), name.end(), image.begin() + kRecord);
  image[kRecord + name.size()] = 0;
  const auto shownField = [&](std::size_t offset, std::size_t size) {
    const char* field = reinterpret_cast<const char*>(image.data() + kRecord + offset);
    return Win1252ToUtf8(std::string(field, strnlen(field, size - 1)));
  };

  char password[16];
  std::snprintf(password, sizeof password, "%X", sim::Qx24xModuleOptions{}.password);
  app.InSectorWindow(1, [&](TForm_FW_Download& sectors) {
    EXPECT_EQ(sectors.StaticText_NodeNumber->Caption(), tableNode);
    // The standard update up to its last question; the window stays open
    // with the tables read after the download.
    sectors.Edit_Password->SetText(password);
    app.services().Answer(IDYES);
    app.services().Answer(IDYES);
    app.services().ChooseFiles({app.HexFile(image)});
    app.services().Answer(IDOK);
    app.services().Answer(IDNO);
    harness::Click(sectors.Button1);
    ASSERT_TRUE(app.Shown("Download Successful")) << app.AllTexts();
    // The sector just made the boot sector is the one marked so.
    EXPECT_EQ(sectors.Steps().BootSector(), kSector);
    const auto boot = sectors.Steps().RowColours(TSectorDownload::Table::Advanced, kSector + 1);
    ASSERT_TRUE(boot.has_value());
    EXPECT_EQ(boot->brush, TSectorDownload::kLime);

    TVudUvizidIzed* table = sectors.VudUvizidIzed_Modules;
    const auto row = [&](int r) {
      std::vector<std::string> texts;
      for (int col = 3; col < 8; ++col) texts.push_back(table->GetCellEx(col, r));
      return texts;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(row(1), (Texts{"Boot Loader", "QX24X boot loader", "Nov 04 2026", "09:12:44", "3.2"}));
    EXPECT_EQ(row(2), (Texts{"Application", "QX24X application", "Nov 04 2026", "09:14:02", "3.2"}));
    const Texts written = row(3);
    EXPECT_EQ(written[0], "Lift \u00B5C \u20AC");
    EXPECT_EQ(written[1], shownField(16, 32));
    EXPECT_EQ(written[2], shownField(48, 12));
    EXPECT_EQ(written[3], shownField(60, 12));
  });
  app.window.reset();
}

// An unplugged module leaves the table at the next poll and the window goes
// offline, as a start without the module would leave it, and says why; a new
// start then finds no module and says so, as it does in the other modes.
TEST_P(Qx24xWindowTest, UnpluggedModuleLeavesTheTable) {
  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, SettingsStore::Qx24x(comPort));
  app.GoOnline({0});
  Unplug();
  EXPECT_TRUE(PumpUntil([&] { return app.window->Button_NetworkStart->Enabled(); }, 5000));
  EXPECT_FALSE(app.window->Button_NetworkStop->Enabled());
  EXPECT_EQ(app.window->RowNode(1), TForm_FW_Download_Main::kNoNode);
  EXPECT_EQ(app.window->VudUvizidIzed_NodesOnline->GetCellEx(0, 1), "");
  const std::string where = comPort != 0 ? "VRK QX24X on COM2: check that it is connected to COM2 and powered, and "
                                           "that no other program holds the port."
                                         : "VRK QX24X on USB (QX24X-0001): check that it is plugged in and powered.";
  EXPECT_EQ(windowtest::Texts(app.services()), std::vector<std::string>{"Cannot Open Interface\r\n" + where});

  app.services().boxes.clear();
  app.services().Answer(IDYES);
  harness::Click(app.window->Button_NetworkStart);
  EXPECT_TRUE(app.window->Button_NetworkStart->Enabled()) << "no module to open";
  EXPECT_EQ(app.window->RowNode(1), TForm_FW_Download_Main::kNoNode);
  EXPECT_EQ(windowtest::Texts(app.services()), std::vector<std::string>{"Cannot Open Interface\r\n" + where});
  app.window.reset();
}

// A serial module that does not answer at open: the driver's synchronisation
// tries leave the window thread serving its events, and the window stays
// offline and says which module it could not open.
TEST(Qx24xSilentModule, OpeningLeavesTheWindowThreadServingItsEvents) {
  ScopedTimeScale fast{2.0};
  platform::PseudoTerminal silent;
  ASSERT_TRUE(silent.Open());
  setenv("FLASHWRIGHT_COM2", silent.SlavePath().c_str(), 1);
  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, SettingsStore::Qx24x(2));
  EXPECT_GE(windowtest::TicksServedDuring([&] { harness::Click(app.window->Button_NetworkStart); }), 10);
  EXPECT_TRUE(app.window->Button_NetworkStart->Enabled());
  EXPECT_EQ(app.window->RowNode(1), TForm_FW_Download_Main::kNoNode);
  EXPECT_EQ(windowtest::Texts(app.services()),
            std::vector<std::string>{"Cannot Open Interface\r\nVRK QX24X on COM2: check that it is connected to COM2 "
                                     "and powered, and that no other program holds the port."});
  app.window.reset();
}

// The module's texts in the node table are asked over its link: a module
// fallen silent while online leaves the window thread serving its events
// while the table waits for them, and keeps its row.
TEST(Qx24xSilentModule, RefreshingTheTableLeavesTheWindowThreadServingItsEvents) {
  ScopedTimeScale fast{2.0};
  sim::Qx24xModule module;
  sim::Qx24xSerialPort serial(module);
  ASSERT_TRUE(serial.Start());
  setenv("FLASHWRIGHT_COM2", serial.SlavePath().c_str(), 1);
  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, SettingsStore::Qx24x(2));
  app.GoOnline({0});
  serial.FallSilent();
  EXPECT_GE(windowtest::TicksServedDuring([&] { app.window->RefreshNodeGrid(); }), 10);
  EXPECT_EQ(app.window->RowNode(1), 0u);
  EXPECT_EQ(app.window->VudUvizidIzed_NodesOnline->GetCellEx(0, 1), "1");
  app.window.reset();
}

class Qx24xWithoutLibrary : public TForm_FW_Download_Main {
 public:
  using TForm_FW_Download_Main::TForm_FW_Download_Main;

 protected:
  std::unique_ptr<TFlashwright> CreateDownloader(std::uint8_t) override {
    auto downloader = std::make_unique<TQX24XS_Downloader>("QX24X_MISSING.dll");
    downloader->SetMode(kModeQx24x);
    return downloader;
  }
};

// Without the driver library every start says what is missing, and the
// window stays offline and usable.
TEST(Qx24xWindowWithoutLibrary, EveryStartSaysTheDriverIsMissing) {
  TScopedServices scoped;
  TScriptedServices& services = *scoped;
  TWindowPrompt prompt;
  Qx24xWithoutLibrary window(nullptr);
  window.SetMode(TForm_FW_Download_Main::kQx24x);
  window.AfterConstruction();
  window.Show();
  for (int attempt = 0; attempt < 2; ++attempt) {
    services.boxes.clear();
    harness::Click(window.Button_NetworkStart);
    EXPECT_EQ(windowtest::Texts(services),
              std::vector<std::string>{"Cannot Open Interface\r\nQX24X.dll cannot be loaded: check that it lies "
                                       "beside the program."});
    EXPECT_TRUE(window.Button_NetworkStart->Enabled());
    EXPECT_FALSE(window.Button_NetworkStop->Enabled());
  }
}

INSTANTIATE_TEST_SUITE_P(Links, Qx24xWindowTest, testing::Values(Link::kSerial, Link::kUsb),
                         [](const testing::TestParamInfo<Link>& info) {
                           return info.param == Link::kSerial ? "Serial" : "Usb";
                         });

}  // namespace
