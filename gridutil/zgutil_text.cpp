// Line-break codecs, text and search routines.
#include <algorithm>
#include <utility>

#include "gridutil/zgutil.h"

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
// Stands for CR LF inside a quoted CSV field, as written by LineFeedsToCSV and read back by
// CSVToLineFeeds.
constexpr char kCSVBreak = '\v';     // character 11
// Tab and backspace stand for CR and LF in the output of LfToFile, which FileToLf reads back.
constexpr char kFileCR = '\t';       // character 9
constexpr char kFileLF = '\b';       // character 8

// s with every character mapped by `map` (to any text, possibly empty).
template <class Map>
AnsiString MapChars(std::string_view s, Map map) {
  AnsiString out;
  out.reserve(s.size());
  for (char c : s) out += map(c);
  return out;
}

AnsiString ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  AnsiString out;
  size_t start = 0;
  // Replacements do not overlap and run left to right: "aa" in "aaa" is replaced once.
  for (size_t at; (at = s.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(s.substr(start, at - start));
    out.append(to);
  }
  out.append(s.substr(start));
  return out;
}

char UpCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int Position(size_t index) { return index == std::string_view::npos ? 0 : static_cast<int>(index) + 1; }

// Where sub first stands in s; an empty sub stands nowhere.
int PositionOf(std::string_view sub, std::string_view s) { return sub.empty() ? 0 : Position(s.find(sub)); }

}  // namespace

// ---- Line-break codecs ----

void LineFeedsToCSV(AnsiString& s) { s = '"' + ReplaceAll(s, "\r\n", AnsiString(1, kCSVBreak)) + '"'; }

void LineFeedsToCSVNQ(AnsiString& s) { s = ReplaceAll(s, "\r\n", "\n"); }

// Only the break mapping is undone; the enclosing quotes stay.
void CSVToLineFeeds(AnsiString& s) { s = ReplaceAll(s, AnsiString(1, kCSVBreak), "\r\n"); }

AnsiString CSVQuotes(const AnsiString& s) { return ReplaceAll(s, "\"", "\"\""); }

void LineFeedsToJava(AnsiString& s) {
  // A lone LF is a line break as much as CR LF: dropping it would join the
  // lines.
  AnsiString out;
  out.reserve(s.size());
  // CR LF, a lone CR and a lone LF each become one '~': "a\r\nb\nc" gives "a~b~c".
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kCR || s[i] == kLF) {
      out += '~';
      if (s[i] == kCR && i + 1 < s.size() && s[i + 1] == kLF) ++i;
    } else {
      out += s[i];
    }
  }
  s = std::move(out);
}

void JavaToLineFeeds(AnsiString& s) {
  // A lone "^" stands for empty text, and every '~' becomes CR LF.
  s = s == "^" ? AnsiString() : ReplaceAll(s, "~", "\r\n");
}

AnsiString CRToLF(const AnsiString& s) {
  // A lone CR is a line break as much as CR LF: dropping it would join the
  // lines.
  AnsiString out;
  out.reserve(s.size());
  // CR LF keeps its LF and a lone CR becomes LF: "a\rb\r\nc" gives "a\nb\nc".
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != kCR) out += s[i];
    else if (i + 1 == s.size() || s[i + 1] != kLF) out += kLF;
  }
  return out;
}

AnsiString LineFeedsToXLS(const AnsiString& s) { return CRToLF(s); }

AnsiString LfToFile(const AnsiString& s) {
  // A lone LF is encoded too: written as it is it would end the file line.
  if (s.find_first_of("\r\n") == AnsiString::npos) return s;
  return MapChars(s, [](char c) { return c == kCR ? kFileCR : c == kLF ? kFileLF : c; });
}

AnsiString FileToLf(const AnsiString& s, bool multiline) {
  AnsiString text = s;
  // Decoding happens only when a backspace is present, so a text with tabs but no line break keeps
  // its tabs.
  if (text.find(kFileLF) != AnsiString::npos)
    text = MapChars(s, [](char c) { return c == kFileCR ? kCR : c == kFileLF ? kLF : c; });
  // Single-line mode keeps only the text before the first CR.
  return multiline ? text : GetNextLine(text, false);
}

AnsiString CLFToLF(const AnsiString& s) { return ReplaceAll(s, "\\n", "\r"); }

AnsiString LFToCLF(const AnsiString& s) {
  // CR becomes the two characters backslash and n, and LF is dropped: "a\r\nb" gives "a\\nb",
  // which CLFToLF turns back into "a\rb".
  return MapChars(s, [](char c) { return c == kCR ? AnsiString("\\n") : c == kLF ? AnsiString() : AnsiString(1, c); });
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int CharCount(std::string_view s) {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuationByte(c); }));
}

