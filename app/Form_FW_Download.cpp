#include "app/Form_FW_Download.h"

#include <algorithm>

#include "app/Class_intelhexfile.h"
#include "app/Form_downloadprogress_file.h"
#include "app/Thread_download_runner.h"
#include "app/windowfit.h"
#include "framework/windowwait.h"
#include "framework/codec.h"
#include "framework/messages.h"

namespace {

// Halfway between two colours, channel by channel.
TColor MixColors(TColor a, TColor b) {
  const TColor ra = ColorToRGB(a), rb = ColorToRGB(b);
  return static_cast<TColor>(RGB((GetRValue(ra) + GetRValue(rb)) / 2, (GetGValue(ra) + GetGValue(rb)) / 2,
                                 (GetBValue(ra) + GetBValue(rb)) / 2));
}

constexpr TGridOptions kSectorTableOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goRowSelect;
constexpr int kTableWidth = 600;
constexpr int kTableHeight = 200;

}  // namespace

TForm_FW_Download::TForm_FW_Download(TComponent* owner) : TForm(owner), steps_(*this) {
  SetCaption("Flashwright");
  SetBorderStyle(bsSingle);
  SetClientWidth(kTableWidth + 40);
  SetClientHeight(420);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetParent(this);
  StatusBar1->SetSimplePanel(true);
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetHeight(20);

  BuildTopPanel();
  PageControl1 = new TPageControl(this);
  PageControl1->SetParent(this);
  PageControl1->SetBounds(8, 48, kTableWidth + 24, 340);
  BuildStandardPage();
  BuildAdvancedPage();

  MainMenu1 = new TMainMenu(this);
  MenuItem_SetSerialNumber = new TMenuItem(this);
  MenuItem_SetSerialNumber->SetCaption("Set Serial Number");
  MenuItem_SetSerialNumber->SetVisible(false);
  MenuItem_SetSerialNumber->OnClick = Method(this, &TForm_FW_Download::MenuItem_SetSerialNumberClick);
  MainMenu1->Items()->Add(MenuItem_SetSerialNumber);
  SetMenu(MainMenu1);

  OpenDialog_DownloadFile = new TOpenDialog(this);
  OpenDialog_DownloadFile->Title = "Open Hex File";
  OpenDialog_DownloadFile->Filter = "Hex Files  (*.HEX,*.H86)|*.H86;*.HEX";
  OpenDialog_DownloadFile->DefaultExt = "h86";
  OpenDialog_DownloadFile->InitialDir = "c:\\My Documents";

  FormSize1 = new TFormSize(this);
  FormSize1->SaveName = ".\\FORM.INI";
  FormSize1->SaveKey = "Form_Main";
  FormSize1->MagnetDistance = 32;
  FormSize1->SaveSize = false;

  // Escape closes the window, as it closes the program's other windows.
  SetKeyPreview(true);
  OnKeyDown = Method(this, &TForm_FW_Download::FormKeyDown);
  OnCreate = Method(this, &TForm_FW_Download::FormCreate);
  OnShow = Method(this, &TForm_FW_Download::FormShow);
}

TForm_FW_Download::~TForm_FW_Download() {
  if (Application->OnHint) Application->OnHint = nullptr;
}

void TForm_FW_Download::BuildTopPanel() {
  Panel_Top = new TPanel(this);
  Panel_Top->SetParent(this);
  Panel_Top->SetBounds(8, 4, kTableWidth + 24, 40);

  auto* nodeLabel = new TLabel(this);
  nodeLabel->SetParent(Panel_Top);
  nodeLabel->SetCaption("Node #:");
  nodeLabel->SetBounds(8, 12, 50, 16);
  StaticText_NodeNumber = new TStaticText(this);
  StaticText_NodeNumber->SetParent(Panel_Top);
  StaticText_NodeNumber->SetBounds(60, 12, 40, 16);

  auto* passwordLabel = new TLabel(this);
  passwordLabel->SetParent(Panel_Top);
  passwordLabel->SetCaption("Password:");
  passwordLabel->SetBounds(120, 12, 60, 16);
  Edit_Password = new TEdit(this);
  Edit_Password->SetParent(Panel_Top);
  Edit_Password->SetBounds(185, 8, 120, 22);
}

