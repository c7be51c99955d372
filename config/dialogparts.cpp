/*
 * Builds the named controls that the configuration windows share, and moves values between those
 * controls and an InterfaceConfiguration record. AddList pairs each drop-down list with a label
 * whose name is derived from the list's name, and LabelOf finds that label again by the same rule.
 * The serial lists use list indexes that match the positions in their constant tables, so Show and
 * Take can convert between an index and a record value in either direction. The access-point
 * helpers keep the record's fixed char field NUL-terminated, and the Report functions turn a Test
 * outcome into a message box.
 */
#include "config/dialogparts.h"

#include <QApplication>
#include <algorithm>
#include <cstring>

#include "controls/formsize.h"
#include "framework/application.h"
#include "framework/services.h"
#include "framework/thread.h"
#include "framework/windowwait.h"
#include "platform/osversion.h"
#include "platform/registry.h"
#include "platform/serial.h"

namespace dialogparts {

namespace {

// The label sits at the given top and its list sits kLabelGap below it, so AddList at top 10 puts
// the label at 10 and the list at 26.
constexpr int kListHeight = 21;
constexpr int kLabelGap = 16;

struct Choice {
  const char* text;
  std::int32_t value;
};
// Fill adds entries in table order, so a list index is also a table index; ComPortLists::Take and
// ReportOpenFailure rely on this.
constexpr Choice kComPorts[] = {{"COM1", 1}, {"COM2", 2}, {"COM3", 3}, {"COM4", 4}};
constexpr Choice kComBauds[] = {{"9600", 9600}, {"19200", 19200}, {"38400", 38400}, {"57600", 57600}};

// Appends every text and then selects `selected`, so ComPortLists passing 3 for the baud table
// starts on "57600".
template <std::size_t N>
void Fill(TComboBox* list, const Choice (&choices)[N], int selected) {
  for (const Choice& choice : choices) list->Items()->Add(choice.text);
  list->SetItemIndex(selected);
}

// Returns -1 for a value that is not in the table, for example a ComBaud of 115200 or a ComPort of
// 0; callers then leave the selection or the message as it is.
template <std::size_t N>
int IndexOfValue(const Choice (&choices)[N], std::int32_t value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (choices[i].value == value) return static_cast<int>(i);
  }
  return -1;
}

// Drops the first nine characters whatever they are, so "ComboBox_ComPort" gives "Label_ComPort";
// a list name must start with ComboBox_ for AddList and LabelOf to agree on the label.
std::string LabelName(TComboBox* list) { return "Label_" + list->Name().substr(std::strlen("ComboBox_")); }

}  // namespace

// The cursor object is a local, so it lives for the whole call and the work runs under it; the
// work's int result is passed back unchanged.
int Busy(const std::function<int()>& work) {
  TBusyCursor busy;
  return RunOffWindowThread(work);
}

TLabel* AddLabel(TForm* form, TWinControl* parent, const char* name, const char* caption, int left, int top) {
  auto* label = new TLabel(form);
  label->SetName(name);
  label->SetParent(parent);
  label->SetCaption(caption);
  label->SetBounds(left, top, 120, 14);
  return label;
}

TComboBox* AddList(TForm* form, TWinControl* parent, const char* name, const char* label, int left, int top,
                   int width) {
  auto* list = new TComboBox(form);
  list->SetName(name);
  // The list is named before this call because the label's name is derived from the list's name.
  AddLabel(form, parent, LabelName(list).c_str(), label, left, top);
  list->SetParent(parent);
  list->SetStyle(csDropDownList);
  list->SetBounds(left, top + kLabelGap, width, kListHeight);
  return list;
}

// Looks the label up by name in the list's owner, which is the form that AddList was given.
TLabel* LabelOf(TComboBox* list) { return static_cast<TLabel*>(list->Owner()->FindComponent(LabelName(list))); }

