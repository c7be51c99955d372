#include "sim/benchthread.h"

#include <pthread.h>

#include <atomic>
#include <optional>

#include "platform/processorclaim.h"

namespace sim {

namespace {
std::atomic<bool> onSharedProcessor{false};
}  // namespace

std::thread StartBenchThread(const std::string& name, std::function<void()> fn) {
  const std::string full = (kBenchThreadPrefix + name).substr(0, 15);
  return std::thread([full, fn = std::move(fn), shared = onSharedProcessor.load()] {
    pthread_setname_np(pthread_self(), full.c_str());
    std::optional<platform::ProcessorClaim> claim;
    if (shared) claim.emplace();
    fn();
  });
}

void KeepBenchThreadsOnSharedProcessor(bool on) { onSharedProcessor = on; }

}  // namespace sim
