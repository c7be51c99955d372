#pragma once
// The device buffers in an SST scanner's memory, as the scanner adapter lays
// them out: explicit buffers from the top of the buffer area downward, I/O
// buffers from its bottom upward, all in the one area, so that no two
// overlap and none leaves it. A buffer given back is used again.
#include <cstdint>
#include <map>

#include "devicenet/dnscan.h"

class ScannerMemory {
 public:
  enum class Kind { kExplicit, kIo };
  // A buffer a node holds; capacity 0 when it holds none.
  struct Buffer {
    std::uint16_t offset = 0;
    std::uint16_t capacity = 0;
  };

  // Gives every buffer back.
  void Clear() { taken_.clear(); }

  // Makes `held` a buffer of at least `size` bytes: the one held stays when
  // it is large enough, otherwise it is given back and a new one taken.
  // False, with nothing held, when the area has no room. A buffer of 0 bytes
  // takes no room; its offset is where the next buffer of its kind would go.
  bool Reserve(Buffer& held, std::uint16_t size, Kind kind);
  void Release(Buffer& held);

 private:
  struct Gap {
    std::uint32_t start;
    std::uint32_t end;
  };
  // The place for `size` bytes: the lowest gap's bottom for I/O, the highest
  // gap's top for an explicit buffer. False when no gap holds them.
  bool Find(std::uint16_t size, Kind kind, std::uint16_t* offset) const;

  std::map<std::uint16_t, std::uint16_t> taken_;  // offset -> size
};
