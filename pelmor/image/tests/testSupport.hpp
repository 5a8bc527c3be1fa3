#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image::testing {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("pelmor-image-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// An 8-bit sRGB picture with gradients in every band, so that encoders have real work to do.
inline vips::VImage makeImage(int width, int height, int bands = 3) {
    ensureVipsStarted();
    vips::VImage xy = vips::VImage::xyz(width, height);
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

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Sends the program's log of this test process to a file and reads it back.
class LogCapture {
public:
    static LogCapture& instance() {
        static LogCapture capture;
        return capture;
    }
    std::string text() {
        trellin::flushLogging();
        return readFile(file_);
    }

private:
    LogCapture()
        : file_(std::filesystem::temp_directory_path() / ("pelmor-image-test-" + std::to_string(::getpid()) + ".log")) {
        std::filesystem::remove(file_);
        trellin::setupLogging("file", "trace", file_);
    }
    // The logger lives until the process ends; its file need not outlive it.
    ~LogCapture() {
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    std::filesystem::path file_;
};

}  // namespace pelmor::image::testing
