// Poll, bit-strobe and change-of-state I/O with a slave that has I/O, through
// the whole stack, and what a caller sees when the slave stops answering.
#include "devicenet/dncn.h"
#include "tests/devicenet/dnetbench.h"

namespace dnettest {
namespace {

constexpr std::int32_t kNode = 7;

using Bytes = std::vector<std::uint8_t>;

class IoTest : public DnetBench {
 protected:
  void SetUp() override {
    DnetBench::SetUp();
    sim::DeviceNetSlaveConfig config = Slave(kNode);
    config.io.pollProduced = 4;
    config.io.pollConsumed = 10;  // poll commands go out fragmented
    config.io.strobeProduced = 2;
    config.io.cosProduced = 12;  // change-of-state data comes in fragmented
    slave = &AddSlave(config);
    Open();
    ASSERT_EQ(DNET(SetOnline)(card, 1), 1);
    ASSERT_EQ(DNET(StartScan)(card), 1);
    DnetScanlistEntry entry = DownloaderEntry();
    entry.PollTimerReload = 10;
    entry.PollPacketRate = 1000;
    entry.StrobePacketRate = 1000;
    entry.CosCyclicPacketRate = 100;
    ASSERT_EQ(DNET(AddToScanlist)(card, kNode, 0x17, &entry), 1);
    ASSERT_TRUE(WaitForNode(kNode));
    // The scan allocates only the explicit connection; I/O is the caller's to allocate.
    ASSERT_EQ(DNET(Allocate)(card, kNode, 0x16), 1) << std::hex << platform::GetLastError();
    ASSERT_TRUE(Eventually([&] {
      std::uint16_t produced = 0, consumed = 0;
      DNET(GetConnectionSize)(card, kNode, 4, &produced, &consumed);
      return produced == 12;
    }));
  }

  bool Produced(std::uint16_t slot, const Bytes& expected) {
    Bytes data(expected.size());
    return DNET(GetIOProduceData)(card, kNode, slot, static_cast<std::uint16_t>(data.size()), data.data()) == 1 &&
           data == expected;
  }

  sim::DeviceNetSlave* slave = nullptr;
};

TEST_F(IoTest, PollStrobeAndChangeOfStateCarryDataBothWays) {
  std::uint16_t produced = 0, consumed = 0;
  ASSERT_EQ(DNET(GetConnectionSize)(card, kNode, 2, &produced, &consumed), 1);
  EXPECT_EQ(produced, 4);
  EXPECT_EQ(consumed, 10);

  const Bytes outputs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(DNET(SetIOConsumeData)(card, kNode, 2, 10, outputs.data()), 1);
  Bytes readBack(10);
  ASSERT_EQ(DNET(GetIOConsumeData)(card, kNode, 2, 10, readBack.data()), 1);
  EXPECT_EQ(readBack, outputs);
  EXPECT_TRUE(Eventually([&] { return slave->OutputData() == outputs; }));

  const Bytes inputs = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB};
  slave->SetInputData(inputs);
  EXPECT_TRUE(Eventually([&] { return Produced(2, Bytes(inputs.begin(), inputs.begin() + 4)); }));
  EXPECT_TRUE(Eventually([&] { return Produced(3, Bytes(inputs.begin(), inputs.begin() + 2)); }));
  EXPECT_TRUE(Eventually([&] { return Produced(4, inputs); }));

  // Lengths must match the connection sizes exactly.
  Bytes wrong(5);
  EXPECT_EQ(DNET(GetIOProduceData)(card, kNode, 2, 5, wrong.data()), 0);
  EXPECT_EQ(DNET(SetIOConsumeData)(card, kNode, 2, 4, wrong.data()), 0);
  EXPECT_EQ(DNET(GetIOProduceData)(card, kNode, 5, 4, wrong.data()), 0);
}

// A change-of-state input that lost its last fragment on the way: the next
// input's first fragment begins anew, and that input is taken whole.
TEST_F(IoTest, AFirstFragmentBeginsANewInputAfterOneThatLostItsEnd) {
  // From now on the node produces only when its inputs change.
  ASSERT_EQ(DNET(SetAttribute_UINT)(card, kNode, 5, 4, 9, 0), 1);
  sim::BusPeer path = bus.Attach("node's change-of-state path");
  constexpr std::uint32_t kCosId = 0x340 + kNode;
  const sim::CanFrame frames[] = {
      sim::CanFrame::Standard(kCosId, {0x00, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}),  // its last one lost
      sim::CanFrame::Standard(kCosId, {0x00, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6}),
      sim::CanFrame::Standard(kCosId, {0x81, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB}),
  };
  for (const sim::CanFrame& frame : frames) ASSERT_EQ(path.Send(frame), sim::SendResult::Queued);
  const Bytes whole = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB};
  EXPECT_TRUE(Eventually([&] { return Produced(4, whole); }));
}

TEST_F(IoTest, MissedPollResponsesTimeTheConnectionOutButKeepTheLastData) {
  const Bytes inputs = {9, 8, 7, 6};
  slave->SetInputData(inputs);
  ASSERT_TRUE(Eventually([&] { return Produced(2, inputs); }));

  sim::SlaveFaults faults;
  faults.silent = true;
  slave->SetFaults(faults);
  Bytes data(4);
  ASSERT_TRUE(Eventually([&] {
    return DNET(GetIOProduceData)(card, kNode, 2, 4, data.data()) == 0 && platform::GetLastError() == 0x20000000u;
  }));
  EXPECT_EQ(data, inputs);

  // Answers again: the scan configures the connection anew and data flows.
  slave->SetFaults({});
  const Bytes fresh = {1, 1, 2, 3};
  slave->SetInputData(fresh);
  EXPECT_TRUE(Eventually([&] { return Produced(2, fresh); }));
}

