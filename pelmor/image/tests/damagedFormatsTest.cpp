#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <tiffio.h>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/damage/gifCheck.hpp"
#include "pelmor/image/damage/pngEntries.hpp"
#include "pelmor/image/damage/tiffDecodeWatch.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/corpus/formatLayout.hpp"
#include "pelmor/image/tests/corpus/otherWriters.hpp"
#include "pelmor/image/tests/corpus/tiffLayout.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using namespace corpus;

std::string pngOf(const vips::VImage& picture, vips::VOption* options) {
    return bytesOfBlob(picture.pngsave_buffer(options));
}

// Stored without compression: a byte changed inside the data is a changed sample that zlib's
// inflate takes as it comes, which only the Adler-32 of the stream tells.
std::string storedPng(bool interlaced) {
    return pngOf(test::makeImage(64, 48), vips::VImage::option()->set("compression", 0)->set("interlace", interlaced));
}

std::string paletteWithAlpha() {
    return pngOf(test::makeImage(64, 48, 4), vips::VImage::option()->set("palette", true));
}

std::string gifOf() { return bytesOfBlob(test::makeImage(64, 48).gifsave_buffer()); }

std::string tiffOf(const vips::VImage& picture, vips::VOption* options) {
    return bytesOfBlob(picture.tiffsave_buffer(options));
}

std::string jpegTiff() {
    return tiffOf(test::makeImage(64, 48), vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_JPEG));
}

// A deflate TIFF whose length was cut after it was written, as some writers leave their last
// strip: its stream holds rows beyond the picture's, which libtiff reads as far as it needs.
std::string deflateTiffLongerThanItsRows() {
    std::string tiff = tiffOf(test::makeImage(64, 200, 1),
                              vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE));
    const bool little = tiff[0] == 'I';
    const auto directory = static_cast<std::size_t>(tiffValue(tiff, 4, 4, little));
    const auto entries = static_cast<std::size_t>(tiffValue(tiff, directory, 2, little));
    for (std::size_t i = 0; i < entries; ++i) {
        if (tiffValue(tiff, directory + 2 + 12 * i, 2, little) == 257) setTiffValue(tiff, directory + 2 + 12 * i + 8, 2, little, 150);
    }
    return tiff;
}

