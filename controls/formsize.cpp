#include "controls/formsize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "framework/application.h"
#include "framework/forms.h"
#include "framework/settingsstores.h"
#include "platform/inidocument.h"
#include "platform/inifile.h"

namespace {

AnsiString UserName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return AnsiString(pw->pw_name).substr(0, 255);
  const char* env = std::getenv("USER");
  return env ? AnsiString(env).substr(0, 255) : AnsiString();
}

AnsiString ComputerName() {
  std::array<char, 256> buffer{};
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  return AnsiString(buffer.data());
}

// Window coordinates the window system can hold; a placement file with
// numbers beyond them is not one this program wrote.
constexpr int kCoordinateLimit = 32767;

// A stored number: decimal digits with an optional sign, nothing else.
std::optional<long long> StoredNumber(const std::string& text) {
  const size_t digitsFrom = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const size_t digits = text.size() - digitsFrom;
  if (digits == 0 || digits > 10) return std::nullopt;
  if (!std::all_of(text.begin() + digitsFrom, text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoll(text);
}

// The stored coordinate, or the fallback when the key is not there; nothing
// when the stored text is not a coordinate a window can have.
std::optional<int> StoredCoordinate(const platform::IniDocument& doc, const AnsiString& section, const char* key,
                                    int fallback) {
  const std::optional<std::string> text = doc.Value(section, key);
  if (!text) return fallback;
  const std::optional<long long> number = StoredNumber(*text);
  if (!number || *number < -kCoordinateLimit || *number > kCoordinateLimit) return std::nullopt;
  return static_cast<int>(*number);
}

std::optional<bool> StoredFlag(const platform::IniDocument& doc, const AnsiString& section, const char* key,
                               bool fallback) {
  const std::optional<std::string> text = doc.Value(section, key);
  if (!text) return fallback;
  const std::optional<long long> number = StoredNumber(*text);
  if (!number) return std::nullopt;
  return *number != 0;
}

// A place left of or above the screen is kept while some screen shows part
// of the window there (a screen may stand left of the main one); a place no
// screen shows, from a file written for other screens or edited by hand,
// moves onto the main screen, so that the window never opens where the user
// cannot reach it.
TRect OnSomeScreen(TRect r) {
  const QRect wanted(r.Left, r.Top, r.Width(), r.Height());
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty() ||
      std::any_of(screens.begin(), screens.end(), [&](const QScreen* s) { return s->geometry().intersects(wanted); }))
    return r;
  const QRect home = QGuiApplication::primaryScreen()->geometry();
  const auto inside = [](int from, int size, int homeFrom, int homeSize) {
    return std::max(homeFrom, std::min(from, homeFrom + homeSize - size));
  };
  OffsetRect(r, inside(r.Left, r.Width(), home.x(), home.width()) - r.Left,
             inside(r.Top, r.Height(), home.y(), home.height()) - r.Top);
  return r;
}

}  // namespace

// What a section asks of the form.
struct StoredPlacement {
  TRect bounds;
  bool maximised;
};

TComponent* TFormSize::CheckOwner(TComponent* owner) {
  if (!dynamic_cast<TForm*>(owner)) throw EFormSizeError("Control parent must be a form!");
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (dynamic_cast<TFormSize*>(owner->Components(i)))
      throw EFormSizeError("The form already contains a TFormSize component");
  return owner;
}

TFormSize::TFormSize(TComponent* owner) : TComponent(CheckOwner(owner)), form_(static_cast<TForm*>(owner)) {
  SaveKey = form_->Name();
  previousWndProc_ = form_->WindowProc;
  form_->WindowProc = [this](TMessage& m) { HookWndProc(m); };
  // The form tells its end through OnDestroy; the placement is saved then,
  // while the form is still whole.
  previousOnDestroy_ = form_->OnDestroy;
  form_->OnDestroy = [this](TObject* sender) {
    if (!(ComponentState() & csDesigning) && SavePosition) SaveOnce();
    if (previousOnDestroy_) previousOnDestroy_(sender);
  };
}

