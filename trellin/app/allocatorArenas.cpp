#include "trellin/app/allocatorArenas.hpp"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace trellin {

namespace {

// Enough that the pool's threads rarely meet at an arena's lock: the previews keep their speed.
constexpr int kArenas = 4;

}  // namespace

void boundAllocatorArenas() {
#if defined(__GLIBC__)
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr) {
        mallopt(M_ARENA_MAX, kArenas);
    }
#endif
}

}  // namespace trellin
