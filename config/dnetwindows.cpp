/*
 * Builds the DeviceNet network window and the hardware windows, each holding its own dialog-use
 * binding of the driver library. The network window fills Network (MAC ID, bit rate) and Record's
 * interface type from its controls in TakeValues. Its Configure Hardware button hands Record to
 * the binding's hardware window for that type. The hardware windows share a base class that
 * creates Test, Ok and Cancel and routes their clicks to virtual handlers. Each subclass writes
 * its controls into Record in TakeValues before Test opens it and before Ok returns it, and the
 * base destructor closes any card that Test left open.
 */
#include "config/dnetwindows.h"

#include <iterator>
#include <string>

#include "platform/osversion.h"

namespace {

struct InterfaceItem {
  const char* name;
  std::int32_t type;
};
// List positions follow this order: TakeValues maps the selected index back through this table,
// and kQx240Item and kSstCan2aItem must match positions 2 and 3.
constexpr InterfaceItem kInterfaces[] = {{"VRK QX241", DNET_INTERFACE_QX241},   {"SST DNSCAN", DNET_INTERFACE_SST_DNSCAN},
                                         {"VRK QX240", CAN_INTERFACE_QX240},     {"SST CAN2A", CAN_INTERFACE_SST_CAN2A},
                                         {"AB 1770-KFD", CAN_INTERFACE_AB_KFD}, {"IXXAT VCI", CAN_INTERFACE_IXXAT_VCI}};
constexpr int kQx240Item = 2;
constexpr int kSstCan2aItem = 3;
// The MAC list holds "0" to "63" in order, so a list index equals the MAC ID.
constexpr int kMacCount = 64;

// The SST card from Windows 95 OSR2 (4.1) and Windows 2000 (NT 5) on, the
// QX240 on the systems before.
int InitialInterface() {
  const platform::OsVersion os = platform::GetOsVersion();
  // Win32Windows 4.0 gives false and item 2, while 4.10 gives true and item 3; on the other
  // platform, 4.0 gives item 2 and 5.0 gives item 3.
  const bool newer = os.PlatformId == platform::kPlatformWin32Windows
                         ? os.MajorVersion > 4 || (os.MajorVersion == 4 && os.MinorVersion != 0)
                         : os.MajorVersion >= 5;
  return newer ? kSstCan2aItem : kQx240Item;
}

// This placement file is shared by the hardware windows; the network window keeps its placement in
// a file of its own.
constexpr const char* kPlacementFile = ".\\FORM.INI";

std::unique_ptr<TVRK_DNET_Interface> DialogBinding() {
  // Each window gets its own binding, loaded for dialog use, which its destructor releases along
  // with the window.
  return std::make_unique<TVRK_DNET_Interface>(TVRK_DNET_Interface::kLibraryName, binding::Use::kDialogs);
}

}  // namespace

// ---- TForm_DeviceNetInterfaceConfiguration ----

TForm_DeviceNetInterfaceConfiguration::TForm_DeviceNetInterfaceConfiguration(TComponent* owner)
    : TForm(owner), binding_(DialogBinding()) {
  using namespace dialogparts;
  MakeDialog(this, "Form_DeviceNetInterfaceConfiguration", "DeviceNet Interface Configuration", 330, 170);
  KeepPlacement(this, ".\\WindowPositions.INI", "Form_DeviceNetInterfaceConfiguration", false);

  ComboBox_MasterMacID = AddList(this, this, "ComboBox_MasterMacID", "MacID:", 10, 10, 60);
  for (int mac = 0; mac < kMacCount; ++mac) ComboBox_MasterMacID->Items()->Add(std::to_string(mac));
  ComboBox_MasterMacID->SetItemIndex(0);

  ComboBox_DNETInterface = AddList(this, this, "ComboBox_DNETInterface", "Interface Type:", 10, 55, 150);
  for (const InterfaceItem& item : kInterfaces) ComboBox_DNETInterface->Items()->Add(item.name);
  ComboBox_DNETInterface->SetItemIndex(InitialInterface());
  ComboBox_DNETInterface->OnChange = Method(this, &TForm_DeviceNetInterfaceConfiguration::ComboBox_DNETInterfaceChange);

  GroupBox_BaudRate = new TGroupBox(this);
  GroupBox_BaudRate->SetName("GroupBox_BaudRate");
  GroupBox_BaudRate->SetParent(this);
  GroupBox_BaudRate->SetCaption("Baud Rate:");
  GroupBox_BaudRate->SetBounds(175, 10, 145, 95);
  int top = 20;
  // The tops step by 25 (20, 45, 70), so the three buttons fit inside the 95-high group box.
  for (auto [button, name, caption] : {std::tuple{&RadioButton_125k, "RadioButton_125k", "125k"},
                                       std::tuple{&RadioButton_250k, "RadioButton_250k", "250k"},
                                       std::tuple{&RadioButton_500k, "RadioButton_500k", "500k"}}) {
    *button = new TRadioButton(this);
    (*button)->SetName(name);
    (*button)->SetParent(GroupBox_BaudRate);
    (*button)->SetCaption(caption);
    (*button)->SetBounds(10, top, 120, 20);
    top += 25;
  }
  // 125k is the starting rate; FormShow replaces it only for a network rate of 125000, 250000 or
  // 500000.
  RadioButton_125k->SetChecked(true);

  Button_ConfigureHardware = AddButton(this, "Button_ConfigureHardware", "Configure Hardware", mrNone, 10, 100);
  Button_ConfigureHardware->SetWidth(150);
  Button_ConfigureHardware->SetHint("Apply Hardware Settings");
  Button_ConfigureHardware->SetShowHint(true);
  Button_ConfigureHardware->OnClick =
      Method(this, &TForm_DeviceNetInterfaceConfiguration::Button_ConfigureHardwareClick);
  Button_Cancel = AddButton(this, "Button_Cancel", "Cancel", mrCancel, 165, 135);
  Button_Ok = AddButton(this, "Button_Ok", "Ok", mrOk, 245, 135);
  Button_Ok->OnClick = Method(this, &TForm_DeviceNetInterfaceConfiguration::Button_OkClick);

  OnShow = Method(this, &TForm_DeviceNetInterfaceConfiguration::FormShow);
}

