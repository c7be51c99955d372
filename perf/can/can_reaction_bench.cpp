// How long the host side takes to answer a frame, layer by layer, on the
// bench's bus paced at 500 kbit/s. A bus peer answers each frame of the host
// at once from the bus thread; the host answers each of those with its next
// frame, through
//   driver  qx240.so alone (CAN_Transmit, its receive event, CAN_Receive),
//   vrk_can qx240.so under VRK_CAN in buffered mode (CAN_Write_Buffered, the
//           caller's receive event, CAN_Read_Buffered), as the masters use it.
// The master's reaction of each is printed with the hops of exchangetiming.h;
// what a master stack adds on top of the vrk_can figure is its own. The
// adapter is on COM1 (a pseudo-terminal), or on USB with --usb, so the two
// links' turnarounds compare. On COM1 a baseline runs beside them:
//   line    the adapter's frames written and read straight on the port by
//           the measuring thread, no driver: what the pseudo-terminal itself
//           costs (the kernel hands each write to the other end through a
//           worker thread), which the driver figure includes.
// Each layer has a bus and an adapter of its own, and the layers take turns
// in short blocks of exchanges, so that a machine whose load changes during
// the run weighs on each alike; the last line gives what the driver and
// VRK_CAN add to the line's turnaround (medians).
// The measuring thread runs as the threads it stands for: the driver's
// receive thread on the line, a master's receive thread above the driver and
// VRK_CAN. Those are time-critical threads, so it is one too, and so keeps to
// the processor the interface threads share.
//
// Run by a user who may raise priorities, it prints its figures again as an
// ordinary user, then as an ordinary user on a busy machine.
//
//   can_reaction_bench [--usb] [--bench-anywhere] [--as-user] [--busy]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "can/vrk_can.h"
#include "perf/benchenvironment.h"
#include "perf/can/onlinecard.h"
#include "perf/exchangetiming.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "sim/canbus.h"
#include "sim/qx240/serialwire.h"

namespace {

constexpr std::uint32_t kBitRate = 500'000;
constexpr int kExchanges = 4000;  // for each layer
constexpr int kBlock = 50;        // exchanges a layer runs before the next one's turn
constexpr std::uint32_t kHostId = 0x321, kPeerId = 0x322;
constexpr std::uint32_t kWaitMs = 1000;

CanMessage HostFrame(int i) {
  CanMessage frame{};
  frame.Id = kHostId;
  frame.Length = 8;
  for (int b = 0; b < 8; ++b) frame.Data[b] = static_cast<std::uint8_t>(i + b);
  return frame;
}

// The paced bus with the adapter the host opens (COM1 or USB), a probe, and
// the peer that answers each host frame at once.
struct Rig {
  explicit Rig(bool usb) : bus(Options()), probe(bus), link(bus, usb) {
    echo = bus.Attach("echo", [this](const sim::BusFrame& frame) {
      if (frame.frame.id == kHostId) echo.Send(sim::CanFrame::Standard(kPeerId, {1, 2, 3, 4, 5, 6, 7, 8}));
    });
  }
  static sim::BusOptions Options() {
    sim::BusOptions options;
    options.bitRate = kBitRate;
    options.pacing = true;
    return options;
  }

