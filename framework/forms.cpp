#include "framework/forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cmath>

#include "framework/menus.h"
#include "framework/services.h"
#include "framework/standardcontrols.h"
#include "framework/thread.h"
#include "framework/titleface.h"

namespace {

// Room for a window's frame that is not known yet: borders and a title bar.
constexpr int kUnknownFrameWidth = 16;
constexpr int kUnknownFrameHeight = 40;

// Depth-first search of the visible, enabled buttons of a form.
TButton* FindButton(const TWinControl* parent, bool wantDefault) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* button = dynamic_cast<TButton*>(c))
      if (wantDefault ? button->Default() : button->Cancel()) return button;
    if (auto* win = dynamic_cast<TWinControl*>(c))
      if (TButton* found = FindButton(win, wantDefault)) return found;
  }
  return nullptr;
}

// Depth-first search of the visible, enabled labels of a form for one whose
// access key is key and whose control can take the focus.
TWinControl* FindAccelTarget(const TWinControl* parent, unsigned short key) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* label = dynamic_cast<TLabel*>(c))
      if (label->FocusControl() && label->IsAccel(key) && label->FocusControl()->CanFocus())
        return label->FocusControl();
    if (auto* win = dynamic_cast<TWinControl*>(c))
      if (TWinControl* found = FindAccelTarget(win, key)) return found;
  }
  return nullptr;
}

}  // namespace

TScreen* Screen = new TScreen();

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  auto* window = new QWidget(nullptr, Qt::Window);
  client_ = new QWidget(window);
  client_->show();
  AttachWidget(window);
  SetVisibleFlag(false);
  ColorChanged();  // the default colour, clBtnFace, is not a change
  SetBounds(0, 0, 320, 240);
  RouteEventsOf(client_);
  Screen->forms_.push_back(this);
}

TForm::~TForm() {
  std::erase(Screen->forms_, this);
  if (OnDestroy) Application->Guard(this, [this] { OnDestroy(this); });
  if (modalLoop_) modalLoop_->exit();
  Application->FormDestroyed(this);
}

void TForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  BeginLoading();
  FinishLoading();
  if (OnCreate) OnCreate(this);
}

QWidget* TForm::ClientWidget() const { return client_; }

TRect TForm::ClientRect() const {
  const int menuHeight = menu_ && menu_->MenuBar() ? menu_->MenuBar()->sizeHint().height() : 0;
  return {0, 0, Width(), std::max(Height() - menuHeight, 0)};
}

void TForm::SetParent(TWinControl* parent) {
  if (parent) throw EInvalidOperation("A form is a top-level window");
}

void TForm::SetBounds(int left, int top, int width, int height) {
  if (TRect{left, top, left + width, top + height} == BoundsRect()) return;
  WINDOWPOS pos;
  pos.x = left;
  pos.y = top;
  pos.cx = width;
  pos.cy = height;
  Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  TWinControl::SetBounds(pos.x, pos.y, pos.cx, pos.cy);
}

void TForm::WindowMoved() {
  const QPoint at = Widget()->pos();
  // The move that puts the window where it asked to go is no news.
  if (correctingMove_) {
    correctingMove_ = false;
    return;
  }
  if (at.x() == Left() && at.y() == Top()) return;
  WINDOWPOS pos;
  pos.x = at.x();
  pos.y = at.y();
  pos.cx = Width();
  pos.cy = Height();
  Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (pos.x == at.x() && pos.y == at.y()) return;
  correctingMove_ = true;
  Widget()->move(pos.x, pos.y);
}

void TForm::LayoutMenu() {
  QMenuBar* bar = menu_ ? menu_->MenuBar() : nullptr;
  const int menuHeight = bar ? bar->sizeHint().height() : 0;
  if (bar) {
    bar->setParent(Widget());
    bar->setGeometry(0, 0, Width(), menuHeight);
    bar->show();
  }
  client_->setGeometry(0, menuHeight, Width(), std::max(Height() - menuHeight, 0));
}

