/*
 * Provides byte-string helpers (case mapping, trimming, comparison, quoting, replacement),
 * conversions between integers, floats and text, and a printf-like Format over TVarRec arguments.
 * Integer parsing accepts surrounding blanks, a sign, and a '$' or '0x' hex prefix. The Try forms
 * return false on bad input, and the plain forms raise EConvertError. Float text reads its decimal
 * and thousand separators from the shared FormatSettings at each call, so changing it affects
 * every later conversion, parsing included. FloatToStrF rounds on decimal digits from ToDecimal,
 * while Format's fixed types pass straight through snprintf.
 */
#include "framework/sysutils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

// Shared by every conversion below. DecimalSeparator and ThousandSeparator are read on each call
// and never stored.
TFormatSettings FormatSettings;

namespace {

// Only ASCII letters change, whatever the locale, so UpperCase, LowerCase and CompareText fold a-z
// and leave bytes above 127 alone.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// ParseInteger strips only these four bytes, whereas TrimLeft and TrimRight drop every byte up to
// ' '.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void ThrowNotInteger(std::string_view s) {
  throw EConvertError("'" + AnsiString(s) + "' is not a valid integer value");
}
[[noreturn]] void ThrowNotFloat(std::string_view s) {
  throw EConvertError("'" + AnsiString(s) + "' is not a valid floating point value");
}

// Leaves value untouched and returns false on empty, malformed or overflowing text. Example: "
// -$FF " trims to "-$FF", sets negative and base 16, parses magnitude 255 and yields -255.
bool ParseInteger(std::string_view s, std::int64_t& value) {
  std::string_view t = s;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // The '0x' check needs something after the prefix, so a bare "0x" stays decimal and fails when
  // from_chars stops at 'x'.
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  // A lone sign or prefix leaves nothing to parse.
  if (t.empty()) return false;
  std::uint64_t magnitude = 0;
  // from_chars into an unsigned type refuses a second sign, and with the end check it rejects
  // trailing junk and anything over 64 bits.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
  if (ec != std::errc() || end != t.data() + t.size()) return false;
  // The negative limit is one larger, so "-9223372036854775808" is accepted; the unsigned
  // subtraction on the next line wraps it to the int64 minimum without negating a signed value.
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1u : 0u))
    return false;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// Digits and decimal exponent of a finite value, rounded to `precision`
// significant digits, trailing zeros removed.
struct Decimal {
  bool negative = false;
  std::string digits;  // at least one digit
  int exponent = 0;    // decimal exponent of the first digit
};

// %.*e gives one digit, a point, precision-1 more digits and an exponent. For example, 1234.5 at
// precision 3 prints "1.23e+03", which gives digits "123" and exponent 3. Trailing zeros are
// dropped, so 1200 yields "12". Callers pass only finite values, since NaN or infinity text has no
// 'e'.
Decimal ToDecimal(double value, int precision) {
  Decimal d;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
  std::string_view text(buffer);
  if (text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const auto ePos = text.find('e');
  for (char c : text.substr(0, ePos))
    if (c != '.') d.digits += c;
  d.exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // A value that rounds to zero loses its sign.
  if (d.digits == "0") d.negative = false;
  return d;
}

// A separator goes before each digit whose remaining count is a multiple of three, so with ','
// "1234567" becomes "1,234,567". A '\0' separator turns grouping off.
AnsiString InsertThousands(const AnsiString& integral) {
  if (FormatSettings.ThousandSeparator == '\0') return integral;
  AnsiString out;
  const int n = static_cast<int>(integral.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += FormatSettings.ThousandSeparator;
    out += integral[i];
  }
  return out;
}

// Fixed notation in the C locale ("-12.50") with the local separators.
AnsiString LocalFixedText(AnsiString text, bool thousands) {
  // The sign is taken off first so that grouping counts digits only.
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  auto dot = text.find('.');
  AnsiString integral = text.substr(0, dot);
  AnsiString fraction = dot == AnsiString::npos ? "" : text.substr(dot + 1);
  if (thousands) integral = InsertThousands(integral);
  // The minus comes back only if a nonzero digit remains, so a small negative printed as "-0.00"
  // comes out as "0.00".
  if (negative && std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; }))
    integral.insert(0, "-");
  return fraction.empty() ? integral : integral + FormatSettings.DecimalSeparator + fraction;
}

// Fixed notation with `decimals` places, C locale, then local separators.
AnsiString FixedText(double value, int decimals, bool thousands) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return LocalFixedText(buffer, thousands);
}

