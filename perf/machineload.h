#pragma once
// The machine a benchmark meets, as a user's program meets it: the
// priorities an ordinary user gets, and a machine that is busy with other
// work. Every benchmark takes
//   --as-user  the scheduling limits of an ordinary user (CAP_SYS_NICE
//              dropped, RLIMIT_NICE and RLIMIT_RTPRIO 0)
//   --busy     a process of busy threads at the user's own priority, two for
//              each processor, beside the benchmark
// and, unless it was given --busy, runs once more on its own as an ordinary
// user on a busy machine once its quiet figures are printed (AlsoBusy).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ordinaryuser.h"

namespace perf {

// Runs a fresh copy of the benchmark with these arguments and options (those
// it has already are not repeated). Returns its exit code.
inline int RunAgainWith(std::vector<std::string> arguments, const std::vector<std::string>& options) {
  std::fflush(stdout);
  for (const std::string& option : options) {
    if (std::find(arguments.begin(), arguments.end(), option) == arguments.end()) arguments.push_back(option);
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv("/proc/self/exe", pointers.data());
    std::_Exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

[[noreturn]] inline void Spin() {
  volatile std::uint64_t turns = 0;
  for (;;) turns = turns + 1;
}

// A process of its own, so that the busy threads count neither in the
// benchmark's processor time nor among its threads; it ends with the
// benchmark. Its threads keep the user's priority (take the benchmark's own
// limits before it starts).
inline void StartBusyProcess() {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "could not start the busy threads\n");
    std::exit(1);
  }
  if (child > 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) std::_Exit(0);
  const unsigned count = 2 * std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned i = 0; i + 1 < count; ++i) threads.emplace_back(Spin);
  Spin();
}

inline void TakeOrdinaryUserLimitsOrExit() {
  if (!benchtest::TakeOrdinaryUserLimits()) {
    std::fprintf(stderr, "could not take an ordinary user's limits\n");
    std::exit(1);
  }
}

// --as-user and --busy, taken out of a benchmark's arguments so that it reads
// the rest as before.
class MachineLoad {
 public:
  static MachineLoad Take(int& argc, char** argv) {
    MachineLoad load;
    load.arguments_.assign(argv, argv + argc);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument == "--as-user") load.asUser_ = true;
      else if (argument == "--busy") load.busy_ = true;
      else argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return load;
  }

  // Call before the benchmark starts its threads.
  void Apply() const {
    if (asUser_) TakeOrdinaryUserLimitsOrExit();
    if (busy_) StartBusyProcess();
    std::printf("priorities %s%s\n",
                benchtest::MayRaisePriorities() ? "raised as far as asked (root or raised limits)"
                                                : "as an ordinary user gets them",
                busy_ ? ", on a busy machine" : ", on the machine as it is");
    std::fflush(stdout);
  }

  // Once this run's figures are printed: the same run as an ordinary user on
  // a busy machine, unless this run was one. Returns the exit code.
  int AlsoBusy() const {
    if (busy_) return 0;
    std::printf("\nonce more, as an ordinary user on a busy machine:\n");
    return RunAgainWith(arguments_, {"--as-user", "--busy"});
  }

 private:
  bool asUser_ = false;
  bool busy_ = false;
  std::vector<std::string> arguments_;
};

}  // namespace perf
