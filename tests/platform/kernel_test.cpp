/*
 * Tests a platform layer of kernel-style handles and wait objects: handle registration and
 * closing, manual- and auto-reset events with pulses and followers, single and multiple waits,
 * recursive mutexes and their abandonment, named objects, threads and their priorities, and one
 * event shared across three loaded libraries. Tests create objects through the platform calls and
 * drive them from the test thread and from helper threads. Helper threads usually return a wait
 * result or an error code as their exit code, which the test reads with GetExitCodeThread after
 * waiting on the thread handle. Tests that use fixed object names close every handle to them, so
 * the name is free again.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "platform/handles.h"
#include "platform/kernelobject.h"
#include "platform/lasterror.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

using namespace platform;

// An upper bound for waits that should end much sooner, so that a hang fails the wait with a
// timeout instead of blocking the whole suite.
constexpr std::uint32_t kLongWait = 60'000;  // never reached when the code works

// A KernelObject with nothing added: it can be registered and looked up by handle, but it cannot
// be waited on or set, as BadArgumentsFail shows.
class PlainObject : public KernelObject {};

// Closes a handle at the end of a test.
struct HandleCloser {
  Handle handle;
  // Closing in the destructor releases the handle even when an ASSERT leaves the test early.
  ~HandleCloser() { CloseHandle(handle); }
};

// Runs fn on a new thread and returns its handle.
Handle StartThread(ThreadFunction fn) {
  // false starts the thread running at once (true would start it suspended), and nullptr skips
  // reporting the thread id.
  Handle thread = CreateThread(std::move(fn), false, nullptr);
  // EXPECT rather than ASSERT, because an ASSERT cannot return a Handle from this helper.
  EXPECT_NE(thread, kNullHandle);
  return thread;
}

// Runs fn on a new thread, waits for it to end and returns its exit code.
std::uint32_t RunOnOtherThread(ThreadFunction fn) {
  Handle thread = StartThread(std::move(fn));
  // A thread handle becomes signalled once the thread has ended, so reaching kWaitObject0 here
  // means fn has returned.
  EXPECT_EQ(WaitForSingleObject(thread, kLongWait), kWaitObject0);
  std::uint32_t exitCode = 0;
  // The exit code is the value fn returned.
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  CloseHandle(thread);
  return exitCode;
}

// The name speaks of 31-bit values, but the test only checks that handles are positive, distinct
// over 100 registrations, and closable exactly once.
TEST(Handles, AreUniquePositive31BitValuesThatCloseOnce) {
  std::set<Handle> handles;
  for (int i = 0; i < 100; ++i) {
    Handle handle = RegisterObject(std::make_shared<PlainObject>());
    EXPECT_GT(handle, 0);
    EXPECT_TRUE(handles.insert(handle).second);
  }
  for (Handle handle : handles) {
    EXPECT_NE(LookupObject(handle), nullptr);
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(LookupObject(handle), nullptr);
    // Clearing the last error first proves that the failing close below is what sets
    // kErrorInvalidHandle.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  }
  EXPECT_FALSE(CloseHandle(kNullHandle));
  EXPECT_FALSE(CloseHandle(-4));
  // Registering no object yields the null handle rather than a usable one.
  EXPECT_EQ(RegisterObject(nullptr), kNullHandle);
}

TEST(Events, ManualResetStaysSignalledAndAutoResetReleasesOneWait) {
  // Each row gives the result of two zero-timeout polls in a row. An auto-reset event that starts
  // signalled, {false, true}, is taken by the first poll (kWaitObject0), so the second poll times
  // out. A manual-reset one stays signalled for both polls.
  const struct {
    bool manualReset;
    bool initialState;
    std::uint32_t firstWait;
    std::uint32_t secondWait;
  } cases[] = {
      {true, true, kWaitObject0, kWaitObject0},
      {false, true, kWaitObject0, kWaitTimeout},
      {true, false, kWaitTimeout, kWaitTimeout},
      {false, false, kWaitTimeout, kWaitTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " initial " << c.initialState);
    HandleCloser event{CreateEvent(c.manualReset, c.initialState, nullptr)};
    EXPECT_EQ(WaitForSingleObject(event.handle, 0), c.firstWait);
    EXPECT_EQ(WaitForSingleObject(event.handle, 0), c.secondWait);
    // Set followed by Reset must leave either kind non-signalled, which the poll below checks.
    EXPECT_TRUE(SetEvent(event.handle));
    EXPECT_TRUE(ResetEvent(event.handle));
    EXPECT_EQ(WaitForSingleObject(event.handle, 0), kWaitTimeout);
  }
}

TEST(Events, SetEventWakesAWaiterOnAnotherThread) {
  HandleCloser event{CreateEvent(false, false, nullptr)};
  // The lambda returns its wait result, so the thread's exit code reports how its wait ended.
  Handle waiter = StartThread([&] { return WaitForSingleObject(event.handle, kLongWait); });
  // The set may come before the waiter starts waiting; the auto-reset event stays signalled until
  // a wait takes it, so the test holds either way.
  EXPECT_TRUE(SetEvent(event.handle));
  ASSERT_EQ(WaitForSingleObject(waiter, kLongWait), kWaitObject0);
  std::uint32_t result = 0;
  GetExitCodeThread(waiter, &result);
  EXPECT_EQ(result, kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), kWaitTimeout);  // the waiter took it
  CloseHandle(waiter);
}

TEST(Events, PulseLeavesTheEventNonSignalled) {
  for (bool manualReset : {true, false}) {
    HandleCloser event{CreateEvent(manualReset, true, nullptr)};
    EXPECT_TRUE(PulseEvent(event.handle));
    // The event started signalled, so this shows the pulse itself resets it for both kinds.
    EXPECT_EQ(WaitForSingleObject(event.handle, 0), kWaitTimeout) << manualReset;
  }
}

TEST(Events, PulseOfAManualResetEventReleasesWaitingThreads) {
  HandleCloser event{CreateEvent(true, false, nullptr)};
  Handle waiters[] = {StartThread([&] { return WaitForSingleObject(event.handle, kLongWait); }),
                      StartThread([&] { return WaitForSingleObject(event.handle, kLongWait); })};
  // A pulse only releases threads that already wait, so pulse until both went.
  std::uint32_t result = kWaitTimeout;
  // At most 1000 rounds of a pulse followed by a 10-unit wait-all on the two thread handles; the
  // loop stops once both threads have ended and the wait returns kWaitObject0.
  for (int attempt = 0; attempt < 1000 && result == kWaitTimeout; ++attempt) {
    PulseEvent(event.handle);
    result = WaitForMultipleObjects(2, waiters, true, 10);
  }
  EXPECT_EQ(result, kWaitObject0);
  for (Handle waiter : waiters) {
    std::uint32_t exitCode = 0;
    GetExitCodeThread(waiter, &exitCode);
    EXPECT_EQ(exitCode, kWaitObject0);
    CloseHandle(waiter);
  }
}

TEST(Events, AFollowerIsSetWithItsEventUntilUnlinkedAndMayBeClosedFirst) {
  HandleCloser leader{CreateEvent(true, false, nullptr)};
  HandleCloser next{CreateEvent(false, false, nullptr)};
  Handle follower = CreateEvent(false, false, nullptr);
  // The chain is leader → follower → next, used to show that setting reaches only one link.
  ASSERT_TRUE(SetEventFollower(leader.handle, follower));
  ASSERT_TRUE(SetEventFollower(follower, next.handle));

  EXPECT_TRUE(SetEvent(leader.handle));
  EXPECT_EQ(WaitForSingleObject(follower, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(next.handle, 0), kWaitTimeout) << "a follower's follower is not set";
  ResetEvent(follower);  // resetting the leader leaves the follower alone, and the reverse
  EXPECT_EQ(WaitForSingleObject(leader.handle, 0), kWaitObject0);

  // The leader is still signalled from the SetEvent above; the pulse resets it but sets the
  // follower.
  EXPECT_TRUE(PulseEvent(leader.handle));
  EXPECT_EQ(WaitForSingleObject(follower, 0), kWaitObject0) << "a pulse sets the follower";

  // The follower is closed while the leader still links to it.
  CloseHandle(follower);
  EXPECT_TRUE(SetEvent(leader.handle)) << "a closed follower is skipped";
  // Linking kNullHandle removes the link.
  EXPECT_TRUE(SetEventFollower(leader.handle, kNullHandle));
  // follower was closed above, so its handle no longer names an event.
  EXPECT_FALSE(SetEventFollower(leader.handle, follower)) << "no event behind the handle";
}

TEST(Waits, WaitAnyReportsTheLowestSignalledIndexAndTakesOnlyThatObject) {
  Handle events[3];
  for (Handle& event : events) event = CreateEvent(false, false, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, events, false, 0), kWaitTimeout);

  // Setting index 2 before index 1 shows the result follows index order, not the order of setting.
  SetEvent(events[2]);
  SetEvent(events[1]);
  // Only event 1 is taken, so the next poll finds event 2 (kWaitObject0 + 2), and the one after
  // that finds none.
  EXPECT_EQ(WaitForMultipleObjects(3, events, false, 0), kWaitObject0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, events, false, 0), kWaitObject0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, false, 0), kWaitTimeout);
  for (Handle event : events) CloseHandle(event);
}

TEST(Waits, WaitAllTakesEveryObjectAtOnceOrNone) {
  Handle events[2] = {CreateEvent(false, true, nullptr), CreateEvent(false, false, nullptr)};
  // events[0] is signalled and events[1] is not, so the wait-all cannot succeed.
  EXPECT_EQ(WaitForMultipleObjects(2, events, true, 0), kWaitTimeout);
  // The failed wait-all must not have consumed the signalled auto-reset event.
  EXPECT_EQ(WaitForSingleObject(events[0], 0), kWaitObject0);

  // Sets events[0] again, because the single wait just above took it.
  SetEvent(events[0]);
  // This wait-all can only succeed after the SetEvent on events[1] below, whether that comes
  // before or after the thread starts waiting.
  Handle waiter = StartThread([&] { return WaitForMultipleObjects(2, events, true, kLongWait); });
  SetEvent(events[1]);
  ASSERT_EQ(WaitForSingleObject(waiter, kLongWait), kWaitObject0);
  std::uint32_t result = 0;
  GetExitCodeThread(waiter, &result);
  EXPECT_EQ(result, kWaitObject0);
  // A wait-any poll over both events times out, so the wait-all took both auto-reset events.
  EXPECT_EQ(WaitForMultipleObjects(2, events, false, 0), kWaitTimeout);  // both taken
  CloseHandle(waiter);
  for (Handle event : events) CloseHandle(event);
}

TEST(Waits, BadArgumentsFail) {
  HandleCloser event{CreateEvent(true, true, nullptr)};
  HandleCloser plain{RegisterObject(std::make_shared<PlainObject>())};
  Handle closed = CreateEvent(true, true, nullptr);
  CloseHandle(closed);
  // One handle more than kMaximumWaitObjects allows, all the same event.
  std::vector<Handle> tooMany(kMaximumWaitObjects + 1, event.handle);
  Handle twice[] = {event.handle, event.handle};

  const struct {
    const char* what;
    std::uint32_t count;
    const Handle* handles;
    bool waitAll;
    std::uint32_t error;
  } cases[] = {
      {"closed handle", 1, &closed, false, kErrorInvalidHandle},
      {"object that cannot be waited on", 1, &plain.handle, false, kErrorInvalidHandle},
      {"no objects", 0, &event.handle, false, kErrorInvalidParameter},
      {"too many objects", static_cast<std::uint32_t>(tooMany.size()), tooMany.data(), false,
       kErrorInvalidParameter},
      {"one object twice in a wait-all", 2, twice, true, kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    // Every row must fail with kWaitFailed and leave its own error code; the zero timeout keeps a
    // case from blocking if it wrongly waits.
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), kWaitFailed) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // The same event is signalled and manual-reset, so a wait-any over the pair returns index 0.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, false, 0), kWaitObject0);  // fine for wait-any
  EXPECT_FALSE(SetEvent(plain.handle));
}

TEST(Mutexes, AreRecursiveAndOnlyTheOwnerReleasesThem) {
  // Created owned by the test thread, so the wait just below makes the recursion depth two.
  HandleCloser mutex{CreateMutex(true, nullptr)};
  EXPECT_EQ(WaitForSingleObject(mutex.handle, 0), kWaitObject0);  // owner enters again
  // The thread returns 0 if its release succeeds and the last error otherwise, so kErrorNotOwner
  // shows that a non-owner may not release.
  EXPECT_EQ(RunOnOtherThread([&] {
              SetLastError(0);
              bool released = ReleaseMutex(mutex.handle);
              return released ? 0u : GetLastError();
            }),
            kErrorNotOwner);
  EXPECT_EQ(RunOnOtherThread([&] { return WaitForSingleObject(mutex.handle, 0); }), kWaitTimeout);

  // The first release drops the depth to one; the mutex stays owned, as the other thread's timeout
  // below shows.
  EXPECT_TRUE(ReleaseMutex(mutex.handle));
  EXPECT_EQ(RunOnOtherThread([&] { return WaitForSingleObject(mutex.handle, 0); }), kWaitTimeout);
  // The second release frees it; a third release has no owner left and fails with kErrorNotOwner.
  EXPECT_TRUE(ReleaseMutex(mutex.handle));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mutex.handle));
  EXPECT_EQ(GetLastError(), kErrorNotOwner);
}

TEST(Mutexes, ReleaseHandsTheMutexToAWaitingThread) {
  HandleCloser mutex{CreateMutex(true, nullptr)};
  HandleCloser taken{CreateEvent(true, false, nullptr)};
  HandleCloser done{CreateEvent(true, false, nullptr)};
  Handle waiter = StartThread([&] {
    std::uint32_t result = WaitForSingleObject(mutex.handle, kLongWait);
    SetEvent(taken.handle);
    WaitForSingleObject(done.handle, kLongWait);
    ReleaseMutex(mutex.handle);
    return result;
  });
  // The 50-unit timeout shows the waiter is still blocked while the test thread owns the mutex.
  EXPECT_EQ(WaitForSingleObject(taken.handle, 50), kWaitTimeout);
  ReleaseMutex(mutex.handle);
  EXPECT_EQ(WaitForSingleObject(taken.handle, kLongWait), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(mutex.handle, 0), kWaitTimeout);  // the waiter owns it now
  // Lets the waiter release the mutex and end, after which the test thread can take it.
  SetEvent(done.handle);
  EXPECT_EQ(WaitForSingleObject(waiter, kLongWait), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(mutex.handle, 0), kWaitObject0);
  ReleaseMutex(mutex.handle);
  CloseHandle(waiter);
}

TEST(Mutexes, AreAbandonedWhenTheOwnerThreadEnds) {
  // Whether the thread came from CreateThread or elsewhere, its end abandons.
  const struct {
    const char* what;
    // A plain function pointer, which the captureless lambdas below convert to.
    void (*runToEnd)(Handle mutex);
  } owners[] = {
      {"CreateThread", [](Handle mutex) {
         // The helper thread takes the free mutex and ends without releasing it.
         RunOnOtherThread([=] { return WaitForSingleObject(mutex, 0); });
       }},
      {"std::thread", [](Handle mutex) { std::thread([=] { WaitForSingleObject(mutex, 0); }).join(); }},
  };
  for (const auto& owner : owners) {
    SCOPED_TRACE(owner.what);
    HandleCloser other{CreateEvent(false, false, nullptr)};
    HandleCloser mutex{CreateMutex(false, nullptr)};
    owner.runToEnd(mutex.handle);

    Handle objects[] = {other.handle, mutex.handle};
    // The mutex sits at index 1, so the abandoned result is kWaitAbandoned0 + 1, and the
    // unsignalled event at index 0 does not get in the way.
    EXPECT_EQ(WaitForMultipleObjects(2, objects, false, 0), kWaitAbandoned0 + 1);
    // The abandoned wait took ownership, and the next one is ordinary.
    EXPECT_EQ(RunOnOtherThread([&] { return WaitForSingleObject(mutex.handle, 0); }), kWaitTimeout);
    EXPECT_EQ(WaitForSingleObject(mutex.handle, 0), kWaitObject0);
    // Two releases: one for the abandoned wait, which took ownership, and one for the recursive
    // wait just above.
    EXPECT_TRUE(ReleaseMutex(mutex.handle));
    EXPECT_TRUE(ReleaseMutex(mutex.handle));
  }
}

TEST(NamedObjects, ShareOneObjectPerNameUntilTheLastHandleCloses) {
  // A non-zero last error shows that the first create writes kErrorSuccess itself.
  SetLastError(12345);
  Handle first = CreateEvent(true, false, "kernel-test.shared");
  EXPECT_EQ(GetLastError(), kErrorSuccess);
  Handle second = CreateEvent(false, true, "kernel-test.shared");  // flags ignored
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  Handle opened = OpenEvent("kernel-test.shared");
  ASSERT_NE(second, kNullHandle);
  EXPECT_NE(second, first);
  EXPECT_NE(opened, kNullHandle);

  // second was asked to start signalled, yet it times out: it shares the manual-reset,
  // non-signalled object made by first.
  EXPECT_EQ(WaitForSingleObject(second, 0), kWaitTimeout);
  SetEvent(opened);
  EXPECT_EQ(WaitForSingleObject(first, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(second, 0), kWaitObject0);  // manual reset, as first created

  CloseHandle(first);
  CloseHandle(second);
  // The object lives while any handle is open, so the set made through opened still holds.
  EXPECT_EQ(WaitForSingleObject(opened, 0), kWaitObject0);  // still the same object
  CloseHandle(opened);

  SetLastError(0);
  // With the last handle closed, the name is gone, and opening it fails with kErrorFileNotFound.
  EXPECT_EQ(OpenEvent("kernel-test.shared"), kNullHandle);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  HandleCloser renewed{CreateEvent(true, false, "kernel-test.shared")};
  EXPECT_EQ(GetLastError(), kErrorSuccess);
  // The new object starts as asked, not as the closed one was left.
  EXPECT_EQ(WaitForSingleObject(renewed.handle, 0), kWaitTimeout);
}

TEST(NamedObjects, ANameHeldByAnotherKindIsRefused) {
  HandleCloser mutex{CreateMutex(false, "kernel-test.kind")};
  SetLastError(0);
  // The name belongs to a mutex, so creating an event under it fails with kErrorInvalidHandle, and
  // OpenEvent finds nothing.
  EXPECT_EQ(CreateEvent(true, false, "kernel-test.kind"), kNullHandle);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_EQ(OpenEvent("kernel-test.kind"), kNullHandle);
  HandleCloser sameMutex{OpenMutex("kernel-test.kind")};
  EXPECT_NE(sameMutex.handle, kNullHandle);
}

TEST(NamedObjects, OpeningAnExistingMutexDoesNotTakeIt) {
  HandleCloser created{CreateMutex(false, "kernel-test.mutex")};
  std::uint32_t result = RunOnOtherThread([] {
    // Asking for initial ownership of a mutex that already exists does not take it, so this thread
    // ends owning nothing.
    Handle opened = CreateMutex(true, "kernel-test.mutex");
    std::uint32_t error = GetLastError();
    CloseHandle(opened);
    return error;
  });
  EXPECT_EQ(result, kErrorAlreadyExists);
  // kWaitObject0 rather than kWaitAbandoned0 shows the other thread never owned the mutex.
  EXPECT_EQ(WaitForSingleObject(created.handle, 0), kWaitObject0);  // not abandoned, just free
  ReleaseMutex(created.handle);
}

TEST(Threads, StartSuspendedRunToTheirExitCodeAndKnowTheirId) {
  HandleCloser ran{CreateEvent(true, false, nullptr)};
  std::uint32_t idInside = 0;
  std::uint32_t id = 0;
  Handle thread = CreateThread(
      [&] {
        idInside = GetCurrentThreadId();
        SetEvent(ran.handle);
        return 42u;
      },
      true, &id);
  ASSERT_NE(thread, kNullHandle);
  EXPECT_NE(id, 0u);
  // The id is reported before the thread runs and differs from the caller's id.
  EXPECT_NE(id, GetCurrentThreadId());

  std::uint32_t exitCode = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, kStillActive);
  // The 100-unit timeout shows that the suspended function has not run.
  EXPECT_EQ(WaitForSingleObject(ran.handle, 100), kWaitTimeout);

  // ResumeThread returns 1 for this suspended thread and 0 once it is no longer suspended, as the
  // later call shows.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, kLongWait), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), kWaitObject0);  // stays signalled
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, 42u);
  // The id seen inside the thread matches the one reported at creation.
  EXPECT_EQ(idInside, id);
  EXPECT_EQ(ResumeThread(thread), 0u);
  EXPECT_TRUE(CloseHandle(thread));  // joins the ended thread
}

TEST(Threads, ClosingTheHandleOfARunningThreadLetsItFinish) {
  HandleCloser go{CreateEvent(true, false, nullptr)};
  HandleCloser finished{CreateEvent(true, false, nullptr)};
  Handle thread = StartThread([&] {
    WaitForSingleObject(go.handle, kLongWait);
    SetEvent(finished.handle);
    return 0u;
  });
  // The close comes before go is set, so the thread is still running when its handle is closed.
  EXPECT_TRUE(CloseHandle(thread));
  SetEvent(go.handle);
  EXPECT_EQ(WaitForSingleObject(finished.handle, kLongWait), kWaitObject0);
}

TEST(Threads, PrioritiesAreBestEffort) {
  HandleCloser go{CreateEvent(true, false, nullptr)};
  HandleCloser thread{StartThread([&] { return WaitForSingleObject(go.handle, kLongWait); })};
  for (int priority : {kThreadPriorityTimeCritical, kThreadPriorityHighest, kThreadPriorityIdle,
                       kThreadPriorityNormal}) {
    // Each priority must read back exactly as set, even where the system cannot grant it.
    EXPECT_TRUE(SetThreadPriority(thread.handle, priority)) << priority;
    EXPECT_EQ(GetThreadPriority(thread.handle), priority);
  }
  SetLastError(0);
  // 7 is not an accepted priority, so the call fails with kErrorInvalidParameter.
  EXPECT_FALSE(SetThreadPriority(thread.handle, 7));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_TRUE(SetPriorityClass(kRealtimePriorityClass));
  EXPECT_TRUE(SetPriorityClass(kNormalPriorityClass));
  SetEvent(go.handle);
  EXPECT_EQ(WaitForSingleObject(thread.handle, kLongWait), kWaitObject0);

  HandleCloser event{CreateEvent(true, false, nullptr)};
  // An event handle is not a thread: setting fails, getting returns kThreadPriorityErrorReturn,
  // and ResumeThread returns 0xFFFFFFFF.
  EXPECT_FALSE(SetThreadPriority(event.handle, kThreadPriorityNormal));
  EXPECT_EQ(GetThreadPriority(event.handle), kThreadPriorityErrorReturn);
  EXPECT_EQ(ResumeThread(event.handle), 0xFFFFFFFFu);
}

// Without the privilege to favour threads (as a CI runner has it), a thread
// that asks for time-critical priority keeps what it had: the nearest nice
// value the system permits would be the least favourable one of all.
TEST(Threads, AFavourRefusedLeavesTheThreadItsPriority) {
  // In the threadsafe style the child re-runs the test binary, so dropping the user id and
  // starting threads there leave the parent process untouched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto niceOfTimeCriticalThread = [] {
    // Exits with 2, which fails the expectation, if dropping root to user id 65534 does not work.
    if (getuid() == 0 && setuid(65534) != 0) std::_Exit(2);  // the privilege goes with root
    const int before = getpriority(PRIO_PROCESS, 0);
    HandleCloser go{CreateEvent(true, false, nullptr)};
    // Atomic because the helper thread writes it and the main thread reads it after the join wait.
    std::atomic<int> nice{before};
    HandleCloser thread{StartThread([&] {
      WaitForSingleObject(go.handle, kLongWait);
      nice = getpriority(PRIO_PROCESS, 0);  // this thread's own nice value
      return 0u;
    })};
    // go is set only after this call, so the helper measures its nice value after the priority
    // request.
    SetThreadPriority(thread.handle, kThreadPriorityTimeCritical);
    SetEvent(go.handle);
    WaitForSingleObject(thread.handle, kLongWait);
    // A larger nice value means less favoured, so exit code 0 means the thread kept its priority
    // or gained one.
    std::_Exit(nice <= before ? 0 : 1);
  };
  // The empty pattern accepts any output; only the exit code is checked.
  EXPECT_EXIT(niceOfTimeCriticalThread(), ::testing::ExitedWithCode(0), "");
}

// Three libraries share one event: one creates it by name, one waits on it
// on its own thread, one sets it by handle.
TEST(Libraries, AnEventCreatedInOneLibraryAndSetInAnotherWakesAWaiterInAThird) {
  ModuleHandle maker = LoadLibrary("FWTEST_EVENTMAKER.DLL");
  ModuleHandle setter = LoadLibrary("fwtest_eventsetter.dll");
  ModuleHandle waiter = LoadLibrary("Fwtest_EventWaiter.dll");
  ASSERT_TRUE(maker && setter && waiter);
  // Handles cross the library boundary as std::int32_t, matching how Handle values are passed
  // here.
  auto makeEvent = BindEntryPoint<std::int32_t (*)(const char*)>(maker, "MakeEvent");
  auto setEvent = BindEntryPoint<std::int32_t (*)(std::int32_t)>(setter, "SetEventByHandle");
  auto startWaiter = BindEntryPoint<std::int32_t (*)(std::int32_t, std::uint32_t)>(waiter, "StartWaiter");
  ASSERT_TRUE(makeEvent && setEvent && startWaiter);

  Handle event = makeEvent("kernel-test.cross-library");
  ASSERT_NE(event, kNullHandle);
  // The waiter library starts a thread that waits on the event and returns a handle to it.
  Handle waitingThread = startWaiter(event, kLongWait);
  ASSERT_NE(waitingThread, kNullHandle);
  EXPECT_EQ(setEvent(event), 1);

  ASSERT_EQ(WaitForSingleObject(waitingThread, kLongWait), kWaitObject0);
  // Starts from kWaitFailed, so a thread that failed to report leaves a value that fails the
  // check.
  std::uint32_t waitResult = kWaitFailed;
  GetExitCodeThread(waitingThread, &waitResult);
  EXPECT_EQ(waitResult, kWaitObject0);
  CloseHandle(waitingThread);
  CloseHandle(event);
  // The libraries are freed only after the thread and event handles are closed.
  for (ModuleHandle module : {maker, setter, waiter}) FreeLibrary(module);
}

}  // namespace
