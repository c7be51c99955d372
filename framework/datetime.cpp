/*
 * Converts between calendar dates and times and TDateTime values, whose whole part counts days
 * from 30 December 1899 and whose fraction is the part of the day elapsed, and formats and parses
 * them as text. Encoding and decoding pass through DaysFromCivil and CivilFromDays, shifted by
 * kEpochOffset, and Split breaks a value into whole days and milliseconds for every decoder.
 * FormatDateTime hands the format to Expand, which reads FormatSettings and recurses for the
 * composite specifiers. TryStrToDate and TryStrToTime cut text into fields and assemble them in
 * the order of the short date format. Two-digit and missing years are resolved against Now().
 */
#include "framework/datetime.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

constexpr double kMsPerDay = 86400000.0;

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Expects month 1..12; kDays is indexed by month - 1.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970 (civil calendar), valid for all years.
long long DaysFromCivil(int y, int m, int d) {
  // Counts years from March so the leap day ends the year; January and February belong to the year
  // before. Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
  // 4*146097+135080-719468 gives 0.
  y -= m <= 2;
  // An era is 400 years, or 146097 days; subtracting 399 first makes the division round down for
  // negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil: turns a day count from 1 January 1970 back into year, month and day.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Year within the era, 0..399, after removing the leap days counted so far.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe) + static_cast<int>(era * 400) + (m <= 2);
}

// Day number of TDateTime 0. Subtracting it from a civil day count gives a TDateTime's whole part,
// and adding it back decodes one.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

// Whole days and milliseconds of the day; negative values count the fraction
// away from zero as the framework does.
void Split(TDateTime value, long long& days, long long& ms) {
  // Truncates toward zero, so -1.25 gives days -1 and ms 21600000 (06:00): the fraction counts
  // away from zero.
  days = static_cast<long long>(std::trunc(value.Val));
  ms = std::llround(std::fabs(value.Val - std::trunc(value.Val)) * kMsPerDay);
  // Rounding can reach a whole day (a fraction of 0.9999999999 gives 86400000 ms). This carries it
  // into days, away from zero, so ms stays below one day.
  if (ms >= static_cast<long long>(kMsPerDay)) {
    ms = 0;
    days += value.Val < 0 ? -1 : 1;
  }
}

AnsiString TwoDigits(int v) { return (v < 10 ? "0" : "") + IntToStr(v); }
AnsiString FourDigits(int v) {
  const AnsiString digits = IntToStr(v);
  // Pads non-negative years to four digits, so 987 becomes "0987". Longer or negative years are
  // left as they are.
  return v >= 0 && digits.size() < 4 ? AnsiString(4 - digits.size(), '0') + digits : digits;
}

