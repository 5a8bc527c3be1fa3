#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <tiffio.h>

#include "testing/tempDir.hpp"

namespace pelmor::image::test {

// The fields a test's TIFF of one contiguous picture begins with; rowsPerStrip 0 is one strip.
struct TiffFields {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 8;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint32_t rowsPerStrip = 0;
};

// The TIFF open for writing with those fields set; null where libtiff cannot create it.
inline TIFF* tiffToWrite(const std::filesystem::path& path, const TiffFields& fields) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) {
        return nullptr;
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, fields.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, fields.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, fields.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, fields.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, fields.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, fields.compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, fields.rowsPerStrip == 0 ? fields.height : fields.rowsPerStrip);
    return tiff;
}

// One entry of the first directory of a classic little-endian TIFF, as libtiff and libvips
// write them: its count, and where its values lie in the file.
struct TiffEntry {
    std::size_t at = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::size_t values = 0;
};

// The file with one entry of its first directory changed by `change`, which is given the bytes.
inline void patchEntry(const std::filesystem::path& path, std::uint16_t tag,
                       const std::function<void(std::string&, const TiffEntry&)>& change) {
    std::string bytes = testsupport::readFile(path);
    ASSERT_EQ(bytes.substr(0, 2), "II");
    const auto word = [&](std::size_t offset, auto value) {
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    };
    const std::size_t directory = word(4, std::uint32_t{});
    const std::uint16_t entries = word(directory, std::uint16_t{});
    for (std::size_t at = directory + 2; at < directory + 2 + entries * std::size_t{12}; at += 12) {
        if (word(at, std::uint16_t{}) != tag) {
            continue;
        }
        TiffEntry entry{at, word(at + 2, std::uint16_t{}), word(at + 4, std::uint32_t{})};
        const std::size_t size = entry.type == TIFF_SHORT ? 2 : 4;
        entry.values = entry.count * size <= 4 ? at + 8 : word(at + 8, std::uint32_t{});
        change(bytes, entry);
        testsupport::writeFile(path, bytes);
        return;
    }
    FAIL() << "no tag " << tag;
}

// The entry's count, its values left where they are: libtiff ignores a table of the wrong count.
inline void setTiffCount(const std::filesystem::path& path, std::uint16_t tag, std::uint32_t count) {
    patchEntry(path, tag, [&](std::string& bytes, const TiffEntry& entry) {
        std::memcpy(bytes.data() + entry.at + 4, &count, 4);
    });
}

// One value of an entry of SHORT or LONG values, in the file's bytes.
inline void setEntryValue(std::string& bytes, const TiffEntry& entry, std::uint32_t index, std::uint32_t value) {
    if (entry.type == TIFF_SHORT) {
        const auto shortValue = static_cast<std::uint16_t>(value);
        std::memcpy(bytes.data() + entry.values + index * 2, &shortValue, 2);
    } else {
        std::memcpy(bytes.data() + entry.values + index * 4, &value, 4);
    }
}

inline void setTiffValue(const std::filesystem::path& path, std::uint16_t tag, std::uint32_t index,
                         std::uint32_t value) {
    patchEntry(path, tag,
               [&](std::string& bytes, const TiffEntry& entry) { setEntryValue(bytes, entry, index, value); });
}

// Every value of the entry (a strip table's offsets or byte counts) set to one.
inline void setTiffValues(const std::filesystem::path& path, std::uint16_t tag, std::uint32_t value) {
    patchEntry(path, tag, [&](std::string& bytes, const TiffEntry& entry) {
        for (std::uint32_t index = 0; index < entry.count; ++index) {
            setEntryValue(bytes, entry, index, value);
        }
    });
}

}  // namespace pelmor::image::test
