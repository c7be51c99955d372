#include "app/Thread_download_runner.h"

#include "app/Form_downloadprogress_file.h"

Thread_Download::Thread_Download(const TDownloadJob& job, TForm_DownloadProgress* progress)
    : TThread(false), progress_(progress), passes_(job, this) {
  // The user's Cancel reaches the passes at once, so that no step it should
  // stop begins after it.
  progress_->OnCancelRequest = [this] { passes_.Cancel(); };
}

Thread_Download::~Thread_Download() {
  // The passes and the progress window are used by Execute: it must be over
  // before they go.
  WaitFor();
  progress_->OnCancelRequest = nullptr;
}

void Thread_Download::Execute() { passes_.Execute(); }

void Thread_Download::Progress(std::uint8_t percent) {
  Synchronize([this, percent] { UpdateProgress(percent); });
}

void Thread_Download::UpdateProgress(std::uint8_t percent) {
  progress_->CGauge_Progress->SetProgress(percent);
  if (progress_->CancelRequested()) passes_.Cancel();
}

void Thread_Download::StepStarted(TDownloadStep step) {
  Synchronize([this, step, cancellable = passes_.Cancellable()] { progress_->ShowStep(step, cancellable); });
  const char* caption = TForm_DownloadProgress::CaptionFor(step);
  if (caption == nullptr) return;
  progress_->SetCaption(caption);
  progress_->Repaint();
}

void Thread_Download::Finished() { progress_->CloseProgress(); }
