// The file-backed registry: its .reg text, names without regard to case,
// keys and values, damaged files, and two processes sharing one file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/textfile.h"
#include "tests/platform/unusablefiles.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using platform::Registry;

// Every file a save writes starts with this line, so each expected text is built on it.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n";

// Each test points the registry at its own file through FLASHWRIGHT_REGISTRY, inside a fresh
// temporary directory, so no test touches the user's real store or sees another test's keys.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, which is why the pattern is a writable array and not a
    // string literal.
    char pattern[] = "/tmp/flashwright-registry-XXXXXX";
    directory_ = ::mkdtemp(pattern);
    // The file sits in a "settings" directory that does not exist yet, so the first save must
    // create it.
    file_ = directory_ + "/settings/registry.reg";
    ::setenv("FLASHWRIGHT_REGISTRY", file_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("FLASHWRIGHT_REGISTRY");
    // This removes the file, its directory and any temporaries a save left beside it.
    fs::remove_all(directory_);
  }

  // The exact bytes on disk, for comparing what a save wrote.
  std::string FileText() const {
    std::string text;
    platform::ReadWholeFile(file_, &text);
    return text;
  }
  // Stands for another process or a person changing the file.
  void WriteFileByHand(const std::string& text) const {
    // No save may have made the directory yet, so it is created here before the text is written.
    fs::create_directories(fs::path(file_).parent_path());
    ASSERT_TRUE(platform::ReplaceFileAtomically(file_, text));
  }

  std::string directory_;
  std::string file_;
};

TEST_F(RegistryTest, SavesReadableRegText) {
  Registry registry;
  // The leading and trailing backslashes are not part of the key's path, as CurrentPath shows on
  // the next line.
  ASSERT_TRUE(registry.OpenKey("\\Software\\Vorkelt, LLC.\\Flashwright\\Interface Configuration\\", true));
  EXPECT_EQ(registry.CurrentPath(), "Software\\Vorkelt, LLC.\\Flashwright\\Interface Configuration");
  // Integers are saved as dword with exactly eight lowercase hexadecimal digits, so 0x280 becomes
  // 00000280.
  ASSERT_TRUE(registry.WriteInteger("Port", 0x280));
  // -1 is saved as its 32-bit pattern ffffffff and reads back as -1, so integers are signed 32-bit
  // values.
  ASSERT_TRUE(registry.WriteInteger("Reserved0", -1));
  // In the file, backslashes and double quotes inside a string are each preceded by a backslash.
  ASSERT_TRUE(registry.WriteString("Access Point", R"(C:\dir "quoted")"));
  // The value with the empty name is the key's default, written as @.
  ASSERT_TRUE(registry.WriteString("", "default"));
  ASSERT_TRUE(registry.OpenKey("\\Software\\Empty", true));

  // The key created last comes first in the file, so sections do not follow the order of creation;
  // each section is preceded by one blank line.
  EXPECT_EQ(FileText(), std::string(kHeader) +
                            "\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Empty]\n"
                            "\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Vorkelt, LLC.\\Flashwright\\Interface Configuration]\n"
                            "\"Port\"=dword:00000280\n"
                            "\"Reserved0\"=dword:ffffffff\n"
                            "\"Access Point\"=\"C:\\\\dir \\\"quoted\\\"\"\n"
                            "@=\"default\"\n");

  // A second Registry reads the saved file afresh, and key and value names match it whatever their
  // case.
  Registry reader;
  ASSERT_TRUE(reader.OpenKey("Software\\VORKELT, llc.\\Flashwright\\interface configuration", false));
  EXPECT_EQ(reader.ReadInteger("PORT"), 0x280);
  EXPECT_EQ(reader.ReadInteger("reserved0"), -1);
  EXPECT_EQ(reader.ReadString("access point"), R"(C:\dir "quoted")");
  EXPECT_EQ(reader.ReadString(""), "default");
}

TEST_F(RegistryTest, NamesKeepTheCaseTheyWereCreatedWith) {
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Flashwright", true));
  ASSERT_TRUE(registry.WriteInteger("IRQ", 5));
  ASSERT_TRUE(registry.WriteInteger("Irq", 7));  // the same value
  // Only Sub is new here; the differently cased parents resolve to the existing keys.
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\flashwright\\Sub", true));
  EXPECT_EQ(registry.ReadInteger("irq"), std::nullopt) << "values belong to their own key";

  ASSERT_TRUE(registry.OpenKey("\\software", false));
  EXPECT_EQ(registry.GetKeyNames(), std::vector<std::string>{"Flashwright"});
  ASSERT_TRUE(registry.OpenKey("Flashwright", false)) << "a path without a leading backslash is relative";
  EXPECT_EQ(registry.GetValueNames(), std::vector<std::string>{"IRQ"});
  EXPECT_EQ(registry.ReadInteger("Irq"), 7);
  EXPECT_EQ(registry.GetKeyNames(), std::vector<std::string>{"Sub"});
  EXPECT_NE(FileText().find("[HKEY_LOCAL_MACHINE\\Software\\Flashwright]\n\"IRQ\"=dword:00000007\n"),
            std::string::npos);
  // With no key open, the names listed are those of the top-level keys.
  registry.CloseKey();
  EXPECT_EQ(registry.GetKeyNames(), std::vector<std::string>{"Software"});
}