std::string faxTiff(bool tiled) {
    const vips::VImage bilevel = (test::makeImage(64, 48, 1) > 100.0).copy(
        vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    return tiffOf(bilevel, vips::VImage::option()
                               ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
                               ->set("bitdepth", 1)
                               ->set("tile", tiled)
                               ->set("tile_width", 32)
                               ->set("tile_height", 32));
}

// The byte at the share of the span's length turned over.
std::string turnedAt(std::string bytes, const Span& span, double share) {
    const std::size_t at = span.offset + static_cast<std::size_t>(static_cast<double>(span.size) * share);
    bytes[at] = static_cast<char>(~static_cast<unsigned char>(bytes[at]));
    return bytes;
}

// JPEG tiles, each colour in a plane of its own, as libtiff writes them: read by the engine's
// own reader of tiles in separate planes.
std::string jpegTilesInPlanes() {
    const testsupport::TempDir dir;
    const corpus::TiffLayout layout{.bands = 3, .separate = true, .tiled = true, .compression = COMPRESSION_JPEG};
    std::mt19937_64 random(83);
    const fs::path path = dir.path() / "planes.tif";
    if (!corpus::writeTiff(path, layout, corpus::randomSamples(layout, 64, 48, random))) return {};
    return testsupport::readFile(path);
}

// A byte of the first IDAT's samples changed, its CRC made right as a tool that rewrites chunks
// leaves it.
std::string withIdatChanged(std::string png) {
    for (const PngChunk& chunk : pngChunks(png)) {
        if (chunk.type == "IDAT") {
            // Past the zlib header and the stored block's own header.
            png = turnedAt(png, {chunk.data() + 8, chunk.length - 12}, 0.5);
            fixPngCrc(png, chunk);
            return png;
        }
    }
    return png;
}

std::string withCrcBroken(std::string png, const std::string& type) {
    for (const PngChunk& chunk : pngChunks(png)) {
        if (chunk.type == type) {
            png[chunk.data() + chunk.length] = static_cast<char>(png[chunk.data() + chunk.length] ^ 0x55);
        }
    }
    return png;
}

std::string withGifDataChanged(std::string gif, double share) {
    const std::vector<Span> data = gifPictureData(gif);
    return turnedAt(gif, data.at(data.size() / 2), share);
}

// The first strip's byte count halved: its data ends in the midst of the strip.
std::string withFirstStripHalved(std::string tiff) {
    const TiffStrips strips = tiffStrips(tiff);
    setTiffValue(tiff, strips.countsAt, strips.countSize, strips.littleEndian, strips.strips.at(0).size / 2);
    return tiff;
}

// The orientation entry, at its default, renamed to a tag no reader knows, the entries still in
// order of their tags.
std::string withUnknownTag(std::string tiff) {
    const bool little = tiff[0] == 'I';
    const auto directory = static_cast<std::size_t>(tiffValue(tiff, 4, 4, little));
    const auto entries = static_cast<std::size_t>(tiffValue(tiff, directory, 2, little));
    for (std::size_t i = 0; i < entries; ++i) {
        if (tiffValue(tiff, directory + 2 + 12 * i, 2, little) == 274) {
            setTiffValue(tiff, directory + 2 + 12 * i, 2, little, 276);
        }
    }
    return tiff;
}

// A noisy picture in JPEG strips or tiles: its data is dense, so that bytes put inside it leave
// libjpeg out of step until the picture's last block, and it warns of nothing but the bytes left
// before the end marker.
std::string noisyJpegTiff(bool tiled) {
    const vips::VImage noise = vips::VImage::gaussnoise(96, 64, vips::VImage::option()->set("mean", 128.0)->set("sigma", 40.0)->set("seed", 5));
    const vips::VImage picture = noise.bandjoin(noise.rot180()).bandjoin(noise.fliphor()).cast(VIPS_FORMAT_UCHAR);
    return tiffOf(picture, vips::VImage::option()
                               ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_JPEG)
                               ->set("tile", tiled)
                               ->set("tile_width", 48)
                               ->set("tile_height", 32));
}

// The TIFF written again by libtiff from its raw strips or tiles and tags, one chunk's bytes
// changed: a JPEG chunk may grow.
std::string withJpegChunkChanged(const std::string& tiff, std::uint32_t which,
                                 const std::function<std::string(std::string)>& change) {
    const testsupport::TempDir dir;
    const fs::path in = testsupport::writeFile(dir.path() / "in.tif", tiff);
    const fs::path out = dir.path() / "out.tif";
    TIFF* from = TIFFOpen(in.c_str(), "r");
    TIFF* to = TIFFOpen(out.c_str(), "w");
    if (from == nullptr || to == nullptr) return {};
    const bool tiled = TIFFIsTiled(from) != 0;
    for (const int tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, tiled ? TIFFTAG_TILEWIDTH : TIFFTAG_ROWSPERSTRIP,
                          tiled ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP}) {
        std::uint32_t value = 0;
        if (TIFFGetField(from, static_cast<ttag_t>(tag), &value) != 0) TIFFSetField(to, static_cast<ttag_t>(tag), value);
    }
    for (const int tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC, TIFFTAG_PLANARCONFIG,
                          TIFFTAG_COMPRESSION}) {
        std::uint16_t value = 0;
        if (TIFFGetField(from, static_cast<ttag_t>(tag), &value) != 0) TIFFSetField(to, static_cast<ttag_t>(tag), value);
    }
    std::uint16_t horizontal = 0;
    std::uint16_t vertical = 0;
    if (TIFFGetField(from, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical) != 0) {
        TIFFSetField(to, TIFFTAG_YCBCRSUBSAMPLING, horizontal, vertical);
    }
    std::uint32_t count = 0;
    void* tables = nullptr;
    if (TIFFGetField(from, TIFFTAG_JPEGTABLES, &count, &tables) != 0) TIFFSetField(to, TIFFTAG_JPEGTABLES, count, tables);
    const std::uint32_t chunks = tiled ? TIFFNumberOfTiles(from) : TIFFNumberOfStrips(from);
    for (std::uint32_t i = 0; i < chunks; ++i) {
        std::string raw(static_cast<std::size_t>(TIFFGetStrileByteCount(from, i)), '\0');
        const auto size = static_cast<tmsize_t>(raw.size());
        const tmsize_t read = tiled ? TIFFReadRawTile(from, i, raw.data(), size) : TIFFReadRawStrip(from, i, raw.data(), size);
        raw.resize(static_cast<std::size_t>(std::max<tmsize_t>(read, 0)));
        if (i == which) raw = change(std::move(raw));
        const auto length = static_cast<tmsize_t>(raw.size());
        if (tiled) TIFFWriteRawTile(to, i, raw.data(), length);
        else TIFFWriteRawStrip(to, i, raw.data(), length);
    }
    TIFFClose(from);
    TIFFClose(to);
    return testsupport::readFile(out);
}

