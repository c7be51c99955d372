// Construction, defaults and lifecycle of the grid: loading, assigning,
// following the owner form's size, bounds and scroll bars, the header lists
// and the columns merged by list.
#include <QApplication>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "framework/application.h"
#include "framework/forms.h"
#include "framework/messaging.h"
#include "framework/streams.h"
#include "framework/thread.h"
#include "grid/duruzav.h"
#include "grid/duruzav_cellpainter.h"
#include "grid/footerpanel.h"

namespace {

// The grid timer: blinking, hover tracking and the type-ahead reset.
constexpr unsigned kGridTimer = 111;
constexpr unsigned kGridTimerPeriod = 500;  // ms

int SystemScrollBarWidth() {
  QStyle* style = qApp ? QApplication::style() : nullptr;
  return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

}  // namespace

TVudUvizidIzed::TVudUvizidIzed(TComponent* owner)
    : TBaseGrid(owner), TGridCellGraphics(*this), painter_(std::make_unique<TGridCellPainter>(*this)) {
  fixedFont_.SetName("Tahoma");
  fixedFont_.SetStyle(fsBold);
  fixedFont_.OnChange = [this](TObject* sender) { FixedFontChanged(sender); };
  activeCellFont_.SetStyle(fsBold);
  if (ComponentState() & csDesigning) activeCellFont_.SetName("Tahoma");
  activeCellFont_.OnChange = [this](TObject* sender) { FixedFontChanged(sender); };
  columnHeaders_.OnChange = [this](TObject* sender) { ColHeaderChanged(sender); };
  rowHeaders_.OnChange = [this](TObject* sender) { RowHeaderChanged(sender); };
  mergedColumns_.OnChange = [this](TObject*, int, int) {
    UndoColumnMerge();
    ApplyColumnMerge();
  };

  SetRowCount(10);
  SetBounds(Left(), Top(), 400, 250);
  InstallFormResize();

  // A grid made in code keeps its header rows and columns as a loaded one
  // does (FixedRowAlways, FixedColAlways).
  rememberedFixedRows_ = FixedRows();
  rememberedFixedCols_ = FixedCols();
  columnVisible_.fill(true);
  SetDefaultRowHeight(21);
  rememberedDefaultRowHeight_ = DefaultRowHeight();
  rudTo_ = ColorToRGB(clBtnFace);
  settings_.ScrollWidth = SystemScrollBarWidth();
  input_.wheelScrollLines = QApplication::wheelScrollLines();
  // The first scroll compares with where the grid starts.
  input_.lastLeftCol = LeftCol();
  input_.lastTopRow = TopRow();
  showModified_.OnChange = [this](TObject* sender) { ModifiedChanged(sender); };
  SearchFooter()->OnChange = [this](TObject* sender) { SearchChanged(sender); };
  if (!(ComponentState() & csDesigning)) editControls_ = std::make_unique<TGridEditControls>(this, themedLook_);
}

TVudUvizidIzed::~TVudUvizidIzed() {
  if (editControls_) editControls_->FreeControls();
  RestoreFormResize();
  BalloonDone();
  if (columnSize_.Save) {
    // Widths that could not be kept are said from the message loop, once
    // the grid has gone: a box inside the destruction would hold up
    // whoever destroys the grid, and the program goes on either way.
    try {
      SaveColSizes();
    } catch (const std::exception&) {
      QueueOnWindowThread([error = std::current_exception()] { std::rethrow_exception(error); });
    }
  }
  if (loadedFromStream_) SetCursor(loadedCursor_);
  // A properties object that both a shown and a hidden row hold is the
  // hidden rows' to free: the shown cells let go of theirs first, while the
  // hidden rows are still here to be asked.
  if (SharesObjects()) ClearProps();
}

// ---- Unit routines ----

void SetTransparentStyle(TWinControl* control) { control->Widget()->setAttribute(Qt::WA_TransparentForMouseEvents); }

// ---- The owner form's resize ----

void TVudUvizidIzed::InstallFormResize() {
  auto* form = dynamic_cast<TForm*>(Owner());
  if (!form || (ComponentState() & csDesigning)) return;
  resizeForm_ = form;
  previousFormResize_ = form->OnResize;
  form->OnResize = [this](TObject* sender) { GridResize(sender); };
  formSize_ = {form->Width(), form->Height()};
}

void TVudUvizidIzed::RestoreFormResize() {
  if (!resizeForm_) return;
  // A form that is being destroyed frees its components after its own
  // members are gone: there is no handler left to give back.
  if (!(resizeForm_->ComponentState() & csDestroying)) resizeForm_->OnResize = previousFormResize_;
  resizeForm_ = nullptr;
}

// The grid follows each change of the form's size. A change that would
// leave the grid no width or no height is not followed at all, and the
// form's size it was measured from is kept, so that the grid stays as it
// was until the form grows past that size again.
void TVudUvizidIzed::GridResize(TObject* sender) {
  if (ComponentState() & (csDesigning | csDestroying)) return;
  auto* form = dynamic_cast<TForm*>(sender);
  if (form && !(ComponentState() & csLoading)) {
    const TSize now{form->Width(), form->Height()};
    if (settings_.SizeWithForm) {
      const int width = Width() + now.cx - formSize_.cx;
      const int height = Height() + now.cy - formSize_.cy;
      if (width > 0 && height > 0) {
        formSize_ = now;
        SetBounds(Left(), Top(), width, height);
      }
    } else {
      formSize_ = now;
    }
  }
  // The form's own handler is the application's: what it throws is no
  // failure of the resize, which goes on to fill the width.
  if (previousFormResize_) {
    try {
      previousFormResize_(sender);
    } catch (const std::exception&) {
    }
  }
  StretchAfterChange();
}

// ---- The window ----

namespace {

// The stored widths are applied as the grid comes up: a store that cannot
// be read is said through the application's report of errors, and the grid
// comes up with the widths it has.
void LoadStoredColSizes(TVudUvizidIzed& grid) {
  try {
    grid.LoadColSizes();
  } catch (const std::exception&) {
    Application->HandleException(&grid);
  }
}

}  // namespace

// The grid's window comes into being with its parent: the stored widths are
// applied then, as when the grid has finished loading, the grid timer
// starts and a shown footer's panel takes the footer's whole height.
void TVudUvizidIzed::SetParent(TWinControl* parent) {
  TBaseGrid::SetParent(parent);
  if (!parent) return;
  footerPanel_->SetHeight(floatingFooter_.Visible() ? floatingFooter_.Height() : 0);
  const bool firstWindow = !std::exchange(windowCreated_, true);
  if (columnSize_.Save && firstWindow && !(ComponentState() & csLoading)) LoadStoredColSizes(*this);
  SetTimer(this, kGridTimer, kGridTimerPeriod);
  if ((ComponentState() & csDesigning) && !loadedFromStream_ && !(ComponentState() & csLoading))
    Font()->SetName("Tahoma");
}

void TVudUvizidIzed::WMSize(TMessage& message) {
  // The grid's own parts go before its base when it is destroyed.
  const bool stretched = scroller_ && scroller_->StretchOnSize();
  // The platform's handling runs even after a stretch: it places the
  // aligned panels and fires OnResize.
  TBaseGrid::WMSize(message);
  if (scroller_ && !stretched) scroller_->AfterSize();
}

// ---- Header lists and the columns merged by list ----

void TVudUvizidIzed::ColHeaderChanged(TObject*) {
  UpdateColHeaders();
  ShowColumnHeaders();
}

void TVudUvizidIzed::RowHeaderChanged(TObject*) { ShowRowHeaders(); }

void TVudUvizidIzed::SetRowIndicator(const TBitmap& bitmap) {
  rowIndicator_.SetImage(bitmap.Image());
  rowIndicator_.SetTransparent(bitmap.Transparent());
  RepaintCell(0, Row());
}

void TVudUvizidIzed::ApplyColumnMerge() {
  for (int i = 0; i < mergedColumns_.Count(); ++i) MergeColumnCells(mergedColumns_.Items(i), i == 0);
}

// Every stored column: a merged column may lie behind a hidden one.
void TVudUvizidIzed::UndoColumnMerge() {
  for (int c = 0; c < TotalColCount(); ++c) SplitColumnCells(c);
}

// ---- Loading and assigning ----

void TVudUvizidIzed::Loaded() {
  TBaseGrid::Loaded();
  loadedCursor_ = Cursor();
  ShowColumnHeaders();
  ShowRowHeaders();
  if (settings_.Look == glRUD) {
    rudFrom_ = clSilver;
    rudTo_ = clWhite;
  }
  if (columnSize_.Save) LoadStoredColSizes(*this);
  rememberedFixedRows_ = FixedRows();
  rememberedFixedCols_ = FixedCols();
  rememberedDefaultRowHeight_ = DefaultRowHeight();
  MinColWidth = 10;
  MinRowHeight = DefaultRowHeight();
  loadedFromStream_ = true;
  if (Options() & goAlwaysShowEditor) {
    navigation_.AlwaysEdit = true;
    SetOptions(Options() & ~goAlwaysShowEditor);
  }
  // Without visual styles the themed controls are drawn the classic way.
  if (!themedLook_ && controlLook_.ControlStyle() == csTheme && !(ComponentState() & csDesigning))
    controlLook_.SetControlStyle(csClassic);
  if (balloon_.Enable()) BalloonInit();
  // The stream may have set the switch without its setter: the search bar's
  // buttons take the look it asks for now.
  SearchFooter()->SetAutoThemeAdapt(settings_.AutoThemeAdapt);
  SearchChanged(this);
  UpdateScrollBars(false);
  if (settings_.AutoThemeAdapt) ThemeAdapt();
}

void TVudUvizidIzed::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TVudUvizidIzed*>(source);
  if (!s || s == this) return;
  auto* src = const_cast<TVudUvizidIzed*>(s);
  SetFont(*src->Font());
  settings_.ActiveCellColor = s->settings_.ActiveCellColor;
  settings_.ActiveCellColorTo = s->settings_.ActiveCellColorTo;
  activeCellFont_.Assign(s->activeCellFont_);
  settings_.ActiveCellShow = s->settings_.ActiveCellShow;
  SetActiveRowShow(s->ActiveRowShow());
  SetAlign(s->Align());
  settings_.AnchorHint = s->settings_.AnchorHint;
  settings_.AutoNumAlign = s->settings_.AutoNumAlign;
  settings_.AutoSize = s->settings_.AutoSize;
  SetAutoThemeAdapt(s->settings_.AutoThemeAdapt);
  mouseActions_.Assign(&s->mouseActions_);
  navigation_.Assign(&s->navigation_);
  grouping_.Assign(&s->grouping_);
  SearchFooter()->Assign(src->SearchFooter());
  printSettings_.Assign(&s->printSettings_);
  filter_.Assign(&s->filter_);
  htmlSettings_.Assign(&s->htmlSettings_);
  bands_.Assign(&s->bands_);
  cellNode_.Assign(&s->cellNode_);
  sortSettings_.Assign(&s->sortSettings_);
  dragScrollOptions_.Assign(&s->dragScrollOptions_);