void TForm_FW_Download::BuildStandardPage() {
  TabSheet_Standard = new TTabSheet(this);
  TabSheet_Standard->SetPageControl(PageControl1);
  TabSheet_Standard->SetCaption("Standard Update");
  Button1 = AddButton(TabSheet_Standard, "Upgrade Firmware", 8, 8, Method(this, &TForm_FW_Download::Button1Click));
  auto* sectors = new TLabel(this);
  sectors->SetParent(TabSheet_Standard);
  sectors->SetCaption("Sectors:");
  sectors->SetBounds(8, 44, 60, 16);
  VudUvizidIzed_Standard = AddSectorTable(TabSheet_Standard, 62);
  VudUvizidIzed_Standard->OnGetCellColor = Method(this, &TForm_FW_Download::VudUvizidIzed_StandardGetCellColor);
  AddSwatch(TabSheet_Standard, clLime, "Active Sector On Boot", 8, 270);
}

void TForm_FW_Download::BuildAdvancedPage() {
  TabSheet_Advanced = new TTabSheet(this);
  TabSheet_Advanced->SetPageControl(PageControl1);
  TabSheet_Advanced->SetCaption("Advanced Update");
  auto* sectors = new TLabel(this);
  sectors->SetParent(TabSheet_Advanced);
  sectors->SetCaption("Sectors:");
  sectors->SetBounds(8, 44, 60, 16);
  Button_Retrieve = AddButton(TabSheet_Advanced, "Retrieve Configuration", 8, 8,
                              Method(this, &TForm_FW_Download::Button_RetrieveClick));
  Button_EraseModule =
      AddButton(TabSheet_Advanced, "Erase Sector", 8, 0, Method(this, &TForm_FW_Download::Button_EraseModuleClick));
  Button_Upgrade =
      AddButton(TabSheet_Advanced, "Download/Upgrade", 8, 0, Method(this, &TForm_FW_Download::Button_UpgradeClick));
  Button_MakeActive = AddButton(TabSheet_Advanced, "Make Boot Sector", 8, 0,
                                Method(this, &TForm_FW_Download::Button_MakeActiveClick));
  Button_Execute =
      AddButton(TabSheet_Advanced, "Execute Sector", 8, 0, Method(this, &TForm_FW_Download::Button_ExecuteClick));
  Button_RebootNode =
      AddButton(TabSheet_Advanced, "Reboot Node", 8, 0, Method(this, &TForm_FW_Download::Button_RebootNodeClick));
  Button_RebootNode->SetHint("This will reboot the node using the selected boot sector firmware.");
  Button_RebootNode->SetShowHint(true);
  // The buttons in one row above the table; a row wider than the table
  // widens the window.
  const int rowRight = windowfit::PlaceButtonRow(
      {Button_Retrieve, Button_EraseModule, Button_Upgrade, Button_MakeActive, Button_Execute, Button_RebootNode}, 8,
      8, 4);
  const int excess = rowRight - (8 + kTableWidth);
  if (excess > 0) {
    PageControl1->SetWidth(PageControl1->Width() + excess);
    SetClientWidth(ClientWidth() + excess);
  }
  EnableSectorButtons(false);
  VudUvizidIzed_Modules = AddSectorTable(TabSheet_Advanced, 62);
  VudUvizidIzed_Modules->OnGetCellColor = Method(this, &TForm_FW_Download::VudUvizidIzed_ModulesGetCellColor);
  // The colour the table marks its current row with.
  Panel_CurrentSelection =
      AddSwatch(TabSheet_Advanced, VudUvizidIzed_Modules->Props().SelectionColor, "Current Selection", 8, 270);
  AddSwatch(TabSheet_Advanced, clLime, "Active Sector On Boot", 200, 270);
}

TButton* TForm_FW_Download::AddButton(TWinControl* parent, const AnsiString& caption, int left, int top,
                                      TNotifyEvent onClick) {
  auto* button = new TButton(this);
  button->SetParent(parent);
  button->SetCaption(caption);
  button->SetBounds(left, top, 130, 25);
  button->OnClick = std::move(onClick);
  return button;
}

TVudUvizidIzed* TForm_FW_Download::AddSectorTable(TWinControl* parent, int top) {
  auto* grid = new TVudUvizidIzed(this);
  grid->SetParent(parent);
  grid->SetBounds(8, top, kTableWidth, kTableHeight);
  grid->SetColCount(TSectorDownload::kColumns);
  grid->SetRowCountEx(2);
  grid->SetFixedRows(1);
  grid->SetFixedCols(2);
  grid->SetOptions(kSectorTableOptions);
  // Whole rows are selected: Home and End go to the first and last row.
  grid->Navigation()->HomeEndKey = heFirstLastRow;
  // The current row is coloured by the cell colours, which keep a sector's
  // own colour seen in it.
  grid->SetShowSelection(false);
  return grid;
}

