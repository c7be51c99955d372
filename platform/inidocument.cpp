/*
 * Keeps an INI text as a vector of lines, each with its own ending, and answers every query by
 * classifying lines again on demand rather than keeping a parsed tree. NextHeader finds the next
 * section header; FindSections pairs each header of a name with the following header as that
 * section's end, and KeyLines scans inside such a range. Reads and edits use the first section of
 * a name, except RemoveSections, which drops them all. Edits insert, rewrite or erase whole lines,
 * so untouched lines, their endings and the byte order mark come back unchanged from ToText.
 */
#include "platform/inidocument.h"

#include <algorithm>

#include "platform/textfile.h"

namespace platform {

namespace {

enum class LineKind { kSection, kKey, kOther };

struct IniLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

// Trims first, so indented lines classify too, and a leading ';' marks a comment. A header with no
// ']' takes the rest of the line as its name ("[Main" gives "Main"), and text after ']' is ignored
// ("[A] x" gives "A").
IniLine ClassifyLine(std::string_view raw) {
  std::string_view line = TrimSpaces(raw);
  IniLine result;
  if (line.empty() || line.front() == ';') return result;
  if (line.front() == '[') {
    std::size_t close = line.find(']');
    result.kind = LineKind::kSection;
    // The length is close - 1 because the name starts after '['; for "[A]" close is 2, so one
    // character, "A", is taken.
    result.name = TrimSpaces(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return result;
  }
  // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return result;
  result.kind = LineKind::kKey;
  result.name = TrimSpaces(line.substr(0, equals));
  result.value = TrimSpaces(line.substr(equals + 1));
  return result;
}

// A value in matching quotes is given without them, as Windows does.
std::string_view Unquote(std::string_view value) {
  // Both ends must hold the same quote character, so a lone '"' or "'x\"" is returned as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Adds the name unless one equal to it without regard to case is there.
void AddOnce(std::vector<std::string>& names, std::string_view name) {
  // The spelling met first is the one kept; a later "KEY" after "Key" adds nothing.
  bool seen = std::any_of(names.begin(), names.end(),
                          [&](const std::string& known) { return EqualsIgnoringCase(known, name); });
  if (!seen) names.emplace_back(name);
}

}  // namespace

IniDocument IniDocument::FromText(std::string_view text) {
  IniDocument doc;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Set aside so that the first line's text starts with its own characters and a header there
  // still classifies as one.
  if (text.starts_with(kByteOrderMark)) {
    doc.byteOrderMark_ = kByteOrderMark;
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    Line line;
    if (end == std::string_view::npos) {
      line.text = text;  // the last line, without an ending
      text = {};
    } else {
      // The end > 0 check keeps the index in range on an empty first line; a '\r' not followed by
      // '\n' stays in the text. For "a\r\nb" the lines are "a" with "\r\n" and "b" with no ending.
      const bool crlf = end > 0 && text[end - 1] == '\r';
      line.text = text.substr(0, crlf ? end - 1 : end);
      line.ending = crlf ? "\r\n" : "\n";
      text.remove_prefix(end + 1);
    }
    doc.lines_.push_back(std::move(line));
  }
  // A single line with no ending leaves newline_ at its default "\n".
  if (!doc.lines_.empty() && !doc.lines_.front().ending.empty()) doc.newline_ = doc.lines_.front().ending;
  return doc;
}

std::string IniDocument::ToText() const {
  std::string text = byteOrderMark_;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    text += lines_[i].text;
    // A last line without an ending needs one once lines follow it.
    text += lines_[i].ending.empty() && i + 1 < lines_.size() ? newline_ : lines_[i].ending;
  }
  return text;
}

bool IniDocument::ValidSectionName(std::string_view section) {
  // Each rule keeps a written name reading back as the same header on the next load; a ']' would
  // cut the name short.
  return !section.empty() && IsSingleLine(section) && section.find(']') == std::string_view::npos;
}

bool IniDocument::ValidKeyName(std::string_view ident) {
  // A key starting with ';' or '[' would read back as a comment or a header, and an '=' would move
  // the split.
  return !ident.empty() && IsSingleLine(ident) && ident.find('=') == std::string_view::npos &&
         ident.front() != ';' && ident.front() != '[';
}

bool IniDocument::ValidValue(std::string_view value) { return IsSingleLine(value); }

std::size_t IniDocument::NextHeader(std::size_t from) const {
  // Returns lines_.size() when no header follows, which serves as the end of the last section and
  // stops the callers' loops.
  for (std::size_t i = from; i < lines_.size(); ++i) {
    if (ClassifyLine(lines_[i].text).kind == LineKind::kSection) return i;
  }
  return lines_.size();
}

std::vector<IniDocument::SectionRange> IniDocument::FindSections(std::string_view section) const {
  section = TrimSpaces(section);
  std::vector<SectionRange> found;
  // Lines before the first header belong to no section, so keys there are never found.
  for (std::size_t i = NextHeader(0); i < lines_.size(); i = NextHeader(i + 1)) {
    // Both sides are trimmed and compared ignoring case, so "[ main ]" matches "Main".
    if (EqualsIgnoringCase(ClassifyLine(lines_[i].text).name, section)) found.push_back({i, NextHeader(i + 1)});
  }
  return found;
}

std::optional<IniDocument::SectionRange> IniDocument::FirstSection(std::string_view section) const {
  std::vector<SectionRange> all = FindSections(section);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::vector<std::size_t> IniDocument::KeyLines(SectionRange range, std::string_view ident) const {
  ident = TrimSpaces(ident);
  std::vector<std::size_t> found;
  // The header itself and the next header, at range.end, are both outside the scan.
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    IniLine line = ClassifyLine(lines_[i].text);
    if (line.kind == LineKind::kKey && EqualsIgnoringCase(line.name, ident)) found.push_back(i);
  }
  return found;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view ident) const {
  std::optional<SectionRange> range = FirstSection(section);
  if (!range) return std::nullopt;
  std::vector<std::size_t> keys = KeyLines(*range, ident);
  if (keys.empty()) return std::nullopt;
  // Among duplicate keys the first line in the section wins.
  return std::string(Unquote(ClassifyLine(lines_[keys.front()].text).value));
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> keys;
  std::optional<SectionRange> range = FirstSection(section);
  if (!range) return keys;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    IniLine line = ClassifyLine(lines_[i].text);
    if (line.kind == LineKind::kKey) AddOnce(keys, line.name);
  }
  return keys;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> sections;
  for (std::size_t i = NextHeader(0); i < lines_.size(); i = NextHeader(i + 1)) {
    AddOnce(sections, ClassifyLine(lines_[i].text).name);
  }
  return sections;
}

bool IniDocument::HasSection(std::string_view section) const { return FirstSection(section).has_value(); }

void IniDocument::InsertLine(std::size_t at, std::string text) {
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), newline_});
}

