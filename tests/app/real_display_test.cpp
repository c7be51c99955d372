// The program's windows on a real X display under a window manager (run by
// the app_real_display test): where they open with no placement file, where
// the download window comes back each time it is opened, and where the main
// window comes back after a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "app/Form_FW_Download.h"
#include "app/Form_about.h"
#include "app/Form_downloadprogress_file.h"
#include "app/Form_main.h"
#include "app/Form_networkselect_file.h"
#include "bindings/Form_versioninformation_file.h"
#include "records/interfaceconfiguration.h"
#include "tests/app/windowtestsupport.h"
#include "tests/config/dialogtest.h"
#include "tests/support/boundlibrary.h"

// Points in failure messages as coordinates.
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

using Clock = std::chrono::steady_clock;

// Handles events until the window manager has framed the window and left it
// in place: the frame is known and has not moved for a moment.
bool Settle(QWidget* window) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  QRect last;
  auto steadySince = Clock::now();
  while (Clock::now() < deadline) {
    harness::ProcessEvents();
    const QRect frame = window->frameGeometry();
    const bool framed = window->windowHandle() && window->windowHandle()->isExposed() && frame != window->geometry();
    if (frame != last || !framed) {
      last = frame;
      steadySince = Clock::now();
    } else if (Clock::now() - steadySince > std::chrono::milliseconds(300)) {
      return true;
    }
  }
  return false;
}

class RealDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X display";
    if (std::getenv("FLASHWRIGHT_WINDOW_MANAGER") == nullptr) GTEST_SKIP() << "needs a window manager";
    std::remove("FORM.INI");
  }
  void TearDown() override {
    std::remove("FORM.INI");
    std::remove("WindowPositions.INI");
  }

  static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  static bool HasXdotool() { return !harness::RunServed("sh", {"-c", "command -v xdotool"}).isEmpty(); }

  // Types the keys (xdotool's names) into the active window while the window
  // thread serves its events; true when xdotool succeeded.
  static bool Keys(const QStringList& keys) {
    const QStringList script{"-c", "xdotool key --delay 40 \"$@\" && echo done", "xdotool"};
    return harness::RunServed("sh", script + keys) == "done\n";
  }

  // Settles the window and waits until it is the active one, where keys go.
  // The request is repeated: a window closed just before may hand the focus
  // to another one after it.
  static bool Activated(QWidget* window) {
    if (!Settle(window)) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    auto asked = Clock::now() - std::chrono::seconds(1);
    while (Clock::now() < deadline) {
      if (Clock::now() - asked > std::chrono::milliseconds(500)) {
        window->activateWindow();
        asked = Clock::now();
      }
      harness::ProcessEvents();
      if (window->isActiveWindow()) return true;
    }
    return false;
  }

  // The title of the menu open now; empty when none is.
  static QString OpenMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr ? menu->title() : QString();
  }

  template <typename Done>
  static bool Eventually(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      harness::ProcessEvents();
      if (done()) return true;
    }
    return done();
  }
};

