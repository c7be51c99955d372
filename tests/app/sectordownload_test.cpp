// The sector download steps: the sector tables against a scripted node, and
// the whole standard update through the DeviceNet downloader on the bench.
#include "app/sectordownload.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

#include "app/Class_fw_dnld_copn.h"
#include "app/Class_fw_dnld_dnet.h"
#include "app/Class_intelhexfile.h"
#include "platform/lasterror.h"
#include "sim/canopen/canopenslave.h"
#include "tests/app/apptestsupport.h"
#include "tests/devicenet/dnetbench.h"
#include "tests/support/qx240bench.h"

namespace {

using apptest::ScriptedPrompt;
using Table = TSectorDownload::Table;

// Runs the passes on the calling thread and can stand in for the open dialog.
class SynchronousView : public TSectorDownloadView, private TDownloadObserver {
 public:
  bool ChooseHexFile(std::string& path) override {
    ++dialogs;
    if (file.empty()) return false;
    path = file;
    return true;
  }
  TDownloadVerdict RunDownload(const TDownloadJob& job) override {
    ++runs;
    if (afterChoice) std::exchange(afterChoice, nullptr)();
    TDownloadPasses passes(job, this);
    running_ = &passes;
    passes.Execute();
    running_ = nullptr;
    shown_ = nullptr;
    return passes.Verdict();
  }
  // A window runs these off its thread.
  int RunLong(const std::function<int()>& call) override {
    offWindowThread_ = true;
    const int result = call();
    offWindowThread_ = false;
    return result;
  }
  // The step the progress window names now; empty when none is shown.
  std::string Shown() const { return shown_ != nullptr ? shown_ : ""; }
  bool OffWindowThread() const { return offWindowThread_; }

  std::string file;
  int dialogs = 0;
  // Runs at the download's progress reports (the user's Cancel, a power cut).
  std::function<void(TDownloadPasses&)> onProgress;
  // Runs once, as the progress window opens after the file was chosen.
  std::function<void()> afterChoice;
  // The progress windows shown, and the steps they named.
  int runs = 0;
  std::vector<std::string> steps;

 private:
  void Progress(std::uint8_t) override {
    if (onProgress) onProgress(*running_);
  }
  void StepStarted(TDownloadStep step) override {
    static const char* const kNames[] = {"Erasing", "Writing", "Verifying", "Checksum"};
    shown_ = kNames[static_cast<int>(step)];
    steps.push_back(shown_);
  }
  void Finished() override {}

  TDownloadPasses* running_ = nullptr;
  const char* shown_ = nullptr;
  bool offWindowThread_ = false;
};

// A node whose sectors the test describes.
class ScriptedNode : public TFlashwright {
 public:
  struct Sector {
    std::uint32_t revision = 0x00010002;
    bool readable = true;
    bool checksumGood = true;
    bool checksumAnswered = true;  // false: the query fails with a code
    const char* name = "App";
  };

  int GetSectorCount(std::uint8_t* count) override {
    if (!countReadable) return 0;
    *count = static_cast<std::uint8_t>(sectors.size());
    return 1;
  }
  int GetSectorDescription(std::uint8_t sector, SectorDescription* description) override {
    if (sector >= sectors.size() || !sectors[sector].readable) return 0;
    *description = {};
    std::strcpy(description->Name, sectors[sector].name);
    description->Revision = sectors[sector].revision;
    return 1;
  }
  int GetSectorSize(std::uint8_t, std::uint32_t* size) override {
    *size = sectorSize;
    return 1;
  }
  std::uint64_t AddressableBytes() const override { return addressable; }
  int ChecksumOk(std::uint8_t sector, std::uint32_t* ok) override {
    if (!sectors.at(sector).checksumAnswered) {
      platform::SetLastError(platform::kErrorTimeout);
      return 0;
    }
    *ok = sectors.at(sector).checksumGood ? 1 : 0;
    return 1;
  }
  int GetBootSector(std::uint8_t* sector) override {
    if (onBootSector) onBootSector();
    *sector = boot;
    return 1;
  }

  std::vector<Sector> sectors = std::vector<Sector>(4);
  bool countReadable = true;
  // Runs as the boot sector is asked for, the last read of a refresh.
  std::function<void()> onBootSector;
  std::uint8_t boot = 2;
  std::uint32_t sectorSize = 0x2FFFF;
  // As far as the network nodes' 24-bit write address reaches.
  std::uint64_t addressable = 0x1000000;
};

class SectorTableTest : public ::testing::Test {
 protected:
  SectorTableTest() { sequence.SetDownloader(&node); }

