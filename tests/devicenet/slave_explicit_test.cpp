// Explicit messaging with a simulated DeviceNet slave: allocation through the
// Group 2 Only port, the Identity and Connection objects, acknowledged
// fragmentation both ways, error responses and the explicit watchdog.
#include <gtest/gtest.h>

#include "tests/devicenet/slave_rawmaster.h"

namespace sim::testing {
namespace {

// The slave's MAC ID, used both to build the slave and to aim RawMaster and Group2Id at it.
constexpr std::uint8_t kMac = 5;
// A second allocator MAC, distinct from kMasterMac, used to show how the port treats a master that
// does not own it.
constexpr std::uint8_t kOtherMaster = 9;

class SlaveExplicitTest : public SlaveTest {
 protected:
  // Tests that need their own identity, strictness or product name pass a config; the others take
  // QuickSlave(kMac). A failed ASSERT here ends only this helper, not the calling test.
  void Start(DeviceNetSlaveConfig config = QuickSlave(kMac)) {
    slave_.emplace(bus_, std::move(config));
    ASSERT_TRUE(slave_->WaitForState(DeviceNetSlave::State::Online, kPatience));
  }

  // bus_ is declared before master_ and slave_, so it is built first and destroyed last; both of
  // them are attached to it.
  CanBus bus_;
  RawMaster master_{bus_, kMac};
  // Optional so each test can choose the config before constructing the slave; being last, it is
  // destroyed before the master and the bus.
  std::optional<DeviceNetSlave> slave_;
};

TEST_F(SlaveExplicitTest, AllocationRulesOfTheGroup2OnlyPort) {
  Start();
  struct Case {
    const char* what;
    std::uint8_t service;
    Bytes body;
    Bytes reply;
    std::uint8_t allocated;
    std::uint8_t owner;
  };
  // The rows share one slave and run in order, so each starts from the state the row before left:
  // the owner's repeat succeeds, another master is refused while kMasterMac holds the port, and
  // only after release all (owner read back as 0xFF) can kOtherMaster take it. Success replies set
  // bit 7 of the service, 0x4B becoming 0xCB and 0x4C becoming 0xCC; errors are 0x94, a status,
  // then an extra byte.
  const Case cases[] = {
      {"explicit", 0x4B, {0x03, 0x01, 0x01, kMasterMac}, {0xCB, 0x00}, 0x01, kMasterMac},
      {"repeat by the owner", 0x4B, {0x03, 0x01, 0x01, kMasterMac}, {0xCB, 0x00}, 0x01, kMasterMac},
      {"another master", 0x4B, {0x03, 0x01, 0x02, kOtherMaster}, {0x94, 0x0C, 0x01}, 0x01, kMasterMac},
      {"poll added", 0x4B, {0x03, 0x01, 0x02, kMasterMac}, {0xCB, 0x00}, 0x03, kMasterMac},
      {"reserved bit 3", 0x4B, {0x03, 0x01, 0x08, kMasterMac}, {0x94, 0x09, 0xFF}, 0x03, kMasterMac},
      {"reserved bit 6", 0x4B, {0x03, 0x01, 0x40, kMasterMac}, {0x94, 0x09, 0xFF}, 0x03, kMasterMac},
      {"COS and cyclic", 0x4B, {0x03, 0x01, 0x30, kMasterMac}, {0x94, 0x09, 0xFF}, 0x03, kMasterMac},
      {"allocator MAC 64", 0x4B, {0x03, 0x01, 0x04, 64}, {0x94, 0x09, 0xFF}, 0x03, kMasterMac},
      {"short allocate", 0x4B, {0x03, 0x01, 0x04}, {0x94, 0x13, 0xFF}, 0x03, kMasterMac},
      {"Get is not served here", 0x0E, {0x03, 0x01, 0x05}, {0x94, 0x08, 0xFF}, 0x03, kMasterMac},
      {"Allocate of another class", 0x4B, {0x01, 0x01, 0x01, kMasterMac}, {0x94, 0x08, 0xFF}, 0x03, kMasterMac},
      {"release of unallocated bits", 0x4C, {0x03, 0x01, 0x04}, {0xCC}, 0x03, kMasterMac},
      {"release poll", 0x4C, {0x03, 0x01, 0x02}, {0xCC}, 0x01, kMasterMac},
      {"release all", 0x4C, {0x03, 0x01, 0x01}, {0xCC}, 0x00, 0xFF},
      {"now free for another", 0x4B, {0x03, 0x01, 0x01, kOtherMaster}, {0xCB, 0x00}, 0x01, kOtherMaster},
  };
  // Each row checks the reply and then the allocation choice and owner it left behind, so a wrong
  // state shows under that row's name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(master_.Unconnected(c.service, c.body), c.reply);
    EXPECT_EQ(slave_->AllocatedChoice(), c.allocated);
    EXPECT_EQ(slave_->AllocatorMac(), c.owner);
  }
  // The allocation information the scan reads.
  master_.Unconnected(0x4C, {0x03, 0x01, 0x01});
  // After the release, Allocate(0x03) asks for explicit and poll for kMasterMac; attribute 5 then
  // reads back as the choice byte followed by the allocator's MAC.
  master_.Allocate(0x03);
  EXPECT_EQ(master_.Get(0x03, 0x01, 0x05), (Bytes{0x8E, 0x03, kMasterMac}));
}

TEST_F(SlaveExplicitTest, TheExplicitConnectionAnswersOnlyWhileAllocated) {
  Start();
  // A Get sent on the slave's Group 2 message 4 before any allocation gets no error reply at all,
  // so the master must see 500 ms of silence.
  master_.Send(Group2Id(kMac, 4), {kMasterMac, 0x0E, 0x01, 0x01, 0x01});
  EXPECT_TRUE(master_.Quiet(500ms));
  master_.Allocate();
  // After Allocate the same Get is answered: 0x8E is the Get service 0x0E with bit 7 set, then the
  // vendor as QuickSlave(kMac) leaves it.
  EXPECT_EQ(master_.Get(0x01, 0x01, 0x01), (Bytes{0x8E, 0xD2, 0x04}));
  // Allocate is served on the connection too.
  EXPECT_EQ(master_.Connected(0x4B, {0x03, 0x01, 0x01, kMasterMac}), (Bytes{0xCB, 0x00}));
}

TEST_F(SlaveExplicitTest, IdentityAttributes) {
  DeviceNetSlaveConfig config = QuickSlave(kMac);
  config.vendor = 0x1234;
  config.deviceType = 0x002B;
  config.revisionMajor = 2;
  config.revisionMinor = 15;
  config.status = 0x0031;
  Start(config);
  master_.Allocate();
  // Values are little-endian, so vendor 0x1234 reads 0x34, 0x12; the revision is two single bytes,
  // major then minor. Attributes 3, 6 and 7 are not set above and keep QuickSlave's values; 7 is a
  // string with a leading length byte.
  const std::pair<std::uint8_t, Bytes> cases[] = {
      {1, {0x34, 0x12}},
      {2, {0x2B, 0x00}},
      {3, {0xE2, 0x1F}},
      {4, {2, 15}},
      {5, {0x31, 0x00}},
      {6, {0x44, 0x33, 0x22, 0x11}},
      {7, {4, 'P', 'u', 'm', 'p'}},
  };
  for (const auto& [attribute, value] : cases) {
    SCOPED_TRACE(static_cast<int>(attribute));
    // Every expected reply is 0x8E followed by the attribute's bytes.
    Bytes expected{0x8E};
    expected.insert(expected.end(), value.begin(), value.end());
    EXPECT_EQ(master_.Get(0x01, 0x01, attribute), expected);
  }
}

TEST_F(SlaveExplicitTest, ErrorResponses) {
  Start();
  master_.Allocate();
  struct Case {
    const char* what;
    std::uint8_t service;
    Bytes body;
    Bytes reply;
  };
  // Every row goes over the allocated explicit connection and expects an error reply. Size rules
  // show here: Get wants exactly class, instance and attribute, one byte fewer gives 0x13 and one
  // more 0x15, and the packet-rate Set takes exactly two value bytes. Instance 2 of class 5 is
  // absent because Allocate took only the explicit connection.
  const Case cases[] = {
      {"unknown class", 0x0E, {0x64, 0x01, 0x01}, {0x94, 0x16, 0xFF}},
      {"unknown instance", 0x0E, {0x01, 0x02, 0x01}, {0x94, 0x16, 0xFF}},
      {"unknown service", 0x33, {0x01, 0x01}, {0x94, 0x08, 0xFF}},
      {"no class and instance", 0x0E, {0x01}, {0x94, 0x13, 0xFF}},
      {"no attribute", 0x0E, {0x01, 0x01}, {0x94, 0x13, 0xFF}},
      {"Get with extra data", 0x0E, {0x01, 0x01, 0x01, 0x00}, {0x94, 0x15, 0xFF}},
      {"identity attribute 8", 0x0E, {0x01, 0x01, 0x08}, {0x94, 0x14, 0xFF}},
      {"identity is read-only", 0x10, {0x01, 0x01, 0x01, 0x00, 0x00}, {0x94, 0x0E, 0xFF}},
      {"Reset with a bad type", 0x05, {0x01, 0x01, 0x07}, {0x94, 0x09, 0xFF}},
      {"unallocated connection", 0x0E, {0x05, 0x02, 0x07}, {0x94, 0x16, 0xFF}},
      {"connection size read-only", 0x10, {0x05, 0x01, 0x07, 0x20, 0x00}, {0x94, 0x0E, 0xFF}},
      {"short packet rate", 0x10, {0x05, 0x01, 0x09, 0x20}, {0x94, 0x13, 0xFF}},
      {"long packet rate", 0x10, {0x05, 0x01, 0x09, 0x20, 0x00, 0x00}, {0x94, 0x15, 0xFF}},
      {"DeviceNet attribute 3", 0x0E, {0x03, 0x01, 0x03}, {0x94, 0x14, 0xFF}},
      {"allocation is read-only", 0x10, {0x03, 0x01, 0x05, 0x00}, {0x94, 0x0E, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(master_.Connected(c.service, c.body), c.reply);
  }
}

TEST_F(SlaveExplicitTest, ConnectionObjectOfTheExplicitConnection) {
  Start();
  master_.Allocate();
  EXPECT_EQ(master_.Get(0x05, 0x01, 0x01), (Bytes{0x8E, 0x03}));
  // Attributes 7 and 8 are 16-bit little-endian values, reading 48 and 64 here.
  EXPECT_EQ(master_.Get(0x05, 0x01, 0x07), (Bytes{0x8E, 48, 0}));
  EXPECT_EQ(master_.Get(0x05, 0x01, 0x08), (Bytes{0x8E, 64, 0}));
  // Attribute 9 defaults to 0x09C4 = 2500, low byte first; the Set of 0x03E8 = 1000 is answered by
  // a bare 0x90 and the next Get returns the new value.
  EXPECT_EQ(master_.Get(0x05, 0x01, 0x09), (Bytes{0x8E, 0xC4, 0x09}));
  EXPECT_EQ(master_.Set(0x05, 0x01, 0x09, {0xE8, 0x03}), (Bytes{0x90}));
  EXPECT_EQ(master_.Get(0x05, 0x01, 0x09), (Bytes{0x8E, 0xE8, 0x03}));
}

TEST_F(SlaveExplicitTest, LongResponsesTravelInAcknowledgedFragments) {
  DeviceNetSlaveConfig config = QuickSlave(kMac);
  config.productName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 characters: 33 bytes of data
  Start(config);
  master_.Allocate();
  // The request fits one frame, but the reply of 34 bytes (0x8E, the length 32, then 32
  // characters) does not, so it comes back in fragments on message 3.
  master_.Send(Group2Id(kMac, 4), {kMasterMac, 0x0E, 0x01, 0x01, 0x07});
  // First fragment: always 8 bytes, reply service then five data bytes.
  EXPECT_EQ(master_.Expect(Group2Id(kMac, 3)), (Bytes{0x80 | kMasterMac, 0x00, 0x8E, 32, 'A', 'B', 'C', 'D'}));
  // Nothing more until the master acknowledges.
  EXPECT_TRUE(master_.Quiet(300ms));
  // An acknowledgement carries the header byte, type 0xC0 plus the count it acknowledges (0 here)
  // and status 0x00; only then does the middle fragment of type 0x40 and count 1 follow.
  master_.Send(Group2Id(kMac, 4), {0x80 | kMasterMac, 0xC0, 0x00});
  EXPECT_EQ(master_.Expect(Group2Id(kMac, 3)), (Bytes{0x80 | kMasterMac, 0x41, 'E', 'F', 'G', 'H', 'I', 'J'}));
  // An acknowledgement of an older fragment does not advance the transfer.
  master_.Send(Group2Id(kMac, 4), {0x80 | kMasterMac, 0xC0, 0x00});
  EXPECT_TRUE(master_.Quiet(300ms));
  // The rest: middle fragments of 6 and a last one of 4, each after its ack.
  std::string name = "ABCDEFGHIJ";
  // Trace for this name: 34 bytes less 6 in the first fragment and 6 in count 1 leave 22, sent as
  // counts 2, 3 and 4 of 6 bytes each (KLMNOP, QRSTUV, WXYZ01) and a last fragment, count 5, of 4
  // bytes (2345). Each ack names the count just received.
  for (std::uint8_t count = 1;; ++count) {
    master_.Send(Group2Id(kMac, 4), {0x80 | kMasterMac, static_cast<std::uint8_t>(0xC0 | count), 0x00});
    const Bytes fragment = master_.Expect(Group2Id(kMac, 3));
    ASSERT_GE(fragment.size(), 3u);
    // The low six bits hold the count, one above the count just acknowledged.
    EXPECT_EQ(fragment[1] & 0x3F, count + 1);
    name.append(fragment.begin() + 2, fragment.end());
    // Type 0x80 marks the last fragment; it is acknowledged too, and after that ack the transfer
    // is over.
    if ((fragment[1] & 0xC0) == 0x80) {
      EXPECT_EQ(fragment.size(), 6u);
      master_.Send(Group2Id(kMac, 4), {0x80 | kMasterMac, static_cast<std::uint8_t>(0xC0 | (count + 1)), 0x00});
      break;
    }
    EXPECT_EQ(fragment[1] & 0xC0, 0x40);
    EXPECT_EQ(fragment.size(), 8u);
  }
  // The collected characters must equal the configured name, proving no fragment was lost or
  // duplicated.
  EXPECT_EQ(name, config.productName);
  EXPECT_TRUE(master_.Quiet(300ms));
}

TEST_F(SlaveExplicitTest, AnUnacknowledgedResponseFragmentIsRepeatedOnceThenAbandoned) {
  DeviceNetSlaveConfig config = QuickSlave(kMac);
  config.productName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  Start(config);
  master_.Allocate();
  master_.Send(Group2Id(kMac, 4), {kMasterMac, 0x0E, 0x01, 0x01, 0x07});
  // Left unacknowledged, the first fragment comes a second time, byte for byte, and then 1.5 s of
  // silence shows the transfer was dropped.
  const Bytes first = master_.Expect(Group2Id(kMac, 3));
  EXPECT_EQ(master_.Expect(Group2Id(kMac, 3)), first);
  EXPECT_TRUE(master_.Quiet(1500ms));
  master_.Send(Group2Id(kMac, 4), {0x80 | kMasterMac, 0xC0, 0x00});  // too late
  EXPECT_TRUE(master_.Quiet(300ms));
  // The connection outlives the abandoned transfer: a fresh Get is still answered normally.
  EXPECT_EQ(master_.Get(0x01, 0x01, 0x01), (Bytes{0x8E, 0xD2, 0x04}));
}

TEST_F(SlaveExplicitTest, FragmentedRequestsRepeatsOutOfSequenceAndOversize) {
  Start();
  master_.Allocate();
  const std::uint32_t tx = Group2Id(kMac, 4);
  const std::uint32_t rx = Group2Id(kMac, 3);
  // Header byte of every fragment in both directions: bit 7 set plus the master's MAC.
  const std::uint8_t h = 0x80 | kMasterMac;
  // Set of the connection's packet rate with padding into a 9-byte body is
  // refused as too much data, which proves the body was assembled exactly
  // once even though the middle fragment came twice and one came out of order.
  master_.Send(tx, {h, 0x00, 0x10, 0x05, 0x01, 0x09, 0x10, 0x27});
  // Each accepted request fragment is acknowledged with type 0xC0, its own count and status 0x00.
  EXPECT_EQ(master_.Expect(rx), (Bytes{h, 0xC0, 0x00}));
  master_.Send(tx, {h, 0x41, 0x00, 0x00});
  EXPECT_EQ(master_.Expect(rx), (Bytes{h, 0xC1, 0x00}));
  master_.Send(tx, {h, 0x41, 0xEE, 0xEE});  // repeated: acknowledged, not appended
  EXPECT_EQ(master_.Expect(rx), (Bytes{h, 0xC1, 0x00}));
  master_.Send(tx, {h, 0x83, 0xEE});  // count skips one: discarded
  EXPECT_TRUE(master_.Quiet(300ms));
  master_.Send(tx, {h, 0x82, 0x00});
  EXPECT_EQ(master_.Expect(rx), (Bytes{h, 0xC2, 0x00}));
  // The reply to the assembled request itself then comes through ReceiveResponse.
  EXPECT_EQ(master_.ReceiveResponse(tx, rx, kMasterMac), (Bytes{0x94, 0x15, 0xFF}));

  // 65 body bytes exceed the capacity of 64: refused with status 1, no answer.
  Bytes body{0xC7, 0x01, 0x03};
  // The message is service 0x10 followed by 65 body bytes that start with class 0xC7, instance 1
  // and attribute 3.
  body.resize(65, 0x00);
  Bytes message{0x10};
  message.insert(message.end(), body.begin(), body.end());
  EXPECT_FALSE(master_.SendFragments(tx, rx, kMasterMac, message));
  EXPECT_TRUE(master_.Quiet(300ms));
}

TEST_F(SlaveExplicitTest, WatchdogReleasesAnIdleExplicitConnection) {
  Start();
  master_.Allocate();
  // The default expected packet rate is 2500 ms: requests every 5 s keep it.
  for (int i = 0; i < 3; ++i) {
    // Each gap of 5 s is twice the 2500 ms rate; a first reply byte of 0x8E shows the connection
    // still answers.
    EXPECT_TRUE(master_.Quiet(5000ms));
    EXPECT_EQ(master_.Get(0x01, 0x01, 0x05).at(0), 0x8E);
  }
  // 10.5 s of silence with no request should release the allocation.
  EXPECT_TRUE(master_.Quiet(10'500ms));
  // The slave's thread may wake late on a loaded machine: give it time.
  for (int i = 0; i < 50 && slave_->AllocatedChoice() != 0; ++i) master_.Quiet(200ms);
  EXPECT_EQ(slave_->AllocatedChoice(), 0);
  // A rate of 0 turns the watchdog off.
  master_.Allocate();
  // Setting attribute 9 to 0 is accepted; then 20 s of silence leaves the explicit allocation in
  // place.
  EXPECT_EQ(master_.Set(0x05, 0x01, 0x09, {0x00, 0x00}), (Bytes{0x90}));
  EXPECT_TRUE(master_.Quiet(20'000ms));
  EXPECT_EQ(slave_->AllocatedChoice(), 0x01);
}

TEST_F(SlaveExplicitTest, StrictSlaveRefusesRepeatAllocationAndClassReset) {
  DeviceNetSlaveConfig config = QuickSlave(kMac);
  config.strict = true;
  Start(config);
  master_.Allocate();
  // The same repeat by the owner that a default slave accepts in the allocation table is refused
  // with 0x0B.
  EXPECT_EQ(master_.Unconnected(0x4B, {0x03, 0x01, 0x01, kMasterMac}), (Bytes{0x94, 0x0B, 0xFF}));
  // Reset addressed to class 5, instance 0 gets 0x08, the status the unknown-service rows get.
  EXPECT_EQ(master_.Connected(0x05, {0x05, 0x00}), (Bytes{0x94, 0x08, 0xFF}));
}

}  // namespace
}  // namespace sim::testing
