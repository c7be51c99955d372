#include "app/Class_intelhexfile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/lasterror.h"
#include "platform/textfile.h"

namespace {

// A file written while it was read is read again, a few times at most.
constexpr int kReadAttempts = 3;
// The longest record is 521 characters (":", 8 header digits, 255 data pairs,
// the checksum). Lines up to this length are parsed, so that a record with
// trailing blanks still reads; longer lines are malformed.
constexpr std::size_t kMaxLineLength = 1024;
// ":" + length, address and type digits: the data start here.
constexpr std::size_t kHeaderLength = 9;

enum RecordType : std::uint8_t {
    kData = 0x00,
    kEndOfFile = 0x01,
    kExtendedSegmentAddress = 0x02,
    kStartSegmentAddress = 0x03,
    kExtendedLinearAddress = 0x04,
    kStartLinearAddress = 0x05,
};

constexpr std::uint8_t kNotHex = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeHexDigitTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNotHex);
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<std::uint8_t>(10 + i);
        table['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kHexDigit = MakeHexDigitTable();

// Decodes `digits` hex digits at `text` into `value`; false when one is not a
// hex digit. The caller makes sure the characters are there.
bool DecodeHex(const char* text, int digits, std::uint32_t& value) {
    std::uint32_t result = 0;
    for (int i = 0; i < digits; ++i) {
        const std::uint8_t digit = kHexDigit[static_cast<unsigned char>(text[i])];
        if (digit == kNotHex) return false;
        result = (result << 4) | digit;
    }
    value = result;
    return true;
}

// Decodes `count` pairs of hex digits at the start of `text` into `bytes`;
// false when the text holds fewer pairs or one is not hex.
bool DecodeBytes(std::string_view text, std::size_t count, std::uint8_t* bytes) {
    if (text.size() < 2 * count) return false;
    const char* pair = text.data();
    for (std::size_t i = 0; i < count; ++i, pair += 2) {
        const std::uint8_t high = kHexDigit[static_cast<unsigned char>(pair[0])];
        const std::uint8_t low = kHexDigit[static_cast<unsigned char>(pair[1])];
        if ((high | low) > 0x0F) return false;  // one of them is kNotHex
        bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return true;
}

struct RecordHeader {
    std::uint32_t length;
    std::uint32_t address;
    std::uint32_t type;
};

bool DecodeHeader(std::string_view line, RecordHeader& header) {
    if (line.size() < kHeaderLength) return false;
    const char* digits = line.data() + 1;
    return DecodeHex(digits, 2, header.length) && DecodeHex(digits + 2, 4, header.address) &&
           DecodeHex(digits + 6, 2, header.type);
}

// An address record carries its 16-bit value as its two data bytes, high
// byte first.
constexpr std::uint32_t kAddressRecordBytes = 2;
// The 16-bit record addresses of a segment (or of a file without address
// records) wrap at its end.
constexpr std::uint32_t kSegmentBytes = 0x10000;
// Record addresses under a linear base run on up to the last 32-bit address.
constexpr std::uint64_t kAddressSpaceBytes = std::uint64_t{1} << 32;

std::uint32_t OpenErrorCode(int error) {
    return error == ENOENT || error == ENOTDIR ? platform::kErrorFileNotFound
                                               : platform::kErrorAccessDenied;
}

// A Ctrl-Z ends a text file, as the files' home systems read them; what
// follows it is not part of the file.
constexpr char kEndOfText = '\x1A';

// The wrapping sum of a record's header and data bytes.
std::uint8_t RecordSum(const RecordHeader& header, const std::uint8_t* bytes) {
    std::uint32_t sum = header.length + (header.address >> 8) + header.address + header.type;
    for (std::uint32_t i = 0; i < header.length; ++i) sum += bytes[i];
    return static_cast<std::uint8_t>(sum);
}

// Blanks may follow a record's checksum; anything else there is not part of
// a record this reader understands.
bool OnlyBlanks(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// The bytes up to the first Ctrl-Z.
std::size_t BeforeEndOfText(const char* bytes, std::size_t count) {
    const auto* stop = static_cast<const char*>(std::memchr(bytes, kEndOfText, count));
    return stop != nullptr ? static_cast<std::size_t>(stop - bytes) : count;
}

// A line ends at CR LF, LF or a lone CR, as the files' home systems write
// them. The first CR or LF at or after `from`, or the text's size. Searched
// a window at a time: in a file whose lines end with a lone CR, a search for
// an LF through the rest of the file for each line would make reading it
// take the square of its size.
std::size_t LineEndFrom(std::string_view text, std::size_t from) {
    // Every record line with its line end fits one window.
    constexpr std::size_t kWindow = kMaxLineLength + 2;
    for (; from < text.size(); from += kWindow) {
        const char* begin = text.data() + from;
        const std::size_t count = std::min(kWindow, text.size() - from);
        const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', count));
        const std::size_t beforeNewline = newline != nullptr ? static_cast<std::size_t>(newline - begin) : count;
        const auto* carriageReturn = static_cast<const char*>(std::memchr(begin, '\r', beforeNewline));
        if (carriageReturn != nullptr) return from + static_cast<std::size_t>(carriageReturn - begin);
        if (newline != nullptr) return from + beforeNewline;
    }
    return text.size();
}

// Past the line end at `at`: a CR LF pair is one line end.
std::size_t PastLineEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return at;
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

// The lines of the text: every LF, every CR that no LF follows, and a last
// line without its line end.
std::uint64_t CountLines(std::string_view text) {
    if (text.empty()) return 0;
    std::uint64_t lines = 0;
    const char* end = text.data() + text.size();
    // memchr scans many bytes at a time, where a plain count goes byte by byte.
    for (const char* lf = text.data();
         (lf = static_cast<const char*>(std::memchr(lf, '\n', static_cast<std::size_t>(end - lf)))) != nullptr; ++lf) {
        ++lines;
    }
    for (const char* cr = text.data();
         (cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<std::size_t>(end - cr)))) != nullptr; ++cr) {
        if (cr + 1 == end || cr[1] != '\n') ++lines;
    }
    const char last = text.back();
    return lines + (last != '\n' && last != '\r' ? 1 : 0);
}

// The file's identity and last change, to tell whether it was written while
// it was read.
bool SameVersion(const struct stat& before, const struct stat& after) {
    return before.st_ino == after.st_ino && before.st_size == after.st_size &&
           before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec &&
           before.st_ctim.tv_sec == after.st_ctim.tv_sec && before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

}  // namespace

int TIntelHexFile::Fail(std::uint32_t status, const char* problem) {
    problem_ = problem;
    platform::SetLastError(status);
    return 0;
}

TIntelHexFile::TIntelHexFile() = default;

TIntelHexFile::~TIntelHexFile() { Close(); }

std::string TIntelHexFile::ProblemReport() const {
    if (problem_ == nullptr) return {};
    const std::string where =
        line_number_ > 0 && !cut_short_ ? "Line " + std::to_string(line_number_) + " of " + path_ : path_;
    return where + ": " + problem_ + ".";
}

void TIntelHexFile::Close() {
    open_ = false;
    text_.reset();
    text_size_ = 0;
}

std::uint64_t TIntelHexFile::MaxFileBytesFor(std::uint64_t targetBytes) {
    constexpr std::uint64_t kCharactersPerByte = 16;  // ":01AAAA00DDCC", a blank, CR LF
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    // Far past any target a 32-bit size can name: the product cannot wrap.
    const std::uint64_t target = std::min<std::uint64_t>(targetBytes, std::uint64_t{1} << 40);
    const std::uint64_t text = target * kCharactersPerByte + (target / 0x10000 + 2) * kHeaderLength * 2;
    return std::max(kMaxFileBytes, std::min((text + kMiB - 1) / kMiB * kMiB, ProcessBudgetBytes()));
}

std::uint64_t TIntelHexFile::ProcessBudgetBytes() {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    std::uint64_t room = UINT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) room = std::uint64_t(pages) * std::uint64_t(pageSize);
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit {};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            room = std::min<std::uint64_t>(room, limit.rlim_cur);
    }
    return std::max(kMaxFileBytes, room / 4 / kMiB * kMiB);
}

