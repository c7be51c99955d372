#pragma once
// "Download Progress": the modal window that shows how much of the HEX file
// the download thread has read, names the step it runs, and offers Cancel.
// One window serves a whole update, from its first erase to the checksum;
// its caption names the phase ("Erase Progress", "Verify Progress").
//
// The window stays until the thread closes it: a Cancel (the button, Escape
// or closing the window) asks the thread to stop, and the window shows what
// it still does (erasing what was written) until it has ended. Cancel is
// offered only while it can still stop something.
#include <atomic>
#include <functional>

#include "app/Thread_download_file.h"

#include "framework/extracontrols.h"
#include "framework/forms.h"
#include "framework/standardcontrols.h"

class TForm_DownloadProgress : public TForm {
 public:
  explicit TForm_DownloadProgress(TComponent* owner);

  TLabel* Label_Step;
  TCGauge* CGauge_Progress;
  TButton* Button_Cancel;

  // The text naming each step.
  static const char* StepText(TDownloadStep step);
  // The window's caption while the step runs: each phase of an update has
  // its own; null for the checksum, which closes the verify and keeps its
  // caption.
  static const char* CaptionFor(TDownloadStep step);
  // On the window thread: the step running now, and whether a Cancel can
  // still stop anything.
  void ShowStep(TDownloadStep step, bool cancellable);

  void Button_CancelClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  bool CancelRequested() const { return cancel_.load(); }
  // Run on the window thread when the user cancels.
  std::function<void()> OnCancelRequest;

  // From any thread: ends the modal display. A close that comes before the
  // window is shown still ends the display as soon as it begins.
  void CloseProgress();

 protected:
  void DoShow() override;

 private:
  std::atomic<bool> cancel_{false};
  std::atomic<bool> closed_{false};
};