// Bytes of the chunk's own scan data, marker bytes left out, put in at `at`: before its end
// marker they are padding after whole data, inside it data that was never written.
std::string withScanBytesPut(std::string chunk, bool beforeEnd, std::size_t count) {
    const std::size_t at = beforeEnd ? chunk.size() - 2 : chunk.size() / 2;
    std::string put = chunk.substr(chunk.size() / 2, count);
    std::replace(put.begin(), put.end(), '\xFF', '\x7F');
    chunk.insert(at, put);
    return chunk;
}

// The TIFF's JPEG tile `which` coded again as a progressive stream of its own (its tables in it)
// by jpegtran, its last scans left out: it still decodes, its detail blurred, and libjpeg says
// nothing of it.
std::string withTileProgressiveCut(const std::string& tiff, std::uint32_t which) {
    const testsupport::TempDir dir;
    const fs::path in = testsupport::writeFile(dir.path() / "in.tif", tiff);
    TIFF* from = TIFFOpen(in.c_str(), "r");
    if (from == nullptr) return {};
    std::uint32_t count = 0;
    void* data = nullptr;
    const std::string tables = TIFFGetField(from, TIFFTAG_JPEGTABLES, &count, &data) != 0
                                   ? std::string(static_cast<const char*>(data), count)
                                   : std::string();
    TIFFClose(from);
    return withJpegChunkChanged(tiff, which, [&](const std::string& tile) {
        const std::string whole = tables.substr(0, tables.size() - 2) + tile.substr(2);
        std::string progressive = runWriter({"jpegtran", "-progressive", "-outfile", "{out}", "{in}"}, whole, ".jpg", dir.path());
        // Past the second scan's start, the scans that would finish the detail go.
        std::size_t scan = 0;
        for (int found = 0; found < 3; ++found) scan = progressive.find("\xFF\xDA", scan + 1);
        return progressive.substr(0, scan) + "\xFF\xD9";
    });
}

// The PNG's header changed as `change` says, its CRC made right.
std::string withHeaderChanged(std::string png, const std::function<void(std::string&, std::size_t)>& change) {
    const PngChunk header = pngChunks(png).at(0);
    change(png, header.data());
    fixPngCrc(png, header);
    return png;
}

