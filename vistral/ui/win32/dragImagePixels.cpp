/*
 * Converts a bitmap into faded pixels with the first and third channel swapped, four bytes each
 * without row padding; an empty bitmap gives no pixels to read.
 */
#include "vistral/ui/win32/dragImagePixels.hpp"

#include <algorithm>

namespace vistral::ui::win32 {

std::vector<std::uint8_t> dragImagePixels(const gfx::Bitmap& bitmap) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height()) * 4);
    if (bitmap.empty()) return out;
    const std::uint8_t* in = bitmap.pixels();
    // Truncates: 200 becomes 150 and 255 becomes 191. Fading colour and alpha alike keeps
    // premultiplied pixels premultiplied.
    auto fade = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v * 0.75f), 0, 255));
    };
    for (std::size_t i = 0; i < out.size(); i += 4) {
        out[i + 0] = fade(in[i + 2]);
        out[i + 1] = fade(in[i + 1]);
        out[i + 2] = fade(in[i + 0]);
        out[i + 3] = fade(in[i + 3]);
    }
    return out;
}

}  // namespace vistral::ui::win32
