#include "app/windowwait.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdint>
#include <exception>

#include "framework/thread.h"
#include "platform/lasterror.h"

namespace {

class TLongCall : public TThread {
 public:
  TLongCall(const std::function<int()>& call, QEventLoop& waiting)
      : TThread(true), call_(call), waiting_(waiting) {}
  ~TLongCall() override { WaitFor(); }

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
    // Delivered once the loop runs, even when the call ended before it began.
    QMetaObject::invokeMethod(&waiting_, &QEventLoop::quit, Qt::QueuedConnection);
  }

 private:
  const std::function<int()>& call_;
  QEventLoop& waiting_;
  int result_ = 0;
  std::uint32_t lastError_ = 0;
  std::exception_ptr error_;
};

}  // namespace

int RunOffWindowThread(const std::function<int()>& call) {
  if (QCoreApplication::instance() == nullptr || !IsWindowThread()) return call();
  QEventLoop waiting;
  TLongCall worker(call, waiting);
  worker.Resume();
  // Paint, timer and posted events (the synchronised calls among them) are
  // served; input and the end request (a socket notifier) wait for the call.
  waiting.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  worker.WaitFor();
  if (worker.Error()) std::rethrow_exception(worker.Error());
  platform::SetLastError(worker.LastError());
  return worker.Result();
}