// The PNG's stream of stored blocks made to go on past its last: a block whose first copy
// reaches back beyond the data before it. libpng takes every row, and meets the bad block only
// once it reads the stream on to its end.
std::string withDistanceTooFarBack(std::string png) {
    std::string made;
    for (const PngChunk& chunk : pngChunks(png)) {
        if (chunk.type == "IDAT") made += png.substr(chunk.data(), chunk.length);
    }
    // Past the zlib header, each stored block: its header byte, its length twice, its bytes.
    for (std::size_t at = 2; at + 5 <= made.size();) {
        const std::size_t length = static_cast<unsigned char>(made[at + 1]) | static_cast<std::size_t>(static_cast<unsigned char>(made[at + 2])) << 8;
        if ((made[at] & 1) != 0) {
            made[at] = '\0';
            made.resize(at + 5 + length);
            break;
        }
        at += 5 + length;
    }
    // A last block of fixed codes: length 3 (code 257), distance 24577 (code 29, its 13 extra
    // bits 0), the block's end (code 256); Huffman codes go most significant bit first.
    std::uint32_t bits = 0;
    int used = 0;
    const auto put = [&](std::uint32_t value, int count, bool huffman) {
        for (int i = 0; i < count; ++i) {
            const std::uint32_t bit = huffman ? (value >> (count - 1 - i)) & 1U : (value >> i) & 1U;
            bits |= bit << used;
            if (++used == 8) {
                made += static_cast<char>(bits);
                bits = 0;
                used = 0;
            }
        }
    };
    put(1, 1, false);
    put(1, 2, false);
    put(1, 7, true);
    put(29, 5, true);
    put(0, 13, false);
    put(0, 7, true);
    if (used > 0) made += static_cast<char>(bits);
    const std::vector<PngChunk> chunks = pngChunks(png);
    const auto first = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "IDAT"; });
    const auto end = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "IEND"; });
    return png.substr(0, first->offset) + pngChunk("IDAT", made) + png.substr(end->offset);
}

// The PNG's stream of stored blocks, its rows as libpng reads them, with the filter type of the
// row at `row` (of its first pass, where it is interlaced) made one that no filter has, and the
// stream's check made right: only libpng's read of that row tells.
std::string withUnknownRowFilter(const std::string& png, std::size_t row) {
    std::string stream;
    for (const PngChunk& chunk : pngChunks(png)) {
        if (chunk.type == "IDAT") stream += png.substr(chunk.data(), chunk.length);
    }
    const PngChunk header = pngChunks(png).at(0);
    const std::size_t width = tiffValue(png, header.data(), 4, false);
    const std::size_t samples = png[header.data() + 9] == 6 ? 4 : 3;
    const bool interlaced = png[header.data() + 12] != 0;
    // A row: its filter type, then its pixels; the first pass of seven holds every eighth column.
    const std::size_t rowBytes = 1 + (interlaced ? (width + 7) / 8 : width) * samples;
    std::string rows;
    std::vector<std::size_t> starts;
    for (std::size_t at = 2; at + 5 <= stream.size();) {
        const std::size_t length = static_cast<unsigned char>(stream[at + 1]) | static_cast<std::size_t>(static_cast<unsigned char>(stream[at + 2])) << 8;
        starts.push_back(at + 5);
        rows += stream.substr(at + 5, length);
        if ((stream[at] & 1) != 0) break;
        at += 5 + length;
    }
    const std::size_t target = row * rowBytes;
    rows[target] = 7;
    // Where the row's first byte stands in the stream: blocks hold the rows in order.
    std::size_t before = 0;
    for (const std::size_t start : starts) {
        const std::size_t length = static_cast<unsigned char>(stream[start - 4]) | static_cast<std::size_t>(static_cast<unsigned char>(stream[start - 3])) << 8;
        if (target < before + length) {
            stream[start + target - before] = 7;
            break;
        }
        before += length;
    }
    const std::uint32_t check = adler32Of(rows);
    for (int i = 0; i < 4; ++i) stream[stream.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>(check >> (24 - 8 * i));
    const std::vector<PngChunk> chunks = pngChunks(png);
    const auto first = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "IDAT"; });
    const auto end = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "IEND"; });
    return png.substr(0, first->offset) + pngChunk("IDAT", stream) + png.substr(end->offset);
}

// A black palette entry put in before the first picture's minimum code size, as at the end of
// its palette: a code size of 0 stands where the real one should, which libvips' reader takes
// for a picture of no data.
std::string withPaletteBytesPut(std::string gif) {
    const std::size_t codeSize = gifPictureData(gif).at(0).offset - 2;
    gif.insert(codeSize, std::string(3, '\0'));
    return gif;
}

struct Form {
    std::string name;
    std::string suffix;
    std::function<std::string()> whole;
    std::function<std::string(std::string)> damage;
    // Empty where the file passes with its whole twin's picture.
    std::string reason;
};

