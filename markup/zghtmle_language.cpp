// The mark-up language's values: attributes, colours, numbers, entities and
// the attributes of embedded controls.
#include "markup/zghtmle_language.h"

#include <array>
#include <cctype>
#include <utility>

#include "framework/sysutils.h"

namespace markup {

namespace {

// Separators before an attribute name and between a name and its "="; every other character counts
// as part of a name or value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// upperName must already be upper case, since only the text's characters are upper-cased; a match
// that would run past the end of text is false.
bool MatchesAt(std::string_view text, size_t pos, std::string_view upperName) {
  if (pos + upperName.size() > text.size()) return false;
  for (size_t i = 0; i < upperName.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[pos + i])) != upperName[i]) return false;
  return true;
}

// Where the "=" of attribute `name` stands, or npos.
size_t FindAttribute(std::string_view tag, std::string_view upperName) {
  // quoted flips at each double quote, so a name written inside a value such as ALT="COLOR=" is
  // never matched.
  bool quoted = false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (tag[i] == '"') quoted = !quoted;
    // A match needs a blank before it, so in FONT BGCOLOR="x" COLOR="y" the COLOR inside BGCOLOR
    // (preceded by "G") is passed over and the second is found. Position 0 is never tried, as it
    // holds the tag's own name.
    if (quoted || i == 0 || !IsBlank(tag[i - 1]) || !MatchesAt(tag, i, upperName)) continue;
    size_t after = i + upperName.size();
    while (after < tag.size() && IsBlank(tag[after])) ++after;
    // Blanks may stand between name and "="; a name followed by anything else (COLORS=) is not
    // this attribute, and the search goes on.
    if (after < tag.size() && tag[after] == '=') return after;
  }
  return std::string_view::npos;
}

void ReplaceAll(AnsiString& s, std::string_view from, std::string_view to, bool ignoreCase) {
  // Repeated while present: a replacement may form the sequence again.
  for (;;) {
    const AnsiString next = StringReplace(s, from, to, true, ignoreCase);
    if (next == s) return;
    s = next;
  }
}

// "&amp;" (any case) replaced while present, as repeated replacing of the
// whole text would leave it, in one pass: a replacement ends with "&", which
// can only begin a new "&amp;" with the text after it, so each "&amp;" is
// replaced as soon as its ";" is copied.
AnsiString ReduceAmpersands(std::string_view text, std::string_view replacement) {
  constexpr std::string_view kAmp = "&AMP;";
  AnsiString out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    // Example with replacement "&&": "&amp;amp;" copies "&amp;" and becomes "&&". Copying "amp;"
    // then gives "&&amp;", whose last five characters match again, so the result is "&&&".
    if (c == ';' && out.size() >= kAmp.size() && MatchesAt(out, out.size() - kAmp.size(), kAmp)) {
      out.resize(out.size() - kAmp.size());
      out += replacement;
    }
  }
  return out;
}

// 0 to 15 for a hexadecimal digit in either case, -1 for any other character; HexToColor uses -1
// to reject a pair.
int HexDigit(char c) {
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

struct NamedColor {
  const char* name;
  TColor color;
};

// Names are held in lower case because TextToColor lower-cases its input before comparing.
constexpr std::array<NamedColor, 40> kNamedColors{{
    {"clred", clRed},
    {"clblack", clBlack},
    {"clblue", clBlue},
    {"clgreen", clGreen},
    {"claqua", clAqua},
    {"clyellow", clYellow},
    {"clfuchsia", clFuchsia},
    {"clwhite", clWhite},
    {"cllime", clLime},
    {"clsilver", clSilver},
    {"clgray", clGray},
    {"clolive", clOlive},
    {"clnavy", clNavy},
    {"clpurple", clPurple},
    {"clteal", clTeal},
    {"clmaroon", clMaroon},
    {"clbackground", clBackground},
    {"clactivecaption", clActiveCaption},
    {"clinactivecaption", clInactiveCaption},
    {"clmenu", clMenu},
    {"clwindow", clWindow},
    {"clwindowframe", clWindowFrame},
    {"clmenutext", clMenuText},
    {"clwindowtext", clWindowText},
    {"clcaptiontext", clCaptionText},
    {"clactiveborder", clActiveBorder},
    {"clinactiveborder", clInactiveBorder},
    {"clappworkspace", clAppWorkSpace},
    {"clhighlight", clHighlight},
    {"clhighlighttext", clHighlightText},
    {"clbtnface", clBtnFace},
    {"clbtnshadow", clBtnShadow},
    {"clgraytext", clGrayText},
    {"clbtntext", clBtnText},
    {"clinactivecaptiontext", clInactiveCaptionText},
    {"clbtnhighlight", clBtnHighlight},
    {"cl3ddkshadow", cl3DDkShadow},
    {"cl3dlight", cl3DLight},
    {"clinfotext", clInfoText},
    {"clinfobk", clInfoBk},
}};

// Entities replaced over the whole text before layout (the visible
// characters as UTF-8).
constexpr std::array<std::pair<const char*, const char*>, 8> kEntities{{
    {"&quot;", "\""},
    {"&sect;", "\xC2\xA7"},
    {"&permil;", "\xE2\x80\xB0"},
    {"&reg;", "\xC2\xAE"},
    {"&copy;", "\xC2\xA9"},
    {"&para;", "\xC2\xB6"},
    {"&trade;", "\xE2\x84\xA2"},
    {"&euro;", "\xE2\x82\xAC"},
}};

}  // namespace

