/*
 * Creates each of the grid's in-place editor controls the first time it is asked for, and frees
 * them all when the grid shuts down. Each accessor passes its member pointer to MadeOnUse, which
 * makes the control with the grid as owner and parent, hides and disables it, then applies that
 * accessor's settings: themed drawing, no border or frame, a "..." caption. Pointers stay null
 * until requested, and the Made* accessors and TakesStartingKey only read them. FreeControls sets
 * closing before deleting anything, so the editors' DoExit skips HideInplaceEdit while they are
 * torn down.
 */
#include "grid/grideditcontrol.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "grid/duruzav.h"
#include "grid/gridcombo.h"
#include "grid/gridunieditors.h"
#include "grid/zurrichedit.h"

namespace {

// Owned by the grid, on the grid, disabled and invisible until a cell asks
// for it; setUp gives it what the grid sets on it.
template <class TEditor, class SetUp>
TEditor* MadeOnUse(TEditor*& editor, TVudUvizidIzed* grid, SetUp setUp) {
  // Later calls return the same control, so each setUp runs only once per control.
  if (editor) return editor;
  // Kept at once: setting it up can ask for it again (a rich-text editor
  // placed on the grid reports its size to the measuring one).
  editor = new TEditor(grid);
  editor->SetParent(grid);
  // Hidden and disabled, the new control neither shows nor takes the focus until the grid places
  // it over a cell.
  editor->SetVisible(false);
  editor->SetEnabled(false);
  setUp(*editor);
  return editor;
}

template <class TEditor>
TEditor* MadeOnUse(TEditor*& editor, TVudUvizidIzed* grid) {
  // Overload for controls that need no settings beyond what MadeOnUse itself applies: the date
  // picker, the check box and the button.
  return MadeOnUse(editor, grid, [](TEditor&) {});
}

}  // namespace

TGridEditControls::TGridEditControls(TVudUvizidIzed* grid, bool themed) : grid_(grid), themed_(themed) {}

TGridCombo* TGridEditControls::Combo() {
  return MadeOnUse(combo_, grid_, [this](TGridCombo& combo) { combo.SetIsWinXP(themed_); });
}

TGridSpin* TGridEditControls::Spin() {
  return MadeOnUse(spin_, grid_, [this](TGridSpin& spin) {
    spin.SetIsWinXP(themed_);
    spin.SetBorderStyle(bsNone);
  });
}

TGridUniEdit* TGridEditControls::UniEdit() {
  return MadeOnUse(uniEdit_, grid_, [](TGridUniEdit& edit) { edit.LineEdit()->setFrame(false); });
}

TGridUniMemo* TGridEditControls::UniMemo() {
  return MadeOnUse(uniMemo_, grid_, [](TGridUniMemo& memo) { memo.TextEdit()->setFrameShape(QFrame::NoFrame); });
}

TGridUniEditBtn* TGridEditControls::UniEditBtn() {
  return MadeOnUse(uniEditBtn_, grid_, [this](TGridUniEditBtn& edit) {
    edit.SetIsWinXP(themed_);
    edit.SetBorderStyle(bsNone);
    edit.SetCaption("...");
  });
}

TGridUniCombo* TGridEditControls::UniCombo() {
  return MadeOnUse(uniCombo_, grid_, [this](TGridUniCombo& combo) { combo.SetIsWinXP(themed_); });
}

TGridDatePicker* TGridEditControls::DatePicker() { return MadeOnUse(datePicker_, grid_); }

TGridCheckBox* TGridEditControls::CheckBox() { return MadeOnUse(checkBox_, grid_); }

TGridEditBtn* TGridEditControls::EditBtn() {
  return MadeOnUse(editBtn_, grid_, [this](TGridEditBtn& edit) {
    edit.SetIsWinXP(themed_);
    edit.SetCaption("...");
    edit.SetBorderStyle(bsNone);
  });
}

TGridUnitEditBtn* TGridEditControls::UnitEditBtn() {
  return MadeOnUse(unitEditBtn_, grid_, [](TGridUnitEditBtn& edit) {
    edit.SetCaption("...");
    edit.SetBorderStyle(bsNone);
  });
}

TGridButton* TGridEditControls::Button() { return MadeOnUse(button_, grid_); }

TZurRichEdit* TGridEditControls::RichEdit() {
  return MadeOnUse(richEdit_, grid_, [this](TZurRichEdit& rich) {
    rich.TextEdit()->setFrameShape(QFrame::NoFrame);
    // The handler captures the grid pointer rather than this, and forwards each selection change
    // to the grid's RichSelChange.
    rich.OnSelectionChange = [grid = grid_](TObject* sender) { grid->RichSelChange(sender); };
  });
}

TZurRichEdit* TGridEditControls::RichMeasure() {
  return MadeOnUse(richMeasure_, grid_, [](TZurRichEdit& rich) {
    rich.TextEdit()->setFrameShape(QFrame::NoFrame);
    // Zero bounds and a transparent style let the measuring control sit on the grid without
    // covering any of it.
    rich.SetBounds(0, 0, 0, 0);
    SetTransparentStyle(&rich);
  });
}

bool TGridEditControls::TakesStartingKey(const TWinControl* control) const {
  // Only compares addresses, so it never creates a control; a control of any other kind takes the
  // key.
  return control != checkBox_ && control != datePicker_ && control != button_;
}

void TGridEditControls::FreeControls() {
  // Set first: deleting a focused editor can run its DoExit, which checks closing and then leaves
  // the grid's edit alone.
  closing = true;
  // Cleared before the deletes, so no pointer to a freed control stays in active.
  active = nullptr;
  const std::initializer_list<TWinControl*> controls = {combo_,    spin_,    uniEdit_, uniMemo_,    uniEditBtn_,
                                                        uniCombo_, datePicker_, checkBox_, editBtn_, unitEditBtn_,
                                                        button_,   richEdit_, richMeasure_};
  for (TWinControl* control : controls) {
    // Controls that were never requested are still null and are skipped.
    if (!control) continue;
    control->BeforeDestruction();
    delete control;
  }
}
