/*
 * Walks the block structure of PNG, GIF and TIFF bytes held in memory and gives back offsets and
 * sizes into them, so that a caller can overwrite a chosen part in place. The PNG half also builds
 * chunks and makes checksums right again, all through one table-driven CRC. The offsets hold only
 * while the bytes before them keep their length: after an insertion or deletion the file must be
 * walked again. PNG and GIF walks stop quietly at a cut end, while TIFF reads past the end throw
 * std::out_of_range.
 */
#include "pelmor/image/tests/corpus/formatLayout.hpp"

#include <array>
#include <stdexcept>

namespace pelmor::image::corpus {
namespace {

// Each byte goes through unsigned char, since a signed char of 0x80 or more would spread its sign
// over the bits already shifted in.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

// The reflected CRC-32 that PNG uses, a byte at a time from a table built on the first call. The
// bytes "IEND" alone give 0xAE426082, the CRC that ends a normal PNG.
std::uint32_t crc32Of(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Taking the remainder at each byte keeps both sums below 65521, so each fits its 16 bits of the
// result. For the one byte 97, a and b both become 98 and the result is 0x00620062; no bytes give
// 1.
std::uint32_t adler32Of(std::string_view bytes) {
    std::uint32_t a = 1, b = 0;
    for (const char byte : bytes) {
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::vector<PngChunk> pngChunks(std::string_view png) {
    std::vector<PngChunk> chunks;
    // The walk starts past the eight-byte signature, which is not checked. Twelve bytes are the
    // least a chunk takes: length, type and CRC around no data.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        PngChunk chunk{at, bigEndian(png, at), std::string(png.substr(at + 4, 4))};
        // A chunk whose declared length runs past the end stops the walk, so each chunk returned
        // has its data and CRC wholly inside the file.
        if (chunk.data() + chunk.length + 4 > png.size()) break;
        chunks.push_back(chunk);
        at = chunk.data() + chunk.length + 4;
    }
    return chunks;
}

void fixPngCrc(std::string& png, const PngChunk& chunk) {
    // The CRC covers the type and data but not the length field. An IHDR at 8 with 13 data bytes
    // has its 17 bytes from 12 summed and the result put at 29. The length used is the one
    // recorded in `chunk`, not the one the file now holds.
    putBigEndian(png, chunk.data() + chunk.length, crc32Of(std::string_view(png).substr(chunk.offset + 4, chunk.length + 4)));
}

std::string pngChunk(std::string_view type, std::string_view data) {
    std::string chunk(4, '\0');
    putBigEndian(chunk, 0, static_cast<std::uint32_t>(data.size()));
    chunk += type;
    chunk += data;
    chunk += std::string(4, '\0');
    // This comes last because it sums the type and data already appended; the count of data.size()
    // + 4 relies on a type of exactly four bytes.
    putBigEndian(chunk, chunk.size() - 4, crc32Of(std::string_view(chunk).substr(4, data.size() + 4)));
    return chunk;
}

std::string withPngChunk(const std::string& png, const std::string& chunk, std::string_view before) {
    for (const PngChunk& at : pngChunks(png)) {
        if (at.type == before) return png.substr(0, at.offset) + chunk + png.substr(at.offset);
    }
    throw std::runtime_error("the PNG has no chunk " + std::string(before));
}

namespace {

// The offset of the GIF's first picture's descriptor; 0 where there is none.
std::size_t gifFirstPicture(std::string_view gif) {
    // Past the end this gives -1, which matches no marker and is not above 0, so the loops below
    // end on a cut file.
    const auto byte = [&](std::size_t at) { return at < gif.size() ? static_cast<unsigned char>(gif[at]) : -1; };
    std::size_t at = 13;
    if (gif.size() < at) return 0;
    // The low three bits n stand for 2^(n+1) colours of three bytes each: n = 7 gives 768 bytes,
    // so the blocks start at 781.
    if ((byte(10) & 0x80) != 0) at += 3u << ((byte(10) & 7) + 1);
    while (byte(at) == 0x21) {
        // Past the extension's introducer and label; its sub-blocks then follow, each led by its
        // size, up to a size of zero.
        at += 2;
        while (byte(at) > 0) at += static_cast<std::size_t>(byte(at)) + 1;
        ++at;
    }
    return byte(at) == 0x2C ? at : 0;
}

}  // namespace

Span gifPicturePalette(std::string_view gif) {
    const std::size_t picture = gifFirstPicture(gif);
    if (picture == 0) return {};
    const auto flags = static_cast<unsigned char>(gif[picture + 9]);
    // The picture's own palette comes straight after its ten-byte descriptor and wins over the
    // file's, which stands at 13.
    if ((flags & 0x80) != 0) return {picture + 10, 3u << ((flags & 7) + 1)};
    const auto screen = static_cast<unsigned char>(gif[10]);
    return (screen & 0x80) != 0 ? Span{13, 3u << ((screen & 7) + 1)} : Span{};
}

std::vector<Span> gifPictureData(std::string_view gif) {
    std::vector<Span> spans;
    const auto byte = [&](std::size_t at) { return at < gif.size() ? static_cast<unsigned char>(gif[at]) : -1; };
    std::size_t at = 13;
    if (gif.size() < at) return spans;
    if ((byte(10) & 0x80) != 0) at += 3u << ((byte(10) & 7) + 1);
    // Walks sub-blocks up to the zero size and returns the offset after it. A span recorded leaves
    // out the size byte and has the size the block declares, even where the file ends sooner.
    const auto skipBlocks = [&](std::size_t from, std::vector<Span>* into) {
        while (byte(from) > 0) {
            const std::size_t size = static_cast<std::size_t>(byte(from));
            if (into != nullptr) into->push_back({from + 1, size});
            from += size + 1;
        }
        return from + 1;
    };
    while (at < gif.size()) {
        if (byte(at) == 0x21) {
            at = skipBlocks(at + 2, nullptr);
        } else if (byte(at) == 0x2C) {
            const int flags = byte(at + 9);
            at += 10;
            if ((flags & 0x80) != 0) at += 3u << ((flags & 7) + 1);
            // The one byte skipped is the LZW minimum code size, which stands before the first
            // sub-block.
            skipBlocks(at + 1, &spans);
            return spans;
        } else {
            break;
        }
    }
    return spans;
}

// Takes the most significant byte first, which in a little-endian file is the last: the bytes 10
// 01 (hex) read as 0x0110 there and as 0x1001 in a big-endian file.
std::uint64_t tiffValue(std::string_view tiff, std::size_t at, int size, bool littleEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(tiff.at(at + static_cast<std::size_t>(littleEndian ? size - 1 - i : i)));
        value = value << 8 | byte;
    }
    return value;
}

// Only the low `size` bytes are kept: 0x12345 written with a size of 2 becomes 0x2345.
void setTiffValue(std::string& tiff, std::size_t at, int size, bool littleEndian, std::uint64_t value) {
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (littleEndian ? i : size - 1 - i);
        tiff.at(at + static_cast<std::size_t>(i)) = static_cast<char>(value >> shift);
    }
}

TiffStrips tiffStrips(std::string_view tiff) {
    TiffStrips found;
    if (tiff.size() < 8) return found;
    found.littleEndian = tiff[0] == 'I';
    const bool little = found.littleEndian;
    const std::size_t directory = static_cast<std::size_t>(tiffValue(tiff, 4, 4, little));
    const std::size_t entries = static_cast<std::size_t>(tiffValue(tiff, directory, 2, little));
    std::vector<std::uint64_t> offsets, counts;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        const auto tag = tiffValue(tiff, entry, 2, little);
        const auto type = tiffValue(tiff, entry + 2, 2, little);
        const auto count = static_cast<std::size_t>(tiffValue(tiff, entry + 4, 4, little));
        const int size = type == 3 ? 2 : 4;
        // StripOffsets, StripByteCounts, TileOffsets and TileByteCounts; strips and tiles are then
        // treated alike.
        if (tag != 273 && tag != 279 && tag != 324 && tag != 325) continue;
        // Values that fit in four bytes stand in the entry itself, otherwise the entry holds their
        // offset. Two 2-byte values are read at entry + 8, three from where it points.
        const std::size_t values =
            count * static_cast<std::size_t>(size) <= 4 ? entry + 8 : static_cast<std::size_t>(tiffValue(tiff, entry + 8, 4, little));
        std::vector<std::uint64_t>& into = tag == 273 || tag == 324 ? offsets : counts;
        (tag == 273 || tag == 324 ? found.offsetsAt : found.countsAt) = values;
        (tag == 273 || tag == 324 ? found.offsetSize : found.countSize) = size;
        for (std::size_t k = 0; k < count; ++k) into.push_back(tiffValue(tiff, values + k * static_cast<std::size_t>(size), size, little));
    }
    // Offsets and counts are paired by position, and a surplus in the longer list is dropped.
    for (std::size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
        found.strips.push_back({static_cast<std::size_t>(offsets[i]), static_cast<std::size_t>(counts[i])});
    }
    return found;
}

}  // namespace pelmor::image::corpus