const std::vector<Form>& forms() {
    static const std::vector<Form> table{
        {"png data changed under a right crc", ".png", [] { return storedPng(false); }, withIdatChanged,
         "The file is damaged: its picture data fails its check"},
        {"interlaced png data changed under a right crc", ".png", [] { return storedPng(true); }, withIdatChanged,
         "The file is damaged: its picture data fails its check"},
        {"png transparency crc", ".png", paletteWithAlpha,
         [](std::string png) { return withCrcBroken(std::move(png), "tRNS"); },
         "The file is damaged: its transparency fails its check"},
        {"png text crc", ".png", [] { return storedPng(false); },
         [](const std::string& png) {
             return withCrcBroken(withPngChunk(png, pngChunk("tEXt", std::string("Comment\0by hand", 15)), "IDAT"),
                                  "tEXt");
         },
         ""},
        {"gif code beyond its table", ".gif", gifOf, [](std::string gif) { return withGifDataChanged(std::move(gif), 0.3); },
         "The picture data is damaged: part of it cannot be read"},
        {"gif codes giving more pixels than the picture", ".gif", gifOf,
         [](std::string gif) { return withGifDataChanged(std::move(gif), 0.1); },
         "The picture data is damaged: it holds more data than its picture takes"},
        {"jpeg tiff strip cut", ".tif", jpegTiff, withFirstStripHalved,
         "The file ends before the picture does"},
        {"jpeg tiff tile in separate planes cut", ".tif", jpegTilesInPlanes, withFirstStripHalved,
         "The file ends before the picture does"},
        {"g4 tiff data changed", ".tif", [] { return faxTiff(false); },
         [](std::string tiff) { return turnedAt(tiff, tiffStrips(tiff).strips.at(0), 0.4); },
         "The picture data is damaged: part of it cannot be read"},
        {"tiled g4 tiff data changed", ".tif", [] { return faxTiff(true); },
         [](std::string tiff) { return turnedAt(tiff, tiffStrips(tiff).strips.at(1), 0.4); },
         "The picture data is damaged: part of it cannot be read"},
        {"deflate tiff whose stream's check fails beyond its rows", ".tif", deflateTiffLongerThanItsRows,
         [](std::string tiff) {
             const Span last = tiffStrips(tiff).strips.back();
             tiff[last.offset + last.size - 1] = static_cast<char>(tiff[last.offset + last.size - 1] ^ 0x5a);
             return tiff;
         },
         "The file is damaged: its picture data fails its check"},
        {"png whose stream holds more rows than its header, crc fixed", ".png", [] { return storedPng(false); },
         [](std::string png) {
             return withHeaderChanged(std::move(png), [](std::string& bytes, std::size_t at) { bytes[at + 7] = 40; });
         },
         "The file is damaged: its picture data holds more than its header says"},
        {"png whose header says grey of its colour stream, crc fixed", ".png",
         // Samples below 5, each a filter type libpng takes where it reads a row's start.
         [] {
             return pngOf((test::makeImage(64, 48) / 64.0).cast(VIPS_FORMAT_UCHAR),
                          vips::VImage::option()->set("filter", VIPS_FOREIGN_PNG_FILTER_NONE));
         },
         [](std::string png) {
             return withHeaderChanged(std::move(png), [](std::string& bytes, std::size_t at) { bytes[at + 9] = 0; });
         },
         "The file is damaged: its picture data holds more than its header says"},
        {"palette png whose header says grey, crc fixed", ".png",
         [] { return pngOf(test::makeImage(64, 48), vips::VImage::option()->set("palette", true)); },
         [](std::string png) {
             return withHeaderChanged(std::move(png), [](std::string& bytes, std::size_t at) { bytes[at + 9] = 0; });
         },
         "The file is damaged: its header is broken"},
        {"png stream reaching too far back after its rows", ".png", [] { return storedPng(false); }, withDistanceTooFarBack,
         "The picture data is damaged: part of it cannot be read"},
        {"png row of no filter type, stream check fixed", ".png", [] { return storedPng(false); },
         [](const std::string& png) { return withUnknownRowFilter(png, 20); },
         "The picture data is damaged: part of it cannot be read"},
        {"interlaced png row of no filter type, stream check fixed", ".png", [] { return storedPng(true); },
         [](const std::string& png) { return withUnknownRowFilter(png, 3); },
         "The picture data is damaged: part of it cannot be read"},
        {"gif whose minimum code size is a palette byte", ".gif", gifOf, withPaletteBytesPut,
         "The picture data is damaged: part of it cannot be read"},
        {"jpeg tiff strip padded before its end marker", ".tif", [] { return noisyJpegTiff(false); },
         [](const std::string& tiff) {
             return withJpegChunkChanged(tiff, 0, [](std::string strip) { return withScanBytesPut(std::move(strip), true, 24); });
         },
         ""},
        {"jpeg tiff strip with bytes put inside its data", ".tif", [] { return noisyJpegTiff(false); },
         [](const std::string& tiff) {
             return withJpegChunkChanged(tiff, 0, [](std::string strip) { return withScanBytesPut(std::move(strip), false, 12); });
         },
         "The picture data is damaged: part of it cannot be read"},
        {"jpeg tiff tile padded before its end marker", ".tif", [] { return noisyJpegTiff(true); },
         [](const std::string& tiff) {
             return withJpegChunkChanged(tiff, 1, [](std::string tile) { return withScanBytesPut(std::move(tile), true, 24); });
         },
         ""},
        {"jpeg tiff tile with bytes put inside its data", ".tif", [] { return noisyJpegTiff(true); },
         [](const std::string& tiff) {
             return withJpegChunkChanged(tiff, 0, [](std::string tile) { return withScanBytesPut(std::move(tile), false, 12); });
         },
         "The picture data is damaged: part of it cannot be read"},
        {"jpeg tiff tile coded progressively, its last scans left out", ".tif", [] { return noisyJpegTiff(true); },
         [](const std::string& tiff) { return withTileProgressiveCut(tiff, 1); },
         "The picture data is damaged: part of it cannot be read"},
        // libjpeg warns of the scan's header and decodes the whole of each block all the same, as
        // it does for a JPEG file.
        {"jpeg tiff tile whose scan header gives a band of no sequential scan", ".tif", [] { return noisyJpegTiff(true); },
         [](const std::string& tiff) {
             return withJpegChunkChanged(tiff, 1, [](std::string tile) {
                 // The scan header's length, its component count and their two bytes each, then
                 // the spectral start and the end.
                 const std::size_t scan = tile.find("\xFF\xDA");
                 const std::size_t components = static_cast<unsigned char>(tile.at(scan + 4));
                 tile.at(scan + 5 + 2 * components + 1) = 0x20;
                 return tile;
             });
         },
         ""},
        {"tiff header leading to no directory", ".tif", [] { return tiffOf(test::makeImage(64, 48), vips::VImage::option()); },
         [](std::string tiff) { return tiff.replace(4, 4, std::string(4, '\0')); },
         "The file is damaged: its header is broken"},
        {"tiff tag unknown", ".tif", [] { return tiffOf(test::makeImage(64, 48), vips::VImage::option()); },
         withUnknownTag, ""},
    };
    return table;
}

