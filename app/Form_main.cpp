/*
 * Main window of the firmware downloader, built entirely in code. Start-up calls SetMode before
 * the window is shown. On first show, FormShow makes the downloader for that bus, reads its stored
 * settings and shows its interface. StartNetworkAccess goes online and starts a node-polling
 * thread whose callback runs RefreshNodeGrid; that keeps nodePresent_ and the row-to-node map
 * rowToNode_ in step with the table. StopNetworkAccess ends the thread before going offline. A
 * lost interface is queued to the window thread and handled once the sector download window is
 * closed.
 */
#include "app/Form_main.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/Class_fw_dnld_copn.h"
#include "app/Class_fw_dnld_dnet.h"
#include "app/Class_qx24xs.h"
#include "app/Form_FW_Download.h"
#include "app/Form_about.h"
#include "app/interfacecause.h"
#include "bindings/Form_versioninformation_file.h"
#include "app/Thread_nodesonline_file.h"
#include "app/programpictures.h"
#include "app/userprompt.h"
#include "app/windowfit.h"
#include "platform/registry.h"

namespace {

// Sizes both header arrays and the width table; the grid gets this many columns.
constexpr int kNodeColumns = 7;
// Starting pixel widths, set at each show before the columns are fitted to their texts.
constexpr int kNodeColumnWidths[kNodeColumns] = {35, 60, 75, 75, 60, 75, 100};
// Used for the QX24X bus too: FormShow picks the CANopen header only for kCANopen.
const char* const kDeviceNetHeader[kNodeColumns] = {"Node",     "Vendor ID",     "Device Type", "Product Code",
                                                    "Revision", "Serial Number", "Product Name"};
const char* const kCANopenHeader[kNodeColumns] = {"Node ID",  "Vendor ID",     "Device Type", "Product Code",
                                                  "Revision", "Serial Number", "Device Name"};
// The window's make-up at its designed size.
constexpr int kMargin = 8;
// Shared by the interface group and the node table; FormResize takes any width shortfall off this.
constexpr int kGroupWidth = 644;
// Group top 8 plus its height 110 plus an 8 gap gives 126.
constexpr int kTableTop = 126;
constexpr int kTableHeight = 300;
// Table top 126 plus height 300 plus a 10 gap gives 436.
constexpr int kButtonRowTop = 436;
// goRowSelect makes a click select the whole row, which the row-based handlers below rely on.
constexpr TGridOptions kNodeTableOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goRowSelect;

}  // namespace

// The order of the builders matters: BuildMenus attaches its popup to Image_Interface, which
// BuildInterfaceGroup creates.
TForm_FW_Download_Main::TForm_FW_Download_Main(TComponent* owner) : TForm(owner) {
  SetCaption("Flashwright");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetClientWidth(660);
  SetClientHeight(520);
  // An all-zero map would read as node 0 in every row, so each row starts empty as kNoNode.
  rowToNode_.fill(kNoNode);

  BuildInterfaceGroup();
  BuildNodeTable();
  BuildButtons();
  BuildMenus();

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetParent(this);
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetHeight(20);
  StatusBar1->AddPanel().Text = "Status: Offline";
  StatusBar1->Panels(0).Width = 200;

  // Starts disabled with the default period; StartNetworkAccess replaces the period with the
  // downloader's browse time.
  Timer_Browse = new TTimer(this);
  Timer_Browse->SetEnabled(false);
  Timer_Browse->SetInterval(kDefaultBrowseTimeMs);
  Timer_Browse->OnTimer = Method(this, &TForm_FW_Download_Main::Timer_BrowseTimer);

  // All three save flags are off.
  FormSize1 = new TFormSize(this);
  FormSize1->SaveName = ".\\FORM.INI";
  FormSize1->SaveKey = "Form1";
  FormSize1->MagnetDistance = 32;
  FormSize1->SaveSize = false;
  FormSize1->SaveUser = false;
  FormSize1->SaveMachine = false;

  OnShow = Method(this, &TForm_FW_Download_Main::FormShow);
  OnClose = Method(this, &TForm_FW_Download_Main::FormClose);
  // Taken after the client size is set and before OnResize is hooked, so FormResize measures
  // against 660 by 520.
  designedClient_ = {ClientWidth(), ClientHeight()};
  OnResize = Method(this, &TForm_FW_Download_Main::FormResize);
}

