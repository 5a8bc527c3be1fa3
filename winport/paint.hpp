#pragma once
// The update region of a window, and putting pixels on screen through a device context.
#include <cstdint>
#include <vector>

#include "winport/detail/pixelMemory.hpp"
#include "winport/monitor.hpp"
#include "winport/window.hpp"

using HDC = struct HDC__*;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows top first
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
// Copies 32-bit BGRA rows of a device-independent bitmap into the window's client area.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT colorUse);

namespace winport {
// What the window's client area shows: 32-bit BGRA words (0xAARRGGBB), rows top first, width × height.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t, detail::PixelAllocator<std::uint32_t>> pixels;
    std::uint32_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};
WindowPixels windowPixels(HWND window);
}  // namespace winport