  ScriptedPrompt prompts;
  SynchronousView view;
  ScriptedNode node;
  TSectorDownload sequence{view};
};

TEST_F(SectorTableTest, ShowsEachSectorWithItsStateAndColours) {
  node.sectors[1].revision = kSectorEmpty;
  node.sectors[3].checksumGood = false;
  node.sectors.push_back({});
  node.sectors[4].checksumAnswered = false;
  sequence.RefreshSectorGrid();
  EXPECT_EQ(sequence.Rows(Table::Advanced)[5][2], "<unknown>") << "an unanswered checksum query says nothing good";
  node.sectors.pop_back();
  sequence.RefreshSectorGrid();

  const auto& advanced = sequence.Rows(Table::Advanced);
  const auto& standard = sequence.Rows(Table::Standard);
  ASSERT_EQ(advanced.size(), 5u);
  ASSERT_EQ(standard.size(), 4u);
  EXPECT_EQ(advanced[0][7], "Revision");
  EXPECT_EQ(advanced[1], (TSectorDownload::Row{"0", "030000", "<ok>", "App", "", "", "", "1.2"}));
  EXPECT_EQ(advanced[2], (TSectorDownload::Row{"1", "030000", "<empty>", "", "", "", "", ""}));
  EXPECT_EQ(advanced[4][2], "<checksum error>");
  EXPECT_EQ(standard[1], advanced[2]) << "the standard table starts at sector 1";

  // Boot sector 2: row 3 of the advanced table, row 2 of the standard one.
  EXPECT_EQ(sequence.RowColours(Table::Advanced, 3)->brush, TSectorDownload::kLime);
  EXPECT_EQ(sequence.RowColours(Table::Standard, 2)->brush, TSectorDownload::kLime);
  EXPECT_EQ(sequence.RowColours(Table::Advanced, 4)->brush, TSectorDownload::kRed);
  EXPECT_FALSE(sequence.RowColours(Table::Advanced, 1).has_value());
  EXPECT_FALSE(sequence.RowColours(Table::Advanced, 0).has_value());
}

TEST_F(SectorTableTest, OddSectorCountsAndUnreadableSectorsStayInsideTheTables) {
  node.sectors.assign(12, {});
  sequence.RefreshSectorGrid();
  EXPECT_EQ(sequence.Rows(Table::Advanced).size(), 9u) << "room for 8 sectors";

  node.sectors.clear();
  sequence.RefreshSectorGrid();
  EXPECT_EQ(sequence.Rows(Table::Advanced).size(), 1u);
  EXPECT_EQ(sequence.Rows(Table::Standard).size(), 1u) << "the header row stays";
  EXPECT_EQ(sequence.Rows(Table::Standard)[0][0], "#");

  // A sector read before and unreadable now shows no stale data anywhere.
  node.sectors.assign(3, {});
  sequence.RefreshSectorGrid();
  node.sectors[1].readable = false;
  sequence.RefreshSectorGrid();
  EXPECT_EQ(sequence.Rows(Table::Advanced)[2][3], "Error");
  EXPECT_EQ(sequence.Rows(Table::Standard)[1][3], "Error");
  EXPECT_EQ(sequence.Status(1), TSectorDownload::kUnknown);
}

// The node is read off the window thread; the window paints meanwhile the
// colours it showed before, not a half-read table's.
TEST_F(SectorTableTest, TheSectorsAreReadOffTheWindowThreadUnderTheColoursShownBefore) {
  sequence.RefreshSectorGrid();
  node.boot = 1;
  node.sectors[2].checksumGood = false;
  bool offWindowThread = false;
  std::optional<TSectorDownload::CellColours> whileRead;
  node.onBootSector = [&] {
    offWindowThread = view.OffWindowThread();
    whileRead = sequence.RowColours(Table::Advanced, 3);
  };
  sequence.RefreshSectorGrid();
  EXPECT_TRUE(offWindowThread);
  ASSERT_TRUE(whileRead.has_value());
  EXPECT_EQ(whileRead->brush, TSectorDownload::kLime) << "sector 2, the boot sector shown before";
  ASSERT_TRUE(sequence.RowColours(Table::Advanced, 3).has_value());
  EXPECT_EQ(sequence.RowColours(Table::Advanced, 3)->brush, TSectorDownload::kRed) << "read: a checksum error";
}

TEST_F(SectorTableTest, AdvancedOperationsRefuseWhatTheSectorCannotTake) {
  node.sectors[1].revision = kSectorEmpty;
  node.sectors[3].checksumGood = false;
  node.sectors.push_back({});  // sector 4: good, but the node refuses every boot sector
  node.sectors.push_back({.checksumAnswered = false});  // sector 5: its checksum query goes unanswered
  node.sectors.push_back({.readable = false});          // sector 6: its description cannot be read
  sequence.RefreshSectorGrid();
  struct Case {
    std::function<void()> operation;
    std::string message;
  };
  const Case cases[] = {
      {[&] { sequence.ExecuteSector(0); }, "Active Sector already running.\r\n"},
      {[&] { sequence.ExecuteSector(3); }, "Cannot Execute Sector!\r\nChecksum Error!"},
      {[&] { sequence.ExecuteSector(1); }, "Sector Empty!\r\n Cannot make execute an empty sector!"},
      {[&] { sequence.MakeBootSector(1); }, "Sector Empty.\r\n Cannot make current sector the Boot Sector!"},
      {[&] { sequence.DownloadSector(2); }, "Sector Not Empty...\r\n\r\nErase Sector First!"},
      {[&] { EXPECT_FALSE(sequence.ExecuteSector(4)) << "not started when it could not be made boot"; },
       "Cannot Make Sector Active!"},
      // Firmware nobody confirmed sound is not started.
      {[&] { EXPECT_FALSE(sequence.ExecuteSector(5)); },
       "Cannot Execute Sector!\r\nThe node did not confirm the checksum of sector 5: retrieve the configuration "
       "again."},
      {[&] { EXPECT_FALSE(sequence.ExecuteSector(6)); },
       "Cannot Execute Sector!\r\nThe node did not confirm the checksum of sector 6: retrieve the configuration "
       "again."},
  };
  for (const Case& c : cases) {
    const std::size_t before = prompts.Messages().size();
    c.operation();
    ASSERT_EQ(prompts.Messages().size(), before + 1);
    EXPECT_EQ(prompts.Messages().back(), c.message);
  }
  EXPECT_EQ(view.dialogs, 0);
}

// A file is bounded by what can fill the target sector: the largest sector
// a node names (six hex digits) takes files far beyond the bound for an
// unknown target, and a file past its own bound is refused unread. Sparse
// files keep this cheap; their content is no record.
TEST_F(SectorTableTest, AFileIsBoundedByWhatCanFillTheSector) {
  apptest::TempDir dir;
  const std::string path = dir.File("big.hex");
  const auto tryFile = [&](std::uint64_t size) {
    { std::ofstream(path) << ':'; }
    std::filesystem::resize_file(path, size);
    const std::size_t before = prompts.Messages().size();
    sequence.DownloadFile(1, path);
    return prompts.Messages().size() > before ? prompts.Messages().back() : std::string();
  };
  node.sectorSize = 0xFFFFFF;
  const std::uint64_t bound = TIntelHexFile::MaxFileBytesFor(0x1000000);
  EXPECT_GE(bound, std::uint64_t{0x1000000} * 15) << "a byte per record, CR LF";
  EXPECT_EQ(tryFile(TIntelHexFile::kMaxFileBytes + (1 << 20)),
            "Download Error\r\nLine 1 of " + path + ": the line is not an Intel HEX record.");
  EXPECT_EQ(tryFile(bound + 1), "Download Error\r\n" + path + ": the file is too large for a firmware file (more than " +
                                    std::to_string(bound >> 20) + " MiB).");
  // A node that claims more than a write can address bounds the file by what can be addressed.
  node.sectorSize = 0xFFFFFFFF;
  EXPECT_EQ(tryFile(bound + 1), "Download Error\r\n" + path + ": the file is too large for a firmware file (more than " +
                                    std::to_string(bound >> 20) + " MiB).");
  { std::ofstream(path, std::ios::trunc) << ":02000004FFFFFC\n:01000000FF00\n:00000001FF\n"; }
  sequence.DownloadFile(1, path);
  EXPECT_EQ(prompts.Messages().back(), "Download Error\r\nLine 2 of " + path +
                                           ": the data at 0xFFFF0000 lie outside sector 1 (0x1000000 bytes).");
  // A node that gives no size still cannot take them.
  node.sectorSize = 0;
  sequence.DownloadFile(1, path);
  EXPECT_EQ(prompts.Messages().back(), "Download Error\r\nLine 2 of " + path +
                                           ": the data at 0xFFFF0000 lie past the last address a write can reach "
                                           "(0xFFFFFF).");
  node.sectorSize = 0x2FFFF;
  EXPECT_EQ(tryFile(TIntelHexFile::kMaxFileBytes + 1),
            "Download Error\r\n" + path + ": the file is too large for a firmware file (more than 32 MiB).");
  // A faulty node that reports a 4 GiB sector a 32-bit write could fill
  // bounds the file by what the process may use, not by 64 GiB of text.
  node.addressable = std::uint64_t{1} << 32;
  node.sectorSize = 0xFFFFFFFF;
  const std::uint64_t budget = TIntelHexFile::MaxFileBytesFor(node.addressable);
  EXPECT_LE(budget, std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE)) / 4);
  EXPECT_EQ(tryFile(budget + 1), "Download Error\r\n" + path + ": the file is too large for a firmware file (more than " +
                                     std::to_string(budget >> 20) + " MiB).");
}

// A sector with a checksum error may still be made the boot sector: the
// question says that it failed its checksum.
TEST_F(SectorTableTest, MakeBootSectorOnADamagedSectorAsksSayingSo) {
  node.sectors[3].checksumGood = false;
  sequence.RefreshSectorGrid();
  prompts.Answer(prompt::kAnswerYes);
  sequence.MakeBootSector(3);
  const auto boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "Sector 3 failed its checksum: the node may not start from it.\r\nMake current sector the Boot Sector?");
  EXPECT_EQ(boxes[0].caption, "Caution");
  EXPECT_EQ(boxes[1].text, "Cannot Make Sector Active!") << "the scripted node refuses it";
}

TEST_F(SectorTableTest, ShowingTheWindowForAnotherNodeKeepsNothingOfThePrevious) {
  sequence.RefreshSectorGrid();
  ASSERT_TRUE(sequence.Valid());
  sequence.Reset();
  EXPECT_FALSE(sequence.Valid());
  EXPECT_EQ(sequence.Rows(Table::Advanced).size(), 2u);
  EXPECT_EQ(sequence.Rows(Table::Advanced)[0][0], "#");
  EXPECT_EQ(sequence.Rows(Table::Advanced)[1], TSectorDownload::Row{}) << "not even a sector number";
  EXPECT_EQ(sequence.Rows(Table::Standard).size(), 1u);
  EXPECT_EQ(sequence.Description(0).Name[0], '\0');
}

