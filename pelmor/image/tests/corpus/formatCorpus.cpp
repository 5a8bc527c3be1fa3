/*
 * Makes PNG, GIF and TIFF files from a seed, whole or damaged, in the forms that libvips and
 * several command-line tools write. Two tables, wholeForms and damagedForms, pair a kind's name
 * with the function that makes it, and a file's index picks its row. A whole form draws a picture
 * and writer settings from the Making it is handed and notes them for the file's name; a damaged
 * form takes such a file as its twin and changes its bytes. Each file has its own generator made
 * from the seed and its index, so files can be made in parallel or alone.
 */
#include "pelmor/image/tests/corpus/formatCorpus.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>

#include <fmt/format.h>
#include <vips/vips8>

#include "pelmor/image/tests/corpus/corpusPicture.hpp"
#include "pelmor/image/tests/corpus/corpusRandom.hpp"
#include "pelmor/image/tests/corpus/formatLayout.hpp"
#include "pelmor/image/tests/corpus/otherWriters.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image::corpus {
namespace {

namespace fs = std::filesystem;

constexpr std::array kContents{Content::Photo, Content::Noise,  Content::ZonePlate, Content::Strokes,
                               Content::Screen, Content::White, Content::Grey,      Content::Document};

// What one file is made with: its generator, the scratch folder, and the words gathered for its
// name. The generator moves on with each draw, so adding, dropping or reordering a draw in a form
// changes what that form makes from the same seed.
struct Making {
    std::mt19937_64 random;
    const fs::path& scratch;
    std::string details = {};
    // The TIFF compression as the form spells it; it stays empty for PNG and GIF.
    std::string compression = {};

