/*
 * Tests for the INI file and registry settings stores: section, key and value names are matched
 * without regard to case, missing entries give the caller's default, and bad names or unwritable
 * paths throw. A TIniFileContents is a snapshot of one reading of the file that later writes do
 * not change and that refuses writes itself. The registry keeps its keys in the file named by
 * FLASHWRIGHT_REGISTRY, so one TRegistry can read back what another wrote. Each test keeps its
 * files in a QTemporaryDir.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "framework/settingsstores.h"

namespace {

// Names are written in one case and read in others. ReadSection gives the keys in the order they
// were written, spelled as written. A key containing '=' is refused with EIniFileException.
TEST(SettingsStores, IniKeysAreFoundWithoutRegardToCase) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("FORM.INI").toStdString();
  TIniFile ini(path);
  ini.WriteInteger("Form1", "Left", 120);
  ini.WriteString("Form1", "Caption", "Flashwright");
  ini.WriteBool("Form1", "Max", true);
  EXPECT_EQ(ini.ReadInteger("FORM1", "left", 0), 120);
  EXPECT_EQ(ini.ReadString("form1", "CAPTION", ""), "Flashwright");
  EXPECT_TRUE(ini.ReadBool("Form1", "max", false));
  EXPECT_EQ(ini.ReadInteger("Form1", "Missing", -1), -1);
  EXPECT_EQ(ini.ReadInteger("Nowhere", "Left", 7), 7);
  TStringList keys;
  ini.ReadSection("form1", &keys);
  EXPECT_EQ(keys.CommaText(), "Left,Caption,Max");
  ini.DeleteKey("Form1", "LEFT");
  EXPECT_FALSE(ini.ValueExists("Form1", "Left"));
  EXPECT_THROW(ini.WriteString("Form1", "bad=key", "x"), EIniFileException);
  // A path under a directory that does not exist makes writes throw, while reads fall back to the
  // default (3) instead of throwing.
  TIniFile unwritable("/proc/no/such/FORM.INI");
  EXPECT_THROW(unwritable.WriteInteger("a", "b", 1), EIniFileException);
  EXPECT_EQ(unwritable.ReadInteger("a", "b", 3), 3);
}

// A load that takes many values takes them all from one reading of the
// file: a rewrite of the file in between changes none of them.
TEST(SettingsStores, IniContentsAnswerFromTheReadingTheyWereMadeOf) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("PRINT.INI").toStdString();
  TIniFile ini(path);
  ini.WriteInteger("Print", "ColumnSpacing", 30);
  ini.WriteString("Print", "Title", "12 pages");
  // The snapshot is taken here, so it still answers 30 for ColumnSpacing. It has no RowSpacing, so
  // that read falls back to 20, even though the file has since been given 40 and 50.
  const TIniFileContents contents(ini);
  ini.WriteInteger("Print", "ColumnSpacing", 40);
  ini.WriteInteger("Print", "RowSpacing", 50);
  EXPECT_EQ(contents.ReadInteger("print", "COLUMNSPACING", 0), 30);
  EXPECT_EQ(contents.ReadInteger("Print", "RowSpacing", 20), 20);
  // Reading the text value Title as an integer gives the same result from the snapshot as from the
  // live file, so both convert values the same way.
  EXPECT_EQ(contents.ReadInteger("Print", "Title", 0), ini.ReadInteger("Print", "Title", 0));
  EXPECT_EQ(contents.ReadString("Print", "Title", ""), ini.ReadString("Print", "Title", ""));
  TIniFileContents loading(ini);
  // A write through a snapshot throws, and the file keeps its RowSpacing of 50.
  EXPECT_THROW(loading.WriteInteger("Print", "RowSpacing", 1), EIniFileException);
  EXPECT_EQ(ini.ReadInteger("Print", "RowSpacing", 0), 50);
  // Building contents from a directory path throws, while a file that does not exist reads as
  // empty, so every lookup gives its default.
  EXPECT_THROW(TIniFileContents{TIniFile(dir.path().toStdString())}, EIniFileException);
  EXPECT_EQ(TIniFileContents(TIniFile(dir.filePath("MISSING.INI").toStdString())).ReadString("a", "b", "none"), "none");
}

// Points the registry at a file in the temporary folder; the variable is removed at the end of the
// test.
TEST(SettingsStores, RegistryReadsWritesAndRefusesMistypedValues) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("registry.reg").toStdString();
  setenv("FLASHWRIGHT_REGISTRY", file.c_str(), 1);
  {
    TRegistry reg;
    // OpenKey with false does not create a missing key, so it fails on the empty store; with true
    // it creates the key.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Vorkelt, LLC.\\Flashwright\\CAN", false));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Vorkelt, LLC.\\Flashwright\\CAN", true));
    reg.WriteInteger("Interface Type", 0x20);
    reg.WriteString("Access Point", "COM1");
    reg.CloseKey();
  }
  TRegistry reg;
  // The key path and the value names are both matched without regard to case.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\vorkelt, llc.\\flashwright\\can"));
  EXPECT_EQ(reg.ReadInteger("interface type"), 0x20);
  EXPECT_EQ(reg.ReadString("ACCESS POINT"), "COM1");
  // A missing value reads as an empty string but makes ReadInteger throw, as does reading a value
  // stored with the other type.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Access Point"), ERegistryException);
  EXPECT_THROW(reg.ReadString("Interface Type"), ERegistryException);
  TStringList names;
  reg.GetValueNames(&names);
  EXPECT_EQ(names.Count(), 2);
  // SetRootKey refuses this root value with ERegistryException.
  EXPECT_THROW(reg.SetRootKey(0x80000001), ERegistryException);
  unsetenv("FLASHWRIGHT_REGISTRY");
}

}  // namespace
