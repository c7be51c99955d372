// Reads generated Intel HEX files of 8, 16 and 24 MiB with TIntelHexFile
// (Open and every ReadRecord, bytes placed into an image) and converts the
// same files with `objcopy -I ihex -O binary`, in the same run, and prints
// both times and their ratio for each size, and how the reader's time per
// MiB grows from the smallest file to the largest (1.0: linear). Both
// results are checked against the binary each file was made from. The files
// end their lines with LF; the same growth is then measured for the reader
// alone with lone CR line ends, as older tools write them, and with CR LF.
// Usage: hexreader_bench [runs]   (and --as-user, --busy: perf/benchconditions.h)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/Class_intelhexfile.h"
#include "perf/benchconditions.h"
#include "perf/benchtiming.h"
#include "platform/lasterror.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kHexFileSizes[] = {8 * kMiB, 16 * kMiB, 24 * kMiB};
constexpr std::size_t kRecordBytes = 16;  // what objcopy writes by default

class HexWriter {
public:
    HexWriter(std::string& out, const char* lineEnd) : out_(out), lineEnd_(lineEnd) {}

    void Record(std::uint8_t type, std::uint16_t address, const std::uint8_t* bytes,
                std::size_t count) {
        sum_ = 0;
        out_ += ':';
        Byte(static_cast<std::uint8_t>(count));
        Byte(static_cast<std::uint8_t>(address >> 8));
        Byte(static_cast<std::uint8_t>(address));
        Byte(type);
        for (std::size_t i = 0; i < count; ++i) Byte(bytes[i]);
        Byte(static_cast<std::uint8_t>(-sum_));
        out_ += lineEnd_;
    }

private:
    void Byte(std::uint8_t value) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        out_ += kDigits[value >> 4];
        out_ += kDigits[value & 0x0F];
        sum_ = static_cast<std::uint8_t>(sum_ + value);
    }

    std::string& out_;
    const char* lineEnd_;
    std::uint8_t sum_ = 0;
};

