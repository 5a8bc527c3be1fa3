/*
 * Checks that a thread can lower its own priority and read it back, and that unknown handles and
 * levels are refused with the right error. Changes are made on worker threads that end with the
 * test, so the thread running the tests keeps its level.
 */
#include "winport/windows.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Each lower level in turn on a thread of its own, read back as set; the thread that started it
// stays where it was.
TEST(ThreadPriority, ALoweredThreadReadsBackItsLevelAndLeavesTheOthersAlone) {
    const int before = GetThreadPriority(GetCurrentThread());
    // Filled by the worker alone and read after join, so it needs no lock.
    std::vector<int> read;
    std::thread worker([&] {
        read.push_back(GetThreadPriority(GetCurrentThread()));
        for (const int level : {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_IDLE}) {
            EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), level)) << level;
            read.push_back(GetThreadPriority(GetCurrentThread()));
        }
    });
    worker.join();
    // The first entry is what the worker found before any change: it starts at the level of its
    // creator.
    EXPECT_EQ(read, (std::vector<int>{before, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST,
                                      THREAD_PRIORITY_IDLE}));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), before);
}

TEST(ThreadPriority, OnlyTheCallingThreadAndKnownLevelsAreAccepted) {
    // Cleared so that the error checked below must come from the refused call.
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(INVALID_HANDLE_VALUE, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
    std::thread worker([] {
        EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), -7));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        // A refused level leaves the thread where it was.
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    });
    worker.join();
}

}  // namespace
