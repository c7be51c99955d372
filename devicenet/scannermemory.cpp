/*
 * Keeps the scanner's buffer area free of overlaps. Find lists the gaps between taken ranges in
 * offset order, Reserve keeps or replaces a held buffer and records it, and Release gives it back.
 */
#include "devicenet/scannermemory.h"

#include <vector>

bool ScannerMemory::Find(std::uint16_t size, Kind kind, std::uint16_t* offset) const {
  std::vector<Gap> gaps;
  std::uint32_t start = kDnsBufferAreaStart;
  for (const auto& [at, length] : taken_) {
    if (at > start) gaps.push_back({start, at});
    // taken_ is ordered by offset, so gaps come out in rising order; the 32-bit sum cannot wrap at
    // the area's end.
    start = std::uint32_t{at} + length;
  }
  // The last gap is there even when empty, as the place of an empty buffer.
  gaps.push_back({start, kDnsBufferAreaEnd});
  const auto fits = [size](const Gap& gap) { return gap.end - gap.start >= size; };
  if (kind == Kind::kIo) {
    for (const Gap& gap : gaps) {
      if (!fits(gap)) continue;
      *offset = static_cast<std::uint16_t>(gap.start);
      return true;
    }
    return false;
  }
  for (auto gap = gaps.rbegin(); gap != gaps.rend(); ++gap) {
    if (!fits(*gap)) continue;
    *offset = static_cast<std::uint16_t>(gap->end - size);
    return true;
  }
  return false;
}

bool ScannerMemory::Reserve(Buffer& held, std::uint16_t size, Kind kind) {
  if (held.capacity > 0 && held.capacity >= size) return true;
  Release(held);
  if (!Find(size, kind, &held.offset)) return false;
  held.capacity = size;
  // A buffer of 0 bytes is never recorded, so it blocks no other buffer.
  if (size > 0) taken_[held.offset] = size;
  return true;
}

void ScannerMemory::Release(Buffer& held) {
  if (held.capacity > 0) taken_.erase(held.offset);
  held = Buffer{};
}
