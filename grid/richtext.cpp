/*
 * Reads a small RTF subset into a QTextDocument and writes a document back as RTF in the same
 * subset. Lays RTF out in a canvas font to measure and draw it. RtfReader walks the source once.
 * It keeps a stack of group states and collects text into a run, which it flushes into the
 * document with the current format before any group or format change. DocumentToRichText writes
 * font and colour tables whose numbering the reader expects: fonts from 0, colours from 1 after an
 * empty automatic entry. Measuring and drawing lay the text out afresh on each call.
 */
#include "grid/richtext.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "framework/codec.h"

namespace {

// The format and reading mode of one brace group, copied when a group opens and dropped when it
// closes, so a change inside a group ends with it.
struct RtfState {
  QTextCharFormat format;
  bool skip = false;  // inside a destination outside the subset
  enum Table { kNone, kFonts, kColors } table = kNone;
};

class RtfReader {
 public:
  RtfReader(std::string_view source, QTextDocument& document) : source_(source), cursor_(&document) {
    document.clear();
    cursor_ = QTextCursor(&document);
  }

  // The bottom state stands for the text outside any group.
  void Read() {
    states_.push_back({});
    while (pos_ < source_.size()) {
      const char c = source_[pos_++];
      if (c == '{') {
        // The text read so far keeps the format of the group it was written in.
        Flush();
        OpenGroup();
      } else if (c == '}') {
        Flush();
        CloseGroup();
      } else if (c == '\\') {
        ControlWord();
      } else if (c == '\r' || c == '\n') {
        continue;
      } else {
        Text(std::string(1, c));
      }
    }
    Flush();
  }

 private:
  RtfState& State() { return states_.back(); }

  // A group deeper than kDeepestGroup shares the state of the deepest one
  // kept: a text of opening braces alone would otherwise keep a state for
  // each of its bytes.
  void OpenGroup() {
    if (states_.size() > kDeepestGroup) {
      ++unkeptGroups_;
      return;
    }
    states_.push_back(states_.back());
    // Each {\fN name;} group inside the font table starts a fresh name.
    if (states_.back().table != RtfState::kNone) fontName_.clear();
  }

  void CloseGroup() {
    // A brace closing an unkept group only lowers the count. The bottom state is never popped, so
    // a surplus '}' cannot empty the stack.
    if (unkeptGroups_ > 0) --unkeptGroups_;
    else if (states_.size() > 1) states_.pop_back();
  }

  void Text(const std::string& utf8) {
    RtfState& s = State();
    if (s.table == RtfState::kFonts) {
      // Characters collect into a name until ';' stores it under the last \fN index.
      for (char c : utf8)
        if (c == ';') fonts_[fontIndex_] = QString::fromStdString(fontName_), fontName_.clear();
        else fontName_ += c;
      return;
    }
    if (s.table == RtfState::kColors) {
      // Each ';' closes one entry. The first entry, written before any \red, is an empty QColor,
      // which \cf0 treats as the automatic colour.
      if (utf8 == ";") colors_.push_back(pending_), pending_ = QColor();
      return;
    }
    if (s.skip) return;
    run_ += utf8;
  }

  void Flush() {
    if (run_.empty()) return;
    // Inserted with the current format, which is why every format change and brace flushes first.
    cursor_.insertText(QString::fromStdString(run_), State().format);
    run_.clear();
  }

  // Flushing first keeps the pending text in the format it was read with.
  void Apply(const std::function<void(QTextCharFormat&)>& change) {
    Flush();
    change(State().format);
  }