AnsiString CharPrefix(std::string_view s, int count) {
  if (count <= 0) return {};
  std::size_t end = 0;
  // The loop stops on the lead byte of character count+1, so whole characters come with their
  // continuation bytes: "héllo" with count 2 gives "hé", and a count past the end gives all of s.
  for (int taken = 0; end < s.size(); ++end) {
    if (!IsContinuationByte(s[end]) && taken++ == count) break;
  }
  return AnsiString(s.substr(0, end));
}

AnsiString HTMLLineBreaks(const AnsiString& s, std::string_view tag) {
  // Each line break gets one tag: a CR (alone or before its LF) and a lone
  // LF, which a browser would otherwise show as a blank.
  AnsiString out;
  out.reserve(s.size());
  // With the tag "<br>", both "a\r\nb" and "a\nb" give "a<br>\nb".
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kCR) {
      out += tag;
    } else if (s[i] == kLF && (i == 0 || s[i - 1] != kCR)) {
      out += tag;
      out += kLF;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string_view TakeNextLine(std::string_view& s, bool multiline) {
  // Only CR ends a line here; a lone LF stays inside the line.
  const size_t cr = s.find(kCR);
  const std::string_view line = s.substr(0, cr);
  // Single-line mode and the last line both leave nothing behind in s.
  if (cr == std::string_view::npos || !multiline) {
    s = {};
  } else {
    s.remove_prefix(cr + 1 < s.size() && s[cr + 1] == kLF ? cr + 2 : cr + 1);
  }
  return line;
}

AnsiString GetNextLine(AnsiString& s, bool multiline) {
  std::string_view rest = s;
  // The line is copied before s is erased because the view points into s; the size difference is
  // the length of the consumed prefix.
  AnsiString line(TakeNextLine(rest, multiline));
  s.erase(0, s.size() - rest.size());
  return line;
}

// The count is of CRs plus one, so empty text is still one line.
int LinesInText(const AnsiString& s, bool multiline) { return multiline ? 1 + NumChar(kCR, s) : 1; }

// Each pair of ch becomes one ch and a lone ch is dropped: with '"', a""b"c gives a"bc.
AnsiString DoubleToSingleChar(char ch, const AnsiString& s) {
  AnsiString out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != ch) {
      out += s[i];
    } else if (i + 1 < s.size() && s[i + 1] == ch) {
      out += ch;
      ++i;
    }
  }
  return out;
}

// The strings are joined with no separator, and list must not be null.
AnsiString StringListToText(const TStrings* list) {
  AnsiString text;
  for (int i = 0; i < list->Count(); ++i) text += list->Get(i);
  return text;
}

// One mark per character: a character written in several bytes shows once.
void StringToPassword(AnsiString& s, char ch) { s.assign(static_cast<std::size_t>(CharCount(s)), ch); }

AnsiString ShiftCase(const AnsiString& s) {
  static constexpr std::string_view kWordStarts = " ',-.";
  AnsiString out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Title case: a character is upper-cased at the start or after a space, apostrophe, comma,
    // hyphen or period, so "o'neil" gives "O'Neil".
    const bool wordStart = i == 0 || kWordStarts.find(s[i - 1]) != std::string_view::npos;
    const size_t mc = out.find(" Mc");
    // Only the first " Mc" in the output counts, or an output that is exactly "Mc": "mcdonald"
    // gives "McDonald".
    const bool afterMc = out == "Mc" || (mc != AnsiString::npos && mc + 3 == i);
    const bool inLastThree = i + 3 >= s.size();
    // In the last three characters, letters after " I" or " II" stay upper-case: "henry iii" gives
    // "Henry III".
    const bool numeral = inLastThree && out.size() >= 2 &&
                         (out.ends_with(" I") || out.ends_with(" II"));
    out += wordStart || afterMc || numeral ? UpCase(s[i]) : LowCase(s[i]);
  }
  return out;
}

// ---- Search and small routines ----

int CharPos(char ch, std::string_view s) { return Position(s.find(ch)); }

int VarCharPos(char ch, std::string_view s, int& pos) {
  const int found = CharPos(ch, s);
  if (found > 0) pos = found;
  return found;
}

int VarCharPosNC(char ch, std::string_view s, int& pos) {
  // Only s is upper-cased, so a lowercase ch matches no letter; pos is left alone when there is no
  // match.
  for (size_t i = 0; i < s.size(); ++i)
    if (UpCase(s[i]) == ch) return pos = static_cast<int>(i) + 1;
  return 0;
}

