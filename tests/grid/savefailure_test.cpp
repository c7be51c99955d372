// A save that the file system refuses halfway, in every format the grid
// writes: the old file stays byte for byte, no temporary file is left
// beside it, and the failure names the file and its cause.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grid/vazeri.h"
#include "tests/grid/textfiletesting.h"

namespace {

struct SaveFailure : ::testing::Test, textfiletesting::GridWithFolder {
  struct Format {
    const char* name;
    std::function<void(const std::string&)> save;
    // What the failure says besides the file's name.
    const char* cause = "File too large";
  };

  // 200 rows of 6 texts: every format writes more than the limit below.
  void SetUp() override {
    Size(6, 200);
    for (int c = 0; c < 6; ++c)
      for (int r = 0; r < 200; ++r) grid.SetGridCell(c, r, "text " + std::to_string(c) + "." + std::to_string(r));
  }

  std::vector<Format> Formats() {
    return {
        {"binary stream", [this](const std::string& f) { grid.SaveToBinFile(f); }},
        {"grid text file", [this](const std::string& f) { grid.SaveToFile(f); }},
        {"ASCII", [this](const std::string& f) { grid.SaveToASCII(f); }},
        {"ASCII appended", [this](const std::string& f) { grid.AppendToASCII(f); }},
        {"HTML", [this](const std::string& f) { grid.SaveToHTML(f); }},
        {"HTML appended", [this](const std::string& f) { grid.AppendToHTML(f); }},
        {"XML", [this](const std::string& f) { grid.SaveToXML(f, "list", "row", nullptr); }},
        {"CSV", [this](const std::string& f) { grid.SaveToCSV(f); }},
        {"CSV appended", [this](const std::string& f) { grid.AppendToCSV(f); }},
        {"fixed width",
         [this](const std::string& f) {
           TIntList widths(0, 0);
           grid.SaveToFixed(f, widths);
         }},
        {"visual properties", [this](const std::string& f) { grid.SaveVisualProps(f); }},
        {"print settings",
         [this](const std::string& f) {
           grid.PrintSettings()->TitleText = std::string(1500, 't');
           grid.SavePrintSettings(f, "Print");
         },
         ""},
        {"column widths", [this](const std::string& f) { WithColumnsIn(f, [this] { grid.SaveColSizes(); }); }, ""},
        {"column order", [this](const std::string& f) { WithColumnsIn(f, [this] { grid.SaveColPositions(); }); }, ""},
    };
  }

  // Runs a save of the columns' settings into the INI file with 200 columns,
  // so that it writes more than the limit below.
  void WithColumnsIn(const std::string& file, const std::function<void()>& save) {
    grid.ColumnSize()->Location = clIniFile;
    grid.ColumnSize()->Key = file;
    grid.ColumnSize()->Section = "Grid";
    grid.SetColCount(200);
    grid.SetColumnOrder();
    save();
    grid.SetColCount(6);
  }
};

// In a child process whose files may not grow past 1 KiB (SIGXFSZ
// ignored, so that a write past it fails with EFBIG), each save fails.
TEST_F(SaveFailure, AFullFileSystemLeavesTheOldFileAsItWas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string old = "the user's previous file\r\n";
  const std::vector<Format> formats = Formats();
  const auto saveAllUnderALimit = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(100);
    int failures = 0;
    for (const Format& format : formats) {
      const std::string file = Write((std::string(format.name) + ".out").c_str(), old);
      try {
        format.save(file);
        std::fprintf(stderr, "%s: saved\n", format.name);
        ++failures;
      } catch (const Exception& e) {
        const bool named = e.Message.find(file) != AnsiString::npos && e.Message.find(format.cause) != AnsiString::npos;
        if (!named) {
          std::fprintf(stderr, "%s: %s\n", format.name, e.Message.c_str());
          ++failures;
        }
      }
      if (Read(file) != old) {
        std::fprintf(stderr, "%s: the old file changed\n", format.name);
        ++failures;
      }
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
      (void)entry;
      ++files;
    }
    if (files != static_cast<int>(formats.size())) {
      std::fprintf(stderr, "%d files left in the folder\n", files);
      ++failures;
    }
    std::_Exit(failures);
  };
  EXPECT_EXIT(saveAllUnderALimit(), ::testing::ExitedWithCode(0), "");
}

// Without a limit the same saves replace the file.
TEST_F(SaveFailure, ASaveThatSucceedsReplacesTheFile) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.name);
    const std::string file = Write("whole.out", "old\r\n");
    format.save(file);
    const std::string saved = Read(file);
    EXPECT_GT(saved.size(), 1024u);
    EXPECT_NE(saved, "old\r\n");
  }
}

}  // namespace
