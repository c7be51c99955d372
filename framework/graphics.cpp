/*
 * Turns colour values into plain RGB, with system colours looked up in one palette shared by every
 * thread behind a mutex. It also gives fonts, pens and brushes setters that raise OnChange, and
 * picks fonts that scale smoothly. Pictures are read and written through Qt's image readers and
 * writers. TGraphic keeps a QImage in one of two 32-bit formats, and TBitmap adds a size and a
 * canvas made on first use. TPicture owns one graphic: it copies the graphic it is given, turns
 * into a bitmap when asked for one, and picks icon or bitmap from the format it detects in a file.
 * Files are checked to be regular and small enough before any bytes are decoded.
 */
#include "framework/graphics.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "framework/canvas.h"
#include "framework/streams.h"
#include "platform/textfile.h"

namespace {

// The classic Windows palette of the system colours.
std::array<TColor, kSystemColorCount>& Palette() {
  // The only copy for the whole process, made on first call; ColorToRGB and SetSystemColor reach
  // it only while holding PaletteMutex.
  static std::array<TColor, kSystemColorCount> palette = {
      0xC8D0D4,  // scroll bar
      0x984E00,  // background
      0x6A240A,  // active caption
      0x808080,  // inactive caption
      0xC8D0D4,  // menu
      0xFFFFFF,  // window
      0x000000,  // window frame
      0x000000,  // menu text
      0x000000,  // window text
      0xFFFFFF,  // caption text
      0xC8D0D4,  // active border
      0xC8D0D4,  // inactive border
      0x808080,  // app work space
      0x6A240A,  // highlight
      0xFFFFFF,  // highlight text
      0xC8D0D4,  // button face
      0x808080,  // button shadow
      0x808080,  // gray text
      0x000000,  // button text
      0xC8D0D4,  // inactive caption text
      0xFFFFFF,  // button highlight
      0x404040,  // 3D dark shadow
      0xC8D0D4,  // 3D light
      0x000000,  // info text
      0xE1FFFF,  // info background
      0xB5B5B5,  // (unused slot 25)
      0x800000,  // hot light
      0xF0CAA6,  // gradient active caption
      0xC0C0C0,  // gradient inactive caption
  };
  return palette;
}

// The palette slot of a system colour; -1 for an index past the table or
// a colour that is not a system colour.
int SystemColorIndex(TColor color) {
  if (!IsSystemColor(color)) return -1;
  // The low three bytes are the slot: clBtnFace, 0x80000000 | 15, gives 15; a system value with
  // index 32 is past the 29 slots and gives -1.
  const std::uint32_t index = static_cast<std::uint32_t>(color) & 0x00FFFFFFu;
  return index < kSystemColorCount ? static_cast<int>(index) : -1;
}

std::mutex& PaletteMutex() {
  // A function-local static is built once, safely, even when the first calls come from several
  // threads.
  static std::mutex mutex;
  return mutex;
}

void ReadImage(QImageReader& reader, QImage& image, const AnsiString& what) {
  // The format is judged from the bytes alone, since a buffer has no file name to go by.
  reader.setDecideFormatFromContent(true);
  QImage loaded = reader.read();
  // On failure the target image is left as it was, and the reader's own reason goes into the
  // message.
  if (loaded.isNull()) throw EInvalidGraphic("Cannot read picture " + what + ": " + reader.errorString().toStdString());
  image = loaded;
}

// The bytes of a picture file. Only a regular file is read: opening a named
// pipe would wait for a writer and a device may never end. A file larger
// than the image readers would decode is refused before it is read.
QByteArray ReadPictureFile(const AnsiString& fileName) {
  int fd = -1;
  // Only kOpened leaves a valid descriptor in fd; the other two outcomes throw before anything is
  // read.
  switch (platform::OpenRegularFile(fileName, &fd)) {
    case platform::RegularFileOpen::kFailed:
      throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    case platform::RegularFileOpen::kNotRegular:
      throw EInvalidGraphic("Cannot read picture \"" + fileName + "\": not a regular file but a folder, pipe or device");
    case platform::RegularFileOpen::kOpened:
      break;
  }
  QFile file;
  // Once open succeeds, AutoCloseHandle has the QFile close fd when it is destroyed, including
  // when a later throw unwinds it; if open fails, fd is closed by hand.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + file.errorString().toStdString());
  }
  // The limit is in megabytes, and 0 or less means no limit. With a limit of 256, any file over
  // 256 << 20 = 268435456 bytes is refused.
  const int limitMegabytes = QImageReader::allocationLimit();
  if (limitMegabytes > 0 && file.size() > (qint64{limitMegabytes} << 20))
    throw EInvalidGraphic("Cannot read picture \"" + fileName + "\": the file is larger than a picture may be");
  QByteArray bytes = file.readAll();
  // readAll gives no failure of its own, so the device's error state is checked after it.
  if (file.error() != QFileDevice::NoError)
    throw EInvalidGraphic("Cannot read picture \"" + fileName + "\": " + file.errorString().toStdString());
  return bytes;
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if (color == clNone || color == clDefault) return clBlack;
  if (IsSystemColor(color)) {
    const int index = SystemColorIndex(color);
    if (index < 0) return clBlack;
    std::lock_guard lock(PaletteMutex());
    return Palette()[index];
  }
  // A plain colour loses its top byte: 0x02345678 gives 0x345678.
  return color & 0xFFFFFF;
}

