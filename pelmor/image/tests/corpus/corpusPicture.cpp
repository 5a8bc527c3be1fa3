/*
 * Draws the test pictures of the corpus, as 8-bit samples row by row with the bands interleaved,
 * and carries them to and from libvips. pictureOf picks a painter by content; the painters start
 * from a blank three-band canvas or from a crop of an installed wallpaper, and greyOf then reduces
 * a result to one band where asked. Random choices come from the generator the caller passes in,
 * so the order of the draws is part of what a seed means: adding, dropping or reordering one
 * changes the pictures that follow. The wallpapers are shared, decoded on first use and kept for
 * the life of the process.
 */
#include "pelmor/image/tests/corpus/corpusPicture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <numbers>
#include <stdexcept>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/corpus/corpusRandom.hpp"
#include "pelmor/image/tests/corpus/libjpegDecode.hpp"

namespace pelmor::image::corpus {
namespace {

// Files missing on a machine are skipped, so the photos of one seed depend on which of these are
// installed.
constexpr std::array kWallpapers{
    "/usr/share/backgrounds/Fossa_by_Jasper_Roks.jpg",
    "/usr/share/backgrounds/Infinite-Sea_by_Aury88.jpg",
    "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg",
    "/usr/share/backgrounds/Painting-Colors_by__herobrine7gamer.jpg",
};

// Gives all three bands the same value, so the canvas is a shade of grey.
Picture blank(int width, int height, unsigned char value) {
    return Picture{width, height, 3,
                   std::vector<unsigned char>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, value)};
}

// Checks no bounds and takes three bands for granted, so a picture from greyOf must not come here.
// In a picture 100 wide, pixel (2, 1) starts at sample (1 * 100 + 2) * 3 = 306.
unsigned char* at(Picture& picture, int x, int y) {
    return picture.samples.data() +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 3;
}

// The box excludes x1 and y1 and is clipped to the picture. A box turned inside out paints
// nothing, which lets screen and strokes pass boxes that shrank away.
void fill(Picture& picture, int x0, int y0, int x1, int y1, const std::array<unsigned char, 3>& colour) {
    for (int y = std::max(0, y0); y < std::min(picture.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(picture.width, x1); ++x) {
            std::copy(colour.begin(), colour.end(), at(picture, x, y));
        }
    }
}

// Decoded at a quarter of their size, once: crops of them are photos enough.
const std::vector<Picture>& wallpapers() {
    // The language runs this initialiser once even when several threads arrive together; later
    // calls only read the finished list.
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> found;
        for (const char* path : kWallpapers) {
            if (std::filesystem::exists(path)) {
                found.push_back(decodeFileWithLibjpeg(path, 4));
            }
        }
        return found;
    }();
    return pictures;
}

// A stand-in photo: gradients, soft shapes and grain.
Picture madeUpPhoto(int width, int height, std::mt19937_64& random) {
    Picture picture = blank(width, height, 0);
    // The grain is drawn afresh for each band, so it is coloured noise and not just changes of
    // brightness.
    std::normal_distribution<double> grain(0.0, 6.0);
    const double phase = between(random, 0, 628) / 100.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            const std::array<double, 3> value{
                120 + 90 * std::sin(5 * u + phase) * std::cos(3 * v),
                110 + 80 * std::cos(4 * v + u * 2 + phase),
                100 + 70 * std::sin(7 * (u + v) + phase),
            };
            for (int band = 0; band < 3; ++band) {
                // The grain has no bound, and converting a double outside 0 to 255 to unsigned
                // char is undefined, hence the clamp before the cast.
                at(picture, x, y)[band] = static_cast<unsigned char>(std::clamp(value[static_cast<std::size_t>(band)] + grain(random), 0.0, 255.0));
            }
        }
    }
    return picture;
}

