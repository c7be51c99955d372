/*
 * Receive and transmit handling of a card's rings. Frames from a receive pass go to the first
 * queue whose filter takes them, or else to the generic ring, under rxMutex_; each one raises a
 * counter that wakes waiting readers. A read first tries its ring. In buffered mode it then runs a
 * receive pass in the reader's own thread before it gives up. A write stamps the frame, queues it
 * under txMutex_, and then either sends it at once or wakes the transmit thread.
 */
#include "can/cancard.h"

#include "platform/clock.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"
#include "platform/sync.h"

void StampWithHostTime(CanMessage* frame) {
  std::int64_t count = 0;
  std::int64_t frequency = 0;
  std::uint64_t microseconds = 0;
  if (platform::QueryPerformanceCounter(&count) && platform::QueryPerformanceFrequency(&frequency) &&
      count >= 0 && frequency > 0) {
    // Split so that neither product overflows 64 bits.
    const auto ticks = static_cast<std::uint64_t>(count);
    const auto perSecond = static_cast<std::uint64_t>(frequency);
    // Example: count 25,000,000 at frequency 10,000,000 gives 2 × 1,000,000 + 5,000,000 ×
    // 1,000,000 / 10,000,000 = 2,500,000 µs. The remainder stays below the frequency, so its
    // product stays small.
    microseconds = ticks / perSecond * 1'000'000 + ticks % perSecond * 1'000'000 / perSecond;
  }
  // If either counter query fails, the frame is stamped 0.
  frame->TimeStampHigh = static_cast<std::uint32_t>(microseconds >> 32);
  frame->TimeStampLow = static_cast<std::uint32_t>(microseconds);
}

bool CanCard::CreateQueue(std::uint32_t code, std::uint32_t mask, std::int32_t* queue) {
  std::lock_guard lock(rxMutex_);
  // Queue 0 exists but is never handed out.
  for (std::uint32_t number = 1; number < kCanRxQueueCount; ++number) {
    RxQueue& candidate = queues_[number];
    if (candidate.inUse) continue;
    candidate.inUse = true;
    candidate.code = code;
    candidate.mask = mask;
    candidate.frames.Clear();
    *queue = static_cast<std::int32_t>(number);
    return true;
  }
  *queue = 0;
  // With queues 1 to 31 all in use, the caller gets 0, the one number never handed out.
  return false;
}

bool CanCard::QueueGeneric(const CanMessage& frame) {
  // An oversized frame is refused before the lock is taken, and it is not counted.
  if (frame.Length > kCanMaxDataLength) return false;
  std::lock_guard lock(rxMutex_);
  generic_.Append(frame);
  CountReceived();
  return true;
}

bool CanCard::QueueMessage(const CanMessage& frame, std::uint32_t queue) {
  if (queue >= kCanRxQueueCount || frame.Length > kCanMaxDataLength) return false;
  std::lock_guard lock(rxMutex_);
  queues_[queue].frames.Append(frame);
  CountReceived();
  return true;
}

bool CanCard::NothingRead() const {
  if (interfaceGone_) platform::SetLastError(platform::kErrorDeviceNotConnected);
  return false;
}

template <typename Take>
bool CanCard::ReadTaking(Take take) {
  {
    std::lock_guard lock(rxMutex_);
    if (take()) return true;
  }
  // The receive lock is released before the pass, because the pass's Dispatch takes rxMutex_
  // itself and std::mutex is not recursive.
  if (!buffered_ || !RunReceivePass()) return NothingRead();
  std::lock_guard lock(rxMutex_);
  // NothingRead always yields false. It sets the last error only when the interface has vanished.
  return take() || NothingRead();
}

bool CanCard::ReadGeneric(CanMessage* frame) {
  return ReadTaking([&] { return generic_.TakeOldest(frame); });
}

bool CanCard::ReadGenericMatching(std::uint32_t code, std::uint32_t mask, CanMessage* frame) {
  return ReadTaking([&] { return generic_.TakeFirstMatching(code, mask, frame); });
}

bool CanCard::ReadQueue(std::uint32_t queue, CanMessage* frame) {
  if (queue >= kCanRxQueueCount) return false;
  return ReadTaking([&] { return queues_[queue].frames.TakeOldest(frame); });
}

bool CanCard::ReadQueueMatching(std::uint32_t queue, std::uint32_t code, std::uint32_t mask,
                                CanMessage* frame) {
  if (queue >= kCanRxQueueCount) return false;
  return ReadTaking([&] { return queues_[queue].frames.TakeFirstMatching(code, mask, frame); });
}

// The first queue (from 1) whose filter takes the frame gets it; a frame no
// queue takes goes to the generic ring.
void CanCard::Dispatch(const CanMessage& frame) {
  std::lock_guard lock(rxMutex_);
  for (std::uint32_t number = 1; number < kCanRxQueueCount; ++number) {
    RxQueue& queue = queues_[number];
    // Example: with mask 0x700 and code 0x100, ID 0x123 gives 0x100 and is taken here, while ID
    // 0x223 moves on to later queues.
    if (queue.inUse && (frame.Id & queue.mask) == queue.code) {
      queue.frames.Append(frame);
      CountReceived();
      return;
    }
  }
  generic_.Append(frame);
  CountReceived();
}

void CanCard::CountReceived() {
  // The count only ever grows. Waiters compare it for inequality, so a reader that was behind by
  // several frames still wakes.
  ++receivedCount_;
  framesReceived_.notify_all();
}

std::uint64_t CanCard::ReceivedCount() {
  std::lock_guard lock(rxMutex_);
  return receivedCount_;
}

void CanCard::WaitForFramesAfter(std::uint64_t seen, std::chrono::nanoseconds processTime) {
  std::unique_lock lock(rxMutex_);
  // The predicate guards against spurious wake-ups, and the wait ends at processTime even if no
  // frame comes.
  framesReceived_.wait_for(lock, platform::ToRealDuration(processTime),
                           [&] { return receivedCount_ != seen; });
}

bool CanCard::Write(CanMessage* frame, bool highPriority) {
  if (!backend_->Carries(*frame)) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return false;
  }
  // No frame queued for a vanished interface would ever go out.
  if (interfaceGone_) {
    platform::SetLastError(platform::kErrorDeviceNotConnected);
    return false;
  }
  bool aloneInRings = false;
  {
    std::lock_guard lock(txMutex_);
    StampWithHostTime(frame);
    (highPriority ? transmitFirst_ : transmit_).Append(*frame);
    // This is checked under the same lock as the append, so only a frame that found both rings
    // empty counts as alone.
    aloneInRings = transmit_.Count() + transmitFirst_.Count() == 1;
  }
  // A frame with nothing queued before it goes out from the caller's thread,
  // which saves the wake-up of the transmit thread; anything else, and a
  // frame the back-end refused, is left to that thread.
  if (aloneInRings && buffered_ && TransmitInCallingThread()) return true;
  // This is also reached when the caller-thread send was refused. The frame stays queued for the
  // transmit thread, and Write still returns true.
  platform::SetEvent(eventTx_.load());
  return true;
}

void CanCard::EmptyRingsAndQueues() {
  {
    std::lock_guard lock(rxMutex_);
    generic_.Clear();
    // Queue 0 is reset too, along with the 31 queues that can be handed out.
    for (RxQueue& queue : queues_) {
      queue.inUse = false;
      queue.code = 0;
      queue.mask = 0;
      queue.frames.Clear();
    }
  }
  std::lock_guard lock(txMutex_);
  transmit_.Clear();
  transmitFirst_.Clear();
}
