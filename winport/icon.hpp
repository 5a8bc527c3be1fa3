#pragma once
// Icons: the program's icon resources, which the stand-in draws from the SVG files of the
// "assets" folder beside the program.
#include <cstdint>

#include "winport/window.hpp"

constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
constexpr UINT LR_SHARED = 0x00008000;

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// The sizes of the standard icons (those of a 96 dpi screen); 0 for any other metric.
int GetSystemMetrics(int index);
// An icon resource drawn at cx × cy; null (ERROR_RESOURCE_NAME_NOT_FOUND) when the program has no
// such icon. Icons live until the process ends, shared or not.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

namespace winport::detail {
struct IconPixels {
    int width = 0;
    int height = 0;
    const std::uint32_t* argb = nullptr;  // 0xAARRGGBB words, not premultiplied, rows top first
};
// The pixels of an icon LoadImageW made; empty for any other handle.
IconPixels iconPixels(HICON icon);
}  // namespace winport::detail
