// The graphic store of the cells and the operations that add, query,
// change and remove cell graphics.
#include <cstdint>
#include <memory>

#include "framework/imglist.h"
#include "grid/duruzav.h"
#include "grid/duruzav_cellpaint.h"

// ---- Store ----

// The row check boxes show the row's own flag, kept by real row under
// RowSelectPersistent.
TCellGraphic* TGridCellGraphics::GetCellGraphic(int col, int row) {
  // By real column: hidden columns leave real indexes up to TotalColCount.
  if (col < 0 || row < 0 || col >= grid_.TotalColCount() || row >= grid_.RowCount()) return nullptr;
  // Under HotmailRowSelect, column 0 of every row answers with the grid's single rowCheckGraphic_.
  // Its fields are rewritten on each call, so a pointer kept from one row shows the state of
  // whichever row was asked for last. The box is transparent under the csFlat control style, and
  // it is checked from the row selection of DisjunctRow(row).
  if (col == 0 && grid_.mouseActions_.HotmailRowSelect()) {
    grid_.rowCheckGraphic_.CellType = ctRowCheckBox;
    grid_.rowCheckGraphic_.CellTransparent = grid_.controlLook_.ControlStyle() == csFlat;
    grid_.rowCheckGraphic_.CellBoolean = grid_.GetRowSelect(grid_.DisjunctRow(row));
    return &grid_.rowCheckGraphic_;
  }
  // In every other case this returns the cell's stored object, or null when there is none or when
  // it is not a TCellGraphic.
  return dynamic_cast<TCellGraphic*>(grid_.GetGraphicObjectEx(col, row));
}

// Negative indexes give ctEmpty without touching the store. Indexes past the end reach
// GetCellGraphic, which returns null, so they give ctEmpty as well.
TCellType TGridCellGraphics::GetCellType(int col, int row) {
  if (col < 0 || row < 0) return ctEmpty;
  // This answers before the store is read and does not refresh the shared graphic's fields, which
  // GetCellGraphic does.
  if (col == 0 && grid_.mouseActions_.HotmailRowSelect()) return ctRowCheckBox;
  const TCellGraphic* graphic = GetCellGraphic(col, row);
  return graphic ? graphic->CellType : ctEmpty;
}

// The new graphic is made before the old one goes, and a cell text set
// to make the cell record is put back: out of memory, the cell keeps its
// text and its graphic.
TCellGraphic* TGridCellGraphics::CreateCellGraphic(int col, int row) {
  // The unique_ptr owns the graphic until the store has taken it, so an exception from
  // SetGraphicObjectEx frees it during unwinding.
  auto made = std::make_unique<TCellGraphic>();
  // The cell record must exist before it can hold the graphic.
  const bool wasEmpty = grid_.GetGridCell(col, row).empty();
  // A single space is the placeholder text, and it is cleared again below whether the store
  // succeeds or throws.
  if (wasEmpty) grid_.SetGridCell(col, row, " ");
  TCellGraphic* graphic = made.get();
  try {
    // Storing frees the graphic of the cell's own it replaces; a shared one
    // answering for the cell lives on.
    grid_.SetGraphicObjectEx(col, row, graphic);
    // Ownership passes to the cell record only after the store has returned.
    made.release();
  } catch (...) {
    if (wasEmpty) grid_.SetGridCell(col, row, "");
    throw;
  }
  // The text is emptied again so that a cell holding only a graphic shows no stray space.
  if (wasEmpty) grid_.SetGridCell(col, row, "");
  // RepaintCell takes a display column, while the store is keyed by real column, hence
  // DisplColIndex.
  grid_.RepaintCell(grid_.DisplColIndex(col), row);
  return graphic;
}

// A shared graphic (the row check box, or a virtual check box a descendant
// answers for many cells) is not the cell's to free; the slot is emptied
// all the same, and a graphic of the cell's own behind the shared one goes
// with it (emptying the slot frees it).
bool TGridCellGraphics::FreeCellGraphic(int col, int row) {
  // Because this goes through GetCellGraphic, a column-0 row check box counts as present, and the
  // call returns true even when nothing of the cell's own is stored.
  if (!GetCellGraphic(col, row)) return false;
  // The slot is written only when it holds something, so a shared graphic with nothing behind it
  // leaves the store unchanged.
  if (grid_.GetGraphicObjectEx(col, row)) grid_.SetGraphicObjectEx(col, row, nullptr);
  return true;
}

bool TGridCellGraphics::RemoveCellGraphic(int col, int row, TCellType kind) {
  // Short-circuit order matters: a graphic of another kind is never freed, and the call returns
  // false.
  return GetCellType(col, row) == kind && FreeCellGraphic(col, row);
}

// A shared graphic answers for many cells: a change meant for one cell
// goes to the graphic the cell keeps of its own behind it.
TCellGraphic* TGridCellGraphics::OwnCellGraphic(int col, int row) {
  TCellGraphic* g = GetCellGraphic(col, row);
  // A null graphic, or any kind other than the two shared ones, is already the cell's own and is
  // returned as it is.
  if (!g || (g->CellType != ctVirtCheckBox && g->CellType != ctRowCheckBox)) return g;
  // The result can be null when nothing of the cell's own sits behind the shared graphic;
  // AddMarker and SetRotated then create one.
  return dynamic_cast<TCellGraphic*>(grid_.GetGraphicObjectEx(col, row));
}

TCellType TVudUvizidIzed::BaseCellType(int col, int row) {
  // A cell covered by a merged area reports the type stored at the area's base cell.
  const TPoint base = BaseCell(col, row);
  return GetCellType(base.X, base.Y);
}

// This takes a display column; RemapCol turns it into the real column the store is keyed by.
TCellGraphic* TVudUvizidIzed::RealColumnGraphic(int col, int row) { return GetCellGraphic(RemapCol(col), row); }

