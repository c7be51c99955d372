/*
 * Rewrites cell mark-up as well-formed XHTML in one pass. WellFormedMarkup finds each '<' and lets
 * ReadTag decide whether a tag starts there. The text between tags is escaped by AppendText, which
 * keeps or rewrites character references through Reference. A stack of open element names pairs
 * end tags with start tags, closes inner elements along with an outer end tag and closes whatever
 * is left open at the end.
 */
#include "grid/xhtmlmarkup.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace {

bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool NameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
}
bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

AnsiString Lower(std::string_view text) {
  AnsiString lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Compared against names ReadTag has already lower-cased. These elements are written self-closed,
// and their end tags are dropped.
bool IsEmptyElement(const AnsiString& name) {
  static const char* const kEmpty[] = {"br", "hr", "img", "input", "meta", "link", "area", "base", "col", "param", "wbr"};
  return std::any_of(std::begin(kEmpty), std::end(kEmpty), [&](const char* e) { return name == e; });
}

// The references of HTML beyond XML's own that cell mark-up uses, by code.
int NamedReference(const AnsiString& name) {
  static const std::pair<const char*, int> kNamed[] = {
      {"nbsp", 160}, {"copy", 169}, {"reg", 174}, {"deg", 176}, {"plusmn", 177}, {"micro", 181},
      {"middot", 183}, {"euro", 8364}, {"trade", 8482}, {"laquo", 171}, {"raquo", 187}, {"times", 215},
      {"divide", 247}, {"hellip", 8230}, {"ndash", 8211}, {"mdash", 8212}, {"bull", 8226}};
  // The caller lowers the name first, so &NBSP; also gives 160; -1 means unknown.
  for (const auto& [n, code] : kNamed)
    if (name == n) return code;
  return -1;
}

// The reference at text[i] ("&amp;", "&#38;", "&#x26;", "&nbsp;") as XML
// carries it, and its length in the text; nothing when it is none.
bool Reference(std::string_view text, std::size_t i, AnsiString& written, std::size_t& length) {
  const std::size_t end = text.find(';', i);
  // The ';' must come within twelve characters after '&' and the body must not be empty, so &; and
  // an unterminated & are not references.
  if (end == std::string_view::npos || end - i > 12 || end == i + 1) return false;
  const std::string_view body = text.substr(i + 1, end - i - 1);
  // The length runs from '&' through ';', so it is 5 for &amp;.
  length = end - i + 1;
  if (body[0] == '#') {
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t code = 0;
    for (char c : digits) {
      const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : hex && std::isxdigit(static_cast<unsigned char>(c))
                            ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                            : -1;
      // Testing before the multiply stops once the code passes the highest code point, so a long
      // run of digits cannot overflow.
      if (digit < 0 || code > 0x10FFFF) return false;
      code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    // Only code points XML allows as characters pass. Others, such as &#0; or a surrogate, leave
    // the '&' to be escaped as plain text.
    const bool carried = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    if (!carried) return false;
    // Numbers are written in decimal, so &#x26; becomes &#38;.
    written = "&#" + std::to_string(code) + ";";
    return true;
  }
  if (!NameStart(body[0]) || !std::all_of(body.begin(), body.end(), NameChar)) return false;
  const AnsiString name(body);
  // The five XML names are kept only in lower case. &AMP; is lowered to amp, which is not in the
  // named table, so it comes out as &amp;AMP;.
  if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
    written = "&" + name + ";";
    return true;
  }
  const int code = NamedReference(Lower(name));
  if (code < 0) return false;
  written = "&#" + std::to_string(code) + ";";
  return true;
}

// Text and attribute values: "<", a lone "&" and (in values) the double
// quote escaped; references kept as XML carries them.
void AppendText(AnsiString& out, std::string_view text, bool value) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    AnsiString reference;
    std::size_t length = 0;
    if (c == '&' && Reference(text, i, reference, length)) {
      out += reference;
      // Steps past the whole reference, less the one step the loop adds itself.
      i += length - 1;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"' && value) {
      out += "&quot;";
    } else {
      out += c;
    }
  }
}

