#include "platform/thread.h"

#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/lasterror.h"
#include "platform/processorclaim.h"
#include "platform/waitable.h"

namespace platform {

namespace {

bool IsThreadPriority(int priority) {
  return (priority >= kThreadPriorityLowest && priority <= kThreadPriorityHighest) ||
         priority == kThreadPriorityIdle || priority == kThreadPriorityTimeCritical;
}

constexpr int kMostFavourableNice = -20;
constexpr int kLeastFavourableNice = 19;
constexpr int kNiceSpan = kLeastFavourableNice - kMostFavourableNice + 1;

// Thread priorities become nice values relative to the process's own, as a
// thread's priority is relative to its process's class: a program started
// with `nice` keeps its threads in the same order, all lower.
int NiceOffsetFor(int priority) {
  switch (priority) {
    case kThreadPriorityIdle: return kNiceSpan;  // the least favourable, whatever the process's
    case kThreadPriorityLowest: return 10;
    case kThreadPriorityBelowNormal: return 5;
    case kThreadPriorityAboveNormal: return -5;
    case kThreadPriorityHighest: return -10;
    case kThreadPriorityTimeCritical: return -kNiceSpan;  // the most favourable
    default: return 0;
  }
}

// The process's nice value: its first thread's, which the user chose when
// starting the program (or the system's default).
int ProcessNice() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  return errno == 0 ? nice : 0;
}

std::optional<int> NiceOf(pid_t nativeId) {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(nativeId));
  if (errno != 0) return std::nullopt;
  return nice;
}

bool SetNice(pid_t nativeId, int nice) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(nativeId), nice) == 0;
}

// The most favourable nice value this process may set without privileges.
int MostFavourablePermittedNice() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) != 0) return kLeastFavourableNice + 1;
  if (limit.rlim_cur == RLIM_INFINITY) return kMostFavourableNice;
  return 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
}

// A time-critical thread whose nice value stops short of the most favourable
// runs in the real-time round-robin policy instead, where the user's limits
// grant one (RLIMIT_RTPRIO, set by an administrator for that purpose): at its
// lowest priority, which is enough to go before every ordinary thread; round
// robin, so that the time-critical threads sharing one processor take turns;
// and not handed on to threads it starts.
void ScheduleRealTime(pid_t nativeId, bool on) {
  const int policy = sched_getscheduler(nativeId) & ~SCHED_RESET_ON_FORK;
  const bool isRealTime = policy == SCHED_RR || policy == SCHED_FIFO;
  if (on == isRealTime) return;
  sched_param parameter{};
  parameter.sched_priority = on ? sched_get_priority_min(SCHED_RR) : 0;
  sched_setscheduler(nativeId, on ? SCHED_RR | SCHED_RESET_ON_FORK : SCHED_OTHER, &parameter);
}

// The scheduler's attributes record (sched_setattr(2)); the C library has no
// declaration of it.
struct SchedulerAttributes {
  std::uint32_t size;
  std::uint32_t policy;
  std::uint64_t flags;
  std::int32_t nice;
  std::uint32_t priority;
  std::uint64_t runtimeNs;  // for the fair policy: the thread's time slice
  std::uint64_t deadlineNs;
  std::uint64_t periodNs;
};

// The shortest time slice the fair scheduler grants (0.1 ms). A thread that
// asks for it gets an early virtual deadline, so when it wakes on a busy
// processor it goes before the threads that use up their whole slices;
// over a run it gets no more processor time than its weight gives it. No
// privilege is needed, so a time-critical thread that may not raise its
// priority still answers a frame soon after it comes.
constexpr std::uint64_t kShortSliceNs = 100'000;

// Sets the fair scheduler's slice of a thread (0: the system's default),
// keeping its nice value. Kernels without custom slices ignore the request.
void SetFairSlice(pid_t nativeId, std::uint64_t sliceNs) {
  const std::optional<int> nice = NiceOf(nativeId);
  if (!nice) return;
  SchedulerAttributes attributes{};
  attributes.size = sizeof attributes;
  attributes.policy = SCHED_OTHER;
  attributes.nice = *nice;
  attributes.runtimeNs = sliceNs;
  syscall(SYS_sched_setattr, nativeId, &attributes, 0u);
}

}  // namespace

// Best effort. A raise the system refuses (an ordinary user's RLIMIT_NICE)
// goes as far as the limit allows, and never leaves the thread lower than it
// was: a refused raise must not become a lowering.
void ApplyThreadPriority(pid_t nativeId, int priority) {
  const int wanted =
      std::clamp(ProcessNice() + NiceOffsetFor(priority), kMostFavourableNice, kLeastFavourableNice);
  if (!SetNice(nativeId, wanted)) {
    const int permitted = std::max(wanted, MostFavourablePermittedNice());
    const std::optional<int> current = NiceOf(nativeId);
    if (current && permitted < *current) SetNice(nativeId, permitted);
  }
  const std::optional<int> reached = NiceOf(nativeId);
  const bool shortOfWanted = priority == kThreadPriorityTimeCritical && reached && *reached > wanted;
  ScheduleRealTime(nativeId, shortOfWanted);
  if (sched_getscheduler(nativeId) == SCHED_OTHER) SetFairSlice(nativeId, shortOfWanted ? kShortSliceNs : 0);
}

