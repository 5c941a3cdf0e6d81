// What prefaulted memory saves: writing 4 MiB of fresh memory straight from
// the system, with its pages mapped ahead (prefaultPages) or taken one fault
// at a time. `faults` counts the page faults the writing itself took, per
// iteration; with the pages mapped ahead it stays near 0 where the system
// can map them.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>

#include "platform/prefaulted.h"

namespace vel {
namespace {

constexpr size_t kBytes = size_t{4} << 20;

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void writeFreshMemory(benchmark::State& state, bool prefault) {
  long faults = 0;
  for (auto _ : state) {
    // Starts within a page vary, as a picture's pixels do.
    const size_t offset = static_cast<size_t>(state.iterations() % 4) * 1000;
    // A mapping of its own each time: the C library would hand back pages
    // an earlier iteration already touched.
    void* mapped = ::mmap(nullptr, kBytes + offset, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      state.SkipWithError("cannot map memory");
      break;
    }
    auto* buffer = static_cast<uint8_t*>(mapped);
    if (prefault) prefaultPages(buffer + offset, kBytes);
    const long before = minorFaults();
    std::memset(buffer + offset, 0x5A, kBytes);
    benchmark::DoNotOptimize(buffer);
    faults += minorFaults() - before;
    ::munmap(mapped, kBytes + offset);
  }
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_WriteFreshMemory(benchmark::State& state) {
  writeFreshMemory(state, false);
}
void BM_WritePrefaultedMemory(benchmark::State& state) {
  writeFreshMemory(state, true);
}
BENCHMARK(BM_WriteFreshMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WritePrefaultedMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vel
