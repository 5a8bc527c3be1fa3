/*
 * Builds pictures from encoded bytes, raw RGBA or SVG and draws them. The file variants for
 * encoded pictures load the bytes and then follow the same path as the in-memory ones, while SVG
 * files are opened by the document class. Each path ends by wrapping one shared gfx image, and a
 * step that yields nothing ends it with an empty Image.
 */
#include "vistral/ui/image.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/codec.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/gfx/svgDocument.hpp"
#include "vistral/ui/canvasRect.hpp"

namespace vistral::ui {

namespace {

// An empty file is not a failure here: it gives an empty vector, which is passed on to the codec.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Reduces in two steps: the codec is asked for a scaled decode, and a result still too large is
// resampled. A picture already within maxSide is not enlarged, and a maxSide of zero or less gives
// an empty image.
Image decodeWithMaxSide(const std::uint8_t* data, std::size_t size, int maxSide) {
    auto codec = gfx::Codec::make(data, size);
    if (!codec) return {};
    const int longer = std::max(codec->width(), codec->height());
    if (longer <= 0) return {};
    const float scale = static_cast<float>(maxSide) / static_cast<float>(longer);
    if (scale <= 0) return {};
    auto decoded = codec->decode(std::min(scale, 1.0f));
    if (!decoded) return {};
    const int decodedLonger = std::max(decoded->width(), decoded->height());
    if (decodedLonger <= maxSide) return Image(std::move(decoded));
    auto side = [&](int length) {
        // Working in double keeps length times maxSide from overflowing int. If 4000 x 3000 with
        // maxSide 500 came back from the codec as 1000 x 750, the sides become 500 and 375.
        const double exact = static_cast<double>(length) * maxSide / decodedLonger;
        // Keeps a very thin picture from losing a side: 2000 x 1 reduced to 100 would round its
        // height to 0.
        return std::max(1, static_cast<int>(std::lround(exact)));
    };
    auto resampled = decoded->scaled(side(decoded->width()), side(decoded->height()));
    return resampled ? Image(std::move(resampled)) : Image();
}

Image renderSvg(const gfx::SvgDocument& document, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    // The document is laid out in its own size and mapped to the requested pixels; one without a
    // usable size takes the requested size instead.
    auto container = document.intrinsicSize();
    if (container.width <= 0 || container.height <= 0)
        container = {static_cast<float>(width), static_cast<float>(height)};
    auto image = document.render(width, height, container);
    return image ? Image(std::move(image)) : Image();
}

Image renderSvgAtIntrinsicSize(const gfx::SvgDocument& document) {
    const auto size = document.intrinsicSize();
    // The casts drop fractions, so 24.8 gives 24 pixels, and a side below 1 becomes 0, which
    // renderSvg answers with an empty image.
    return renderSvg(document, static_cast<int>(size.width), static_cast<int>(size.height));
}

}  // namespace

int Image::width() const { return image_ ? image_->width() : 0; }
int Image::height() const { return image_ ? image_->height() : 0; }

void Image::draw(gfx::Canvas* canvas, const Rect& rect) const {
    if (canvas == nullptr || !image_) return;
    canvas->drawImageRect(*image_, toCanvasRect(rect));
}

Image Image::fromEncodedData(const void* data, std::size_t size) {
    auto codec = gfx::Codec::make(static_cast<const std::uint8_t*>(data), size);
    if (!codec) return {};
    auto decoded = codec->decode();
    return decoded ? Image(std::move(decoded)) : Image();
}

Image Image::fromEncodedData(const void* data, std::size_t size, int maxSide) {
    return decodeWithMaxSide(static_cast<const std::uint8_t*>(data), size, maxSide);
}

Image Image::fromFile(const std::string& path) {
    auto bytes = readFile(path);
    return bytes ? fromEncodedData(bytes->data(), bytes->size()) : Image();
}

Image Image::fromFile(const std::string& path, int maxSide) {
    auto bytes = readFile(path);
    return bytes ? decodeWithMaxSide(bytes->data(), bytes->size(), maxSide) : Image();
}

Image Image::fromRgba(std::vector<std::uint8_t> pixels, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    // Compared in 64 bits because the product can exceed 32: 32768 x 32768 x 4 is already 2^32. A
    // 2 x 2 picture needs 16 bytes, and 15 give an empty image.
    if (static_cast<std::uint64_t>(pixels.size()) <
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4)
        return {};
    // The drawing layer keeps premultiplied pixels only, so the bytes are converted into its buffer.
    auto image = gfx::Image::fromRgba(pixels.data(), width, height, width * 4);
    return image ? Image(std::move(image)) : Image();
}

Image Image::fromSvgData(const char* text, std::size_t length) {
    auto document = gfx::SvgDocument::fromData(text, length);
    return document ? renderSvgAtIntrinsicSize(*document) : Image();
}

Image Image::fromSvgData(const char* text, std::size_t length, int width, int height) {
    auto document = gfx::SvgDocument::fromData(text, length);
    return document ? renderSvg(*document, width, height) : Image();
}

Image Image::fromSvgFile(const std::string& path) {
    auto document = gfx::SvgDocument::fromFile(path);
    return document ? renderSvgAtIntrinsicSize(*document) : Image();
}

Image Image::fromSvgFile(const std::string& path, int width, int height) {
    auto document = gfx::SvgDocument::fromFile(path);
    return document ? renderSvg(*document, width, height) : Image();
}

}  // namespace vistral::ui
