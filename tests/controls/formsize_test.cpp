// The window placement component: its INI layout, restoring a window,
// the magnet and dragging by the client area.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <QTemporaryDir>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

#include "controls/formsize.h"
#include "framework/application.h"
#include "framework/forms.h"
#include "framework/settingsstores.h"
#include "platform/textfile.h"

namespace {

AnsiString ReadFile(const AnsiString& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FormSizeTest : public ::testing::Test {
 protected:
  AnsiString Ini() const { return dir.filePath("FORM.INI").toStdString(); }

  // A form as a window's constructor builds it, with its placement
  // component, then loaded.
  std::unique_ptr<TForm> MakeForm(const char* name, std::function<void(TFormSize*)> configure = {}) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName(name);
    form->SetBounds(10, 20, 300, 200);
    auto* placement = new TFormSize(form.get());
    placement->SaveName = Ini();
    if (configure) configure(placement);
    form->AfterConstruction();
    return form;
  }

  static TFormSize* PlacementOf(TForm* form) {
    for (int i = 0; i < form->ComponentCount(); ++i)
      if (auto* p = dynamic_cast<TFormSize*>(form->Components(i))) return p;
    return nullptr;
  }

  QTemporaryDir dir;
};

TEST_F(FormSizeTest, WindowIsSavedAtItsEndAndRestoredToItsPlace) {
  auto form = MakeForm("Form_Main");
  EXPECT_EQ(PlacementOf(form.get())->SaveKey, "Form_Main");
  EXPECT_EQ(PlacementOf(form.get())->MagnetDistance, 32);
  form->SetBounds(40, 50, 320, 210);
  form.reset();
  TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadInteger("Form_Main", "Left", -1), 40);
  EXPECT_EQ(ini.ReadInteger("Form_Main", "Top", -1), 50);
  EXPECT_EQ(ini.ReadInteger("Form_Main", "Right", -1), 360);
  EXPECT_EQ(ini.ReadInteger("Form_Main", "Bottom", -1), 260);
  EXPECT_EQ(ini.ReadInteger("Form_Main", "Maximized", -1), 0);

  auto again = MakeForm("Form_Main");
  EXPECT_EQ(again->BoundsRect(), (TRect{40, 50, 360, 260}));
}

TEST_F(FormSizeTest, WithoutSizeOnlyThePositionIsStoredAndTheDesignedSizeKept) {
  auto configure = [](TFormSize* p) { p->SaveSize = false; };
  auto form = MakeForm("Form1", configure);
  form->SetBounds(70, 80, 250, 150);
  form.reset();
  const AnsiString text = ReadFile(Ini());
  EXPECT_NE(text.find("[Form1]"), AnsiString::npos);
  EXPECT_NE(text.find("Left=70"), AnsiString::npos);
  EXPECT_NE(text.find("Top=80"), AnsiString::npos);
  EXPECT_EQ(text.find("Right"), AnsiString::npos);
  EXPECT_EQ(text.find("Maximized"), AnsiString::npos);

  auto again = MakeForm("Form1", configure);
  EXPECT_EQ(again->BoundsRect(), (TRect{70, 80, 370, 280}));
  again.reset();

  // A section without a size, read where the size is kept too, moves the
  // window and leaves it its size, wherever the stored place lies.
  for (const int left : {500, 100}) {
    TIniFile ini(Ini());
    ini.EraseSection("Form1");
    ini.WriteValues({{"Form1", "Left", true, left, ""}, {"Form1", "Top", true, 80, ""}});
    auto sized = MakeForm("Form1");
    EXPECT_EQ(sized->BoundsRect(), (TRect{left, 80, left + 300, 280}));
    PlacementOf(sized.get())->SaveName.clear();
  }
}

TEST_F(FormSizeTest, StoredPlacementPastTheScreenIsMovedBackAndMaximisedIsKept) {
  const int w = Screen->Width(), h = Screen->Height();
  {
    TIniFile ini(Ini());
    ini.WriteInteger("Far", "Left", w - 100);
    ini.WriteInteger("Far", "Top", h - 50);
    ini.WriteInteger("Far", "Right", w + 200);
    ini.WriteInteger("Far", "Bottom", h + 150);
    ini.WriteInteger("Big", "Left", 5);
    ini.WriteInteger("Big", "Top", 5);
    ini.WriteBool("Big", "Maximized", true);
  }
  EXPECT_EQ(MakeForm("Far")->BoundsRect(), (TRect{w - 300, h - 200, w, h}));
  auto big = MakeForm("Big", [](TFormSize* p) { p->SaveSize = false; });
  // Maximised; its normal rectangle is the stored place with the designed
  // size.
  EXPECT_EQ(big->WindowState(), wsMaximized);
  EXPECT_EQ(big->BoundsRect(), (TRect{5, 5, 305, 205}));
}