    void note(const std::string& word) { details += "-" + word; }
};

// A picture of 16 to 320 pixels a side, grey a quarter of the time.
Picture somePicture(Making& making) {
    const Content content = pick(making.random, kContents);
    making.note(contentName(content));
    Picture picture = pictureOf(content, between(making.random, 16, 320), between(making.random, 16, 320), making.random);
    return chance(making.random, 0.25) ? greyOf(picture) : picture;
}

// The picture with an alpha band of a gradient some of the time.
vips::VImage withSomeAlpha(Making& making, const vips::VImage& image) {
    if (!chance(making.random, 0.3)) return image;
    making.note("alpha");
    // Band 0 of xyz is the column number, so alpha rises from 0 at the left to just under 255: in
    // a picture 16 wide the last column gets 15 × 255 / 16, cut to 239.
    const vips::VImage alpha = (vips::VImage::xyz(image.width(), image.height())[0] * (255.0 / image.width())).cast(VIPS_FORMAT_UCHAR);
    return image.bandjoin(alpha);
}

std::string vipsPng(Making& making) {
    const Picture picture = somePicture(making);
    vips::VImage image = withSomeAlpha(making, imageFromPicture(picture));
    const int compression = between(making.random, 0, 9);
    const bool interlace = chance(making.random, 0.3);
    making.note(fmt::format("z{}", compression));
    if (interlace) making.note("interlaced");
    if (chance(making.random, 0.2)) {
        making.note("16bit");
        // 257 spreads 8 bits over 16 exactly: 0 stays 0 and 255 becomes 65535. The product is no
        // longer unsigned 16-bit, hence the second cast, and the interpretation is set to match
        // the new depth. One or two bands are grey without or with alpha.
        image = (image.cast(VIPS_FORMAT_USHORT) * 257).cast(VIPS_FORMAT_USHORT).copy(vips::VImage::option()->set(
            "interpretation", image.bands() <= 2 ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16));
    }
    return bytesOfBlob(image.pngsave_buffer(vips::VImage::option()->set("compression", compression)->set("interlace", interlace)));
}

std::string vipsPalettePng(Making& making) {
    const Picture picture = somePicture(making);
    const vips::VImage image = withSomeAlpha(making, imageFromPicture(picture));
    const int bits = pick(making.random, std::array{8, 4, 2, 1});
    making.note(fmt::format("{}bit", bits));
    return bytesOfBlob(image.pngsave_buffer(vips::VImage::option()->set("palette", true)->set("bitdepth", bits)->set(
        "dither", between(making.random, 0, 10) / 10.0)));
}

// ImageMagick's convert or GraphicsMagick's, reading the input.
std::vector<std::string> magick(bool graphicsMagick) {
    return graphicsMagick ? std::vector<std::string>{"gm", "convert", "{in}"} : std::vector<std::string>{"/usr/bin/convert", "{in}"};
}

std::string netpbmSuffix(const Picture& picture) { return picture.bands == 1 ? ".pgm" : ".ppm"; }

std::string magickPng(Making& making, bool graphicsMagick) {
    const Picture picture = somePicture(making);
    std::vector<std::string> argv = magick(graphicsMagick);
    // ImageMagick stamps a PNG with the time it was written; a seed's files are the same in every run.
    if (!graphicsMagick) argv.insert(argv.end(), {"-define", "png:exclude-chunks=date,time"});
    if (chance(making.random, 0.3)) {
        argv.insert(argv.end(), {"-interlace", "Line"});
        making.note("interlaced");
    }
    // For PNG, both tools read quality as two digits: the tens are the zlib level and the units
    // the filter type. They are drawn apart, so 7 and 5 make 75, level 7 with filter 5.
    const std::string quality = std::to_string(between(making.random, 0, 9) * 10 + between(making.random, 0, 5));
    argv.insert(argv.end(), {"-quality", quality});
    making.note("q" + quality);
    // GraphicsMagick writes no 16-bit samples of its own accord.
    const std::string prefix = graphicsMagick ? pick(making.random, std::array{"png:", "png8:", "png24:", "png32:"})
                                              : pick(making.random, std::array{"png:", "png8:", "png24:", "png48:"});
    making.note(prefix.substr(0, prefix.size() - 1));
    argv.push_back(prefix + "{out}");
    return runWriter(argv, netpbmOf(picture), netpbmSuffix(picture), making.scratch);
}

std::string pngTool(Making& making, const std::string& tool) {
    const std::string input = vipsPng(making);
    if (tool == "pngcrush") return runWriter({"pngcrush", "-q", "-reduce", "{in}", "{out}"}, input, ".png", making.scratch);
    if (tool == "optipng") {
        const std::string level = std::to_string(between(making.random, 0, 3));
        making.note("o" + level);
        return runWriter({"optipng", "-quiet", "-o" + level, "-out", "{out}", "{in}"}, input, ".png", making.scratch);
    }
    const std::string colours = std::to_string(between(making.random, 2, 256));
    making.note("colours" + colours);
    return runWriter({"pngquant", "--force", "--speed", "5", "--output", "{out}", colours, "--", "{in}"}, input, ".png",
                     making.scratch);
}

// An ancillary chunk the picture never shows, its CRC wrong.
std::string withHarmlessBadChunk(Making& making) {
    std::string png = vipsPng(making);
    const bool text = chance(making.random, 0.5);
    making.note(text ? "text" : "gamma");
    // The lengths are given because the strings hold NUL bytes, where construction from a bare
    // literal would stop: 7 letters, the NUL and 15 characters make 23.
    const std::string chunk = text ? pngChunk("tEXt", std::string("Comment\0written by hand", 23))
                                   : pngChunk("gAMA", std::string("\0\0\xb1\x8f", 4));
    png = withPngChunk(png, chunk, "IDAT");
    for (const PngChunk& at : pngChunks(png)) {
        // The byte after the chunk's data is the first of its CRC. XOR with a non-zero value
        // always changes it, while the chunk's data stays as written.
        if (at.type == (text ? "tEXt" : "gAMA")) png[at.data() + at.length] = static_cast<char>(png[at.data() + at.length] ^ 0x21);
    }
    return png;
}

std::string vipsGif(Making& making) {
    const Picture picture = somePicture(making);
    const int bits = between(making.random, 1, 8);
    making.note(fmt::format("{}bit", bits));
    return bytesOfBlob(imageFromPicture(picture).gifsave_buffer(vips::VImage::option()->set("bitdepth", bits)->set(
        "dither", between(making.random, 0, 10) / 10.0)->set("effort", between(making.random, 1, 10))));
}

std::string magickGif(Making& making, bool graphicsMagick) {
    const Picture picture = somePicture(making);
    std::vector<std::string> argv = magick(graphicsMagick);
    // ImageMagick stamps a PNG with the time it was written; a seed's files are the same in every run.
    if (!graphicsMagick) argv.insert(argv.end(), {"-define", "png:exclude-chunks=date,time"});
    if (chance(making.random, 0.3)) {
        argv.insert(argv.end(), {"-interlace", "Line"});
        making.note("interlaced");
    }
    if (chance(making.random, 0.5)) {
        const std::string colours = std::to_string(between(making.random, 2, 256));
        argv.insert(argv.end(), {"-colors", colours});
        making.note("colours" + colours);
    }
    argv.push_back("gif:{out}");
    return runWriter(argv, netpbmOf(picture), netpbmSuffix(picture), making.scratch);
}

std::string gifsicle(Making& making) {
    const std::string input = vipsGif(making);
    std::vector<std::string> argv{"gifsicle", "-O" + std::to_string(between(making.random, 1, 3))};
    making.note(argv.back().substr(1));
    if (chance(making.random, 0.3)) {
        argv.push_back("-i");
        making.note("interlaced");
    }
    if (chance(making.random, 0.4)) {
        argv.insert(argv.end(), {"--colors", std::to_string(between(making.random, 2, 256))});
        making.note("colours" + argv.back());
    }
    argv.insert(argv.end(), {"{in}", "-o", "{out}"});
    return runWriter(argv, input, ".gif", making.scratch);
}

std::string vipsTiff(Making& making) {
    const Picture picture = somePicture(making);
    // compressions and names are read with one index, so the two must stay in the same order and
    // of the same length.
    const std::array compressions{VIPS_FOREIGN_TIFF_COMPRESSION_NONE, VIPS_FOREIGN_TIFF_COMPRESSION_LZW,
                                  VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE, VIPS_FOREIGN_TIFF_COMPRESSION_JPEG,
                                  VIPS_FOREIGN_TIFF_COMPRESSION_PACKBITS, VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4,
                                  VIPS_FOREIGN_TIFF_COMPRESSION_ZSTD};
    const std::array names{"none", "lzw", "deflate", "jpeg", "packbits", "g4", "zstd"};
    const std::size_t which = static_cast<std::size_t>(between(making.random, 0, static_cast<int>(compressions.size()) - 1));
    making.note(names[which]);
    making.compression = names[which];
    vips::VOption* options = vips::VImage::option()->set("compression", compressions[which]);
    vips::VImage image = imageFromPicture(picture);
    // Group 4 fax codes only black and white, so the picture is made bilevel and saved at one bit
    // a sample. JPEG takes a quality instead, and the rest may get a predictor.
    if (compressions[which] == VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4) {
        image = bilevelOf(picture);
        options->set("bitdepth", 1);
    } else if (compressions[which] == VIPS_FOREIGN_TIFF_COMPRESSION_JPEG) {
        options->set("Q", between(making.random, 20, 95));
    } else if (chance(making.random, 0.4)) {
        options->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL);
        making.note("predictor");
    }
    if (chance(making.random, 0.3)) {
        // TIFF wants tile sides in multiples of 16; this gives 16 to 128.
        const int side = 16 * between(making.random, 1, 8);
        options->set("tile", true)->set("tile_width", side)->set("tile_height", side);
        making.note(fmt::format("tiles{}", side));
    }
    return bytesOfBlob(image.tiffsave_buffer(options));
}

