// The grid's scroll bars: flat look, proportional thumb, thumb hints,
// ScrollSynch and drag scrolling.
#include "grid/duruzav_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/extracontrols.h"
#include "framework/hints.h"
#include "framework/messaging.h"
#include "framework/thread.h"
#include "grid/duruzav.h"
#include "platform/module.h"

namespace {

// The flat scroll bar functions of the common controls, by the names the
// module exports them under; every handle argument is the grid's window.
using InitializeFlatSBFn = int (*)(void* hwnd);
using UninitializeFlatSBFn = int (*)(void* hwnd);
using FlatSBSetScrollInfoFn = int (*)(void* hwnd, int bar, const TScrollInfo* info, int redraw);
using FlatSBSetScrollPropFn = int (*)(void* hwnd, int index, std::intptr_t value, int redraw);
using FlatSBShowScrollBarFn = int (*)(void* hwnd, int bar, int show);

// Looked up at each call: the module is used only when something else
// loaded it.
template <typename Fn>
Fn FlatFunction(const char* name) {
  // The returned pointer is null both when no such module is in the process and when it lacks the
  // named export, so every caller tests it before calling.
  platform::ModuleHandle module = platform::GetModuleHandle("comctl32.dll");
  return module ? platform::BindEntryPoint<Fn>(module, name) : nullptr;
}

// Windows' MulDiv: a * b / c rounded half away from zero; -1 for c == 0.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The product is taken in 64 bits so that a * b cannot overflow before the division.
  const std::int64_t product = std::int64_t{a} * b;
  const std::int64_t half = std::abs(c) / 2;
  // Half the divisor is pushed away from zero before the truncating division. Example: MulDiv(3,
  // 10, 4) gives (30 + 2) / 4 = 8 for 7.5, and MulDiv(-3, 10, 4) gives (-30 - 2) / 4 = -8.
  const std::int64_t rounded = ((product < 0) != (c < 0)) ? (product - half) / c : (product + half) / c;
  return static_cast<int>(rounded);
}

// A proportional thumb is set only while less than this share is visible.
constexpr float kWholeShare = 0.9999f;

}  // namespace

// Maps a thumb position on the 0..kGridScrollScale scale to a row or column index: p =
// kGridScrollScale with range 20 and fixed 1 gives 1 + 20 = 21. A negative range counts as 0, and
// a negative result as 0, so the index never falls below the first scrollable one.
int ScrollThumbIndex(int p, int range, int fixed) {
  return fixed + std::max(MulDiv(p, std::max(range, 0), kGridScrollScale), 0);
}

TProportionalThumb ProportionalThumb(float r) {
  // A share below nothing (the fixed rows alone fill the grid) shows the
  // smallest thumb rather than a page below one position.
  r = std::clamp(r, 0.0f, kWholeShare);
  // nMax - nPage is always kGridScrollScale - 1, so the thumb's positions keep the same
  // 0..kGridScrollScale span while the page grows with r. Example: r = 0 gives nMax =
  // kGridScrollScale and nPage = 1; r = 0.5 gives nMax = 2 * kGridScrollScale + 1 and nPage =
  // kGridScrollScale + 2.
  const int nMax = static_cast<int>(std::lround((kGridScrollScale + r) / (1.0f - r)));
  return {nMax, nMax - (kGridScrollScale - 1)};
}

TGridScroller::TGridScroller(TVudUvizidIzed& grid) : grid_(grid) {}

TGridScroller::~TGridScroller() = default;

// ---- Properties ----

void TGridScroller::SetScrollType(TScrollType type) {
  auto& settings = grid_.Props();
  if (settings.ScrollType != type) {
    settings.ScrollType = type;
    if (type == ssFlat || type == ssEncarta) {
      FlatInit();
      FlatUpdate();
    } else {
      FlatDone();
    }
  }
  // Runs also when the type did not change. After FlatDone the flag is off, so its property calls
  // do nothing.
  UpdateType();
}