// Walks the format left to right, each specifier consuming n characters. depth stops composite
// specifiers (c, t, ddddd) from nesting more than two levels below the top.
AnsiString Expand(std::string_view format, TDateTime value, int depth) {
  int year, month, day, hour, minute, second, ms;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, ms);
  const TFormatSettings& fs = FormatSettings;
  // With an am/pm marker anywhere the hours are shown on a 12-hour clock.
  const AnsiString upper = UpperCase(format);
  const bool twelveHour = upper.find("AM/PM") != AnsiString::npos ||
                          upper.find("A/P") != AnsiString::npos ||
                          upper.find("AMPM") != AnsiString::npos;
  AnsiString out;
  // Makes m or mm after an h specifier show minutes. Only letters reset it, so in "hh:mm" the
  // colon keeps it set.
  bool lastWasHour = false;
  size_t i = 0;
  // Length of the run of character c at i, ignoring case, so "YYYY" counts as 4.
  auto count = [&](char c) {
    size_t n = 0;
    while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == c) ++n;
    return n;
  };
  auto startsWith = [&](std::string_view word) {
    return SameText(format.substr(i, word.size()), word);
  };
  while (i < format.size()) {
    const char c = format[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Quoted text is copied without its quotes. An unclosed quote takes the rest of the format.
    if (c == '"' || c == '\'') {
      const size_t end = format.find(c, i + 1);
      out += format.substr(i + 1, (end == std::string_view::npos ? format.size() : end) - i - 1);
      i = end == std::string_view::npos ? format.size() : end + 1;
      continue;
    }
    // The case of the marker's first letter picks the case of the output: "AM/PM" gives "PM",
    // "am/pm" gives "pm".
    const bool upperMarker = std::isupper(static_cast<unsigned char>(c));
    if (startsWith("am/pm")) { out += hour < 12 ? (upperMarker ? "AM" : "am") : (upperMarker ? "PM" : "pm"); i += 5; continue; }
    if (startsWith("a/p")) { out += hour < 12 ? (upperMarker ? "A" : "a") : (upperMarker ? "P" : "p"); i += 3; continue; }
    // Unlike the other two markers, ampm writes the locale's own strings.
    if (startsWith("ampm")) { out += hour < 12 ? fs.TimeAMString : fs.TimePMString; i += 4; continue; }
    size_t n = 1;
    switch (lower) {
      case 'y':
        n = count('y');
        // Four digits at least, so that a year below 1000 is not read back
        // as a two-digit year of the current century.
        out += n <= 2 ? TwoDigits(year % 100) : FourDigits(year);
        break;
      case 'm': {
        n = count('m');
        // mmm and longer still mean month names even right after an hour.
        if (lastWasHour && n <= 2) {
          out += n == 1 ? IntToStr(minute) : TwoDigits(minute);
        } else if (n == 1) { out += IntToStr(month);
        } else if (n == 2) { out += TwoDigits(month);
        } else if (n == 3) { out += fs.ShortMonthNames[month - 1];
        } else { out += fs.LongMonthNames[month - 1]; }
        break;
      }
      case 'd':
        n = count('d');
        if (n == 1) out += IntToStr(day);
        else if (n == 2) out += TwoDigits(day);
        else if (n == 3) out += fs.ShortDayNames[DayOfWeek(value) - 1];
        else if (n == 4) out += fs.LongDayNames[DayOfWeek(value) - 1];
        else if (depth < 2) out += Expand(n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, value, depth + 1);
        break;
      case 'h': {
        n = count('h');
        int h = hour;
        // On the 12-hour clock, hour 0 shows as 12 and hour 13 as 1.
        if (twelveHour) h = hour % 12 == 0 ? 12 : hour % 12;
        out += n == 1 ? IntToStr(h) : TwoDigits(h);
        break;
      }
      case 'n': n = count('n'); out += n == 1 ? IntToStr(minute) : TwoDigits(minute); break;
      case 's': n = count('s'); out += n == 1 ? IntToStr(second) : TwoDigits(second); break;
      case 'z': {
        n = count('z');
        AnsiString text = IntToStr(ms);
        // zzz pads to three digits (7 becomes "007"); a single z does not.
        if (n >= 3) text.insert(0, 3 - text.size(), '0');
        out += text;
        break;
      }
      case 't':
        n = count('t');
        if (depth < 2) out += Expand(n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, depth + 1);
        break;
      case 'c':
        if (depth < 2) {
          out += Expand(fs.ShortDateFormat, value, depth + 1);
          // The time is left out only when the value falls exactly on midnight.
          if (hour || minute || second || ms) out += " " + Expand(fs.LongTimeFormat, value, depth + 1);
        }
        break;
      case '/': out += fs.DateSeparator; break;
      case ':': out += fs.TimeSeparator; break;
      // Any other character, unknown letters included, is copied unchanged.
      default: out += c;
    }
    if (lower == 'h') lastWasHour = true;
    else if (std::isalpha(static_cast<unsigned char>(lower))) lastWasHour = false;
    i += n;
  }
  return out;
}

