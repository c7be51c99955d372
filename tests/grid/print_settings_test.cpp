// The print settings in a section of an INI file or of the registry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "framework/forms.h"
#include "framework/settingsstores.h"
#include "grid/duruzav.h"
#include "grid/gridprintsettings.h"
#include "tests/support/scratch.h"

namespace {

// Each test gets its own scratch folder and a grid with no owner; PRINT.INI inside that folder is
// the file every test reads and writes.
class PrintSettingsFile : public ::testing::Test {
 protected:
  // An ASSERT in SetUp ends the test before its body runs when the folder could not be made.
  void SetUp() override { ASSERT_TRUE(dir.Created()); }
  std::string Ini() const { return dir.File("PRINT.INI"); }
  // Replaces the whole file with a Print section that holds exactly the given text, so each line
  // must bring its own line end.
  void Store(const std::string& lines) { std::ofstream(Ini()) << "[Print]\n" << lines; }
  std::string Saved() const {
    std::ifstream in(Ini());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  TPrintSettings& Settings() { return *grid.PrintSettings(); }

  benchtest::TempDir dir{"flashwright-printini"};
  TVudUvizidIzed grid{nullptr};
};

TEST_F(PrintSettingsFile, ANewGridWritesItsSettingsInOrder) {
  Settings().TitleLines()->Add("A");
  Settings().TitleLines()->Add("B");
  grid.SavePrintSettings(Ini(), "Print");
  const std::string text = Saved();
  // The two title lines are stored as one value, each followed by a backslash and n; each entry is
  // searched for together with its line end, so a longer value would not match.
  for (const char* line :
       {"ColumnSpacing=0", "RowSpacing=0", "TitleSpacing=0", "Centered=Y", "NoAutoSize=N", "UseDisplFont=Y",
        "Borders=1", "DateFormat=dd/mm/yyyy", "FontStyle=0", "PageNumSep=/", "Orientation=0", "TitleLines=A\\nB\\n"})
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
  // These comparisons fix the order of the keys in the section, not only whether they are there.
  EXPECT_LT(text.find("ColumnSpacing="), text.find("Centered="));
  EXPECT_LT(text.find("FooterFontColor="), text.find("PageNumSep="));
  EXPECT_LT(text.find("Orientation="), text.find("TitleLines="));
}

TEST_F(PrintSettingsFile, SavedSettingsComeBack) {
  TPrintSettings& s = Settings();
  s.ColumnSpacing = 33;
  s.Centered = false;
  s.RepeatFixedRows = true;
  s.Borders = pbAroundVertical;
  s.BorderStyle = psDot;
  s.Date = ppBottomRight;
  s.FitToPage = fpShrink;
  s.Orientation = poLandscape;
  s.TitleText = "Nodes";
  s.HeaderFont()->SetName("Courier");
  s.HeaderFont()->SetSize(14);
  s.HeaderFont()->SetStyle(fsBold | fsStrikeOut);
  s.HeaderFont()->SetColor(clRed);
  s.TitleLines()->Add("A");
  s.TitleLines()->Add("B");
  grid.SavePrintSettings(Ini(), "Print");

  // A separate grid loads the file, so every value checked has to come from the file and not from
  // the grid that saved it.
  TVudUvizidIzed other(nullptr);
  other.LoadPrintSettings(Ini(), "Print");
  const TPrintSettings& l = *other.PrintSettings();
  EXPECT_EQ(l.ColumnSpacing, 33);
  EXPECT_FALSE(l.Centered);
  EXPECT_TRUE(l.RepeatFixedRows);
  EXPECT_EQ(l.Borders, pbAroundVertical);
  EXPECT_EQ(l.BorderStyle, psDot);
  EXPECT_EQ(l.Date, ppBottomRight);
  EXPECT_EQ(l.FitToPage, fpShrink);
  EXPECT_EQ(l.Orientation, poLandscape);
  EXPECT_EQ(l.TitleText, "Nodes");
  TPrintSettings& loaded = *other.PrintSettings();
  EXPECT_EQ(loaded.HeaderFont()->Name(), "Courier");
  EXPECT_EQ(loaded.HeaderFont()->Size(), 14);
  EXPECT_EQ(loaded.HeaderFont()->Style(), fsBold | fsStrikeOut);
  EXPECT_EQ(loaded.HeaderFont()->Color(), clRed);
  ASSERT_EQ(loaded.TitleLines()->Count(), 2);
  EXPECT_EQ(loaded.TitleLines()->Strings(0), "A");
  EXPECT_EQ(loaded.TitleLines()->Strings(1), "B");
}

// Backslashes a title holds come back as typed, before an "n" and at a
// line's end too; a value written without them reads as ever.
TEST_F(PrintSettingsFile, TitleLinesWithBackslashesComeBackAsTyped) {
  // The C++ literals hold a backslash before n, a trailing backslash, two backslashes before n and
  // a backslash before t; each has to come back as the same line.
  const std::vector<std::string> lines = {"C:\\new\\nodes", "ends in \\", "\\\\n", "plain \\t"};
  for (const std::string& line : lines) Settings().TitleLines()->Add(line);
  grid.SavePrintSettings(Ini(), "Print");
  TVudUvizidIzed other(nullptr);
  other.LoadPrintSettings(Ini(), "Print");
  std::vector<std::string> loaded;
  for (int i = 0; i < other.PrintSettings()->TitleLines()->Count(); ++i)
    loaded.push_back(other.PrintSettings()->TitleLines()->Strings(i));
  EXPECT_EQ(loaded, lines);

  // Written by hand: each backslash-n pair ends a line, giving two lines, and a backslash before
  // any other letter stays as typed, so the second line keeps its backslash and x.
  Store("TitleLines=A\\nB\\x\\n\n");
  other.LoadPrintSettings(Ini(), "Print");
  ASSERT_EQ(other.PrintSettings()->TitleLines()->Count(), 2);
  EXPECT_EQ(other.PrintSettings()->TitleLines()->Strings(0), "A");
  EXPECT_EQ(other.PrintSettings()->TitleLines()->Strings(1), "B\\x");
}

TEST_F(PrintSettingsFile, AnEmptySectionLoadsTheReaderDefaults) {
  Store("");
  // These are set away from the reader defaults so that the checks show an empty section
  // overwriting them; UseDisplayFont reads false here, while a new grid writes UseDisplFont=Y.
  Settings().Borders = pbDouble;
  Settings().Orientation = poLandscape;
  Settings().UseDisplayFont = true;
  grid.LoadPrintSettings(Ini(), "Print");
  const TPrintSettings& s = Settings();
  EXPECT_EQ(s.ColumnSpacing, 20);
  EXPECT_EQ(s.RowSpacing, 20);
  EXPECT_EQ(s.TitleSpacing, 20);
  EXPECT_EQ(s.HeaderSize, 100);
  EXPECT_EQ(s.RightSize, 100);
  EXPECT_TRUE(s.Centered);
  EXPECT_FALSE(s.UseDisplayFont);
  EXPECT_EQ(s.PageNr, ppNone);
  EXPECT_EQ(s.Borders, pbNoborder);
  EXPECT_EQ(s.FitToPage, fpNever);
  EXPECT_EQ(s.Orientation, poPortrait);
  EXPECT_EQ(Settings().Font()->Name(), "Arial");
  EXPECT_EQ(Settings().Font()->Size(), 10);
}

TEST_F(PrintSettingsFile, ValuesOutsideTheirRangeAreNotTaken) {
  Settings().Borders = pbDouble;
  Settings().FitToPage = fpGrow;
  Settings().Font()->SetSize(12);
  // Centered=y in lower case reads as false; Date=9 falls to ppNone and ColumnSpacing=ten to 20,
  // Borders=9, FitToPage=-1 and FontSize=0 keep the values set above, and the huge header size
  // gives a new settings object's default.
  Store("Centered=y\nDate=9\nTime=3\nBorders=9\nFitToPage=-1\nBorderStyle=7\nColumnSpacing=ten\n"
        "HeaderSize=2000000000\nFontSize=0\n");
  grid.LoadPrintSettings(Ini(), "Print");
  const TPrintSettings& s = Settings();
  EXPECT_FALSE(s.Centered);
  EXPECT_EQ(s.Date, ppNone);
  EXPECT_EQ(s.Time, ppTopCenter);
  EXPECT_EQ(s.Borders, pbDouble);
  EXPECT_EQ(s.FitToPage, fpGrow);
  EXPECT_EQ(s.BorderStyle, psSolid);
  EXPECT_EQ(s.ColumnSpacing, 20);
  EXPECT_EQ(s.HeaderSize, TPrintSettings().HeaderSize);
  EXPECT_EQ(Settings().Font()->Size(), 12);
}

// The stored style bits are added to the font's current style: loading
// never takes a style away.
TEST_F(PrintSettingsFile, FontStyleAddsTheStoredStyle) {
  Settings().Font()->SetStyle(fsBold);
  Settings().FooterFont()->SetStyle(fsUnderline);
  // FontStyle=2 adds italic to the bold already set and HeaderFontStyle=15 gives all four styles;
  // no footer style is stored, so the footer keeps underline.
  Store("FontStyle=2\nHeaderFontStyle=15\n");
  grid.LoadPrintSettings(Ini(), "Print");
  EXPECT_EQ(Settings().Font()->Style(), fsBold | fsItalic);
  EXPECT_EQ(Settings().FooterFont()->Style(), fsUnderline) << "no bits stored, none taken away";
  EXPECT_EQ(Settings().HeaderFont()->Style(), fsBold | fsItalic | fsUnderline | fsStrikeOut);
}

// A value no INI line can hold is refused before anything is written: the
// file keeps every byte, not the keys written before the refused one.
TEST_F(PrintSettingsFile, ARefusedValueLeavesTheFileAsItWas) {
  // The stored file mixes CRLF and LF and holds a key the store does not write; the refused save
  // must keep both, and ColumnSpacing stays 5 although the settings hold 44.
  Store("ColumnSpacing=5\r\nOther=kept\n");
  const std::string before = Saved();
  Settings().ColumnSpacing = 44;
  Settings().TitleText = "two\nlines";
  EXPECT_THROW(grid.SavePrintSettings(Ini(), "Print"), EIniFileException);
  EXPECT_EQ(Saved(), before);
}

// A file that is there but cannot be read is no empty section: the
// settings keep their values rather than taking the defaults.
TEST_F(PrintSettingsFile, AFileThatCannotBeReadChangesNoSetting) {
  // These values differ from the reader defaults, so a failed load treated as an empty section
  // would show in the checks below.
  Settings().ColumnSpacing = 44;
  Settings().Centered = false;
  const std::string folder = dir.File("FOLDER.INI");
  // A folder with an INI name exists but cannot be read as a file; mkdir must return 0 or the test
  // stops.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_THROW(grid.LoadPrintSettings(folder, "Print"), EIniFileException);
  EXPECT_EQ(Settings().ColumnSpacing, 44);
  EXPECT_FALSE(Settings().Centered);
}

TEST(PrintSettingsRegistry, TheStoreWorksOverTheRegistryToo) {
  benchtest::RedirectedRegistry registry;
  TVudUvizidIzed saved(nullptr);
  saved.PrintSettings()->PagePrefix = "Page";
  saved.PrintSettings()->FixedWidth = 77;
  TRegistryIniFile store("Software\\Flashwright\\Grid");
  // The store is used directly, without the grid's Save and Load, with a registry key in place of
  // the INI file and the same section name.
  TPrintSettingsStore(*saved.PrintSettings()).Save(store, "Print");

  TVudUvizidIzed loaded(nullptr);
  TPrintSettingsStore(*loaded.PrintSettings()).Load(store, "Print");
  EXPECT_EQ(loaded.PrintSettings()->PagePrefix, "Page");
  EXPECT_EQ(loaded.PrintSettings()->FixedWidth, 77);
  // The saving grid's UseDisplayFont comes back true, unlike the false that an empty section
  // gives.
  EXPECT_TRUE(loaded.PrintSettings()->UseDisplayFont);
}

TEST(PrintSettingsRegistry, ARefusedValueLeavesTheRegistryAsItWas) {
  benchtest::RedirectedRegistry registry;
  TVudUvizidIzed grid(nullptr);
  TRegistryIniFile store("Software\\Flashwright\\Grid");
  TPrintSettingsStore(*grid.PrintSettings()).Save(store, "Print");
  // The registry's bytes are taken before the refused save, which must raise ERegistryException
  // and leave them unchanged.
  std::ifstream in(registry.File(), std::ios::binary);
  const std::string before{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  grid.PrintSettings()->ColumnSpacing = 44;
  grid.PrintSettings()->TitleText = "two\nlines";
  EXPECT_THROW(TPrintSettingsStore(*grid.PrintSettings()).Save(store, "Print"), ERegistryException);
  std::ifstream after(registry.File(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()), before);
}

}  // namespace