TFormSize::~TFormSize() {
  // A form being destroyed has already let go of its message procedure.
  if (!(form_->ComponentState() & csDestroying)) {
    form_->WindowProc = previousWndProc_;
    form_->OnDestroy = previousOnDestroy_;
  }
}

AnsiString TFormSize::GetVersion() const {
  const int v = GetVersionNr();
  return IntToStr((v >> 24) & 0xFF) + "." + IntToStr((v >> 16) & 0xFF) + "." + IntToStr((v >> 8) & 0xFF) + "." +
         IntToStr(v & 0xFF);
}

int TFormSize::GetVersionNr() const { return (1 << 24) | (1 << 16) | (0 << 8) | 1; }

void TFormSize::Loaded() {
  TComponent::Loaded();
  if (!(ComponentState() & csDesigning) && SavePosition) LoadPlacement();
}

AnsiString TFormSize::CreateKey() const {
  AnsiString key = SaveKey;
  const AnsiString user = UserName();
  if (SaveUser) key += "-" + user;
  const AnsiString machine = ComputerName();
  if (SaveMachine) key += "-" + machine;
  return key;
}

// The form's section as the file holds it, read once so that every value
// comes from the same file; a file that cannot be read gives nothing.
std::optional<StoredPlacement> TFormSize::ReadPlacement(const platform::IniFile& ini) const {
  const std::optional<platform::IniDocument> doc = ini.Contents();
  if (!doc) return std::nullopt;
  const AnsiString section = CreateKey();
  TRect r = form_->BoundsRect();
  if (SavePosition) {
    const std::optional<int> left = StoredCoordinate(*doc, section, "Left", r.Left);
    const std::optional<int> top = StoredCoordinate(*doc, section, "Top", r.Top);
    if (!left || !top) return std::nullopt;
    r.Left = *left;
    r.Top = *top;
  }
  // Without a stored size the form keeps its own at the stored place.
  r.Right = r.Left + form_->Width();
  r.Bottom = r.Top + form_->Height();
  if (SaveSize) {
    const std::optional<int> right = StoredCoordinate(*doc, section, "Right", r.Right);
    const std::optional<int> bottom = StoredCoordinate(*doc, section, "Bottom", r.Bottom);
    if (!right || !bottom || *right <= r.Left || *bottom <= r.Top) return std::nullopt;
    r.Right = *right;
    r.Bottom = *bottom;
  }
  const std::optional<bool> maximised = StoredFlag(*doc, section, "Maximized", form_->WindowState() == wsMaximized);
  if (!maximised) return std::nullopt;
  return StoredPlacement{r, *maximised};
}

void TFormSize::LoadPlacement() {
  if (SaveName.empty() || SaveKey.empty()) return;
  // A damaged or unreadable file leaves the window where it is.
  const std::optional<StoredPlacement> stored = ReadPlacement(platform::IniFile(SaveName));
  if (!stored) return;
  TRect r = stored->bounds;
  const int screenWidth = Screen->Width(), screenHeight = Screen->Height();
  if (r.Right > screenWidth) {
    r.Left -= r.Right - screenWidth;
    r.Right = screenWidth;
  }
  if (r.Bottom > screenHeight) {
    r.Top -= r.Bottom - screenHeight;
    r.Bottom = screenHeight;
  }
  // A maximised window still gets its stored normal rectangle: maximising
  // fills the screen, and restoring it later gives back the size the user
  // had, which the next save stores again.
  r = OnSomeScreen(r);
  form_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  if (stored->maximised) form_->SetWindowState(wsMaximized);
}

