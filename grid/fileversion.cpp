// The version of a program file, read from the version resource of a
// portable-executable image. Every offset and count comes from the file and
// is checked against the file's size before it is followed.
#include <cstdint>
#include <fstream>
#include <optional>

#include "grid/duruzav.h"

namespace {

constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kSubdirectory = 0x80000000;
// VS_VERSION_INFO: three words, the key "VS_VERSION_INFO" in UTF-16 with its
// terminator, then padding to a double word.
constexpr std::uint32_t kFixedInfoOffset = 40;

class TImageReader {
 public:
  explicit TImageReader(const AnsiString& fileName) : in_(fileName, std::ios::binary) {
    if (in_) in_.seekg(0, std::ios::end);
    size_ = in_ ? static_cast<std::uint64_t>(in_.tellg()) : 0;
  }

  std::optional<std::uint32_t> Read(std::uint64_t offset, int bytes) {
    if (!in_ || offset + bytes > size_) return std::nullopt;
    unsigned char raw[4] = {};
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_.read(reinterpret_cast<char*>(raw), bytes)) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | raw[i];
    return value;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

struct TSection {
  std::uint32_t address, size, fileOffset;
};

class TVersionLookup {
 public:
  explicit TVersionLookup(const AnsiString& fileName) : file_(fileName) {}

  std::optional<std::uint32_t> MostSignificantVersion() {
    const auto mz = file_.Read(0, 2), header = file_.Read(0x3C, 4);
    if (!mz || *mz != 0x5A4D || !header) return std::nullopt;
    const std::uint64_t pe = *header;
    const auto signature = file_.Read(pe, 4), sections = file_.Read(pe + 6, 2), optional = file_.Read(pe + 20, 2),
               magic = file_.Read(pe + 24, 2);
    if (!signature || *signature != 0x4550 || !sections || !optional || !magic) return std::nullopt;
    // The data directories follow the optional header's fixed part, which
    // is longer in 64-bit images.
    const std::uint64_t directories = pe + 24 + (*magic == 0x20B ? 112 : 96);
    const auto count = file_.Read(directories - 4, 4);
    if (!count || *count < 3) return std::nullopt;
    const auto resources = file_.Read(directories + 2 * 8, 4);
    if (!resources || *resources == 0) return std::nullopt;
    sectionTable_ = pe + 24 + *optional;
    sectionCount_ = *sections;
    const auto root = FileOffset(*resources);
    if (!root) return std::nullopt;
    resourceRoot_ = *root;
    return FromResources();
  }

 private:
  std::optional<std::uint64_t> FileOffset(std::uint32_t address) {
    for (std::uint32_t i = 0; i < sectionCount_; ++i) {
      const std::uint64_t entry = sectionTable_ + std::uint64_t{i} * 40;
      const auto start = file_.Read(entry + 12, 4), raw = file_.Read(entry + 16, 4), at = file_.Read(entry + 20, 4);
      if (!start || !raw || !at) return std::nullopt;
      if (address >= *start && address - *start < *raw) return std::uint64_t{*at} + (address - *start);
    }
    return std::nullopt;
  }

  // The entry of a resource directory with the given id, or its first
  // entry when any will do; its target, relative to the resource root.
  std::optional<std::uint32_t> Entry(std::uint64_t directory, std::optional<std::uint32_t> id) {
    const auto named = file_.Read(directory + 12, 2), ids = file_.Read(directory + 14, 2);
    if (!named || !ids) return std::nullopt;
    const std::uint32_t entries = *named + *ids;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint64_t entry = directory + 16 + std::uint64_t{i} * 8;
      const auto name = file_.Read(entry, 4), target = file_.Read(entry + 4, 4);
      if (!name || !target) return std::nullopt;
      if (!id || *name == *id) return target;
    }
    return std::nullopt;
  }

  std::optional<std::uint32_t> FromResources() {
    // Type, then the first name, then the first language.
    const auto byType = Entry(resourceRoot_, kVersionResourceType);
    if (!byType || !(*byType & kSubdirectory)) return std::nullopt;
    const auto byName = Entry(resourceRoot_ + (*byType & ~kSubdirectory), std::nullopt);
    if (!byName || !(*byName & kSubdirectory)) return std::nullopt;
    const auto byLanguage = Entry(resourceRoot_ + (*byName & ~kSubdirectory), std::nullopt);
    if (!byLanguage || (*byLanguage & kSubdirectory)) return std::nullopt;
    const std::uint64_t dataEntry = resourceRoot_ + *byLanguage;
    const auto address = file_.Read(dataEntry, 4), size = file_.Read(dataEntry + 4, 4);
    if (!address || !size || *size < kFixedInfoOffset + 16) return std::nullopt;
    const auto data = FileOffset(*address);
    if (!data) return std::nullopt;
    // The root block's value is the fixed file information.
    const auto valueLength = file_.Read(*data + 2, 2), signature = file_.Read(*data + kFixedInfoOffset, 4);
    if (!valueLength || *valueLength < 16 || !signature || *signature != kFixedInfoSignature) return std::nullopt;
    return file_.Read(*data + kFixedInfoOffset + 8, 4);
  }

  TImageReader file_;
  std::uint64_t sectionTable_ = 0;
  std::uint32_t sectionCount_ = 0;
  std::uint64_t resourceRoot_ = 0;
};

}  // namespace

int GetFileVersion(const AnsiString& fileName) {
  const auto version = TVersionLookup(fileName).MostSignificantVersion();
  return version ? static_cast<int>(*version) : -1;
}