TPanel* TForm_FW_Download::AddSwatch(TWinControl* parent, TColor colour, const AnsiString& caption, int left,
                                     int top) {
  auto* swatch = new TPanel(this);
  swatch->SetParent(parent);
  swatch->SetColor(colour);
  swatch->SetBounds(left, top, 16, 16);
  auto* label = new TLabel(this);
  label->SetParent(parent);
  label->SetCaption(caption);
  label->SetBounds(left + 22, top, 150, 16);
  return swatch;
}

void TForm_FW_Download::FormCreate(TObject*) {
  Application->OnHint = [this](TObject*) { StatusBar1->SetSimpleText(Application->Hint()); };
  for (TVudUvizidIzed* grid : {VudUvizidIzed_Standard, VudUvizidIzed_Modules}) {
    grid->SetColWidths(0, 35);
    grid->SetColWidths(3, 75);
    grid->SetColWidths(4, 125);
    grid->SetColWidths(5, 75);
  }
  ShowSectorTables();
  PageControl1->SetActivePage(TabSheet_Standard);
}

void TForm_FW_Download::FormShow(TObject*) {
  TFlashwright* downloader = Downloader();
  if (downloader != nullptr && downloader->Mode() == kModeQx24x && !MenuItem_SetSerialNumber->Visible()) {
    // The menu bar that comes with the item takes no room of the window's own.
    const int clientHeight = ClientHeight();
    MenuItem_SetSerialNumber->SetVisible(true);
    SetClientHeight(clientHeight);
  }
  // Nothing of the node shown before stays, nor the password typed for it.
  steps_.Reset();
  Edit_Password->SetText("");
  EnableSectorButtons(false);
  // The node as the main window's table names it (a QX24X module is entry 0, named 1).
  const AnsiString node = downloader != nullptr ? downloader->GetNodeText(downloader->NodeNumber()) : "";
  StaticText_NodeNumber->SetCaption(node);
  // The window's title names the node it works on, apart from the main window.
  SetCaption(node.empty() ? AnsiString("Flashwright") : "Flashwright - Node " + node);
  ShowSectorTables();
}

void TForm_FW_Download::FormKeyDown(TObject*, unsigned short& Key, TShiftState) {
  if (Key != VK_ESCAPE) return;
  Key = 0;
  Close();
}

void TForm_FW_Download::EnableSectorButtons(bool enabled) {
  for (TButton* button : {Button_EraseModule, Button_Upgrade, Button_MakeActive, Button_Execute}) {
    button->SetEnabled(enabled);
  }
}

std::uint8_t TForm_FW_Download::SelectedSector() const {
  const int row = VudUvizidIzed_Modules->GetRowEx();
  return static_cast<std::uint8_t>(row >= 1 ? row - 1 : 0);
}

void TForm_FW_Download::ShowSectorTables() {
  ShowTable(VudUvizidIzed_Modules, steps_.Rows(TSectorDownload::Table::Advanced));
  ShowTable(VudUvizidIzed_Standard, steps_.Rows(TSectorDownload::Table::Standard));
  // The standard update writes its sector: that is the row marked there.
  if (VudUvizidIzed_Standard->GetRowCountEx() > TSectorDownload::kStandardSector) {
    VudUvizidIzed_Standard->SetRowEx(TSectorDownload::kStandardSector);
  }
}

void TForm_FW_Download::ShowTable(TVudUvizidIzed* grid, const std::vector<TSectorDownload::Row>& rows) {
  // A grid keeps its fixed header row only above a row of its body (with the
  // header alone it would be an ordinary, selected row): a table without
  // sectors shows one empty row.
  const int shownRows = std::max(static_cast<int>(rows.size()), 2);
  grid->SetRowCountEx(shownRows);
  grid->SetFixedRows(1);
  const TSectorDownload::Row empty{};
  for (int row = 0; row < shownRows; ++row) {
    const TSectorDownload::Row& texts = row < static_cast<int>(rows.size()) ? rows[row] : empty;
    // The sector texts are the node's bytes, one character each as the code page has them.
    for (int col = 0; col < TSectorDownload::kColumns; ++col) grid->SetCellEx(col, row, Win1252ToUtf8(texts[col]));
  }
  // Captions and the node's sector texts show whole, on one line.
  windowfit::FitColumnsToTexts(grid);
  grid->Invalidate();
}

