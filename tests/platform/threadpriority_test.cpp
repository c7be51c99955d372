// Thread priorities as an ordinary user gets them: no CAP_SYS_NICE, and the
// nice and real-time limits the system gives such a user. Each case runs in a
// fresh copy of this program, which drops the capability (root too) and sets
// the limits before its threads start.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/sync.h"
#include "platform/thread.h"
#include "tests/support/ordinaryuser.h"

namespace {

using namespace platform;

constexpr std::uint32_t kLongWait = 60'000;  // never reached when the code works

constexpr std::uint64_t kShortSliceNs = 100'000;

struct Scheduling {
  int nice = 0;
  int policy = -1;
  std::uint64_t sliceNs = 0;
};

// The record of sched_setattr(2) and sched_getattr(2).
struct SchedulerAttributes {
  std::uint32_t size, policy;
  std::uint64_t flags;
  std::int32_t nice;
  std::uint32_t priority;
  std::uint64_t runtime, deadline, period;
};

// The calling thread's time slice under the fair policy, as sched_getattr(2)
// reports it.
std::uint64_t OwnSliceNs() {
  SchedulerAttributes attributes{};
  if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0u) != 0) return 0;
  return attributes.runtime;
}

// Whether this kernel lets a thread choose its own fair slice.
bool CustomSlicesOffered() {
  bool offered = false;
  std::thread([&] {
    SchedulerAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.nice = getpriority(PRIO_PROCESS, 0);
    attributes.runtime = kShortSliceNs;
    offered = syscall(SYS_sched_setattr, 0, &attributes, 0u) == 0 && OwnSliceNs() == kShortSliceNs;
  }).join();
  return offered;
}

// The scheduling a platform thread runs with once set to `priority`.
Scheduling SchedulingAt(int priority) {
  Scheduling seen;
  Handle go = CreateEvent(true, false, nullptr);
  Handle thread = CreateThread(
      [&] {
        WaitForSingleObject(go, kLongWait);
        seen = {getpriority(PRIO_PROCESS, 0), sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, OwnSliceNs()};
        return 0u;
      },
      false, nullptr);
  SetThreadPriority(thread, priority);
  SetEvent(go);
  WaitForSingleObject(thread, kLongWait);
  CloseHandle(thread);
  CloseHandle(go);
  return seen;
}

// Whether this process may run a thread in a real-time policy at all (the
// limit may allow it while the system grants no real-time time).
bool RealTimeGranted() {
  bool granted = false;
  std::thread([&] {
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_min(SCHED_RR);
    granted = sched_setscheduler(0, SCHED_RR, &parameter) == 0;
  }).join();
  return granted;
}

struct Expected {
  const char* name;
  int priority;
  int offset;  // from the process's nice, before the limits
};
constexpr Expected kPriorities[] = {
    {"idle", kThreadPriorityIdle, 40},
    {"lowest", kThreadPriorityLowest, 10},
    {"below normal", kThreadPriorityBelowNormal, 5},
    {"normal", kThreadPriorityNormal, 0},
    {"above normal", kThreadPriorityAboveNormal, -5},
    {"highest", kThreadPriorityHighest, -10},
    {"time-critical", kThreadPriorityTimeCritical, -40},
};

// In the copy of the program: takes the limits, runs a thread at each
// priority and exits with what went wrong on stderr. A raise goes as far as
// the nice limit allows and never below the process's nice; a lowering goes
// where it was asked; time-critical runs real-time where the limit and the
// system grant it and its nice stops short, and otherwise, short of its nice,
// asks for the fair scheduler's shortest slice, which no other thread has.
[[noreturn]] void CheckAsOrdinaryUser(rlim_t niceLimit, rlim_t realTimeLimit) {
  if (!benchtest::TakeOrdinaryUserLimits(niceLimit, realTimeLimit)) {
    std::fputs("could not take an ordinary user's limits\n", stderr);
    std::_Exit(2);
  }
  const int processNice = getpriority(PRIO_PROCESS, 0);
  const int permitted = 20 - static_cast<int>(niceLimit);
  const bool realTimeGranted = realTimeLimit > 0 && RealTimeGranted();
  const bool slicesOffered = CustomSlicesOffered();
  std::string problems;
  for (const Expected& e : kPriorities) {
    const int asked = std::clamp(processNice + e.offset, -20, 19);
    const int nice = e.offset < 0 ? std::min(processNice, std::max(asked, permitted)) : asked;
    const int policy = e.priority == kThreadPriorityTimeCritical && realTimeGranted && nice > -20 ? SCHED_RR : SCHED_OTHER;
    const bool shortSlice = slicesOffered && e.priority == kThreadPriorityTimeCritical && policy == SCHED_OTHER &&
                            nice > std::clamp(processNice - 40, -20, 19);
    const Scheduling seen = SchedulingAt(e.priority);
    if ((seen.sliceNs == kShortSliceNs) != shortSlice) {
      problems += std::string(e.name) + ": slice " + std::to_string(seen.sliceNs) + " ns, expected " +
                  (shortSlice ? "the shortest" : "the default") + "\n";
    }
    if (seen.nice != nice || seen.policy != policy) {
      problems += std::string(e.name) + ": nice " + std::to_string(seen.nice) + " policy " +
                  std::to_string(seen.policy) + ", expected nice " + std::to_string(nice) + " policy " +
                  std::to_string(policy) + " (process nice " + std::to_string(processNice) + ")\n";
    }
  }
  std::fputs(problems.c_str(), stderr);
  std::_Exit(problems.empty() ? 0 : 1);
}

TEST(ThreadPriorityDeathTest, AUserWhoMayNotRaiseKeepsRaisedThreadsAtTheProcessNiceAndLowersTheOthers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckAsOrdinaryUser(0, 0), testing::ExitedWithCode(0), "");
}

TEST(ThreadPriorityDeathTest, ARaiseGoesAsFarAsTheUsersLimitsAllow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Room for a raise of 5 below the process's nice, and for real-time.
  const rlim_t niceLimit = static_cast<rlim_t>(25 - getpriority(PRIO_PROCESS, 0));
  rlimit nice{}, realTime{};
  getrlimit(RLIMIT_NICE, &nice);
  getrlimit(RLIMIT_RTPRIO, &realTime);
  if (nice.rlim_max < niceLimit || realTime.rlim_max < 1) {
    GTEST_SKIP() << "the hard limits here allow no raise (RLIMIT_NICE " << nice.rlim_max << ", RLIMIT_RTPRIO "
                 << realTime.rlim_max << ")";
  }
  EXPECT_EXIT(CheckAsOrdinaryUser(niceLimit, 1), testing::ExitedWithCode(0), "");
}

}  // namespace
