// The QX24X downloader end to end: the QX24X driver library loaded by name,
// against the bench's module on a pseudo-terminal and on the USB provider.
#include "app/Class_qx24xs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "app/Class_intelhexfile.h"
#include "app/Thread_download_file.h"
#include "platform/lasterror.h"
#include "sim/qx24x/qx24xmodule.h"
#include "sim/qx24x/qx24xserialport.h"
#include "sim/qx24x/qx24xusbdevice.h"
#include "tests/app/apptestsupport.h"
#include "tests/platform/scoped_time_scale.h"
#include "tests/support/boundlibrary.h"
#include "tests/support/eventually.h"
#include "tests/support/scratch.h"

namespace {

const std::uint32_t kPassword = sim::Qx24xModuleOptions{}.password;
constexpr std::uint8_t kSector = 2;

enum class Transport { kSerial, kUsb };

std::string TransportName(const testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::kSerial ? "Serial" : "Usb";
}

class Qx24xDownloaderTest : public testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    benchtest::UseOwnUsbDirectory();
    ASSERT_TRUE(downloader.Loaded());
    InterfaceConfiguration& record = downloader.Interface();
    if (GetParam() == Transport::kSerial) {
      serial = std::make_unique<sim::Qx24xSerialPort>(module);
      ASSERT_TRUE(serial->Start());
      setenv("FLASHWRIGHT_COM2", serial->SlavePath().c_str(), 1);
      record.ComPort = 2;
      record.ComBaud = 57600;
    } else {
      usb = std::make_unique<sim::Qx24xUsbDevice>(module);
      ASSERT_TRUE(usb->Start());
    }
  }

  bool InDownloadMode() {
    int inDownloadMode = 0;
    return downloader.GetDownloadMode(&inDownloadMode) == 1 && inDownloadMode == 1;
  }

  // The serial link's reply waits are short: the clock runs only a little
  // fast there, so that a loaded machine still answers in time.
  ScopedTimeScale fast{GetParam() == Transport::kSerial ? 2.0 : 20.0};
  sim::Qx24xModule module;
  std::unique_ptr<sim::Qx24xSerialPort> serial;
  std::unique_ptr<sim::Qx24xUsbDevice> usb;
  TQX24XS_Downloader downloader;
  apptest::TempDir dir;
};

