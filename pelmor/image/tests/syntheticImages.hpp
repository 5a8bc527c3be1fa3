#pragma once

// Small synthetic images and a scratch folder for the action tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"

namespace pelmor::image::testimages {

inline void startVips() { ensureVipsStarted(); }

// A width × height image of one colour, with the given band format and interpretation.
inline vips::VImage solidImage(int width, int height, std::vector<double> pixel,
                               VipsBandFormat format = VIPS_FORMAT_UCHAR,
                               VipsInterpretation interpretation = VIPS_INTERPRETATION_sRGB) {
    return vips::VImage::black(width, height)
        .cast(format)
        .new_from_image(pixel)
        .copy(vips::VImage::option()->set("interpretation", interpretation));
}

// An 8-bit sRGB image whose pixel (x, y) holds red x, green y and blue 7, so moves are traceable.
inline vips::VImage coordinateImage(int width, int height) {
    const vips::VImage xy = vips::VImage::xyz(width, height);
    return xy[0]
        .bandjoin(xy[1])
        .bandjoin_const({7.0})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

inline std::vector<double> pixelAt(const vips::VImage& image, int x, int y) {
    return image.getpoint(x, y);
}

// A fresh folder under the system's temporary folder, removed with the fixture.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmor-actions-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (made != nullptr) {
            path_ = made;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path writeText(const std::string& name, const std::string& content) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace pelmor::image::testimages
