/*
 * Implements the file helpers the settings stores use: file stamps, opening only regular files,
 * bounded reads, ASCII case folding, and atomic replacement. FileReplacement does the replacement
 * in steps. Open resolves a symbolic link, refuses a target that is not a regular file or may not
 * be written, and creates a uniquely named temporary beside the target with the target's mode.
 * Write appends to the temporary, and Commit flushes it, renames it over the target and flushes
 * the directory. Every failure goes through Fail, which removes the temporary and turns errno into
 * a last-error code.
 */
#include "platform/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/lasterror.h"

namespace platform {

namespace {

constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorWriteFault = 29;
constexpr std::uint32_t kErrorDiskFull = 112;

// Any errno not listed here, a read failure included, becomes kErrorWriteFault.
void SetLastErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      SetLastError(kErrorPathNotFound);
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      SetLastError(kErrorAccessDenied);
      break;
    case ENOSPC:
    case EDQUOT:
      SetLastError(kErrorDiskFull);
      break;
    default:
      SetLastError(kErrorWriteFault);
  }
}

// Short writes are continued from where they stopped, and EINTR is retried. On failure errno is
// left as it was for the caller.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Flushing the directory makes the rename itself survive a crash. This is best effort, and its
// failures are ignored.
void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The file a save must replace: the target of a symbolic link, so the link
// itself survives.
std::string ResolveLink(const std::string& path) {
  struct stat info {};
  // A path that is not a link, or that lstat cannot read, comes back unchanged. A dangling link
  // makes realpath fail, so the link's own path is used.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

// "<target>.<process>-<serial>.tmp", the name CreateTemporaryBeside gives.
std::string TemporaryName(const std::string& target, pid_t process, std::uint32_t serial) {
  // For example, target /etc/a.ini, process 42 and serial 7 give /etc/a.ini.42-7.tmp.
  return target + "." + std::to_string(process) + "-" + std::to_string(serial) + ".tmp";
}

bool IsTemporaryOf(std::string_view name, std::string_view targetName) {
  // The size check makes the index at targetName.size() valid. For the target a.ini, the name
  // a.ini.42-7.tmp leaves 42-7 between the dots, which splits at the dash into two digit runs and
  // matches; a.ini.x.tmp does not match.
  if (name.size() <= targetName.size() + 1 || !name.starts_with(targetName) || name[targetName.size()] != '.') {
    return false;
  }
  std::string_view rest = name.substr(targetName.size() + 1);
  constexpr std::string_view kSuffix = ".tmp";
  if (!rest.ends_with(kSuffix)) return false;
  rest.remove_suffix(kSuffix.size());
  const std::size_t dash = rest.find('-');
  const auto allDigits = [](std::string_view digits) {
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && allDigits(rest.substr(0, dash)) && allDigits(rest.substr(dash + 1));
}

void RemoveTemporariesOf(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  // With no slash, npos + 1 wraps to 0 and the whole path is the name.
  const std::string targetName = target.substr(target.find_last_of('/') + 1);
  DIR* folder = ::opendir(directory.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(folder)) {
    if (IsTemporaryOf(entry->d_name, targetName)) stale.push_back(directory + "/" + entry->d_name);
  }
  ::closedir(folder);
  // Unlinking waits until the listing is closed, so the directory is not changed while readdir
  // walks it.
  for (const std::string& path : stale) ::unlink(path.c_str());
}

// A new file beside `target` that the replacement is written into. It is
// made as any new file is, 0666 less the umask (mkstemp would make it 0600
// whatever the umask); the name holds the process and a serial number, and
// a name a crashed process left behind is passed over.
int CreateTemporaryBeside(const std::string& target, std::string* temporary) {
  // The counter is shared by all threads, so two threads of one process never try the same name;
  // the process id keeps processes apart.
  static std::atomic<std::uint32_t> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = TemporaryName(target, ::getpid(), serial++);
    const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only EEXIST moves on to the next serial. Any other error, or 100 names that are all taken,
    // returns -1 with errno set.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Reads to the end, stopping once the file holds more than a settings file
// may: a file that grows while it is read is bounded too.
bool ReadBounded(int fd, std::string* contents) {
  contents->clear();
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetLastError(kErrorAccessDenied);
      return false;
    }
    if (got == 0) return true;
    // The check comes before the append, so contents never pass the limit. A file of exactly
    // kMaxSettingsFileSize bytes is read, and one byte more is refused.
    if (contents->size() + static_cast<std::size_t>(got) > kMaxSettingsFileSize) {
      SetLastError(kErrorFileTooLarge);
      return false;
    }
    contents->append(buffer, static_cast<std::size_t>(got));
  }
}

// Copies the file's bytes to fd; false with errno telling why when either
// side fails.
bool CopyFileTo(const std::string& path, int fd) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || !WriteAll(fd, std::string_view(buffer, static_cast<std::size_t>(got)))) {
      // errno is saved because close may overwrite it before the caller reads it.
      const int error = errno;
      ::close(in);
      errno = error;
      return false;
    }
  }
  ::close(in);
  return true;
}

}  // namespace

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    // Only ASCII A to Z are folded; bytes of 0x80 and above are left as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Strings of different lengths are rejected before either one is copied and folded.
  return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

std::string_view TrimSpaces(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(kSpaces);
  // Text made only of spaces gives an empty view. A non-empty result points into text, so it lives
  // only as long as text does.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kSpaces);
  return text.substr(first, last - first + 1);
}