TEST_P(Qx24xDownloaderTest, RunsTheWholeUpdateOfTheModule) {
  const bool serialLink = GetParam() == Transport::kSerial;
  ASSERT_EQ(downloader.GoOnline(), 1) << std::hex << platform::GetLastError();
  EXPECT_EQ(downloader.ChunkSize(), serialLink ? 8u : 32u);
  char name[256] = {};
  ASSERT_EQ(downloader.GetInterfaceName(name), 1);
  EXPECT_STREQ(name, serialLink ? "RS-232" : "USB");
  int changed = 0;
  ASSERT_EQ(downloader.PollNodeChanges(&changed), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(downloader.PresentWord(0), 1u);
  EXPECT_EQ(downloader.GetNodeText(0), "1");
  EXPECT_EQ(downloader.GetVendorText(0), "VRK, LLC.");
  EXPECT_EQ(downloader.GetProductNameText(0), "QX24X");
  EXPECT_EQ(downloader.GetRevisionText(0), "3.2");
  EXPECT_EQ(downloader.GetSerialNumberText(0), std::to_string(sim::Qx24xModuleOptions{}.serialNumber));
  EXPECT_FALSE(InDownloadMode());
  // A browse keeps the open link.
  EXPECT_EQ(downloader.StartBrowse(), 1);
  EXPECT_TRUE(downloader.LinkOpen());

  ASSERT_EQ(downloader.SetDownloadMode(1, kPassword), 1);
  EXPECT_TRUE(InDownloadMode());
  ASSERT_EQ(downloader.EraseSector(kSector), 1);

  const std::vector<std::uint8_t> image = apptest::Image(1000, 11);
  const std::string path = dir.File("module.hex");
  apptest::WriteHexFile(path, image, 32);
  TIntelHexFile reader;
  ASSERT_EQ(reader.Open(path), 1);
  const std::uint32_t transfersBefore = module.State().firmwareTransfers;
  TDownloadPasses passes(TDownloadJob{&reader, kSector, &downloader}, nullptr);
  passes.Execute();
  EXPECT_TRUE(passes.DownloadPassed()) << std::hex << passes.DownloadStatus();
  EXPECT_TRUE(passes.VerifyPassed()) << std::hex << passes.VerifyStatus();
  // Every byte travels in driver calls of at most 8 bytes, both ways.
  EXPECT_EQ(module.State().firmwareTransfers - transfersBefore, 2 * ((image.size() + 7) / 8));
  // A length the driver cannot carry is refused, not cut to its low byte; so
  // is a transfer without its bytes, with a code: a read that fails without
  // one would pass for a module that offers no read-back.
  std::vector<std::uint8_t> block(256, 0);
  const std::function<int()> refused[] = {[&] { return downloader.WriteMemory(kSector, 0, 256, block.data()); },
                                          [&] { return downloader.ReadMemory(kSector, 0, 256, block.data()); },
                                          [&] { return downloader.WriteMemory(kSector, 0, 8, nullptr); },
                                          [&] { return downloader.ReadMemory(kSector, 0, 8, nullptr); }};
  for (const auto& call : refused) {
    const std::uint32_t transfers = module.State().firmwareTransfers;
    platform::SetLastError(platform::kErrorSuccess);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
    EXPECT_EQ(module.State().firmwareTransfers, transfers);
  }

  ASSERT_EQ(downloader.WriteSectorChecksum(kSector), 1);
  std::uint32_t checksumGood = 0;
  ASSERT_EQ(downloader.ChecksumOk(kSector, &checksumGood), 1);
  EXPECT_NE(checksumGood, 0u);
  ASSERT_EQ(downloader.SetBootSector(kSector), 1);
  const auto flashed = module.SectorImage(kSector);
  ASSERT_GE(flashed.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flashed.begin()));

  SectorDescription description{};
  ASSERT_EQ(downloader.GetSectorDescription(1, &description), 1);
  EXPECT_EQ(description.Name[sizeof description.Name - 1], '\0');
  EXPECT_EQ(description.BuildTime[sizeof description.BuildTime - 1], '\0');

  const std::uint32_t restarts = module.State().restarts;
  ASSERT_EQ(downloader.ExecuteSector(kSector), 1);
  EXPECT_GT(module.State().restarts, restarts);
  EXPECT_TRUE(downloader.LinkOpen());
  EXPECT_EQ(module.State().bootSector, kSector);

  EXPECT_EQ(downloader.GoOffline(), 1);
  EXPECT_EQ(downloader.PresentWord(0), 0u);
}

TEST_P(Qx24xDownloaderTest, AWrongPasswordOrAnUnopenedLinkFails) {
  EXPECT_EQ(downloader.SetDownloadMode(1, kPassword), 0) << "no link yet";
  ASSERT_EQ(downloader.GoOnline(), 1);
  EXPECT_EQ(downloader.SetDownloadMode(1, kPassword + 1), 0);
  EXPECT_FALSE(InDownloadMode());
  // Outside the boot loader the module refuses to change its flash.
  EXPECT_EQ(downloader.EraseSector(kSector), 0);
}