TEST_F(RealDisplay, TheMenusAreReachedFromTheKeyboard) {
  if (!HasXdotool()) GTEST_SKIP() << "needs xdotool";
  windowtest::MainWindowDriver app(TForm_FW_Download_Main::kDeviceNet, windowtest::SettingsStore::DeviceNet());
  ASSERT_TRUE(Activated(app.window->Widget()));
  int configurations = 0, versions = 0;
  app.window->Configuration2->OnClick = [&](TObject*) { ++configurations; };
  app.window->VersionInfo1->OnClick = [&](TObject*) { ++versions; };
  app.window->VudUvizidIzed_NodesOnline->SetFocus();

  // F10 opens the first menu; the arrow keys and Enter choose in it.
  ASSERT_TRUE(Keys({"F10"}));
  ASSERT_TRUE(Eventually([] { return OpenMenu() == "Network"; })) << OpenMenu().toStdString();
  ASSERT_TRUE(Keys({"Down", "Return"}));
  EXPECT_TRUE(Eventually([&] { return configurations == 1; }));
  EXPECT_TRUE(Eventually([] { return OpenMenu().isEmpty(); }));

  // Alt alone does the same; Right goes on to "Help".
  ASSERT_TRUE(Keys({"Alt_L"}));
  ASSERT_TRUE(Eventually([] { return OpenMenu() == "Network"; })) << OpenMenu().toStdString();
  ASSERT_TRUE(Keys({"Right"}));
  ASSERT_TRUE(Eventually([] { return OpenMenu() == "Help"; })) << OpenMenu().toStdString();
  ASSERT_TRUE(Keys({"Up", "Return"}));
  EXPECT_TRUE(Eventually([&] { return versions == 1; }));

  // Escape closes a menu opened by mistake, choosing nothing; Alt held for
  // another key opens none.
  ASSERT_TRUE(Keys({"F10"}));
  ASSERT_TRUE(Eventually([] { return OpenMenu() == "Network"; }));
  ASSERT_TRUE(Keys({"Escape", "Escape"}));
  EXPECT_TRUE(Eventually([] { return OpenMenu().isEmpty(); }));
  ASSERT_TRUE(Keys({"alt+x"}));
  harness::ProcessEvents();
  EXPECT_TRUE(OpenMenu().isEmpty());
  EXPECT_EQ(configurations, 1);
  EXPECT_EQ(versions, 1);

  // A caption's '&' gives its menu Alt+letter (no caption of the window has one).
  app.window->Help1->SetCaption("&Help");
  ASSERT_TRUE(Keys({"alt+h"}));
  EXPECT_TRUE(Eventually([] { return OpenMenu() == "&Help"; })) << OpenMenu().toStdString();
  ASSERT_TRUE(Keys({"Escape"}));
}

TEST_F(RealDisplay, WindowsOpenWithTheirTitleBarsOnTheScreenAndComeBackWhereTheyWere) {
  const std::string settings = windowtest::SettingsStore::DeviceNet();
  QPoint mainFrame;
  {
    windowtest::MainWindowDriver app(TForm_FW_Download_Main::kDeviceNet, settings);
    QWidget* main = app.window->Widget();
    ASSERT_TRUE(Settle(main));
    EXPECT_TRUE(WorkArea().contains(main->frameGeometry())) << "no placement file: the whole window on the screen";
    EXPECT_EQ(main->frameGeometry().topLeft(), QPoint(app.window->Left(), app.window->Top()));

    // The user moves the window; its frame goes where it was put.
    app.window->SetBounds(WorkArea().x() + 60, WorkArea().y() + 50, app.window->Width(), app.window->Height());
    ASSERT_TRUE(Settle(main));
    mainFrame = main->frameGeometry().topLeft();
    EXPECT_EQ(mainFrame, WorkArea().topLeft() + QPoint(60, 50));

    // The download window, opened again and again, opens where it was.
    TForm_FW_Download sectors(app.window.get());
    sectors.AfterConstruction();
    std::vector<QPoint> openedAt;
    for (int opening = 0; opening < 3; ++opening) {
      harness::WhenIdle([&] {
        EXPECT_TRUE(Settle(sectors.Widget()));
        openedAt.push_back(sectors.Widget()->frameGeometry().topLeft());
        sectors.SetModalResult(mrCancel);
      });
      sectors.ShowModal();
    }
    ASSERT_EQ(openedAt.size(), 3u);
    EXPECT_TRUE(WorkArea().contains(QRect(openedAt[0], sectors.Widget()->frameGeometry().size())));
    EXPECT_EQ(openedAt[1], openedAt[0]);
    EXPECT_EQ(openedAt[2], openedAt[0]);
  }
  // A restart: the main window opens where the last run left it.
  windowtest::MainWindowDriver again(TForm_FW_Download_Main::kDeviceNet, settings);
  ASSERT_TRUE(Settle(again.window->Widget()));
  EXPECT_EQ(again.window->Widget()->frameGeometry().topLeft(), mainFrame);
}

