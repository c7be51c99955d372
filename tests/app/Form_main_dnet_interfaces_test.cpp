// The program in DeviceNet mode over each interface kind besides the QX240
// adapter: the SST CAN2A card, the IXXAT board and the 1770-KFD module (each
// under the stack's own master), and the SST scanner (itself the master). The
// settings name the interface as the configuration windows store it; the
// window goes online and lists the bench's nodes with their names.
#include <optional>

#include "sim/kfd/kfdmodule.h"
#include "tests/app/windowtestsupport.h"
#include "tests/devicenet/dnetbench.h"
#include "tests/support/ixxatbench.h"
#include "tests/support/scratch.h"
#include "tests/support/sstbench.h"

namespace {

using windowtest::InterfaceKind;
using windowtest::PrintKind;
using windowtest::SettingsStore;

class DnetInterfaceBench : public dnettest::DnetBench {
 protected:
  void SetUp() override {
    dnettest::DnetBench::SetUp();
    ASSERT_TRUE(sst.Start());
    // The KFD module answers on COM2, beside the QX240 adapter on COM1.
    ASSERT_TRUE(kfd.Start());
    kfd.AttachToBus(bus);
    kfdPort.emplace("FLASHWRIGHT_COM2", kfd.SlavePath());
  }
  void TearDown() override {
    app.reset();
    dnettest::DnetBench::TearDown();
  }

  benchtest::SstBusEndpoint sst{bus};
  sim::KfdModule kfd;
  std::optional<benchtest::ScopedEnv> kfdPort;
  ScopedTimeScale milder{2};
  std::unique_ptr<windowtest::MainWindowDriver> app;
};

class DnetInterfaceWindowTest : public DnetInterfaceBench, public ::testing::WithParamInterface<InterfaceKind> {};

const std::string kKfdOnCom2 =
    SettingsStore::Interface("AB 1770-KFD", "\"ComPort\"=dword:00000002\n\"ComBaud\"=dword:0000e100\n");
const std::string kScanner = SettingsStore::Interface("SST DNSCAN", "\"Access Point\"=\"DNSCAN-1\"\n");
// The module fallen silent, as a start without it tells: the port and what to check.
const std::string kKfdLost =
    "Cannot Open Interface\r\nAB 1770-KFD on COM2: check that it is connected to COM2 and powered, and that no other "
    "program holds the port.";

TEST_P(DnetInterfaceWindowTest, GoesOnlineAndListsTheNodes) {
  AddSlave(Slave(5));
  AddSlave(Slave(9, "Second Node"));
  app = std::make_unique<windowtest::MainWindowDriver>(
      TForm_FW_Download_Main::kDeviceNet, SettingsStore::DeviceNet(GetParam().type, GetParam().interfaceKey));
  TForm_FW_Download_Main* window = app->window.get();

  EXPECT_EQ(window->StaticText_InterfaceType->Caption(), GetParam().shownType);
  EXPECT_NE(window->StaticText_InterfaceConfigLabel1->Caption(), "Not Configured");
  app->GoOnline({5, 9});
  EXPECT_EQ(window->VudUvizidIzed_NodesOnline->GetCellEx(6, 1), "Flashwright Node");
  EXPECT_EQ(window->VudUvizidIzed_NodesOnline->GetCellEx(6, 2), "Second Node");
}

// The 1770-KFD module falls silent in the middle of a download (its cable
// pulled at the module): the download fails, and the module is reported lost
// as an unplugged adapter is, before anything is laid to the node.
TEST_F(DnetInterfaceBench, AKfdModuleFallenSilentIsReportedLostFirst) {
  AddSlave(Slave(5));
  app = std::make_unique<windowtest::MainWindowDriver>(TForm_FW_Download_Main::kDeviceNet,
                                                       SettingsStore::DeviceNet(CAN_INTERFACE_AB_KFD, kKfdOnCom2));
  app->GoOnline({5});
  app->Rescript();
  app->LoseInterfaceInUpdate([&] { kfd.SetFaults({.silent = true}); });
  app->ExpectLossToldFirst(kKfdLost);
}

// Silent while the network only runs: the module is reported lost all the same.
TEST_F(DnetInterfaceBench, AKfdModuleFallenSilentWhileIdleIsReportedAsAtStart) {
  AddSlave(Slave(5));
  app = std::make_unique<windowtest::MainWindowDriver>(TForm_FW_Download_Main::kDeviceNet,
                                                       SettingsStore::DeviceNet(CAN_INTERFACE_AB_KFD, kKfdOnCom2));
  app->GoOnline({5});
  app->Rescript();
  kfd.SetFaults({.silent = true});
  app->ExpectLostAsAtStart(kKfdLost);
}

// Every "Start Network Access" and every "Browse" puts each MAC ID on the
// SST scanner's scanlist: the scanner's buffer memory is used again, so a
// node switched on after many browses is still found (the bench's scanner
// refuses a device whose buffers leave their area or meet another's).
TEST_F(DnetInterfaceBench, AScannerStillTakesANewNodeAfterManyBrowses) {
  AddSlave(Slave(5));
  app = std::make_unique<windowtest::MainWindowDriver>(TForm_FW_Download_Main::kDeviceNet,
                                                       SettingsStore::DeviceNet(DNET_INTERFACE_SST_DNSCAN, kScanner));
  TForm_FW_Download_Main* window = app->window.get();
  app->GoOnline({5});
  for (int browse = 0; browse < 6; ++browse) {
    window->EndBrowse();
    harness::Click(window->Button_Browse);
  }
  AddSlave(Slave(9, "Second Node"));
  window->EndBrowse();
  harness::Click(window->Button_Browse);
  EXPECT_TRUE(windowtest::PumpUntil([&] { return window->RowNode(2) == 9u; })) << app->AllTexts();
  EXPECT_EQ(window->VudUvizidIzed_NodesOnline->GetCellEx(6, 2), "Second Node");
}

// The bench ends while online: the 1770-KFD's port vanishes, the bus of the
// IXXAT board and of the SST scanner goes. Every kind reports its loss at
// once, as an unplugged adapter is reported, and a download running through
// it fails as the interface's fault, not the node's.
// Each kind with the message its loss gives: the interface and what to check.
struct LostKind : InterfaceKind {
  std::string lost;
};

inline std::string PrintLostKind(const ::testing::TestParamInfo<LostKind>& info) { return info.param.name; }

class DnetLostInterfaceTest : public DnetInterfaceBench, public ::testing::WithParamInterface<LostKind> {
 protected:
  void StartOnline() {
    AddSlave(Slave(5));
    app = std::make_unique<windowtest::MainWindowDriver>(
        TForm_FW_Download_Main::kDeviceNet, SettingsStore::DeviceNet(GetParam().type, GetParam().interfaceKey));
    app->GoOnline({5});
    app->Rescript();
  }