void TGridScroller::SetScrollColor(TColor color) {
  grid_.Props().ScrollColor = color;
  UpdateColor();
}

void TGridScroller::SetScrollWidth(int width) {
  grid_.Props().ScrollWidth = width;
  UpdateWidth();
}

void TGridScroller::SetScrollBars(TScrollStyle style) {
  scrollBars_ = style;
  // Only stores the style; the grid's own bar update then reads it through AllowsBar.
  grid_.UpdateScrollBars(true);
}

bool TGridScroller::AllowsBar(int bar) const {
  // ssBoth allows both bars, ssVertical only SB_VERT and ssHorizontal only SB_HORZ; any other
  // style allows neither.
  return scrollBars_ == ssBoth || scrollBars_ == (bar == SB_VERT ? ssVertical : ssHorizontal);
}

void TGridScroller::SetScrollProportional(bool on) {
  auto& settings = grid_.Props();
  const bool turnedOff = settings.ScrollProportional && !on;
  settings.ScrollProportional = on;
  // Only a switch from on to off, while flat bars are bound and the type is normal, resets the
  // bars; every other change just stores the flag.
  if (!turnedOff || !flatActive_ || settings.ScrollType != ssNormal) return;
  FlatDone();
  TScrollInfo info;
  info.fMask = SIF_PAGE;
  // A page of 0 takes the proportional thumb size back off both standard bars.
  info.nPage = 0;
  grid_.SetScrollInfo(SB_VERT, info, true);
  grid_.SetScrollInfo(SB_HORZ, info, true);
}

// ---- The flat scroll bar binding ----

void TGridScroller::FlatInit() {
  auto init = FlatFunction<InitializeFlatSBFn>("InitializeFlatSB");
  if (init) init(&grid_);
  // The flag records whether the init export was found; the call's return value is not looked at.
  flatActive_ = init != nullptr;
}

void TGridScroller::FlatDone() {
  // Cleared before the lookup, so the property, show and update calls stop even when the uninit
  // export cannot be found.
  flatActive_ = false;
  if (auto done = FlatFunction<UninitializeFlatSBFn>("UninitializeFlatSB")) done(&grid_);
}

void TGridScroller::FlatSetScrollInfo(int bar, const TScrollInfo& info, bool redraw) {
  // Does not test flatActive_ itself; its one caller, UpdateFlatBar, does.
  if (auto set = FlatFunction<FlatSBSetScrollInfoFn>("FlatSB_SetScrollInfo")) set(&grid_, bar, &info, redraw);
}

void TGridScroller::FlatSetScrollProp(int index, int value, bool redraw) {
  if (!flatActive_) return;
  if (auto set = FlatFunction<FlatSBSetScrollPropFn>("FlatSB_SetScrollProp")) set(&grid_, index, value, redraw);
}

void TGridScroller::FlatShowScrollBar(int bar, bool show) {
  if (!flatActive_ || !AllowsBar(bar)) return;
  if (auto showBar = FlatFunction<FlatSBShowScrollBarFn>("FlatSB_ShowScrollBar")) showBar(&grid_, bar, show);
}

void TGridScroller::UpdateType() {
  const TScrollType type = grid_.Props().ScrollType;
  const int mode = type == ssFlat ? FSB_FLAT_MODE : type == ssEncarta ? FSB_ENCARTA_MODE : FSB_REGULAR_MODE;
  FlatSetScrollProp(WSB_PROP_VSTYLE, mode, true);
  FlatSetScrollProp(WSB_PROP_HSTYLE, mode, true);
}

void TGridScroller::UpdateColor() {
  const TColor color = grid_.Props().ScrollColor;
  // clNone leaves both bar backgrounds as they were.
  if (color == clNone) return;
  FlatSetScrollProp(WSB_PROP_VBKGCOLOR, static_cast<int>(color), true);
  FlatSetScrollProp(WSB_PROP_HBKGCOLOR, static_cast<int>(color), true);
}

