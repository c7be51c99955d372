#include "platform/waitable.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/clock.h"
#include "platform/sync.h"

namespace platform {

struct Waiter {
  static constexpr std::uint32_t kNoResult = 0xFFFFFFFF;

  ThreadRecord& thread;
  const WaitList& objects;
  bool waitAll;
  // Stored last by the thread that satisfies the wait, after it unregistered
  // the waiter: from then on the waiting thread may return without the lock.
  std::atomic<std::uint32_t> result{kNoResult};

  std::optional<std::uint32_t> Result() const {
    const std::uint32_t value = result.load(std::memory_order_acquire);
    return value != kNoResult ? std::optional(value) : std::nullopt;
  }
};

void Parker::Wake() {
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  woken_.notify_one();
}

bool Parker::Park(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  const auto wakeCame = [this] { return pending_; };
  const bool woken = deadline ? woken_.wait_until(lock, *deadline, wakeCame) : (woken_.wait(lock, wakeCame), true);
  pending_ = false;
  return woken;
}

void Dispatcher::Lock::lock() {
  dispatcher_.mutex_.lock();
  owned_ = true;
}

void Dispatcher::Lock::unlock() {
  std::vector<std::shared_ptr<Parker>> wakes;
  wakes.swap(dispatcher_.pendingWakes_);
  owned_ = false;
  dispatcher_.mutex_.unlock();
  for (const auto& parker : wakes) parker->Wake();
}

namespace {

std::atomic<std::uint32_t> nextThreadId{1};

// A thread that ends abandons the mutexes it still owns, whoever started it.
void EndThread(void* record) {
  auto* thread = static_cast<ThreadRecord*>(record);
  AbandonMutexesOwnedBy(*thread);
  delete thread;
}

// The calling thread's record lives under a key of the thread library, not in
// a C++ thread-local object: the key's destructor runs only after every
// thread-local destructor of the thread, which may still sleep or wait, and
// the thread that ends the process never runs it, so the libraries' static
// destructors (closing the cards left open) still find their thread's record.
pthread_key_t RecordKey() {
  static const pthread_key_t key = [] {
    pthread_key_t created{};
    if (pthread_key_create(&created, EndThread) != 0) std::abort();  // no thread could wait
    return created;
  }();
  return key;
}

}  // namespace

std::uint32_t NewThreadId() { return nextThreadId++; }

ThreadRecord& CurrentThreadRecord() {
  auto* record = static_cast<ThreadRecord*>(pthread_getspecific(RecordKey()));
  return record != nullptr ? *record : AdoptThreadId(NewThreadId());
}

ThreadRecord& AdoptThreadId(std::uint32_t id) {
  auto record = std::make_unique<ThreadRecord>();
  record->id = id;
  delete static_cast<ThreadRecord*>(pthread_getspecific(RecordKey()));
  if (pthread_setspecific(RecordKey(), record.get()) != 0) throw std::bad_alloc();
  return *record.release();
}

Dispatcher& Dispatcher::Instance() {
  static auto* dispatcher = new Dispatcher;  // never destroyed: threads may outlive main
  return *dispatcher;
}

void Dispatcher::CatchUp(const WaitList& objects) {
  std::optional<std::chrono::nanoseconds> now;
  for (const auto& object : objects) {
    auto change = object->NextChange();
    if (!change) continue;
    if (!now) now = ProcessTime();
    if (*change <= *now) object->CatchUp(*now);
  }
}

std::optional<std::chrono::nanoseconds> Dispatcher::NextChange(const WaitList& objects) {
  std::optional<std::chrono::nanoseconds> next;
  for (const auto& object : objects) {
    auto change = object->NextChange();
    if (change && (!next || *change < *next)) next = change;
  }
  return next;
}

std::optional<std::uint32_t> Dispatcher::TrySatisfy(Waiter& waiter) {
  const WaitList& objects = waiter.objects;
  CatchUp(objects);
  if (!waiter.waitAll) {
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->IsSignalledFor(waiter.thread)) {
        bool abandoned = objects[i]->Acquire(waiter.thread);
        return (abandoned ? kWaitAbandoned0 : kWaitObject0) + i;
      }
    }
    return std::nullopt;
  }
  bool allSignalled = std::all_of(objects.begin(), objects.end(),
                                  [&](const auto& object) { return object->IsSignalledFor(waiter.thread); });
  if (!allSignalled) return std::nullopt;
  std::optional<std::uint32_t> firstAbandoned;
  for (std::uint32_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->Acquire(waiter.thread) && !firstAbandoned) firstAbandoned = i;
  }
  return firstAbandoned ? kWaitAbandoned0 + *firstAbandoned : kWaitObject0;
}