// Random data from address 0 on, in 16-byte records with a linear address
// record at every 64 KiB, until the text reaches `size`.
std::string MakeHexFile(std::size_t size, std::vector<std::uint8_t>& binary, const char* lineEnd = "\n") {
    std::string text;
    text.reserve(size + 64);
    HexWriter writer(text, lineEnd);
    std::mt19937 random(1);
    std::uint8_t bytes[kRecordBytes];
    for (std::uint32_t address = 0; text.size() < size; address += kRecordBytes) {
        if (address % 0x10000 == 0 && address != 0) {
            const std::uint8_t upper[] = {static_cast<std::uint8_t>(address >> 24),
                                          static_cast<std::uint8_t>(address >> 16)};
            writer.Record(0x04, 0, upper, 2);
        }
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
        binary.insert(binary.end(), std::begin(bytes), std::end(bytes));
        writer.Record(0x00, static_cast<std::uint16_t>(address), bytes, kRecordBytes);
    }
    writer.Record(0x01, 0, nullptr, 0);
    return text;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One full pass of the reader, as the download thread makes it.
bool ReadWithReader(const std::string& path, std::vector<std::uint8_t>& image) {
    TIntelHexFile reader;
    if (reader.Open(path) == 0) return false;
    std::uint32_t address;
    std::uint8_t length;
    std::uint8_t data[TIntelHexFile::kMaxRecordBytes];
    while (reader.ReadRecord(&address, &length, data) != 0) {
        if (std::size_t{address} + length > image.size()) return false;
        std::copy(data, data + length, image.begin() + address);
    }
    return platform::GetLastError() == kHexStatusEndOfData;
}

bool RunObjcopy(const std::string& hexPath, const std::string& binPath) {
    const char* argv[] = {"objcopy", "-I", "ihex", "-O", "binary", hexPath.c_str(), binPath.c_str(),
                          nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "objcopy", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::uint8_t> ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename Run>
double BestOf(int runs, Run run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        if (!run()) return -1;
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

struct Measured {
    double ours;
    double objcopy;
};

// Both readers over one file of `size` bytes; false when either did not
// give back the binary.
bool Measure(const fs::path& dir, std::size_t size, int runs, Measured& measured) {
    const std::string hexPath = (dir / "image.hex").string();
    const std::string binPath = (dir / "image.bin").string();
    std::vector<std::uint8_t> binary;
    std::ofstream(hexPath, std::ios::binary) << MakeHexFile(size, binary);

    std::vector<std::uint8_t> image(binary.size(), 0xFF);
    measured.ours = BestOf(runs, [&] { return ReadWithReader(hexPath, image); });
    measured.objcopy = BestOf(runs, [&] { return RunObjcopy(hexPath, binPath); });
    const bool oursRight = measured.ours >= 0 && image == binary;
    const bool objcopyRight = measured.objcopy >= 0 && ReadBinary(binPath) == binary;
    std::printf("HEX file: %zu bytes, %zu data bytes, best of %d runs\n", size, binary.size(), runs);
    if (!oursRight || !objcopyRight) {
        std::printf("FAILED: %s\n", !oursRight ? "TIntelHexFile did not give back the binary"
                                               : "objcopy did not run or gave a different binary");
        return false;
    }
    const double ratio = measured.ours / measured.objcopy;
    std::printf("  TIntelHexFile (Open + ReadRecord): %8.1f ms\n", measured.ours * 1e3);
    std::printf("  objcopy -I ihex -O binary:        %8.1f ms\n", measured.objcopy * 1e3);
    std::printf("  ratio ours/objcopy: %.3f (%s)\n", ratio,
                ratio <= 1.0 ? "not slower: target met" : "SLOWER than objcopy");
    return true;
}

// The reader alone over files of 1, 2 and 3 MiB whose lines end with
// `lineEnd`: how its time per MiB grows from the smallest to the largest.
// Small files, so that a reader that searched the rest of the file for each
// line would still end within a minute and show its growth; negative when the
// reader did not give back the binary.
double ReaderGrowth(const fs::path& dir, const char* lineEnd, int runs) {
    constexpr std::size_t kSizes[] = {1 * kMiB, 2 * kMiB, 3 * kMiB};
    const std::string hexPath = (dir / "line-ends.hex").string();
    std::vector<double> perMiB;
    for (const std::size_t size : kSizes) {
        std::vector<std::uint8_t> binary;
        std::ofstream(hexPath, std::ios::binary) << MakeHexFile(size, binary, lineEnd);
        std::vector<std::uint8_t> image(binary.size(), 0xFF);
        // Processor time: files this small read in milliseconds, less than
        // the other programs' load takes away from the wall clock.
        double seconds = 1e9;
        for (int run = 0; run < runs; ++run) {
            const double start = perf::ProcessSeconds();
            if (!ReadWithReader(hexPath, image)) return -1;
            seconds = std::min(seconds, perf::ProcessSeconds() - start);
        }
        if (image != binary) return -1;
        perMiB.push_back(seconds / static_cast<double>(size / kMiB));
    }
    return perMiB.back() / perMiB.front();
}

}  // namespace

int main(int argc, char** argv) {
    const perf::BenchConditions conditions = perf::BenchConditions::FromArguments(argc, argv);
    conditions.TakeAndPrint();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string dirPattern = (fs::temp_directory_path() / "hexreader-bench-XXXXXX").string();
    if (mkdtemp(dirPattern.data()) == nullptr) return 2;
    const fs::path dir = dirPattern;
    std::vector<Measured> results;
    for (const std::size_t size : kHexFileSizes) {
        Measured measured{};
        if (!Measure(dir, size, runs, measured)) {
            fs::remove_all(dir);
            return 1;
        }
        results.push_back(measured);
    }
    const std::pair<const char*, const char*> lineEnds[] = {{"lone CR", "\r"}, {"CR LF", "\r\n"}};
    std::vector<std::pair<const char*, double>> lineEndGrowth;
    for (const auto& [name, lineEnd] : lineEnds) lineEndGrowth.emplace_back(name, ReaderGrowth(dir, lineEnd, runs));
    fs::remove_all(dir);
    const double perByteGrowth = (results.back().ours / static_cast<double>(std::end(kHexFileSizes)[-1])) /
                                 (results.front().ours / static_cast<double>(kHexFileSizes[0]));
    std::printf("reader time per MiB, %zu MiB against %zu MiB: %.2f (1.0: linear)\n",
                std::end(kHexFileSizes)[-1] / kMiB, kHexFileSizes[0] / kMiB, perByteGrowth);
    for (const auto& [name, growth] : lineEndGrowth) {
        if (growth < 0) {
            std::printf("FAILED: TIntelHexFile did not give back the binary of a file with %s line ends\n", name);
            return 1;
        }
        std::printf("reader time per MiB with %s line ends, 3 MiB against 1 MiB: %.2f (1.0: linear)\n", name,
                    growth);
    }
    return conditions.AlsoAsOrdinaryUser(argv);
}
