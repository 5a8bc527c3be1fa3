#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "vistral/gfx/image.hpp"

typedef struct _RsvgHandle RsvgHandle;

namespace vistral::gfx {

// A parsed SVG document, rendered with librsvg.
class SvgDocument {
public:
    // Null when the text is not a valid document.
    static std::unique_ptr<SvgDocument> fromData(const char* text, std::size_t length);
    // The file's text as fromData takes it; null when it cannot be read. The document has no base
    // address: it draws nothing from files it names.
    static std::unique_ptr<SvgDocument> fromFile(const std::string& path);
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    struct SizeF {
        float width = 0;
        float height = 0;
    };
    // The root's width and height at 90 dpi (percentages resolve to 0); when either is not positive,
    // the viewBox's size; else 0 × 0.
    SizeF intrinsicSize() const;
    // Lays the document out in a container of the given size and renders it, stretched, into a
    // transparent width × height picture. Null for a non-positive size or a render failure.
    std::shared_ptr<const Image> render(int width, int height, SizeF container) const;

private:
    explicit SvgDocument(RsvgHandle* handle) : handle_(handle) {}
    RsvgHandle* handle_;
};

}  // namespace vistral::gfx
