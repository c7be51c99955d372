/*
 * Builds the payloads of the node's write and erase commands, repeats a failed send, keeps the
 * image mirror whose sums give the sector checksum, and copies received texts into fixed fields.
 * The mirror's byte vector stays empty until its first Write, and every reader treats an empty
 * vector as all 0xFF, so Fill on an untouched mirror costs nothing.
 */
#include "app/firmwareobject.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace firmware {

std::vector<std::uint8_t> WritePayload(std::uint8_t sector, std::uint32_t address, std::uint16_t length,
                                       const std::uint8_t* data) {
  // Callers take an empty payload as invalid input.
  if (address > kMaxAddress || length > kMaxWriteBytes) return {};
  // Without its data a write would program whatever stood in their place.
  if (length > 0 && data == nullptr) return {};
  // The length is at most 32 here, so the narrowing keeps it whole.
  const std::uint8_t count = static_cast<std::uint8_t>(length);
  std::vector<std::uint8_t> payload(kWriteHeaderBytes + count, 0);
  // The address goes low byte first: 0x012345 becomes 0x45, 0x23, 0x01.
  const std::uint8_t header[kWriteHeaderBytes] = {kCommandWrite,
                                                  sector,
                                                  static_cast<std::uint8_t>(address),
                                                  static_cast<std::uint8_t>(address >> 8),
                                                  static_cast<std::uint8_t>(address >> 16),
                                                  count};
  std::ranges::copy(header, payload.begin());
  std::copy_n(data, count, payload.begin() + kWriteHeaderBytes);
  return payload;
}

std::vector<std::uint8_t> ErasePayload(std::uint8_t sector, std::size_t totalLength) {
  // The size is at least 2 so the command and sector fit: totalLength 8 gives [0x03, sector, 0, 0,
  // 0, 0, 0, 0].
  std::vector<std::uint8_t> payload(std::max<std::size_t>(totalLength, 2), 0);
  payload[0] = kCommandErase;
  payload[1] = sector;
  return payload;
}

int SendWithRetries(const std::function<int()>& send) {
  int result = 0;
  // Stops at the first non-zero result; three zero results return 0.
  for (int attempt = 0; attempt < kMaxSends && result == 0; ++attempt) result = send();
  return result;
}

ImageMirror::ImageMirror(std::size_t size) : size_(size) {}

// On a mirror never written the range is empty, which still reads as all 0xFF.
void ImageMirror::Fill() { std::fill(bytes_.begin(), bytes_.end(), 0xFF); }

void ImageMirror::Write(std::uint32_t address, std::span<const std::uint8_t> data) {
  if (address >= size_) return;
  if (bytes_.empty()) bytes_.assign(size_, 0xFF);
  // Bytes past the end are dropped: with size 0x2FFFE, 4 bytes at 0x2FFFC copy only 2.
  const std::size_t count = std::min(data.size(), size_ - address);
  std::copy_n(data.begin(), count, bytes_.begin() + address);
}

std::uint32_t ImageMirror::WordSum(std::size_t start, std::size_t words) const {
  if (start >= size_) return 0;
  // Only whole words count, so an odd last byte is left out: size 5 from start 0 gives 2 words.
  words = std::min(words, (size_ - start) / 2);
  if (bytes_.empty()) return static_cast<std::uint32_t>(words * 0xFFFF);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < words; ++i) {
    const std::size_t at = start + 2 * i;
    sum += static_cast<std::uint32_t>(bytes_[at]) | (static_cast<std::uint32_t>(bytes_[at + 1]) << 8);
  }
  return sum;
}

std::uint32_t ImageMirror::ByteSum(std::size_t count) const {
  count = std::min(count, size_);
  if (bytes_.empty()) return static_cast<std::uint32_t>(count * 0xFF);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes_[i];
  return sum;
}

std::uint8_t ImageMirror::At(std::size_t offset) const {
  if (offset >= size_) throw std::out_of_range("offset past the end of the image mirror");
  return bytes_.empty() ? 0xFF : bytes_[offset];
}

void CopyText(std::span<const std::uint8_t> received, char* field, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t length = std::min(received.size(), capacity - 1);
  // Capacity 8 and received "AB\0C" give length 2; the memset then zeroes the other 6 bytes,
  // terminator included.
  const auto nul = std::find(received.begin(), received.begin() + length, 0);
  length = static_cast<std::size_t>(nul - received.begin());
  std::memcpy(field, received.data(), length);
  std::memset(field + length, 0, capacity - length);
}

}  // namespace firmware
