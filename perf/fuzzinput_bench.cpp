// The grid's fuzz targets run over their corpora in an optimised build
// without sanitizers or coverage, as the product runs: how long each input
// takes through its target. A reader's work must be bounded by its input, so
// no input may take far longer than the corpus's largest; for each target the
// slowest input is printed against the largest (ratio 1: the largest input is
// the slowest), each input timed as the least processor time of three runs.
// Usage: fuzzinput_bench [target...]   (and --as-user, --busy: perf/benchconditions.h)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/application.h"
#include "fuzzinputtargets.h"
#include "perf/benchconditions.h"
#include "perf/benchtiming.h"

// Each target's entry point, compiled under a name of its own.
#define DECLARE_FUZZ_INPUT(name) extern "C" int FuzzInput_##name(const std::uint8_t* data, std::size_t size);
FUZZ_INPUT_TARGETS(DECLARE_FUZZ_INPUT)
#undef DECLARE_FUZZ_INPUT

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*run)(const std::uint8_t* data, std::size_t size);
};

#define FUZZ_INPUT_ENTRY(name) Target{#name, FuzzInput_##name},
constexpr Target kTargets[] = {FUZZ_INPUT_TARGETS(FUZZ_INPUT_ENTRY)};
#undef FUZZ_INPUT_ENTRY

struct Timed {
  std::string input;
  std::size_t bytes = 0;
  double seconds = 0;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

Timed TimeInput(const Target& target, const fs::path& path) {
  const std::string bytes = ReadFile(path);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const double seconds = perf::Best([&] {
    const double start = perf::ProcessSeconds();
    target.run(data, bytes.size());
    return perf::ProcessSeconds() - start;
  });
  return {path.filename().string(), bytes.size(), seconds};
}

// Prints every input of the target's corpus and the slowest against the
// largest; returns that ratio.
double BenchTarget(const Target& target) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(fs::path(FUZZ_CORPUS_ROOT) / target.name)) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  std::vector<Timed> timed;
  for (const fs::path& input : inputs) timed.push_back(TimeInput(target, input));
  if (timed.empty()) return 0;
  std::printf("%s\n", target.name);
  for (const Timed& t : timed) std::printf("  %-40s %6zu bytes %9.3f ms\n", t.input.c_str(), t.bytes, t.seconds * 1e3);
  const Timed& slowest = *std::max_element(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
  const Timed& largest = *std::max_element(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.bytes < b.bytes; });
  const double ratio = slowest.seconds / std::max(largest.seconds, 1e-9);
  std::printf("  slowest %s (%zu bytes, %.3f ms) against the largest %s (%zu bytes, %.3f ms): ratio %.2f\n",
              slowest.input.c_str(), slowest.bytes, slowest.seconds * 1e3, largest.input.c_str(), largest.bytes,
              largest.seconds * 1e3, ratio);
  return ratio;
}

bool Chosen(const Target& target, int argc, char** argv) {
  if (argc < 2) return true;
  return std::any_of(argv + 1, argv + argc, [&](const char* name) { return std::string(name) == target.name; });
}

}  // namespace

int main(int argc, char** argv) {
  const perf::BenchConditions conditions = perf::BenchConditions::FromArguments(argc, argv);
  conditions.TakeAndPrint();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize(argc, argv);
  double worst = 0;
  const char* worstTarget = "";
  for (const Target& target : kTargets) {
    if (!Chosen(target, argc, argv)) continue;
    if (const double ratio = BenchTarget(target); ratio > worst) {
      worst = ratio;
      worstTarget = target.name;
    }
  }
  std::printf("slowest input against its corpus's largest, worst target %s: ratio %.2f\n", worstTarget, worst);
  Application->Shutdown();
  return conditions.AlsoAsOrdinaryUser(argv);
}