// The rows of the image that hold ink (pixels much darker than the
// background at its top left corner): the height of the text drawn in it.
int InkHeight(const QImage& image) {
  const QColor background = image.pixelColor(0, 0);
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (background.lightness() - image.pixelColor(x, y).lightness() > 120) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  return top < 0 ? 0 : bottom - top + 1;
}

// At any scale of the screen (the app_real_display_scaled run doubles it) the
// text of the windows grows with it, glyphs and all, and the main window
// opens whole inside the work area. With FLASHWRIGHT_SCREENSHOTS naming a
// folder, the main window is saved there for a person to look at.
TEST_F(RealDisplay, TextScalesWithTheScreenAndTheWindowFitsTheWorkArea) {
  windowtest::MainWindowDriver app(TForm_FW_Download_Main::kDeviceNet, windowtest::SettingsStore::DeviceNet());
  QWidget* main = app.window->Widget();
  Settle(main);
  // The size the window asks for leaves room for its frame in the work area.
  EXPECT_LT(main->maximumSize().width(), WorkArea().width());
  EXPECT_LT(main->maximumSize().height(), WorkArea().height());
  // And framed, it lies inside; a window manager may still choose to show
  // a window of most of the screen's height full screen (the test's one
  // does on a scaled screen), which is its own choice.
  const bool fullScreen = main->windowHandle()->windowStates() & Qt::WindowFullScreen ||
                          main->frameGeometry() == main->screen()->geometry();
  if (!fullScreen) {
    EXPECT_TRUE(WorkArea().contains(main->frameGeometry()))
        << "frame " << main->frameGeometry().width() << "x" << main->frameGeometry().height() << "+"
        << main->frameGeometry().x() << "+" << main->frameGeometry().y() << " in a work area of "
        << WorkArea().width() << "x" << WorkArea().height();
  }

  const qreal scale = main->devicePixelRatioF();
  // Capital letters and ascenders stand about 0.7 of the font's pixel height.
  const int fontPixels = -app.window->Button_NetworkStart->Font()->Height();
  for (TControl* control : std::initializer_list<TControl*>{app.window->Button_NetworkStart, app.window->StaticText3}) {
    const QImage shot = control->Widget()->grab().toImage();
    EXPECT_GE(InkHeight(shot), 0.6 * fontPixels * scale) << "glyphs drawn at another scale than the screen's";
  }
  QMenuBar* bar = app.window->Menu()->MenuBar();
  EXPECT_GE(InkHeight(bar->grab().toImage()), 0.6 * fontPixels * scale) << "the menu bar";

  if (const char* folder = std::getenv("FLASHWRIGHT_SCREENSHOTS")) {
    const QString path = QString("%1/main-window-scale-%2.png").arg(folder).arg(scale);
    EXPECT_TRUE(main->grab().save(path, "PNG"));
  }
}

// What the X server holds of a window's property, as xprop prints it.
QString XProperty(WId window, const char* property) {
  return QString::fromUtf8(harness::RunServed("xprop", {"-id", QString::number(window), property})).trimmed();
}

