#pragma once
// Device contexts in memory, DIB sections and layered windows: what a window with per-pixel
// alpha (the drag picture) is painted through.
#include "winport/paint.hpp"

using HBITMAP = struct HBITMAP__*;
using HGDIOBJ = void*;
using COLORREF = DWORD;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};

constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
constexpr DWORD ULW_COLORKEY = 0x00000001;
constexpr DWORD ULW_ALPHA = 0x00000002;
constexpr DWORD ULW_OPAQUE = 0x00000004;

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A 32-bit top-down bitmap whose pixels (BGRA words) the caller writes through *bits.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
// Puts the bitmap selected into `source` (from `sourcePoint`, `size` pixels) into the layered window
// as its whole content, alpha and all, and moves the window to `destination` when one is given.
BOOL UpdateLayeredWindow(HWND window, HDC screen, POINT* destination, SIZE* size, HDC source, POINT* sourcePoint,
                         COLORREF key, BLENDFUNCTION* blend, DWORD flags);