  void EndBench() {
    if (GetParam().type != CAN_INTERFACE_AB_KFD) return sst.Stop();
    kfd.Stop();
    // Its pseudo-terminal's name goes back to the system, which may hand it
    // to anyone: the port is pointed where no device can appear.
    kfdPort.emplace("FLASHWRIGHT_COM2", "/nonexistent/ttyS1");
  }
};

// Far within the 30 s and more a loss once went unsaid, and well past what
// the stack needs to notice it on a busy machine.
constexpr std::uint32_t kPromptlyMs = 10'000;

TEST_P(DnetLostInterfaceTest, TheBenchEndedWhileOnlineIsReportedAtOnce) {
  StartOnline();
  EndBench();
  app->ExpectLostAsAtStart(GetParam().lost, kPromptlyMs);
}

TEST_P(DnetLostInterfaceTest, TheBenchEndedInADownloadIsReportedLostFirst) {
  StartOnline();
  app->LoseInterfaceInUpdate([&] { EndBench(); }, kPromptlyMs);
  app->ExpectLossToldFirst(GetParam().lost);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DnetLostInterfaceTest,
    ::testing::Values(
        LostKind{{"IxxatVci", CAN_INTERFACE_IXXAT_VCI, "", "IXXAT VCI"},
                 "Cannot Open Interface\r\nIXXAT VCI board (type 0, number 0): check that the card is installed and its "
                 "cable connected to the network."},
        LostKind{{"Kfd", CAN_INTERFACE_AB_KFD, kKfdOnCom2, "AB 1770-KFD"}, kKfdLost},
        LostKind{{"SstScanner", DNET_INTERFACE_SST_DNSCAN, kScanner, "SST DNSCAN"},
                 "Cannot Open Interface\r\nSST DNSCAN card at access point \"DNSCAN-1\": check that the card is "
                 "installed and its cable connected to the network."}),
    PrintLostKind);

INSTANTIATE_TEST_SUITE_P(
    Kinds, DnetInterfaceWindowTest,
    ::testing::Values(
        InterfaceKind{"SstCan2a", CAN_INTERFACE_SST_CAN2A,
                      SettingsStore::Interface("SST CAN2A", "\"Access Point\"=\"CAN2A-1\"\n"), "SST CAN2A"},
        // The DeviceNet store has no name for IXXAT boards (the window names
        // the kind itself) and skips zero fields: board 0 of type 0 needs no key.
        InterfaceKind{"IxxatVci", CAN_INTERFACE_IXXAT_VCI, "", "IXXAT VCI"},
        InterfaceKind{"Kfd", CAN_INTERFACE_AB_KFD, kKfdOnCom2, "AB 1770-KFD"},
        InterfaceKind{"SstScanner", DNET_INTERFACE_SST_DNSCAN, kScanner, "SST DNSCAN"}),
    PrintKind);

}  // namespace
