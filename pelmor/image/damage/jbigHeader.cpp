#include "pelmor/image/damage/jbigHeader.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include <fmt/format.h>

namespace pelmor::image {
namespace {

// The header (BIH) of JBIG data, as ITU-T T.82 lays it out.
constexpr std::size_t kHeaderBytes = 20;
constexpr std::uint8_t kMarker = 0xff;
constexpr std::uint8_t kNewLength = 0x05;
// What is read of a strip for its NEWLEN marker where the file's size is not known.
constexpr std::uint64_t kMostUnsized = std::uint64_t{64} << 20;

std::uint32_t bigEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Read as libtiff hands the data to libjbig: reversed where the fill order is the one it opens
// files with.
void asLibtiffHandsOn(TIFF* tiff, std::uint8_t* bytes, tmsize_t size) {
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
    if (fillOrder == FILLORDER_MSB2LSB) {
        TIFFReverseBits(bytes, size);
    }
}

tmsize_t readRaw(TIFF* tiff, std::uint32_t strile, bool tiled, std::uint8_t* bytes, tmsize_t size) {
    const tmsize_t got =
        tiled ? TIFFReadRawTile(tiff, strile, bytes, size) : TIFFReadRawStrip(tiff, strile, bytes, size);
    if (got > 0) {
        asLibtiffHandsOn(tiff, bytes, got);
    }
    return got;
}

// The rows that libjbig is given: the header's, or the fewer of the first NEWLEN marker after it,
// where libtiff has libjbig take those. Within the coded data a marker byte is followed by a
// stuffing zero or ends a segment, so the first marker byte followed by NEWLEN's code starts it.
std::uint32_t rowsGiven(TIFF* tiff, std::uint32_t strile, bool tiled, std::uint32_t said) {
    // A strip's or tile's count alike, never more than the file holds, whatever the count says.
    const std::uint64_t file = TIFFGetSizeProc(tiff)(TIFFClientdata(tiff));
    const bool sized = file > 0 && file != static_cast<toff_t>(-1);
    std::vector<std::uint8_t> data(
        static_cast<std::size_t>(std::min(TIFFGetStrileByteCount(tiff, strile), sized ? file : kMostUnsized)));
    const tmsize_t got = data.size() > kHeaderBytes
                             ? readRaw(tiff, strile, tiled, data.data(), static_cast<tmsize_t>(data.size()))
                             : 0;
    for (std::size_t at = kHeaderBytes; got > 0 && at + 6 <= static_cast<std::size_t>(got); ++at) {
        if (data[at] == kMarker && data[at + 1] == kNewLength) {
            const std::uint32_t rows = bigEndian(&data[at + 2]);
            return rows <= said ? rows : said;
        }
    }
    return said;
}

}  // namespace

std::string jbigHeaderFault(TIFF* tiff, std::uint32_t strile, bool tiled) {
    std::uint16_t compression = COMPRESSION_NONE;
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) != 1 || compression != COMPRESSION_JBIG) {
        return {};
    }
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
    } else {
        std::uint32_t length = 0;
        std::uint32_t rowsPerStrip = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, std::max<std::uint32_t>(length, 1));
        const std::uint64_t perPlane = (std::uint64_t{length} + rowsPerStrip - 1) / rowsPerStrip;
        const std::uint64_t top = (strile % std::max<std::uint64_t>(perPlane, 1)) * rowsPerStrip;
        rows = top < length ? static_cast<std::uint32_t>(std::min<std::uint64_t>(rowsPerStrip, length - top)) : 0;
    }
    std::array<std::uint8_t, kHeaderBytes> header{};
    if (readRaw(tiff, strile, tiled, header.data(), header.size()) != static_cast<tmsize_t>(header.size())) {
        // Too short to hold a header: libjbig refuses it itself.
        return {};
    }
    const std::uint32_t planes = header[2];
    const std::uint32_t columns = bigEndian(&header[4]);
    std::uint32_t said = bigEndian(&header[8]);
    if (said > rows) {
        said = rowsGiven(tiff, strile, tiled, said);
    }
    if (planes == 1 && columns == width && said <= rows) {
        return {};
    }
    return fmt::format("JBIG: the header of its data gives {} plane(s) of {} × {} pixels where the picture holds "
                       "1 of {} × {}",
                       planes, columns, said, width, rows);
}

}  // namespace pelmor::image
