#pragma once
// The line edit's own context menu for an editor whose typing is off
// (EditorEnabled false): the menu of a read-only edit, which offers copying
// and selecting but none of the commands that would change the text (undo,
// redo, cut, paste, delete), so the menu changes the text no more than the
// keys do.
class QContextMenuEvent;
class QLineEdit;

void ShowContextMenuWithoutEditing(QLineEdit* edit, const QContextMenuEvent& event);
