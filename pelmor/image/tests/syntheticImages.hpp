#pragma once

// Synthetic images for the transform, format and metadata tests, on top of the shared test
// helpers of the engine.

#include <filesystem>
#include <string>
#include <vector>

#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/actionTestImages.hpp"
#include "pelmor/image/tests/testSupport.hpp"

namespace pelmor::image::testimages {

inline void startVips() { ensureVipsStarted(); }

// Every pixel the given one; 8-bit sRGB unless asked otherwise.
inline vips::VImage solidImage(int width, int height, const std::vector<double>& pixel,
                               VipsBandFormat format = VIPS_FORMAT_UCHAR,
                               VipsInterpretation interpretation = VIPS_INTERPRETATION_sRGB) {
    return testing::solidImage(width, height, format, interpretation, pixel);
}

// An 8-bit sRGB image whose pixel (x, y) holds red x, green y and blue 7, so moves are traceable.
inline vips::VImage coordinateImage(int width, int height) {
    startVips();
    const vips::VImage xy = vips::VImage::xyz(width, height);
    return xy[0]
        .bandjoin(xy[1])
        .bandjoin_const({7.0})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

inline std::vector<double> pixelAt(const vips::VImage& image, int x, int y) { return image.getpoint(x, y); }

// A fresh temporary folder that can also hold small text files.
class ScratchFolder : public testing::TempDir {
public:
    std::filesystem::path writeText(const std::string& name, const std::string& content) const {
        const std::filesystem::path file = path() / name;
        testing::writeFile(file, content);
        return file;
    }
};

}  // namespace pelmor::image::testimages