TEST_F(RegistryTest, KeysAndValuesCanBeTestedAndDeleted) {
  Registry registry;
  EXPECT_FALSE(registry.OpenKey("\\A", false));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  EXPECT_FALSE(fs::exists(file_)) << "failed reads create nothing";

  // All three missing levels are created by one call.
  ASSERT_TRUE(registry.OpenKey("\\A\\B\\C", true));
  ASSERT_TRUE(registry.WriteInteger("n", 1));
  ASSERT_TRUE(registry.WriteString("s", "text"));
  EXPECT_TRUE(registry.KeyExists("\\a\\b"));
  EXPECT_TRUE(registry.ValueExists("N"));

  // Values of the other kind do not read as this kind.
  EXPECT_EQ(registry.ReadString("n"), std::nullopt);
  // A value of the wrong kind gives kErrorInvalidData, while a missing one gives
  // kErrorFileNotFound, so callers can tell the two apart.
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidData);
  EXPECT_EQ(registry.ReadInteger("s"), std::nullopt);
  EXPECT_EQ(registry.ReadInteger("missing"), std::nullopt);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);

  // Writing the other kind replaces the value.
  ASSERT_TRUE(registry.WriteInteger("s", 2));
  EXPECT_EQ(registry.ReadInteger("s"), 2);

  EXPECT_TRUE(registry.DeleteValue("S"));
  EXPECT_FALSE(registry.ValueExists("s"));
  EXPECT_FALSE(registry.DeleteValue("s"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);

  // The root path can never be deleted; this is refused as a bad parameter.
  EXPECT_FALSE(registry.DeleteKey("\\"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  EXPECT_TRUE(registry.DeleteKey("\\A\\B"));
  EXPECT_FALSE(registry.KeyExists("\\A\\B\\C"));
  EXPECT_TRUE(registry.KeyExists("\\A"));
  EXPECT_FALSE(registry.WriteInteger("n", 3)) << "the open key was deleted";
  EXPECT_FALSE(registry.DeleteKey("\\A\\B"));
  // Only A is left, and it keeps a section of its own even though it holds no values.
  EXPECT_EQ(FileText(), std::string(kHeader) + "\n[HKEY_LOCAL_MACHINE\\A]\n");
}

TEST_F(RegistryTest, RejectsTextThatTheFileCannotHold) {
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\K", true));
  ASSERT_TRUE(registry.WriteString("v", "kept"));
  const std::string before = FileText();
  // A line break in a value, a value name or a key name is refused with kErrorInvalidParameter,
  // and the file is left byte for byte as before.
  EXPECT_FALSE(registry.WriteString("v", "two\nlines"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  EXPECT_FALSE(registry.WriteInteger("bad\rname", 1));
  EXPECT_FALSE(registry.OpenKey("\\K\\new\nline", true));
  EXPECT_EQ(FileText(), before);
}

// A key that only leads to others has no section of its own in the file; its
// subkeys' sections must still spell it as it was created.
TEST_F(RegistryTest, KeysKeepTheirSpellingThroughSaves) {
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Vorkelt, LLC.", true));
  // The first two levels already exist in another case, so only Flashwright is created here and
  // the earlier key keeps its first spelling.
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\VORKELT, llc.\\Flashwright", true));
  ASSERT_TRUE(registry.WriteInteger("Port", 1));
  ASSERT_TRUE(registry.OpenKey("\\software\\vorkelt, llc.\\Flashwright\\Interface Configuration", true));
  EXPECT_EQ(registry.CurrentPath(), "software\\vorkelt, llc.\\Flashwright\\Interface Configuration")
      << "the open key is the path as the caller gave it";
  // The intermediate key has no values, so it has no section of its own, yet its spelling survives
  // in its subkey's section line.
  EXPECT_NE(FileText().find("[HKEY_LOCAL_MACHINE\\Software\\Vorkelt, LLC.\\Flashwright\\Interface Configuration]"),
            std::string::npos);

  // A fresh reader rebuilds the intermediate key's spelling from that subkey line alone.
  Registry reader;
  EXPECT_EQ(reader.GetKeyNames(), std::vector<std::string>{"Software"});
  ASSERT_TRUE(reader.OpenKey("\\software", false));
  EXPECT_EQ(reader.GetKeyNames(), std::vector<std::string>{"Vorkelt, LLC."});
}

// The byte 0x01 separates the parts of a path inside the store: a name holding
// it would collide with the key of the same parts, and is refused.
TEST_F(RegistryTest, RefusesKeyNamesTheStoreCannotHold) {
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\A\\B", true));
  ASSERT_TRUE(registry.WriteInteger("kept", 1));
  const std::string before = FileText();
  // The string is split before "B" because "\x01B" would parse as the single hex escape 0x1B.
  const std::string collides = std::string("\\A\x01") + "B";
  // A path refused by OpenKey is also reported missing by KeyExists, and DeleteKey fails on it as
  // well.
  EXPECT_FALSE(registry.OpenKey(collides, true));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  EXPECT_FALSE(registry.KeyExists(collides));
  EXPECT_FALSE(registry.DeleteKey(collides));
  EXPECT_EQ(FileText(), before);
  EXPECT_TRUE(registry.KeyExists("\\A\\B"));

  // The bad key is on the file's fourth line: the header, the [A\B] section and its value come
  // first.
  WriteFileByHand(std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A\\B]\n\"x\"=dword:00000001\n[HKEY_LOCAL_MACHINE\\A\x01" +
                  "B]\n\"y\"=dword:00000002\n");
  EXPECT_NE(platform::RegistryFileError().find(":4: a key name may not hold"), std::string::npos)
      << platform::RegistryFileError();
}

TEST_F(RegistryTest, TheStoreIsMadeWithTheUsersUmask) {
  // Under umask 077, a read-write file comes out as 0600, readable and writable only by its owner.
  benchtest::ScopedUmask umask(077);
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Flashwright", true));
    ASSERT_TRUE(registry.WriteString("Password", "secret"));
  }
  struct stat status {};
  ASSERT_EQ(::stat(file_.c_str(), &status), 0);
  // The mask drops the file-type bits of st_mode and keeps only the permission bits.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(RegistryTest, ReadOnlyFileIsNotReplaced) {
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\K", true));
  ASSERT_TRUE(registry.WriteInteger("v", 1));
  const std::string before = FileText();
  // Only the file is made read-only; its directory stays writable.
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);

  // The refused save is expected to report on standard error, naming the file and saying it is
  // read-only.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(registry.WriteInteger("v", 2));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
  EXPECT_NE(said.find("read-only"), std::string::npos) << said;
  EXPECT_NE(said.find(file_), std::string::npos) << said;
  // Creating a key also needs a save, so it is refused as well.
  EXPECT_FALSE(registry.OpenKey("\\New", true));
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(registry.ReadInteger("v"), 1) << "reading goes on";
}

// A save that no read would take back is refused with the file kept; a
// temporary an ended save left beside the file goes with the next save.
TEST_F(RegistryTest, SavesStayWithinWhatAReadTakesAndClearStaleTemporaries) {
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\K", true));
  ASSERT_TRUE(registry.WriteInteger("v", 1));
  const std::string before = FileText();
  // A 5,000,000-byte string would make a file larger than a read accepts, so the save is refused
  // with kErrorFileTooLarge.
  EXPECT_FALSE(registry.WriteString("big", std::string(5'000'000, 'x')));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileTooLarge);
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(registry.ReadInteger("v"), 1);
  // The refused value is not kept in memory either.
  EXPECT_FALSE(registry.ValueExists("big"));

  // This name has the shape of a save's temporary: the file name, then a number, a dash, another
  // number, and .tmp.
  const std::string stale = file_ + ".4194303-0.tmp";
  // This name does not have that shape, so the next save must leave it alone.
  const std::string other = file_ + ".old.tmp";
  WriteFileByHand(before);
  ASSERT_TRUE(platform::ReplaceFileAtomically(stale, "half a save"));
  ASSERT_TRUE(platform::ReplaceFileAtomically(other, "kept"));
  // This successful save is the one expected to remove the stale temporary.
  ASSERT_TRUE(registry.WriteInteger("v", 2));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(other)) << "not a temporary of a save";
  EXPECT_EQ(registry.ReadInteger("v"), 2);
}