void TForm_DeviceNetInterfaceConfiguration::FormShow(TObject*) {
  // An out-of-range MacId, such as -1 or 64, leaves MAC 0 selected.
  if (Network.MacId >= 0 && Network.MacId < kMacCount) ComboBox_MasterMacID->SetItemIndex(Network.MacId);
  switch (Network.BaudRate) {
    case 125000: RadioButton_125k->SetChecked(true); break;
    case 250000: RadioButton_250k->SetChecked(true); break;
    case 500000: RadioButton_500k->SetChecked(true); break;
    default: break;  // the form's default stays
  }
  // An interface type that is not in the table leaves the InitialInterface selection.
  for (std::size_t i = 0; i < std::size(kInterfaces); ++i) {
    if (kInterfaces[i].type == Record.InterfaceType) ComboBox_DNETInterface->SetItemIndex(static_cast<int>(i));
  }
}

void TForm_DeviceNetInterfaceConfiguration::ComboBox_DNETInterfaceChange(TObject*) {
  // Choosing another interface kind clears the previous kind's port, IRQ, serial settings and
  // access point, so they do not carry over to the new kind.
  dialogparts::ClearHardwareFields(Record);
}

void TForm_DeviceNetInterfaceConfiguration::TakeValues() {
  // With no selection the index is -1, which is stored as MAC 0.
  Network.MacId = std::max(ComboBox_MasterMacID->ItemIndex(), 0);
  // If no radio button is checked, BaudRate keeps its earlier value.
  if (RadioButton_125k->Checked()) Network.BaudRate = 125000;
  if (RadioButton_250k->Checked()) Network.BaudRate = 250000;
  if (RadioButton_500k->Checked()) Network.BaudRate = 500000;
  const int type = ComboBox_DNETInterface->ItemIndex();
  // With no selection the interface type becomes 0.
  Record.InterfaceType = type >= 0 ? kInterfaces[type].type : 0;
}

void TForm_DeviceNetInterfaceConfiguration::Button_ConfigureHardwareClick(TObject*) {
  // The selected type is written to Record first so the binding opens the hardware window for that
  // type. Ok's TakeValues later writes only the type, MAC and rate, so the hardware fields that
  // window set are kept.
  TakeValues();
  dialogparts::ConfigureHardware(*binding_, Record);
}

void TForm_DeviceNetInterfaceConfiguration::Button_OkClick(TObject*) { TakeValues(); }

// ---- hardware windows ----

TDnetHardwareForm::TDnetHardwareForm(TComponent* owner, const char* name, const char* caption,
                                     const char* placementKey, bool saveSize)
    : TForm(owner), binding_(DialogBinding()) {
  using namespace dialogparts;
  MakeDialog(this, name, caption, 235, 110);
  KeepPlacement(this, kPlacementFile, placementKey, saveSize);
  Button_Test = AddButton(this, "Button_Test", "Test", mrNone, 150, 10);
  Button_Test->SetDefault(true);
  // The lambda calls the virtual handler when the button is clicked, after construction is
  // complete, so the subclass's override runs.
  Button_Test->OnClick = [this](TObject* sender) { Button_TestClick(sender); };
  Button_Ok = AddButton(this, "Button_Ok", "Ok", mrOk, 150, 42);
  Button_Ok->OnClick = [this](TObject* sender) { Button_OkClick(sender); };
  Button_Cancel = AddButton(this, "Button_Cancel", "Cancel", mrCancel, 150, 74);
}

