/*
 * Holds the grid's small list types. TIntList keeps integers with bounds-checked access; setting,
 * adding and deleting report OnChange with the list's cell. TSortIndexList packs a column and a
 * sort direction into each integer. TControlList owns items that place controls at cell
 * coordinates. Its TCopy snapshots them so Restore can swap them back. TFilePicture keeps a file
 * name and size and loads the file again whenever it is drawn.
 */
#include "grid/vazeri.h"

#include "framework/canvas.h"
#include "framework/controls.h"
#include "framework/graphics.h"
#include "framework/strings.h"

namespace {

// The top bit marks descending; the lower 31 bits hold the column. E.g. column 3 descending is
// 0x80000003, stored as a negative int.
constexpr unsigned kDescending = 0x80000000u;
constexpr unsigned kColumnMask = 0x7FFFFFFFu;

void CheckListIndex(int index, int count) {
  // Throws EListError naming the index for any index outside 0 to count minus one.
  if (index < 0 || index >= count) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

}  // namespace

// ---- TIntList ----

int TIntList::Items(int index) const {
  CheckListIndex(index, Count());
  return items_[index];
}

void TIntList::SetItems(int index, int value) {
  CheckListIndex(index, Count());
  items_[index] = value;
  Changed();
}

void TIntList::Add(int value) {
  items_.push_back(value);
  Changed();
}

void TIntList::Insert(int index, int value) {
  // Count plus one, so inserting at the end is allowed.
  CheckListIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, value);
}

void TIntList::Delete(int index) {
  CheckListIndex(index, Count());
  items_.erase(items_.begin() + index);
  Changed();
}

AnsiString TIntList::StrValue() const {
  AnsiString text;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) text += ',';
    text += IntToStr(items_[i]);
  }
  return text;
}

void TIntList::SetStrValue(const AnsiString& text) {
  TStringList parts;
  // E.g. "4,7,9" gives the items 4, 7 and 9.
  parts.SetCommaText(text);
  Clear();
  for (int i = 0; i < parts.Count(); ++i) Add(StrToInt(parts.Get(i)));
}

void TIntList::Changed() {
  if (OnChange) OnChange(this, col_, row_);
}

// ---- TSortIndexList ----

void TSortIndexList::AddIndex(int col, bool ascending) {
  // Ascending leaves the top bit clear, so the stored value is the column itself.
  Add(static_cast<int>(ascending ? static_cast<unsigned>(col) : static_cast<unsigned>(col) | kDescending));
}

int TSortIndexList::FindIndex(int col) const {
  for (int i = 0; i < Count(); ++i)
    if (SortColumns(i) == col) return i;
  return -1;
}

int TSortIndexList::SortColumns(int index) const {
  return static_cast<int>(static_cast<unsigned>(Items(index)) & kColumnMask);
}

void TSortIndexList::SetSortColumns(int index, int col) {
  const unsigned key = static_cast<unsigned>(Items(index));
  // Keeps the direction bit and replaces only the column.
  SetItems(index, static_cast<int>((key & kDescending) | (static_cast<unsigned>(col) & kColumnMask)));
}

bool TSortIndexList::SortDirections(int index) const {
  return (static_cast<unsigned>(Items(index)) & kDescending) == 0;
}

void TSortIndexList::SetSortDirections(int index, bool ascending) {
  const unsigned key = static_cast<unsigned>(Items(index));
  SetItems(index, static_cast<int>(ascending ? key & kColumnMask : key | kDescending));
}

void TSortIndexList::ToggleIndex(int col) {
  const int index = FindIndex(col);
  // A column not in the list is left alone.
  if (index >= 0) SetSortDirections(index, !SortDirections(index));
}

// ---- TControlList ----

TControlList::~TControlList() {
  while (!items_.empty()) RemoveControl(0);
}

void TControlList::AddControl(int x, int y, TControl* control) {
  // The list owns the new item; RemoveControl and the destructor delete it.
  items_.push_back(new TControlItem(x, y, control));
}

int TControlList::ControlIndex(int x, int y) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i]->X == x && items_[i]->Y == y) return i;
  return -1;
}

TControlItem* TControlList::Items(int index) const {
  CheckListIndex(index, Count());
  return items_[index];
}

bool TControlList::HasHandle(const QWidget* handle) const {
  for (const TControlItem* item : items_) {
    const auto* windowed = dynamic_cast<const TWinControl*>(item->Control);
    // Only windowed controls have a widget to match.
    if (windowed && windowed->Widget() == handle) return true;
  }
  return false;
}

void TControlList::RemoveControl(int index) {
  CheckListIndex(index, Count());
  delete items_[index];
  items_.erase(items_.begin() + index);
}

TControlList::TCopy::TCopy(const TControlList& list) {
  items_.reserve(list.items_.size());
  // If an allocation fails partway, the items already copied are deleted before the exception goes
  // on.
  try {
    for (const TControlItem* item : list.items_) items_.push_back(new TControlItem(item->X, item->Y, item->Control));
  } catch (...) {
    for (TControlItem* item : items_) delete item;
    throw;
  }
}

TControlList::TCopy::~TCopy() {
  for (TControlItem* item : items_) delete item;
}

// The swap hands the list's current items to the copy, whose destructor then deletes them.
void TControlList::Restore(TCopy& copy) noexcept { items_.swap(copy.items_); }

// ---- TFilePicture ----

void TFilePicture::SetFileName(const AnsiString& name) {
  fileName_ = name;
  TPicture picture;
  // Loaded once, only to learn its size.
  picture.LoadFromFile(name);
  width_ = picture.Width();
  height_ = picture.Height();
}

void TFilePicture::DrawPicture(TCanvas* canvas, const TRect& rect) const {
  if (fileName_.empty()) return;
  TPicture picture;
  // Loaded again on each draw; the picture is not kept.
  picture.LoadFromFile(fileName_);
  canvas->StretchDraw(rect, picture.Graphic());
}

void TFilePicture::SetStored(const AnsiString& name, int width, int height) {
  // Takes name and size as given, without loading the file.
  fileName_ = name;
  width_ = width;
  height_ = height;
}

void TFilePicture::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TFilePicture*>(source);
  // A source of any other type changes nothing.
  if (!other) return;
  fileName_ = other->fileName_;
  width_ = other->width_;
  height_ = other->height_;
}