// The password field holds a 32-bit number: a longer one is no password,
// and never matches by its last eight digits.
TEST(Password, IsReadAsA32BitHexadecimalNumber) {
  using P = std::optional<std::uint32_t>;
  const std::pair<const char*, P> cases[] = {
      {"", 0u},           {"zz", 0u},          {"1234abcd", 0x1234ABCDu}, {"0024F0C0DE", 0x24F0C0DEu},
      {"FFFFFFFF", 0xFFFFFFFFu}, {"aa24F0C0DE", std::nullopt}, {"100000000", std::nullopt},
      {"-1", std::nullopt}, {"FFFFFFFFFFFFFFFFFFFFFFFF", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(TSectorDownload::ParsePassword(text), expected) << text;
}

// A module whose link goes at a chosen write (its cable pulled): the
// messages say what is known of the sector and name the port to check.
class ModuleLostAtAWrite : public ScriptedNode {
 public:
  int GetDownloadMode(int* on) override {
    *on = 1;
    return 1;
  }
  int EraseSector(std::uint8_t) override { return gone ? 0 : 1; }
  int WriteMemory(std::uint8_t, std::uint32_t, std::uint16_t, const std::uint8_t*) override {
    if (writes++ < lostAtWrite && !gone) return 1;
    Lose();
    return 0;
  }
  void Lose() {
    gone = true;
    NoteInterfaceLost();
  }
  int SetBootSector(std::uint8_t) override { return gone ? 0 : 1; }
  std::string InterfaceCheck() override { return "VRK QX24X on COM2: check that it is connected to COM2."; }

  int writes = 0;
  int lostAtWrite = 0;
  bool gone = false;
};

TEST(LostInterfaceMessages, SayWhatIsKnownOfTheSectorAndNameThePort) {
  ScriptedPrompt prompts;
  SynchronousView view;
  apptest::TempDir dir;
  view.file = dir.File("image.hex");
  apptest::WriteHexFile(view.file, apptest::Image(256), 32);
  const std::string check = "\r\nVRK QX24X on COM2: check that it is connected to COM2.";
  for (const int lostAt : {0, 4}) {
    ModuleLostAtAWrite module;
    module.SetMode(kModeQx24x);
    module.boot = 1;
    module.lostAtWrite = lostAt;
    TSectorDownload sequence(view);
    sequence.SetDownloader(&module);
    prompts.Clear();
    EXPECT_FALSE(sequence.StandardUpdate("24F0C0DE"));
    const char* sector = lostAt == 0 ? "\r\nSector 2 was erased before the download; no write of the file was "
                                       "confirmed, but it may hold part of the first."
                                     : "\r\nSector 2 was erased before the download; it holds part of the file.";
    EXPECT_EQ(prompts.Messages(),
              std::vector<std::string>{"Download Error\r\nThe interface was lost at address 0x" +
                                       std::string(lostAt == 0 ? "000000" : "000040") + "." + check + sector});
  }
  // The boot sector cannot be switched through a link already lost, nor a
  // sector started whose checksum could not be asked through it.
  ModuleLostAtAWrite module;
  module.sectors[1].checksumAnswered = false;
  module.Lose();
  module.SetMode(kModeQx24x);
  TSectorDownload sequence(view);
  sequence.SetDownloader(&module);
  sequence.RefreshSectorGrid();
  prompts.Clear();
  sequence.MakeBootSector(1);
  EXPECT_FALSE(sequence.ExecuteSector(1));
  EXPECT_EQ(prompts.Messages(),
            (std::vector<std::string>{"Cannot Make Sector Active!\r\nThe interface was lost." + check,
                                      "Cannot Execute Sector!\r\nThe interface was lost." + check}));
}

// The link goes at a step on the node other than a write: the step's failure
// is laid to the loss, told first, and a loss found as the sectors are read
// ends the update before the user is asked to go on.
class ModuleLostAtAStep : public ModuleLostAtAWrite {
 public:
  enum Step { kSectorRead, kErase, kChecksumWrite, kChecksumQuery, kExecute };

  explicit ModuleLostAtAStep(Step step) : step_(step) {
    lostAtWrite = 1000;
    boot = 1;
    SetMode(kModeQx24x);
  }
  int GetSectorCount(std::uint8_t* count) override {
    if (step_ == kSectorRead) Lose();
    return gone ? 0 : ScriptedNode::GetSectorCount(count);
  }
  int EraseSector(std::uint8_t sector) override {
    ++erases;
    if (step_ == kErase) Lose();
    return ModuleLostAtAWrite::EraseSector(sector);
  }
  int WriteSectorChecksum(std::uint8_t) override {
    checksumWritten = true;
    if (step_ == kChecksumWrite) Lose();
    return gone ? 0 : 1;
  }
  int ChecksumOk(std::uint8_t sector, std::uint32_t* ok) override {
    if (step_ == kChecksumQuery && checksumWritten) Lose();
    if (!gone) return ScriptedNode::ChecksumOk(sector, ok);
    platform::SetLastError(platform::kErrorTimeout);
    return 0;
  }
  int ExecuteSector(std::uint8_t) override {
    if (step_ == kExecute) Lose();
    return gone ? 0 : 1;
  }
  void ReportInterfaceLost() override { ++lossReports; }

  bool checksumWritten = false;
  int erases = 0;
  int lossReports = 0;

 private:
  Step step_;
};

TEST(LostInterfaceMessages, ALossAtAStepOnTheNodeIsThatStepsCause) {
  using Step = ModuleLostAtAStep::Step;
  const std::string check = "\r\nVRK QX24X on COM2: check that it is connected to COM2.";
  // Every write passed before the checksum step.
  const std::string leftInSector =
      "\r\nSector 2 was erased before the download; it holds the file, but its checksum was not confirmed.";
  struct Case {
    Step step;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {Step::kSectorRead, {}},
      {Step::kErase, {"Could Not Erase Sector!\r\nThe interface was lost." + check}},
      {Step::kChecksumWrite, {"Could Not Write Checksum\r\nThe interface was lost." + check + leftInSector}},
      {Step::kChecksumQuery, {"Download Error\r\nThe interface was lost." + check + leftInSector}},
      {Step::kExecute, {"Could Not Execute Sector!\r\nThe interface was lost." + check}},
  };
  apptest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lost at step " << c.step);
    ScriptedPrompt prompts;
    SynchronousView view;
    view.file = dir.File("image.hex");
    apptest::WriteHexFile(view.file, apptest::Image(256), 32);
    ModuleLostAtAStep module(c.step);
    TSectorDownload sequence(view);
    sequence.SetDownloader(&module);
    if (c.step == Step::kExecute) {
      sequence.RefreshSectorGrid();
      EXPECT_FALSE(sequence.ExecuteSector(3));
    } else {
      EXPECT_FALSE(sequence.StandardUpdate("24F0C0DE"));
    }
    EXPECT_EQ(prompts.Messages(), c.messages);
    EXPECT_EQ(module.lossReports, 1);
    if (c.step == Step::kErase) {
      EXPECT_EQ(module.erases, 1) << "no second erase through a lost interface";
    }
    if (c.step == Step::kSectorRead) {
      EXPECT_TRUE(prompts.Boxes().empty()) << "nothing more is asked through a lost interface";
      EXPECT_EQ(view.dialogs, 0);
    }
  }
}

// A node that does not answer the download-mode query at first, as one just
// restarted: it is asked again for a while, and only a node that never
// answers ends the step, with its message.
TEST_F(SectorTableTest, ANodeThatDoesNotAnswerAtOnceIsAskedAgainThenReported) {
  struct LateNode : ScriptedNode {
    int GetDownloadMode(int* on) override {
      *on = 1;
      return ++queries > silentQueries ? 1 : 0;
    }
    int silentQueries = 0;
    int queries = 0;
  };
  ScopedTimeScale fast{50};
  LateNode late;
  late.SetNodeNumber(5);
  sequence.SetDownloader(&late);
  late.silentQueries = 3;
  EXPECT_TRUE(sequence.Retrieve("1234ABCD"));
  EXPECT_TRUE(prompts.Messages().empty());

  late.queries = 0;
  late.silentQueries = 1000;
  EXPECT_FALSE(sequence.Retrieve("1234ABCD"));
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Could Not Read Download Mode!\r\nNode 5 does not answer."});
  EXPECT_LT(late.queries, 1000) << "asked for a while, not for ever";
  EXPECT_EQ(prompts.BusyDepth(), 0);
}

// A node in its download mode whose sectors cannot be read: the table the
// user asked for is not there, and the user is told so.
TEST_F(SectorTableTest, ARetrieveThatCannotReadTheSectorsSaysSo) {
  struct InDownloadMode : ScriptedNode {
    int GetDownloadMode(int* on) override {
      *on = 1;
      return 1;
    }
  };
  InDownloadMode silent;
  silent.countReadable = false;
  sequence.SetDownloader(&silent);
  EXPECT_TRUE(sequence.Retrieve("")) << "the node is in its download mode";
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Could Not Read Sector Configuration!"});
  EXPECT_FALSE(sequence.Valid());
}

// A node whose long steps (entering the download mode, erasing) tell where
// they ran: under the busy cursor, or under the progress window that names
// the step.
class SlowNode : public ScriptedNode {
 public:
  SlowNode(const ScriptedPrompt& prompts, const SynchronousView& view) : prompts_(prompts), view_(view) {}
  int GetDownloadMode(int* on) override {
    *on = 0;
    return Record("read download mode");
  }
  int GetSectorSize(std::uint8_t sector, std::uint32_t* size) override {
    sizeAskedUnder.insert(Where());
    return ScriptedNode::GetSectorSize(sector, size);
  }
  int SetDownloadMode(int, std::uint32_t) override { return Record("enter download mode"); }
  int EraseSector(std::uint8_t) override { return Record("erase"); }
  int SetBootSector(std::uint8_t) override { return Record("set boot sector"); }
  int ExecuteSector(std::uint8_t) override { return Record("execute"); }
  int ResetNode() override { return Record("reset"); }

  std::vector<std::pair<std::string, std::string>> ranUnder;
  std::set<std::string> sizeAskedUnder;

 private:
  std::string Where() const {
    const bool busy = prompts_.BusyDepth() == 1;
    return busy && view_.OffWindowThread() ? "busy cursor, off the window thread"
           : busy                           ? "busy cursor"
                                            : view_.Shown();
  }
  int Record(const char* step) {
    ranUnder.emplace_back(step, Where());
    return 1;
  }
  const ScriptedPrompt& prompts_;
  const SynchronousView& view_;
};

TEST_F(SectorTableTest, EveryLongStepRunsUnderTheBusyCursorOrTheProgressWindow) {
  SlowNode slow(prompts, view);
  slow.sectors[3].revision = kSectorEmpty;
  sequence.SetDownloader(&slow);
  apptest::TempDir dir;
  view.file = dir.File("image.hex");
  apptest::WriteHexFile(view.file, apptest::Image(64), 16);
  EXPECT_NE(sequence.EnterDownloadMode("1234"), 0);
  sequence.RefreshSectorGrid();
  sequence.EraseSector(1);     // asked and erased
  // The file chosen and the sector erased; the node takes no data, and the
  // sector is erased again. Every erase names itself in the progress window.
  sequence.DownloadSector(3);
  // The restarts of the node and the switch of its boot sector.
  sequence.MakeBootSector(2);
  sequence.ExecuteSector(1);  // made the boot sector, then started
  sequence.RebootNode();
  const std::string offThread = "busy cursor, off the window thread";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"read download mode", offThread}, {"enter download mode", offThread}, {"erase", "Erasing"},
      {"erase", "Erasing"},              {"erase", "Erasing"},            {"set boot sector", offThread},
      {"set boot sector", offThread},    {"execute", offThread},          {"reset", offThread}};
  EXPECT_EQ(slow.ranUnder, expected);
  EXPECT_EQ(slow.sizeAskedUnder, std::set<std::string>{offThread});
  EXPECT_EQ(prompts.BusyDepth(), 0);
}

