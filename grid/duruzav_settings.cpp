// The grid's settings objects: defaults, setters with side effects and the
// copying Assign of each.
#include "grid/duruzav.h"

#include "grid/zgdd.h"
#include "grid/zurinplaceedit.h"

namespace {

// Copies the data record of a source of the same class; any other source
// is ignored.
template <class Settings, class Data>
const Settings* CopyData(Settings* target, const TPersistent* source) {
  // A null source, or one of another class, makes the cast yield null, so nothing is copied.
  // Comparing with target skips copying an object onto itself. The static casts copy only the Data
  // base record, so the class's own private members stay as they are.
  const auto* s = dynamic_cast<const Settings*>(source);
  if (s && s != target) static_cast<Data&>(*target) = static_cast<const Data&>(*s);
  // The source is returned even when it is the target itself, so callers test both null and this
  // before copying their own members.
  return s;
}

// The framework's own Assign, which these settings keep: it copies nothing
// and refuses every source with its conversion error.
[[noreturn]] void RefuseAssign(const TPersistent* source, const AnsiString& className, bool sameClass) {
  // The message has three forms: a null source gives "a nil", a source of the same class names
  // that class, and any other source gives "this object". For example,
  // TColumnSize::Assign(nullptr) throws "Cannot assign a nil to a TColumnSize".
  const AnsiString from = !source ? AnsiString("a nil") : sameClass ? "a " + className : AnsiString("this object");
  throw EConvertError("Cannot assign " + from + " to a " + className);
}

}  // namespace

// ---- TCellNode ----

TCellNode::TCellNode(TVudUvizidIzed* grid) : grid_(grid) {}

// Does nothing when the value is unchanged, so setting the same value causes no repaint. A node
// with no grid stores the value without repainting.
template <class T>
void TCellNode::Change(T& field, T value) {
  if (field == value) return;
  field = value;
  if (grid_) grid_->Invalidate();
}

void TCellNode::SetNodeType(TNodeType value) { Change(nodeType_, value); }
void TCellNode::SetNodeIndent(int value) { Change(nodeIndent_, value); }
void TCellNode::SetShowTree(bool value) { Change(showTree_, value); }
void TCellNode::SetShowTreeFull(bool value) { Change(showTreeFull_, value); }
// TreeColor is a public field of TCellNodeData, so writing it directly stores the colour without
// the repaint this setter adds.
void TCellNode::SetTreeColor(TColor value) { Change(TreeColor, value); }

// A new glyph shows on the nodes at once.
void TCellNode::SetExpandGlyph(const TBitmap& glyph) {
  // Copies the image content, so this node never shares the caller's bitmap. It repaints even when
  // the image is the same.
  expandGlyph_.SetImage(glyph.Image());
  if (grid_) grid_->Invalidate();
}

void TCellNode::SetContractGlyph(const TBitmap& glyph) {
  contractGlyph_.SetImage(glyph.Image());
  if (grid_) grid_->Invalidate();
}

void TCellNode::Assign(const TPersistent* source) {
  // CopyData copies Color, ExpandOne, NodeColor and TreeColor. The private fields below are
  // assigned directly, without repainting, and the two glyph setters then repaint up to twice.
  const TCellNode* s = CopyData<TCellNode, TCellNodeData>(this, source);
  if (!s || s == this) return;
  nodeType_ = s->nodeType_;
  nodeIndent_ = s->nodeIndent_;
  showTree_ = s->showTree_;
  showTreeFull_ = s->showTreeFull_;
  SetExpandGlyph(s->expandGlyph_);
  SetContractGlyph(s->contractGlyph_);
}

// ---- Plain settings ----

void TSizeWhileTyping::Assign(const TPersistent* source) {
  // The cast result becomes sameClass; it only chooses the wording of the error, since every
  // source is refused.
  RefuseAssign(source, "TSizeWhileTyping", dynamic_cast<const TSizeWhileTyping*>(source));
}

// The navigation settings live entirely in the data record, so copying that record copies the
// whole object.
void TNavigation::Assign(const TPersistent* source) { CopyData<TNavigation, TNavigationData>(this, source); }

void THTMLSettings::Assign(const TPersistent* source) {
  // The column widths are copied with the record. When s is this, the vector is assigned to
  // itself.
  if (const THTMLSettings* s = CopyData<THTMLSettings, THTMLSettingsData>(this, source)) colWidths_ = s->colWidths_;
}

