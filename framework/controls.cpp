/*
 * Controls wrap Qt widgets and turn the widgets' Qt events into Windows-style messages. An
 * EventBridge filter on each widget calls HandleQtEvent, which builds a TMessage and passes it to
 * Deliver: the running drag sees it first, then WindowProc, which calls WndProc by default. A
 * message that reaches DefaultHandler is marked Defaulted, and only then does the filter let Qt
 * handle the event too. TControl keeps bounds, visibility, font, colour, cursor and bidirectional
 * mode, mirrors each change onto its widget and announces it with a CM_ message through Perform.
 * TWinControl holds child controls, lays out the aligned ones and routes keys through the parent
 * form. TCustomControl paints into a backing image that BackedWidget copies to the screen.
 */
#include "framework/controls.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "framework/application.h"
#include "framework/codec.h"
#include "framework/forms.h"
#include "framework/hints.h"
#include "framework/menus.h"
#include "framework/messaging.h"
#include "framework/resources.h"
#include "framework/thread.h"

namespace {

// FindControl looks the bridge up by this object name.
constexpr const char* kControlBridgeName = "TControlEventBridge";

// Feeds the Qt events of a control's widgets into the control.
class EventBridge : public QObject {
 public:
  // The bridge is a child of the widget, so Qt deletes it with the widget.
  EventBridge(TControl* control, QObject* parent) : QObject(parent), control_(control) {
    setObjectName(kControlBridgeName);
  }
  bool eventFilter(QObject* source, QEvent* event) override {
    bool filtered = false;
    Application->Guard(control_, [&] { filtered = control_->HandleQtEvent(source, event); });
    // Returning true stops Qt from delivering the event to the widget.
    return filtered;
  }
  TControl* Control() const { return control_; }

 private:
  TControl* control_;
};

// The widget of an owner-drawn control: shows the backing image.
class BackedWidget : public QWidget {
 public:
  explicit BackedWidget(TCustomControl* control) : control_(control) {
    // The backing image covers the whole area, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Pending drawing goes into the image before the image is copied to the screen.
    Application->Guard(control_, [&] { control_->PaintIfNeeded(); });
    QPainter painter(this);
    painter.drawImage(0, 0, control_->BackingImage());
  }