  void ControlWord() {
    if (pos_ >= source_.size()) return;
    const char c = source_[pos_];
    // A control symbol: one non-letter after the backslash.
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      if (c == '\'') {
        HexEscape();
      } else if (c == '*') {
        // \* makes the rest of the group ignorable; the flag ends with the group's state.
        State().skip = true;
      } else if (c == '\\' || c == '{' || c == '}') {
        Text(std::string(1, c));
      }
      return;
    }
    std::string word;
    while (pos_ < source_.size() && std::isalpha(static_cast<unsigned char>(source_[pos_]))) word += source_[pos_++];
    bool hasValue = false;
    int value = 0;
    const size_t start = pos_;
    // The optional numeric parameter, e.g. "\fs24" gives value 24.
    if (pos_ < source_.size() && (source_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(source_[pos_])))) {
      ++pos_;
      while (pos_ < source_.size() && std::isdigit(static_cast<unsigned char>(source_[pos_]))) ++pos_;
      const auto [end, error] = std::from_chars(source_.data() + start, source_.data() + pos_, value);
      // A number out of range (or a lone '-') makes no sense of the word.
      if (error != std::errc() || end != source_.data() + pos_) value = kBadValue;
      hasValue = true;
    }
    // One space ends a control word and belongs to it, not to the text.
    if (pos_ < source_.size() && source_[pos_] == ' ') ++pos_;
    // E.g. "\fs99999999999" overflows int, gets kBadValue and is dropped as a whole.
    if (value != kBadValue) Word(word, hasValue, value);
  }

  // \uN: one UTF-16 unit; a character beyond the first 65536 comes as its
  // two surrogates, which make one character only together.
  void Unicode(char16_t unit) {
    const QChar ch(unit);
    if (ch.isHighSurrogate()) {
      highSurrogate_ = unit;
      return;
    }
    QString text;
    // A high unit followed by anything but a low one is dropped.
    if (ch.isLowSurrogate() && highSurrogate_) text += QChar(highSurrogate_);
    highSurrogate_ = 0;
    Text((text + ch).toStdString());
  }

  // \'hh: one Windows-1252 character; an escape without its two hex digits
  // is skipped with the digits it has.
  void HexEscape() {
    int byte = 0;
    const char* first = source_.data() + pos_;
    // At most two digits are looked at, and no byte past the end is read.
    const size_t available = std::min<size_t>(2, source_.size() - pos_);
    const auto [end, error] = std::from_chars(first, first + available, byte, 16);
    // E.g. "\'e9" gives byte 0xE9, converted from Windows-1252 to UTF-8.
    if (error == std::errc() && end == first + 2) {
      pos_ += 2;
      Text(Win1252ToUtf8(std::string(1, static_cast<char>(byte))));
      return;
    }
    // With one hex digit, that digit is skipped; with none, nothing is.
    pos_ += end - first;
  }

  void Word(const std::string& word, bool hasValue, int value) {
    RtfState& s = State();
    // A switch without a number, or with a non-zero one, turns on; "\b0" turns bold off.
    const bool on = !hasValue || value != 0;
    if (word == "fonttbl") s.table = RtfState::kFonts;
    else if (word == "colortbl") s.table = RtfState::kColors;
    else if (word == "red") pending_.setRed(value);
    else if (word == "green") pending_.setGreen(value);
    else if (word == "blue") pending_.setBlue(value);
    else if (word == "stylesheet" || word == "info" || word == "pict" || word == "header" || word == "footer")
      s.skip = true;
    else if (s.table == RtfState::kFonts && word == "f") fontIndex_ = value;
    else if (s.skip || s.table != RtfState::kNone) return;
    else if (word == "par") Flush(), cursor_.insertBlock();
    else if (word == "line") Text("\n");
    else if (word == "tab") Text("\t");
    else if (word == "u" && hasValue) {
      // Escaped writes units above 0x7FFF as negative 16-bit numbers; the cast turns them back,
      // e.g. -3 becomes 65533.
      Unicode(static_cast<char16_t>(value));
      if (pos_ < source_.size() && source_[pos_] != '\\' && source_[pos_] != '{' && source_[pos_] != '}') ++pos_;
    } else if (word == "b") Apply([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    else if (word == "i") Apply([on](QTextCharFormat& f) { f.setFontItalic(on); });
    else if (word == "ul") Apply([on](QTextCharFormat& f) { f.setFontUnderline(on); });
    else if (word == "ulnone") Apply([](QTextCharFormat& f) { f.setFontUnderline(false); });
    else if (word == "fs" && value > 0)
      // Held to the sizes a rich edit takes, so that no text is drawn miles high.
      Apply([value](QTextCharFormat& f) { f.setFontPointSize(std::min(value, kLargestHalfPoints) / 2.0); });
    else if (word == "f") Apply([this, value](QTextCharFormat& f) {
      // An index not in the font table leaves the family unchanged.
      if (fonts_.count(value)) f.setFontFamilies({fonts_[value]});
    });
    else if (word == "cf") Apply([this, value](QTextCharFormat& f) {
      // Index 0 and indexes past the table clear the colour, so the text falls back to the
      // palette's.
      if (value > 0 && value < static_cast<int>(colors_.size())) f.setForeground(colors_[value]);
      else f.clearForeground();
    });
    else if (word == "plain") Apply([](QTextCharFormat& f) { f = QTextCharFormat(); });
    else if (word == "sub" || word == "super" || word == "nosupersub")
      Apply([word](QTextCharFormat& f) { f.setVerticalAlignment(VerticalAlignmentOf(word, 1)); });
    else if (word == "up" || word == "dn")
      Apply([word, value](QTextCharFormat& f) { f.setVerticalAlignment(VerticalAlignmentOf(word, value)); });
  }

  // The raised (\super, \up) and lowered (\sub, \dn) characters; an
  // offset of 0 sets them on the base line again.
  static QTextCharFormat::VerticalAlignment VerticalAlignmentOf(const std::string& word, int offset) {
    // \sub, \super and \nosupersub always pass 1, so only the word decides for them.
    if (offset == 0 || word == "nosupersub") return QTextCharFormat::AlignNormal;
    return word == "super" || word == "up" ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript;
  }

  // Marks a parameter that could not be read.
  static constexpr int kBadValue = std::numeric_limits<int>::min();
  // 3276 half points cap text at 1638 points.
  static constexpr int kLargestHalfPoints = 3276;
  // The stack is capped here; deeper groups are only counted in unkeptGroups_.
  static constexpr std::size_t kDeepestGroup = 1000;
  std::string_view source_;
  size_t pos_ = 0;
  // 0 while no high surrogate waits.
  char16_t highSurrogate_ = 0;
  QTextCursor cursor_;
  std::vector<RtfState> states_;
  std::size_t unkeptGroups_ = 0;
  // UTF-8 text collected under the current format, not yet in the document.
  std::string run_;
  std::map<int, QString> fonts_;
  int fontIndex_ = 0;
  std::string fontName_;
  std::vector<QColor> colors_;
  // The colour built by \red, \green and \blue until ';' appends it.
  QColor pending_;
};

std::string Escaped(const QString& text) {
  std::string out;
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == '\\' || u == '{' || u == '}') out += '\\', out += static_cast<char>(u);
    else if (u == '\n' || u == QChar::LineSeparator) out += "\\line ";
    else if (u == '\t') out += "\\tab ";
    else if (u >= 0x20 && u < 0x80) out += static_cast<char>(u);
    else out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
  }
  return out;
}

}  // namespace