void TPrintSettings::Assign(const TPersistent* source) {
  const TPrintSettings* s = CopyData<TPrintSettings, TPrintSettingsData>(this, source);
  if (!s || s == this) return;
  // Fonts and title lines are copied by content through their own Assign. PrintFixedWithSelection
  // is not part of the record and is left alone.
  titleLines_.Assign(s->titleLines_);
  font_.Assign(s->font_);
  fixedFont_.Assign(s->fixedFont_);
  headerFont_.Assign(s->headerFont_);
  footerFont_.Assign(s->footerFont_);
}

// ---- TMouseActions ----

void TMouseActions::Assign(const TPersistent* source) {
  const TMouseActions* s = CopyData<TMouseActions, TMouseActionsData>(this, source);
  if (!s || s == this) return;
  // The whole array is copied as it stands, without the design-time exclusion that SetDisjunct
  // applies. HotmailRowSelect goes through its setter so that the grid repaints.
  disjunct_ = s->disjunct_;
  SetHotmailRowSelect(s->hotmailRowSelect_);
}

void TMouseActions::SetHotmailRowSelect(bool value) {
  hotmailRowSelect_ = value;
  if (grid_) grid_->Invalidate();
}

// which indexes disjunct_: 0 is row, 1 is column and 2 is cell selection. At design time with
// {true,false,false}, SetDisjunctColSelect(true) gives {false,true,false}; at run time it gives
// {true,true,false}. Setting false never changes the other two.
void TMouseActions::SetDisjunct(int which, bool value) {
  disjunct_[which] = value;
  if (value && grid_ && (grid_->ComponentState() & csDesigning))
    for (int other = 0; other < 3; ++other)
      if (other != which) disjunct_[other] = false;
}

// ---- TColumnSize ----

void TColumnSize::Assign(const TPersistent* source) {
  RefuseAssign(source, "TColumnSize", dynamic_cast<const TColumnSize*>(source));
}

void TColumnSize::SetStretch(bool value) {
  stretch_ = value;
  // For a grid with a parent, StretchColumn is called whichever value was set. It receives the
  // StretchColumn index from TColumnSizeData, which defaults to -1.
  if (grid_ && grid_->Parent()) grid_->StretchColumn(StretchColumn);
}

// ---- Settings of the look ----

void TGridLookSettings::RepaintGrid() {
  // A settings object made without a grid stores its values but never repaints.
  if (grid_) grid_->Invalidate();
}

void TBackGround::SetBitmap(const TBitmap& bitmap) {
  bitmap_.SetImage(bitmap.Image());
  RepaintGrid();
}

void TBackGround::Assign(const TPersistent* source) {
  // TBackGround has no data record, so every field is copied here by hand.
  const auto* s = dynamic_cast<const TBackGround*>(source);
  if (!s || s == this) return;
  top_ = s->top_;
  left_ = s->left_;
  display_ = s->display_;
  bitmap_.SetImage(s->bitmap_.Image());
  cells_ = s->cells_;
  color_ = s->color_;
  colorTo_ = s->colorTo_;
  RepaintGrid();
}

// While banding is off, colour and length changes are stored but not painted. SetActive always
// repaints, so switching banding on shows the stored values.
void TBands::RepaintIfActive() {
  if (active_) RepaintGrid();
}

void TBands::SetPrimaryColor(TColor value) {
  primaryColor_ = value;
  RepaintIfActive();
}

void TBands::SetPrimaryLength(int value) {
  primaryLength_ = value;
  RepaintIfActive();
}

void TBands::SetSecondaryColor(TColor value) {
  secondaryColor_ = value;
  RepaintIfActive();
}

void TBands::SetSecondaryLength(int value) {
  secondaryLength_ = value;
  RepaintIfActive();
}

// Assign repaints the grid whether or not the copied bands are active.
void TBands::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TBands*>(source);
  if (!s || s == this) return;
  active_ = s->active_;
  primaryColor_ = s->primaryColor_;
  primaryLength_ = s->primaryLength_;
  secondaryColor_ = s->secondaryColor_;
  secondaryLength_ = s->secondaryLength_;
  Print = s->Print;
  RepaintGrid();
}

