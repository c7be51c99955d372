#include "markup/picturecontainer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "framework/canvas.h"
#include "framework/resources.h"

namespace {

// a * b / c rounded to the nearest, as the platform's MulDiv; -1 for c = 0.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (product < 0) != (c < 0) ? -std::abs(c) / 2 : std::abs(c) / 2;
  return static_cast<int>((product + half) / c);
}

std::size_t ByteCount(const TMemoryStream& stream) {
  // Size only seeks, and puts the position back.
  return static_cast<std::size_t>(const_cast<TMemoryStream&>(stream).Size());
}

// The GIF walker. A frame starts where a graphic control extension (0x21
// 0xF9, block size 4) is followed by an image descriptor (0x2C), with more
// than 8 bytes after its 0x21 (a descriptor as the file's last byte starts
// no frame). Every read is bounded by the data: fields past the end are
// never read.
class GifBytes {
 public:
  explicit GifBytes(const TMemoryStream& data) : bytes_(data.Memory()), size_(ByteCount(data)) {}
  std::size_t Size() const { return size_; }
  std::uint8_t At(std::size_t i) const { return bytes_[i]; }
  bool Has(std::size_t i) const { return i < size_; }
  std::uint16_t Word(std::size_t i) const {
    return Has(i + 1) ? static_cast<std::uint16_t>(bytes_[i] | (bytes_[i + 1] << 8)) : 0;
  }
  bool IsFrameMarker(std::size_t i) const {
    return bytes_[i] == 0x21 && Has(i + 9) && bytes_[i + 1] == 0xF9 && bytes_[i + 2] == 4 && bytes_[i + 8] == 0x2C;
  }
  // Calls visit(offset, frameNumber) for each frame, 1-based, in order;
  // stops when visit returns false.
  template <class Visit>
  void ForEachFrame(Visit visit) const {
    int number = 0;
    for (std::size_t i = 0; i < size_; ++i)
      if (IsFrameMarker(i) && !visit(i, ++number)) return;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
};

constexpr const char* kInvalidFormat = "Could not load image. Invalid format";

// The decoder composes a GIF frame on the logical screen, which the header
// sizes with no data behind it: a few bytes may ask for tens of millions of
// pixels. A picture up to this area decodes quickly whatever it holds; one
// larger must hold data enough to paint it.
constexpr std::int64_t kAlwaysDecodedArea = 1024 * 1024;
// The most pixels a byte of GIF data can paint: an LZW code of b bits (at
// most 12) stands for at most 2^b pixels.
constexpr std::int64_t kGifPixelsPerByte = 4096 * 8 / 12;

// Whether the data can paint the area the decoder composes the frame on:
// the logical screen, or as far as the frame reaches past it.
bool DataCanPaint(std::size_t bytes, int screenWidth, int screenHeight, const QRect& frame) {
  const std::int64_t width = std::max(screenWidth, frame.left() + frame.width());
  const std::int64_t height = std::max(screenHeight, frame.top() + frame.height());
  const std::int64_t area = width * height;
  return area <= kAlwaysDecodedArea || area / kGifPixelsPerByte <= static_cast<std::int64_t>(bytes);
}

// Whether a file may hold a picture: only plain files are opened, as a
// cell's mark-up may name a named pipe (whose opening waits for a writer) or
// a device that never ends; and none larger than the image reader decodes,
// as it may name one of gigabytes.
bool MayHoldAPicture(const AnsiString& fileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(fileName, error);
  const int limitMegabytes = QImageReader::allocationLimit();
  return !error && (limitMegabytes <= 0 || size <= std::uintmax_t(limitMegabytes) << 20);
}

}  // namespace

THTMLPicture::THTMLPicture() = default;
THTMLPicture::~THTMLPicture() = default;

void THTMLPicture::ResetAnimation() {
  frame_ = 1;
  frameCount_ = -1;
  nextChange_ = -1;
  ticks_ = -1;
}

void THTMLPicture::Assign(const THTMLPicture* source) {
  // Taken before this picture lets its bytes go: the source may be itself.
  TMemoryStream bytes;
  if (source) bytes.Write(source->data_.Memory(), static_cast<std::int64_t>(ByteCount(source->data_)));
  empty_ = true;
  image_ = QImage();
  const bool hadBytes = ByteCount(data_) != 0;
  ResetAnimation();
  // The frame is back at the first; the bytes about to go are not decoded
  // again for it (bytes that never decoded would fail the assignment).
  if (hadBytes && OnFrameChange) OnFrameChange(this);
  data_.Clear();
  // A source that holds no picture leaves this one empty, as nil does:
  // there are no bytes to decode.
  if (bytes.Size() == 0) return;
  data_.Write(bytes.Memory(), bytes.Size());
  DecodeBytes();
  Changed();
}