void TForm::Resize() {
  LayoutMenu();
  TWinControl::Resize();
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu_ && menu_ != menu && menu_->MenuBar()) menu_->MenuBar()->hide();
  menu_ = menu;
  if (menu) menu->FreeNotification(this);
  LayoutMenu();
  Realign();
}

void TForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == menu_) {
    menu_ = nullptr;
    LayoutMenu();
  }
  if (operation == opRemove && component == popupParent_) popupParent_ = nullptr;
}

void TForm::SetPopupParent(TForm* parent) {
  if (parent == this) parent = nullptr;
  if (popupParent_ == parent) return;
  if (popupParent_) popupParent_->RemoveFreeNotification(this);
  popupParent_ = parent;
  if (parent) parent->FreeNotification(this);
  if (!Visible()) ApplyWindowFlags();
}

void TForm::ApplyPopupParent() {
  QWindow* parent = popupParent_ && popupParent_->Visible() ? popupParent_->Widget()->windowHandle() : nullptr;
  if (parent == nullptr && Widget()->windowHandle() == nullptr) return;
  // Told before the window is first mapped.
  Widget()->winId();
  Widget()->windowHandle()->setTransientParent(parent);
}

void TForm::SetIcon(const TIcon& icon) {
  Widget()->setWindowIcon(QIcon(QPixmap::fromImage(icon.Image())));
}

void TForm::ColorChanged() {
  QPalette palette = Widget()->palette();
  palette.setColor(QPalette::Window, ToQColor(Color()));
  Widget()->setPalette(palette);
  Widget()->setAutoFillBackground(true);
}