std::string tiffcp(Making& making) {
    const Picture picture = somePicture(making);
    // The ":2" is tiffcp's way to ask for horizontal differencing. It is split off below: "lzw:2"
    // is noted as "lzw-predictor" and recorded as "lzw", while "none" has no colon and passes
    // whole.
    const std::string compression = pick(making.random, std::array{"none", "lzw", "zip", "jpeg", "packbits", "g3", "g4", "lzw:2", "zip:2"});
    making.compression = compression.substr(0, compression.find(':'));
    making.note(making.compression + (compression.find(':') != std::string::npos ? "-predictor" : ""));
    // Both fax codings need one-bit input, so the picture is made bilevel before libvips writes
    // the file tiffcp reads.
    const bool fax = compression == "g3" || compression == "g4";
    const vips::VImage image = fax ? bilevelOf(picture) : imageFromPicture(picture);
    const std::string input =
        bytesOfBlob(image.tiffsave_buffer(fax ? vips::VImage::option()->set("bitdepth", 1) : vips::VImage::option()));
    std::vector<std::string> argv{"tiffcp", "-c", compression};
    if (chance(making.random, 0.3)) {
        const std::string side = std::to_string(16 * between(making.random, 1, 8));
        argv.insert(argv.end(), {"-t", "-w", side, "-l", side});
        making.note("tiles" + side);
    } else {
        // JPEG's strips hold whole rows of its blocks.
        const int count = between(making.random, 1, 64);
        // For JPEG the count goes up to a multiple of 16 above it: 20 gives 16 × (1 + 1) = 32, and
        // 64 gives 80. Other compressions take the count as drawn.
        const std::string rows = std::to_string(compression == "jpeg" ? 16 * (count / 16 + 1) : count);
        argv.insert(argv.end(), {"-r", rows});
        making.note("rows" + rows);
    }
    argv.insert(argv.end(), {"{in}", "{out}"});
    return runWriter(argv, input, ".tif", making.scratch);
}

