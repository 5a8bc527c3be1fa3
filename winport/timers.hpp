#pragma once
// Thread and window timers: expiries arrive as WM_TIMER in whichever loop pumps the thread.
#include <chrono>

#include "winport/window.hpp"

using TIMERPROC = void(CALLBACK*)(HWND, UINT, UINT_PTR, DWORD);

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

UINT_PTR SetTimer(HWND window, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR idEvent);

namespace winport {

// Timers normally follow the steady clock. A test switches the calling thread to a manual clock
// that only moves when told to, so expiries come exactly when the test advances it.
void useManualTimerClock(bool manual);
void advanceManualTimerClock(std::chrono::milliseconds step);

}  // namespace winport