void RichTextToDocument(const AnsiString& rtf, QTextDocument& document) { RtfReader(rtf, document).Read(); }

AnsiString RichTextToPlainText(const AnsiString& rtf) {
  QTextDocument document;
  RichTextToDocument(rtf, document);
  // toStdString gives UTF-8.
  return document.toPlainText().toStdString();
}

AnsiString DocumentToRichText(const QTextDocument& document) {
  std::vector<QString> fonts;
  std::vector<QColor> colors;
  // Fonts are numbered from 0 in the order they first appear.
  auto fontIndex = [&](const QString& family) {
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == family) return static_cast<int>(i);
    fonts.push_back(family);
    return static_cast<int>(fonts.size() - 1);
  };
  // Colours are numbered from 1, because the table written below starts with the empty automatic
  // entry.
  auto colorIndex = [&](const QColor& color) {
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == color) return static_cast<int>(i + 1);
    colors.push_back(color);
    return static_cast<int>(colors.size());
  };
  std::string body;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // \par goes only between blocks, so reading it back yields the same number of blocks.
    if (block != document.begin()) body += "\\par\n";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat f = fragment.charFormat();
      // \plain resets first, so each fragment states its whole format and nothing carries over
      // from the previous one.
      body += "\\plain";
      const QStringList families = f.fontFamilies().toStringList();
      if (!families.isEmpty()) body += "\\f" + std::to_string(fontIndex(families.front()));
      // Half points, rounded: 10.5 pt gives \fs21.
      if (f.fontPointSize() > 0) body += "\\fs" + std::to_string(static_cast<int>(f.fontPointSize() * 2 + 0.5));
      if (f.hasProperty(QTextFormat::ForegroundBrush)) body += "\\cf" + std::to_string(colorIndex(f.foreground().color()));
      if (f.fontWeight() >= QFont::Bold) body += "\\b";
      if (f.fontItalic()) body += "\\i";
      if (f.fontUnderline()) body += "\\ul";
      if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) body += "\\sub";
      if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) body += "\\super";
      // The space ends the last control word and is consumed by the reader, so text that starts
      // with a space keeps it.
      body += ' ' + Escaped(fragment.text());
    }
  }
  // The body was built first, so the tables hold every font and colour it uses.
  std::string out = "{\\rtf1\\ansi\\deff0";
  if (!fonts.empty()) {
    out += "{\\fonttbl";
    // Each font in its own group, which the reader needs in order to start each name afresh.
    for (size_t i = 0; i < fonts.size(); ++i) out += "{\\f" + std::to_string(i) + ' ' + Escaped(fonts[i]) + ";}";
    out += '}';
  }
  if (!colors.empty()) {
    out += "{\\colortbl;";
    for (const QColor& c : colors)
      out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
             std::to_string(c.blue()) + ';';
    out += '}';
  }
  return out + '\n' + body + "}";
}

