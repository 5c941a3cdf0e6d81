// Memory for pictures and the screen, handed out with its pages already in
// place. Start-up fills some 6 MB of fresh memory; touched a page at a time,
// each first write stops for the system to map a page, which in a virtual
// machine can cost more than decoding all the pictures. Asking for all of a
// block's pages at once is many times cheaper. Where the system cannot be
// asked, the memory is ordinary memory.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace vel {

// Maps every whole page inside [memory, memory + bytes) for writing, if the
// system can; false when it cannot, and the pages come as they are written.
bool prefaultPages(void* memory, size_t bytes);

template <typename T>
struct PrefaultedAllocator {
  using value_type = T;
  PrefaultedAllocator() = default;
  template <typename U>
  explicit PrefaultedAllocator(const PrefaultedAllocator<U>&) noexcept {}
  T* allocate(size_t count) {
    T* memory = std::allocator<T>{}.allocate(count);
    prefaultPages(memory, count * sizeof(T));
    return memory;
  }
  void deallocate(T* memory, size_t count) noexcept {
    std::allocator<T>{}.deallocate(memory, count);
  }
  template <typename U>
  bool operator==(const PrefaultedAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using PrefaultedVector = std::vector<T, PrefaultedAllocator<T>>;

// Resizes a buffer to `count` elements; memory it has to take anew comes with
// its pages in place.
template <typename T>
void resizePrefaulted(std::vector<T>& buffer, size_t count) {
  if (count > buffer.capacity()) {
    buffer.reserve(count);
    prefaultPages(buffer.data(), count * sizeof(T));
  }
  buffer.resize(count);
}

}  // namespace vel
