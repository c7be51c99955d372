// The serial and DF1 links of the QX240 driver when reading their port fails
// in ways other than the device vanishing, through the real qx240.so against
// the bench's adapter and 1770-KFD module on pseudo-terminals.
#include <gtest/gtest.h>

#include <errno.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "drivers/canmessage.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"
#include "platform/sync.h"
#include "records/interfaceconfiguration.h"
#include "sim/canbus.h"
#include "sim/qx240/qx240adapter.h"
#include "tests/drivers/adapterapi.h"
#include "tests/drivers/portfault/failingreads.h"
#include "tests/support/eventually.h"
#include "tests/support/kfdbench.h"

namespace {

using drivers::CanMessage;
using drivertest::AdapterApi;

AdapterApi& Api() {
  static AdapterApi api("qx240.dll");
  return api;
}

class SerialLinkFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Api().Loaded()) << "qx240.so not found next to the test";
    ASSERT_TRUE(adapter_.Start());
    adapter_.AttachToBus(bus_);
    peer_ = std::make_unique<sim::BusPeer>(bus_.Attach("node"));
    setenv("FLASHWRIGHT_COM1", adapter_.SlavePath().c_str(), 1);
    InterfaceSettings settings{};
    settings.ComPort = 1;
    settings.ComBaud = 57600;
    ASSERT_EQ(Api().OpenCard(&handle_, CAN_INTERFACE_QX240, &settings), 1);
    ASSERT_EQ(Api().CAN_SetOnline(handle_, 1), 1);
    std::int32_t online = 0;
    ASSERT_EQ(Api().CAN_GetOnline(handle_, &online), 1);  // everything before it is parsed
  }

  void TearDown() override {
    porttest::ClearFailingReads();
    if (handle_ > 0) Api().CloseCard(handle_);
  }

  // Polls CAN_Receive until it yields a frame or fails with `stopCode`.
  bool ReceiveUntil(CanMessage* frame, std::uint32_t stopCode) {
    return benchtest::Eventually([&] {
      return Api().CAN_Receive(handle_, frame) == 1 || platform::GetLastError() == stopCode;
    });
  }

  sim::CanBus bus_;
  sim::Qx240Adapter adapter_{{}};
  std::unique_ptr<sim::BusPeer> peer_;
  std::int32_t handle_ = 0;
};

// A read that fails after it took part of a frame keeps those bytes: the
// frame is whole once the rest comes.
TEST_F(SerialLinkFaultTest, AReadThatFailsPartWayLosesNoFrame) {
  porttest::FailReadPartWay(adapter_.SlavePath(), EPROTO, 5);
  peer_->Send(sim::CanFrame::Standard(0x456, {1, 2}));
  CanMessage in{};
  ASSERT_TRUE(ReceiveUntil(&in, platform::kErrorDeviceNotConnected));
  EXPECT_EQ(in.Id, 0x456u);
  EXPECT_EQ(in.Length, 2);
}

// A port whose reads keep failing with an error of its own (not the device
// vanishing) sends nothing more: the receiver learns that the interface is
// lost instead of waiting for frames that never come.
class PortReadsKeepFailing : public SerialLinkFaultTest, public ::testing::WithParamInterface<int> {};

TEST_P(PortReadsKeepFailing, TheInterfaceIsReportedLost) {
  // A receiver that waits for the event learns it as well as one that polls.
  const platform::Handle received = platform::CreateEvent(true, false, nullptr);
  ASSERT_EQ(Api().CAN_RegisterReceiveEvent(handle_, received, 1), 1);
  porttest::FailReadsOf(adapter_.SlavePath(), GetParam(), -1);
  peer_->Send(sim::CanFrame::Standard(0x456, {1, 2}));  // gives the port something to read
  EXPECT_EQ(platform::WaitForSingleObject(received, 60000), platform::kWaitObject0);
  CanMessage in{};
  ASSERT_TRUE(ReceiveUntil(&in, platform::kErrorDeviceNotConnected))
      << "the failed port went unsaid: " << std::hex << platform::GetLastError();
  EXPECT_EQ(Api().CAN_Receive(handle_, &in), 0);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorDeviceNotConnected);
  Api().CAN_RegisterReceiveEvent(handle_, platform::kNullHandle, 0);
  platform::CloseHandle(received);
}

INSTANTIATE_TEST_SUITE_P(Errors, PortReadsKeepFailing, ::testing::Values(EPROTO, ENOMEM, EINVAL));

// One failed read of a port that works again loses nothing: reception goes on.
TEST_F(SerialLinkFaultTest, AReadThatFailsOnceLosesNoFrame) {
  porttest::FailReadsOf(adapter_.SlavePath(), EPROTO, 1);
  peer_->Send(sim::CanFrame::Standard(0x456, {1, 2}));
  CanMessage in{};
  ASSERT_TRUE(ReceiveUntil(&in, platform::kErrorDeviceNotConnected));
  EXPECT_EQ(in.Id, 0x456u);
  EXPECT_EQ(in.Length, 2);
  std::int32_t online = 0;
  EXPECT_EQ(Api().CAN_GetOnline(handle_, &online), 1) << "replies still come";
}

// The same for the 1770-KFD's link while it only listens: with nothing sent,
// no missing acknowledgement tells of the loss either.
class KfdPortFaultTest : public benchtest::KfdBench {
 protected:
  void TearDown() override {
    porttest::ClearFailingReads();
    if (card_ != 0) Api().CloseCard(card_);
  }

  void OpenOnline() {
    ASSERT_TRUE(Api().Loaded());
    const InterfaceConfiguration record = Interface();
    ASSERT_EQ(Api().OpenInterface(&card_, &record), 1) << std::hex << platform::GetLastError();
    ASSERT_EQ(Api().CAN_SetId(card_, 5), 1);
    ASSERT_EQ(Api().CAN_SetOnline(card_, 1), 1);
  }

  std::int32_t card_ = 0;
};

TEST_F(KfdPortFaultTest, PortReadsThatKeepFailingReportTheModuleGone) {
  OpenOnline();
  porttest::FailReadsOf(module.SlavePath(), EPROTO, -1);
  const std::uint8_t data[] = {1, 2};
  module.SendToHost(0x410, data);
  CanMessage in{};
  ASSERT_TRUE(benchtest::Eventually([&] {
    return Api().CAN_Receive(card_, &in) == 0 &&
           platform::GetLastError() == platform::kErrorDeviceNotConnected;
  })) << "the failed port went unsaid: " << std::hex << platform::GetLastError();
}

TEST_F(KfdPortFaultTest, AReadThatFailsPartWayLosesNoMessage) {
  OpenOnline();
  porttest::FailReadPartWay(module.SlavePath(), EPROTO, 1);
  const std::uint8_t data[] = {1, 2};
  module.SendToHost(0x410, data);
  CanMessage in{};
  ASSERT_TRUE(benchtest::Eventually([&] { return Api().CAN_Receive(card_, &in) == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(in.Id, 0x410u);
}

}  // namespace
