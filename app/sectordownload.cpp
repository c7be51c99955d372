#include "app/sectordownload.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "app/Class_fw_dnld_dnet.h"
#include "app/Class_intelhexfile.h"
#include "app/userprompt.h"
#include "app/writtenranges.h"
#include "platform/clock.h"
#include "platform/lasterror.h"

namespace {

constexpr std::uint32_t kEraseRetryDelayMs = 1000;
// How long a node that does not answer the download-mode query is asked
// again, and how often: as long as the mode switch waits for a node to come
// back.
constexpr std::uint32_t kNodeAnswerPatienceMs = 11000;
constexpr std::uint32_t kNodeAnswerRetryMs = 250;
// Left in the last-error value before asking whether a sector's checksum is
// valid: a back-end without the query answers 0 and leaves it untouched.
constexpr std::uint32_t kNoChecksumQuery = 0xFFFFFF02;

const char* const kColumnTitles[] = {"#", "Size", "Status", "Name", "Description", "Build Date", "Build Time",
                                     "Revision"};

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The bytes a sector holds, from the size its node reports. A sector holds
// whole flash words, an even number of bytes: an odd size is the offset of
// its last byte, as the maker's nodes report their 64 and 192 KiB sectors
// (0xFFFF, 0x2FFFF).
std::uint64_t SectorCapacity(std::uint32_t reportedSize) {
  return reportedSize % 2 != 0 ? std::uint64_t{reportedSize} + 1 : reportedSize;
}

// A message with the cause, when known, on its second line.
std::string WithCause(const char* message, const std::string& cause) {
  return cause.empty() ? message : std::string(message) + "\r\n" + cause;
}

std::string FieldText(const char* field, std::size_t capacity) { return std::string(field, strnlen(field, capacity)); }

// "Password Not Accepted" with what was asked and why it was not accepted.
void NotAccepted(const std::string& cause) {
  prompt::Tell("Password Not Accepted\r\n" + cause, "Warning", prompt::kIconWarning, prompt::Owner::None);
}

// A system question without an owner window, as the update steps ask it.
bool AskWarning(const std::string& text) {
  return prompt::AskYes(text, "Warning", prompt::kIconWarning, prompt::Owner::None);
}

bool AskCaution(const std::string& text) { return prompt::AskYes(text, "Caution"); }

// The reader's latest record writes addresses that an earlier record wrote:
// the file is read again up to it for the earlier line, so that both lines
// can be named.
std::string WrittenTwiceProblem(TIntelHexFile& reader, std::uint32_t address, std::uint8_t length) {
  const std::uint32_t line = reader.LineNumber();
  std::uint32_t earlier = 0;
  std::uint32_t earlierAddress = 0;
  std::uint8_t earlierLength = 0;
  std::uint8_t data[TIntelHexFile::kMaxRecordBytes];
  reader.Rewind();
  while (reader.ReadRecord(&earlierAddress, &earlierLength, data) != 0 && reader.LineNumber() < line) {
    if (RangesMeet(earlierAddress, earlierLength, address, length)) {
      earlier = reader.LineNumber();
      break;
    }
  }
  const std::uint32_t twice = std::max(address, earlierAddress);
  return Format("Lines %u and %u of ", static_cast<unsigned>(earlier), static_cast<unsigned>(line)) +
         reader.Path() + Format(": both write the data at 0x%06X.", static_cast<unsigned>(twice));
}

// The reader has just read the file's end record. Nothing behind it is ever
// downloaded: data there (a second image joined to the first) would leave
// the node with part of the file under a download that counts as whole.
// Lines that hold no data may follow the end record; they are not read.
std::string DataAfterEndProblem(TIntelHexFile& reader) {
  const std::uint32_t endLine = reader.LineNumber();
  std::uint32_t address = 0;
  std::uint8_t length = 0;
  std::uint8_t data[TIntelHexFile::kMaxRecordBytes];
  // Each read takes one line at least, and the end of the text ends the loop.
  while (!reader.CutShort()) {
    if (reader.ReadRecord(&address, &length, data) != 0 && length != 0) {
      return "Line " + std::to_string(reader.LineNumber()) + " of " + reader.Path() +
             Format(": data follow the end record of line %u; they would not be downloaded.",
                    static_cast<unsigned>(endLine));
    }
  }
  return {};
}

}  // namespace

