#include "tests/drivers/portfault/failingreads.h"

#include <dlfcn.h>
#include <errno.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <system_error>

namespace porttest {
namespace {

// Zero-initialised before anything runs, so read works from the start; a
// descriptor is stored plus one.
std::array<std::atomic<int>, 8> failingDescriptors;
std::atomic<int> failureError{0};
std::atomic<int> failuresLeft{0};
// Bytes the next read of a failing descriptor may take before the failures
// start (0: none, the failures start at once).
std::atomic<std::size_t> shortReadBytes{0};

bool Failing(int fd) {
  if (failuresLeft.load() == 0) return false;
  for (const auto& descriptor : failingDescriptors) {
    if (descriptor.load() == fd + 1) return true;
  }
  return false;
}

// The size this read may take: 0 when it fails, else at most `size`.
std::size_t Allowed(int fd, std::size_t size) {
  if (!Failing(fd)) return size;
  if (const std::size_t bytes = shortReadBytes.exchange(0); bytes != 0) return std::min(bytes, size);
  int left = failuresLeft.load();
  while (left != 0 && !failuresLeft.compare_exchange_weak(left, left < 0 ? left : left - 1)) {
  }
  return left != 0 ? 0 : size;
}

}  // namespace

void FailReadPartWay(const std::string& path, int error, std::size_t bytes) {
  FailReadsOf(path, error, 1);
  shortReadBytes = bytes;
}

void FailReadsOf(const std::string& path, int error, int count) {
  ClearFailingReads();
  std::size_t next = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    if (next == failingDescriptors.size()) break;
    if (std::filesystem::read_symlink(entry.path(), ignored) != path) continue;
    failingDescriptors[next++] = std::stoi(entry.path().filename().string()) + 1;
  }
  failureError = error;
  failuresLeft = count;
}

void ClearFailingReads() {
  failuresLeft = 0;
  shortReadBytes = 0;
  for (auto& descriptor : failingDescriptors) descriptor = 0;
}

}  // namespace porttest

// Takes the place of the C library's read for the whole process (the test
// executable exports it, so the shared libraries bind to it).
extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const auto system = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  const std::size_t allowed = porttest::Allowed(fd, size);
  if (allowed == 0 && size != 0) {
    errno = porttest::failureError.load();
    return -1;
  }
  return system(fd, buffer, allowed);
}
