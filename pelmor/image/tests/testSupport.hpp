/*
 * Supplies tests with generated pictures, image files and the text of the process log. Pictures
 * are computed from libvips coordinate images and end as 8-bit samples; a file is such a picture
 * saved in the format its path's extension names. The log goes through one object shared by the
 * whole process, which picks its file on first use.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"
#include "testing/processLog.hpp"
#include "testing/tempDir.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image::testing {

using testsupport::readFile;
using testsupport::writeFile;

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("pelmor-image-test") {}
};

// An 8-bit sRGB picture with gradients in every band, so that encoders have real work to do.
inline vips::VImage makeImage(int width, int height, int bands = 3) {
    ensureVipsStarted();
    vips::VImage xy = vips::VImage::xyz(width, height);
    // The last column is meant to reach 255: 16 columns give a factor of 17, and 15 * 17 = 255.
    // The lower bound of 1 keeps a one-pixel side from dividing by zero.
    vips::VImage x = xy[0] * (255.0 / std::max(1, width - 1));
    vips::VImage y = xy[1] * (255.0 / std::max(1, height - 1));
    vips::VImage image = x.bandjoin(y).bandjoin((x + y) / 2.0);
    if (bands == 4) {
        image = image.bandjoin_const({200.0});
    } else if (bands == 1) {
        image = x;
    } else if (bands == 2) {
        image = x.bandjoin_const({200.0});
    }
    image = image.cast(VIPS_FORMAT_UCHAR);
    return image.copy(vips::VImage::option()->set(
        "interpretation", bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
}

inline std::filesystem::path writeImage(const std::filesystem::path& path, int width = 16, int height = 12) {
    makeImage(width, height).write_to_file(path.string().c_str());
    return path;
}

// Sends the program's log of this test process to a file and reads it back.
class LogCapture {
public:
    static LogCapture& instance() {
        static LogCapture capture;
        return capture;
    }
    std::string text() {
        // Lines still buffered would be absent from the file without this flush.
        trellin::flushLogging();
        return readFile(file_);
    }

private:
    LogCapture() : file_(testsupport::processLogFile("pelmor-image-test")) {}
    std::filesystem::path file_;
};

}  // namespace pelmor::image::testing