TSectorDownload::TSectorDownload(TSectorDownloadView& view) : view_(view) {
  advanced_.assign(2, Row{});
  standard_.assign(1, HeaderRow());
  ClearSectorGrid();
}

TSectorDownload::Row TSectorDownload::HeaderRow() {
  Row row;
  std::copy(std::begin(kColumnTitles), std::end(kColumnTitles), row.begin());
  return row;
}

void TSectorDownload::Invalidate() { valid_ = false; }

void TSectorDownload::Reset() {
  Invalidate();
  descriptions_ = {};
  status_ = {};
  unfinished_ = {};
  bootSector_ = 0;
  // Nothing is known of the new node yet: not even its first sector number.
  advanced_ = {HeaderRow(), Row{}};
  standard_.assign(1, HeaderRow());
}

void TSectorDownload::ClearSectorGrid() {
  advanced_[0] = HeaderRow();
  for (std::size_t row = 1; row < advanced_.size(); ++row) {
    advanced_[row] = Row{};
    advanced_[row][0] = std::to_string(row - 1);
  }
}

std::optional<std::uint32_t> TSectorDownload::ParsePassword(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(begin, &end, 16);
  if (end == begin) return 0;
  // A minus sign wraps the number round: "-1" is no password either.
  if (errno == ERANGE || value > 0xFFFFFFFFull || text.find('-') < static_cast<std::size_t>(end - begin)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string TSectorDownload::PasswordName() const {
  return downloader_ != nullptr && downloader_->Mode() == kModeQx24x ? "upgrade-mode confirmation code"
                                                                      : "download-mode password";
}

int TSectorDownload::EnterDownloadMode(const std::string& passwordText) {
  if (downloader_ == nullptr) return 0;
  int inDownloadMode = 0;
  const int result = ReadDownloadMode(inDownloadMode);
  if (result == 0) {
    // Through a lost interface no node answers: the loss says it all.
    if (TellLossFirst()) return 0;
    prompt::Tell("Could Not Read Download Mode!\r\nNode " + std::to_string(downloader_->NodeNumber()) +
                     " does not answer.",
                 "Error");
    return 0;
  }
  if (inDownloadMode != 0) return result;
  if (!AskWarning("The module is not currently in the download mode.\r\nEntering Download mode will stop current "
                  "Node Application Firmware!\r\nMake sure the Node is in a safe state!\r\nEnter download mode?\r\n")) {
    return 0;
  }
  const std::optional<std::uint32_t> password = ParsePassword(passwordText);
  if (!password) {
    NotAccepted("The password typed is longer than the " + PasswordName() + ", which has at most 8 hexadecimal digits.");
    return 0;
  }
  const int entered = OnNode([this, &password] { return downloader_->SetDownloadMode(1, *password); });
  if (entered == 0) {
    if (TellLossFirst()) return 0;
    // A node that went silent (also one that restarted and never came back)
    // refused nothing: the password may well be right.
    const std::uint32_t error = platform::GetLastError();
    if (error == platform::kErrorTimeout) {
      NotAccepted(TargetName() + " does not answer.");
    } else if (error == TDNet_Downloader::kNotInDownloadMode) {
      // The password was taken: only the restart into the boot loader failed.
      prompt::Tell("Could Not Enter Download Mode!\r\n" + TargetName() + " took the " + PasswordName() +
                       " but came back still running its application.",
                   "Error");
    } else {
      NotAccepted(TargetName() + " refused the " + PasswordName() + ": check it and type it again.");
    }
    return 0;
  }
  return entered;
}

std::string TSectorDownload::TargetName() const {
  return downloader_->Mode() == kModeQx24x ? std::string("The module")
                                           : "Node " + std::to_string(downloader_->NodeNumber());
}

// A node just restarted (reset into new firmware a moment ago) is listed as
// soon as it is heard again, but its master may need a few seconds more to
// reach it: it is given that time before the user is told it does not answer.
// Even the first query waits out the node's time-out when it does not answer.
int TSectorDownload::ReadDownloadMode(int& inDownloadMode) {
  return OnNode([this, &inDownloadMode] {
    int result = downloader_->GetDownloadMode(&inDownloadMode);
    for (std::uint32_t waited = 0; result == 0 && waited < kNodeAnswerPatienceMs && !downloader_->InterfaceGone();
         waited += kNodeAnswerRetryMs) {
      platform::Sleep(kNodeAnswerRetryMs);
      result = downloader_->GetDownloadMode(&inDownloadMode);
    }
    return result;
  });
}

int TSectorDownload::OnNode(const std::function<int()>& call) {
  prompt::BusyCursor busy;
  return view_.RunLong(call);
}

int TSectorDownload::EraseSectorAndRefresh(std::uint8_t sector) {
  if (downloader_ == nullptr) {
    ClearSectorGrid();
    Invalidate();
    return 0;
  }
  const int result = EraseUnderProgress(sector);
  if (result != 0 && sector < kMaxSectors) unfinished_[sector] = false;
  RefreshSectorGrid();
  return result;
}

// An erase takes seconds: it runs on the download thread under the progress
// window, which names the step, while the window thread stays live.
int TSectorDownload::EraseUnderProgress(std::uint8_t sector) {
  TDownloadJob job{nullptr, sector, downloader_};
  job.prepare = [this, sector] { return downloader_->EraseSector(sector); };
  return view_.RunDownload(job).prepared ? 1 : 0;
}

int TSectorDownload::EraseWithRetry(std::uint8_t sector, int attempts) {
  int erased = downloader_->EraseSector(sector);
  // Through a lost interface a second erase cannot fare better: the loss is
  // told at once.
  for (int attempt = 1; erased == 0 && attempt < attempts && !downloader_->InterfaceGone(); ++attempt) {
    platform::Sleep(kEraseRetryDelayMs);
    erased = downloader_->EraseSector(sector);
  }
  return erased;
}

int TSectorDownload::EraseAndDownload(std::uint8_t sector) {
  if (downloader_ == nullptr) {
    ClearSectorGrid();
    Invalidate();
    return 0;
  }
  TIntelHexFile reader;
  if (!ChooseDownloadFile(sector, reader)) return 0;
  return EraseAndDownloadFile(sector, reader);
}

int TSectorDownload::EraseAndDownloadFile(std::uint8_t sector, TIntelHexFile& reader) {
  return RunFileDownload(sector, reader, {1});
}

// The file is chosen and read through before anything is erased: a file that
// cannot be downloaded whole must not cost the node what the sector holds.
bool TSectorDownload::ChooseDownloadFile(std::uint8_t sector, TIntelHexFile& reader) {
  std::string path;
  if (!view_.ChooseHexFile(path)) return false;
  return OpenCheckedFile(sector, path, reader);
}

// A file is bounded by what can fill the sector: the size is asked before the
// file is read.
bool TSectorDownload::OpenCheckedFile(std::uint8_t sector, const std::string& path, TIntelHexFile& reader) {
  const std::uint64_t capacity = SectorBytes(sector);
  const std::uint64_t maxFileBytes =
      capacity != 0 ? TIntelHexFile::MaxFileBytesFor(capacity) : TIntelHexFile::kMaxFileBytes;
  std::string problem =
      reader.Open(path, maxFileBytes) != 0 ? FileProblem(sector, capacity, reader) : reader.ProblemReport();
  if (problem.empty()) return reader.Rewind() != 0;
  prompt::Tell(WithCause("Download Error", problem), "Warning");
  return false;
}

std::uint64_t TSectorDownload::SectorBytes(std::uint8_t sector) {
  std::uint32_t reportedSize = 0;
  if (OnNode([this, sector, &reportedSize] { return downloader_->GetSectorSize(sector, &reportedSize); }) == 0) {
    return 0;
  }
  // Past what a write can address nothing of the file can land, whatever
  // size the node reports; nor is a larger file worth reading.
  return std::min(SectorCapacity(reportedSize), downloader_->AddressableBytes());
}

std::string TSectorDownload::FileProblem(std::uint8_t sector, std::uint64_t capacity, TIntelHexFile& reader) {
  const std::string& path = reader.Path();
  // Without a size from the node, the node's own refusal guards the sector's end.
  const bool sized = capacity != 0;
  bool hasData = false;
  // A record that writes what an earlier one wrote leaves an image that is
  // neither record; on the node it fails only after the sector is erased.
  TWrittenRanges written;
  std::uint32_t address = 0;
  std::uint8_t length = 0;
  std::uint8_t data[TIntelHexFile::kMaxRecordBytes];
  while (reader.ReadRecord(&address, &length, data) != 0) {
    if (length == 0) continue;
    hasData = true;
    if (sized && std::uint64_t{address} + length > capacity) {
      return "Line " + std::to_string(reader.LineNumber()) + " of " + path +
             Format(": the data at 0x%06X lie outside sector %u (0x%06llX bytes).", static_cast<unsigned>(address),
                    static_cast<unsigned>(sector), static_cast<unsigned long long>(capacity));
    }
    // Nor can any node take data past what a write addresses.
    if (std::uint64_t{address} + length > downloader_->AddressableBytes()) {
      return "Line " + std::to_string(reader.LineNumber()) + " of " + path +
             Format(": the data at 0x%06X lie past the last address a write can reach (0x%06llX).",
                    static_cast<unsigned>(address),
                    static_cast<unsigned long long>(downloader_->AddressableBytes() - 1));
    }
    if (!written.Add(address, length)) return WrittenTwiceProblem(reader, address, length);
  }
  if (platform::GetLastError() != kHexStatusEndOfData || reader.CutShort()) return reader.ProblemReport();
  if (!hasData) return path + ": the file holds no data to download.";
  return DataAfterEndProblem(reader);
}

int TSectorDownload::DownloadFile(std::uint8_t sector, const std::string& path) {
  if (downloader_ == nullptr) return 0;
  TIntelHexFile reader;
  if (!OpenCheckedFile(sector, path, reader)) return 0;
  return RunFileDownload(sector, reader, {});
}

// The erases and the checksum run on the download thread with the passes,
// so that one progress window names each step from the first erase to the
// checksum while the window thread stays free.
int TSectorDownload::RunFileDownload(std::uint8_t sector, TIntelHexFile& reader, const std::vector<int>& erases) {
  using Confirmed = Failure::Confirmed;
  TDownloadJob job{&reader, sector, downloader_};
  bool erased = false;
  if (!erases.empty()) {
    job.prepare = [this, sector, &erases, &erased] {
      for (const int attempts : erases) {
        if (EraseWithRetry(sector, attempts) == 0) return 0;
        erased = true;
      }
      return 1;
    };
  }
  int result = 0;
  ChecksumAnswer answer = ChecksumAnswer::Failed;
  job.finish = [&, sector] {
    result = downloader_->WriteSectorChecksum(sector);
    if (result != 0) answer = AskChecksum(sector);
    return result != 0 && ChecksumProblem(sector, answer).empty() ? 1 : 0;
  };
  // Through a lost interface nothing can be erased.
  job.cleanup = [this, sector] { return downloader_->InterfaceGone() ? 0 : downloader_->EraseSector(sector); };
  const TDownloadVerdict verdict = view_.RunDownload(job);
  cancelledAfterWrite_ = verdict.cancelledAfterWrite;
  // An erased sector holds nothing of an earlier download.
  if (erased && sector < kMaxSectors) unfinished_[sector] = false;
  if (!verdict.prepared) {
    RefreshSectorGrid();
    ReportStepFailed("Could Not Erase Sector!", "Error");
    return 0;
  }
  if (!verdict.downloadPassed || !verdict.verifyPassed) {
    return DownloadFailed(sector, verdict.cleared,
                          {verdict.downloadPassed ? "Verify Error" : "Download Error", verdict.cause, "Warning",
                           verdict.failedAt, verdict.written ? Confirmed::Part : Confirmed::None});
  }
  // Every write of the file passed; only its checksum is not confirmed. A
  // checksum the node wrote or confirmed no answer to may be the lost
  // interface's doing.
  if (result == 0) {
    return DownloadFailed(sector, verdict.cleared,
                          {"Could Not Write Checksum", "", "Error", std::nullopt, Confirmed::Whole,
                           /*unanswered=*/true});
  }
  if (const std::string invalid = ChecksumProblem(sector, answer); !invalid.empty()) {
    return DownloadFailed(sector, verdict.cleared,
                          {"Download Error", invalid, "Warning", std::nullopt, Confirmed::Whole,
                           answer == ChecksumAnswer::Failed});
  }
  RefreshSectorGrid();
  prompt::Tell("Download Successful", "Success");
  return result;
}

// The sector holds part of the file at most, or all of it when only the
// checksum step failed, under no checksum the node confirmed; its description
// record may be among the bytes written, and a DeviceNet node cannot be asked
// whether the sector's checksum is valid. The download thread erased it again
// (`cleared`) so that nothing of it can pass for firmware; when that failed,
// the window holds it for damaged until it is erased, and the tables say so
// even when the node cannot be read. Through a lost interface nothing can be
// erased: the loss is told first, and the failure is laid to it, not to the
// node.
int TSectorDownload::DownloadFailed(std::uint8_t sector, bool cleared, const Failure& failure) {
  const bool lost = downloader_->InterfaceGone();
  if (sector < kMaxSectors) unfinished_[sector] = !cleared;
  if (lost) {
    ShowUnfinished(sector);
  } else {
    RefreshSectorGrid();
  }
  std::string cause = failure.cause;
  if (lost && failure.failedAt) {
    cause = Format("The interface was lost at address 0x%06X.", static_cast<unsigned>(*failure.failedAt)) +
            CheckLine();
  } else if (lost && failure.unanswered) {
    cause = "The interface was lost." + CheckLine();
  }
  std::string message = WithCause(failure.title, cause);
  const std::string name = "\r\nSector " + std::to_string(sector);
  if (!cleared) {
    // Only what the node confirmed is known to be there; the piece that
    // failed may have reached the flash in part.
    const char* holds = "no write of the file was confirmed, but it may hold part of the first.";
    if (failure.confirmed == Failure::Confirmed::Part) holds = "it holds part of the file.";
    if (failure.confirmed == Failure::Confirmed::Whole) {
      holds = "it holds the file, but its checksum was not confirmed.";
    }
    message += name + (lost ? " was erased before the download; " : " could not be erased again: ") + holds;
  }
  // The node starts from its boot sector: with that one erased or damaged it
  // has nothing to start, which the user must know before resetting it.
  if (valid_ && sector == bootSector_) {
    message += cleared ? name + " is erased: the node has no firmware to start until an update succeeds."
                       : std::string("\r\nThe node has no firmware to start until an update succeeds.");
  }
  Report(message, failure.caption);
  return 0;
}

// The node cannot be asked: the tables show the sector as the window holds
// it, damaged, in place of what was read of it before.
void TSectorDownload::ShowUnfinished(std::uint8_t sector) {
  if (sector >= kMaxSectors || !unfinished_[sector] || sector + 1u >= advanced_.size()) return;
  Row& texts = advanced_[sector + 1u];
  MarkChecksumError(sector, texts);
  std::fill(texts.begin() + 3, texts.end(), std::string());
  if (sector >= 1 && sector < standard_.size()) standard_[sector] = texts;
  view_.SectorTablesChanged();
}

void TSectorDownload::MarkChecksumError(std::uint8_t sector, Row& texts) {
  status_[sector] = kChecksumError;
  texts[2] = "<checksum error>";
}

bool TSectorDownload::TellLossFirst() {
  if (downloader_ == nullptr || !downloader_->InterfaceGone()) return false;
  downloader_->TellInterfaceLost();
  return true;
}

void TSectorDownload::Report(const std::string& message, const char* caption) {
  TellLossFirst();
  prompt::Tell(message, caption);
}

std::string TSectorDownload::CheckLine() const {
  const std::string check = downloader_->InterfaceCheck();
  return check.empty() ? check : "\r\n" + check;
}

void TSectorDownload::ReportStepFailed(const char* title, const char* caption) {
  const bool lost = downloader_ != nullptr && downloader_->InterfaceGone();
  Report(lost ? std::string(title) + "\r\nThe interface was lost." + CheckLine() : std::string(title), caption);
}

// On DeviceNet and CANopen the verify pass compares nothing, and the sum the
// node stores is the program's own, computed from what it meant to write:
// only the node can tell whether its flash holds the image. A back-end
// without that query leaves the last-error value alone; its checksum write
// was then the node's check (a DeviceNet node refuses a sum that does not
// match its flash, and the downloader compares the node's own sum then).
std::string TSectorDownload::ChecksumProblem(std::uint8_t sector, ChecksumAnswer answer) {
  switch (answer) {
    case ChecksumAnswer::Valid:
    case ChecksumAnswer::NoQuery:
      return {};
    case ChecksumAnswer::Invalid:
      return "The node reports a checksum error in sector " + std::to_string(sector) + ".";
    case ChecksumAnswer::Failed:
      break;
  }
  return "The node did not confirm the checksum of sector " + std::to_string(sector) + ".";
}

TSectorDownload::ChecksumAnswer TSectorDownload::AskChecksum(std::uint8_t sector) {
  std::uint32_t valid = 0;
  platform::SetLastError(kNoChecksumQuery);
  if (downloader_->ChecksumOk(sector, &valid) != 0) return valid != 0 ? ChecksumAnswer::Valid : ChecksumAnswer::Invalid;
  return platform::GetLastError() == kNoChecksumQuery ? ChecksumAnswer::NoQuery : ChecksumAnswer::Failed;
}

bool TSectorDownload::StandardUpdate(const std::string& passwordText) {
  if (EnterDownloadMode(passwordText) == 0) return false;
  // An interface lost as the sectors are read ends the update before the
  // user is asked to go on with it.
  RefreshSectorGrid();
  if (TellLossFirst()) return false;
  if (!AskWarning("Are you sure you want to Download New Firmware?\r\n Continue?")) return false;
  // The file is held, as checked, from here to the end of its download.
  TIntelHexFile reader;
  if (!ChooseDownloadFile(kStandardSector, reader)) return false;
  // The sector is erased (a failed erase is tried once more after a pause),
  // erased once more before the download, written and verified, all under
  // one progress window.
  if (RunFileDownload(kStandardSector, reader, {2, 1}) == 0) return false;
  // A Cancel during the verify kept the verified image; the update ends there.
  if (cancelledAfterWrite_) {
    prompt::Tell("Update Cancelled\r\nSector 2 holds the new firmware, verified under its checksum; it was not made "
                 "the boot sector.",
                 "Information");
    return false;
  }
  if (OnNode([this] { return downloader_->SetBootSector(kStandardSector); }) == 0) {
    ReportStepFailed("Cannot Make Sector Active!", "Warning");
    return false;
  }
  // The table marks the new boot sector before the user decides to start it.
  if (ReadBootSectorOffWindowThread()) {
    view_.SectorTablesChanged();
    // A node that answered the change but starts from another sector would
    // run its old firmware after the restart offered next.
    if (bootSector_ != kStandardSector) {
      Report("Cannot Make Sector Active!\r\nThe node starts from sector " + std::to_string(bootSector_) + ".",
             "Warning");
      return false;
    }
  }
  if (!AskCaution("Sector Download Complete\r\nExecute new Firmware?")) return false;
  if (OnNode([this] { return downloader_->ResetNode(); }) == 0) {
    ReportStepFailed("Cannot Execute New Firmware!", "Warning");
    return false;
  }
  return true;
}

bool TSectorDownload::Retrieve(const std::string& passwordText) {
  if (EnterDownloadMode(passwordText) == 0) return false;
  // The user asked for the node's sectors: a table left as it was would pass
  // for them.
  if (!RefreshSectorGrid()) ReportStepFailed("Could Not Read Sector Configuration!", "Error");
  return true;
}

void TSectorDownload::EraseSector(std::uint8_t sector) {
  if (sector >= kMaxSectors) return;
  if (!AskCaution("Erase Sector #" + std::to_string(sector) + "?")) return;
  if (sector == bootSector_ &&
      !AskCaution("Erasing the active page will set the active page to 0...\r\n       Continue?")) {
    return;
  }
  if (EraseSectorAndRefresh(sector) != 0) {
    prompt::Tell("Sector Erased!", "Success");
  } else {
    ReportStepFailed("Could Not Erase Sector!", "Error");
  }
}

void TSectorDownload::DownloadSector(std::uint8_t sector) {
  if (sector >= kMaxSectors) return;
  if (!SectorEmpty(sector)) {
    prompt::Tell("Sector Not Empty...\r\n\r\nErase Sector First!", "Error");
    return;
  }
  if (AskCaution("Download Sector #" + std::to_string(sector) + "?")) EraseAndDownload(sector);
}

void TSectorDownload::MakeBootSector(std::uint8_t sector) {
  if (downloader_ == nullptr) {
    ClearSectorGrid();
    Invalidate();
    return;
  }
  if (sector >= kMaxSectors) return;
  if (SectorEmpty(sector)) {
    prompt::Tell("Sector Empty.\r\n Cannot make current sector the Boot Sector!", "Error");
    return;
  }
  // The node would start from a sector whose image it holds damaged: the
  // question says so, and the user decides.
  const std::string damaged =
      status_[sector] == kChecksumError
          ? "Sector " + std::to_string(sector) + " failed its checksum: the node may not start from it.\r\n"
          : "";
  if (!AskCaution(damaged + "Make current sector the Boot Sector?")) return;
  if (OnNode([this, sector] { return downloader_->SetBootSector(sector); }) == 0) {
    ReportStepFailed("Cannot Make Sector Active!", "Warning");
  }
  RefreshSectorGrid();
}

bool TSectorDownload::ExecuteSector(std::uint8_t sector) {
  if (downloader_ == nullptr || sector >= kMaxSectors) return false;
  if (sector == 0) {
    prompt::Tell("Active Sector already running.\r\n", "Information");
    return false;
  }
  if (status_[sector] == kChecksumError) {
    prompt::Tell("Cannot Execute Sector!\r\nChecksum Error!", "Error");
    return false;
  }
  // The node did not answer for the sector (its checksum query or its
  // description): nothing says the firmware in it is whole, and a node
  // started into a damaged image may not come back. Through a lost
  // interface, the loss is why.
  if (status_[sector] == kUnknown) {
    if (downloader_->InterfaceGone()) {
      ReportStepFailed("Cannot Execute Sector!", "Error");
    } else {
      prompt::Tell("Cannot Execute Sector!\r\nThe node did not confirm the checksum of sector " +
                       std::to_string(sector) + ": retrieve the configuration again.",
                   "Error");
    }
    return false;
  }
  if (SectorEmpty(sector)) {
    prompt::Tell("Sector Empty!\r\n Cannot make execute an empty sector!", "Error");
    return false;
  }
  if (!AskCaution("Execute Sector #" + std::to_string(sector) + "?")) return false;
  if (sector != bootSector_) {
    const int answer = prompt::Current().Message(
        "Do you want to make this the boot sector?\r\nIf you choose \"No\" this sector will only be active until "
        "power cycle or reset!\r\n",
        "Caution", prompt::kYesNoCancel, prompt::Owner::Application);
    if (answer == prompt::kAnswerCancel) return false;
    // The user chose a lasting start; a node that did not take it is told,
    // not started as if it had.
    if (answer == prompt::kAnswerYes &&
        OnNode([this, sector] { return downloader_->SetBootSector(sector); }) == 0) {
      ReportStepFailed("Cannot Make Sector Active!", "Warning");
      return false;
    }
  }
  if (OnNode([this, sector] { return downloader_->ExecuteSector(sector); }) == 0) {
    // Through a lost interface the sector may well have started: its
    // checksum is not what failed.
    if (downloader_->InterfaceGone()) {
      ReportStepFailed("Could Not Execute Sector!", "Error");
    } else {
      Report("Could Not Execute Sector!\r\n Possible Checksum Error", "Error");
    }
    return false;
  }
  ClearSectorGrid();
  Invalidate();
  return true;
}

bool TSectorDownload::RebootNode() {
  if (downloader_ == nullptr) return false;
  if (OnNode([this] { return downloader_->ResetNode(); }) == 0) {
    // Through a lost interface the window closes and the loss is told; a
    // node that did not take the reset is told here, or the user would wait
    // for a restart that never comes.
    if (downloader_->InterfaceGone()) return false;
    const std::string title = "Could Not Reboot Node!";
    const bool silent = platform::GetLastError() == platform::kErrorTimeout;
    prompt::Tell(silent ? title + "\r\n" + TargetName() + " does not answer." : title, "Error");
    return false;
  }
  ClearSectorGrid();
  Invalidate();
  return true;
}

bool TSectorDownload::SectorEmpty(std::uint8_t sector) const {
  return sector < kMaxSectors && descriptions_[sector].Revision == kSectorEmpty;
}

bool TSectorDownload::RefreshSectorGrid() {
  if (downloader_ == nullptr) return false;
  prompt::BusyCursor busy;
  // The node is read off the window thread, into tables of its own; the
  // window meanwhile paints the sector colours it showed before.
  shownColours_ = Colours{status_, bootSector_, valid_};
  std::vector<Row> advanced;
  std::vector<Row> standard;
  const int read = view_.RunLong([&] {
    std::uint8_t count = 0;
    if (downloader_->GetSectorCount(&count) == 0) return 0;
    // The window has room for 8 sectors; a node reporting more shows the first 8.
    count = std::min<std::uint8_t>(count, kMaxSectors);
    advanced.assign(count + 1u, Row{});
    advanced[0] = HeaderRow();
    // The standard table leaves sector 0 out; it keeps its header row always.
    standard.assign(std::max<std::size_t>(count, 1), Row{});
    standard[0] = HeaderRow();
    for (std::uint8_t sector = 0; sector < count; ++sector) {
      Row& texts = advanced[sector + 1u];
      ReadSector(sector, texts);
      if (sector >= 1) standard[sector] = texts;
    }
    ReadBootSector();
    return 1;
  });
  shownColours_.reset();
  if (read == 0) return false;
  advanced_ = std::move(advanced);
  standard_ = std::move(standard);
  view_.SectorTablesChanged();
  return true;
}

bool TSectorDownload::ReadBootSector() {
  std::uint8_t boot = 0;
  if (downloader_->GetBootSector(&boot) == 0) return false;
  bootSector_ = boot;
  valid_ = true;
  return true;
}

bool TSectorDownload::ReadBootSectorOffWindowThread() {
  // The window paints the colours it showed before until the answer is in.
  shownColours_ = Colours{status_, bootSector_, valid_};
  const int read = OnNode([this] { return ReadBootSector() ? 1 : 0; });
  shownColours_.reset();
  return read != 0;
}

void TSectorDownload::ShowChecksumAnswer(std::uint8_t sector, Row& texts) {
  switch (AskChecksum(sector)) {
    case ChecksumAnswer::Invalid:
      MarkChecksumError(sector, texts);
      break;
    case ChecksumAnswer::Failed:
      // The node has the query but gave no answer: nothing says the sector is good.
      status_[sector] = kUnknown;
      texts[2] = "<unknown>";
      break;
    case ChecksumAnswer::Valid:
    case ChecksumAnswer::NoQuery:
      status_[sector] = kGood;
      texts[2] = "<ok>";
      break;
  }
}

void TSectorDownload::ReadSector(std::uint8_t sector, Row& texts) {
  texts[0] = std::to_string(sector);
  SectorDescription& description = descriptions_[sector];
  if (downloader_->GetSectorDescription(sector, &description) == 0) {
    // Whatever the record held belongs to no sector of this node.
    description = SectorDescription{};
    status_[sector] = kUnknown;
    std::fill(texts.begin() + 1, texts.end(), "Error");
    return;
  }
  std::uint32_t size = 0;
  // The size in bytes, as the messages give it, whichever way the node reports it.
  texts[1] = downloader_->GetSectorSize(sector, &size) != 0
                 ? Format("%06llX", static_cast<unsigned long long>(SectorCapacity(size)))
                 : "<unknown>";
  if (unfinished_[sector]) {
    // Part of a download that could not be erased again: damaged, whatever
    // the node says of it.
    MarkChecksumError(sector, texts);
    if (description.Revision == kSectorEmpty) return;
  } else if (description.Revision == kSectorEmpty) {
    status_[sector] = kEmpty;
    texts[2] = "<empty>";
    return;
  } else {
    ShowChecksumAnswer(sector, texts);
  }
  texts[3] = FieldText(description.Name, sizeof description.Name);
  texts[4] = FieldText(description.Description, sizeof description.Description);
  texts[5] = FieldText(description.BuildDate, sizeof description.BuildDate);
  texts[6] = FieldText(description.BuildTime, sizeof description.BuildTime);
  texts[7] = Format("%u.%u", static_cast<unsigned>((description.Revision >> 16) & 0xFF),
                    static_cast<unsigned>(description.Revision & 0xFF));
}

std::optional<TSectorDownload::CellColours> TSectorDownload::RowColours(Table table, int row) const {
  const Colours now = shownColours_ ? *shownColours_ : Colours{status_, bootSector_, valid_};
  if (!now.valid || row < 1) return std::nullopt;
  const int sector = table == Table::Advanced ? row - 1 : row;
  if (sector >= kMaxSectors) return std::nullopt;
  if (now.status[sector] == kChecksumError) return CellColours{kRed, kBlack};
  // An empty boot sector is no "Active Sector On Boot": the node has nothing to start.
  if (sector == now.boot) return CellColours{now.status[sector] == kEmpty ? kRed : kLime, kBlack};
  return std::nullopt;
}