void TGridScroller::UpdateWidth() {
  FlatSetScrollProp(WSB_PROP_CXVSCROLL, grid_.Props().ScrollWidth, true);
  FlatSetScrollProp(WSB_PROP_CYHSCROLL, grid_.Props().ScrollWidth, true);
}

void TGridScroller::UpdateFlatBar(int bar) {
  if (!AllowsBar(bar) || !flatActive_) return;
  TScrollInfo info;
  info.fMask = SIF_ALL;
  // The flat bar is given the grid's own range, page and position, so it mirrors the standard bar
  // as last set.
  grid_.GetScrollInfo(bar, info);
  FlatSetScrollInfo(bar, info, true);
}

void TGridScroller::FlatUpdate() {
  UpdateType();
  UpdateColor();
  UpdateWidth();
  // Example: 30 rows, 1 fixed and 20 visible give 21 < 30, so the vertical flat bar is shown and
  // filled.
  const bool rowsHidden = grid_.VisibleRowCount() + grid_.FixedRows() < grid_.RowCount();
  FlatShowScrollBar(SB_VERT, rowsHidden);
  if (rowsHidden) UpdateFlatBar(SB_VERT);
  const bool colsHidden = grid_.VisibleColCount() + grid_.FixedCols() < grid_.ColCount();
  FlatShowScrollBar(SB_HORZ, colsHidden);
  if (colsHidden) UpdateFlatBar(SB_HORZ);
}

// ---- Proportional thumb ----

int TGridScroller::Extent(bool vertical, int from, int to) const {
  const int lw = grid_.GridLineWidth();
  int sum = 0;
  // Each row or column in [from, to) counts its size plus one grid line: three rows of 20 pixels
  // with 1-pixel lines give 63.
  for (int i = from; i < to; ++i) sum += (vertical ? grid_.RowHeights(i) : grid_.ColWidths(i)) + lw;
  return sum;
}

void TGridScroller::UpdateScroller(bool vertical) {
  // Nothing changes while the component loads, is designed, is locked or has proportional thumbs
  // off.
  if ((grid_.ComponentState() & (csLoading | csDesigning)) || !grid_.Props().ScrollProportional ||
      grid_.GetLockFlag())
    return;
  const int bar = vertical ? SB_VERT : SB_HORZ;
  TScrollInfo info;
  info.fMask = SIF_ALL;
  grid_.GetScrollInfo(bar, info);
  const int lw = grid_.GridLineWidth();
  const int fixed = vertical ? grid_.FixedRows() : grid_.FixedCols();
  const int count = vertical ? grid_.RowCount() : grid_.ColCount();
  const int first = vertical ? grid_.TopRow() : grid_.LeftCol();
  const int extent = vertical ? grid_.ClientHeight() : grid_.ClientWidth();
  // The extra lw counts the line before the first cell of each part.
  const int fixedExtent = lw + Extent(vertical, 0, fixed);
  const int total = lw + Extent(vertical, fixed, count);
  const int before = lw + Extent(vertical, fixed, first);
  // A grid whose scrollable part has no extent has nothing to share.
  if (total > 0) {
    // The visible share of the scrollable part: a client height of 300 with 21 fixed pixels over a
    // total of 1000 gives r = 0.279.
    const float r = static_cast<float>(extent - fixedExtent) / static_cast<float>(total);
    if (r < kWholeShare) {
      const TProportionalThumb thumb = ProportionalThumb(r);
      info.fMask = SIF_ALL;
      info.nMax = thumb.nMax;
      info.nPage = static_cast<unsigned>(thumb.nPage);
      if (total > extent)
        info.nPos = std::clamp(static_cast<int>(std::lround(static_cast<double>(before) / (total - extent) * 128)),
                               0, kGridScrollScale);
      else if (vertical)
        info.nPos = kGridScrollScale;
      grid_.SetScrollInfo(bar, info, true);
      UpdateFlatBar(bar);
    }
  }
  // Extent added lw per column, so subtracting lw * count compares the bare widths with the client
  // width.
  if (!vertical && (Extent(false, 0, count) - lw * count < grid_.ClientWidth() || !AllowsBar(SB_HORZ)))
    grid_.ShowScrollBar(SB_HORZ, false);
}