// Only shrinking is handled: std::min with 0 ignores growth. Example: a client of 600 by 480 gives
// narrower -60 and lower -40, so the group and table are 584 wide, the table is 260 high and the
// buttons sit at 396. The table height never goes below 0.
void TForm_FW_Download_Main::FormResize(TObject*) {
  const int narrower = std::min(ClientWidth() - designedClient_.X, 0);
  const int lower = std::min(ClientHeight() - designedClient_.Y, 0);
  GroupBox_Interface->SetWidth(kGroupWidth + narrower);
  VudUvizidIzed_NodesOnline->SetBounds(kMargin, kTableTop, kGroupWidth + narrower, std::max(kTableHeight + lower, 0));
  for (TButton* button : {Button_NetworkStart, Button_NetworkStop, Button_Browse, Button_DownloadFirmware}) {
    button->SetTop(kButtonRowTop + lower);
  }
}

TForm_FW_Download_Main::~TForm_FW_Download_Main() {
  // The polling thread uses the downloader and this window: it ends first.
  nodeThread_.reset();
}

// The parent is the group, so the coordinates are relative to it; every text is 17 high.
TStaticText* TForm_FW_Download_Main::AddText(const AnsiString& caption, int left, int top, int width) {
  auto* text = new TStaticText(this);
  text->SetParent(GroupBox_Interface);
  text->SetCaption(caption);
  text->SetBounds(left, top, width, 17);
  return text;
}

void TForm_FW_Download_Main::BuildInterfaceGroup() {
  GroupBox_Interface = new TGroupBox(this);
  GroupBox_Interface->SetParent(this);
  GroupBox_Interface->SetBounds(kMargin, kMargin, kGroupWidth, 110);

  Image_Interface = new TImage(this);
  Image_Interface->SetParent(GroupBox_Interface);
  Image_Interface->SetBounds(10, 20, 64, 64);
  Image_Interface->SetHint("Right Click for more options");
  Image_Interface->SetShowHint(true);
  programpictures::ShowInterfaceModule(Image_Interface);

  AddText("Interface Type:", 90, 20, 110);
  StaticText_InterfaceType = AddText("None", 200, 20, 200);
  // The label and value of both config lines are rewritten by ShowInterfaceLine; these captions
  // are only the first ones shown.
  StaticText_InterfaceConfigLabel1 = AddText("Access Point:", 90, 45, 110);
  StaticText_InterfaceConfig1 = AddText("", 200, 45, 200);
  StaticText_InterfaceConfigLabel2 = AddText("Serial Baud:", 90, 70, 110);
  StaticText_InterfaceConfig2 = AddText("", 200, 70, 200);
  StaticText3 = AddText("Baud Rate:", 420, 20, 80);
  StaticText_NetworkBaud = AddText("", 500, 20, 120);
  // Clicking the baud value runs the same handler as Help/About.
  StaticText_NetworkBaud->OnClick = Method(this, &TForm_FW_Download_Main::About1Click);
  StaticText4 = AddText("MacId:", 420, 45, 80);
  StaticText_Id = AddText("", 500, 45, 120);
}