TEST_F(RegistryTest, WhatIsNoUsableRegistryFileIsRefusedAndKept) {
  fs::create_directories(fs::path(file_).parent_path());
  // Each entry turns the path into something no registry file may be: either a regular file that
  // is too large, or something that is not a regular file at all.
  for (const benchtest::UnusableFile& file : benchtest::kUnusableFiles) {
    SCOPED_TRACE(file.what);
    benchtest::MakeUnusableFile(file, file_);
    const std::string before = benchtest::Describe(file_);
    // Standard error is captured only to keep the report out of the test output.
    testing::internal::CaptureStderr();
    const std::string error = platform::RegistryFileError();
    testing::internal::GetCapturedStderr();
    const char* why = file.regular ? "larger than a settings file may be" : "not a regular file";
    EXPECT_NE(error.find(file_ + ": it is " + why), std::string::npos) << error;
    Registry registry;
    EXPECT_FALSE(registry.KeyExists("\\K"));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorRegistryCorrupt);
    EXPECT_FALSE(registry.OpenKey("\\K", true));
    // The refused operations must leave the path exactly as Describe first found it.
    EXPECT_EQ(benchtest::Describe(file_), before);
  }
}

TEST_F(RegistryTest, ReadsFilesWrittenByHand) {
  // This file has a UTF-8 byte order mark, CRLF line ends, a ; comment, spaces around '=',
  // uppercase DWORD and hexadecimal digits, a lowercase hive name, and the Card 1 section twice.
  WriteFileByHand(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "; comment\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\ssTech\\Cards\\Card 1]\r\n"
      "\"Port\" = DWORD:0000001F\r\n"
      "\r\n"
      "[hkey_local_machine\\Software\\ssTech\\Cards\\Card 2]\r\n"
      "@=\"x\"\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\ssTech\\Cards\\Card 1]\r\n"
      "\"Name\"=\"a]b\"\r\n");
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\ssTech\\Cards\\", false));
  EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"Card 1", "Card 2"}));
  ASSERT_TRUE(registry.OpenKey("Card 1", false));
  EXPECT_EQ(registry.ReadInteger("port"), 0x1F);
  // Inside a quoted string, ']' does not end anything.
  EXPECT_EQ(registry.ReadString("Name"), "a]b") << "a repeated key section adds to the key";

  // An empty file is accepted: the registry is empty and RegistryFileError reports nothing.
  WriteFileByHand("");
  EXPECT_FALSE(registry.KeyExists("\\Software")) << "an empty file is an empty registry";
  EXPECT_TRUE(platform::RegistryFileError().empty());
}