// Takes a random crop of a random wallpaper and resizes it to exactly the size asked, or falls
// back to madeUpPhoto where no wallpaper was found.
Picture photo(int width, int height, std::mt19937_64& random) {
    const std::vector<Picture>& sources = wallpapers();
    if (sources.empty()) {
        return madeUpPhoto(width, height, random);
    }
    const Picture& source = sources[static_cast<std::size_t>(between(random, 0, static_cast<int>(sources.size()) - 1))];
    // A crop of the target's shape, between the target's size and the whole wallpaper's.
    const double most = std::min(static_cast<double>(source.width) / width, static_cast<double>(source.height) / height);
    // Crop pixels per target pixel. For a 960 × 540 source and a 300 × 200 target, most is
    // min(3.2, 2.7) = 2.7 and the scale lies between 0.5 and 2.7: at 2 a crop of 600 × 400 is
    // halved, below 1 the crop is enlarged. A target larger than the source makes most less than
    // 1, so the crop still fits.
    const double scale = std::uniform_real_distribution<double>(std::min(1.0, most) * 0.5, most)(random);
    // Truncation could give 0 for a narrow target, and a crop wider than the source would make the
    // range for its left edge negative.
    const int cropWidth = std::clamp(static_cast<int>(width * scale), 1, source.width);
    const int cropHeight = std::clamp(static_cast<int>(height * scale), 1, source.height);
    const int left = between(random, 0, source.width - cropWidth);
    const int top = between(random, 0, source.height - cropHeight);
    // The image reads the source's samples in place, which holds because the wallpapers are never
    // freed or changed while the program runs.
    const vips::VImage crop = imageFromPicture(source).extract_area(left, top, cropWidth, cropHeight);
    // The two directions scale apart, since cutting the crop's sides to whole pixels leaves their
    // ratios to the target slightly different.
    vips::VImage sized = crop.resize(static_cast<double>(width) / cropWidth,
                                     vips::VImage::option()->set("vscale", static_cast<double>(height) / cropHeight));
    // Rounding may leave a row or column out or over.
    if (sized.width() != width || sized.height() != height) {
        // Placed at 0, 0, a surplus row or column is cut off and a lacking one repeats the edge
        // pixels.
        sized = sized.embed(0, 0, width, height, vips::VImage::option()->set("extend", VIPS_EXTEND_COPY));
    }
    // pictureFromImage throws on any format but 8-bit. The crop and resize are computed inside it,
    // as libvips puts the work off until pixels are asked for.
    return pictureFromImage(sized.cast(VIPS_FORMAT_UCHAR));
}

Picture noise(int width, int height, std::mt19937_64& random) {
    Picture picture = blank(width, height, 0);
    for (unsigned char& sample : picture.samples) {
        sample = static_cast<unsigned char>(random() & 0xFF);
    }
    return picture;
}

// Fills each 8 × 8 block with the sign of one DCT basis function, white where it is positive or
// zero and black elsewhere. With u = 1 and v = 0 the cosine is positive for columns 0 to 3 and
// negative for 4 to 7: the left half is white, the right half black. With both 0 the block is all
// white.
Picture dctBasis(int width, int height, std::mt19937_64& random) {
    Picture picture = blank(width, height, 0);
    const bool coloured = between(random, 0, 2) == 0;
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            std::array<int, 3> u{}, v{};
            for (std::size_t band = 0; band < 3; ++band) {
                // Without colour the other bands take the first one's frequencies and draw
                // nothing, so the block stays black and white.
                u[band] = band == 0 || coloured ? between(random, 0, 7) : u[0];
                v[band] = band == 0 || coloured ? between(random, 0, 7) : v[0];
            }
            // Blocks at the right and lower edges are cut short where the size is no multiple of
            // 8.
            for (int y = by; y < std::min(height, by + 8); ++y) {
                for (int x = bx; x < std::min(width, bx + 8); ++x) {
                    for (std::size_t band = 0; band < 3; ++band) {
                        const double value = std::cos(std::numbers::pi * (2 * (x - bx) + 1) * u[band] / 16.0) *
                                             std::cos(std::numbers::pi * (2 * (y - by) + 1) * v[band] / 16.0);
                        at(picture, x, y)[band] = value >= 0 ? 255 : 0;
                    }
                }
            }
        }
    }
    return picture;
}

// Sets each pixel to black or white at random, with a share of white that changes from block to
// block. A density of 64 accepts 0 to 63 of the 256 possible values, a quarter of the pixels; the
// range 1 to 255 leaves both colours possible in every block.
Picture blockSigns(int width, int height, std::mt19937_64& random) {
    Picture picture = blank(width, height, 0);
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            const auto density = static_cast<unsigned>(between(random, 1, 255));
            for (int y = by; y < std::min(height, by + 8); ++y) {
                for (int x = bx; x < std::min(width, bx + 8); ++x) {
                    const unsigned char value = (random() & 0xFF) < density ? 255 : 0;
                    std::fill_n(at(picture, x, y), 3, value);
                }
            }
        }
    }
    return picture;
}