void TForm_FW_Download_Main::BuildNodeTable() {
  // Row 0 is the fixed header, and rows 1 to kNodeRows map to rowToNode_[row - 1] through RowNode
  // and SetRowNode.
  VudUvizidIzed_NodesOnline = new TVudUvizidIzed(this);
  VudUvizidIzed_NodesOnline->SetParent(this);
  VudUvizidIzed_NodesOnline->SetBounds(kMargin, kTableTop, kGroupWidth, kTableHeight);
  VudUvizidIzed_NodesOnline->SetColCount(kNodeColumns);
  VudUvizidIzed_NodesOnline->SetRowCountEx(kNodeRows + 1);
  VudUvizidIzed_NodesOnline->SetFixedRows(1);
  VudUvizidIzed_NodesOnline->SetFixedCols(0);
  VudUvizidIzed_NodesOnline->SetDefaultRowHeight(21);
  VudUvizidIzed_NodesOnline->SetOptions(kNodeTableOptions);
  // Whole rows are selected: Home and End go to the first and last row (End
  // then on to the last node).
  VudUvizidIzed_NodesOnline->Navigation()->HomeEndKey = heFirstLastRow;
  VudUvizidIzed_NodesOnline->OnSelectCell = Method(this, &TForm_FW_Download_Main::VudUvizidIzed_NodesOnlineSelectCell);
  VudUvizidIzed_NodesOnline->OnKeyDown = Method(this, &TForm_FW_Download_Main::VudUvizidIzed_NodesOnlineKeyDown);
  VudUvizidIzed_NodesOnline->OnClickCell = Method(this, &TForm_FW_Download_Main::VudUvizidIzed_NodesOnlineClickCell);
  VudUvizidIzed_NodesOnline->OnDblClickCell =
      Method(this, &TForm_FW_Download_Main::VudUvizidIzed_NodesOnlineDblClickCell);
}

void TForm_FW_Download_Main::BuildButtons() {
  // button is a reference to the form's pointer field, so the loop below fills the members
  // themselves.
  struct Spec {
    TButton*& button;
    const char* caption;
    bool enabled;
    void (TForm_FW_Download_Main::*onClick)(TObject*);
  };
  // Only Start is enabled at first; the others are enabled by going online, by the browse timer
  // and by a node refresh.
  const Spec specs[] = {
      {Button_NetworkStart, "Start Network Access", true, &TForm_FW_Download_Main::Button_NetworkStartClick},
      {Button_NetworkStop, "Stop Network Access", false, &TForm_FW_Download_Main::Button_NetworkStopClick},
      {Button_Browse, "Browse", false, &TForm_FW_Download_Main::Button_BrowseClick},
      {Button_DownloadFirmware, "Select Mode/Download Firmware", false,
       &TForm_FW_Download_Main::Button_DownloadFirmwareClick},
  };
  for (const Spec& spec : specs) {
    spec.button = new TButton(this);
    spec.button->SetParent(this);
    spec.button->SetCaption(spec.caption);
    spec.button->SetEnabled(spec.enabled);
    spec.button->SetHeight(25);
    spec.button->OnClick = Method(this, spec.onClick);
  }
  // The row's top is kButtonRowTop, the same value FormResize shifts up when the window is lower
  // than designed.
  windowfit::PlaceButtonRow({Button_NetworkStart, Button_NetworkStop, Button_Browse, Button_DownloadFirmware}, kMargin,
                            kButtonRowTop, kMargin);
}

void TForm_FW_Download_Main::BuildMenus() {
  // A null handler leaves the item without OnClick, as the two top-level menus are.
  auto item = [this](TMenuItem* parent, const AnsiString& caption, void (TForm_FW_Download_Main::*onClick)(TObject*)) {
    auto* menuItem = new TMenuItem(this);
    menuItem->SetCaption(caption);
    if (onClick != nullptr) menuItem->OnClick = Method(this, onClick);
    parent->Add(menuItem);
    return menuItem;
  };
  MainMenu1 = new TMainMenu(this);
  Network1 = item(MainMenu1->Items(), "Network", nullptr);
  Configuration2 = item(Network1, "Configuration", &TForm_FW_Download_Main::Configuration2Click);
  Help1 = item(MainMenu1->Items(), "Help", nullptr);
  About1 = item(Help1, "About", &TForm_FW_Download_Main::About1Click);
  VersionInfo1 = item(Help1, "Version Information", &TForm_FW_Download_Main::VersionInfo1Click);
  SetMenu(MainMenu1);

  PopupMenu_DNetInterface = new TPopupMenu(this);
  Configuration1 =
      item(PopupMenu_DNetInterface->Items(), "Configuration", &TForm_FW_Download_Main::Configuration1Click);
  VersionInfo2 =
      item(PopupMenu_DNetInterface->Items(), "Version Information", &TForm_FW_Download_Main::VersionInfo2Click);
  // Needs Image_Interface, which BuildInterfaceGroup must already have created.
  Image_Interface->SetPopupMenu(PopupMenu_DNetInterface);
}

