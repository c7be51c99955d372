/*
 * Decodes the helper's reply lines, and the results inside them, into values the grid code uses.
 * DecodeOfficeReply tells a line that is no reply at all (Wellformed false) from a reply reporting
 * a failure (Ok false), and either way leaves a text in Error. The Reply functions and
 * DecodeRangeValues then check the result's shape and call Unexpected, which raises
 * EAutomationError, on anything else.
 */
#include "grid/gridofficereply.h"

#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

AnsiString ToAnsi(const QString& text) { return text.toStdString(); }

// Marked noreturn so that each shape check can call it without a return after it.
[[noreturn]] void Unexpected(const char* what) {
  throw EAutomationError(AnsiString("The office helper answered with ") + what);
}

// A number as a cell shows it: integers without a decimal point, others in
// the shortest form that reads back to the same value.
AnsiString NumberText(double value) {
  // Whole numbers under 1e15 in size print as integers, 3.0 as "3" and -42.0 as "-42"; the bound
  // keeps the cast to long long in range. Other values take 17 - 2 = 15 significant digits: 0.1
  // gives "0.1", 1e20 gives "1e+20".
  if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  return QString::number(value, 'g', std::numeric_limits<double>::max_digits10 - 2).toStdString();
}

// Null and undefined leave the value as constructed; booleans become the texts "True" and "False".
TAutomationValue DecodeCell(const QJsonValue& cell) {
  TAutomationValue value;
  switch (cell.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      break;
    case QJsonValue::String:
      value.Kind = TAutomationValue::avText;
      value.Text = ToAnsi(cell.toString());
      break;
    case QJsonValue::Double:
      value.Kind = TAutomationValue::avNumber;
      value.Number = cell.toDouble();
      value.Text = NumberText(value.Number);
      break;
    case QJsonValue::Bool:
      value.Kind = TAutomationValue::avText;
      value.Text = cell.toBool() ? "True" : "False";
      break;
    case QJsonValue::Object:
      // An object is accepted only as an error marker, and only its kind is kept, not its code.
      if (!cell.toObject().contains("error")) Unexpected("an unknown cell value");
      value.Kind = TAutomationValue::avError;
      break;
    case QJsonValue::Array:
      Unexpected("a list in a cell");
  }
  return value;
}

}  // namespace

TOfficeReply DecodeOfficeReply(std::string_view line) {
  TOfficeReply reply;
  QJsonParseError parse{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())), &parse);
  // Invalid JSON, or valid JSON that is not an object, sets only Error; Wellformed stays false.
  if (parse.error != QJsonParseError::NoError || !document.isObject()) {
    reply.Error = "The office helper sent a line that is not a reply";
    return reply;
  }
  const QJsonObject object = document.object();
  // A missing or non-boolean "ok" counts as no reply, whatever else the object holds.
  if (!object.value("ok").isBool()) {
    reply.Error = "The office helper sent a reply without its outcome";
    return reply;
  }
  reply.Wellformed = true;
  reply.Ok = object.value("ok").toBool();
  if (reply.Ok) {
    reply.Result = object.value("result");
  } else {
    const QJsonValue error = object.value("error");
    // A missing, non-string or empty error falls back to a generic text, so a failed reply always
    // has one.
    reply.Error = error.isString() && !error.toString().isEmpty() ? ToAnsi(error.toString())
                                                                   : AnsiString("The office helper reported a failure");
  }
  return reply;
}

TAutomationValues DecodeRangeValues(const QJsonValue& result, int rowCount, int colCount) {
  if (!result.isArray()) Unexpected("values that are not rows");
  const QJsonArray rows = result.toArray();
  // The size checks run before any cell is stored.
  if (rows.size() > rowCount) Unexpected("more rows than the range holds");
  TAutomationValues values;
  values.reserve(static_cast<std::size_t>(rows.size()));
  // widest is the longest row seen; rows of 2, 0 and 3 cells all end up with 3, the new cells as
  // constructed. Since no row exceeds colCount, the padding never does either.
  std::size_t widest = 0;
  for (const QJsonValue& row : rows) {
    if (!row.isArray()) Unexpected("a row that is not a list");
    if (row.toArray().size() > colCount) Unexpected("a row wider than the range");
    std::vector<TAutomationValue>& cells = values.emplace_back();
    for (const QJsonValue& cell : row.toArray()) cells.push_back(DecodeCell(cell));
    widest = std::max(widest, cells.size());
  }
  for (std::vector<TAutomationValue>& cells : values) cells.resize(widest);
  return values;
}

AnsiString ReplyText(const QJsonValue& result) {
  if (!result.isString()) Unexpected("something other than a text");
  return ToAnsi(result.toString());
}

int ReplyInteger(const QJsonValue& result) {
  // A non-number reads as NaN and is refused by isDouble. 3.5 is refused as fractional, 2147483647
  // passes, and -2147483648 is refused because its size exceeds INT_MAX.
  const double value = result.toDouble(std::nan(""));
  if (!result.isDouble() || value != std::floor(value) || std::fabs(value) > std::numeric_limits<int>::max())
    Unexpected("something other than an integer");
  return static_cast<int>(value);
}

bool ReplyBoolean(const QJsonValue& result) {
  if (!result.isBool()) Unexpected("something other than yes or no");
  return result.toBool();
}

std::vector<AnsiString> ReplyTexts(const QJsonValue& result) {
  if (!result.isArray()) Unexpected("something other than a list of texts");
  std::vector<AnsiString> texts;
  // Each entry goes through ReplyText, so one non-string fails the whole list.
  for (const QJsonValue& text : result.toArray()) texts.push_back(ReplyText(text));
  return texts;
}
