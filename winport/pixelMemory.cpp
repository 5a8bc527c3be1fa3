#include "winport/detail/pixelMemory.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace winport::detail {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocatePixelMemory(std::size_t bytes) {
    if (bytes < kLargePixelBuffer) return std::calloc(bytes == 0 ? 1 : bytes, 1);
    const std::size_t size = mappedSize(bytes);
    if (size < bytes || size + kHugePage < size) return nullptr;
    // Mapped with room to start on a huge-page boundary; what lies outside it goes back at once.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Without huge pages the mapping works all the same, in small pages.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void freePixelMemory(void* memory, std::size_t bytes) {
    if (memory == nullptr) return;
    if (bytes < kLargePixelBuffer) {
        std::free(memory);
        return;
    }
    ::munmap(memory, mappedSize(bytes));
}

}  // namespace winport::detail
