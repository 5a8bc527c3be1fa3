/*
 * Owns a block of zeroed pixels, the cairo surface over it, and the context and canvas that draw
 * into it. makeRaster builds these from the memory upwards and the destructor releases them from
 * the canvas down. The pixel memory is tied to the cairo surface, so it is freed when the last
 * reference to that surface goes.
 */
#include "vistral/gfx/surface.hpp"

#include <cairo.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace vistral::gfx {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A window-sized surface spans hundreds of 4 KiB pages, each a page fault when first drawn:
// surfaces of a megabyte and more take whole 2 MiB pages where transparent huge pages are
// offered, one fault each. Zeroed, as cairo's own surfaces start.
void* allocatePixels(std::size_t bytes) {
    if (bytes < kHugePage / 2) return std::calloc(bytes, 1);
    // aligned_alloc is given a multiple of the alignment: 8,321,772 bytes round up to four huge
    // pages.
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* pixels = std::aligned_alloc(kHugePage, size);
    if (pixels == nullptr) return nullptr;
    ::madvise(pixels, size, MADV_HUGEPAGE);
    // Clearing is the first touch of the memory, so it must follow the huge page advice for the
    // faults to benefit from it.
    std::memset(pixels, 0, bytes);
    return pixels;
}

// cairo identifies user data by the key's address; its contents don't matter.
const cairo_user_data_key_t kPixelsKey{};

}  // namespace

std::unique_ptr<Surface> Surface::makeRaster(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // The stride is -1 for a width cairo cannot handle. The division keeps stride × height within
    // an int without overflowing in the test itself.
    if (stride <= 0 || height > std::numeric_limits<int>::max() / stride) return nullptr;
    void* pixels = allocatePixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    if (pixels == nullptr) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                             width, height, stride);
    // Until the user data is attached, cairo does not own the pixels, so both failures end with a
    // manual free, after the surface that points at them is gone.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kPixelsKey, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::free(pixels);
        return nullptr;
    }
    return std::unique_ptr<Surface>(new Surface(s, width, height));
}

Surface::Surface(cairo_surface_t* surface, int width, int height)
    : surface_(surface), context_(cairo_create(surface)), width_(width), height_(height) {
    canvas_ = std::make_unique<Canvas>(context_);
}

Surface::~Surface() {
    canvas_.reset();
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
}

const std::uint8_t* Surface::pixels() {
    // Drawing may still be pending in cairo; the flush brings it into memory before the caller
    // reads.
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

int Surface::rowBytes() const { return cairo_image_surface_get_stride(surface_); }

Color Surface::pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* row = pixels() + static_cast<std::ptrdiff_t>(y) * rowBytes();
    return unpremultipliedPixel(row, x);
}

}  // namespace vistral::gfx