// Protected and virtual, so a derived window can supply its own downloader. An unknown mode gives
// null, and every handler that checks downloader_ then does nothing.
std::unique_ptr<TFlashwright> TForm_FW_Download_Main::CreateDownloader(std::uint8_t mode) {
  switch (mode) {
    case kDeviceNet: return std::make_unique<TDNet_Downloader>();
    case kCANopen: return std::make_unique<TCOPN_Downloader>();
    case kQx24x: {
      auto downloader = std::make_unique<TQX24XS_Downloader>();
      downloader->SetMode(kModeQx24x);
      return downloader;
    }
    default: return nullptr;
  }
}

void TForm_FW_Download_Main::FormShow(TObject*) {
  // A mode outside 1 to 3, such as 0 when SetMode was never called, leaves the window with default
  // captions and no downloader.
  if (mode_ < kDeviceNet || mode_ > kQx24x) return;
  GroupBox_Interface->SetCaption(mode_ == kDeviceNet  ? "DeviceNet Interface:"
                                 : mode_ == kCANopen ? "CANopen Interface:"
                                                     : "QX24X Interface:");
  const char* const* header = mode_ == kCANopen ? kCANopenHeader : kDeviceNetHeader;
  for (int col = 0; col < kNodeColumns; ++col) {
    VudUvizidIzed_NodesOnline->SetCellEx(col, 0, header[col]);
    VudUvizidIzed_NodesOnline->SetColWidths(col, kNodeColumnWidths[col]);
  }
  windowfit::FitColumnsToTexts(VudUvizidIzed_NodesOnline);
  // The downloader lives from the first show until the program ends.
  if (!downloader_) downloader_ = CreateDownloader(mode_);
  // With no downloader, settings and interface stay unread and the texts keep their built
  // captions.
  if (downloader_) {
    ReadSettings();
    ShowInterfaceConfiguration();
  }
}

namespace {

// Why the settings file cannot be used, or why a save into it failed.
std::string SettingsFileCause() {
  // A damaged file reports its own error plus a note that it is left alone; otherwise the failure
  // is blamed on writing to the file's path.
  const std::string damage = platform::RegistryFileError();
  if (!damage.empty()) return damage + "\r\nThe file is left as it is until that line is mended.";
  return "They could not be written to " + platform::RegistryFilePath() + ".";
}

}  // namespace

void TForm_FW_Download_Main::ReadSettings() {
  // A nonzero result means the settings were read.
  if (downloader_->ReadConfiguration(kFlashwrightRegistryKey) != 0) return;
  // A first start has no settings yet; only a damaged file is an error.
  if (platform::RegistryFileError().empty()) return;
  prompt::Tell(SettingsUnreadable(SettingsFileCause()), "ERROR", prompt::kIconError);
}

void TForm_FW_Download_Main::SaveSettings() {
  // A nonzero result means the save succeeded; any other result is reported with its cause.
  if (downloader_->SaveConfiguration(kFlashwrightRegistryKey) != 0) return;
  prompt::Tell("The interface settings are not saved.\r\n" + SettingsFileCause(), "ERROR", prompt::kIconError);
}

void TForm_FW_Download_Main::ShowInterfaceLine(const AnsiString& label1, const AnsiString& value1,
                                               const AnsiString& label2, const AnsiString& value2,
                                               bool secondLine) {
  StaticText_InterfaceConfigLabel1->SetCaption(label1);
  StaticText_InterfaceConfig1->SetCaption(value1);
  StaticText_InterfaceConfigLabel2->SetCaption(label2);
  StaticText_InterfaceConfig2->SetCaption(value2);
  // With secondLine false, the second label and value are hidden as well as replaced.
  StaticText_InterfaceConfigLabel2->SetVisible(secondLine);
  StaticText_InterfaceConfig2->SetVisible(secondLine);
}