std::vector<std::unique_ptr<Action>> toPng() {
    return test::actionList(test::makeAction<ConvertAction>({{"format", std::string("PNG")}}));
}

// The picture of a PNG the run wrote, as 8-bit samples.
std::vector<double> samplesOf(const fs::path& png) {
    const vips::VImage picture = vips::VImage::new_from_file(png.c_str()).cast(VIPS_FORMAT_UCHAR);
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(picture.get_image(), &size);
    std::vector<double> samples(static_cast<const unsigned char*>(memory), static_cast<const unsigned char*>(memory) + size);
    g_free(memory);
    samples.push_back(picture.width());
    samples.push_back(picture.bands());
    return samples;
}

std::map<fs::path, JobFileResult> byInput(const test::JobRun& run) {
    std::map<fs::path, JobFileResult> results;
    for (const JobFileResult& result : run.results) results.emplace(result.input, result);
    return results;
}

class DamagedFormats : public ::testing::Test {
protected:
    void SetUp() override {
        ensureVipsStarted();
        for (const char* folder : {"in", "twins", "good", "mixed", "out", "twinsOut", "goodOut", "mixedOut"}) fs::create_directories(dir_.path() / folder);
    }
    testsupport::TempDir dir_{"pelmor-damaged-formats"};
};

TEST_F(DamagedFormats, TheEntriesThatJudgeTheirDataBind) {
    EXPECT_TRUE(pngEntriesBind());
    EXPECT_TRUE(tiffEntriesBind());
}

