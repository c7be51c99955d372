#pragma once
// What the grid keeps for editing a cell with one of its editor controls:
// the controls themselves (owned by the grid as components, made disabled
// and invisible when first needed) and the state of the edit that is open.
#include "framework/strings.h"
#include "grid/basegrid.h"

class TVudUvizidIzed;
class TWinControl;
class TGridCombo;
class TGridSpin;
class TGridUniEdit;
class TGridUniMemo;
class TGridUniEditBtn;
class TGridUniCombo;
class TGridDatePicker;
class TGridCheckBox;
class TGridEditBtn;
class TGridUnitEditBtn;
class TGridButton;
class TZurRichEdit;

struct TGridEditControls {
  // themed: visual styles were active as the grid was made; the editors
  // with arrows or buttons then draw them themed.
  TGridEditControls(TVudUvizidIzed* grid, bool themed);
  TGridEditControls(const TGridEditControls&) = delete;
  TGridEditControls& operator=(const TGridEditControls&) = delete;
  // Frees the controls while the grid is still whole; from then on they
  // hand nothing back to it.
  void FreeControls();

  // Each editor control is made when it is first asked for, with the
  // settings the grid gives it (most grids edit with one or two of them,
  // and making them all costs a window's start-up).
  TGridCombo* Combo();
  TGridSpin* Spin();
  TGridUniEdit* UniEdit();
  TGridUniMemo* UniMemo();
  TGridUniEditBtn* UniEditBtn();
  TGridUniCombo* UniCombo();
  TGridDatePicker* DatePicker();
  TGridCheckBox* CheckBox();
  TGridEditBtn* EditBtn();
  TGridUnitEditBtn* UnitEditBtn();
  TGridButton* Button();
  // The edRichEdit editor, and the control rich-text cells are measured
  // with, which keeps the size the editor last asked for.
  TZurRichEdit* RichEdit();
  TZurRichEdit* RichMeasure();

  // The editors as far as they were made (null before): asking makes none.
  TGridCombo* MadeCombo() const { return combo_; }
  TGridDatePicker* MadeDatePicker() const { return datePicker_; }
  TZurRichEdit* MadeRichEdit() const { return richEdit_; }
  // The key that started editing is passed on to the control, except to
  // the check box, the date picker and the button.
  bool TakesStartingKey(const TWinControl* control) const;

  // The kind of editor of the open edit.
  TEditorType editorType = edNormal;
  // An editor (a control or the text editor) is open on the current cell.
  bool controlShown = false;
  // The control being edited with; null for none or the text editor.
  TWinControl* active = nullptr;
  // The character that started editing, 0 when no key did.
  char startKey = 0;
  // Set when a control was shown; HideEditControl ends the session.
  bool editingStarted = false;
  bool hiding = false;
  // The item an edComboList cell takes when its text is not in the list.
  int comboSelection = -1;
  // The current cell's text when editing began (RestoreCache).
  AnsiString cachedText;
  // Escape ended the edit of a value editor (spin, date picker): the cell
  // keeps cachedText, which its value may not be able to hold.
  bool cancelled = false;
  // Editing started with a click: the combo places its caret under the
  // mouse when it takes the focus.
  bool caretOnClick = false;
  bool closing = false;

 private:
  TVudUvizidIzed* grid_;
  bool themed_;
  TGridCombo* combo_ = nullptr;
  TGridSpin* spin_ = nullptr;
  TGridUniEdit* uniEdit_ = nullptr;
  TGridUniMemo* uniMemo_ = nullptr;
  TGridUniEditBtn* uniEditBtn_ = nullptr;
  TGridUniCombo* uniCombo_ = nullptr;
  TGridDatePicker* datePicker_ = nullptr;
  TGridCheckBox* checkBox_ = nullptr;
  TGridEditBtn* editBtn_ = nullptr;
  TGridUnitEditBtn* unitEditBtn_ = nullptr;
  TGridButton* button_ = nullptr;
  TZurRichEdit* richEdit_ = nullptr;
  TZurRichEdit* richMeasure_ = nullptr;
};