// ---- Scroll requests ----

void TGridScroller::BeforeScroll(bool vertical, TMessage& message) {
  const auto& settings = grid_.Props();
  unsigned code = message.WParam & 0xFFFF;
  // The low word of WParam is the scroll code, the high word the thumb position.
  int position = static_cast<int>((message.WParam >> 16) & 0xFFFF);
  if (!vertical && code == SB_THUMBPOSITION && flatActive_ && grid_.ColCount() > 0) {
    // The flat bar reports positions on its own page; a page of the whole
    // bar leaves nothing to scroll.
    const int page = static_cast<int>(std::lround(grid_.VisibleColCount() * 128.0 / grid_.ColCount()));
    // Example: 5 of 20 columns visible give page = 32; a position of 48 becomes round(48 * 127 /
    // 96) = 64.
    position = page >= 128 ? 0 : static_cast<int>(std::lround(position * 127.0 / (128 - page)));
    position = std::clamp(position, 0, kGridScrollScale);
    // The rescaled position is written back into the message, so the base handler scrolls by it.
    message.WParam = (static_cast<WPARAM>(position) << 16) | code;
  }
  const TScrollHintType wanted = vertical ? shVertical : shHorizontal;
  const bool hints = settings.ScrollHints == wanted || settings.ScrollHints == shBoth;
  if (hints && code == SB_ENDSCROLL) CloseHint();
  // Only thumb tracking shows the hint and, with ScrollSynch, moves TopRow or LeftCol live while
  // the thumb is dragged.
  if (code != SB_THUMBTRACK) return;
  if (hints) ShowThumbHint(vertical, position);
  if (!settings.ScrollSynch) return;
  if (vertical)
    grid_.SetTopRow(ScrollThumbIndex(position, grid_.RowCount() - grid_.VisibleRowCount() - grid_.FixedRows(),
                                     grid_.FixedRows()));
  else
    grid_.SetLeftCol(ScrollThumbIndex(position, grid_.ColCount() - grid_.VisibleColCount() - grid_.FixedCols(),
                                      grid_.FixedCols()));
}

void TGridScroller::AfterScroll() {
  UpdateFlatBar(SB_VERT);
  UpdateFlatBar(SB_HORZ);
  if (grid_.HasCheckBox(grid_.GetRealCol(), grid_.Row())) grid_.HideInplaceEdit();
}

void TGridScroller::ShowThumbHint(bool vertical, int thumbPosition) {
  const int index =
      vertical ? ScrollThumbIndex(thumbPosition, grid_.RowCount() - grid_.VisibleRowCount() - grid_.FixedRows(),
                                  grid_.FixedRows())
               : ScrollThumbIndex(thumbPosition, grid_.ColCount() - grid_.VisibleColCount() - grid_.FixedCols(),
                                  grid_.FixedCols());
  // The default text comes first; OnScrollHint may replace it with the same index in hand.
  AnsiString hint = AnsiString(vertical ? "Row : " : "Col : ") + IntToStr(index);
  if (grid_.OnScrollHint) grid_.OnScrollHint(&grid_, index, hint);
  // Created at the first hint and kept for the following ones.
  if (!hintWindow_) hintWindow_ = std::make_unique<THintWindow>(nullptr);
  TRect r = hintWindow_->CalcHintRect(100, hint);
  hintWindow_->SetCaption(hint);
  hintWindow_->SetColor(grid_.Props().HintColor);
  const TPoint cursor = GetCursorPos();
  // The hint sits 10 pixels right of the cursor, at the cursor's height.
  r = Bounds(r.Left + cursor.X + 10, r.Top + cursor.Y, r.Width(), r.Height());
  hintWindow_->ActivateHint(r, hint);
  hintShown_ = true;
}

