#include "platform/processorclaim.h"

#include <mutex>

namespace platform {

namespace {

struct Share {
  std::mutex lock;
  int processor = -1;
  int claims = 0;
};

Share& TheShare() {
  static Share share;
  return share;
}

// The shared processor, chosen by the first claim: the one its maker runs on.
int Claim() {
  Share& share = TheShare();
  std::lock_guard lock(share.lock);
  if (share.claims++ == 0) share.processor = sched_getcpu();
  return share.processor;
}

void Release() {
  Share& share = TheShare();
  std::lock_guard lock(share.lock);
  if (--share.claims == 0) share.processor = -1;
}

}  // namespace

ProcessorClaim::ProcessorClaim(pid_t nativeThreadId) : thread_(nativeThreadId) {
  const int processor = Claim();
  if (processor < 0 || sched_getaffinity(thread_, sizeof former_, &former_) != 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  moved_ = sched_setaffinity(thread_, sizeof one, &one) == 0;
}

ProcessorClaim::~ProcessorClaim() {
  if (moved_) sched_setaffinity(thread_, sizeof former_, &former_);
  Release();
}

int SharedProcessor() {
  Share& share = TheShare();
  std::lock_guard lock(share.lock);
  return share.processor;
}

}  // namespace platform