void Dispatcher::Unregister(Waiter& waiter) {
  for (const auto& object : waiter.objects) {
    std::erase(object->waiters_, &waiter);
  }
}

void Dispatcher::Signalled(WaitableObject& object) {
  if (object.waiters_.empty()) return;
  auto waiters = object.waiters_;  // satisfying a waiter unregisters it
  for (Waiter* waiter : waiters) {
    if (auto result = TrySatisfy(*waiter)) {
      Unregister(*waiter);
      const std::shared_ptr<Parker>& parker = waiter->thread.parker;
      std::erase(timedSleepers_, parker);
      WakeWhenUnlocked(parker);
      waiter->result.store(*result, std::memory_order_release);
    }
  }
}

std::uint32_t Dispatcher::Wait(const WaitList& objects, bool waitAll, std::uint32_t timeoutMs) {
  std::optional<std::chrono::nanoseconds> deadline;
  if (timeoutMs != kInfinite) deadline = ProcessTime() + std::chrono::milliseconds(timeoutMs);
  ThreadRecord& thread = CurrentThreadRecord();
  Waiter waiter{thread, objects, waitAll};

  Lock lock(*this);
  if (auto result = TrySatisfy(waiter)) return *result;
  if (timeoutMs == 0) return kWaitTimeout;
  for (const auto& object : objects) object->waiters_.push_back(&waiter);
  for (;;) {
    auto wake = NextChange(objects);
    if (deadline && (!wake || *deadline < *wake)) wake = deadline;
    if (Park(lock, thread.parker, wake)) {
      // The usual way out: the waker has unregistered the wait, and the lock
      // is not needed again.
      if (auto result = waiter.Result()) return *result;
      lock.lock();
      if (auto result = waiter.Result()) return *result;
      std::erase(timedSleepers_, thread.parker);
    }
    // Woken for another reason, or the wake time came: an object may have
    // changed with time.
    const std::optional<std::uint32_t> result = TrySatisfy(waiter);
    if (result || (deadline && ProcessTime() >= *deadline)) {
      Unregister(waiter);
      return result.value_or(kWaitTimeout);
    }
  }
}

void Dispatcher::Rescheduled(WaitableObject& object) {
  for (Waiter* waiter : object.waiters_) WakeWhenUnlocked(waiter->thread.parker);
}

bool Dispatcher::Park(Lock& lock, const std::shared_ptr<Parker>& parker,
                      std::optional<std::chrono::nanoseconds> wake) {
  std::optional<std::chrono::steady_clock::time_point> realWake;
  if (wake) {
    const auto remaining = *wake - ProcessTime();
    if (remaining <= std::chrono::nanoseconds::zero()) return false;
    realWake = std::chrono::steady_clock::now() + ToRealDuration(remaining);
    timedSleepers_.push_back(parker);
  }
  lock.unlock();
  parker->Park(realWake);
  return true;
}

void Dispatcher::WakeAllForClockChange() {
  Lock lock(*this);
  for (const auto& parker : timedSleepers_) WakeWhenUnlocked(parker);
}

}  // namespace platform
