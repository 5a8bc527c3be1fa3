#include "pelmor/image/damage/tiffJpegChunk.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "pelmor/image/jpeg/jpegDamage.hpp"
#include "pelmor/image/libvips/libraryOwn.hpp"

namespace pelmor::image {
namespace {

using ReadRaw = tmsize_t (*)(TIFF*, uint32_t, void*, tmsize_t);

// The chunk as one JPEG stream: the tables' markers, then the chunk's own after its start marker.
std::string jpegStreamOf(TIFF* tiff, std::string_view raw) {
    if (raw.size() <= 2 || raw[0] != '\xFF' || raw[1] != '\xD8') {
        return {};
    }
    uint32_t count = 0;
    const void* tables = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &count, &tables) == 0 || tables == nullptr || count < 4) {
        return std::string(raw);
    }
    std::string stream(static_cast<const char*>(tables), count);
    // The tables' own end marker goes, and the chunk's start marker.
    if (stream.ends_with("\xFF\xD9")) {
        stream.resize(stream.size() - 2);
    }
    stream += raw.substr(2);
    return stream;
}

}  // namespace

bool jpegCompressed(TIFF* tiff) {
    uint16_t compression = 0;
    return tiff != nullptr && TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression) != 0 &&
           compression == COMPRESSION_JPEG;
}

bool strayBytesBeforeEnd(std::string_view message) {
    return message.find("extraneous bytes before marker 0xd9") != std::string_view::npos;
}

std::string tiffJpegChunkLost(const TiffChunk& chunk) {
    if (!jpegCompressed(chunk.tiff)) {
        return {};
    }
    // libtiff's own reads: the program's raw tile read judges what it reads.
    static const auto readStrip = versionedOwn<ReadRaw>("TIFFReadRawStrip", "LIBTIFF_4.0");
    static const auto readTile = versionedOwn<ReadRaw>("TIFFReadRawTile", "LIBTIFF_4.0");
    const ReadRaw read = chunk.tile ? readTile : readStrip;
    const auto size = static_cast<tmsize_t>(TIFFGetStrileByteCount(chunk.tiff, chunk.index));
    if (read == nullptr || size <= 2) {
        return {};
    }
    std::string raw(static_cast<std::size_t>(size), '\0');
    const tmsize_t got = read(chunk.tiff, chunk.index, raw.data(), size);
    raw.resize(static_cast<std::size_t>(std::max<tmsize_t>(got, 0)));
    return tiffJpegChunkLost(chunk.tiff, raw);
}

std::string tiffJpegChunkLost(TIFF* tiff, std::string_view raw) {
    if (!jpegCompressed(tiff)) {
        return {};
    }
    const std::string stream = jpegStreamOf(tiff, raw);
    if (stream.empty()) {
        return {};
    }
    // The damage reader reads a descriptor's file: this one lives in memory.
    const int descriptor = ::memfd_create("tiff-jpeg-chunk", MFD_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    std::string lost;
    if (::pwrite(descriptor, stream.data(), stream.size(), 0) == static_cast<ssize_t>(stream.size())) {
        // The chunk's decoder holds its memory as well.
        lost = readJpegDamage(descriptor, std::numeric_limits<std::uint64_t>::max()).value_or(JpegDamage{}).lost;
    }
    ::close(descriptor);
    return lost;
}

}  // namespace pelmor::image