// The current row shows the selection's colours, and a sector's own colour
// (the boot sector's, a checksum error's) stays seen in it: the two mixed.
void TForm_FW_Download::ColourCell(TVudUvizidIzed* grid, TSectorDownload::Table table, int row, int col,
                                   TBrush* brush, TFont* font) const {
  const auto colours = steps_.RowColours(table, row);
  const bool current = row == grid->Row() && row >= grid->FixedRows() && col >= grid->FixedCols();
  const TVudUvizidIzed::Settings& look = grid->Props();
  if (colours) {
    brush->SetColor(static_cast<TColor>(colours->brush));
    font->SetColor(static_cast<TColor>(colours->font));
    if (current) brush->SetColor(MixColors(static_cast<TColor>(colours->brush), look.SelectionColor));
  } else if (current) {
    brush->SetColor(look.SelectionColor);
    font->SetColor(look.SelectionTextColor);
  }
}

void TForm_FW_Download::VudUvizidIzed_ModulesGetCellColor(TObject*, int ARow, int ACol, TGridDrawState,
                                                          TBrush* ABrush, TFont* AFont) {
  ColourCell(VudUvizidIzed_Modules, TSectorDownload::Table::Advanced, ARow, ACol, ABrush, AFont);
}

void TForm_FW_Download::VudUvizidIzed_StandardGetCellColor(TObject*, int ARow, int ACol, TGridDrawState,
                                                           TBrush* ABrush, TFont* AFont) {
  ColourCell(VudUvizidIzed_Standard, TSectorDownload::Table::Standard, ARow, ACol, ABrush, AFont);
}

void TForm_FW_Download::RunStep(const std::function<bool()>& step) {
  const bool close = step();
  ShowSectorTables();
  // Nothing more can be done through a lost interface: the main window goes
  // offline once this window has closed.
  const bool lost = Downloader() != nullptr && Downloader()->InterfaceGone();
  if (close || lost) Close();
}

void TForm_FW_Download::Button1Click(TObject*) {
  RunStep([this] { return steps_.StandardUpdate(PasswordText()); });
}

void TForm_FW_Download::Button_RetrieveClick(TObject*) {
  RunStep([this] {
    if (steps_.Retrieve(PasswordText())) EnableSectorButtons(true);
    return false;
  });
}

void TForm_FW_Download::Button_EraseModuleClick(TObject*) {
  RunStep([this] {
    steps_.EraseSector(SelectedSector());
    return false;
  });
}

void TForm_FW_Download::Button_UpgradeClick(TObject*) {
  RunStep([this] {
    steps_.DownloadSector(SelectedSector());
    return false;
  });
}

void TForm_FW_Download::Button_MakeActiveClick(TObject*) {
  RunStep([this] {
    steps_.MakeBootSector(SelectedSector());
    return false;
  });
}

void TForm_FW_Download::Button_ExecuteClick(TObject*) {
  RunStep([this] { return steps_.ExecuteSector(SelectedSector()); });
}

void TForm_FW_Download::Button_RebootNodeClick(TObject*) {
  RunStep([this] { return steps_.RebootNode(); });
}

bool TForm_FW_Download::ChooseHexFile(std::string& path) {
  if (!OpenDialog_DownloadFile->Execute()) return false;
  path = OpenDialog_DownloadFile->FileName;
  return true;
}

int TForm_FW_Download::RunLong(const std::function<int()>& call) { return RunOffWindowThread(call); }

TDownloadVerdict TForm_FW_Download::RunDownload(const TDownloadJob& job) {
  // The progress window belongs to this window's owner, as the window itself does.
  auto* progress = new TForm_DownloadProgress(Owner());
  // The window names the job's first phase from the start: an erase alone is no download.
  progress->SetCaption(TForm_DownloadProgress::CaptionFor(job.prepare ? TDownloadStep::Erase : TDownloadStep::Write));
  progress->AfterConstruction();
  TDownloadVerdict verdict;
  {
    Thread_Download thread(job, progress);
    thread.SetPriority(tpHighest);
    // The display lasts until the thread has closed it, after a Cancel too;
    // the verdicts are read only once the thread has ended.
    progress->ShowModal();
    thread.WaitFor();
    verdict = thread.Verdict();
  }
  delete progress;
  return verdict;
}