  SetColCount(s->ColCount());
  SetRowCount(s->RowCount());
  SetFixedRows(s->FixedRows());
  SetFixedCols(s->FixedCols());
  SetDefaultColWidth(s->DefaultColWidth());
  SetDefaultRowHeight(s->DefaultRowHeight());
  SetOptions(s->Options());
  // The cells come through the binary cell stream, which carries their
  // properties and graphics (copies, never shared between grids) and every
  // column's width and row's height; the fixed cells go with them.
  TMemoryStream stream;
  const bool exportFixed = std::exchange(src->ExportFixedCells, true);
  try {
    src->SaveToBinStream(stream);
  } catch (...) {
    src->ExportFixedCells = exportFixed;
    throw;
  }
  src->ExportFixedCells = exportFixed;
  stream.SetPosition(0);
  LoadFromBinStream(stream);
  Invalidate();
}

// ---- Size and scroll bars ----

void TVudUvizidIzed::SetRowCount(int count) {
  // The controls' rows are brought up to date while the rows a smaller
  // count drops still hold their cells (SizeChanged takes them along).
  if (count < RowCount()) {
    // A load forgets every hidden row once it is kept, and gives them back
    // as they were when it fails: it leaves folded nodes folded.
    if (!loadRunning_) OpenFoldedNodesFrom(std::max(count, 0));
    CellControlsFollowCells();
  }
  TBaseGrid::SetRowCount(count);
  SetDisplRowLimit(RowCount());
}