TEST_F(RegistryTest, AKeyLineWhoseParentsWouldTakeTooMuchIsRefused) {
  // 1.5 million single-letter levels in 3 MB: every level keeps its whole
  // path, so the parents alone would take terabytes.
  std::string text = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X";
  // Each "\a" adds a level and two bytes, so the line is about 3 MB; since level k's path is about
  // 2k bytes, the paths together would take about 1.5e6 squared, roughly 2.25e12 bytes.
  for (int level = 0; level < 1500000; ++level) text += "\\a";
  text += "]\n";
  WriteFileByHand(text);
  const std::string error = platform::RegistryFileError();
  EXPECT_NE(error.find(file_ + ":2: the keys' paths take more than 64 MiB with their parents' (keys nested too deep)"),
            std::string::npos)
      << error.substr(0, 200);
  Registry registry;
  EXPECT_FALSE(registry.KeyExists("\\X"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorRegistryCorrupt);
  // The file is left as it is.
  EXPECT_EQ(FileText(), text);
}

TEST_F(RegistryTest, AKeyOfAQuarterMillionValuesReadsAtOnce) {
  // Each value line used to look for an earlier one of its name through
  // every value read so far: this file took many minutes to read.
  std::string text = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n";
  constexpr int kValues = 250000;
  // This writes 250,000 distinct names, v0 to v249999, then repeats v7 in another case with a new
  // value.
  for (int i = 0; i < kValues; ++i) text += "\"v" + std::to_string(i) + "\"=\"\"\n";
  text += "\"V7\"=\"x\"\n";
  WriteFileByHand(text);
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\X", false));
  const std::vector<std::string> names = registry.GetValueNames();
  // The repeated name replaces a value instead of adding one, so the count stays 250,000.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kValues));
  // v0 to v6 come before it, so the value stays at index 7 but takes the later line's spelling.
  EXPECT_EQ(names[7], "V7") << "a later line of the name replaces the value in its place";
  EXPECT_EQ(registry.ReadString("v7"), "x");
  EXPECT_EQ(registry.ReadString("v249999"), "");
}

TEST_F(RegistryTest, DamagedFilesAreReportedAndNeverReplaced) {
  struct Case {
    const char* text;
    const char* where;
    const char* why;
  };
  // Each case gives a damaged file's text, the ":line:" where the error must point, and part of
  // the message expected there.
  const Case cases[] = {
      {"REGEDIT4\n", ":1:", "first line"},
      {"Windows Registry Editor Version 5.00\n\"a\"=dword:1\n", ":2:", "must follow a [key]"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n", ":2:", "HKEY_LOCAL_MACHINE"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X\n", ":2:", "end with ']'"},
      {"Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE\\X]\n", ":2:", "not supported"},
      {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:123456789\n", ":4:",
       "exactly 8 hexadecimal"},
      // Cut inside the digits (of 0001f400): not the smaller number 0x1f4.
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:0001f4\n", ":3:",
       "exactly 8 hexadecimal"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:1\n", ":3:",
       "exactly 8 hexadecimal"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=hex:01,02\n", ":3:", "only dword"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"c:\\dir\"\n", ":3:", "backslash"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a=\"b\"\n", ":3:", "expected '='"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"b\n", ":3:", "closing double quote"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"b\" c\n", ":3:", "after the closing"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\nstray\n", ":3:", "not a [key]"},
      {"\xFF\xFEW\0i\0", ":1:", "UTF-16"},
  };
  for (const Case& c : cases) {
    // The UTF-16 text contains NUL bytes, so std::string(c.text) would stop at the first one; the
    // six bytes FF FE W 0 i 0 are taken explicitly.
    const std::string text = c.text[0] == '\xFF' ? std::string(c.text, 6) : std::string(c.text);
    WriteFileByHand(text);
    const std::string error = platform::RegistryFileError();
    EXPECT_NE(error.find(file_ + c.where), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;

    Registry registry;
    EXPECT_FALSE(registry.KeyExists("\\X"));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorRegistryCorrupt);
    // Creating a key is refused as well, so nothing can overwrite the damaged file.
    EXPECT_FALSE(registry.OpenKey("\\Y", true));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorRegistryCorrupt);
    EXPECT_EQ(FileText(), text) << "a damaged file is left as it is";
  }

  // Once mended, the file is used again.
  WriteFileByHand("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:00000002\n");
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\X", false));
  EXPECT_EQ(registry.ReadInteger("a"), 2);
  // The error clears once the file parses again.
  EXPECT_TRUE(platform::RegistryFileError().empty());
}

