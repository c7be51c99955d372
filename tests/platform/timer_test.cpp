/*
 * Tests waitable timers against the process clock. Each test runs under a ScopedTimeScale, so due
 * times, periods and waits are in process milliseconds, and elapsed time is checked with
 * GetTickCount. A timer is armed with SetWaitableTimer(handle, due, period), where period 0 means
 * it fires once, and is observed with WaitForSingleObject. TimerHandle ties each timer's handle to
 * the test's scope.
 */
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"
#include "platform/lasterror.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "scoped_time_scale.h"

namespace {

using namespace platform;

constexpr std::uint32_t kPatience = 60'000;  // process ms; never reached when the code works

// Closes the timer when the test leaves scope, including the early return of a failed ASSERT.
struct TimerHandle {
  Handle handle;
  explicit TimerHandle(bool manualReset) : handle(CreateWaitableTimer(manualReset, nullptr)) {}
  ~TimerHandle() { CloseHandle(handle); }
};

TEST(WaitableTimers, PeriodicTimerFiresRepeatedlyUntilCancelled) {
  ScopedTimeScale fast(100);
  TimerHandle timer(false);
  std::uint32_t start = GetTickCount();
  // First due at 10 ms, then every 10 ms, so the fifth tick comes no earlier than 10 + 4 × 10 = 50
  // ms, which the check below relies on.
  ASSERT_TRUE(SetWaitableTimer(timer.handle, 10, 10));
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(WaitForSingleObject(timer.handle, kPatience), kWaitObject0) << "tick " << i;
  }
  EXPECT_GE(GetTickCount() - start, 50u);
  EXPECT_TRUE(CancelWaitableTimer(timer.handle));
  WaitForSingleObject(timer.handle, 0);  // a period that ended before the cancel stays signalled
  // Once cancelled, no further period may signal within 100 ms.
  EXPECT_EQ(WaitForSingleObject(timer.handle, 100), kWaitTimeout);
}

TEST(WaitableTimers, OneShotTimerFiresOnceAfterItsDueTime) {
  ScopedTimeScale fast(10);
  for (bool manualReset : {false, true}) {
    SCOPED_TRACE(manualReset ? "manual reset" : "auto reset");
    TimerHandle timer(manualReset);
    std::uint32_t start = GetTickCount();
    ASSERT_TRUE(SetWaitableTimer(timer.handle, 200, 0));
    EXPECT_EQ(WaitForSingleObject(timer.handle, 0), kWaitTimeout);
    EXPECT_EQ(WaitForSingleObject(timer.handle, kPatience), kWaitObject0);
    EXPECT_GE(GetTickCount() - start, 200u);
    // A manual-reset timer stays signalled after the wait. An auto-reset one was cleared by that
    // wait, and with period 0 it never fires again.
    EXPECT_EQ(WaitForSingleObject(timer.handle, 300), manualReset ? kWaitObject0 : kWaitTimeout);
  }
}

TEST(WaitableTimers, MissedPeriodsAreNotDeliveredInABurst) {
  ScopedTimeScale fast(10);
  TimerHandle timer(false);
  ASSERT_TRUE(SetWaitableTimer(timer.handle, 500, 500));
  // At 500 ms per period, 5000 ms spans ten periods. The auto-reset timer must hold at most one
  // signal for all of them.
  Sleep(5000);  // ten periods nobody takes
  EXPECT_EQ(WaitForSingleObject(timer.handle, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(timer.handle, 0), kWaitTimeout);
  EXPECT_EQ(WaitForSingleObject(timer.handle, kPatience), kWaitObject0);  // the next period comes
}

TEST(WaitableTimers, SettingATimerAgainClearsItsSignal) {
  ScopedTimeScale fast(100);
  TimerHandle timer(true);
  // A due time of 0 signals at once. Re-arming far in the future must drop that signal, even on a
  // manual-reset timer.
  ASSERT_TRUE(SetWaitableTimer(timer.handle, 0, 0));
  ASSERT_EQ(WaitForSingleObject(timer.handle, kPatience), kWaitObject0);
  ASSERT_TRUE(SetWaitableTimer(timer.handle, 1'000'000, 0));
  EXPECT_EQ(WaitForSingleObject(timer.handle, 0), kWaitTimeout);
}

TEST(WaitableTimers, SettingATimerWakesThreadsAlreadyWaitingOnIt) {
  ScopedTimeScale fast(100);
  TimerHandle timer(false);
  Handle waiter = CreateThread([&] { return WaitForSingleObject(timer.handle, kPatience); }, false, nullptr);
  Sleep(2000);  // give the waiter time to start waiting on the idle timer
  ASSERT_TRUE(SetWaitableTimer(timer.handle, 10, 0));
  // Well before the waiter's own time-out, which would also find the timer due.
  EXPECT_EQ(WaitForSingleObject(waiter, kPatience / 2), kWaitObject0);
  // Waits for the thread to end before its exit code is read.
  WaitForSingleObject(waiter, kInfinite);
  // Starts as kWaitFailed, so a failed GetExitCodeThread cannot pass the check.
  std::uint32_t result = kWaitFailed;
  GetExitCodeThread(waiter, &result);
  EXPECT_EQ(result, kWaitObject0);
  CloseHandle(waiter);
}

TEST(WaitableTimers, ManyTimersKeepTheirOwnPeriods) {
  ScopedTimeScale fast(1000);
  TimerHandle slow(false);
  TimerHandle quick(false);
  const std::uint32_t start = GetTickCount();
  SetWaitableTimer(slow.handle, 100'000, 100'000);
  SetWaitableTimer(quick.handle, 10, 10);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(WaitForSingleObject(quick.handle, kPatience), kWaitObject0) << i;
  // Judged by the process clock, not by which timer a waiter sees first: a
  // loaded machine may hold this thread up past the slow timer's period.
  EXPECT_EQ(WaitForSingleObject(slow.handle, 10 * kPatience), kWaitObject0);
  EXPECT_GE(GetTickCount() - start, 100'000u) << "the slow timer kept the quick one's period";
}

TEST(WaitableTimers, BadHandlesAndNamesAreRefused) {
  Handle event = CreateEvent(true, false, nullptr);
  // An event's handle is not a timer, so both timer calls refuse it.
  EXPECT_FALSE(SetWaitableTimer(event, 10, 0));
  EXPECT_FALSE(CancelWaitableTimer(event));
  CloseHandle(event);

  Handle named = CreateWaitableTimer(false, "timer-test.named");
  Handle again = CreateWaitableTimer(false, "timer-test.named");
  // The second create opens the same timer and reports kErrorAlreadyExists. The wait on `again`
  // below proves that both handles reach one timer.
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  ScopedTimeScale fast(100);
  SetWaitableTimer(named, 0, 0);
  EXPECT_EQ(WaitForSingleObject(again, kPatience), kWaitObject0);
  CloseHandle(named);
  CloseHandle(again);
}

}  // namespace
