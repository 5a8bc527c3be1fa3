#include "winport/threads.hpp"

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// Each level and its nice value, from the lowest level up.
struct Level {
    int priority;
    int nice;
};
constexpr Level kLevels[] = {{THREAD_PRIORITY_IDLE, 19},        {THREAD_PRIORITY_LOWEST, 10},
                             {THREAD_PRIORITY_BELOW_NORMAL, 5}, {THREAD_PRIORITY_NORMAL, 0},
                             {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
                             {THREAD_PRIORITY_TIME_CRITICAL, -20}};

id_t callingThread() { return static_cast<id_t>(gettid()); }

// The nice value of the process's main thread: the normal level.
int normalNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())); }

}  // namespace

HANDLE GetCurrentThread() { return kCurrentThread; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (thread != kCurrentThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (const Level& level : kLevels) {
        if (level.priority != priority) continue;
        const int nice = std::clamp(normalNice() + level.nice, -20, 19);
        if (setpriority(PRIO_PROCESS, callingThread(), nice) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

int GetThreadPriority(HANDLE thread) {
    if (thread != kCurrentThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, callingThread()) - normalNice();
    if (errno != 0) return THREAD_PRIORITY_ERROR_RETURN;
    // The level whose nice value is the nearest at or below the thread's own.
    for (const Level& level : kLevels)
        if (nice >= level.nice) return level.priority;
    return THREAD_PRIORITY_TIME_CRITICAL;
}