  sim::CanBus bus;
  perf::DeliveryProbe probe;
  perf::AdapterLink link;
  sim::BusPeer echo;
};

// One layer under test, on a rig of its own; the figures of its blocks add up.
class Layer {
 public:
  Layer(const char* name, bool usb) : name_(name), rig_(usb) {}
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Runs the exchanges numbered first to first + count - 1 (each sends the
  // host's frame and waits for the answer).
  void RunBlock(int first, int count) {
    rig_.bus.WaitIdle(std::chrono::seconds(5));
    rig_.bus.Log().Clear();
    rig_.probe.Clear();
    const auto start = std::chrono::steady_clock::now();
    for (int i = first; i < first + count; ++i) {
      if (!Exchange(HostFrame(i))) VrkCan::Fail(name_ + ": no answer to exchange " + std::to_string(i));
    }
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rig_.bus.WaitIdle(std::chrono::seconds(5));
    timing_.Add(perf::TimeExchanges(rig_.bus.Log().Entries(), rig_.probe, kHostId, kPeerId, kBitRate));
  }

  // Where the time went; returns the master's median reaction in microseconds.
  double Print() const {
    std::printf("%s: %d exchanges in %.3f s, bus lower bound %.3f s, ratio %.2f\n", name_.c_str(), kExchanges,
                seconds_, timing_.BusSeconds(), seconds_ / timing_.BusSeconds());
    perf::PrintExchangeTiming(timing_);
    return timing_.side[0].MedianReactionUs();
  }

 protected:
  virtual bool Exchange(const CanMessage& frame) = 0;
  const Rig& rig() const { return rig_; }

 private:
  std::string name_;
  Rig rig_;
  perf::ExchangeTiming timing_;
  double seconds_ = 0;
};

template <typename Fn>
Fn* Bind(platform::ModuleHandle module, const char* name) {
  Fn* entry = platform::BindEntryPoint<Fn*>(module, name);
  if (entry == nullptr) VrkCan::Fail(std::string("qx240.so lacks ") + name);
  return entry;
}

using OpenInterfaceFn = int(std::int32_t*, const InterfaceConfiguration*);
using CardFn = int(std::int32_t);
using SetFn = int(std::int32_t, std::uint32_t);
using FrameFn = int(std::int32_t, CanMessage*);
using ConstFrameFn = int(std::int32_t, const CanMessage*);
using EventFn = int(std::int32_t, platform::Handle, std::int32_t);

// 02, Id, Flags, Length, 8 data bytes, checksum: a frame in the adapter's
// host framing.
std::array<std::uint8_t, 16> LineFrame(std::uint32_t id, std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 16> bytes{{0x02, std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(id >> 16),
                                      std::uint8_t(id >> 24), 0, std::uint8_t(data.size())}};
  std::copy(data.begin(), data.end(), bytes.begin() + 7);
  bytes[15] = sim::SerialChecksum(std::span(bytes).subspan(1, 14));
  return bytes;
}

class LineLayer final : public Layer {
 public:
  LineLayer() : Layer("line", /*usb=*/false) {
    if (!port_.Open("COM1")) VrkCan::Fail("COM1 could not be opened");
    const std::uint8_t sync[] = {0x10, 0x0A}, online[] = {0x81, 1};
    if (!Exchange(sync, 2) || !Exchange(LineFrame(sim::kSerialCommandId, online), 0)) {
      VrkCan::Fail("the adapter did not answer on COM1");
    }
  }

 private:
  bool Exchange(const CanMessage& frame) override {
    return Exchange(LineFrame(frame.Id, std::span(frame.Data, frame.Length)), 16);
  }
  bool Exchange(std::span<const std::uint8_t> bytes, std::size_t answer) {
    std::size_t done = 0;
    std::uint8_t in[16];
    return port_.Write(bytes.data(), bytes.size(), &done) && done == bytes.size() &&
           port_.Read(in, answer, &done) && done == answer;
  }

  platform::SerialPort port_;
};

class DriverLayer final : public Layer {
 public:
  explicit DriverLayer(bool usb)
      : Layer("driver", usb),
        qx240_(platform::LoadLibrary("qx240.dll")),
        event_(platform::CreateEvent(false, false, nullptr)) {
    if (qx240_ == nullptr) VrkCan::Fail("qx240.so could not be loaded");
    const InterfaceConfiguration configuration = rig().link.Interface();
    if (Bind<OpenInterfaceFn>(qx240_, "OpenInterface")(&card_, &configuration) == 0 ||
        Bind<SetFn>(qx240_, "CAN_SetBaud")(card_, kBitRate) == 0 ||
        Bind<SetFn>(qx240_, "CAN_SetOnline")(card_, 1) == 0 ||
        Bind<EventFn>(qx240_, "CAN_RegisterReceiveEvent")(card_, event_, 1) == 0) {
      VrkCan::Fail("qx240.so: the card could not be taken online");
    }
    transmit_ = Bind<ConstFrameFn>(qx240_, "CAN_Transmit");
    receive_ = Bind<FrameFn>(qx240_, "CAN_Receive");
  }
  ~DriverLayer() override {
    Bind<CardFn>(qx240_, "CloseCard")(card_);
    platform::CloseHandle(event_);
  }