TButton* AddButton(TForm* form, const char* name, const char* caption, TModalResult result, int left, int top) {
  auto* button = new TButton(form);
  button->SetName(name);
  button->SetParent(form);
  button->SetCaption(caption);
  button->SetModalResult(result);
  // Only a button that closes with mrCancel becomes the form's Cancel button.
  button->SetCancel(result == mrCancel);
  button->SetBounds(left, top, 75, 25);
  return button;
}

void MakeDialog(TForm* form, const char* name, const char* caption, int width, int height) {
  form->SetName(name);
  form->SetCaption(caption);
  form->SetBorderStyle(bsSingle);
  form->SetBorderIcons(biSystemMenu | biMinimize);
  form->SetPosition(poScreenCenter);
  form->SetClientWidth(width);
  form->SetClientHeight(height);
}

TFormSize* KeepPlacement(TForm* form, const char* file, const char* key, bool saveSize) {
  auto* placement = new TFormSize(form);
  placement->SetName("FormSize1");
  placement->SaveName = file;
  placement->SaveKey = key;
  placement->MagnetDistance = 32;
  placement->SaveSize = saveSize;
  placement->SaveUser = false;
  placement->SaveMachine = false;
  return placement;
}

ComPortLists::ComPortLists(TForm* form, TWinControl* parent, int left, int top)
    : Port(AddList(form, parent, "ComboBox_ComPort", "COM Port:", left, top, 100)),
      Baud(AddList(form, parent, "ComboBox_ComBaud", "COM Baud Rate:", left, top + 45, 100)) {
  // Index 0 is "COM1" and index 3 is "57600", the starting selections that the header describes.
  Fill(Port, kComPorts, 0);
  Fill(Baud, kComBauds, 3);
}

void ComPortLists::Show(const InterfaceConfiguration& record) {
  if (const int port = IndexOfValue(kComPorts, record.ComPort); port >= 0) Port->SetItemIndex(port);
  if (const int baud = IndexOfValue(kComBauds, record.ComBaud); baud >= 0) Baud->SetItemIndex(baud);
}

void ComPortLists::Take(InterfaceConfiguration& record) const {
  // ItemIndex is used directly as a table index, which holds because the lists contain only what
  // Fill added from these tables.
  if (Port->ItemIndex() >= 0) record.ComPort = kComPorts[Port->ItemIndex()].value;
  if (Baud->ItemIndex() >= 0) record.ComBaud = kComBauds[Baud->ItemIndex()].value;
}

void ComPortLists::SetVisible(bool visible) {
  // Each list is shown or hidden together with its label, so the two never get out of step.
  for (TComboBox* list : {Port, Baud}) {
    list->SetVisible(visible);
    LabelOf(list)->SetVisible(visible);
  }
}

void ClearHardwareFields(InterfaceConfiguration& record) {
  record.Port = 0;
  record.Irq = 0;
  record.ComPort = 0;
  record.ComBaud = 0;
  std::memset(record.AccessPoint, 0, sizeof record.AccessPoint);
}

void SetAccessPoint(InterfaceConfiguration& record, const std::string& text) {
  // The whole field is zeroed first, so no bytes from a longer earlier name remain after the new
  // one.
  std::memset(record.AccessPoint, 0, sizeof record.AccessPoint);
  // At most size-1 bytes are copied, so the last byte stays 0 even when the text is longer than
  // the field.
  std::memcpy(record.AccessPoint, text.data(), std::min(text.size(), sizeof record.AccessPoint - 1));
}

std::string AccessPointText(const InterfaceConfiguration& record) {
  // The length is bounded by size-1, so a field without a NUL yields at most that many characters.
  return std::string(record.AccessPoint, strnlen(record.AccessPoint, sizeof record.AccessPoint - 1));
}

void SelectText(TComboBox* list, const std::string& text) {
  // IndexOf looks for an exact match; when nothing matches, the previous selection is kept.
  const int index = list->Items()->IndexOf(text);
  if (index >= 0) list->SetItemIndex(index);
}