TEST_F(RegistryTest, DefaultsToTheUsersConfigurationDirectory) {
  ::unsetenv("FLASHWRIGHT_REGISTRY");
  ::setenv("XDG_CONFIG_HOME", directory_.c_str(), 1);
  // With FLASHWRIGHT_REGISTRY unset, the path is XDG_CONFIG_HOME/flashwright/registry.reg.
  const std::string expected = directory_ + "/flashwright/registry.reg";
  EXPECT_EQ(platform::RegistryFilePath(), expected);
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software", true));
  // Opening with create performs a save, and that save makes the flashwright directory.
  EXPECT_TRUE(fs::exists(expected)) << "the directory is made on the first save";
  ::unsetenv("XDG_CONFIG_HOME");
}

// Another process's saves are seen, and saves from both interleave without
// losing any: each change re-reads the file under the directory lock.
TEST_F(RegistryTest, TwoProcessesShareTheFile) {
  constexpr int kWritesEach = 20;
  Registry registry;
  ASSERT_TRUE(registry.OpenKey("\\Shared", true));

  // The fork comes after the parent has created \Shared, so the child's OpenKey without create
  // finds it.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child uses its own Registry object and leaves through _exit, so it never returns into the
  // test framework.
  if (child == 0) {
    Registry own;
    bool ok = own.OpenKey("\\Shared", false);
    // The child stops at its first failed write and reports the failure in its exit status.
    for (int i = 0; i < kWritesEach && ok; ++i) ok = own.WriteInteger("child" + std::to_string(i), i);
    ::_exit(ok ? 0 : 1);
  }
  bool ok = true;
  // The write comes before "&& ok", so every write is still attempted after one has failed.
  for (int i = 0; i < kWritesEach; ++i) ok = registry.WriteInteger("parent" + std::to_string(i), i) && ok;
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(ok);

  // Both processes wrote 20 values each, and all 40 must be present, so neither process's saves
  // overwrote the other's.
  EXPECT_EQ(registry.GetValueNames().size(), 2u * kWritesEach);
  // This value was written by the child, yet the parent's registry reads it without being
  // reopened.
  EXPECT_EQ(registry.ReadInteger("child19"), 19);
  EXPECT_EQ(registry.ReadInteger("parent19"), 19);
}

}  // namespace