bool IsSingleLine(std::string_view text) {
  // The explicit length of 3 keeps the NUL in the set of characters searched for.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

FileStamp StampOfFile(const std::string& path) {
  struct stat info {};
  // A path stat cannot read gives the default stamp, so two missing files compare equal.
  if (::stat(path.c_str(), &info) != 0) return {};
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  return stamp;
}

RegularFileOpen OpenRegularFile(const std::string& path, int* fd) {
  *fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (*fd < 0) return RegularFileOpen::kFailed;
  struct stat status {};
  if (::fstat(*fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(*fd);
    *fd = -1;
    return RegularFileOpen::kNotRegular;
  }
  const int flags = ::fcntl(*fd, F_GETFL);
  // The file is switched back to blocking only after it has been confirmed to be a regular file.
  if (flags < 0 || ::fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(*fd);
    *fd = -1;
    errno = error;
    return RegularFileOpen::kFailed;
  }
  return RegularFileOpen::kOpened;
}

bool ReadWholeFile(const std::string& path, std::string* contents) {
  int fd = -1;
  switch (OpenRegularFile(path, &fd)) {
    case RegularFileOpen::kFailed:
      // Only ENOENT means not found; every other open failure, ENOTDIR included, is reported as
      // access denied.
      SetLastError(errno == ENOENT ? kErrorFileNotFound : kErrorAccessDenied);
      return false;
    case RegularFileOpen::kNotRegular:
      SetLastError(kErrorNotRegularFile);
      return false;
    case RegularFileOpen::kOpened:
      break;
  }
  const bool read = ReadBounded(fd, contents);
  ::close(fd);
  // Nothing partly read reaches the caller.
  if (!read) contents->clear();
  return read;
}

std::string UnusableFileReason(std::uint32_t error) {
  switch (error) {
    case kErrorNotRegularFile:
      return "it is not a regular file (a folder, pipe or device)";
    case kErrorFileTooLarge:
      return "it is larger than a settings file may be (" + std::to_string(kMaxSettingsFileSize) + " bytes)";
    default:
      return "it cannot be read";
  }
}

bool ReplaceFileAtomically(const std::string& path, std::string_view contents) {
  FileReplacement replacement;
  // The first failing step stops the chain, and the destructor then removes the temporary.
  return replacement.Open(path, false) && replacement.Write(contents) && replacement.Commit();
}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  // Discard can be called any number of times, and it runs at the start of Open and in the
  // destructor.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool FileReplacement::Fail(int error) {
  // The error arrives as an argument because Discard's close and unlink may change errno.
  Discard();
  SetLastErrorFromErrno(error);
  reason_ = std::strerror(error);
  return false;
}

bool FileReplacement::Open(const std::string& path, bool keepContents) {
  // Opening again drops a temporary left by an earlier Open.
  Discard();
  target_ = ResolveLink(path);
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  // A rename over a pipe or device would put a regular file in its place.
  if (exists && !S_ISREG(old.st_mode)) {
    SetLastError(kErrorNotRegularFile);
    reason_ = "not a regular file but a folder, pipe or device";
    return false;
  }
  // The rename below could replace a file that may not be written: a file
  // made read-only keeps its content, as Windows keeps it.
  if (exists && ((old.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)) return Fail(EACCES);
  fd_ = CreateTemporaryBeside(target_, &temporary_);
  if (fd_ < 0) {
    const int error = errno;
    // The name held is one this call did not create, so it is cleared before Discard could unlink
    // it.
    temporary_.clear();
    return Fail(error);
  }
  // A file replaced keeps its mode; a new one has the mode it was made with.
  if (exists && ::fchmod(fd_, old.st_mode & 07777) != 0) return Fail(errno);
  // When keepContents is set, the copy happens before any Write, so later writes append after the
  // old bytes.
  if (exists && keepContents && !CopyFileTo(target_, fd_)) return Fail(errno);
  return true;
}

bool FileReplacement::Write(std::string_view data) {
  // Calling Write or Commit without a successful Open, or after a Commit, fails with EBADF.
  if (fd_ < 0) return Fail(EBADF);
  return WriteAll(fd_, data) || Fail(errno);
}

bool FileReplacement::Commit() {
  if (fd_ < 0) return Fail(EBADF);
  if (::fsync(fd_) != 0) return Fail(errno);
  const int fd = fd_;
  // fd_ is cleared first so that Fail's Discard does not close the same descriptor a second time.
  fd_ = -1;
  if (::close(fd) != 0) return Fail(errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno);
  // After the rename the temporary's name no longer exists, so Discard has nothing left to remove.
  temporary_.clear();
  SyncDirectory(DirectoryOf(target_));
  return true;
}

bool SaveSettingsFile(const std::string& path, std::string_view contents) {
  // This check runs before any file is touched.
  if (contents.size() > kMaxSettingsFileSize) {
    SetLastError(kErrorFileTooLarge);
    return false;
  }
  // Temporaries sit beside the link's target, so the sweep looks there.
  RemoveTemporariesOf(ResolveLink(path));
  return ReplaceFileAtomically(path, contents);
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return true;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    SetLastError(kErrorPathNotFound);
    return false;
  }
  std::string parent = DirectoryOf(path);
  // For a/b/c this creates a, then a/b, then a/b/c. The recursion stops at "." or "/", where
  // DirectoryOf returns the path itself.
  if (parent != path && !MakeDirectories(parent)) return false;
  // EEXIST is accepted because another process may have made the directory after the stat.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  // For example, x.ini gives ".", /x.ini gives "/", and /etc/x.ini gives /etc.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

DirectoryLock::DirectoryLock(const std::string& directory) {
  fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be opened leaves fd_ at -1 with no lock held and no error reported.
  if (fd_ < 0) return;
  // Only EINTR is retried; any other failure leaves the directory open but unlocked.
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
