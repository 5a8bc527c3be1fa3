#pragma once

// The pictures of the JPEG corpus: what cameras, scanners and screens give encoders, made from a
// seed so that every run of the corpus has the same ones.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <vips/vips8>

namespace pelmor::image::corpus {

// 8-bit samples row by row, bands side by side: one band is grey, three are sRGB.
struct Picture {
    int width = 0;
    int height = 0;
    int bands = 3;
    std::vector<unsigned char> samples;
};

// What a picture shows. Photos are crops of Debian's wallpapers (lomiri-wallpapers), or a
// photo-like stand-in where they are not installed.
enum class Content {
    Photo,
    Noise,
    DctBasis,     // every 8 × 8 block one cosine of the transform, black and white
    BlockSigns,   // 8 × 8 blocks of random black and white pixels
    ZonePlate,
    Strokes,      // text-like black strokes on white
    Screen,       // flat panels, one-pixel borders and text, as a screenshot
    White,
    Black,
    Grey,
    Letterbox,    // a photo between black bars
    Document,     // text in the middle of a white page with flat margins
};

std::string contentName(Content content);

// The content drawn at the size from the random source, three bands.
Picture pictureOf(Content content, int width, int height, std::mt19937_64& random);

// The same picture as one grey band, by the luma weights.
Picture greyOf(const Picture& picture);

// The picture as a libvips image of its samples (which it borrows: the picture outlives it),
// in sRGB or grey, and an 8-bit image's samples as a picture.
vips::VImage imageFromPicture(const Picture& picture);
// The picture's grey above the middle as white, the rest black: a fax's picture, in memory.
vips::VImage bilevelOf(const Picture& picture);
Picture pictureFromImage(const vips::VImage& image);

}  // namespace pelmor::image::corpus
