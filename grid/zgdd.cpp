/*
 * Carries grid text, rich text, file names and column numbers through OLE drag and drop. On the
 * receiving side, TEnumFormats walks the formats a data object lists and fetches the block of the
 * one it found. TZurDropTarget uses it on entering to decide whether the drag is wanted and, on
 * dropping, which data to take. On the sending side, StartTextDoDragDrop and StartColDoDragDrop
 * hand a TSourceDataObject, listing its formats through TSourceEnumFormatEtc, to DoDragDrop, and
 * TZurDropSource decides when the drag ends. A process-wide flag decides whether rich text is
 * offered and accepted on either side.
 */
#include "grid/zgdd.h"

#include <cstring>

#include "framework/codec.h"

namespace {

// Off until SetRTFAware is called. While it is off, a target does not accept rich text and a
// source does not offer it.
bool rtfAware = false;

// More entries than any data object lists: a foreign enumerator that never
// ends is cut off there.
constexpr int kMaxFormatEntries = 256;

// Content aspect, every index (-1) and a global memory block, the only medium this code offers.
FORMATETC SourceEntry(unsigned short cf) { return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

}  // namespace

void SetRTFAware(bool aware) { rtfAware = aware; }

bool RTFAware() { return rtfAware; }

unsigned short RTFFormat() {
  // Registered on first use and kept for the process; both sending and receiving sides compare
  // against this value.
  static const unsigned short format = RegisterClipboardFormatA(kRichTextFormatName);
  return format;
}

unsigned short ColumnFormat() {
  static const unsigned short format = RegisterClipboardFormatA(kColumnFormatName);
  return format;
}

// Ctrl forces copy. Otherwise the effect is move when the source allows it and copy when it does
// not, so with both allowed and no key held it is move.
DWORD StandardEffect(DWORD keyState, DWORD allowed) {
  if (keyState & MK_CONTROL) return DROPEFFECT_COPY;
  return (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

// ---- TEnumFormats ----

TEnumFormats::TEnumFormats(std::shared_ptr<IDataObject> dataObject) {
  RTFFormat();
  ColumnFormat();
  SetDataObject(std::move(dataObject));
}

TEnumFormats::~TEnumFormats() = default;

// A null data object leaves no enumerator, so every search finds nothing. A data object that gives
// no enumerator raises EAssertionFailed.
void TEnumFormats::SetDataObject(std::shared_ptr<IDataObject> dataObject) {
  data_ = std::move(dataObject);
  formats_.reset();
  if (data_ && (data_->EnumFormatEtc(DATADIR_GET, &formats_) != S_OK || !formats_))
    throw EAssertionFailed("Cannot get the format enumerator");
  Reset();
}

bool TEnumFormats::Reset() {
  valid_ = false;
  read_ = 0;
  return formats_ && formats_->Reset() == S_OK;
}

// read_ counts attempts so that HasFormat can stop at kMaxFormatEntries. An entry is valid only
// when exactly one was fetched.
bool TEnumFormats::Next() {
  ++read_;
  unsigned fetched = 0;
  valid_ = formats_ && formats_->Next(1, &entry_, &fetched) >= S_OK && fetched == 1;
  return valid_;
}

bool TEnumFormats::HasFormat(unsigned short cf) {
  Reset();
  // Each search starts again from the first entry. On success it leaves entry_ at the match, so
  // the handle calls that follow read that format.
  while (read_ < kMaxFormatEntries && Next())
    if (entry_.cfFormat == cf) return true;
  valid_ = false;
  return false;
}

HGLOBAL TEnumFormats::Handle(DWORD tymed) {
  // Needs a current entry from a search whose media include every requested bit, and asks for
  // exactly that medium. Any medium other than a global block gives null.
  if (!valid_ || !data_ || (entry_.tymed & tymed) != tymed) return nullptr;
  FORMATETC wanted = entry_;
  wanted.tymed = tymed;
  STGMEDIUM medium;
  if (data_->GetData(wanted, medium) != S_OK || medium.tymed != TYMED_HGLOBAL) return nullptr;
  return medium.hGlobal;
}

int TEnumFormats::SomeInt(unsigned short cf) {
  if (!HasFormat(cf)) return -1;
  const HGLOBAL block = GlobalHandle();
  std::int32_t value;
  // A block shorter than four bytes gives -1, the same as an absent format. The int is read in
  // host byte order, as GetData writes it.
  if (GlobalSize(block) < sizeof value) return -1;
  std::memcpy(&value, block->bytes.data(), sizeof value);
  return value;
}

AnsiString TEnumFormats::SomeText(unsigned short cf) { return HasFormat(cf) ? BlockText(GlobalHandle()) : AnsiString(); }

AnsiString TEnumFormats::Text() {
  // The 8-bit text holds only what the Windows code page can; the Unicode
  // text, when offered, holds all of it.
  if (HasFormat(CF_UNICODETEXT))
    if (const HGLOBAL block = GlobalHandle()) return BlockWideText(block);
  return Win1252ToUtf8(SomeText(CF_TEXT));
}

bool TEnumFormats::SomeFiles(TStrings& list) {
  list.Clear();
  // Reads the entry the last search left current, so it must follow the search for the file
  // format, as Drop calls it right after HasFile.
  for (const AnsiString& name : DropFilesNames(GlobalHandle())) list.Add(name);
  return list.Count() > 0;
}

// ---- TZurDropTarget ----

HRESULT TZurDropTarget::DragEnter(const std::shared_ptr<IDataObject>& data, DWORD keyState, TPoint, DWORD* effect) {
  // Formats and acceptance are decided once per drag here and kept in DropFormats and accept_ for
  // DragOver and Drop.
  TEnumFormats formats(data);
  DropFormats = 0;
  if (formats.HasText()) DropFormats |= DropFormatBit(dfText);
  if (formats.HasFile()) DropFormats |= DropFormatBit(dfFile);
  if (formats.HasRTF()) DropFormats |= DropFormatBit(dfRTF);
  if (formats.HasCol()) DropFormats |= DropFormatBit(dfCol);
  auto offered = [this](TDropFormat f) { return (DropFormats & DropFormatBit(f)) != 0; };
  // Rich text counts only while the flag is on and text is accepted.
  accept_ = (offered(dfText) && AcceptText) || (offered(dfFile) && AcceptFiles) ||
            (offered(dfRTF) && RTFAware() && AcceptText) || (offered(dfCol) && AcceptCols);
  if (effect) *effect = accept_ ? StandardEffect(keyState, *effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TZurDropTarget::DragOver(DWORD keyState, TPoint point, DWORD* effect) {
  const DWORD allowed = effect ? *effect : DROPEFFECT_NONE;
  DWORD chosen = accept_ ? StandardEffect(keyState, allowed) : DROPEFFECT_NONE;
  bool allow = chosen != DROPEFFECT_NONE;
  // DragMouseMove may clear allow, which turns the effect to none at this point.
  DragMouseMove(point, allow, DropFormats);
  if (!allow) chosen = DROPEFFECT_NONE;
  if (effect) *effect = chosen;
  return S_OK;
}

HRESULT TZurDropTarget::DragLeave() {
  DragMouseLeave();
  return S_OK;
}

HRESULT TZurDropTarget::Drop(const std::shared_ptr<IDataObject>& data, DWORD keyState, TPoint point, DWORD* effect) {
  const DWORD allowed = effect ? *effect : DROPEFFECT_NONE;
  if (!accept_) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  // Enumerates the data object handed to Drop itself, not anything kept from DragEnter.
  TEnumFormats formats(data);
  bool taken = false;
  // A column drag takes nothing else.
  if (formats.HasCol()) {
    taken = DropCol(point, formats.Col());
  } else {
    // Rich text listed but not rendered is none: the text goes instead,
    // so that a move never leaves with nothing arrived.
    const AnsiString rtf = formats.HasRTF() && RTFAware() ? formats.RTF() : AnsiString();
    if (!rtf.empty())
      taken = DropRTF(point, rtf);
    else if (formats.HasText())
      taken = DropText(point, formats.Text());
    if (formats.HasFile()) {
      formats.SomeFiles(formats.Files());
      // DropFiles runs even when text was already taken, and either one taken counts.
      taken = DropFiles(point, formats.Files()) || taken;
    }
  }
  // Reports no effect when nothing was taken, so a move never reports success with nothing
  // delivered.
  if (effect) *effect = taken ? StandardEffect(keyState, allowed) : DROPEFFECT_NONE;
  return S_OK;
}

// ---- TZurDropSource ----

HRESULT TZurDropSource::QueryContinueDrag(bool escapePressed, DWORD keyState) {
  HRESULT result = S_OK;
  // Escape takes precedence over releasing the button. QueryDrag is called on every query, the
  // last one included.
  if (escapePressed)
    result = DRAGDROP_S_CANCEL;
  else if (!(keyState & MK_LBUTTON))
    result = DRAGDROP_S_DROP;
  QueryDrag();
  return result;
}

HRESULT TZurDropSource::GiveFeedback(DWORD effect) {
  // Remembered for StartDrag, which reads a drag whose last feedback was none as cancelled.
  lastNone_ = effect == DROPEFFECT_NONE;
  CurrentEffect(effect);
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- TSourceDataObject ----

HRESULT TSourceDataObject::QueryGetData(const FORMATETC& format) {
  // The medium must be exactly a global block, not a set of bits that includes one.
  if (format.dwAspect != DVASPECT_CONTENT || format.tymed != TYMED_HGLOBAL) return DV_E_FORMATETC;
  const unsigned short cf = format.cfFormat;
  if ((cf == CF_TEXT || cf == CF_UNICODETEXT) && !text_.empty()) return S_OK;
  // Rich text only when there is some: an empty block is no rich text.
  if (cf == RTFFormat() && !rtf_.empty() && RTFAware()) return S_OK;
  // A column of -1 stands for no column.
  if (cf == ColumnFormat() && column_ != -1) return S_OK;
  return DV_E_FORMATETC;
}

HRESULT TSourceDataObject::GetData(const FORMATETC& format, STGMEDIUM& medium) {
  // Cleared first, so a failing call returns an empty medium.
  medium = STGMEDIUM{};
  if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
  std::string bytes;
  const unsigned short cf = format.cfFormat;
  if (cf == CF_TEXT) {
    // The 8-bit text is converted to Windows-1252 and ended by a zero byte.
    bytes = Utf8ToWin1252(text_) + '\0';
  } else if (cf == CF_UNICODETEXT) {
    // From the cell text itself: the code page would lose what it lacks.
    const HGLOBAL wide = WideTextBlock(text_);
    if (!wide) return DV_E_FORMATETC;
    bytes.assign(wide->bytes.begin(), wide->bytes.end());
  } else if (cf == RTFFormat()) {
    bytes = rtf_ + '\0';
  } else {
    const std::int32_t column = column_;
    // Four bytes in host order, which SomeInt reads back.
    bytes.assign(reinterpret_cast<const char*>(&column), sizeof column);
  }
  // A zero-filled block sized exactly to the bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, bytes.size());
  if (!block) return DV_E_FORMATETC;
  std::copy(bytes.begin(), bytes.end(), block->bytes.begin());
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = std::move(block);
  return S_OK;
}

HRESULT TSourceDataObject::GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& out) {
  out.ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TSourceDataObject::EnumFormatEtc(DWORD direction, std::shared_ptr<IEnumFORMATETC>* formats) {
  if (!formats) return E_INVALIDARG;
  formats->reset();
  if (direction != DATADIR_GET) return E_NOTIMPL;
  *formats = std::make_shared<TSourceEnumFormatEtc>(column_ != -1);
  return S_OK;
}

HRESULT TSourceDataObject::EnumDAdvise(void** advises) {
  if (advises) *advises = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

// ---- TSourceEnumFormatEtc ----

HRESULT TSourceEnumFormatEtc::Next(unsigned count, FORMATETC* entries, unsigned* fetched) {
  const unsigned short formats[] = {CF_TEXT, CF_UNICODETEXT, RTFFormat(), ColumnFormat()};
  unsigned copied = 0;
  while (copied < count && position_ < Count()) entries[copied++] = SourceEntry(formats[position_++]);
  if (fetched) *fetched = copied;
  return copied == count ? S_OK : S_FALSE;
}

HRESULT TSourceEnumFormatEtc::Skip(unsigned count) {
  const unsigned left = Count() - position_;
  // Clamps at the end: with Count() of 3 at position 2, Skip(2) moves to 3 and returns S_FALSE.
  position_ += std::min(count, left);
  return count <= left ? S_OK : S_FALSE;
}

HRESULT TSourceEnumFormatEtc::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT TSourceEnumFormatEtc::Clone(std::shared_ptr<IEnumFORMATETC>* copy) {
  if (!copy) return E_INVALIDARG;
  *copy = std::make_shared<TSourceEnumFormatEtc>(withColumn_, position_);
  return S_OK;
}

// ---- Starting a drag ----

namespace {

HRESULT StartDrag(TZurDropSource& source, std::shared_ptr<IDataObject> data, DWORD allowedEffects, DWORD& effect) {
  const HRESULT result = DoDragDrop(data, &source, allowedEffects, &effect, source.Origin());
  // A refused drop reads as cancelled even when DoDragDrop reports a drop.
  return source.LastFeedbackNone() ? DRAGDROP_S_CANCEL : result;
}

}  // namespace

HRESULT StartTextDoDragDrop(TZurDropSource& source, const AnsiString& text, const AnsiString& rtf,
                            DWORD allowedEffects, DWORD& effect) {
  // A column of -1, so only the text and rich text formats pass QueryGetData.
  return StartDrag(source, std::make_shared<TSourceDataObject>(text, rtf, -1), allowedEffects, effect);
}

HRESULT StartColDoDragDrop(TZurDropSource& source, int column, DWORD allowedEffects, DWORD& effect) {
  // Empty text and rich text, so only the column format passes QueryGetData.
  return StartDrag(source, std::make_shared<TSourceDataObject>("", "", column), allowedEffects, effect);
}