Picture zonePlate(int width, int height, std::mt19937_64& random) {
    Picture picture = blank(width, height, 0);
    const bool hard = between(random, 0, 1) == 0;
    // The phase k * r² advances by about 2 * k * r per pixel. At the middle of the longer side's
    // edge, r = longest / 2, that is π times the random factor: at 1.0 the rings there alternate
    // from pixel to pixel, the finest pattern the grid can hold.
    const double k = std::numbers::pi / std::max(width, height) * std::uniform_real_distribution<double>(0.5, 1.0)(random);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0;
            const double dy = y - height / 2.0;
            const double value = std::cos(k * (dx * dx + dy * dy));
            // The cosine maps -1 to 0 and 1 to 255, so the rounded value fits a byte without a
            // clamp.
            std::fill_n(at(picture, x, y), 3,
                        static_cast<unsigned char>(hard ? (value >= 0 ? 255 : 0) : std::lround(127.5 + 127.5 * value)));
        }
    }
    return picture;
}

// Lines of letter-like strokes in the box: stems, bars and dots of one to three pixels.
void strokes(Picture& picture, int x0, int y0, int x1, int y1, std::mt19937_64& random,
             const std::array<unsigned char, 3>& ink = {0, 0, 0}) {
    // A box lower than one letter, or no wider than one, gets no strokes at all.
    const int size = between(random, 6, 24);
    // Integer division: 24 / 6 gives a weight of 4, while 6 / 10 gives 0 and is raised to 1 so
    // that strokes stay visible.
    const int weight = std::max(1, size / between(random, 6, 10));
    for (int line = y0; line + size <= y1; line += size + size / 2) {
        int x = x0;
        while (x + size < x1) {
            const int letters = between(random, 1, 9);
            // A letter is at most 8 tenths of size wide, so testing for a whole size keeps it
            // inside the box. The outer loop has made the same test, so each word has at least one
            // letter and x always moves on.
            for (int letter = 0; letter < letters && x + size < x1; ++letter) {
                const int shape = between(random, 0, 4);
                const int w = size * between(random, 5, 8) / 10;
                // Shapes 0 and 4 are a stem with a foot, 1 a middle bar over a foot, 2 all three,
                // and 3 a stem with a shorter one at its right.
                if (shape != 1) fill(picture, x, line, x + weight, line + size, ink);
                if (shape == 1 || shape == 2) fill(picture, x, line + size / 2, x + w, line + size / 2 + weight, ink);
                if (shape == 3) fill(picture, x + w - weight, line + size / 3, x + w, line + size, ink);
                if (shape != 3) fill(picture, x, line + size - weight, x + w, line + size, ink);
                x += w + weight + 1;
            }
            x += size / 2;
        }
    }
}

Picture screen(int width, int height, std::mt19937_64& random) {
    const auto grey = static_cast<unsigned char>(between(random, 200, 250));
    Picture picture = blank(width, height, grey);
    for (int panel = between(random, 2, 8); panel > 0; --panel) {
        const int x0 = between(random, 0, width - 1);
        const int y0 = between(random, 0, height - 1);
        // The inner max keeps the upper limit from falling below 8 in pictures narrower than 16
        // pixels.
        const int x1 = std::min(width, x0 + between(random, 8, std::max(8, width / 2)));
        const int y1 = std::min(height, y0 + between(random, 8, std::max(8, height / 2)));
        // Initialisers in braces are evaluated from left to right, so the three draws keep their
        // order with every compiler.
        const std::array<unsigned char, 3> colour{static_cast<unsigned char>(between(random, 0, 255)),
                                                  static_cast<unsigned char>(between(random, 0, 255)),
                                                  static_cast<unsigned char>(between(random, 0, 255))};
        // The colour is laid one pixel inside this grey box, which leaves a thin frame. Later
        // panels may cover earlier ones.
        fill(picture, x0, y0, x1, y1, {60, 60, 60});
        fill(picture, x0 + 1, y0 + 1, x1 - 1, y1 - 1, colour);
        // 384 is half of 3 * 256: a panel of 200, 100, 50 sums to 350 and gets white ink.
        const bool dark = colour[0] + colour[1] + colour[2] < 384;
        const unsigned char ink = dark ? 255 : 0;
        strokes(picture, x0 + 3, y0 + 3, x1 - 3, y1 - 3, random, {ink, ink, ink});
    }
    return picture;
}

Picture letterbox(int width, int height, std::mt19937_64& random) {
    Picture picture = blank(width, height, 0);
    const bool bars = between(random, 0, 1) == 0;  // above and below, else beside
    // With bars above and below, a height of 200 and a draw of 50 give a photo 100 rows high that
    // starts at row 50.
    const int inner = (bars ? height : width) * between(random, 40, 80) / 100;
    const int start = ((bars ? height : width) - inner) / 2;
    // In a side of one or two pixels inner can round down to 0; the photo then still gets one row
    // or column, which fits at start.
    const Picture inside = bars ? photo(width, std::max(1, inner), random) : photo(std::max(1, inner), height, random);
    for (int y = 0; y < inside.height; ++y) {
        for (int x = 0; x < inside.width; ++x) {
            const unsigned char* from = inside.samples.data() +
                                        (static_cast<std::size_t>(y) * static_cast<std::size_t>(inside.width) + static_cast<std::size_t>(x)) * 3;
            std::copy_n(from, 3, at(picture, bars ? x : x + start, bars ? y + start : y));
        }
    }
    return picture;
}

