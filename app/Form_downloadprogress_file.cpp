#include "app/Form_downloadprogress_file.h"

namespace {

constexpr int kClientWidth = 360;
constexpr int kStepWidth = 100;
constexpr int kGaugeLeft = 10 + kStepWidth + 8;

}  // namespace

TForm_DownloadProgress::TForm_DownloadProgress(TComponent* owner) : TForm(owner) {
  SetCaption("Download Progress");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biMinimize);
  SetPosition(poScreenCenter);
  // Wide enough for the caption in the title bar beside its icon and button.
  SetClientWidth(kClientWidth);
  SetClientHeight(90);

  // The step left of the gauge, whose bar carries the percentage.
  Label_Step = new TLabel(this);
  Label_Step->SetParent(this);
  Label_Step->SetBounds(10, 18, kStepWidth, 16);

  CGauge_Progress = new TCGauge(this);
  CGauge_Progress->SetParent(this);
  CGauge_Progress->SetForeColor(clBlue);
  CGauge_Progress->SetBackColor(clBtnFace);
  CGauge_Progress->SetMinValue(0);
  CGauge_Progress->SetMaxValue(100);
  CGauge_Progress->SetBounds(kGaugeLeft, 10, kClientWidth - kGaugeLeft - 10, 30);

  Button_Cancel = new TButton(this);
  Button_Cancel->SetParent(this);
  Button_Cancel->SetCaption("Cancel");
  // Escape acts as the button. Until a step that Cancel can stop is shown,
  // there is nothing to cancel.
  Button_Cancel->SetCancel(true);
  Button_Cancel->SetEnabled(false);
  Button_Cancel->SetBounds((kClientWidth - 75) / 2, 55, 75, 25);
  Button_Cancel->OnClick = Method(this, &TForm_DownloadProgress::Button_CancelClick);
  OnCloseQuery = Method(this, &TForm_DownloadProgress::FormCloseQuery);
}

// Escape and a close of the window come here too, also while the button is
// disabled: then they do nothing.
void TForm_DownloadProgress::Button_CancelClick(TObject*) {
  if (!Button_Cancel->Enabled() || cancel_.load()) return;
  cancel_.store(true);
  Button_Cancel->SetEnabled(false);
  if (OnCancelRequest) OnCancelRequest();
}

// Only the thread ends the display: a close asked for before is a Cancel.
void TForm_DownloadProgress::FormCloseQuery(TObject*, bool& CanClose) {
  CanClose = closed_.load();
  if (!CanClose) Button_CancelClick(this);
}

void TForm_DownloadProgress::CloseProgress() {
  closed_.store(true);
  SetModalResult(mrCancel);
}

void TForm_DownloadProgress::DoShow() {
  TForm::DoShow();
  if (closed_.load()) SetModalResult(mrCancel);
}

const char* TForm_DownloadProgress::StepText(TDownloadStep step) {
  switch (step) {
    case TDownloadStep::Erase: return "Erasing";
    case TDownloadStep::Write: return "Writing";
    case TDownloadStep::Verify: return "Verifying";
    case TDownloadStep::Checksum: return "Checksum";
  }
  return "";
}

const char* TForm_DownloadProgress::CaptionFor(TDownloadStep step) {
  switch (step) {
    case TDownloadStep::Erase: return "Erase Progress";
    case TDownloadStep::Write: return "Download Progress";
    case TDownloadStep::Verify: return "Verify Progress";
    case TDownloadStep::Checksum: return nullptr;
  }
  return nullptr;
}

void TForm_DownloadProgress::ShowStep(TDownloadStep step, bool cancellable) {
  Label_Step->SetCaption(StepText(step));
  Button_Cancel->SetEnabled(cancellable && !cancel_.load());
}