void SetSystemColor(TColor systemColor, TColor rgb) {
  const int index = SystemColorIndex(systemColor);
  // A colour that is not a system colour, or an index past the table, is ignored without any
  // error.
  if (index < 0) return;
  std::lock_guard lock(PaletteMutex());
  // The top byte is dropped, so the table holds only plain 0x00BBGGRR values.
  Palette()[index] = rgb & 0xFFFFFF;
}

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  // The red channel sits in the low byte of a TColor, so the bytes are taken apart before building
  // the QColor.
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// ---- TFont ----

void TFont::SetName(const AnsiString& name) {
  // Like every setter here, it raises OnChange only when the value really differs.
  if (name_ == name) return;
  name_ = name;
  Changed();
}

void TFont::SetSize(int points) {
  if (size_ == points) return;
  size_ = points;
  Changed();
}

// Points become pixels at 96 per inch, with half of 72 added so the result rounds: 8 points gives
// (768 + 36) / 72 = 11, returned as -11.
int TFont::Height() const { return -((size_ * 96 + 36) / 72); }

void TFont::SetHeight(int pixels) {
  // The sign is ignored, and the result rounds back to points: 11 or -11 pixels give (792 + 48) /
  // 96 = 8 points.
  const int magnitude = pixels < 0 ? -pixels : pixels;
  SetSize((magnitude * 72 + 48) / 96);
}

void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch_ == pitch) return;
  pitch_ = pitch;
  Changed();
}

// All fields are copied, including charset_, which SetCharset sets silently. OnChange then fires
// exactly once, even when nothing differed.
void TFont::Assign(const TFont& other) {
  name_ = other.name_;
  size_ = other.size_;
  color_ = other.color_;
  style_ = other.style_;
  pitch_ = other.pitch_;
  charset_ = other.charset_;
  orientation_ = other.orientation_;
  Changed();
}

void TFont::SetOrientation(int tenths) {
  if (orientation_ == tenths) return;
  orientation_ = tenths;
  Changed();
}

