/*
 * Implements events and mutexes as waitable objects and sends every wait through the shared
 * Dispatcher. Each public call looks its handle up before taking the dispatcher lock, so the
 * object reference outlives the lock, and then changes state under that lock. A change that may
 * free a waiter is reported through Dispatcher::Signalled. IsSignalledFor tells whether an object
 * can satisfy a given thread, and Acquire takes it for that thread; Acquire returns true only for
 * a mutex that was abandoned. A mutex also lists itself in its owner's ownedMutexes, so
 * AbandonMutexesOwnedBy can free it when that thread ends.
 */
#include "platform/sync.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/lasterror.h"
#include "platform/waitable.h"

namespace platform {

namespace {

class EventObject final : public WaitableObject {
 public:
  EventObject(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}

  bool IsSignalledFor(const ThreadRecord&) const override { return signalled_; }
  // Taking an auto-reset event clears it, so only one waiter passes each Set; a manual-reset event
  // stays signalled. The result is false because an event is never abandoned.
  bool Acquire(ThreadRecord&) override {
    if (!manualReset_) signalled_ = false;
    return false;
  }

  // All four run with the dispatcher lock held.
  void Set() {
    SetAlone();
    // The follower is set through SetAlone, so its own follower is left alone. If A follows B and
    // B follows A, SetEvent(A) sets A and B once each and does not loop.
    if (auto follower = follower_.lock()) follower->SetAlone();
  }
  void Reset() { signalled_ = false; }
  void Follow(std::weak_ptr<EventObject> follower) { follower_ = std::move(follower); }
  // Signalled runs while the event still reads as signalled, and only afterwards is the event
  // cleared. The follower is set rather than pulsed, so it stays signalled.
  void Pulse() {
    Set();
    signalled_ = false;
  }

 private:
  void SetAlone() {
    signalled_ = true;
    Dispatcher::Instance().Signalled(*this);
  }

  const bool manualReset_;
  bool signalled_;
  // Weak: the follower belongs to whoever created it and may be closed first.
  std::weak_ptr<EventObject> follower_;
};

// Runs an operation on an event under the dispatcher lock.
template <typename Operation>
bool WithEvent(Handle handle, Operation operation) {
  auto event = LookupObjectAs<EventObject>(handle);  // outlives the lock
  if (!event) return false;
  auto lock = Dispatcher::Instance().Acquire();
  operation(*event);
  return true;
}

}  // namespace

// Owned by one thread at a time, recursively. Guarded by the dispatcher lock.
class MutexObject final : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
 public:
  // A free mutex is available to any thread, and a held one only to its owner, which lets the
  // owner wait on it again recursively.
  bool IsSignalledFor(const ThreadRecord& thread) const override {
    return owner_ == nullptr || owner_ == &thread;
  }

  // Every take counts, so two waits by the owner need two releases. The abandoned flag is returned
  // once and cleared, so only the first thread to take it after the abandonment sees
  // kWaitAbandoned0.
  bool Acquire(ThreadRecord& thread) override {
    if (owner_ == nullptr) {
      owner_ = &thread;
      thread.ownedMutexes.push_back(shared_from_this());
    }
    ++recursion_;
    return std::exchange(abandoned_, false);
  }

  bool Release(ThreadRecord& thread) {
    // A thread that does not own the mutex gets false and the count is unchanged.
    if (owner_ != &thread) return false;
    if (--recursion_ == 0) {
      owner_ = nullptr;
      std::erase(thread.ownedMutexes, shared_from_this());
      Dispatcher::Instance().Signalled(*this);
    }
    return true;
  }

  // This leaves ownedMutexes alone, because its only caller has already moved that list out.
  void Abandon() {
    owner_ = nullptr;
    recursion_ = 0;
    abandoned_ = true;
    Dispatcher::Instance().Signalled(*this);
  }

 private:
  ThreadRecord* owner_ = nullptr;
  std::uint32_t recursion_ = 0;
  bool abandoned_ = false;
};

