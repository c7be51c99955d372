#pragma once
// What the sector download window does, without the window: entering the
// download mode, the standard update of sector 2, the file download with its
// verdicts, the two sector tables as texts and colours, and the advanced
// single-sector operations. The window shows the tables, owns the controls
// and the progress window, and calls these steps from its handlers; messages
// and questions go through the prompt service.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Class_flashwright.h"
#include "app/Class_intelhexfile.h"
#include "app/Thread_download_file.h"

// What the window supplies: the open dialog and the download run.
class TSectorDownloadView {
 public:
  virtual ~TSectorDownloadView() = default;
  // The open dialog ("Open Hex File"); false when cancelled.
  virtual bool ChooseHexFile(std::string& path) = 0;
  // Runs the job (TDownloadPasses) on the download thread while the
  // progress window is shown, and returns its verdicts only once the thread
  // has ended, after a Cancel too. Every erase runs so, alone or as a step of
  // a download.
  virtual TDownloadVerdict RunDownload(const TDownloadJob& job) = 0;
  // The tables were read afresh from the node, in the middle of a step as
  // well: a window shows them at once, so that the questions and messages
  // that follow have the node's sectors behind them.
  virtual void SectorTablesChanged() {}
  // Runs a call that may take many seconds on the node (its switch into the
  // download mode); a window runs it off its thread and stays painted.
  virtual int RunLong(const std::function<int()>& call) { return call(); }
};

class TSectorDownload {
 public:
  static constexpr int kMaxSectors = 8;
  static constexpr int kColumns = 8;
  static constexpr std::uint8_t kStandardSector = 2;
  enum SectorStatus : std::uint8_t { kEmpty = 0, kGood = 1, kChecksumError = 2, kUnknown = 3 };
  enum class Table { Advanced, Standard };
  using Row = std::array<std::string, kColumns>;
  // Cell colours as 0x00BBGGRR values.
  static constexpr std::uint32_t kRed = 0x0000FF;
  static constexpr std::uint32_t kLime = 0x00FF00;
  static constexpr std::uint32_t kBlack = 0x000000;
  struct CellColours {
    std::uint32_t brush;
    std::uint32_t font;
  };

  explicit TSectorDownload(TSectorDownloadView& view);

  void SetDownloader(TFlashwright* downloader) { downloader_ = downloader; }
  TFlashwright* Downloader() const { return downloader_; }

  // Showing the window for a node: nothing of the previous node stays.
  void Reset();

  // The password field's text read as hexadecimal; 0 when empty or unreadable,
  // none when its number does not fit the 32 bits of a password (its tail is
  // never taken for one).
  static std::optional<std::uint32_t> ParsePassword(const std::string& text);
  // Non-zero when the node is in download mode afterwards.
  int EnterDownloadMode(const std::string& passwordText);
  int EraseSectorAndRefresh(std::uint8_t sector);
  // Asks for the file and checks it before the sector is erased and the file
  // downloaded into it.
  int EraseAndDownload(std::uint8_t sector);
  // Checks the file and downloads it, as checked, into the sector.
  int DownloadFile(std::uint8_t sector, const std::string& path);

  // "Upgrade Firmware". True when the window is to close (the node was reset
  // into its new firmware).
  bool StandardUpdate(const std::string& passwordText);

  // The advanced operations on the selected sector; each returns true when
  // the window is to close.
  bool Retrieve(const std::string& passwordText);  // true: the sector buttons may be enabled
  void EraseSector(std::uint8_t sector);
  void DownloadSector(std::uint8_t sector);
  void MakeBootSector(std::uint8_t sector);
  bool ExecuteSector(std::uint8_t sector);
  bool RebootNode();

  // True when the node's sectors were read.
  bool RefreshSectorGrid();
  void ClearSectorGrid();

  const std::vector<Row>& Rows(Table table) const { return table == Table::Advanced ? advanced_ : standard_; }
  // The colours of a row, or none for the grid's own.
  std::optional<CellColours> RowColours(Table table, int row) const;

  bool Valid() const { return valid_; }
  std::uint8_t BootSector() const { return bootSector_; }
  SectorStatus Status(std::uint8_t sector) const { return sector < kMaxSectors ? status_[sector] : kUnknown; }
  const SectorDescription& Description(std::uint8_t sector) const { return descriptions_.at(sector); }

