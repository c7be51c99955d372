#include "app/endonrequest.h"

#include "framework/extracontrols.h"
#include "framework/forms.h"

namespace {

// How often the closing looks again: a download stops only once its thread
// has reached a safe point, and the windows behind it close after it.
constexpr unsigned kLookAgainMs = 50;

}  // namespace

TEndOnRequest::TEndOnRequest(TForm& main) : main_(main), watch_([this] { Begin(); }) {}

TEndOnRequest::~TEndOnRequest() = default;

void TEndOnRequest::Begin() {
  timer_ = std::make_unique<TTimer>(nullptr);
  timer_->SetInterval(kLookAgainMs);
  timer_->OnTimer = [this](TObject* sender) { Step(sender); };
  timer_->SetEnabled(true);
  Step(nullptr);
}

// The window on top first: the progress window takes its close as Cancel and
// stays until the download has stopped; the main window goes last.
void TEndOnRequest::Step(TObject*) {
  if (CloseModalWindow()) return;
  timer_->SetEnabled(false);
  main_.Close();
}
