// The simulated CANopen slave seen from a bare bus peer playing the master:
// NMT and boot-up, guarding, heartbeat, emergencies, the SDO server and PDOs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/canopen/canopenprobe.h"
#include "sim/canopen/canopenslave.h"
#include "sim/canopen/canopenslavepeerkind.h"
#include "tests/platform/scoped_time_scale.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using SdoFrame = CanopenProbe::SdoFrame;

// The node id from which every frame id here is derived by the CANopen predefined connection set:
// 0x700+5 = 0x705 for boot-up, guarding and heartbeat, 0x580+5 = 0x585 for SDO answers, 0x80+5 =
// 0x85 for emergencies, 0x185/0x285 for TPDOs and 0x205/0x305 for RPDOs.
constexpr std::uint8_t kNode = 5;
// Boot-up, guarding answers and heartbeats all use this id, so a test tells them apart only by
// order and by the data byte.
constexpr std::uint32_t kGuardId = 0x705;
constexpr std::uint32_t kSdoAnswerId = 0x585;
// Process time: generous, as a loaded machine stalls threads for a while.
constexpr auto kPatience = std::chrono::milliseconds(std::chrono::minutes(10));

// Lays out an 8-byte SDO frame as command, index low byte, index high byte, sub-index and four
// data bytes; Request(0x40, 0x1018, 4) gives {0x40, 0x18, 0x10, 4, 0, 0, 0, 0}.
SdoFrame Request(std::uint8_t command, std::uint16_t index, std::uint8_t subIndex,
                 std::array<std::uint8_t, 4> data = {}) {
  return {command, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), subIndex,
          data[0], data[1], data[2], data[3]};
}

// An abort is command 0x80 with the code little-endian in bytes 4 to 7, so 0x06020000 ends in
// {0x00, 0x00, 0x02, 0x06}.
SdoFrame AbortFrame(std::uint16_t index, std::uint8_t subIndex, std::uint32_t code) {
  return Request(0x80, index, subIndex,
                 {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
                  static_cast<std::uint8_t>(code >> 16), static_cast<std::uint8_t>(code >> 24)});
}

bool AnyWithId(const std::vector<BusFrame>& frames, std::uint32_t id) {
  return std::ranges::any_of(frames, [id](const BusFrame& frame) { return frame.frame.id == id; });
}

// Each test gets a fresh bus, probe and slave; members are destroyed in reverse order, so the
// slave goes before the probe and bus it uses, and the time scale outlives all three.
class SlaveTest : public ::testing::Test {
 protected:
  // Starts the slave and waits for its boot-up.
  CanopenSlave& Start(CanopenSlaveConfig config = {}) {
    // Forced, so that every id the tests compute from kNode matches the node whatever config a
    // test passes.
    config.node = kNode;
    slave_ = std::make_unique<CanopenSlave>(bus_, std::move(config));
    // The first frame on 0x705 after construction is the boot-up; it is kept so tests can measure
    // times against its queueing moment.
    bootUp_ = probe_.Expect(kGuardId, kPatience);
    // Throwing rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; gtest reports the exception as a failure.
    if (!bootUp_) throw std::runtime_error("no boot-up");
    return *slave_;
  }

  // The node's next guarding answer.
  std::uint8_t Guard(std::uint8_t dlc = 0) {
    // The DLC is passed through so tests can check the node answers requests of any length.
    probe_.RequestGuard(kNode, dlc);
    const std::optional<BusFrame> answer = probe_.Expect(kGuardId, kPatience);
    // A guarding answer is one byte: bit 7 is the toggle, bits 0 to 6 the NMT state, so 0x7F is
    // pre-operational with toggle 0 and 0xFF the same with toggle 1.
    if (!answer || answer->frame.dlc != 1) throw std::runtime_error("no guarding answer");
    return answer->frame.data[0];
  }

  // A missing answer throws for the same reason as in Start.
  SdoFrame Sdo(const SdoFrame& request) {
    const std::optional<SdoFrame> answer = probe_.Sdo(kNode, request);
    if (!answer) throw std::runtime_error("no SDO answer");
    return *answer;
  }

  // Frames the node sent before answering a guarding request sent now.
  std::vector<BusFrame> FramesBeforeNextGuardAnswer() {
    // The guarding round trip is used as a barrier: the tests rely on the node reacting to earlier
    // frames before it answers this request, so TakeAll then holds whatever those frames provoked.
    Guard();
    return probe_.TakeAll();
  }