// Maximised again at the next start, the window keeps the normal rectangle
// the file holds: restoring it gives back that size, and the next save
// stores it again rather than the whole screen.
TEST_F(FormSizeTest, AMaximisedWindowKeepsItsStoredNormalSize) {
  {
    TIniFile ini(Ini());
    ini.WriteInteger("Max", "Left", 40);
    ini.WriteInteger("Max", "Top", 30);
    ini.WriteInteger("Max", "Right", 440);
    ini.WriteInteger("Max", "Bottom", 330);
    ini.WriteBool("Max", "Maximized", true);
  }
  auto form = MakeForm("Max");
  form->Show();
  ASSERT_EQ(form->WindowState(), wsMaximized);
  PlacementOf(form.get())->SaveFormSettings();
  TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadInteger("Max", "Right", 0) - ini.ReadInteger("Max", "Left", 0), 400);
  EXPECT_EQ(ini.ReadInteger("Max", "Bottom", 0) - ini.ReadInteger("Max", "Top", 0), 300);
  EXPECT_TRUE(ini.ReadBool("Max", "Maximized", false));
  form->SetWindowState(wsNormal);
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 300);
}

// A place some screen still shows is kept as stored, even left of or above
// the main screen; one no screen shows comes back onto the main screen with
// the stored size.
TEST_F(FormSizeTest, APlaceNoScreenShowsIsBroughtOntoTheScreen) {
  struct Case {
    const char* name;
    TRect stored;
    TRect placed;
  };
  const Case cases[] = {
      {"far left", {-5000, 40, -4700, 240}, {0, 40, 300, 240}},
      {"far above", {60, -3000, 360, -2800}, {60, 0, 360, 200}},
      {"far left and above", {-30000, -30000, -29700, -29800}, {0, 0, 300, 200}},
      {"ending at the screen's left edge", {-300, 40, 0, 240}, {0, 40, 300, 240}},
      {"partly left of the screen", {-100, 40, 200, 240}, {-100, 40, 200, 240}},
      {"partly above the screen", {60, -150, 360, 50}, {60, -150, 360, 50}},
  };
  for (const Case& c : cases) {
    {
      TIniFile ini(Ini());
      ini.WriteValues({{"Away", "Left", true, c.stored.Left, ""},
                       {"Away", "Top", true, c.stored.Top, ""},
                       {"Away", "Right", true, c.stored.Right, ""},
                       {"Away", "Bottom", true, c.stored.Bottom, ""}});
    }
    auto form = MakeForm("Away");
    EXPECT_EQ(form->BoundsRect(), c.placed) << c.name;
    PlacementOf(form.get())->SaveName.clear();
  }
  // Without a stored size the designed one is kept at the new place.
  {
    TIniFile ini(Ini());
    ini.EraseSection("Away");
    ini.WriteValues({{"Away", "Left", true, -8000, ""}, {"Away", "Top", true, 70, ""}});
  }
  auto form = MakeForm("Away", [](TFormSize* p) { p->SaveSize = false; });
  EXPECT_EQ(form->BoundsRect(), (TRect{0, 70, 300, 270}));
}

TEST_F(FormSizeTest, NumbersNoWindowCanHaveLeaveTheDesignedPlacement) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> values;
    bool sized;
  };
  const Case cases[] = {
      {"largest Left", {{"Left", "2147483647"}, {"Top", "20"}}, false},
      {"smallest Top", {{"Left", "10"}, {"Top", "-2147483648"}}, false},
      {"largest Right", {{"Left", "10"}, {"Top", "20"}, {"Right", "2147483647"}, {"Bottom", "220"}}, true},
      {"Left beyond Right", {{"Left", "30000"}, {"Top", "20"}, {"Right", "-30000"}, {"Bottom", "220"}}, true},
      {"too large for an int", {{"Left", "99999999999"}, {"Top", "20"}}, false},
  };
  for (const Case& c : cases) {
    {
      TIniFile ini(Ini());
      ini.EraseSection("Damaged");
      for (const auto& [key, value] : c.values) ini.WriteString("Damaged", key, value);
    }
    auto form = MakeForm("Damaged", [&](TFormSize* p) { p->SaveSize = c.sized; });
    EXPECT_EQ(form->BoundsRect(), (TRect{10, 20, 310, 220})) << c.name;
  }
}

