// The grid's link to the mark-up renderer: cell texts in mark-up are drawn,
// measured and stripped through it.
#include "grid/duruzav.h"
#include "markup/zghtmle.h"

AnsiString TVudUvizidIzed::StripCellMarkup(const AnsiString& text) const { return HTMLStrip(text); }

namespace {

// The results of one mark-up engine call.
struct MarkupResults {
  AnsiString anchor, plain, focusAnchor, title, controlID, controlValue, controlType;
  int width = 0, height = 0, links = 0, mouseLink = -1;
  TRect hover, control;
};

// The engine as the cell painter calls it: draw (or measure) the text in r;
// with hitTest, nothing is drawn and the control named in results.controlID
// is located.
// On paper (a page of `resolution` pixels per screen pixel) blinking text
// shows, whatever the blink's phase on the screen; a title always wraps.
bool RunCellMarkup(TVudUvizidIzed& grid, TCanvas* canvas, const AnsiString& text, const TRect& r, bool draw,
                   bool hitTest, MarkupResults& m, double resolution = 0.0, bool title = false,
                   TColor linkColor = clNone, bool buttonDown = false) {
  const TVudUvizidIzed::Settings& settings = grid.Props();
  const bool printing = resolution > 0;
  return HTMLDrawEx(canvas, text, r, grid.GridImages(), -1, -1, -1, 0, 1, hitTest, !draw && !hitTest, printing,
                    printing || grid.BlinkOn(), false, false, title || !settings.EnhTextSize, buttonDown,
                    printing ? resolution : 1.0, linkColor != clNone ? linkColor : settings.URLColor, clNone, clNone,
                    clGray, m.anchor, m.plain, m.focusAnchor, m.title, m.width, m.height, m.links, m.mouseLink,
                    m.hover, m.control, m.controlID, m.controlValue, m.controlType, grid.PictureCache(),
                    grid.PictureContainer(), &grid);
}

}  // namespace

TSize TVudUvizidIzed::DrawMarkupText(TCanvas* canvas, const AnsiString& text, TRect r, bool draw, MarkupPaper paper) {
  MarkupResults m;
  RunCellMarkup(*this, canvas, text, r, draw, false, m, paper.resolution, paper.title, paper.linkColor,
                paper.buttonDown);
  return {m.width, m.height};
}

bool TVudUvizidIzed::FindMarkupControl(const AnsiString& text, const TRect& r, const AnsiString& id, TRect& place,
                                       AnsiString& type, AnsiString& value) {
  MarkupResults m;
  m.controlID = id;
  if (!RunCellMarkup(*this, Canvas(), text, r, false, true, m) || m.controlID != id) return false;
  place = m.control;
  type = m.controlType;
  value = m.controlValue;
  return true;
}

AnsiString TVudUvizidIzed::GetCtrlVal(int col, int row, const AnsiString& controlName) {
  AnsiString value;
  if (!GetControlValue(GetCellEx(col, row), controlName, value)) return AnsiString();
  return value;
}

// The value goes into the stored mark-up: what a display hook shows of the
// cell must not take the stored text's place.
void TVudUvizidIzed::SetCtrlVal(int col, int row, const AnsiString& controlName, const AnsiString& value) {
  AnsiString text = GetStoredCell(col, row);
  if (SetControlValue(text, controlName, value)) SetCellEx(col, row, text);
}
