// Picture memory comes with its pages in place: writing it takes no page
// faults, wherever in a page the block starts.
#include "platform/prefaulted.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/test_support.h"

namespace vel {
namespace {

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

constexpr size_t kBytes = size_t{4} << 20;

TEST(Prefaulted, WritingPrefaultedMemoryTakesNoPageFaults) {
  if (test::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's own bookkeeping takes page faults of its own";
  }
  // Fresh memory from the C library, untouched, at several starts within a
  // page. The first and last pages may be shared with other memory and are
  // left as they are.
  for (const size_t offset : {size_t{0}, size_t{2}, size_t{1000}, size_t{4095}}) {
    SCOPED_TRACE(offset);
    std::vector<uint8_t> buffer;
    buffer.reserve(kBytes + offset);
    if (!prefaultPages(buffer.data() + offset, kBytes)) {
      GTEST_SKIP() << "this system cannot map pages ahead";
    }
    const long before = minorFaults();
    std::memset(buffer.data() + offset, 0x5A, kBytes);
    EXPECT_LE(minorFaults() - before, 2);
  }
  // A picture's pixels and a buffer sized through resizePrefaulted.
  const PrefaultedVector<uint16_t> pixels(kBytes / 2);
  std::vector<uint32_t> decoded;
  resizePrefaulted(decoded, kBytes / 4);
  const long before = minorFaults();
  std::memset(decoded.data(), 0x5A, kBytes);
  std::memcpy(decoded.data(), pixels.data(), kBytes);
  EXPECT_LE(minorFaults() - before, 4);
}

}  // namespace
}  // namespace vel