int VarPos(std::string_view sub, std::string_view s, int& pos) { return pos = PositionOf(sub, s); }

// Only s is upper-cased, so sub must already be upper-case to match letters.
int FIPos(std::string_view sub, std::string_view s) { return PositionOf(sub, UpperCase(s)); }

// Gives the 1-based position of the last ch in the first run of odd length: with ch '\'' and
// "a''b'c" the result is 5. When the scan reaches a ch as the last character, the result is
// s.size().
int SinglePos(char ch, std::string_view s, int& pos) {
  int run = 0;
  pos = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ch) {
      ++run;
      if (i + 1 == s.size()) pos = static_cast<int>(s.size());
    } else if (run % 2 == 1) {
      pos = static_cast<int>(i);
      break;
    } else {
      run = 0;
    }
  }
  return pos;
}

int NumSingleChar(char ch, std::string_view s) {
  int count = 0;
  // Each round drops s up to the ch found, so "x'y'z" counts 2.
  for (int pos; SinglePos(ch, s, pos) > 0; s.remove_prefix(pos)) ++count;
  return count;
}

int NumChar(char ch, std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), ch)); }

int NumCharInStr(char ch, std::string_view s) { return NumChar(ch, s); }

// Characters inside double quotes are skipped. pos is 1-based, so MatchStrEx takes pos - 1 as the
// length of the part before the operator; with no match the result is '\0' and pos is -1.
char FirstChar(std::string_view set, std::string_view s, int& pos) {
  int quotes = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') ++quotes;
    if (quotes % 2 == 0 && set.find(s[i]) != std::string_view::npos) {
      pos = static_cast<int>(i) + 1;
      return s[i];
    }
  }
  pos = -1;
  return '\0';
}

AnsiString GetToken(AnsiString& s, std::string_view delim) {
  const size_t at = s.find(delim);
  // With no delim in s, s stays whole and the result is empty.
  if (delim.empty() || at == AnsiString::npos) return AnsiString();
  AnsiString token = s.substr(0, at);
  s.erase(0, at + 1);
  return token;
}

bool IsURL(std::string_view s) {
  return s.find("://") != std::string_view::npos || s.find("mailto:") != std::string_view::npos;
}

void StripURLProtocol(AnsiString& s) {
  for (std::string_view protocol : {"://", "mailto:"}) {
    const size_t at = s.find(protocol);
    if (at != AnsiString::npos) {
      s.erase(0, at + protocol.size());
      return;
    }
  }
}

// Returns a 1-based index in UTF-16 units, or 0 for an empty or absent sub.
int StrPosWide(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty()) return 0;
  return Position(s.find(sub));
}

int Max(int a, int b) { return a > b ? a : b; }

int Min(int a, int b) { return a < b ? a : b; }

int CheckLimits(int value, int min, int max) {
  // Equal bounds mean no limits, and a bound below 1 is not applied: (0, 1, 10) gives 1, (20, 0,
  // 10) gives 10 and (-5, 0, 10) gives -5.
  if (min == max) return value;
  if (value < min && min >= 1) value = min;
  if (value > max && max >= 1) value = max;
  return value;
}

bool IsInGridRect(const TGridRect& rect, int col, int row) { return rect.Contains(col, row); }

bool NameToCell(std::string_view name, TPoint& point) {
  // Accepts R<row>C<col> in any case, at least four characters long: "r3c12" gives the point (12,
  // 3).
  const AnsiString upper = UpperCase(name);
  if (upper.size() < 4 || upper[0] != 'R') return false;
  const size_t c = upper.find('C');
  if (c == AnsiString::npos) return false;
  int row = 0, col = 0;
  if (!TryStrToInt(std::string_view(upper).substr(1, c - 1), row) ||
      !TryStrToInt(std::string_view(upper).substr(c + 1), col))
    return false;
  point = Point(col, row);
  return true;
}

AnsiString RectString(const TRect& rect) {
  return "[" + IntToStr(rect.Left) + ":" + IntToStr(rect.Top) + "][" + IntToStr(rect.Right) + ":" +
         IntToStr(rect.Bottom) + "]";
}

AnsiString FixDecimalSeparator(const AnsiString& s) {
  AnsiString out = s;
  const size_t comma = out.find(',');
  // Only the first comma changes, and only when the decimal separator is ',': "1,5" gives "1.5".
  if (FormatSettings.DecimalSeparator == ',' && comma != AnsiString::npos) out[comma] = '.';
  return out;
}