// JPEG strips or tiles as libtiff writes them: a quality, colours as YCbCr or as RGB, grey
// some of the time.
std::string tiffcpJpeg(Making& making) {
    const Picture picture = somePicture(making);
    const int quality = pick(making.random, std::array{15, 30, 50, 75, 90, 100});
    // The draw is made only for a colour picture; a grey one uses up no random number here.
    const bool rgb = picture.bands == 3 && chance(making.random, 0.4);
    making.compression = "jpeg";
    making.note(fmt::format("q{}{}", quality, rgb ? "-rgb" : picture.bands == 3 ? "-ycbcr" : ""));
    const std::string input = bytesOfBlob(imageFromPicture(picture).tiffsave_buffer(vips::VImage::option()));
    // ":r" has tiffcp keep the samples as RGB rather than turn them into YCbCr: quality 75 gives
    // "jpeg:75:r" or "jpeg:75".
    std::vector<std::string> argv{"tiffcp", "-c", fmt::format("jpeg:{}{}", quality, rgb ? ":r" : "")};
    // Strips and tiles hold whole rows of YCbCr's blocks.
    const std::string side = std::to_string(16 * between(making.random, 1, 8));
    if (chance(making.random, 0.4)) {
        argv.insert(argv.end(), {"-t", "-w", side, "-l", side});
        making.note("tiles" + side);
    } else {
        argv.insert(argv.end(), {"-r", side});
        making.note("rows" + side);
    }
    argv.insert(argv.end(), {"{in}", "{out}"});
    return runWriter(argv, input, ".tif", making.scratch);
}

std::string magickJpegTiff(Making& making) {
    const Picture picture = somePicture(making);
    std::vector<std::string> argv = magick(false);
    const std::string quality = std::to_string(between(making.random, 10, 100));
    argv.insert(argv.end(), {"-compress", "JPEG", "-quality", quality});
    making.compression = "jpeg";
    making.note("q" + quality);
    if (chance(making.random, 0.4)) {
        const std::string side = std::to_string(16 * between(making.random, 1, 8));
        argv.insert(argv.end(), {"-define", "tiff:tile-geometry=" + side + "x" + side});
        making.note("tiles" + side);
    }
    argv.push_back("tiff:{out}");
    return runWriter(argv, netpbmOf(picture), netpbmSuffix(picture), making.scratch);
}

// vipsTiff writes JPEG only when it draws that compression; this form writes it each time and
// draws from a wider range of qualities, 10 to 100 rather than 20 to 95.
std::string vipsJpegTiff(Making& making) {
    const Picture picture = somePicture(making);
    const int quality = between(making.random, 10, 100);
    making.compression = "jpeg";
    making.note(fmt::format("q{}", quality));
    vips::VOption* options =
        vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_JPEG)->set("Q", quality);
    if (chance(making.random, 0.4)) {
        const int side = 16 * between(making.random, 1, 8);
        options->set("tile", true)->set("tile_width", side)->set("tile_height", side);
        making.note(fmt::format("tiles{}", side));
    }
    return bytesOfBlob(imageFromPicture(picture).tiffsave_buffer(options));
}

std::string magickTiff(Making& making, bool graphicsMagick) {
    const Picture picture = somePicture(making);
    std::vector<std::string> argv = magick(graphicsMagick);
    const std::string compression = pick(making.random, std::array{"None", "LZW", "Zip", "JPEG", "RLE"});
    argv.insert(argv.end(), {"-compress", compression});
    making.note(compression);
    making.compression = compression;
    argv.push_back("tiff:{out}");
    return runWriter(argv, netpbmOf(picture), netpbmSuffix(picture), making.scratch);
}

// The orientation entry, at its default, renamed to a tag no reader knows, in its place.
std::string withUnknownTag(Making& making) {
    std::string tiff = vipsTiff(making);
    const bool little = tiff[0] == 'I';
    // A classic TIFF keeps the offset of its first directory at byte 4. The directory is a
    // two-byte count and then 12-byte entries that open with their tag, so entry i has its tag at
    // directory + 2 + 12 × i.
    const auto directory = static_cast<std::size_t>(tiffValue(tiff, 4, 4, little));
    const auto entries = static_cast<std::size_t>(tiffValue(tiff, directory, 2, little));
    for (std::size_t i = 0; i < entries; ++i) {
        // 274 is Orientation. 276 still sorts ahead of 277, SamplesPerPixel, so the directory
        // keeps the ascending tag order TIFF asks for. A file without tag 274 comes back
        // unchanged.
        if (tiffValue(tiff, directory + 2 + 12 * i, 2, little) == 274) setTiffValue(tiff, directory + 2 + 12 * i, 2, little, 276);
    }
    return tiff;
}

struct WholeForm {
    std::string kind;
    std::string format;
    std::function<std::string(Making&)> make;
};

