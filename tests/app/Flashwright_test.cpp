// Start-up, the bus selection, the interface group of the main window and
// the small windows, without the bench.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/Flashwright.h"
#include "app/Form_about.h"
#include "app/Form_downloadprogress_file.h"
#include "app/Form_main.h"
#include "app/Form_networkselect_file.h"
#include "framework/windowwait.h"
#include "bindings/Form_versioninformation_file.h"
#include "platform/lasterror.h"
#include "tests/app/windowtestsupport.h"

namespace {

TEST(StartUp, TheFirstCharacterOfTheCommandLineChoosesTheBus) {
  const std::pair<const char*, int> cases[] = {{"d", 1}, {"D", 1}, {"dxyz", 1}, {"c", 2}, {"C", 2}, {"u", 3},
                                               {"U", 3}, {"x", 0}, {"", 0},     {" d", 0}};
  for (const auto& [line, bus] : cases) EXPECT_EQ(BusFromCommandLine(line), bus) << '"' << line << '"';
}

// Whether the process has a handler for SIGTERM (its "SigCgt" mask).
bool CatchesTermination(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  }
  return false;
}

// The program started in CANopen mode in a folder of its own, once it
// watches for an end request; -1 when it could not be started.
pid_t StartProgramWatching(const benchtest::TempDir& dir) {
  const std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "flashwright").string();
  const benchtest::ScopedEnv registry("FLASHWRIGHT_REGISTRY", dir.File("registry.reg"));
  const benchtest::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), "c", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child > 0 && !windowtest::PumpUntil([&] { return CatchesTermination(child); }, 60'000)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ADD_FAILURE() << "the program never watched for an end request";
    return -1;
  }
  return child;
}

