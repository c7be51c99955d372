#pragma once
// The address ranges a firmware file writes, kept merged, so that a record
// writing an address an earlier record wrote is found in about log n steps
// however many records the file holds.
#include <cstdint>
#include <map>

class TWrittenRanges {
public:
    // Adds [address, address + length). False, with nothing added, when the
    // range meets one added before.
    bool Add(std::uint32_t address, std::uint32_t length);

private:
    // Disjoint ranges, begin → end; touching ranges are merged.
    std::map<std::uint64_t, std::uint64_t> ranges_;
};

// Whether [a, a + aLength) and [b, b + bLength) share an address.
bool RangesMeet(std::uint32_t a, std::uint32_t aLength, std::uint32_t b, std::uint32_t bLength);