// The table is built once, on the first call, and C++ makes that initialisation hold for several
// threads at once. A file's index modulo the 20 rows chooses the row, so index 21 is
// vips-png-palette; a row added or moved shifts the kinds that the same indexes give.
const std::vector<WholeForm>& wholeForms() {
    static const std::vector<WholeForm> forms{
        {"vips-png", "png", vipsPng},
        {"vips-png-palette", "png", vipsPalettePng},
        {"imagemagick-png", "png", [](Making& m) { return magickPng(m, false); }},
        {"graphicsmagick-png", "png", [](Making& m) { return magickPng(m, true); }},
        {"pngcrush", "png", [](Making& m) { return pngTool(m, "pngcrush"); }},
        {"optipng", "png", [](Making& m) { return pngTool(m, "optipng"); }},
        {"pngquant", "png", [](Making& m) { return pngTool(m, "pngquant"); }},
        {"png-harmless-chunk-crc", "png", withHarmlessBadChunk},
        {"vips-gif", "gif", vipsGif},
        {"imagemagick-gif", "gif", [](Making& m) { return magickGif(m, false); }},
        {"graphicsmagick-gif", "gif", [](Making& m) { return magickGif(m, true); }},
        {"gifsicle", "gif", gifsicle},
        {"vips-tiff", "tiff", vipsTiff},
        {"tiffcp", "tiff", tiffcp},
        {"imagemagick-tiff", "tiff", [](Making& m) { return magickTiff(m, false); }},
        {"graphicsmagick-tiff", "tiff", [](Making& m) { return magickTiff(m, true); }},
        {"tiffcp-jpeg", "tiff", tiffcpJpeg},
        {"imagemagick-tiff-jpeg", "tiff", magickJpegTiff},
        {"vips-tiff-jpeg", "tiff", vipsJpegTiff},
        {"tiff-unknown-tag", "tiff", withUnknownTag},
    };
    return forms;
}

std::string suffixOf(const std::string& format) { return format == "tiff" ? ".tif" : "." + format; }

// ---- damage ----

std::size_t somewhere(std::mt19937_64& random, const Span& span) {
    // The result stays inside the span: size 10 at offset 100 gives 100 to 109. An empty span is
    // treated as one byte long, which gives its offset and keeps the range from turning backwards.
    return span.offset + static_cast<std::size_t>(between(random, 0, static_cast<int>(std::max<std::size_t>(span.size, 1)) - 1));
}

std::string randomBytes(std::mt19937_64& random, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(between(random, 0, 255));
    return bytes;
}

std::vector<PngChunk> chunksOf(const std::string& png, const std::string& type) {
    std::vector<PngChunk> found;
    for (const PngChunk& chunk : pngChunks(png)) {
        if (chunk.type == type) found.push_back(chunk);
    }
    return found;
}

// Writes from the most significant byte down, as PNG stores its lengths and sizes: 259 becomes 0,
// 0, 1, 3. The four bytes must already be there.
void setBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Bytes of one IDAT changed: overwritten, inserted or deleted, its length and CRC made right or not.
std::string pngDataDamaged(Making& making, std::string png, const std::string& how, bool fixed) {
    const std::vector<PngChunk> idats = chunksOf(png, "IDAT");
    // A copy that keeps the bounds from before the edit; changed carries the new length.
    const PngChunk chunk = pick(making.random, idats);
    const std::size_t at = somewhere(making.random, {chunk.data(), chunk.length});
    const int count = between(making.random, 1, chance(making.random, 0.7) ? 1 : 16);
    PngChunk changed = chunk;
    if (how == "overwritten") {
        for (int i = 0; i < count && at + static_cast<std::size_t>(i) < chunk.data() + chunk.length; ++i) {
            png[at + static_cast<std::size_t>(i)] = static_cast<char>(between(making.random, 0, 255));
        }
    } else if (how == "inserted") {
        png.insert(at, randomBytes(making.random, count));
        changed.length += static_cast<std::uint32_t>(count);
    } else {
        // Deletion stops at the end of the chunk's data, so the CRC and the next chunk are kept
        // whole.
        const std::size_t removed = std::min<std::size_t>(static_cast<std::size_t>(count), chunk.data() + chunk.length - at);
        png.erase(at, removed);
        changed.length -= static_cast<std::uint32_t>(removed);
    }
    if (fixed) {
        // The new length, 103 for a chunk of 100 bytes with 3 inserted, is written before the CRC
        // is made right for the changed chunk. When fixed is false the old length stays, and after
        // an insertion the CRC and the following chunks no longer lie where it points.
        setBigEndian(png, changed.offset, changed.length);
        fixPngCrc(png, changed);
    }
    return png;
}

