// A card of the SST DeviceNet scanner through VRK_DNET: the calls the
// scanner serves, the ones it answers with 0, and the scanlist it refuses.
#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <thread>
#include <utility>

#include "tests/devicenet/dnetbench.h"
#include "tests/support/sstbench.h"

namespace dnettest {
namespace {

constexpr std::int32_t kNode = 7;

class ScannerTest : public DnetBench {
 protected:
  void SetUp() override {
    DnetBench::SetUp();
    ASSERT_TRUE(sst.Start());
    cardInterface = benchtest::SstScannerCard();
  }

  // The downloader's entry with a poll and a bit-strobe connection's sizes.
  static DnetScanlistEntry PollAndStrobeEntry() {
    DnetScanlistEntry io = DownloaderEntry();
    io.SstPollSize1 = 8;
    io.SstPollSize2 = 4;
    io.SstStrobeInputSize = 2;
    return io;
  }

  // Silences the node and asks it for its vendor ID on another thread: the
  // result and the last error the request ends with.
  std::future<std::pair<int, std::uint32_t>> AskSilentNodeForItsVendor(sim::DeviceNetSlave& slave) {
    slave.SetFaults({.silent = true});
    bus.Log().Clear();
    return std::async(std::launch::async, [this, open = card] {
      std::uint16_t vendor = 0;
      const int result = DNET(GetAttribute_UINT)(open, kNode, 1, 1, 1, &vendor);
      return std::make_pair(result, platform::GetLastError());
    });
  }