void TControlLook::CopyGlyph(TBitmap& own, const TBitmap& glyph) {
  own.SetImage(glyph.Image());
  RepaintGrid();
}

void TControlLook::SetFixedGradientFrom(TColor value) {
  fixedGradientFrom_ = value;
  // clNone is stored but not passed on, so the grid keeps the gradient colour it was given last.
  if (value != clNone && Grid()) Grid()->SetRUDGradFrom(value);
}

void TControlLook::SetFixedGradientTo(TColor value) {
  fixedGradientTo_ = value;
  if (value != clNone && Grid()) Grid()->SetRUDGradTo(value);
}

void TControlLook::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TControlLook*>(source);
  // Copies the sizes, style, glyphs, margins and colours. The gradient colours,
  // DropDownAlwaysVisible, FlatButton, ProgressXP and the two NoDisabled switches are not copied.
  if (!s || s == this) return;
  checkSize_ = s->checkSize_;
  radioSize_ = s->radioSize_;
  controlStyle_ = s->controlStyle_;
  checkedGlyph_.SetImage(s->checkedGlyph_.Image());
  unCheckedGlyph_.SetImage(s->unCheckedGlyph_.Image());
  radioOnGlyph_.SetImage(s->radioOnGlyph_.Image());
  radioOffGlyph_.SetImage(s->radioOffGlyph_.Image());
  progressMarginX_ = s->progressMarginX_;
  progressMarginY_ = s->progressMarginY_;
  commentColor_ = s->commentColor_;
  color_ = s->color_;
  ProgressBorderColor = s->ProgressBorderColor;
  CheckAlwaysActive = s->CheckAlwaysActive;
  RadioAlwaysActive = s->RadioAlwaysActive;
  RepaintGrid();
}

// ---- Sorting, grouping and filtering ----

void TSortSettings::SetShow(bool value) {
  // An unchanged value causes no repaint.
  if (show_ == value) return;
  show_ = value;
  RepaintGrid();
}

void TSortSettings::SetRow(int value) {
  // Equal to FixedRows is accepted. With 1 fixed row, SetRow(1) is stored and SetRow(2) throws
  // before row_ changes. With no grid, nothing is checked.
  if (Grid() && value > Grid()->FixedRows()) throw Exception("Sort row should be smaller than number of fixed rows");
  row_ = value;
}

void TSortSettings::Assign(const TPersistent* source) {
  const TSortSettings* s = CopyData<TSortSettings, TSortSettingsData>(this, source);
  if (!s || s == this) return;
  show_ = s->show_;
  // The row is copied directly, so SetRow's check against the fixed rows is not applied.
  row_ = s->row_;
  upGlyph_.SetImage(s->upGlyph_.Image());
  downGlyph_.SetImage(s->downGlyph_.Image());
  indexUpGlyph_.SetImage(s->indexUpGlyph_.Image());
  indexDownGlyph_.SetImage(s->indexDownGlyph_.Image());
  RepaintGrid();
}

void TGrouping::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TGrouping*>(source);
  // Grouping holds no grid, so Assign does not repaint.
  if (!s || s == this) return;
  HeaderColor = s->HeaderColor;
  HeaderColorTo = s->HeaderColorTo;
  HeaderTextColor = s->HeaderTextColor;
  HeaderUnderline = s->HeaderUnderline;
  MergeHeader = s->MergeHeader;
  MergeSummary = s->MergeSummary;
  SummaryColor = s->SummaryColor;
  SummaryColorTo = s->SummaryColorTo;
  SummaryTextColor = s->SummaryTextColor;
  SummaryLine = s->SummaryLine;
}

void TFilterData::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TFilterData*>(source);
  if (!s || s == this) return;
  Column = s->Column;
  Condition = s->Condition;
  CaseSensitive = s->CaseSensitive;
  Data = s->Data;
  Prefix = s->Prefix;
  Suffix = s->Suffix;
  Operation = s->Operation;
}

void TFilter::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TFilter*>(source);
  if (!s || s == this) return;
  // The guard against this is needed because Clear would empty the source before its items were
  // copied. The copied conditions keep the source's order.
  Clear();
  for (int i = 0; i < s->Count(); ++i) Add()->Assign(s->GetItem(i));
}

