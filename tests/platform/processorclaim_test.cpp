#include "platform/processorclaim.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <vector>

#include "platform/sync.h"
#include "platform/thread.h"

namespace {

using namespace platform;

constexpr std::uint32_t kLongWait = 60'000;  // never reached when the code works

// The processors the calling thread may run on.
std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  }
  return processors;
}

// A platform thread at a given priority that, each time it is asked, notes
// the processors it may run on.
class ProbeThread {
 public:
  explicit ProbeThread(int priority)
      : look_(CreateEvent(false, false, nullptr)), looked_(CreateEvent(false, false, nullptr)) {
    handle_ = CreateThread(
        [this] {
          while (WaitForSingleObject(look_, kLongWait) == kWaitObject0 && !ending_) {
            allowed_ = AllowedProcessors();
            SetEvent(looked_);
          }
          return 0u;
        },
        false, nullptr);
    SetPriority(priority);
  }
  ~ProbeThread() {
    End();
    for (Handle handle : {handle_, look_, looked_}) CloseHandle(handle);
  }

  void SetPriority(int priority) { EXPECT_TRUE(SetThreadPriority(handle_, priority)); }
  std::vector<int> Allowed() {
    SetEvent(look_);
    EXPECT_EQ(WaitForSingleObject(looked_, kLongWait), kWaitObject0);
    return allowed_;
  }
  void End() {
    ending_ = true;
    SetEvent(look_);
    WaitForSingleObject(handle_, kLongWait);
  }

 private:
  Handle look_, looked_, handle_ = kNullHandle;
  std::atomic<bool> ending_{false};
  std::vector<int> allowed_;
};

TEST(ProcessorClaims, TimeCriticalThreadsAndTheDownloadThreadShareOneProcessorWhileAnyHoldsIt) {
  const std::vector<int> everyProcessor = AllowedProcessors();
  ASSERT_EQ(SharedProcessor(), -1);
  {
    ProbeThread transmit(kThreadPriorityTimeCritical);
    ProbeThread receive(kThreadPriorityTimeCritical);
    ProbeThread poller(kThreadPriorityNormal);
    // Each thread has run by the time it answers: its priority is applied.
    const std::vector<int> transmitAllowed = transmit.Allowed();
    const std::vector<int> receiveAllowed = receive.Allowed();
    const int shared = SharedProcessor();
    ASSERT_GE(shared, 0);
    EXPECT_EQ(transmitAllowed, std::vector<int>{shared});
    EXPECT_EQ(receiveAllowed, std::vector<int>{shared});
    EXPECT_EQ(poller.Allowed(), everyProcessor);
    {
      const ProcessorClaim downloading;
      EXPECT_EQ(AllowedProcessors(), std::vector<int>{shared});
      EXPECT_EQ(sched_getcpu(), shared);
    }
    EXPECT_EQ(AllowedProcessors(), everyProcessor);

    // A thread that is no longer time-critical runs anywhere again; the
    // processor stays chosen while another thread holds it.
    receive.SetPriority(kThreadPriorityHighest);
    EXPECT_EQ(receive.Allowed(), everyProcessor);
    EXPECT_EQ(SharedProcessor(), shared);
    transmit.End();
    EXPECT_EQ(SharedProcessor(), -1);  // its thread gave it up as it ended
  }
}

TEST(ProcessorClaims, AThreadStartedSuspendedTakesTheProcessorWhenItRuns) {
  std::vector<int> allowed;
  int sharedInside = -2;
  Handle thread = CreateThread(
      [&] {
        allowed = AllowedProcessors();
        sharedInside = SharedProcessor();
        return 0u;
      },
      true, nullptr);
  ASSERT_NE(thread, kNullHandle);
  EXPECT_TRUE(SetThreadPriority(thread, kThreadPriorityTimeCritical));
  EXPECT_EQ(SharedProcessor(), -1);  // nothing is claimed before the thread runs
  ResumeThread(thread);
  ASSERT_EQ(WaitForSingleObject(thread, kLongWait), kWaitObject0);
  ASSERT_GE(sharedInside, 0);
  EXPECT_EQ(allowed, std::vector<int>{sharedInside});
  EXPECT_EQ(SharedProcessor(), -1);
  CloseHandle(thread);
}

}  // namespace