// The toolkit's own reads of PNGs through libvips (icons, pictures shown) report into no file's
// text: libpng judges them as libvips sets it, so a bad transparency CRC or a changed sample
// there reads as it always has.
TEST_F(DamagedFormats, AReadOutsideTheEngineSeesLibpngAsItIs) {
    for (const std::string& png : {withCrcBroken(paletteWithAlpha(), "tRNS"), withIdatChanged(storedPng(false))}) {
        vips::VImage image = vips::VImage::new_from_buffer(png.data(), png.size(), "");
        EXPECT_NO_THROW(image.avg());
    }
}

// Each damaged form fails with its reason in the user's words, libpng's or libtiff's line or
// the walk's finding kept in the details; a harmless one passes with its whole twin's picture.
TEST_F(DamagedFormats, EachFailsAloneWithItsReasonOrPassesWhole) {
    std::vector<fs::path> inputs;
    std::vector<fs::path> twins;
    for (std::size_t i = 0; i < forms().size(); ++i) {
        const Form& form = forms()[i];
        const std::string whole = form.whole();
        twins.push_back(testsupport::writeFile(dir_.path() / "twins" / fmt::format("{}{}", i, form.suffix), whole));
        const std::string damaged = form.damage(whole);
        ASSERT_NE(damaged, whole) << form.name;
        inputs.push_back(testsupport::writeFile(dir_.path() / "in" / fmt::format("{}{}", i, form.suffix), damaged));
    }
    const auto results = byInput(test::runJob(inputs, toPng(), dir_.path() / "out", ConflictPolicy::Overwrite, "{name}", 4));
    const auto wholes = byInput(test::runJob(twins, toPng(), dir_.path() / "twinsOut", ConflictPolicy::Overwrite, "{name}", 4));
    for (std::size_t i = 0; i < forms().size(); ++i) {
        const Form& form = forms()[i];
        const JobFileResult& result = results.at(inputs[i]);
        const JobFileResult& twin = wholes.at(twins[i]);
        ASSERT_FALSE(twin.error) << form.name << ": " << twin.reason;
        if (form.reason.empty()) {
            ASSERT_FALSE(result.error) << form.name << ": " << result.reason;
            EXPECT_EQ(samplesOf(result.output), samplesOf(twin.output)) << form.name;
            continue;
        }
        EXPECT_EQ(result.error, ErrorCode::LoadFailed) << form.name << ": " << result.reason;
        EXPECT_TRUE(result.reason.starts_with(form.reason)) << form.name << ": " << result.reason << " [" << fmt::format("{}", fmt::join(result.details, "; ")) << "]";
        EXPECT_FALSE(result.details.empty()) << form.name;
        // libpng's failure is the file's own line, which no worker's lost failure can hide.
        if (form.suffix == ".png") {
            EXPECT_TRUE(std::ranges::any_of(result.details, [](const std::string& line) { return line.starts_with("pngload: "); }))
                << form.name << ": " << fmt::format("{}", fmt::join(result.details, "; "));
        }
        EXPECT_FALSE(fs::exists(result.output)) << form.name;
    }
}