void TVudUvizidIzed::SetRowCountEx(int count) {
  if (settings_.FixedRowAlways && RowCount() == GetFixedRowsEx()) UnHideSelection();
  SetRowCount(count);
  RestoreFixedRows();
  FloatFooterUpdate();
  UpdateVScroller();
  UpdateHScroller();
  UpdateScrollBars(false);
}

// A grid emptied down to its header row loses its fixed rows; with
// FixedRowAlways they come back once there are rows below them again.
void TVudUvizidIzed::RestoreFixedRows() {
  if (settings_.FixedRowAlways && RowCount() > rememberedFixedRows_ && FixedRows() != rememberedFixedRows_)
    SetFixedRows(rememberedFixedRows_);
}

void TVudUvizidIzed::SetFixedRows(int count) {
  TBaseGrid::SetFixedRows(count);
  rememberedFixedRows_ = count;
}

void TVudUvizidIzed::SetFixedCols(int count) {
  TBaseGrid::SetFixedCols(count);
  rememberedFixedCols_ = count;
}

// A gradient background spans the whole client area: a new size redraws it
// all.
void TVudUvizidIzed::Resize() {
  TBaseGrid::Resize();
  const TBackGroundDisplay display = backGround_.Display();
  if ((display == bdGradientHorz || display == bdGradientVert) && backGround_.ColorTo() != clNone) Invalidate();
  UpdateScrollBars(false);
}

