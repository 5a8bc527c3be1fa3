#include "winport/paint.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "winport/detail/messageQueue.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"

namespace winport::detail {

namespace {

RECT clientRect(const WindowData& data) { return RECT{0, 0, data.width, data.height}; }

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

}  // namespace

bool takePaintMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    auto queue = MessageQueue::current();
    auto consider = [&](HWND hwnd) {
        auto data = findWindow(hwnd);
        if (!data) {
            windowState(hwnd);  // forgets the state of a window that is gone
            return false;
        }
        if (data->queue != queue) return false;
        auto state = windowState(hwnd);
        if (!state || !state->visible || state->minimized || !state->dirty) return false;
        MSG candidate{hwnd, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
        if (!matchesFilter(candidate, window, filterMin, filterMax)) return false;
        *msg = candidate;
        return true;
    };
    if (window != nullptr) return consider(window);
    for (HWND hwnd : windowsWithState())
        if (consider(hwnd)) return true;
    return false;
}

namespace {

SDL_Surface* screenSurface(SDL_Window* window) {
    // Pixels go straight into the window system's framebuffer; a GPU texture in between would only
    // add a renderer (and, headless, a software GL stack) for a plain copy.
    static const bool plainFramebuffer = SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    (void)plainFramebuffer;
    return SDL_GetWindowSurface(window);
}

// Whether the window's screen pixels are shared with its X server, making them on first use.
bool shareWithServer(const WindowData& data, WindowState& state) {
    if (!state.framebuffer && !state.sdlSurfaceOnly) {
        state.framebuffer = X11Framebuffer::create(data.sdlWindow);
        state.sdlSurfaceOnly = !state.framebuffer;
    }
    return state.framebuffer != nullptr;
}

}  // namespace

void prepareScreenSurface(HWND window) {
    auto data = findWindow(window);
    auto state = windowState(window);
    // Once per window: a window made large is prepared as it is made, and again at its target.
    if (!data || !state || data->sdlWindow == nullptr || state->screenSurface != nullptr || state->framebuffer ||
        state->sdlSurfaceOnly || state->surfaceAhead.joinable())
        return;
    std::uint8_t* pixels = nullptr;
    std::size_t bytes = 0;
    if (shareWithServer(*data, *state)) {
        pixels = state->framebuffer->pixels();
        bytes = static_cast<std::size_t>(state->framebuffer->height()) *
                static_cast<std::size_t>(state->framebuffer->pitch());
    } else {
        SDL_Surface* target = screenSurface(data->sdlWindow);
        if (target == nullptr || target->pixels == nullptr || target->h <= 0 || target->pitch <= 0) return;
        pixels = static_cast<std::uint8_t*>(target->pixels);
        bytes = static_cast<std::size_t>(target->h) * static_cast<std::size_t>(target->pitch);
    }
    // A popup's or tooltip's few pages are not worth a thread.
    if (bytes < kLargePixelBuffer) return;
    // A new surface is fresh shared memory, a page fault for each 4 KiB page at its first write: a
    // window's worth cost the first frame as much as drawing it. The zeros are never seen: nothing
    // is shown before the first frame is copied over them.
    state->surfaceAhead = std::jthread([pixels, bytes] { std::memset(pixels, 0, bytes); });
    // The server's side of the same pages, taken by the server while this frame is drawn.
    if (state->framebuffer) state->framebuffer->readAhead();
}

void settleScreenSurface(WindowState& state) {
    if (state.surfaceAhead.joinable()) state.surfaceAhead.join();
}

void releaseScreenSurface(WindowState& state) {
    settleScreenSurface(state);
    state.framebuffer.reset();
    state.screenSurface = nullptr;
}

namespace {

// Where a window's pixels go on screen, and how to tell the window system they changed.
struct ScreenTarget {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    const void* identity = nullptr;
    SDL_Surface* surface = nullptr;  // SDL's, when the pixels are not shared with an X server
};

ScreenTarget screenTarget(const WindowData& data, WindowState& state) {
    int width = 0, height = 0;
    SDL_GetWindowSize(data.sdlWindow, &width, &height);
    // A resized window needs memory of its new size; SDL remakes its own surface the same way.
    if (state.framebuffer && (state.framebuffer->width() != width || state.framebuffer->height() != height))
        releaseScreenSurface(state);
    if (shareWithServer(data, state)) {
        const X11Framebuffer& shared = *state.framebuffer;
        return ScreenTarget{shared.pixels(), shared.pitch(), shared.width(), shared.height(), SDL_PIXELFORMAT_RGB888,
                            &shared, nullptr};
    }
    SDL_Surface* surface = screenSurface(data.sdlWindow);
    if (surface == nullptr) return {};
    return ScreenTarget{static_cast<std::uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h,
                        surface->format->format, surface, surface};
}

}  // namespace

void presentShown(HWND window, const RECT* area) {
    auto data = findWindow(window);
    auto state = windowState(window);
    if (!data || !state || data->sdlWindow == nullptr || state->shown.pixels.empty()) return;
    // A hidden window keeps its pixels for the show, which puts them on screen: the window system
    // drops what is drawn into an unmapped window anyway.
    if (!state->visible) return;
    settleScreenSurface(*state);
    const ScreenTarget target = screenTarget(*data, *state);
    if (target.identity == nullptr) return;
    const int w = std::min(target.width, state->shown.width);
    const int h = std::min(target.height, state->shown.height);
    if (w <= 0 || h <= 0) return;
    const bool sameSurface = state->screenSurface == target.identity && state->screenWidth == target.width &&
                             state->screenHeight == target.height;
    const RECT box = area != nullptr && sameSurface ? intersect(*area, RECT{0, 0, w, h}) : RECT{0, 0, w, h};
    if (isEmpty(box)) return;
    if (target.surface != nullptr && SDL_LockSurface(target.surface) != 0) return;
    const std::uint32_t* from = state->shown.pixels.data() + static_cast<std::size_t>(box.top) * static_cast<std::size_t>(state->shown.width) + static_cast<std::size_t>(box.left);
    auto* to = target.pixels + static_cast<std::ptrdiff_t>(box.top) * target.pitch +
               static_cast<std::ptrdiff_t>(box.left) * SDL_BYTESPERPIXEL(target.format);
    // The shown words are 0xAARRGGBB; a screen of the same layout (its top byte unused or alpha)
    // takes them row by row, where SDL's conversion would go pixel by pixel through the masks.
    if (target.format == SDL_PIXELFORMAT_ARGB8888 || target.format == SDL_PIXELFORMAT_RGB888) {
        const std::size_t rowBytes = static_cast<std::size_t>(box.right - box.left) * 4;
        for (int y = box.top; y < box.bottom; ++y) {
            std::memcpy(to, from, rowBytes);
            from += state->shown.width;
            to += target.pitch;
        }
    } else {
        SDL_ConvertPixels(box.right - box.left, box.bottom - box.top, SDL_PIXELFORMAT_ARGB8888, from,
                          state->shown.width * 4, target.format, to, target.pitch);
    }
    state->screenSurface = target.identity;
    state->screenWidth = target.width;
    state->screenHeight = target.height;
    if (target.surface != nullptr) {
        SDL_UnlockSurface(target.surface);
        const SDL_Rect changed{box.left, box.top, box.right - box.left, box.bottom - box.top};
        SDL_UpdateWindowSurfaceRects(data->sdlWindow, &changed, 1);
    } else {
        state->framebuffer->put(box);
    }
}

void showPixels(HWND window, const std::uint8_t* pixels, int width, int height, bool bgra, const RECT* area) {
    auto data = findWindow(window);
    auto state = windowState(window);
    if (!data || !state || pixels == nullptr || width <= 0 || height <= 0) return;
    auto& shown = state->shown;
    bool whole = area == nullptr;
    if (shown.width != data->width || shown.height != data->height) {
        shown.width = data->width;
        shown.height = data->height;
        shown.pixels.assign(static_cast<std::size_t>(std::max(0, shown.width)) * static_cast<std::size_t>(std::max(0, shown.height)), 0);
        whole = true;
    }
    const int w = std::min(width, shown.width), h = std::min(height, shown.height);
    const RECT all{0, 0, w, h};
    const RECT box = whole ? all : intersect(*area, all);
    if (isEmpty(box)) return;
    // Whole words: RGBA in memory is 0xAABBGGRR, the shown 0xAARRGGBB, so red and blue swap;
    // BGRA is the shown words already and is copied in rows.
    for (int y = box.top; y < box.bottom; ++y) {
        const std::uint8_t* in = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(box.left)) * 4;
        std::uint32_t* out = shown.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width) + static_cast<std::size_t>(box.left);
        if (bgra) {
            std::memcpy(out, in, static_cast<std::size_t>(box.right - box.left) * 4);
            continue;
        }
        for (int x = box.left; x < box.right; ++x, in += 4, ++out) {
            std::uint32_t word;
            std::memcpy(&word, in, 4);
            *out = (word & 0xFF00FF00u) | ((word & 0xFFu) << 16) | ((word >> 16) & 0xFFu);
        }
    }
    presentShown(window, whole ? nullptr : &box);
}

}  // namespace winport::detail

