#pragma once
// The scheduling limits of an ordinary user, taken by a process that may have
// more (root, or a user granted raised limits): the tests and benchmarks see
// the priorities such a user's program gets.
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace benchtest {

using Capabilities = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

inline __user_cap_header_struct CapabilityHeader() { return {_LINUX_CAPABILITY_VERSION_3, 0}; }

// Whether the calling thread may raise priorities beyond what the system gives
// an ordinary user: CAP_SYS_NICE, or a nice or real-time limit above none.
inline bool MayRaisePriorities() {
  __user_cap_header_struct header = CapabilityHeader();
  Capabilities data{};
  const bool capable = syscall(SYS_capget, &header, data) == 0 &&
                       (data[CAP_TO_INDEX(CAP_SYS_NICE)].effective & CAP_TO_MASK(CAP_SYS_NICE)) != 0;
  rlimit nice{}, realTime{};
  return capable || (getrlimit(RLIMIT_NICE, &nice) == 0 && nice.rlim_cur > 0) ||
         (getrlimit(RLIMIT_RTPRIO, &realTime) == 0 && realTime.rlim_cur > 0);
}

// Drops CAP_SYS_NICE from the calling thread (the threads it starts later
// inherit that) and sets the nice and real-time limits, soft and hard.
// Call it before the threads that matter start.
inline bool TakeOrdinaryUserLimits(rlim_t niceLimit = 0, rlim_t realTimeLimit = 0) {
  __user_cap_header_struct header = CapabilityHeader();
  Capabilities data{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  auto& word = data[CAP_TO_INDEX(CAP_SYS_NICE)];
  for (auto* set : {&word.effective, &word.permitted, &word.inheritable}) *set &= ~CAP_TO_MASK(CAP_SYS_NICE);
  const rlimit nice{niceLimit, niceLimit}, realTime{realTimeLimit, realTimeLimit};
  return syscall(SYS_capset, &header, data) == 0 && setrlimit(RLIMIT_NICE, &nice) == 0 &&
         setrlimit(RLIMIT_RTPRIO, &realTime) == 0;
}

// A program that root starts gets every capability of the bounding set back
// (CAP_SYS_NICE among them): dropped from that set, the programs the calling
// thread and its children start keep an ordinary user's priorities too.
// Needs CAP_SETPCAP; without it a program gets no capability back anyway.
inline bool KeepOrdinaryUserLimitsAcrossExec() {
  return prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0) == 0 || geteuid() != 0;
}

}  // namespace benchtest
