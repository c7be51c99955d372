#pragma once
// One processor for the threads that pass an interface's frames to each other.
//
// A frame's way from the link through the CAN layer and a master to the
// thread that waits for its answer hands over between threads five or six
// times. Spread over idle processors, every hand-off wakes a halted processor
// (on a virtual machine that costs tens of microseconds), and those wake-ups
// outweigh the stack's own work; on one processor each hand-off stays where
// the work runs. So the time-critical threads (the CAN layer's, the masters'
// and the drivers' links') and the thread that drives a download claim one
// processor of the process: the one the first claim was made on, held while
// any claim lasts and chosen afresh once every claim has ended, so that the
// next card opened may land on a quieter one.
#include <sched.h>
#include <sys/types.h>

namespace platform {

// Keeps one thread (by its system thread id; 0 for the calling thread) on the
// shared processor for the claim's life, then gives it back the processors it
// had. Best effort: a thread the system will not move keeps its processors.
// Destroy a claim while its thread still runs: the system hands the ids of
// ended threads to new ones.
class ProcessorClaim {
 public:
  explicit ProcessorClaim(pid_t nativeThreadId = 0);
  ~ProcessorClaim();
  ProcessorClaim(const ProcessorClaim&) = delete;
  ProcessorClaim& operator=(const ProcessorClaim&) = delete;

 private:
  pid_t thread_;
  bool moved_ = false;
  cpu_set_t former_{};
};

// The processor the claims share now, or -1 while there is none.
int SharedProcessor();

}  // namespace platform