// The header's width, height or colour type changed, its CRC made right: the stream no longer
// holds the picture the header says.
std::string pngHeaderChanged(Making& making, std::string png) {
    const PngChunk header = pngChunks(png).at(0);
    // The IHDR data holds the width at 0, the height at 4, the bit depth at 8 and the colour type
    // at 9.
    const std::size_t at = header.data();
    const auto valueAt = [&](std::size_t from) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[from + i]);
        return value;
    };
    const int which = between(making.random, 0, 2);
    if (which < 2) {
        const std::uint32_t side = valueAt(at + 4 * static_cast<std::size_t>(which));
        // The change is at least 1 and otherwise at most half the side: a side of 100 ends between
        // 50 and 150. A side of 1 can only grow, so no side becomes 0.
        const int change = between(making.random, 1, std::max(1, static_cast<int>(side) / 2));
        const std::uint32_t changed = chance(making.random, 0.5) && side > 1 ? side - std::min<std::uint32_t>(side - 1, static_cast<std::uint32_t>(change))
                                                                         : side + static_cast<std::uint32_t>(change);
        making.note(which == 0 ? "width" : "height");
        setBigEndian(png, at + 4 * static_cast<std::size_t>(which), changed);
    } else {
        const auto type = static_cast<unsigned char>(png[at + 9]);
        const auto depth = static_cast<unsigned char>(png[at + 8]);
        std::vector<int> others;
        // At 8 or 16 bits PNG allows each of these four colour types, so the depth stays legal
        // whichever is picked. Below 8 bits it allows only grey and palette: palette at 4 bits
        // becomes grey, and grey, left without a candidate, becomes palette (3).
        for (const int other : depth == 8 || depth == 16 ? std::vector<int>{0, 2, 4, 6} : std::vector<int>{0}) {
            if (other != type) others.push_back(other);
        }
        if (others.empty()) others.push_back(3);
        making.note("colour-type");
        png[at + 9] = static_cast<char>(pick(making.random, others));
    }
    fixPngCrc(png, header);
    return png;
}

// The four CRC bytes follow the chunk's data directly. The XOR value is never 0, so the chosen
// byte always changes. The chunk is drawn from the whole list, header and end chunk included, and
// its type goes into the file's name.
std::string pngChunkCrcBroken(Making& making, std::string png) {
    const std::vector<PngChunk> chunks = pngChunks(png);
    const PngChunk& chunk = pick(making.random, chunks);
    making.note(chunk.type);
    png[chunk.data() + chunk.length + static_cast<std::size_t>(between(making.random, 0, 3))] ^=
        static_cast<char>(between(making.random, 1, 255));
    return png;
}

// Keeps at least the first `from` bytes and drops at least the last one: a file of 1000 bytes cut
// from 8 keeps 8 to 999. The file must be longer than `from`, or the range is empty.
std::string cut(Making& making, const std::string& bytes, std::size_t from) {
    const std::size_t at = static_cast<std::size_t>(between(making.random, static_cast<int>(from), static_cast<int>(bytes.size()) - 1));
    return bytes.substr(0, at);
}

// Picks one sub-block of the picture's LZW data and overwrites, inserts or deletes in it. An
// insertion or deletion that the sub-block cannot take starts over as an overwrite, with fresh
// draws, and that branch returns without a further call.
std::string gifDataDamaged(Making& making, std::string gif, const std::string& how) {
    const std::vector<Span> blocks = gifPictureData(gif);
    const Span block = pick(making.random, blocks);
    const std::size_t at = somewhere(making.random, block);
    const int count = between(making.random, 1, chance(making.random, 0.7) ? 1 : 8);
    if (how == "overwritten") {
        for (int i = 0; i < count && at + static_cast<std::size_t>(i) < block.offset + block.size; ++i) {
            gif[at + static_cast<std::size_t>(i)] = static_cast<char>(between(making.random, 0, 255));
        }
        return gif;
    }
    // The sub-block's size byte kept right, as long as it holds.
    if (how == "inserted") {
        // A sub-block's size is one byte, so it can grow to 255 at most: at 250 a count of 8 is
        // reduced to 5, and at 255 there is no room.
        const int room = std::min(count, 255 - static_cast<int>(block.size));
        if (room <= 0) return gifDataDamaged(making, std::move(gif), "overwritten");
        gif.insert(at, randomBytes(making.random, room));
        gif[block.offset - 1] = static_cast<char>(block.size + static_cast<std::size_t>(room));
        return gif;
    }
    const std::size_t removed = std::min<std::size_t>(static_cast<std::size_t>(count), block.offset + block.size - at);
    // Deleting all of a sub-block would leave size 0, which in GIF ends the picture's data.
    if (removed >= block.size) return gifDataDamaged(making, std::move(gif), "overwritten");
    gif.erase(at, removed);
    gif[block.offset - 1] = static_cast<char>(block.size - removed);
    return gif;
}

// Whole entries put in amidst the palette the first picture is shown with, its size unchanged:
// every byte after them moves, the picture's minimum code size among them.
std::string gifPaletteInserted(Making& making, std::string gif) {
    const Span palette = gifPicturePalette(gif);
    // Without a palette there are no entries to insert among, so the LZW data gets the insertion
    // instead.
    if (palette.size == 0) return gifDataDamaged(making, std::move(gif), "inserted");
    // An entry is 3 bytes. The upper bound is the entry count itself, so the new ones may also go
    // right after the last: 256 entries give offsets 0 to 768 into the palette. One to four
    // entries, 3 to 12 bytes, are inserted.
    const std::size_t at = palette.offset + 3 * static_cast<std::size_t>(between(making.random, 0, static_cast<int>(palette.size / 3)));
    gif.insert(at, randomBytes(making.random, 3 * between(making.random, 1, 4)));
    return gif;
}

