// Mapping a block's pages ahead of its first write, where the system allows.
#include "platform/prefaulted.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vel {

bool prefaultPages(void* memory, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t skip = (page - reinterpret_cast<uintptr_t>(memory) % page) % page;
  if (bytes <= skip) return true;
  const size_t length = (bytes - skip) / page * page;
  // Too old a kernel refuses the advice; the pages then come as they are
  // written, as always.
  return length == 0 ||
         madvise(static_cast<char*>(memory) + skip, length, MADV_POPULATE_WRITE) == 0;
#else
  (void)memory;
  (void)bytes;
  return false;
#endif
}

}  // namespace vel
