// The QX240 and QX262 driver libraries on USB, through their exports,
// against the bench's adapter on the USB provider.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <type_traits>

#include "drivers/canmessage.h"
#include "drivers/usblink.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"
#include "platform/sync.h"
#include "records/interfaceconfiguration.h"
#include "sim/canbus.h"
#include "sim/qx240/qx240usbadapter.h"
#include "tests/drivers/adapterapi.h"
#include "tests/support/eventually.h"
#include "tests/support/scratch.h"

namespace {

using drivers::CanMessage;
using std::int32_t;
using std::uint32_t;
using std::uint8_t;

using drivertest::AdapterApi;

// The library is loaded once, on first use, into a function-local static, and every test in the
// process shares it. Qx262 below works the same way with its own file name.
AdapterApi& Qx240() {
  static AdapterApi api("qx240.dll");
  return api;
}
AdapterApi& Qx262() {
  static AdapterApi api("QX262.DLL");
  return api;
}

// The settings start zeroed and the access point is copied in with strcpy, so the text and its
// terminator must fit AccessPoint. The tests use the default "1" with a single started adapter,
// and an instance text such as "QX240-0001" also chooses the device.
InterfaceSettings UsbSettings(const char* accessPoint = "1") {
  InterfaceSettings settings{};
  std::strcpy(settings.AccessPoint, accessPoint);
  return settings;
}

// SetUp runs in a fixed order: check the library loaded, give the test its own USB directory, then
// start the adapter and attach it to the bus before OpenCard, so the open finds a running device.
// A failed ASSERT leaves handle_ at 0.
class Qx240UsbTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Qx240().Loaded());
    benchtest::UseOwnUsbDirectory();
    ASSERT_TRUE(adapter_.Start());
    adapter_.AttachToBus(bus_);
    const InterfaceSettings settings = UsbSettings();
    ASSERT_EQ(Qx240().OpenCard(&handle_, CAN_INTERFACE_QX240, &settings), 1)
        << std::hex << platform::GetLastError();
  }
  void TearDown() override {
    // Only a positive handle is closed. Tests that close the card themselves reset handle_ to 0 so
    // it is not closed twice.
    if (handle_ > 0) Qx240().CloseCard(handle_);
  }

  // Members are initialised in declaration order, so bus_ exists before adapter_ and before
  // node_'s initialiser calls bus_.Attach.
  sim::CanBus bus_;
  sim::Qx240UsbAdapter adapter_;
  sim::BusPeer node_ = bus_.Attach("node");
  int32_t handle_ = 0;
};