// The value is taken from the first double quote after "=" up to the next one. An attribute
// present with no closing quote yields an empty value rather than none, so callers can tell
// "absent" from "empty".
std::optional<AnsiString> Attribute(std::string_view tag, std::string_view name, bool asWritten) {
  const size_t equals = FindAttribute(tag, name);
  if (equals == std::string_view::npos) return std::nullopt;
  const size_t open = tag.find('"', equals);
  const size_t close = open == std::string_view::npos ? open : tag.find('"', open + 1);
  if (close == std::string_view::npos) return AnsiString();
  const std::string_view value = tag.substr(open + 1, close - open - 1);
  return asWritten ? AnsiString(value) : UpperCase(value);
}

// Only the "#" form can come back as none (bad digits, from HexToColor's clNone), leaving the
// caller's colour as it was. A name it does not know gives black. Example: "#FF0000" gives
// 0x000000FF.
std::optional<TColor> ColorAttribute(std::string_view tag, std::string_view name) {
  const std::optional<AnsiString> value = Attribute(tag, name);
  if (!value) return std::nullopt;
  if (!value->empty() && value->front() == '#') {
    const TColor color = HexToColor(*value);
    if (color == clNone) return std::nullopt;
    return color;
  }
  return TextToColor(*value);
}

std::optional<int> WholeNumber(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  // Nine digits at most keeps value * 10 within int: 999999999 is the largest. An empty string, a
  // lone "-", a "+" or any blank gives none.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

AnsiString PrepareText(std::string_view text, bool doubleAmpersand) {
  // "<#word>" shows as "#word": each "<#" loses its "<" and the first ">"
  // after it that an earlier "<#" did not take. A ">" dropped between "<"
  // and "#" makes one more "<#".
  AnsiString s;
  s.reserve(text.size());
  size_t closesToDrop = 0;
  for (char c : text) {
    // Example: "<#x>" appends "<", turns it into "#" and counts one close to drop; "x" is kept and
    // the ">" is dropped, giving "#x".
    if (c == '#' && !s.empty() && s.back() == '<') {
      s.back() = '#';
      ++closesToDrop;
    } else if (c == '>' && closesToDrop > 0) {
      --closesToDrop;
    } else {
      s += c;
    }
  }
  AnsiString prepared;
  prepared.reserve(s.size());
  for (char c : s) {
    // CR becomes a break tag, so a CR LF pair gives one break and a lone LF gives none.
    if (c == '\r') prepared += "<BR>";
    else if (c != '\n') prepared += c;
  }
  // Without "&" neither ampersand reduction nor entity replacement can change anything.
  if (prepared.find('&') == AnsiString::npos) return prepared;
  prepared = ReduceAmpersands(prepared, doubleAmpersand ? "&&" : "&");
  // Entities are matched in any case, each replaced until none is left.
  for (const auto& [entity, character] : kEntities) ReplaceAll(prepared, entity, character, true);
  return prepared;
}

AnsiString DecodePiece(std::string_view piece) {
  if (piece.find('&') == std::string_view::npos) return AnsiString(piece);
  AnsiString s(piece);
  // These replacements match case exactly, so "&NBSP;" stays as written.
  ReplaceAll(s, "&nbsp;", " ", false);
  ReplaceAll(s, "&lt;", "<", false);
  ReplaceAll(s, "&gt;", ">", false);
  return s;
}

namespace {

// The reverse of FixMarkup, in one pass so that an escaped entity such as
// "&amp;lt;" comes back as written ("&lt;") and not decoded twice.
AnsiString DecodeValue(std::string_view s) {
  static constexpr std::array<std::pair<std::string_view, char>, 4> kEscapes{
      {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}}};
  AnsiString decoded;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& [escape, c] : kEscapes) {
      if (s.substr(i, escape.size()) == escape) {
        decoded += c;
        i += escape.size();
        replaced = true;
        break;
      }
    }
    // An "&" that starts none of the four escapes is copied as it stands; matching is
    // case-sensitive.
    if (!replaced) decoded += s[i++];
  }
  return decoded;
}

}  // namespace

ControlTag ReadControlTag(std::string_view tag) {
  // Every attribute is read as written and an absent one becomes empty; TYPE alone is upper-cased
  // afterwards, so "edit" and "EDIT" compare alike.
  auto read = [tag](std::string_view name) { return Attribute(tag, name, true).value_or(AnsiString()); };
  ControlTag control;
  control.type = UpperCase(read("TYPE"));
  control.id = read("ID");
  control.value = DecodeValue(read("VALUE"));
  // WIDTH stays text: ApplyControl parses it and falls back to the last object's size when it is
  // no number.
  control.width = read("WIDTH");
  control.prop = read("PROP");
  return control;
}

}  // namespace markup

// Example: "#FF8000" gives channels 255, 128, 0, that is 0x000080FF. "#FF" gives red, as the
// missing pairs count 0; "#F" gives black. "#GG0000" gives clNone, and characters past the sixth
// are ignored.
TColor HexToColor(const AnsiString& value) {
  std::string_view digits = value;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  int channels[3] = {0, 0, 0};
  for (int channel = 0; channel < 3; ++channel) {
    const size_t at = static_cast<size_t>(channel) * 2;
    if (at + 2 > digits.size()) break;  // a missing pair counts 0
    const int high = markup::HexDigit(digits[at]);
    const int low = markup::HexDigit(digits[at + 1]);
    if (high < 0 || low < 0) return clNone;
    channels[channel] = high * 16 + low;
  }
  return RGB(channels[0], channels[1], channels[2]);
}

// A linear search of the table by lower-cased name; an unknown name falls through to black.
TColor TextToColor(const AnsiString& name) {
  const AnsiString lower = LowerCase(name);
  for (const markup::NamedColor& named : markup::kNamedColors)
    if (lower == named.name) return named.color;
  return clBlack;
}
