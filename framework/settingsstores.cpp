/*
 * Implements the INI and registry settings stores over the platform's IniFile and Registry.
 * TIniFile passes each read to the platform file and turns a failed write into EIniFileException
 * through Check; its WriteValues hands every entry to the platform in one call. TIniFileContents
 * takes one snapshot through ReadContents at construction, answers reads from it and refuses
 * writes. TRegistry and TRegistryIniFile wrap the platform registry; TRegistryIniFile maps each
 * section to a subkey of the key given at construction and opens it before each single read or
 * write. Fill copies name lists into a TStrings.
 */
#include "framework/settingsstores.h"

#include <optional>
#include <utility>

#include "platform/lasterror.h"
#include "platform/textfile.h"

namespace {
// Replaces the list's contents with names, in order; a null list is ignored. BeginUpdate and
// EndUpdate bracket the clear and the adds as one update.
void Fill(TStrings* list, const std::vector<std::string>& names) {
  if (!list) return;
  list->BeginUpdate();
  list->Clear();
  for (const std::string& name : names) list->Add(name);
  list->EndUpdate();
}
}  // namespace

// Default for stores without a batched write: each value goes through the virtual WriteInteger or
// WriteString in order. A raise part way stops at that value, with those before it already handed
// to the store.
void TCustomIniFile::WriteValues(const std::vector<TIniValue>& values) {
  for (const TIniValue& value : values) {
    if (value.isInteger)
      WriteInteger(value.section, value.ident, value.integer);
    else
      WriteString(value.section, value.ident, value.text);
  }
}

// ---- TIniFile ----

void TIniFile::Check(bool ok) const {
  // Every TIniFile write reports failure through here, so each message names the file.
  if (!ok) throw EIniFileException("Unable to write to " + ini_.FileName());
}

// Integers become decimal text here, so the platform receives every value as a string, e.g.
// integer 42 goes as "42". The whole list goes in one platform call whose single result decides
// whether EIniFileException is raised.
void TIniFile::WriteValues(const std::vector<TIniValue>& values) {
  std::vector<platform::IniFile::Entry> entries;
  entries.reserve(values.size());
  for (const TIniValue& value : values)
    entries.push_back({value.section, value.ident, value.isInteger ? std::to_string(value.integer) : value.text});
  Check(ini_.WriteValues(entries));
}

namespace {

// Raised by every write to TIniFileContents, which holds only a snapshot.
[[noreturn]] void ReadForLoadingOnly(const AnsiString& fileName) {
  throw EIniFileException("Unable to write to " + fileName + " (read for loading only)");
}

// Appends the platform's reason for the last error, so it has to be called right after the failed
// read, before another call can change that error.
[[noreturn]] void CannotRead(const AnsiString& fileName) {
  throw EIniFileException("Unable to read " + fileName + " (" + platform::UnusableFileReason(platform::GetLastError()) +
                          ")");
}

}  // namespace

platform::IniDocument TIniFile::ReadContents() const {
  std::optional<platform::IniDocument> contents = ini_.Contents();
  if (!contents) CannotRead(ini_.FileName());
  return std::move(*contents);
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& defaultValue) const {
  return ini_.ReadString(section, ident, defaultValue);
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue) const {
  return ini_.ReadInteger(section, ident, defaultValue);
}

bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue) const {
  return ini_.ReadBool(section, ident, defaultValue);
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  Check(ini_.WriteString(section, ident, value));
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  Check(ini_.WriteInteger(section, ident, value));
}

void TIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  Check(ini_.WriteBool(section, ident, value));
}

void TIniFile::ReadSection(const AnsiString& section, TStrings* keys) const { Fill(keys, ini_.ReadSection(section)); }

void TIniFile::ReadSections(TStrings* sections) const { Fill(sections, ini_.ReadSections()); }

// Each value comes from a separate platform ReadString with an empty default, e.g. a key "a"
// holding "1" gives the line "a=1".
void TIniFile::ReadSectionValues(const AnsiString& section, TStrings* values) const {
  if (!values) return;
  values->BeginUpdate();
  values->Clear();
  for (const std::string& key : ini_.ReadSection(section)) values->Add(key + "=" + ini_.ReadString(section, key, ""));
  values->EndUpdate();
}

void TIniFile::EraseSection(const AnsiString& section) { Check(ini_.EraseSection(section)); }

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) { Check(ini_.DeleteKey(section, ident)); }

// ---- TIniFileContents ----

TIniFileContents::TIniFileContents(const TIniFile& file) : fileName_(file.FileName()), contents_(file.ReadContents()) {}