// The module is lost at the first progress report: the writes after it fail,
// and no verify runs over what the module may or may not hold.
TEST_P(Qx24xDownloaderTest, AModuleLostMidDownloadFailsThePass) {
  ASSERT_EQ(downloader.GoOnline(), 1);
  ASSERT_EQ(downloader.SetDownloadMode(1, kPassword), 1);
  ASSERT_EQ(downloader.EraseSector(kSector), 1);
  const std::string path = dir.File("module.hex");
  apptest::WriteHexFile(path, apptest::Image(2 * TDownloadPasses::kRecordsPerReport * 8, 5), 8);
  TIntelHexFile reader;
  ASSERT_EQ(reader.Open(path), 1);
  struct LoseModule : TDownloadObserver {
    std::function<void()> lose;
    void Progress(std::uint8_t) override {
      if (lose) std::exchange(lose, nullptr)();
    }
    void StepStarted(TDownloadStep) override {}
    void Finished() override {}
  } observer;
  if (serial) {
    observer.lose = [&] { serial->FallSilent(); };
  } else {
    observer.lose = [&] { usb->Stop(); };
  }
  TDownloadPasses passes(TDownloadJob{&reader, kSector, &downloader}, &observer);
  passes.Execute();
  EXPECT_FALSE(passes.DownloadPassed());
  EXPECT_FALSE(passes.VerifyPassed());
  const TDownloadVerdict verdict = passes.Verdict();
  ASSERT_TRUE(verdict.failedAt.has_value());
  EXPECT_EQ(*verdict.failedAt, TDownloadPasses::kRecordsPerReport * 8);
  // A device gone is the interface lost, known as the write fails, before the
  // node polling looks: the failure is laid to it, not to the module. A
  // module that falls silent on its port has not taken the port with it.
  EXPECT_EQ(downloader.InterfaceGone(), usb != nullptr);
}

// A module unplugged while online: the next call through its link that fails
// makes the loss known, whatever code the failure carries (a serial link
// fails a write to a vanished port with its own), before the node polling
// finds the device gone.
TEST_P(Qx24xDownloaderTest, ACallThroughAVanishedDeviceIsALostInterface) {
  ASSERT_EQ(downloader.GoOnline(), 1);
  benchtest::BoundLibrary driver(TQX24XS_Downloader::kLibraryName);
  const auto deviceState = driver.Entry<int(std::int32_t, std::int32_t)>("USB_DeviceState");
  ASSERT_NE(deviceState, nullptr);
  std::int32_t slot = 0;
  while (slot < 10 && deviceState(slot, 0) == 0) ++slot;
  ASSERT_LT(slot, 10) << "no open link";
  if (serial) serial->Stop();
  if (usb) usb->Stop();
  ASSERT_TRUE(benchtest::Eventually([&] { return deviceState(slot, 0) == 0; }));
  EXPECT_FALSE(downloader.InterfaceGone());
  EXPECT_EQ(downloader.EraseSector(kSector), 0);
  EXPECT_TRUE(downloader.InterfaceGone());
}

// The module restarts on a command but its link cannot be opened again (its
// port or device is gone by then): the loss is made known, and the module
// leaves the table, so the node polling reports it and nothing is laid to the
// module's firmware. A later start finds the module again.
TEST_P(Qx24xDownloaderTest, ARestartTheLinkCannotFollowIsALostInterface) {
  int changed = 0;
  const std::function<int()> restarts[] = {[&] { return downloader.ResetNode(); },
                                           [&] { return downloader.ExecuteSector(1); },
                                           [&] { return downloader.SetDownloadMode(1, kPassword); }};
  for (const auto& restart : restarts) {
    ASSERT_EQ(downloader.GoOnline(), 1);
    ASSERT_EQ(downloader.PollNodeChanges(&changed), 1);
    ASSERT_EQ(downloader.PresentWord(0), 1u);
    {
      const bool serialLink = GetParam() == Transport::kSerial;
      benchtest::ScopedEnv gone(serialLink ? "FLASHWRIGHT_COM2" : "FLASHWRIGHT_USB_DIR",
                                serialLink ? "/nonexistent/ttyS1" : "/nonexistent");
      const std::uint32_t restartsBefore = module.State().restarts;
      EXPECT_EQ(restart(), 0);
      EXPECT_GT(module.State().restarts, restartsBefore);
      EXPECT_FALSE(downloader.LinkOpen());
      EXPECT_TRUE(downloader.InterfaceGone());
      EXPECT_TRUE(downloader.TakeInterfaceLost());
      ASSERT_EQ(downloader.PollNodeChanges(&changed), 1);
      EXPECT_EQ(changed, 1);
      EXPECT_EQ(downloader.PresentWord(0), 0u);
    }
    downloader.ForgetInterfaceLost();
  }
}

