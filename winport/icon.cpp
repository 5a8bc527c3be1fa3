/*
 * Turns numbered icon resources into pixel arrays by rendering SVG files with librsvg and cairo.
 * LoadImageW looks up the resource and size in a cache and draws on a miss. The handle it returns
 * is the address of the cached Icon, which iconPixels later finds again to expose the pixels. One
 * mutex guards the cache, and finished icons are never removed, so handles and pixel pointers
 * outlive the lock.
 */
#include "winport/icon.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace winport::detail {

namespace {

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The program's icon resources by number, as its resource script names them.
const char* iconFile(ULONG_PTR resource) { return resource == 1 ? "pelmor-icon.svg" : nullptr; }

std::filesystem::path assetsFolder() {
    std::error_code error;
    // The link leads to the running executable, so the assets are found whatever the working
    // directory is.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path() / "assets";
}

// Draws the SVG file to fill width × height; empty when it cannot be read.
std::unique_ptr<Icon> draw(const std::filesystem::path& file, int width, int height) {
    GError* error = nullptr;
    RsvgHandle* svg = rsvg_handle_new_from_file(file.c_str(), &error);
    if (svg == nullptr) {
        if (error) g_error_free(error);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const bool drawn = rsvg_handle_render_document(svg, cr, &viewport, &error) != FALSE;
    if (error) g_error_free(error);
    cairo_destroy(cr);
    g_object_unref(svg);
    std::unique_ptr<Icon> icon;
    if (drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // Cairo may hold back drawing; flushing completes it before the pixels are read directly.
        cairo_surface_flush(surface);
        icon = std::make_unique<Icon>();
        icon->width = width;
        icon->height = height;
        icon->argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const auto* data = cairo_image_surface_get_data(surface);
        // The stride is in bytes and may exceed width * 4, so rows are located by it and not by
        // the width.
        const int stride = cairo_image_surface_get_stride(surface);
        // Cairo keeps colour premultiplied by alpha; an icon's words are not.
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t word = row[x];
                const std::uint32_t alpha = word >> 24;
                std::uint32_t plain = word;
                // Alpha 0 would divide by zero, and at 255 the colour is already plain; both words
                // are copied as they are.
                if (alpha != 0 && alpha != 255) {
                    plain = alpha << 24;
                    // Undoes the premultiplication for blue, green and red in turn, rounding to
                    // nearest. With alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128. The
                    // cap stops a channel larger than alpha from spilling into its neighbour.
                    for (int shift = 0; shift < 24; shift += 8)
                        plain |= std::min<std::uint32_t>(255, (((word >> shift) & 0xFFu) * 255 + alpha / 2) / alpha) << shift;
                }
                icon->argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = plain;
            }
        }
    }
    cairo_surface_destroy(surface);
    return icon;
}

struct Icons {
    std::mutex mutex;
    // The key is resource, width and height. The unique_ptr keeps each Icon at a fixed address,
    // which its handle depends on.
    std::map<std::tuple<ULONG_PTR, int, int>, std::unique_ptr<Icon>> byResource;
};

Icons& icons() {
    static auto* instance = new Icons;  // icons are never given back
    return *instance;
}

}  // namespace

IconPixels iconPixels(HICON handle) {
    auto& all = icons();
    std::lock_guard lock(all.mutex);
    // Compares addresses without dereferencing the handle, so a foreign value, such as a cursor,
    // simply finds nothing.
    for (const auto& [key, icon] : all.byResource)
        if (reinterpret_cast<HICON>(icon.get()) == handle) return IconPixels{icon->width, icon->height, icon->argb.data()};
    return {};
}

}  // namespace winport::detail

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT) {
    const auto resource = reinterpret_cast<ULONG_PTR>(name);
    // A value up to 0xFFFF is a resource number stored in the pointer itself; anything larger
    // would be a pointer to a name, and names are not looked up.
    const char* file = resource <= 0xFFFF ? winport::detail::iconFile(resource) : nullptr;
    if (type != IMAGE_ICON || file == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Defaults are filled in before the key is formed, so requests for 0 × 0 and 32 × 32 share one
    // icon.
    if (cx <= 0) cx = GetSystemMetrics(SM_CXICON);
    if (cy <= 0) cy = GetSystemMetrics(SM_CYICON);
    auto& all = winport::detail::icons();
    std::lock_guard lock(all.mutex);
    auto& icon = all.byResource[{resource, cx, cy}];
    if (!icon) icon = winport::detail::draw(winport::detail::assetsFolder() / file, cx, cy);
    if (!icon) {
        // The lookup inserted an empty entry; removing it lets a later call try again. The
        // reference icon is dead from here on.
        all.byResource.erase({resource, cx, cy});
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return icon.get();
}