// Returns 0 and changes nothing when there is no downloader or no configuration record; otherwise
// returns 1. The shown line is picked in this order: access point, IXXAT board, port, COM port,
// then not configured. Example: ComPort 3 with ComBaud 0 shows "COM Port: COM3" and hides the baud
// line.
int TForm_FW_Download_Main::ShowInterfaceConfiguration() {
  InterfaceConfiguration record{};
  if (!downloader_ || downloader_->GetInterfaceConfiguration(&record) == 0) return 0;
  // strnlen bounds the length in case the name fills the buffer without a terminator.
  char name[256] = {};
  if (downloader_->GetInterfaceName(name) != 0) {
    StaticText_InterfaceType->SetCaption(AnsiString(name, strnlen(name, sizeof name)));
  } else {
    // A kind the bus library's store has no name for (an IXXAT board on
    // DeviceNet) still has its name; never the name of a kind shown before.
    const char* known = InterfaceDisplayName(record.InterfaceType);
    StaticText_InterfaceType->SetCaption(known != nullptr ? known : "None");
  }
  // Bounded the same way; an empty access point moves on to the next case.
  const AnsiString accessPoint(record.AccessPoint, strnlen(record.AccessPoint, sizeof record.AccessPoint));
  if (!accessPoint.empty()) {
    ShowInterfaceLine("Access Point:", accessPoint, "", "", false);
  } else if (record.InterfaceType == CAN_INTERFACE_IXXAT_VCI) {
    // A board is named by its number and type, board 0 of type 0 too.
    ShowInterfaceLine("Board Number:", std::to_string(record.Number), "Board Type:", std::to_string(record.SubType),
                      true);
  } else if (record.Port != 0) {
    // The IRQ line is shown only when an IRQ is set.
    ShowInterfaceLine("Port:", std::to_string(record.Port), "IRQ:", std::to_string(record.Irq), record.Irq != 0);
  } else if (record.ComPort != 0) {
    ShowInterfaceLine("COM Port:", "COM" + std::to_string(record.ComPort), "COM Baud:",
                      std::to_string(record.ComBaud), record.ComBaud != 0);
  } else {
    ShowInterfaceLine("Not Configured", "", "", "", false);
  }
  // A QX24X bus has no network baud or address, so those four texts are hidden.
  const bool networkLines = mode_ != kQx24x;
  for (TStaticText* text : {StaticText3, StaticText_NetworkBaud, StaticText4, StaticText_Id}) {
    text->SetVisible(networkLines);
  }
  if (networkLines) {
    StaticText_NetworkBaud->SetCaption(downloader_->GetBaudRateText());
    StaticText_Id->SetCaption(downloader_->GetInterfaceAddressText());
  }
  // Only the label changes per bus; for QX24X it stays hidden.
  if (mode_ == kCANopen) StaticText4->SetCaption("NodeID:");
  if (mode_ == kDeviceNet) StaticText4->SetCaption("MacId:");
  return 1;
}

// Any loss report left from an earlier session is cleared before going online. A failed GoOnline
// returns 0 and leaves the buttons as they were.
int TForm_FW_Download_Main::StartNetworkAccess() {
  if (!downloader_) return 0;
  downloader_->ForgetInterfaceLost();
  if (downloader_->GoOnline() == 0) return 0;
  // After a stop nodeThread_ is null, so each successful start makes a fresh thread.
  if (!nodeThread_) {
    nodeThread_ = std::make_unique<TThread_NodesOnline>();
    nodeThread_->SetDownloader(downloader_.get());
    nodeThread_->RefreshNodesSync = [this] { RefreshNodeGrid(); };
    nodeThread_->Resume();
  }
  Button_NetworkStart->SetEnabled(false);
  Button_NetworkStop->SetEnabled(true);
  std::uint32_t browseTime = 0;
  // Without a browse time from the downloader, the 15000 ms default applies.
  if (downloader_->GetBrowseTime(&browseTime) == 0) browseTime = kDefaultBrowseTimeMs;
  Timer_Browse->SetInterval(browseTime);
  // When the timer fires, EndBrowse stops it and enables Browse, so Browse stays disabled until
  // the first period ends.
  Timer_Browse->SetEnabled(true);
  return 1;
}

