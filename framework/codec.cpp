/*
 * Converts text between Windows-1252 bytes, UTF-8 and UTF-16, and filters UTF-8 for XML. All
 * conversions run through two helpers: DecodeUtf8 reads one code point and reports malformed input
 * as kInvalid, and AppendUtf8 writes one. Each public function decides what an invalid or
 * unmappable code point becomes: a replacement byte, U+FFFD, or the original bytes. Bytes 0x80 to
 * 0x9F go through a 32-entry table in both directions.
 */
#include "framework/codec.h"

#include <algorithm>
#include <array>

namespace {

// Code points of bytes 0x80 to 0x9F; the rest of the code page equals
// Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks the shortest form by range; the callers here pass only values up to 0x10FFFF.
void AppendUtf8(AnsiString& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at pos, advancing pos; kInvalid for malformed input
// (overlong forms, surrogates and values above U+10FFFF included).
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  // Callers must keep pos below s.size(); the lead byte is consumed even when the sequence later
  // fails.
  const auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) return lead;
  // Leads 0xC0, 0xC1 and those above 0xF4 can only start overlong or out-of-range forms, and
  // continuation bytes cannot lead, so all of them get -1.
  int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (extra < 0) return kInvalid;
  // Keeps the lead's payload bits: for 0xC3 0xA9, cp starts at 0xC3 & 0x1F = 0x03 and becomes
  // (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // A missing or wrong continuation byte is not consumed, so the next call decodes it as a new
    // lead.
    if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
  }
  static const char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  return cp;
}

}  // namespace

AnsiString Win1252ToUtf8(std::string_view bytes) {
  AnsiString out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes 0x80 to 0x9F are looked up by offset; every other byte is its own code point.
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : b);
  }
  return out;
}

std::string Utf8ToWin1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    // Code points 0x80 to 0x9F get a byte only if the table holds them, at 0x80 plus their index;
    // kInvalid matches nothing and takes the replacement.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = replacement;
    for (size_t i = 0; i < kHighControls.size(); ++i)
      if (kHighControls[i] == cp) mapped = static_cast<char>(0x80 + i);
    out += mapped;
  }
  return out;
}

WideString Utf8ToWide(std::string_view utf8) {
  WideString out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, pos);
    if (cp == kInvalid) cp = 0xFFFD;
    // Above U+FFFF a surrogate pair is written: U+1F600 gives 0xF600, hence 0xD83D then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

AnsiString WideToUtf8(std::u16string_view wide) {
  AnsiString out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = wide[i];
    // Only a high surrogate followed by a low one is joined; any unpaired surrogate becomes
    // U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

namespace {

bool XmlCanCarry(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF && cp != kInvalid);
}

bool PlainAscii(char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

AnsiString XmlCharacters(std::string_view utf8) {
  // Most texts need no change: only those that do are copied.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return PlainAscii(c) || c == '\t' || c == '\n' || c == '\r'; }))
    return AnsiString(utf8);
  AnsiString out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t start = pos;
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (XmlCanCarry(cp)) {
      // Carried characters keep their original bytes rather than being re-encoded.
      out.append(utf8.substr(start, pos - start));
    } else {
      AppendUtf8(out, 0xFFFD);
    }
  }
  return out;
}