// The program itself, told to end by the system (SIGTERM), ends as its user
// would end it: with status 0 and its window's place kept.
TEST(StartUp, TheProgramEndsCleanlyWhenTheSystemAsksItTo) {
  const benchtest::TempDir dir("end-request");
  const pid_t child = StartProgramWatching(dir);
  ASSERT_GT(child, 0);
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  std::ifstream placement(dir.File("FORM.INI"));
  std::string text((std::istreambuf_iterator<char>(placement)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Form1"), std::string::npos) << text;
}

TEST(StartUp, SelectNodeTypeGivesTheChosenBusOrNoneWhenCancelled) {
  // Each case acts on the window once it is shown.
  const std::pair<std::function<void(TForm_NetworkSelect&)>, int> cases[] = {
      {[](TForm_NetworkSelect& w) { harness::Click(w.Button_Ok); }, 1},
      {[](TForm_NetworkSelect& w) {
         w.RadioButton_CANopen->SetChecked(true);
         harness::Click(w.Button_Ok);
       },
       2},
      {[](TForm_NetworkSelect& w) {
         w.RadioButton_QX24X->SetChecked(true);
         harness::Click(w.Button_Ok);
       },
       3},
      {[](TForm_NetworkSelect& w) { harness::Click(w.Button_Cancel); }, 0},
      {[](TForm_NetworkSelect& w) { harness::PressKey(w.Button_Ok, Qt::Key_Escape); }, 0},
  };
  for (const auto& [act, bus] : cases) {
    harness::WhenIdle([&act = act] {
      for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* select = dynamic_cast<TForm_NetworkSelect*>(Application->Components(i));
        if (select != nullptr && select->Visible()) {
          EXPECT_TRUE(select->RadioButton_DeviceNet->Checked());
          act(*select);
        }
      }
    });
    EXPECT_EQ(AskForBus(), bus);
    harness::ProcessEvents();
    // The window is gone once it has answered, whichever way it closed.
    for (int i = 0; i < Application->ComponentCount(); ++i) {
      EXPECT_EQ(dynamic_cast<TForm_NetworkSelect*>(Application->Components(i)), nullptr) << "bus " << bus;
    }
  }
}

// The forms of the given class that the application holds now.
template <class Form>
int FormsOfClass() {
  int count = 0;
  for (int i = 0; i < Application->ComponentCount(); ++i) {
    if (dynamic_cast<Form*>(Application->Components(i)) != nullptr) ++count;
  }
  return count;
}

// A command line that names no bus asks for one; Cancel there ends the run
// before the main window or the About window is made.
TEST(StartUp, CancelInSelectNodeTypeEndsTheRunWithoutAnyOtherWindow) {
  const int mainWindows = FormsOfClass<TForm_FW_Download_Main>();
  const int aboutBoxes = FormsOfClass<TAboutBox>();
  bool asked = false;
  harness::WhenIdle([&] {
    if (auto* select = dynamic_cast<TForm_NetworkSelect*>(harness::ModalForm())) {
      asked = select->RadioButton_DeviceNet->Checked();
      harness::Click(select->Button_Cancel);
    }
  });
  EXPECT_EQ(WinMain("x"), 0);
  harness::ProcessEvents();
  EXPECT_TRUE(asked) << "Select Node Type was not shown with DeviceNet chosen";
  EXPECT_EQ(FormsOfClass<TForm_NetworkSelect>(), 0);
  EXPECT_EQ(FormsOfClass<TForm_FW_Download_Main>(), mainWindows);
  EXPECT_EQ(FormsOfClass<TAboutBox>(), aboutBoxes);
}

// The run gives its windows the program's icon, the one the About window
// shows: "Select Node Type", the first window of the run, has it in its title
// bar, drawn on a see-through ground.
TEST(StartUp, TheWindowsOfTheRunShowTheProgramIcon) {
  QImage shown;
  harness::WhenIdle([&] {
    if (auto* select = dynamic_cast<TForm_NetworkSelect*>(harness::ModalForm())) {
      shown = select->Widget()->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
      harness::Click(select->Button_Cancel);
    }
  });
  EXPECT_EQ(WinMain("x"), 0);
  harness::ProcessEvents();
  TAboutBox about(nullptr);
  about.AfterConstruction();
  const QImage& drawn = about.ProgramIcon->Picture()->Graphic()->Image();
  ASSERT_FALSE(shown.isNull()) << "no window icon";
  ASSERT_EQ(shown.size(), drawn.size());
  // The icon is the picture, with its fuchsia ground left see-through.
  int differing = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QRgb picture = drawn.pixel(x, y) | 0xFF000000u;
      const QRgb expected = picture == qRgb(255, 0, 255) ? 0u : picture;
      const QRgb icon = qAlpha(shown.pixel(x, y)) == 0 ? 0u : shown.pixel(x, y);
      differing += icon != expected ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "the ground is drawn";
}

// A downloader that reports a given interface record and nothing else.
class RecordOnly : public TFlashwright {
 public:
  explicit RecordOnly(const InterfaceConfiguration& record) : record_(record) {}
  int GetInterfaceConfiguration(InterfaceConfiguration* record) override {
    *record = record_;
    return 1;
  }
  int GetInterfaceName(char* name) override {
    std::strcpy(name, "VRK QX240");
    return 1;
  }
  std::string GetBaudRateText() override { return "125k"; }
  std::string GetInterfaceAddressText() override { return "0"; }

 private:
  InterfaceConfiguration record_;
};

class MainWithRecord : public TForm_FW_Download_Main {
 public:
  MainWithRecord(const InterfaceConfiguration& record, std::uint8_t mode)
      : TForm_FW_Download_Main(nullptr), record_(record) {
    SetMode(mode);
    AfterConstruction();
    Show();
  }

 protected:
  std::unique_ptr<TFlashwright> CreateDownloader(std::uint8_t) override {
    return std::make_unique<RecordOnly>(record_);
  }

 private:
  InterfaceConfiguration record_;
};

TEST(MainWindow, ShowsTheInterfaceRecord) {
  struct Case {
    const char* name;
    const char* accessPoint;
    int port, irq, comPort, comBaud;
    std::uint8_t mode;
    const char* label1;
    const char* value1;
    bool secondLine;
    const char* value2;
  };
  const Case cases[] = {
      {"access point wins", "AP1", 0x300, 5, 3, 9600, 1, "Access Point:", "AP1", false, ""},
      {"port with IRQ", "", 0x300, 5, 0, 0, 1, "Port:", "768", true, "5"},
      {"port without IRQ", "", 0x300, 0, 0, 0, 1, "Port:", "768", false, ""},
      {"COM port", "", 0, 0, 3, 57600, 2, "COM Port:", "COM3", true, "57600"},
      {"unconfigured", "", 0, 0, 0, 0, 3, "Not Configured", "", false, ""},
  };
  for (const Case& k : cases) {
    InterfaceConfiguration record{};
    record.InterfaceType = 1;
    std::strcpy(record.AccessPoint, k.accessPoint);
    record.Port = k.port;
    record.Irq = k.irq;
    record.ComPort = k.comPort;
    record.ComBaud = k.comBaud;
    MainWithRecord window(record, k.mode);
    EXPECT_EQ(window.StaticText_InterfaceType->Caption(), "VRK QX240") << k.name;
    EXPECT_EQ(window.StaticText_InterfaceConfigLabel1->Caption(), k.label1) << k.name;
    EXPECT_EQ(window.StaticText_InterfaceConfig1->Caption(), k.value1) << k.name;
    EXPECT_EQ(window.StaticText_InterfaceConfig2->Visible(), k.secondLine) << k.name;
    if (k.secondLine) {
      EXPECT_EQ(window.StaticText_InterfaceConfig2->Caption(), k.value2) << k.name;
    }
    const bool networkLines = k.mode != TForm_FW_Download_Main::kQx24x;
    EXPECT_EQ(window.StaticText_NetworkBaud->Visible(), networkLines) << k.name;
    EXPECT_EQ(window.StaticText4->Visible(), networkLines) << k.name;
    EXPECT_EQ(window.StaticText4->Caption(), k.mode == TForm_FW_Download_Main::kCANopen ? "NodeID:" : "MacId:")
        << k.name;
  }
}

// The main window's interface picture and the About window's program icon
// are drawn, with the window's colour around them; a right-click on the
// interface picture opens the interface menu.
TEST(MainWindow, TheInterfacePictureAndTheProgramIconAreDrawn) {
  MainWithRecord window(InterfaceConfiguration{}, TForm_FW_Download_Main::kDeviceNet);
  TAboutBox about(nullptr);
  about.AfterConstruction();
  about.Show();
  const std::pair<TImage*, const char*> pictures[] = {{window.Image_Interface, "interface picture"},
                                                      {about.ProgramIcon, "program icon"}};
  for (const auto& [image, name] : pictures) {
    const int width = image->Picture()->Width(), height = image->Picture()->Height();
    ASSERT_GT(width * height, 0) << name;
    const QImage shown = harness::Grab(image);
    const TColor ground = ColorToRGB(image->Parent()->Color());
    EXPECT_EQ(harness::PixelAt(shown, 0, 0), ground) << name;
    int drawn = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) drawn += harness::PixelAt(shown, x, y) != ground ? 1 : 0;
    }
    EXPECT_GT(drawn, width * height / 4) << name;
  }
  const QPoint inside = window.Image_Interface->Widget()->mapToGlobal(QPoint(30, 30));
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(30, 30), inside);
  QCoreApplication::sendEvent(window.Image_Interface->Widget(), &rightClick);
  QMenu* menu = window.PopupMenu_DNetInterface->QtMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  TMenuItem* items = window.PopupMenu_DNetInterface->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Items(0)->Caption(), "Configuration");
  EXPECT_EQ(items->Items(1)->Caption(), "Version Information");
}