void TForm::SetText(const AnsiString& text) {
  if (DeferToWindowThread([this, text] { SetText(text); })) return;
  TWinControl::SetText(text);
  Widget()->setWindowTitle(QString::fromStdString(text));
  // A longer caption of a window on the screen widens it as its first one did.
  if (Visible() && FitTitle()) KeepOnScreen();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  if (!Visible()) ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  if (!Visible()) ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Window;
  switch (borderStyle_) {
    case bsNone: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow: case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  // A window with a popup parent is a dialog of it to the window system:
  // only such a window is kept above its parent and off the task bar.
  if (popupParent_ != nullptr && flags == Qt::Window) flags = Qt::Dialog;
  if (borderStyle_ != bsNone) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    const bool framed = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
    if (framed && (borderIcons_ & biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (framed && (borderIcons_ & biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
  }
  Widget()->setWindowFlags(flags);
  ApplySizeLimits();
}

void TForm::ApplySizeLimits() {
  const bool fixed = borderStyle_ == bsSingle || borderStyle_ == bsDialog || borderStyle_ == bsToolWindow;
  if (fixed) {
    Widget()->setFixedSize(Width(), Height());
  } else {
    Widget()->setMinimumSize(0, 0);
    Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

int TForm::TitleWidth() const {
  if (borderStyle_ == bsNone) return 0;
  // Window managers draw the caption in a face of their own, most of them
  // the platform's title face, many in bold: the wider of the two is taken.
  QFont face = WindowTitleFace();
  face.setBold(true);
  const QFontMetrics metrics(face);
  return TitleWidthFor(metrics.horizontalAdvance(QString::fromStdString(Caption())), metrics.height());
}

int TForm::TitleWidthFor(int caption, int lineHeight) const {
  // The bar's icon and buttons are about as wide as the bar is high: half a
  // line more than the face, or the bar the window manager drew, once known
  // (the frame's height less its bottom border, as wide as a side border).
  const QSize frame = FrameExtent();
  const int bar = std::max(lineHeight * 3 / 2, frame.height() - frame.width() / 2);
  const Qt::WindowFlags flags = Widget()->windowFlags();
  int icons = 2;  // the window's icon and its close button
  if (flags & Qt::WindowMinimizeButtonHint) ++icons;
  if (flags & Qt::WindowMaximizeButtonHint) ++icons;
  // A margin of a line's height at each end of the caption.
  return caption + icons * bar + 2 * lineHeight;
}

bool TForm::TitleSurelyFits() const {
  if (borderStyle_ == bsNone) return true;
  // Measuring the caption loads the title face, in bold, which costs more
  // than the rest of showing a window, while most captions are short beside
  // their window. No letter of the alphabetic scripts below U+0800, bold or
  // not, is two ems wide, nor is a line of text two ems high: a window as
  // wide as the title would be with those needs no measuring. A caption
  // with any other character is measured.
  const QString caption = QString::fromStdString(Caption());
  if (std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.unicode() >= 0x0800; })) return false;
  const QFont face = WindowTitleFace();
  const double em = face.pixelSize() > 0 ? face.pixelSize() : face.pointSizeF() * Widget()->logicalDpiY() / 72.0;
  if (!(em > 0)) return false;
  const int twoEms = static_cast<int>(std::ceil(2 * em));
  return TitleWidthFor(twoEms * static_cast<int>(caption.size()), twoEms) <= Width();
}

int TForm::WidestFitting() const {
  const std::optional<QRect> area = WorkArea();
  if (!area) return QWIDGETSIZE_MAX;
  QSize frame = FrameExtent();
  if (frame.isNull()) frame = QSize(kUnknownFrameWidth, kUnknownFrameHeight);
  return std::max(area->width() - frame.width(), 1);
}

bool TForm::FitTitle() {
  if (windowState_ != wsNormal) return false;
  if (TitleSurelyFits()) return false;
  const int width = std::min(TitleWidth(), WidestFitting());
  if (width <= Width()) return false;
  SetBounds(Left(), Top(), width, Height());
  ApplySizeLimits();
  LayoutMenu();
  return true;
}

void TForm::PlaceOnFirstShow() {
  if (placed_) return;
  placed_ = true;
  QRect area(0, 0, 1024, 768);
  if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  TForm* reference = nullptr;
  if (position_ == poMainFormCenter) reference = Application->MainForm();
  if (position_ == poOwnerFormCenter) reference = dynamic_cast<TForm*>(Owner());
  if (reference == this || (reference && !reference->Visible())) reference = nullptr;
  if (reference) area = QRect(reference->Left(), reference->Top(), reference->Width(), reference->Height());
  switch (position_) {
    case poScreenCenter: case poDesktopCenter: case poMainFormCenter: case poOwnerFormCenter:
      SetBounds(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2, Width(), Height());
      break;
    default: break;
  }
}

std::optional<QRect> TForm::WorkArea() const {
  QScreen* screen = QGuiApplication::screenAt(QPoint(Left(), Top()));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  return screen->availableGeometry();
}

QSize TForm::FrameExtent() const {
  const QRect frame = Widget()->frameGeometry(), inner = Widget()->geometry();
  return {std::max(frame.width() - inner.width(), 0), std::max(frame.height() - inner.height(), 0)};
}

void TForm::FitToWorkArea() {
  const std::optional<QRect> area = WorkArea();
  if (windowState_ != wsNormal || !area) return;
  // Until the window manager has framed the window, room is kept for a
  // frame: a window as large as the work area would be taken for a
  // full-screen one and shown without its title bar.
  QSize frame = FrameExtent();
  if (frame.isNull()) frame = QSize(kUnknownFrameWidth, kUnknownFrameHeight);
  const int fittingWidth = std::min(Width(), WidestFitting());
  const int fittingHeight = std::min(Height(), area->height() - frame.height());
  if (fittingWidth == Width() && fittingHeight == Height()) return;
  SetBounds(Left(), Top(), std::max(fittingWidth, 1), std::max(fittingHeight, 1));
  ApplySizeLimits();
  LayoutMenu();
}

void TForm::KeepOnScreen() {
  FitToWorkArea();
  const std::optional<QRect> found = WorkArea();
  if (windowState_ != wsNormal || !found) return;
  const QRect area = *found;
  // The frame around the window, once a window manager has told it (after
  // the first show); until then the window's own size stands for it.
  const int frameWidth = FrameExtent().width(), frameHeight = FrameExtent().height();
  const long long width = Width() + frameWidth;
  const long long height = Height() + frameHeight;
  long long left = Left(), top = Top();
  if (left + width > area.x() + area.width()) left = area.x() + area.width() - width;
  if (top + height > area.y() + area.height()) top = area.y() + area.height() - height;
  left = std::max<long long>(left, area.x());
  top = std::max<long long>(top, area.y());
  if (left != Left() || top != Top()) SetBounds(static_cast<int>(left), static_cast<int>(top), Width(), Height());
}

void TForm::SetVisible(bool visible) {
  if (visible) {
    if (!created_) AfterConstruction();
    if (Visible()) return;
    SetVisibleFlag(true);
    FitTitle();
    PlaceOnFirstShow();
    KeepOnScreen();
    // Once per real show; the extra show events Qt sends on restore are
    // not shows of the form.
    DoShow();
    // Its OnShow may have given the window another caption.
    if (FitTitle()) KeepOnScreen();
    ApplyWindowFlags();
    ApplyPopupParent();
    LayoutMenu();
    ApplyGeometry();
    if (windowState_ == wsMinimized) Widget()->showMinimized();
    else if (windowState_ == wsMaximized) Widget()->showMaximized();
    else Widget()->show();
    // While the window is being made, Qt reports positions that do not yet
    // count the frame; the one it has now does.
    TakeWidgetPosition();
    Widget()->raise();
    Widget()->activateWindow();
  } else {
    if (!Visible()) return;
    SetVisibleFlag(false);
    Widget()->hide();
    DoHide();
  }
  Perform(CM_VISIBLECHANGED, visible);
}

void TForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  if (!Visible()) return;
  if (state == wsMinimized) Widget()->showMinimized();
  else if (state == wsMaximized) Widget()->showMaximized();
  else Widget()->showNormal();
}

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

TWinControl* TForm::ActiveControl() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != Widget()) return nullptr;
  std::function<TWinControl*(const TWinControl*)> find = [&](const TWinControl* parent) -> TWinControl* {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* win = dynamic_cast<TWinControl*>(parent->Controls(i));
      if (!win) continue;
      if (win->Widget() == focus || win->Widget()->isAncestorOf(focus)) {
        TWinControl* inner = find(win);
        return inner ? inner : win;
      }
    }
    return nullptr;
  };
  return find(this);
}