std::vector<std::string> SstAccessPoints() {
  const platform::OsVersion os = platform::GetOsVersion();
  // The registry key is chosen by platform id: one path on the Win32Windows family and another on
  // the rest.
  const char* key = os.PlatformId == platform::kPlatformWin32Windows
                        ? "\\Software\\ssTech\\Cards\\"
                        : "\\System\\CurrentControlSet\\Services\\ssTechDrvr\\Parameters";
  platform::Registry registry;
  // A key that cannot be opened gives an empty list, which leaves the access-point list with no
  // entries.
  if (!registry.OpenKey(key, false)) return {};
  return registry.GetKeyNames();
}

SstAccessPointList::SstAccessPointList(TForm* form, InterfaceConfiguration& record, int left, int top)
    : List(AddList(form, form, "ComboBox_AccessPoint", "Access Point:", left, top, 125)), record_(record) {
  for (const std::string& name : SstAccessPoints()) List->Items()->Add(name);
  // With no entries, nothing is selected and the record keeps its access point.
  if (List->Items()->Count() > 0) {
    List->SetItemIndex(0);
    Take();
  }
  List->OnChange = [this](TObject*) { Take(); };
}

void SstAccessPointList::Show() { SelectText(List, AccessPointText(record_)); }

void SstAccessPointList::Take() {
  if (List->ItemIndex() >= 0) SetAccessPoint(record_, List->Items()->Strings(List->ItemIndex()));
}

std::vector<std::string> UsbDeviceNames(const char* buffer, std::size_t capacity, std::uint32_t count) {
  std::vector<std::string> names;
  std::size_t at = 0;
  // For a capacity of 8 holding "A\0BC\0\0\0\0" and a count of 4: at 0 the name "A" is taken, at 2
  // the name "BC", and at 5 the length is 0, so the loop stops with two names.
  while (names.size() < count && at < capacity) {
    const std::size_t length = strnlen(buffer + at, capacity - at);
    if (length == 0 || at + length == capacity) break;  // the end, or a name cut by the buffer's end
    names.emplace_back(buffer + at, length);
    // The step of length+1 moves past the name's NUL to the start of the next name.
    at += length + 1;
  }
  return names;
}

// A console QCoreApplication does not pass this check; both a QApplication and a call from the
// window thread are needed.
bool WindowsAvailable() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr && IsWindowThread(); }

void ReportSuccess(const char* text, const char* caption) {
  Application->MessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
}

void ReportFailure(const char* text) { Application->MessageBox(text, "ERROR", MB_OK | MB_ICONERROR); }

void ReportOpenFailure(const char* text, const InterfaceConfiguration& tested) {
  const int port = IndexOfValue(kComPorts, tested.ComPort);
  // An unknown port, or a port that this process does not hold open, gives just the plain text.
  if (port < 0 || !platform::SerialPortOpenHere(kComPorts[port].text)) {
    ReportFailure(text);
    return;
  }
  // For example, "Cannot Open Card", a line break, then "COM2 is in use by this program.".
  const std::string message = std::string(text) + "\r\n" + kComPorts[port].text + " is in use by this program.";
  ReportFailure(message.c_str());
}

void ReportBoardSelection(bool selected, const InterfaceConfiguration& record) {
  if (!selected) {
    ReportFailure("No IXXAT VCI board was selected.\r\nThe board selection comes with the IXXAT registration "
                  "library (xat11reg.dll): check that it is installed, then choose the board again.");
    return;
  }
  // This reads up to the full field size, not size-1 as AccessPointText does.
  const std::string name(record.AccessPoint, strnlen(record.AccessPoint, sizeof record.AccessPoint));
  // For example, "IXXAT VCI board selected: "name" (type 3, number 0)." comes from the record's
  // AccessPoint, SubType and Number.
  const std::string text = "IXXAT VCI board selected: \"" + name + "\" (type " + std::to_string(record.SubType) +
                           ", number " + std::to_string(record.Number) + ").";
  ReportSuccess(text.c_str(), "Information");
}

}  // namespace dialogparts