// Adds one to a string of decimal digits.
void IncrementDigits(std::string& digits) {
  // Carries from the right: "199" becomes "200", and "99" becomes "100" through the insert after
  // the loop.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// A decimal rounded half away from zero to `decimals` places, in fixed
// notation in the C locale. Rounding the decimal digits, not the binary
// value, takes 1.005 to 1.01 as it reads.
std::string RoundedFixed(const Decimal& d, int decimals) {
  // kept is the number of leading digits that survive. Digits "1005", exponent 0, decimals 2 give
  // kept 3, scaled "100", and the fourth digit '5' rounds it to "101", read as 1.01. For 0.006
  // kept is 0, and the empty scaled rounds to "1", giving 0.01. A negative kept leaves zero.
  const int kept = d.exponent + 1 + decimals;
  std::string scaled;
  if (kept >= 0) {
    const auto size = static_cast<int>(d.digits.size());
    scaled = d.digits.substr(0, static_cast<std::size_t>(std::min(kept, size)));
    scaled.append(static_cast<std::size_t>(std::max(kept - size, 0)), '0');
    if (kept < size && d.digits[static_cast<std::size_t>(kept)] >= '5') IncrementDigits(scaled);
  }
  const auto places = static_cast<std::size_t>(decimals);
  // Pads with leading zeros so that one integral digit stays: "1" with two places becomes "001",
  // read as "0.01".
  if (scaled.size() <= places) scaled.insert(0, places + 1 - scaled.size(), '0');
  std::string text = d.negative ? "-" : "";
  text += scaled.substr(0, scaled.size() - places);
  if (places > 0) text += "." + scaled.substr(scaled.size() - places);
  return text;
}

// Uses fixed form when the integral digits fit in precision and the exponent is -5 or more, and
// otherwise a mantissa with 'E'. At 15, 0.00001 gives "0.00001", 1e-6 gives "1E-6" and 1e20 gives
// "1E20".
AnsiString GeneralText(double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  const Decimal d = ToDecimal(value, precision);
  AnsiString out = d.negative ? "-" : "";
  const int integralDigits = d.exponent + 1;
  if (integralDigits <= precision && d.exponent >= -5) {
    if (integralDigits <= 0) {
      out += "0";
      out += FormatSettings.DecimalSeparator;
      out += AnsiString(-integralDigits, '0') + d.digits;
    } else if (static_cast<int>(d.digits.size()) <= integralDigits) {
      out += d.digits + AnsiString(integralDigits - d.digits.size(), '0');
    } else {
      out += d.digits.substr(0, integralDigits) + FormatSettings.DecimalSeparator +
             d.digits.substr(integralDigits);
    }
    return out;
  }
  out += d.digits.substr(0, 1);
  if (d.digits.size() > 1) out += FormatSettings.DecimalSeparator + d.digits.substr(1);
  return out + "E" + std::to_string(d.exponent);
}

AnsiString ScientificText(double value, int precision) {
  char buffer[128];
  // Precision counts significant digits with one before the point, so precision 3 turns 1234.5
  // into "1.23E+03". Only the point is localized.
  std::snprintf(buffer, sizeof buffer, "%.*E", std::max(precision - 1, 0), value);
  AnsiString text(buffer);
  std::replace(text.begin(), text.end(), '.', FormatSettings.DecimalSeparator);
  return text;
}

}  // namespace

// ---- Strings ----

AnsiString UpperCase(std::string_view s) {
  AnsiString out(s);
  std::transform(out.begin(), out.end(), out.begin(), UpperAscii);
  return out;
}

AnsiString LowerCase(std::string_view s) {
  AnsiString out(s);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

AnsiString TrimLeft(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  return AnsiString(s);
}

AnsiString TrimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return AnsiString(s);
}

AnsiString Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// Returns the difference of the first unequal folded bytes, else of the lengths: "abc" against
// "ABD" gives -1, and "ab" against "abc" gives -1.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int d = static_cast<unsigned char>(UpperAscii(a[i])) - static_cast<unsigned char>(UpperAscii(b[i]));
    if (d != 0) return d;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// Each quote inside is doubled, so it's with '\'' becomes 'it''s'.
AnsiString QuotedStr(std::string_view s, char quote) {
  AnsiString out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote) out += c;
  }
  return out + quote;
}

AnsiString StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all,
                         bool ignoreCase) {
  // An empty pattern would match at every position, so s comes back unchanged.
  if (from.empty()) return AnsiString(s);
  // Matching runs on upper-cased copies, but the pieces are cut from s so unmatched text keeps its
  // case. Offsets agree because UpperAscii maps byte for byte.
  const AnsiString haystack = ignoreCase ? UpperCase(s) : AnsiString(s);
  const AnsiString needle = ignoreCase ? UpperCase(from) : AnsiString(from);
  AnsiString out;
  size_t pos = 0;
  while (true) {
    const size_t hit = haystack.find(needle, pos);
    if (hit == AnsiString::npos) break;
    out.append(s.substr(pos, hit - pos)).append(to);
    // The search resumes past the match, so inserted text is never rescanned: replacing "a" with
    // "aa" in "aaa" gives "aaaaaa".
    pos = hit + from.size();
    if (!all) break;
  }
  return out.append(s.substr(pos));
}

