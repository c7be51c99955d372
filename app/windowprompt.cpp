/*
 * Turns prompt calls into framework message boxes and a stack of busy cursors; the object installs
 * itself when built and uninstalls itself when destroyed, after which Current falls back to the
 * default prompt.
 */
#include "app/windowprompt.h"

#include "framework/windowwait.h"
#include "framework/application.h"
#include "framework/forms.h"
#include "framework/services.h"
#include "framework/thread.h"

TWindowPrompt::TWindowPrompt() { prompt::Install(this); }

TWindowPrompt::~TWindowPrompt() {
  // The cursors go back in the order they came.
  while (!busy_.empty()) busy_.pop_back();
  prompt::Install(nullptr);
}

int TWindowPrompt::Message(const std::string& text, const std::string& caption, unsigned flags,
                           prompt::Owner owner) {
  int answer = prompt::kAnswerCancel;
  auto show = [&] {
    answer = owner == prompt::Owner::None ? ::MessageBox(nullptr, text, caption, flags)
                                          : Application->MessageBox(text, caption, flags);
  };
  if (IsWindowThread()) {
    show();
  } else {
    // From another thread the box is shown through Synchronize on the window thread, and answer is
    // read only after that call returns.
    TThread::Synchronize(nullptr, show);
  }
  return answer;
}

void TWindowPrompt::SetBusy(bool busy) {
  if (busy) {
    // Each busy call stacks one cursor; an unmatched SetBusy(false) on an empty stack is ignored.
    busy_.push_back(std::make_unique<TBusyCursor>());
  } else if (!busy_.empty()) {
    busy_.pop_back();
  }
}

int TWindowPrompt::RunLong(const std::function<int()>& call) { return RunOffWindowThread(call); }