int TForm_FW_Download_Main::StopNetworkAccess() {
  Button_Browse->SetEnabled(false);
  Timer_Browse->SetEnabled(false);
  if (nodeThread_) {
    // Taken out first: WaitFor serves the calls the thread has queued (a
    // table refresh it may be waiting in, a lost interface), and a loss
    // handled in there must find the network stopping, not report twice.
    const std::unique_ptr<TThread_NodesOnline> thread = std::move(nodeThread_);
    thread->Stop();
    thread->WaitFor();
  }
  if (downloader_) {
    // Letting the nodes go awaits their answers: the windows stay painted.
    prompt::BusyCursor busy;
    prompt::RunLong([this] { return downloader_->GoOffline(); });
  }
  // Redrawn after going offline, so the table shows what the downloader reports now.
  RefreshNodeGrid();
  Button_DownloadFirmware->SetEnabled(false);
  Button_NetworkStop->SetEnabled(false);
  Button_NetworkStart->SetEnabled(true);
  // Re-enabled unconditionally; nothing in this file disables them.
  Configuration1->SetEnabled(true);
  Configuration2->SetEnabled(true);
  return 1;
}

void TForm_FW_Download_Main::Button_NetworkStartClick(TObject*) { StartNetworkAccess(); }

void TForm_FW_Download_Main::Button_NetworkStopClick(TObject*) { StopNetworkAccess(); }

void TForm_FW_Download_Main::Button_BrowseClick(TObject*) {
  if (!downloader_) return;
  // Restarting the timer restarts the full period before EndBrowse runs.
  downloader_->StartBrowse();
  Timer_Browse->SetEnabled(true);
  Button_Browse->SetEnabled(false);
}

int TForm_FW_Download_Main::EndBrowse() {
  // The timer stops even without a downloader, in which case 0 is returned.
  Timer_Browse->SetEnabled(false);
  if (!downloader_) return 0;
  downloader_->StopBrowse();
  Button_Browse->SetEnabled(true);
  return 1;
}

void TForm_FW_Download_Main::Timer_BrowseTimer(TObject*) { EndBrowse(); }

// Row 0 and rows past the map give kNoNode. Example: row 1 gives rowToNode_[0].
std::uint32_t TForm_FW_Download_Main::RowNode(int row) const {
  if (row < 1 || row > static_cast<int>(rowToNode_.size())) return kNoNode;
  return rowToNode_[row - 1];
}

// at() checks the range, unlike the bounds test in RowNode.
void TForm_FW_Download_Main::SetRowNode(int row, std::uint32_t node) { rowToNode_.at(row - 1) = node; }

bool TForm_FW_Download_Main::RowHoldsPresentNode(int row) const {
  const std::uint32_t node = RowNode(row);
  // The node must index nodePresent_ and have a nonzero word from the last refresh.
  return node < nodePresent_.size() && nodePresent_[node] != 0;
}

void TForm_FW_Download_Main::ClearNodeRow(int row) {
  SetRowNode(row, kNoNode);
  for (int col = 0; col < kNodeColumns; ++col) VudUvizidIzed_NodesOnline->SetCellEx(col, row, "");
}

