#pragma once
// Reads an Intel HEX firmware file (".HEX", ".H86") record by record for the
// download thread: each data record comes out as an absolute address, a
// length and its data bytes. The reader also tells how far the file has been
// read, in percent, for the progress window. It only reads. Lines end at
// CR LF, LF or a lone CR.
//
// Open reads the whole file, once: every pass after it, and every Rewind,
// reads those bytes. What is checked is what is downloaded, whatever
// happens to the file on the disk in the meantime.
//
// Failures are told by a 0 result and a status code in the calling thread's
// last-error value (platform::GetLastError), listed below.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Status codes left in the last-error value.
inline constexpr std::uint32_t kHexStatusEndOfData = 0xFFFFFFFF;  // -1: end-of-file record or end of file
inline constexpr std::uint32_t kHexStatusNoFile = 0xFFFFFFFD;     // -3: no file open
// -4: a line does not start with ":".
inline constexpr std::uint32_t kHexStatusNoColon = 0xFFFFFFFC;
// -5: a line starts with ":" but is not a record that can be trusted: a field
// or data pair that is not hex digits, fewer data pairs than the declared
// length, no checksum or one that does not match, anything but blanks after
// the checksum, an address record that does not hold a two-byte value, a data
// record that runs past the end of its 64 KiB segment or of the 32-bit
// address space, data in a record of an unknown type, or a line longer than
// any record. Nothing of such a line is delivered.
inline constexpr std::uint32_t kHexStatusMalformedLine = 0xFFFFFFFB;

class TIntelHexFile {
public:
    // The caller's buffer for ReadRecord must hold this many bytes.
    static constexpr std::size_t kMaxRecordBytes = 255;
    // The largest file Open takes where the target's size is not known. The
    // largest image of the usual targets is 0x80000 bytes; written one byte
    // per record (15 characters with CR LF) its file is 7.5 MiB. A larger file is no firmware file (chosen by mistake), and refusing it
    // before reading keeps the window responsive.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{32} << 20;
    // The largest file that can fill a target of `targetBytes` bytes: one
    // data byte per record, with a blank to spare after each and an address
    // record every 64 KiB, in whole MiB; never below kMaxFileBytes, nor
    // above ProcessBudgetBytes (a target's size may be told wrong).
    static std::uint64_t MaxFileBytesFor(std::uint64_t targetBytes);
    // The most a file read whole may take of the process: a quarter of the
    // physical memory and of the process's address-space and data limits,
    // in whole MiB, never below kMaxFileBytes.
    static std::uint64_t ProcessBudgetBytes();

    TIntelHexFile();
    ~TIntelHexFile();
    TIntelHexFile(const TIntelHexFile&) = delete;
    TIntelHexFile& operator=(const TIntelHexFile&) = delete;

    // Reads the file whole and counts its lines for the percent. A file
    // already open is closed first; the reader starts at the file's first line.
    // 0 when the file cannot be opened or read, is not a regular file, is
    // larger than maxFileBytes or than the memory can hold, or kept changing
    // while it was read (platform error code left in the last-error value),
    // else 1.
    int Open(const std::string& path, std::uint64_t maxFileBytes = kMaxFileBytes);

    // Delivers the next data record: its absolute address, its length and up
    // to 255 data bytes into `data`. Address records are applied on the way.
    // 1 for a record; 0 when there is none, with a status code from above.
    int ReadRecord(std::uint32_t* address, std::uint8_t* length, std::uint8_t* data);

    // Back to the first line with base address, line number and percent 0.
    // 0 when no file is open, else 1.
    int Rewind();

    // Lines read × 100 / line count after the latest ReadRecord; 0 to 100.
    std::uint8_t Percent() const { return percent_; }

    // The file of the latest Open.
    const std::string& Path() const { return path_; }
    // The line the latest ReadRecord ended on (1 is the first line).
    std::uint32_t LineNumber() const { return line_number_; }
    // The latest ReadRecord reached the end of the file without an end
    // record. Its status is still the end of the data, but a file copied
    // only in part ends so at a line boundary: no image is taken from it.
    bool CutShort() const { return cut_short_; }
    // What is wrong when the latest Open or ReadRecord failed on the file, or
    // found it cut short; empty otherwise.
    std::string_view Problem() const { return problem_ != nullptr ? problem_ : ""; }
    // The problem as the user is told it: "Line 12 of PATH: problem.", or
    // "PATH: problem." when it concerns the whole file; empty when none.
    std::string ProblemReport() const;

private:
    int Fail(std::uint32_t status, const char* problem = nullptr);
    int FailTooLarge(std::uint64_t maxFileBytes);
    void Close();
    int ReadWhole(int fd, std::uint64_t maxFileBytes);
    int ReadBytes(int fd, std::size_t expected);
    void ResetPosition();
    bool NextLine(std::string_view& line);
    void AdvanceLine();
    std::string_view Text() const { return {text_.get(), text_size_}; }

    std::string path_;
    const char* problem_ = nullptr;
    std::string too_large_problem_;
    std::uint32_t base_address_ = 0;
    // The base came from an extended linear address record: record addresses
    // run on past 64 KiB instead of wrapping within a segment.
    bool linear_base_ = false;
    // The file's bytes up to a Ctrl-Z, held from Open on. Read into memory
    // that nothing fills beforehand, sized once from the file's size.
    std::unique_ptr<char[]> text_;
    std::size_t text_size_ = 0;
    bool open_ = false;
    std::uint8_t percent_ = 0;
    // Lines in the file plus one: a pass ends with one read that finds no line.
    std::uint32_t line_count_ = 0;
    std::uint32_t line_number_ = 0;
    // Where the next line starts in the text.
    std::size_t position_ = 0;
    bool cut_short_ = false;
};
