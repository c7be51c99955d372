// The maker's firmware object of a simulated DeviceNet slave and its flash:
// password, reset into the boot loader, erase, fragmented memory writes,
// checksum, boot sector and the return to the application.
#include <gtest/gtest.h>

#include "tests/devicenet/slave_rawmaster.h"

namespace sim::testing {
namespace {

// The slave's MAC ID, passed to both the slave and RawMaster.
constexpr std::uint8_t kMac = 5;
// Class number of the maker's firmware object; every request here addresses its instance 1.
constexpr std::uint8_t kFirmware = 0xC7;

// Little-endian 4 bytes, low byte first: Udint(0x12345678) gives 0x78, 0x56, 0x34, 0x12. Used for
// passwords and checksums.
Bytes Udint(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Layout: 0x02, sector, a 24-bit little-endian address, a one-byte length, then the data.
// MemoryWrite(1, 0x10, {0xF0, 0x3C}) gives 02 01 10 00 00 02 F0 3C. The length keeps only the low
// 8 bits of data.size(), and the slave refuses 0 and 33, so callers pass 1 to 32 bytes.
Bytes MemoryWrite(std::uint8_t sector, std::uint32_t address, const Bytes& data) {
  Bytes payload{0x02, sector, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(data.size())};
  payload.insert(payload.end(), data.begin(), data.end());
  return payload;
}

// The program's checksum: 0x17FFF little-endian words of a 0xFF-filled mirror.
std::uint32_t MirrorSum(const Bytes& image) {
  // The image must not exceed 0x2FFFE bytes, as std::copy does not check; bytes past it stay 0xFF.
  Bytes mirror(0x2FFFE, 0xFF);
  std::copy(image.begin(), image.end(), mirror.begin());
  std::uint32_t sum = 0;
  // Words are low byte first and the sum wraps modulo 2^32; for an empty image it is 0xFFFF *
  // 0x17FFF cut to 32 bits, the blank value used below.
  for (std::size_t i = 0; i + 1 < mirror.size(); i += 2) sum += mirror[i] | (mirror[i + 1] << 8);
  return sum;
}

class SlaveFirmwareTest : public SlaveTest {
 protected:
  // Allocates as well, so every test starts with an explicit connection.
  void Start(DeviceNetSlaveConfig config = QuickSlave(kMac)) {
    slave_.emplace(bus_, std::move(config));
    ASSERT_TRUE(slave_->WaitForState(DeviceNetSlave::State::Online, kPatience));
    master_.Allocate();
  }

  // Identity Reset: answered, then the node drops off and comes back.
  void ResetAndReconnect() {
    // The restart counter taken before the reset is what the loop below waits to see rise.
    const std::size_t restarts = slave_->Restarts();
    EXPECT_EQ(master_.Connected(0x05, {0x01, 0x01}), (Bytes{0x85}));
    // Polls up to 1000 times at 10 ms, about 10 s, for the node to restart.
    for (int i = 0; i < 1000 && slave_->Restarts() == restarts; ++i) master_.Quiet(10ms);
    ASSERT_EQ(slave_->Restarts(), restarts + 1);
    // A restart drops the allocation, so the helper reallocates once the node is back Online.
    EXPECT_EQ(slave_->AllocatedChoice(), 0);
    ASSERT_TRUE(slave_->WaitForState(DeviceNetSlave::State::Online, kPatience));
    master_.Allocate();
  }

  // Commands travel as a Set of attribute 3 of the firmware object; the reply is 0x90 on success
  // or an error.
  Bytes Command(const Bytes& payload) { return master_.Set(kFirmware, 0x01, 0x03, payload); }

  CanBus bus_;
  RawMaster master_{bus_, kMac};
  std::optional<DeviceNetSlave> slave_;
};

TEST_F(SlaveFirmwareTest, DownloadIntoTheBootLoaderAndBackToTheApplication) {
  Start();
  // In the application attribute 3 reads 0x1FE2; in the boot loader it reads 0x9FE2, the same
  // value with its top bit set.
  EXPECT_EQ(master_.Get(0x01, 0x01, 0x03), (Bytes{0x8E, 0xE2, 0x1F}));
  EXPECT_EQ(Command({0x03, 0x02}), (Bytes{0x94, 0x0C, 0xFF})) << "the application does not erase";
  // A wrong password is refused with 0x0F, and as the reset shows it leaves the node in the
  // application.
  EXPECT_EQ(master_.Set(kFirmware, 0x01, 18, Udint(0x12345678)), (Bytes{0x94, 0x0F, 0xFF}));
  ResetAndReconnect();
  EXPECT_EQ(slave_->Mode(), FlashMode::Application) << "a wrong password arms nothing";

  // An accepted password arms the boot loader for the next restart only.
  EXPECT_EQ(master_.Set(kFirmware, 0x01, 18, Udint(0xCAFEBABE)), (Bytes{0x90}));
  ResetAndReconnect();
  EXPECT_EQ(slave_->Mode(), FlashMode::BootLoader);
  EXPECT_EQ(master_.Get(0x01, 0x01, 0x03), (Bytes{0x8E, 0xE2, 0x9F}));

  // Erase of sector 2, which the application refused, is accepted in the boot loader.
  EXPECT_EQ(Command({0x03, 0x02}), (Bytes{0x90}));
  Bytes image(4096);
  // Values i * 7 + 3 cut to 8 bits, so neighbouring chunks differ.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // 128 writes of 32 bytes, the most one command carries.
  for (std::size_t address = 0; address < image.size(); address += 32) {
    const Bytes chunk(image.begin() + address, image.begin() + address + 32);
    ASSERT_EQ(Command(MemoryWrite(2, static_cast<std::uint32_t>(address), chunk)), (Bytes{0x90})) << address;
  }
  // Selects sector 2; the Get and Set of attribute 13 then apply to it.
  EXPECT_EQ(master_.Set(kFirmware, 0x01, 7, {2}), (Bytes{0x90}));
  const std::uint32_t sum = MirrorSum(image);
  // The slave's sum of sector 2 equals MirrorSum of the written 4096 bytes, since the rest of the
  // erased sector reads 0xFF.
  EXPECT_EQ(master_.Get(kFirmware, 0x01, 13), (Bytes{0x8E, Udint(sum)[0], Udint(sum)[1], Udint(sum)[2], Udint(sum)[3]}));
  // A checksum one off is refused with 0x09; only the matching one is stored.
  EXPECT_EQ(master_.Set(kFirmware, 0x01, 13, Udint(sum + 1)), (Bytes{0x94, 0x09, 0xFF}));
  EXPECT_EQ(master_.Set(kFirmware, 0x01, 13, Udint(sum)), (Bytes{0x90}));
  // Attribute 14 takes sector 2 as boot sector and reads it back.
  EXPECT_EQ(master_.Set(kFirmware, 0x01, 14, {2}), (Bytes{0x90}));
  EXPECT_EQ(master_.Get(kFirmware, 0x01, 14), (Bytes{0x8E, 2}));

  // The reset now starts the application because boot sector 2 has a valid checksum.
  ResetAndReconnect();  // execute
  EXPECT_EQ(slave_->Mode(), FlashMode::Application);
  EXPECT_EQ(master_.Get(0x01, 0x01, 0x03), (Bytes{0x8E, 0xE2, 0x1F}));
  const FirmwareFlash flash = slave_->Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.Image(2).begin()));
  // The byte just past the written image is still erased.
  EXPECT_EQ(flash.Image(2)[image.size()], 0xFF);
  EXPECT_TRUE(flash.ChecksumValid(2));
}

TEST_F(SlaveFirmwareTest, WithoutAValidBootSectorTheNodeRestartsInTheBootLoader) {
  DeviceNetSlaveConfig config = QuickSlave(kMac);
  config.mode = FlashMode::BootLoader;
  Start(config);
  // Erases sector 1 and then makes it the boot sector, so the restart finds no valid checksum
  // there and stays in the boot loader.
  EXPECT_EQ(Command({0x03, 1}), (Bytes{0x90}));
  EXPECT_EQ(master_.Set(kFirmware, 0x01, 14, {1}), (Bytes{0x90}));
  ResetAndReconnect();
  EXPECT_EQ(slave_->Mode(), FlashMode::BootLoader);
}

TEST_F(SlaveFirmwareTest, WritingOverUnerasedBytesLeavesTheirAnd) {
  DeviceNetSlaveConfig config = QuickSlave(kMac);
  config.mode = FlashMode::BootLoader;
  Start(config);
  // Flash writes AND into existing bytes: 0xF0 & 0x0F = 0x00 and 0x3C & 0xFF = 0x3C.
  EXPECT_EQ(Command(MemoryWrite(1, 0x10, {0xF0, 0x3C})), (Bytes{0x90}));
  EXPECT_EQ(Command(MemoryWrite(1, 0x10, {0x0F, 0xFF})), (Bytes{0x90}));
  EXPECT_EQ(slave_->Flash().Image(1)[0x10], 0x00);
  EXPECT_EQ(slave_->Flash().Image(1)[0x11], 0x3C);
}

TEST_F(SlaveFirmwareTest, FirmwareAttributesAndTheirErrors) {
  DeviceNetSlaveConfig config = QuickSlave(kMac);
  config.mode = FlashMode::BootLoader;
  config.sectors[3].info = {"ParametersBlock!", "Parameter data", "Jan 02 2024", "12:34:56", 0x00020001};
  Start(config);
  struct Case {
    const char* what;
    std::uint8_t service;
    Bytes args;  // attribute and value
    Bytes reply;
  };
  // Rows run in order on one slave: after sector 3 is selected, reads of 8, 11, 12 and 17 describe
  // it. Sector count 4 means sectors 0 to 3, so 4 is refused. Sizes are the offset of the last
  // byte, 0xFFFF here. The 16-character name returns 15 characters after a length byte, and
  // revision 0x00020001 reads 01 00 02 00. The last byte of sector 0 (0xFFFF) and of sector 1
  // (0x2FFFF) are writable, but 0x10000 in sector 0 is refused.
  const Case cases[] = {
      {"sector count", 0x0E, {16}, {0x8E, 4}},
      {"size of sector 0", 0x0E, {17}, {0x8E, 0xFF, 0xFF, 0x00, 0x00}},
      {"select sector 4", 0x10, {7, 4}, {0x94, 0x09, 0xFF}},
      {"select sector 3", 0x10, {7, 3}, {0x90}},
      {"size of sector 3", 0x0E, {17}, {0x8E, 0xFF, 0xFF, 0x00, 0x00}},
      {"name, cut to 15", 0x0E, {8}, {0x8E, 15, 'P', 'a', 'r', 'a', 'm', 'e', 't', 'e', 'r', 's', 'B', 'l', 'o', 'c', 'k'}},
      {"build time", 0x0E, {11}, {0x8E, 8, '1', '2', ':', '3', '4', ':', '5', '6'}},
      {"revision", 0x0E, {12}, {0x8E, 0x01, 0x00, 0x02, 0x00}},
      {"name is read-only", 0x10, {8, 0}, {0x94, 0x0E, 0xFF}},
      {"attribute 15", 0x0E, {15}, {0x94, 0x14, 0xFF}},
      {"password is not readable", 0x0E, {18}, {0x94, 0x14, 0xFF}},
      {"short password", 0x10, {18, 1, 2}, {0x94, 0x13, 0xFF}},
      {"boot sector 4", 0x10, {14, 4}, {0x94, 0x09, 0xFF}},
      {"erase sector 4", 0x10, {3, 0x03, 4}, {0x94, 0x09, 0xFF}},
      {"erase too long", 0x10, {3, 0x03, 1, 0}, {0x94, 0x15, 0xFF}},
      {"unknown command", 0x10, {3, 0x07, 1}, {0x94, 0x09, 0xFF}},
      {"empty command", 0x10, {3}, {0x94, 0x13, 0xFF}},
      {"write header cut", 0x10, {3, 0x02, 1, 0, 0, 0}, {0x94, 0x13, 0xFF}},
      {"write of 0 bytes", 0x10, {3, 0x02, 1, 0, 0, 0, 0}, {0x94, 0x09, 0xFF}},
      {"write of 33 bytes", 0x10, {3, 0x02, 1, 0, 0, 0, 33}, {0x94, 0x09, 0xFF}},
      {"write missing data", 0x10, {3, 0x02, 1, 0, 0, 0, 2, 0xAA}, {0x94, 0x13, 0xFF}},
      {"write extra data", 0x10, {3, 0x02, 1, 0, 0, 0, 1, 0xAA, 0xBB}, {0x94, 0x15, 0xFF}},
      {"last byte of sector 0", 0x10, {3, 0x02, 0, 0xFF, 0xFF, 0x00, 1, 0xAA}, {0x90}},
      {"write past sector 0", 0x10, {3, 0x02, 0, 0x00, 0x00, 0x01, 1, 0xAA}, {0x94, 0x09, 0xFF}},
      {"last byte of sector 1", 0x10, {3, 0x02, 1, 0xFF, 0xFF, 0x02, 1, 0xAA}, {0x90}},
      {"write to sector 9", 0x10, {3, 0x02, 9, 0, 0, 0, 1, 0xAA}, {0x94, 0x09, 0xFF}},
      {"unknown service", 0x4B, {3}, {0x94, 0x08, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every request body is class, instance 1, then the row's attribute and value.
    Bytes body{kFirmware, 0x01};
    body.insert(body.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(master_.Connected(c.service, body), c.reply);
  }
  // Confirms that the two accepted single-byte writes in the table landed.
  EXPECT_EQ(slave_->Flash().Image(0)[0xFFFF], 0xAA);
  EXPECT_EQ(slave_->Flash().Image(1)[0x2FFFF], 0xAA);
}

TEST_F(SlaveFirmwareTest, RefusedChecksumSetLeavesTheOwnSumReadable) {
  DeviceNetSlaveConfig config = QuickSlave(kMac);
  config.mode = FlashMode::BootLoader;
  config.faults.refuseChecksum = true;
  Start(config);
  // Sum of an all-0xFF window, which is what the selected blank sector yields.
  const std::uint32_t blank = MirrorSum({});
  // With the refuseChecksum fault even a matching value is refused with 0x0C, and nothing is
  // stored.
  EXPECT_EQ(master_.Set(kFirmware, 0x01, 13, Udint(blank)), (Bytes{0x94, 0x0C, 0xFF}));
  EXPECT_EQ(master_.Get(kFirmware, 0x01, 13),
            (Bytes{0x8E, Udint(blank)[0], Udint(blank)[1], Udint(blank)[2], Udint(blank)[3]}));
  // Since no checksum was stored, sector 0 is not valid.
  EXPECT_FALSE(slave_->Flash().ChecksumValid(0));
}

TEST(FirmwareFlashTest, ChecksumRulesOfBothNetworks) {
  // Two sectors, of 5 and 0x30000 bytes, password 0.
  FirmwareFlash flash({{5, {}}, {0x30000, {}}}, 0, FlashMode::BootLoader);
  ASSERT_EQ(flash.Write(0, 0, Bytes{0x01, 0x02, 0x03, 0x04, 0x05}), FlashStatus::Ok);
  // DeviceNet: the 0x2FFFE-byte window, bytes past the sector as 0xFF.
  EXPECT_EQ(flash.DeviceNetSum(0), 0x0201u + 0x0403u + 0xFF05u + 0xFFFFu * (0x17FFFu - 3));
  // CANopen: over as many bytes as the node reports for the sector (the
  // offset of its last byte), a whole number of words for width 16.
  EXPECT_EQ(flash.ReportedSize(0), 4u);
  // Width 8 sums the four reported bytes, 1 + 2 + 3 + 4 = 10; width 16 sums two words; width 12
  // gives 0.
  EXPECT_EQ(flash.CanopenSum(0, 8), 10u);
  EXPECT_EQ(flash.CanopenSum(0, 16), 0x0201u + 0x0403u);
  EXPECT_EQ(flash.CanopenSum(0, 12), 0u);
  // A sector larger than the window is summed over the window only.
  EXPECT_EQ(flash.CanopenSum(1, 8), 0xFFu * 0x2FFFE);
  EXPECT_EQ(flash.DeviceNetSum(1), 0xFFFFu * 0x17FFF);
  // Bytes at offsets 4 and 5 would reach past the 5-byte sector.
  EXPECT_EQ(flash.Write(0, 4, Bytes{1, 2}), FlashStatus::OutOfRange);
  // Only sectors 0 and 1 exist.
  EXPECT_EQ(flash.Write(2, 0, Bytes{1}), FlashStatus::BadSector);
}

TEST(FirmwareFlashTest, RestartModeFollowsPasswordAndBootSectorChecksum) {
  // Password 42, standard layout, starting in the application.
  FirmwareFlash flash(FirmwareFlash::StandardLayout(), 42, FlashMode::Application);
  EXPECT_EQ(flash.Restart(), FlashMode::Application) << "factory firmware is valid";
  EXPECT_FALSE(flash.OfferPassword(41));
  EXPECT_TRUE(flash.OfferPassword(42));
  EXPECT_EQ(flash.Restart(), FlashMode::BootLoader);
  EXPECT_EQ(flash.Restart(), FlashMode::Application) << "arming lasts one start";
  // With sector 0 erased, the restart goes to the boot loader; storing a checksum for it below
  // returns the node to the application.
  ASSERT_EQ(flash.Erase(0), FlashStatus::Ok);
  EXPECT_EQ(flash.Restart(), FlashMode::BootLoader);
  ASSERT_EQ(flash.StoreChecksum(0, 7, 7), FlashStatus::Ok);
  EXPECT_EQ(flash.Restart(), FlashMode::Application);
}

TEST(FirmwareFlashTest, TheFactoryLeavesEveryDescribedSectorUnderAValidChecksum) {
  std::vector<FlashSector> layout = FirmwareFlash::StandardLayout();
  layout[3].info.revision = 0xFFFFFFFF;  // delivered empty
  const FirmwareFlash running(layout, 0, FlashMode::Application);
  // Built in boot-loader mode, so sector 0 is the one sector that differs from the running flash.
  const FirmwareFlash stuck(layout, 0, FlashMode::BootLoader);
  for (std::size_t sector = 0; sector < layout.size(); ++sector) {
    SCOPED_TRACE(sector);
    EXPECT_EQ(running.ChecksumValid(sector), sector != 3);
    EXPECT_EQ(stuck.ChecksumValid(sector), sector != 3 && sector != 0) << "stuck in the boot loader: sector 0 is not";
  }
}

TEST(FirmwareFlashTest, AnErasedSectorIsDescribedByTheRecordItsImageHolds) {
  // One 0x404-byte sector described by the layout until it is erased.
  FirmwareFlash flash({{0x404, {"Layout", "From the layout", "", "", 0x00010000}}}, 0, FlashMode::BootLoader);
  EXPECT_EQ(flash.Info(0).name, "Layout");
  ASSERT_EQ(flash.Erase(0), FlashStatus::Ok);
  const SectorInfo erased = flash.Info(0);
  EXPECT_EQ(erased.name, "");
  EXPECT_EQ(erased.revision, 0xFFFFFFFFu) << "an erased sector is empty";
  // The record runs past this sector's end: its missing bytes read as erased.
  ASSERT_EQ(flash.Write(0, FirmwareFlash::kDescriptionAddress, Bytes{'A', 'p', 'p', 0}), FlashStatus::Ok);
  EXPECT_EQ(flash.Info(0).name, "App");
  EXPECT_EQ(flash.Info(0).description, "");
  EXPECT_EQ(flash.Info(0).revision, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace sim::testing