// The designed place runs past the screen, where any load, even one that
// found no section, would move it back in.
TEST_F(FormSizeTest, ADamagedOrUnreadableFileLeavesTheWindowAsItIs) {
  const int w = Screen->Width(), h = Screen->Height();
  const TRect designed{w - 100, h - 50, w + 200, h + 150};
  const AnsiString sound = "[Damaged]\nLeft=5\nTop=6\nRight=305\nBottom=206\nMaximized=1\n";
  auto damage = [&](const char* key, const char* value) {
    const size_t at = sound.find(AnsiString(key) + "=");
    const size_t end = sound.find('\n', at);
    return sound.substr(0, at) + key + "=" + value + sound.substr(end);
  };
  struct Case {
    const char* name;
    AnsiString text;
  };
  const Case cases[] = {
      {"a word for a number", damage("Left", "abc")},
      {"a number with a unit", damage("Top", "12px")},
      {"an empty number", damage("Bottom", "")},
      {"a number that wraps to a small one", damage("Right", "4294967696")},
      {"a word for the maximised flag", damage("Maximized", "yes")},
      {"stray bytes", AnsiString("[Damaged]\nLeft=\x01\xff\nTop=6\n", 25)},
      {"larger than a settings file may be", sound + AnsiString(5 * 1024 * 1024, ';')},
  };
  auto expectUnmoved = [&](const char* name) {
    auto form = MakeForm("Damaged", [&](TFormSize* p) {
      static_cast<TForm*>(p->Owner())->SetBounds(designed.Left, designed.Top, designed.Width(), designed.Height());
    });
    EXPECT_EQ(form->BoundsRect(), designed) << name;
    EXPECT_EQ(form->WindowState(), wsNormal) << name;
    PlacementOf(form.get())->SaveName.clear();  // the window's end would write the file
  };
  for (const Case& c : cases) {
    std::ofstream(Ini(), std::ios::binary | std::ios::trunc) << c.text;
    expectUnmoved(c.name);
  }
  ASSERT_TRUE(QFile::remove(QString::fromStdString(Ini())));
  ASSERT_TRUE(QDir(dir.path()).mkdir("FORM.INI"));
  expectUnmoved("a folder in the file's place");
}

// The save fails at the third value, when the file reaches the largest a
// settings file may be.
TEST_F(FormSizeTest, AFailedSaveLeavesTheOldFileAsItWas) {
  const AnsiString header = "[Other]\nLeft=1\n;";
  const size_t room = 30;  // the section line, Left and Top fit; Right does not
  const AnsiString old = header + AnsiString(platform::kMaxSettingsFileSize - room - header.size() - 1, 'x') + "\n";
  std::ofstream(Ini(), std::ios::binary) << old;
  auto form = MakeForm("Form_Main");
  form->SetBounds(40, 50, 320, 210);
  EXPECT_THROW(PlacementOf(form.get())->SaveFormSettings(), EIniFileException);
  EXPECT_TRUE(ReadFile(Ini()) == old);
  PlacementOf(form.get())->SaveName.clear();
}

// A window that ends with its owner, or released after closing, hears of
// its end through its message procedure; a save that fails there is
// reported, and the program goes on.
TEST_F(FormSizeTest, ASaveThatFailsAtTheWindowsEndIsReported) {
  std::vector<AnsiString> reported;
  Application->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
  ASSERT_TRUE(QDir(dir.path()).mkdir("FORM.INI"));
  {
    TComponent owner(nullptr);
    auto* form = new TForm(&owner);
    form->SetName("Owned");
    auto* placement = new TFormSize(form);
    placement->SaveName = Ini();
    form->AfterConstruction();
  }
  Application->OnException = nullptr;
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("FORM.INI"), AnsiString::npos);
}

// A folder stands where the file should be, so every save fails.
TEST_F(FormSizeTest, AFailedExplicitSaveLeavesTheSwitchesAsTheyWere) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("FORM.INI"));
  int reported = 0;
  Application->OnException = [&](TObject*, const std::exception&) { ++reported; };
  auto form = MakeForm("Quiet", [](TFormSize* p) {
    p->SavePosition = false;
    p->SaveSize = false;
  });
  TFormSize* placement = PlacementOf(form.get());
  EXPECT_THROW(placement->SaveFormSettings(), EIniFileException);
  EXPECT_FALSE(placement->SavePosition);
  EXPECT_FALSE(placement->SaveSize);
  form.reset();  // a window that never saves tries no save at its end
  Application->OnException = nullptr;
  EXPECT_EQ(reported, 0);
}

TEST_F(FormSizeTest, NothingIsLoadedOrSavedWithoutSavePositionButExplicitCallsWork) {
  {
    TIniFile ini(Ini());
    ini.WriteInteger("Quiet", "Left", 99);
  }
  auto form = MakeForm("Quiet", [](TFormSize* p) { p->SavePosition = false; });
  EXPECT_EQ(form->Left(), 10);
  TFormSize* placement = PlacementOf(form.get());
  placement->LoadFormSettings();
  EXPECT_EQ(form->Left(), 99);
  EXPECT_FALSE(placement->SavePosition);
  EXPECT_TRUE(placement->SaveSize);
  form->SetBounds(33, 44, 300, 200);
  form.reset();
  EXPECT_EQ(TIniFile(Ini()).ReadInteger("Quiet", "Left", -1), 99);
}