// The grid lets go of an image list that is freed (Notification).
void TVudUvizidIzed::SetImages(TImageList* images) {
  // Setting the same list again returns at once, without a repaint.
  if (gridImages_ == images) return;
  // The old list's free notification is dropped, so its later destruction no longer reaches this
  // grid.
  if (gridImages_) RemoveFreeNotification(gridImages_);
  gridImages_ = images;
  if (images) FreeNotification(images);
  Invalidate();
}

// This follows the same steps as SetImages: early exit, swap the free notifications, then repaint.
void TVudUvizidIzed::SetPictureContainer(TPictureContainer* container) {
  if (pictureContainer_ == container) return;
  if (pictureContainer_) RemoveFreeNotification(pictureContainer_);
  pictureContainer_ = container;
  if (container) FreeNotification(container);
  Invalidate();
}

TIntList* TGridCellGraphics::GetCellImages(int col, int row) {
  const TCellGraphic* graphic = GetCellGraphic(col, row);
  return graphic ? graphic->Images() : nullptr;
}

namespace {

// A picture's reference as a number: cells showing one picture get one
// number. An object's address is aligned, so the number is never -1.
int ReferenceNumber(const TObject* object) {
  // The number is the address's low 32 bits read as an int, so equal objects always give equal
  // numbers.
  return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)));
}

}  // namespace

// This gives -1 for no graphic or an unlisted kind. An image-list cell gives its index, and a
// bitmap or icon cell gives its object's reference number, so two cells showing the same TBitmap
// compare equal.
int TGridCellGraphics::GetCellImageIdx(int col, int row) {
  const TCellGraphic* graphic = GetCellGraphic(col, row);
  if (!graphic) return -1;
  switch (graphic->CellType) {
    case ctImageList: return graphic->CellIndex;
    case ctBitmap: return ReferenceNumber(graphic->Bitmap());
    case ctIcon: return ReferenceNumber(graphic->Icon());
    default: return -1;
  }
}

// ---- Extents ----

namespace {

// A graphic placed beside the text adds to the width (haBeforeText, haAfterText) or to the height
// (vaUnderText, vaAboveText) rather than overlapping it.
bool BesideTextH(const TCellGraphic& g) { return g.CellHAlign == haBeforeText || g.CellHAlign == haAfterText; }
bool BesideTextV(const TCellGraphic& g) { return g.CellVAlign == vaUnderText || g.CellVAlign == vaAboveText; }

}  // namespace

// A graphic measures by its cell's size (its merged area's), in view or
// not: the sizing of rows and columns measures every cell.
TPoint TGridCellGraphics::GetCellGraphicSize(int col, int row) {
  // A cell without a graphic measures {0, 0}.
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return {0, 0};
  TPoint size = KindGraphicSize(*g, col, row);
  const TPoint cell = grid_.CellSize(grid_.DisplColIndex(col), row);
  // A full alignment replaces the measured extent on that axis with the cell's. For example, an
  // haFull bitmap in an 80 by 20 cell measures 80 wide, whatever the bitmap's own width.
  if (g->CellHAlign == haFull) size.X = cell.X;
  if (g->CellVAlign == vaFull) size.Y = cell.Y;
  return size;
}

TPoint TGridCellGraphics::KindGraphicSize(const TCellGraphic& graphic, int col, int row) {
  const TCellGraphic* g = &graphic;
  // An empty cell counts as beside-text on both axes: with no text to overlap, the graphic needs
  // its whole size.
  const bool empty = grid_.GetCellEx(col, row).empty();
  const bool sideH = BesideTextH(*g) || empty;
  const bool sideV = BesideTextV(*g) || empty;
  TPoint size{0, 0};
  switch (g->CellType) {
    case ctBitmap:
      // For example, a 16 by 16 bitmap with haBeforeText and vaTop in a cell with text gives {16,
      // 0}; the same bitmap in an empty cell gives {16, 16}.
      if (const TBitmap* b = g->Bitmap()) size = {sideH ? b->Width() : 0, sideV ? b->Height() : 0};
      break;
    case ctIcon:
      // Icons and image-list images always report their full height; only their width depends on
      // the beside-text rule.
      if (const TIcon* i = g->Icon()) size = {sideH ? i->Width() : 0, i->Height()};
      break;
    case ctImageList:
    case ctDataImage:
      if (grid_.gridImages_) size = {sideH ? grid_.gridImages_->Width() : 0, grid_.gridImages_->Height()};
      break;
    case ctCheckBox:
    case ctDataCheckBox:
    case ctVirtCheckBox:
    case ctRowCheckBox:
      // Every check-box kind is a CheckSize square, whatever its alignment or text.
      size = {grid_.controlLook_.CheckSize(), grid_.controlLook_.CheckSize()};
      break;
    case ctRadio:
      if (const TStringList* items = g->RadioStrings()) {
        // The text height of "gh" is the height of one radio line.
        const int lineHeight = grid_.Canvas()->TextHeight("gh");
        int widest = 0, sum = 0;
        for (int i = 0; i < items->Count(); ++i) {
          const int w = grid_.Canvas()->TextWidth(items->Strings(i));
          widest = std::max(widest, w);
          sum += 12 + w;
        }
        // CellBoolean set lays the items side by side, each taking 12 pixels plus its text;
        // otherwise they are stacked. For example, items 8 and 14 pixels wide with 13-pixel lines
        // give {46, 13} side by side, or {26, 26} stacked.
        size = g->CellBoolean ? TPoint{sum, lineHeight} : TPoint{12 + widest, lineHeight * items->Count()};
      }
      break;
    case ctImages:
      // Without a grid image list the size stays {0, 0}. Otherwise CellBoolean picks a row or a
      // column of images: 3 images of 16 by 16 give {48, 16} or {16, 48}.
      if (const TIntList* list = g->Images(); list && grid_.gridImages_) {
        const int n = list->Count();
        size = g->CellBoolean ? TPoint{n * grid_.gridImages_->Width(), grid_.gridImages_->Height()}
                              : TPoint{grid_.gridImages_->Width(), n * grid_.gridImages_->Height()};
      }
      break;
    case ctPicture:
    case ctFilePicture: {
      // Pictures are scaled to fit their cell, so they are measured against the cell's current
      // size.
      const TPoint cell = grid_.CellSize(grid_.DisplColIndex(col), row);
      size = g->GetPictureSize(cell.X, cell.Y, false);
      break;
    }
    case ctButton:
    case ctBitButton:
      // Buttons follow the same beside-text rule, worked out per axis.
      size = {empty || BesideTextH(*g) ? g->ButtonWidth() : 0, empty || BesideTextV(*g) ? g->ButtonHeight() : 0};
      break;
    case ctProgressPie:
      // A progress pie has a fixed size of 20 by 20.
      size = {20, 20};
      break;
    // Every remaining kind measures {0, 0}.
    default:
      break;
  }
  return size;
}