void THTMLPicture::DecodeBytes() {
  empty_ = false;
  try {
    LoadPicture();
  } catch (...) {
    // Undecodable bytes are kept (they are what was loaded) but show nothing.
    empty_ = true;
    throw;
  }
}

// New bytes keep the chosen frame and the animation's clock; their frames
// are counted again, and an animation without the chosen frame (or a frame
// before its first) shows its first.
void THTMLPicture::TakeBytes(TStream& stream) {
  TMemoryStream bytes;
  bytes.CopyFrom(stream, 0);
  data_.Clear();
  data_.Write(bytes.Memory(), bytes.Size());
  frameCount_ = -1;
  if (IsGIFFile() && (frame_ < 1 || frame_ > GetFrameCount())) frame_ = 1;
  DecodeBytes();
}

void THTMLPicture::LoadFromFile(const AnsiString& fileName) {
  if (MayHoldAPicture(fileName)) {
    try {
      TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
      TakeBytes(file);
      Changed();
      return;
    } catch (const std::exception&) {
      // As a file that is not there: the picture is left empty.
    }
  }
  // Empty through and through: no bytes of an earlier picture stay behind
  // to be stored with the form or decoded again for another frame.
  data_.Clear();
  frameCount_ = -1;
  empty_ = true;
  image_ = QImage();
}

void THTMLPicture::LoadFromStream(TStream* stream) {
  if (!stream) return;
  TakeBytes(*stream);
  Changed();
}

void THTMLPicture::ReadData(TStream* stream) {
  if (stream) TakeBytes(*stream);
}

void THTMLPicture::SaveToStream(TStream* stream) const {
  if (stream) stream->WriteBuffer(data_.Memory(), static_cast<std::int64_t>(ByteCount(data_)));
}

void THTMLPicture::WriteData(TStream* stream) const { SaveToStream(stream); }

void THTMLPicture::LoadFromResourceName(const AnsiString& name) {
  const std::string* bytes = FindDataResource(name);
  if (!bytes) return;
  TStringStream stream(*bytes);
  LoadFromStream(&stream);
}

void THTMLPicture::LoadFromResourceID(int resourceId) {
  const AnsiString name = "#" + IntToStr(resourceId);
  if (!FindDataResource(name)) throw EResNotFound("Resource " + name + " not found");
  LoadFromResourceName(name);
}

void THTMLPicture::LoadFromURL(const AnsiString& url) {
  const AnsiString upper = UpperCase(url);
  // The rest of the address is used as written: file names are
  // case-sensitive here.
  if (upper.starts_with("RES://")) {
    id_ = url;
    if (url.size() > 6) LoadFromResourceName(url.substr(6));
  } else if (upper.starts_with("FILE://")) {
    id_ = url;
    if (url.size() > 7) LoadFromFile(url.substr(7));
  } else if (asynchronous_) {
    if (busy_) return;
    url_ = url;
    busy_ = true;
    new TDownLoadThread(this);
  } else {
    url_ = url;
    id_ = url;
  }
}

int THTMLPicture::Width() const { return image_.isNull() ? 0 : MulDiv(image_.width(), pixelsPerInchX_, 96); }
int THTMLPicture::Height() const { return image_.isNull() ? 0 : MulDiv(image_.height(), pixelsPerInchY_, 96); }
int THTMLPicture::GetMaxWidth() const { return image_.isNull() ? 0 : screenWidth_ > 0 ? screenWidth_ : Width(); }
int THTMLPicture::GetMaxHeight() const {
  return image_.isNull() ? 0 : screenHeight_ > 0 ? screenHeight_ : Height();
}

void THTMLPicture::SetPixelsPerInch(int x, int y) {
  if (x > 0) pixelsPerInchX_ = x;
  if (y > 0) pixelsPerInchY_ = y;
}

void THTMLPicture::Draw(TCanvas* canvas, const TRect& rect) const {
  if (!canvas || empty_ || image_.isNull()) return;
  if (stretch_) {
    canvas->StretchDraw(rect, this);
    return;
  }
  const TSize drawn = DrawnSize(*canvas);
  canvas->StretchDraw(Bounds(rect.Left, rect.Top, drawn.cx, drawn.cy), this);
}

