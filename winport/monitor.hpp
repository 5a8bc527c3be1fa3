/*
 * Declares the rectangle and monitor types with the two queries that use them.
 */
#pragma once
// Monitors: the primary display's bounds come from SDL.
#include "winport/messages.hpp"

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MONITORINFO {
    // The caller sets this to at least sizeof(MONITORINFO) before GetMonitorInfoW, which otherwise
    // returns FALSE.
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

HMONITOR MonitorFromPoint(POINT point, DWORD flags);
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