void AbandonMutexesOwnedBy(ThreadRecord& thread) {
  auto lock = Dispatcher::Instance().Acquire();
  // The list is moved out before any Abandon runs, so the loop never walks a vector that is being
  // changed.
  auto owned = std::move(thread.ownedMutexes);
  // A moved-from vector is valid but its contents are unspecified; clear makes it certainly empty.
  thread.ownedMutexes.clear();
  for (const auto& mutex : owned) mutex->Abandon();
  lock.unlock();  // the last reference to a mutex may go with owned
}

Handle CreateEvent(bool manualReset, bool initialState, const char* name) {
  return CreateNamedObject(name, IsKind<EventObject>, [&] {
    return std::make_shared<EventObject>(manualReset, initialState);
  });
}

Handle OpenEvent(const char* name) { return OpenNamedObject(name, IsKind<EventObject>); }

bool SetEvent(Handle event) {
  return WithEvent(event, [](EventObject& e) { e.Set(); });
}

bool SetEventFollower(Handle event, Handle follower) {
  std::shared_ptr<EventObject> followerObject;
  // kNullHandle leaves followerObject empty, so Follow stores an empty weak pointer and the event
  // has no follower any more.
  if (follower != kNullHandle) {
    followerObject = LookupObjectAs<EventObject>(follower);
    if (!followerObject) return false;
  }
  return WithEvent(event, [&](EventObject& e) { e.Follow(followerObject); });
}

bool ResetEvent(Handle event) {
  return WithEvent(event, [](EventObject& e) { e.Reset(); });
}

bool PulseEvent(Handle event) {
  return WithEvent(event, [](EventObject& e) { e.Pulse(); });
}

Handle CreateMutex(bool initialOwner, const char* name) {
  return CreateNamedObject(name, IsKind<MutexObject>, [&] {
    auto mutex = std::make_shared<MutexObject>();
    // The creating thread becomes the owner with a count of one, under the lock, like any other
    // Acquire.
    if (initialOwner) {
      auto lock = Dispatcher::Instance().Acquire();
      mutex->Acquire(CurrentThreadRecord());
    }
    return mutex;
  });
}

Handle OpenMutex(const char* name) { return OpenNamedObject(name, IsKind<MutexObject>); }

bool ReleaseMutex(Handle handle) {
  auto mutex = LookupObjectAs<MutexObject>(handle);  // outlives the lock
  if (!mutex) return false;
  auto lock = Dispatcher::Instance().Acquire();
  // Release fails only for a thread that does not own the mutex, and that is what kErrorNotOwner
  // reports.
  if (mutex->Release(CurrentThreadRecord())) return true;
  SetLastError(kErrorNotOwner);
  return false;
}

namespace {

// Looks the handles up as waitable objects; null with kErrorInvalidHandle
// when one is not, kErrorInvalidParameter for a wait-all naming one object
// twice (it could never be taken twice at once).
std::optional<WaitList> CollectWaitList(std::uint32_t count, const Handle* handles, bool waitAll) {
  // Between 1 and kMaximumWaitObjects handles are accepted, and the array must not be null.
  if (count == 0 || count > kMaximumWaitObjects || handles == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return std::nullopt;
  }
  WaitList objects;
  objects.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto object = LookupObjectAs<WaitableObject>(handles[i]);
    if (!object) return std::nullopt;
    // Duplicates are compared by object, so two different handles to one mutex also count. The
    // search is quadratic, which is bounded by 64 entries.
    if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
      SetLastError(kErrorInvalidParameter);
      return std::nullopt;
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

}  // namespace

std::uint32_t WaitForSingleObject(Handle object, std::uint32_t timeoutMs) {
  // A single wait is a wait-any over a one-element list, so it returns kWaitObject0,
  // kWaitAbandoned0, kWaitTimeout or kWaitFailed.
  return WaitForMultipleObjects(1, &object, false, timeoutMs);
}

std::uint32_t WaitForMultipleObjects(std::uint32_t count, const Handle* objects, bool waitAll,
                                     std::uint32_t timeoutMs) {
  auto waitList = CollectWaitList(count, objects, waitAll);
  if (!waitList) return kWaitFailed;
  return Dispatcher::Instance().Wait(*waitList, waitAll, timeoutMs);
}

}  // namespace platform
