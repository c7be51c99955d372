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
  Button_Cancel->SetModalResult(mrCancel);
  Button_Cancel->SetBounds((kClientWidth - 75) / 2, 55, 75, 25);
  Button_Cancel->OnClick = Method(this, &TForm_DownloadProgress::Button_CancelClick);
}

void TForm_DownloadProgress::Button_CancelClick(TObject*) { cancel_.store(true); }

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

void TForm_DownloadProgress::ShowStep(TDownloadStep step) { Label_Step->SetCaption(StepText(step)); }