void TGridScroller::CloseHint() {
  if (hintWindow_) hintWindow_->ReleaseHint();
  hintShown_ = false;
}

// ---- Size ----

bool TGridScroller::StretchOnSize() {
  const TColumnSize& size = *grid_.ColumnSize();
  if (!size.Stretch()) return false;
  // StretchColumn -1 stands for the last column.
  const int col = size.StretchColumn == -1 ? grid_.ColCount() - 1 : size.StretchColumn;
  // A stretch column the grid no longer holds has nothing to fill.
  if (col < 0 || col >= grid_.ColCount()) return false;
  int others = 0;
  for (int c = 0; c < grid_.ColCount(); ++c)
    if (c != col) others += grid_.ColWidths(c);
  // Only when the other columns leave room within the grid's width does the column stretch: widths
  // 50 and 60 in a grid 200 wide leave 90 for it.
  const bool stretch = others < grid_.Width();
  if (stretch) grid_.StretchColumn(col);
  if (AllowsBar(SB_HORZ)) grid_.ShowScrollBar(SB_HORZ, others + grid_.ColWidths(col) > grid_.ClientWidth());
  if (AllowsBar(SB_VERT))
    grid_.ShowScrollBar(SB_VERT, grid_.RowCount() - grid_.FixedRows() > grid_.VisibleRowCount());
  return stretch;
}

void TGridScroller::AfterSize() {
  const int width = grid_.Width();
  // previousWidth_ is 0 until the first call, so that call only records the width.
  if (previousWidth_ > 0 && width != previousWidth_ && grid_.ColumnSize()->SynchWithGrid) {
    grid_.HideInplaceEdit();
    // Example: a grid grown from 400 to 600 gives 1.5, and a 64-pixel column becomes 96.
    const double ratio = static_cast<double>(width) / previousWidth_;
    // A column keeps at least a pixel: one shrunk to nothing would never
    // grow back with the grid.
    for (int c = 0; c < grid_.ColCount(); ++c) {
      const int old = grid_.ColWidths(c);
      // Columns of width 0 stay at 0.
      if (old > 0) grid_.SetColWidths(c, std::max(static_cast<int>(std::lround(old * ratio)), 1));
    }
  }
  previousWidth_ = width;
  // A nested call made while the bars are updated records the width and returns before touching
  // the bars again.
  if (updatingBarsAfterSize_) return;
  updatingBarsAfterSize_ = true;
  UpdateFlatBar(SB_VERT);
  UpdateFlatBar(SB_HORZ);
  FlatShowScrollBar(SB_HORZ, grid_.VisibleColCount() + grid_.FixedCols() < grid_.ColCount());
  FlatShowScrollBar(SB_VERT, grid_.VisibleRowCount() + grid_.FixedRows() < grid_.RowCount());
  if (!AllowsBar(SB_HORZ)) grid_.ShowScrollBar(SB_HORZ, false);
  if (!AllowsBar(SB_VERT)) grid_.ShowScrollBar(SB_VERT, false);
  updatingBarsAfterSize_ = false;
}

// ---- Drag scrolling ----

void TGridScroller::FreeDragTimer() {
  if (!dragTimer_) return;
  dragTimer_->SetEnabled(false);
  // The timer may be the one whose tick runs now: it goes after the tick.
  std::shared_ptr<TTimer> leaving(dragTimer_.release());
  QueueOnWindowThread([leaving] {});
}

