/*
 * Implements IniFile on top of IniDocument, loading the whole file again for each call. Reads turn
 * any unreadable file into an empty document and so fall back to their defaults. Writes check
 * every entry first, then go through ChangeDocument, which holds a process-wide mutex and a lock
 * on the file's directory while it loads, edits and saves, so one change always starts from the
 * file as the previous one left it. Backslashes in the given name become slashes.
 */
#include "platform/inifile.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "platform/inidocument.h"
#include "platform/lasterror.h"
#include "platform/textfile.h"

namespace platform {

namespace {

// Parses the leading number as GetPrivateProfileInt does; wraps to 32 bits.
std::optional<std::int32_t> LeadingNumber(std::string_view text) {
  bool negative = false;
  // The sign is optional; "-5" gives 5 here and is negated below.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  // Hex needs "0x" followed by a hex digit; "0x" alone reads as base 10, giving 0 from its '0'
  // before 'x' stops the loop.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[2]))) {
    base = 16;
    text.remove_prefix(2);
  }
  // Unsigned arithmetic wraps modulo 2^32, so "4294967297" gives 1 and "0xFFFFFFFF" casts to -1.
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      // Decimal digits are taken by the branch above, so only letters reach here: 'F' lowers to
      // 'f' and gives 15.
      digit = static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    } else {
      break;
    }
    value = value * base + digit;
    ++digits;
  }
  // No digit at all, as in "" or "abc", leaves the caller to use its default.
  if (digits == 0) return std::nullopt;
  // Negation in unsigned form: 5 becomes 4294967291, which casts back to -5.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

std::mutex& WriteMutex() {
  static std::mutex mutex;
  return mutex;
}

// A missing file reads as an empty document; one that cannot be read gives
// nothing, so that a write never replaces content it could not see.
std::optional<IniDocument> LoadDocument(const std::string& path) {
  std::string text;
  if (ReadWholeFile(path, &text)) return IniDocument::FromText(text);
  if (GetLastError() == kErrorFileNotFound) return IniDocument{};
  return std::nullopt;
}

// A file that exists but cannot be read also yields an empty document here, so reads give
// defaults.
IniDocument LoadForReading(const std::string& path) { return LoadDocument(path).value_or(IniDocument{}); }

// Runs one change under the process's and the directory's write lock and
// saves the file when the change says it changed something.
template <typename Change>
bool ChangeDocument(const std::string& path, Change change) {
  std::lock_guard<std::mutex> hold(WriteMutex());
  // Loading happens inside both locks, so the change sees what any earlier writer saved.
  DirectoryLock turn(DirectoryOf(path));
  std::optional<IniDocument> doc = LoadDocument(path);
  if (!doc) return false;
  // Nothing is saved when the change reports no change, and the call still returns true, so
  // erasing a missing section or key reports success.
  if (!change(*doc)) return true;
  return SaveSettingsFile(path, doc->ToText());
}

std::string WindowsNameToPath(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

IniFile::IniFile(std::string_view fileName) : path_(WindowsNameToPath(fileName)) {}

std::string ReadIniString(const IniDocument& doc, std::string_view section, std::string_view ident,
                          std::string_view defaultValue) {
  std::optional<std::string> value = doc.Value(section, ident);
  if (!value) return std::string(defaultValue);
  // A value reads as a C string does: a NUL in the file ends it, so what is
  // read can always be written back.
  value->resize(std::min(value->size(), value->find('\0')));
  return *value;
}

std::int32_t ReadIniInteger(const IniDocument& doc, std::string_view section, std::string_view ident,
                            std::int32_t defaultValue) {
  std::optional<std::string> value = doc.Value(section, ident);
  if (!value) return defaultValue;
  // A value with no leading number, such as "yes", gives the default.
  return LeadingNumber(*value).value_or(defaultValue);
}

std::string IniFile::ReadString(std::string_view section, std::string_view ident,
                                std::string_view defaultValue) const {
  return ReadIniString(LoadForReading(path_), section, ident, defaultValue);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view ident,
                                  std::int32_t defaultValue) const {
  return ReadIniInteger(LoadForReading(path_), section, ident, defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const {
  // Any nonzero number reads as true; "yes" with a default of true reads back true through the
  // default 1.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  return WriteValues({{std::string(section), std::string(ident), std::string(value)}});
}

bool IniFile::WriteValues(const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    // One invalid entry rejects the whole batch before any lock is taken, so nothing is written;
    // names are trimmed as they will be stored.
    if (!IniDocument::ValidSectionName(TrimSpaces(entry.section)) ||
        !IniDocument::ValidKeyName(TrimSpaces(entry.ident)) || !IniDocument::ValidValue(entry.value)) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
  }
  return ChangeDocument(path_, [&](IniDocument& doc) {
    for (const Entry& entry : entries) doc.SetValue(TrimSpaces(entry.section), TrimSpaces(entry.ident), entry.value);
    // An empty list saves nothing and returns true when the file could be loaded.
    return !entries.empty();
  });
}

std::optional<IniDocument> IniFile::Contents() const { return LoadDocument(path_); }

bool IniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
  return WriteString(section, ident, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  return WriteString(section, ident, value ? "1" : "0");
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  return LoadForReading(path_).KeyNames(section);
}

std::vector<std::string> IniFile::ReadSections() const { return LoadForReading(path_).SectionNames(); }

bool IniFile::SectionExists(std::string_view section) const { return LoadForReading(path_).HasSection(section); }

bool IniFile::ValueExists(std::string_view section, std::string_view ident) const {
  return LoadForReading(path_).Value(section, ident).has_value();
}

bool IniFile::EraseSection(std::string_view section) {
  return ChangeDocument(path_, [&](IniDocument& doc) { return doc.RemoveSections(section); });
}

bool IniFile::DeleteKey(std::string_view section, std::string_view ident) {
  return ChangeDocument(path_, [&](IniDocument& doc) { return doc.RemoveKey(section, ident); });
}

}  // namespace platform
