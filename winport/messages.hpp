#pragma once
// The thread's message queue: retrieval, dispatch and posting from any thread.
#include "winport/handle.hpp"
#include "winport/window.hpp"

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
constexpr DWORD QS_ALLINPUT = 0x04FF;
// The stand-in waits for the thread's queue only (no handles) and counts any message already there,
// as MWMO_INPUTAVAILABLE asks on Windows: WAIT_OBJECT_0 once there is one, WAIT_TIMEOUT when the
// time (INFINITE: none) passes first.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
DWORD GetTickCount();