// Changes either the data of one strip or the directory's record of it. A shortened byte count or
// a moved offset leaves the strip's data alone but has a reader take the wrong part of the file.
std::string tiffDamaged(Making& making, std::string tiff, const std::string& how) {
    const TiffStrips strips = tiffStrips(tiff);
    if (strips.strips.empty()) throw std::runtime_error("a TIFF of the corpus has no strips");
    const std::size_t which = static_cast<std::size_t>(between(making.random, 0, static_cast<int>(strips.strips.size()) - 1));
    const Span strip = strips.strips[which];
    if (how == "overwritten") {
        const int count = between(making.random, 1, chance(making.random, 0.7) ? 1 : 16);
        const std::size_t at = somewhere(making.random, strip);
        for (int i = 0; i < count && at + static_cast<std::size_t>(i) < strip.offset + strip.size; ++i) {
            tiff[at + static_cast<std::size_t>(i)] = static_cast<char>(between(making.random, 0, 255));
        }
    } else if (how == "count-short") {
        const std::size_t at = strips.countsAt + which * static_cast<std::size_t>(strips.countSize);
        setTiffValue(tiff, at, strips.countSize, strips.littleEndian,
                     static_cast<std::uint64_t>(between(making.random, 0, static_cast<int>(strip.size) - 1)));
    } else {
        const std::size_t at = strips.offsetsAt + which * static_cast<std::size_t>(strips.offsetSize);
        const int shift = between(making.random, 1, 64) * (chance(making.random, 0.5) ? 1 : -1);
        // The floor of 8 keeps the offset past the TIFF header, and the signed sum lets it go
        // below zero first. A strip at 8 moved back by 20 comes to −12 and stays at 8, leaving the
        // file as it was; damagedFormatFile then draws again.
        setTiffValue(tiff, at, strips.offsetSize, strips.littleEndian,
                     static_cast<std::uint64_t>(std::max<std::int64_t>(8, static_cast<std::int64_t>(strip.offset) + shift)));
    }
    return tiff;
}

// One row of the table of damages. damage gets the whole file by const reference and returns a
// changed copy, so the twin stays intact.
struct DamagedForm {
    std::string kind;
    std::string format;
    std::function<std::string(Making&, const std::string&)> damage;
};

// Rows are chosen by index modulo 17: index 7 is png-cut and 17 is the first row again. The
// numbers passed to cut are the bytes surely kept: 8 for PNG's signature, 13 for GIF's header and
// logical screen descriptor, 8 for TIFF's header.
const std::vector<DamagedForm>& damagedForms() {
    static const std::vector<DamagedForm> forms{
        {"png-data-overwritten-crc-fixed", "png", [](Making& m, const std::string& f) { return pngDataDamaged(m, f, "overwritten", true); }},
        {"png-data-overwritten", "png", [](Making& m, const std::string& f) { return pngDataDamaged(m, f, "overwritten", false); }},
        {"png-data-inserted-crc-fixed", "png", [](Making& m, const std::string& f) { return pngDataDamaged(m, f, "inserted", true); }},
        {"png-data-deleted-crc-fixed", "png", [](Making& m, const std::string& f) { return pngDataDamaged(m, f, "deleted", true); }},
        {"png-data-inserted", "png", [](Making& m, const std::string& f) { return pngDataDamaged(m, f, "inserted", false); }},
        {"png-chunk-crc", "png", pngChunkCrcBroken},
        {"png-header-changed-crc-fixed", "png", pngHeaderChanged},
        {"png-cut", "png", [](Making& m, const std::string& f) { return cut(m, f, 8); }},
        {"gif-lzw-overwritten", "gif", [](Making& m, const std::string& f) { return gifDataDamaged(m, f, "overwritten"); }},
        {"gif-lzw-inserted", "gif", [](Making& m, const std::string& f) { return gifDataDamaged(m, f, "inserted"); }},
        {"gif-lzw-deleted", "gif", [](Making& m, const std::string& f) { return gifDataDamaged(m, f, "deleted"); }},
        {"gif-cut", "gif", [](Making& m, const std::string& f) { return cut(m, f, 13); }},
        {"gif-palette-inserted", "gif", gifPaletteInserted},
        {"tiff-strip-overwritten", "tiff", [](Making& m, const std::string& f) { return tiffDamaged(m, f, "overwritten"); }},
        {"tiff-strip-count-short", "tiff", [](Making& m, const std::string& f) { return tiffDamaged(m, f, "count-short"); }},
        {"tiff-strip-offset-moved", "tiff", [](Making& m, const std::string& f) { return tiffDamaged(m, f, "offset-moved"); }},
        {"tiff-cut", "tiff", [](Making& m, const std::string& f) { return cut(m, f, 8); }},
    };
    return forms;
}