struct TTag {
  AnsiString name;
  std::vector<std::pair<AnsiString, AnsiString>> attributes;
  bool end = false;
  bool selfClosed = false;
  // The number of characters from '<' through '>' inclusive.
  std::size_t length = 0;
};

// The tag at text[i] ('<'), read as HTML reads one; false when the "<"
// opens no tag.
bool ReadTag(std::string_view text, std::size_t i, TTag& tag) {
  std::size_t p = i + 1;
  if (p < text.size() && text[p] == '/') {
    tag.end = true;
    ++p;
  }
  // A '<' followed by a space, a digit or nothing is no tag and stays text.
  if (p >= text.size() || !NameStart(text[p])) return false;
  const std::size_t nameStart = p;
  while (p < text.size() && NameChar(text[p])) ++p;
  tag.name = Lower(text.substr(nameStart, p - nameStart));
  for (;;) {
    while (p < text.size() && Space(text[p])) ++p;
    // A tag still unclosed at the end of the text is no tag.
    if (p >= text.size()) return false;
    if (text[p] == '>') break;
    if (text[p] == '/' && p + 1 < text.size() && text[p + 1] == '>') {
      tag.selfClosed = true;
      ++p;
      break;
    }
    // Any other character where an attribute name should start makes the whole '<' text.
    if (!NameStart(text[p])) return false;
    const std::size_t attrStart = p;
    while (p < text.size() && NameChar(text[p])) ++p;
    // A bare attribute gets its own name as value, so <input checked> gives checked="checked".
    AnsiString name = Lower(text.substr(attrStart, p - attrStart)), value = name;
    while (p < text.size() && Space(text[p])) ++p;
    if (p < text.size() && text[p] == '=') {
      ++p;
      while (p < text.size() && Space(text[p])) ++p;
      if (p >= text.size()) return false;
      if (text[p] == '"' || text[p] == '\'') {
        // A quoted value runs to the next matching quote and may contain '>' or the other kind of
        // quote.
        const std::size_t close = text.find(text[p], p + 1);
        if (close == std::string_view::npos) return false;
        value = AnsiString(text.substr(p + 1, close - p - 1));
        p = close + 1;
      } else {
        const std::size_t valueStart = p;
        while (p < text.size() && !Space(text[p]) && text[p] != '>') ++p;
        value = AnsiString(text.substr(valueStart, p - valueStart));
      }
    }
    const bool repeated = std::any_of(tag.attributes.begin(), tag.attributes.end(),
                                      [&](const auto& a) { return a.first == name; });
    // The first of repeated attributes wins, and end tags lose their attributes.
    if (!tag.end && !repeated) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  tag.length = p + 1 - i;
  return true;
}

}  // namespace

AnsiString WellFormedMarkup(std::string_view html) {
  AnsiString out;
  out.reserve(html.size() + 16);
  std::vector<AnsiString> open;
  std::size_t textStart = 0;
  for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
    TTag tag;
    // textStart stays where it is, so this '<' is escaped later together with the text around it.
    if (!ReadTag(html, i, tag)) continue;
    AppendText(out, html.substr(textStart, i - textStart), false);
    textStart = i + tag.length;
    const bool empty = IsEmptyElement(tag.name);
    if (tag.end) {
      // Searches from the innermost open element outward.
      const auto match = std::find(open.rbegin(), open.rend(), tag.name);
      // End tags of empty elements and end tags that match nothing open are dropped.
      if (empty || match == open.rend()) continue;
      // Elements opened inside it and left open close with it.
      for (std::size_t n = static_cast<std::size_t>(match - open.rbegin()) + 1; n > 0; --n) {
        out += "</" + open.back() + ">";
        open.pop_back();
      }
      continue;
    }
    out += "<" + tag.name;
    for (const auto& [name, value] : tag.attributes) {
      out += " " + name + "=\"";
      AppendText(out, value, true);
      out += "\"";
    }
    if (empty || tag.selfClosed) {
      out += "/>";
    } else {
      out += ">";
      open.push_back(tag.name);
    }
    // The next search starts right after the tag, so a '<' inside a quoted attribute value is not
    // read as a new tag.
    i = textStart - 1;
  }
  AppendText(out, html.substr(textStart), false);
  // Elements still open are closed innermost first.
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out;
}
