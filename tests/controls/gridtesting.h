#pragma once
// Driving a grid's widget with the mouse as the window system would.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include "framework/controls.h"

namespace gridtesting {

inline void SendMouse(TControl* control, QEvent::Type type, Qt::MouseButtons buttons, int x, int y) {
  QWidget* w = control->Widget();
  const QPointF local(x, y);
  QMouseEvent event(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

// Presses the left button at (x1, y1), moves to (x2, y2) and releases.
inline void Drag(TControl* control, int x1, int y1, int x2, int y2) {
  SendMouse(control, QEvent::MouseButtonPress, Qt::LeftButton, x1, y1);
  SendMouse(control, QEvent::MouseMove, Qt::LeftButton, (x1 + x2) / 2, (y1 + y2) / 2);
  SendMouse(control, QEvent::MouseMove, Qt::LeftButton, x2, y2);
  SendMouse(control, QEvent::MouseButtonRelease, Qt::NoButton, x2, y2);
}

// Opens the line edit's context menu as a right click does and chooses the
// command of it whose text (as Qt's line edit words it, e.g. "&Paste")
// starts its caption, when the menu has it and it is enabled; false when no
// menu came up.
inline bool ChooseFromContextMenu(QWidget* widget, const char* command) {
  const QPoint at(2, 2);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
  QCoreApplication::sendEvent(widget, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return false;
  const QString caption = QCoreApplication::translate("QLineEdit", command);
  for (QAction* action : menu->actions())
    if (action->text().startsWith(caption)) action->trigger();
  menu->close();
  return true;
}

// Drops text onto the widget at x (its left edge by default), as dragging
// it there from another program does.
inline void DropText(QWidget* widget, const QString& text, int x = 2) {
  QMimeData data;
  data.setText(text);
  const QPointF at(x, widget->height() / 2);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) return;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &drop);
}

}  // namespace gridtesting