// The share of a window's pixels that the screen shows as the window draws
// them: near 1 when no other window lies over it.
double ShareShownOnScreen(QWidget* window) {
  harness::ProcessEvents();
  const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  const QImage screen = QGuiApplication::primaryScreen()
                            ->grabWindow(0, origin.x(), origin.y(), window->width(), window->height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
  if (own.size() != screen.size() || own.isNull()) return 0;
  long same = 0;
  for (int y = 0; y < own.height(); ++y) {
    for (int x = 0; x < own.width(); ++x) same += own.pixel(x, y) == screen.pixel(x, y);
  }
  return static_cast<double>(same) / (static_cast<double>(own.width()) * own.height());
}

// The sector download window belongs to the main window: the window manager
// keeps it above the main window, even when the main window is activated
// (its close box clicked in the middle of a download), and the task bar
// shows the main window's entry for both.
TEST_F(RealDisplay, TheSectorWindowStaysAboveTheMainWindowAsItsTransientChild) {
  if (!HasXdotool() || harness::RunServed("sh", {"-c", "command -v xprop"}).isEmpty()) GTEST_SKIP() << "needs xprop";
  windowtest::MainWindowDriver app(TForm_FW_Download_Main::kDeviceNet, windowtest::SettingsStore::DeviceNet());
  QWidget* main = app.window->Widget();
  ASSERT_TRUE(Settle(main));
  const WId mainId = main->winId();
  QString transientFor, windowType;
  double shownOnTop = 0;
  harness::WhenIdle([&] {
    TForm_FW_Download* sectors = app.window->DownloadWindow();
    ASSERT_NE(sectors, nullptr);
    EXPECT_TRUE(Settle(sectors->Widget()));
    const WId sectorsId = sectors->Widget()->winId();
    transientFor = XProperty(sectorsId, "WM_TRANSIENT_FOR");
    windowType = XProperty(sectorsId, "_NET_WM_WINDOW_TYPE");
    // The user goes to the main window (its close box, its title bar).
    harness::RunServed("xdotool", {"windowactivate", QString::number(mainId)});
    Settle(sectors->Widget());
    shownOnTop = ShareShownOnScreen(sectors->Widget());
    sectors->SetModalResult(mrCancel);
  });
  app.window->OpenDownloadWindow(5);
  EXPECT_TRUE(transientFor.endsWith(QString("0x%1").arg(mainId, 0, 16))) << transientFor.toStdString();
  EXPECT_TRUE(windowType.contains("_NET_WM_WINDOW_TYPE_DIALOG")) << windowType.toStdString();
  EXPECT_GT(shownOnTop, 0.95) << "the main window covers the sector window";
}

// A title bar as the window manager drew it, and what it was drawn for.
struct TitleBar {
  QImage pixels;
  QString title;
  Qt::WindowFlags flags;
  QIcon icon;
  QRect frame;
  bool fullScreen = false;
};

// The title bar of a framed window, from the screen, in the screen's pixels.
TitleBar ReadTitleBar(QWidget* window) {
  TitleBar bar{{}, window->windowTitle(), window->windowFlags(), window->windowIcon(), window->frameGeometry()};
  bar.fullScreen = window->windowHandle()->windowStates() & Qt::WindowFullScreen ||
                   window->frameGeometry() == window->screen()->geometry();
  const int height = window->geometry().top() - bar.frame.top();
  if (height > 0) {
    bar.pixels = QGuiApplication::primaryScreen()
                     ->grabWindow(0, bar.frame.x(), bar.frame.y(), bar.frame.width(), height)
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32);
  }
  return bar;
}

bool Differ(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48;
}

// In a title bar with room to spare, the column where the caption ends: the
// last one left of the bar's middle that differs from the bar there.
int CaptionEnd(const QImage& bar) {
  const int middle = bar.width() / 2;
  for (int x = middle; x >= 0; --x) {
    for (int y = 0; y < bar.height(); ++y) {
      if (Differ(bar.pixel(x, y), bar.pixel(middle, y))) return x;
    }
  }
  return -1;
}

// The same columns, from the left edge on, of two bars. The frame's rounded
// corner shows what lies behind the window and is left out; on a scaled
// screen the frame's place is known to a screen pixel either way, so the
// bars are compared as laid over each other within that.
bool SameColumns(const QImage& a, const QImage& b, int columns) {
  constexpr int kCorner = 4, kSlack = 2;
  const int rows = std::min(a.height(), b.height()) - kSlack;
  if (a.width() < columns + kSlack || b.width() < columns + kSlack) return false;
  for (int dy = -kSlack; dy <= kSlack; ++dy) {
    for (int dx = -kSlack; dx <= kSlack; ++dx) {
      bool same = true;
      for (int y = kSlack; same && y < rows; ++y) {
        for (int x = kCorner + kSlack; same && x < columns; ++x) same = !Differ(a.pixel(x, y), b.pixel(x + dx, y + dy));
      }
      if (same) return true;
    }
  }
  return false;
}