  // Declared first so the faster clock is in force while the bus and slave are built and until
  // they are gone.
  ScopedTimeScale fast_{50};
  CanBus bus_;
  CanopenProbe probe_{bus_};
  std::unique_ptr<CanopenSlave> slave_;
  std::optional<BusFrame> bootUp_;
};

TEST_F(SlaveTest, BootsIntoPreOperationalAndAnswersGuardingWithAlternatingToggle) {
  const std::uint64_t startUs = platform::NowMicroseconds();
  CanopenSlave& slave = Start();
  EXPECT_EQ(bootUp_->frame, CanFrame::Standard(kGuardId, {0x00}));
  // Both values come from the platform clock in microseconds; the node must wait at least 200,000
  // us before its boot-up.
  EXPECT_GE(bootUp_->queuedUs - startUs, 200'000u) << "boot-up before the boot delay";
  EXPECT_EQ(slave.State(), NmtState::PreOperational);
  // The master asks with DLC 0; other lengths are answered all the same.
  EXPECT_EQ(Guard(0), 0x7F);
  // The toggle starts at 0 and flips with each answer, whatever DLC the request had.
  EXPECT_EQ(Guard(1), 0xFF);
  EXPECT_EQ(Guard(8), 0x7F);
  EXPECT_EQ(Guard(0), 0xFF);
}

TEST_F(SlaveTest, NmtCommandsApplyToTheNodeOrToAll) {
  CanopenSlave& slave = Start();
  struct Step {
    std::uint8_t command;
    std::uint8_t target;
    NmtState expected;
  };
  // Target 0 addresses all nodes; a command for node 6 or an unknown command must leave the state
  // as it was.
  const Step steps[] = {
      {0x01, 0, NmtState::Operational},        // start, all nodes
      {0x02, 6, NmtState::Operational},        // another node's stop
      {0x02, kNode, NmtState::Stopped},        // stop
      {0x80, 0, NmtState::PreOperational},     // enter pre-operational
      {0x01, kNode, NmtState::Operational},    // start this node
      {0x42, kNode, NmtState::Operational},    // no such command
      {0x80, kNode, NmtState::PreOperational},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << int{step.command} << " to " << int{step.target});
    probe_.Nmt(step.command, step.target);
    // Masking drops the toggle; the comparison requires the NmtState values to equal the CANopen
    // state codes (0x05, 0x04, 0x7F).
    EXPECT_EQ(Guard() & 0x7F, static_cast<int>(step.expected));
    EXPECT_EQ(slave.State(), step.expected);
  }
}

TEST_F(SlaveTest, SdoIsServedInPreOperationalAndOperationalButNotStopped) {
  Start();
  // 0x40 initiates an upload; 0x43 is an expedited answer with four bytes indicated.
  EXPECT_EQ(Sdo(Request(0x40, 0x1000, 0))[0], 0x43);
  probe_.Nmt(0x01, kNode);
  EXPECT_EQ(Sdo(Request(0x40, 0x1000, 0))[0], 0x43);
  probe_.Nmt(0x02, kNode);
  // Sent without waiting, since a stopped node gives no answer; the guarding barrier then shows
  // that no frame on 0x585 came.
  probe_.SendSdo(kNode, Request(0x40, 0x1000, 0));
  EXPECT_FALSE(AnyWithId(FramesBeforeNextGuardAnswer(), kSdoAnswerId));
}

