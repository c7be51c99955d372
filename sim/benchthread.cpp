#include "sim/benchthread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <optional>

#include "platform/processorclaim.h"
#include "platform/thread.h"

namespace sim {

namespace {
std::atomic<bool> onSharedProcessor{false};

// The bench stands in for hardware, which no other work on the machine holds
// up. The program's interface threads run time-critical, as favoured as the
// system lets the process make them; a bench thread left at the default
// would wait behind every other process on a busy machine while those run,
// and a node would see the program's frames late by the machine's load. So
// bench threads ask for the same (best effort: refused, they keep theirs).

}  // namespace

std::thread StartBenchThread(const std::string& name, std::function<void()> fn) {
  const std::string full = (kBenchThreadPrefix + name).substr(0, 15);
  return std::thread([full, fn = std::move(fn), shared = onSharedProcessor.load()] {
    pthread_setname_np(pthread_self(), full.c_str());
    platform::ApplyThreadPriority(gettid(), platform::kThreadPriorityTimeCritical);
    std::optional<platform::ProcessorClaim> claim;
    if (shared) claim.emplace();
    fn();
  });
}

void KeepBenchThreadsOnSharedProcessor(bool on) { onSharedProcessor = on; }

}  // namespace sim
