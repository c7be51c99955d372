#pragma once
// What an editor whose typing is off (EditorEnabled false) refuses besides
// typed characters: the line edit's own keys that delete words or lines or
// undo and redo; its line edit's context menu is the one of a read-only edit, which
// offers copying and selecting but none of the commands that would change
// the text (undo, redo, cut, paste, delete), and text dragged onto it is not
// taken; so neither changes the text more than the keys do.
class QEvent;
class QLineEdit;

// True when the event of the line edit was one of those and is handled.
bool RefuseEditingEvent(QLineEdit* edit, QEvent* event);