// This measures for printing: width and height are the printed cell's size, and scale converts the
// picture's measure back.
TPoint TGridCellGraphics::GetPrintGraphicSize(int col, int row, int width, int height, double scale) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return {0, 0};
  switch (g->CellType) {
    case ctBitmap:
      if (const TBitmap* b = g->Bitmap()) return {b->Width(), b->Height()};
      return {0, 0};
    case ctIcon:
      if (const TIcon* i = g->Icon()) return {i->Width(), i->Height()};
      return {0, 0};
    case ctDataImage:
      return grid_.gridImages_ ? TPoint{grid_.gridImages_->Width(), grid_.gridImages_->Height()} : TPoint{0, 0};
    case ctPicture:
    case ctFilePicture: {
      // A scale of zero or less is taken as 1, so the division below never divides by zero.
      if (scale <= 0) scale = 1;
      const TPoint p = g->GetPictureSize(width, height, false);
      // For example, a picture measuring 200 by 100 at scale 2 gives {100, 50}; std::lround rounds
      // halves away from zero.
      return {static_cast<int>(std::lround(p.X / scale)), static_cast<int>(std::lround(p.Y / scale))};
    }
    case ctProgress:
      // A printed progress bar fills its cell: the width from GetAllColWidths(col) and the height
      // from the row.
      return {grid_.GetAllColWidths(col), grid_.RowHeights(row)};
    case ctButton:
    case ctBitButton:
      // Printed buttons keep their full size whatever their alignment.
      return {g->ButtonWidth(), g->ButtonHeight()};
    case ctProgressPie:
      // A pie measures nothing for printing.
      return {0, 0};
    default:
      // The other kinds measure as on screen; a printed graphic keeps its
      // own size where the screen fills the cell with it.
      return KindGraphicSize(*g, col, row);
  }
}

// ---- Pictures and images ----

void TGridCellGraphics::AddBitmap(int col, int row, TBitmap* bitmap, bool transparent, TCellHAlign hAlign,
                               TCellVAlign vAlign) {
  // Each Add* method stores the caller's object in a new graphic, replacing any graphic the cell
  // had.
  CreateCellGraphic(col, row)->SetBitmap(bitmap, transparent, hAlign, vAlign);
}

TBitmap* TGridCellGraphics::CreateBitmap(int col, int row, bool transparent, TCellHAlign hAlign, TCellVAlign vAlign) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  auto* bitmap = new TBitmap;
  // CellCreated is set only by the Create* methods, whose objects are made here, never by the Add*
  // ones that take a caller's object.
  g->CellCreated = true;
  g->SetBitmap(bitmap, transparent, hAlign, vAlign);
  return bitmap;
}

// A cell without a graphic gives null.
TBitmap* TGridCellGraphics::GetBitmap(int col, int row) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  return g ? g->Bitmap() : nullptr;
}

void TGridCellGraphics::AddPicture(int col, int row, TPicture* picture, bool transparent, TStretchMode stretchMode,
                                int padding, TCellHAlign hAlign, TCellVAlign vAlign) {
  CreateCellGraphic(col, row)->SetPicture(picture, transparent, stretchMode, padding, hAlign, vAlign);
}

TPicture* TGridCellGraphics::CreatePicture(int col, int row, bool transparent, TStretchMode stretchMode, int padding,
                                        TCellHAlign hAlign, TCellVAlign vAlign) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  auto* picture = new TPicture;
  g->CellCreated = true;
  g->SetPicture(picture, transparent, stretchMode, padding, hAlign, vAlign);
  return picture;
}

TPicture* TGridCellGraphics::GetPicture(int col, int row) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  return g ? g->Picture() : nullptr;
}

void TGridCellGraphics::AddFilePicture(int col, int row, TFilePicture* picture, bool transparent,
                                    TStretchMode stretchMode, int padding, TCellHAlign hAlign, TCellVAlign vAlign) {
  CreateCellGraphic(col, row)->SetFilePicture(picture, transparent, stretchMode, padding, hAlign, vAlign);
}

TFilePicture* TGridCellGraphics::CreateFilePicture(int col, int row, bool transparent, TStretchMode stretchMode,
                                                int padding, TCellHAlign hAlign, TCellVAlign vAlign) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  auto* picture = new TFilePicture;
  g->CellCreated = true;
  g->SetFilePicture(picture, transparent, stretchMode, padding, hAlign, vAlign);
  return picture;
}

TFilePicture* TGridCellGraphics::GetFilePicture(int col, int row) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  return g ? g->FilePicture() : nullptr;
}

void TGridCellGraphics::AddIcon(int col, int row, TIcon* icon, TCellHAlign hAlign, TCellVAlign vAlign) {
  CreateCellGraphic(col, row)->SetIcon(icon, hAlign, vAlign);
}

