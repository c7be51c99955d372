#pragma once
// Fuzz input bytes as a file in memory (on the shared-memory file system
// where there is one), under a path that readers taking a file name can
// open and writers can replace; removed with the object. A real file in a
// folder of its own, since a save writes a new file beside the old one and
// renames it over it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzzcheck.h"

class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : path_(Folder().path + "/" + std::to_string(Folder().serial++)) {
    std::ofstream out(path_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good());
  }
  ~MemoryFile() { ::unlink(path_.c_str()); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::string Path() const { return path_; }

 private:
  // The process's folder, removed at its end.
  struct TFolder {
    TFolder() {
      struct stat info {};
      const bool shm = ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0;
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(shm ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp") + "/fuzz-files-XXXXXX";
      FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
      path = pattern;
    }
    ~TFolder() { ::rmdir(path.c_str()); }
    std::string path;
    unsigned long serial = 0;
  };
  static TFolder& Folder() {
    static TFolder folder;
    return folder;
  }
  std::string path_;
};
