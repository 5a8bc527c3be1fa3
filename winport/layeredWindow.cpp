/*
 * Keeps memory device contexts and 32-bit bitmaps as heap objects in two maps, and composes a
 * layered window's content from them. A caller creates a bitmap, writes its pixels through the
 * returned pointer, selects it into a context and passes that context to UpdateLayeredWindow,
 * which copies the pixels, adjusts their alpha and hands them to showPixels. One mutex guards both
 * maps; the copy is made under it, while moving, sizing and showing the window happen outside it.
 */
#include "winport/layeredWindow.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "winport/geometry.hpp"

#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"

namespace {

struct DibSection {
    int width = 0;
    int height = 0;
    // Sized once, in CreateDIBSection, which gives the caller the data pointer; a later resize
    // would leave that pointer dangling.
    std::vector<std::uint32_t> pixels;  // BGRA words, rows top first
};

struct MemoryDc {
    // Not owned and not checked when selected; null until the first selection.
    HGDIOBJ selected = nullptr;
};

// The objects live until deleted; their handles are their addresses, looked up before each use.
struct Objects {
    std::mutex mutex;
    std::map<HBITMAP, std::unique_ptr<DibSection>> bitmaps;
    std::map<HDC, std::unique_ptr<MemoryDc>> dcs;
};

Objects& objects() {
    // Never deleted, so destructors of static objects that run at exit can still use the maps and
    // the mutex.
    static auto* instance = new Objects;
    return *instance;
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<MemoryDc>();
    // Taken before the move below, which leaves dc empty.
    const auto handle = reinterpret_cast<HDC>(dc.get());
    std::lock_guard lock(objects().mutex);
    objects().dcs.emplace(handle, std::move(dc));
    return handle;
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard lock(objects().mutex);
    return objects().dcs.erase(dc) == 1 ? TRUE : FALSE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared first, so that the caller sees null after each refusal below.
    if (bits) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || info->bmiHeader.biBitCount != 32 ||
        info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only top-down bitmaps are drawn here; a bottom-up one is stored the same way, rows reversed
    // by whoever reads it, which nothing does.
    auto dib = std::make_unique<DibSection>();
    dib->width = info->bmiHeader.biWidth;
    // The sign of the height only tells the row order: -48 gives 48 rows.
    dib->height = std::abs(info->bmiHeader.biHeight);
    dib->pixels.assign(static_cast<std::size_t>(dib->width) * static_cast<std::size_t>(dib->height), 0);
    // Stays valid when dib is moved into the map, because the move passes on the object's address
    // and not its contents.
    if (bits) *bits = dib->pixels.data();
    const auto handle = reinterpret_cast<HBITMAP>(dib.get());
    std::lock_guard lock(objects().mutex);
    objects().bitmaps.emplace(handle, std::move(dib));
    return handle;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard lock(objects().mutex);
    auto it = objects().dcs.find(dc);
    if (it == objects().dcs.end()) return nullptr;
    HGDIOBJ previous = it->second->selected;
    it->second->selected = object;
    // A context starts with a bitmap of its own selected, which the first selection hands back.
    return previous != nullptr ? previous : reinterpret_cast<HGDIOBJ>(dc);
}

// Frees a bitmap together with the pixels its creator writes through. Each context that holds it
// must select something else or be deleted first. Null and handles that are no bitmap give FALSE.
BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard lock(objects().mutex);
    auto& bitmaps = objects().bitmaps;
    auto it = bitmaps.find(static_cast<HBITMAP>(object));
    if (it == bitmaps.end()) return FALSE;
    // Still selected into a context: Windows refuses, and so does the stand-in.
    for (auto& [handle, dc] : objects().dcs)
        if (dc->selected == object) return FALSE;
    bitmaps.erase(it);
    return TRUE;
}

BOOL UpdateLayeredWindow(HWND window, HDC, POINT* destination, SIZE* size, HDC source, POINT* sourcePoint, COLORREF,
                         BLENDFUNCTION* blend, DWORD flags) {
    auto data = winport::detail::findWindow(window);
    if (!data || !(data->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Position and size are applied before width and height are read below, so the picture is made
    // for the size the window has afterwards. The mutex is not held yet: it is not recursive, and
    // a call back into these functions would deadlock.
    if (destination) SetWindowPos(window, nullptr, destination->x, destination->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (size) SetWindowPos(window, nullptr, 0, 0, size->cx, size->cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Without a source the call only moves or sizes the window; its content is left alone.
    if (source == nullptr) return TRUE;
    std::vector<std::uint32_t> pixels;
    const int width = data->width, height = data->height;
    {
        std::lock_guard lock(objects().mutex);
        auto dc = objects().dcs.find(source);
        if (dc == objects().dcs.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // A context with nothing selected holds null, which is no bitmap's handle, so it ends in
        // the error below.
        auto dib = objects().bitmaps.find(static_cast<HBITMAP>(dc->second->selected));
        if (dib == objects().bitmaps.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const DibSection& bitmap = *dib->second;
        const POINT from = sourcePoint ? *sourcePoint : POINT{0, 0};
        pixels.assign(static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height)), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int sx = from.x + x, sy = from.y + y;
                // Window pixels outside the bitmap stay 0. With a window 100 wide, a bitmap 80
                // wide and from.x 10, columns 0 to 69 are copied and 70 to 99 stay empty.
                if (sx < 0 || sy < 0 || sx >= bitmap.width || sy >= bitmap.height) continue;
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    bitmap.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(bitmap.width) + static_cast<std::size_t>(sx)];
            }
    }
    // The words are premultiplied BGRA, kept as they are with ULW_ALPHA; without it the window is
    // opaque. A constant alpha below 255 scales every channel, as the blend would.
    const bool perPixel = (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
    const unsigned constant = blend ? blend->SourceConstantAlpha : 255u;
    for (auto& word : pixels) {
        if (!perPixel) word |= 0xFF000000u;
        // Alpha is scaled along with the colours, which keeps the word premultiplied: 0x80402010
        // with a constant of 128 becomes 0x40201008. This comes after the opaque step, so an
        // opaque window ends with the constant as its alpha.
        if (constant != 255u) {
            std::uint32_t scaled = 0;
            for (int shift = 0; shift < 32; shift += 8)
                scaled |= (((word >> shift) & 0xFFu) * constant / 255u) << shift;
            word = scaled;
        }
    }
    if (width > 0 && height > 0)
        winport::detail::showPixels(window, reinterpret_cast<const std::uint8_t*>(pixels.data()), width, height, true);
    return TRUE;
}