// The standard update of a DeviceNet node through the real libraries.
class StandardUpdateTest : public dnettest::DnetBench {
 protected:
  void SetUp() override {
    DnetBench::SetUp();
    node = &AddSlave(Slave(5));
    downloader.Binding().Interface() = Interface();
    downloader.Binding().Network().BaudRate = 125000;
    ASSERT_EQ(downloader.GoOnline(), 1);
    poller = std::make_unique<apptest::NodePoller>(downloader);
    ASSERT_TRUE(apptest::Eventually([&] { return downloader.PresentWord(5) != 0; }));
    downloader.SetNodeNumber(5);
    sequence.SetDownloader(&downloader);
    sequence.Reset();
  }
  void TearDown() override {
    poller.reset();
    downloader.GoOffline();
    DnetBench::TearDown();
  }

  ScriptedPrompt prompts;
  apptest::TempDir dir;
  SynchronousView view;
  TDNet_Downloader downloader;
  std::unique_ptr<apptest::NodePoller> poller;
  TSectorDownload sequence{view};
  sim::DeviceNetSlave* node = nullptr;
};

TEST_F(StandardUpdateTest, FlashesSectorTwoAndRestartsTheNode) {
  const std::vector<std::uint8_t> image = apptest::Image(2048, 5);
  view.file = dir.File("new.hex");
  apptest::WriteHexFile(view.file, image, 16);
  const std::size_t restarts = node->Restarts();

  EXPECT_TRUE(sequence.StandardUpdate("1234ABCD"));
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Download Successful"});
  // One progress window from the first erase to the checksum.
  EXPECT_EQ(view.runs, 1);
  EXPECT_EQ(view.steps, (std::vector<std::string>{"Erasing", "Writing", "Verifying", "Checksum"}));
  const std::vector<std::string> questions = [&] {
    std::vector<std::string> captions;
    for (const auto& box : prompts.Boxes()) captions.push_back(box.caption);
    return captions;
  }();
  EXPECT_EQ(questions, (std::vector<std::string>{"Warning", "Warning", "Warning", "Success", "Caution"}));
  const auto advanced = sequence.Rows(Table::Advanced);
  ASSERT_GT(advanced.size(), 3u);
  ASSERT_GT(advanced[3].size(), 2u);
  EXPECT_EQ(advanced[3][2], "<ok>");

  const sim::FirmwareFlash flash = node->Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.Image(2).begin()));
  EXPECT_TRUE(flash.ChecksumValid(2));
  EXPECT_EQ(flash.BootSector(), 2);
  EXPECT_TRUE(apptest::Eventually([&] { return node->Restarts() > restarts; }));
}

TEST_F(StandardUpdateTest, FailuresEndInTheirMessageNeverInSuccess) {
  // A wrong password: no erase. The message names the password asked for.
  EXPECT_FALSE(sequence.StandardUpdate("1"));
  EXPECT_EQ(prompts.Messages(),
            std::vector<std::string>{"Password Not Accepted\r\nNode 5 refused the download-mode password: "
                                     "check it and type it again."});
  EXPECT_EQ(view.dialogs, 0);
  // The right password behind two more digits is none: nothing is sent.
  prompts.Clear();
  const std::size_t restarts = node->Restarts();
  EXPECT_FALSE(sequence.StandardUpdate("aa1234ABCD"));
  EXPECT_EQ(prompts.Messages(),
            std::vector<std::string>{"Password Not Accepted\r\nThe password typed is longer than the "
                                     "download-mode password, which has at most 8 hexadecimal digits."});
  EXPECT_EQ(node->Restarts(), restarts);
  EXPECT_EQ(node->Mode(), sim::FlashMode::Application);

  // The node takes the password but is not back from its restart: it did
  // not refuse the password.
  prompts.Clear();
  {
    apptest::PowerCutOnRestart cut(*node);
    EXPECT_FALSE(sequence.StandardUpdate("1234ABCD"));
  }
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Password Not Accepted\r\nNode 5 does not answer."});
  EXPECT_EQ(view.dialogs, 0);
  node->PowerOn();
  ASSERT_TRUE(node->WaitForState(sim::DeviceNetSlave::State::Online, std::chrono::seconds(10)));
  ASSERT_TRUE(apptest::Eventually([&] { return downloader.PresentWord(5) != 0; }));

  // Cancelling the open dialog: no message at all.
  EXPECT_FALSE(sequence.StandardUpdate("1234ABCD"));
  EXPECT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(view.dialogs, 1);

  // A malformed HEX file.
  view.file = dir.File("broken.hex");
  apptest::WriteHexFile(view.file, apptest::Image(64), 16);
  {
    std::FILE* file = std::fopen(view.file.c_str(), "r+");
    std::fputs("x", file);
    std::fclose(file);
  }
  EXPECT_FALSE(sequence.StandardUpdate("1234ABCD"));
  EXPECT_EQ(prompts.Messages().back(),
            "Download Error\r\nLine 1 of " + view.file + ": the line does not start with \":\".");
  for (const std::string& message : prompts.Messages()) EXPECT_NE(message, "Download Successful");
}

