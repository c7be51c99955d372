// A QX241 driver library whose closes can be held at a gate: the test lets
// them through one at a time, so that it can open a card while a close is
// still under way. Cards get the lowest free number, as the drivers hand
// them out.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex mutex;
std::condition_variable changed;
std::array<bool, 10> open{};
bool gateHeld = false;
int closesWaiting = 0;
int closesAdmitted = 0;

}  // namespace

EXPORT int LoadDriver() { return 1; }
EXPORT int UnloadDriver() { return 1; }

EXPORT int OpenCard(std::int32_t* card, std::int32_t, const void*) {
  std::lock_guard lock(mutex);
  for (std::size_t n = 0; n < open.size(); ++n) {
    if (open[n]) continue;
    open[n] = true;
    *card = static_cast<std::int32_t>(n);
    return 1;
  }
  return 0;
}

EXPORT int CloseCard(std::int32_t card) {
  std::unique_lock lock(mutex);
  if (gateHeld) {
    const int ticket = closesWaiting++;
    changed.notify_all();
    changed.wait(lock, [ticket] { return !gateHeld || closesAdmitted > ticket; });
  }
  if (card < 0 || card >= static_cast<std::int32_t>(open.size()) || !open[static_cast<std::size_t>(card)]) return 0;
  open[static_cast<std::size_t>(card)] = false;
  return 1;
}

// The test's side of the gate.
EXPORT void Gate_Hold() {
  std::lock_guard lock(mutex);
  gateHeld = true;
  closesWaiting = closesAdmitted = 0;
}

EXPORT void Gate_Open() {
  std::lock_guard lock(mutex);
  gateHeld = false;
  changed.notify_all();
}

EXPORT void Gate_AdmitOne() {
  std::lock_guard lock(mutex);
  ++closesAdmitted;
  changed.notify_all();
}

// Waits up to timeoutMs for count closes to reach the gate; the number there.
EXPORT int Gate_WaitForCloses(int count, int timeoutMs) {
  std::unique_lock lock(mutex);
  changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [count] { return closesWaiting >= count; });
  return closesWaiting;
}

EXPORT int Gate_CardOpen(std::int32_t card) {
  std::lock_guard lock(mutex);
  return card >= 0 && card < static_cast<std::int32_t>(open.size()) && open[static_cast<std::size_t>(card)] ? 1 : 0;
}