 private:
  bool Exchange(const CanMessage& frame) override {
    if (transmit_(card_, &frame) == 0) return false;
    CanMessage answer{};
    for (;;) {
      if (receive_(card_, &answer) != 0) return true;
      if (platform::WaitForSingleObject(event_, kWaitMs) != platform::kWaitObject0) return false;
    }
  }

  platform::ModuleHandle qx240_;
  platform::Handle event_;
  std::int32_t card_ = 0;
  ConstFrameFn* transmit_ = nullptr;
  FrameFn* receive_ = nullptr;
};

class VrkCanLayer final : public Layer {
 public:
  explicit VrkCanLayer(bool usb)
      : Layer("vrk_can", usb),
        card_(can_.OpenOnlineCard(rig().link.Interface())),
        event_(platform::CreateEvent(false, false, nullptr)) {
    if (can_.Entry<decltype(::CAN_RegisterBufferedReceiveEvent)>("CAN_RegisterBufferedReceiveEvent")(card_, event_,
                                                                                                     1) == 0) {
      VrkCan::Fail("vrk_can.so: the receive event could not be registered");
    }
    write_ = can_.Entry<decltype(::CAN_Write_Buffered)>("CAN_Write_Buffered");
    read_ = can_.Entry<decltype(::CAN_Read_Buffered)>("CAN_Read_Buffered");
  }
  ~VrkCanLayer() override {
    can_.Entry<decltype(::CloseCard)>("CloseCard")(card_);
    platform::CloseHandle(event_);
  }

 private:
  bool Exchange(const CanMessage& frame) override {
    CanMessage copy = frame;
    if (write_(card_, &copy) == 0) return false;
    CanMessage answer{};
    for (;;) {
      if (read_(card_, &answer) != 0) return true;
      if (platform::WaitForSingleObject(event_, kWaitMs) != platform::kWaitObject0) return false;
    }
  }

  VrkCan can_;
  std::int32_t card_;
  platform::Handle event_;
  decltype(::CAN_Write_Buffered)* write_ = nullptr;
  decltype(::CAN_Read_Buffered)* read_ = nullptr;
};

// Runs the layers' blocks in turn and returns each layer's median master
// reaction in microseconds.
std::vector<double> TakeTurns(const std::vector<Layer*>& layers) {
  for (int first = 0; first < kExchanges; first += kBlock) {
    for (Layer* layer : layers) layer->RunBlock(first, std::min(kBlock, kExchanges - first));
  }
  std::vector<double> medians;
  for (const Layer* layer : layers) medians.push_back(layer->Print());
  return medians;
}

// On COM1 the layers take turns, each adapter on a port of its own, taken
// while its layer is made; they close in the reverse order. On USB there is
// no baseline to share a machine's swings with, so one layer runs after the
// other, each with the only adapter present.
void MeasureLayers(bool usb) {
  if (usb) {
    {
      DriverLayer driver(usb);
      TakeTurns({&driver});
    }
    VrkCanLayer vrkCan(usb);
    TakeTurns({&vrkCan});
    return;
  }
  LineLayer line;
  DriverLayer driver(usb);
  VrkCanLayer vrkCan(usb);
  const std::vector<double> medians = TakeTurns({&line, &driver, &vrkCan});
  std::printf("median master reaction over the line's: driver %+.0f us, vrk_can %+.0f us\n", medians[1] - medians[0],
              medians[2] - medians[0]);
}

// Runs the measurement on a time-critical thread, started as the libraries
// start theirs.
void OnTimeCriticalThread(bool usb) {
  const platform::Handle thread = platform::CreateThread(
      [usb] {
        MeasureLayers(usb);
        return std::uint32_t(0);
      },
      /*suspended=*/true, nullptr);
  if (thread == platform::kNullHandle) VrkCan::Fail("the measuring thread could not start");
  platform::SetThreadPriority(thread, platform::kThreadPriorityTimeCritical);
  platform::ResumeThread(thread);
  platform::WaitForSingleObject(thread, platform::kInfinite);
  platform::CloseHandle(thread);
}

}  // namespace

int main(int argc, char** argv) {
  const perf::BenchSettings settings = perf::BenchSettings::Parse(argc, argv);
  settings.Apply();
  OnTimeCriticalThread(settings.usb);
  return settings.AlsoAsOrdinaryUser(argv);
}
