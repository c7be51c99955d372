// The interface set-up through the program's own menus, end to end: the
// configuration libraries' windows opened from the main window, the bench's
// QX240 port chosen and tested in them, stored, and used by the next
// "Start Network Access"; the version window over the program's online card.
#include <fstream>
#include <optional>
#include <span>
#include <sstream>

#include "app/Class_fw_dnld_copn.h"
#include "app/Class_fw_dnld_dnet.h"
#include "app/Class_qx24xs.h"
#include "app/Form_main.h"
#include "sim/canopen/canopenslave.h"
#include "sim/qx24x/qx24xmodule.h"
#include "sim/qx24x/qx24xserialport.h"
#include "tests/app/windowtestsupport.h"
#include "tests/config/dialogtest.h"
#include "tests/devicenet/dnetbench.h"

namespace {

using windowtest::MainWindowDriver;
using windowtest::PumpUntil;
using windowtest::SettingsStore;

// The lines of the version window that Help, Version Information opens.
std::vector<std::string> VersionLines(TForm_FW_Download_Main& window) {
  std::vector<std::string> lines;
  dialogtest::WithWindow(
      [&] {
        window.VersionInfo1->Click();
        return 0;
      },
      [&](TForm& version) { lines = dialogtest::Entries(dialogtest::Find<TListBox>(version, "ListBox_Version")); });
  return lines;
}

class ConfigurationWindowTest : public dnettest::DnetBench {
 protected:
  void SetUp() override {
    dnettest::DnetBench::SetUp();
    // No settings prepared: the user sets the interface up in the windows.
    app = std::make_unique<windowtest::MainWindowDriver>(TForm_FW_Download_Main::kDeviceNet, "");
    window = app->window.get();
  }
  void TearDown() override {
    app.reset();
    dnettest::DnetBench::TearDown();
  }