TEST_F(Qx240UsbTest, CanFramesTravelBothWays) {
  AdapterApi& api = Qx240();
  ASSERT_EQ(api.CAN_SetBaud(handle_, 500000), 1);
  uint32_t rate = 0;
  ASSERT_EQ(api.CAN_GetBaud(handle_, &rate), 1);
  EXPECT_EQ(rate, 500000u);
  ASSERT_EQ(api.CAN_SetOnline(handle_, 1), 1);
  int32_t online = 0;
  ASSERT_EQ(api.CAN_GetOnline(handle_, &online), 1);
  EXPECT_EQ(online, 1);

  // Host to bus.
  std::promise<sim::CanFrame> seen;
  auto seenFuture = seen.get_future();
  // The mutable first flag lets only the first frame fulfil the promise. A second set_value would
  // throw std::future_error inside the bus callback.
  sim::BusPeer listener = bus_.Attach("listener", [&seen, first = true](const sim::BusFrame& frame) mutable {
    if (first) seen.set_value(frame.frame);
    first = false;
  });
  CanMessage out{};
  out.Id = 0x123;
  out.Length = 3;
  out.Data[0] = 0x11, out.Data[1] = 0x22, out.Data[2] = 0x33;
  ASSERT_EQ(api.CAN_Transmit(handle_, &out), 1) << std::hex << platform::GetLastError();
  // The wait is bounded at 10 s, so a frame that never reaches the bus fails the test instead of
  // hanging it.
  ASSERT_EQ(seenFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const sim::CanFrame sent = seenFuture.get();
  EXPECT_EQ(sent.id, 0x123u);
  EXPECT_EQ(sent.dlc, 3);
  EXPECT_EQ(sent.data[2], 0x33);
  listener.Detach();

  // Bus to host, in time-stamp mode 1 (18-byte packets).
  ASSERT_EQ(api.CAN_Set_TimeStampMode(handle_, 1), 1);
  const platform::Handle event = platform::CreateEvent(false, false, nullptr);
  ASSERT_EQ(api.CAN_RegisterReceiveEvent(handle_, event, 1), 1);
  node_.Send(sim::CanFrame::Standard(0x45, {0xA, 0xB}));
  ASSERT_EQ(platform::WaitForSingleObject(event, 10000), platform::kWaitObject0);
  CanMessage in{};
  ASSERT_EQ(api.CAN_Receive(handle_, &in), 1);
  EXPECT_EQ(in.Id, 0x45u);
  EXPECT_EQ(in.Length, 2);
  EXPECT_EQ(in.Data[1], 0xB);
  EXPECT_EQ(in.TimeStampHigh, 0u);
  // The only frame sent was taken by the previous Receive, so the queue is empty now and the call
  // returns 0.
  EXPECT_EQ(api.CAN_Receive(handle_, &in), 0);
  platform::CloseHandle(event);

  // A frame longer than 8 bytes never leaves.
  out.Length = 9;
  // A 9-byte length is refused and leaves 0xFF01 as the last error.
  EXPECT_EQ(api.CAN_Transmit(handle_, &out), 0);
  EXPECT_EQ(platform::GetLastError(), 0xFF01u);
}

// The device's read event, named with its handle in hex, is set by each
// packet read from the device, and goes with the link.
TEST_F(Qx240UsbTest, EachPacketReadSetsTheDevicesReadEvent) {
  AdapterApi& api = Qx240();
  char name[64];
  // The handle goes in as lowercase hex with no padding. Handle 26, for example, gives
  // "QX240U_ReadEventObject1a".
  std::snprintf(name, sizeof name, "QX240U_ReadEventObject%x", unsigned(handle_));
  const platform::Handle readEvent = platform::OpenEvent(name);
  ASSERT_NE(readEvent, platform::kNullHandle) << name;
  ASSERT_EQ(api.CAN_SetOnline(handle_, 1), 1);
  const platform::Handle received = platform::CreateEvent(false, false, nullptr);
  ASSERT_EQ(api.CAN_RegisterReceiveEvent(handle_, received, 1), 1);
  // This zero-timeout wait clears any signal left by earlier packets, so the later check can only
  // see the packet carrying this frame.
  platform::WaitForSingleObject(readEvent, 0);  // whatever came before
  node_.Send(sim::CanFrame::Standard(0x45, {0xA}));
  ASSERT_EQ(platform::WaitForSingleObject(received, 10000), platform::kWaitObject0);
  EXPECT_EQ(platform::WaitForSingleObject(readEvent, 0), platform::kWaitObject0);
  platform::CloseHandle(received);
  platform::CloseHandle(readEvent);

  ASSERT_EQ(api.CloseCard(handle_), 1);
  handle_ = 0;
  // Once the card is closed, the same name no longer opens an event, which shows the read event
  // lives only as long as the link.
  EXPECT_EQ(platform::OpenEvent(name), platform::kNullHandle);
}

// A read that fails on the cable (a damaged packet) ends that read only: the
// frames after it still come. Reads that keep failing are the device's loss,
// which the next receive then tells.
TEST_F(Qx240UsbTest, AFailedReadIsNotTheEndOfTheDevice) {
  AdapterApi& api = Qx240();
  ASSERT_EQ(api.CAN_SetOnline(handle_, 1), 1);
  const platform::Handle received = platform::CreateEvent(false, false, nullptr);
  ASSERT_EQ(api.CAN_RegisterReceiveEvent(handle_, received, 1), 1);
  // A single failed transfer is injected ahead of the frame. The frame still arrives and is
  // received, so one failure does not end the device.
  ASSERT_TRUE(adapter_.FailReadTransfer(platform::kErrorGenFailure));
  node_.Send(sim::CanFrame::Standard(0x45, {0xA}));
  ASSERT_EQ(platform::WaitForSingleObject(received, 10000), platform::kWaitObject0);
  CanMessage in{};
  ASSERT_EQ(api.CAN_Receive(handle_, &in), 1);
  EXPECT_EQ(in.Id, 0x45u);
  platform::CloseHandle(received);

  // A receiver that waits for the event learns of the loss as well.
  const platform::Handle lost = platform::CreateEvent(true, false, nullptr);
  ASSERT_EQ(api.CAN_RegisterReceiveEvent(handle_, lost, 1), 1);
  // Injecting exactly kFailedReadsOfALostDevice failures reaches the point where the driver counts
  // the device as lost and signals the registered event.
  for (int i = 0; i < drivers::kFailedReadsOfALostDevice; ++i) {
    ASSERT_TRUE(adapter_.FailReadTransfer(platform::kErrorGenFailure)) << i;
  }
  EXPECT_EQ(platform::WaitForSingleObject(lost, 60000), platform::kWaitObject0);
  // The test polls because the receive may report kErrorDeviceNotConnected only some time after
  // the event is set.
  EXPECT_TRUE(benchtest::Eventually([&] {
    return api.CAN_Receive(handle_, &in) == 0 &&
           platform::GetLastError() == platform::kErrorDeviceNotConnected;
  }));
  // The event is unregistered with a null handle before it is closed, so the driver keeps no
  // registration of a handle that is about to be closed.
  api.CAN_RegisterReceiveEvent(handle_, platform::kNullHandle, 0);
  platform::CloseHandle(lost);
}

TEST_F(Qx240UsbTest, AnEmptyReadLeavesTheLastErrorAlone) {
  CanMessage in{};
  platform::SetLastError(12345);
  // An empty queue returns 0, leaves the caller's last error unchanged, and writes 0xFFFFFFFF into
  // Id.
  EXPECT_EQ(Qx240().CAN_Receive(handle_, &in), 0);
  EXPECT_EQ(platform::GetLastError(), 12345u);
  EXPECT_EQ(in.Id, 0xFFFFFFFFu);
}

TEST_F(Qx240UsbTest, ParametersAndUpgradeTravelAsRequests) {
  AdapterApi& api = Qx240();
  ASSERT_EQ(api.Parameter_Set_USIGN16(handle_, 7, 0xBEEF), 1);
  uint16_t value = 0;
  ASSERT_EQ(api.Parameter_Get_USIGN16(handle_, 7, &value), 1);
  EXPECT_EQ(value, 0xBEEF);
  uint8_t bytes[20];
  for (uint8_t i = 0; i < 20; ++i) bytes[i] = uint8_t(i + 1);
  ASSERT_EQ(api.Parameter_Set_ARRAY(handle_, 8, 20, bytes), 1);
  // The length comes back as a uint8_t, so up to 255 bytes can return; back is sized to hold that
  // many.
  uint8_t length = 0, back[255] = {};
  ASSERT_EQ(api.Parameter_Get_ARRAY(handle_, 8, &length, back), 1);
  ASSERT_EQ(length, 20);
  EXPECT_EQ(std::memcmp(back, bytes, 20), 0);
  ASSERT_EQ(api.FirmwareUpgrade(handle_), 1);
  EXPECT_TRUE(adapter_.State().firmwareUpgradeRequested);
}

TEST_F(Qx240UsbTest, ADeviceHasOneLinkAndTheAccessPointChoosesIt) {
  AdapterApi& api = Qx240();
  int32_t second = 0;
  const InterfaceSettings same = UsbSettings();
  // While the first link holds the device, a second open with the same settings fails. An unknown
  // access point fails with the same code, 0xFFFFF.
  EXPECT_EQ(api.OpenCard(&second, CAN_INTERFACE_QX240, &same), 0);
  EXPECT_EQ(platform::GetLastError(), 0xFFFFFu);
  const InterfaceSettings unknown = UsbSettings("NO-SUCH-DEVICE");
  EXPECT_EQ(api.OpenCard(&second, CAN_INTERFACE_QX240, &unknown), 0);
  EXPECT_EQ(platform::GetLastError(), 0xFFFFFu);

  ASSERT_EQ(api.CloseCard(handle_), 1);
  handle_ = 0;
  EXPECT_FALSE(adapter_.State().hostPresent) << "the close reached the device";
  // After the close, the device can be opened again, this time by naming its instance text instead
  // of "1".
  const InterfaceSettings byInstance = UsbSettings("QX240-0001");
  ASSERT_EQ(api.OpenCard(&handle_, CAN_INTERFACE_QX240, &byInstance), 1);
}

// A device whose descriptor block does not begin with its device descriptor
// and that leaves the version query unanswered is opened all the same; its
// product name comes whole, as far as 32 characters.
TEST(Qx240UsbDevice, QuirkyDeviceOpensAndItsLongNameComesWhole) {
  ASSERT_TRUE(Qx240().Loaded());
  benchtest::UseOwnUsbDirectory();
  // This adapter runs without a bus. Its options make it list its configuration descriptor first,
  // leave the version query unanswered, and report a 36-character product name.
  sim::Qx240UsbAdapterOptions options = sim::Qx240UsbOptions();
  options.configurationDescriptorFirst = true;
  options.answersVersion = false;
  options.adapter.productName = "QX240 Interface, Test Bay 7, Rack 12";
  sim::Qx240UsbAdapter quirky(options);
  ASSERT_TRUE(quirky.Start());
  int32_t handle = 0;
  const InterfaceSettings settings = UsbSettings();
  ASSERT_EQ(Qx240().OpenCard(&handle, CAN_INTERFACE_QX240, &settings), 1) << std::hex << platform::GetLastError();
  EXPECT_TRUE(quirky.State().hostPresent);
  char name[256] = "";
  EXPECT_EQ(Qx240().Get_Product_Name(handle, name), 1);
  // The expected name is the first 32 characters of the product name, cut after "Rac".
  EXPECT_STREQ(name, "QX240 Interface, Test Bay 7, Rac");
  int32_t major = 0, minor = 0;
  // The device ignores version queries, so the call fails as the open's version query did.
  EXPECT_EQ(Qx240().Firmware_Version(handle, &major, &minor), 0) << "unanswered, as at the open";
  EXPECT_EQ(Qx240().CloseCard(handle), 1);
}

TEST(Qx262Library, ServesItsOwnTypeOnly) {
  AdapterApi& api = Qx262();
  ASSERT_TRUE(api.Loaded());
  benchtest::UseOwnUsbDirectory();
  char name[16] = "";
  EXPECT_EQ(api.DLL_Name(0, name), 1);
  EXPECT_STREQ(name, "QX262");
  int32_t major = 0, minor = 0;
  EXPECT_EQ(api.DLL_Version(0, &major, &minor), 1);
  // Major and minor are combined as major*100+minor, so a major of 1 and a minor of 6 give 106.
  EXPECT_EQ(major * 100 + minor, 106);

  sim::Qx240UsbAdapter qx240Device;  // another library's class: not seen
  sim::Qx240UsbAdapter qx262Device(sim::Qx262UsbOptions());
  ASSERT_TRUE(qx240Device.Start());
  ASSERT_TRUE(qx262Device.Start());
  const InterfaceSettings settings = UsbSettings();
  int32_t handle = 0;
  // Each type other than 0x40001 is refused, and the handle is set to -1 rather than left at 0.
  for (int32_t type : {CAN_INTERFACE_QX240, CAN_INTERFACE_AB_KFD, 0x20001}) {
    handle = 0;
    EXPECT_EQ(api.OpenCard(&handle, type, &settings), 0) << type;
    EXPECT_EQ(handle, -1) << type;
  }
  ASSERT_EQ(api.OpenCard(&handle, 0x40001, &settings), 1) << std::hex << platform::GetLastError();
  ASSERT_EQ(api.Get_Product_Name(handle, name), 1);
  EXPECT_STREQ(name, "QX262");
  // The QX240-class device received no commands, so the failed opens never talked to it.
  EXPECT_EQ(qx240Device.State().commands.size(), 0u);
  EXPECT_EQ(api.CloseCard(handle), 1);

  // Its configuration window always gets a record of its own type.
  InterfaceConfiguration record{};
  record.InterfaceType = CAN_INTERFACE_QX240;
  const int32_t result = api.HardwareConfigurationWindow(&record);
  if (!drivertest::ConfigurationLibraryPresent()) {
    // When no configuration library is present, the window returns its argument's address
    // truncated to int32. The record's type is rewritten to 0x40001 in either case.
    EXPECT_EQ(result, int32_t(reinterpret_cast<uintptr_t>(&record))) << "without the window, the argument";
  }
  EXPECT_EQ(record.InterfaceType, 0x40001);
}

}  // namespace