namespace {

// Tiles are drawn in blocks of at most this many pixels a side, unless
// there are no more than a few of them.
constexpr int kTileBlockSide = 256;
constexpr long long kFewTiles = 16;

// A block of across × down copies of tile, copied pixel for pixel.
QImage RepeatedTile(const QImage& tile, int across, int down) {
  QImage block(tile.width() * across, tile.height() * down, QImage::Format_ARGB32);
  const auto rowBytes = static_cast<std::size_t>(tile.width()) * sizeof(QRgb);
  for (int y = 0; y < block.height(); ++y) {
    const uchar* source = tile.constScanLine(y % tile.height());
    uchar* line = block.scanLine(y);
    for (int i = 0; i < across; ++i) std::copy_n(source, rowBytes, line + i * rowBytes);
  }
  return block;
}

}  // namespace

TSize THTMLPicture::DrawnSize(const TCanvas& canvas) const {
  if (stretch_) return {Width(), Height()};
  const int dpiX = canvas.DeviceCaps(LOGPIXELSX) > 0 ? canvas.DeviceCaps(LOGPIXELSX) : 96;
  const int dpiY = canvas.DeviceCaps(LOGPIXELSY) > 0 ? canvas.DeviceCaps(LOGPIXELSY) : 96;
  return {MulDiv(image_.width(), dpiX, 96), MulDiv(image_.height(), dpiY, 96)};
}

void THTMLPicture::DrawTiled(TCanvas* canvas, const TRect& area) const {
  const int stepX = Width();
  const int stepY = Height();
  if (!canvas || empty_ || image_.isNull() || stepX <= 0 || stepY <= 0 || area.IsEmpty()) return;
  const auto steps = [](int length, int step) { return (static_cast<long long>(length) + step - 1) / step; };
  // A few large tiles are drawn as they are: copying them would cost more.
  if (steps(area.Width(), stepX) * steps(area.Height(), stepY) <= kFewTiles) {
    for (int y = area.Top; y < area.Bottom; y += stepY)
      for (int x = area.Left; x < area.Right; x += stepX) Draw(canvas, Bounds(x, y, stepX, stepY));
    return;
  }
  // One step as the draws leave it: the picture at its drawn size, cut at
  // the step where the next draw covers it, clear where it falls short.
  QImage tile(stepX, stepY, QImage::Format_ARGB32);
  tile.fill(Qt::transparent);
  {
    QPainter painter(&tile);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const TSize drawn = DrawnSize(*canvas);
    painter.drawImage(QRect(0, 0, drawn.cx, drawn.cy), image_.convertToFormat(QImage::Format_ARGB32));
  }
  const auto copies = [&](int length, int step) {
    return static_cast<int>(std::max<long long>(1, std::min<long long>(steps(length, step), kTileBlockSide / step)));
  };
  TBitmap block;
  block.SetImage(RepeatedTile(tile, copies(area.Width(), stepX), copies(area.Height(), stepY)));
  for (int y = area.Top; y < area.Bottom; y += block.Height())
    for (int x = area.Left; x < area.Right; x += block.Width())
      canvas->StretchDraw(Bounds(x, y, block.Width(), block.Height()), &block);
}

bool THTMLPicture::IsGIFFile() const {
  const GifBytes gif(data_);
  return gif.Size() > 4 && gif.At(0) == 'G' && gif.At(1) == 'I' && gif.At(2) == 'F' && gif.At(3) == '8';
}

int THTMLPicture::GetFrameCount() {
  if (frameCount_ != -1) return frameCount_;
  if (!IsGIFFile()) return -1;
  int count = 0;
  GifBytes(data_).ForEachFrame([&](std::size_t, int number) {
    count = number;
    return true;
  });
  frameCount_ = count;
  return count;
}

int THTMLPicture::GetFrameTime(int frame) {
  if (!IsGIFFile()) return -1;
  const GifBytes gif(data_);
  int delay = -1;
  gif.ForEachFrame([&](std::size_t at, int number) {
    if (number != frame) return true;
    delay = gif.Word(at + 4);
    frameTransparent_ = (gif.At(at + 3) & 1) != 0;
    return false;
  });
  return delay;
}

void THTMLPicture::SetFrame(int value) {
  frame_ = value;
  if (ByteCount(data_) == 0) return;
  LoadPicture();
  if (OnFrameChange) OnFrameChange(this);
}