 private:
  static Row HeaderRow();
  bool SectorEmpty(std::uint8_t sector) const;
  // A call of seconds on the node (its switch into the download mode, a
  // restart, a new boot sector): under the hourglass, off the window thread.
  int OnNode(const std::function<int()>& call);
  // The node's download mode, asked again for a while when it does not
  // answer; the last query's result.
  int ReadDownloadMode(int& inDownloadMode);
  // The erase alone under the progress window; the erase's result.
  int EraseUnderProgress(std::uint8_t sector);
  // On the download thread: the erase itself, tried up to `attempts` times
  // with a pause between.
  int EraseWithRetry(std::uint8_t sector, int attempts);
  void Invalidate();
  // The password the node asks for to enter its download mode, as the
  // messages name it.
  std::string PasswordName() const;
  // "Node N", or "The module" for a QX24X module.
  std::string TargetName() const;
  // The node's boot sector into the window's; false when it could not be read.
  bool ReadBootSector();
  // The same, from the window thread: the node is asked off it, under the hourglass.
  bool ReadBootSectorOffWindowThread();
  enum class ChecksumAnswer { Valid, Invalid, NoQuery, Failed };
  // The node's word on the sector's checksum; NoQuery for a back-end that
  // offers no such query (it fails without a code).
  ChecksumAnswer AskChecksum(std::uint8_t sector);
  // Empty when the node's answer holds the sector's checksum valid, or the
  // node cannot be asked; else what is wrong.
  static std::string ChecksumProblem(std::uint8_t sector, ChecksumAnswer answer);
  // The open dialog and the check of the chosen file into `reader`; false
  // when cancelled or when the file was refused (with its message shown).
  bool ChooseDownloadFile(std::uint8_t sector, TIntelHexFile& reader);
  // Opens the file into `reader` and checks it, leaving the reader at its
  // start; false, with the message shown, when it was refused. The reader
  // holds the file as checked: what is downloaded is what was checked.
  bool OpenCheckedFile(std::uint8_t sector, const std::string& path, TIntelHexFile& reader);
  // Empty when the opened file can be downloaded into the sector as a whole:
  // every line is a whole record with its checksum, it ends with its end
  // record, it holds data and all of it lies inside the sector. Else what is
  // wrong with it.
  // `capacity` is the sector's size in bytes, 0 when the node did not tell it.
  std::string FileProblem(std::uint8_t sector, std::uint64_t capacity, TIntelHexFile& reader);
  // The sector's size in bytes as its node reports it, 0 when not told.
  std::uint64_t SectorBytes(std::uint8_t sector);
  int EraseAndDownloadFile(std::uint8_t sector, TIntelHexFile& reader);
  // The download of the checked file into the sector under the progress
  // window, after the sector's erases (each its number of attempts; none:
  // no erase), and the checksum write.
  int RunFileDownload(std::uint8_t sector, TIntelHexFile& reader, const std::vector<int>& erases);
  // What ended a download, as its message tells it.
  struct Failure {
    const char* title;
    std::string cause;
    const char* caption;
    // The address of the node transfer that failed, when one did.
    std::optional<std::uint32_t> failedAt = std::nullopt;
    // What of the file's data the node confirmed writing.
    enum class Confirmed { None, Part, Whole };
    Confirmed confirmed = Confirmed::Part;
    // A step on the node (the checksum) got no answer: through a lost
    // interface, the loss is why.
    bool unanswered = false;
  };
  // Ends a download that did not bring the whole file into the sector under
  // a confirmed checksum (`cleared`: the sector holds nothing of it): the
  // tables show the sector as it is left and the message is shown. Returns 0.
  int DownloadFailed(std::uint8_t sector, bool cleared, const Failure& failure);
  // The tables show the sector held damaged without reading the node.
  void ShowUnfinished(std::uint8_t sector);
  void MarkChecksumError(std::uint8_t sector, Row& texts);
  // The status the node's answer on the sector's checksum gives.
  void ShowChecksumAnswer(std::uint8_t sector, Row& texts);
  // Before a failure's message: the interface found lost is told of first,
  // so that no failure is taken for the node's. True when it was lost.
  bool TellLossFirst();
  // Shows a failure's message, after the lost interface's.
  void Report(const std::string& message, const char* caption);
  // A step that failed: through a lost interface, the loss is its cause.
  void ReportStepFailed(const char* title, const char* caption);
  // The interface and what to check, on a line of its own; empty when the
  // downloader names none.
  std::string CheckLine() const;
  // Fills the sector's record, status and texts; false when its description
  // could not be read.
  void ReadSector(std::uint8_t sector, Row& texts);

  TSectorDownloadView& view_;
  TFlashwright* downloader_ = nullptr;
  std::array<SectorDescription, kMaxSectors> descriptions_{};
  std::array<SectorStatus, kMaxSectors> status_{};
  // Sectors left holding part of a download that could not be erased again:
  // shown with a checksum error whatever the node says, until erased.
  std::array<bool, kMaxSectors> unfinished_{};
  std::uint8_t bootSector_ = 0;
  bool valid_ = false;
  // What the colours of the sectors come from.
  struct Colours {
    std::array<SectorStatus, kMaxSectors> status;
    std::uint8_t boot;
    bool valid;
  };
  // While the node is read off the window thread: the colours shown before.
  std::optional<Colours> shownColours_;
  // The last download was cancelled during its verify, its image kept.
  bool cancelledAfterWrite_ = false;
  std::vector<Row> advanced_;
  std::vector<Row> standard_;
};