TIcon* TGridCellGraphics::CreateIcon(int col, int row, TCellHAlign hAlign, TCellVAlign vAlign) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  auto* icon = new TIcon;
  g->CellCreated = true;
  g->SetIcon(icon, hAlign, vAlign);
  return icon;
}

void TGridCellGraphics::AddImageIdx(int col, int row, int index, TCellHAlign hAlign, TCellVAlign vAlign) {
  // Without a grid image list nothing is created, and the call does nothing.
  if (grid_.gridImages_) CreateCellGraphic(col, row)->SetImageIdx(index, hAlign, vAlign);
}

bool TGridCellGraphics::GetImageIdx(int col, int row, int& index) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  // The call also returns false when the grid has no image list, even if the cell still holds an
  // image-list graphic; index is then left unchanged.
  if (!grid_.gridImages_ || !g || g->CellType != ctImageList) return false;
  index = g->CellIndex;
  return true;
}

void TGridCellGraphics::AddDataImage(int col, int row, int index, TCellHAlign hAlign, TCellVAlign vAlign) {
  if (grid_.gridImages_) CreateCellGraphic(col, row)->SetDataImage(index, hAlign, vAlign);
}

// A cell covered by a merged area answers for the area's base cell.
bool TGridCellGraphics::HasDataImage(int col, int row) { return grid_.BaseCellType(col, row) == ctDataImage; }

void TGridCellGraphics::AddMultiImage(int col, int row, int dir, TCellHAlign hAlign, TCellVAlign vAlign) {
  if (!grid_.gridImages_) return;
  // The callback captures this object. When the list changes, MultiImageChanged finds the cell
  // that now holds the list and repaints it.
  CreateCellGraphic(col, row)->SetMultiImage(col, row, dir, hAlign, vAlign,
                                             [this](TObject* sender, int c, int r) { MultiImageChanged(sender, c, r); });
}

void TGridCellGraphics::MultiImageChanged(TObject* sender, int col, int row) {
  // A result of {-1, -1} means the list was not found in any cell.
  const TPoint cell = CellHoldingImages(sender, col, row);
  // A cell on a hidden row is not on the screen.
  if (cell.X >= 0) grid_.RepaintCell(grid_.DisplColIndex(cell.X), cell.Y);
}

// The list names the cell it was made for; rows and columns moved since
// may have taken the cell elsewhere, where the list is looked for, in its
// own column first.
TPoint TGridCellGraphics::CellHoldingImages(const TObject* list, int col, int row) {
  // The cell the list was made for is checked first, then its column, and only then the whole grid
  // column by column. A miss therefore costs a full scan of TotalColCount by RowCount cells.
  if (GetCellImages(col, row) == list) return {col, row};
  for (int r = 0; r < grid_.RowCount(); ++r)
    if (GetCellImages(col, r) == list) return {col, r};
  for (int c = 0; c < grid_.TotalColCount(); ++c)
    for (int r = 0; r < grid_.RowCount(); ++r)
      if (GetCellImages(c, r) == list) return {c, r};
  return {-1, -1};
}

bool TGridCellGraphics::RemoveMultiImage(int col, int row) {
  // The cell is repainted even when nothing was removed.
  const bool removed = RemoveCellGraphic(col, row, ctImages);
  grid_.RepaintCell(grid_.DisplColIndex(col), row);
  return removed;
}

// ---- Progress, range and comments ----

void TGridCellGraphics::AddProgress(int col, int row, TColor color1, TColor color2) {
  NewProgress(col, row, color1, color2);
}

// This always creates a fresh graphic and resets every field that the extended and formatted forms
// use, so a reused cell keeps none of its old settings.
TCellGraphic* TGridCellGraphics::NewProgress(int col, int row, TColor firstRef, TColor secondRef) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  g->CellType = ctProgress;
  g->CellHAlign = haLeft;
  g->CellVAlign = vaTop;
  g->SetColors(firstRef, secondRef);
  // Here CellErrFrom and CellErrLen hold the range minimum and maximum, 0 and 100 by default;
  // AddProgressFormatted stores its min and max in the same fields.
  g->CellErrFrom = 0;
  g->CellErrLen = 100;
  g->CellBoolean = false;
  g->CellText.clear();
  return g;
}

TCellGraphic* TGridCellGraphics::NewProgressEx(int col, int row, TColor color1, TColor color2, TColor color3,
                                               TColor color4) {
  // The first and third colours go to SetColors. The second and fourth are kept in CellIndex and
  // CellAngle, and CellBoolean marks the four-colour form.
  TCellGraphic* g = NewProgress(col, row, color1, color3);
  g->CellIndex = color2;
  g->CellAngle = color4;
  g->CellBoolean = true;
  return g;
}

void TGridCellGraphics::AddProgressEx(int col, int row, TColor color1, TColor color2, TColor color3, TColor color4) {
  NewProgressEx(col, row, color1, color2, color3, color4);
}

void TGridCellGraphics::AddProgressFormatted(int col, int row, TColor color1, TColor color2, TColor color3,
                                          TColor color4, const AnsiString& format, int min, int max) {
  TCellGraphic* g = NewProgressEx(col, row, color1, color2, color3, color4);
  // The format text and the range are set after NewProgressEx has reset them to empty and 0 to
  // 100.
  g->CellText = format;
  g->CellErrFrom = min;
  g->CellErrLen = max;
}

void TGridCellGraphics::AddProgressPie(int col, int row, TColor color, int value) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  g->CellType = ctProgressPie;
  // A pie is placed before the text, with its value kept in CellAngle.
  g->CellHAlign = haBeforeText;
  g->CellVAlign = vaTop;
  g->SetColors(color, clNone);
  g->CellAngle = value;
}

void TGridCellGraphics::SetProgressPie(int col, int row, int value) {
  TCellGraphic* g = GetCellGraphic(col, row);
  // Only a pie is changed; any other graphic is left alone and not repainted.
  if (!g || g->CellType != ctProgressPie) return;
  g->CellAngle = value;
  grid_.RepaintCell(grid_.DisplColIndex(col), row);
}

