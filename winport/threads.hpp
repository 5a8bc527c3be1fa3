#pragma once

// Thread priorities: a level of the calling thread becomes its nice value, counted from the main
// thread's as Windows counts levels from the process's class, so that a lowered worker leaves a
// core to a thread at the normal level. Raising a thread back needs the privilege the system asks
// for, as raising any nice value does.

#include "winport/base.hpp"

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7fffffff

// The pseudo handle that names the calling thread.
HANDLE GetCurrentThread();
// Only the calling thread's pseudo handle is accepted.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);