void TVudUvizidIzed::SetBounds(int left, int top, int width, int height) {
  if (settings_.IntegralHeight && !GetLockFlag() && DefaultRowHeight() >= 1) {
    // The standard bar's own height: ScrollWidth sizes the flat bars only.
    const int h = AllColsFit() ? 0 : SystemScrollBarWidth();
    const int b = settings_.SingleBorder ? 2 : 0;
    const int usable = height - h - b;
    height = usable - usable % DefaultRowHeight() + h + 2 * b;
  }
  TBaseGrid::SetBounds(left, top, width, height);
}

void TVudUvizidIzed::ScrollBarPolicy(bool vertical, bool fits, bool& show, bool& enable) const {
  const TScrollBarAlways always = settings_.ScrollBarAlways;
  if (always == saNone) {
    TBaseGrid::ScrollBarPolicy(vertical, fits, show, enable);
  } else {
    const bool wanted = always == saBoth || always == (vertical ? saVert : saHorz);
    show = !fits || wanted;
    enable = !fits;
  }
  // ScrollBars names the bars the grid may show at all.
  if (scroller_ && !scroller_->AllowsBar(vertical ? SB_VERT : SB_HORZ)) show = false;
}

// Without ScrollBarAlways the bars already follow the grid's size; forcing
// adds nothing.
void TVudUvizidIzed::UpdateScrollBars(bool) { SyncScrollBars(); }
