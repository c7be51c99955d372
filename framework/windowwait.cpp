#include "framework/windowwait.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "framework/thread.h"
#include "platform/lasterror.h"

namespace {

// Shorter than a user notices the windows standing still.
constexpr std::chrono::milliseconds kUnnoticedWait{100};

class TLongCall : public TThread {
 public:
  TLongCall(const std::function<int()>& call, QEventLoop& waiting)
      : TThread(true), call_(call), waiting_(waiting) {}
  ~TLongCall() override { WaitFor(); }

  // Whether the call ends within `grace`, waited for without serving events.
  bool EndsWithin(std::chrono::milliseconds grace) {
    std::unique_lock lock(doneMutex_);
    return doneChanged_.wait_for(lock, grace, [this] { return done_; });
  }

  int Result() const { return result_; }
  std::uint32_t LastError() const { return lastError_; }
  std::exception_ptr Error() const { return error_; }

 protected:
  void Execute() override {
    try {
      result_ = call_();
      lastError_ = platform::GetLastError();
    } catch (...) {
      error_ = std::current_exception();
    }
    {
      std::lock_guard lock(doneMutex_);
      done_ = true;
    }
    doneChanged_.notify_all();
    // Delivered once the loop runs, even when the call ended before it began.
    QMetaObject::invokeMethod(&waiting_, &QEventLoop::quit, Qt::QueuedConnection);
  }

 private:
  const std::function<int()>& call_;
  QEventLoop& waiting_;
  int result_ = 0;
  std::uint32_t lastError_ = 0;
  std::exception_ptr error_;
  std::mutex doneMutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
};

// Holds back the close of every window that was open when the call began (a
// click on a title bar's close button) and hands it on once the call is over:
// no window goes away under the step that runs in it, and the main window
// does not go offline while the call still uses the interface.
class TDeferredCloses : public QObject {
 public:
  TDeferredCloses() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) windows_.emplace_back(window);
    }
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TDeferredCloses() override { QCoreApplication::instance()->removeEventFilter(this); }

  // The closes asked for meanwhile, in their order, from the event loop: as
  // they would have come had the window thread waited in the call.
  void HandOn() {
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QPointer<QWidget>& window : asked_) {
      if (window == nullptr) continue;
      QMetaObject::invokeMethod(
          window, [window] { if (window != nullptr && window->isVisible()) window->close(); }, Qt::QueuedConnection);
    }
  }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    const auto held = std::find(windows_.begin(), windows_.end(), target);
    if (held == windows_.end()) return false;
    if (std::find(asked_.begin(), asked_.end(), *held) == asked_.end()) asked_.push_back(*held);
    event->ignore();
    return true;
  }

 private:
  std::vector<QPointer<QWidget>> windows_;
  std::vector<QPointer<QWidget>> asked_;
};

}  // namespace

int RunOffWindowThread(const std::function<int()>& call) {
  if (QCoreApplication::instance() == nullptr || !IsWindowThread()) return call();
  TDeferredCloses closes;
  QEventLoop waiting;
  TLongCall worker(call, waiting);
  worker.Resume();
  // A call that ends at once (an interface that answers) leaves the event
  // loop alone, as a call made in place would; a longer one has paint,
  // timer and posted events (the synchronised calls among them) served,
  // while input and the end request (a socket notifier) wait for the call.
  if (!worker.EndsWithin(kUnnoticedWait)) {
    waiting.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  }
  worker.WaitFor();
  closes.HandOn();
  if (worker.Error()) std::rethrow_exception(worker.Error());
  platform::SetLastError(worker.LastError());
  return worker.Result();
}
