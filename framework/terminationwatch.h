#pragma once
// The request to end that the system sends a program (SIGTERM, SIGINT from
// the terminal, SIGHUP when the session goes), brought to the window thread
// as the closing of the session's windows is: the program ends as its user
// would end it. A second such request ends the process at once, as the
// signal would have without the watch.
#include <functional>
#include <memory>

class QSocketNotifier;

class TTerminationWatch {
 public:
  // While the watch lives, the first request runs onRequest on the window
  // thread, from its event loop (modal loops included). One watch at a time.
  explicit TTerminationWatch(std::function<void()> onRequest);
  ~TTerminationWatch();
  TTerminationWatch(const TTerminationWatch&) = delete;
  TTerminationWatch& operator=(const TTerminationWatch&) = delete;

 private:
  std::function<void()> onRequest_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Closes the window that holds the window thread modal: a modal form as its
// close box would (a form may refuse, or take it as Cancel), a message box as
// Escape would. False when no window is modal.
bool CloseModalWindow();