// The node takes the password but its reset is lost on the bus: it comes
// back still in its application, which is said as such, and nothing is erased.
TEST_F(StandardUpdateTest, ANodeThatTookThePasswordButNeverRestartedIsSaidSo) {
  const std::uint32_t request = 0x404u + 5u * 8u;
  bus.AddFault(sim::Fault::Drop(
      [request](const sim::CanFrame& frame, sim::PeerId) {
        return frame.id == request && frame.dlc == 4 && frame.data[1] == 0x05 && frame.data[2] == 1;
      },
      1));
  EXPECT_FALSE(sequence.StandardUpdate("1234ABCD"));
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Could Not Enter Download Mode!\r\nNode 5 took the "
                                                         "download-mode password but came back still running its "
                                                         "application."});
  EXPECT_EQ(view.dialogs, 0);
  EXPECT_EQ(node->Mode(), sim::FlashMode::Application);
}

// "Reboot Node" on a node that does not take the reset says so and keeps the
// window open; a node that takes it restarts and the window closes.
TEST_F(StandardUpdateTest, ARebootTheNodeDoesNotTakeIsSaid) {
  node->PowerOff();
  EXPECT_FALSE(sequence.RebootNode());
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Could Not Reboot Node!\r\nNode 5 does not answer."});

  prompts.Clear();
  node->PowerOn();
  ASSERT_TRUE(node->WaitForState(sim::DeviceNetSlave::State::Online, std::chrono::seconds(10)));
  ASSERT_TRUE(apptest::Eventually([&] { return downloader.PresentWord(5) != 0; }));
  const std::size_t restarts = node->Restarts();
  EXPECT_TRUE(sequence.RebootNode());
  EXPECT_TRUE(prompts.Messages().empty());
  EXPECT_TRUE(apptest::Eventually([&] { return node->Restarts() > restarts; }));
}

// What the sector download needs of each network on the bench: its node,
// its downloader set up for the bench's adapter, and how the firmware
// command channel's frames to the node look.
constexpr std::uint32_t kNodePassword = 0x1234ABCD;
constexpr std::uint8_t kNodeAddress = 5;

struct DeviceNetNetwork {
  using Downloader = TDNet_Downloader;
  using Node = sim::DeviceNetSlave;
  static constexpr double kTimeScale = dnettest::kTimeScale;

  static std::unique_ptr<Node> AddNode(sim::CanBus& bus) {
    sim::DeviceNetSlaveConfig config;
    config.mac = kNodeAddress;
    config.password = kNodePassword;
    return std::make_unique<Node>(bus, config);
  }
  static void Configure(Downloader& downloader, const InterfaceConfiguration& record) {
    downloader.Binding().Interface() = record;
    downloader.Binding().Network().BaudRate = 125000;
  }
  // A middle fragment of an explicit request to the node: all data bytes.
  static bool CarriesWriteData(const sim::CanFrame& frame) {
    return frame.id == kRequestId && frame.dlc == 8 && (frame.data[0] & 0x80) != 0 && (frame.data[1] & 0xC0) == 0x40;
  }
  // The first fragment of Set_Attribute_Single to the firmware object's
  // attribute: the memory writes (3) and the sector checksum (13).
  static bool StartsFirmwareWrite(const sim::CanFrame& frame, std::uint8_t attribute) {
    return frame.id == kRequestId && frame.dlc == 8 && (frame.data[0] & 0x80) != 0 && frame.data[1] == 0x00 &&
           frame.data[2] == 0x10 && frame.data[3] == 0xC7 && frame.data[4] == 0x01 && frame.data[5] == attribute;
  }
  static bool StartsMemoryWrite(const sim::CanFrame& frame) { return StartsFirmwareWrite(frame, 3); }
  // Set_Attribute_Single of the boot sector (attribute 14), unfragmented;
  // its value is data byte 5.
  static bool SetsBootSector(const sim::CanFrame& frame) {
    return frame.id == kRequestId && (frame.data[0] & 0x80) == 0 && frame.data[1] == 0x10 && frame.data[2] == 0xC7 &&
           frame.data[3] == 0x01 && frame.data[4] == 14;
  }
  static constexpr unsigned kBootSectorValueBit = 8 * 5;
  static bool StartsChecksumWrite(const sim::CanFrame& frame) { return StartsFirmwareWrite(frame, 13); }
  // Acknowledgements and responses of the node's explicit connection.
  static bool FromNode(const sim::CanFrame& frame) { return frame.id == 0x400u + kNodeAddress * 8u + 3u; }
  // The bit that holds the fragment count of an acknowledgement.
  static constexpr unsigned kCountBit = 8;

 private:
  static constexpr std::uint32_t kRequestId = 0x400u + kNodeAddress * 8u + 4u;
};

struct CanopenNetwork {
  using Downloader = TCOPN_Downloader;
  using Node = sim::CanopenSlave;
  static constexpr double kTimeScale = 4;

  static std::unique_ptr<Node> AddNode(sim::CanBus& bus) {
    sim::CanopenSlaveConfig config;
    config.node = kNodeAddress;
    config.password = kNodePassword;
    return std::make_unique<Node>(bus, config);
  }
  static void Configure(Downloader& downloader, const InterfaceConfiguration& record) {
    downloader.Binding().Interface() = record;
    downloader.Binding().Network().NodeID = 1;
    downloader.Binding().Network().BaudRate = 500000;
  }
  // A full download segment of an SDO transfer to the node that is not its last.
  static bool CarriesWriteData(const sim::CanFrame& frame) {
    return frame.id == kRequestId && frame.dlc == 8 && (frame.data[0] & 0xE1) == 0x00;
  }
  // The initiate request of an SDO download to a firmware object.
  static bool StartsDownloadTo(const sim::CanFrame& frame, std::uint16_t index) {
    return frame.id == kRequestId && (frame.data[0] & 0xE0) == 0x20 && frame.data[1] == (index & 0xFF) &&
           frame.data[2] == (index >> 8);
  }
  static bool StartsMemoryWrite(const sim::CanFrame& frame) { return StartsDownloadTo(frame, 0x3600); }
  // The expedited download of the boot sector; its value is data byte 4.
  static bool SetsBootSector(const sim::CanFrame& frame) { return StartsDownloadTo(frame, 0x360B); }
  static constexpr unsigned kBootSectorValueBit = 8 * 4;
  static bool StartsChecksumWrite(const sim::CanFrame& frame) { return StartsDownloadTo(frame, 0x360A); }
  // The node's SDO responses.
  static bool FromNode(const sim::CanFrame& frame) { return frame.id == 0x580u + kNodeAddress; }
  // The low bit of the index a response echoes.
  static constexpr unsigned kCountBit = 8;

 private:
  static constexpr std::uint32_t kRequestId = 0x600u + kNodeAddress;
};

// The sector download on a node of the network, online and picked.
template <typename Network>
class NetworkSectorDownloadTest : public benchtest::Qx240Bench {
 protected:
  void SetUp() override {
    Qx240Bench::SetUp();
    node = Network::AddNode(bus);
    Network::Configure(downloader, Interface());
    poller = apptest::OnlineWithNode(downloader, kNodeAddress);
    // The main window ends the browse period before it opens the download
    // window: absent MACs leave the scanlist, and the master's scan no
    // longer spends its rounds on them while it brings the node back.
    downloader.StopBrowse();
    sequence.SetDownloader(&downloader);
    sequence.Reset();
  }
  void TearDown() override {
    poller.reset();
    downloader.GoOffline();
  }