// Node words are stored for each index below the reported count, capped at the array size. Present
// nodes fill rows from 1 upward in node order. Example: with nodes 3 and 10 present, rows 1 and 2
// map to 3 and 10, and rows 3 to 64 are cleared.
int TForm_FW_Download_Main::RefreshNodeGrid() {
  if (!downloader_) return 0;
  std::uint16_t count = 0;
  // The result is not checked; count stays 0 if nothing is written, and then no node is shown.
  downloader_->GetNodeCount(&count);
  const int nodes = std::min<int>(count, static_cast<int>(nodePresent_.size()));
  struct NodeRow {
    int node;
    std::array<std::string, kNodeColumns> texts;
  };
  std::vector<NodeRow> shown;
  for (int node = 0; node < nodes; ++node) {
    nodePresent_[node] = downloader_->PresentWord(node);
    if (nodePresent_[node] != 0) shown.push_back({node, {}});
  }
  // A module's texts are asked over its link, each awaiting its reply: they
  // are read off the window thread.
  if (!shown.empty()) {
    // shown is captured by reference; the rows below read entry.texts only after RunLong returns.
    prompt::RunLong([this, &shown] {
      for (NodeRow& entry : shown) {
        const int node = entry.node;
        entry.texts = {downloader_->GetNodeText(node),       downloader_->GetVendorText(node),
                       downloader_->GetDeviceTypeText(node), downloader_->GetProductCodeText(node),
                       downloader_->GetRevisionText(node),   downloader_->GetSerialNumberText(node),
                       downloader_->GetProductNameText(node)};
      }
      return 1;
    });
  }
  TVudUvizidIzed* grid = VudUvizidIzed_NodesOnline;
  int row = 1;
  for (const NodeRow& entry : shown) {
    // More nodes than the table's 64 rows grow it rather than run past it.
    if (row >= grid->GetRowCountEx()) grid->SetRowCountEx(row + 1);
    SetRowNode(row, static_cast<std::uint32_t>(entry.node));
    for (int col = 0; col < kNodeColumns; ++col) grid->SetCellEx(col, row, entry.texts[col]);
    ++row;
  }
  const bool anyNode = row > 1;
  // Back to the table's own size once the extra nodes have gone.
  const int rows = std::max(row, kNodeRows + 1);
  if (grid->GetRowCountEx() > rows) grid->SetRowCountEx(rows);
  for (int free = row; free < rows; ++free) ClearNodeRow(free);
  // What the nodes report shows whole, on one line.
  windowfit::FitColumnsToTexts(grid);
  // Only enabled here; clearing it is left to the row handlers and StopNetworkAccess.
  if (anyNode) Button_DownloadFirmware->SetEnabled(true);
  grid->Invalidate();
  // A loss is queued rather than handled here, because handling it waits for the polling thread.
  if (downloader_->TakeInterfaceLost()) QueueInterfaceLost();
  return 1;
}

void TForm_FW_Download_Main::QueueInterfaceLost() {
  // lifeToken_ dies with the window, so a call queued before destruction finds the weak pointer
  // expired and does nothing.
  QueueOnWindowThread([this, alive = std::weak_ptr<int>(lifeToken_)] {
    if (alive.expired()) return;
    interfaceLost_ = true;
    // The sector download window uses the link while it is open: the loss
    // is dealt with once it has closed.
    if (downloadWindow_ == nullptr || !downloadWindow_->Visible()) HandleInterfaceLost();
  });
}

void TForm_FW_Download_Main::HandleInterfaceLost() {
  // The flag is cleared first, so a second queued loss does nothing. No thread means the network
  // already stopped, and no report is given.
  if (!interfaceLost_) return;
  interfaceLost_ = false;
  if (!nodeThread_) return;
  StopNetworkAccess();
  // Unless the sector download window told of it already.
  downloader_->TellInterfaceLost();
}

void TForm_FW_Download_Main::VudUvizidIzed_NodesOnlineClickCell(TObject*, int ARow, int) {
  // The header row, empty rows and absent nodes disable the button.
  Button_DownloadFirmware->SetEnabled(RowHoldsPresentNode(ARow));
}

void TForm_FW_Download_Main::VudUvizidIzed_NodesOnlineDblClickCell(TObject*, int ARow, int) {
  if (RowHoldsPresentNode(ARow)) OpenDownloadWindow(static_cast<int>(RowNode(ARow)));
}

void TForm_FW_Download_Main::VudUvizidIzed_NodesOnlineSelectCell(TObject* Sender, int, int ARow, bool&) {
  // Passes the newly selected row, so keyboard moves update the button the same way clicks do.
  VudUvizidIzed_NodesOnlineClickCell(Sender, ARow, 0);
}

int TForm_FW_Download_Main::LastNodeRow() const {
  // Every row is scanned, not just the leading ones, and the highest row holding a node wins.
  int last = 1;
  for (int row = 1; row <= static_cast<int>(rowToNode_.size()); ++row) {
    if (RowNode(row) != kNoNode) last = row;
  }
  return last;
}