// Opens without waiting: a named pipe would otherwise hold the caller until
// a writer appears. Only a regular file of a firmware file's size is read,
// and it is read whole here: the passes and the check before them read
// these bytes, not the file, so a file written or replaced in the meantime
// changes nothing of what is downloaded.
int TIntelHexFile::Open(const std::string& path, std::uint64_t maxFileBytes) {
    Close();
    path_ = path;
    line_number_ = 0;  // a refusal names the file, not a line of the last one
    int fd = -1;
    const platform::RegularFileOpen opened = platform::OpenRegularFile(path, &fd);
    if (opened == platform::RegularFileOpen::kNotRegular)
        return Fail(platform::kErrorAccessDenied, "it is not a regular file (a folder, pipe or device)");
    if (opened == platform::RegularFileOpen::kFailed) return Fail(OpenErrorCode(errno), "the file cannot be opened");
    const int result = ReadWhole(fd, maxFileBytes);
    ::close(fd);
    if (result == 0) return 0;
    text_size_ = BeforeEndOfText(text_.get(), text_size_);
    const std::uint64_t lines = CountLines(Text());
    // One more than the lines: the read that finds none ends the pass at 100 percent.
    line_count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(lines + 1, UINT32_MAX));
    open_ = true;
    ResetPosition();
    return 1;
}