QFont TFont::ToQFont() const {
  QFont font(QString::fromStdString(name_));
  // Pixel sizes, so text measures the same on every display and DPI.
  font.setPixelSize(std::max(1, -Height()));
  font.setBold(style_ & fsBold);
  font.setItalic(style_ & fsItalic);
  font.setUnderline(style_ & fsUnderline);
  font.setStrikeOut(style_ & fsStrikeOut);
  // Only fpFixed sets a hint; fpDefault and fpVariable leave the default hint in place.
  if (pitch_ == fpFixed) font.setStyleHint(QFont::TypeWriter);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

namespace {

bool SmoothlyScalable(const QFont& font) {
  // QFontInfo reports the face that was really matched, which may not be the requested family.
  const QFontInfo resolved(font);
  return QFontDatabase::isSmoothlyScalable(resolved.family(), resolved.styleName());
}

// The face to draw a font's face with at any size: itself when it scales,
// else the system's default of its kind when that one does.
QString ScalableFamily(const QFont& font) {
  if (SmoothlyScalable(font)) return font.family();
  // The font counts as fixed pitch when it asked for it by hint or when the face it resolved to is
  // fixed pitch.
  const bool fixed = font.styleHint() == QFont::TypeWriter || QFontInfo(font).fixedPitch();
  QFont generic = font;
  generic.setFamily(fixed ? QStringLiteral("monospace") : QStringLiteral("sans-serif"));
  generic.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
  // If the generic face does not scale either, the original family is kept.
  return SmoothlyScalable(generic) ? QFontInfo(generic).family() : font.family();
}

}  // namespace

QFont ScalableFont(const QFont& font) {
  // Found once per face, style and pitch: text is drawn far more often than
  // faces change, and the font database is slow to ask.
  static QHash<QString, QString> found;
  // bool converts to "0" or "1", so a bold, upright, proportional Tahoma gets the key
  // "Tahoma/100".
  const QString key = font.family() + QChar(u'/') + QString::number(font.bold()) + QString::number(font.italic()) +
                      QString::number(font.styleHint() == QFont::TypeWriter);
  auto at = found.find(key);
  if (at == found.end()) at = found.insert(key, ScalableFamily(font));
  // A font whose own face is the scalable one comes back unchanged.
  if (*at == font.family()) return font;
  QFont scalable = font;
  scalable.setFamily(*at);
  return scalable;
}

QFont ScreenFont(const QFont& font) {
  // Before the application exists, or at a pixel ratio of 1.0, the font is used as it is.
  return qApp == nullptr || qApp->devicePixelRatio() == 1.0 ? font : ScalableFont(font);
}

int RegisterWindowFonts(const AnsiString& folder) {
  static const char* const kFaces[] = {"ms_sans_serif.ttf", "tahoma.ttf", "tahomabd.ttf"};
  const QDir dir(QString::fromStdString(folder));
  int registered = 0;
  for (const char* face : kFaces) {
    const QString path = dir.filePath(face);
    // addApplicationFont returns -1 on failure; only faces that both exist and are accepted are
    // counted.
    if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) ++registered;
  }
  return registered;
}

// ---- TPen, TBrush ----

void TPen::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(int width) {
  // A negative width is stored as 0.
  width = std::max(width, 0);
  if (width_ == width) return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}

void TPen::SetMode(TPenMode mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  Changed();
}

void TPen::Assign(const TPen& other) {
  color_ = other.color_;
  width_ = other.width_;
  style_ = other.style_;
  mode_ = other.mode_;
  Changed();
}

void TBrush::SetColor(TColor color) {
  // A clear brush never returns early here, so setting even its current colour makes it solid and
  // raises OnChange.
  if (color_ == color && style_ != bsClear) return;
  color_ = color;
  // Giving a clear brush a colour makes it solid again.
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}

void TBrush::Assign(const TBrush& other) {
  color_ = other.color_;
  style_ = other.style_;
  Changed();
}

// ---- TGraphic ----

void TGraphic::SetTransparent(bool on) {
  if (transparent_ == on) return;
  transparent_ = on;
  Changed();
}

void TGraphic::SetImage(const QImage& image) {
  // Images are kept only as ARGB32 or RGB32, so code that uses the pixels has two formats to
  // handle.
  image_ = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  Changed();
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
  // The whole file is read into memory first; open and read errors come from the stream.
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TGraphic::LoadFromStream(TStream& stream) {
  // Only the bytes from the current position to the end are read; a position past the end reads
  // nothing and then fails as no picture.
  const std::int64_t size = stream.Size() - stream.Position();
  QByteArray bytes(static_cast<qsizetype>(std::max<std::int64_t>(size, 0)), '\0');
  stream.ReadBuffer(bytes.data(), bytes.size());
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QImage image;
  ReadImage(reader, image, "data");
  SetImage(image);
}

void TGraphic::SaveToStream(TStream& stream) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, SaveFormat());
  // An empty image and a failed write both throw, and in either case nothing reaches the stream.
  if (image_.isNull() || !writer.write(image_)) throw EInvalidGraphic("Cannot write an empty picture");
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

