// The Intel HEX reader on any file: every pass ends (a record at most per
// line, then a status), never writes past the caller's 255-byte buffer, shows
// a percent of 0 to 100, gives every byte a 32-bit address of its own, tells
// a file cut short only at the end of its data, and a second pass after
// Rewind delivers the same. Each record delivered is checked against its own
// line, decoded here digit by digit, and the address records before it: the
// image is the file's. The ranges the records write are checked for
// overlaps as the download's pre-check checks them, against a byte-by-byte
// count.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/Class_intelhexfile.h"
#include "app/writtenranges.h"
#include "platform/lasterror.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

struct Record {
  std::uint32_t address;
  std::vector<std::uint8_t> data;
  bool operator==(const Record&) const = default;
};

struct Pass {
  std::vector<Record> records;
  std::uint32_t status = 0;
  bool cutShort = false;
  bool operator==(const Pass&) const = default;
};

// The file's lines as the reader splits them: at CR LF, LF or a lone CR,
// up to a Ctrl-Z.
std::vector<std::string_view> SplitLines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::uint32_t Hex(std::string_view line, std::size_t at, std::size_t digits) {
  FUZZ_CHECK(line.size() >= at + digits);
  return static_cast<std::uint32_t>(std::stoul(std::string(line.substr(at, digits)), nullptr, 16));
}

// The file as a reference: where each record's bytes belong and what they are.
class Reference {
 public:
  explicit Reference(std::string_view text) : lines_(SplitLines(text)) {}

  // The record the reader delivered from line `number` (1 is the first),
  // after every line before it was taken as a record.
  void Check(std::uint32_t number, std::uint32_t address, std::uint8_t length, const std::uint8_t* data) {
    FUZZ_CHECK(number >= 1 && number <= lines_.size());
    for (; next_ + 1 < number; ++next_) {
      const std::string_view line = lines_[next_];
      const std::uint32_t type = Hex(line, 7, 2);
      if (type == 0x02 || type == 0x04) base_ = Hex(line, 9, 4) << (type == 0x02 ? 4 : 16);
    }
    const std::string_view line = lines_[number - 1];
    next_ = number;
    FUZZ_CHECK(line.front() == ':');
    const std::uint32_t type = Hex(line, 7, 2);
    FUZZ_CHECK(address == base_ + Hex(line, 3, 4));
    FUZZ_CHECK(length == (type == 0x00 ? Hex(line, 1, 2) : 0));
    for (std::size_t i = 0; i < length; ++i) FUZZ_CHECK(data[i] == Hex(line, 9 + 2 * i, 2));
  }

 private:
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
  std::uint32_t base_ = 0;
};

Pass ReadPass(TIntelHexFile& reader, std::size_t lines, Reference reference) {
  Pass pass;
  // Exactly as large as the reader may fill, so a byte more is caught.
  auto buffer = std::make_unique<std::uint8_t[]>(TIntelHexFile::kMaxRecordBytes);
  for (std::size_t calls = 0;; ++calls) {
    FUZZ_CHECK(calls <= lines + 1);
    std::uint32_t address = 0;
    std::uint8_t length = 0;
    const int got = reader.ReadRecord(&address, &length, buffer.get());
    FUZZ_CHECK(reader.Percent() <= 100);
    if (got == 0) {
      pass.status = platform::GetLastError();
      FUZZ_CHECK(pass.status == kHexStatusEndOfData || pass.status == kHexStatusNoColon ||
            pass.status == kHexStatusMalformedLine);
      // Only the end of the data can come without its end record, and such
      // an end always names its cause.
      pass.cutShort = reader.CutShort();
      FUZZ_CHECK(!pass.cutShort || (pass.status == kHexStatusEndOfData && !reader.ProblemReport().empty()));
      return pass;
    }
    // Every byte delivered has a 32-bit address of its own.
    FUZZ_CHECK(std::uint64_t{address} + length <= std::uint64_t{1} << 32);
    reference.Check(reader.LineNumber(), address, length, buffer.get());
    pass.records.push_back({address, std::vector<std::uint8_t>(buffer.get(), buffer.get() + length)});
  }
}

// Each record is refused exactly when it writes an address an earlier one
// wrote; refused records are not added, as the pre-check stops there.
void CheckWrittenRanges(const Pass& pass) {
  TWrittenRanges written;
  std::set<std::uint64_t> addresses;
  for (const Record& record : pass.records) {
    const std::uint64_t begin = record.address;
    const std::uint64_t end = begin + record.data.size();
    bool meets = false;
    for (std::uint64_t at = begin; at < end && !meets; ++at) meets = addresses.contains(at);
    FUZZ_CHECK(written.Add(record.address, static_cast<std::uint32_t>(record.data.size())) == !meets);
    if (meets) return;
    for (std::uint64_t at = begin; at < end; ++at) addresses.insert(at);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader takes a path: the input goes into a file in memory.
  const int fd = ::memfd_create("hexfile-fuzz", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  std::size_t lines = 1;
  // Every CR or LF ends one line at most.
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n' || data[i] == '\r';

  TIntelHexFile reader;
  FUZZ_CHECK(reader.Open(path) == 1);
  const Reference reference(std::string_view(reinterpret_cast<const char*>(data), size));
  const Pass first = ReadPass(reader, lines, reference);
  FUZZ_CHECK(reader.Rewind() == 1);
  FUZZ_CHECK(reader.Percent() == 0);
  FUZZ_CHECK(ReadPass(reader, lines, reference) == first);
  CheckWrittenRanges(first);
  ::close(fd);
  return 0;
}
