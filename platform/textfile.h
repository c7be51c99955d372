#pragma once
// Helpers shared by every store of the platform that keeps a text file (the
// INI files, the registry): file stamps, opening regular files alone (the HEX
// reader's too), bounded whole-file reads and atomic replacement, directory
// locks, and the ASCII case folding the Windows stores compare names with.
//
// Failures leave a code in the last-error value (lasterror.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What identifies one version of a file on disk: a save by rename gives a new
// inode, an edit in place a new size or modification time.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOfFile(const std::string& path);

// A folder, pipe or device where a regular file is wanted, and a settings
// file larger than any store writes.
inline constexpr std::uint32_t kErrorNotRegularFile = 222;
inline constexpr std::uint32_t kErrorFileTooLarge = 223;

// The most a settings file (an INI file, the registry) may hold: many times
// what the program's own settings take, and a bound on what a read keeps.
inline constexpr std::size_t kMaxSettingsFileSize = 4 * 1024 * 1024;

enum class RegularFileOpen { kOpened, kNotRegular, kFailed };
// Opens a file for reading only when it is a regular file. The open does not
// wait (a named pipe would hold the caller until a writer appears); a folder,
// pipe or device is refused and closed again. On kOpened *fd is the file,
// whose reads block as usual; kFailed leaves errno telling why.
RegularFileOpen OpenRegularFile(const std::string& path, int* fd);

// Reads a whole settings file. False with kErrorFileNotFound when it does not
// exist, kErrorNotRegularFile when it is a folder, pipe or device,
// kErrorFileTooLarge past kMaxSettingsFileSize, else kErrorAccessDenied.
bool ReadWholeFile(const std::string& path, std::string* contents);
// Why a read or a save of the file failed, for a message, from the last-error
// value it left.
std::string UnusableFileReason(std::uint32_t error);

// Replaces the file by a temporary file in the same directory, written and
// flushed to disk first, so a reader sees either the old or the new file and
// a crash never leaves half a file. Keeps the permissions of the old file; a
// new file is made 0666 less the umask, as any program makes one. A file
// without write permission is not replaced (kErrorAccessDenied), nor is a
// folder, pipe or device, a symbolic link's target included
// (kErrorNotRegularFile).
bool ReplaceFileAtomically(const std::string& path, std::string_view contents);

// Saves a settings file (an INI file, the registry) through
// ReplaceFileAtomically. Contents larger than kMaxSettingsFileSize, which no
// read would take back, are refused with kErrorFileTooLarge and the file left
// as it was. Temporaries of the same file that an earlier save left behind
// (ended between writing and renaming) are removed first: the caller holds
// the directory's lock (DirectoryLock), under which every save of a settings
// file runs, so none of them belongs to a save in progress.
bool SaveSettingsFile(const std::string& path, std::string_view contents);

// The same replacement written in parts, for files too large to build in
// memory first: Open makes the temporary file (with the old file's bytes
// first when keepContents is set, to append to them), Write adds to it and
// Commit flushes it to disk and renames it over the file. Until Commit
// succeeds the file stays as it was; the temporary file goes with the
// object. A failing call returns false, sets the last-error value and
// leaves the system's reason in Reason().
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool Open(const std::string& path, bool keepContents);
  bool Write(std::string_view data);
  bool Commit();
  // Why the last call failed, in the system's words ("No space left on
  // device"); for a file that may not be replaced, what it is.
  const std::string& Reason() const { return reason_; }

 private:
  bool Fail(int error);
  void Discard();
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::string reason_;
};

// Creates a directory and its parents.
bool MakeDirectories(const std::string& path);

// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& path);

// Holds an advisory lock on a directory while it lives, so that processes
// changing files in it take turns (read, change, save). Waits for the lock.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& directory);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

// ASCII case folding and comparison, as the Windows stores compare names.
std::string FoldCase(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string_view TrimSpaces(std::string_view text);
// No line break and no NUL: text a line of the stores' files can hold.
bool IsSingleLine(std::string_view text);

}  // namespace platform