void TForm::SetActiveControl(TWinControl* control) {
  if (control && control->CanFocus()) control->SetFocus();
}

int TForm::ShowModal() {
  if (Visible() || modalLoop_) throw EInvalidOperation("Cannot make a visible window modal");
  modalResult_ = mrNone;
  modalCloseAction_ = caHide;
  QEventLoop loop;
  modalLoop_ = &loop;
  Application->PushModalLoop(&loop);
  Widget()->setWindowModality(Qt::ApplicationModal);
  auto finish = [&] {
    Application->PopModalLoop(&loop);
    modalLoop_ = nullptr;
    Hide();
    Widget()->setWindowModality(Qt::NonModal);
  };
  try {
    Show();
    while (true) {
      if (modalResult_ == mrNone && !Application->Terminated()) loop.exec();
      if (Application->Terminated()) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        break;
      }
      if (modalResult_ != mrNone) {
        CloseModal();
        if (modalResult_ != mrNone) break;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  const TModalResult result = modalResult_;
  if (modalCloseAction_ == caFree) Release();
  return result;
}

void TForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) modalResult_ = mrNone;
  modalCloseAction_ = action;
}

void TForm::SetModalResult(TModalResult result) {
  if (!IsWindowThread()) {
    // Off the window thread: handed over as a queued call; dropped when the
    // form is gone by then.
    QPointer<QWidget> alive(Widget());
    QueueOnWindowThread([this, alive, result] {
      if (alive) SetModalResult(result);
    });
    return;
  }
  modalResult_ = result;
  if (modalLoop_ && result != mrNone) modalLoop_->exit();
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application->MainForm() == this) {
    Hide();
    Application->Terminate();
    return;
  }
  switch (action) {
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Hide(); Release(); break;
    default: Hide(); break;
  }
}