// One of the program's windows, or of its configuration libraries, opened
// as its users open it: `read` runs while it is on the screen.
struct TitledWindow {
  const char* caption;
  std::function<void(TForm_FW_Download_Main&, const std::function<void(TForm&)>& read)> open;
};

// A window shown modally: read runs once it is, then it is closed.
void WhileModal(const std::function<void()>& show, const std::function<void(TForm&)>& read) {
  dialogtest::WithWindow(
      [&] {
        show();
        return 0;
      },
      read);
}

template <typename Form>
TitledWindow ProgramWindow(const char* caption) {
  return {caption, [](TForm_FW_Download_Main& main, const std::function<void(TForm&)>& read) {
            Form form(&main);
            WhileModal([&] { form.ShowModal(); }, read);
          }};
}

// The progress window under the caption of a step; only the download thread
// ends its display.
TitledWindow ProgressWindow(const char* caption) {
  return {caption, [caption](TForm_FW_Download_Main& main, const std::function<void(TForm&)>& read) {
            TForm_DownloadProgress progress(&main);
            progress.SetCaption(caption);
            WhileModal([&] { progress.ShowModal(); },
                       [&](TForm& shown) {
                         read(shown);
                         progress.CloseProgress();
                       });
          }};
}

// A window of a configuration library, through its export.
template <typename... Args>
TitledWindow LibraryWindow(const char* library, const char* exportName, const char* caption, Args... args) {
  return {caption, [=](TForm_FW_Download_Main&, const std::function<void(TForm&)>& read) {
            const benchtest::BoundLibrary bound(library);
            auto* show = bound.Entry<int(Args...)>(exportName);
            ASSERT_NE(show, nullptr) << exportName;
            WhileModal([&] { show(args...); }, read);
          }};
}

