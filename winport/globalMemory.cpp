/*
 * Keeps zero-filled memory blocks in one table, keyed by made-up handles, with a lock count for
 * each block. GlobalAlloc's handle is no address: callers get the bytes through GlobalLock. One
 * mutex guards the table and the counts, but not the bytes a caller reaches through the pointer.
 */
#include "winport/globalMemory.hpp"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Block {
    std::vector<std::uint8_t> bytes;
    int locks = 0;
};

struct Blocks {
    std::mutex mutex;
    std::unordered_map<HGLOBAL, Block> blocks;
    std::uintptr_t last = 0x10000;
};

Blocks& blocks() {
    // Allocated once and never deleted, so blocks stay usable while static destructors run.
    static Blocks* instance = new Blocks;
    return *instance;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    auto& all = blocks();
    std::lock_guard lock(all.mutex);
    // Handles step by 16 so that they never look like small integers.
    all.last += 16;
    auto handle = reinterpret_cast<HGLOBAL>(all.last);
    all.blocks[handle].bytes.assign(bytes, 0);
    return handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
    auto& all = blocks();
    std::lock_guard lock(all.mutex);
    auto it = all.blocks.find(memory);
    if (it == all.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++it->second.locks;
    // The pointer stays valid until GlobalFree, because the vector is never resized after
    // allocation and map growth does not move its elements.
    return it->second.bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    auto& all = blocks();
    std::lock_guard lock(all.mutex);
    auto it = all.blocks.find(memory);
    if (it == all.blocks.end() || it->second.locks == 0) {
        // Error 0 tells a block that was not locked from an unknown handle.
        SetLastError(it == all.blocks.end() ? ERROR_INVALID_HANDLE : 0);
        return FALSE;
    }
    // After two locks, the first unlock gives TRUE and the second FALSE.
    return --it->second.locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    auto& all = blocks();
    std::lock_guard lock(all.mutex);
    auto it = all.blocks.find(memory);
    if (it == all.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second.bytes.size();
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    auto& all = blocks();
    std::lock_guard lock(all.mutex);
    if (all.blocks.erase(memory) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    return nullptr;
}
