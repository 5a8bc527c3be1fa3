#pragma once
// Memory for whole-window pixel buffers. Internal.
#include <cstddef>
#include <new>

namespace winport::detail {

// From this size on a window's pixels span enough 4 KiB pages for their first writes to cost
// the first frame noticeably; below it a buffer would waste most of a huge page.
inline constexpr std::size_t kLargePixelBuffer = std::size_t{1} << 20;

// Zeroed memory of at least `bytes`; null when there is none. A fresh page costs a fault when it
// is first written, and a window's pixels span hundreds of 4 KiB pages: buffers of a megabyte
// and more are taken in whole 2 MiB pages where the system offers transparent huge pages, so one
// fault covers 2 MiB. Pages are still taken only as they are written.
void* allocatePixelMemory(std::size_t bytes);
// Gives back what allocatePixelMemory(bytes) returned.
void freePixelMemory(void* memory, std::size_t bytes);

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* memory = allocatePixelMemory(count * sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) { freePixelMemory(memory, count * sizeof(T)); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const {
        return true;
    }
};

}  // namespace winport::detail
