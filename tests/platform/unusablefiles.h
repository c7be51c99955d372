#pragma once
// What may stand at a settings file's name instead of a file a store can use:
// a named pipe (its open would wait for a writer), a link to a character
// device (read without end), a link to a pipe (a save would put a regular
// file in its place), and a regular file larger than any settings file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/textfile.h"

namespace benchtest {

enum class Unusable { kPipe, kDeviceLink, kPipeLink, kOversized };

struct UnusableFile {
  Unusable kind;
  const char* what;
  std::uint32_t error;   // the last-error value a read or a save leaves
  bool regular;          // whether a save may replace it
};

inline constexpr UnusableFile kUnusableFiles[] = {
    {Unusable::kPipe, "named pipe", platform::kErrorNotRegularFile, false},
    {Unusable::kDeviceLink, "link to a character device", platform::kErrorNotRegularFile, false},
    {Unusable::kPipeLink, "link to a named pipe", platform::kErrorNotRegularFile, false},
    {Unusable::kOversized, "oversized file", platform::kErrorFileTooLarge, true},
};

// Puts the kind of file at path (a pipe a link leads to goes beside it).
inline void MakeUnusableFile(const UnusableFile& file, const std::string& path) {
  namespace fs = std::filesystem;
  fs::remove(path);
  const std::string pipe = path + ".pipe";
  switch (file.kind) {
    case Unusable::kPipe:
      ::mkfifo(path.c_str(), 0644);
      break;
    case Unusable::kDeviceLink:
      fs::create_symlink("/dev/zero", path);
      break;
    case Unusable::kPipeLink:
      fs::remove(pipe);
      ::mkfifo(pipe.c_str(), 0644);
      fs::create_symlink(pipe, path);
      break;
    case Unusable::kOversized:
      std::ofstream(path) << std::string(platform::kMaxSettingsFileSize, ';') << '\n';
      break;
  }
}

// What stands at path: its type through links, and its size.
inline std::string Describe(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "missing";
  return std::to_string(status.st_mode & S_IFMT) + "/" + std::to_string(status.st_size);
}

}  // namespace benchtest