void IniDocument::SetValue(std::string_view section, std::string_view ident, std::string_view value) {
  std::string keyLine = std::string(ident) + "=" + std::string(value);
  std::optional<SectionRange> range = FirstSection(section);
  if (!range) {
    // A blank separator line goes before the new section unless the document is empty or already
    // ends in a blank line.
    if (!lines_.empty() && !TrimSpaces(lines_.back().text).empty()) InsertLine(lines_.size(), "");
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), std::move(keyLine));
    return;
  }
  std::vector<std::size_t> keys = KeyLines(*range, ident);
  if (!keys.empty()) {
    // The key keeps the spelling it has in the file, and its line its ending.
    std::string& text = lines_[keys.front()].text;
    // Indentation and spaces around '=' are not kept: "Key = old" becomes "Key=new".
    text = std::string(ClassifyLine(text).name) + "=" + std::string(value);
    return;
  }
  // After the section's last non-blank line, so blank separators stay below it.
  std::size_t insertAt = range->end;
  while (insertAt > range->header + 1 && TrimSpaces(lines_[insertAt - 1].text).empty()) --insertAt;
  // With a header at 0, a key at 1, blank lines at 2 and 3 and the next header at 4, insertAt
  // steps from 4 to 2 and the key lands at 2; in a section of only blank lines it stops just below
  // the header.
  InsertLine(insertAt, std::move(keyLine));
}

bool IniDocument::RemoveSections(std::string_view section) {
  std::vector<SectionRange> ranges = FindSections(section);
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    // Ranges come in file order and never overlap, since each ends at the next header, so erasing
    // from the back leaves the indices of those still to erase valid.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(it->end));
  }
  return !ranges.empty();
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view ident) {
  std::optional<SectionRange> range = FirstSection(section);
  if (!range) return false;
  std::vector<std::size_t> keys = KeyLines(*range, ident);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    // Erasing from the back keeps the remaining indices valid; every duplicate of the key in the
    // first section goes.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  return !keys.empty();
}

}  // namespace platform