// A downloader whose present nodes the test sets.
class SetNodes : public TFlashwright {
 public:
  void Present(int count) {
    for (std::size_t node = 0; node < kNodeEntries; ++node) present_[node] = node < std::size_t(count) ? 1 : 0;
  }
  int GetNodeCount(std::uint16_t* count) override {
    *count = kNodeEntries;
    return 1;
  }
  std::string GetNodeText(int node) override { return std::to_string(node); }
};

class MainWithNodes : public TForm_FW_Download_Main {
 public:
  MainWithNodes() : TForm_FW_Download_Main(nullptr) {
    SetMode(kCANopen);
    AfterConstruction();
    Show();
  }
  SetNodes& Nodes() { return static_cast<SetNodes&>(*Downloader()); }

 protected:
  std::unique_ptr<TFlashwright> CreateDownloader(std::uint8_t) override { return std::make_unique<SetNodes>(); }
};

TEST(MainWindow, MoreThanSixtyFourNodesGrowTheTableAndItShrinksBack) {
  MainWithNodes window;
  TVudUvizidIzed* table = window.VudUvizidIzed_NodesOnline;
  window.Nodes().Present(70);
  window.RefreshNodeGrid();
  EXPECT_EQ(table->GetRowCountEx(), 71);
  EXPECT_EQ(table->GetCellEx(0, 70), "69");
  EXPECT_EQ(window.RowNode(70), 69u);
  EXPECT_TRUE(window.Button_DownloadFirmware->Enabled());

  window.Nodes().Present(2);
  window.RefreshNodeGrid();
  EXPECT_EQ(table->GetRowCountEx(), 65);
  EXPECT_EQ(window.RowNode(2), 1u);
  EXPECT_EQ(window.RowNode(3), TForm_FW_Download_Main::kNoNode);
  EXPECT_EQ(table->GetCellEx(0, 3), "");
  // The button stays as it was; choosing a row without a node does nothing.
  window.VudUvizidIzed_NodesOnline->SetRow(5);
  window.Button_DownloadFirmwareClick(nullptr);
  EXPECT_EQ(window.DownloadWindow(), nullptr);
}

