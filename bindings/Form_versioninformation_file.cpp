/*
 * Builds the Version Information dialog in code and fills its list from a TVersionSource, either
 * as it shows, from Binding1 or else Binding2, or beforehand through ListBeforeShowing, which
 * reads off the window thread; both ways end in ShowLines, which replaces the list's items.
 */
#include "bindings/Form_versioninformation_file.h"

#include <string>
#include <vector>

#include "bindings/versioninformation.h"
#include "framework/messages.h"
#include "framework/windowwait.h"

TForm_VersionInformation::TForm_VersionInformation(TComponent* owner) : TForm(owner) {
  SetName("Form_VersionInformation");
  SetCaption("Version Information");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(320);
  SetClientHeight(200);

  Label_Version = new TLabel(this);
  Label_Version->SetName("Label_Version");
  Label_Version->SetParent(this);
  Label_Version->SetCaption("Version:");
  Label_Version->SetBounds(8, 8, 60, 16);

  ListBox_Version = new TListBox(this);
  ListBox_Version->SetName("ListBox_Version");
  ListBox_Version->SetParent(this);
  ListBox_Version->SetItemHeight(13);
  ListBox_Version->SetBounds(8, 28, 304, 164);

  // Escape closes the window, as it closes the program's other windows.
  SetKeyPreview(true);
  OnKeyDown = Method(this, &TForm_VersionInformation::FormKeyDown);
  OnShow = Method(this, &TForm_VersionInformation::FormShow);
}

void TForm_VersionInformation::FormKeyDown(TObject*, unsigned short& Key, TShiftState) {
  if (Key != VK_ESCAPE) return;
  // The key is consumed before the window closes.
  Key = 0;
  Close();
}

void TForm_VersionInformation::FormShow(TObject*) {
  // With neither set the list keeps what it holds, such as lines put in by ListBeforeShowing.
  TVersionSource* source = Binding1 != nullptr ? Binding1 : Binding2;
  if (source != nullptr) ListStack(*source);
}

void TForm_VersionInformation::ListStack(TVersionSource& source) { ShowLines(versioninfo::Lines(&source)); }

void TForm_VersionInformation::ListBeforeShowing(TVersionSource* source) {
  std::vector<std::string> read;
  {
    TBusyCursor busy;
    // Lines are read into a local vector off the window thread and reach the list box only after
    // the call returns, on the window thread.
    RunOffWindowThread([source, &read] {
      read = versioninfo::Lines(source);
      return 1;
    });
  }
  ShowLines(read);
}

void TForm_VersionInformation::ShowLines(const std::vector<std::string>& read) {
  TStrings* lines = ListBox_Version->Items();
  lines->Clear();
  for (const std::string& line : read) lines->Add(line);
}
