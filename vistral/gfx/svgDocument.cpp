#include "vistral/gfx/svgDocument.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vistral::gfx {

namespace {

// Absolute units at 90 pixels per inch. A font-relative unit has no font to refer to: it takes the
// usual default font size of 16 pixels (x-height half of it).
double toPixels(const RsvgLength& length) {
    switch (length.unit) {
    case RSVG_UNIT_PX: return length.length;
    case RSVG_UNIT_IN: return length.length * 90.0;
    case RSVG_UNIT_CM: return length.length * 90.0 / 2.54;
    case RSVG_UNIT_MM: return length.length * 90.0 / 25.4;
    case RSVG_UNIT_PT: return length.length * 1.25;
    case RSVG_UNIT_PC: return length.length * 15.0;
    case RSVG_UNIT_EM: return length.length * 16.0;
    case RSVG_UNIT_EX: return length.length * 8.0;
    case RSVG_UNIT_PERCENT:
    default: return 0.0;
    }
}

}  // namespace

std::unique_ptr<SvgDocument> SvgDocument::fromData(const char* text, std::size_t length) {
    if (text == nullptr || length == 0) return nullptr;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text), length, &error);
    if (error) g_error_free(error);
    return handle ? std::unique_ptr<SvgDocument>(new SvgDocument(handle)) : nullptr;
}

std::unique_ptr<SvgDocument> SvgDocument::fromFile(const std::string& path) {
    // Read here and parsed as data: librsvg's own file loading goes through GIO's files, whose first
    // use loads GIO's modules. The document then has no base address, so it refers to no file
    // beside it; the icons and images drawn here are self-contained.
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
        return nullptr;
    }
    return fromData(text.data(), text.size());
}

SvgDocument::~SvgDocument() { g_object_unref(handle_); }

SvgDocument::SizeF SvgDocument::intrinsicSize() const {
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle_, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
    const double w = hasWidth ? toPixels(width) : 0.0;
    const double h = hasHeight ? toPixels(height) : 0.0;
    if (w > 0 && h > 0) return {static_cast<float>(w), static_cast<float>(h)};
    if (hasViewBox) return {static_cast<float>(viewBox.width), static_cast<float>(viewBox.height)};
    return {};
}

std::shared_ptr<const Image> SvgDocument::render(int width, int height, SizeF container) const {
    if (width <= 0 || height <= 0 || container.width <= 0 || container.height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, width / static_cast<double>(container.width), height / static_cast<double>(container.height));
    const RsvgRectangle viewport{0, 0, container.width, container.height};
    GError* error = nullptr;
    const bool rendered = rsvg_handle_render_document(handle_, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
    if (!rendered) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return Image::adopt(surface);
}

}  // namespace vistral::gfx
