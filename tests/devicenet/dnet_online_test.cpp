// Going online, finding nodes and the front-end's own calls, through the
// whole DeviceNet stack against simulated slaves.
#include <dirent.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "can/sstcan2a.h"
#include "devicenet/vrk_dncn.h"
#include "platform/iochannel.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "tests/devicenet/dnetbench.h"
#include "tests/support/sstbench.h"

namespace dnettest {
namespace {

constexpr std::uint32_t kMasterCheckId = kMasterMac * 8 + 0x407;

std::vector<sim::CanFrame> FramesOn(sim::CanBus& bus, std::uint32_t id) {
  std::vector<sim::CanFrame> frames;
  for (const sim::CanFrame& frame : bus.Log().Frames()) {
    if (frame.id == id) frames.push_back(frame);
  }
  return frames;
}

using OnlineTest = DnetBench;

TEST_F(OnlineTest, GoesOnlineAfterTwoChecksThenFindsSlavesAndReadsTheirIdentity) {
  AddSlave(Slave(5, "Pump Controller"));
  AddSlave(Slave(9, "Valve Island 12"));
  Open();
  const std::uint64_t start = platform::GetTickCount();
  ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
  EXPECT_GE(platform::GetTickCount() - start, 1900u);
  std::int32_t online = 0;
  ASSERT_EQ(DNET(GetOnline)(card, &online), 1);
  EXPECT_EQ(online, 1);

  std::vector<sim::LogEntry> checks;
  for (const sim::LogEntry& entry : bus.Log().Entries()) {
    if (entry.carried.frame.id == kMasterCheckId) checks.push_back(entry);
  }
  ASSERT_EQ(checks.size(), 2u);
  for (const auto& check : checks) {
    EXPECT_EQ(check.carried.frame, sim::CanFrame::Standard(kMasterCheckId, {0, 0, 0, 0, 0, 0, 0}));
  }
  // A second apart at the master; the path to the bus may stretch or squeeze that.
  EXPECT_GE(checks[1].carried.timeUs - checks[0].carried.timeUs, 500'000u);

  ASSERT_EQ(DNET(StartScan)(card), 1);
  const DnetScanlistEntry entry = DownloaderEntry();
  for (std::int32_t mac = 0; mac < 64; ++mac) ASSERT_EQ(DNET(AddToScanlist)(card, mac, 1, &entry), 1);
  ASSERT_TRUE(WaitForNode(5));
  ASSERT_TRUE(WaitForNode(9));
  EXPECT_FALSE(NodeIsOnline(6));

  for (const auto& slave : slaves) {
    const std::int32_t mac = slave->Config().mac;
    std::uint16_t vendor = 0, product = 0;
    std::uint32_t serial = 0;
    EXPECT_EQ(DNET(GetAttribute_UINT)(card, mac, 1, 1, 1, &vendor), 1);
    EXPECT_EQ(DNET(GetAttribute_UINT)(card, mac, 1, 1, 3, &product), 1);
    EXPECT_EQ(DNET(GetAttribute_UDINT)(card, mac, 1, 1, 6, &serial), 1);
    EXPECT_EQ(vendor, kMakerDeviceNetVendorId);
    EXPECT_EQ(product, 0x1FE2);
    EXPECT_EQ(serial, slave->Config().serial);

    std::uint8_t revision[2];
    std::uint16_t length = sizeof revision;
    EXPECT_EQ(DNET(GetAttribute)(card, mac, 1, 1, 4, &length, revision), 1);
    EXPECT_EQ(length, 2);

    std::uint8_t name[256];
    length = sizeof name;
    ASSERT_EQ(DNET(GetAttribute)(card, mac, 1, 1, 7, &length, name), 1) << std::hex << platform::GetLastError();
    ASSERT_GE(length, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), slave->Config().productName);
    EXPECT_EQ(length, name[0] + 1);

    // The predefined connection keeps the scanlist's sizes: a 41-byte memory write fits.
    std::uint16_t produced = 0, consumed = 0;
    EXPECT_EQ(DNET(GetConnectionSize)(card, mac, 1, &produced, &consumed), 1);
    EXPECT_EQ(produced, 48);
    EXPECT_EQ(consumed, 48);
    EXPECT_EQ(slave->AllocatedChoice() & 1, 1);
    EXPECT_EQ(slave->AllocatorMac(), kMasterMac);
  }
}

// The card's bounds: MAC IDs 0..63, connection slots 0..6, and queries of
// what is not there, which answer without touching the bus.
TEST_F(OnlineTest, CallsOutsideTheCardsBoundsAreRefusedAndAbsentThingsReadAsNone) {
  Open();
  bus.Log().Clear();
  EXPECT_EQ(DNET(SetOnline)(card, 0), 1) << "already offline";
  EXPECT_EQ(DNET(SetMacID)(card, 64), 0);
  std::uint8_t own = 0xEE;
  ASSERT_EQ(DNET(GetMacID)(card, &own), 1);
  EXPECT_EQ(own, kMasterMac) << "the refused MAC ID is not kept";

  const DnetScanlistEntry zeros{};
  EXPECT_EQ(DNET(AddToScanlist)(card, 64, 1, &zeros), 0);
  EXPECT_EQ(DNET(RemoveFromScanlist)(card, 12, 1), 1) << "a MAC ID without record";
  ASSERT_EQ(DNET(AddToScanlist)(card, 3, 1, &zeros), 1);
  const struct {
    std::int32_t mac;
    std::uint16_t slot;
    int result;
    std::uint16_t produced, consumed;
  } sizes[] = {
      {3, 1, 1, 32, 32},  // an entry without sizes gives the default ones
      {3, 2, 0, 0, 0},    // no poll connection asked for
      {3, 5, 0, 0, 0},    // no connection uses slot 5
      {3, 7, 0, 0, 0},    // past the last slot
      {12, 1, 0, 0, 0},   // no record
      {64, 1, 0, 0, 0},   // past the last MAC ID
  };
  for (const auto& expected : sizes) {
    std::uint16_t produced = 0xEEEE, consumed = 0xEEEE;
    EXPECT_EQ(DNET(GetConnectionSize)(card, expected.mac, expected.slot, &produced, &consumed), expected.result)
        << expected.mac << "/" << expected.slot;
    EXPECT_EQ(std::pair(produced, consumed), std::pair(expected.produced, expected.consumed))
        << expected.mac << "/" << expected.slot;
  }
  std::int32_t online = 7;
  EXPECT_EQ(DNET(NodeOnline)(card, 12, &online), 1);
  EXPECT_EQ(online, 0);
  EXPECT_TRUE(bus.Log().Frames().empty()) << bus.Log().Dump();
}

// The explicit requests the master sent to a node's Connection object, as
// their service, instance and attribute.
std::vector<std::array<std::uint8_t, 3>> ConnectionRequests(sim::CanBus& bus, std::int32_t mac) {
  std::vector<std::array<std::uint8_t, 3>> requests;
  for (const sim::CanFrame& frame : FramesOn(bus, static_cast<std::uint32_t>(mac * 8 + 0x404))) {
    if (frame.dlc >= 5 && (frame.data[0] & 0x80) == 0 && frame.data[2] == 5) {
      requests.push_back({frame.data[1], frame.data[3], frame.data[4]});
    }
  }
  return requests;
}

// Configuring the explicit connection sets its expected packet rate, then
// reads its produced and consumed sizes; a node added to the scanlist again
// gets the new entry's sizes when its connection is configured again.
TEST_F(OnlineTest, TheExplicitConnectionIsConfiguredWithTheLatestScanlistSizes) {
  constexpr std::int32_t kNode = 7;
  sim::DeviceNetSlaveConfig config = Slave(kNode);
  config.mode = sim::FlashMode::BootLoader;
  AddSlave(config);
  Open();
  ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
  ASSERT_EQ(DNET(StartScan)(card), 1);
  DnetScanlistEntry entry = DownloaderEntry();
  entry.ExplicitProducedSize = entry.ExplicitConsumedSize = 0;  // 32 and 32
  ASSERT_EQ(DNET(AddToScanlist)(card, kNode, 1, &entry), 1);
  ASSERT_TRUE(WaitForNode(kNode));

  constexpr std::uint8_t kSet = 0x10, kGet = 0x0E;
  using Request = std::array<std::uint8_t, 3>;
  const std::vector<Request> configuration = {{kSet, 1, 9}, {kGet, 1, 7}, {kGet, 1, 8}};
  EXPECT_EQ(ConnectionRequests(bus, kNode), configuration);
  using Sizes = std::pair<std::uint16_t, std::uint16_t>;
  const auto sizes = [&] {
    Sizes producedAndConsumed;
    DNET(GetConnectionSize)(card, kNode, 1, &producedAndConsumed.first, &producedAndConsumed.second);
    return producedAndConsumed;
  };
  EXPECT_EQ(sizes(), Sizes(32, 32));
  // A memory write of 32 data bytes is a 41-byte request body.
  std::uint8_t write[38] = {0x02, 2, 0, 0, 0, 32};
  EXPECT_EQ(DNET(SetAttribute)(card, kNode, kFirmwareClass, 1, 3, sizeof write, write), 0);

  entry = DownloaderEntry();
  ASSERT_EQ(DNET(AddToScanlist)(card, kNode, 1, &entry), 1);
  ASSERT_TRUE(Eventually([&] { return sizes() == Sizes(48, 48); }));
  ASSERT_TRUE(WaitForNode(kNode));
  const std::uint8_t erase[2] = {0x03, 2};
  ASSERT_EQ(DNET(SetAttribute)(card, kNode, kFirmwareClass, 1, 3, sizeof erase, erase), 1);
  EXPECT_EQ(DNET(SetAttribute)(card, kNode, kFirmwareClass, 1, 3, sizeof write, write), 1)
      << std::hex << platform::GetLastError();
  std::vector<Request> twice = configuration;
  twice.insert(twice.end(), configuration.begin(), configuration.end());
  EXPECT_EQ(ConnectionRequests(bus, kNode), twice);
}

TEST_F(OnlineTest, ASlaveCheckingTheMastersMacIdKeepsTheMasterOffline) {
  sim::DeviceNetSlave& clash = AddSlave(Slave(kMasterMac));
  clash.PowerOff();
  Open();
  // The slave starts up, and checks the same MAC ID, while the master waits
  // for its verdict.
  std::thread powerOn([&] {
    Eventually([&] { return !FramesOn(bus, kMasterCheckId).empty(); });
    clash.PowerOn();
  });
  EXPECT_EQ(DNET(SetOnline)(card, 1), 0);
  powerOn.join();
  std::int32_t online = 1;
  ASSERT_EQ(DNET(GetOnline)(card, &online), 1);
  EXPECT_EQ(online, 0);
}

// Going offline from another thread calls off a going online under way: its
// caller hears at once, not at the end of the ten-second wait for a verdict.
TEST_F(OnlineTest, GoingOfflineCallsOffAGoingOnlineUnderWay) {
  Open();
  std::atomic<int> result{-1};
  std::atomic<std::uint64_t> returnedAt{0};
  std::thread goingOnline([&] {
    result = DNET(SetOnline)(card, 1);
    returnedAt = platform::GetTickCount();
  });
  ASSERT_TRUE(Eventually([&] { return !FramesOn(bus, kMasterCheckId).empty(); }));
  const std::uint64_t offlineAt = platform::GetTickCount();
  EXPECT_EQ(DNET(SetOnline)(card, 0), 1);
  goingOnline.join();
  EXPECT_EQ(result, 0);
  EXPECT_LT(returnedAt - offlineAt, 1000u);
  std::int32_t online = 1;
  ASSERT_EQ(DNET(GetOnline)(card, &online), 1);
  EXPECT_EQ(online, 0);
  platform::Sleep(1500);
  EXPECT_EQ(FramesOn(bus, kMasterCheckId).size(), 1u);
  // The card goes online again when asked.
  EXPECT_EQ(DNET(SetOnline)(card, 1), 1);
}

TEST_F(OnlineTest, ADuplicateAnswerWhileOnlineTakesTheMasterOffline) {
  Open();
  ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
  sim::BusPeer intruder = bus.Attach("intruder");
  // Another station's check with the master's MAC ID is answered...
  ASSERT_EQ(intruder.Send(sim::CanFrame::Standard(kMasterCheckId, {0x00, 1, 0, 1, 0, 0, 0})), sim::SendResult::Queued);
  ASSERT_TRUE(Eventually([&] { return FramesOn(bus, kMasterCheckId).size() == 4; }));
  EXPECT_EQ(FramesOn(bus, kMasterCheckId).back().data[0], 0x80);
  std::int32_t online = 0;
  ASSERT_EQ(DNET(GetOnline)(card, &online), 1);
  EXPECT_EQ(online, 1);
  // ...and a check response with it means two stations share the MAC ID.
  ASSERT_EQ(intruder.Send(sim::CanFrame::Standard(kMasterCheckId, {0x80, 1, 0, 1, 0, 0, 0})), sim::SendResult::Queued);
  EXPECT_TRUE(Eventually([&] {
    DNET(GetOnline)(card, &online);
    return online == 0;
  }));
}

// A card off the network hears no answers: an exchange under way ends at
// once, and a new request fails without waiting for one.
class LeavingTheNetworkTest : public OnlineTest {
 protected:
  // Another station answers the master's MAC ID check: the card leaves the
  // network as a duplicate.
  void ClaimTheMastersMacId() {
    sim::BusPeer intruder = bus.Attach("intruder");
    ASSERT_EQ(intruder.Send(sim::CanFrame::Standard(kMasterCheckId, {0x80, 1, 0, 1, 0, 0, 0})),
              sim::SendResult::Queued);
    ASSERT_TRUE(Eventually([&] {
      std::int32_t online = 1;
      DNET(GetOnline)(card, &online);
      return online == 0;
    }));
  }
  // leave may take the card off in the background.
  void ExchangesEndWhenTheCardLeavesTheNetwork(const std::function<void()>& leave) {
    sim::DeviceNetSlave& slave = AddSlave(Slave(5));
    GoOnlineAndBrowse();
    ASSERT_TRUE(WaitForNode(5));
    slave.SetFaults({.silent = true});
    std::atomic<int> result{-1};
    std::atomic<std::uint32_t> error{0};
    std::atomic<std::uint64_t> returnedAt{0};
    std::thread caller([&] {
      std::uint16_t value = 0;
      result = DNET(GetAttribute_UINT)(card, 5, 1, 1, 1, &value);
      error = platform::GetLastError();
      returnedAt = platform::GetTickCount();
    });
    platform::Sleep(200);  // the request is out
    const std::uint64_t leftAt = platform::GetTickCount();
    leave();
    caller.join();
    if (background.joinable()) background.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, 0x5B4u);
    EXPECT_LT(returnedAt - leftAt, 1000u);