// ---- Numbers ----

AnsiString IntToStr(std::int64_t value) { return std::to_string(value); }

// digits is a minimum width capped at 16. A negative prints as its 64-bit two's complement, so -1
// gives "FFFFFFFFFFFFFFFF".
AnsiString IntToHex(std::int64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llX", std::clamp(digits, 0, 16),
                static_cast<unsigned long long>(value));
  return buffer;
}

std::int64_t StrToInt64(std::string_view s) {
  std::int64_t value = 0;
  if (!ParseInteger(s, value)) ThrowNotInteger(s);
  return value;
}

// Parses at 64 bits, then refuses anything outside int32, so "3000000000" fails here but succeeds
// in StrToInt64.
bool TryStrToInt(std::string_view s, int& value) {
  std::int64_t wide = 0;
  if (!ParseInteger(s, wide) || wide < std::numeric_limits<std::int32_t>::min() ||
      wide > std::numeric_limits<std::int32_t>::max())
    return false;
  value = static_cast<int>(wide);
  return true;
}

int StrToInt(std::string_view s) {
  int value = 0;
  if (!TryStrToInt(s, value)) ThrowNotInteger(s);
  return value;
}

int StrToIntDef(std::string_view s, int defaultValue) {
  int value = 0;
  return TryStrToInt(s, value) ? value : defaultValue;
}

AnsiString FloatToStr(double value) { return GeneralText(value, 15); }

// digits is the count of decimal places, clamped to 0..18. NaN and infinity skip the decimal path
// because ToDecimal needs a finite value. Finite values are cut to 15 significant digits, then
// rounded half away from zero.
AnsiString FloatToStrF(double value, int digits, bool thousands) {
  digits = std::clamp(digits, 0, 18);
  if (!std::isfinite(value)) return FixedText(value, digits, thousands);
  return LocalFixedText(RoundedFixed(ToDecimal(value, 15), digits), thousands);
}

bool TryStrToFloat(std::string_view s, double& value) {
  AnsiString text = Trim(s);
  if (text.empty()) return false;
  // Only the local decimal separator is a separator; a '.' is accepted when
  // it is that separator.
  if (FormatSettings.DecimalSeparator != '.') {
    // With ',' as separator, "1.5" is refused, and "1,5" is rewritten to "1.5" for from_chars.
    if (text.find('.') != AnsiString::npos) return false;
    std::replace(text.begin(), text.end(), FormatSettings.DecimalSeparator, '.');
  }
  const char* begin = text.data();
  // from_chars accepts a leading '-' but not '+', so a plus is stepped over.
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

double StrToFloat(std::string_view s) {
  double value = 0;
  if (!TryStrToFloat(s, value)) ThrowNotFloat(s);
  return value;
}

double StrToFloatDef(std::string_view s, double defaultValue) {
  double value = 0;
  return TryStrToFloat(s, value) ? value : defaultValue;
}

// ---- Format ----

namespace {

[[noreturn]] void ThrowBadFormat(std::string_view format) {
  throw EConvertError("Format '" + AnsiString(format) + "' invalid or incompatible with argument");
}

// A width or precision of -1 means not given. type holds the lower-cased conversion letter.
struct FormatSpec {
  bool leftAlign = false;
  int width = -1;
  int precision = -1;
  char type = 0;
};

// Width is a minimum and never cuts longer text.
AnsiString Pad(AnsiString text, const FormatSpec& spec) {
  if (spec.width > static_cast<int>(text.size())) {
    const AnsiString fill(spec.width - text.size(), ' ');
    text = spec.leftAlign ? text + fill : fill + text;
  }
  return text;
}

// 'd' prints the magnitude and adds '-' after zero padding, so %.4d of -42 gives "-0042". 'u'
// keeps the low 32 bits. 'x' prints negatives that fit in 32 bits as 32-bit hex, so -1 gives
// "FFFFFFFF".
AnsiString FormatInteger(std::int64_t v, const FormatSpec& spec) {
  AnsiString digits;
  switch (spec.type) {
    case 'd': digits = std::to_string(v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v)); break;
    case 'u': digits = std::to_string(static_cast<std::uint32_t>(v)); break;
    default: digits = IntToHex(v < 0 && v >= std::numeric_limits<std::int32_t>::min() ? static_cast<std::uint32_t>(v) : v, 0);
  }
  if (digits.empty()) digits = "0";
  if (spec.precision > static_cast<int>(digits.size()))
    digits.insert(0, spec.precision - digits.size(), '0');
  if (spec.type == 'd' && v < 0) digits.insert(0, "-");
  return digits;
}

// When no precision is given, 'e' and 'g' use 15 significant digits and 'f', 'n' and 'm' use 2
// places; 'n' and 'm' add thousand separators. For 'g', the precision is forced into 1..15.
AnsiString FormatFloat(double v, const FormatSpec& spec) {
  switch (spec.type) {
    case 'e': return ScientificText(v, spec.precision < 0 ? 15 : spec.precision);
    case 'f': return FixedText(v, spec.precision < 0 ? 2 : spec.precision, false);
    case 'n': return FixedText(v, spec.precision < 0 ? 2 : spec.precision, true);
    case 'm': return FixedText(v, spec.precision < 0 ? 2 : spec.precision, true);
    default: return GeneralText(v, spec.precision < 0 || spec.precision > 15 ? 15 : std::max(spec.precision, 1));
  }
}

// Each type accepts one kind of value: integer for d, u and x, double for the float types,
// AnsiString for s and pointer for p. A mismatch or an unknown letter raises EConvertError naming
// the whole format.
AnsiString FormatOne(const TVarRec& arg, const FormatSpec& spec, std::string_view format) {
  const auto& value = arg.Value();
  switch (spec.type) {
    case 'd': case 'u': case 'x':
      if (!std::holds_alternative<std::int64_t>(value)) ThrowBadFormat(format);
      return FormatInteger(std::get<std::int64_t>(value), spec);
    case 'e': case 'f': case 'g': case 'n': case 'm':
      if (!std::holds_alternative<double>(value)) ThrowBadFormat(format);
      return FormatFloat(std::get<double>(value), spec);
    case 's': {
      if (!std::holds_alternative<AnsiString>(value)) ThrowBadFormat(format);
      const AnsiString& text = std::get<AnsiString>(value);
      // On strings, precision truncates: %.3s of "abcdef" gives "abc".
      return spec.precision >= 0 ? text.substr(0, spec.precision) : text;
    }
    case 'p':
      if (!std::holds_alternative<const void*>(value)) ThrowBadFormat(format);
      return IntToHex(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(std::get<const void*>(value))), 8);
    default: ThrowBadFormat(format);
  }
}

}  // namespace