void TGridCellGraphics::AddRangeIndicator(int col, int row, int range, TColor color1, TColor color2, bool showValue) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  g->CellType = ctRangeIndicator;
  g->CellHAlign = haLeft;
  g->CellVAlign = vaTop;
  // CellIndex holds the range, and CellBoolean says whether the value is shown.
  g->CellIndex = range;
  g->SetColors(color1, color2);
  g->CellBoolean = showValue;
}

void TGridCellGraphics::AddComment(int col, int row, const AnsiString& comment) {
  // A plain comment is a colour comment with clNone.
  AddColorComment(col, row, comment, clNone);
}

void TGridCellGraphics::AddColorComment(int col, int row, const AnsiString& comment, TColor color) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  g->CellType = ctComment;
  g->CellHAlign = haLeft;
  g->CellVAlign = vaTop;
  g->CellText = comment;
  // The comment's colour is kept in CellAngle.
  g->CellAngle = color;
}

bool TGridCellGraphics::IsComment(int col, int row, AnsiString& comment) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g || g->CellType != ctComment) return false;
  comment = g->CellText;
  return true;
}

// Graphics are kept by real column: with a column hidden, the columns run
// past ColCount. A hidden column or row loses its comments too, so none
// comes back when it is shown again.
void TGridCellGraphics::RemoveAllComments() {
  for (int c = 0; c < grid_.TotalColCount(); ++c)
    for (int r = 0; r < grid_.RowCount(); ++r) RemoveComment(c, r);
  // Column 0's own comments behind the row check boxes stay, on shown rows
  // as on hidden ones: the comment removal asks the shared box's kind.
  const int firstCol = grid_.mouseActions_.HotmailRowSelect() ? 1 : 0;
  // The lambda returns true only for comment graphics, and ChangeHiddenRowGraphics deletes exactly
  // those.
  ChangeHiddenRowGraphics(firstCol, [](TCellGraphic& g) { return g.CellType == ctComment; });
}

void TGridCellGraphics::ChangeHiddenRowGraphics(int firstCol, const std::function<bool(TCellGraphic&)>& change) {
  // Hidden rows are kept outside the grid, one string list per row, with each column's cell
  // properties as the list's objects.
  for (int k = 0; k < grid_.hiddenRows_.Count(); ++k) {
    TStringList& cells = *grid_.hiddenRows_.Items(k);
    for (int c = firstCol; c < cells.Count(); ++c) {
      auto* props = dynamic_cast<TCellProperties*>(cells.Objects(c));
      auto* graphic = props ? dynamic_cast<TCellGraphic*>(props->GraphicObject) : nullptr;
      // When change returns false, the graphic is kept, along with any edits change made to it.
      if (!graphic || !change(*graphic)) continue;
      // The slot is cleared before the delete, so the properties never point at a freed graphic.
      props->GraphicObject = nullptr;
      delete graphic;
    }
  }
}

// ---- Markers ----

void TGridCellGraphics::AddMarker(int col, int row, int errFrom, int errLen) {
  // A marker is added to the cell's own graphic when there is one. Otherwise a ctEmpty graphic is
  // created just to carry it.
  TCellGraphic* g = OwnCellGraphic(col, row);
  if (!g) {
    g = CreateCellGraphic(col, row);
    g->CellType = ctEmpty;
  }
  // The marker's start and length are stored exactly as given, without being checked against the
  // cell's text.
  g->CellErrFrom = errFrom;
  g->CellErrLen = errLen;
  grid_.RepaintCell(grid_.DisplColIndex(col), row);
}

void TGridCellGraphics::GetMarker(int col, int row, int& errFrom, int& errLen) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  // A cell without a graphic reports 0 and 0.
  errFrom = g ? g->CellErrFrom : 0;
  errLen = g ? g->CellErrLen : 0;
}

void TGridCellGraphics::RemoveMarker(int col, int row) {
  TCellGraphic* g = OwnCellGraphic(col, row);
  if (!g) return;
  // A graphic created only for the marker (ctEmpty) is freed; any other graphic keeps its kind and
  // has only the span zeroed.
  if (g->CellType == ctEmpty) FreeCellGraphic(col, row);
  else g->CellErrFrom = g->CellErrLen = 0;
}

void TGridCellGraphics::RemoveAllMarkers() {
  for (int c = 0; c < grid_.TotalColCount(); ++c)
    for (int r = 0; r < grid_.RowCount(); ++r) RemoveMarker(c, r);
  // Hidden rows get the same rule from column 0. The lambda deletes marker-only graphics by
  // returning true and zeroes the span on the rest.
  ChangeHiddenRowGraphics(0, [](TCellGraphic& g) {
    if (g.CellType == ctEmpty) return true;
    g.CellErrFrom = g.CellErrLen = 0;
    return false;
  });
}

// ---- Rotated text ----

void TGridCellGraphics::AddRotated(int col, int row, int angle, const AnsiString& text) {
  // AddRotated always replaces the cell's graphic, while SetRotated keeps the cell's own graphic
  // and changes only its angle.
  CreateCellGraphic(col, row)->SetAngle(angle);
  grid_.SetCellEx(col, row, text);
}

// The angle is set on the cell's own graphic, or on a new one when there is none.
void TGridCellGraphics::SetRotated(int col, int row, int angle) {
  TCellGraphic* g = OwnCellGraphic(col, row);
  (g ? g : CreateCellGraphic(col, row))->SetAngle(angle);
  grid_.RepaintCell(grid_.DisplColIndex(col), row);
}

bool TGridCellGraphics::IsRotated(int col, int row, int& angle) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g || g->CellType != ctRotated) return false;
  angle = g->CellAngle;
  return true;
}

// ---- Buttons ----

