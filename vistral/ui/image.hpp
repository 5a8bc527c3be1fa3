#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
class Image;
}  // namespace vistral::gfx

namespace vistral::ui {

// One decoded, immutable picture shared by reference; empty when loading failed. No factory throws:
// each failure gives an empty image, and drawing an empty image draws nothing.
class Image {
public:
    Image() = default;
    explicit Image(std::shared_ptr<const gfx::Image> image) : image_(std::move(image)) {}

    bool isValid() const { return image_ != nullptr; }
    int width() const;
    int height() const;
    const std::shared_ptr<const gfx::Image>& gfxImage() const { return image_; }

    // The whole image stretched into the rectangle with linear filtering.
    void draw(gfx::Canvas* canvas, const Rect& rect) const;

    // Encoded PNG, JPEG, WebP, GIF …; with a maximum side the result's longer side is at most that.
    static Image fromEncodedData(const void* data, std::size_t size);
    static Image fromEncodedData(const void* data, std::size_t size, int maxSide);
    static Image fromFile(const std::string& path);
    static Image fromFile(const std::string& path, int maxSide);
    // Unpremultiplied RGBA, rows of width × 4 bytes; extra bytes are ignored.
    static Image fromRgba(std::vector<std::uint8_t> pixels, int width, int height);
    // SVG at its own size, or stretched to width × height.
    static Image fromSvgData(const char* text, std::size_t length);
    static Image fromSvgData(const char* text, std::size_t length, int width, int height);
    static Image fromSvgFile(const std::string& path);
    static Image fromSvgFile(const std::string& path, int width, int height);

private:
    std::shared_ptr<const gfx::Image> image_;
};

}  // namespace vistral::ui
