// The grid's look written to and read from its key=value text file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <fstream>
#include <sstream>

#include "framework/colornames.h"
#include "framework/forms.h"
#include "grid/duruzav.h"
#include "grid/visualprops.h"
#include "tests/support/scratch.h"

namespace {

// Splits the file's bytes at CRLF pairs only: a lone LF stays inside a line, and any text after
// the last CRLF is dropped, so a file whose lines end in LF alone yields no lines.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::vector<std::string> lines;
  std::string text = s.str(), line;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Members are built in the order they are declared: dir before path, which asks it for a file
// name, and form before grid, which is given the form's address.
struct LookFile {
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  benchtest::TempDir dir;
  std::string path = dir.File("look.txt");
  TForm form{nullptr};
  TVudUvizidIzed grid{&form};
};

// Bold and italic are set so that the Font.Style line holds two names separated by a comma; the
// indexes checked fix the order of the lines, not only whether they are there.
TEST(VisualProps, FileHoldsTheSixtyFiveLinesInTheirOrder) {
  LookFile f;
  f.grid.Font()->SetStyle(fsBold | fsItalic);
  f.grid.SaveVisualProps(f.path);
  const auto lines = Lines(f.path);
  ASSERT_EQ(lines.size(), 65u);
  EXPECT_EQ(lines[0], "Color=" + ColorToString(f.grid.Color()));
  EXPECT_EQ(lines[2], "SelectionColor=$00EACAB6");
  EXPECT_EQ(lines[6], "URLShow=false");
  EXPECT_EQ(lines[12], "Font.Style=fsBold,fsItalic");
  EXPECT_EQ(lines[18], "ActiveCellFont.Style=fsBold");
  EXPECT_EQ(lines[25], "Balloon.BackgroundColor=clNone");
  EXPECT_EQ(lines[36], "ControlLook.ControlStyle=csWinXP");
  EXPECT_EQ(lines[43], "Look=glXP");
  EXPECT_EQ(lines[44], "SearchFooter.Color=clWhite");
  EXPECT_EQ(lines[58], "GridLineColor=" + ColorToString(f.grid.GridLineColor()));
  EXPECT_EQ(lines[64], "BackGround.ColorTo=clBtnFace");
}

TEST(VisualProps, WhatIsWrittenReadsBackIntoAnotherGrid) {
  LookFile f;
  f.grid.SetColor(0x123456);
  f.grid.SetSelectionColorTo(static_cast<TColor>(0x80000019));
  f.grid.Font()->SetName("DejaVu Sans");
  f.grid.Font()->SetSize(13);
  f.grid.FixedFont()->SetStyle(fsUnderline | fsStrikeOut);
  f.grid.Balloon()->Transparency = 200;
  f.grid.Bands()->SetActive(true);
  f.grid.ControlLook()->SetControlStyle(csGlyph);
  f.grid.ControlLook()->ProgressBorderColor = clLime;
  f.grid.SetLook(glListView);
  f.grid.SearchFooter()->SetColorTo(clNavy);
  f.grid.Grouping()->SummaryLineWidth = 7;
  f.grid.SetGridLineColor(clRed);
  f.grid.BackGround()->SetLeft(-20);
  f.grid.BackGround()->SetDisplay(bdGradientVert);
  f.grid.SaveVisualProps(f.path);

  // A second grid with a folder of its own loads the file and saves it again; equal lines cover
  // every entry, including those not asserted one by one below.
  LookFile other;
  other.grid.LoadVisualProps(f.path);
  other.grid.SaveVisualProps(other.path);
  EXPECT_EQ(Lines(other.path), Lines(f.path));
  EXPECT_EQ(other.grid.Color(), 0x123456);
  EXPECT_EQ(other.grid.Props().SelectionColorTo, static_cast<TColor>(0x80000019));
  EXPECT_EQ(other.grid.Font()->Name(), "DejaVu Sans");
  EXPECT_EQ(other.grid.FixedFont()->Style(), fsUnderline | fsStrikeOut);
  EXPECT_EQ(other.grid.Props().Look, glListView);
  EXPECT_EQ(other.grid.BackGround()->Left(), -20);
}

// A file of the grid's own with some lines changed as a person might.
TEST(VisualProps, ReaderTakesKeysAndNamesInAnyCaseAndTheFirstOfTwin) {
  LookFile f;
  f.grid.SaveVisualProps(f.path);
  std::ifstream in(f.path, std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  // The edited lines come first and end in LF, and the saved file follows with CRLF: where a key
  // appears twice the first one counts, so the edits win, and the blank and unknown lines raise no
  // error.
  f.Write("look=GLSOFT\nballoon.transparency=300\nnot a setting\n\nFont.Style=fsItalic fsBold\n"
          "Font.Style=fsUnderline\nBands.Active=TrUe\nBackGround.Cells=bcnone\n" +
          saved.str());
  f.grid.LoadVisualProps(f.path);
  EXPECT_EQ(f.grid.Props().Look, glSoft);
  // The test expects 300 to come back as 44, that is 300 less 256; Font.Style takes names
  // separated by a blank too, and TrUe reads as true.
  EXPECT_EQ(f.grid.Balloon()->Transparency, 44);
  EXPECT_EQ(f.grid.Font()->Style(), fsBold | fsItalic);
  EXPECT_TRUE(f.grid.Bands()->Active());
  EXPECT_EQ(f.grid.BackGround()->Cells(), bcNormal);
}

TEST(VisualProps, MissingSwitchesStylesAndNamesReadAsOffNoneAndEmpty) {
  LookFile f;
  f.grid.Font()->SetStyle(fsBold);
  f.grid.SetURLShow(true);
  f.grid.SetLook(glRUD);
  f.grid.SaveVisualProps(f.path);
  std::string text;
  // rfind(prefix, 0) is 0 only for a line that starts with the prefix, so those lines are dropped;
  // FixedFont.Style, ActiveCellFont.Style and ControlLook lines start differently and stay. An
  // absent Look leaves glRUD, while the missing switch, style and name are reset.
  for (const std::string& line : Lines(f.path))
    if (line.rfind("URLShow", 0) && line.rfind("Font.Style", 0) && line.rfind("Font.Name", 0) &&
        line.rfind("Look", 0))
      text += line + "\r\n";
  f.Write(text);
  f.grid.LoadVisualProps(f.path);
  EXPECT_FALSE(f.grid.Props().URLShow);
  EXPECT_EQ(f.grid.Font()->Style(), 0u);
  EXPECT_EQ(f.grid.Font()->Name(), "");
  EXPECT_EQ(f.grid.Props().Look, glRUD);
}

// A colour or number that does not convert fails the load, and the grid
// keeps its whole look: the entries before the bad one are not applied
// either.
TEST(VisualProps, ABadColourOrNumberFailsTheLoadAndChangesNothing) {
  LookFile f;
  f.grid.SaveVisualProps(f.path);
  const TColor color = f.grid.Color();
  // Only these two entries are in the file; the load must raise and leave both the grid's colour
  // and HintColor, which is read first, as they were.
  f.Write("HintColor=clRed\nSelectionColor=clRed\n");
  EXPECT_THROW(f.grid.LoadVisualProps(f.path), EConvertError);
  EXPECT_EQ(f.grid.Color(), color);
  EXPECT_NE(f.grid.Props().HintColor, clRed);

  for (const char* bad : {"Font.Size=0", "Font.Size=99999999", "ControlLook.CheckSize=100000",
                          "Grouping.SummaryLineWidth=-1", "BackGround.Top=1e3", "Bands.PrimaryColor=blue"}) {
    LookFile g;
    g.grid.SaveVisualProps(g.path);
    // The bad line sits between Color=clRed and the whole saved file: as the first of twin keys it
    // is the one read, and the colour before it shows that entries read earlier are not applied.
    std::string text = "Color=clRed\r\n" + std::string(bad) + "\r\n";
    for (const std::string& line : Lines(g.path)) text += line + "\r\n";
    g.Write(text);
    g.grid.SetColor(clBlue);
    g.grid.BackGround()->SetColorTo(clLime);
    EXPECT_THROW(g.grid.LoadVisualProps(g.path), EConvertError) << bad;
    EXPECT_EQ(g.grid.Color(), clBlue) << bad;
    EXPECT_EQ(g.grid.BackGround()->ColorTo(), clLime) << bad;
  }
}

TEST(VisualProps, FilesThatCannotBeOpenedOrCreatedRaiseAndChangeNothing) {
  LookFile f;
  const TColor color = f.grid.Color();
  try {
    f.grid.LoadVisualProps(f.dir.File("absent.txt"));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Cannot open file " + f.dir.File("absent.txt") + " (it does not exist)");
  }
  EXPECT_EQ(f.grid.Color(), color);
  const std::string folder = f.dir.Path().string();
  try {
    f.grid.LoadVisualProps(folder);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Cannot open file " + folder + " (it is not a regular file (a folder, pipe or device))");
  }
  try {
    f.grid.SaveVisualProps(folder);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Cannot Create " + folder + " (not a regular file but a folder, pipe or device)");
  }
}

// A save that cannot be written to its end (the disk full; here the
// process's file size limit) leaves the file it would have replaced.
TEST(VisualProps, ASaveThatFailsHalfwayLeavesTheOldFile) {
  LookFile f;
  f.Write("Color=clRed\r\n");
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
  // process, so the save can raise.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit drops, to 64 bytes, far below sixty-five lines; the hard limit stays so
  // that the old limit can be set again.
  const rlimit small{64, limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(f.grid.SaveVisualProps(f.path), Exception);
  // The limits are restored before the file is read, so neither the check nor later tests are
  // bound by 64 bytes.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler);
  // The single old line shows that the partly written output never took the file's place.
  EXPECT_EQ(Lines(f.path), std::vector<std::string>{"Color=clRed"});
}

TEST(ColorNames, ConstantsByNameOthersAsHexAndAllFormsReadBack) {
  EXPECT_EQ(ColorToString(clRed), "clRed");
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColorToString(0x00EACAB6), "$00EACAB6");
  EXPECT_EQ(StringToColor("CLRED"), clRed);
  EXPECT_EQ(StringToColor("$80000005"), clWindow);
  // Hex is read after $ or 0x, decimal as it stands, and cl names in any case; the failures below
  // are an empty string, a bare $, nine hex digits, an eleven-digit number and a unit suffix.
  EXPECT_EQ(StringToColor("0xff"), 0xFF);
  EXPECT_EQ(StringToColor("-1"), -1);
  EXPECT_EQ(StringToColor("255"), 0xFF);
  for (const char* bad : {"", "red", "$", "$123456789", "99999999999", "12px"})
    EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

}  // namespace
