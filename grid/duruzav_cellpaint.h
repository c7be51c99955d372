#pragma once
// What one cell paint shares between the cell painter and its
// sub-painters (text, borders, graphic).
#include <initializer_list>
#include <utility>
#include <vector>

#include "grid/duruzav.h"
#include "grid/duruzav_cellpainter.h"

struct TVudUvizidIzed::CellPaint {
  TCanvas* canvas;
  // The column where the cell shows, and the one its texts, properties
  // and graphic are stored at (they differ while columns are hidden).
  int col;
  int realCol;
  int row;
  TRect r;
  TGridDrawState state;
  // The cell's left edge as the painter got it: node indents count from it.
  int left = r.Left;
  bool fixed = false;
  TAlignment hAlign = taLeftJustify;
  TVAlignment vAlign = vtaTop;
  bool wordWrap = true;
  TCellGraphic* graphic = nullptr;
  // Size and place of the graphic; the text's width once drawn (0 when not
  // measured), which places graphics beside the text.
  int grW = 0;
  int grH = 0;
  bool showText = true;
  TCellHAlign grHA = haLeft;
  TCellVAlign grVA = vaTop;
  // The colour the frame filled the cell with (the selection's over a
  // selected cell): transparent glyphs lie on it.
  TColor fillColor = clNone;
  TColor savedBrush = clNone;
  TColor savedFont = clNone;
  int textW = 0;
  TColor urlColor = clNone;
  // The header sort indicator shows in this cell.
  bool sortIndicator = false;
  // The column filter's glyph shows at the right of this header cell.
  bool filterGlyph = false;
  // A password cell: only its mask shows, as plain text and no link.
  bool masked = false;
  // On paper: the page's pixels per screen pixel; 0 on the screen.
  double paperResolution = 0.0;
  // Paper shows the cells' content: no selection, no background picture
  // of the control, no sort or filter marks of its header.
  bool OnPaper() const { return paperResolution > 0; }
};

// The left edge of a check box painted in r (the cell with its grid
// line) by the cell's alignment; textW, the room of a text the box stands
// beside (0 without one), puts a right-aligned or centred box in front of
// the text.
int CheckBoxLeft(const TRect& r, int boxW, TAlignment hAlign, int textW);

// The vertical place of a cell's graphic: a check box follows the cell's
// own vertical alignment where it differs from the grid's (a handler's
// choice), every other graphic keeps its own.
TCellVAlign GraphicVAlign(const TCellGraphic& graphic, TVAlignment cellVAlign, TVAlignment gridVAlign);

// Text and glyphs read normally on a right-to-left grid: while one is drawn
// the canvas mirror is off and its rectangles are mirrored by hand instead;
// all come back when the scope ends. A canvas without a mirror (a print
// page, a bitmap) is left as it is.
class TUnmirroredOutput {
 public:
  TUnmirroredOutput(TCanvas* canvas, TRect& r) : TUnmirroredOutput(canvas, {&r}) {}
  TUnmirroredOutput(TCanvas* canvas, std::initializer_list<TRect*> rects)
      : canvas_(canvas), width_(canvas->HorizontalMirror()) {
    if (!width_) return;
    canvas_->SetHorizontalMirror(0);
    for (TRect* r : rects) {
      saved_.push_back({r, *r});
      *r = {width_ - r->Right, r->Top, width_ - r->Left, r->Bottom};
    }
  }
  ~TUnmirroredOutput() {
    if (!width_) return;
    canvas_->SetHorizontalMirror(width_);
    for (const auto& [r, saved] : saved_) *r = saved;
  }
  TUnmirroredOutput(const TUnmirroredOutput&) = delete;
  TUnmirroredOutput& operator=(const TUnmirroredOutput&) = delete;

 private:
  TCanvas* canvas_;
  const int width_;
  std::vector<std::pair<TRect*, TRect>> saved_;
};