  std::string StoredSettings() const {
    std::ifstream file(getenv("FLASHWRIGHT_REGISTRY"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Network, Configuration: act runs in the network window it opens.
  void InConfigurationWindow(const std::function<void(TForm&)>& act) {
    dialogtest::WithWindow(
        [&] {
          window->Configuration2->Click();
          return 0;
        },
        act);
  }

  // The program started with the bench's interface stored, online with the
  // node at mac.
  void OnlineWithStoredSettings(std::uint8_t mac) {
    AddSlave(Slave(mac));
    app.reset();
    app = std::make_unique<windowtest::MainWindowDriver>(TForm_FW_Download_Main::kDeviceNet, SettingsStore::DeviceNet());
    window = app->window.get();
    app->GoOnline({mac});
  }

  // The adapter answers no command from now on.
  void SilenceTheAdapter() {
    adapter.SetCommandInterceptor(
        [](std::span<const std::uint8_t>) { return std::make_optional(std::vector<std::uint8_t>{}); });
  }

  bool NodeListed(std::uint32_t node) {
    for (int row = 1; window->RowNode(row) != TForm_FW_Download_Main::kNoNode; ++row) {
      if (window->RowNode(row) == node) return true;
    }
    return false;
  }

  ScopedTimeScale milder{2};
  std::unique_ptr<windowtest::MainWindowDriver> app;
  TForm_FW_Download_Main* window = nullptr;
};

// A main window whose bus library could not be loaded.
class WindowWithoutLibrary : public TForm_FW_Download_Main {
 public:
  using TForm_FW_Download_Main::TForm_FW_Download_Main;

 protected:
  std::unique_ptr<TFlashwright> CreateDownloader(std::uint8_t mode) override {
    if (mode == kDeviceNet) return std::make_unique<TDNet_Downloader>("VRK_DNET_MISSING.dll");
    if (mode == kCANopen) return std::make_unique<TCOPN_Downloader>("VRK_COPN_MISSING.dll");
    auto modules = std::make_unique<TQX24XS_Downloader>("QX24X_MISSING.dll");
    modules->SetMode(kModeQx24x);
    return modules;
  }
};

// Without the library of the bus, the menus that need it say so, as a start
// does, rather than doing nothing; the window stays usable.
TEST(WindowWithoutLibrary, ConfigurationAndVersionMenusSayTheLibraryIsMissing) {
  const std::pair<std::uint8_t, std::string> buses[] = {{TForm_FW_Download_Main::kDeviceNet, "VRK_DNET.dll"},
                                                        {TForm_FW_Download_Main::kCANopen, "VRK_COPN.dll"},
                                                        {TForm_FW_Download_Main::kQx24x, "QX24X.dll"}};
  for (const auto& [mode, library] : buses) {
    TScopedServices scoped;
    TWindowPrompt prompt;
    WindowWithoutLibrary window(nullptr);
    window.SetMode(mode);
    window.AfterConstruction();
    window.Show();
    const std::vector<std::string> missing{library + " cannot be loaded: check that it lies beside the program."};
    for (TMenuItem* item : {window.Configuration2, window.Configuration1, window.VersionInfo1, window.VersionInfo2}) {
      scoped->boxes.clear();
      item->Click();
      EXPECT_EQ(windowtest::Texts(*scoped), missing) << library << ", " << item->Caption();
      EXPECT_EQ(scoped->boxes.empty() ? std::string() : scoped->boxes.back().caption, "ERROR");
    }
    EXPECT_TRUE(window.Button_NetworkStart->Enabled());
  }
}

// With nothing configured, the window shows no bit rate, and a start says at
// once that no interface is configured, before any warning of going online.
TEST(UnconfiguredWindow, SaysFirstThatNoInterfaceIsConfigured) {
  for (const std::uint8_t mode : {TForm_FW_Download_Main::kDeviceNet, TForm_FW_Download_Main::kCANopen}) {
    MainWindowDriver app(mode, "");
    EXPECT_EQ(app.window->StaticText_InterfaceConfigLabel1->Caption(), "Not Configured");
    EXPECT_EQ(app.window->StaticText_NetworkBaud->Caption(), "");
    harness::Click(app.window->Button_NetworkStart);
    EXPECT_EQ(windowtest::Texts(app.services()),
              std::vector<std::string>{
                  "Cannot Open Interface\r\nNo interface is configured: choose one under Network, Configuration."});
    EXPECT_TRUE(app.window->Button_NetworkStart->Enabled());
  }
}

TEST_F(ConfigurationWindowTest, BenchPortSetUpInTheWindowsTakesTheProgramOnline) {
  AddSlave(Slave(5));
  InConfigurationWindow([](TForm& network) {
    using namespace dialogtest;
    EXPECT_EQ(network.Caption(), "DeviceNet Interface Configuration");
    Choose(network, "ComboBox_DNETInterface", "VRK QX240");
    Choose(network, "ComboBox_MasterMacID", "0");
    OnNextWindow([](TForm& adapter) {
      EXPECT_EQ(adapter.Caption(), "VRK QX240 Configuration");
      Click(adapter, "RadioButton_RS232");
      Choose(adapter, "ComboBox_ComPort", "COM1");
      Choose(adapter, "ComboBox_ComBaud", "57600");
      Press(adapter, "Button_TestInterface");
      Press(adapter, "Button_Ok");
    });
    Press(network, "Button_ConfigureHardware");
    Press(network, "Button_Ok");
  });
  EXPECT_TRUE(app->Shown("Interface Opened")) << app->AllTexts();
  EXPECT_EQ(window->StaticText_InterfaceType->Caption(), "VRK QX240");
  EXPECT_EQ(window->StaticText_InterfaceConfig1->Caption(), "COM1");
  EXPECT_EQ(window->StaticText_InterfaceConfig2->Caption(), "57600");
  const std::string stored = StoredSettings();
  EXPECT_NE(stored.find("Interface Configuration\\VRK QX240]"), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"ComPort\"=dword:00000001"), std::string::npos) << stored;

  app->Rescript();
  app->GoOnline({5});

  // The version window lists the stack below the program's own card and
  // leaves that card online: a node that joins afterwards is still found.
  const std::vector<std::string> lines = VersionLines(*window);
  ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("VRK_DNET.DLL Version=", 0), 0u);
  EXPECT_EQ(lines[3].rfind("QX240.DLL Version=", 0), 0u);
  EXPECT_NE(lines[4], "Hardware Revision=Not Available");

  AddSlave(Slave(9));
  EXPECT_TRUE(PumpUntil([&] { return NodeListed(9); }));
  EXPECT_TRUE(NodeListed(5));
}

// An adapter that answers no command: Test waits out its replies off the
// window thread, which keeps serving its events, and then says it failed.
TEST_F(ConfigurationWindowTest, TestingASilentAdapterLeavesTheWindowThreadServingItsEvents) {
  // At the real pace: sped up, the replies are waited out too soon after the
  // window thread starts serving for a loaded machine to serve many ticks.
  ScopedTimeScale realPace{1};
  SilenceTheAdapter();
  int ticks = 0;
  InConfigurationWindow([&](TForm& network) {
    using namespace dialogtest;
    Choose(network, "ComboBox_DNETInterface", "VRK QX240");
    OnNextWindow([&](TForm& hardware) {
      Click(hardware, "RadioButton_RS232");
      Choose(hardware, "ComboBox_ComPort", "COM1");
      Choose(hardware, "ComboBox_ComBaud", "57600");
      ticks = windowtest::TicksServedDuring([&] { Press(hardware, "Button_TestInterface"); });
      Press(hardware, "Button_Cancel");
    });
    Press(network, "Button_ConfigureHardware");
    Press(network, "Button_Cancel");
  });
  // A third of a second of replies waited out, a tenth of it in place: a
  // window thread held by the open would serve none.
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(app->Shown("Cannot Open Interface")) << app->AllTexts();
}

// The adapter's revisions are asked over its link: an adapter fallen silent
// once the program is online leaves the window thread serving its events
// while the version window waits for them.
TEST_F(ConfigurationWindowTest, TheVersionsOfASilentAdapterLeaveTheWindowThreadServingItsEvents) {
  OnlineWithStoredSettings(5);
  SilenceTheAdapter();
  std::vector<std::string> lines;
  EXPECT_GE(windowtest::TicksServedDuring([&] { lines = VersionLines(*window); }), 10);
  ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[4], "Hardware Revision=Not Available");
  EXPECT_EQ(lines[5], "Firmware Revision=Not Available");
  adapter.SetCommandInterceptor(nullptr);
}

// Network, Configuration, Configure Hardware, Test while the program is
// online on the adapter: the window's own text, and why on a second line.
TEST_F(ConfigurationWindowTest, TestWhileOnlineSaysTheProgramHoldsThePort) {
  OnlineWithStoredSettings(5);
  InConfigurationWindow([](TForm& network) {
    using namespace dialogtest;
    OnNextWindow([](TForm& adapter) {
      EXPECT_EQ(adapter.Caption(), "VRK QX240 Configuration");
      Press(adapter, "Button_TestInterface");
      Press(adapter, "Button_Cancel");
    });
    Press(network, "Button_ConfigureHardware");
    Press(network, "Button_Cancel");
  });
  EXPECT_TRUE(app->Shown("Cannot Open Interface\r\nCOM1 is in use by this program.")) << app->AllTexts();
  EXPECT_TRUE(NodeListed(5)) << "the program stays online";
}

// A settings file with a damaged line: the program says which line and why
// when it reads its settings, and again when a change cannot be saved; the
// file stays byte for byte as it was.
TEST_F(ConfigurationWindowTest, ADamagedSettingsFileIsSaidAndLeftAsItIs) {
  app.reset();
  app = std::make_unique<windowtest::MainWindowDriver>(
      TForm_FW_Download_Main::kDeviceNet,
      std::string(SettingsStore::kBase) + "DeviceNet Configuration]\n\"MacId\"=dword:0000\n");
  window = app->window.get();
  const std::string damaged = StoredSettings();
  const std::string cause = std::string(getenv("FLASHWRIGHT_REGISTRY")) +
                            ":4: a dword needs exactly 8 hexadecimal digits\r\n"
                            "The file is left as it is until that line is mended.";
  EXPECT_EQ(windowtest::Texts(app->services()),
            std::vector<std::string>{"The interface settings cannot be read.\r\n" + cause});

  // The interface is not unset but unread: the file is what to mend, not a
  // choice in the windows, which could not be stored.
  app->Rescript();
  harness::Click(window->Button_NetworkStart);
  EXPECT_EQ(windowtest::Texts(app->services()),
            std::vector<std::string>{"Cannot Open Interface\r\nThe interface settings cannot be read.\r\n" +
                                     std::string(getenv("FLASHWRIGHT_REGISTRY")) +
                                     ":4: a dword needs exactly 8 hexadecimal digits"});
  EXPECT_TRUE(window->Button_NetworkStart->Enabled());

  app->Rescript();
  InConfigurationWindow([](TForm& network) {
    using namespace dialogtest;
    Choose(network, "ComboBox_DNETInterface", "VRK QX240");
    OnNextWindow([](TForm& adapter) {
      Click(adapter, "RadioButton_RS232");
      Choose(adapter, "ComboBox_ComPort", "COM2");
      Press(adapter, "Button_Ok");
    });
    Press(network, "Button_ConfigureHardware");
    Press(network, "Button_Ok");
  });
  EXPECT_EQ(windowtest::Texts(app->services()),
            std::vector<std::string>{"The interface settings are not saved.\r\n" + cause});
  EXPECT_EQ(StoredSettings(), damaged);
  EXPECT_EQ(window->StaticText_InterfaceConfig1->Caption(), "COM2") << "the window shows what is in use";
}

TEST(CanopenConfigurationWindow, VersionWindowListsTheStackOfTheOnlineInterface) {
  ScopedTimeScale fast{2};
  sim::CanBus bus;
  sim::Qx240Adapter adapter;
  ASSERT_TRUE(adapter.Start());
  adapter.AttachToBus(bus);
  benchtest::ScopedEnv com1("FLASHWRIGHT_COM1", adapter.SlavePath());
  sim::CanopenSlaveConfig config;
  config.node = 7;
  sim::CanopenSlave node(bus, config);

  MainWindowDriver app(TForm_FW_Download_Main::kCANopen, SettingsStore::CANopen());
  app.GoOnline({7});
  const std::vector<std::string> lines = VersionLines(*app.window);
  ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("VRK_COPN.DLL Version=", 0), 0u);
  EXPECT_EQ(lines[1].rfind("VRK_COCN.DLL Version=", 0), 0u);
  EXPECT_EQ(lines[2].rfind("VRK_CAN.DLL Version=", 0), 0u);
  EXPECT_EQ(lines[3].rfind("QX240.DLL Version=", 0), 0u);
  EXPECT_TRUE(adapter.State().online);
  app.window.reset();
}

