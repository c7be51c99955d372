// Work queued for the window thread that the program's loop never came back
// to: it must be done or freed when the program ends, never lost (a timer
// handed over for deletion, a thread object that deletes itself).
//
//   fwtest_queuedatexit shutdown   queued work, and work a window queues as
//                                  it is destroyed, runs in the application's
//                                  shutdown
//   fwtest_queuedatexit exit       work queued after the last round is freed
//                                  as the program ends
//
// Each prints what became of its work; the test reads the output, since the
// end of the program is past any check it could make itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/application.h"
#include "framework/component.h"
#include "framework/thread.h"

namespace {

// What queued work holds, as the timer handed over for deletion is held.
struct Held {
  explicit Held(const char* held) : name(held) {}
  ~Held() { std::printf("%s freed\n", name); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  const char* name;
};

void QueueHolding(const char* name) {
  auto held = std::make_shared<Held>(name);
  QueueOnWindowThread([held] { std::printf("%s ran\n", held->name); });
}

// A window that hands work to the window thread as it goes.
class QueuesWhenDestroyed : public TComponent {
 public:
  using TComponent::TComponent;
  ~QueuesWhenDestroyed() override { QueueHolding("work of a destroyed window"); }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const bool shutdown = argc == 2 && std::strcmp(argv[1], "shutdown") == 0;
  if (!shutdown && !(argc == 2 && std::strcmp(argv[1], "exit") == 0)) {
    std::fprintf(stderr, "usage: %s shutdown|exit\n", argv[0]);
    return 2;
  }
  Application->Initialize(argc, argv);
  if (shutdown) {
    QueueHolding("queued work");
    new QueuesWhenDestroyed(Application);
    Application->Shutdown();
  } else {
    Application->Shutdown();
    QueueHolding("work queued after the end");
  }
  std::printf("main returns\n");
  std::fflush(stdout);
  return 0;
}