  // Flips one data bit in the nth frame that carries firmware data to the
  // node; nothing on the bus notices.
  void CorruptWriteData(int nth) {
    auto seen = std::make_shared<int>(0);
    bus.AddFault(sim::Fault::Corrupt(
        [seen, nth](const sim::CanFrame& frame, sim::PeerId) {
          return Network::CarriesWriteData(frame) && ++*seen == nth;
        },
        8 * 7 + 2, 1));
  }

  // Drops, or damages at its count bit, the node's first answer to the
  // sector checksum write: on DeviceNet the acknowledgement of its first
  // fragment, on CANopen the response to the SDO download.
  void HitFirstChecksumAnswer(bool drop) {
    auto started = std::make_shared<bool>(false);
    const sim::FramePredicate first = [started](const sim::CanFrame& frame, sim::PeerId) {
      if (Network::StartsChecksumWrite(frame)) *started = true;
      return *started && Network::FromNode(frame);
    };
    bus.AddFault(drop ? sim::Fault::Drop(first, 1) : sim::Fault::Corrupt(first, Network::kCountBit, 1));
  }

  // Damages every 50th answer of the node from the first memory write on.
  void HitEveryFiftiethAnswer() {
    struct Count {
      bool started = false;
      int answers = 0;
    };
    auto count = std::make_shared<Count>();
    bus.AddFault(sim::Fault::Corrupt(
        [count](const sim::CanFrame& frame, sim::PeerId) {
          if (Network::StartsMemoryWrite(frame)) count->started = true;
          return count->started && Network::FromNode(frame) && ++count->answers % 50 == 0;
        },
        Network::kCountBit));
  }

  // Runs the standard update with the bus faults that addFaults sets up.
  // Success is reported exactly when the node holds the image under a valid
  // checksum; mustSucceed: the update has to get through as well.
  void UpdateWithFault(const std::function<void()>& addFaults, bool mustSucceed) {
    const std::vector<std::uint8_t> image = apptest::Image(1024, 7);
    view.file = HexFile(image);
    addFaults();
    const bool updated = sequence.StandardUpdate("1234ABCD");
    bus.ClearFaults();
    const std::vector<std::string> messages = prompts.Messages();
    const std::string last = messages.empty() ? "" : messages.back();
    const bool reportedSuccess = std::ranges::find(messages, "Download Successful") != messages.end();
    const sim::FirmwareFlash flash = node->Flash();
    const bool stored = std::equal(image.begin(), image.end(), flash.Image(2).begin()) && flash.ChecksumValid(2);
    EXPECT_EQ(reportedSuccess, stored) << last;
    if (!mustSucceed) return;
    EXPECT_TRUE(updated) << last;
    EXPECT_TRUE(stored);
    EXPECT_EQ(flash.BootSector(), 2);
  }

  std::string HexFile(const std::vector<std::uint8_t>& image, const char* name = "new.hex") {
    const std::string path = dir.File(name);
    apptest::WriteHexFile(path, image, 32);
    return path;
  }

  ScopedTimeScale fast{Network::kTimeScale};
  ScriptedPrompt prompts;
  apptest::TempDir dir;
  SynchronousView view;
  std::unique_ptr<typename Network::Node> node;
  typename Network::Downloader downloader;
  std::unique_ptr<apptest::NodePoller> poller;
  TSectorDownload sequence{view};
};

using Networks = ::testing::Types<DeviceNetNetwork, CanopenNetwork>;
TYPED_TEST_SUITE(NetworkSectorDownloadTest, Networks);

TYPED_TEST(NetworkSectorDownloadTest, ACorruptedImageIsNeverReportedAsSuccessNorMadeTheBootSector) {
  const std::vector<std::uint8_t> image = apptest::Image(2048, 5);
  this->view.file = this->HexFile(image);
  this->CorruptWriteData(100);

  EXPECT_FALSE(this->sequence.StandardUpdate("1234ABCD"));
  const sim::FirmwareFlash flash = this->node->Flash();
  ASSERT_FALSE(std::equal(image.begin(), image.end(), flash.Image(2).begin())) << "the fault hit no data";
  ASSERT_FALSE(this->prompts.Messages().empty());
  for (const std::string& message : this->prompts.Messages()) EXPECT_NE(message, "Download Successful");
  EXPECT_FALSE(flash.ChecksumValid(2));
  EXPECT_NE(flash.BootSector(), 2);
}

// A frame lost or damaged on the bus costs no download: the checksum write
// is repeated until the node holds the sum. And whatever the bus does, the
// update reports success only for an image that the node holds under a
// valid checksum.
TYPED_TEST(NetworkSectorDownloadTest, ALostChecksumAnswerIsRepeatedNotTakenForSuccess) {
  this->UpdateWithFault([this] { this->HitFirstChecksumAnswer(true); }, true);
}

TYPED_TEST(NetworkSectorDownloadTest, ADamagedChecksumAnswerIsRepeatedNotTakenForSuccess) {
  this->UpdateWithFault([this] { this->HitFirstChecksumAnswer(false); }, true);
}

TYPED_TEST(NetworkSectorDownloadTest, DamagedAnswersThroughoutNeverPassForSuccess) {
  this->UpdateWithFault([this] { this->HitEveryFiftiethAnswer(); }, false);
}

// The node answers the change of its boot sector, but a damaged frame made
// it take sector 3: the new firmware is not offered to be started, since
// the restart would run the old one.
TYPED_TEST(NetworkSectorDownloadTest, ABootSectorTheNodeDidNotTakeIsNotOfferedToStart) {
  this->view.file = this->HexFile(apptest::Image(1024, 3));
  this->bus.AddFault(sim::Fault::Corrupt(
      [](const sim::CanFrame& frame, sim::PeerId) { return TypeParam::SetsBootSector(frame); },
      TypeParam::kBootSectorValueBit, 1));

  EXPECT_FALSE(this->sequence.StandardUpdate("1234ABCD"));
  EXPECT_EQ(this->prompts.Messages(), (std::vector<std::string>{"Download Successful",
                                                                "Cannot Make Sector Active!\r\nThe node starts from "
                                                                "sector 3."}));
  for (const auto& box : this->prompts.Boxes()) EXPECT_NE(box.caption, "Caution") << "no offer to start it";
  EXPECT_EQ(this->node->Flash().BootSector(), 3) << "the fault hit the boot sector's value";
  EXPECT_EQ(this->node->Mode(), sim::FlashMode::BootLoader) << "not restarted";
}

// An image of a sector's firmware with its description record at 0x400.
std::vector<std::uint8_t> DescribedImage(std::size_t size = 0x600) {
  std::vector<std::uint8_t> image = apptest::Image(size, 9);
  std::uint8_t* record = image.data() + sim::FirmwareFlash::kDescriptionAddress;
  std::fill_n(record, sim::FirmwareFlash::kDescriptionSize, 0);
  std::strcpy(reinterpret_cast<char*>(record), "Fresh");
  std::strcpy(reinterpret_cast<char*>(record + 16), "Advanced cycle image");
  std::strcpy(reinterpret_cast<char*>(record + 48), "Dec 10 2026");
  std::strcpy(reinterpret_cast<char*>(record + 60), "19:30:00");
  const std::uint8_t revision[] = {0x03, 0x00, 0x02, 0x00};  // 2.3
  std::copy(std::begin(revision), std::end(revision), record + 72);
  return image;
}

