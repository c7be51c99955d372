#pragma once
// The timing the grid's benchmarks share: seconds on the steady clock, and
// the best of a few runs of a measurement (the machine is shared, so a
// single run may carry another program's load).
#include <algorithm>
#include <chrono>
#include <ctime>

namespace perf {

using Clock = std::chrono::steady_clock;

inline constexpr int kRounds = 3;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of the whole process, every thread's included: work
// shared out among threads shows its full cost here, not in wall time.
inline double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The least of kRounds figures returned by `run`.
template <class Run>
double Best(Run run) {
  double best = 1e300;
  for (int i = 0; i < kRounds; ++i) best = std::min(best, run());
  return best;
}

}  // namespace perf
