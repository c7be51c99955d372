/*
 * Builds the About window in code. A lowered panel holds the program icon, labels for the product
 * name, version and platform, and a link to kWebSite. An OK button below the panel closes the
 * window with mrOk. AddLabel places each label on the panel.
 */
#include "app/Form_about.h"

#include "app/programpictures.h"

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner) {
  SetCaption("About");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(220);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetBounds(8, 8, 284, 160);

  ProgramIcon = new TImage(this);
  ProgramIcon->SetParent(Panel1);
  ProgramIcon->SetBounds(8, 8, 65, 57);
  programpictures::ShowProgramIcon(ProgramIcon);

  ProductName = AddLabel("Flashwright", 88, 16);
  Version = AddLabel("Version", 88, 48);
  VersionNumber = AddLabel("2.04", 160, 48);
  Platform = AddLabel("Platform", 88, 72);
  PlatformName = AddLabel("Linux", 160, 72);

  WebSiteLink = new TROVUveza(this);
  WebSiteLink->SetParent(Panel1);
  WebSiteLink->SetBounds(8, 120, 268, 17);
  // The link takes the panel's colour so its background matches the panel's.
  WebSiteLink->SetColor(Panel1->Color());
  WebSiteLink->SetAutoSizing(true);
  WebSiteLink->SetAutoSizeType(asBoth);
  WebSiteLink->HTMLText()->SetText(AnsiString("<A href=\"") + kWebSite + "\">" + kWebSite + "</A>");

  OKButton = new TButton(this);
  OKButton->SetParent(this);
  OKButton->SetCaption("OK");
  OKButton->SetDefault(true);
  // Default and a modal result together let Enter or a click end the modal display with mrOk.
  OKButton->SetModalResult(mrOk);
  OKButton->SetBounds(112, 180, 75, 25);
}

TLabel* TAboutBox::AddLabel(const AnsiString& caption, int left, int top) {
  auto* label = new TLabel(this);
  label->SetParent(Panel1);
  label->SetCaption(caption);
  // Only the position is set; the label keeps its own size.
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}