void THTMLPicture::FrameNext() { frame_ = frame_ >= frameCount_ ? 1 : frame_ + 1; }
void THTMLPicture::FramePrev() { frame_ = frame_ < 2 ? frameCount_ : frame_ - 1; }

bool THTMLPicture::Step() {
  if (frameCount_ < 2 || empty_) return false;
  if (nextChange_ == -1) GetFrameTime(frame_);
  bool changed = false;
  if (ticks_ * 10 >= nextChange_) {
    FrameNext();
    LoadPicture();
    nextChange_ += GetFrameTime(frame_);
    changed = true;
  }
  ++ticks_;
  return changed;
}

// The file's bytes from the selected frame on, behind the header. The
// decoder composes a frame on the logical screen the header declares, at a
// cost of the screen's area whatever the frame paints (a wide screen of no
// height is as tall as its frame): the copy declares a screen of the frame's
// own size with the frame at its origin, so that the work is bounded by what
// the frame can paint. The picture is the frame itself, which callers place
// at its left and top on the screen the file declares.
std::vector<std::uint8_t> THTMLPicture::SelectedFrameData() {
  const GifBytes gif(data_);
  screenWidth_ = gif.Word(6);
  screenHeight_ = gif.Word(8);
  std::vector<std::uint8_t> copy;
  copy.reserve(gif.Size());
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t descriptor = kNone;  // the selected frame's image descriptor in the copy
  int number = 1;
  bool skipping = false;
  for (std::size_t i = 0; i < gif.Size(); ++i) {
    if (gif.IsFrameMarker(i)) {
      if (number == frame_ && gif.Has(i + 16)) {
        frameLeft_ = gif.Word(i + 9);
        frameTop_ = gif.Word(i + 11);
        frameWidth_ = gif.Word(i + 13);
        frameHeight_ = gif.Word(i + 15);
        descriptor = copy.size() + 8;
      }
      ++number;
      skipping = frame_ >= number;
    }
    if (!skipping) copy.push_back(gif.At(i));
  }
  if (descriptor != kNone && frameWidth_ > 0 && frameHeight_ > 0) {
    const auto putWord = [&copy](std::size_t at, std::uint16_t value) {
      copy[at] = static_cast<std::uint8_t>(value & 0xFF);
      copy[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    putWord(6, frameWidth_);
    putWord(8, frameHeight_);
    putWord(descriptor + 1, 0);
    putWord(descriptor + 3, 0);
  }
  return copy;
}

void THTMLPicture::LoadPicture() {
  frameLeft_ = frameTop_ = 0;
  screenWidth_ = screenHeight_ = 0;
  const bool gif = IsGIFFile() && GetFrameCount() >= 1;
  std::vector<std::uint8_t> selected;
  if (gif) selected = SelectedFrameData();
  const QRect frameRect(frameLeft_, frameTop_, frameWidth_, frameHeight_);
  if (gif && !DataCanPaint(ByteCount(data_), screenWidth_, screenHeight_, frameRect)) {
    image_ = QImage();
    throw Exception(kInvalidFormat);
  }
  const auto* bytes = gif ? selected.data() : data_.Memory();
  const auto size = gif ? static_cast<qsizetype>(selected.size()) : static_cast<qsizetype>(ByteCount(data_));
  image_ = QImage();
  const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), size);
  QBuffer buffer;
  buffer.setData(raw);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  QImage decoded;
  if (size == 0 || !reader.read(&decoded)) throw Exception(kInvalidFormat);
  if (decoded.isNull()) throw Exception("Could not load image");
  image_ = decoded;
}

void THTMLPicture::DownLoadProgress(std::uint32_t dwSize, std::uint32_t dwTotSize) {
  if (OnDownLoadProgress) OnDownLoadProgress(this, dwSize, dwTotSize);
}
void THTMLPicture::DownLoadCancel(bool& Cancel) {
  if (OnDownLoadCancel) OnDownLoadCancel(this, Cancel);
}
void THTMLPicture::DownLoadComplete() {
  if (OnDownLoadComplete) OnDownLoadComplete(this);
}
void THTMLPicture::DownLoadError(const AnsiString& err) {
  if (OnDownLoadError) OnDownLoadError(this, err);
}

TDownLoadThread::TDownLoadThread(THTMLPicture* picture) : TThread(false), picture_(picture) {
  SetFreeOnTerminate(true);
}