// The item is created as a TFilterData, which is why casting AddItem's result back to TFilterData
// holds.
TFilterData* TFilter::Add() { return static_cast<TFilterData*>(AddItem(std::make_unique<TFilterData>())); }

TFilterData* TFilter::Insert(int) { return Add(); }

// The existing condition is overwritten by Assign rather than replaced, so the item pointers held
// elsewhere stay the same.
void TFilter::SetItem(int index, const TFilterData& value) { GetItem(index)->Assign(&value); }

TFilterData* TFilter::GetColFilter(int col) {
  // Scans from the start and returns the first condition on col. For example, with conditions on
  // columns 2 and 5, GetColFilter(3) appends a third condition with Column 3 and every other field
  // at its default, so a lookup can grow the filter.
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Column == col) return GetItem(i);
  TFilterData* added = Add();
  added->Column = col;
  return added;
}

// ---- Drag and drop ----

void TDragDropSettings::SetOleDropTarget(bool value) {
  oleDropTarget_ = value;
  // The value is stored even at design time or without a grid. Registering and revoking happen
  // only at run time.
  if (!grid_ || (grid_->ComponentState() & csDesigning)) return;
  if (value)
    grid_->RegisterOleDropTarget();
  else
    grid_->RevokeOleDropTarget();
}

void TDragDropSettings::SetOleDropRTF(bool value) {
  SetRTFAware(value);
  oleDropRTF_ = value;
}

void TDragScrollDelays::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TDragScrollDelays*>(source);
  if (!s || s == this) return;
  InitialDelay = s->InitialDelay;
  RepeatDelay = s->RepeatDelay;
}

void TDragScrollMargins::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TDragScrollMargins*>(source);
  if (!s || s == this) return;
  TopMargin = s->TopMargin;
  BottomMargin = s->BottomMargin;
  LeftMargin = s->LeftMargin;
  RightMargin = s->RightMargin;
}

void TDragScrollOptions::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TDragScrollOptions*>(source);
  if (!s || s == this) return;
  margins_.Assign(&s->margins_);
  delays_.Assign(&s->delays_);
  Active = s->Active;
}

// ---- Settings that report through their events ----

void TBalloonSettings::SetEnable(bool value) {
  enable_ = value;
  // Fires even when the value did not change.
  if (OnEnableChange) OnEnableChange(this);
}

void TBalloonSettings::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TBalloonSettings*>(source);
  if (!s || s == this) return;
  TextColor = s->TextColor;
  BackgroundColor = s->BackgroundColor;
  InitialDelay = s->InitialDelay;
  AutoHideDelay = s->AutoHideDelay;
  ReshowDelay = s->ReshowDelay;
  // enable_ is written directly so that Assign does not fire OnEnableChange.
  enable_ = s->enable_;
}

void TShowModified::SetColor(TColor value) {
  color_ = value;
  if (OnChange) OnChange(this);
}

void TShowModified::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TShowModified*>(source);
  if (!s || s == this) return;
  Enabled = s->Enabled;
  // SetColor fires OnChange even when the colour is unchanged; Enabled is copied first.
  SetColor(s->color_);
}

// ---- The grid's side ----

namespace {

// Stores a changed value and repaints the grid; an unchanged one does
// nothing.
template <class T>
void RepaintOnChange(TVudUvizidIzed& grid, T& field, T value) {
  if (field == value) return;
  field = value;
  grid.Invalidate();
}

}  // namespace

void TVudUvizidIzed::RegisterOleDropTarget() {
  OleDragDrop().RegisterTarget();
  // The flag is read back from OleDragDrop rather than set to true, so it shows whether the
  // registration actually took effect.
  oleDropTargetRegistered_ = OleDragDrop().TargetRegistered();
}

void TVudUvizidIzed::RevokeOleDropTarget() {
  OleDragDrop().RevokeTarget();
  oleDropTargetRegistered_ = false;
}

void TVudUvizidIzed::SetRUDGradFrom(TColor color) {
  // ColorToRGB turns a system colour into its RGB value at the time of the call; later changes to
  // that system colour are not followed.
  rudFrom_ = ColorToRGB(color);
  Invalidate();
}

void TVudUvizidIzed::SetRUDGradTo(TColor color) {
  rudTo_ = ColorToRGB(color);
  Invalidate();
}

