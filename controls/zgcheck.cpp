#include "controls/zgcheck.h"

#include <vector>

namespace {

char UpCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A line-break tag, which the visible text shows as CR LF.
bool IsBreakTag(const AnsiString& s, std::size_t at) {
  if (s.size() - at < 4) return false;
  const AnsiString tag = UpperCase(s.substr(at, 4));
  return tag == "<BR>" || tag == "<HR>";
}

// The visible text of a mark-up text and, for each count n of visible
// characters (0 to its length), the raw index at which the count first
// reaches n: right after the n-th visible character, before the tags that
// follow it (a line-break tag counts its two characters at once). A "<"
// that is not closed, and the rest with it, is visible text. Built in one
// pass, so that highlighting a long text with many occurrences takes time
// in proportion to its length.
struct VisibleMap {
  AnsiString text;
  std::vector<std::size_t> rawIndex;
};

VisibleMap MapVisible(const AnsiString& s) {
  VisibleMap map;
  map.rawIndex.push_back(0);
  const auto reach = [&map](std::size_t raw) {
    while (map.rawIndex.size() <= map.text.size()) map.rawIndex.push_back(raw);
  };
  // The first ">" after i, which closes a tag opened at i: searched again
  // only once i has passed it, so the text is searched once in all.
  std::size_t close = s.find('>');
  std::size_t i = 0;
  while (i < s.size()) {
    reach(i);
    if (close != AnsiString::npos && close <= i) close = s.find('>', i + 1);
    if (s[i] != '<' || close == AnsiString::npos) {
      map.text += s[i++];
      continue;
    }
    if (IsBreakTag(s, i)) map.text += "\r\n";
    i = close + 1;
  }
  reach(s.size());
  return map;
}

}  // namespace

TVudUvizidIzedCheck::TVudUvizidIzedCheck(TComponent* owner) : TComponent(owner) {}

AnsiString TVudUvizidIzedCheck::MarkError(int, int, AnsiString s) { return s; }
AnsiString TVudUvizidIzedCheck::Correct(int, int, AnsiString s) { return s; }
void TVudUvizidIzedCheck::StartCheck() {}
void TVudUvizidIzedCheck::StopCheck() {}

AnsiString TVudUvizidIzedCheck::HiLight(const AnsiString& s, const AnsiString& h, const AnsiString& tag,
                                        bool caseSensitive) {
  if (h.empty()) return s;
  const VisibleMap map = MapVisible(s);
  const AnsiString visible = caseSensitive ? map.text : UpperCase(map.text);
  const AnsiString search = caseSensitive ? h : UpperCase(h);
  const AnsiString open = "<" + tag + ">", close = "</" + tag + ">";
  // The tags go in where the occurrences stand in s itself: the tags put in
  // before do not move later ones, nor close a "<" that s leaves open. An
  // occurrence right after another opens after the other's closing tag.
  AnsiString result;
  std::size_t copied = 0;
  for (std::size_t at = visible.find(search); at != AnsiString::npos; at = visible.find(search, at + search.size())) {
    const std::size_t start = map.rawIndex[at], end = map.rawIndex[at + search.size()];
    result.append(s, copied, start - copied).append(open).append(s, start, end - start).append(close);
    copied = end;
  }
  return result.append(s, copied);
}

AnsiString TVudUvizidIzedCheck::ReplaceOnce(const AnsiString& s, const AnsiString& oldText,
                                            const AnsiString& newText) {
  const std::size_t at = oldText.empty() ? AnsiString::npos : s.find(oldText);
  if (at == AnsiString::npos) return s;
  return s.substr(0, at) + newText + s.substr(at + oldText.size());
}

AnsiString TCapitalCheck::Correct(int, int, AnsiString s) {
  char previous = ' ', beforePrevious = '.';
  for (char& c : s) {
    if (previous == ' ' && (beforePrevious == '.' || beforePrevious == '!' || beforePrevious == '?')) c = UpCase(c);
    beforePrevious = previous;
    previous = c;
  }
  return s;
}