// A template because the two tables have different row types. The names keep the table's order, so
// entry index % size is the kind of the file with that index.
template <class Forms> std::vector<std::string> kindsOf(const Forms& forms) {
    std::vector<std::string> kinds;
    for (const auto& form : forms) kinds.push_back(form.kind);
    return kinds;
}

// The whole forms that a damaged form of the format starts from: every writer's.
std::vector<const WholeForm*> writersOf(const std::string& format) {
    std::vector<const WholeForm*> writers;
    for (const WholeForm& form : wholeForms()) {
        // Kinds are matched by substring: png-harmless-chunk-crc and tiff-unknown-tag are left
        // out, and so would be a new kind with either word in its name. The pointers lead into
        // wholeForms' static table, which outlives the list.
        if (form.format == format && form.kind.find("harmless") == std::string::npos &&
            form.kind.find("unknown") == std::string::npos) {
            writers.push_back(&form);
        }
    }
    return writers;
}

}  // namespace

// Makes files 0 to count − 1, taking the kinds in turn. The vector is sized beforehand and each
// task writes its own element, so the results need no lock. The scratch folder lasts until the
// function returns, by when the bytes are in memory.
std::vector<CorpusFile> wholeFormatFiles(std::uint64_t seed, std::size_t count) {
    vips_init("formatCorpus");
    const testsupport::TempDir scratch("pelmor-format-corpus");
    std::vector<CorpusFile> files(count);
    parallelFor(count, [&](std::size_t index) {
        const WholeForm& form = wholeForms()[index % wholeForms().size()];
        Making making{fileRandom(seed, index, 11), scratch.path()};
        CorpusFile& file = files[index];
        file.bytes = form.make(making);
        file.twin = file.bytes;
        file.kind = form.kind;
        file.format = form.format;
        file.name = fmt::format("w{:05}-{}{}{}", index, form.kind, making.details, suffixOf(form.format));
        file.compression = making.compression;
    });
    return files;
}

namespace {

// Uses only the seed and the index for its draws, so the batch and the single-file overload below
// make a file in the same way. One generator serves the choice of writer, then the twin, then the
// damage, in that order.
CorpusFile damagedFormatFile(std::uint64_t seed, std::size_t index, const std::filesystem::path& scratch) {
    const DamagedForm& form = damagedForms()[index % damagedForms().size()];
    Making making{fileRandom(seed, index, 12), scratch};
    const WholeForm& writer = *pick(making.random, writersOf(form.format));
    CorpusFile file;
    file.twin = writer.make(making);
    // Noted after the writer's own words and before the damage's: "-from-optipng-width" is an
    // optipng file whose width was changed.
    making.note("from-" + writer.kind);
    // A damage that leaves the bytes as they were is made again.
    for (int attempt = 0; attempt < 8 && (file.bytes.empty() || file.bytes == file.twin); ++attempt) {
        file.bytes = form.damage(making, file.twin);
    }
    file.kind = form.kind;
    file.format = form.format;
    file.name = fmt::format("d{:05}-{}{}{}", index, form.kind, making.details, suffixOf(form.format));
    file.compression = making.compression;
    return file;
}

}  // namespace

// File i depends on the seed and i, not on count, so a larger count only adds files after those a
// smaller one gives.
std::vector<CorpusFile> damagedFormatFiles(std::uint64_t seed, std::size_t count) {
    vips_init("formatCorpus");
    const testsupport::TempDir scratch("pelmor-format-corpus");
    std::vector<CorpusFile> files(count);
    parallelFor(count, [&](std::size_t index) { files[index] = damagedFormatFile(seed, index, scratch.path()); });
    return files;
}

// Makes the one file that damagedFormatFiles puts at this index without making those before it.
// The call with three arguments goes to the overload in the unnamed namespace.
CorpusFile damagedFormatFile(std::uint64_t seed, std::size_t index) {
    vips_init("formatCorpus");
    const testsupport::TempDir scratch("pelmor-format-corpus");
    return damagedFormatFile(seed, index, scratch.path());
}

// Built once from the table; callers may keep the reference, as the list lives to the program's
// end.
const std::vector<std::string>& wholeFormatKinds() {
    static const std::vector<std::string> kinds = kindsOf(wholeForms());
    return kinds;
}

const std::vector<std::string>& damagedFormatKinds() {
    static const std::vector<std::string> kinds = kindsOf(damagedForms());
    return kinds;
}

}  // namespace pelmor::image::corpus