// A thread started by CreateThread. Its handle is signalled when it ends.
// Guarded by the dispatcher lock, except the std::thread itself.
class ThreadObject final : public WaitableObject {
 public:
  ThreadObject(ThreadFunction function, bool suspended)
      : function_(std::move(function)), id_(NewThreadId()), suspendCount_(suspended ? 1 : 0) {}

  // The running thread holds a reference, so the last one goes either in the
  // thread itself as it ends (detach: it is finishing) or in another thread
  // after it has ended (join).
  ~ThreadObject() override {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }

  bool IsSignalledFor(const ThreadRecord&) const override { return ended_; }
  bool Acquire(ThreadRecord&) override { return false; }

  void Start(std::shared_ptr<ThreadObject> self) { thread_ = std::thread(&ThreadObject::Run, std::move(self)); }

  std::uint32_t Id() const { return id_; }

  std::uint32_t Resume() {
    std::uint32_t previous = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0) resumed_.notify_one();
    return previous;
  }

  void SetPriority(int priority) {
    priority_ = priority;
    if (nativeId_ != 0) ApplyToRunningThread();
  }
  int Priority() const { return priority_; }
  std::uint32_t ExitCode() const { return ended_ ? exitCode_ : kStillActive; }

 private:
  static void Run(std::shared_ptr<ThreadObject> self) {
    AdoptThreadId(self->id_);
    {
      auto lock = Dispatcher::Instance().Acquire();
      self->resumed_.wait(lock, [&] { return self->suspendCount_ == 0; });
      self->nativeId_ = gettid();
      if (self->priority_ != kThreadPriorityNormal) self->ApplyToRunningThread();
    }
    std::uint32_t exitCode = self->function_();
    self->function_ = nullptr;  // what the function holds goes with its thread
    AbandonMutexesOwnedBy(CurrentThreadRecord());
    auto lock = Dispatcher::Instance().Acquire();
    self->processorClaim_.reset();
    self->nativeId_ = 0;  // the system may hand the id to another thread now
    self->exitCode_ = exitCode;
    self->ended_ = true;
    Dispatcher::Instance().Signalled(*self);
  }

  // The priority, and the shared processor for a time-critical thread: those
  // are the threads that hand frames to each other.
  void ApplyToRunningThread() {
    ApplyThreadPriority(nativeId_, priority_);
    if (priority_ != kThreadPriorityTimeCritical) {
      processorClaim_.reset();
    } else if (!processorClaim_) {
      processorClaim_.emplace(nativeId_);
    }
  }

  ThreadFunction function_;
  const std::uint32_t id_;
  std::uint32_t suspendCount_;
  std::condition_variable_any resumed_;
  pid_t nativeId_ = 0;
  int priority_ = kThreadPriorityNormal;
  std::optional<ProcessorClaim> processorClaim_;
  bool ended_ = false;
  std::uint32_t exitCode_ = kStillActive;
  std::thread thread_;
};

Handle CreateThread(ThreadFunction fn, bool suspended, std::uint32_t* threadId, std::size_t /*stackSize*/) {
  if (!fn) {
    SetLastError(kErrorInvalidParameter);
    return kNullHandle;
  }
  auto thread = std::make_shared<ThreadObject>(std::move(fn), suspended);
  try {
    thread->Start(thread);
  } catch (const std::system_error&) {
    SetLastError(kErrorNotEnoughMemory);
    return kNullHandle;
  }
  if (threadId != nullptr) *threadId = thread->Id();
  return RegisterObject(std::move(thread));
}

std::uint32_t ResumeThread(Handle handle) {
  auto thread = LookupObjectAs<ThreadObject>(handle);
  if (!thread) return 0xFFFFFFFF;
  auto lock = Dispatcher::Instance().Acquire();
  return thread->Resume();
}

bool SetThreadPriority(Handle handle, int priority) {
  auto thread = LookupObjectAs<ThreadObject>(handle);
  if (!thread) return false;
  if (!IsThreadPriority(priority)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  auto lock = Dispatcher::Instance().Acquire();
  thread->SetPriority(priority);
  return true;
}

int GetThreadPriority(Handle handle) {
  auto thread = LookupObjectAs<ThreadObject>(handle);
  if (!thread) return kThreadPriorityErrorReturn;
  auto lock = Dispatcher::Instance().Acquire();
  return thread->Priority();
}

bool GetExitCodeThread(Handle handle, std::uint32_t* exitCode) {
  if (exitCode == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  auto thread = LookupObjectAs<ThreadObject>(handle);
  if (!thread) return false;
  auto lock = Dispatcher::Instance().Acquire();
  *exitCode = thread->ExitCode();
  return true;
}

std::uint32_t GetCurrentThreadId() { return CurrentThreadRecord().id; }

bool SetPriorityClass(std::uint32_t priorityClass) {
  constexpr std::uint32_t kKnownClasses[] = {0x40, 0x4000, kNormalPriorityClass, 0x8000, 0x80,
                                             kRealtimePriorityClass};
  for (auto known : kKnownClasses) {
    if (priorityClass == known) return true;  // the threads' own priorities carry the weight
  }
  SetLastError(kErrorInvalidParameter);
  return false;
}

}  // namespace platform