// Closes the card that Test opened, through CloseTestedCard.
TDnetHardwareForm::~TDnetHardwareForm() { dialogparts::CloseTestedCard(*binding_); }

bool TDnetHardwareForm::OpenRecord() {
  // The binding's int result becomes a bool: nonzero means the interface opened.
  return dialogparts::Busy([&] { return binding_->OpenInterface(&Record); }) != 0;
}

TForm_VRK_QX241S_CFG::TForm_VRK_QX241S_CFG(TComponent* owner)
    : TDnetHardwareForm(owner, "Form_VRK_QX241S_CFG", "VRK QX241S Configuration", "Form_VRK_QX241S_CFG", true),
      ComLists(this, this, 10, 10) {
  OnShow = Method(this, &TForm_VRK_QX241S_CFG::FormShow);
}

void TForm_VRK_QX241S_CFG::FormShow(TObject*) { ComLists.Show(Record); }

void TForm_VRK_QX241S_CFG::TakeValues() {
  Record.InterfaceType = DNET_INTERFACE_QX241;
  // The serial interface has no port or IRQ, so both are set to zero.
  Record.Port = Record.Irq = 0;
  ComLists.Take(Record);
  // An empty access point is stored, so a serial record carries no USB name.
  dialogparts::SetAccessPoint(Record, "");
}

// The port and rate shown are the ones tested, as Ok would store them.
void TForm_VRK_QX241S_CFG::Button_TestClick(TObject*) {
  TakeValues();
  if (!OpenRecord()) dialogparts::ReportOpenFailure("Cannot Open Card", Record);
}

void TForm_VRK_QX241S_CFG::Button_OkClick(TObject*) { TakeValues(); }

TForm_VRK_QX241U_CFG::TForm_VRK_QX241U_CFG(TComponent* owner)
    : TDnetHardwareForm(owner, "Form_VRK_QX241U_CFG", "VRK QX241U Configuration", "Form_VRK_QX241U_CFG", false) {
  Record.InterfaceType = DNET_INTERFACE_QX241;
  ComboBox_AccessPoint = dialogparts::AddList(this, this, "ComboBox_AccessPoint", "Access Point:", 10, 10, 125);
  // The list offers only access point "1".
  ComboBox_AccessPoint->Items()->Add("1");
  ComboBox_AccessPoint->OnChange = Method(this, &TForm_VRK_QX241U_CFG::ComboBox_AccessPointChange);
  // Ok tests the interface; only Cancel closes the window.
  Button_Ok->SetModalResult(mrNone);
  OnShow = Method(this, &TForm_VRK_QX241U_CFG::FormShow);
}

void TForm_VRK_QX241U_CFG::FormShow(TObject*) {
  ComboBox_AccessPoint->SetItemIndex(0);
  // The change handler is called directly, so Record's access point matches the selection before
  // any Test or Ok.
  ComboBox_AccessPointChange(this);
}

void TForm_VRK_QX241U_CFG::ComboBox_AccessPointChange(TObject*) {
  dialogparts::SetAccessPoint(Record, ComboBox_AccessPoint->GetText());
}

void TForm_VRK_QX241U_CFG::Button_TestClick(TObject*) {
  if (!OpenRecord()) {
    dialogparts::ReportOpenFailure("Cannot Open Card", Record);
    return;
  }
  // After a successful open, Test is disabled and stops being the default button.
  Button_Test->SetEnabled(false);
  Button_Test->SetDefault(false);
}

// Ok's modal result is mrNone, so clicking Ok runs Test and the window stays open.
void TForm_VRK_QX241U_CFG::Button_OkClick(TObject* sender) { Button_TestClick(sender); }

TForm_SST_DNSCAN_CFG::TForm_SST_DNSCAN_CFG(TComponent* owner)
    : TDnetHardwareForm(owner, "Form_SST_DNSCAN_CFG", "SST DNSCAN Configuration", "Form_SST_DNSCAN_CFG", false),
      AccessPoints(this, Record, 10, 10) {
  OnShow = Method(this, &TForm_SST_DNSCAN_CFG::FormShow);
}

void TForm_SST_DNSCAN_CFG::FormShow(TObject*) { AccessPoints.Show(); }

void TForm_SST_DNSCAN_CFG::TakeValues() {
  Record.InterfaceType = DNET_INTERFACE_SST_DNSCAN;
  // With no selection, Record keeps its access point.
  AccessPoints.Take();
}

void TForm_SST_DNSCAN_CFG::Button_TestClick(TObject*) {
  TakeValues();
  // The outcome is reported whether the open succeeds or fails.
  if (OpenRecord()) {
    dialogparts::ReportSuccess("Interface Opened Successfully", "SUCCESS");
  } else {
    dialogparts::ReportOpenFailure("Cannot Open Interface", Record);
  }
}

void TForm_SST_DNSCAN_CFG::Button_OkClick(TObject*) { TakeValues(); }