Picture document(int width, int height, std::mt19937_64& random) {
    Picture picture = blank(width, height, 255);
    // The margin follows the shorter side and is at least one pixel, so a page differs from
    // Content::Strokes, which writes up to the edges.
    const int margin = std::max(1, std::min(width, height) * between(random, 5, 20) / 100);
    strokes(picture, margin, margin, width - margin, height - margin, random);
    return picture;
}

}  // namespace

// These words become part of the corpus files' names. A value without a case gives "unknown" here,
// whereas pictureOf throws.
std::string contentName(Content content) {
    switch (content) {
        case Content::Photo: return "photo";
        case Content::Noise: return "noise";
        case Content::DctBasis: return "dct-basis";
        case Content::BlockSigns: return "block-signs";
        case Content::ZonePlate: return "zone-plate";
        case Content::Strokes: return "strokes";
        case Content::Screen: return "screen";
        case Content::White: return "white-page";
        case Content::Black: return "black-page";
        case Content::Grey: return "grey-page";
        case Content::Letterbox: return "letterbox";
        case Content::Document: return "document";
    }
    return "unknown";
}

// Width and height must be at least 1, as several painters divide by them or draw positions up to
// one less.
Picture pictureOf(Content content, int width, int height, std::mt19937_64& random) {
    switch (content) {
        case Content::Photo: return photo(width, height, random);
        case Content::Noise: return noise(width, height, random);
        case Content::DctBasis: return dctBasis(width, height, random);
        case Content::BlockSigns: return blockSigns(width, height, random);
        case Content::ZonePlate: return zonePlate(width, height, random);
        case Content::Strokes: {
            Picture picture = blank(width, height, 255);
            strokes(picture, 0, 0, width, height, random);
            return picture;
        }
        case Content::Screen: return screen(width, height, random);
        case Content::White: return blank(width, height, 255);
        case Content::Black: return blank(width, height, 0);
        // Leaves out 0 and 255, which are the black and white pages.
        case Content::Grey: return blank(width, height, static_cast<unsigned char>(between(random, 1, 254)));
        case Content::Letterbox: return letterbox(width, height, random);
        case Content::Document: return document(width, height, random);
    }
    throw std::invalid_argument("unknown content");
}

// Returns a copy of a picture that is grey already, so calling it twice does no harm.
Picture greyOf(const Picture& picture) {
    if (picture.bands == 1) {
        return picture;
    }
    Picture grey{picture.width, picture.height, 1, {}};
    grey.samples.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (std::size_t i = 0; i < grey.samples.size(); ++i) {
        const unsigned char* rgb = picture.samples.data() + i * 3;
        // The weights add up to 1000 and the 500 rounds to nearest: white stays 255, and pure red
        // gives (76245 + 500) / 1000 = 76.
        grey.samples[i] = static_cast<unsigned char>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000);
    }
    return grey;
}

// Wraps the samples without copying them: the picture must outlive the image and whatever is
// derived from it until the pixels have been computed. The final copy changes only the header's
// interpretation.
vips::VImage imageFromPicture(const Picture& picture) {
    ensureVipsStarted();
    return vips::VImage::new_from_memory(const_cast<unsigned char*>(picture.samples.data()), picture.samples.size(),
                                         picture.width, picture.height, picture.bands, VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation",
                                          picture.bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
}

// Made in memory while its grey picture, whose samples libvips reads lazily, is still there.
vips::VImage bilevelOf(const Picture& picture) {
    const Picture grey = greyOf(picture);
    // A libvips comparison gives 255 where it holds and 0 elsewhere, so grey 129 turns white and
    // 128 black.
    return (imageFromPicture(grey) > 128.0)
        .copy_memory()
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
}

Picture pictureFromImage(const vips::VImage& image) {
    if (image.format() != VIPS_FORMAT_UCHAR) throw std::runtime_error("the image is not 8-bit");
    std::size_t size = 0;
    // Runs the pending operations and returns a new buffer that belongs to the caller, so it is
    // released with g_free once the samples are copied.
    void* memory = image.write_to_memory(&size);
    Picture picture{image.width(), image.height(), image.bands(),
                    std::vector<unsigned char>(static_cast<unsigned char*>(memory), static_cast<unsigned char*>(memory) + size)};
    g_free(memory);
    return picture;
}

}  // namespace pelmor::image::corpus
