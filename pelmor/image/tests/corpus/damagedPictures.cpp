/*
 * Saves small pictures in six formats with randomly drawn options, then damages the saved bytes.
 * Each index gets its own random source and takes its format by turn; wholeFile returns the bytes
 * with a text naming their form, and damageOnce changes those bytes in place and adds to a text
 * saying what it did. signatureFormat stands apart from this path and tells a format from a file's
 * first bytes alone.
 */
#include "pelmor/image/tests/corpus/damagedPictures.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>

#include <fmt/format.h>
#include <vips/vips8>

#include "pelmor/image/tests/corpus/corpusPicture.hpp"
#include "pelmor/image/tests/corpus/corpusRandom.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "pelmor/image/tests/corpus/savedBytes.hpp"

namespace pelmor::image::corpus {
namespace {

// The order decides which format an index gets: index 8 is a gif, as 8 modulo 6 is 2.
constexpr std::array<std::string_view, 6> kFormats{"png", "tiff", "gif", "webp", "heif", "avif"};

struct Whole {
    std::string form;
    std::string bytes;
};

// A whole file of the format in one of the forms its saver writes.
Whole wholeFile(std::string_view format, std::mt19937_64& random) {
    const int width = between(random, 8, 160);
    const int height = between(random, 8, 160);
    // The image made below borrows these samples, so the picture has to stay in scope until the
    // bytes are saved.
    const Picture picture = pictureOf(chance(random, 0.7) ? Content::Photo : Content::Noise, width, height, random);
    vips::VImage image = imageFromPicture(picture).copy_memory();
    std::string form(format);
    // Grey is drawn only where alpha was not: about 30 files in 100 get alpha, 14 become grey and
    // 56 stay as they are.
    if (chance(random, 0.3)) {
        image = image.bandjoin_const({static_cast<double>(between(random, 0, 255))});
        form += " alpha";
    } else if (chance(random, 0.2)) {
        image = image.colourspace(VIPS_INTERPRETATION_B_W);
        form += " grey";
    }
    vips::VOption* options = vips::VImage::option();
    if (format == "png") {
        if (chance(random, 0.4)) {
            options->set("interlace", true);
            form += " interlaced";
        }
        if (chance(random, 0.25)) {
            options->set("palette", true);
            form += " palette";
        } else if (chance(random, 0.2)) {
            // A palette PNG has at most 8 bits a sample, so 16 bits are tried only without a
            // palette. The band count picks the grey or the colour space.
            image = image.colourspace(image.bands() <= 2 ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16);
            form += " 16-bit";
        }
        options->set("compression", between(random, 0, 9));
        return {form, savedBytes(image, ".png", options)};
    }
    if (format == "tiff") {
        static constexpr std::array<std::string_view, 7> kCompressions{"none", "lzw",  "deflate", "packbits",
                                                                       "jpeg", "zstd", "webp"};
        const std::string_view compression = pick(random, kCompressions);
        options->set("compression", std::string(compression).c_str());
        form += " " + std::string(compression);
        // JPEG has no alpha channel, so four bands are flattened to three.
        if (compression == "jpeg" && image.bands() == 4) {
            image = image.flatten();
        }
        if (chance(random, 0.4)) {
            // TIFF tile sides are multiples of 16, and the smallest gives several tiles even at
            // these sizes: 40 × 20 pixels take 3 × 2.
            options->set("tile", true)->set("tile_width", 16)->set("tile_height", 16);
            form += " tiled";
        }
        if ((compression == "lzw" || compression == "deflate") && chance(random, 0.5)) {
            options->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL);
            form += " predictor";
        }
        if (chance(random, 0.1)) {
            options->set("bigtiff", true);
            form += " bigtiff";
        }
        return {form, savedBytes(image, ".tif", options)};
    }
    if (format == "gif") {
        if (chance(random, 0.3)) {
            options->set("interlace", true);
            form += " interlaced";
        }
        options->set("dither", chance(random, 0.5) ? 1.0 : 0.0);
        return {form, savedBytes(image, ".gif", options)};
    }
    if (format == "webp") {
        if (chance(random, 0.4)) {
            options->set("lossless", true);
            form += " lossless";
        } else {
            options->set("Q", between(random, 30, 95));
        }
        return {form, savedBytes(image, ".webp", options)};
    }
    if (image.bands() == 2) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    // One way of saving serves both remaining formats, and the compression tells them apart.
    // Effort 0 is the fastest setting.
    options->set("compression", format == "avif" ? VIPS_FOREIGN_HEIF_COMPRESSION_AV1 : VIPS_FOREIGN_HEIF_COMPRESSION_HEVC)
        ->set("Q", between(random, 30, 90))
        ->set("effort", 0);
    return {form, savedBytes(image, format == "avif" ? ".avif" : ".heic", options)};
}

std::string randomBytes(std::mt19937_64& random, int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// One change to the file, said in `damage`; the file keeps at least one byte.
void damageOnce(std::string& bytes, std::string& damage, std::mt19937_64& random) {
    // Needs at least two bytes, which the caller checks: with one, the range from 1 to size - 1
    // would be empty. Of the ten kinds, three cut, three overwrite, two insert and two delete.
    const int size = static_cast<int>(bytes.size());
    const int kind = between(random, 0, 9);
    // Places past the first byte, most of them beyond the signature.
    const int at = between(random, 1, std::max(1, size - 1));
    if (kind <= 2) {
        // Often inside the header, where the first chunk or box is.
        const int length = kind == 0 ? between(random, 1, std::min(size - 1, 96)) : between(random, 1, size - 1);
        bytes.resize(static_cast<std::size_t>(length));
        damage += fmt::format("cut to {} of {}; ", length, size);
    } else if (kind <= 5) {
        // Clipped to the bytes left, so the file keeps its length: at place 45 of 50, a count of 8
        // becomes 5.
        const int count = std::min(between(random, 1, kind == 5 ? 64 : 8), size - at);
        bytes.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(count), randomBytes(random, count));
        damage += fmt::format("{} bytes overwritten at {}; ", count, at);
    } else if (kind <= 7) {
        const int count = between(random, 1, 32);
        bytes.insert(static_cast<std::size_t>(at), randomBytes(random, count));
        damage += fmt::format("{} bytes inserted at {}; ", count, at);
    } else {
        const int count = std::min(between(random, 1, 32), size - at);
        bytes.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
        damage += fmt::format("{} bytes deleted at {}; ", count, at);
    }
}

}  // namespace