// A downloader that goes online when told to and counts the browse and
// offline calls; its browse time is the base one (none) unless set.
class Browsing : public TFlashwright {
 public:
  int GoOnline() override { return online ? 1 : 0; }
  int GoOffline() override { return ++offline; }
  int StartBrowse() override { return ++browses; }
  int StopBrowse() override { return ++browseEnds; }
  int GetBrowseTime(std::uint32_t* milliseconds) override {
    if (browseTime == 0) return TFlashwright::GetBrowseTime(milliseconds);
    *milliseconds = browseTime;
    return 1;
  }
  bool online = true;
  std::uint32_t browseTime = 0;
  int offline = 0, browses = 0, browseEnds = 0;
};

class MainBrowsing : public TForm_FW_Download_Main {
 public:
  MainBrowsing() : TForm_FW_Download_Main(nullptr) {
    SetMode(kDeviceNet);
    AfterConstruction();
    Show();
  }
  Browsing& Bus() { return static_cast<Browsing&>(*Downloader()); }

 protected:
  std::unique_ptr<TFlashwright> CreateDownloader(std::uint8_t) override { return std::make_unique<Browsing>(); }
};

// Going online starts the browse period for the downloader's browse time
// (15 s when it has none); the timer ends it, Browse starts another, and
// stopping goes offline with the buttons back as at start.
TEST(MainWindow, NetworkAccessRunsTheBrowsePeriodTheDownloaderAsksFor) {
  for (const std::uint32_t browseTime : {0u, 5000u}) {
    MainBrowsing window;
    Browsing& bus = window.Bus();
    bus.browseTime = browseTime;
    bus.online = false;
    EXPECT_EQ(window.StartNetworkAccess(), 0);
    EXPECT_TRUE(window.Button_NetworkStart->Enabled());
    EXPECT_FALSE(window.Timer_Browse->Enabled());

    bus.online = true;
    ASSERT_EQ(window.StartNetworkAccess(), 1);
    EXPECT_FALSE(window.Button_NetworkStart->Enabled());
    EXPECT_TRUE(window.Button_NetworkStop->Enabled());
    EXPECT_FALSE(window.Button_Browse->Enabled());
    EXPECT_TRUE(window.Timer_Browse->Enabled());
    EXPECT_EQ(window.Timer_Browse->Interval(), browseTime == 0 ? 15000u : browseTime);

    window.Timer_BrowseTimer(window.Timer_Browse);
    EXPECT_EQ(bus.browseEnds, 1);
    EXPECT_FALSE(window.Timer_Browse->Enabled());
    EXPECT_TRUE(window.Button_Browse->Enabled());
    harness::Click(window.Button_Browse);
    EXPECT_EQ(bus.browses, 1);
    EXPECT_TRUE(window.Timer_Browse->Enabled());
    EXPECT_FALSE(window.Button_Browse->Enabled());

    ASSERT_EQ(window.StopNetworkAccess(), 1);
    EXPECT_EQ(bus.offline, 1);
    EXPECT_FALSE(window.Timer_Browse->Enabled());
    EXPECT_TRUE(window.Button_NetworkStart->Enabled());
    EXPECT_FALSE(window.Button_NetworkStop->Enabled());
    EXPECT_FALSE(window.Button_Browse->Enabled());
    EXPECT_FALSE(window.Button_DownloadFirmware->Enabled());
  }
}