void TForm_FW_Download_Main::VudUvizidIzed_NodesOnlineKeyDown(TObject*, unsigned short& Key, TShiftState) {
  TVudUvizidIzed* grid = VudUvizidIzed_NodesOnline;
  if (Key == VK_END) {
    // The rows below the nodes are empty: the nodes stay in view.
    const int last = LastNodeRow();
    grid->SetRowEx(last);
    // Example: with 13 visible rows and last 20, the top row is 8; with last 5, max(1, -7) keeps
    // it at 1.
    grid->SetTopRow(std::max(grid->FixedRows(), last - grid->VisibleRowCount() + 1));
  } else if (Key == VK_RETURN) {
    // Enter acts as the download button on the current row.
    Button_DownloadFirmwareClick(grid);
  }
}

void TForm_FW_Download_Main::Button_DownloadFirmwareClick(TObject*) {
  const int row = VudUvizidIzed_NodesOnline->GetRowEx();
  if (RowHoldsPresentNode(row)) OpenDownloadWindow(static_cast<int>(RowNode(row)));
}

// The window is made once and reused, and it gets the current downloader on every open. The node
// number is cast to 16 bits. Browsing ends before the modal loop, and a loss deferred while the
// window was open is handled once it closes.
int TForm_FW_Download_Main::OpenDownloadWindow(int node) {
  if (downloadWindow_ == nullptr) {
    Application->CreateForm(downloadWindow_);
    // It stays above this window, and the task bar shows this one for both.
    downloadWindow_->SetPopupParent(this);
  }
  downloadWindow_->SetDownloader(downloader_.get());
  if (downloader_) downloader_->SetNodeNumber(static_cast<std::uint16_t>(node));
  EndBrowse();
  downloadWindow_->ShowModal();
  HandleInterfaceLost();
  return 1;
}

void TForm_FW_Download_Main::Configuration1Click(TObject* Sender) {
  // Runs only with a downloader; Configuration2Click checks again for the library.
  if (downloader_) Configuration2Click(Sender);
}

bool TForm_FW_Download_Main::ToldLibraryMissing() {
  // A non-empty text means the library is missing; that text is what the user is shown.
  const std::string missing = downloader_->MissingLibrary();
  if (missing.empty()) return false;
  prompt::Tell(missing, "ERROR", prompt::kIconError);
  return true;
}

void TForm_FW_Download_Main::Configuration2Click(TObject*) {
  // Without its library the bus has no configuration window to show.
  if (!downloader_ || ToldLibraryMissing()) return;
  // A zero result saves and redisplays nothing.
  if (downloader_->ConfigurationWindow() == 0) return;
  SaveSettings();
  ShowInterfaceConfiguration();
}

void TForm_FW_Download_Main::VersionInfo1Click(TObject*) {
  if (!downloader_ || ToldLibraryMissing()) return;
  // The module driver brings no version window: the program lists its levels.
  if (auto* modules = dynamic_cast<TQX24XS_Downloader*>(downloader_.get())) {
    TBindingVersionSource<TQX24XS_Downloader> source(*modules);
    // Made with no owner and destroyed when the scope ends, after ShowModal returns.
    const auto window = std::make_unique<TForm_VersionInformation>(nullptr);
    window->ListBeforeShowing(&source);
    window->ShowModal();
    return;
  }
  downloader_->VersionInformationWindow();
}

void TForm_FW_Download_Main::VersionInfo2Click(TObject* Sender) { VersionInfo1Click(Sender); }

void TForm_FW_Download_Main::About1Click(TObject*) {
  // Made on first use when start-up did not create it.
  if (AboutBox == nullptr) Application->CreateForm(AboutBox);
  AboutBox->ShowModal();
}

void TForm_FW_Download_Main::FormClose(TObject*, TCloseAction& Action) {
  // Runs the full stop, thread and going offline included, before the window is freed by caFree.
  StopNetworkAccess();
  Action = caFree;
}
