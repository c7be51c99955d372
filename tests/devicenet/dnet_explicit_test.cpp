// The explicit exchange seen on the wire: request bodies of up to 6 bytes in
// one frame, longer ones in acknowledged fragments; error responses and typed
// values as the node's bytes give them.
#include <bit>

#include "devicenet/dncn.h"
#include "devicenet/vrk_dncn.h"
#include "tests/devicenet/dnetbench.h"

namespace dnettest {
namespace {

constexpr std::int32_t kNode = 5;
constexpr std::uint32_t kRequestId = 0x400 + kNode * 8 + 4;  // Group 2, explicit request
constexpr std::uint32_t kResponseId = 0x400 + kNode * 8 + 3;  // Group 2, explicit response
constexpr std::uint8_t kUnknownService = 0x32;

class ExplicitTest : public DnetBench {
 protected:
  void Start(std::size_t explicitSize = 48) {
    sim::DeviceNetSlaveConfig config = Slave(kNode);
    config.serial = std::bit_cast<std::uint32_t>(1.0f);  // 00 00 80 3F on the wire
    config.explicitCapacity = std::max<std::size_t>(explicitSize, 64);
    AddSlave(config);
    DnetScanlistEntry entry = DownloaderEntry();
    entry.ExplicitProducedSize = entry.ExplicitConsumedSize = static_cast<std::uint16_t>(explicitSize);
    entry.ExplicitTimerReload = 0;  // no node status requests between the frames looked at
    GoOnlineAndBrowse(entry);
    ASSERT_TRUE(WaitForNode(kNode));
  }

  // The explicit frames of the exchange, master's and node's, in bus order.
  std::vector<sim::CanFrame> Exchange(std::uint16_t requestLength) {
    std::vector<std::uint8_t> request(requestLength);
    for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<std::uint8_t>(0xA0 + i);
    bus.Log().Clear();
    std::uint8_t reply[64];
    std::uint16_t length = sizeof reply;
    platform::SetLastError(0);
    result = DNET(ExplicitService)(card, kNode, kUnknownService, 1, 1, requestLength, request.data(), &length, reply);
    // From this request on: the master's own start-up requests, and their
    // answers, may still be on their way when the log is cleared.
    std::vector<sim::CanFrame> frames;
    for (const sim::CanFrame& frame : bus.Log().Frames()) {
      const bool ours = frame.id == kRequestId || frame.id == kResponseId;
      if (ours && (!frames.empty() || StartsThisRequest(frame))) frames.push_back(frame);
    }
    return frames;
  }

  // The request's only frame, or its first fragment (count 0), carries the
  // service after the header.
  static bool StartsThisRequest(const sim::CanFrame& frame) {
    if (frame.id != kRequestId) return false;
    const bool fragmented = (frame.data[0] & 0x80) != 0;
    return fragmented ? frame.data[1] == 0 && frame.data[2] == kUnknownService
                      : frame.data[1] == kUnknownService;
  }

  static std::vector<std::uint8_t> Of(const sim::CanFrame& frame) {
    return {frame.data.begin(), frame.data.begin() + frame.dlc};
  }

