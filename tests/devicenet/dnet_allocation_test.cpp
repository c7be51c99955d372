// How the master allocates a node's explicit connection, seen on the wire: the
// retry pause after a failed attempt, the UCMM connections it opens and closes,
// and the way from each answer to a UCMM open.
#include <algorithm>

#include "devicenet/vrk_dncn.h"
#include "tests/devicenet/dnetbench.h"

namespace dnettest {
namespace {

constexpr std::int32_t kNode = 9;
constexpr std::uint32_t kUcmmRequestId = 0x780 + kMasterMac;
constexpr std::uint32_t kGroup2OnlyRequestId = 0x400 + kNode * 8 + 6;
constexpr std::uint32_t kPredefinedRequestId = 0x400 + kNode * 8 + 4;
constexpr std::uint8_t kOpen = 0x4B, kClose = 0x4C;
constexpr std::uint32_t kRetryPauseMs = 2000;
// How much a frame's way to the bus may shift a gap between two of them.
constexpr std::uint64_t kSlackUs = 150'000;

class AllocationTest : public DnetBench {
 protected:
  void Start(const sim::SlaveFaults& faults = {}) {
    sim::DeviceNetSlaveConfig config = Slave(kNode);
    config.ucmmCapable = true;
    slave = &AddSlave(config);
    Open();
    ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
    ASSERT_EQ(DNET(StartScan)(card), 1);
    slave->SetFaults(faults);
  }

  void AddNode() {
    const DnetScanlistEntry entry = DownloaderEntry();
    ASSERT_EQ(DNET(AddToScanlist)(card, kNode, 1, &entry), 1);
  }

  // Bus times (µs) of the master's UCMM requests of that service to the node.
  std::vector<std::uint64_t> UcmmRequests(std::uint8_t service) {
    std::vector<std::uint64_t> times;
    for (const sim::LogEntry& entry : bus.Log().Entries()) {
      const sim::CanFrame& frame = entry.carried.frame;
      if (frame.id == kUcmmRequestId && frame.dlc >= 2 && (frame.data[0] & 0x3F) == kNode &&
          frame.data[1] == service) {
        times.push_back(entry.carried.timeUs);
      }
    }
    return times;
  }

  std::size_t FramesOn(std::uint32_t id) {
    const std::vector<sim::CanFrame> frames = bus.Log().Frames();
    return static_cast<std::size_t>(std::ranges::count_if(frames, [id](const sim::CanFrame& f) { return f.id == id; }));
  }

  // Opens at most one per retry pause, each after the previous connection was closed.
  void ExpectPausedOpensOverSixSeconds() {
    platform::Sleep(6000);
    const std::vector<std::uint64_t> opens = UcmmRequests(kOpen);
    ASSERT_FALSE(opens.empty()) << bus.Log().Dump();
    EXPECT_LE(opens.size(), 4u);
    for (std::size_t i = 1; i < opens.size(); ++i) {
      EXPECT_GE(opens[i] - opens[i - 1] + kSlackUs, kRetryPauseMs * 1000u) << "open " << i;
    }
  }