TEST_F(FormSizeTest, SectionNameCarriesUserAndMachine) {
  auto form = MakeForm("Form1", [](TFormSize* p) {
    p->SaveUser = true;
    p->SaveMachine = true;
  });
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const AnsiString user = getpwuid(getuid())->pw_name;
  EXPECT_EQ(PlacementOf(form.get())->CreateKey(), "Form1-" + user + "-" + host);
  EXPECT_EQ(PlacementOf(form.get())->GetVersion(), "1.1.0.1");
  EXPECT_EQ(PlacementOf(form.get())->Version(), "1.1.0.1");
}

TEST_F(FormSizeTest, ConstructorRefusesBeforeJoiningTheOwner) {
  TComponent notAForm(nullptr);
  EXPECT_THROW(TFormSize{&notAForm}, EFormSizeError);
  EXPECT_EQ(notAForm.ComponentCount(), 0);

  TForm form(nullptr);
  new TFormSize(&form);
  try {
    new TFormSize(&form);
    FAIL() << "a second component was accepted";
  } catch (const EFormSizeError& e) {
    EXPECT_EQ(e.Message, "The form already contains a TFormSize component");
  }
  EXPECT_EQ(form.ComponentCount(), 1);
}

TEST_F(FormSizeTest, MagnetSnapsToTheWorkAreaEdges) {
  auto form = MakeForm("Snap", [](TFormSize* p) { p->Magnet = true; });
  const TRect w = TFormSize::WorkArea();
  struct Case {
    const char* name;
    TPoint asked;
    TPoint placed;
  };
  const Case cases[] = {
      {"near the left edge", {w.Left + 20, w.Top + 100}, {w.Left, w.Top + 100}},
      {"near the top edge", {w.Left + 100, w.Top + 31}, {w.Left + 100, w.Top}},
      {"near the bottom edge", {w.Left + 100, w.Bottom - 200 - 20}, {w.Left + 100, w.Bottom - 200}},
      {"near the right edge", {w.Right - 300 - 10, w.Top + 100}, {w.Right - 300, w.Top + 100}},
      {"far from every edge", {w.Left + 100, w.Top + 100}, {w.Left + 100, w.Top + 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WINDOWPOS pos;
    pos.x = c.asked.X;
    pos.y = c.asked.Y;
    form->Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    EXPECT_EQ(pos.x, c.placed.X);
    EXPECT_EQ(pos.y, c.placed.Y);
  }
  PlacementOf(form.get())->Magnet = false;
  WINDOWPOS pos;
  pos.x = w.Left + 5;
  form->Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  EXPECT_EQ(pos.x, w.Left + 5);
}

// The window system moves a shown window by itself when the user drags it;
// the magnet hears of that move and the window goes where it says. Moves
// in code ask the magnet first.
TEST_F(FormSizeTest, MagnetSnapsAMoveOfTheWindowItself) {
  auto form = MakeForm("Moved", [](TFormSize* p) { p->Magnet = true; });
  const TRect w = TFormSize::WorkArea();
  form->Show();
  QWidget* window = form->Widget();
  window->move(w.Left + 15, w.Top + 100);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->pos(), QPoint(w.Left, w.Top + 100));
  EXPECT_EQ(form->Left(), w.Left);
  EXPECT_EQ(form->Top(), w.Top + 100);

  window->move(w.Left + 100, w.Top + 120);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->Left(), w.Left + 100) << "far from every edge";

  form->SetBounds(w.Left + 100, w.Bottom - 200 - 10, 300, 200);
  EXPECT_EQ(form->Top(), w.Bottom - 200);
  EXPECT_EQ(window->pos().y(), w.Bottom - 200);

  PlacementOf(form.get())->Magnet = false;
  window->move(w.Left + 15, w.Top + 100);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->Left(), w.Left + 15);
}

TEST_F(FormSizeTest, DragAnywhereAnswersCaptionInsideTheClientArea) {
  auto form = MakeForm("Drag", [](TFormSize* p) { p->DragAlways = true; });
  const TPoint inside = form->ClientToScreen({50, 50});
  const TPoint outside = form->ClientToScreen({-5, 50});
  EXPECT_EQ(form->Perform(WM_NCHITTEST, 0, MakeLParam(inside.X, inside.Y)), HTCAPTION);
  EXPECT_NE(form->Perform(WM_NCHITTEST, 0, MakeLParam(outside.X, outside.Y)), HTCAPTION);
  PlacementOf(form.get())->DragAlways = false;
  EXPECT_NE(form->Perform(WM_NCHITTEST, 0, MakeLParam(inside.X, inside.Y)), HTCAPTION);
}

}  // namespace
