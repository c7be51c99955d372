/*
 * Tests TIntelHexFile, a reader of Intel HEX text files, by writing files into a scratch folder
 * and reading them back through ReadRecord. ReadOne wraps one call and sets the platform
 * last-error value beforehand, so the status a call leaves can be told apart from none. ReadPass
 * repeats ReadOne until the first 0 result. Open must succeed before anything is read, and Rewind
 * starts the opened content again from its first line. The cases cover record parsing, address
 * bases, line ends, progress percent, problem reports, refused files and files made by external
 * tools.
 */
#include "app/Class_intelhexfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/lasterror.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// One delivered record: the absolute address of its first byte and its data bytes. The defaulted
// == compares both fields, which lets EXPECT_EQ compare whole vectors of records.
struct Record {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Record&) const = default;
};

// GoogleTest finds this overload by argument lookup and uses it to print a Record in failure
// messages. Bytes go through int so they print as hex numbers, not as characters. std::hex stays
// set on the stream afterwards.
void PrintTo(const Record& record, std::ostream* out) {
    *out << std::hex << "{0x" << record.address << ":";
    for (const std::uint8_t byte : record.bytes) *out << " " << int{byte};
    *out << "}";
}

// A value the reader never leaves, so that a 0 result without a status shows.
constexpr std::uint32_t kNoStatus = 0x5A5A5A5A;

// The full outcome of one ReadRecord call, together with the progress the reader reports just
// after it.
struct Step {
    int result;
    std::uint32_t status;  // kNoStatus when the call left none
    Record record;
    std::uint8_t percent;
};

// The status is read right after the call, before Percent, so no later call can replace it.
Step ReadOne(TIntelHexFile& reader) {
    Step step{};
    // Sized to the reader's own limit, because ReadRecord writes up to that many bytes into this
    // buffer.
    std::uint8_t data[TIntelHexFile::kMaxRecordBytes];
    std::uint8_t length = 0;
    // Without this, a status left by an earlier call would pass for one this call set.
    platform::SetLastError(kNoStatus);
    step.result = reader.ReadRecord(&step.record.address, &length, data);
    step.status = platform::GetLastError();
    // Data is copied only on success. On a 0 result the length and buffer may hold nothing
    // meaningful, so the record stays empty.
    if (step.result != 0) step.record.bytes.assign(data, data + length);
    step.percent = reader.Percent();
    return step;
}

// The records of one pass plus the status and percent of the call that ended it.
struct Pass {
    std::vector<Record> records;
    std::uint32_t status;  // the status of the call that ended the pass
    std::uint8_t percent;
};

// Reads as the download thread does: records until the first 0 result.
Pass ReadPass(TIntelHexFile& reader) {
    // The loop has no exit condition of its own and relies on the reader eventually returning 0.
    // Every edge case below ends at end of data or at an error.
    Pass pass{};
    for (Step step = ReadOne(reader);; step = ReadOne(reader)) {
        if (step.result == 0) {
            pass.status = step.status;
            pass.percent = step.percent;
            return pass;
        }
        pass.records.push_back(step.record);
    }
}

// A well-formed data record line, checksum included.
std::string DataLine(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
    // Builds a type 00 record with upper-case digits. For address 0x0000 and bytes {0x11} the
    // fields are 01 00 00 00 11, their sum is 0x12, and the checksum is the low byte of -0x12,
    // giving ":0100000011EE".
    std::string line = ":";
    std::uint8_t sum = 0;
    const auto put = [&](std::uint8_t field) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        line += kDigits[field >> 4];
        line += kDigits[field & 0x0F];
        // The sum wraps modulo 256, as the format's checksum does.
        sum = static_cast<std::uint8_t>(sum + field);
    };
    put(static_cast<std::uint8_t>(bytes.size()));
    // Only a 16-bit offset fits in the record. Higher address bits need a separate type 02 or 04
    // record before this line.
    put(static_cast<std::uint8_t>(address >> 8));
    put(static_cast<std::uint8_t>(address));
    put(0x00);
    for (const std::uint8_t byte : bytes) put(byte);
    // Two's-complement negation makes the sum of all fields, checksum included, come to 0 modulo
    // 256.
    put(static_cast<std::uint8_t>(-sum));
    return line + "\n";
}

