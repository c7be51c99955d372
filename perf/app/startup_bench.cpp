// How long the program takes from its start to its main window on the
// screen, against a minimal Qt Widgets program showing a window (built
// beside it as startup_baseline). Each start is a fresh process on the
// current X display (run it under `xvfb-run -a` where there is none); the
// time runs from the fork to the X server's map notification of the
// process's first top-level window. The two programs start in turn, and the
// medians are compared.
//
//   startup_bench [rounds]     (target: 1.2 or better)
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/module.h"
#include "tests/support/scratch.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

// A connection that hears of every window mapped on the screen.
class MapWatch {
 public:
  MapWatch() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) Fail("no X display: run under xvfb-run -a");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~MapWatch() { xcb_disconnect(connection_); }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  // Waits for a top-level window to be mapped; false if the child ended
  // first or a minute went by.
  bool AwaitMap(pid_t child) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < giveUp) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        std::free(event);
        if (mapped) return true;
      }
      if (waitpid(child, nullptr, WNOHANG) == child) return false;
      pollfd watch{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&watch, 1, 10);
    }
    return false;
  }

 private:
  xcb_connection_t* connection_;
};

struct Start {
  double seconds = 0;
  double processorSeconds = 0;
};

// One start of the program with these arguments, ended once its window shows.
Start TimeOneStart(MapWatch& watch, const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  const Clock::time_point started = Clock::now();
  const pid_t child = fork();
  if (child < 0) Fail("fork failed");
  if (child == 0) {
    execv(arguments[0], arguments.data());
    std::_Exit(127);
  }
  const bool shown = watch.AwaitMap(child);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!shown) Fail(command[0] + " showed no window");
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {seconds, toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string bin = platform::ProgramDirectory();
  // The program's settings and window positions in a folder of the run's
  // own: no interface configured, as on a first start.
  benchtest::TempDir folder("flashwright-startup");
  if (chdir(folder.Path().c_str()) != 0) Fail("cannot enter " + folder.Path().string());
  setenv("FLASHWRIGHT_REGISTRY", (folder.Path() / "registry.reg").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  MapWatch watch;
  const std::vector<std::string> program{bin + "/flashwright", "d"};
  const std::vector<std::string> baseline{bin + "/startup_baseline"};
  TimeOneStart(watch, program);  // the first start reads the files from disk
  TimeOneStart(watch, baseline);
  std::vector<double> programTimes, baselineTimes, programCpu, baselineCpu;
  for (int i = 0; i < rounds; ++i) {
    const Start p = TimeOneStart(watch, program);
    const Start b = TimeOneStart(watch, baseline);
    programTimes.push_back(p.seconds);
    programCpu.push_back(p.processorSeconds);
    baselineTimes.push_back(b.seconds);
    baselineCpu.push_back(b.processorSeconds);
  }
  const double programMedian = Median(programTimes), baselineMedian = Median(baselineTimes);
  std::printf("start to the first window shown, median of %d starts each\n", rounds);
  std::printf("  flashwright d:     %.1f ms (processor %.1f ms)\n", programMedian * 1e3, Median(programCpu) * 1e3);
  std::printf("  minimal Qt window: %.1f ms (processor %.1f ms)\n", baselineMedian * 1e3, Median(baselineCpu) * 1e3);
  std::printf("  ratio %.2f (target 1.2 or better)\n", programMedian / baselineMedian);
  return 0;
}
