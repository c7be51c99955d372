// A program that returns from main with a card open, as one does whose test
// failed before it could close its card: the library that opened the card
// closes it while the process ends, after the main thread's own
// thread-local state is gone. It must end cleanly, with no report from a
// sanitizer or valgrind.
//
//   fwtest_exitwithcardopen KIND
//
// KIND is one interface kind of the bench: qx240, qx240-usb, kfd, qx24x,
// qx24x-usb (each opened at its driver library), sst, ixxat (opened at the
// CAN access library, whose back-ends reach the bench's libraries).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "records/interfaceconfiguration.h"
#include "sim/canbus.h"
#include "sim/ixxat/vcibench.h"
#include "sim/kfd/kfdmodule.h"
#include "sim/qx240/qx240adapter.h"
#include "sim/qx240/qx240usbadapter.h"
#include "sim/qx24x/qx24xmodule.h"
#include "sim/qx24x/qx24xserialport.h"
#include "sim/qx24x/qx24xusbdevice.h"
#include "tests/support/boundlibrary.h"
#include "tests/support/ixxatbench.h"
#include "tests/support/kfdbench.h"
#include "tests/support/qx240bench.h"
#include "tests/support/scratch.h"
#include "tests/support/sstbench.h"

namespace {

constexpr std::int32_t kQx24xInterfaceType = 0x8000001;
constexpr std::int32_t kQx24xComPort = 3;

// The bench devices of the run, gone before main returns, as a test's bench
// goes with its fixture while the card it failed to close stays open.
class Bench {
 public:
  ~Bench() {
    while (!devices_.empty()) devices_.pop_back();  // the last started goes first
  }

  // A started device; null when it cannot start.
  template <typename Device, typename... Args>
  Device* Start(Args&... args) {
    auto device = std::make_shared<Device>(args...);
    devices_.push_back(device);
    return device->Start() ? device.get() : nullptr;
  }
  template <typename Device>
  Device& Make() {
    auto device = std::make_shared<Device>();
    devices_.push_back(device);
    return *device;
  }
  sim::CanBus& Bus() { return bus_; }

 private:
  sim::CanBus bus_;
  std::vector<std::shared_ptr<void>> devices_;
};

void OfferOnComPort(int number, const std::string& path) {
  const std::string variable = "FLASHWRIGHT_COM" + std::to_string(number);
  setenv(variable.c_str(), path.c_str(), 1);
}

// A serial device on the bus, offered as COM1.
template <typename Device>
std::optional<InterfaceConfiguration> OnCom1(Bench& bench, const InterfaceConfiguration& record) {
  Device* device = bench.Start<Device>();
  if (device == nullptr) return std::nullopt;
  device->AttachToBus(bench.Bus());
  OfferOnComPort(benchtest::kBenchComPort, device->SlavePath());
  return record;
}

InterfaceConfiguration OnUsb(std::int32_t interfaceType) {
  benchtest::UseOwnUsbDirectory();
  InterfaceConfiguration record{};
  record.InterfaceType = interfaceType;
  std::strcpy(record.AccessPoint, "1");
  return record;
}

std::optional<InterfaceConfiguration> Qx24xOnCom3(Bench& bench) {
  auto* port = bench.Start<sim::Qx24xSerialPort>(bench.Make<sim::Qx24xModule>());
  if (port == nullptr) return std::nullopt;
  OfferOnComPort(kQx24xComPort, port->SlavePath());
  InterfaceConfiguration record{};
  record.InterfaceType = kQx24xInterfaceType;
  record.ComPort = kQx24xComPort;
  record.ComBaud = 57600;
  return record;
}

std::optional<InterfaceConfiguration> OnBenchLibraries(Bench& bench, const InterfaceConfiguration& record) {
  if (bench.Start<benchtest::SstBusEndpoint>(bench.Bus()) == nullptr) return std::nullopt;
  return record;
}

struct Kind {
  const char* library;
  // Starts the bench's device; the interface record that opens it, or
  // nothing when it could not start.
  std::function<std::optional<InterfaceConfiguration>(Bench&)> start;
};

const std::map<std::string, Kind>& Kinds() {
  using Record = std::optional<InterfaceConfiguration>;
  static const std::map<std::string, Kind> kinds = {
      {"qx240", {"qx240.dll", [](Bench& b) { return OnCom1<sim::Qx240Adapter>(b, benchtest::Qx240OnCom1()); }}},
      {"kfd", {"qx240.dll", [](Bench& b) { return OnCom1<sim::KfdModule>(b, benchtest::KfdOnCom1()); }}},
      {"qx240-usb",
       {"qx240.dll",
        [](Bench& b) -> Record {
          const InterfaceConfiguration record = OnUsb(CAN_INTERFACE_QX240);
          auto* adapter = b.Start<sim::Qx240UsbAdapter>();
          if (adapter == nullptr) return std::nullopt;
          adapter->AttachToBus(b.Bus());
          return record;
        }}},
      {"qx24x", {"qx24x.dll", Qx24xOnCom3}},
      {"qx24x-usb",
       {"qx24x.dll",
        [](Bench& b) -> Record {
          const InterfaceConfiguration record = OnUsb(kQx24xInterfaceType);
          if (b.Start<sim::Qx24xUsbDevice>(b.Make<sim::Qx24xModule>()) == nullptr) return std::nullopt;
          return record;
        }}},
      {"sst", {"VRK_CAN.dll", [](Bench& b) { return OnBenchLibraries(b, benchtest::SstCan2aCard()); }}},
      {"ixxat", {"VRK_CAN.dll", [](Bench& b) { return OnBenchLibraries(b, benchtest::IxxatVciCard()); }}},
  };
  return kinds;
}

bool OpenCard(const Kind& kind, const char* name) {
  Bench bench;
  const std::optional<InterfaceConfiguration> record = kind.start(bench);
  if (!record) {
    std::fprintf(stderr, "the bench could not offer a '%s' interface\n", name);
    return false;
  }
  static const benchtest::BoundLibrary library(kind.library);
  auto* open = library.Entry<int(std::int32_t*, const InterfaceConfiguration*)>("OpenInterface");
  std::int32_t card = -1;
  if (open == nullptr || open(&card, &*record) != 1) {
    std::fprintf(stderr, "no '%s' card opened (last error %x)\n", name, platform::GetLastError());
    return false;
  }
  std::printf("card %d open on '%s'; the process ends with it open\n", card, name);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto kind = argc == 2 ? Kinds().find(argv[1]) : Kinds().end();
  if (kind == Kinds().end()) {
    std::fprintf(stderr, "usage: %s KIND (qx240, kfd, qx240-usb, qx24x, qx24x-usb, sst, ixxat)\n", argv[0]);
    return 2;
  }
  return OpenCard(kind->second, argv[1]) ? 0 : 1;
}