 private:
  TCustomControl* control_;
};

// Maps Qt key codes to Windows virtual-key codes. Letters and digits become their character codes,
// so Qt::Key_C gives 'C'. F1 to F24 are offsets from VK_F1. Any other key gives 0, and
// HandleQtEvent sends no key message for 0.
unsigned short VirtualKey(const QKeyEvent& e) {
  const int key = e.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned short>('A' + key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<unsigned short>('0' + key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<unsigned short>(VK_F1 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    default: return 0;
  }
}

// The WPARAM of mouse messages: the buttons held, plus Shift and Ctrl. Alt has no flag here.
WPARAM MouseKeys(const QSinglePointEvent& e) {
  WPARAM k = 0;
  if (e.buttons() & Qt::LeftButton) k |= MK_LBUTTON;
  if (e.buttons() & Qt::RightButton) k |= MK_RBUTTON;
  if (e.buttons() & Qt::MiddleButton) k |= MK_MBUTTON;
  if (e.modifiers() & Qt::ShiftModifier) k |= MK_SHIFT;
  if (e.modifiers() & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// The inverse of MouseKeys, so ssAlt never appears in the result.
TShiftState ShiftFromKeys(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  return s;
}

// Only keyboard modifiers: any mouse-button bits are masked off.
TShiftState CurrentShift() { return KeyboardShiftState() & (ssShift | ssCtrl | ssAlt); }

unsigned MouseMessage(QEvent::Type type, Qt::MouseButton button) {
  // Relies on the Windows order of down, up and double-click messages, so WM_LBUTTONDOWN plus 1 is
  // WM_LBUTTONUP and plus 2 is WM_LBUTTONDBLCLK. Any other event type gets the double-click
  // message.
  const unsigned base = button == Qt::RightButton ? WM_RBUTTONDOWN : button == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  switch (type) {
    case QEvent::MouseButtonPress: return base;
    case QEvent::MouseButtonRelease: return base + 1;
    default: return base + 2;
  }
}

// One key event as text in the Windows code page, or 0 when it has none
// that the code page can hold.
char AnsiCharOf(const QString& text) {
  if (text.isEmpty()) return 0;
  const std::string bytes = Utf8ToWin1252(text.toStdString(), '\0');
  // Text that converts to anything other than exactly one byte gives 0.
  return bytes.size() == 1 ? bytes[0] : 0;
}

// Set while a replacement key event is sent, so it is not translated again.
thread_local int replayDepth = 0;

}  // namespace

bool TControl::DeferToWindowThread(const std::function<void()>& fn) {
  // Returns true when the call was queued, and callers then return at once. The queued call runs
  // only if the widget still exists, so a control with no widget drops it.
  if (IsWindowThread()) return false;
  // Qt widgets belong to the window thread: the change is handed over and
  // dropped when the control is gone by then.
  QPointer<QWidget> alive(widget_.data());
  QueueOnWindowThread([alive, fn] {
    if (alive) fn();
  });
  return true;
}

int QtCursorShape(TCursor cursor) {
  // Several cursors share one Qt shape. crDefault and any unlisted cursor give the arrow.
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragMoveCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

TControl* FindControl(QWidget* widget) {
  if (!widget) return nullptr;
  // Found by name: without a meta-object of its own every child would match.
  auto* bridge = static_cast<EventBridge*>(widget->findChild<QObject*>(kControlBridgeName, Qt::FindDirectChildrenOnly));
  return bridge ? bridge->Control() : nullptr;
}

TWinControl* WindowFromPoint(TPoint screen) {
  // Walks up from the topmost widget at the point. Controls that are not windowed are passed over
  // in favour of their parents.
  for (QWidget* w = QApplication::widgetAt(QPoint(screen.X, screen.Y)); w; w = w->parentWidget())
    if (auto* control = dynamic_cast<TWinControl*>(FindControl(w))) return control;
  return nullptr;
}

// ---- TControl ----

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // WindowProc can be replaced. By default it calls the virtual WndProc.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  // The control leaves any drag first, so the drag keeps no pointer to it.
  LeaveDrag();
  // Messages that arrive during teardown go nowhere instead of into the WndProc of a
  // half-destroyed object.
  WindowProc = [](TMessage&) {};
  if (parent_) parent_->RemoveControl(this);
  delete widget_.data();
}

void TControl::AttachWidget(QWidget* widget) {
  widget_ = widget;
  // The widget stays hidden until the control is placed on a parent; SetVisible keeps the same
  // rule.
  widget->hide();
  RouteEventsOf(widget);
  UpdateWidgetFont();
}

void TControl::RouteEventsOf(QWidget* inner) {
  inner->installEventFilter(new EventBridge(this, inner));
  // Mouse tracking reports moves even with no button held, so each move becomes WM_MOUSEMOVE.
  inner->setMouseTracking(true);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation("A control cannot be its own parent");
  // The mode is taken before the change, so the children that follow it can be told if it changed.
  const TBiDiMode before = BiDiMode();
  if (parent_) parent_->RemoveControl(this);
  if (parent) {
    parent->InsertControl(this);
  } else if (widget_) {
    // The widget is hidden before losing its parent, since a widget without a parent would show as
    // a window of its own.
    widget_->hide();
    widget_->setParent(nullptr);
  }
  NotifyBiDiMode(before);
}

// ---- Bidirectional mode ----

TBiDiMode TControl::BiDiMode() const {
  // The mode follows the chain of parents as it is at the time of the call, not a stored copy.
  if (parentBiDiMode_ && parent_) return parent_->BiDiMode();
  return biDiMode_;
}

void TControl::SetBiDiMode(TBiDiMode mode) {
  const TBiDiMode before = BiDiMode();
  biDiMode_ = mode;
  parentBiDiMode_ = false;
  NotifyBiDiMode(before);
}

void TControl::SetParentBiDiMode(bool on) {
  const TBiDiMode before = BiDiMode();
  // Leaving the parent keeps the mode it gave.
  if (!on) biDiMode_ = before;
  parentBiDiMode_ = on;
  NotifyBiDiMode(before);
}

void TControl::NotifyBiDiMode(TBiDiMode before) {
  // Only the children that follow this control are told, and each compares against the same
  // earlier mode.
  if (BiDiMode() == before) return;
  BiDiModeChanged();
  const auto* container = dynamic_cast<const TWinControl*>(this);
  if (!container) return;
  for (TControl* child : container->controls_)
    if (child->parentBiDiMode_) child->NotifyBiDiMode(before);
}

void TControl::ApplyGeometry() {
  if (!widget_) return;
  if (widget_->isWindow()) {
    // A window's Left and Top are those of its outer frame, as Qt reads
    // them back (x(), y()); setGeometry would place the area inside the
    // frame there, and each round trip would lose the frame's offset.
    widget_->resize(bounds_.Width(), bounds_.Height());
    widget_->move(bounds_.Left, bounds_.Top);
    return;
  }
  widget_->setGeometry(bounds_.Left, bounds_.Top, bounds_.Width(), bounds_.Height());
}

void TControl::TakeWidgetPosition() {
  // Only the position is taken from the widget; the size stays as the control holds it.
  if (widget_) bounds_ = Bounds(widget_->x(), widget_->y(), Width(), Height());
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes clamp to zero, so SetBounds(10, 10, -5, 20) gives Left 10, Top 10, Right 10,
  // Bottom 30.
  const TRect next{left, top, left + std::max(width, 0), top + std::max(height, 0)};
  // Unchanged bounds send no WM_SIZE and cause no realignment.
  if (next == bounds_) return;
  const bool resized = next.Width() != bounds_.Width() || next.Height() != bounds_.Height();
  bounds_ = next;
  ApplyGeometry();
  // Qt delivers resize events of hidden widgets only when they are shown;
  // the control reacts now.
  if (resized) Perform(WM_SIZE, 0, MakeLParam(Width(), Height()));
  // Only an aligned control makes its parent lay out again. Realign clears align_ while it places
  // a child, so that call does not come back here.
  if (parent_ && align_ != alNone) parent_->Realign();
}

TPoint TControl::ClientToScreen(TPoint p) const {
  // Without a widget, the coordinates pass through unchanged.
  const QPoint g = widget_ ? widget_->mapToGlobal(QPoint(p.X, p.Y)) : QPoint(p.X, p.Y);
  return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  const QPoint l = widget_ ? widget_->mapFromGlobal(QPoint(p.X, p.Y)) : QPoint(p.X, p.Y);
  return {l.x(), l.y()};
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // A control without a parent shows only when it made itself a window of
  // its own (a pop-up): one not yet placed on a parent stays hidden.
  if (widget_ && (parent_ || widget_->windowType() != Qt::Widget)) widget_->setVisible(visible);
  // The new state rides in WParam. The message goes out even when the widget was left untouched.
  Perform(CM_VISIBLECHANGED, visible);
  if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
  // Uses the controls' own flags, not Qt's: the control shows only when it and each of its parents
  // are visible.
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (widget_) widget_->setEnabled(enabled);
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const AnsiString& text) {
  if (text_ == text) return;
  text_ = text;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  ColorChanged();
  Perform(CM_COLORCHANGED);
}

void TControl::ColorChanged() {}

void TControl::UpdateWidgetFont() {
  if (!widget_) return;
  widget_->setFont(ScreenFont(font_.ToQFont()));
  // The font's colour is the text of an enabled control only: a disabled
  // one keeps the style's disabled text, so that it shows as disabled.
  QPalette palette = widget_->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      palette.setColor(group, role, ToQColor(font_.Color()));
    }
  }
  widget_->setPalette(palette);
}

void TControl::FontChanged() {
  UpdateWidgetFont();
  Perform(CM_FONTCHANGED);
  const auto* container = dynamic_cast<const TWinControl*>(this);
  if (!container) return;
  // A child may leave while it takes the font: the list is copied.
  const std::vector<TControl*> children = container->controls_;
  for (TControl* child : children) child->Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetCursor(TCursor cursor) {
  // cursor_ keeps the chosen shape. HandleQtEvent shows it again when WM_SETCURSOR goes unhandled.
  cursor_ = cursor;
  ShowCursorShape(cursor);
  Perform(CM_CURSORCHANGED);
}

// Only a change touches the widget: a wrapped Qt widget keeps the shape it
// chose itself (a line edit's I-beam) while the control's stays crDefault.
void TControl::ShowCursorShape(TCursor cursor) {
  // shownCursor_ is what the widget shows now. It can differ from cursor_ while a drag shows its
  // own shapes.
  if (cursor == shownCursor_) return;
  shownCursor_ = cursor;
  if (!widget_) return;
  if (cursor == crDefault) widget_->unsetCursor();
  else widget_->setCursor(ToQCursor(cursor));
}

void TControl::SetHint(const AnsiString& hint) { hint_ = hint; }

// Hints show through the hint pipeline (framework/hints.h), not as Qt's
// tool tips.
void TControl::SetShowHint(bool on) { showHint_ = on; }

void TControl::SetPopupMenu(TPopupMenu* menu) {
  popupMenu_ = menu;
  // The registration makes Notification clear popupMenu_ when the menu is destroyed.
  if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

void TControl::SetAlign(TAlign align) {
  if (align_ == align) return;
  align_ = align;
  if (parent_) parent_->Realign();
}

void TControl::Invalidate() {
  if (DeferToWindowThread([this] { Invalidate(); })) return;
  // update schedules a paint for later. Repaint below paints at once.
  if (widget_) widget_->update();
}

void TControl::Repaint() {
  if (DeferToWindowThread([this] { Repaint(); })) return;
  if (widget_) widget_->repaint();
}

void TControl::Update() {
  if (widget_) widget_->update();
}

void TControl::BringToFront() {
  if (widget_) widget_->raise();
}

void TControl::SendToBack() {
  if (widget_) widget_->lower();
}

LRESULT TControl::Perform(unsigned msg, WPARAM wParam, LPARAM lParam) {
  // Result starts at 0 and Defaulted at false, and the message goes through Deliver as a Qt event
  // would.
  TMessage m{msg, wParam, lParam, 0, false};
  Deliver(m);
  return m.Result;
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::DefaultHandler(TMessage& message) { message.Defaulted = true; }

void TControl::WndProc(TMessage& m) {
  // The coordinates and the shift state are read for every message, but only the mouse cases use
  // them.
  const int x = LoWord(m.LParam), y = HiWord(m.LParam);
  const TShiftState shift = ShiftFromKeys(m.WParam);
  switch (m.Msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: {
      // A control dragged by any press takes the press for the drag.
      if (m.Msg == WM_LBUTTONDOWN && dragMode_ == dmAutomatic) {
        // Threshold -1 selects the drag's default. Returning here skips DefaultHandler, so Qt does
        // not see the press.
        BeginDragAt(ClientToScreen({x, y}), true, -1);
        return;
      }
      const TMouseButton button = m.Msg == WM_LBUTTONDOWN ? mbLeft : m.Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle;
      // The press is remembered, so a later release can decide whether this was a click.
      if (button == mbLeft) mousePressedInside_ = true;
      MouseDown(button, shift, x, y);
      break;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      const TMouseButton button = m.Msg == WM_LBUTTONUP ? mbLeft : m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle;
      MouseUp(button, shift, x, y);
      if (button == mbLeft) {
        // A click needs both the press and the release inside the control. In a 100-wide control,
        // pressing at (5,5) and releasing at (200,5) gives no Click.
        const bool click = mousePressedInside_ && ClientRect().Contains({x, y});
        mousePressedInside_ = false;
        if (click && ClicksOnMouseUp()) Click();
      }
      break;
    }
    case WM_LBUTTONDBLCLK:
      // DblClick comes before the second press, which carries ssDouble.
      DblClick();
      MouseDown(mbLeft, shift | ssDouble, x, y);
      break;
    case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
      MouseDown(m.Msg == WM_RBUTTONDBLCLK ? mbRight : mbMiddle, shift | ssDouble, x, y);
      break;
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    case WM_SIZE: Resize(); break;
    case CM_MOUSEENTER: Application->SetHint(GetLongHint(hint_)); break;
    case CM_MOUSELEAVE: Application->SetHint(""); break;
    default: break;
  }
  // Every message that gets here is marked Defaulted, even one handled above, so Qt still handles
  // the event. Overrides that take a message return before this.
  DefaultHandler(m);
}

bool TControl::HandleQtEvent(QObject* source, QEvent* event) {
  auto* sourceWidget = qobject_cast<QWidget*>(source);
  // Returns true to keep the event from the widget.
  if (!widget_ || !sourceWidget) return false;
  NoteInputEvent(event);
  auto local = [&](QPointF p) {
    // Events from inner widgets are mapped into the control's own widget coordinates.
    return sourceWidget == widget_ ? p.toPoint() : sourceWidget->mapTo(widget_, p.toPoint());
  };
  auto send = [&](unsigned msg, WPARAM w, LPARAM l) {
    TMessage m{msg, w, l, 0, false};
    Deliver(m);
    return m;
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = local(e->position());
      return !send(MouseMessage(e->type(), e->button()), MouseKeys(*e), MakeLParam(p.x(), p.y())).Defaulted;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = local(e->position());
      // WM_SETCURSOR goes first. When nothing takes it, as the drag does, the control's own cursor
      // is shown again.
      if (send(WM_SETCURSOR, 0, MakeLParam(HTCLIENT, WM_MOUSEMOVE)).Defaulted) ShowCursorShape(cursor_);
      return !send(WM_MOUSEMOVE, MouseKeys(*e), MakeLParam(p.x(), p.y())).Defaulted;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      const QPoint g = e->globalPosition().toPoint();
      // A sideways turn has no vertical delta: no message reports it.
      if (e->angleDelta().y() == 0) return false;
      // The signed delta goes in the high word and the keys in the low word. One notch of 120
      // gives 0x0078, and -120 gives 0xFF88. LParam holds screen coordinates, not client ones.
      const WPARAM w = (static_cast<WPARAM>(static_cast<std::uint16_t>(e->angleDelta().y())) << 16) | MouseKeys(*e);
      return !send(WM_MOUSEWHEEL, w, MakeLParam(g.x(), g.y())).Defaulted;
    }
    // Enter and Leave are never kept from the widget.
    case QEvent::Enter: send(CM_MOUSEENTER, 0, 0); return false;
    case QEvent::Leave:
      CancelHint();
      send(CM_MOUSELEAVE, 0, 0);
      return false;
    case QEvent::ContextMenu:
      // The event is consumed only when a menu is set, at the screen point of the request.
      if (popupMenu_) {
        const QPoint g = static_cast<QContextMenuEvent*>(event)->globalPos();
        popupMenu_->Popup(g.x(), g.y());
        return true;
      }
      return false;
    case QEvent::Resize:
      // Only changes made outside SetBounds (a user resizing a window, a
      // page of a tab widget) are news here.
      if (sourceWidget == widget_ && (widget_->width() != Width() || widget_->height() != Height())) {
        // Left and Top stay; only the size is taken from the widget.
        bounds_.Right = bounds_.Left + widget_->width();
        bounds_.Bottom = bounds_.Top + widget_->height();
        send(WM_SIZE, 0, MakeLParam(Width(), Height()));
      }
      return false;
    case QEvent::Move:
      if (sourceWidget == widget_) TakeWidgetPosition();
      return false;
    case QEvent::ToolTip: {
      if (!showHint_) return false;
      const QPoint p = local(static_cast<QHelpEvent*>(event)->pos());
      // Returning true keeps Qt's own tool tip from showing.
      ActivateHintOf(this, {p.x(), p.y()});
      return true;
    }
    case QEvent::WindowDeactivate:
      // Only the control's own window widget counts, not inner widgets.
      if (sourceWidget == widget_) CancelCaptureOf(this);
      return false;
    default: break;
  }
  auto* win = dynamic_cast<TWinControl*>(this);
  // Keys and focus reach windowed controls only.
  if (!win) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // A replayed event goes to the widget as if there were no filter.
      if (replayDepth > 0) return false;
      auto* e = static_cast<QKeyEvent*>(event);
      const unsigned short vk = VirtualKey(*e);
      const LPARAM keyData = KeyDataOf(*e);
      // A release is reported only for keys that have a virtual-key code.
      if (event->type() == QEvent::KeyRelease) return vk && !send(WM_KEYUP, vk, keyData).Defaulted;
      // A handled key press swallows the whole event, text included, so no WM_CHAR follows.
      if (vk && !send(WM_KEYDOWN, vk, keyData).Defaulted) return true;
      if (WideCharMessages()) return SendWideChars(source, *e, keyData);
      const char ch = AnsiCharOf(e->text());
      if (!ch) return false;
      const TMessage c = send(WM_CHAR, static_cast<unsigned char>(ch), keyData);
      if (!c.Defaulted) return true;
      // A character passed on unchanged lets Qt handle the original event.
      if (static_cast<char>(c.WParam) == ch) return false;
      // A handler changed the character: the widget gets the new one.
      const QString replaced = QString::fromStdString(Win1252ToUtf8(std::string(1, static_cast<char>(c.WParam))));
      // Key code 0: only the text matters to the widget. A handler that set the character to 0
      // never gets here, because WndProc returns undefaulted, which swallows the event.
      QKeyEvent replacement(QEvent::KeyPress, 0, e->modifiers(), replaced);
      ++replayDepth;
      QCoreApplication::sendEvent(source, &replacement);
      --replayDepth;
      return true;
    }
    case QEvent::FocusIn: {
      const bool filtered = !send(WM_SETFOCUS, 0, 0).Defaulted;
      send(CM_ENTER, 0, 0);
      return filtered;
    }
    case QEvent::FocusOut: {
      const bool filtered = !send(WM_KILLFOCUS, 0, 0).Defaulted;
      send(CM_EXIT, 0, 0);
      return filtered;
    }
    default: return false;
  }
}

// Each UTF-16 unit is sent on its own through WindowProc, so a surrogate pair makes two messages.
// Units that come back defaulted, perhaps changed, are kept. For "ab" with 'a' swallowed, "b" is
// replayed. With no change at all, Qt handles the original event. With every unit swallowed,
// nothing is replayed.
bool TControl::SendWideChars(QObject* source, const QKeyEvent& event, LPARAM keyData) {
  const QString text = event.text();
  QString passed;
  bool changed = false;
  for (const QChar unit : text) {
    TMessage m{WM_CHAR, unit.unicode(), keyData, 0, false};
    WindowProc(m);
    const QChar out(static_cast<char16_t>(m.WParam & 0xFFFF));
    if (m.Defaulted) passed += out;
    changed = changed || !m.Defaulted || out != unit;
  }
  if (!changed) return false;
  if (passed.isEmpty()) return true;
  QKeyEvent replacement(QEvent::KeyPress, 0, event.modifiers(), passed);
  ++replayDepth;
  QCoreApplication::sendEvent(source, &replacement);
  --replayDepth;
  return true;
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Children go last-first. Each leaves the list before it is deleted, so its destructor finds no
  // parent.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    RemoveControl(child);
    child->BeforeDestruction();
    delete child;
  }
}

void TWinControl::DestroyHandle() {
  // Runs once; WM_DESTROY reaches this control before its windowed children.
  if (handleDestroyed_) return;
  handleDestroyed_ = true;
  Perform(WM_DESTROY);
  for (TControl* child : std::vector<TControl*>(controls_))
    if (auto* win = dynamic_cast<TWinControl*>(child)) win->DestroyHandle();
}

void TWinControl::InsertControl(TControl* control) {
  // A second insert is ignored.
  if (std::find(controls_.begin(), controls_.end(), control) != controls_.end()) return;
  controls_.push_back(control);
  control->parent_ = this;
  PlaceChildWidget(control);
  if (control->Align() != alNone) Realign();
}

void TWinControl::PlaceChildWidget(TControl* control) {
  if (QWidget* w = control->Widget()) {
    w->setParent(ClientWidget());
    control->ApplyGeometry();
    // Now that the control has a parent, its widget follows the control's visible flag.
    w->setVisible(control->Visible());
  }
}

void TWinControl::ChildRemoved(TControl*) {}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  control->parent_ = nullptr;
  // The hook runs after the child has left the list and lost its parent.
  ChildRemoved(control);
  if (control->Align() != alNone) Realign();
}