// A file depends on the seed and its index, not on perFormat, so a larger perFormat only adds
// files at the end.
std::vector<DamagedPicture> damagedPictures(std::uint64_t seed, std::size_t perFormat) {
    std::vector<DamagedPicture> files(perFormat * kFormats.size());
    parallelFor(files.size(), [&](std::size_t i) {
        std::mt19937_64 random = fileRandom(seed, i, 0xDA3A6ED);
        const std::string_view format = kFormats[i % kFormats.size()];
        Whole whole = wholeFile(format, random);
        DamagedPicture& file = files[i];
        file.format = format;
        file.form = std::move(whole.form);
        file.bytes = std::move(whole.bytes);
        const int changes = chance(random, 0.8) ? 1 : between(random, 2, 3);
        // A later change works on the bytes as the earlier one left them, so the places and sizes
        // in its text refer to that state.
        for (int n = 0; n < changes && file.bytes.size() > 1; ++n) {
            damageOnce(file.bytes, file.damage, random);
        }
        // Takes off the last separator. At least one change must have run, or the subtraction
        // would wrap below zero.
        file.damage.resize(file.damage.size() - 2);
    });
    return files;
}

// Returns an empty view when nothing matches, also for a file cut short inside its signature.
std::string_view signatureFormat(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "png";
    // The lengths are given because the literals hold a zero byte, where a view made from the bare
    // pointer would stop: the second would shrink to MM. II means little-endian and MM big-endian,
    // the star classic TIFF and the plus BigTIFF.
    if (bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4)) ||
        bytes.starts_with(std::string_view("II+\0", 4)) || bytes.starts_with(std::string_view("MM\0+", 4))) {
        return "tiff";
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "gif";
    // Bytes 4 to 7 hold the RIFF length and are skipped. The size is checked first because substr
    // throws when its start is past the end.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") {
        // Only the major brand is read, and one other than these two counts as heif, whatever it
        // names.
        const std::string_view brand = bytes.substr(8, 4);
        if (brand == "avif" || brand == "avis") return "avif";
        return "heif";
    }
    return {};
}

}  // namespace pelmor::image::corpus