  int result = -1;
};

TEST_F(ExplicitTest, RequestBodiesOfSevenBytesOrMoreGoInAcknowledgedFragments) {
  Start();
  constexpr std::uint8_t kHeader = kMasterMac, kFragment = 0x80 | kMasterMac;
  using Bytes = std::vector<std::uint8_t>;

  // A body of 6 bytes (class, instance and 4 bytes) goes in one 8-byte frame.
  std::vector<sim::CanFrame> frames = Exchange(4);
  ASSERT_EQ(frames.size(), 2u) << bus.Log().Dump();
  EXPECT_EQ(Of(frames[0]), (Bytes{kHeader, kUnknownService, 1, 1, 0xA0, 0xA1, 0xA2, 0xA3}));
  // The node's error response [0x94, 0x08, 0xFF] is the failure's code.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(platform::GetLastError(), 0x309408FFu);

  // 7 bytes: a first fragment (service and 5 bytes), the node's acknowledgement
  // of count 0, then the last fragment of 2 bytes.
  frames = Exchange(5);
  ASSERT_GE(frames.size(), 3u) << bus.Log().Dump();
  EXPECT_EQ(Of(frames[0]), (Bytes{kFragment, 0x00, kUnknownService, 1, 1, 0xA0, 0xA1, 0xA2}));
  EXPECT_EQ(frames[1].id, kResponseId);
  EXPECT_EQ(frames[1].data[1], 0xC0);
  EXPECT_EQ(Of(frames[2]), (Bytes{kFragment, 0x81, 0xA3, 0xA4}));
  EXPECT_EQ(platform::GetLastError(), 0x309408FFu);

  // 17 bytes: first (5), middle (6, count 1), last (6, count 2).
  frames = Exchange(15);
  std::vector<Bytes> sent;
  for (const sim::CanFrame& frame : frames) {
    if (frame.id == kRequestId) sent.push_back(Of(frame));
  }
  ASSERT_EQ(sent.size(), 3u) << bus.Log().Dump();
  EXPECT_EQ(sent[0], (Bytes{kFragment, 0x00, kUnknownService, 1, 1, 0xA0, 0xA1, 0xA2}));
  EXPECT_EQ(sent[1], (Bytes{kFragment, 0x41, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}));
  EXPECT_EQ(sent[2], (Bytes{kFragment, 0x82, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE}));
  EXPECT_EQ(platform::GetLastError(), 0x309408FFu);
}

TEST_F(ExplicitTest, TypedValuesTakeTheNodesBytesAtExactlyTheirSize) {
  Start();
  float real = 0;
  EXPECT_EQ(DNET(GetAttribute_REAL)(card, kNode, 1, 1, 6, &real), 1) << std::hex << platform::GetLastError();
  EXPECT_EQ(real, 1.0f);
  std::uint16_t word = 0;
  EXPECT_EQ(DNET(GetAttribute_UINT)(card, kNode, 1, 1, 6, &word), 0);  // 4 bytes answered
  double wide = 0;
  EXPECT_EQ(DNET(GetAttribute_DOUBLE)(card, kNode, 1, 1, 6, &wide), 0);
}

// The product name "Flashwright Node" comes as first, middle and last
// fragment; the middle one carried twice is acknowledged twice and kept once.
TEST_F(ExplicitTest, ARepeatedResponseFragmentIsAcknowledgedAgainAndKeptOnce) {
  Start();
  bus.AddFault(sim::Fault::Duplicate(
      [](const sim::CanFrame& frame, sim::PeerId) {
        return frame.id == kResponseId && frame.dlc >= 2 && (frame.data[0] & 0x80) != 0 && frame.data[1] == 0x41;
      },
      std::chrono::milliseconds(0), 1));
  bus.Log().Clear();
  std::uint8_t name[64] = {};
  std::uint16_t length = sizeof name;
  ASSERT_EQ(DNET(GetAttribute)(card, kNode, 1, 1, 7, &length, name), 1) << std::hex << platform::GetLastError();
  EXPECT_EQ(length, 17);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Flashwright Node");
  std::size_t acknowledgements = 0;
  for (const sim::CanFrame& frame : bus.Log().Frames()) {
    if (frame.id == kRequestId && frame.dlc == 3 && frame.data[1] == 0xC1) ++acknowledgements;
  }
  EXPECT_EQ(acknowledgements, 2u) << bus.Log().Dump();
}

// A reset carries up to 254 bytes after class and instance, as any explicit
// request does, when the connection takes them.
TEST_F(ExplicitTest, AResetCarriesAsManyBytesAsAnyExplicitRequest) {
  Start(300);
  BoundLibrary master("VRK_DNCN.dll");
  auto reset = master.Entry<decltype(::Reset)>("Reset");
  ASSERT_NE(reset, nullptr);
  std::uint8_t data[255] = {};
  platform::SetLastError(0);
  EXPECT_EQ(reset(card, kNode, 1, 1, 254, data), 0);
  EXPECT_EQ(platform::GetLastError(), 0x309415FFu) << "the node's answer: too much data";
  platform::SetLastError(0);
  EXPECT_EQ(reset(card, kNode, 1, 1, 255, data), 0);
  EXPECT_EQ(platform::GetLastError(), 0u) << "refused before anything is sent";
}

// Responses to a Get_Attribute_Single taken frame by frame on a card that is
// never started, into a connection that holds 16 bytes of response.
TEST(ExplicitReassembly, TakesOnlyWhatTheFramesCarryAndTheConnectionHolds) {
  using Bytes = std::vector<std::uint8_t>;
  constexpr std::uint8_t kFragment = 0x80 | kNode, kReply = 0x8E;
  const auto frame = [](const Bytes& bytes, std::uint8_t length = 0) {
    CanMessage f{};
    f.Id = kResponseId;
    f.Length = length != 0 ? length : static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), f.Data);
    return f;
  };
  const CanMessage first = frame({kFragment, 0x00, kReply, 1, 2, 3, 4, 5});
  const CanMessage middle = frame({kFragment, 0x41, 6, 7, 8, 9, 10, 11});
  // A damaged Length: no CAN frame carries 10 bytes after header and service.
  const CanMessage overlongReply = frame({kNode, kReply, 1, 2, 3, 4, 5, 6}, 12);
  const CanMessage overlongMiddle = frame({kFragment, 0x41, 6, 7, 8, 9, 10, 11}, 12);
  const struct {
    const char* name;
    std::vector<CanMessage> frames;
    dncn::Exchange state;
    std::uint16_t received;
    bool overflow;
  } cases[] = {
      {"one frame", {frame({kNode, kReply, 1, 2, 3})}, dncn::Exchange::kDone, 3, false},
      {"one frame claiming more than a CAN frame carries", {overlongReply}, dncn::Exchange::kAwaiting, 0, false},
      {"fragments in order", {first, middle, frame({kFragment, 0x82, 12, 13})}, dncn::Exchange::kDone, 13, false},
      {"a middle claiming more than a CAN frame carries", {first, overlongMiddle}, dncn::Exchange::kReceiving, 5,
       false},
      {"more than the connection holds", {first, middle, frame({kFragment, 0x42, 12, 13, 14, 15, 16, 17})},
       dncn::Exchange::kDone, 16, true},
  };
  for (const auto& c : cases) {
    dncn::Card card{0, 0, -1};
    DnetScanlistEntry entry{};
    entry.ExplicitProducedSize = entry.ExplicitConsumedSize = 16;
    ASSERT_TRUE(dncn::AddToScanlist(card, kNode, dncn::kChoiceExplicit, entry));
    card.AssumeOnNetwork();
    dncn::ConnectionPtr connection = card.NodeAt(kNode)->Slot(dncn::kSlotExplicit);
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(connection->input.size(), 16u);
    connection->state = dncn::Exchange::kAwaiting;
    connection->requestService = dncn::kServiceGetSingle;
    for (const CanMessage& f : c.frames) dncn::OnExplicitFrame(card, *connection, f);
    EXPECT_EQ(connection->state, c.state) << c.name;
    EXPECT_EQ(connection->receivedLength, c.received) << c.name;
    EXPECT_EQ(connection->overflow, c.overflow) << c.name;
  }
}

}  // namespace
}  // namespace dnettest