LRESULT TWinControl::Broadcast(unsigned msg, WPARAM wParam, LPARAM lParam) {
  const std::vector<TControl*> children = controls_;
  for (TControl* child : children) {
    // Depth-first: a child and then its descendants, before the next sibling. The first non-zero
    // answer stops the walk.
    if (const LRESULT answer = child->Perform(msg, wParam, lParam)) return answer;
    if (auto* container = dynamic_cast<TWinControl*>(child))
      if (const LRESULT answer = container->Broadcast(msg, wParam, lParam)) return answer;
  }
  return 0;
}

bool TWinControl::Focused() const { return Widget() && Widget()->hasFocus(); }

bool TWinControl::CanFocus() const {
  // A control cannot take focus when its widget refuses focus, or when it or any parent is hidden
  // or disabled.
  if (!Widget() || Widget()->focusPolicy() == Qt::NoFocus) return false;
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabStop(bool on) {
  tabStop_ = on;
  // A widget that refuses focus keeps refusing. Others take Tab and clicks as a tab stop, and only
  // clicks otherwise.
  if (Widget() && Widget()->focusPolicy() != Qt::NoFocus)
    Widget()->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::Realign() {
  // Top strips are placed first, then bottom, left, right and client, and each takes its strip
  // from the free rectangle. With a client of (0,0)-(200,100), a 20-high alTop child gets
  // (0,0)-(200,20). A 50-wide alLeft child then gets (0,20)-(50,100), and alClient gets
  // (50,20)-(200,100). Hidden children take no space.
  TRect free = ClientRect();
  auto place = [&](TAlign align) {
    for (TControl* c : controls_) {
      if (c->Align() != align || !c->Visible()) continue;
      TRect r = c->BoundsRect();
      switch (align) {
        case alTop: r = Bounds(free.Left, free.Top, free.Width(), r.Height()); free.Top += r.Height(); break;
        case alBottom: r = Bounds(free.Left, free.Bottom - r.Height(), free.Width(), r.Height()); free.Bottom -= r.Height(); break;
        case alLeft: r = Bounds(free.Left, free.Top, r.Width(), free.Height()); free.Left += r.Width(); break;
        case alRight: r = Bounds(free.Right - r.Width(), free.Top, r.Width(), free.Height()); free.Right -= r.Width(); break;
        // Reached only for alClient, which takes all the space left.
        default: r = free; break;
      }
      // SetBounds of an aligned child comes back here; placing it directly
      // avoids the loop.
      const TAlign saved = c->align_;
      c->align_ = alNone;
      c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
      c->align_ = saved;
    }
  };
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
}

void TWinControl::Resize() {
  // Children are laid out before OnResize runs.
  Realign();
  TControl::Resize();
}

void TWinControl::KeyDown(unsigned short& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(unsigned short& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

bool TWinControl::WantsDialogKey(unsigned short) const { return false; }

void TWinControl::WndProc(TMessage& m) {
  TForm* form = ParentForm();
  // A form does not preview its own keys.
  const bool preview = form && form != this && form->KeyPreview();
  switch (m.Msg) {
    case WM_KEYDOWN: case WM_KEYUP: {
      auto key = static_cast<unsigned short>(m.WParam);
      const TShiftState shift = CurrentShift();
      const bool down = m.Msg == WM_KEYDOWN;
      // The form sees the key first and may change it or set it to 0.
      if (preview) form->PreviewKey(down, key, shift);
      if (key) down ? KeyDown(key, shift) : KeyUp(key, shift);
      // A key set to 0 returns without DefaultHandler, so the message stays undefaulted and the Qt
      // event is swallowed.
      if (key == 0) return;
      // Return and Escape go to the form's dialog handling unless the control wants them. When the
      // form takes the key, it goes no further.
      if (down && (key == VK_RETURN || key == VK_ESCAPE) && !WantsDialogKey(key) && form && form->DialogKey(key, this))
        return;
      // Alt without Ctrl is tried as an accelerator. Ctrl+Alt combinations are left alone.
      if (down && (shift & ssAlt) && !(shift & ssCtrl) && form && form->AccelKey(key)) return;
      // The possibly changed key goes back in the message for whoever sent it.
      m.WParam = key;
      break;
    }
    case WM_CHAR: {
      char key = static_cast<char>(m.WParam);
      if (preview) form->PreviewChar(key);
      if (key) KeyPress(key);
      if (key == 0) return;
      // The handlers see one byte; the rest of the word is kept for the
      // controls that hold wider characters there.
      m.WParam = (m.WParam & ~WPARAM{0xFF}) | static_cast<unsigned char>(key);
      break;
    }
    // Not passed on, so the message stays undefaulted.
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    default: break;
  }
  TControl::WndProc(m);
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
  AttachWidget(new BackedWidget(this));
  // The canvas draws onto the backing image.
  canvas_.Attach(&backing_);
  // Drawing outside Paint shows on the next frame.
  canvas_.OnChange = [this](TObject*) {
    // During PaintNow no update is asked for, since the widget copies the image once painting
    // ends.
    if (!painting_ && Widget()) Widget()->update();
  };
}

// Cleared, so a canvas change during teardown does not call into this object.
TCustomControl::~TCustomControl() { canvas_.OnChange = nullptr; }

void TCustomControl::Resize() {
  // A size mismatch only marks the image for repainting. SettleBacking resizes it later.
  if (backing_.width() != Width() || backing_.height() != Height()) dirty_ = true;
  TWinControl::Resize();
}

void TCustomControl::SettleBacking() {
  const int width = std::max(Width(), 0), height = std::max(Height(), 0);
  // A control without area keeps no image.
  if (backing_.width() == width && backing_.height() == height) return;
  // No painter of a paint under way may stay on the image replaced.
  canvas_.EndDoc();
  if (width == 0 || height == 0) {
    if (backing_.isNull()) return;
    backing_ = QImage();
  } else {
    // The new image is filled with Color, and the old one is copied to its top-left. Growing from
    // 100x50 to 120x50 leaves the right 20 columns in Color until the next paint.
    QImage resized(width, height, QImage::Format_RGB32);
    resized.fill(ToQColor(Color()));
    if (!backing_.isNull()) {
      QPainter p(&resized);
      p.drawImage(0, 0, backing_);
    }
    backing_ = resized;
  }
  // The canvas is attached again to the replaced image.
  canvas_.Attach(&backing_);
  dirty_ = true;
}

void TCustomControl::PaintNow() {
  SettleBacking();
  // Nothing is painted when there is no area, when a paint is already under way, or when redrawing
  // is off. dirty_ stays set in those cases, so a later call still paints.
  if (backing_.isNull() || painting_ || !redraw_) return;
  painting_ = true;
  // Cleared before painting, so an Invalidate during Paint marks the control for the next frame.
  dirty_ = false;
  // One painter for every drawing call of the paint rather than one each:
  // opening a painter costs more than most of the calls it serves.
  const bool ownPainter = !canvas_.Drawing() && canvas_.BeginDoc();
  const auto finish = [&] {
    if (ownPainter) canvas_.EndDoc();
    painting_ = false;
  };
  // finish runs on both paths, so painting_ cannot stay set after an exception.
  try {
    Perform(WM_PAINT);
    // No area lies outside the client here: a control's frame is painted
    // over the edges of what it has just painted.
    Perform(WM_NCPAINT);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TCustomControl::PaintIfNeeded() {
  if (dirty_) PaintNow();
}

void TCustomControl::Invalidate() {
  if (DeferToWindowThread([this] { Invalidate(); })) return;
  // The mark makes the next paintEvent repaint through PaintIfNeeded.
  dirty_ = true;
  if (Widget()) Widget()->update();
}

void TCustomControl::Repaint() {
  if (DeferToWindowThread([this] { Repaint(); })) return;
  // Paints into the image now, then has the widget show it.
  PaintNow();
  if (Widget()) Widget()->update();
}

// Fills the image only; the widget is not asked to show it.
void TCustomControl::Update() { PaintIfNeeded(); }

void TCustomControl::WndProc(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    // WM_PAINT goes to Paint and returns without DefaultHandler.
    Paint();
    return;
  }
  if (m.Msg == WM_SETREDRAW) {
    // Turning redrawing on paints nothing by itself: the sender
    // invalidates what it changed.
    redraw_ = m.WParam != 0;
    return;
  }
  TWinControl::WndProc(m);
}

void TCustomControl::Paint() {
  // By default the whole client area is filled with Color.
  canvas_.Brush()->SetColor(Color());
  canvas_.FillRect(ClientRect());
}

TGraphicControl::TGraphicControl(TComponent* owner) : TCustomControl(owner) {
  // Graphic controls never take focus: CanFocus is false, and SetTabStop leaves the policy alone.
  Widget()->setFocusPolicy(Qt::NoFocus);
}