void TGridCellGraphics::AddButton(int col, int row, int width, int height, const AnsiString& caption,
                               TCellHAlign hAlign, TCellVAlign vAlign) {
  // The caption, size and alignment are passed straight to the new graphic.
  CreateCellGraphic(col, row)->SetButton(width, height, caption, hAlign, vAlign);
}

void TGridCellGraphics::AddBitButton(int col, int row, int width, int height, const AnsiString& caption,
                                  TBitmap* glyph, TCellHAlign hAlign, TCellVAlign vAlign) {
  CreateCellGraphic(col, row)->SetBitButton(width, height, caption, glyph, hAlign, vAlign);
}

TBitmap* TGridCellGraphics::CreateBitButton(int col, int row, int width, int height, const AnsiString& caption,
                                         TCellHAlign hAlign, TCellVAlign vAlign) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  auto* glyph = new TBitmap;
  g->CellCreated = true;
  g->SetBitButton(width, height, caption, glyph, hAlign, vAlign);
  return glyph;
}

void TGridCellGraphics::SetButtonText(int col, int row, const AnsiString& caption) {
  // The button methods take a display column: RealColumnGraphic remaps it for the store, so
  // RepaintCell is given col unchanged.
  if (TCellGraphic* g = grid_.RealColumnGraphic(col, row)) {
    g->CellText = caption;
    grid_.RepaintCell(col, row);
  }
}

AnsiString TGridCellGraphics::GetButtonText(int col, int row) {
  const TCellGraphic* g = grid_.RealColumnGraphic(col, row);
  return g ? g->CellText : AnsiString();
}

void TGridCellGraphics::PushButton(int col, int row, bool pushed) {
  if (TCellGraphic* g = grid_.RealColumnGraphic(col, row)) {
    // CellBoolean holds the pushed state that the painter reads.
    g->CellBoolean = pushed;
    grid_.RepaintCell(col, row);
  }
}

bool TGridCellGraphics::HasButton(int col, int row) {
  // A merged area answers for its base cell.
  const TCellType kind = grid_.BaseCellType(col, row);
  return kind == ctButton || kind == ctBitButton;
}

// This takes a display column and returns the whole cell when there is no graphic.
TRect TGridCellGraphics::ButtonRect(int col, int row) {
  const TRect cell = grid_.CellRect(col, row);
  const TCellGraphic* g = grid_.RealColumnGraphic(col, row);
  if (!g) return cell;
  // CellValue packs the button's placement: the x offset in the low 16 bits and the y offset in
  // the high 16 bits.
  const auto packed = static_cast<unsigned>(std::lround(g->CellValue));
  // Each half is a signed offset: a button wider or taller than its cell is
  // placed before the cell's left or top edge.
  TRect r;
  // For example, a packed value of 0x0002FFFE puts the button at cell.Left - 2 and cell.Top + 2.
  r.Left = cell.Left + static_cast<std::int16_t>(packed & 0xFFFF);
  r.Top = cell.Top + static_cast<std::int16_t>(packed >> 16);
  r.Right = r.Left + g->ButtonWidth();
  r.Bottom = r.Top + g->ButtonHeight();
  // A full alignment overrides the packed offset on that axis, and the button then spans the cell
  // on it.
  if (g->CellVAlign == vaFull) r.Top = cell.Top, r.Bottom = cell.Bottom;
  if (g->CellHAlign == haFull) r.Left = cell.Left, r.Right = cell.Right;
  return r;
}

void TGridCellGraphics::RemoveButton(int col, int row) {
  // A plain button is tried first, then a bit button; at most one of them is removed.
  if (!RemoveCellGraphic(col, row, ctButton)) RemoveCellGraphic(col, row, ctBitButton);
}

// ---- Check boxes ----

void TGridCellGraphics::AddCheckBox(int col, int row, bool state, bool data) {
  // The grid's vertical text alignment is carried over to the box, and any value other than centre
  // or bottom gives top.
  const TCellVAlign vAlign = grid_.settings_.VAlignment == vtaCenter   ? vaCenter
                             : grid_.settings_.VAlignment == vtaBottom ? vaBottom
                                                                 : vaTop;
  const bool flat = grid_.controlLook_.ControlStyle() == csFlat;
  // A new check box always sits before the text, and it is drawn flat when the control style is
  // csFlat.
  CreateCellGraphic(col, row)->SetCheckBox(state, data, flat, haBeforeText, vAlign);
}

// A merged area answers for its base cell.
bool TGridCellGraphics::HasCheckBox(int col, int row) { return IsCheckBoxKind(grid_.BaseCellType(col, row)); }

namespace {

// These kinds take their state from outside the graphic: the cell text, display hooks, or the row
// selection.
bool IsDataCheckBoxKind(TCellType kind) {
  return kind == ctDataCheckBox || kind == ctVirtCheckBox || kind == ctRowCheckBox;
}

}  // namespace

bool TGridCellGraphics::HasDataCheckBox(int col, int row) { return IsDataCheckBoxKind(grid_.BaseCellType(col, row)); }

bool TGridCellGraphics::HasDataCell(int col, int row) {
  const TCellType kind = grid_.BaseCellType(col, row);
  // A data cell is any of the data check-box kinds or a data image.
  return IsDataCheckBoxKind(kind) || kind == ctDataImage;
}

bool TGridCellGraphics::HasStaticEdit(int col, int row) {
  const TCellType kind = grid_.BaseCellType(col, row);
  // A cell counts as a static edit when it holds any check-box kind, a radio group or a plain
  // button.
  return IsCheckBoxKind(kind) || kind == ctRadio || kind == ctButton;
}