  benchtest::SstBusEndpoint sst{bus};
};

TEST_F(ScannerTest, ServesVersionsAndBitRatesAndAnswersZeroForWhatTheScannerLacks) {
  OpenCard();
  char name[32] = {};
  ASSERT_EQ(DNET(DLL_Name)(card, 1, name), 1);
  EXPECT_STREQ(name, "DNSCAN32");
  std::int32_t major = 0, minor = 0;
  ASSERT_EQ(DNET(DLL_Version)(card, 1, &major, &minor), 1);
  EXPECT_EQ(major * 10 + minor, 32);
  EXPECT_EQ(DNET(DLL_Version)(card, 2, &major, &minor), 0);
  ASSERT_EQ(DNET(Firmware_Version)(card, &major, &minor), 1);  // the scanner driver's
  EXPECT_EQ(major * 10 + minor, 15);
  EXPECT_EQ(DNET(Hardware_Version)(card, &major, &minor), 0);

  EXPECT_EQ(DNET(SetBaud)(card, 1000000), 0);
  ASSERT_EQ(DNET(SetBaud)(card, 500000), 1);
  std::int32_t rate = 0;
  ASSERT_EQ(DNET(GetBaud)(card, &rate), 1);
  EXPECT_EQ(rate, 500000);
  ASSERT_EQ(DNET(SetMacID)(card, 12), 1);
  std::uint8_t mac = 0;
  ASSERT_EQ(DNET(GetMacID)(card, &mac), 1);
  EXPECT_EQ(mac, 12);

  std::int32_t on = 1;
  EXPECT_EQ(DNET(SetPollActive)(card, 1), 0);
  EXPECT_EQ(DNET(GetStrobeActive)(card, &on), 0);
  EXPECT_EQ(DNET(SetPollInterval)(card, 10), 0);
  EXPECT_EQ(DNET(Allocate)(card, kNode, 1), 0);
  EXPECT_EQ(DNET(CalculateResponseMaxMinAvg)(card, kNode, 2), 0);
}

// A card name that fills the whole field, with no room for its end, reaches
// the scanner cut to the 255 characters a name may have.
TEST_F(ScannerTest, AnAccessPointFillingItsFieldOpensAsItsFirstCharacters) {
  std::memset(cardInterface.AccessPoint, 'A', sizeof cardInterface.AccessPoint);
  OpenCard();
  char name[32] = {};
  EXPECT_EQ(DNET(DLL_Name)(card, 1, name), 1);
}

// An open the scanner refuses at its last step gives its card back: after
// more refused opens than the adapter has cards, the scanner still opens.
TEST_F(ScannerTest, ARefusedOpenGivesTheScannerCardBack) {
  {
    benchtest::ScopedEnv refuse("FLASHWRIGHT_DNSCAN_REFUSE_NOTIFICATION", "1");
    for (int attempt = 0; attempt < 11; ++attempt) {
      std::int32_t refused = 5;
      ASSERT_EQ(DNET(OpenInterface)(&refused, &cardInterface), 0) << "attempt " << attempt;
      EXPECT_EQ(refused, -1);
    }
  }
  OpenCard();
  char name[32] = {};
  EXPECT_EQ(DNET(DLL_Name)(card, 1, name), 1);
}

// The front-end has ten card slots: with all of them open the next open
// finds none and leaves no card number; a slot closed is the next one taken.
TEST_F(ScannerTest, AnOpenWithAllTenSlotsInUseFindsNone) {
  ScopedTimeScale realTime(1);
  std::array<std::int32_t, 10> opened{};
  for (std::int32_t& slot : opened) ASSERT_EQ(DNET(OpenInterface)(&slot, &cardInterface), 1);
  for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(opened[i], i);
  std::int32_t none = 5;
  EXPECT_EQ(DNET(OpenInterface)(&none, &cardInterface), 0);
  EXPECT_EQ(none, -1);
  ASSERT_EQ(DNET(CloseCard)(opened[4]), 1);
  ASSERT_EQ(DNET(OpenInterface)(&none, &cardInterface), 1);
  EXPECT_EQ(none, 4);
  opened[4] = none;
  for (std::int32_t slot : opened) EXPECT_EQ(DNET(CloseCard)(slot), 1);
}

TEST_F(ScannerTest, RefusesThreeIoConnectionsOrChangeOfStateWithCyclic) {
  OpenCard();
  const DnetScanlistEntry entry = DownloaderEntry();
  for (std::uint8_t choice : {0x02 | 0x04 | 0x10, 0x01 | 0x30}) {
    EXPECT_EQ(DNET(AddToScanlist)(card, kNode, choice, &entry), 0) << "choice " << int(choice);
  }
  // Added one at a time, the third I/O connection is refused as well.
  ASSERT_EQ(DNET(AddToScanlist)(card, kNode, 0x02, &entry), 1);
  ASSERT_EQ(DNET(AddToScanlist)(card, kNode, 0x04, &entry), 1);
  EXPECT_EQ(DNET(AddToScanlist)(card, kNode, 0x10, &entry), 0);
}

// ReleaseAll lets every device go: the card forgets their connections too,
// so a node starts again from none.
TEST_F(ScannerTest, ReleaseAllLeavesNoConnectionBehind) {
  OpenCard();
  DnetScanlistEntry io = PollAndStrobeEntry();
  ASSERT_EQ(DNET(AddToScanlist)(card, kNode, 0x01 | 0x02 | 0x04, &io), 1);
  ASSERT_EQ(DNET(ReleaseAll)(card), 1);
  std::uint16_t produced = 0, consumed = 0;
  for (std::uint16_t slot = 1; slot <= 3; ++slot) {
    EXPECT_EQ(DNET(GetConnectionSize)(card, kNode, slot, &produced, &consumed), 0) << "slot " << slot;
  }
  // No poll or bit-strobe connection left: a change-of-state one is the first.
  EXPECT_EQ(DNET(AddToScanlist)(card, kNode, 0x10, &io), 1);
}

// The scanner reads the poll connection from the first I/O place and the
// bit-strobe one before the change-of-state/cyclic one, in whatever order
// they were added; when one goes, the other moves up to the first place.
TEST_F(ScannerTest, EachIoConnectionTakesThePlaceTheScannerReadsItFrom) {
  OpenCard();
  DnetScanlistEntry io = PollAndStrobeEntry();
  io.SstCosCyclicInputSize = 3;
  struct Kind {
    std::uint8_t choice;
    std::uint16_t slot;
    std::uint16_t inputSize;
  };
  const Kind poll{0x02, 2, 8}, strobe{0x04, 3, 2}, cos{0x10, 4, 3};
  // Reads the whole input of the connection, and refuses one byte more.
  const auto readsItsInput = [&](const Kind& kind) {
    std::uint8_t data[16];
    return DNET(GetIOConsumeData)(card, kNode, kind.slot, kind.inputSize, data) == 1 &&
           DNET(GetIOConsumeData)(card, kNode, kind.slot, kind.inputSize + 1, data) == 0;
  };
  for (const auto& [first, second] : {std::pair{strobe, poll}, std::pair{cos, poll}, std::pair{cos, strobe}}) {
    SCOPED_TRACE(testing::Message() << "choice " << int(first.choice) << " then " << int(second.choice));
    ASSERT_EQ(DNET(AddToScanlist)(card, kNode, first.choice, &io), 1);
    ASSERT_EQ(DNET(AddToScanlist)(card, kNode, second.choice, &io), 1);
    EXPECT_TRUE(readsItsInput(first));
    EXPECT_TRUE(readsItsInput(second));
    ASSERT_EQ(DNET(RemoveFromScanlist)(card, kNode, second.choice), 1);
    EXPECT_TRUE(readsItsInput(first));
    ASSERT_EQ(DNET(RemoveFromScanlist)(card, kNode, first.choice), 1);
  }
}

// Rounds of adding every MAC ID and removing the absent ones, as each
// "Start Network Access" and each "Browse" does, with a few nodes that have
// I/O connections too and explicit sizes that change: the scanner's memory
// is used again, so no round runs out of it, and the card, which refuses a
// device whose buffers leave their area or meet another device's, takes
// every one.
TEST_F(ScannerTest, RoundsOfAddingAndRemovingEveryNodeReuseTheBuffers) {
  OpenCard();
  DnetScanlistEntry browse = DownloaderEntry();
  const DnetScanlistEntry io = PollAndStrobeEntry();
  constexpr std::uint8_t kIoChoice = 0x02 | 0x04;
  for (int round = 0; round < 12; ++round) {
    browse.ExplicitProducedSize = browse.ExplicitConsumedSize = round % 3 == 0 ? 64 : 48;
    for (std::int32_t mac = 0; mac < 64; ++mac) {
      ASSERT_EQ(DNET(AddToScanlist)(card, mac, 0x01, &browse), 1) << "round " << round << ", MAC " << mac;
    }
    for (std::int32_t mac = 0; mac < 4; ++mac) {
      ASSERT_EQ(DNET(AddToScanlist)(card, mac, kIoChoice, &io), 1) << "round " << round << ", MAC " << mac;
    }
    // Half the nodes stay, the other half (a different one each round) go,
    // with their I/O connections.
    for (std::int32_t mac = round % 2; mac < 64; mac += 2) {
      ASSERT_EQ(DNET(RemoveFromScanlist)(card, mac, mac < 4 ? 0x01 | kIoChoice : 0x01), 1)
          << "round " << round << ", MAC " << mac;
    }
  }
}

TEST_F(ScannerTest, GoesOnlineAndReadsANodesIdentity) {
  AddSlave(Slave(kNode));
  GoOnlineAndBrowse();
  std::int32_t online = 0;
  ASSERT_EQ(DNET(GetOnline)(card, &online), 1);
  EXPECT_EQ(online, 1);
  ASSERT_TRUE(WaitForNode(kNode));
  EXPECT_FALSE(NodeIsOnline(kNode + 1));

  std::uint32_t serial = 0;
  ASSERT_EQ(DNET(GetAttribute_UDINT)(card, kNode, 1, 1, 6, &serial), 1) << std::hex << platform::GetLastError();
  EXPECT_EQ(serial, 0x00A00000u + kNode);
  std::uint8_t productName[64];
  std::uint16_t length = sizeof productName;
  ASSERT_EQ(DNET(GetAttribute)(card, kNode, 1, 1, 7, &length, productName), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(productName) + 1, productName[0]), "Flashwright Node");
  // A reply buffer the caller does not give is not written to.
  length = sizeof productName;
  EXPECT_EQ(DNET(GetAttribute)(card, kNode, 1, 1, 7, &length, nullptr), 0);