AnsiString TIniFileContents::ReadString(const AnsiString& section, const AnsiString& ident,
                                        const AnsiString& defaultValue) const {
  return platform::ReadIniString(contents_, section, ident, defaultValue);
}

int TIniFileContents::ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue) const {
  return platform::ReadIniInteger(contents_, section, ident, defaultValue);
}

void TIniFileContents::WriteString(const AnsiString&, const AnsiString&, const AnsiString&) { ReadForLoadingOnly(fileName_); }

void TIniFileContents::WriteInteger(const AnsiString&, const AnsiString&, int) { ReadForLoadingOnly(fileName_); }

// ---- TRegistry ----

void TRegistry::SetRootKey(HKEY root) {
  // Accepts HKEY_LOCAL_MACHINE without changing anything, since RootKey always answers it.
  if (root != HKEY_LOCAL_MACHINE) throw ERegistryException("Only HKEY_LOCAL_MACHINE is available");
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) { return registry_.OpenKey(key, canCreate); }

void TRegistry::GetKeyNames(TStrings* names) const { Fill(names, registry_.GetKeyNames()); }

void TRegistry::GetValueNames(TStrings* names) const { Fill(names, registry_.GetValueNames()); }

int TRegistry::ReadInteger(const AnsiString& name) const {
  const auto value = registry_.ReadInteger(name);
  // Any empty result raises; unlike ReadString, the last error is not consulted.
  if (!value) throw ERegistryException("Invalid data type for '" + name + "'");
  return *value;
}

AnsiString TRegistry::ReadString(const AnsiString& name) const {
  const auto value = registry_.ReadString(name);
  if (value) return *value;
  // A missing value reads as empty text; one of another type is an error.
  if (platform::GetLastError() == platform::kErrorFileNotFound) return "";
  throw ERegistryException("Invalid data type for '" + name + "'");
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
  if (!registry_.WriteInteger(name, value)) throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  if (!registry_.WriteString(name, value)) throw ERegistryException("Failed to set data for '" + name + "'");
}

// ---- TRegistryIniFile ----

TRegistryIniFile::TRegistryIniFile(const AnsiString& key) : key_(key) {}

bool TRegistryIniFile::OpenSection(const AnsiString& section, bool create) const {
  // Builds a path from the root, e.g. key "App" and section "Main" give "\App\Main". Each call
  // reopens the key, which stays current in registry_ for the value access that follows; registry_
  // is mutable so that const reads can do this.
  return registry_.OpenKey("\\" + key_ + "\\" + section, create);
}

void TRegistryIniFile::CheckWrite(bool ok, const AnsiString& ident) const {
  if (!ok) throw ERegistryException("Failed to set data for '" + ident + "'");
}

AnsiString TRegistryIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                        const AnsiString& defaultValue) const {
  // A section that cannot be opened reads as the default. The text form is tried first; a DWORD
  // becomes its decimal text, e.g. 5 gives "5".
  if (!OpenSection(section, false)) return defaultValue;
  if (const auto text = registry_.ReadString(ident)) return *text;
  if (const auto number = registry_.ReadInteger(ident)) return IntToStr(*number);
  return defaultValue;
}

int TRegistryIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue) const {
  if (!OpenSection(section, false)) return defaultValue;
  if (const auto number = registry_.ReadInteger(ident)) return *number;
  // Integer form first, then text through StrToIntDef, so text "12" gives 12 and text "x" gives
  // the default.
  if (const auto text = registry_.ReadString(ident)) return StrToIntDef(*text, defaultValue);
  return defaultValue;
}

void TRegistryIniFile::WriteValues(const std::vector<TIniValue>& values) {
  std::vector<platform::Registry::Write> writes;
  writes.reserve(values.size());
  for (const TIniValue& value : values) {
    // Each write carries its full section path, so no key is opened here. An integer goes as the
    // optional number; a string goes as an empty optional with its text.
    writes.push_back({"\\" + key_ + "\\" + value.section, value.ident,
                      value.isInteger ? std::optional<std::int32_t>(value.integer) : std::nullopt, value.text});
  }
  // One result covers the whole batch; the first value's section is what the message names.
  CheckWrite(registry_.WriteValues(writes), values.empty() ? AnsiString() : values.front().section);
}

void TRegistryIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  // The && skips the write when the section cannot be opened or created, and both failures raise
  // the same way.
  CheckWrite(OpenSection(section, true) && registry_.WriteString(ident, value), ident);
}

void TRegistryIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  CheckWrite(OpenSection(section, true) && registry_.WriteInteger(ident, value), ident);
}
