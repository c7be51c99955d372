#include "grid/gridxmlattributes.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gridxml {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsAt(std::string_view text, std::size_t pos, std::string_view part) {
  return text.substr(pos, part.size()) == part;
}

// The position after `end`, searched from pos; kNone when it never comes.
std::size_t After(std::string_view text, std::size_t pos, std::string_view end) {
  const std::size_t at = text.find(end, pos);
  return at == kNone ? kNone : at + end.size();
}

// The position after a document type declaration starting at pos: its
// internal subset may hold quoted literals, comments and processing
// instructions with brackets or ">" of their own.
std::size_t AfterDeclaration(std::string_view text, std::size_t pos) {
  int depth = 0;
  for (std::size_t i = pos + 2; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = After(text, i + 1, std::string_view(&c, 1));
    } else if (StartsAt(text, i, "<!--")) {
      i = After(text, i + 4, "-->");
    } else if (StartsAt(text, i, "<?")) {
      i = After(text, i + 2, "?>");
    } else if (c == '>' && depth == 0) {
      return i + 1;
    } else {
      depth += c == '[' ? 1 : c == ']' ? -1 : 0;
      ++i;
    }
    if (i == kNone) return kNone;
  }
  return kNone;
}

struct TAttribute {
  std::size_t start;  // of the white space before it
  std::size_t nameStart, nameEnd;
  std::size_t end;  // after its closing quote
};

// A start tag as far as it could be read: its name, its attributes and
// where its ">" or "/>" stands. Not complete when the tag is malformed; the
// reader reports that.
struct TStartTag {
  std::string_view name;
  std::vector<TAttribute> attributes;
  std::size_t close = kNone;
  bool selfClosing = false;
  bool complete = false;
};

TStartTag ReadStartTag(std::string_view text, std::size_t pos) {
  TStartTag tag;
  std::size_t i = pos + 1;
  while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
  tag.name = text.substr(pos + 1, i - pos - 1);
  for (;;) {
    const std::size_t start = i;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size()) return tag;
    if (text[i] == '>' || StartsAt(text, i, "/>")) {
      tag.close = i;
      tag.selfClosing = text[i] == '/';
      tag.complete = true;
      return tag;
    }
    if (start == i) return tag;  // attributes need white space between them
    const std::size_t nameStart = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/' &&
           text[i] != '<' && text[i] != '"' && text[i] != '\'')
      ++i;
    const std::size_t nameEnd = i;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (nameStart == nameEnd || i >= text.size() || text[i] != '=') return tag;
    ++i;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return tag;
    const std::size_t valueEnd = text.find(text[i], i + 1);
    if (valueEnd == kNone) return tag;
    i = valueEnd + 1;
    tag.attributes.push_back({start, nameStart, nameEnd, i});
  }
}

// A name that occurs nowhere in the document.
std::string CarrierName(std::string_view document) {
  std::string name = "spread.attributes";
  for (int n = 0; document.find(name) != kNone; ++n) name = "spread.attributes." + std::to_string(n);
  return name;
}

int LineAt(std::string_view text, std::size_t pos) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

// The position of the second occurrence of a name among the attributes;
// kNone when every name is single.
std::size_t RepeatedName(std::string_view text, const std::vector<TAttribute>& attributes) {
  std::unordered_set<std::string_view> names;
  names.reserve(attributes.size());
  for (const TAttribute& a : attributes)
    if (!names.insert(text.substr(a.nameStart, a.nameEnd - a.nameStart)).second) return a.nameStart;
  return kNone;
}

class TSpreader {
 public:
  explicit TSpreader(std::string_view text) : text_(text) {}

  TSpreadDocument Run() {
    for (std::size_t pos = text_.find('<'); pos != kNone && result_.duplicateLine == 0; pos = text_.find('<', pos)) {
      pos = Step(pos);
      if (pos == kNone) break;
    }
    if (result_.spread) result_.bytes.append(text_.substr(copied_));
    return std::move(result_);
  }

 private:
  // Reads the markup at pos; the position to search on from.
  std::size_t Step(std::size_t pos) {
    if (StartsAt(text_, pos, "<!--")) return After(text_, pos + 4, "-->");
    if (StartsAt(text_, pos, "<![CDATA[")) return After(text_, pos + 9, "]]>");
    if (StartsAt(text_, pos, "<?")) return After(text_, pos + 2, "?>");
    if (StartsAt(text_, pos, "<!")) return AfterDeclaration(text_, pos);
    if (StartsAt(text_, pos, "</")) return pos + 2;
    const TStartTag tag = ReadStartTag(text_, pos);
    if (!tag.complete) return pos + 1;
    if (tag.attributes.size() > kAttributesPerTag) Spread(tag);
    return tag.close;
  }

  void Spread(const TStartTag& tag) {
    const std::size_t repeated = RepeatedName(text_, tag.attributes);
    if (repeated != kNone) {
      result_.duplicateLine = LineAt(text_, repeated);
      return;
    }
    if (!result_.spread) {
      result_.spread = true;
      result_.carrier = CarrierName(text_);
      result_.bytes.reserve(text_.size() + text_.size() / 8);
    }
    const std::vector<TAttribute>& all = tag.attributes;
    std::string& out = result_.bytes;
    out.append(text_.substr(copied_, all[kAttributesPerTag - 1].end - copied_));
    out += '>';
    for (std::size_t first = kAttributesPerTag; first < all.size(); first += kAttributesPerTag) {
      const std::size_t last = std::min(first + kAttributesPerTag, all.size()) - 1;
      // The white space before the tag's end goes with the last group.
      const std::size_t end = last + 1 == all.size() ? tag.close : all[last].end;
      out += '<';
      out += result_.carrier;
      out.append(text_.substr(all[first].start, end - all[first].start));
      out += "/>";
    }
    if (tag.selfClosing) {
      out += "</";
      out.append(tag.name);
      out += '>';
    }
    copied_ = tag.close + (tag.selfClosing ? 2 : 1);
  }

  std::string_view text_;
  std::size_t copied_ = 0;
  TSpreadDocument result_;
};

}  // namespace

TSpreadDocument SpreadAttributes(std::string_view document) { return TSpreader(document).Run(); }

}  // namespace gridxml