  std::uint16_t produced = 0, consumed = 0;
  ASSERT_EQ(DNET(GetConnectionSize)(card, kNode, 1, &produced, &consumed), 1);
  EXPECT_EQ(produced, 48);
  EXPECT_EQ(DNET(GetConnectionSize)(card, kNode, 2, &produced, &consumed), 0);  // no poll connection
}

// An error answer reaches the caller with its status bytes, as the master's
// does; a request body past the 254 bytes a request carries is refused before
// it goes anywhere, with no code left.
TEST_F(ScannerTest, RequestsKeepTheMastersBodyLimitsAndErrorAnswers) {
  AddSlave(Slave(kNode));
  GoOnlineAndBrowse();
  ASSERT_TRUE(WaitForNode(kNode));
  std::uint8_t data[64] = {};
  std::uint16_t length = sizeof data;
  ASSERT_EQ(DNET(GetAttribute)(card, kNode, 1, 1, 99, &length, data), 0);
  const std::uint32_t error = platform::GetLastError();
  EXPECT_EQ(error >> 16, 0x3000u | 0x94u) << std::hex << error;
  ASSERT_EQ(length, 2);
  EXPECT_EQ(data[0], std::uint8_t(error >> 8));
  EXPECT_EQ(data[1], std::uint8_t(error));

  std::uint8_t body[255] = {};
  bus.Log().Clear();
  platform::SetLastError(0);
  length = sizeof data;
  EXPECT_EQ(DNET(SetAttribute)(card, kNode, 0xC7, 1, 18, 254, body), 0);
  EXPECT_EQ(DNET(ExplicitService)(card, kNode, 0x10, 0xC7, 1, 255, body, &length, data), 0);
  EXPECT_EQ(platform::GetLastError(), 0u);
  EXPECT_TRUE(bus.Log().Frames().empty());
  EXPECT_EQ(DNET(SetAttribute)(card, kNode, 0xC7, 1, 18, 253, body), 0) << "refused by the node, not before";
  EXPECT_NE(platform::GetLastError(), 0u);
}

// Two callers asking one node at once each get the answer to their own
// request: the node's answer event does not let a second request through
// while the first awaits its answer.
TEST_F(ScannerTest, ConcurrentRequestsToOneNodeEachGetTheirOwnAnswer) {
  AddSlave(Slave(kNode));
  GoOnlineAndBrowse();
  ASSERT_TRUE(WaitForNode(kNode));
  constexpr int kRounds = 40;
  const auto ask = [&](std::int32_t attribute, std::uint16_t expected, int* wrong) {
    for (int round = 0; round < kRounds; ++round) {
      std::uint16_t value = 0;
      if (DNET(GetAttribute_UINT)(card, kNode, 1, 1, attribute, &value) != 1 || value != expected) ++*wrong;
    }
  };
  int wrongVendors = 0, wrongCodes = 0;
  std::thread vendors(ask, 1, sim::DeviceNetSlaveConfig{}.vendor, &wrongVendors);
  std::thread codes(ask, 3, sim::DeviceNetSlaveConfig{}.productCode, &wrongCodes);
  vendors.join();
  codes.join();
  EXPECT_EQ(wrongVendors, 0);
  EXPECT_EQ(wrongCodes, 0);
}

// A node that stops answering: an explicit request gives up once the node's
// answer has not come within 1000 ms, and says it timed out.
TEST_F(ScannerTest, AnExplicitRequestToASilentNodeTimesOut) {
  ScopedTimeScale fast{10};
  sim::DeviceNetSlave& slave = AddSlave(Slave(kNode));
  GoOnlineAndBrowse();
  ASSERT_TRUE(WaitForNode(kNode));
  slave.SetFaults({.silent = true});
  std::uint16_t vendor = 0;
  const std::uint32_t start = platform::GetTickCount();
  EXPECT_EQ(DNET(GetAttribute_UINT)(card, kNode, 1, 1, 1, &vendor), 0);
  EXPECT_EQ(platform::GetLastError(), kDnetErrorTimeout);
  EXPECT_GE(platform::GetTickCount() - start, 1000u);
}

// The scanner leaves its network (the bench goes) while a request to a
// silent node awaits its answer: the request fails saying the interface is
// gone, not as a node that gave no answer, and so do the node queries after
// it.
TEST_F(ScannerTest, AScannerOffItsNetworkIsReportedLost) {
  sim::DeviceNetSlave& slave = AddSlave(Slave(kNode));
  GoOnlineAndBrowse();
  ASSERT_TRUE(WaitForNode(kNode));
  std::future<std::pair<int, std::uint32_t>> request = AskSilentNodeForItsVendor(slave);
  ASSERT_TRUE(Eventually([&] { return !bus.Log().Frames().empty(); })) << "the request is on the bus";
  sst.Stop();
  EXPECT_EQ(request.get(), std::make_pair(0, platform::kErrorDeviceNotConnected));
  std::int32_t online = 1;
  EXPECT_EQ(DNET(NodeOnline)(card, kNode, &online), 0);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorDeviceNotConnected);
}