// Every window is wide enough for its title: the title bar the window
// manager draws shows the whole caption, as a bar with room to spare shows
// it, pixel for pixel; and no window is larger than the work area. Run at
// scale 1 and, as app_real_display_scaled, on a screen scaled twice over.
TEST_F(RealDisplay, EveryWindowShowsItsWholeTitle) {
  static InterfaceConfiguration record{};
  static std::uint8_t network[52] = {};
  static int card = 0;
  const std::vector<TitledWindow> windows = {
      {"Flashwright", [](TForm_FW_Download_Main& main, const auto& read) { read(main); }},
      {"Flashwright - Node 5",
       [](TForm_FW_Download_Main& main, const auto& read) {
         WhileModal([&] { main.OpenDownloadWindow(5); }, read);
       }},
      ProgressWindow("Download Progress"),
      ProgressWindow("Verify Progress"),
      ProgressWindow("Erase Progress"),
      ProgramWindow<TAboutBox>("About"),
      ProgramWindow<TForm_NetworkSelect>("Select Node Type"),
      ProgramWindow<TForm_VersionInformation>("Version Information"),
      LibraryWindow("VRK_CAN_CFG.dll", "CANConfigurationWindow", "CAN Interface Configuration", &record,
                    static_cast<void*>(network)),
      LibraryWindow("VRK_CAN_CFG.dll", "SST_CAN2A_HardwareConfigurationWindow", "SST CAN2A Configuration", &record),
      LibraryWindow("VRK_CAN_CFG.dll", "AB_KFD1770_HardwareConfigurationWindow", "KFD-1770 Configuration", &record),
      LibraryWindow("VRK_CAN_CFG.dll", "VRK_QX240S_HardwareConfigurationWindow", "VRK QX240S Configuration", &record),
      LibraryWindow("VRK_CAN_CFG.dll", "VRK_QX240U_HardwareConfigurationWindow", "VRK QX240U Configuration", &record),
      LibraryWindow("VRK_CAN_CFG.dll", "VersionInformationWindow", "Version Information", 0),
      LibraryWindow("VRK_DNET_CFG.dll", "DeviceNetConfigurationWindow", "DeviceNet Interface Configuration", &record,
                    static_cast<void*>(network)),
      LibraryWindow("VRK_DNET_CFG.dll", "VRK_QX241S_HardwareConfigurationWindow", "VRK QX241S Configuration",
                    &record),
      LibraryWindow("VRK_DNET_CFG.dll", "VRK_QX241U_HardwareConfigurationWindow", "VRK QX241U Configuration", 0),
      LibraryWindow("VRK_DNET_CFG.dll", "SST_DNSCAN_HardwareConfigurationWindow", "SST DNSCAN Configuration", &record),
      LibraryWindow("VRK_DNET_CFG.dll", "VersionInformationWindow", "Version Information", 0),
      LibraryWindow("VRK_COPN_CFG.dll", "CANopenConfigurationWindow", "CANopen Interface Configuration", &record,
                    static_cast<void*>(network)),
      LibraryWindow("VRK_COPN_CFG.dll", "VRK_QX242_HardwareConfigurationWindow", "VRK QX242 Configuration", &record),
      LibraryWindow("VRK_COPN_CFG.dll", "VersionInformationWindow", "Version Information", 0),
      LibraryWindow("VRK_QX24X_CFG.dll", "VRK_QX24X_HardwareConfigurationWindow", "VRK QX24X Configuration",
                    "VRK QX24X Configuration", "QX24X_MISSING.DLL", &card, &record),
  };
  windowtest::MainWindowDriver app(TForm_FW_Download_Main::kDeviceNet, windowtest::SettingsStore::DeviceNet());
  std::size_t compared = 0, framed = 0;
  for (const TitledWindow& window : windows) {
    SCOPED_TRACE(window.caption);
    TitleBar shown;
    bool active = false;
    window.open(*app.window, [&](TForm& form) {
      active = Activated(form.Widget());
      shown = ReadTitleBar(form.Widget());
    });
    EXPECT_EQ(shown.title.toStdString(), window.caption);
    // A window manager may show a window of most of the screen full screen,
    // without a title bar (the test's one does on a scaled screen).
    if (shown.fullScreen) continue;
    ASSERT_TRUE(active);
    ++framed;
    EXPECT_TRUE(WorkArea().contains(shown.frame)) << "larger than the work area";
    ASSERT_FALSE(shown.pixels.isNull()) << "no title bar";

    // The same title on a window with room to spare, active as the first was.
    QWidget roomy(nullptr, shown.flags);
    roomy.setWindowTitle(shown.title);
    roomy.setWindowIcon(shown.icon);
    roomy.setGeometry(WorkArea().x() + 10, WorkArea().y() + 40, WorkArea().width() - 40, 60);
    // The window closed before may still be handing the focus on: the
    // window is shown again until it gets it.
    bool roomyActive = false;
    for (int attempt = 0; attempt < 3 && !roomyActive; ++attempt) {
      roomy.hide();
      roomy.show();
      roomyActive = Activated(&roomy);
    }
    // On a loaded machine the window manager may not hand it over in time:
    // that row is not compared, and most rows must be.
    if (!roomyActive) continue;
    ++compared;
    const TitleBar whole = ReadTitleBar(&roomy);
    roomy.hide();
    if (const char* folder = std::getenv("FLASHWRIGHT_SCREENSHOTS")) {
      shown.pixels.save(QString("%1/title-%2.png").arg(folder, shown.title));
      whole.pixels.save(QString("%1/title-%2-whole.png").arg(folder, shown.title));
    }
    const int end = CaptionEnd(whole.pixels);
    ASSERT_GT(end, 0) << "no caption drawn";
    EXPECT_TRUE(SameColumns(shown.pixels, whole.pixels, end + 4))
        << "the title bar cuts the caption: " << shown.frame.width() << " wide, the caption ends at " << end;
  }
  EXPECT_GT(compared, framed / 2) << "too few title bars compared";
}

}  // namespace