// Reads literal bytes, "%%", or specs of the form [index:][-][width|*][.precision|*]type. next is
// the argument cursor, advanced by each '*' and each conversion. For example, "%1:s %0:s %s" with
// "a" and "b" gives "b a b", since after index 0 the cursor stands at 1.
AnsiString Format(std::string_view format, const std::vector<TVarRec>& args) {
  AnsiString out;
  size_t next = 0;
  // Consumes an integer argument for a '*' width or precision; any other kind, or no argument
  // left, raises.
  auto takeInt = [&](size_t& index) -> int {
    if (index >= args.size() || !std::holds_alternative<std::int64_t>(args[index].Value()))
      ThrowBadFormat(format);
    return static_cast<int>(std::get<std::int64_t>(args[index++].Value()));
  };
  auto readNumber = [&](size_t& i) {
    int n = 0;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) n = n * 10 + (format[i++] - '0');
    return n;
  };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // A lone '%' at the end is an error.
    if (++i >= format.size()) ThrowBadFormat(format);
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    FormatSpec spec;
    // Optional "index:" selects the argument and continues from there.
    size_t j = i;
    // Digits without a following ':' are left for the width step, because i moves only when the
    // ':' is found.
    if (std::isdigit(static_cast<unsigned char>(format[j]))) {
      const int n = readNumber(j);
      if (j < format.size() && format[j] == ':') {
        next = static_cast<size_t>(n);
        i = j + 1;
      }
    }
    if (i < format.size() && format[i] == '-') {
      spec.leftAlign = true;
      ++i;
    }
    if (i < format.size() && format[i] == '*') {
      spec.width = takeInt(next);
      ++i;
    } else if (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
      spec.width = readNumber(i);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        spec.precision = takeInt(next);
        ++i;
      } else {
        spec.precision = readNumber(i);
      }
    }
    // A format that ends inside a spec raises, as does running out of arguments just below.
    if (i >= format.size()) ThrowBadFormat(format);
    // Type letters are case-insensitive, so %D works like %d.
    spec.type = LowerAscii(format[i]);
    if (next >= args.size()) ThrowBadFormat(format);
    // Padding comes after conversion, so the width counts signs and separators.
    out += Pad(FormatOne(args[next++], spec, format), spec);
  }
  return out;
}

// Copies the braced list into a vector and forwards it.
AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args) {
  return Format(format, std::vector<TVarRec>(args));
}