void TGridScroller::DragOver(int x, int y, TDragState state, bool&) {
  TDragScrollOptions& options = *grid_.DragScrollOptions();
  if (!options.Active) {
    FreeDragTimer();
    return;
  }
  const int oldDir = dragDir_;
  dragDir_ = 0;
  // Only entering or moving sets directions: up or down and left or right each at most one, so a
  // corner scrolls diagonally.
  if (state == dsDragEnter || state == dsDragMove) {
    const TDragScrollMargins& margins = *options.Margins();
    if (y < margins.TopMargin) dragDir_ |= dsdUp;
    else if (y > grid_.Height() - margins.BottomMargin) dragDir_ |= dsdDown;
    if (x < margins.LeftMargin) dragDir_ |= dsdLeft;
    else if (x > grid_.Width() - margins.RightMargin) dragDir_ |= dsdRight;
  }
  // Leaving the grid or moving out of every margin stops the timer.
  if (state == dsDragLeave || dragDir_ == 0) {
    FreeDragTimer();
    return;
  }
  const int initialDelay = options.Delays()->InitialDelay;
  if (!dragTimer_) {
    dragTimer_ = std::make_unique<TTimer>(nullptr);
    dragTimer_->SetInterval(static_cast<unsigned>(std::max(initialDelay, 0)));
    dragTimer_->OnTimer = [this](TObject*) { DragTimerProc(); };
    dragTimer_->SetEnabled(true);
  } else if (oldDir == 0) {
    dragTimer_->SetInterval(static_cast<unsigned>(std::max(initialDelay, 0)));
  }
}

void TGridScroller::DragTimerProc() {
  TDragScrollOptions& options = *grid_.DragScrollOptions();
  if (!options.Active) {
    FreeDragTimer();
    return;
  }
  // After the first tick the timer repeats at RepeatDelay.
  if (dragTimer_) dragTimer_->SetInterval(static_cast<unsigned>(std::max(options.Delays()->RepeatDelay, 0)));
  int dir = dragDir_;
  bool canScroll = true;
  if (grid_.OnDragScroll) grid_.OnDragScroll(&grid_, grid_.TopRow(), grid_.LeftCol(), dir, canScroll);
  // The handler's changed directions are kept until the next DragOver computes them anew.
  dragDir_ = dir;
  if (!canScroll) return;
  // Each tick scrolls one row or column per direction, never above the fixed part nor past the
  // last row or column.
  if ((dir & dsdUp) && grid_.TopRow() > grid_.FixedRows()) grid_.SetTopRow(grid_.TopRow() - 1);
  if ((dir & dsdDown) && grid_.VisibleRowCount() + grid_.TopRow() < grid_.RowCount())
    grid_.SetTopRow(grid_.TopRow() + 1);
  if ((dir & dsdLeft) && grid_.LeftCol() > grid_.FixedCols()) grid_.SetLeftCol(grid_.LeftCol() - 1);
  if ((dir & dsdRight) && grid_.VisibleColCount() + grid_.LeftCol() < grid_.ColCount())
    grid_.SetLeftCol(grid_.LeftCol() + 1);
}

void TVudUvizidIzed::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  // The scroller sees the drag before the base grid's own handling.
  scroller_->DragOver(x, y, state, accept);
  TBaseGrid::DragOver(source, x, y, state, accept);
}

// ---- The grid's scroll messages ----

void TVudUvizidIzed::WMVScroll(TMessage& message) {
  // The flat bar's position is rescaled before the base handler reads the message, and the flat
  // bars copy the result after it.
  scroller_->BeforeScroll(true, message);
  TBaseGrid::WMVScroll(message);
  scroller_->AfterScroll();
}

void TVudUvizidIzed::WMHScroll(TMessage& message) {
  scroller_->BeforeScroll(false, message);
  TBaseGrid::WMHScroll(message);
  scroller_->AfterScroll();
  // The footer panel's cells follow the columns: every horizontal request
  // redraws it, also one that left LeftCol where it was.
  FloatFooterUpdate();
}