// Splits text into runs of digits; other characters separate them. Month
// names are accepted where a month number is expected.
std::vector<AnsiString> Fields(std::string_view text, char separator) {
  // Splits only on the separator or a space, dropping empty runs, so "1//2" gives two fields.
  // Letters stay in the fields, which is what allows month names.
  std::vector<AnsiString> fields;
  AnsiString current;
  for (char c : text) {
    if (c == separator || c == ' ') {
      if (!current.empty()) fields.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) fields.push_back(current);
  return fields;
}

// More than two digits are taken as written. Otherwise the year goes into the current century and
// is moved by the window. With current year 2025 and window 50 the pivot is 1975: 80 gives 2080,
// which is past 2075, so 1980; 10 stays 2010. A window of 0 keeps the current century.
int ExpandYear(int year, size_t digits) {
  if (digits > 2) return year;
  int currentYear, m, d;
  DecodeDate(Now(), currentYear, m, d);
  const int window = FormatSettings.TwoDigitYearCenturyWindow;
  int century = currentYear - currentYear % 100;
  int full = century + year;
  if (window > 0) {
    const int pivot = currentYear - window;
    if (full < pivot) full += 100;
    else if (full > pivot + 100) full -= 100;
  }
  return full;
}

}  // namespace

// Rejects years outside 1..9999 and days past the month's end, such as 29 February 1900.
bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  result = TDateTime(static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    throw EConvertError("Invalid argument to time encode");
  // A fraction of a day: 12:00 gives 0.5, 06:00 gives 0.25.
  return TDateTime((((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  long long days, ms;
  Split(value, days, ms);
  CivilFromDays(days + kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  long long days, ms;
  Split(value, days, ms);
  // Split keeps ms below one day, so hour is at most 23.
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  millisecond = static_cast<int>(ms % 1000);
}

// 1 is Sunday and 7 is Saturday: day 0 gives (6 % 7) + 1 = 7. The extra + 7 keeps negative days in
// range.
int DayOfWeek(TDateTime value) {
  long long days, ms;
  Split(value, days, ms);
  // 30 December 1899 was a Saturday.
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

// Builds the value from local calendar fields, so it is local time, not UTC.
TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Milliseconds come from the same clock reading as the seconds.
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return TDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).Val +
                   EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, ms).Val);
}

// The whole days of Now; Time below keeps only its fraction.
TDateTime Date() { return TDateTime(std::trunc(Now().Val)); }
TDateTime Time() {
  const double now = Now().Val;
  return TDateTime(now - std::trunc(now));
}

AnsiString FormatDateTime(std::string_view format, TDateTime value) {
  // An empty format falls back to "c", the short date plus any time.
  return Expand(format.empty() ? std::string_view("c") : format, value, 0);
}

// "ddddd" expands ShortDateFormat; "tt" expands LongTimeFormat.
AnsiString DateToStr(TDateTime value) { return FormatDateTime("ddddd", value); }
AnsiString TimeToStr(TDateTime value) { return FormatDateTime("tt", value); }
AnsiString DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

bool TryStrToDate(std::string_view text, TDateTime& value) {
  const std::vector<AnsiString> fields = Fields(Trim(text), FormatSettings.DateSeparator);
  if (fields.size() < 2 || fields.size() > 3) return false;
  // Field order from the short date format: the order in which d, m and y
  // first appear.
  AnsiString order;
  // Field order follows the first d, m and y in the short date format. If any of the three is
  // missing, month-day-year is used.
  for (char c : LowerCase(FormatSettings.ShortDateFormat))
    if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == AnsiString::npos) order += c;
  if (order.size() != 3) order = "mdy";
  // With only two fields the year is dropped from the order and taken from Now below.
  if (fields.size() == 2) order.erase(order.find('y'), 1);
  int year = 0, month = 0, day = 0;
  size_t yearDigits = 4;
  for (size_t i = 0; i < fields.size(); ++i) {
    int number = 0;
    // A non-numeric field is allowed only in the month position, where it must match a short or
    // long month name.
    if (!TryStrToInt(fields[i], number) || number < 0) {
      if (order[i] != 'm') return false;
      number = 0;
      for (int k = 0; k < 12 && number == 0; ++k)
        if (SameText(fields[i], FormatSettings.ShortMonthNames[k]) ||
            SameText(fields[i], FormatSettings.LongMonthNames[k]))
          number = k + 1;
      if (number == 0) return false;
    }
    if (order[i] == 'd') day = number;
    if (order[i] == 'm') month = number;
    // The field's length decides year expansion: "05" has 2 digits and goes through ExpandYear,
    // "2005" does not.
    if (order[i] == 'y') { year = number; yearDigits = fields[i].size(); }
  }
  if (fields.size() == 2) {
    int m, d;
    DecodeDate(Now(), year, m, d);
  } else {
    year = ExpandYear(year, yearDigits);
  }
  // TryEncodeDate does the range checks, so 31 February fails here.
  return TryEncodeDate(year, month, day, value);
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
  AnsiString t = Trim(text);
  // -1 means no marker, 0 AM, 1 PM. The locale strings are tried before the English ones, and the
  // first marker that ends the text wins.
  int pm = -1;
  for (const auto& [marker, isPm] : {std::pair{FormatSettings.TimeAMString, 0}, {FormatSettings.TimePMString, 1},
                                     {AnsiString("AM"), 0}, {AnsiString("PM"), 1}}) {
    if (!marker.empty() && t.size() >= marker.size() &&
        SameText(std::string_view(t).substr(t.size() - marker.size()), marker)) {
      pm = isPm;
      t = Trim(std::string_view(t).substr(0, t.size() - marker.size()));
      break;
    }
  }
  const std::vector<AnsiString> fields = Fields(t, FormatSettings.TimeSeparator);
  // Hour, then minute and second; fields left out count as 0.
  if (fields.empty() || fields.size() > 3) return false;
  int parts[3] = {0, 0, 0};
  for (size_t i = 0; i < fields.size(); ++i)
    if (!TryStrToInt(fields[i], parts[i]) || parts[i] < 0) return false;
  int hour = parts[0];
  if (pm >= 0) {
    if (hour < 1 || hour > 12) return false;
    // 12 AM becomes 0, 12 PM becomes 12, 1 PM becomes 13.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (hour > 23 || parts[1] > 59 || parts[2] > 59) return false;
  // Parsed times never carry milliseconds.
  value = EncodeTime(hour, parts[1], parts[2], 0);
  return true;
}

TDateTime StrToDate(std::string_view text) {
  TDateTime value;
  if (!TryStrToDate(text, value)) throw EConvertError("'" + AnsiString(text) + "' is not a valid date");
  return value;
}

TDateTime StrToTime(std::string_view text) {
  TDateTime value;
  if (!TryStrToTime(text, value)) throw EConvertError("'" + AnsiString(text) + "' is not a valid time");
  return value;
}

// Without a space the text is tried as a date and then as a time, which throws on failure. With a
// space, the first space splits the date from the time.
TDateTime StrToDateTime(std::string_view text) {
  const AnsiString t = Trim(text);
  const size_t space = t.find(' ');
  TDateTime date, time;
  if (space == AnsiString::npos) {
    if (TryStrToDate(t, date)) return date;
    return StrToTime(t);
  }
  if (!TryStrToDate(t.substr(0, space), date) || !TryStrToTime(t.substr(space + 1), time))
    throw EConvertError("'" + t + "' is not a valid date and time");
  // For dates before day 0 the time is subtracted, so -1 at 06:00 becomes -1.25, matching how
  // Split reads negative values.
  return TDateTime(date.Val + (date.Val < 0 ? -time.Val : time.Val));
}
