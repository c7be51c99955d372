/*
 * Checks that TWrittenRanges::Add takes a range only when none of its bytes was added before. Each
 * case adds its ranges in order to a fresh set and compares each return value with the expected
 * one. The cases cover touching, repeated, overlapping, empty and top-of-address-space ranges.
 */
#include "app/writtenranges.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// One call to Add: its start, its byte count, and whether Add is expected to return true.
struct Range {
    std::uint32_t address;
    std::uint32_t length;
    bool taken;
};

TEST(WrittenRangesTest, RefusesARangeThatMeetsAnEarlierOne) {
    struct Case {
        const char* name;
        std::vector<Range> adds;
    };
    // In "a range reaching into the next", 0x08 plus 0x09 bytes ends on 0x10, which is already
    // taken, so Add refuses it, while 0x08 plus 0x08 stops at 0x0F and is taken. At the top,
    // 0xFFFFFF00 plus 0xFF ends on 0xFFFFFFFE, which leaves 0xFFFFFFFF free and makes 0xFFFFFFFE a
    // repeat.
    const Case cases[] = {
        {"touching ranges on both sides", {{0x10, 0x10, true}, {0x30, 0x10, true}, {0x20, 0x10, true}}},
        {"the same range again", {{0x10, 0x10, true}, {0x10, 0x10, false}}},
        {"a last byte written again", {{0x10, 0x10, true}, {0x1F, 0x01, false}}},
        {"a range reaching into the next", {{0x10, 0x10, true}, {0x08, 0x09, false}, {0x08, 0x08, true}}},
        {"a range within merged ones", {{0x0, 0x10, true}, {0x10, 0x10, true}, {0x0C, 0x08, false}}},
        {"a range spanning a gap and what lies beyond",
         {{0x0, 0x10, true}, {0x20, 0x10, true}, {0x10, 0x11, false}, {0x10, 0x10, true}}},
        {"empty ranges meet nothing", {{0x10, 0x10, true}, {0x14, 0, true}}},
        {"the top of the address space", {{0xFFFFFF00, 0xFF, true}, {0xFFFFFFFF, 1, true}, {0xFFFFFFFE, 1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case, so ranges from one case never refuse another's.
        TWrittenRanges written;
        for (const Range& range : c.adds) {
            EXPECT_EQ(written.Add(range.address, range.length), range.taken) << std::hex << range.address;
        }
    }
}

}  // namespace