// The check box and radio operations work on the base cell of a merged
// area, where the control is kept and drawn: a cell it covers answers for it.
bool TGridCellGraphics::GetCheckBoxState(int col, int row, bool& state) {
  const TPoint base = grid_.BaseCell(col, row);
  // From here on, col and row name the base cell.
  col = base.X, row = base.Y;
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return false;
  switch (g->CellType) {
    case ctCheckBox:
      state = g->CellBoolean;
      return true;
    case ctDataCheckBox:
    case ctVirtCheckBox:
      // Only an exact match with the true text reads as checked; any other text, an empty one
      // included, reads as unchecked.
      state = CheckBoxText(g->CellType, col, row) == grid_.GetCheckTrue(col, row);
      return true;
    case ctRowCheckBox:
      state = grid_.GetRowSelect(grid_.DisjunctRow(row));
      return true;
    default:
      // For any other kind, state is left untouched and the call returns false.
      return false;
  }
}

void TGridCellGraphics::SetCheckBoxState(int col, int row, bool state) {
  const TPoint base = grid_.BaseCell(col, row);
  col = base.X, row = base.Y;
  TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return;
  switch (g->CellType) {
    case ctCheckBox:
      // Only the plain box repaints here. The other kinds change the cell text or the row
      // selection instead.
      g->CellBoolean = state;
      grid_.RepaintCell(grid_.DisplColIndex(col), row);
      break;
    case ctDataCheckBox:
    case ctVirtCheckBox:
      // The true or false text is taken per cell from GetCheckTrue and GetCheckFalse.
      grid_.SetCellEx(col, row, state ? grid_.GetCheckTrue(col, row) : grid_.GetCheckFalse(col, row));
      break;
    case ctRowCheckBox:
      grid_.SetRowSelect(grid_.DisjunctRow(row), state);
      break;
    default:
      break;
  }
}

// A data check box holds its state as the stored "Y"/"N" (what the box
// writes), whatever words the display hooks show for it; a virtual one has
// no stored text and is answered by those hooks.
AnsiString TGridCellGraphics::CheckBoxText(TCellType kind, int col, int row) {
  return kind == ctVirtCheckBox ? grid_.GetCellEx(col, row) : grid_.GetStoredCell(col, row);
}

bool TGridCellGraphics::ToggleCheck(int col, int row, bool fromUser) {
  const TPoint base = grid_.BaseCell(col, row);
  col = base.X, row = base.Y;
  TCellGraphic* g = GetCellGraphic(col, row);
  // A cell without a check box changes nothing and returns false.
  if (!g || !IsCheckBoxKind(g->CellType)) return false;
  // A user's click respects the read-only query unless CheckAlwaysActive is set; code that calls
  // with fromUser false always toggles.
  if (fromUser && !grid_.controlLook_.CheckAlwaysActive) {
    bool canEdit = true;
    grid_.GetCellReadOnly(col, row, canEdit);
    if (!canEdit) return false;
  }
  // A plain box flips CellBoolean, and a row box flips its row's selection.
  if (g->CellType == ctCheckBox) g->CellBoolean = !g->CellBoolean;
  else if (g->CellType == ctRowCheckBox) grid_.SetRowSelect(grid_.DisjunctRow(row), !grid_.GetRowSelect(grid_.DisjunctRow(row)));
  else {
    const AnsiString checkTrue = grid_.GetCheckTrue(col, row);
    // Any text other than the true text, an unknown one included, turns into the true text, so the
    // box becomes checked.
    grid_.SetCellEx(col, row,
                    CheckBoxText(g->CellType, col, row) != checkTrue ? checkTrue : grid_.GetCheckFalse(col, row));
  }
  grid_.RepaintCell(grid_.DisplColIndex(col), row);
  return true;
}

void TGridCellGraphics::CheckAll(int col) {
  // This starts at the first non-fixed row; cells without a check box are skipped inside
  // SetCheckBoxState.
  for (int r = grid_.FixedRows(); r < grid_.RowCount(); ++r) SetCheckBoxState(col, r, true);
}

void TGridCellGraphics::UnCheckAll(int col) {
  for (int r = grid_.FixedRows(); r < grid_.RowCount(); ++r) SetCheckBoxState(col, r, false);
}

bool TGridCellGraphics::IsInCheckBox(int col, int row, int x, int y) {
  const TPoint base = grid_.BaseCell(col, row);
  col = base.X, row = base.Y;
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g || !IsCheckBoxKind(g->CellType)) return false;
  // Without PreciseCheckBoxCheck, any point in a check-box cell counts as a hit.
  if (!grid_.mouseActions_.PreciseCheckBoxCheck) return true;
  const TRect r = grid_.CellRect(grid_.DisplColIndex(col), row);
  const int size = grid_.controlLook_.CheckSize();
  const int height = r.Bottom - r.Top, width = r.Right - r.Left;
  // The box is where the painter puts it: by the cell's alignment, a
  // number's own and a handler's included.
  const TVudUvizidIzed::TCellAlignment alignment = grid_.GetCellAlignment(col, row);
  const TCellVAlign vAlign = GraphicVAlign(*g, alignment.VAlign, grid_.settings_.VAlignment);
  // For example, in a 20-pixel-high cell with a 13-pixel box, centring gives r.Top + 3 and bottom
  // alignment gives r.Bottom - 15.
  const int top = vAlign == vaBottom   ? r.Bottom - 2 - size
                  : vAlign == vaCenter ? r.Top + (height - size) / 2
                                       : r.Top + 2;
  const TAlignment hAlign = alignment.HAlign;
  int left = hAlign == taRightJustify ? r.Right - 2 - size
             : hAlign == taCenter     ? r.Left + (width - size) / 2
                                      : r.Left + 2;
  // A right-aligned or centred box of the cell's own stands in front of its
  // text: there the painter's measure of the text places it.
  if (g->CellType == ctCheckBox && hAlign != taLeftJustify) {
    // The measure runs on a scratch bitmap's canvas, so nothing is drawn on the grid.
    TBitmap scratch;
    const TVudUvizidIzed::CellPaint paint = grid_.MeasureCellPaint(scratch.Canvas(), grid_.DisplColIndex(col), row);
    if (paint.showText && paint.textW > 0) {
      // The rectangle is widened by one pixel on each side, and two pixels are added to the text
      // width, before CheckBoxLeft places the box.
      TRect painted = r;
      InflateRect(painted, 1, 1);
      left = CheckBoxLeft(painted, paint.grW, paint.hAlign, paint.textW + 2);
    }
  }
  // A right-to-left grid draws the box at the mirror of this place.
  return grid_.DrawnRect(Bounds(left, top, size, size)).Contains({x, y});
}

