#pragma once

namespace trellin {

// Bounds the C library's allocator to a few arenas, however many cores the machine has. glibc
// gives each thread that allocates an arena of its own, up to eight per core, and each keeps what
// it frees up to its trim threshold: the worker pool's threads and libvips' own, taking turns at
// decoding pictures, then held that memory once per thread, so a process's memory grew with the
// cores and with the load that makes libvips start more threads. Called first in a process entry,
// before any thread starts; the environment's MALLOC_ARENA_MAX, when set, is left to decide.
// Nothing where the allocator has no arenas.
void boundAllocatorArenas();

}  // namespace trellin
