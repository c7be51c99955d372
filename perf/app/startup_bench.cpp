// How long the program takes from its start to its main window on the
// screen, against a minimal Qt Widgets program showing a window (built
// beside it as startup_baseline). Each start is a fresh process on the
// current X display (run it under `xvfb-run -a` where there is none); the
// time runs from the fork to the X server's map notification of the
// process's first top-level window, and on to the first drawing into that
// window (the X server's DAMAGE extension reports it): the window with its
// contents. The process is ended there; its processor time and page faults
// up to then are read from the kernel. The two programs start in turn, and
// the medians are compared. Then the same once more as an ordinary user gets
// it, quiet and on a busy machine (perf/benchconditions.h).
//
//   startup_bench [rounds] [--as-user] [--busy]     (target: 1.2 or better)
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "perf/benchconditions.h"
#include "platform/module.h"
#include "tests/support/scratch.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

// The two requests of the X DAMAGE extension the watch needs, sent raw:
// libxcb-damage is not among the project's dependencies.
xcb_extension_t damageExtension = {"DAMAGE", 0};
constexpr std::uint8_t kDamageQueryVersion = 0, kDamageCreate = 1;
constexpr std::uint8_t kDamageReportNonEmpty = 3;

unsigned SendDamageRequest(xcb_connection_t* connection, std::uint8_t opcode, const void* body, std::size_t size,
                           bool hasReply) {
  iovec parts[3] = {};
  parts[2].iov_base = const_cast<void*>(body);
  parts[2].iov_len = size;
  const xcb_protocol_request_t request{1, &damageExtension, opcode, static_cast<std::uint8_t>(!hasReply)};
  return xcb_send_request(connection, 0, parts + 2, &request);
}

// A connection that hears of every top-level window created and mapped on
// the screen, and of the first drawing into each.
class MapWatch {
 public:
  MapWatch() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) Fail("no X display: run under xvfb-run -a");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &damageExtension);
    if (!damage || !damage->present) Fail("the X server has no DAMAGE extension");
    damageNotify_ = damage->first_event;
    // The server takes no other request of the extension before this one.
    struct { std::uint8_t major, minor; std::uint16_t length; std::uint32_t clientMajor, clientMinor; } version{
        0, kDamageQueryVersion, 3, 1, 1};
    const unsigned sequence = SendDamageRequest(connection_, kDamageQueryVersion, &version, sizeof version, true);
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_wait_for_reply(connection_, sequence, &error));
    if (error) Fail("the DAMAGE extension refused its version query");
    xcb_flush(connection_);
  }
  ~MapWatch() { xcb_disconnect(connection_); }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  struct Shown {
    Clock::time_point mapped, painted;
  };

  // Waits for a top-level window to be mapped and drawn into; false if the
  // child ended first or a minute went by.
  bool AwaitPaint(pid_t child, Shown& shown) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(1);
    xcb_window_t window = XCB_NONE;
    while (Clock::now() < giveUp) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
          const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
          if (!created->override_redirect) WatchDrawing(created->window);
        } else if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
          const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
          if (!map->override_redirect) {
            window = map->window;
            shown.mapped = Clock::now();
          }
        } else if (type == damageNotify_ && window != XCB_NONE && DrawnWindow(event) == window) {
          shown.painted = Clock::now();
          std::free(event);
          return true;
        }
        std::free(event);
      }
      if (waitpid(child, nullptr, WNOHANG) == child) return false;
      pollfd watch{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&watch, 1, 10);
    }
    return false;
  }

 private:
  // A damage object that reports once when the window is first drawn into.
  void WatchDrawing(xcb_window_t window) {
    struct { std::uint8_t major, minor; std::uint16_t length; std::uint32_t damage, drawable; std::uint8_t level, pad[3]; }
        create{0, kDamageCreate, 4, xcb_generate_id(connection_), window, kDamageReportNonEmpty, {}};
    SendDamageRequest(connection_, kDamageCreate, &create, sizeof create, false);
    xcb_flush(connection_);
  }
  // The drawable of a DamageNotify event (after its type, level and
  // sequence number).
  static xcb_window_t DrawnWindow(const xcb_generic_event_t* event) {
    xcb_window_t drawable = 0;
    std::memcpy(&drawable, reinterpret_cast<const std::uint8_t*>(event) + 4, sizeof drawable);
    return drawable;
  }

  xcb_connection_t* connection_;
  std::uint8_t damageNotify_ = 0;
};

