// The grid's reader of a program image's version resource: any bytes give
// a version or -1 without reading past the file's end (the sanitizers
// watch the reads; every 32-bit answer is a version).
//
// Input: the program image's bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "grid/duruzav.h"
#include "tests/fuzz/memoryfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile image(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)GetFileVersion(image.Path());
  return 0;
}