INSTANTIATE_TEST_SUITE_P(Links, Qx24xDownloaderTest, testing::Values(Transport::kSerial, Transport::kUsb),
                         TransportName);

// A second-generation module keeps its firmware image 0x28000 bytes into the
// mirror: the sum starts there, and a sector size larger than what is left of
// the mirror never takes it past its end.
TEST(Qx24xVersion2Test, TheChecksumStartsIntoTheMirrorAndStaysInsideIt) {
  benchtest::UseOwnUsbDirectory();
  ScopedTimeScale fast{20.0};
  sim::Qx24xModuleOptions options;
  options.hardwareMajor = 2;
  options.sectorSize = 0x80000;
  sim::Qx24xModule module(options);
  sim::Qx24xUsbDevice usb(module);
  ASSERT_TRUE(usb.Start());
  TQX24XS_Downloader downloader;
  ASSERT_EQ(downloader.GoOnline(), 1);
  ASSERT_EQ(downloader.SetDownloadMode(1, options.password), 1);
  const std::uint8_t below[2] = {0xAA, 0xBB};
  const std::uint8_t image[4] = {0x01, 0x02, 0x03, 0x04};
  ASSERT_EQ(downloader.WriteMemory(kSector, 0x10, 2, below), 1);
  ASSERT_EQ(downloader.WriteMemory(kSector, TQX24XS_Downloader::kVersion2MirrorStart, 4, image), 1);
  ASSERT_EQ(downloader.WriteSectorChecksum(kSector), 1);

  constexpr std::uint32_t kWordsFromStart =
      (TQX24XS_Downloader::kMirrorBytes - TQX24XS_Downloader::kVersion2MirrorStart) / 2;
  const std::uint32_t expected = (kWordsFromStart - 2) * 0xFFFFu + 0x0201u + 0x0403u;
  const auto commands = module.State().commands;
  const auto sent = std::find_if(commands.rbegin(), commands.rend(),
                                 [](const std::vector<std::uint8_t>& command) { return command.at(0) == 0x90; });
  ASSERT_NE(sent, commands.rend());
  ASSERT_EQ(sent->size(), 6u);
  EXPECT_EQ((*sent)[1], kSector);
  const std::uint32_t sum = (*sent)[2] | (*sent)[3] << 8 | (*sent)[4] << 16 | std::uint32_t((*sent)[5]) << 24;
  EXPECT_EQ(sum, expected) << std::hex << sum << " " << expected;
  // The mirror is ready for the next image.
  EXPECT_EQ(downloader.Mirror().At(TQX24XS_Downloader::kVersion2MirrorStart), 0xFF);
}

TEST(Qx24xDownloaderMissingTest, WithoutTheDriverEverythingFailsButTheMirrorStillFills) {
  TQX24XS_Downloader downloader("QX24X_MISSING.dll");
  EXPECT_FALSE(downloader.Loaded());
  EXPECT_EQ(downloader.GoOnline(), 0);
  EXPECT_EQ(downloader.PresentWord(0), 0u);
  const std::uint8_t data[3] = {1, 2, 3};
  EXPECT_EQ(downloader.WriteMemory(kSector, 0x10, 3, data), 0);
  EXPECT_EQ(downloader.Mirror().At(0x11), 2);
  EXPECT_EQ(downloader.GetRevisionText(0), "0.0");
  EXPECT_EQ(downloader.GetSerialNumberText(0), "");
  std::uint32_t browse = 0;
  EXPECT_EQ(downloader.GetBrowseTime(&browse), 1);
  EXPECT_EQ(browse, 5000u);
  InterfaceConfiguration record{};
  ASSERT_EQ(downloader.GetInterfaceConfiguration(&record), 1);
  EXPECT_EQ(record.InterfaceType, INTERFACE_QX24X);
  EXPECT_STREQ(record.AccessPoint, "1");
}

}  // namespace
