#include "framework/terminationwatch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the signal handler, read by the window thread. The handler only
// counts and writes, which is safe in a handler.
int requestPipe[2] = {-1, -1};
std::atomic<int> requests{0};
struct sigaction previous[std::size(kSignals)];

void OnSignal(int signalNumber) {
  if (requests.fetch_add(1) > 0) {
    // The second request: the default action, which ends the process.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    return;
  }
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(requestPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TTerminationWatch::TTerminationWatch(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {
  if (requestPipe[0] >= 0) throw std::logic_error("one termination watch at a time");
  if (pipe2(requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the termination watch");
  requests.store(0);
  notifier_ = std::make_unique<QSocketNotifier>(requestPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char byte;
    while (read(requestPipe[0], &byte, 1) == 1) {
    }
    notifier_->setEnabled(false);  // one request; a second ends the process
    if (onRequest_) onRequest_();
  });
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &action, &previous[i]);
  }
}

TTerminationWatch::~TTerminationWatch() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
  notifier_.reset();
  for (int& fd : requestPipe) {
    close(fd);
    fd = -1;
  }
}

bool CloseModalWindow() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return false;
  // A message box without an Escape button would refuse a close.
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  } else {
    modal->close();
  }
  return true;
}