void TVudUvizidIzed::SetActiveCellShow(bool show) {
  settings_.ActiveCellShow = show;
  Invalidate();
}

void TVudUvizidIzed::SetActiveCellColor(TColor color) {
  settings_.ActiveCellColor = color;
  Invalidate();
}

void TVudUvizidIzed::SetActiveCellColorTo(TColor color) {
  settings_.ActiveCellColorTo = color;
  Invalidate();
}

void TVudUvizidIzed::SetActiveCellFont(const TFont& font) {
  activeCellFont_.Assign(font);
  Invalidate();
}

void TVudUvizidIzed::SetXYOffset(TPoint offset) {
  XYOffset = offset;
  Invalidate();
}

void TVudUvizidIzed::SetURLColor(TColor color) {
  settings_.URLColor = color;
  // The URL colour repaints only while URLs are shown.
  if (settings_.URLShow) Invalidate();
}

void TVudUvizidIzed::SetURLShow(bool show) {
  settings_.URLShow = show;
  Invalidate();
}

void TVudUvizidIzed::SetLook(TGridLook look) {
  // An unchanged look causes no repaint. The footer is skipped while the component is still
  // loading.
  if (settings_.Look == look) return;
  settings_.Look = look;
  Invalidate();
  // The footer panel draws its cells in the grid's look.
  if (!(ComponentState() & csLoading)) floatingFooter_.Invalidate();
}

void TVudUvizidIzed::SetURLFull(bool full) {
  settings_.URLFull = full;
  if (settings_.URLShow) Invalidate();
}

// Only column 0 is repainted.
void TVudUvizidIzed::ModifiedChanged(TObject*) { InvalidateCol(0); }

void TVudUvizidIzed::SetSelectionColor(TColor color) { RepaintOnChange(*this, settings_.SelectionColor, color); }
void TVudUvizidIzed::SetSelectionColorTo(TColor color) { RepaintOnChange(*this, settings_.SelectionColorTo, color); }
void TVudUvizidIzed::SetSelectionTextColor(TColor color) {
  RepaintOnChange(*this, settings_.SelectionTextColor, color);
}
void TVudUvizidIzed::SetSelectionRectangle(bool on) { RepaintOnChange(*this, settings_.SelectionRectangle, on); }
void TVudUvizidIzed::SetSelectionResizer(bool on) { RepaintOnChange(*this, settings_.SelectionResizer, on); }
void TVudUvizidIzed::SetShowSelection(bool on) { RepaintOnChange(*this, settings_.ShowSelection, on); }

void TVudUvizidIzed::SetVAlignment(TVAlignment alignment) {
  settings_.VAlignment = alignment;
  // While GetLockFlag returns true, the alignment is stored without a repaint.
  if (!GetLockFlag()) Invalidate();
}

void TVudUvizidIzed::SetFlat(bool flat) {
  settings_.Flat = flat;
  if (!(ComponentState() & csLoading)) Invalidate();
}

void TVudUvizidIzed::SetFixedFooters(int count) {
  settings_.FixedFooters = count;
  Invalidate();
}

void TVudUvizidIzed::SetFixedRightCols(int count) {
  settings_.FixedRightCols = count;
  Invalidate();
}

void TVudUvizidIzed::SetMaxEditLength(int length) {
  settings_.MaxEditLength = length;
  TInplaceEdit* editor = InplaceEditor();
  // Without an active in-place editor, the length is only stored in settings_.
  if (!editor) return;
  const int limit = GetEditLimit();
  editor->SetMaxLength(limit);
  // The multi-line editor has no length of its own: the text editor's
  // filters keep the limit.
  if (auto* textEditor = dynamic_cast<TZurInplaceEdit*>(editor)) textEditor->SetLengthLimit(limit);
}

int TVudUvizidIzed::GetEditLimit() { return settings_.MaxEditLength; }

void TVudUvizidIzed::SetIntegralHeight(bool on) {
  settings_.IntegralHeight = on;
  // Sets the grid's current bounds again, so the sizing code runs once more with the new
  // IntegralHeight.
  SetBounds(Left(), Top(), Width(), Height());
}

void TVudUvizidIzed::SetScrollBarAlways(TScrollBarAlways always) {
  settings_.ScrollBarAlways = always;
  // The scroll bars are updated at once for the new setting.
  UpdateScrollBars(true);
}