// A poll command the node left unanswered is counted missed at the cycle
// after its reply time-out ran out, and the next poll goes out a cycle later:
// unanswered polls are at least a reply time-out and a poll interval apart.
TEST_F(IoTest, AnUnansweredPollIsRepeatedTheCycleAfterItsMiss) {
  constexpr std::int32_t kPollIntervalMs = 60;
  constexpr std::uint64_t kPollReplyTimeoutMs = 100;
  ASSERT_EQ(DNET(SetPollInterval)(card, kPollIntervalMs), 1);
  const Bytes inputs = {9, 8, 7, 6};
  slave->SetInputData(inputs);
  ASSERT_TRUE(Eventually([&] { return Produced(2, inputs); }));

  const std::uint64_t silentFromUs = platform::NowMicroseconds();
  slave->SetFaults({.silent = true});
  Bytes data(4);
  ASSERT_TRUE(Eventually([&] {
    return DNET(GetIOProduceData)(card, kNode, 2, 4, data.data()) == 0 && platform::GetLastError() == 0x20000000u;
  }));
  ASSERT_EQ(DNET(SetPollInterval)(card, 10), 1);
  std::vector<std::uint64_t> unansweredPollsUs;
  for (const sim::LogEntry& entry : bus.Log().Entries()) {
    const sim::CanFrame& frame = entry.carried.frame;
    const bool pollStart = frame.id == kNode * 8 + 0x405 && frame.dlc > 0 && frame.data[0] == 0x00;
    if (pollStart && entry.carried.timeUs > silentFromUs) unansweredPollsUs.push_back(entry.carried.timeUs);
  }
  ASSERT_GE(unansweredPollsUs.size(), 3u);
  for (std::size_t n = 1; n < 3; ++n) {
    EXPECT_GE(unansweredPollsUs[n] - unansweredPollsUs[n - 1], (kPollReplyTimeoutMs + kPollIntervalMs) * 1000) << n;
  }
}

// A fragmented input of 16 bytes (three fragments) taken frame by frame on a
// card that is never started.
TEST(IoReassembly, TakesAnInputOnlyFromItsOwnFragmentsInOrder) {
  constexpr std::uint32_t kCosId = 0x340 + kNode;
  const auto fragment = [](const Bytes& bytes) {
    CanMessage frame{};
    frame.Id = kCosId;
    frame.Length = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), frame.Data);
    return frame;
  };
  const Bytes first = {0x00, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6};
  const Bytes middle = {0x41, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD};
  const Bytes last = {0x82, 0xCE, 0xCF};
  const Bytes whole = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
                       0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF};
  CanMessage overlong = fragment(middle);
  overlong.Length = 12;  // a damaged frame: no CAN frame carries 11 bytes after its fragment byte
  const struct {
    const char* name;
    std::vector<CanMessage> frames;
    bool taken;
  } cases[] = {
      {"in order", {fragment(first), fragment(middle), fragment(last)}, true},
      {"middle carried twice", {fragment(first), fragment(middle), fragment(middle), fragment(last)}, true},
      {"middle's number repeated with other data",
       {fragment(first), fragment(middle), fragment({0x41, 0, 0, 0, 0, 0, 0, 0}), fragment(last)}, false},
      {"middle lost", {fragment(first), fragment(last)}, false},
      {"middle claiming more than a CAN frame carries", {fragment(first), overlong, fragment(last)}, false},
  };
  for (const auto& c : cases) {
    dncn::Card card{0, 0, -1};
    ASSERT_TRUE(dncn::AddToScanlist(card, kNode, dncn::kChoiceCosCyclic, DnetScanlistEntry{}));
    dncn::ConnectionPtr connection = card.CreateSlot(*card.NodeAt(kNode), kNode, dncn::kSlotCosCyclic);
    connection->producedSize = 16;
    connection->SizeBuffers();
    for (const CanMessage& frame : c.frames) dncn::OnIoFrame(card, dncn::kSlotCosCyclic, frame, 0);
    EXPECT_EQ(connection->receivedCount, c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(connection->input == whole, c.taken) << c.name;
  }
}

TEST(ResponseStatistics, FoldsSamplesIntoMaximumMinimumAndTheAverageOfAHundred) {
  dncn::ResponseStatistics statistics;
  statistics.Fold(4.0f);
  statistics.Fold(2.0f);
  EXPECT_FLOAT_EQ(statistics.maximum, 4.0f);
  EXPECT_FLOAT_EQ(statistics.minimum, 2.0f);
  EXPECT_FLOAT_EQ(statistics.average, 0.06f);
  for (int i = 0; i < 100; ++i) statistics.Fold(1.0f);
  EXPECT_FLOAT_EQ(statistics.average, 1.0f);  // the older samples fell out

  statistics.Reset();
  EXPECT_FLOAT_EQ(statistics.minimum, 1000.0f);
  EXPECT_FLOAT_EQ(statistics.maximum, 0.0f);
  statistics.Fold(250.0f);
  EXPECT_FLOAT_EQ(statistics.minimum, 250.0f);
  EXPECT_FLOAT_EQ(statistics.average, 2.5f);
}

}  // namespace
}  // namespace dnettest