TEST_F(SlaveTest, ResetCommunicationSendsBootUpAndRestoresHeartbeatAndToggle) {
  CanopenSlave& slave = Start();
  probe_.Nmt(0x01, kNode);
  // {0x10, 0x27} is 0x2710 = 10,000 ms, long enough that no heartbeat, which shares 0x705, comes
  // before the frames awaited below.
  ASSERT_EQ(probe_.DownloadObject(kNode, 0x1017, 0, std::vector<std::uint8_t>{0x10, 0x27}), 0u);  // 10 s
  EXPECT_EQ(slave.HeartbeatTime(), 10'000);
  EXPECT_EQ(Guard(), 0x05);  // the next answer would carry the toggle

  // Reset communication to all nodes: the node sends a new boot-up, drops 0x1017 back to its
  // configured 0 and restarts the toggle at 0.
  probe_.Nmt(0x82, 0);
  const std::optional<BusFrame> bootUp = probe_.Expect(kGuardId, kPatience);
  ASSERT_TRUE(bootUp);
  EXPECT_EQ(bootUp->frame, CanFrame::Standard(kGuardId, {0x00}));
  EXPECT_EQ(slave.HeartbeatTime(), 0);
  EXPECT_EQ(Guard(), 0x7F);
}

TEST_F(SlaveTest, HeartbeatProducerFollowsObject1017) {
  // The beats' times are checked: a tenth of the usual pace keeps a loaded
  // machine's delays small against the period.
  const ScopedTimeScale steady(5);
  CanopenSlaveConfig config;
  // A 100 ms producer time from the configuration, active right from boot-up; beats in
  // pre-operational carry 0x7F.
  config.heartbeatMs = 100;
  Start(config);
  std::vector<BusFrame> beats;
  for (int beat = 0; beat < 4; ++beat) {
    const std::optional<BusFrame> frame = probe_.Expect(kGuardId, kPatience);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->frame, CanFrame::Standard(kGuardId, {0x7F}));
    beats.push_back(*frame);
  }
  // Beat i is due i periods after the boot-up; the slack of half a period
  // covers the moment between the node's clock reading and the bus taking
  // the boot-up.
  for (std::size_t i = 0; i < beats.size(); ++i) {
    // Beat 0 must come at least 100,000 - 50,000 = 50,000 us after the boot-up, beat 3 at least
    // 350,000 us; (i + 1) * 100,000 is never below 50,000, so the unsigned subtraction cannot
    // wrap.
    EXPECT_GE(beats[i].queuedUs - bootUp_->queuedUs, (i + 1) * 100'000 - 50'000) << "heartbeat " << i << " early";
  }

  // Beats already queued before the start still say 0x7F; the loop skips them until the first
  // operational beat, 0x05.
  probe_.Nmt(0x01, kNode);
  std::optional<BusFrame> beat;
  do {
    beat = probe_.Expect(kGuardId, kPatience);
    ASSERT_TRUE(beat);
  } while (beat->frame.data[0] != 0x05);

  ASSERT_EQ(probe_.DownloadObject(kNode, 0x1017, 0, std::vector<std::uint8_t>{0, 0}), 0u);
  // Drops beats queued before the write took effect, so only frames sent during the sleep are
  // judged.
  probe_.TakeAll();
  platform::Sleep(500);
  // The SDO answer comes on 0x585, so this upload adds nothing on 0x705 to what TakeAll collects.
  EXPECT_EQ(probe_.UploadObject(kNode, 0x1017, 0).data, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_FALSE(AnyWithId(probe_.TakeAll(), kGuardId)) << "heartbeats after 0x1017 = 0";
}

TEST_F(SlaveTest, EmergencyCarriesCodeRegisterAndVendorBytes) {
  CanopenSlave& slave = Start();
  ASSERT_TRUE(slave.SendEmergency(0x8130, 0x11, {1, 2, 3, 4, 5}));
  // The emergency id is 0x80 + 5; the frame holds the error code little-endian (0x8130 becomes
  // 0x30, 0x81), the error register 0x11 and the five vendor bytes.
  const std::optional<BusFrame> emergency = probe_.Expect(0x85, kPatience);
  ASSERT_TRUE(emergency);
  EXPECT_EQ(emergency->frame, CanFrame::Standard(0x85, {0x30, 0x81, 0x11, 1, 2, 3, 4, 5}));
  // The error register sent is also what object 0x1001 reads.
  EXPECT_EQ(probe_.UploadObject(kNode, 0x1001, 0).data, std::vector<std::uint8_t>{0x11});

  probe_.Nmt(0x02, kNode);
  // SendEmergency is a direct call, so the guarding round trip first makes sure the node has
  // handled the stop.
  Guard();
  // A stopped node refuses the emergency, reports false and puts nothing on the bus.
  EXPECT_FALSE(slave.SendEmergency(0x1000, 0x01));
  EXPECT_FALSE(AnyWithId(FramesBeforeNextGuardAnswer(), 0x85));
}

TEST_F(SlaveTest, ExpeditedUploadsAlwaysIndicateTheirSize) {
  CanopenSlaveConfig config;
  config.deviceType = 0x00020191;
  config.productCode = 0x00001FE2;
  config.heartbeatMs = 0x1234;
  Start(config);
  struct Case {
    std::uint16_t index;
    std::uint8_t subIndex;
    SdoFrame answer;
  };
  // Expedited answers encode the byte count as 4 - n in bits 2 and 3: 0x43 is four bytes, 0x4B
  // two, 0x4F one; values are little-endian, so 0x00020191 reads {0x91, 0x01, 0x02, 0x00}.
  const Case cases[] = {
      {0x1000, 0, {0x43, 0x00, 0x10, 0, 0x91, 0x01, 0x02, 0x00}},
      {0x1001, 0, {0x4F, 0x01, 0x10, 0, 0x00, 0, 0, 0}},
      {0x1017, 0, {0x4B, 0x17, 0x10, 0, 0x34, 0x12, 0, 0}},
      {0x1018, 0, {0x4F, 0x18, 0x10, 0, 0x04, 0, 0, 0}},
      {0x1018, 2, {0x43, 0x18, 0x10, 2, 0xE2, 0x1F, 0, 0}},
      {0x360D, 0, {0x4F, 0x0D, 0x36, 0, 0x04, 0, 0, 0}},
      {0x360E, 0, {0x43, 0x0E, 0x36, 0, 0xFF, 0xFF, 0, 0}},  // sector 0 until another is selected
      {0x3611, 0, {0x4F, 0x11, 0x36, 0, 0x10, 0, 0, 0}},
      {0x6000, 0, {0x4F, 0x00, 0x60, 0, 0x08, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.index << " sub " << int{c.subIndex});
    EXPECT_EQ(Sdo(Request(0x40, c.index, c.subIndex)), c.answer);
  }
}

TEST_F(SlaveTest, RefusedRequestsAbortWithTheirCode) {
  Start();
  struct Case {
    const char* what;
    SdoFrame request;
    std::uint32_t abort;
  };
  // Command 0x2F writes one byte, 0x2B two, 0x23 four, 0x21 starts a segmented download with the
  // size in the data bytes, 0x60 and 0x00 are upload and download segments.
  const Case cases[] = {
      {"unknown object", Request(0x40, 0x2000, 0), 0x06020000},
      {"unused firmware object", Request(0x40, 0x360C, 0), 0x06020000},
      {"sub-index past the identity", Request(0x40, 0x1018, 5), 0x06090011},
      {"firmware object sub-index", Request(0x40, 0x3605, 1), 0x06090011},
      {"read of the password", Request(0x40, 0x360F, 0), 0x06010001},
      {"read of the command channel", Request(0x40, 0x3600, 0), 0x06010001},
      {"write of the device type", Request(0x23, 0x1000, 0, {1, 2, 3, 4}), 0x06010002},
      {"write of the sector count", Request(0x2F, 0x360D, 0, {1}), 0x06010002},
      {"4 bytes into a U16", Request(0x23, 0x1017, 0, {1, 2, 3, 4}), 0x06070012},
      {"1 byte into a U16", Request(0x2F, 0x1017, 0, {1}), 0x06070013},
      {"1 byte into a U32", Request(0x2F, 0x360F, 0, {1}), 0x06070013},
      {"segmented 6 bytes into a U16", Request(0x21, 0x1017, 0, {6}), 0x06070012},
      {"no such sector", Request(0x2F, 0x3604, 0, {4}), 0x06090030},
      {"no such boot sector", Request(0x2F, 0x360B, 0, {9}), 0x06090030},
      {"wrong password", Request(0x23, 0x360F, 0, {1, 0, 0, 0}), 0x08000020},
      {"flash write outside the boot loader", Request(0x21, 0x3600, 0, {38}), 0x08000022},
      {"block upload", Request(0xA0, 0x1000, 0), 0x05040001},
      {"upload segment without a transfer", Request(0x60, 0, 0), 0x05040001},
      {"download segment without a transfer", Request(0x00, 0, 0), 0x05040001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SdoFrame& request = c.request;
    // The top three bits are the command specifier: 0x60 and 0x70 both give 0x60, 0x00 gives 0x00,
    // while 0xA0 stays 0xA0 and counts as an initiate.
    const bool segment = (request[0] & 0xE0) == 0x60 || (request[0] & 0xE0) == 0x00;
    // Segment requests carry no index, so their abort names index 0 and sub-index 0; any other
    // request's abort echoes its own, as in AbortFrame(0x2000, 0, 0x06020000).
    EXPECT_EQ(Sdo(request), AbortFrame(segment ? 0 : static_cast<std::uint16_t>(request[1] | (request[2] << 8)),
                                       segment ? 0 : request[3], c.abort));
  }
}

TEST_F(SlaveTest, SegmentedUploadsToggleAndEndWithTheLastBytes) {
  CanopenSlaveConfig config;
  config.deviceName = "Flashwright CANopen Node";  // 24 bytes: 7 + 7 + 7 + 3
  config.hardwareVersion = "";
  config.softwareVersion = std::string(255, 'v');
  Start(config);

  // 0x41 answers a segmented upload with the size, 24, in bytes 4 to 7.
  EXPECT_EQ(Sdo(Request(0x40, 0x1008, 0)), (SdoFrame{0x41, 0x08, 0x10, 0, 24, 0, 0, 0}));
  // Requests alternate 0x60 (toggle 0) and 0x70 (toggle 1); the answer 0x00 repeats toggle 0 and
  // carries seven bytes with more to come.
  EXPECT_EQ(Sdo(Request(0x60, 0, 0)), (SdoFrame{0x00, 'F', 'l', 'a', 's', 'h', 'w', 'r'}));
  EXPECT_EQ(Sdo(Request(0x70, 0, 0)), (SdoFrame{0x10, 'i', 'g', 'h', 't', ' ', 'C', 'A'}));
  EXPECT_EQ(Sdo(Request(0x60, 0, 0)), (SdoFrame{0x00, 'N', 'o', 'p', 'e', 'n', ' ', 'N'}));
  // 0x19 is toggle 1 (0x10), n = 4 unused bytes (4 << 1 = 0x08) and the last-segment bit 0x01,
  // leaving the 3 bytes "ode".
  EXPECT_EQ(Sdo(Request(0x70, 0, 0)), (SdoFrame{0x19, 'o', 'd', 'e', 0, 0, 0, 0}));

  // An empty string: size 0, then one last segment without data.
  EXPECT_EQ(Sdo(Request(0x40, 0x1009, 0)), (SdoFrame{0x41, 0x09, 0x10, 0, 0, 0, 0, 0}));
  // 0x0F is toggle 0, n = 7 unused bytes (0x0E) and the last-segment bit.
  EXPECT_EQ(Sdo(Request(0x60, 0, 0)), (SdoFrame{0x0F, 0, 0, 0, 0, 0, 0, 0}));

  // UploadObject runs the whole transfer; 255 bytes take 36 full segments of 7 and a last one of
  // 3.
  const CanopenProbe::Upload longest = probe_.UploadObject(kNode, 0x100A, 0);
  EXPECT_EQ(longest.abort, 0u);
  EXPECT_EQ(std::string(longest.data.begin(), longest.data.end()), config.softwareVersion);
}

TEST_F(SlaveTest, UploadSegmentWithTheWrongToggleAborts) {
  Start();
  ASSERT_EQ(Sdo(Request(0x40, 0x1008, 0))[0], 0x41);
  // The first segment request must carry toggle 0; 0x70 aborts with the running transfer's index,
  // 0x1008.
  EXPECT_EQ(Sdo(Request(0x70, 0, 0)), AbortFrame(0x1008, 0, 0x05030000));
  // The transfer is over: a further segment request has nothing to continue.
  EXPECT_EQ(Sdo(Request(0x60, 0, 0)), AbortFrame(0, 0, 0x05040001));
}

TEST_F(SlaveTest, NewInitiateDropsAnUnfinishedTransfer) {
  Start();
  ASSERT_EQ(Sdo(Request(0x40, 0x1008, 0))[0], 0x41);
  ASSERT_EQ(Sdo(Request(0x60, 0, 0))[0], 0x00);
  // The master gave up without an abort and starts afresh.
  EXPECT_EQ(Sdo(Request(0x40, 0x1018, 4))[0], 0x43);
  // 0x70 would have been the right toggle for the dropped transfer, but the expedited upload left
  // no transfer to continue.
  EXPECT_EQ(Sdo(Request(0x70, 0, 0)), AbortFrame(0, 0, 0x05040001));
}

TEST_F(SlaveTest, ExpeditedDownloadsWithAndWithoutSize) {
  CanopenSlave& slave = Start();
  // {0xE8, 0x03} is 1000 ms; the answer 0x60 echoes the index and sub-index.
  EXPECT_EQ(Sdo(Request(0x2B, 0x1017, 0, {0xE8, 0x03})), (SdoFrame{0x60, 0x17, 0x10, 0, 0, 0, 0, 0}));
  EXPECT_EQ(slave.HeartbeatTime(), 1000);
  // Size not indicated: the object takes the bytes it needs.
  EXPECT_EQ(Sdo(Request(0x22, 0x1017, 0, {0x34, 0x12, 0xAA, 0xBB}))[0], 0x60);
  EXPECT_EQ(slave.HeartbeatTime(), 0x1234);
}

TEST_F(SlaveTest, TpdosAnswerRemoteFramesAndRpdosSetOutputsWhileOperational) {
  CanopenSlave& slave = Start();
  slave.SetProcessValue(0x6000, 1, 0xAA);
  slave.SetProcessValue(0x6000, 2, 0x55);
  slave.SetProcessValue(0x6401, 1, 0x1234);
  slave.SetProcessValue(0x6401, 2, 0xBEEF);

  // A remote request for TPDO 1 and an RPDO 1 frame, both to be ignored before the start.
  probe_.Send(CanFrame::Remote(0x185, 0));
  probe_.Send(CanFrame::Standard(0x205, {9, 9}));
  std::vector<BusFrame> early = FramesBeforeNextGuardAnswer();
  EXPECT_FALSE(AnyWithId(early, 0x185)) << "a TPDO in pre-operational";
  EXPECT_EQ(slave.ProcessValue(0x6200, 1), 0u) << "an RPDO in pre-operational";

  probe_.Nmt(0x01, kNode);
  probe_.Send(CanFrame::Remote(0x185, 0));
  probe_.Send(CanFrame::Remote(0x285, 8));
  // TPDO 1 carries 0x6000 sub-indices 1 and 2 as a byte each, and TPDO 2 0x6401 sub-indices 1 and
  // 2 as 16-bit little-endian values; the remote request's DLC, 0 or 8, makes no difference.
  EXPECT_EQ(probe_.Expect(0x185, kPatience)->frame, CanFrame::Standard(0x185, {0xAA, 0x55}));
  EXPECT_EQ(probe_.Expect(0x285, kPatience)->frame, CanFrame::Standard(0x285, {0x34, 0x12, 0xEF, 0xBE}));

  probe_.Send(CanFrame::Standard(0x205, {1, 2, 3}));      // longer than mapped: taken
  probe_.Send(CanFrame::Standard(0x305, {0x78, 0x56}));   // shorter than 4 mapped bytes: ignored
  // The SDO round trip comes after both RPDOs, so they are handled before the values are read; the
  // third byte of the RPDO 1 frame is not used.
  EXPECT_EQ(probe_.UploadObject(kNode, 0x6200, 2).data, std::vector<std::uint8_t>{2});
  EXPECT_EQ(slave.ProcessValue(0x6200, 1), 1u);
  EXPECT_EQ(slave.ProcessValue(0x6411, 1), 0u);
}

TEST_F(SlaveTest, PdoMappingIsCheckedAndChangesTheFrames) {
  CanopenSlave& slave = Start();
  slave.SetProcessValue(0x6401, 1, 0x1122);
  slave.SetProcessValue(0x6401, 2, 0x3344);
  slave.SetProcessValue(0x6000, 3, 0x55);
  const auto write32 = [&](std::uint16_t index, std::uint8_t subIndex, std::uint32_t value) {
    const std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                          static_cast<std::uint8_t>(value >> 16),
                                          static_cast<std::uint8_t>(value >> 24)};
    return probe_.DownloadObject(kNode, index, subIndex, bytes);
  };
  const auto write8 = [&](std::uint16_t index, std::uint8_t subIndex, std::uint8_t value) {
    return probe_.DownloadObject(kNode, index, subIndex, std::vector<std::uint8_t>{value});
  };

  // A mapping entry is index << 16 | sub-index << 8 | bit length, so 0x64010110 maps 0x6401
  // sub-index 1 with 16 bits; the count is set to 0 before the entries and to 3 afterwards.
  EXPECT_EQ(write8(0x1A00, 0, 0), 0u);
  EXPECT_EQ(write32(0x1A00, 1, 0x64010110), 0u);
  EXPECT_EQ(write32(0x1A00, 2, 0x64010210), 0u);
  EXPECT_EQ(write32(0x1A00, 3, 0x60000308), 0u);
  EXPECT_EQ(write8(0x1A00, 0, 3), 0u);
  EXPECT_EQ(probe_.UploadObject(kNode, 0x1A00, 2).data, (std::vector<std::uint8_t>{0x10, 0x02, 0x01, 0x64}));

  struct Refusal {
    const char* what;
    std::uint32_t result;
    std::uint32_t abort;
  };
  // The writes run as the array is built, in order, before the node is started; 0x60000110 asks 16
  // bits of an 8-bit input.
  const Refusal refusals[] = {
      {"identity object in a TPDO", write32(0x1A00, 4, 0x10000020), 0x06040041},
      {"input in an RPDO", write32(0x1600, 1, 0x60000108), 0x06040041},
      {"length not the object's", write32(0x1A00, 4, 0x60000110), 0x06040041},
      {"more than 64 entries", write8(0x1A00, 0, 65), 0x06090030},
      {"more than 8 bytes", (write32(0x1A00, 4, 0x64010310), write32(0x1A00, 5, 0x64010410), write8(0x1A00, 0, 5)),
       0x06040042},
      {"entry count of a communication parameter", write8(0x1800, 0, 2), 0x06010002},
      {"communication sub-index 6", write8(0x1800, 6, 0), 0x06090011},
      {"mapping sub-index 65", write32(0x1A00, 65, 0), 0x06090011},
  };
  for (const Refusal& refusal : refusals) EXPECT_EQ(refusal.result, refusal.abort) << refusal.what;

  probe_.Nmt(0x01, kNode);
  probe_.Send(CanFrame::Remote(0x185, 0));
  // 0x1122, 0x3344 and 0x55 give the five bytes of the three entries, which shows that none of the
  // refused writes changed the mapping.
  EXPECT_EQ(probe_.Expect(0x185, kPatience)->frame, CanFrame::Standard(0x185, {0x22, 0x11, 0x44, 0x33, 0x55}));

  // Bit 31 of the COB-ID switches the PDO off.
  EXPECT_EQ(write32(0x1800, 1, 0x80000185), 0u);
  probe_.Send(CanFrame::Remote(0x185, 0));
  EXPECT_FALSE(AnyWithId(FramesBeforeNextGuardAnswer(), 0x185));
}

TEST(CanopenSlavePeerKind, BuildsTheConfigurationAndStartsTheNode) {
  ScopedTimeScale fast(50);
  const PeerKind kind = CanopenSlavePeerKind();
  std::map<std::string, std::string> values;
  // Starts from every option's default so only the values under test differ.
  for (const PeerOption& option : kind.options) {
    if (option.defaultValue) values[option.name] = *option.defaultValue;
  }
  values["node"] = "9";
  values["mode"] = "bootloader";
  values["width"] = "8";
  values["password"] = "0xCAFE";
  const CanopenSlaveConfig config = CanopenSlaveConfigFrom(PeerSettings(kind.name, values));
  EXPECT_EQ(config.node, 9);
  EXPECT_EQ(config.mode, FlashMode::BootLoader);
  EXPECT_EQ(config.checksumWidth, 8u);
  EXPECT_EQ(config.password, 0xCAFEu);

  for (const auto& [name, bad] : std::vector<std::pair<std::string, std::string>>{
           {"node", "0"}, {"node", "128"}, {"mode", "fast"}, {"width", "12"}, {"product", "0"}}) {
    std::map<std::string, std::string> wrong = values;
    wrong[name] = bad;
    EXPECT_THROW(CanopenSlaveConfigFrom(PeerSettings(kind.name, wrong)), std::invalid_argument) << name << "=" << bad;
  }

  CanBus bus;
  CanopenProbe probe(bus);
  const std::unique_ptr<BenchPeer> peer = kind.create(bus, PeerSettings(kind.name, values));
  // A boot-up on 0x700 + 9 shows that the created peer took node 9 from the settings.
  EXPECT_EQ(probe.Expect(0x709, kPatience)->frame, CanFrame::Standard(0x709, {0x00}));
  EXPECT_NE(peer->ConnectionInfo().at(0).find("node 9"), std::string::npos);
}

}  // namespace
}  // namespace sim