struct Start {
  double mapSeconds = 0;
  double paintSeconds = 0;
  double processorSeconds = 0;
  double pageFaults = 0;
};

// One start of the program with these arguments, ended once its window
// shows drawn.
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
  MapWatch::Shown shown;
  const bool drawn = watch.AwaitPaint(child, shown);
  kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!drawn) Fail(command[0] + " showed no window");
  const auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(t - started).count(); };
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {since(shown.mapped), since(shown.painted), toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime),
          static_cast<double>(usage.ru_minflt + usage.ru_majflt)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  perf::BenchConditions conditions;
  int rounds = 15;
  for (int i = 1; i < argc; ++i) {
    if (conditions.TakeOption(argv[i])) continue;
    if (argv[i][0] == '-') Fail(std::string("unknown argument ") + argv[i] + " (options: --as-user, --busy)");
    rounds = std::max(1, std::atoi(argv[i]));
  }
  conditions.Take();
  const std::string bin = platform::ProgramDirectory();
  // The program's settings and window positions in a folder of the run's
  // own: no interface configured, as on a first start.
  benchtest::TempDir folder("flashwright-startup");
  if (chdir(folder.Path().c_str()) != 0) Fail("cannot enter " + folder.Path().string());
  setenv("FLASHWRIGHT_REGISTRY", (folder.Path() / "registry.reg").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  // The machine's load as the starts begin (the busy threads come on top).
  double load[1] = {};
  getloadavg(load, 1);
  MapWatch watch;
  const std::vector<std::string> program{bin + "/flashwright", "d"};
  const std::vector<std::string> baseline{bin + "/startup_baseline"};
  TimeOneStart(watch, program);  // the first start reads the files from disk
  TimeOneStart(watch, baseline);
  std::vector<Start> programStarts, baselineStarts;
  for (int i = 0; i < rounds; ++i) {
    programStarts.push_back(TimeOneStart(watch, program));
    baselineStarts.push_back(TimeOneStart(watch, baseline));
  }
  const auto median = [](const std::vector<Start>& starts, double Start::*field) {
    std::vector<double> values;
    for (const Start& s : starts) values.push_back(s.*field);
    return Median(values);
  };
  std::printf("start to the first window shown, median of %d starts each; priorities %s%s (load %.1f before)\n",
              rounds, conditions.PrioritiesText(), conditions.LoadText(), load[0]);
  std::printf("%-20s %10s %10s %14s %12s\n", "", "mapped", "drawn", "processor", "page faults");
  const std::pair<const char*, const std::vector<Start>*> rows[] = {{"flashwright d:", &programStarts},
                                                                     {"minimal Qt window:", &baselineStarts}};
  for (const auto& [name, starts] : rows)
    std::printf("%-20s %7.1f ms %7.1f ms %11.1f ms %12.0f\n", name, median(*starts, &Start::mapSeconds) * 1e3,
                median(*starts, &Start::paintSeconds) * 1e3, median(*starts, &Start::processorSeconds) * 1e3,
                median(*starts, &Start::pageFaults));
  const auto ratio = [&](double Start::*field) { return median(programStarts, field) / median(baselineStarts, field); };
  std::printf("ratio: mapped %.2f, drawn %.2f (target 1.2 or better); processor %.2f, page faults %.2f\n",
              ratio(&Start::mapSeconds), ratio(&Start::paintSeconds), ratio(&Start::processorSeconds),
              ratio(&Start::pageFaults));
  return conditions.AlsoAsOrdinaryUser(argv);
}