  sim::DeviceNetSlave* slave = nullptr;
};

sim::SlaveFaults RefusingConfiguration() {
  sim::SlaveFaults faults;
  faults.refuseExplicitConfiguration = true;
  return faults;
}

TEST_F(AllocationTest, ANodeRefusingItsConfigurationIsTriedAgainAfterThePauseAndItsConnectionClosed) {
  Start(RefusingConfiguration());
  bus.Log().Clear();
  const std::uint64_t added = platform::NowMicroseconds();
  AddNode();
  ExpectPausedOpensOverSixSeconds();
  const std::vector<std::uint64_t> opens = UcmmRequests(kOpen);
  ASSERT_FALSE(opens.empty());
  EXPECT_GE(opens.front() - added + kSlackUs, kRetryPauseMs * 1000u) << "the first allocation starts with the pause";
  EXPECT_GE(UcmmRequests(kClose).size() + 1, opens.size()) << "every connection opened is closed before the next";
  EXPECT_LE(slave->UcmmConnections(), 1u);
  EXPECT_FALSE(NodeIsOnline(kNode));
}

TEST_F(AllocationTest, ALostNodeIsOpenedAgainOnlyAfterThePause) {
  Start();
  AddNode();
  ASSERT_TRUE(WaitForNode(kNode));
  sim::SlaveFaults silent;
  silent.silent = true;
  slave->SetFaults(silent);
  ASSERT_TRUE(WaitForNode(kNode, false));
  bus.Log().Clear();
  slave->SetFaults(RefusingConfiguration());
  ExpectPausedOpensOverSixSeconds();
  EXPECT_GE(UcmmRequests(kClose).size() + 1, UcmmRequests(kOpen).size());
}

// A refused UCMM open never leads to the Group 2 Only port: "object state
// conflict" counts as a connection the node already holds for the master,
// any other refusal ends in the retry pause.
class RefusedOpenTest : public AllocationTest, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(RefusedOpenTest, IsTriedAgainAfterThePauseNotThroughTheGroup2OnlyPort) {
  sim::SlaveFaults faults;
  faults.ucmmOpenRefusal = GetParam();
  Start(faults);
  bus.Log().Clear();
  AddNode();
  ExpectPausedOpensOverSixSeconds();
  EXPECT_EQ(FramesOn(kGroup2OnlyRequestId), 0u);
  EXPECT_EQ(slave->AllocatedChoice(), 0);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedOpenTest, ::testing::Values(std::uint8_t{0x0C}, std::uint8_t{0x08}));

TEST_F(AllocationTest, AfterASecondOpenThePredefinedSetIsAllocatedOverItAndTheConnectionClosed) {
  sim::SlaveFaults faults;
  faults.dropFrames = 1;  // the answer to the first open
  Start(faults);
  bus.Log().Clear();
  AddNode();
  ASSERT_TRUE(WaitForNode(kNode));
  EXPECT_EQ(UcmmRequests(kOpen).size(), 2u);
  EXPECT_EQ(UcmmRequests(kClose).size(), 1u);
  EXPECT_EQ(slave->UcmmConnections(), 0u);
  EXPECT_EQ(slave->AllocatedChoice() & 1, 1);
  EXPECT_EQ(slave->AllocatorMac(), kMasterMac);
  EXPECT_GT(FramesOn(kPredefinedRequestId), 0u) << "the node is served on the predefined explicit connection";
  EXPECT_EQ(FramesOn(kGroup2OnlyRequestId), 0u);
}

// A node without UCMM answers neither open of a caller's Allocate: the set is
// then allocated through its Group 2 Only port, on its own identifiers.
TEST_F(AllocationTest, ABlockingAllocateOfANodeWithoutUcmmGoesThroughTheGroup2OnlyPort) {
  constexpr std::int32_t kMac = 40;
  AddSlave(Slave(kMac));
  Open();
  ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
  bus.Log().Clear();
  ASSERT_EQ(DNET(Allocate)(card, kMac, 1), 1) << std::hex << platform::GetLastError();
  std::vector<sim::CanFrame> requests, answers;
  for (const sim::CanFrame& frame : bus.Log().Frames()) {
    if (frame.id == 0x546) requests.push_back(frame);
    if (frame.id == 0x543) answers.push_back(frame);
  }
  ASSERT_EQ(requests.size(), 1u) << bus.Log().Dump();
  const std::vector<std::uint8_t> request(requests[0].data.begin(), requests[0].data.begin() + requests[0].dlc);
  EXPECT_EQ(request, (std::vector<std::uint8_t>{kMac, kOpen, 3, 1, 1, kMasterMac}));
  EXPECT_EQ(answers.size(), 1u);
  std::uint16_t produced = 0, consumed = 0;
  ASSERT_EQ(DNET(GetConnectionSize)(card, kMac, 1, &produced, &consumed), 1);
  EXPECT_EQ(std::pair(produced, consumed), std::pair(std::uint16_t{32}, std::uint16_t{32}));
  EXPECT_EQ(DNET(GetConnectionSize)(card, kMac, 6, &produced, &consumed), 0);
  EXPECT_EQ(std::pair(produced, consumed), std::pair(std::uint16_t{0}, std::uint16_t{0}));
}

// A caller closes a UCMM connection the node holds for this master by its
// instance, also one the master keeps no record of (here opened from the
// master's MAC ID by another station standing in for an earlier run).
TEST_F(AllocationTest, ACallerClosesAUcmmConnectionTheMasterKeepsNoRecordOf) {
  Start();
  ASSERT_EQ(DNET(Allocate)(card, kNode, 1), 1) << std::hex << platform::GetLastError();
  ASSERT_EQ(slave->UcmmConnections(), 0u);
  bus.Log().Clear();
  sim::BusPeer earlierRun = bus.Attach("earlier run");
  ASSERT_EQ(earlierRun.Send(sim::CanFrame::Standard(kUcmmRequestId, {kNode, kOpen, 0x00, 0x30})),
            sim::SendResult::Queued);
  ASSERT_TRUE(Eventually([&] { return slave->UcmmConnections() == 1u; }));
  // The node counts the connection before its answer reaches the bus.
  std::uint16_t instance = 0;
  const auto answered = [&] {
    for (const sim::CanFrame& frame : bus.Log().Frames()) {
      if (frame.id == 0x740u + kNode && frame.dlc == 6 && frame.data[1] == (kOpen | 0x80)) {
        instance = static_cast<std::uint16_t>(frame.data[4] | (frame.data[5] << 8));
      }
    }
    return instance != 0;
  };
  ASSERT_TRUE(Eventually(answered)) << bus.Log().Dump();

  BoundLibrary master("VRK_DNCN.dll");
  auto close = master.Entry<decltype(::UCMM_CloseConnection)>("UCMM_CloseConnection");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close(card, kNode, instance), 1) << std::hex << platform::GetLastError();
  EXPECT_EQ(slave->UcmmConnections(), 0u);
  EXPECT_EQ(close(card, kNode, instance), 0) << "nothing left to close";
}

}  // namespace
}  // namespace dnettest