TEST(Qx24xConfigurationWindow, ModulePortSetUpInTheWindowTakesTheProgramOnline) {
  ScopedTimeScale fast{2};
  sim::Qx24xModule module;
  sim::Qx24xSerialPort serial(module);
  ASSERT_TRUE(serial.Start());
  benchtest::ScopedEnv com2("FLASHWRIGHT_COM2", serial.SlavePath());

  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, "");
  dialogtest::WithWindow(
      [&] {
        app.window->Configuration2->Click();
        return 0;
      },
      [](TForm& window) {
        using namespace dialogtest;
        EXPECT_EQ(window.Caption(), "VRK QX24X Configuration");
        Click(window, "RadioButton_RS232");
        Choose(window, "ComboBox_ComPort", "COM2");
        Press(window, "Button_Ok");
      });
  EXPECT_EQ(app.window->StaticText_InterfaceConfig1->Caption(), "COM2");
  app.GoOnline({0});

  const std::vector<std::string> lines = VersionLines(*app.window);
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("QX24X.DLL Version=", 0), 0u);
  EXPECT_NE(lines[1], "Hardware Revision=Not Available");
  EXPECT_NE(lines[2], "Firmware Revision=Not Available");
  app.window.reset();
}

// The module's revisions are asked over its link: a module fallen silent
// leaves the window thread serving its events while the version window waits
// for them, and the window says they are not available.
TEST(Qx24xVersionWindow, ASilentModuleLeavesTheWindowThreadServingItsEvents) {
  ScopedTimeScale fast{2};
  sim::Qx24xModule module;
  sim::Qx24xSerialPort serial(module);
  ASSERT_TRUE(serial.Start());
  benchtest::ScopedEnv com2("FLASHWRIGHT_COM2", serial.SlavePath());
  MainWindowDriver app(TForm_FW_Download_Main::kQx24x, SettingsStore::Qx24x(2));
  app.GoOnline({0});
  serial.FallSilent();
  std::vector<std::string> lines;
  EXPECT_GE(windowtest::TicksServedDuring([&] { lines = VersionLines(*app.window); }), 10);
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("QX24X.DLL Version=", 0), 0u);
  EXPECT_EQ(lines[1], "Hardware Revision=Not Available");
  EXPECT_EQ(lines[2], "Firmware Revision=Not Available");
  app.window.reset();
}

}  // namespace