void TForm::Release() {
  QPointer<QWidget> alive(Widget());
  QTimer::singleShot(0, qApp, [this, alive] {
    if (!alive) return;
    BeforeDestruction();
    delete this;
  });
}

bool TForm::DialogKey(unsigned short key, TWinControl* from) {
  TButton* button = nullptr;
  if (key == VK_RETURN) {
    button = dynamic_cast<TButton*>(from);
    if (!button) button = FindButton(this, true);
  } else if (key == VK_ESCAPE) {
    button = FindButton(this, false);
  }
  if (!button) return false;
  button->Click();
  return true;
}

bool TForm::AccelKey(unsigned short key) {
  if (TWinControl* target = FindAccelTarget(this, key)) {
    target->SetFocus();
    return true;
  }
  // Any other control with an access key (a speed button's caption) may
  // take it.
  return Broadcast(CM_DIALOGCHAR, key) != 0;
}

void TForm::PreviewKey(bool down, unsigned short& key, TShiftState shift) {
  if (down) KeyDown(key, shift);
  else KeyUp(key, shift);
}

void TForm::PreviewChar(char& key) { KeyPress(key); }

bool TForm::HandleQtEvent(QObject* source, QEvent* event) {
  if (source == Widget()) {
    switch (event->type()) {
      case QEvent::Close:
        event->ignore();
        Close();
        return true;
      case QEvent::WindowStateChange: {
        const Qt::WindowStates s = Widget()->windowState();
        windowState_ = (s & Qt::WindowMinimized) ? wsMinimized : (s & Qt::WindowMaximized) ? wsMaximized : wsNormal;
        return false;
      }
      case QEvent::ThemeChange:
        // The desktop's theme changed: every control hears of it, as each
        // window does on a system that sends WM_THEMECHANGED.
        for (unsigned msg : {WM_THEMECHANGED, CM_SYSCOLORCHANGE}) {
          Perform(msg);
          Broadcast(msg);
        }
        return false;
      case QEvent::WindowActivate:
        if (OnActivate) OnActivate(this);
        return false;
      case QEvent::WindowDeactivate:
        if (OnDeactivate) OnDeactivate(this);
        return false;
      case QEvent::Resize:
        LayoutMenu();
        break;
      case QEvent::Move: {
        WindowMoved();
        const bool handled = TWinControl::HandleQtEvent(source, event);
        // The window manager has framed the window: its frame fits too.
        if (!framedFit_ && Visible() && !FrameExtent().isNull()) {
          framedFit_ = true;
          FitToWorkArea();
          // The title bar the window manager drew may be higher, and its buttons wider, than supposed.
          if (FitTitle()) KeepOnScreen();
        }
        return handled;
      }
      default: break;
    }
  }
  return TWinControl::HandleQtEvent(source, event);
}

// ---- TScreen ----

void TScreen::SetCursor(TCursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  Services().SetScreenCursor(cursor);
}

int TScreen::Width() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

// ---- TBusyCursor ----

TBusyCursor::TBusyCursor() : previous_(Screen->Cursor()) {
  Screen->SetCursor(crHourGlass);
  Application->UpdateScreen();
}

TBusyCursor::~TBusyCursor() { Screen->SetCursor(previous_); }