// A node that takes seconds to come back in its download mode. While it
// switches, it hands the window thread a call and waits (two seconds at most)
// for the call to run.
class SlowToSwitch : public windowtest::NodeWithFourSectors {
 public:
  explicit SlowToSwitch(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
  int GetDownloadMode(int* inDownloadMode) override {
    *inDownloadMode = switched ? 1 : 0;
    return 1;
  }
  int SetDownloadMode(int, std::uint32_t) override {
    auto served = std::make_shared<std::atomic<bool>>(false);
    QueueOnWindowThread([this, served] {
      meanwhile_();
      served->store(true);
    });
    for (int waited = 0; !served->load() && waited < 2000; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    servedWhileSwitching = served->load();
    switched = true;
    return 1;
  }
  bool switched = false;
  bool servedWhileSwitching = false;

 private:
  std::function<void()> meanwhile_;
};

TEST(SectorWindow, TheWindowThreadServesItsEventsWhileTheNodeSwitchesToDownloadMode) {
  TScopedServices scoped;
  TWindowPrompt prompt;
  scoped->Answer(IDYES);
  TForm_FW_Download window(nullptr);
  // The window's close button pressed meanwhile.
  bool openWhileSwitching = false;
  SlowToSwitch node([&] {
    window.Widget()->close();
    openWhileSwitching = window.Visible();
  });
  window.AfterConstruction();
  window.SetDownloader(&node);
  window.Show();
  window.Button_RetrieveClick(nullptr);
  EXPECT_TRUE(node.servedWhileSwitching);
  EXPECT_TRUE(openWhileSwitching) << "the window closed under the running step";
  EXPECT_TRUE(window.Button_EraseModule->Enabled());
  EXPECT_EQ(window.VudUvizidIzed_Modules->GetRowCountEx(), 5);
  // The close comes once the step is over.
  harness::ProcessEvents();
  EXPECT_FALSE(window.Visible());
}

// The status line shows the application's hint: that of the control under
// the mouse, nothing once the mouse has left it.
TEST(SectorWindow, TheStatusLineShowsTheHintOfTheControlUnderTheMouse) {
  TForm_FW_Download window(nullptr);
  window.AfterConstruction();
  window.Show();
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(window.Button_RebootNode->Widget(), &enter);
  EXPECT_EQ(window.StatusBar1->SimpleText(), "This will reboot the node using the selected boot sector firmware.");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window.Button_RebootNode->Widget(), &leave);
  EXPECT_EQ(window.StatusBar1->SimpleText(), "");
}

// The caller reads the call's status code as the call left it on its thread.
TEST(SectorWindow, ALongCallRunOffTheWindowThreadHandsBackItsResultAndStatusCode) {
  platform::SetLastError(0);
  const int result = RunOffWindowThread([] {
    platform::SetLastError(0x5B4);
    return IsWindowThread() ? 0 : 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(platform::GetLastError(), 0x5B4u);
}

TEST(ProgressWindow, ACloseBeforeTheWindowIsShownStillEndsIt) {
  TForm_DownloadProgress progress(nullptr);
  progress.AfterConstruction();
  EXPECT_EQ(progress.Caption(), "Download Progress");
  progress.CloseProgress();
  EXPECT_EQ(progress.ShowModal(), mrCancel);
  EXPECT_FALSE(progress.CancelRequested());
}

// Only the thread ends the display: Cancel, Escape and a close of the window
// ask it to stop and the window stays, naming what is still done; while a
// step runs that Cancel cannot stop (an erase alone, or the erase after a
// failed download), they do nothing.
TEST(ProgressWindow, CancelEscapeAndCloseAskTheThreadToStopAndTheWindowStays) {
  const auto press = [](TForm_DownloadProgress& window) { harness::PressKey(&window, Qt::Key_Escape); };
  // A close of the window asks the form first: it is refused, and taken for a Cancel.
  const auto close = [](TForm_DownloadProgress& window) { EXPECT_FALSE(window.CloseQuery()); };
  const auto click = [](TForm_DownloadProgress& window) { harness::Click(window.Button_Cancel); };
  for (const auto& cancel : {std::function<void(TForm_DownloadProgress&)>(press), std::function(close),
                             std::function(click)}) {
    TForm_DownloadProgress progress(nullptr);
    progress.AfterConstruction();
    int requests = 0;
    progress.OnCancelRequest = [&] { ++requests; };
    harness::WhenIdle([&] {
      progress.ShowStep(TDownloadStep::Erase, false);
      cancel(progress);
      EXPECT_FALSE(progress.CancelRequested()) << "an erase alone cannot be cancelled";
      progress.ShowStep(TDownloadStep::Write, true);
      cancel(progress);
      cancel(progress);
      EXPECT_TRUE(progress.CancelRequested());
      EXPECT_EQ(requests, 1);
      EXPECT_TRUE(progress.Visible()) << "the window stays until the thread has ended";
      EXPECT_FALSE(progress.Button_Cancel->Enabled());
      progress.ShowStep(TDownloadStep::Erase, false);
      EXPECT_EQ(progress.Label_Step->Caption(), "Erasing");
      progress.CloseProgress();
    });
    EXPECT_EQ(progress.ShowModal(), mrCancel);
  }
}

// A library stack of a given depth; levels from failingVersion on have no version.
class FakeStack : public TVersionSource {
 public:
  FakeStack(int depth, int failingVersion) : depth_(depth), failingVersion_(failingVersion) {}
  int GetOnline(int* online) override {
    *online = 1;
    return 1;
  }
  int DLL_Name(int level, char* name) override {
    if (level >= depth_) return 0;
    std::snprintf(name, 256, "LEVEL%d", level);
    return 1;
  }
  int DLL_Version(int level, int* major, int* minor) override {
    *major = level;
    *minor = 5;
    return level < failingVersion_ ? 1 : 0;
  }
  int Hardware_Version(int* major, int* minor) override {
    *major = 2;
    *minor = 1;
    return 1;
  }
  int Firmware_Version(int*, int*) override { return 0; }

 private:
  int depth_;
  int failingVersion_;
};

std::vector<std::string> ShownLines(TVersionSource* source) {
  TForm_VersionInformation window(nullptr);
  window.AfterConstruction();
  window.Binding2 = source;
  window.Show();
  std::vector<std::string> lines;
  for (int i = 0; i < window.ListBox_Version->Items()->Count(); ++i) {
    lines.push_back(window.ListBox_Version->Items()->Get(i));
  }
  return lines;
}

TEST(VersionWindow, ListsEachLevelThenTheRevisions) {
  FakeStack twoLevels(2, 1);
  EXPECT_EQ(ShownLines(&twoLevels),
            (std::vector<std::string>{"LEVEL0.DLL Version=0.5", "LEVEL1.DLL Version=Not Available",
                                      "Hardware Revision=2.1", "Firmware Revision=Not Available"}));
  FakeStack deep(12, 12);
  EXPECT_EQ(ShownLines(&deep).size(), 12u) << "ten levels and two revisions";
  FakeStack none(0, 0);
  EXPECT_EQ(ShownLines(&none).size(), 2u);
  EXPECT_TRUE(ShownLines(nullptr).empty());
}

TEST(VersionWindow, EscapeClosesIt) {
  FakeStack twoLevels(2, 1);
  TForm_VersionInformation window(nullptr);
  window.AfterConstruction();
  window.Binding1 = &twoLevels;
  bool closedAtOnce = false;
  harness::WhenIdle([&] {
    harness::PressKey(window.ListBox_Version, Qt::Key_Escape);
    closedAtOnce = window.ModalResult() != mrNone;
    if (!closedAtOnce) window.Close();
  });
  window.ShowModal();
  EXPECT_TRUE(closedAtOnce);
}

TEST(AboutBox, OpensTheWebSiteThroughTheShell) {
  TScopedServices services;
  TAboutBox about(nullptr);
  about.AfterConstruction();
  EXPECT_EQ(about.Caption(), "About");
  EXPECT_EQ(about.VersionNumber->Caption(), "2.04");
  harness::WhenIdle([&] {
    harness::Click(about.WebSiteLink);
    harness::Click(about.OKButton);
  });
  EXPECT_EQ(about.ShowModal(), mrOk);
  EXPECT_EQ(services->openedUrls, std::vector<AnsiString>{TAboutBox::kWebSite});
}

}  // namespace