void TFormSize::DoSavePlacement() {
  if (SaveName.empty() || SaveKey.empty()) return;
  TIniFile ini(SaveName);
  const AnsiString section = CreateKey();
  TRect normal = form_->BoundsRect();
  const bool maximised = form_->WindowState() == wsMaximized;
  if (QWidget* w = form_->Widget(); w && form_->WindowState() != wsNormal && w->normalGeometry().isValid()) {
    // Qt keeps the normal rectangle without the frame; Left and Top are
    // the frame's.
    const QRect g = w->normalGeometry();
    const QPoint frameOffset = w->geometry().topLeft() - w->pos();
    normal = Bounds(g.x() - frameOffset.x(), g.y() - frameOffset.y(), g.width(), g.height());
  }
  std::vector<TIniValue> values;
  const auto add = [&](const char* ident, int value) { values.push_back({section, ident, true, value, AnsiString()}); };
  if (SavePosition) {
    add("Left", normal.Left);
    add("Top", normal.Top);
  }
  if (SaveSize) {
    add("Right", normal.Right);
    add("Bottom", normal.Bottom);
    add("Maximized", maximised ? 1 : 0);
  }
  // One save for the whole placement: a failing one leaves the file as it
  // was, never half of a new placement in it.
  ini.WriteValues(values);
}

// Both switches on for one load or save, and back as they were also when
// it fails: a failed save must not leave the window saving at its end what
// its switches say it never saves.
void TFormSize::WithEverySwitchOn(void (TFormSize::*work)()) {
  struct Restore {
    TFormSize& placement;
    const bool position, size;
    ~Restore() {
      placement.SavePosition = position;
      placement.SaveSize = size;
    }
  } restore{*this, SavePosition, SaveSize};
  SavePosition = SaveSize = true;
  (this->*work)();
}

void TFormSize::LoadFormSettings() { WithEverySwitchOn(&TFormSize::LoadPlacement); }

void TFormSize::SaveFormSettings() { WithEverySwitchOn(&TFormSize::DoSavePlacement); }

// The window is ending, often inside a destructor: a save that fails is
// reported to the application, never thrown on through the window's end.
void TFormSize::SaveOnce() {
  if (saved_) return;
  saved_ = true;
  Application->Guard(this, [this] { DoSavePlacement(); });
}

TRect TFormSize::WorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, Screen->Width(), Screen->Height()};
  const QRect a = screen->availableGeometry();
  return Bounds(a.x(), a.y(), a.width(), a.height());
}

void TFormSize::SnapToWorkArea(WINDOWPOS& pos) const {
  const TRect w = WorkArea();
  const int width = form_->Width(), height = form_->Height(), d = MagnetDistance;
  if (pos.x < w.Left + d || pos.x < w.Left) pos.x = w.Left;
  if (pos.y < w.Top + d || pos.y < w.Top) pos.y = w.Top;
  if (pos.y + height > w.Bottom - d) pos.y = w.Bottom - height;
  if (pos.x + width > w.Right - d) pos.x = w.Right - width;
}

bool TFormSize::InsideClientArea(LPARAM screenPoint) const {
  const TPoint p = form_->ScreenToClient({LoWord(screenPoint), HiWord(screenPoint)});
  return PtInRect(form_->ClientRect(), p);
}

void TFormSize::HookWndProc(TMessage& m) {
  const bool designing = ComponentState() & csDesigning;
  if (m.Msg == WM_WINDOWPOSCHANGING && Magnet && m.LParam) SnapToWorkArea(*reinterpret_cast<WINDOWPOS*>(m.LParam));
  if (previousWndProc_) previousWndProc_(m);
  switch (m.Msg) {
    case WM_DESTROY:
      if (!designing && SavePosition) SaveOnce();
      break;
    case WM_NCHITTEST:
      if (DragAlways && !designing && InsideClientArea(m.LParam)) m.Result = HTCAPTION;
      break;
    case WM_LBUTTONDOWN:
      // A press on the form's own client area moves the window, as a press
      // on its caption would.
      if (DragAlways && !designing && form_->Widget() && form_->Widget()->windowHandle()) {
        const TPoint screen = form_->ClientToScreen({LoWord(m.LParam), HiWord(m.LParam)});
        if (InsideClientArea(MakeLParam(screen.X, screen.Y))) form_->Widget()->windowHandle()->startSystemMove();
      }
      break;
    default: break;
  }
}
