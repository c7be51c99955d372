#pragma once
// The conditions a benchmark can run under, shared by the download
// benchmarks (perf/benchenvironment.h) and those that time whole programs:
//     --as-user  the priorities an ordinary user gets (CAP_SYS_NICE dropped,
//                also for the programs the benchmark starts; RLIMIT_NICE and
//                RLIMIT_RTPRIO 0)
//     --busy     on a busy machine: a process of busy threads at the user's
//                own priority, two for each processor, runs beside the
//                benchmark
// and the run once more as an ordinary user, quiet and on a busy machine
// (AlsoAsOrdinaryUser).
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

struct BenchConditions {
  bool asUser = false;
  bool busy = false;

  // Takes --as-user or --busy; false for any other argument.
  bool TakeOption(const std::string& argument) {
    if (argument == "--as-user") {
      asUser = true;
    } else if (argument == "--busy") {
      busy = true;
    } else {
      return false;
    }
    return true;
  }

  // The options taken out of a benchmark's arguments, for one that reads the
  // rest as before.
  static BenchConditions FromArguments(int& argc, char** argv) {
    BenchConditions conditions;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
      if (!conditions.TakeOption(argv[i])) argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return conditions;
  }

  // Take, with the conditions printed ahead of the figures.
  void TakeAndPrint() const {
    Take();
    std::printf("priorities %s%s\n", PrioritiesText(), LoadText());
    std::fflush(stdout);
  }

  // Call before the benchmark starts its threads or programs.
  void Take() const {
    if (asUser && !(benchtest::TakeOrdinaryUserLimits() && benchtest::KeepOrdinaryUserLimitsAcrossExec())) {
      std::fprintf(stderr, "could not take an ordinary user's limits\n");
      std::exit(1);
    }
    if (busy) StartBusyThreads();
  }

  // How the priorities and the machine are, as printed with the figures.
  const char* PrioritiesText() const {
    return benchtest::MayRaisePriorities() ? "raised as far as asked (root or raised limits)"
                                           : "as an ordinary user gets them";
  }
  const char* LoadText() const { return busy ? ", on a busy machine" : ""; }

  // A benchmark's figures as an ordinary user gets them, once those of the
  // invoking user are printed: the same run in a fresh copy of the program
  // with --as-user, when the invoking user may raise priorities (otherwise
  // the first run was that already); that copy goes on to the last run
  // itself. Then, unless this run was on a busy machine already, once more as
  // an ordinary user on a busy machine (--busy). Returns the exit code.
  int AlsoAsOrdinaryUser(char** argv) const {
    if (busy) return 0;
    if (benchtest::MayRaisePriorities()) {
      std::printf("\nonce more, as an ordinary user:\n");
      return RunAgainWith(argv, {"--as-user"});
    }
    std::printf("\nonce more, as an ordinary user on a busy machine:\n");
    return RunAgainWith(argv, {"--as-user", "--busy"});
  }

  // Runs a fresh copy of the benchmark with its arguments and these options
  // (those it has already are not repeated). Returns its exit code.
  static int RunAgainWith(char** argv, std::vector<std::string> options) {
    std::fflush(stdout);
    std::vector<std::string> arguments;
    for (char** argument = argv; *argument != nullptr; ++argument) arguments.emplace_back(*argument);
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

  // A process of its own, so that the busy threads count neither in the
  // benchmark's processor time nor among its threads; it ends with the
  // benchmark. Its threads keep the user's priority (the benchmark's own
  // limits are taken before it starts).
  static void StartBusyThreads() {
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

  [[noreturn]] static void Spin() {
    volatile std::uint64_t turns = 0;
    for (;;) turns = turns + 1;
  }
};

}  // namespace perf