    const std::uint64_t requestedAt = platform::GetTickCount();
    std::uint16_t value = 0;
    EXPECT_EQ(DNET(GetAttribute_UINT)(card, 5, 1, 1, 1, &value), 0);
    EXPECT_LT(platform::GetTickCount() - requestedAt, 1000u);
  }

  std::thread background;
};

TEST_F(LeavingTheNetworkTest, ADuplicateMacIdEndsTheExchangesUnderWay) {
  ExchangesEndWhenTheCardLeavesTheNetwork([&] {
    ClaimTheMastersMacId();
  });
}

// Off the network the card reaches no node: the nodes it had found read as
// not connected, as after going offline, and are found again once it is back.
TEST_F(LeavingTheNetworkTest, ADuplicateMacIdLeavesNoNodeConnected) {
  AddSlave(Slave(5));
  GoOnlineAndBrowse();
  ASSERT_TRUE(WaitForNode(5));
  ClaimTheMastersMacId();
  EXPECT_TRUE(WaitForNode(5, false));
  ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
  EXPECT_TRUE(WaitForNode(5));
}

TEST_F(LeavingTheNetworkTest, GoingOfflineEndsTheExchangesUnderWay) {
  ExchangesEndWhenTheCardLeavesTheNetwork([&] {
    background = std::thread([&] { EXPECT_EQ(DNET(SetOnline)(card, 0), 1); });
  });
}

// A node status request still out when the card leaves the network ends with
// it: the releases of going offline, and a request to the card once it is
// offline, do not wait for the request's reply time.
TEST_F(LeavingTheNetworkTest, ANodeStatusRequestUnderWayEndsWithTheNetwork) {
  const std::pair<const char*, std::function<void()>> leaves[] = {
      {"going offline", [] {}},
      {"a duplicate MAC ID",
       [&] {
         ClaimTheMastersMacId();
       }},
  };
  sim::DeviceNetSlave& slave = AddSlave(Slave(5));
  Open();
  const DnetScanlistEntry entry = DownloaderEntry();
  const auto statusRequests = [&] {
    std::size_t count = 0;
    for (const sim::CanFrame& frame : FramesOn(bus, 5 * 8 + 0x404)) {
      const std::uint8_t getIdentityStatus[4] = {0x0E, 1, 1, 5};
      count += frame.dlc == 5 && std::memcmp(frame.data.data() + 1, getIdentityStatus, 4) == 0;
    }
    return count;
  };
  for (const auto& [name, leave] : leaves) {
    SCOPED_TRACE(name);
    slave.SetFaults({});
    ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
    ASSERT_EQ(DNET(StartScan)(card), 1);
    ASSERT_EQ(DNET(AddToScanlist)(card, 5, 1, &entry), 1);
    ASSERT_TRUE(WaitForNode(5));
    // The node leaves one status request unanswered, then answers again.
    slave.SetFaults({.silent = true});
    const std::size_t before = statusRequests();
    ASSERT_TRUE(Eventually([&] { return statusRequests() > before; }));
    slave.SetFaults({});
    leave();
    const std::uint64_t offlineAt = platform::GetTickCount();
    EXPECT_EQ(DNET(SetOnline)(card, 0), 1);
    EXPECT_LT(platform::GetTickCount() - offlineAt, 1000u);
    const std::uint64_t requestedAt = platform::GetTickCount();
    std::uint16_t value = 0;
    EXPECT_EQ(DNET(GetAttribute_UINT)(card, 5, 1, 1, 1, &value), 0);
    EXPECT_LT(platform::GetTickCount() - requestedAt, 1000u);
  }
}

// The poll and strobe intervals are the card slot's from the library's load:
// they answer for every slot, open or not, and outlive a card closed in it.
TEST_F(OnlineTest, IntervalsBelongToTheCardSlot) {
  BoundLibrary master("VRK_DNCN.dll");
  ASSERT_TRUE(master.Loaded());
  ASSERT_EQ(master.Entry<decltype(::LoadDriver)>("LoadDriver")(), 1);
  auto setPoll = master.Entry<decltype(::SetPollInterval)>("SetPollInterval");
  auto getPoll = master.Entry<decltype(::GetPollInterval)>("GetPollInterval");
  auto setStrobe = master.Entry<decltype(::SetStrobeInterval)>("SetStrobeInterval");
  auto getStrobe = master.Entry<decltype(::GetStrobeInterval)>("GetStrobeInterval");
  auto openCard = master.Entry<decltype(::OpenCard)>("OpenCard");
  auto closeCard = master.Entry<decltype(::CloseCard)>("CloseCard");
  std::int32_t ms = 0;
  EXPECT_EQ(getPoll(9, &ms), 1);
  EXPECT_EQ(ms, 10);
  EXPECT_EQ(getStrobe(9, &ms), 1);
  EXPECT_EQ(ms, 100);
  EXPECT_EQ(getPoll(10, &ms), 0);
  EXPECT_EQ(setStrobe(-1, 5), 0);

  const InterfaceConfiguration cfg = Interface();
  std::int32_t dncnCard = -1;
  {
    ScopedTimeScale realTime(1);
    ASSERT_EQ(openCard(&dncnCard, cfg.InterfaceType, SettingsOf(&cfg)), 1);
  }
  ASSERT_EQ(setPoll(dncnCard, 25), 1);
  ASSERT_EQ(setStrobe(dncnCard, 250), 1);
  ASSERT_EQ(closeCard(dncnCard), 1);
  EXPECT_EQ(getPoll(dncnCard, &ms), 1) << "a closed slot answers";
  EXPECT_EQ(ms, 25);
  const std::int32_t slot = dncnCard;
  {
    ScopedTimeScale realTime(1);
    ASSERT_EQ(openCard(&dncnCard, cfg.InterfaceType, SettingsOf(&cfg)), 1);
  }
  ASSERT_EQ(dncnCard, slot);
  EXPECT_EQ(getPoll(dncnCard, &ms), 1);
  EXPECT_EQ(ms, 25);
  EXPECT_EQ(getStrobe(dncnCard, &ms), 1);
  EXPECT_EQ(ms, 250);
  EXPECT_EQ(closeCard(dncnCard), 1);
  EXPECT_EQ(setPoll(slot, 10), 1);
  EXPECT_EQ(setStrobe(slot, 100), 1);
}

// The master's events, its timer mutex and its node mutexes are kernel
// objects under their names (card number, MAC ID, connection) while the card
// is open, and gone after.
TEST_F(OnlineTest, TheMastersKernelObjectsGoByTheirNames) {
  Open();
  DnetScanlistEntry entry = DownloaderEntry();
  ASSERT_EQ(DNET(AddToScanlist)(card, 5, 1, &entry), 1);
  const std::pair<const char*, platform::Handle (*)(const char*)> named[] = {
      {"DNCN_CANReceiveEventCard0", platform::OpenEvent},
      {"GPEventCard0", platform::OpenEvent},
      {"DNCN_MutexTimer0", platform::OpenMutex},
      {"DNCN_MutexNode05", platform::OpenMutex},
      {"RequestEventExplicitCard0Node5Conn1", platform::OpenEvent},
      {"ResponseEventExplicitCard0Node5Conn1", platform::OpenEvent},
  };
  for (const auto& [name, open] : named) {
    const platform::Handle handle = open(name);
    EXPECT_NE(handle, platform::kNullHandle) << name;
    if (handle != platform::kNullHandle) platform::CloseHandle(handle);
  }
  ASSERT_EQ(DNET(CloseCard)(card), 1);
  card = kNoCard;
  for (const auto& [name, open] : named) EXPECT_EQ(open(name), platform::kNullHandle) << name;
}

// The SST CAN2A card keeps no bit rate it could report: the master answers
// the query as the CAN layer does, without writing a rate.
TEST_F(OnlineTest, ARateTheCardCannotReportIsNotMadeUp) {
  benchtest::SstBusEndpoint sst{bus};
  ASSERT_TRUE(sst.Start());
  OpenCard(benchtest::SstCan2aCard());
  std::int32_t rate = 12345;
  ASSERT_EQ(DNET(GetBaud)(card, &rate), 1);
  EXPECT_EQ(rate, 12345);
  ASSERT_EQ(DNET(CloseCard)(card), 1);  // while the card's bus is still there
  card = kNoCard;
}

// Cards opened at the same time, each on its own adapter, each get a slot of
// their own.
TEST_F(OnlineTest, CardsOpenedAtOnceEachGetASlotOfTheirOwn) {
  sim::Qx240Adapter second;
  ASSERT_TRUE(second.Start());
  second.AttachToBus(bus, "qx240-b");
  const benchtest::ScopedEnv com2("FLASHWRIGHT_COM2", second.SlavePath());
  BoundLibrary master("VRK_DNCN.dll");
  ASSERT_TRUE(master.Loaded());
  ASSERT_EQ(master.Entry<decltype(::LoadDriver)>("LoadDriver")(), 1);
  auto openCard = master.Entry<decltype(::OpenCard)>("OpenCard");
  InterfaceConfiguration records[2] = {Interface(), Interface()};
  records[1].ComPort = 2;
  std::int32_t opened[2] = {-1, -1};
  std::future<int> results[2];
  {
    ScopedTimeScale realTime(1);
    for (int i = 0; i < 2; ++i) {
      results[i] = std::async(std::launch::async, [&, i] {
        return openCard(&opened[i], records[i].InterfaceType, SettingsOf(&records[i]));
      });
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(results[i].get(), 1) << "card on COM" << records[i].ComPort;
  }
  EXPECT_NE(opened[0], opened[1]);
  for (std::int32_t slot : opened) {
    EXPECT_TRUE(slot == 0 || slot == 1) << slot;
    if (slot >= 0) {
      EXPECT_EQ(master.Entry<decltype(::CloseCard)>("CloseCard")(slot), 1);
    }
  }
}

// A card number stays taken until its card's close has ended: an open made
// meanwhile gets another, so that a second close of the old card cannot reach
// the new one, nor its kernel objects share the old card's names. The close
// here takes its time, releasing a node that no longer answers.
TEST_F(OnlineTest, ACardNumberIsNotHandedOutAgainWhileItsCloseRuns) {
  sim::DeviceNetSlave& slave = AddSlave(Slave(5));
  sim::Qx240Adapter secondAdapter;
  ASSERT_TRUE(secondAdapter.Start());
  secondAdapter.AttachToBus(bus, "qx240-b");
  const benchtest::ScopedEnv com2("FLASHWRIGHT_COM2", secondAdapter.SlavePath());
  BoundLibrary master("VRK_DNCN.dll");
  ASSERT_TRUE(master.Loaded());
  ASSERT_EQ(master.Entry<decltype(::LoadDriver)>("LoadDriver")(), 1);
  auto openCard = master.Entry<decltype(::OpenCard)>("OpenCard");
  auto closeCard = master.Entry<decltype(::CloseCard)>("CloseCard");
  InterfaceConfiguration records[2] = {Interface(), Interface()};
  records[1].ComPort = 2;
  std::int32_t first = -1;
  {
    ScopedTimeScale realTime(1);
    ASSERT_EQ(openCard(&first, records[0].InterfaceType, SettingsOf(&records[0])), 1);
  }
  ASSERT_EQ(master.Entry<decltype(::SetOnline)>("SetOnline")(first, 1), 1);
  ASSERT_EQ(master.Entry<decltype(::StartScan)>("StartScan")(first), 1);
  DnetScanlistEntry entry = DownloaderEntry();
  ASSERT_EQ(master.Entry<decltype(::AddToScanlist)>("AddToScanlist")(first, 5, 1, &entry), 1);
  auto nodeOnline = master.Entry<decltype(::NodeOnline)>("NodeOnline");
  ASSERT_TRUE(Eventually([&] {
    std::int32_t online = 0;
    return nodeOnline(first, 5, &online) == 1 && online == 1;
  }));
  sim::SlaveFaults faults;
  faults.silent = true;
  slave.SetFaults(faults);

  auto closing = std::async(std::launch::async, [&] { return closeCard(first); });
  auto getPoll = master.Entry<decltype(::GetPollActive)>("GetPollActive");
  std::int32_t active = 0;
  ASSERT_TRUE(Eventually([&] { return getPoll(first, &active) == 0; })) << "the close has begun";
  std::int32_t second = -1;
  {
    ScopedTimeScale realTime(1);
    ASSERT_EQ(openCard(&second, records[1].InterfaceType, SettingsOf(&records[1])), 1);
  }
  if (closing.wait_for(0s) != std::future_status::ready) {
    EXPECT_NE(second, first) << "handed out while its close still ran";
  }
  EXPECT_EQ(closing.get(), 1);
  EXPECT_EQ(closeCard(second), 1);
}

TEST_F(OnlineTest, TheMastersProbeFindsAStationHoldingAMacId) {
  sim::DeviceNetSlave& slave = AddSlave(Slave(5));
  // A probe during the slave's own check would count as a duplicate there.
  ASSERT_TRUE(slave.WaitForState(sim::DeviceNetSlave::State::Online, 60'000ms));
  BoundLibrary master("VRK_DNCN.dll");
  ASSERT_TRUE(master.Loaded());
  ASSERT_EQ(master.Entry<decltype(::LoadDriver)>("LoadDriver")(), 1);
  std::int32_t dncnCard = -1;
  const InterfaceConfiguration cfg = Interface();
  {
    ScopedTimeScale realTime(1);
    ASSERT_EQ(master.Entry<decltype(::OpenCard)>("OpenCard")(&dncnCard, cfg.InterfaceType, SettingsOf(&cfg)), 1);
  }
  ASSERT_EQ(master.Entry<decltype(::SetOnline)>("SetOnline")(dncnCard, 1), 1);
  auto probe = master.Entry<decltype(::Dupicate_MacId_Check)>("Dupicate_MacId_Check");
  std::int32_t found = 0;
  {
    // The probe's answer window is the master's own fixed wait of ten looks
    // 10 ms apart, while the answer passes some eight threads on its way: on
    // a busy machine that alone can take 100 ms of real time. A clock five
    // times slower than real time stretches the window beyond that, and costs
    // nothing, since the probe ends as soon as the station answers.
    ScopedTimeScale slowed(0.2);
    EXPECT_EQ(probe(dncnCard, 5, &found), 1);
  }
  EXPECT_EQ(found, 1);
  const std::uint64_t start = platform::GetTickCount();
  EXPECT_EQ(probe(dncnCard, 6, &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_GE(platform::GetTickCount() - start, 90u);
  EXPECT_EQ(master.Entry<decltype(::CloseCard)>("CloseCard")(dncnCard), 1);
}

// An open the master refuses leaves no card number in the caller's place.
TEST_F(OnlineTest, ARefusedOpenLeavesNoCardNumber) {
  BoundLibrary master("VRK_DNCN.dll");
  ASSERT_TRUE(master.Loaded());
  ASSERT_EQ(master.Entry<decltype(::LoadDriver)>("LoadDriver")(), 1);
  std::int32_t dncnCard = 3;
  EXPECT_EQ(master.Entry<decltype(::OpenCard)>("OpenCard")(&dncnCard, Interface().InterfaceType, nullptr), 0);
  EXPECT_EQ(dncnCard, -1);
}

// The adapter vanishes: node queries fail with "device not connected" from
// then on, which is how the program's node polling learns of it.
TEST_F(OnlineTest, NodeQueriesFailOnceTheAdapterVanished) {
  AddSlave(Slave(5));
  GoOnlineAndBrowse();
  ASSERT_TRUE(WaitForNode(5));
  adapter.Stop();
  std::int32_t online = 0;
  EXPECT_TRUE(Eventually([&] { return DNET(NodeOnline)(card, 5, &online) == 0; }));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorDeviceNotConnected);
  EXPECT_EQ(DNET(NodeOnline)(card, 6, &online), 0);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorDeviceNotConnected);
}

TEST_F(OnlineTest, VersionsWalkDownTheStack) {
  char name[64] = {};
  std::int32_t major = 0, minor = 0;
  // Level 0 needs no card.
  EXPECT_EQ(DNET(DLL_Name)(7, 0, name), 1);
  EXPECT_STREQ(name, "VRK_DNET");
  EXPECT_EQ(DNET(DLL_Version)(7, 0, &major, &minor), 1);
  EXPECT_EQ(major * 10 + minor, 13);
  EXPECT_EQ(DNET(DLL_Name)(7, 1, name), 0);

  Open();
  const struct {
    std::int32_t level;
    const char* name;
  } levels[] = {{1, "VRK_DNCN"}, {2, "VRK_CAN"}, {3, "QX240"}};
  for (const auto& level : levels) {
    std::memset(name, 0, sizeof name);
    EXPECT_EQ(DNET(DLL_Name)(card, level.level, name), 1) << level.name;
    EXPECT_STREQ(name, level.name);
  }
  EXPECT_EQ(DNET(DLL_Version)(card, 1, &major, &minor), 1);
  EXPECT_EQ(major * 10 + minor, 17);
  EXPECT_EQ(DNET(DLL_Name)(card, 4, name), 0);
}

TEST_F(OnlineTest, KeepsTheInterfaceRecordAndRefusesBackEndsThatAreNotThere) {
  InterfaceConfiguration cfg = Interface();
  cfg.Reserved2 = 0x5A5A;
  std::strcpy(cfg.AccessPoint, "bench");
  ASSERT_NE(DNET(OpenInterface)(&card, &cfg), 0);
  InterfaceConfiguration copy{};
  ASSERT_EQ(DNET(GetInterfaceConfiguration)(card, &copy), 1);
  EXPECT_EQ(std::memcmp(&copy, &cfg, sizeof cfg), 0);

  for (std::int32_t type : {DNET_INTERFACE_QX241, DNET_INTERFACE_SST_DNSCAN}) {
    InterfaceConfiguration other = Interface();
    other.InterfaceType = type;
    std::int32_t otherCard = 5;
    EXPECT_EQ(DNET(OpenInterface)(&otherCard, &other), 0) << std::hex << type;
    EXPECT_EQ(otherCard, -1);
    EXPECT_EQ(DNET(HardwareConfigurationWindow)(&other), 0);
  }
  // Without a record there is nothing to open, nor a card number.
  std::int32_t noCard = 5;
  EXPECT_EQ(DNET(OpenInterface)(&noCard, nullptr), 0);
  EXPECT_EQ(noCard, -1);
  noCard = 5;
  EXPECT_EQ(DNET(OpenCard)(&noCard, cfg.InterfaceType, nullptr), 0);
  EXPECT_EQ(noCard, -1);
  EXPECT_EQ(DNET(LoadDriver)(), 1);
  EXPECT_EQ(DNET(UnloadDriver)(), 1);
  // Configuration calls reach the configuration library.
  char name[64] = {};
  EXPECT_EQ(DNET(GetInterfaceName)(DNET_INTERFACE_SST_DNSCAN, name), 1);
  EXPECT_STREQ(name, "SST DNSCAN");
  EXPECT_EQ(DNET(SetPollActive)(card + 1, 1), 0);
}

// A back-end library whose LoadDriver refuses is not used: the binding's
// result is LoadDriver's, and the front-end's calls that need the binding fail.
TEST_F(OnlineTest, ABackEndWhoseLoadDriverRefusesIsNotUsed) {
  benchtest::ScopedEnv libraries("FLASHWRIGHT_LIBRARY_PATH",
                                 platform::ProgramDirectory() + "/test-libraries/qx241-refusing");
  InterfaceConfiguration qx241 = Interface();
  qx241.InterfaceType = DNET_INTERFACE_QX241;
  std::int32_t qx241Card = 5;
  ASSERT_EQ(DNET(OpenInterface)(&qx241Card, &qx241), 0);
  EXPECT_EQ(qx241Card, -1);
  EXPECT_EQ(DNET(HardwareConfigurationWindow)(&qx241), 0) << "no window for a back-end that refused";
}

// Two closes of one card on two threads: the second fails at once. Were it
// to go on after the first, it would close the back-end card, and free the
// slot, that an open made in the meantime. Once bound, the QX241 library
// stays bound for the process: so this runs in a fresh copy of this program.
TEST_F(OnlineTest, ASecondCloseOfACardLeavesAloneACardOpenedMeanwhile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto closes = [this] {
    const benchtest::ScopedEnv libraries("FLASHWRIGHT_LIBRARY_PATH",
                                         platform::ProgramDirectory() + "/test-libraries/qx241-gated");
    InterfaceConfiguration qx241 = Interface();
    qx241.InterfaceType = DNET_INTERFACE_QX241;
    std::int32_t first = -1;
    if (DNET(OpenInterface)(&first, &qx241) != 1) return 1;
    BoundLibrary gate("QX241.dll");
    auto waitForCloses = gate.Entry<int(int, int)>("Gate_WaitForCloses");
    gate.Entry<void()>("Gate_Hold")();
    auto closing = std::async(std::launch::async, [&] { return DNET(CloseCard)(first); });
    if (waitForCloses(1, 10'000) != 1) return 2;
    auto again = std::async(std::launch::async, [&] { return DNET(CloseCard)(first); });
    // The second close comes back, or waits at the gate too.
    while (again.wait_for(10ms) != std::future_status::ready && waitForCloses(2, 10) < 2) {
    }
    gate.Entry<void()>("Gate_AdmitOne")();
    if (closing.get() != 1) return 3;
    std::int32_t second = -1;
    if (DNET(OpenInterface)(&second, &qx241) != 1) return 4;
    gate.Entry<void()>("Gate_Open")();
    const int againResult = again.get();
    InterfaceConfiguration stillOpen{};
    if (gate.Entry<int(std::int32_t)>("Gate_CardOpen")(0) != 1) return 5;
    if (DNET(GetInterfaceConfiguration)(second, &stillOpen) != 1) return 6;
    if (againResult != 0) return 7;
    return DNET(CloseCard)(second) == 1 ? 0 : 8;
  };
  EXPECT_EXIT(std::exit(closes()), testing::ExitedWithCode(0), "")
      << "5: the second close closed the back-end card of the card opened meanwhile, 6: it freed that "
         "card's slot, 7: it succeeded";
}

// A card that went off its bus (the CAN layer then reports its interface
// lost) and that the caller puts back on the bus is no longer taken as lost.
// Runs in a fresh copy of this program: the CAN2A binding lasts for the process.
TEST_F(OnlineTest, ACardPutBackOnItsBusIsNoLongerTakenAsLost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto recovers = [this] {
    const std::string scripted = platform::ProgramDirectory() + "/test-libraries/sst-scripted";
    const benchtest::ScopedEnv libraries("FLASHWRIGHT_LIBRARY_PATH", scripted);
    BoundLibrary script((scripted + "/ssc2a32.so").c_str());
    auto setBusStatus = script.Entry<void(std::uint32_t)>("Script_SetBusStatus");
    InterfaceConfiguration sst = benchtest::SstCan2aCard();
    std::int32_t sstCard = -1;
    if (setBusStatus == nullptr || DNET(OpenInterface)(&sstCard, &sst) != 1) return 1;
    if (DNET(SetMacID)(sstCard, kMasterMac) != 1 || DNET(SetOnline)(sstCard, 1) != 1) return 2;
    std::int32_t online = 0;
    setBusStatus(kSstBusOff);
    if (!Eventually([&] {
          return DNET(NodeOnline)(sstCard, 5, &online) == 0 &&
                 platform::GetLastError() == platform::kErrorDeviceNotConnected;
        })) {
      return 3;
    }
    setBusStatus(0);
    if (DNET(SetOnline)(sstCard, 0) != 1 || DNET(SetOnline)(sstCard, 1) != 1) return 4;
    if (DNET(NodeOnline)(sstCard, 5, &online) != 1) return 5;
    return DNET(CloseCard)(sstCard) == 1 ? 0 : 6;
  };
  EXPECT_EXIT(std::exit(recovers()), testing::ExitedWithCode(0), "")
      << "3: the bus off went unsaid, 5: the card back on its bus was still taken as lost";
}

std::size_t ThreadCount() {
  std::size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(tasks);
  }
  return count;
}

TEST_F(OnlineTest, CloseCardWakesAWaitingCallerAndLeavesNoThreadBehind) {
  sim::DeviceNetSlave& slave = AddSlave(Slave(5));
  const std::size_t before = ThreadCount();
  GoOnlineAndBrowse();
  ASSERT_TRUE(WaitForNode(5));
  sim::SlaveFaults faults;
  faults.silent = true;
  slave.SetFaults(faults);

  std::atomic<int> result{-1};
  std::thread caller([&] {
    std::uint16_t value = 0;
    result = DNET(GetAttribute_UINT)(card, 5, 1, 1, 1, &value);
  });
  platform::Sleep(200);
  ASSERT_EQ(DNET(CloseCard)(card), 1);
  card = -1;
  caller.join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Eventually([&] { return ThreadCount() <= before; }, 5'000ms)) << ThreadCount() << " > " << before;
}

}  // namespace
}  // namespace dnettest
