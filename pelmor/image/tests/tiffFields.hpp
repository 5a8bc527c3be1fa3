#pragma once

#include <cstdint>
#include <filesystem>

#include <tiffio.h>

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

}  // namespace pelmor::image::test
