/*
 * Compares two written pictures and puts the outcome into words, with an empty string for a match.
 * Both files are read back through the engine's loader into 8-bit RGBA, then checked for
 * readability, size, presence of alpha and finally colour, stopping at the first difference.
 */
#include "pelmor/image/tests/corpus/carriedPicture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "pelmor/image/imageIo.hpp"

namespace pelmor::image::corpus {
namespace {

// An output as the engine reads it, in 8-bit RGBA.
struct Seen {
    RgbaPixels pixels;
    bool alpha = false;
};

std::optional<Seen> seenIn(const std::filesystem::path& output) {
    const auto loaded = loadImage(output);
    if (!loaded) return std::nullopt;
    auto pixels = toRgbaPixels(*loaded);
    if (!pixels) return std::nullopt;
    // Whether there is alpha is asked of the loaded image, since the converted pixels have a
    // fourth band in any case.
    return Seen{std::move(*pixels), vips_image_hasalpha(loaded->get_image()) != 0};
}

// Both pictures must have the same size. Signed differences are summed per 8 by 8 cell, so
// scattered errors of +10 and -10 cancel out while an even shift of 4 stays 4. Colours are
// weighted by alpha, so the colour under fully transparent pixels does not count.
double cellDifference(const RgbaPixels& a, const RgbaPixels& b) {
    constexpr int kCell = 8;
    double largest = 0.0;
    for (int top = 0; top < a.height; top += kCell) {
        for (int left = 0; left < a.width; left += kCell) {
            std::array<double, 4> sums{};
            int count = 0;
            for (int y = top; y < std::min(a.height, top + kCell); ++y) {
                for (int x = left; x < std::min(a.width, left + kCell); ++x) {
                    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                            static_cast<std::size_t>(x)) * 4;
                    const double alphaA = a.pixels[at + 3];
                    const double alphaB = b.pixels[at + 3];
                    for (std::size_t band = 0; band < 3; ++band) {
                        sums[band] += (a.pixels[at + band] * alphaA - b.pixels[at + band] * alphaB) / 255.0;
                    }
                    sums[3] += alphaA - alphaB;
                    ++count;
                }
            }
            // Dividing by the pixels actually visited keeps the smaller cells at the right and
            // bottom edges on the same scale.
            for (const double sum : sums) largest = std::max(largest, std::abs(sum) / count);
        }
    }
    return largest;
}

}  // namespace

std::string pictureDifference(const std::filesystem::path& seen, const std::filesystem::path& expected,
                              double levels) {
    const auto shown = seenIn(seen);
    const auto reference = seenIn(expected);
    if (!reference) return "the reference's output does not read";
    if (!shown) return "the output does not read";
    if (shown->pixels.width != reference->pixels.width || shown->pixels.height != reference->pixels.height) {
        return "another size";
    }
    if (shown->alpha != reference->alpha) return shown->alpha ? "alpha gained" : "alpha lost";
    const double difference = cellDifference(shown->pixels, reference->pixels);
    return difference > levels ? fmt::format("off by {:.0f}", difference) : std::string();
}

}  // namespace pelmor::image::corpus
