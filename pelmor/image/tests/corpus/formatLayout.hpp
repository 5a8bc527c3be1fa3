#pragma once

// Where the parts of a PNG, GIF or TIFF file stand, for the tests and the sweep that damage
// them: a PNG's chunks and their CRCs, the data of a GIF's first picture, a TIFF's strips.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmor::image::corpus {

struct Span {
    std::size_t offset = 0;
    std::size_t size = 0;
};

std::uint32_t crc32Of(std::string_view bytes);
// zlib's Adler-32.
std::uint32_t adler32Of(std::string_view bytes);

struct PngChunk {
    std::size_t offset = 0;  // of its length field
    std::uint32_t length = 0;
    std::string type;
    std::size_t data() const { return offset + 8; }
};

std::vector<PngChunk> pngChunks(std::string_view png);
// The chunk's CRC made right for the bytes it now holds.
void fixPngCrc(std::string& png, const PngChunk& chunk);
// A chunk of the type and data with its CRC, as a writer puts it.
std::string pngChunk(std::string_view type, std::string_view data);
// The file with the chunk put before the first chunk of type `before`.
std::string withPngChunk(const std::string& png, const std::string& chunk, std::string_view before);

// The sub-blocks' contents of the GIF's first picture, in order; none where it has none.
std::vector<Span> gifPictureData(std::string_view gif);
// The palette the GIF's first picture is shown with: its own, or the file's; empty where it has
// neither.
Span gifPicturePalette(std::string_view gif);

// The strips (or tiles) of the TIFF's first picture, where its offsets and byte counts say; and
// where in the file each of those two fields' values stand (the offset of the first entry).
struct TiffStrips {
    std::vector<Span> strips;
    std::size_t offsetsAt = 0;
    std::size_t countsAt = 0;
    int offsetSize = 4;  // bytes of each offset, and of each count
    int countSize = 4;
    bool littleEndian = true;
};
TiffStrips tiffStrips(std::string_view tiff);
// A value of the file's byte order at `at`.
std::uint64_t tiffValue(std::string_view tiff, std::size_t at, int size, bool littleEndian);
void setTiffValue(std::string& tiff, std::size_t at, int size, bool littleEndian, std::uint64_t value);

}  // namespace pelmor::image::corpus
