/*
 * Menu items form a tree whose root item belongs to a TMenu. A caption or structure change walks
 * up to the root and rebuilds every Qt object from scratch: Rebuild deletes the last build, then
 * BuildInto lets the subclass fill its menu bar or popup through the recursive AddItems. Enabled,
 * visible and checked skip the rebuild and set the last-built QAction directly. MenuBarKeys
 * filters the application's key and mouse events so that F10, or Alt pressed and released alone,
 * opens the main menu.
 */
#include "framework/menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "framework/application.h"

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Each deleted child removes itself from items_ through its own destructor, which shrinks the
// vector so the loop ends. Then this item leaves its parent.
TMenuItem::~TMenuItem() {
  while (!items_.empty()) delete items_.back();
  if (parent_) parent_->Remove(this);
}

// Only a root item has menu_ set; an item not under any menu gets null.
TMenu* TMenuItem::Menu() const {
  const TMenuItem* root = this;
  while (root->parent_) root = root->parent_;
  return root->menu_;
}

// A change to a detached item rebuilds nothing.
void TMenuItem::Changed() {
  if (TMenu* menu = Menu()) menu->Rebuild();
}

void TMenuItem::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  Changed();
}

// The stored flag is used at the next build; the live action is updated now.
void TMenuItem::SetEnabled(bool on) {
  enabled_ = on;
  if (action_) action_->setEnabled(on);
}

void TMenuItem::SetVisible(bool on) {
  visible_ = on;
  if (action_) action_->setVisible(on);
}

void TMenuItem::SetChecked(bool on) {
  checked_ = on;
  if (action_) {
    // Once checkable, an action stays checkable when unchecked.
    action_->setCheckable(on || action_->isCheckable());
    action_->setChecked(on);
  }
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item == this) return;
  // An item has at most one parent: moving it detaches it first, which rebuilds once more.
  if (item->parent_) item->parent_->Remove(item);
  // Out-of-range indexes clamp: -3 becomes 0, and anything past Count appends.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  Changed();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

// ---- TMenu ----

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) {
  items_->menu_ = this;
}

TMenu::~TMenu() {
  // Cleared before the delete so the items' Remove calls find no menu and trigger no rebuild
  // during teardown.
  items_->menu_ = nullptr;
  delete items_;
  // QPointer yields null for objects Qt already destroyed, and deleting null does nothing.
  for (QPointer<QObject>& object : built_) delete object.data();
}

void TMenu::Rebuild() {
  // Items' action_ pointers are QPointers, so they go null here until AddItems sets them again.
  for (QPointer<QObject>& object : built_) delete object.data();
  built_.clear();
  BuildInto(nullptr);
}

void TMenu::BuildInto(QWidget*) {}

void TMenu::AddItems(QWidget* target, TMenuItem* parent) {
  for (TMenuItem* item : parent->items_) {
    QAction* action = nullptr;
    QObject* built = nullptr;
    const QString caption = QString::fromStdString(item->caption_);
    if (item->caption_ == "-") {
      action = new QAction(target);
      action->setSeparator(true);
    } else if (item->Count() > 0) {
      auto* sub = new QMenu(caption, target);
      // The submenu's actions are its Qt children, so recording only the submenu in built_ is
      // enough to delete them all.
      AddItems(sub, item);
      action = sub->menuAction();
      built = sub;
    } else {
      action = new QAction(caption, target);
      QObject::connect(action, &QAction::triggered, [item] { Application->Guard(item, [item] { item->Click(); }); });
    }
    action->setEnabled(item->enabled_);
    action->setVisible(item->visible_);
    // Unchecked items are built non-checkable; SetChecked can make them checkable later.
    if (item->checked_) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    target->addAction(action);
    item->action_ = action;
    built_.emplace_back(built ? built : action);
  }
}

// ---- TMainMenu ----

namespace {

// Watches the keys of the menu bar's window, as the desktop the program was
// written for does for every menu bar: F10 opens the menus, and so does Alt
// when no other key or click came between its press and its release.
class MenuBarKeys : public QObject {
 public:
  // Parented to the bar, so it is destroyed with it; installed on the application, so it sees
  // events for every widget.
  MenuBarKeys(QMenuBar* bar, TMainMenu* menu) : QObject(bar), bar_(bar), menu_(menu) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      // A click between Alt's press and release means Alt was not alone.
      case QEvent::MouseButtonPress: altAlone_ = false; return false;
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease: break;
      default: return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys are handled only in the bar's own window, while the bar is visible and no popup is
    // open, so navigation inside an open menu is untouched.
    if (widget == nullptr || !InBarWindow(widget)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool alt = key->key() == Qt::Key_Alt;
    if (event->type() == QEvent::ShortcutOverride) {
      // An Alt+letter that a shortcut takes never arrives as a key press.
      if (!alt) altAlone_ = false;
      return false;
    }
    if (event->type() == QEvent::KeyPress) {
      // Holding Alt repeats presses; ignoring them keeps altAlone_ as the first press set it.
      if (key->isAutoRepeat()) return false;
      // Any other key press clears the flag. Alt, then X, then releasing Alt opens nothing.
      altAlone_ = alt && modifiers == Qt::AltModifier;
      if (key->key() != Qt::Key_F10 || modifiers != Qt::NoModifier) return false;
      menu_->OpenFromKeyboard();
      return true;
    }
    // Reaches here only on a key release.
    if (!alt || !altAlone_) return false;
    altAlone_ = false;
    menu_->OpenFromKeyboard();
    return true;
  }

 private:
  bool InBarWindow(QWidget* widget) const {
    return bar_ && bar_->isVisible() && widget->window() == bar_->window() &&
           QApplication::activePopupWidget() == nullptr;
  }

  QPointer<QMenuBar> bar_;
  TMainMenu* menu_;
  bool altAlone_ = false;
};

}  // namespace

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner), bar_(new QMenuBar()) { new MenuBarKeys(bar_, this); }

void TMainMenu::OpenFromKeyboard() {
  if (!bar_) return;
  // Highlights the first visible, enabled, non-separator action; a bar with none is left as is.
  for (QAction* action : bar_->actions()) {
    if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
      bar_->setActiveAction(action);
      return;
    }
  }
}

// Also deletes MenuBarKeys, its child; a bar Qt already destroyed gives null here.
TMainMenu::~TMainMenu() { delete bar_.data(); }

void TMainMenu::BuildInto(QWidget*) {
  if (!bar_) return;
  AddItems(bar_, Items());
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner), menu_(new QMenu()) {}

TPopupMenu::~TPopupMenu() { delete menu_.data(); }

void TPopupMenu::BuildInto(QWidget*) {
  if (!menu_) return;
  AddItems(menu_, Items());
}

// OnPopup runs first, so a handler that changes items rebuilds the menu before it appears.
void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(this);
  if (menu_) menu_->popup(QPoint(x, y));
}