TYPED_TEST(NetworkSectorDownloadTest, TheAdvancedCycleErasesDownloadsBootsAndExecutesASector) {
  auto& sequence = this->sequence;
  this->view.file = this->HexFile(DescribedImage(), "described.hex");
  // The node's sectors hold their factory firmware under valid checksums,
  // before a download and after it.
  const auto expectAllGood = [&] {
    for (std::uint8_t sector = 0; sector < 4; ++sector) {
      EXPECT_EQ(sequence.Rows(Table::Advanced)[sector + 1u][2], "<ok>") << int(sector);
    }
  };
  ASSERT_TRUE(sequence.Retrieve("1234ABCD"));
  ASSERT_NE(sequence.Status(2), TSectorDownload::kEmpty) << "the node's sector starts described by its layout";
  expectAllGood();

  sequence.EraseSector(2);
  EXPECT_EQ(sequence.Status(2), TSectorDownload::kEmpty);
  EXPECT_EQ(sequence.Rows(Table::Advanced)[3], (TSectorDownload::Row{"2", "030000", "<empty>", "", "", "", "", ""}));

  sequence.DownloadSector(2);
  EXPECT_EQ(sequence.Rows(Table::Advanced)[3],
            (TSectorDownload::Row{"2", "030000", "<ok>", "Fresh", "Advanced cycle image", "Dec 10 2026", "19:30:00",
                                  "2.3"}));
  expectAllGood();
  sequence.MakeBootSector(2);
  EXPECT_EQ(sequence.BootSector(), 2);
  EXPECT_EQ(this->prompts.Messages(), (std::vector<std::string>{"Sector Erased!", "Download Successful"}));

  EXPECT_TRUE(sequence.ExecuteSector(2));
  EXPECT_TRUE(apptest::Eventually([&] { return this->node->Mode() == sim::FlashMode::Application; }));
  EXPECT_EQ(this->node->Flash().BootSector(), 2);
  EXPECT_TRUE(this->node->Flash().ChecksumValid(2));
}

// The nodes report a sector's size as the offset of its last byte: sector 3
// holds 64 KiB. An image that fills it is taken whole; one byte more is
// refused before anything is written.
TYPED_TEST(NetworkSectorDownloadTest, AnImageThatFillsASectorExactlyIsTakenAndOneByteMoreIsNot) {
  constexpr std::uint8_t kSector = 3;
  auto& sequence = this->sequence;
  ASSERT_TRUE(sequence.Retrieve("1234ABCD"));
  EXPECT_EQ(sequence.Rows(Table::Advanced)[kSector + 1][1], "010000");
  sequence.EraseSector(kSector);
  const std::vector<std::uint8_t> full = apptest::Image(0x10000, 11);
  this->view.file = this->HexFile(full, "full.hex");
  sequence.DownloadSector(kSector);
  EXPECT_EQ(this->prompts.Messages(), (std::vector<std::string>{"Sector Erased!", "Download Successful"}));
  const sim::FirmwareFlash filled = this->node->Flash();
  EXPECT_TRUE(std::ranges::equal(filled.Image(kSector), full));
  EXPECT_TRUE(filled.ChecksumValid(kSector));

  sequence.EraseSector(kSector);
  std::vector<std::uint8_t> over = full;
  over.push_back(0x5A);
  this->view.file = this->HexFile(over, "over.hex");
  sequence.DownloadSector(kSector);
  // 2048 records fill the sector; the address record and the one byte follow.
  EXPECT_EQ(this->prompts.Messages().back(), "Download Error\r\nLine 2050 of " + this->view.file +
                                                  ": the data at 0x010000 lie outside sector 3 (0x010000 bytes).");
  const sim::FirmwareFlash erased = this->node->Flash();
  EXPECT_TRUE(std::ranges::all_of(erased.Image(kSector), [](std::uint8_t b) { return b == 0xFF; }));
}

// A download cancelled part way, its description record already written,
// leaves nothing that could pass for firmware: the table read at once after
// it shows the sector empty, and it neither becomes the boot sector nor runs.
TYPED_TEST(NetworkSectorDownloadTest, ACancelledDownloadLeavesTheSectorEmpty) {
  constexpr std::uint8_t kSector = 1;
  auto& sequence = this->sequence;
  ASSERT_TRUE(sequence.Retrieve("1234ABCD"));
  const std::uint8_t boot = this->node->Flash().BootSector();
  sequence.EraseSector(kSector);
  this->view.file = this->HexFile(DescribedImage(0x20000), "large.hex");
  this->view.onProgress = [](TDownloadPasses& passes) { passes.Cancel(); };
  sequence.DownloadSector(kSector);
  EXPECT_EQ(this->prompts.Messages().back(), "Download Error\r\nCancelled.");

  ASSERT_TRUE(sequence.Retrieve("1234ABCD"));
  EXPECT_EQ(sequence.Rows(Table::Advanced)[kSector + 1],
            (TSectorDownload::Row{"1", "030000", "<empty>", "", "", "", "", ""}));
  sequence.MakeBootSector(kSector);
  EXPECT_FALSE(sequence.ExecuteSector(kSector));
  const std::vector<std::string> messages = this->prompts.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], "Sector Empty.\r\n Cannot make current sector the Boot Sector!");
  EXPECT_EQ(messages.back(), "Sector Empty!\r\n Cannot make execute an empty sector!");
  const sim::FirmwareFlash flash = this->node->Flash();
  EXPECT_EQ(flash.BootSector(), boot);
  EXPECT_TRUE(std::ranges::all_of(flash.Image(kSector), [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(this->node->Mode(), sim::FlashMode::BootLoader);
}

// The node loses power part way: the sector cannot be erased again, and
// once the node is back the window holds it for damaged, whatever the node
// says of it, until it is erased.
TYPED_TEST(NetworkSectorDownloadTest, ASectorLeftPartlyWrittenIsHeldDamagedUntilErased) {
  constexpr std::uint8_t kSector = 1;
  auto& sequence = this->sequence;
  ASSERT_TRUE(sequence.Retrieve("1234ABCD"));
  sequence.EraseSector(kSector);
  this->view.file = this->HexFile(DescribedImage(0x4000), "cut.hex");
  this->view.onProgress = [&](TDownloadPasses&) { this->node->PowerOff(); };
  sequence.DownloadSector(kSector);
  const std::string failed = this->prompts.Messages().back();
  EXPECT_EQ(failed.rfind("Download Error\r\n", 0), 0u) << failed;
  EXPECT_NE(failed.find("\r\nSector 1 could not be erased again: it holds part of the file."), std::string::npos)
      << failed;

  this->view.onProgress = nullptr;
  this->node->PowerOn();
  ASSERT_TRUE(apptest::Eventually([&] {
    int inDownloadMode = 0;
    return this->downloader.PresentWord(kNodeAddress) != 0 && this->downloader.GetDownloadMode(&inDownloadMode) != 0;
  }));
  ASSERT_TRUE(sequence.Retrieve("1234ABCD"));
  EXPECT_EQ(sequence.Status(kSector), TSectorDownload::kChecksumError);
  EXPECT_EQ(sequence.Rows(Table::Advanced)[kSector + 1][2], "<checksum error>");
  // Make Boot Sector asks, saying the sector failed its checksum; No keeps
  // the boot sector.
  this->prompts.Answer(prompt::kAnswerNo);
  sequence.MakeBootSector(kSector);
  EXPECT_EQ(this->prompts.Boxes().back().text,
            "Sector 1 failed its checksum: the node may not start from it.\r\nMake current sector the Boot Sector?");
  EXPECT_FALSE(sequence.ExecuteSector(kSector));
  EXPECT_EQ(this->prompts.Messages().back(), "Cannot Execute Sector!\r\nChecksum Error!");
  EXPECT_NE(this->node->Flash().BootSector(), kSector);

  sequence.EraseSector(kSector);
  EXPECT_EQ(sequence.Status(kSector), TSectorDownload::kEmpty);
}

// Writes text as a file in the test's folder.
std::string TextFile(apptest::TempDir& dir, const char* name, const std::string& text) {
  const std::string path = dir.File(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return path;
}

std::string FileText(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// Every other record ends at a lone CR: each is a line of its own, and the
// node gets the whole image.
TYPED_TEST(NetworkSectorDownloadTest, RecordsEndingAtALoneCarriageReturnAreAllFlashed) {
  const std::vector<std::uint8_t> image = apptest::Image(1024, 9);
  this->view.file = this->HexFile(image);
  std::string text = FileText(this->view.file);
  bool lone = true;
  for (char& c : text) {
    if (c != '\n') continue;
    if (lone) c = '\r';
    lone = !lone;
  }
  this->view.file = TextFile(this->dir, "cr.hex", text);
  ASSERT_TRUE(this->sequence.StandardUpdate("1234ABCD")) << this->prompts.Messages().back();
  const sim::FirmwareFlash flash = this->node->Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.Image(2).begin()));
  EXPECT_TRUE(flash.ChecksumValid(2));
}

// The text with every line padded with blanks after its checksum to 128
// characters: the file's 64 KiB marks fall on line ends.
std::string PaddedLines(const std::string& text) {
  std::string padded;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    padded += text.substr(at, end - at);
    padded.append(127 - (end - at), ' ');
    padded += '\n';
  }
  return padded;
}

// A build step writes another image into the file while it is downloaded:
// the node gets the image that was checked, whole, never a mixture of both.
// Success is reported exactly when the node holds that image under a valid
// checksum (a bench too slow to answer in time fails the update honestly).
TYPED_TEST(NetworkSectorDownloadTest, AFileRewrittenInPlaceDuringTheDownloadLandsAsChecked) {
  const std::vector<std::uint8_t> image = apptest::Image(0x5000, 5);
  auto& dir = this->dir;
  this->view.file = TextFile(dir, "image.hex", PaddedLines(FileText(this->HexFile(image, "plain.hex"))));
  const std::string next = PaddedLines(FileText(this->HexFile(apptest::Image(0x5000, 13), "next.hex")));
  this->view.onProgress = [&](TDownloadPasses&) {
    std::FILE* file = std::fopen(this->view.file.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fwrite(next.data(), 1, next.size(), file);
    std::fclose(file);
    this->view.onProgress = nullptr;
  };
  const bool updated = this->sequence.StandardUpdate("1234ABCD");
  const std::vector<std::string> messages = this->prompts.Messages();
  EXPECT_EQ(std::ranges::count(messages, "Download Successful"), updated ? 1 : 0) << messages.back();
  const sim::FirmwareFlash flash = this->node->Flash();
  const bool checkedImage = std::equal(image.begin(), image.end(), flash.Image(2).begin());
  if (updated) {
    EXPECT_TRUE(checkedImage) << "not the checked image";
    EXPECT_TRUE(flash.ChecksumValid(2));
  } else {
    EXPECT_FALSE(flash.ChecksumValid(2)) << messages.back();
  }
}

// Another file is renamed over the chosen one after its check: what is
// flashed is the file that was checked, not data past the sector.
TYPED_TEST(NetworkSectorDownloadTest, AFileReplacedAfterItsCheckIsNotWhatIsFlashed) {
  const std::vector<std::uint8_t> image = apptest::Image(1024, 3);
  this->view.file = this->HexFile(image, "image.hex");
  const std::string outside =
      TextFile(this->dir, "outside.hex", ":0100000011EE\n:020000040003F7\n:0100000022DD\n:00000001FF\n");
  this->view.afterChoice = [&] { std::rename(outside.c_str(), this->view.file.c_str()); };
  EXPECT_TRUE(this->sequence.StandardUpdate("1234ABCD")) << this->prompts.Messages().back();
  EXPECT_EQ(this->prompts.Messages(), std::vector<std::string>{"Download Successful"});
  const sim::FirmwareFlash flash = this->node->Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.Image(2).begin()));
  EXPECT_TRUE(flash.ChecksumValid(2));
  EXPECT_EQ(flash.BootSector(), 2);
}