// ---- TBitmap ----

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Negative sides become 0; an unchanged size returns before OnChange.
  if (width == Width() && height == Height()) return;
  width_ = width;
  height_ = height;
  QImage resized(width, height, QImage::Format_RGB32);
  // New area is white. The result is RGB32, so any alpha channel of a loaded image is dropped.
  resized.fill(Qt::white);
  if (!image_.isNull()) {
    // Keep what was drawn where it still fits.
    for (int y = 0; y < std::min(height, image_.height()); ++y)
      for (int x = 0; x < std::min(width, image_.width()); ++x) resized.setPixel(x, y, image_.pixel(x, y));
  }
  // If either side is 0 the image becomes null, and Width and Height then report width_ and
  // height_: SetSize(100, 0) reads back as 100 by 0.
  image_ = width && height ? resized : QImage();
  // Once image_ has been replaced, an existing canvas is attached to it again.
  if (canvas_) canvas_->Attach(&image_);
  Changed();
}

void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TCanvas>();
    canvas_->Attach(&image_);
  }
  return canvas_.get();
}

TColor TBitmap::TransparentColor() const {
  // A colour that was set, or an empty image, returns the stored value, which may be clDefault.
  // Otherwise the pixel at (0, height - 1) is used.
  if (transparentColor_ != clDefault || image_.isNull()) return transparentColor_;
  return FromQColor(image_.pixelColor(0, image_.height() - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  Changed();
}

// ---- TPicture ----

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* graphic) {
  // A null or empty source empties the picture.
  if (!graphic || graphic->Empty()) {
    Clear();
    return;
  }
  std::unique_ptr<TGraphic> copy;
  // An icon stays an icon and every other kind becomes a bitmap. Only the image and the
  // Transparent flag are copied, not a bitmap's TransparentColor.
  if (dynamic_cast<const TIcon*>(graphic)) copy = std::make_unique<TIcon>();
  else copy = std::make_unique<TBitmap>();
  copy->SetImage(graphic->Image());
  copy->SetTransparent(graphic->Transparent());
  graphic_ = std::move(copy);
  Changed();
}

TBitmap* TPicture::Bitmap() {
  auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
  // Any other graphic is swapped for a bitmap copy and then destroyed, so a pointer taken earlier
  // from Graphic() is no longer valid. An empty picture gets an empty bitmap.
  if (!bitmap) {
    auto converted = std::make_unique<TBitmap>();
    if (graphic_) converted->SetImage(graphic_->Image());
    bitmap = converted.get();
    graphic_ = std::move(converted);
  }
  return bitmap;
}

void TPicture::LoadFromFile(const AnsiString& fileName) {
  // Every failure throws before graphic_ is touched, so a failed load keeps the old picture.
  QByteArray bytes = ReadPictureFile(fileName);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QImage image;
  ReadImage(reader, image, "\"" + fileName + "\"");
  std::unique_ptr<TGraphic> graphic;
  // After a read, format() names the detected format: an "ico" file becomes a TIcon and saves as
  // ICO, anything else a TBitmap that saves as BMP.
  if (reader.format() == "ico") graphic = std::make_unique<TIcon>();
  else graphic = std::make_unique<TBitmap>();
  graphic->SetImage(image);
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::SaveToFile(const AnsiString& fileName) const {
  if (!graphic_) throw EInvalidGraphic("Cannot write an empty picture");
  graphic_->SaveToFile(fileName);
}

void TPicture::Assign(const TPicture& other) {
  // Assigning a picture to itself does nothing and raises no OnChange.
  if (&other != this) SetGraphic(other.graphic_.get());
}

void TPicture::Clear() {
  // OnChange fires even when the picture was already empty.
  graphic_.reset();
  Changed();
}