// ---- Radio groups ----

void TGridCellGraphics::AddRadio(int col, int row, int dirRadio, int defaultIndex, TStringList* strings) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  g->CellType = ctRadio;
  // CellAngle holds the item count, CellBoolean set lays the items side by side, and CellIndex is
  // the starting choice.
  g->CellAngle = strings ? strings->Count() : 0;
  g->CellBoolean = dirRadio != 0;
  g->CellIndex = defaultIndex;
  g->SetRadioStrings(strings);
}

TCellGraphic* TGridCellGraphics::CreateRadio(int col, int row, int dirRadio, int defaultIndex) {
  TCellGraphic* g = CreateCellGraphic(col, row);
  g->CellType = ctRadio;
  g->CellAngle = 0;
  g->CellBoolean = dirRadio != 0;
  g->CellIndex = defaultIndex;
  g->CellCreated = true;
  // The new list starts empty and is filled by the caller through the returned graphic, with
  // CellAngle left at 0.
  g->SetRadioStrings(new TStringList);
  return g;
}

bool TGridCellGraphics::GetRadioIdx(int col, int row, int& index) {
  const TPoint base = grid_.BaseCell(col, row);
  const TCellGraphic* g = GetCellGraphic(base.X, base.Y);
  if (!g) return false;
  // index is written even when the graphic is not a radio group, so callers must check the result
  // before using it.
  index = g->CellIndex;
  return g->CellType == ctRadio;
}

int TGridCellGraphics::RadioChoice(int col, int row) {
  const TPoint base = grid_.BaseCell(col, row);
  const TCellGraphic* g = GetCellGraphic(base.X, base.Y);
  if (!g || g->CellType != ctRadio) return -1;
  const TStringList* items = g->RadioStrings();
  // A CellIndex of 0 or more is the choice itself. A negative one means the choice follows the
  // stored cell text: for items {"Low", "High"} with stored text "High" this gives 1, and text
  // that is not an item gives -1.
  if (g->CellIndex >= 0 || !items) return g->CellIndex;
  return items->IndexOf(grid_.GetStoredCell(base.X, base.Y));
}

bool TGridCellGraphics::SetRadioIdx(int col, int row, int index) {
  const TPoint base = grid_.BaseCell(col, row);
  col = base.X, row = base.Y;
  TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return false;
  // The index is written and the cell repainted before the kind is checked; the result only tells
  // whether the cell holds a radio group.
  g->CellIndex = index;
  grid_.RepaintCell(grid_.DisplColIndex(col), row);
  return g->CellType == ctRadio;
}

TStringList* TGridCellGraphics::GetRadioStrings(int col, int row) {
  const TPoint base = grid_.BaseCell(col, row);
  const TCellGraphic* g = GetCellGraphic(base.X, base.Y);
  // A cell covered by a merged area gives its base cell's list.
  return g ? g->RadioStrings() : nullptr;
}

bool TGridCellGraphics::IsRadio(int col, int row) { return grid_.BaseCellType(col, row) == ctRadio; }

// A cell outside the grid, a group without items, a selection beyond the
// items and a read-only cell change nothing. The result is always false:
// callers read the new choice back (GetRadioIdx, or the cell text).
bool TGridCellGraphics::ToggleRadio(int col, int row, bool fromUser) {
  const TPoint base = grid_.BaseCell(col, row);
  col = base.X, row = base.Y;
  TCellGraphic* g = GetCellGraphic(col, row);
  TStringList* items = g ? g->RadioStrings() : nullptr;
  // A null graphic also stops here, because items is then null.
  if (!items || items->Count() == 0 || g->CellIndex >= items->Count()) return false;
  if (fromUser && !grid_.controlLook_.RadioAlwaysActive) {
    bool canEdit = true;
    grid_.GetCellReadOnly(col, row, canEdit);
    if (!canEdit) return false;
  }
  // For a text-driven group, text that is not one of the items gives -1, so the next choice is
  // item 0.
  const int current = g->CellIndex >= 0 ? g->CellIndex : items->IndexOf(grid_.GetStoredCell(col, row));
  // The choice wraps round: with three items, choice 2 moves to 0.
  const int next = current + 1 >= items->Count() ? 0 : current + 1;
  // An index-driven group advances CellIndex; a text-driven one keeps its negative index and
  // changes only the text.
  if (g->CellIndex >= 0) g->CellIndex = next;
  grid_.SetCellEx(col, row, items->Strings(next));
  return false;
}

// ---- Row queries ----

void TVudUvizidIzed::QueryAddRow(bool& canAdd) {
  // Without a handler, canAdd stays as the caller set it.
  if (OnCanAddRow) OnCanAddRow(this, canAdd);
}

void TVudUvizidIzed::QueryInsertRow(int row, bool& canInsert) {
  // Without a handler, canInsert stays as the caller set it.
  if (OnCanInsertRow) OnCanInsertRow(this, row, canInsert);
}

void TGridCellGraphics::RemoveCheckBox(int col, int row) {
  const TCellType kind = GetCellType(col, row);
  // Only plain and data check boxes are removed; virtual and row boxes are left, and the cell is
  // not repainted.
  if (kind != ctCheckBox && kind != ctDataCheckBox) return;
  FreeCellGraphic(col, row);
  grid_.RepaintCell(grid_.DisplColIndex(col), row);
}
