#pragma once
// A device on USB that takes its time over the link's closing request: it
// answers once the window thread has served an event meanwhile (Served, from
// a timer of the window thread), or after three seconds when it never does.
// Every control request is answered by the bench device it wraps, which is
// never started itself; packets on the pipes are dropped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "drivers/commandlink.h"
#include "drivers/usblink.h"
#include "sim/usb/usbdeviceserver.h"

namespace dialogtest {

template <class Answers>
class SlowToCloseDevice final : public sim::UsbDeviceHandler {
 public:
  template <class... Args>
  explicit SlowToCloseDevice(sim::UsbDeviceIdentity identity, Args&&... answers)
      : answers_(std::forward<Args>(answers)...), server_(*this, std::move(identity)) {}
  ~SlowToCloseDevice() override { server_.Stop(); }

  bool Start() { return server_.Start(); }
  void Served() {
    std::lock_guard lock(mutex_);
    served_ = true;
    changed_.notify_all();
  }
  bool Closed() const { return closed_; }
  bool ServedWhileClosing() const { return servedWhileClosing_; }

  std::uint32_t OnControl(std::uint32_t code, std::span<const std::uint8_t> in, std::size_t outCapacity,
                          std::vector<std::uint8_t>& out) override {
    if (code == drivers::usbrequest::kSetting && !in.empty() && in[0] == drivers::command::kClose) {
      std::unique_lock lock(mutex_);
      served_ = false;
      closed_ = true;
      servedWhileClosing_ = changed_.wait_for(lock, std::chrono::seconds(3), [&] { return served_; });
    }
    return answers_.OnControl(code, in, outCapacity, out);
  }
  void OnPipeData(const std::string&, std::span<const std::uint8_t>) override {}

 private:
  Answers answers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool served_ = false;
  std::atomic<bool> closed_ = false;
  std::atomic<bool> servedWhileClosing_ = false;
  sim::UsbDeviceServer server_;
};

}  // namespace dialogtest
