#include "controls/editoroff.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>

namespace {

void ShowMenuWithoutEditing(QLineEdit* edit, const QContextMenuEvent& event) {
  // The line edit leaves the editing commands out of the menu it makes
  // while it is read-only.
  const bool readOnly = edit->isReadOnly();
  edit->setReadOnly(true);
  QMenu* menu = edit->createStandardContextMenu();
  edit->setReadOnly(readOnly);
  // Shown as the line edit shows its own: the menu goes when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event.globalPos());
}

// The line edit's own editing keys that reach it past the key handlers:
// word and line deletions, which may come without a character, and undo and
// redo, whose control characters the handlers let through.
bool IsEditingKey(const QKeyEvent& key) {
  for (QKeySequence::StandardKey editing :
       {QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine, QKeySequence::Undo, QKeySequence::Redo})
    if (key.matches(editing)) return true;
  return false;
}

}  // namespace

bool RefuseEditingEvent(QLineEdit* edit, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: return IsEditingKey(*static_cast<QKeyEvent*>(event));
    case QEvent::ContextMenu:
      ShowMenuWithoutEditing(edit, *static_cast<QContextMenuEvent*>(event));
      return true;
    case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
      event->ignore();
      return true;
    default: return false;
  }
}