using winport::detail::findWindow;
using winport::detail::windowState;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
    auto data = findWindow(window);
    auto state = windowState(window);
    if (!data || !state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const RECT client = winport::detail::clientRect(*data);
    const RECT area = rect ? winport::detail::intersect(*rect, client) : client;
    if (winport::detail::isEmpty(area)) return TRUE;
    if (!state->dirty) {
        state->update = area;
        state->dirty = true;
    } else {
        state->update = RECT{std::min(state->update.left, area.left), std::min(state->update.top, area.top),
                             std::max(state->update.right, area.right), std::max(state->update.bottom, area.bottom)};
    }
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    auto state = windowState(window);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (rect == nullptr) {
        state->dirty = false;
        state->update = RECT{};
        return TRUE;
    }
    // Only a validation that covers the whole bounding box empties it; a partial one keeps it.
    if (state->dirty && rect->left <= state->update.left && rect->top <= state->update.top &&
        rect->right >= state->update.right && rect->bottom >= state->update.bottom) {
        state->dirty = false;
        state->update = RECT{};
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
    auto state = windowState(window);
    if (!state) return FALSE;
    if (rect != nullptr) *rect = state->dirty ? state->update : RECT{0, 0, 0, 0};
    return state->dirty ? TRUE : FALSE;
}

// A window's device context is its handle under another type; the screen's is a handle no window has.
HDC GetDC(HWND window) {
    if (window == nullptr) return reinterpret_cast<HDC>(static_cast<ULONG_PTR>(1));
    return findWindow(window) ? reinterpret_cast<HDC>(window) : nullptr;
}
int ReleaseDC(HWND, HDC dc) { return dc != nullptr ? 1 : 0; }

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    HWND window = reinterpret_cast<HWND>(dc);
    auto data = findWindow(window);
    auto state = windowState(window);
    if (!data || !state || bits == nullptr || info == nullptr || info->bmiHeader.biBitCount != 32 ||
        info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biHeight >= 0 || startScan != 0)
        return 0;
    const int srcWidth = info->bmiHeader.biWidth;
    const int srcHeight = -info->bmiHeader.biHeight;
    auto& shown = state->shown;
    if (shown.width != data->width || shown.height != data->height) {
        shown.width = data->width;
        shown.height = data->height;
        shown.pixels.assign(static_cast<std::size_t>(std::max(0, shown.width)) * static_cast<std::size_t>(std::max(0, shown.height)), 0);
    }
    const auto* source = static_cast<const std::uint32_t*>(bits);
    const int rows = static_cast<int>(std::min<UINT>(lines, height));
    int copied = 0;
    for (int row = 0; row < rows; ++row) {
        const int sy = ySrc + row, dy = yDest + row;
        if (sy < 0 || sy >= srcHeight || dy < 0 || dy >= shown.height) continue;
        for (int col = 0; col < static_cast<int>(width); ++col) {
            const int sx = xSrc + col, dx = xDest + col;
            if (sx < 0 || sx >= srcWidth || dx < 0 || dx >= shown.width) continue;
            shown.pixels[static_cast<std::size_t>(dy) * static_cast<std::size_t>(shown.width) + static_cast<std::size_t>(dx)] =
                source[static_cast<std::size_t>(sy) * static_cast<std::size_t>(srcWidth) + static_cast<std::size_t>(sx)];
        }
        ++copied;
    }
    winport::detail::presentShown(window);
    return copied;
}

namespace winport {
WindowPixels windowPixels(HWND window) {
    auto state = detail::windowState(window);
    return state ? state->shown : WindowPixels{};
}
}  // namespace winport
