/*
 * Expresses a colour in an image's own bands and value range, and uses it to fill the canvas added
 * around that image. An alpha band, where needed, is joined before the fill colour is computed, so
 * that the colour has a sample for it too. The enlarged image replaces the caller's only after the
 * embed call has succeeded.
 */
#include "pelmor/image/actions/background.hpp"

#include <algorithm>

#include "pelmor/image/imageOps.hpp"

namespace pelmor::image {

std::vector<double> backgroundPixel(const vips::VImage& image, const Color& color) {
    const double maxValue = maxValueFor(image.format());
    const bool hasAlpha = vips_image_hasalpha(image.get_image()) != 0;
    const int bands = image.bands();

    std::vector<double> pixel;
    try {
        // One pixel through libvips' own colour conversion, so the value matches what the
        // image's interpretation and depth mean by that colour.
        pixel = vips::VImage::black(1, 1)
                    .new_from_image({color.red, color.green, color.blue})
                    .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                    .colourspace(image.interpretation())
                    .cast(image.format(), vips::VImage::option()->set("shift", true))
                    .getpoint(0, 0);
    } catch (const vips::VError&) {
        // One luma sample, which the resize below repeats over the colour bands: pure red at a
        // maximum of 255 gives about 76.2.
        pixel = {(0.299 * color.red + 0.587 * color.green + 0.114 * color.blue) * maxValue / 255.0};
    }

    // Alpha is left out of the count and appended last: four bands with alpha need three colour
    // samples. At least one is kept.
    const auto colourBands = static_cast<std::size_t>(std::max(hasAlpha ? bands - 1 : bands, 1));
    if (pixel.size() > colourBands) {
        pixel.resize(colourBands);
    } else {
        const double last = pixel.empty() ? 0.0 : pixel.back();
        pixel.resize(colourBands, last);
    }
    if (hasAlpha) {
        // Alpha comes in as 0 to 255; with a maximum of 65535, 128 becomes 32896.
        pixel.push_back(color.alpha * maxValue / 255.0);
    }
    return pixel;
}

void embedWithBackground(vips::VImage& image, int left, int top, int width, int height,
                         const Color& color) {
    vips::VImage source = image;
    if (color.alpha < 255.0 && vips_image_hasalpha(source.get_image()) == 0) {
        source = source.bandjoin_const({maxValueFor(source.format())});
    }
    image = source.embed(left, top, width, height,
                         vips::VImage::option()
                             ->set("extend", VIPS_EXTEND_BACKGROUND)
                             ->set("background", backgroundPixel(source, color)));
}

}  // namespace pelmor::image