namespace {

// The text in the canvas font where it names none, laid out without margin.
void LayOut(TCanvas* canvas, const AnsiString& rtf, QTextDocument& document) {
  // Set before reading, so text without \f or \fs takes the canvas font.
  document.setDefaultFont(canvas->Font()->ToQFont());
  RichTextToDocument(rtf, document);
  document.setDocumentMargin(0);
}

// Paper has several times the screen's pixels per inch: the document's
// points are laid out at the device's resolution, and its default font,
// sized in pixels at 96 per inch as the canvas's fonts are, is scaled to it.
void FitToDevice(QTextDocument& document, QPaintDevice* device) {
  document.documentLayout()->setPaintDevice(device);
  const int dpi = device->logicalDpiY();
  QFont font = document.defaultFont();
  // A font sized in points, or a device at 96 per inch, needs no scaling.
  if (dpi == 96 || font.pixelSize() <= 0) return;
  // E.g. 13 px at 600 per inch gives 81 px; at least 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * dpi / 96.0))));
  document.setDefaultFont(font);
}

}  // namespace

TSize MeasureRichText(TCanvas* canvas, const AnsiString& rtf, int width) {
  QTextDocument document;
  LayOut(canvas, rtf, document);
  // Without a width the text does not wrap, and idealWidth gives its widest line.
  if (width > 0) document.setTextWidth(width);
  const QSizeF size = document.size();
  // Rounded up, so a fractional pixel is not cut off.
  return {static_cast<int>(std::ceil(width > 0 ? size.width() : document.idealWidth())),
          static_cast<int>(std::ceil(size.height()))};
}

void DrawRichText(TCanvas* canvas, const AnsiString& rtf, const TRect& r) {
  QTextDocument document;
  LayOut(canvas, rtf, document);
  DrawRichDocument(canvas, document, r);
}

void DrawRichDocument(TCanvas* canvas, QTextDocument& document, const TRect& r) {
  // With no device or an empty rectangle, nothing is drawn.
  if (!canvas->Device() || r.Right <= r.Left || r.Bottom <= r.Top) return;
  FitToDevice(document, canvas->Device());
  document.setDocumentMargin(0);
  document.setTextWidth(r.Right - r.Left);
  canvas->PaintOnDevice([&](QPainter& painter) {
    // The document is drawn from the rectangle's top-left, so the clip is in those shifted
    // coordinates.
    painter.translate(r.Left, r.Top);
    const QRectF clip(0, 0, r.Right - r.Left, r.Bottom - r.Top);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // The colour of text that names none of its own.
    context.palette.setColor(QPalette::Text, ToQColor(canvas->Font()->Color()));
    document.documentLayout()->draw(&painter, context);
  });
}

void ColourRichText(QTextDocument& document, TColor color) {
  QTextCursor cursor(&document);
  // Merging changes only the foreground and keeps every other format.
  cursor.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setForeground(ToQColor(color));
  cursor.mergeCharFormat(format);
}