// Bytes 0, 1, 2 and so on, wrapping at 256. For the count of 255 used below, each byte is distinct
// and equals its index.
std::vector<std::uint8_t> Iota(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// Every test gets a fresh scratch folder and a reader that has no file open.
class IntelHexFileTest : public ::testing::Test {
protected:
    // Every test writes into the scratch folder, so nothing can run if it could not be made.
    void SetUp() override { ASSERT_TRUE(scratch_.Created()); }

    // Writes in binary mode, so CR, LF and Ctrl-Z bytes reach the file unchanged. The temporary
    // stream is closed at the end of its statement, so the file is complete before its path is
    // returned.
    std::string WriteFile(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    benchtest::TempDir scratch_{"hexreader"};
    // A reference into scratch_. It works only because scratch_ is declared above it and is
    // therefore built first.
    const fs::path& dir_ = scratch_.Path();
    TIntelHexFile reader_;
};

// The text of one file, the records a full pass should deliver, and the status that should end the
// pass.
struct EdgeCase {
    const char* name;
    std::string text;
    std::vector<Record> records;
    std::uint32_t status;
};

// Each case reuses the same reader and the same file name. A new Open on the same reader must
// therefore forget the previous file's state and address base.
TEST_F(IntelHexFileTest, DeliversRecordsAndEndsWithStatus) {
    const std::vector<std::uint8_t> full = Iota(255);
    const EdgeCase cases[] = {
        {"empty file", "", {}, kHexStatusEndOfData},
        {"end-of-file record ends the pass, later lines unread",
         ":0100000011EE\n:00000001FF\nnot a record\n", {{0x0, {0x11}}}, kHexStatusEndOfData},
        {"no end-of-file record: end of file ends the pass",
         ":0100000011EE\n:0100010022DC\n", {{0x0, {0x11}}, {0x1, {0x22}}}, kHexStatusEndOfData},
        {"last line without newline", ":0100000011EE", {{0x0, {0x11}}}, kHexStatusEndOfData},
        {"extended segment address 0x1000", ":020000021000EC\n:0100000022DD\n",
         {{0x10000, {0x22}}}, kHexStatusEndOfData},
        {"extended linear address 0x0001", ":020000040001F9\n:0100000033CC\n:00000001FF\n",
         {{0x10000, {0x33}}}, kHexStatusEndOfData},
        {"a linear base replaces a segment base",
         ":020000021000EC\n:020000040002F8\n:0101000044BA\n", {{0x20100, {0x44}}},
         kHexStatusEndOfData},
        {"wrong checksum ends the pass before the record", ":0100000011EE\n:0200100001020000\n",
         {{0x0, {0x11}}}, kHexStatusMalformedLine},
        {"wrong checksum of an address record", ":020000040001F8\n:0100000011EE\n", {},
         kHexStatusMalformedLine},
        {"no checksum", ":0100000011\n", {}, kHexStatusMalformedLine},
        {"a line of Ctrl-Z ends the file", ":0100000011EE\n\x1A", {{0x0, {0x11}}}, kHexStatusEndOfData},
        {"nothing after a Ctrl-Z is read", ":0100000011EE\n\x1A\nnot a record\n", {{0x0, {0x11}}},
         kHexStatusEndOfData},
        {"a Ctrl-Z inside a record cuts it", ":0100000011\x1A" "EE\n", {}, kHexStatusMalformedLine},
        {"blanks after the checksum", ":0100000011EE \t \n", {{0x0, {0x11}}}, kHexStatusEndOfData},
        {"text after the checksum refuses the line", ":0100000011EE   ; boot vector\n", {},
         kHexStatusMalformedLine},
        {"a record after the checksum: its line end was lost", ":0100000011EE:0100010022DC\n", {},
         kHexStatusMalformedLine},
        {"lone CR line ends", ":0100000011EE\r:0100010022DC\r:00000001FF\r",
         {{0x0, {0x11}}, {0x1, {0x22}}}, kHexStatusEndOfData},
        {"CR LF, LF and lone CR mixed", ":0100000011EE\r\n:0100010022DC\r:0100020033CA\n:00000001FF",
         {{0x0, {0x11}}, {0x1, {0x22}}, {0x2, {0x33}}}, kHexStatusEndOfData},
        {"CR CR LF holds an empty line", ":0100000011EE\r\r\n:00000001FF\n", {{0x0, {0x11}}},
         kHexStatusNoColon},
        {"lower-case digits", ":02abcd00feed9b\n", {{0xABCD, {0xFE, 0xED}}}, kHexStatusEndOfData},
        {"CRLF line ends", ":020000040001F9\r\n:02000A000102F1\r\n:00000001FF\r\n",
         {{0x1000A, {0x01, 0x02}}}, kHexStatusEndOfData},
        {"data record of length 0", ":00123400BA\n", {{0x1234, {}}}, kHexStatusEndOfData},
        {"start address records are empty records",
         ":020000040001F9\n:0400000512345678E3\n:0400000300001234B3\n",
         {{0x10000, {}}, {0x10000, {}}}, kHexStatusEndOfData},
        {"a record of an unknown type without data is an empty record", ":00123406B4\n",
         {{0x1234, {}}}, kHexStatusEndOfData},
        {"a record of an unknown type with data is refused", ":0100000011EE\n:0112340611A2\n",
         {{0x0, {0x11}}}, kHexStatusMalformedLine},
        {"a record of 255 bytes is read whole", DataLine(0xFF00, full) + ":00000001FF\n",
         {{0xFF00, full}}, kHexStatusEndOfData},
        // Segment addresses wrap at the end of the segment, linear ones run on:
        // a record across the end of a segment would be written elsewhere than
        // the file means, so it is refused rather than guessed at.
        {"a record up to the end of its segment", DataLine(0xFFFE, {1, 2}), {{0xFFFE, {1, 2}}},
         kHexStatusEndOfData},
        {"a record across the end of the 16-bit address space", DataLine(0xFFFE, {1, 2, 3}), {},
         kHexStatusMalformedLine},
        {"a record across the end of its segment", ":020000021000EC\n" + DataLine(0xFFFF, {1, 2}), {},
         kHexStatusMalformedLine},
        {"a record across 64 KiB under a linear address", ":020000040001F9\n" + DataLine(0xFFFF, {1, 2}),
         {{0x1FFFF, {1, 2}}}, kHexStatusEndOfData},
        // Past the last 32-bit address a byte has no address of its own: it
        // would be written at address 0.
        {"a record up to the end of the 32-bit address space", ":02000004FFFFFC\n" + DataLine(0xFFFE, {1, 2}),
         {{0xFFFFFFFE, {1, 2}}}, kHexStatusEndOfData},
        {"a record across the end of the 32-bit address space", ":02000004FFFFFC\n" + DataLine(0xFFFF, {1, 2}),
         {}, kHexStatusMalformedLine},
        {"line without colon after a record", ":0100000011EE\n0100010022DC\n:0100020033CA\n",
         {{0x0, {0x11}}}, kHexStatusNoColon},
        {"empty line", ":0100000011EE\n\n:00000001FF\n", {{0x0, {0x11}}}, kHexStatusNoColon},
        {"data pair that is not hex", ":0100000011EE\n:020010001G2200\n", {{0x0, {0x11}}},
         kHexStatusMalformedLine},
        {"declared length longer than the line", ":10000000010203\n", {},
         kHexStatusMalformedLine},
        {"declared length cut by the line's CR", ":030000000102\r\n", {},
         kHexStatusMalformedLine},
        {"segment record without its value", ":02000002\n", {}, kHexStatusMalformedLine},
        {"linear record with half a value", ":0200000400\n", {}, kHexStatusMalformedLine},
        // The base would come from the checksum digits, or from a value that
        // is not the record's: the data would land elsewhere than the file says.
        {"segment record of one byte", ":0100000210ED\n:0100000022DD\n", {}, kHexStatusMalformedLine},
        {"linear record of one byte", ":0100000401FA\n:0100000022DD\n", {}, kHexStatusMalformedLine},
        {"linear record of three bytes", ":03000004000100F8\n:0100000022DD\n", {},
         kHexStatusMalformedLine},
        {"header too short", ":1000\n", {}, kHexStatusMalformedLine},
        {"bare colon", ":\n", {}, kHexStatusMalformedLine},
        {"header digit not hex", ":1X00000000\n", {}, kHexStatusMalformedLine},
        {"header with a sign", ":-1000000\n", {}, kHexStatusMalformedLine},
        {"line longer than any record", ":0100000011" + std::string(2000, '0') + "\n", {},
         kHexStatusMalformedLine},
    };
    // SCOPED_TRACE adds the case name to any failure, so one failing entry in the table can be
    // found.
    for (const EdgeCase& edge : cases) {
        SCOPED_TRACE(edge.name);
        // Rewriting case.hex between cases is fine because Open keeps what it read, as a later
        // test checks.
        ASSERT_EQ(reader_.Open(WriteFile("case.hex", edge.text)), 1);
        const Pass pass = ReadPass(reader_);
        EXPECT_EQ(pass.records, edge.records);
        EXPECT_EQ(pass.status, edge.status);
    }
}

// After a pass, the reader keeps the path, the number of the line that ended it, and a
// user-readable reason. When a pass ends normally at an end record, the reason is empty.
TEST_F(IntelHexFileTest, TellsWhichLineOfWhichFileIsBadAndWhy) {
    struct Case {
        std::string text;
        std::uint32_t line;
        std::string problem;
    };
    const Case cases[] = {
        {":0100000011EE\n:0100010022DD\n", 2, "the record's checksum does not match"},
        {":020000040001F9\n:0100000011EE\n\x7F" "ELF\n", 3, "the line does not start with \":\""},
        {":0100000011EE\n:10000000010203\n", 2, "the record's data are cut short or not hex digits"},
        {":0100000011EE\n:00000001FF\n", 2, ""},
        {":0100000011EE\r:0100010022DC 22\r\n", 2, "the line goes on after the record's checksum"},
        {":0100000011EE\n:0100000401FA\n", 2, "the address record does not hold a two-byte address"},
        {":02000004FFFFFC\n:02FFFF000102FD\n", 2, "the record runs past the end of the 32-bit address space"},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.text);
        const std::string path = WriteFile("bad.hex", bad.text);
        ASSERT_EQ(reader_.Open(path), 1);
        ReadPass(reader_);
        EXPECT_EQ(reader_.Path(), path);
        EXPECT_EQ(reader_.LineNumber(), bad.line);
        EXPECT_EQ(reader_.Problem(), bad.problem);
    }
}

// The end of the data is told whichever way the file ends; a file that ends
// before its end record is marked cut short, with the cause for the user.
TEST_F(IntelHexFileTest, TellsAFileThatEndsWithoutItsEndRecord) {
    // cutShort is true whenever end of data came without a type 01 record, whether from the file's
    // end or from a Ctrl-Z.
    struct Case {
        const char* name;
        std::string text;
        bool cutShort;
    };
    const Case cases[] = {
        {"empty file", "", true},
        {"data records only", ":0100000011EE\n:0100010022DC\n", true},
        {"last line without newline", ":0100000011EE", true},
        {"a Ctrl-Z before the end record", ":0100000011EE\n\x1A\n:00000001FF\n", true},
        {"end record", ":0100000011EE\n:00000001FF\n", false},
        {"end record without newline, then a Ctrl-Z", ":00000001FF\x1A", false},
        {"lines after the end record", ":00000001FF\nnot a record\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile("end.hex", c.text);
        ASSERT_EQ(reader_.Open(path), 1);
        // Every case ends with kHexStatusEndOfData. The cut-short verdict is given only by
        // CutShort and ProblemReport, not by the status.
        EXPECT_EQ(ReadPass(reader_).status, kHexStatusEndOfData);
        EXPECT_EQ(reader_.CutShort(), c.cutShort);
        EXPECT_EQ(reader_.ProblemReport(),
                  c.cutShort ? path + ": the file ends without its end record: it may be cut short." : "");
        // The next pass starts with no verdict of the last.
        ASSERT_EQ(reader_.Rewind(), 1);
        // Without this reset, a file that ended cut short once would keep the verdict through
        // later passes.
        EXPECT_FALSE(reader_.CutShort());
    }
}

// Percent is lines consumed over total lines plus one. The extra one means 100 is reached only by
// the read that finds nothing left.
TEST_F(IntelHexFileTest, PercentCountsLinesReadOfLinesPlusOne) {
    // Four lines: the line count is 5, and the first record needs two lines.
    ASSERT_EQ(reader_.Open(WriteFile(
                  "a.hex", ":020000040001F9\n:0100000011EE\n:0100010022DC\n:00000001FF\n")),
              1);
    // Before any read, no lines have been consumed, so the percent is 0 of 5.
    EXPECT_EQ(reader_.Percent(), 0);
    // The first record needs the address line and a data line, which is 2 of 5 lines or 40%. Each
    // later record adds one line: 3/5 gives 60 and 4/5 gives 80.
    const std::uint8_t expected[] = {40, 60, 80};
    for (const std::uint8_t percent : expected) EXPECT_EQ(ReadOne(reader_).percent, percent);

    // An empty file has a line count of 1, so the first read, which finds no line, reports 1/1,
    // which is 100.
    ASSERT_EQ(reader_.Open(WriteFile("empty.hex", "")), 1);
    const Step step = ReadOne(reader_);
    EXPECT_EQ(step.status, kHexStatusEndOfData);
    EXPECT_EQ(step.percent, 100);

    // Lines after a Ctrl-Z are not part of the file.
    ASSERT_EQ(reader_.Open(WriteFile("z.hex", ":0100000011EE\n\x1A\n:0100010022DC\n:0100020033CA\n")), 1);
    // Only the record line before the Ctrl-Z counts, so the total is 1 + 1 = 2. After one line the
    // percent is 1/2, which is 50.
    EXPECT_EQ(ReadOne(reader_).percent, 50);
    EXPECT_EQ(ReadOne(reader_).percent, 100);
}

// A CR LF pair is one line end and a lone CR ends its line, wherever they
// fall in a file longer than 64 KiB: each shift of the text puts another
// byte of a line at the 64 KiB mark.
TEST_F(IntelHexFileTest, LineEndsAcrossTheReadBlocksCountOnce) {
    // The file passes 64 KiB, so it is read in more than one block. Each shift moves a different
    // byte of the line ends across the block boundary.
    for (const char* lineEnd : {"\r\n", "\r"}) {
        for (std::size_t shift = 0; shift < 16; ++shift) {
            SCOPED_TRACE(std::string(lineEnd == std::string("\r") ? "CR" : "CR LF") + ", shift " +
                         std::to_string(shift));
            // The spaces after the first checksum are allowed blanks. They only push every later
            // byte one position further per shift.
            std::string text = ":0100000011EE" + std::string(shift, ' ') + lineEnd;
            std::vector<Record> expected = {{0x0, {0x11}}};
            // The loop stops once the text exceeds 70000 bytes, which is past 65536. At about 15
            // bytes per line, the uint16 address stays far below its wrap.
            for (std::uint16_t address = 1; text.size() < 70000; ++address) {
                const std::uint8_t byte = static_cast<std::uint8_t>(address);
                std::string line = DataLine(address, {byte});
                // Drops DataLine's LF so the line end under test can be used in its place.
                line.pop_back();
                text += line + lineEnd;
                expected.push_back({address, {byte}});
            }
            ASSERT_EQ(reader_.Open(WriteFile("blocks.hex", text)), 1);
            const Pass pass = ReadPass(reader_);
            ASSERT_EQ(pass.records, expected);
            EXPECT_EQ(pass.status, kHexStatusEndOfData);
            // One read per line and one that finds none: the line count was right.
            EXPECT_EQ(reader_.LineNumber(), expected.size() + 1);
            EXPECT_EQ(pass.percent, 100);
        }
    }
}

// A line longer than the read block counts as one line, like any other, and
// the reader finds the next line behind it, whichever way lines end.
TEST_F(IntelHexFileTest, OverlongLineIsOneLine) {
    // The line is 200000 digits long, well over one read block, so its end lies several blocks
    // after its start.
    for (const std::string lineEnd : {"\n", "\r", "\r\n"}) {
        for (const char first : {':', '0'}) {
            SCOPED_TRACE(std::string("overlong line starting with ") + first + ", line end of " +
                         std::to_string(lineEnd.size()) + " character(s) from code " + std::to_string(+lineEnd[0]));
            const std::string longLine = first + std::string(200000, '1') + lineEnd;
            ASSERT_EQ(reader_.Open(WriteFile("long.hex", ":0100000011EE" + lineEnd + longLine + ":0100010022DC" +
                                                             lineEnd)),
                      1);
            // A colon start makes it a malformed record, while a non-colon start is refused before
            // any parsing. Either way, the reading goes on at the next line.
            const std::uint32_t longLineStatus = first == ':' ? kHexStatusMalformedLine : kHexStatusNoColon;
            // There are three lines plus one, so each line read adds 25%. The refused long line
            // still counts as one line, taking the percent to 50.
            const Step expected[] = {{1, kNoStatus, {0x0, {0x11}}, 25},
                                     {0, longLineStatus, {}, 50},
                                     {1, kNoStatus, {0x1, {0x22}}, 75},
                                     {0, kHexStatusEndOfData, {}, 100}};
            for (const Step& want : expected) {
                const Step got = ReadOne(reader_);
                EXPECT_EQ(got.result, want.result);
                EXPECT_EQ(got.status, want.status);
                // The record is compared only on success, because a 0 result leaves it empty.
                if (want.result != 0) {
                    EXPECT_EQ(got.record, want.record);
                }
                EXPECT_EQ(got.percent, want.percent);
            }
        }
    }
}

// The first pass ends with a linear base of 0x10000. If Rewind kept that base, the first record of
// the second pass would come out at 0x10000 instead of 0.
TEST_F(IntelHexFileTest, RewindStartsOverWithBaseZero) {
    const std::string text = ":0100000011EE\n:020000040001F9\n:0100000022DD\n";
    ASSERT_EQ(reader_.Open(WriteFile("a.hex", text)), 1);
    const Pass first = ReadPass(reader_);
    ASSERT_EQ(first.records, (std::vector<Record>{{0x0, {0x11}}, {0x10000, {0x22}}}));

    EXPECT_EQ(reader_.Rewind(), 1);
    EXPECT_EQ(reader_.Percent(), 0);
    const Pass second = ReadPass(reader_);
    EXPECT_EQ(second.records, first.records);
    EXPECT_EQ(second.status, kHexStatusEndOfData);
    EXPECT_EQ(second.percent, 100);
}

// If b.hex inherited a.hex's linear base of 0x10000, its record would appear at 0x10020 instead of
// 0x20.
TEST_F(IntelHexFileTest, OpeningAnotherFileStartsAfresh) {
    ASSERT_EQ(reader_.Open(WriteFile("a.hex", ":020000040001F9\n:0100000011EE\n")), 1);
    ASSERT_EQ(ReadOne(reader_).record.address, 0x10000u);

    ASSERT_EQ(reader_.Open(WriteFile("b.hex", ":0100200022BD\n")), 1);
    const Pass pass = ReadPass(reader_);
    EXPECT_EQ(pass.records, (std::vector<Record>{{0x20, {0x22}}}));
    EXPECT_EQ(pass.status, kHexStatusEndOfData);
}

// Each read below checks that no file stays open after a failed Open.
TEST_F(IntelHexFileTest, WithoutAnOpenFileNothingIsRead) {
    EXPECT_EQ(ReadOne(reader_).status, kHexStatusNoFile);
    EXPECT_EQ(reader_.Rewind(), 0);

    EXPECT_EQ(reader_.Open((dir_ / "missing.hex").string()), 0);
    // A missing file is reported through the platform last-error value, not through ProblemReport.
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
    EXPECT_EQ(ReadOne(reader_).status, kHexStatusNoFile);

    // A directory opens as a stream on Linux but cannot be read.
    EXPECT_EQ(reader_.Open(dir_.string()), 0);
    EXPECT_EQ(reader_.ProblemReport(), dir_.string() + ": it is not a regular file (a folder, pipe or device).");
    EXPECT_EQ(ReadOne(reader_).status, kHexStatusNoFile);

    // A failed Open leaves no earlier file open either.
    ASSERT_EQ(reader_.Open(WriteFile("a.hex", ":0100000011EE\n")), 1);
    EXPECT_EQ(reader_.Open((dir_ / "missing.hex").string()), 0);
    EXPECT_EQ(ReadOne(reader_).status, kHexStatusNoFile);
}

// Opening a named pipe for reading waits for a writer: the reader must
// refuse it at once rather than hold the window thread.
TEST_F(IntelHexFileTest, ANamedPipeIsRefusedAtOnce) {
    // mkfifo creates the pipe, and opening a pipe for reading blocks until some writer opens it.
    const std::string pipe = (dir_ / "pipe.hex").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Open runs on another thread so that the test can time it out instead of hanging.
    std::future<int> opened = std::async(std::launch::async, [&] { return reader_.Open(pipe); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // The future returned by std::async waits in its destructor, so the blocked Open has to be
        // released before FAIL returns from the test.
        const int writer = open(pipe.c_str(), O_WRONLY);  // lets the waiting Open go on
        close(writer);
        FAIL() << "Open waits for a writer to the pipe";
    }
    EXPECT_EQ(opened.get(), 0);
    EXPECT_EQ(reader_.ProblemReport(), pipe + ": it is not a regular file (a folder, pipe or device).");
    EXPECT_EQ(ReadOne(reader_).status, kHexStatusNoFile);
}

// What Open read is what every pass delivers: a file rewritten in place or
// replaced after Open changes nothing of it.
TEST_F(IntelHexFileTest, PassesDeliverTheFileAsOpenedWhateverHappensToItAfter) {
    // Rewritten content of the same length overwrites every byte of the opened file.
    const std::string path = WriteFile("a.hex", DataLine(0, {0x11, 0x22}) + ":00000001FF\n");
    ASSERT_EQ(reader_.Open(path), 1);
    const std::vector<Record> opened = {{0x0, {0x11, 0x22}}};
    const std::string other = DataLine(0, {0x33, 0x44}) + ":00000001FF\n";
    {
        // Opening with in and out together does not truncate. The file keeps its length, and only
        // its bytes change.
        std::ofstream inPlace(path, std::ios::binary | std::ios::in | std::ios::out);
        inPlace << other;
    }
    EXPECT_EQ(ReadPass(reader_).records, opened) << "rewritten in place";
    // Renaming puts a different file at the same path. Rewind must go on serving the content that
    // Open read.
    fs::rename(WriteFile("b.hex", "garbage\n"), path);
    ASSERT_EQ(reader_.Rewind(), 1);
    EXPECT_EQ(ReadPass(reader_).records, opened) << "replaced";
    fs::remove(path);
    ASSERT_EQ(reader_.Rewind(), 1);
    // Even after the path is removed, Rewind succeeds and the pass ends normally at the end
    // record.
    const Pass removed = ReadPass(reader_);
    EXPECT_EQ(removed.records, opened) << "removed";
    EXPECT_EQ(removed.status, kHexStatusEndOfData);
}

// A file far larger than any firmware file (chosen by mistake) is refused
// at once, before anything of it is read; one of the largest size taken is
// read. Sparse files keep this cheap.
TEST_F(IntelHexFileTest, AFileLargerThanAnyFirmwareFileIsRefusedUnread) {
    // resize_file extends a one-colon file with zero bytes. On file systems that support sparse
    // files, this takes no disk space for the zeros.
    const auto sized = [&](const char* name, std::uint64_t size) {
        const std::string path = WriteFile(name, ":");
        fs::resize_file(path, size);
        return path;
    };
    // Sizes of one byte over the limit and of 8 GiB, which is far above it. Both must be refused
    // from their size alone.
    for (const std::uint64_t size : {std::uint64_t{TIntelHexFile::kMaxFileBytes} + 1, std::uint64_t{8} << 30}) {
        SCOPED_TRACE(size);
        const std::string path = sized("huge.hex", size);
        platform::SetLastError(kNoStatus);
        EXPECT_EQ(reader_.Open(path), 0);
        // A refused size reports access denied through last-error and gives a readable reason
        // through ProblemReport.
        EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
        EXPECT_EQ(reader_.ProblemReport(), path + ": the file is too large for a firmware file (more than 32 MiB).");
        EXPECT_EQ(ReadOne(reader_).status, kHexStatusNoFile);
    }
    // A file exactly at the limit opens. Its first line, a colon followed by zeros, is then
    // refused as malformed.
    ASSERT_EQ(reader_.Open(sized("largest.hex", TIntelHexFile::kMaxFileBytes)), 1);
    const Step first = ReadOne(reader_);
    EXPECT_EQ(first.status, kHexStatusMalformedLine) << "a colon and zero bytes: no record";
}

struct ToolCase {
    const char* name;
    const char* program;
    std::string arguments;  // with {in} and {out} for the file names
    std::uint32_t offset;   // address of the binary's first byte in the file
};

// Replaces only the first occurrence of field. The result is returned unchanged if the field is
// absent.
std::string Substitute(std::string text, const std::string& field, const std::string& value) {
    const std::size_t at = text.find(field);
    return at == std::string::npos ? text : text.replace(at, field.size(), value);
}

// Files made by other tools, above 64 KiB with their address records, must
// give back exactly the binary they were made from.
TEST_F(IntelHexFileTest, FilesFromOtherToolsGiveBackTheirBinary) {
    // The fixed seed makes the same pseudo-random binary on every run. At 150000 bytes, it crosses
    // at least two 64 KiB boundaries for every offset used.
    std::vector<std::uint8_t> binary(150000);
    std::mt19937 random(7);
    for (std::uint8_t& byte : binary) byte = static_cast<std::uint8_t>(random());
    const std::string binaryPath =
        WriteFile("image.bin", std::string(binary.begin(), binary.end()));
    const std::string hexPath = (dir_ / "image.hex").string();

    const ToolCase cases[] = {
        {"objcopy, linear addresses", OBJCOPY_PROGRAM, "-I binary -O ihex {in} {out}", 0},
        {"objcopy, start below a 64 KiB boundary", OBJCOPY_PROGRAM,
         "-I binary -O ihex --change-addresses 0x7FFF3 {in} {out}", 0x7FFF3},
        {"srec_cat, linear addresses, 255-byte records", SREC_CAT_PROGRAM,
         "{in} -binary -offset 0x12345 -o {out} -intel -obs=255", 0x12345},
        {"srec_cat, segment addresses, 255-byte records", SREC_CAT_PROGRAM,
         "{in} -binary -offset 0x8000 -o {out} -intel -address-length=3 -obs=255", 0x8000},
        {"srec_cat, CRLF line ends", SREC_CAT_PROGRAM,
         "{in} -binary -offset 0x3F000 -o {out} -intel -crlf -obs=32", 0x3F000},
    };
    for (const ToolCase& tool : cases) {
        SCOPED_TRACE(tool.name);
        // GTEST_SKIP returns from the whole test, so once one program is found to be absent, no
        // later case runs.
        if (!fs::exists(tool.program)) GTEST_SKIP() << tool.program << " is not installed";
        // Both paths are placed in single quotes so the shell keeps them whole.
        const std::string command =
            std::string(tool.program) + " " +
            Substitute(Substitute(tool.arguments, "{in}", "'" + binaryPath + "'"), "{out}",
                       "'" + hexPath + "'");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        ASSERT_EQ(reader_.Open(hexPath), 1);
        const Pass pass = ReadPass(reader_);
        EXPECT_EQ(pass.status, kHexStatusEndOfData);
        std::vector<std::uint8_t> image(binary.size());
        std::size_t delivered = 0;
        for (const Record& record : pass.records) {
            ASSERT_GE(record.address, tool.offset);
            // The check runs before the copy, so a record outside the binary's range cannot write
            // past the end of image.
            ASSERT_LE(record.address - tool.offset + record.bytes.size(), image.size());
            std::copy(record.bytes.begin(), record.bytes.end(),
                      image.begin() + (record.address - tool.offset));
            delivered += record.bytes.size();
        }
        // The byte count catches data delivered twice or more than once. The image comparison
        // catches data placed at the wrong address.
        EXPECT_EQ(delivered, binary.size());
        EXPECT_TRUE(image == binary);
    }
}

}  // namespace
