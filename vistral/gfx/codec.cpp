/*
 * Opens encoded pictures with libvips and turns them into premultiplied images. Codec::make
 * identifies the format, keeps a copy of the bytes and reads the size from the header; decode then
 * builds a new image from those bytes on each call, optionally reduced, and passes it through
 * toImage. Failures become null, and the libvips error text is cleared at the decoding steps so
 * that it does not pile up.
 */
#include "vistral/gfx/codec.hpp"

#include <cairo.h>
#include <vips/vips.h>

#include <cstring>
#include <mutex>
#include <string_view>

namespace vistral::gfx {

namespace {

bool startVips() {
    // The static runs the initialisation once, even with several threads, and remembers a failure
    // for later calls.
    static const bool started = VIPS_INIT("vistral") == 0;
    return started;
}

// Owns one reference to a VipsImage.
struct VipsRef {
    VipsImage* image = nullptr;
    VipsRef() = default;
    explicit VipsRef(VipsImage* i) : image(i) {}
    VipsRef(const VipsRef&) = delete;
    VipsRef& operator=(const VipsRef&) = delete;
    ~VipsRef() {
        if (image) g_object_unref(image);
    }
    // Takes over the caller's reference to next and drops the old one. A libvips operation holds
    // its own reference to its input, so the previous stage may be released once the next exists.
    void reset(VipsImage* next) {
        if (image) g_object_unref(image);
        image = next;
    }
};

// Brings any decoded picture to 8-bit sRGB with alpha and copies it premultiplied into an image.
std::shared_ptr<const Image> toImage(VipsImage* decoded) {
    // The decoded image stays the caller's; only the intermediate stages are owned here.
    VipsRef current;
    VipsImage* out = nullptr;
    if (vips_colourspace(decoded, &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return nullptr;
    current.reset(out);
    // Opaque pictures get a constant alpha band of 255, so three bands become the four the copy
    // needs.
    if (current.image->Bands == 3) {
        if (vips_bandjoin_const1(current.image, &out, 255.0, nullptr) != 0) return nullptr;
        current.reset(out);
    }
    if (current.image->BandFmt != VIPS_FORMAT_UCHAR) {
        if (vips_cast_uchar(current.image, &out, nullptr) != 0) return nullptr;
        current.reset(out);
    }
    if (current.image->Bands != 4) return nullptr;
    std::size_t size = 0;
    // libvips evaluates lazily, so damaged pixel data may only show up here, as a null result.
    void* memory = vips_image_write_to_memory(current.image, &size);
    if (memory == nullptr) return nullptr;
    const int w = vips_image_get_width(current.image);
    const int h = vips_image_get_height(current.image);
    // Four tightly packed bytes per pixel are expected: a 10 by 5 picture needs 200 bytes.
    auto image = size >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4
                     ? Image::fromRgba(static_cast<const std::uint8_t*>(memory), w, h, w * 4)
                     : nullptr;
    g_free(memory);
    return image;
}

}  // namespace

std::unique_ptr<Codec> Codec::make(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0 || !startVips()) return nullptr;
    const char* loader = vips_foreign_find_load_buffer(data, size);
    if (loader == nullptr) {
        vips_error_clear();
        return nullptr;
    }
    std::unique_ptr<Codec> codec(new Codec);
    codec->bytes_.assign(data, data + size);
    codec->shrinksOnLoad_ = std::string_view(loader).find("Jpeg") != std::string_view::npos;
    // libvips reads from this buffer without copying it, so the image must open on the codec's own
    // bytes and be released before them. The header is declared after codec and therefore
    // destroyed first.
    VipsRef header(vips_image_new_from_buffer(codec->bytes_.data(), codec->bytes_.size(), "", nullptr));
    if (header.image == nullptr) {
        vips_error_clear();
        return nullptr;
    }
    codec->width_ = vips_image_get_width(header.image);
    codec->height_ = vips_image_get_height(header.image);
    return codec;
}

std::shared_ptr<const Image> Codec::decode(float scale) const {
    int shrink = 1;
    // The strongest reduction that still meets the scale wins: for 0.3, 1/8 and 1/4 are too small
    // and 1/2 fits, so shrink is 2; for 0.25 it is 4. A scale of 0 or less decodes at full size.
    if (shrinksOnLoad_ && scale > 0 && scale < 1)
        for (int s : {8, 4, 2})
            if (1.0f / static_cast<float>(s) >= scale) {
                shrink = s;
                break;
            }
    VipsRef decoded(shrink > 1 ? vips_image_new_from_buffer(bytes_.data(), bytes_.size(), "", "shrink", shrink,
                                                            "fail_on", VIPS_FAIL_ON_ERROR, nullptr)
                               : vips_image_new_from_buffer(bytes_.data(), bytes_.size(), "", "fail_on", VIPS_FAIL_ON_ERROR, nullptr));
    if (decoded.image == nullptr) {
        vips_error_clear();
        return nullptr;
    }
    auto image = toImage(decoded.image);
    if (!image) vips_error_clear();
    return image;
}

}  // namespace vistral::gfx