// The walk keeps to what the codes say: a writer that leaves out the end code after the last
// pixel passes, one whose data ends short of it or runs past it fails.
TEST_F(DamagedFormats, AGifsCodesAreWalkedToItsLastPixel) {
    // A 2 × 2 picture of minimum code size 2: clear (4), four literals, then the end (5).
    const auto gif = [](const std::vector<int>& codes, int width) {
        std::string data;
        std::uint32_t buffer = 0;
        int bits = 0;
        int size = 3;
        int next = 6;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            buffer |= static_cast<std::uint32_t>(codes[i]) << bits;
            bits += size;
            while (bits >= 8) {
                data += static_cast<char>(buffer & 0xFF);
                buffer >>= 8;
                bits -= 8;
            }
            if (i > 1 && codes[i] < 4 && ++next == 1 << size && size < 12) ++size;
        }
        if (bits > 0) data += static_cast<char>(buffer & 0xFF);
        std::string file = "GIF89a";
        file += std::string("\x02\x00\x02\x00\x80\x00\x00", 7) + std::string(6, '\0');
        file += std::string("\x2C\0\0\0\0", 5) + static_cast<char>(width) + std::string("\0\x02\0\0", 4);
        file += '\x02';
        file += static_cast<char>(data.size()) + data + std::string(1, '\0') + ";";
        return file;
    };
    EXPECT_FALSE(gifDamageOf(gif({4, 0, 1, 1, 0, 5}, 2)));
    EXPECT_FALSE(gifDamageOf(gif({4, 0, 1, 1, 0}, 2))) << "no end code";
    const auto early = gifDamageOf(gif({4, 0, 1, 5}, 2));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->words, "The picture data is damaged: part of it is missing");
    const auto beyond = gifDamageOf(gif({4, 0, 7, 1, 0, 5}, 2));
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->words, "The picture data is damaged: part of it cannot be read");
    const auto tooMuch = gifDamageOf(gif({4, 0, 1, 1, 0, 0, 5}, 2));
    ASSERT_TRUE(tooMuch);
    EXPECT_EQ(tooMuch->words, "The picture data is damaged: it holds more data than its picture takes");
    EXPECT_FALSE(gifDamageOf("GIF89a")) << "blocks that end before a picture are the reader's";
    EXPECT_FALSE(gifDamageOf(storedPng(false)));
}

// Good and damaged files of every form on many workers: each good file's output is the one a
// run of the good files alone writes, byte for byte, each damaged one fails alone, and the
// counts add up.
TEST_F(DamagedFormats, AMixedBatchFailsTheDamagedAloneAndWritesTheGoodAsAlone) {
    std::vector<fs::path> good;
    std::vector<fs::path> mixed;
    std::vector<fs::path> damaged;
    for (int copy = 0; copy < 4; ++copy) {
        for (std::size_t i = 0; i < forms().size(); ++i) {
            const Form& form = forms()[i];
            const std::string whole = form.whole();
            const std::string name = fmt::format("{}-{}{}", copy, i, form.suffix);
            good.push_back(testsupport::writeFile(dir_.path() / "good" / name, whole));
            mixed.push_back(testsupport::writeFile(dir_.path() / "mixed" / name, whole));
            if (!form.reason.empty()) {
                const std::string bad = fmt::format("{}-{}-damaged{}", copy, i, form.suffix);
                damaged.push_back(testsupport::writeFile(dir_.path() / "mixed" / bad, form.damage(whole)));
                mixed.push_back(damaged.back());
            }
        }
    }
    const test::JobRun alone = test::runJob(good, toPng(), dir_.path() / "goodOut", ConflictPolicy::Overwrite, "{name}", 6);
    const test::JobRun both = test::runJob(mixed, toPng(), dir_.path() / "mixedOut", ConflictPolicy::Overwrite, "{name}", 6);
    EXPECT_EQ(alone.summary.succeeded, good.size());
    EXPECT_EQ(alone.summary.failed, 0u);
    EXPECT_EQ(both.summary.succeeded, good.size());
    EXPECT_EQ(both.summary.failed, damaged.size());
    EXPECT_EQ(both.summary.skipped, 0u);
    const auto results = byInput(both);
    const auto written = byInput(alone);
    ASSERT_EQ(results.size(), mixed.size());
    for (const fs::path& input : good) {
        const JobFileResult& result = results.at(dir_.path() / "mixed" / input.filename());
        ASSERT_FALSE(result.error) << input << ": " << result.reason;
        EXPECT_EQ(testsupport::readFile(result.output), testsupport::readFile(written.at(input).output)) << input;
    }
    for (const fs::path& input : damaged) {
        const JobFileResult& result = results.at(input);
        EXPECT_EQ(result.error, ErrorCode::LoadFailed) << input << ": " << result.reason;
        EXPECT_FALSE(fs::exists(result.output)) << input;
    }
}

}  // namespace
}  // namespace pelmor::image