TYPED_TEST(NetworkSectorDownloadTest, AFileThatCannotBeDownloadedWholeIsRefusedBeforeAnythingIsErased) {
  const std::vector<std::uint8_t> image = apptest::Image(1024, 3);
  this->view.file = this->HexFile(image, "good.hex");
  ASSERT_TRUE(this->sequence.StandardUpdate("1234ABCD"));
  ASSERT_TRUE(this->node->Flash().ChecksumValid(2));
  // The node restarts into its new firmware; wait until it answers again.
  ASSERT_TRUE(apptest::Eventually([&] {
    int inDownloadMode = 1;
    return this->node->Mode() == sim::FlashMode::Application && this->downloader.PresentWord(kNodeAddress) != 0 &&
           this->downloader.GetDownloadMode(&inDownloadMode) != 0 && inDownloadMode == 0;
  }));

  const std::string goodText = FileText(this->view.file);
  std::string badChecksum = goodText;
  badChecksum[badChecksum.find('\n', badChecksum.find('\n') + 1) - 1] ^= 1;  // line 2's last digit
  struct Case {
    std::string file;  // empty: the open dialog is cancelled
    std::string cause;
  };
  auto& dir = this->dir;
  const std::string empty = TextFile(dir, "empty.hex", "");
  const std::string endOnly = TextFile(dir, "end.hex", ":00000001FF\n");
  const std::string checksum = TextFile(dir, "checksum.hex", badChecksum);
  const std::string outside = TextFile(dir, "outside.hex", ":0100000011EE\n:020000040003F7\n:0100000022DD\n");
  std::size_t lineTen = 0;
  for (int line = 0; line < 9; ++line) lineTen = goodText.find('\n', lineTen) + 1;
  const std::string truncated = TextFile(dir, "truncated.hex", goodText.substr(0, lineTen + 20));
  const std::string cutAtRecord = TextFile(dir, "cut.hex", goodText.substr(0, lineTen));
  const std::string binary = TextFile(dir, "image.bin", std::string("\x7F" "ELF\x02\x01\x01\0", 8));
  // Lines 1 and 2 run together, as when a line end is lost.
  std::string joined = goodText;
  joined.erase(joined.find('\n'), 1);
  const std::string lostLineEnd = TextFile(dir, "joined.hex", joined);
  // Line 3 again in place of the end record, which moves to line 34.
  const std::size_t lineThree = goodText.find('\n', goodText.find('\n') + 1) + 1;
  const std::string repeated = goodText.substr(lineThree, goodText.find('\n', lineThree) + 1 - lineThree);
  std::string twice = goodText;
  twice.insert(twice.rfind(":00000001FF"), repeated);
  const std::string writtenTwice = TextFile(dir, "twice.hex", twice);
  // A second image joined behind the end record of the first (line 33).
  const std::string joinedImages =
      TextFile(dir, "joinedimages.hex", goodText + ":020000040001F9\n:0100000022DD\n:00000001FF\n");
  const std::string pipe = dir.File("pipe.hex");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const Case cases[] = {
      {"", ""},
      {empty, empty + ": the file ends without its end record: it may be cut short."},
      {endOnly, endOnly + ": the file holds no data to download."},
      {checksum, "Line 2 of " + checksum + ": the record's checksum does not match."},
      {outside, "Line 3 of " + outside + ": the data at 0x030000 lie outside sector 2 (0x030000 bytes)."},
      {truncated, "Line 10 of " + truncated + ": the record's data are cut short or not hex digits."},
      {cutAtRecord, cutAtRecord + ": the file ends without its end record: it may be cut short."},
      {binary, "Line 1 of " + binary + ": the line does not start with \":\"."},
      {lostLineEnd, "Line 1 of " + lostLineEnd + ": the line goes on after the record's checksum."},
      {writtenTwice, "Lines 3 and 33 of " + writtenTwice + ": both write the data at 0x000040."},
      {joinedImages,
       "Line 35 of " + joinedImages + ": data follow the end record of line 33; they would not be downloaded."},
      {pipe, pipe + ": it is not a regular file (a folder, pipe or device)."},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.file);
    this->view.file = refused.file;
    const std::size_t messages = this->prompts.Messages().size();
    EXPECT_FALSE(this->sequence.StandardUpdate("1234ABCD"));
    const std::vector<std::string> shown = this->prompts.Messages();
    if (refused.cause.empty()) {
      EXPECT_EQ(shown.size(), messages) << "a cancelled dialog shows nothing";
    } else {
      ASSERT_EQ(shown.size(), messages + 1);
      EXPECT_EQ(shown.back().rfind("Download Error\r\n", 0), 0u) << shown.back();
      EXPECT_NE(shown.back().find(refused.cause), std::string::npos) << shown.back();
    }
    const sim::FirmwareFlash flash = this->node->Flash();
    EXPECT_TRUE(flash.ChecksumValid(2)) << "sector 2 was erased";
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.Image(2).begin()));
  }
}

}  // namespace