// The card is closed while another caller's explicit request to a silent
// node is under way: the request ends with the close, not as a node that
// gave no answer, and the card closes once it has.
TEST_F(ScannerTest, AnExplicitRequestEndsWhenItsCardCloses) {
  sim::DeviceNetSlave& slave = AddSlave(Slave(kNode));
  GoOnlineAndBrowse();
  ASSERT_TRUE(WaitForNode(kNode));
  std::future<std::pair<int, std::uint32_t>> request = AskSilentNodeForItsVendor(slave);
  constexpr std::uint32_t kExplicitRequestId = 0x400 + kNode * 8 + 4;
  ASSERT_TRUE(Eventually([&] {
    const auto frames = bus.Log().Frames();
    return std::any_of(frames.begin(), frames.end(), [](const sim::CanFrame& f) { return f.id == kExplicitRequestId; });
  })) << "the request is on the bus";
  std::future<int> close = std::async(std::launch::async, [&, open = card] { return DNET(CloseCard)(open); });
  EXPECT_EQ(request.get(), std::make_pair(0, platform::kErrorOperationAborted));
  EXPECT_EQ(close.get(), 1);
  card = kNoCard;
}

// A node asking for a poll connection whose sizes the entry leaves open comes
// up with its explicit connection; the card then reads the sizes from the
// node and replaces the scanner's device. A device the scanner cannot delete
// keeps its first form, and the nodes after it are still served.
TEST_F(ScannerTest, ANodeTheScannerCannotReplaceLeavesTheOthersServed) {
  constexpr std::int32_t kStuck = 3;
  benchtest::ScopedEnv stuck("FLASHWRIGHT_DNSCAN_STUCK_DEVICE", std::to_string(kStuck));
  AddSlave(Slave(kStuck));
  AddSlave(Slave(kNode));
  Open();
  ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
  ASSERT_EQ(DNET(StartScan)(card), 1);
  const DnetScanlistEntry entry = DownloaderEntry();  // poll sizes 0: read from the node
  ASSERT_EQ(DNET(AddToScanlist)(card, kStuck, 0x03, &entry), 1);
  ASSERT_TRUE(WaitForNode(kStuck));
  ASSERT_EQ(DNET(AddToScanlist)(card, kNode, 0x03, &entry), 1);
  ASSERT_TRUE(WaitForNode(kNode));
  // Once replaced, the node answers on its explicit connection.
  std::uint16_t vendor = 0;
  EXPECT_TRUE(Eventually([&] { return DNET(GetAttribute_UINT)(card, kNode, 1, 1, 1, &vendor) == 1; }))
      << std::hex << platform::GetLastError();
}

}  // namespace
}  // namespace dnettest
