/*
 * Adds half-open ranges into a map of disjoint ranges, computed in 64 bits so that address +
 * length cannot wrap: an overlap with a neighbour refuses the add, and a neighbour that touches is
 * merged in.
 */
#include "app/writtenranges.h"

#include <algorithm>
#include <iterator>

bool TWrittenRanges::Add(std::uint32_t address, std::uint32_t length) {
    if (length == 0) return true;
    std::uint64_t begin = address;
    std::uint64_t end = begin + length;
    auto next = ranges_.lower_bound(begin);
    if (next != ranges_.end() && next->first < end) return false;
    if (next != ranges_.begin()) {
        const auto previous = std::prev(next);
        if (previous->second > begin) return false;
        // Example: holding [0x100, 0x200), Add(0x200, 0x10) merges into [0x100, 0x210), while
        // Add(0x1F0, 0x20) was refused by the check above.
        if (previous->second == begin) {
            begin = previous->first;
            ranges_.erase(previous);
        }
    }
    if (next != ranges_.end() && next->first == end) {
        end = next->second;
        next = ranges_.erase(next);
    }
    ranges_.emplace_hint(next, begin, end);
    return true;
}

bool RangesMeet(std::uint32_t a, std::uint32_t aLength, std::uint32_t b, std::uint32_t bLength) {
    const std::uint64_t begin = std::max<std::uint64_t>(a, b);
    const std::uint64_t end = std::min(std::uint64_t{a} + aLength, std::uint64_t{b} + bLength);
    return begin < end;
}