// The whole file into text_, as one version of it: a file that changes while
// it is read (a build step writing it) is read again.
int TIntelHexFile::ReadWhole(int fd, std::uint64_t maxFileBytes) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) return Fail(platform::kErrorAccessDenied, "the file cannot be read");
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (static_cast<std::uint64_t>(before.st_size) > maxFileBytes) return FailTooLarge(maxFileBytes);
        const int read = ReadBytes(fd, static_cast<std::size_t>(before.st_size));
        if (read < 0) return Fail(platform::kErrorNotEnoughMemory, "there is not enough memory to read the file");
        if (read == 0) return Fail(platform::kErrorAccessDenied, "the file cannot be read");
        struct stat after {};
        if (::fstat(fd, &after) != 0) return Fail(platform::kErrorAccessDenied, "the file cannot be read");
        if (SameVersion(before, after) && text_size_ == static_cast<std::size_t>(after.st_size)) return 1;
        before = after;
    }
    Close();
    return Fail(platform::kErrorSharingViolation, "the file kept changing while it was read");
}

// The bytes from the start of the file, into memory of the size the file had
// and one byte more, which tells a file that grew meanwhile (its version
// check then reads it again). 1 when read, -1 when the memory cannot be had,
// 0 on a read error.
int TIntelHexFile::ReadBytes(int fd, std::size_t expected) {
    Close();
    text_.reset(new (std::nothrow) char[expected + 1]);
    if (text_ == nullptr) return -1;
    std::size_t size = 0;
    while (size <= expected) {
        const ssize_t got = ::pread(fd, text_.get() + size, expected + 1 - size, static_cast<off_t>(size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            Close();
            return 0;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    text_size_ = size;
    return 1;
}

int TIntelHexFile::FailTooLarge(std::uint64_t maxFileBytes) {
    Close();
    too_large_problem_ = "the file is too large for a firmware file (more than " +
                         std::to_string(maxFileBytes >> 20) + " MiB)";
    return Fail(platform::kErrorAccessDenied, too_large_problem_.c_str());
}

void TIntelHexFile::ResetPosition() {
    problem_ = nullptr;
    base_address_ = 0;
    linear_base_ = false;
    line_number_ = 0;
    percent_ = 0;
    position_ = 0;
    cut_short_ = false;
}

int TIntelHexFile::Rewind() {
    if (!open_) return 0;
    ResetPosition();
    return 1;
}

void TIntelHexFile::AdvanceLine() {
    ++line_number_;
    const std::uint64_t percent = std::uint64_t{line_number_} * 100 / line_count_;
    percent_ = static_cast<std::uint8_t>(std::min<std::uint64_t>(percent, 100));
}

// The next line without its line end; false at the end of the text. A line
// longer than any record is handed out cut at kMaxLineLength + 1 characters
// (too long to be a record) and the reader goes on behind it.
bool TIntelHexFile::NextLine(std::string_view& line) {
    const std::string_view text = Text();
    if (position_ >= text.size()) return false;
    const std::size_t end = LineEndFrom(text, position_);
    line = text.substr(position_, std::min(end - position_, kMaxLineLength + 1));
    position_ = PastLineEnd(text, end);
    return true;
}

int TIntelHexFile::ReadRecord(std::uint32_t* address, std::uint8_t* length, std::uint8_t* data) {
    if (!open_) return Fail(kHexStatusNoFile);
    for (;;) {
        AdvanceLine();
        std::string_view line;
        if (!NextLine(line)) {
            cut_short_ = true;
            return Fail(kHexStatusEndOfData, "the file ends without its end record: it may be cut short");
        }
        if (line.empty() || line.front() != ':')
            return Fail(kHexStatusNoColon, "the line does not start with \":\"");
        RecordHeader header;
        if (line.size() > kMaxLineLength || !DecodeHeader(line, header))
            return Fail(kHexStatusMalformedLine, "the line is not an Intel HEX record");
        // A record is trusted only whole and with a matching checksum: a
        // damaged file must never reach the node.
        std::uint8_t scratch[kMaxRecordBytes];
        std::uint8_t* bytes = header.type == kData ? data : scratch;
        const std::string_view body = line.substr(kHeaderLength);
        std::uint8_t checksum = 0;
        if (!DecodeBytes(body, header.length, bytes) ||
            !DecodeBytes(body.substr(2 * header.length), 1, &checksum))
            return Fail(kHexStatusMalformedLine, "the record's data are cut short or not hex digits");
        // What follows a checksum may be another record whose line end was
        // lost: nothing of such a line is taken.
        if (!OnlyBlanks(body.substr(2 * header.length + 2)))
            return Fail(kHexStatusMalformedLine, "the line goes on after the record's checksum");
        if (static_cast<std::uint8_t>(RecordSum(header, bytes) + checksum) != 0)
            return Fail(kHexStatusMalformedLine, "the record's checksum does not match");

        switch (header.type) {
        case kData:
            // The record's last bytes would belong at the segment's start, not
            // behind its end, where the data are written one after the other.
            if (!linear_base_ && header.address + header.length > kSegmentBytes)
                return Fail(kHexStatusMalformedLine, "the record runs past the end of its 64 KiB segment");
            // Nor has a byte past the last 32-bit address an address of its
            // own: it would be written at address 0.
            if (std::uint64_t{base_address_} + header.address + header.length > kAddressSpaceBytes)
                return Fail(kHexStatusMalformedLine, "the record runs past the end of the 32-bit address space");
            *address = base_address_ + header.address;
            *length = static_cast<std::uint8_t>(header.length);
            return 1;
        case kEndOfFile:
            return Fail(kHexStatusEndOfData);
        case kExtendedSegmentAddress:
        case kExtendedLinearAddress: {
            // Of any other length, the value would be taken from digits that
            // are not the record's address, and the data placed elsewhere
            // than the file says.
            if (header.length != kAddressRecordBytes)
                return Fail(kHexStatusMalformedLine, "the address record does not hold a two-byte address");
            const std::uint32_t value = (std::uint32_t{bytes[0]} << 8) | bytes[1];
            linear_base_ = header.type == kExtendedLinearAddress;
            base_address_ = linear_base_ ? value << 16 : value << 4;
            continue;
        }
        default:
            // Bytes of a record type this reader does not know may belong to
            // the image: left out, the node would get another image.
            if (header.type != kStartSegmentAddress && header.type != kStartLinearAddress && header.length > 0)
                return Fail(kHexStatusMalformedLine, "the record carries data of an unknown record type");
            // Start address records and empty ones carry nothing to write.
            *address = base_address_ + header.address;
            *length = 0;
            return 1;
        }
    }
}
